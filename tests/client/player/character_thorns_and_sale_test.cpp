// The class tree's passives on the hero's side of a hit, settled only in a
// detached world: thorns answer the attacker, heals grow as hit points drop,
// and stuns shorten by the tree's reduction.
// Selling to a vendor, with a simulation and in a detached world.
#include <gtest/gtest.h>

#include <set>

#include "support/local_runtime.h"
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

std::shared_ptr<Monster> passivesRat(HeroRig& r, int64_t hp) {
  auto m = creature_test::makeMonster(*r.f.creatures, r.f.world.get(), 11, 10, hp);
  m->simFloorId(r.floorId);
  r.f.creatures->addCreature(m);
  m->position = {11 * 16, 10 * 16};
  m->gridPosition = GridPosition::fromXY(11, 10);
  m->notifySpatialPositionChanged();
  return m;
}

TEST(CharacterPassives, ThornsAnswerTheAttackerOnlyInADetachedWorld) {
  for (bool detached : {true, false}) {
    SCOPED_TRACE(detached);
    HeroRig r;
    if (detached) r.f.world->clientRuntime = nullptr;
    r.hero->hunterClassId = "brawler";
    r.hero->skillPoints = SkillPointMap{{"briar_skin", 1}};  // 34 % thorns
    auto rat = passivesRat(r, 100);
    const int64_t taken = r.hero->receiveDamage(50, rat.get(), DamageElement::physical);
    EXPECT_EQ(taken, detached ? 50 : 0);
    EXPECT_EQ(rat->hitPoints, detached ? 100 - 17 : 100);
    // A hit with no attacker, or from the hero itself, reflects nothing.
    r.hero->receiveDamage(10, nullptr, DamageElement::physical);
    r.hero->receiveDamage(10, r.hero.get(), DamageElement::physical);
    EXPECT_EQ(rat->hitPoints, detached ? 100 - 17 : 100);
  }
}

TEST(CharacterPassives, AHealGrowsAsHitPointsDrop) {
  struct Case {
    int64_t hp;
    int64_t healed;
  };
  // Grit: up to 150 % more; at half health 150 x 0.5 / 0.99 = 75.8 %.
  for (const Case c : {Case{100, 10}, Case{50, 18}, Case{1, 25}}) {
    SCOPED_TRACE(c.hp);
    HeroRig r;
    r.hero->hunterClassId = "brawler";
    r.hero->skillPoints = SkillPointMap{{"grit", 1}};
    r.hero->hitPoints = c.hp;
    EXPECT_EQ(r.hero->applyIncomingHeal(10), c.healed);
  }
  // Without a class the heal is what it was.
  HeroRig r;
  r.hero->hitPoints = 50;
  EXPECT_EQ(r.hero->applyIncomingHeal(10), 10);
}

}  // namespace

// Selling from the hero's bag: with a simulation only the sale intent goes
// out (the row named three ways) and the answer follows what came back;
// without one the hero prices and sells by the vendors' rules itself.

namespace {

constexpr int64_t kSellPotion = 288, kSellSword = 1200, kSellPlainThing = 1300, kSellBlessedGem = 8505;

struct SellCatalogue {
  SellCatalogue() {
    ItemImport::reset();
    ItemImport::ingestJsonString(R"({"items":[
      {"id":288,"name":"Health Potion","kind":"healing","stackSize":100},
      {"id":1200,"name":"Long Sword","kind":"weapon","damage":9,"group":3},
      {"id":1300,"name":"Pebble","kind":"generic"},
      {"id":8505,"name":"Blessed Gem","kind":"generic","enhancesWeapon":true,"blessedEnhance":true,"stackSize":100}
    ]})",
                                 false);
    ShopBalanceData::loadFromDecoded(boost::json::parse(R"({"vendors":{"ulf":{
      "offers":[{"itemId":288,"price":40},{"itemId":1200,"price":200}],
      "buyGroups":[{"itemGroup":3,"price":300}]
    }}})"));
  }
  ~SellCatalogue() {
    ShopBalanceData::reset();
    ItemImport::reset();
  }
};

ItemPtr sellStack(int64_t classId, int64_t count) {
  ItemFactory::Options o;
  o.count = count;
  return ItemFactory::create(classId, false, o);
}

TEST(CharacterSell, WithASimulationOnlyTheIntentGoesOut) {
  SellCatalogue cat;
  HeroRig r;
  ItemPtr sword = ItemFactory::create(kSellSword, false);
  sword->instanceId = "itm_sword";
  r.hero->inventory.addItem(sword);
  r.hero->gold = 10;
  // The local simulation applied nothing: an unchanged row and balance.
  EXPECT_FALSE(r.hero->sellInventorySlot(0));
  EXPECT_TRUE(r.hero->sellAllInInventorySlot(3) == false);
  const auto sent = r.f.intentsOf<SellInventorySlotIntent>();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]->actorId, "local");
  EXPECT_EQ(sent[0]->inventoryIndex, 0);
  EXPECT_FALSE(sent[0]->sellAll);
  EXPECT_EQ(sent[0]->itemInstanceId, std::optional<std::string>("itm_sword"));
  EXPECT_EQ(sent[0]->itemClassId, std::optional<int64_t>(kSellSword));
  EXPECT_TRUE(sent[1]->sellAll);
  EXPECT_FALSE(sent[1]->itemInstanceId);
  EXPECT_FALSE(sent[1]->itemClassId);
  // Nothing was priced or removed here.
  EXPECT_EQ(r.hero->gold, 10);
  EXPECT_EQ(r.hero->inventory.items.size(), 1u);
  // What the simulation's events did decides the answer.
  r.f.world->clientRuntime = vorthune::test::localClientRuntime([&](const SimIntentPtr&) {
    r.hero->inventory.removeItemAt(0);
    r.hero->gold += 100;
  });
  EXPECT_TRUE(r.hero->sellInventorySlot(0));
  // A remote world answers later: true at once.
  r.f.world->clientRuntime = vorthune::test::localClientRuntime([](const SimIntentPtr&) {});
  r.world.on.remoteSessionConnected = [] { return true; };
  EXPECT_TRUE(r.hero->sellInventorySlot(0));
}

TEST(CharacterSell, DetachedPricesFollowTheVendorsRules) {
  struct Case {
    const char* what;
    std::function<ItemPtr()> make;
    bool sold;
    int64_t gold;
  };
  const std::vector<Case> cases = {
      // Group price 300, capped at half the vendor's 200.
      {"a plain sword", [] { return ItemFactory::create(kSellSword, false); }, true, 100},
      // Enhanced, it fetches its own worth: 600 gold of group 3 and 150 a group.
      {"an enhanced sword is not capped",
       [] {
         ItemPtr s = ItemFactory::create(kSellSword, false);
         s->enhanceLevel = 1;
         return s;
       },
       true, 1050},
      // A quarter of 40 is 10, within half of it.
      {"one potion", [] { return sellStack(kSellPotion, 3); }, true, 10},
      {"a blessed gem", [] { return sellStack(kSellBlessedGem, 12); }, true, 500},
      {"nothing pays for a pebble", [] { return ItemFactory::create(kSellPlainThing, false); }, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SellCatalogue cat;
    HeroRig r;
    r.f.world->clientRuntime = nullptr;
    int64_t notified = 0;
    r.world.on.notifyEquipmentUI = [&] { ++notified; };
    ASSERT_TRUE(r.hero->inventory.addItem(c.make()));
    EXPECT_EQ(r.hero->sellInventorySlot(0), c.sold);
    EXPECT_EQ(r.hero->gold, c.gold);
    EXPECT_EQ(notified, c.sold ? 1 : 0);
    if (!c.sold) {
      EXPECT_EQ(r.hero->inventory.items.size(), 1u);  // it stays in the bag
    }
  }
}

TEST(CharacterSell, DetachedSellAllSellsAStackAndStopsAtItsEnd) {
  SellCatalogue cat;
  HeroRig r;
  r.f.world->clientRuntime = nullptr;
  r.hero->inventory.addItem(sellStack(kSellPotion, 4));
  r.hero->inventory.addItem(ItemFactory::create(kSellSword, false));
  // The sword moves up into slot 0 once the potions are gone; it stays.
  EXPECT_TRUE(r.hero->sellAllInInventorySlot(0));
  EXPECT_EQ(r.hero->gold, 40);
  ASSERT_EQ(r.hero->inventory.items.size(), 1u);
  EXPECT_EQ(r.hero->inventory.items[0]->classId, kSellSword);
  // Gems sell one at a time even when all are asked for.
  r.hero->inventory.addItem(sellStack(kSellBlessedGem, 12));
  EXPECT_TRUE(r.hero->sellAllInInventorySlot(1));
  EXPECT_EQ(r.hero->inventory.items[1]->count(), 11);
  EXPECT_EQ(r.hero->gold, 540);
  // An empty or missing slot sells nothing.
  EXPECT_FALSE(r.hero->sellInventorySlot(7));
  EXPECT_FALSE(r.hero->sellAllInInventorySlot(-1));
}

}  // namespace
