// The forge through the world step with the shipped catalogue: a pattern
// learned from the bag, a crucible forging kindled at Vyre Watch's holy forge
// and finished 35 steps later, patterns read when picked up or brought by a
// worn pet, and the patterns and templates every craft class needs at the
// first gear group.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "../content/bundle_support.h"
#include "../dungeon_state/world_fixture.h"
#include "core/rng.h"
#include "imports/item_balance.h"
#include "sim/character_build/holy_forge_crucible.h"
#include "sim/character_build/wing_catalog.h"
#include "sim/forge/forge_crafting.h"
#include "sim/forge/forge_rites.h"
#include "sim/forge/forge_skins.h"
#include "sim/items/item_row.h"
#include "sim/items/pets.h"
#include "sim/forge/item_catalogue_hooks.h"
#include "sim/quests/npc_authority.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/intent_items.h"
#include "sim/protocol/intent_shop.h"
#include "sim/step/headless_world_sim_harness.h"
#include "sim/step/world_step_rules.h"

namespace vorthune {
namespace {

using test::WorldFixture;

struct ForgeStepTest : ::testing::Test {
  ForgeStepTest() {
    items::installItemCatalogueHooks();  // the weapon sheet tells daggers and two-handed swords
    ItemBalanceData::byId().clear();
    ItemBalanceData::ingestDecoded(content_test::readJson("assets/import/items.json"));
    ItemBalanceData::ingestDecoded(content_test::readJson("assets/import/armor_items.json"));
    world.floor(100, 130);
    NpcAuthority::ensureCatalogRegistered(*world.w);
    HeadlessActor& a = world.add("a", 100, 88, 93);
    a.gold = 1000;
  }
  ~ForgeStepTest() override { ItemBalanceData::byId().clear(); }
  HeadlessActor& actor() { return world.actor("a"); }
  void give(int64_t classId, int64_t count) {
    actor().inventory.push_back(HeadlessInventoryEntry::instantiate(classId, {.count = count}));
  }

  WorldFixture world;
  BuiltWorldStepRules rules;
  HeadlessWorldSimHarness harness{*world.w, rules.families()};
};

TEST_F(ForgeStepTest, EveryCraftClassHasPatternsAndFirstGroupTemplates) {
  for (const auto& c : ForgeCraftClass::all()) {
    SCOPED_TRACE(std::string(c.key));
    EXPECT_TRUE(ForgeCrafting::baseRecipeId(c.key, 1));
    EXPECT_FALSE(ForgeCrafting::templatesFor(c, 1).empty());
    EXPECT_EQ(ForgeCrafting::patternGearGroup(*ForgeCrafting::baseRecipeId(c.key, 1)), 1);
  }
  EXPECT_EQ(ItemBalanceData::entryFor(ForgeCost::kSoulShardItemId)->name, "Soul Shard");
  for (std::string_view el : {"blood", "fire", "ice", "lightning", "earth", "death"})
    EXPECT_TRUE(ForgeCrafting::runeIdFor(el)) << el;
  for (int64_t id = 10021; id <= 10033; ++id) EXPECT_TRUE(ItemBalanceData::entryFor(id)) << id;
  for (int64_t id : {10001, 10009, 10011, 10019, 11000, 11002, 11003, 11005}) {
    const ItemBalanceEntry* e = ItemBalanceData::entryFor(id);
    ASSERT_TRUE(e && e->forgeMaterial) << id;
    EXPECT_EQ(e->forgeMaterial->essence, ForgeCrafting::isEssenceId(id)) << id;
  }
}

// With the shipped looks every line of the default order stands whole: it
// begins with its first curated art and holds every other one as a skin.
TEST_F(ForgeStepTest, TheShippedLooksFillEveryDefaultSkinLine) {
  ItemBalanceData::ingestDecoded(content_test::readJson("assets/import/item_looks.json"));
  ForgeSkins::resetCache();
  size_t arts = 0;
  for (const auto& [key, curated] : ForgeSkins::defaultOrders()) {
    SCOPED_TRACE(key);
    const ForgeSkinLine* line = ForgeSkins::lineByKey(key);
    ASSERT_TRUE(line) << "no line";
    EXPECT_EQ(line->arts.front(), curated.front());
    for (int64_t art : curated) EXPECT_GE(line->rankOf(art), 0) << art << " is not in the line";
    arts += curated.size();
  }
  EXPECT_EQ(ForgeSkins::defaultOrders().size(), 34u);
  size_t skins = 0;
  for (const ForgeSkinLine& l : ForgeSkins::lines()) skins += l.arts.size() - 1;
  EXPECT_GE(skins, arts - ForgeSkins::defaultOrders().size());
  // Light:1 keeps its curated tail last.
  EXPECT_EQ(ForgeSkins::lineByKey("light:1")->arts.back(), 9410);
  ForgeSkins::resetCache();
}

TEST_F(ForgeStepTest, LearnThenForgeAtTheHolyForge) {
  give(10100, 1);  // Novice Sword Pattern
  for (int64_t id : {10021, 10001, 10004, 10007}) give(id, 7);
  ForgeLearnRecipeIntent learn;
  learn.actorId = "a";
  learn.inventoryIndex = 0;
  learn.itemInstanceId = *actor().inventory[0].itemInstanceId;
  const SimEvents learned = harness.submit(makeIntent(learn));
  ASSERT_TRUE(test::first<ForgeCodexEvent>(learned));
  EXPECT_EQ(actor().forgeCodex, (std::set<int64_t>{10100}));
  ASSERT_EQ(actor().inventory.size(), 4u);

  // A seed whose first draw succeeds: the forging's source is the process's.
  uint64_t seed = 1;
  for (;; ++seed) {
    Rng probe(seed);
    if (probe.nextDouble() >= 0.5) break;
  }
  Rng::unseeded().reseed(seed);

  const int64_t templateId = ForgeCrafting::templatesFor(*ForgeCraftClass::byKey("sword"), 1).front();
  HolyForgeCookIntent cook;
  cook.actorId = "a";
  for (size_t i = 0; i < actor().inventory.size(); ++i) {
    cook.inventoryIndices.push_back(int64_t(i));
    cook.itemInstanceIds.push_back(*actor().inventory[i].itemInstanceId);
    cook.counts.push_back(actor().inventory[i].count);
  }
  cook.craft = ForgeCraftChoice{1, "sword", templateId, "Ember Edge", 0};
  EXPECT_FALSE(test::first<ForgeCraftResultEvent>(harness.submit(makeIntent(cook))));
  std::shared_ptr<const ForgeCraftResultEvent> result;
  int steps = 0;
  while (!result && steps < 100) {
    ++steps;
    result = test::first<ForgeCraftResultEvent>(harness.tickStep(0.05));
  }
  EXPECT_EQ(steps, 35);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->success) << result->reason.value_or("");
  EXPECT_EQ(actor().gold, 750);
  ASSERT_EQ(actor().inventory.size(), 1u);
  EXPECT_EQ(actor().inventory[0].itemClassId, templateId);
  ASSERT_TRUE(actor().inventory[0].craft);
  EXPECT_EQ(actor().inventory[0].craft->name, "Ember Edge");

  // A client's direct forging is dropped by the step.
  ForgeCraftIntent direct;
  direct.actorId = "a";
  direct.recipeItemId = 10100;
  direct.templateClassId = templateId;
  direct.name = "Ember Edge";
  EXPECT_FALSE(test::first<ForgeCraftResultEvent>(harness.submit(makeIntent(direct))));
  EXPECT_EQ(actor().inventory.size(), 1u);
}

// Every world the rules build answers a god jewel with the high forge's own
// list, nobody filling it by hand: a sheet sword goes up one level.
TEST_F(ForgeStepTest, AGodJewelRaisesWhatTheHighForgeTakes) {
  ItemBalanceData::ingestDecoded(boost::json::parse(
      R"({"items":[{"id":99402,"name":"Jewel of God","kind":"generic","enhancesWeapon":true,"godEnhance":true}]})"));
  give(99402, 2);
  actor().equipment[1] = HeadlessInventoryEntry::instantiate(8700, {.enhanceLevel = 4});  // Short Sword
  EnhanceItemIntent up;
  up.actorId = "a";
  up.gemInventoryIndex = 0;
  up.gemItemInstanceId = *actor().inventory[0].itemInstanceId;
  up.targetSlotIndex = 1;
  up.gemKind = "god";
  const auto done = test::first<ItemEnhancedEvent>(harness.submit(makeIntent(up)));
  ASSERT_TRUE(done) << "the jewel is taken";
  EXPECT_TRUE(done->success);
  EXPECT_EQ(actor().equipment[1].enhanceLevel, 5);
}

TEST_F(ForgeStepTest, TheBundleHoldsWingsJewelsShardsSigilsAndARite) {
  for (int64_t id = 12360; id <= 12375; ++id) {
    const ItemBalanceEntry* e = ItemBalanceData::entryFor(id);
    ASSERT_TRUE(e) << id;
    EXPECT_EQ(e->kind, ItemKind::wings) << id;
    EXPECT_TRUE(WingCatalog::forItem(id)) << id;
  }
  for (int64_t id = 12376; id <= 12378; ++id) EXPECT_TRUE(WingCrafting::jewelTier(id)) << id;
  for (int64_t id = 9600; id <= 9617; ++id) EXPECT_TRUE(ItemBalanceData::entryFor(id)) << id;
  EXPECT_EQ(ItemBalanceData::entryFor(9610)->name, "Lightning Shard II");
  const auto sigils = HolyForgeSigils::recipes();
  EXPECT_FALSE(sigils.empty());
  for (const auto& [sigil, def] : sigils)
    for (const auto& [relic, n] : def.inputs) EXPECT_TRUE(ItemBalanceData::entryFor(relic)) << sigil;
  bool rite = false;
  ForgeRecipeAbilities abilities;
  for (const auto& [id, e] : ItemBalanceData::byId())
    if (e.forgeRecipe && e.forgeRecipe->type == ForgeRecipeType::passive) rite = rite || abilities.forRecipe(id);
  EXPECT_TRUE(rite) << "a rite recipe that grants an ability";
}

TEST_F(ForgeStepTest, TemperingAndASigilThroughTheStep) {
  // A seed whose first draw is below 0.9: the tempering's source is the process's.
  uint64_t seed = 1;
  for (;; ++seed) {
    Rng probe(seed);
    if (probe.nextDouble() < 0.9) break;
  }
  Rng::unseeded().reseed(seed);
  actor().inventory.push_back(HeadlessInventoryEntry::instantiate(7833, {.enhanceLevel = 9}));
  give(8504, 3);
  give(8505, 2);
  actor().gold = HolyForgeRites::temperGoldCost(9, 2);
  HolyForgeCookIntent cook;
  cook.actorId = "a";
  for (size_t i = 0; i < actor().inventory.size(); ++i) {
    cook.inventoryIndices.push_back(int64_t(i));
    cook.itemInstanceIds.push_back(*actor().inventory[i].itemInstanceId);
    cook.counts.push_back(actor().inventory[i].count);
  }
  cook.expectedGoldCost = actor().gold;
  const auto enhanced = test::first<ItemEnhancedEvent>(harness.submit(makeIntent(cook)));
  ASSERT_TRUE(enhanced);
  EXPECT_TRUE(enhanced->success);
  ASSERT_EQ(actor().inventory.size(), 1u);
  EXPECT_EQ(actor().inventory[0].enhanceLevel, 10);
  EXPECT_EQ(actor().gold, 0);

  const auto sigils = HolyForgeSigils::recipes();
  const auto& [sigil, def] = *sigils.begin();
  actor().inventory.clear();
  cook.inventoryIndices.clear();
  cook.itemInstanceIds.clear();
  cook.counts.clear();
  cook.expectedGoldCost.reset();
  for (const auto& [relic, n] : def.inputs) {
    give(relic, n);
    cook.inventoryIndices.push_back(int64_t(actor().inventory.size()) - 1);
    cook.itemInstanceIds.push_back(*actor().inventory.back().itemInstanceId);
    cook.counts.push_back(n);
  }
  const auto bound = test::first<HolyForgeRiteEvent>(harness.submit(makeIntent(cook)));
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->rite, "sigilBinding");
  ASSERT_EQ(actor().inventory.size(), 1u);
  EXPECT_EQ(actor().inventory[0].itemClassId, sigil);
}

// The shipped rite goes onto forged gear at Morwen's, through the step.
TEST_F(ForgeStepTest, TheShippedRiteIsInfusedAtTheOccultist) {
  const NpcCatalogEntry* morwen = NpcCatalog::byId("occultist_vyre_watch");
  const TileXY at = morwen->spawnTile();
  HeadlessActor& a = world.add("o", morwen->floorId, at.x + 1, at.y);
  a.gold = 5000;
  a.npcAccessRemaining.set(morwen->id, NpcAuthority::kGrantSeconds);
  a.forgeCodex = {10200};
  ASSERT_EQ(ForgeCrafting::riteCategory(10200), RiteCategory::defensive);
  const ForgeCraftClass& helmet = *ForgeCraftClass::byKey("helmet");
  const int64_t templateId = ForgeCrafting::templatesFor(helmet, 1).front();
  items::CraftedItemData craft;
  craft.name = "Ember Helm";
  a.inventory.push_back(HeadlessInventoryEntry::instantiate(templateId, {.count = 1, .craft = craft}));
  const std::string helm = *a.inventory.back().itemInstanceId;
  const ForgeCost cost = ForgeCrafting::infusionCostFor(craft, templateId);
  for (const auto& [id, n] : cost.items())
    a.inventory.push_back(HeadlessInventoryEntry::instantiate(id, {.count = n}));
  const std::vector<int64_t> looks = ForgeCrafting::uniqueLooksFor(templateId, craft);

  ForgeInfuseIntent in;
  in.actorId = "o";
  in.itemInstanceId = helm;
  in.recipeItemId = 10200;
  in.uniqueTemplateClassId = looks.empty() ? 0 : looks.front();
  const auto result = test::first<ForgeCraftResultEvent>(harness.submit(makeIntent(in)));
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->success) << result->reason.value_or("");
  EXPECT_EQ(a.gold, 5000 - cost.gold);
  ASSERT_EQ(a.inventory.size(), 1u) << "the cost is spent whole";
  EXPECT_EQ(a.inventory[0].craft->passives, (std::vector<int64_t>{10200}));
}

// Every life ring of the fusion chain ships as a timed ring.
TEST_F(ForgeStepTest, TheLifeRingChainShips) {
  for (int64_t id : {523, 9657, 9658, 9329, 9674}) {
    const ItemBalanceEntry* e = ItemBalanceData::entryFor(id);
    ASSERT_TRUE(e) << id;
    EXPECT_EQ(e->kind, ItemKind::ring) << id;
    EXPECT_GT(e->wearDurationSeconds, 0) << id;
  }
  for (int64_t id : {523, 9657, 9658, 9329}) EXPECT_TRUE(HolyForgeRecipes::ringFusionFor(id)) << id;
}

// With automatic reading on, a single pattern picked up is learned and
// leaves the ground; a known one then enters the bag as an item.
TEST_F(ForgeStepTest, APatternPickedUpIsReadIntoTheCodex) {
  actor().lootFilter.autoReadRecipes = true;
  const auto lay = [&] {
    items::GroundLootSnapshot p;
    p.floorId = 100;
    p.tileX = 88;
    p.tileY = 93;
    p.itemClassId = 10100;  // Novice Sword Pattern
    p.lootKey = world.w->nextLootKey();
    world.w->placeLoot(p);
  };
  PickupLootIntent pick;
  pick.actorId = "a";
  pick.tileX = 88;
  pick.tileY = 93;
  lay();
  const SimEvents read = harness.submit(makeIntent(pick));
  const auto codex = test::first<ForgeCodexEvent>(read);
  ASSERT_TRUE(codex);
  EXPECT_EQ(codex->learnedRecipeId, 10100);
  EXPECT_EQ(actor().forgeCodex, (std::set<int64_t>{10100}));
  EXPECT_TRUE(actor().inventory.empty());
  EXPECT_TRUE(world.w->lootOnFloor(100).empty());

  lay();
  const SimEvents again = harness.submit(makeIntent(pick));
  EXPECT_FALSE(test::first<ForgeCodexEvent>(again));
  EXPECT_TRUE(test::first<LootGrantedEvent>(again)) << "known: picked up as an item";
}

// A worn pet brings loot as its owner's own pickup would: the filter knows
// the owner's patterns and a new one is read, not carried. Known, it stays
// on the ground while the filter skips known patterns, and enters the bag
// once it does not.
TEST_F(ForgeStepTest, APetFetchesPatternsThroughTheCodex) {
  ItemBalanceData::ingestDecoded(boost::json::parse(R"({"items": [{"id": 11461, "name": "Bat", "kind": "pet"}]})"));
  actor().equipment[items::kPetSlot] = HeadlessInventoryEntry::instantiate(11461, {});
  actor().lootFilter.autoReadRecipes = true;
  actor().lootFilter.skipKnownRecipes = true;
  const auto lay = [&] {
    items::GroundLootSnapshot p;
    p.floorId = 100;
    p.tileX = 90;  // two tiles off: within the bat's reach
    p.tileY = 93;
    p.itemClassId = 10100;  // Novice Sword Pattern
    p.lootKey = world.w->nextLootKey();
    world.w->placeLoot(p);
    return p.lootKey;
  };
  // Ticks (at most five seconds) until the pile leaves the ground.
  const auto fetch = [&](const std::string& key) {
    SimEvents all;
    for (int i = 0; i < 100 && world.w->lootByKey(key); ++i) {
      SimEvents step = harness.tickStep(0.05);
      all.insert(all.end(), step.begin(), step.end());
    }
    return all;
  };

  const std::string first = lay();
  const SimEvents read = fetch(first);
  ASSERT_TRUE(test::first<BatPetFetchEvent>(read)) << "the pet never flew";
  const auto codex = test::first<ForgeCodexEvent>(read);
  ASSERT_TRUE(codex) << "the pattern was not read";
  EXPECT_EQ(codex->learnedRecipeId, 10100);
  EXPECT_FALSE(test::first<LootGrantedEvent>(read)) << "read and carried";
  EXPECT_EQ(actor().forgeCodex, (std::set<int64_t>{10100}));
  EXPECT_TRUE(actor().inventory.empty());
  EXPECT_FALSE(world.w->lootByKey(first));

  const std::string known = lay();
  const SimEvents skipped = fetch(known);
  EXPECT_FALSE(test::first<BatPetFetchEvent>(skipped)) << "flew to a pattern the filter skips";
  EXPECT_TRUE(world.w->lootByKey(known));

  actor().lootFilter.skipKnownRecipes = false;
  const SimEvents carried = fetch(known);
  const auto granted = test::first<LootGrantedEvent>(carried);
  ASSERT_TRUE(granted) << "a known pattern let through is not brought";
  EXPECT_EQ(granted->itemClassId, 10100);
  EXPECT_FALSE(test::first<ForgeCodexEvent>(carried));
  ASSERT_EQ(actor().inventory.size(), 1u);
  EXPECT_EQ(actor().inventory.front().itemClassId, 10100);
}

}  // namespace
}  // namespace vorthune
