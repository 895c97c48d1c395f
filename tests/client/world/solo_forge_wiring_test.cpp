// The forge in the solo world as the program builds it: the world's own
// catalogue load puts the item rules in, so the sheet's weapons have their
// craft class and a dagger pattern finds its base item and forges at the
// holy forge; a pattern the hero's pet brings is read into the codex; a
// pattern's card in the bag names the forge, not a dungeon.
#include "solo_run.h"

#include "components/catalogs/catalog_bootstrap.h"
#include "components/game/appearance/unique_gear_glow.h"
#include "components/game/appearance/worn_gear_paint.h"
#include "components/game/creatures/creature_hud.h"
#include "components/ui/ingame/game_controls_mount.h"
#include "components/game/creatures/npc_presentation_proxy.h"
#include "sim/npcs/npc_catalog.h"
#include "components/ui/npc_card/npc_service_card.h"
#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "components/ui/forge/high_forge_state.h"
#include "components/ui/forge/occultist_panel.h"
#include "components/ui/inventory/item_details_view.h"
#include "core/rng.h"
#include "imports/item_catalog_load.h"
#include "imports/item_services.h"
#include "imports/monster_services.h"
#include "sim/client_runtime.h"
#include "sim/forge/forge_crafting.h"
#include "sim/items/item_row.h"
#include "sim/items/pets.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/intent_shop.h"
#include "sim/quests/quest_catalog.h"
#include "sim/quests/quest_import.h"

namespace solo_forge_wiring_test {
using namespace solo_world_test;

constexpr int64_t kDaggerPattern = 10110;  // Novice Dagger Pattern

// A program that has loaded nothing yet: no item rule is in, no catalogue
// is read, so only the world's own load can put them there.
void startAsAFreshProgram() {
  WeaponSheetCatalog::install(nullptr);
  forge_material_drops::install(nullptr);
  pet_food_drops::install(nullptr);
  ItemImport::reset();
  CatalogBootstrap::reset();
}

// A seed whose first draws all pass the forge's even roll, whatever few
// draws the frame's effects take before it.
uint64_t seedOfGoodRolls() {
  for (uint64_t seed = 1;; ++seed) {
    Rng probe(seed);
    bool good = true;
    for (int i = 0; i < 8 && good; ++i) good = probe.nextDouble() >= 0.5;
    if (good) return seed;
  }
}

TEST(SoloForgeWiring, SheetWeaponsHaveTheirCraftClassAndTheDaggerPatternForges) {
  startAsAFreshProgram();
  WorldSaveStart save;
  save.floorId = 100;  // Vyre Watch, at its holy forge
  save.tile = {88, 93};
  save.name = "Ada";
  SoloRun r(save);
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.solo().bootstrapped());
  GameControlsMount controls(r.solo(), noKeysHeld());

  struct Case {
    int64_t itemId;
    const char* name;
    const char* craftClass;
  };
  for (const Case& c : {Case{8712, "Knife", "dagger"}, Case{8961, "Maul", "club"}, Case{8721, "Halberd", "axe2h"},
                        Case{8704, "Greatsword", "sword2h"}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ItemDisplay::nameForId(c.itemId), c.name);
    const ForgeCraftClass* craft = ForgeCraftClass::ofItem(c.itemId);
    ASSERT_TRUE(craft);
    EXPECT_EQ(craft->key, c.craftClass);
  }
  const ForgeCraftClass& dagger = *ForgeCraftClass::byKey("dagger");
  const std::vector<int64_t> templates = ForgeCrafting::templatesFor(dagger, 1);
  ASSERT_FALSE(templates.empty()) << "the dagger pattern has a base item";

  // Learned from the bag, as a tap on the pattern does.
  Character& hero = r.hero();
  hero.gold = 1000;
  hero.inventory.addItem(ItemFactory::create(kDaggerPattern, false));
  const std::set<int64_t> materials{10021, 10001, 10004, 10007};
  for (int64_t material : materials) {
    ItemFactory::Options seven;
    seven.count = 7;
    hero.inventory.addItem(ItemFactory::create(material, false, seven));
  }
  auto settled = [&] {
    for (const ItemPtr& item : hero.inventory.items)
      if (!items::ItemInstanceIds::isValid(item->instanceId)) return false;
    return true;
  };
  ASSERT_TRUE(r.until(settled, 60)) << "the simulation holds the bag";
  int64_t patternIndex = -1;
  for (size_t i = 0; i < hero.inventory.items.size(); ++i)
    if (hero.inventory.items[i]->classID() == kDaggerPattern) patternIndex = int64_t(i);
  ASSERT_GE(patternIndex, 0);
  ASSERT_TRUE(equipmentStateManager().useInventoryItem(patternIndex));
  ASSERT_TRUE(r.until([] { return OccultistForgeNews::codex().count(kDaggerPattern) > 0; }, 60))
      << "the forge learns the pattern";
  ASSERT_TRUE(r.until(settled, 60));

  // Kindled at the holy forge with the materials, as the crucible offers them.
  HolyForgeCookIntent cook;
  cook.actorId = "local";
  for (size_t i = 0; i < hero.inventory.items.size(); ++i) {
    const ItemPtr& item = hero.inventory.items[i];
    if (!materials.contains(item->classID())) continue;
    cook.inventoryIndices.push_back(int64_t(i));
    cook.itemInstanceIds.push_back(*item->instanceId);
    cook.counts.push_back(item->count());
  }
  cook.craft = ForgeCraftChoice{1, "dagger", templates.front(), "Ember Edge", 0};
  OccultistForgeNews::clear();
  r.solo().runtime()->submitIntent(makeIntent(std::move(cook)));
  const uint64_t seed = seedOfGoodRolls();
  ASSERT_TRUE(r.until(
      [&] {
        Rng::unseeded().reseed(seed);
        return OccultistForgeNews::lastResult() != nullptr;
      },
      300))
      << "the forge answers";
  const ForgeCraftResultEvent& result = *OccultistForgeNews::lastResult();
  EXPECT_TRUE(result.success) << result.reason.value_or("");
  r.frames(2);
  bool forged = false;
  for (const ItemPtr& item : hero.inventory.items)
    if (item->craft() && item->craft()->name == "Ember Edge") {
      forged = true;
      EXPECT_EQ(ForgeCraftClass::ofItem(item->classID())->key, "dagger");
    }
  EXPECT_TRUE(forged) << "a forged dagger lies in the bag";
}

// A forge quest under way lights the forge glyph at Vyre Watch's holy forge
// and over the forges' keepers; once it is done the glyph goes.
TEST(SoloForgeWiring, AForgeQuestUnderWayLightsTheForgeGlyph) {
  WorldSaveStart save;
  save.floorId = 100;
  save.tile = {88, 93};
  save.name = "Ada";
  SoloRun r(save);
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.solo().bootstrapped());
  const CreatureHudOverlay* hud = r.solo().creatureHud();
  ASSERT_TRUE(hud);
  // No craft quest ships: the catalogue gets one of its own for this visit.
  QuestCatalog::loadFromJsonString(
      R"({"quests":[{"id":"first_blade","board":"quest","objective":"craft","craftCategory":"weapon","count":1}]})");
  struct QuestsBack {
    ~QuestsBack() { QuestImport::reset(); }
  } back;
  r.frames(40);
  EXPECT_FALSE(hud->forgeQuestPending());
  r.hero().questLog.set("first_blade", OpaqueJsonObject(QuestProgress{.accepted = true}.toJson()));
  r.frames(40);  // the HUD asks twice a second
  EXPECT_TRUE(hud->forgeQuestPending()) << "the holy forge glyph draws";
  EXPECT_TRUE(hud->forgeNpcIds().contains("forge_keeper_waset")) << "and over the keepers";
  r.hero().questLog.set("first_blade", OpaqueJsonObject(QuestProgress{.accepted = true, .kills = 1}.toJson()));
  r.frames(40);
  EXPECT_FALSE(hud->forgeQuestPending()) << "a finished forge quest lights nothing";
}

// A forge keeper's service is the high forge: talking to Ptahmose (his line
// first, if he has one) opens the forge, not the card that stands in for it.
TEST(SoloForgeWiring, TheForgeKeepersServiceOpensTheHighForge) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  const NpcCatalogEntry* keeper = NpcCatalog::byId("forge_keeper_waset");
  ASSERT_TRUE(keeper);
  const TileXY approach = keeper->approachTile();
  r.session->world->travel().changeFloor(keeper->floorId, approach.x, approach.y);
  ASSERT_TRUE(settledOn(r, keeper->floorId));
  highForgeOverlayStateManager().close();
  NpcPresentationProxy* proxy = r.solo().cityNpcProxy("forge_keeper_waset");
  ASSERT_TRUE(proxy);
  proxy->onTapDown();
  ASSERT_TRUE(r.until(
      [&] {
        DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
        if (talk.isOpen())
          for (const DialogueChoice& a : talk.choices())
            if (a.action == DialogueAction::open) {
              talk.choose(a);
              break;
            }
        return highForgeOverlayStateManager().isOpen();
      },
      1200))
      << "hero at " << r.tile().x << "," << r.tile().y;
  EXPECT_FALSE(npcServiceCardState().shown()) << "the forge, not the stand-in card";
  highForgeOverlayStateManager().close();
}

// Unique armour that no glow layer takes (the enhanced lighting off) still
// shows its violet ring: the world hands its figures the plain looks.
TEST(SoloForgeWiring, UniqueArmourWithoutAGlowShowsItsPlainRing) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.solo().bootstrapped());
  UniqueGearGlow::useClock([] { return int64_t(400); });  // the ring is rising
  WornFigureGear gear;
  gear.uniqueArmorCarried = true;
  gear.uniqueEquippedCount = 1;
  const WornGearSpot noGlowLayer;
  auto image = engine::gfx::Image::create(32, 48);
  {
    engine::gfx::Canvas canvas(image);
    paintUniqueArmorAura(canvas, gear.uniqueArmorCarried, gear, {32, 48}, {100, 100}, noGlowLayer);
  }
  UniqueGearGlow::reset();
  int painted = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y).alpha() > 0) ++painted;
  EXPECT_GT(painted, 20) << "the ring is drawn";
}

// The hero's pet brings a pattern the way the hero's own pickup would: with
// reading on, a new pattern goes into the codex and not the bag; known, it
// stays on the ground while the filter skips known patterns.
TEST(SoloForgeWiring, TheHerosPetReadsANewPatternAndLeavesAKnownOne) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.solo().bootstrapped());
  OccultistForgeNews::clear();
  HeadlessDungeonState& state = r.solo().bridge()->world().state();
  // The shipped raven, worn as the bag's equip would wear it: the world takes
  // the hero's gear from there.
  constexpr int64_t kRaven = 11476;
  ASSERT_EQ(ItemBalanceData::kindFor(kRaven), ItemKind::pet) << "the catalogue ships the raven";
  r.hero().equipment.slots[size_t(items::kPetSlot)] = ItemFactory::create(kRaven, false);
  LootFilterConfig reading;
  reading.autoReadRecipes = true;
  reading.skipKnownRecipes = true;
  r.settings->setLootFilter(reading);
  r.frames(2);
  const HeadlessActor* actor = state.actorState("local");
  ASSERT_TRUE(actor);
  ASSERT_TRUE(actor->lootFilter.autoReadRecipes) << "the filter reached the world's actor";
  ASSERT_TRUE(r.until([&] { return state.actorState("local")->equipment.count(items::kPetSlot) > 0; }, 60))
      << "the raven never reached the world's actor";

  const TileXY at = r.tile();
  const auto lay = [&](const std::string& key) {
    items::GroundLootSnapshot p;
    p.lootKey = key;
    p.floorId = r.solo().floorId();
    p.tileX = at.x + 2;  // within the raven's reach of eight tiles
    p.tileY = at.y;
    p.itemClassId = kDaggerPattern;
    state.placeLoot(p);
    ASSERT_TRUE(state.lootByKey(key));
  };
  lay("pet-pattern");
  ASSERT_TRUE(r.until([&] { return !state.lootByKey("pet-pattern"); }, 600)) << "the raven never brought it";
  ASSERT_TRUE(r.until([] { return OccultistForgeNews::codex().count(kDaggerPattern) > 0; }, 60))
      << "the pattern was not read";
  r.frames(2);
  EXPECT_EQ(bagCount(r.hero(), kDaggerPattern), 0) << "read and still carried";

  lay("pet-pattern-known");
  r.frames(180);
  EXPECT_TRUE(state.lootByKey("pet-pattern-known")) << "a known pattern the filter skips was fetched";
  EXPECT_EQ(bagCount(r.hero(), kDaggerPattern), 0);
  r.settings->setLootFilter(LootFilterConfig{});
}

// The card a double click on a bag cell opens, for the pattern a newcomer's
// first rat drops in Kaldvik, a rite, and a real dungeon scroll: the forge's
// items ride in the scroll class but open no portal, so their cards name
// them as the forge does and tell no dungeon or portal price.
TEST(SoloForgeWiring, ABagPatternsCardNamesTheForgeAndNoPortal) {
  WorldSaveStart save;
  save.floorId = 300;  // Kaldvik, where the newcomer starts
  save.tile = {104, 103};
  save.name = "Brana";
  SoloRun r(save);
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.solo().bootstrapped());
  constexpr int64_t kBootsPattern = 10126, kShieldwallRite = 10200, kRatWarrensBossScroll = 12391;
  Character& hero = r.hero();
  ItemFactory::Options one;  // as a drop leaves it, not a full stack
  one.count = 1;
  for (int64_t id : {kBootsPattern, kShieldwallRite, kRatWarrensBossScroll})
    ASSERT_TRUE(hero.inventory.addItem(ItemFactory::create(id, false, one))) << id;
  ASSERT_TRUE(r.until(
      [&] {
        for (const ItemPtr& item : hero.inventory.items)
          if (!items::ItemInstanceIds::isValid(item->instanceId)) return false;
        return true;
      },
      60))
      << "the simulation holds the bag";

  struct Case {
    int64_t id;
    const char* kind;
    std::vector<std::pair<std::string, std::string>> lines;
    const char* teaches;  // how the footnote begins, none for a scroll
  };
  const std::vector<Case> cases = {
      {kBootsPattern, "Forge Pattern", {}, "Learn to forge custom Boots"},
      {kShieldwallRite, "Forge Rite", {}, "Learn the Holy Forge rite"},
      {kRatWarrensBossScroll, "Scroll", {{"Teleports to", "Rat Warrens boss"}, {"Portal", "500 gold"}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ItemPtr item;
    for (const ItemPtr& i : hero.inventory.items)
      if (i && i->classID() == c.id) item = i;
    ASSERT_TRUE(item);
    const inventory_ui::ItemDetailsViewData card =
        inventory_ui::ItemDetailsViewData::fromItem(*item, false, hero.equipment.equippedClassIds());
    EXPECT_EQ(card.subtitle, c.kind);
    std::vector<std::pair<std::string, std::string>> lines;
    for (const inventory_ui::ItemStatLine& l : card.statLines) lines.emplace_back(l.label, l.value);
    EXPECT_EQ(lines, c.lines);
    if (c.teaches) EXPECT_EQ(card.footnote.value_or("").rfind(c.teaches, 0), 0u) << card.footnote.value_or("");
    else EXPECT_EQ(card.footnote, std::nullopt);
  }
}

}  // namespace solo_forge_wiring_test
