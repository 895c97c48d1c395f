// The hero's death and what follows it (the body, the arena's revival, the
// corpse and stain), its coins in base units, quest rewards against the
// potion limit, carts bought whole, and the toggled buffs' upkeep.
#include <gtest/gtest.h>

#include <set>

#include "support/item_rows.h"
#include "audio/game_sfx.h"
#include "client/player/hero_rig.h"
#include "components/game/sfx/creature_effects.h"
#include "components/game/creatures/player_corpse.h"
#include "components/game/animation/blood_stain.h"
#include "platform/engine2d/game.h"
#include "components/game/items/item_factory.h"
#include "components/game/items/weapon.h"
#include "components/game/progress_display.h"
#include "components/game/sfx/sfx.h"
#include "dungeon/tile_ids.h"
#include "imports/item_balance.h"
#include "components/catalogs/item_import.h"
#include "imports/creature_balance.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/hunter_class.h"
#include "sim/protocol/intent_combat.h"
#include "components/game/player/character_bridge_port.h"
#include "components/game/player/character_save_port.h"
#include "core/spell_ids.h"
#include "sim/items/pets.h"
#include <boost/json.hpp>
#include "imports/shop_import.h"
#include "sim/protocol/intent_shop.h"
#include "platform/runtime/executor.h"
#include "sim/client_runtime.h"
#include "components/game/world/doll_tutorial_guide.h"

using namespace vorthune;
using namespace vorthune::hero_test;

namespace {

// ---- death ---------------------------------------------------------------------------------

TEST(CharacterDeath, TheHeroLiesWhereItFellUntilItRespawns) {
  HeroRig r(6, 7);
  // The walk key goes down and is not released, so the check on heldWalkDirection below shows that
  // dying lets go of it.
  r.press(key('d'));
  std::vector<Creature*> killers;
  r.world.on.heroFell = [&](Creature& killer) { killers.push_back(&killer); };
  r.hero->beginDeath(nullptr);
  EXPECT_TRUE(r.f.creatures->contains(*r.hero)) << "the hero stays in the world";
  EXPECT_EQ(r.hero->hitPoints, 0);
  EXPECT_TRUE(r.hero->deniableDeath());
  EXPECT_EQ(r.hero->deathTile(), GridPosition::fromXY(6, 7));
  EXPECT_EQ(r.hero->deathFloorId(), 7);
  EXPECT_FALSE(r.hero->heldWalkDirection());
  // Moving the body first gives the second beginDeath a different tile to record; were it not
  // ignored, the death tile would read (2, 2) instead of (6, 7).
  r.place(2, 2);
  r.hero->beginDeath(nullptr);  // a second death changes nothing
  EXPECT_EQ(killers, std::vector<Creature*>{r.hero.get()}) << "no killer: the hero fell to itself";
  EXPECT_EQ(r.hero->deathTile(), GridPosition::fromXY(6, 7));
  EXPECT_FALSE(r.press(key('d'))) << "the dead take no keys";

  r.hero->mana = 3;
  r.hero->respawn();  // a world that takes no respawn: the default spot, full vitals
  EXPECT_FALSE(r.hero->dead());
  EXPECT_EQ(r.tile(), GridPosition::fromXY(10, 10));
  EXPECT_EQ(r.hero->position, GridPosition::fromXY(10, 10).absPos());
  EXPECT_EQ(r.hero->hitPoints, r.hero->maxHitPoints);
  EXPECT_EQ(r.hero->mana, r.hero->maxMana);
  EXPECT_FALSE(r.hero->deniableDeath());
}

TEST(CharacterDeath, TheArenaShowsNoBodyAndTheAuthorityRevives) {
  HeroRig r;
  EXPECT_FALSE(Character::showsDeadBodyOn(kArenaFloorId));
  EXPECT_TRUE(Character::showsDeadBodyOn(100));
  r.floorId = kArenaFloorId;
  r.hero->beginDeath(nullptr);
  // Both vitals arrive out of range: 500 hit points against a maximum of 300 end at 300, and -4
  // mana ends at 0. The last two arguments are the tile the hero stands on afterwards.
  r.hero->reviveFromAuthority(500, -4, 300, 0, 3, 4);
  EXPECT_FALSE(r.hero->dead());
  EXPECT_EQ(r.hero->maxHitPoints, 300);
  EXPECT_EQ(r.hero->hitPoints, 300) << "clamped to the maximum";
  EXPECT_EQ(r.hero->mana, 0);
  EXPECT_EQ(r.tile(), GridPosition::fromXY(3, 4));
  int asked = 0;
  // Returning true tells the hero that the world has taken the request, so it leaves its own state
  // alone and stays dead. With no taker, as in the first death test, respawn revives it itself.
  r.world.on.requestRespawn = [&] {
    ++asked;
    return true;
  };
  r.hero->beginDeath(nullptr);
  r.hero->respawn();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(r.hero->dead()) << "the world's respawn decides";
}

TEST(CharacterDeath, TheArenaFloorLeavesNeitherCorpseNorStain) {
  auto corpse = std::make_shared<engine::gfx::Image>(engine::gfx::Image::create(16, 16));
  {
    engine::gfx::Canvas c(*corpse);
    c.drawRect(engine::gfx::Rect::fromLTWH(0, 0, 16, 16), engine::gfx::Paint::fill(engine::gfx::Color(0xFF00FF00)));
  }
  PlayerCorpse::sprite() = corpse;
  struct Case {
    int64_t floor;
    bool body;
  } cases[] = {{7, true}, {kArenaFloorId, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.floor);
    HeroRig r;
    r.floorId = c.floor;
    auto game = std::make_shared<engine::e2d::Game>();
    game->world().add(r.f.creatures);
    game->attach({320, 240});
    // The creatures have to be mounted before the hero dies, and whatever the death adds has to be
    // mounted before the children are counted; hence the executor and the lifecycle queue are run
    // on both sides of beginDeath.
    r.f.ex.runUntilIdle();
    game->processLifecycleEvents();
    r.hero->beginDeath(nullptr);
    r.f.ex.runUntilIdle();
    game->processLifecycleEvents();
    size_t stains = 0;
    for (const auto& child : r.f.creatures->children()) stains += dynamic_cast<BloodStain*>(child.get()) != nullptr;
    EXPECT_EQ(stains, c.body ? 1u : 0u);
    engine::gfx::Image out = engine::gfx::Image::create(16, 16);
    engine::gfx::Canvas canvas(out);
    r.hero->render(canvas);
    EXPECT_EQ(out.pixel(8, 8).value == 0xFF00FF00u, c.body) << "the corpse sprite";
    // The gains go on rising over a dying hero, corpse or none.
    r.hero->experienceGainAnimations.emplace_back(25);
    engine::gfx::Image above = engine::gfx::Image::create(64, 64);
    {
      engine::gfx::Canvas gains(above);
      // This puts the hero's box at row 40 and below, so the loop over rows 0 to 39 counts what is
      // drawn above the box and not the corpse.
      gains.translate(24, 40);
      r.hero->render(gains);
    }
    int64_t inked = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 64; ++x) inked += above.pixel(x, y).value != 0;
    EXPECT_GT(inked, 0) << "the experience gain above the box";
    game->detach();
  }
  // The sprite is shared and outlives the rigs, so it is cleared here; otherwise later tests would
  // draw the green square as their corpse.
  PlayerCorpse::sprite().reset();
}

// ---- money ---------------------------------------------------------------------------------

TEST(CharacterMoney, CoinsCountInBaseUnits) {
  // No loop: a crystal pile would start the coins' shared load on a loop an
  // earlier test left current, where it would wait for good.
  struct NoLoop {
    // The initializer runs before the constructor's body, so the old executor is saved before the
    // current one is cleared. Declared ahead of the rig, the guard is destroyed after it.
    engine::Executor* previous = engine::Executor::currentOrNull();
    NoLoop() { engine::Executor::setCurrent(nullptr); }
    ~NoLoop() { engine::Executor::setCurrent(previous); }
  } noLoop;
  HeroRig r;
  // One platinum coin is worth 100 base units and one crystal coin 10000, so 3 platinum make 300
  // and a crystal brings it to 10300.
  r.hero->pickupCurrency(3, CurrencyMetal::platinum);
  EXPECT_EQ(r.hero->gold, 300);
  r.hero->pickupCurrency(1, CurrencyMetal::crystal);  // as a crystal coin granted lands
  EXPECT_EQ(r.hero->gold, 10300);
  // A pickup of zero coins changes no gold and adds no rising number either: two animations remain
  // from the two real pickups.
  r.hero->pickupCurrency(0, CurrencyMetal::crystal);
  EXPECT_EQ(r.hero->gold, 10300);
  EXPECT_EQ(r.hero->goldGainAnimations.size(), 2u);
  r.hero->showJewelPickup(2, 8504);
  r.hero->showJewelPickup(2, 8000);
  ASSERT_EQ(r.hero->goldGainAnimations.size(), 3u);
  EXPECT_EQ(r.hero->goldGainAnimations.back().colors, *CurrencyPickupHudColors::forJewel(8504, 2));
  EXPECT_EQ(r.hero->gold, 10300) << "jewels are not money";
}

}  // namespace

namespace {

TEST(CharacterMoney, AQuestRewardThatBreaksThePotionLimitIsSkippedWhole) {
  const int64_t kPotion = 990010;
  HeroBalanceRow potion(vorthune::test::itemRow(kPotion, ItemKind::healing, 0, 100, 0));
  {
    HeroRig r;
    // The stack starts at 80. A reward of 30 would make 110 and is refused, while 20 more makes
    // exactly 100, which still fits.
    r.hero->inventory.items.push_back(
        std::make_shared<HealingItem>(kPotion, 80, 100, 0, "Potion", false, engine::e2d::Vector2{}, SpriteBytes{}));
    QuestRewardEvent reward;
    reward.actorId = "local";
    reward.gainedExperience = 500;
    reward.gainedGold = 40;
    reward.items = {ShopPurchaseLine{.itemClassId = kPotion, .count = 30}};
    // The experience and gold do not touch the potion limit, so their staying at 0 shows that a
    // refusal leaves nothing half granted.
    EXPECT_FALSE(r.hero->applyQuestReward(reward));
    EXPECT_EQ(r.hero->experience, 0);
    EXPECT_EQ(r.hero->gold, 0);
    EXPECT_EQ(r.hero->inventory.items.size(), 1u);

    reward.items = {ShopPurchaseLine{.itemClassId = kPotion, .count = 20}};
    EXPECT_TRUE(r.hero->applyQuestReward(reward));
    EXPECT_EQ(r.hero->experience, 500);
    EXPECT_EQ(r.hero->gold, 40);
  }
}

}  // namespace

namespace {

// Item rows and offers for the shop tests. The rows go into global tables, so the fixture must
// outlive the purchases, and its destructor takes the rows out again for the tests that follow.
struct PotionShop {
  PotionShop() {
    ItemImport::reset();
    ItemImport::ingestJsonString(R"({"items":[
      {"id":990030,"name":"Health Potion","kind":"healing","healHp":50,"stackSize":100},
      {"id":990031,"name":"Club","kind":"weapon","damage":4}
    ]})",
                                 false);
  }
  ~PotionShop() {
    ItemImport::reset();
    ItemBalanceData::byId().erase(990030);
    ItemBalanceData::byId().erase(990031);
  }
  // An offer sells units, not single items: one unit of potions is 10 pieces for 5 coins in total.
  std::vector<ShopOffer> offers{{.itemId = 990030, .price = 5, .count = 10}, {.itemId = 990031, .price = 30}};
};

TEST(CharacterShop, ACartIsBoughtWholeOrNotAtAll) {
  PotionShop shop;
  {
    Detached r;
    r.hero->gold = 100;
    r.hero->inventory.capacity = 1;
    // Two units are 20 potions for 10 coins, so 100 becomes 90, and they share the single slot.
    // The club line asks for 0 units and takes neither room nor money.
    EXPECT_TRUE(r.hero->buyShopCart({{990030, 2}, {990031, 0}}, shop.offers)) << "the second unit stacks";
    ASSERT_EQ(r.hero->inventory.items.size(), 1u);
    EXPECT_EQ(r.hero->inventory.items[0]->count(), 20);
    EXPECT_EQ(r.hero->gold, 90);
    // The 90 coins would cover a club at 30; it is the single slot, held by the potions, that
    // refuses it.
    EXPECT_FALSE(r.hero->buyShopCart({{990031, 1}}, shop.offers)) << "no room for a club";
    EXPECT_FALSE(r.hero->buyShopCart({{990030, 1}, {12345, 1}}, shop.offers)) << "an unknown offer spoils the cart";
    EXPECT_FALSE(r.hero->buyShopCart({}, shop.offers));
    EXPECT_EQ(r.hero->gold, 90);
    EXPECT_EQ(r.hero->inventory.items[0]->count(), 20);
  }
  {
    Detached r;
    r.hero->gold = 1000;
    ItemFactory::Options sixty;
    sixty.count = 60;
    r.hero->inventory.addItem(ItemFactory::create(990030, false, sixty));
    EXPECT_FALSE(r.hero->buyShopCart({{990030, 5}}, shop.offers)) << "60 + 50 passes the carry limit";
    EXPECT_EQ(r.hero->gold, 1000);
    // 30 * 2^60 does not fit in 64 bits; wrapped to a signed number it is -2^61, which a plain
    // comparison with the hero's gold would accept.
    EXPECT_FALSE(r.hero->buyShopCart({{990031, int64_t(1) << 60}}, shop.offers)) << "a wrapped price buys nothing";
  }
  {
    // The vendor's answer comes from the simulation: the hero buys nothing itself.
    HeroRig r;
    r.hero->gold = 100;
    EXPECT_FALSE(r.hero->buyShopCart({{990030, 1}}, shop.offers));
    EXPECT_EQ(r.hero->gold, 100);
    EXPECT_TRUE(r.hero->inventory.items.empty());
  }
}

TEST(CharacterShop, ABagThatRefusesAUnitPartWayGetsBackWhatItHeld) {
  PotionShop shop;
  // The table calls class 990032 a healing item, but the bag holds it as
  // arrows: the checks count its unit onto that stack, the bag will not
  // merge two kinds, and the full bag refuses the unit after the potion's
  // unit already went onto its stack.
  ItemBalanceEntry row;
  row.id = 990032;
  row.kind = ItemKind::healing;
  HeroBalanceRow odd(row);
  std::vector<ShopOffer> offers = shop.offers;
  offers.push_back({.itemId = 990032, .price = 1, .count = 1});
  Detached r;
  r.hero->gold = 100;
  // Both slots are filled below, so a unit that cannot join a stack has nowhere to go.
  r.hero->inventory.capacity = 2;
  ItemFactory::Options ten;
  ten.count = 10;
  r.hero->inventory.addItem(ItemFactory::create(990030, false, ten));
  r.hero->inventory.addItem(std::make_shared<Ammunition>(990032, 3, 1, false, engine::e2d::Vector2{}, SpriteBytes{}));
  ASSERT_EQ(r.hero->inventory.items.size(), 2u);
  // The potion line lifts its stack from 10 to 20 before the second line is refused, and that has
  // to be undone. The cart costs 6 coins, and none of the 100 is missing afterwards.
  EXPECT_FALSE(r.hero->buyShopCart({{990030, 1}, {990032, 1}}, offers));
  ASSERT_EQ(r.hero->inventory.items.size(), 2u);
  EXPECT_EQ(r.hero->inventory.items[0]->count(), 10) << "the potion's unit is taken back off its stack";
  EXPECT_EQ(r.hero->inventory.items[1]->count(), 3);
  EXPECT_EQ(r.hero->gold, 100);
}

}  // namespace

namespace {

TEST(CharacterStatuses, ToggledBuffsPayTheirUpkeepOnlyInADetachedWorld) {
  {
    Detached r;
    r.hero->mana = 30;
    r.hero->applyMagicShield();
    r.hero->applyHaste(9005, 3, 0.3, 10);  // 3 + 10 % of 50 mana, once per 2 s
    // After one second nothing is due. After the next one the shield takes 2 and the haste 3 + 5 =
    // 8, so 30 falls to 20.
    r.hero->update(1.0);
    EXPECT_EQ(r.hero->mana, 30);
    r.hero->update(1.0);
    EXPECT_EQ(r.hero->mana, 30 - 2 - 8);
    r.hero->applyStalk();
    // Mana 4 is below the five that stalk asks, so stalk ends without a partial payment. The
    // shield is not due in this third second and stays on.
    r.hero->mana = 4;
    r.hero->update(1.0);  // five a second: not enough
    EXPECT_FALSE(r.hero->stalkActive);
    EXPECT_EQ(r.hero->mana, 4) << "nothing is taken for the interval that could not be paid";
    EXPECT_TRUE(r.hero->magicShieldActive);
  }
  {
    HeroRig r;
    r.hero->applyMagicShield();
    r.hero->applyStalk();
    // Five seconds of stalk alone would cost 25 mana in a detached world; here the hero still has
    // 50.
    r.frames(5);
    EXPECT_EQ(r.hero->mana, 50) << "the simulation charges the upkeep";
    EXPECT_TRUE(r.hero->stalkActive);
    r.hero->beginDeath(nullptr);
    r.hero->update(0.1);
    EXPECT_FALSE(r.hero->stalkActive);
    EXPECT_FALSE(r.hero->magicShieldActive);
  }
}

}  // namespace
