// Forge costs, the crucible planner, learning and the timed crucible forgings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>

#include "core/json.h"
#include "core/world_sim_log.h"
#include <boost/json.hpp>

#include "imports/creature_balance.h"
#include "imports/item_balance.h"
#include "imports/item_catalog_load.h"
#include "sim/character_build/forge_authority.h"
#include "sim/step/build_step_rules.h"
#include "imports/item_services.h"
#include "sim/forge/forge_material_drops.h"
#include "sim/forge/forge_texts.h"
#include "sim/items/item_row.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/intent_items.h"
#include "sim/quests/quest_catalog.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {
namespace {

// Templates: swords 500.. (group 2 is the strongest of gear group 1), helmets
// 510.., rings 520..; patterns 600..; runes 700..
constexpr const char* kForgeCatalogue = R"({"items": [
  {"id": 500, "name": "Iron Sword", "kind": "weapon", "damage": 10, "weaponFamily": "sword", "group": 1},
  {"id": 501, "name": "Steel Sword", "kind": "weapon", "damage": 14, "weaponFamily": "sword", "group": 2},
  {"id": 502, "name": "Great Sword", "kind": "weapon", "damage": 20, "weaponFamily": "sword2h", "group": 2,
   "twoHanded": true},
  {"id": 503, "name": "Ash Wand", "kind": "weapon", "damage": 12, "weaponFamily": "wand", "group": 2},
  {"id": 510, "name": "Scale Helm", "kind": "helmet", "armor": 5, "armorSubclass": "armor", "group": 5},
  {"id": 520, "name": "Forge Band", "kind": "ring", "group": 2, "unique": true},
  {"id": 521, "name": "Forge Loop", "kind": "ring", "group": 2, "unique": true},
  {"id": 600, "name": "Sword Pattern", "kind": "scroll", "forgeRecipe": {"type": "base", "group": 1, "class": "sword"}},
  {"id": 601, "name": "Old Sword Pattern", "kind": "scroll",
   "forgeRecipe": {"type": "base", "group": 2, "class": "sword"}},
  {"id": 602, "name": "Helmet Pattern", "kind": "scroll",
   "forgeRecipe": {"type": "base", "group": 5, "class": "helmet"}},
  {"id": 603, "name": "Wand Pattern", "kind": "scroll", "forgeRecipe": {"type": "base", "group": 1, "class": "wand"}},
  {"id": 604, "name": "Ring Pattern", "kind": "scroll", "forgeRecipe": {"type": "base", "group": 1, "class": "ring"}},
  {"id": 403, "name": "Potion", "kind": "healing", "healHp": 50, "stackSize": 100},
  {"id": 700, "name": "Fire Rune", "kind": "rune", "attackElement": "fire", "stackSize": 1000},
  {"id": 701, "name": "Ice Rune", "kind": "rune", "attackElement": "ice", "stackSize": 1000},
  {"id": 702, "name": "Plain Rune", "kind": "rune", "attackElement": "physical", "stackSize": 1000}
]})";

using Mats = InsertionOrderedMap<int64_t, int64_t>;

// Keeps the ids in the order given, which a plain std::map would lose.
Mats mats(std::initializer_list<std::pair<int64_t, int64_t>> l) {
  Mats m;
  for (auto [k, v] : l) m.set(k, v);
  return m;
}

// Copies into a map sorted by id, so a comparison looks at the amounts and not at the order. Where
// the cost order matters, the tests compare keys() instead.
std::map<int64_t, int64_t> asMap(const Mats& m) {
  std::map<int64_t, int64_t> out;
  for (const auto& [k, v] : m) out[k] = v;
  return out;
}

// A scripted source: the doubles and ints given, in order.
struct ScriptedDraws {
  // Taken from the front, one per draw. A test may fill both queues after the authority is built,
  // since the source reads them only when a draw is made.
  std::deque<double> doubles;
  std::deque<int64_t> ints;
  // The callbacks hold a pointer to this object, so it must outlive every source it hands out.
  // Sources made from the same object share the queues: a draw taken through one is gone for the
  // others.
  ForgeRandom source() {
    return ForgeRandom{[this] {
                         // An empty queue answers 0.99, which passes the group-1 sword roll, as
                         // that roll needs 0.5 or more. Tests that don't care about the roll can
                         // leave the script empty.
                         double d = doubles.empty() ? 0.99 : doubles.front();
                         if (!doubles.empty()) doubles.pop_front();
                         return d;
                       },
                       [this](int64_t bound) {
                         int64_t v = ints.empty() ? 0 : ints.front();
                         if (!ints.empty()) ints.pop_front();
                         // The remainder brings a scripted value into the range: 7 with a bound of
                         // 41 stays 7, with a bound of 4 it becomes 3. A bound of 0 or less gives
                         // 0 and avoids a division by zero.
                         return bound > 0 ? v % bound : 0;
                       }};
  }
};

// The item tables and the log sink are reached through static calls, so they outlast a single
// test. SetUp and TearDown put both back around each test; world, log and draws are fresh because
// every test gets its own fixture object.
class ForgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears the tables first, so that the catalogue above is the starting point whatever ran
    // before.
    ItemCatalogLoad::reset();
    ItemBalanceData::ingestDecoded(*json::parse(kForgeCatalogue));
    // The sink captures this fixture, so the former sink is kept and must be put back before the
    // fixture is destroyed.
    _oldSink = WorldSimLog::setSink([this](const std::string& line) { log.push_back(line); });
  }
  void TearDown() override {
    WorldSimLog::setSink(_oldSink);
    ItemCatalogLoad::reset();
  }

  // A player on the holy forge's tile (88, 93) of the city.
  HeadlessActor& smith(int64_t gold = 1000) {
    // Tiles are 16 units wide and the added 8 is the middle of a tile: tile (88, 93) gives
    // position (1416, 1496).
    HeadlessActor a("p", 100, 88 * 16 + 8, 93 * 16 + 8);
    a.name = "Ann";
    a.gold = gold;
    world.addActor(std::move(a));
    return *world.actorState("p");
  }
  // Each row gets an instance id of its own, because the intents name a row by bag index and
  // instance id together.
  static HeadlessInventoryEntry row(int64_t classId, int64_t count) {
    HeadlessInventoryEntry e;
    e.itemClassId = classId;
    e.count = count;
    e.itemInstanceId = items::ItemInstanceIds::generate();
    return e;
  }
  static ForgeLearnRecipeIntent learnIntent(int64_t index, std::string id) {
    ForgeLearnRecipeIntent in;
    in.actorId = "p";
    in.inventoryIndex = index;
    in.itemInstanceId = std::move(id);
    return in;
  }
  // Offers every bag row whole, with a choice of class and amount.
  static HolyForgeCookIntent offerAll(const HeadlessActor& a, std::string classKey, int64_t templateId,
                                      int64_t amount = 1) {
    HolyForgeCookIntent in;
    in.actorId = a.id;
    for (size_t i = 0; i < a.inventory.size(); ++i) {
      in.inventoryIndices.push_back(int64_t(i));
      in.itemInstanceIds.push_back(*a.inventory[i].itemInstanceId);
      in.counts.push_back(a.inventory[i].count);
    }
    // The closing 0 is the look, meaning that no special skin is asked for.
    in.craft = ForgeCraftChoice{amount, std::move(classKey), templateId, "Ember Edge", 0};
    return in;
  }
  // The materials of `n` group-1 swords.
  static void fillSwordMaterials(HeadlessActor& a, int64_t n) {
    for (int64_t id : {10021, 10001, 10004, 10007}) a.inventory.push_back(row(id, 7 * n));
  }
  // Gathers the events of all the steps in order. A forging ends on its 35th step, so 34 steps
  // followed by 1 shows the last moment before the end and the end itself.
  SimEvents runSteps(ForgeCraftingAuthority& forge, int steps) {
    SimEvents out;
    for (int i = 0; i < steps; ++i) {
      SimEvents e = forge.tickForgings(world, 0.05);
      out.insert(out.end(), e.begin(), e.end());
    }
    return out;
  }
  template <class E>
  static std::vector<std::shared_ptr<const E>> eventsOfKind(const SimEvents& events) {
    std::vector<std::shared_ptr<const E>> out;
    for (const auto& e : events)
      if (auto p = eventAs<E>(e)) out.push_back(std::move(p));
    return out;
  }
  // Returns the first craft result, or null when there is none.
  static std::shared_ptr<const ForgeCraftResultEvent> resultOf(const SimEvents& events) {
    for (const auto& e : events)
      if (auto r = eventAs<ForgeCraftResultEvent>(e)) return r;
    return nullptr;
  }

  HeadlessDungeonState world;
  std::vector<std::string> log;
  // The forge gets a callback that calls source() on this member, so a test can script the draws
  // just before the step that uses them.
  ScriptedDraws draws;

 private:
  WorldSimLog::Sink _oldSink;
};

TEST_F(ForgeTest, CostsFollowTheTablesAndTheTwoHandRule) {
  const auto& sword = *ForgeCraftClass::byKey("sword");
  const ForgeCost one = ForgeCrafting::baseCraftCost(sword, 1, std::nullopt);
  EXPECT_EQ(one.gold, 250);
  EXPECT_EQ(asMap(one.materials), (std::map<int64_t, int64_t>{{10021, 7}, {10001, 7}, {10004, 7}, {10007, 7}}));
  // The order of the keys is part of the result: costBlock looks for the first short material in
  // this order.
  EXPECT_EQ(one.materials.keys(), (std::vector<int64_t>{10021, 10001, 10004, 10007}));

  // The two-handed template doubles the materials from 7 to 14 each, while the gold stays at 250.
  const ForgeCost twoHanded = ForgeCrafting::baseCraftCost(*ForgeCraftClass::byKey("sword2h"), 1, std::nullopt, 502);
  EXPECT_EQ(twoHanded.gold, 250);
  EXPECT_EQ(asMap(twoHanded.materials), (std::map<int64_t, int64_t>{{10021, 14}, {10001, 14}, {10004, 14}, {10007, 14}}));

  // The last argument says which rite on the item this is. The first costs 2 soul shards, the
  // fourth 6.
  const ForgeCost rite = ForgeCrafting::infusionCost(sword, 1, 1);
  EXPECT_EQ(rite.gold, 4500);
  EXPECT_EQ(rite.soulShards, 2);
  EXPECT_EQ(asMap(rite.materials), (std::map<int64_t, int64_t>{{10014, 1}, {10017, 1}}));
  // Armour takes mainland and kemet essences; a fourth rite uses the fourth column.
  const ForgeCost fourth = ForgeCrafting::infusionCost(*ForgeCraftClass::byKey("helmet"), 1, 4);
  EXPECT_EQ(asMap(fourth.materials), (std::map<int64_t, int64_t>{{10011, 2}, {10014, 2}}));
  EXPECT_EQ(fourth.soulShards, 6);

  // Gold is checked before materials; then the first short material in cost order.
  const HeldCount none = [](int64_t) { return int64_t{0}; };
  // One gold short is reported as gold although every material is missing too; at exactly 250 the
  // materials are looked at. Holding exactly 7 of each is enough.
  EXPECT_EQ(ForgeCrafting::costBlock(one, 249, none), ForgeCraftBlock::notEnoughGold);
  EXPECT_EQ(ForgeCrafting::costBlock(one, 250, none), ForgeCraftBlock::missingMaterials);
  EXPECT_EQ(ForgeCrafting::costBlock(one, 250, [](int64_t) { return int64_t{7}; }), std::nullopt);

  // A wand adds the runes of its element; "physical" has no rune.
  const ForgeCost wand = ForgeCrafting::baseCraftCost(*ForgeCraftClass::byKey("wand"), 1, "fire");
  // 700 is the Fire Rune of the catalogue above, found through its attack element.
  EXPECT_EQ(asMap(wand.materials).at(700), 15);
  EXPECT_EQ(ForgeCrafting::runeIdFor("physical"), std::nullopt);
}

TEST_F(ForgeTest, PlannerPicksGroupAndReportsTheFirstBlock) {
  HeadlessActor& a = smith(100000);
  // The sword, helmet and wand patterns are known, so the blocks below come from the offering, the
  // template or the skin and not from an unlearned recipe.
  a.forgeCodex = {600, 602, 603};
  // Both checks for bag space say yes, which keeps a full bag out of the results.
  const FitsAfter fits = [](const ForgeCost&) { return true; };
  const FitsMany many = [](const ForgeCost&, int64_t) { return true; };
  // Reads the codex, gold and skins of the actor at each call; only the choice and the offered
  // materials change from case to case.
  auto plan = [&](std::string key, int64_t templateId, const Mats& m, int64_t amount = 1, int64_t look = 0) {
    return ForgeCrucibleCraft::plan(ForgeCraftChoice{amount, std::move(key), templateId, "Ember Edge", look},
                                    a.forgeCodex, fits, many, a.gold, m, a.forgeSkins);
  };
  // 10023 is a group-3 weapon mineral but group 4 for armour.
  EXPECT_EQ(plan("helmet", 510, mats({{10023, 1}})).group, 4);
  // The offering itself decides the group, so a mix that fits no single group is refused as a bad
  // offering, not as a short one.
  EXPECT_EQ(plan("sword", 501, mats({{10021, 7}, {10022, 8}})).block, ForgeCraftBlock::badOffering);
  EXPECT_EQ(plan("sword", 501, mats({{10001, 7}})).block, ForgeCraftBlock::missingMaterials);
  // Fire and ice runes together leave the element open, even though there are 15 of each and 15
  // would pay for one wand.
  EXPECT_EQ(plan("wand", 503, mats({{10021, 7}, {700, 15}, {701, 15}})).block, ForgeCraftBlock::elementRequired);
  // A rune in a sword's offering is no cost item.
  const Mats swordOne = mats({{10021, 7}, {10001, 7}, {10004, 7}, {10007, 7}});
  // A copy, so that swordOne stays the exact cost of one sword for the checks below.
  Mats withRune = swordOne;
  withRune.set(700, 1);
  EXPECT_EQ(plan("sword", 501, withRune).block, ForgeCraftBlock::badOffering);
  EXPECT_EQ(plan("sword", 501, swordOne).block, std::nullopt);
  EXPECT_EQ(plan("sword", 501, swordOne).recipeItemId, 600);
  // The amount is held between 1 and 10: asking for 0 plans one item and asking for 25 plans ten.
  EXPECT_EQ(plan("sword", 501, swordOne, 0).amount, 1);
  EXPECT_EQ(plan("sword", 501, swordOne, 25).amount, 10);
  EXPECT_EQ(plan("sword", 501, swordOne, 1, 501).block, ForgeCraftBlock::skinLocked);  // rank 1, not unlocked
  EXPECT_EQ(plan("sword", 501, swordOne, 1, 9999).block, ForgeCraftBlock::skinLocked);  // not in the line
  EXPECT_EQ(plan("sword", 500, swordOne).block, ForgeCraftBlock::badTemplate);  // not the strongest row

  // Three swords need 21 of each material and 7 are offered, so 14 of each are missing. The
  // missing amounts cover the whole order, while the cost stays that of one item.
  const ForgeCruciblePlan three = plan("sword", 501, swordOne, 3);
  EXPECT_EQ(three.block, ForgeCraftBlock::missingMaterials);
  EXPECT_EQ(three.missing, (std::map<int64_t, int64_t>{{10001, 14}, {10004, 14}, {10007, 14}, {10021, 14}}));
  EXPECT_EQ(three.cost.gold, 250);  // one item's cost
}

TEST_F(ForgeTest, OfferingHelpersAndNames) {
  // Each offered entry is bag index, item id and count. One entry that is no ingredient spoils the
  // whole offering, even beside a valid one.
  EXPECT_EQ(ForgeCrucibleCraft::materialsOf({{0, 10021, 1}, {1, 500, 1}}), std::nullopt);  // a sword is no ingredient
  EXPECT_EQ(ForgeCrucibleCraft::materialsOf({{0, 700, 3}}), std::nullopt);                 // no mineral or material
  // Two stacks of one id: the higher bag index is used up first.
  EXPECT_EQ(ForgeCrucibleCraft::leftovers({{2, 10001, 5}, {7, 10001, 5}}, {{10001, 7}}),
            (std::map<int64_t, int64_t>{{2, 3}}));
  // Allocation runs the other way, lowest index first: 5 from index 0, then 2 from index 3.
  EXPECT_EQ(ForgeCrucibleCraft::allocate({{0, 10001, 5}, {3, 10001, 5}}, {{10001, 7}}),
            (std::map<int64_t, int64_t>{{0, 5}, {3, 2}}));
  // The stat is 80 plus a whole draw below 41, so it runs from 80 to 120 with both ends possible.
  EXPECT_EQ(ForgeCrucibleCraft::rollStat([](int64_t) { return 0; }), 80);
  EXPECT_EQ(ForgeCrucibleCraft::rollStat([](int64_t b) { return b - 1; }), 120);
  EXPECT_EQ(ForgeCrucibleCraft::rollTemplate(501, [](int64_t b) { return b - 1; }), 501);
  // Forge Band and Forge Loop are both unique rings of group 2, so asking for one may give the
  // other; the highest draw lands on 521. The sword 501 has no such partner and stays itself.
  EXPECT_EQ(ForgeCrucibleCraft::rollTemplate(520, [](int64_t b) { return b - 1; }), 521);

  struct Case {
    const char* in;
    std::optional<std::string> out;
  } cases[] = {{"  Ember   Edge ", "Ember Edge"}, {"Ab", std::nullopt},   {"12345", std::nullopt},
               {"Sh1t Blade", std::nullopt},     {"Grim\nEdge", "Grim Edge"}, {"Bad;Name", std::nullopt},
               {"An edge of thirty-three letters!", std::nullopt}};
  // Spaces and line breaks at the ends go, and a run of them inside becomes one space. An empty
  // result means that the name is refused, not shortened or repaired.
  for (const auto& c : cases) EXPECT_EQ(ForgeCrafting::normalizeName(c.in), c.out) << c.in;
  EXPECT_EQ(ForgeCrafting::suggestedName(*ForgeCraftClass::byKey("ring"), 520), "Ring");
}

TEST_F(ForgeTest, HolyForgeAccessByTile) {
  // The floor counts as well as the tile: the same position on floor 101 is refused, and so is a
  // tile two steps away on floor 100.
  EXPECT_TRUE(HolyForgeAccess::placeAllows(100, 88 * 16 + 8, 93 * 16 + 8));
  EXPECT_FALSE(HolyForgeAccess::placeAllows(100, 86 * 16 + 8, 93 * 16 + 8));
  EXPECT_FALSE(HolyForgeAccess::placeAllows(101, 88 * 16 + 8, 93 * 16 + 8));
}

TEST_F(ForgeTest, LearningTakesOneUnitAndKeepsAKnownPattern) {
  ForgeCraftingAuthority forge([this] { return draws.source(); });
  HeadlessActor& a = smith();
  a.inventory.push_back(row(600, 3));
  const SimEvents learned = forge.learn(learnIntent(0, *a.inventory[0].itemInstanceId), world);
  ASSERT_TRUE(resultOf(learned) && resultOf(learned)->success);
  // One unit of the stack of three is spent and the row stays.
  EXPECT_EQ(a.inventory.at(0).count, 2);
  EXPECT_EQ(a.forgeCodex, (std::set<int64_t>{600}));

  // 601 is another pattern of the same class and gear group: already known.
  a.inventory.push_back(row(601, 1));
  // The refusal leaves the scroll in the bag, so both rows are still there afterwards.
  const SimEvents again = forge.learn(learnIntent(1, *a.inventory[1].itemInstanceId), world);
  ASSERT_TRUE(resultOf(again));
  EXPECT_EQ(resultOf(again)->reason, "already_known");
  EXPECT_EQ(a.inventory.size(), 2u);
  // A malformed id answers nothing.
  EXPECT_TRUE(forge.learn(learnIntent(0, "itm_nope"), world).empty());
}

TEST_F(ForgeTest, TimedForgingRollsAfterThirtyFiveSteps) {
  ForgeCraftingAuthority forge([this] { return draws.source(); });
  HeadlessActor& a = smith();
  a.forgeCodex = {600};
  fillSwordMaterials(a, 1);
  const HolyForgeCookIntent in = offerAll(a, "sword", 501);
  // Starting a forging answers with no events; the result comes later from tickForgings. Asking
  // again while it runs is refused.
  EXPECT_TRUE(forge.cook(in, world).empty());
  EXPECT_EQ(resultOf(forge.cook(in, world))->reason, "already_forging");
  // 34 steps of 0.05 come to 1.70, and the 35th brings the total to 1.75, where the forging ends.
  EXPECT_TRUE(runSteps(forge, 34).empty());
  EXPECT_EQ(a.gold, 1000);  // nothing taken before the end

  // The roll is made on the last step, so scripting it now is early enough. 0.5 is the lowest draw
  // that succeeds here, and the whole draw 7 gives the stat 80 + 7 = 87.
  draws.doubles = {0.5};
  draws.ints = {7};
  const SimEvents done = runSteps(forge, 1);
  auto r = resultOf(done);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->success);
  EXPECT_EQ(r->itemClassId, 501);
  EXPECT_EQ(r->attempts, 1);
  EXPECT_EQ(r->goldAfter, 750);
  // The four material rows were used up exactly, so the sword is the only row left.
  ASSERT_EQ(a.inventory.size(), 1u);
  EXPECT_EQ(a.inventory[0].itemClassId, 501);
  ASSERT_TRUE(a.inventory[0].craft);
  EXPECT_EQ(a.inventory[0].craft->roll, 87);
  EXPECT_EQ(a.inventory[0].craft->name, "Ember Edge");
  // Each attempt writes one log line, and the refused second cook wrote none.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("forge roll actorId=p group=1 class=sword rarity=common roll=0.5000 success=true"),
            std::string::npos);
}

TEST_F(ForgeTest, ThreeItemsTwoSuccessesSpendThreeCosts) {
  ForgeCraftingAuthority forge([this] { return draws.source(); });
  HeadlessActor& a = smith();
  a.forgeCodex = {600};
  fillSwordMaterials(a, 3);
  // Added after the materials, so the potions are the last row and the last entry of the offering.
  a.inventory.push_back(row(403, 2));  // potions that are not offered stay
  HolyForgeCookIntent in = offerAll(a, "sword", 501, 3);
  // All three lists must lose the same entry, or the counts and ids would no longer belong to
  // their indices.
  in.inventoryIndices.pop_back();
  in.itemInstanceIds.pop_back();
  in.counts.pop_back();
  ASSERT_TRUE(forge.cook(in, world).empty());
  // One draw per item: 0.7 and 0.9 reach 0.5 and succeed, 0.2 fails. The result still counts as a
  // success with 2 of 3 forged.
  draws.doubles = {0.7, 0.2, 0.9};
  // Three items take the same 35 steps as one.
  const SimEvents done = runSteps(forge, 35);
  auto r = resultOf(done);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->success);
  EXPECT_EQ(r->attempts, 3);
  EXPECT_EQ(r->forged, 2);
  // The failed item is paid for as well: 1000 - 3 x 250 = 250.
  EXPECT_EQ(a.gold, 250);
  // The two swords take a row each and come after the potions.
  ASSERT_EQ(a.inventory.size(), 3u);
  EXPECT_EQ(a.inventory[0].itemClassId, 403);
  EXPECT_EQ(a.inventory[1].itemClassId, 501);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_NE(log[1].find("success=false attempt=2/3"), std::string::npos);
}

TEST_F(ForgeTest, AForgingEndsWithoutCostWhenTheActorOrTheOfferingMoved) {
  ForgeCraftingAuthority forge([this] { return draws.source(); });
  HeadlessActor& a = smith();
  a.forgeCodex = {600};
  fillSwordMaterials(a, 1);
  const HolyForgeCookIntent in = offerAll(a, "sword", 501);
  ASSERT_TRUE(forge.cook(in, world).empty());
  runSteps(forge, 10);
  // Moves the actor two tiles away in the middle of the forging. The other 25 steps complete the
  // 35, so the refusal must have come by then, with nothing taken.
  a.worldX = 86 * 16 + 8;
  EXPECT_EQ(resultOf(runSteps(forge, 25))->reason, "not_at_forge");
  EXPECT_EQ(a.gold, 1000);
  EXPECT_EQ(a.inventory.size(), 4u);

  a.worldX = 88 * 16 + 8;
  // The first intent can be used again, because the failed forging left every row with its index,
  // id and count.
  ASSERT_TRUE(forge.cook(in, world).empty());
  // Removes the 10007 row that the running forging still lists, so the offering no longer matches
  // the bag.
  a.inventory.pop_back();  // an offered stack was sold meanwhile
  EXPECT_EQ(resultOf(runSteps(forge, 35))->reason, "stale_offering");
  EXPECT_EQ(a.gold, 1000);

  // A failed roll pays everything and makes nothing.
  a.inventory.push_back(row(10007, 7));
  ASSERT_TRUE(forge.cook(offerAll(a, "sword", 501), world).empty());
  // Just below the 0.5 that succeeds in the timed forging test.
  draws.doubles = {0.4999};
  auto failed = resultOf(runSteps(forge, 35));
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->reason, "forge_failed");
  // A failed forging takes the full 250 gold and all the materials.
  EXPECT_EQ(a.gold, 750);
  EXPECT_TRUE(a.inventory.empty());
}

TEST_F(ForgeTest, CookRefusals) {
  ForgeCraftingAuthority forge([this] { return draws.source(); });
  // 100 gold is less than the 250 a sword costs, and it stays so for the whole test. The refusals
  // for a stale offering and for a wrong place therefore show that those checks come before the
  // gold check.
  HeadlessActor& a = smith(100);
  a.forgeCodex = {600};
  fillSwordMaterials(a, 1);
  HolyForgeCookIntent in = offerAll(a, "sword", 501);
  EXPECT_EQ(resultOf(forge.cook(in, world))->reason, "notEnoughGold");
  // A count of 0 is refused as a stale offering even though the row itself exists.
  in.counts[0] = 0;
  EXPECT_EQ(resultOf(forge.cook(in, world))->reason, "stale_offering");
  in = offerAll(a, "sword", 501);
  in.itemInstanceIds[1] = in.itemInstanceIds[0];  // one row named twice
  EXPECT_EQ(resultOf(forge.cook(in, world))->reason, "stale_offering");
  in = offerAll(a, "sword", 501);
  // Without a choice there is nothing to forge, and the intent is dropped without an answer.
  in.craft.reset();
  EXPECT_TRUE(forge.cook(in, world).empty());
  a.worldX = 0;
  EXPECT_EQ(resultOf(forge.cook(offerAll(a, "sword", 501), world))->reason, "not_at_forge");
  // The world step drops a client's direct forging.
  StepForgeRulesFromForge step;
  ForgeCraftIntent direct;
  direct.actorId = "p";
  direct.recipeItemId = 600;
  direct.templateClassId = 501;
  direct.name = "Ember Edge";
  // The intent is filled in completely, so the empty answer is not caused by a missing field.
  EXPECT_TRUE(step.apply(direct, world).empty());
}

TEST_F(ForgeTest, TheEntropySourceDoesNotRepeatItsFirstDraw) {
  // A default-built engine would answer the same first draw every forging.
  const double a = forgeEntropyRandom().nextDouble();
  const double b = forgeEntropyRandom().nextDouble();
  const double c = forgeEntropyRandom().nextDouble();
  // Two equal draws could be chance, so the test fails only when all three are the same.
  EXPECT_FALSE(a == b && b == c);
}

TEST_F(ForgeTest, PatternDropsSkipWhatThePlayerKnowsOrCarries) {
  // Answers 0 to every whole draw, which picks the first candidate of a list.
  auto never = [](int64_t) { return int64_t{0}; };
  // 8 % at group 1: a draw of 0.079 drops, 0.08 does not; a boss always drops.
  EXPECT_TRUE(ForgeDrops::rollBaseRecipe(false, {}, 1, [] { return 0.079; }, never));
  EXPECT_FALSE(ForgeDrops::rollBaseRecipe(false, {}, 1, [] { return 0.08; }, never));
  EXPECT_TRUE(ForgeDrops::rollBaseRecipe(true, {}, 1, [] { return 0.999; }, never));
  // Group 1 holds the sword, wand and ring patterns (600 stands for 601 too).
  EXPECT_EQ(ForgeDrops::baseRecipesForGroup(1), (std::vector<int64_t>{600, 603, 604}));
  // Knowing 601 rules out 600, as both are sword patterns of one gear group. With 603 known too,
  // only the ring pattern is left, and it is dropped.
  EXPECT_EQ(ForgeDrops::rollBaseRecipe(true, {601, 603}, 1, [] { return 0.0; }, never), 604);
  // A boss cannot drop what is not there: with all three known the result is empty, even at the
  // lowest draw.
  EXPECT_EQ(ForgeDrops::rollBaseRecipe(true, {600, 603, 604}, 1, [] { return 0.0; }, never), std::nullopt);
  // Different groups map to a drop group of their own, which is not simply the group number: 12
  // gives 10 and 20 gives 11.
  EXPECT_EQ(ForgeDrops::dropGroup(12), 10);
  EXPECT_EQ(ForgeDrops::dropGroup(20), 11);
  EXPECT_EQ(ForgeDrops::passiveRecipeChance(4), 0.4);
  EXPECT_DOUBLE_EQ(ForgeDrops::passiveRecipeChance(8), 0.48);
  EXPECT_EQ(ForgeDrops::passiveRecipeChance(15, true), 0.04);

  // The loot hook: the bag counts like the codex.
  HeadlessActor& a = smith();
  a.forgeCodex = {600, 603};
  // The ring pattern is only in the bag, yet it counts as owned, so with 600 and 603 in the codex
  // nothing is left to drop.
  a.inventory.push_back(row(604, 1));
  CreatureBalanceEntry boss;
  boss.group = 1;
  boss.role = CreatureProgressionRole::boss;
  EXPECT_TRUE(ForgeCraftingAuthority::rollRecipeDrops(world, a, &boss, 100).empty());
  a.inventory.clear();
  // This call takes no scripted draws, but the answer is certain: a boss drops its pattern for
  // sure and 604 is the only one left.
  EXPECT_EQ(ForgeCraftingAuthority::rollRecipeDrops(world, a, &boss, 100), (std::vector<int64_t>{604}));
}

TEST_F(ForgeTest, SigilBossRollsEachGroupOnceWithoutRepeats) {
  // Adds to the catalogue from SetUp instead of replacing it, so the base patterns are still
  // loaded.
  ItemBalanceData::ingestDecoded(*json::parse(R"({"items": [
    {"id": 800, "name": "Rite A", "kind": "scroll", "forgeRecipe": {"type": "passive", "group": 4, "rite": "a"}},
    {"id": 801, "name": "Rite B", "kind": "scroll", "forgeRecipe": {"type": "passive", "group": 4, "rite": "b"}},
    {"id": 802, "name": "Rite C", "kind": "scroll", "forgeRecipe": {"type": "passive", "group": 6, "rite": "c"}},
    {"id": 803, "name": "Rite D", "kind": "scroll",
     "forgeRecipe": {"type": "passive", "group": 6, "rite": "d", "land": "kemet"}}]})"));
  // Counts the chance draws, to show that the repeated group 4 is rolled only once.
  int doubles = 0;
  // 0.79 is under the 80 % chance and 0.8 is not. Group 4 gives 800, the first of its two rites;
  // group 6 gives 802, because 803 belongs to kemet and the floor is mainland.
  const auto got = ForgeDrops::rollSigilBossRites(
      {}, "mainland", [&] { ++doubles; return 0.79; }, [](int64_t) { return int64_t{0}; }, {4, 4, 6});
  EXPECT_EQ(got, (std::vector<int64_t>{800, 802}));
  EXPECT_EQ(doubles, 2);
  EXPECT_TRUE(ForgeDrops::rollSigilBossRites({}, "mainland", [] { return 0.8; }, [](int64_t) { return int64_t{0}; },
                                             {4, 6})
                  .empty());
}

// A boss without sigil groups draws one rite of its land from its groups,
// never a scaling rite; scaling rites come only from bosses of group 10 and
// up, likelier from named and sigil bosses; bots learn nothing.
TEST_F(ForgeTest, BossRitesAndScalingRitesKeepToTheirGroupsAndLands) {
  ItemBalanceData::ingestDecoded(*json::parse(R"({"items": [
    {"id": 810, "name": "Spark", "kind": "scroll", "forgeRecipe": {"type": "passive", "group": 2, "rite": "vyreSpark"}},
    {"id": 811, "name": "Might", "kind": "scroll", "forgeRecipe": {"type": "passive", "group": 2, "rite": "gravebornMight"}},
    {"id": 812, "name": "Kemet", "kind": "scroll",
     "forgeRecipe": {"type": "passive", "group": 2, "rite": "relentless", "land": "kemet"}},
    {"id": 813, "name": "Wall", "kind": "scroll", "forgeRecipe": {"type": "passive", "group": 9, "rite": "shieldwall"}},
    {"id": 814, "name": "Steady", "kind": "scroll", "forgeRecipe": {"type": "passive", "group": 8, "rite": "steadfast"}},
    {"id": 815, "name": "Ward", "kind": "scroll", "forgeRecipe": {"type": "passive", "group": 10, "rite": "boneWard"}},
    {"id": 816, "name": "Hollow", "kind": "scroll",
     "forgeRecipe": {"type": "passive", "group": 11, "rite": "hollowWard", "land": "hallowmere"}},
    {"id": 817, "name": "Briar", "kind": "scroll", "forgeRecipe": {"type": "passive", "group": 10, "rite": "briarOath"}}
  ]})"));
  // First and last pick the two ends of the candidate list. When last still gives a certain id,
  // nothing unwanted stands behind it in the list.
  const auto first = [](int64_t) { return int64_t{0}; };
  const auto last = [](int64_t n) { return n - 1; };
  // The groups come in pairs at the top: a boss of 9 also draws from 8, and one of 11 also from
  // 10. Group 1 has no rites of its own and uses group 2.
  EXPECT_EQ(ForgeDrops::passiveRecipeGroupsForBoss(1), (std::vector<int64_t>{2}));
  EXPECT_EQ(ForgeDrops::passiveRecipeGroupsForBoss(9), (std::vector<int64_t>{8, 9}));
  EXPECT_EQ(ForgeDrops::passiveRecipeGroupsForBoss(10), (std::vector<int64_t>{10}));
  EXPECT_EQ(ForgeDrops::passiveRecipeGroupsForBoss(11), (std::vector<int64_t>{10, 11}));
  EXPECT_EQ(ForgeDrops::passiveRecipeGroupsForBoss(5), (std::vector<int64_t>{5}));

  // Even a draw of 0.99 gives a rite here, so the chance is certain without the flag in the second
  // argument.
  EXPECT_EQ(ForgeDrops::rollPassiveRecipe(2, false, {}, "mainland", [] { return 0.99; }, last), 810)
      << "neither the scaling rite nor Kemet's";
  EXPECT_EQ(ForgeDrops::rollPassiveRecipe(2, false, {810}, "mainland", [] { return 0.0; }, first), std::nullopt);
  EXPECT_EQ(ForgeDrops::rollPassiveRecipe(2, false, {}, "kemet", [] { return 0.0; }, first), 812);
  // Groups 8 and 9 offer 814 and 813, and the last of them is 813.
  EXPECT_EQ(ForgeDrops::rollPassiveRecipe(9, false, {}, "mainland", [] { return 0.0; }, last), 813);
  // With the flag set the chance is 4 %: 0.039 drops and 0.04 does not. 815 is a scaling rite and
  // 816 is tied to hallowmere, so 817 is what remains of groups 10 and 11.
  EXPECT_EQ(ForgeDrops::rollPassiveRecipe(11, true, {}, "mainland", [] { return 0.039; }, first), 817);
  EXPECT_EQ(ForgeDrops::rollPassiveRecipe(11, true, {}, "mainland", [] { return 0.04; }, first), std::nullopt);
  EXPECT_EQ(ForgeDrops::rollPassiveRecipe(0, false, {}, "mainland", [] { return 0.0; }, first), std::nullopt);

  // The role that counts most decides: named comes before sigil, and sigil before champion. A
  // champion alone has a lower chance than a plain boss, 0.02 against 0.04 at group 10.
  struct Chance {
    int64_t group;
    bool champion, named, sigil;
    double chance;
  };
  for (const Chance& c : {Chance{9, false, true, true, 0}, Chance{10, false, true, true, 0.2},
                          Chance{11, false, true, false, 0.24}, Chance{10, true, false, true, 0.12},
                          Chance{11, false, false, true, 0.16}, Chance{10, true, false, false, 0.02},
                          Chance{11, true, false, false, 0.03}, Chance{10, false, false, false, 0.04},
                          Chance{11, false, false, false, 0.06}})
    EXPECT_EQ(ForgeDrops::scalingRiteChance(c.group, c.champion, c.named, c.sigil), c.chance)
        << c.group << c.champion << c.named << c.sigil;
  EXPECT_EQ(ForgeDrops::scalingRitesForGroup(2), (std::vector<int64_t>{811}));
  // The true after the land marks a named boss: 0.19 is under its 20 % at group 10. The same draw
  // fails for a plain boss, whose chance is 4 %.
  EXPECT_EQ(ForgeDrops::rollScalingRite(10, false, {}, "mainland", true, [] { return 0.19; }, first, false), 815);
  EXPECT_EQ(ForgeDrops::rollScalingRite(10, false, {}, "mainland", false, [] { return 0.19; }, first, false),
            std::nullopt);
  // In hallowmere the rite of that land is picked, and it comes from group 11.
  EXPECT_EQ(ForgeDrops::rollScalingRite(11, false, {}, "hallowmere", false, [] { return 0.0; }, first, false), 816);
  // Group 9 gives no scaling rite, even to a named sigil boss with the lowest possible draw.
  EXPECT_EQ(ForgeDrops::rollScalingRite(9, false, {}, "mainland", true, [] { return 0.0; }, first, true), std::nullopt);
  EXPECT_EQ(ForgeDrops::rollSigilBossRites({}, "mainland", [] { return 0.0; }, last, {2}), (std::vector<int64_t>{810}))
      << "a sigil boss drops no scaling rite either";

  // Through the loot hook: a group-2 boss always gives its rite, a bot nothing.
  HeadlessActor& a = smith();
  CreatureBalanceEntry boss;
  boss.group = 2;
  boss.role = CreatureProgressionRole::boss;
  const std::vector<int64_t> drops = ForgeCraftingAuthority::rollRecipeDrops(world, a, &boss, 100);
  // Looks for 810 among the drops instead of comparing the whole list, because the hook also rolls
  // for base patterns.
  EXPECT_NE(std::find(drops.begin(), drops.end(), 810), drops.end());
  // Same boss and same actor; only the mark as a virtual player changes the outcome.
  world.virtualPlayerIds.add("p");
  EXPECT_TRUE(ForgeCraftingAuthority::rollRecipeDrops(world, a, &boss, 100).empty());
}

TEST_F(ForgeTest, SkinOrderFileDropsBadEntries) {
  // Valid JSON of the wrong shape and broken JSON both give an empty order, so a bad file does not
  // stop the loading.
  EXPECT_TRUE(ForgeSkinOrder::fromJsonString("[1, 2]").empty());
  EXPECT_TRUE(ForgeSkinOrder::fromJsonString("{broken").empty());
  // Bad entries are left out one by one and the good ones beside them stay: "x" goes, 9417.9 is
  // cut to 9417, and a line with no entries disappears.
  const ForgeSkinOrder o = ForgeSkinOrder::fromJsonString(
      R"({"lines": {"light:5": [9416, "x", 9417.9], "empty:1": []},
          "moved": {"light:5": {"9416": {"1": 9417, "2": "no"}, "nine": {"1": 5}}}})");
  EXPECT_EQ(o.lines, (std::map<std::string, std::vector<int64_t>>{{"light:5", {9416, 9417}}}));
  // The outer and inner keys must both be numbers, so "nine" goes, and so does the value "no".
  EXPECT_EQ(o.moved.at("light:5"), (std::map<int64_t, std::map<int64_t, int64_t>>{{9416, {{1, 9417}}}}));
}

TEST_F(ForgeTest, MaterialRowsTakeTheCreaturesBand) {
  // Parses the text anew on every call, so one rewrite cannot affect the next.
  auto rewrite = [](const char* rows, bool boss, std::optional<int64_t> group) {
    return ForgeMaterialDrops::rewriteLootRows(json::parse(rows)->as_array(), boss, group);
  };
  const char* mainland = R"([{"itemId": 10001, "chance": 0.5, "minCount": 4, "maxCount": 9}, {"itemId": 288, "chance": 1}])";
  // The group chooses the id within the same kind of material: 10001 becomes 10003 at group 12 and
  // 11000 at group 20.
  EXPECT_EQ(rewrite(mainland, false, 12)[0].as_object().at("itemId").as_int64(), 10003);
  EXPECT_EQ(rewrite(mainland, false, 20)[0].as_object().at("itemId").as_int64(), 11000);
  // Group 0 or no group at all leaves every row as it was.
  EXPECT_EQ(rewrite(mainland, false, 0), json::parse(mainland)->as_array());
  EXPECT_EQ(rewrite(mainland, false, std::nullopt), json::parse(mainland)->as_array());
  // A group-6 common row keeps no counts; other rows pass through.
  const auto six = rewrite(mainland, false, 6);
  EXPECT_FALSE(six[0].as_object().contains("minCount"));
  // The chance comes from the group and not from the row, so the old 0.5 is gone.
  EXPECT_DOUBLE_EQ(six[0].as_object().at("chance").as_double(), 0.008);
  EXPECT_EQ(six[1], json::parse(mainland)->as_array()[1]);
  const auto essence = rewrite(R"([{"itemId": 10014, "chance": 0.5, "minCount": 3}])", false, 7);
  EXPECT_EQ(essence[0].as_object().at("itemId").as_int64(), 10015);
  EXPECT_DOUBLE_EQ(essence[0].as_object().at("chance").as_double(), 0.0001);
  // Essence rows keep their counts, unlike the common material row above.
  EXPECT_EQ(essence[0].as_object().at("minCount").as_int64(), 3);
  const auto boss = rewrite(mainland, true, 13)[0].as_object();
  // The boss counts replace those in the row: 4 to 9 becomes 3 to 7.
  EXPECT_EQ(boss.at("minCount").as_int64(), 3);
  EXPECT_EQ(boss.at("maxCount").as_int64(), 7);
  // The row has no chance of its own; the rewrite supplies it.
  EXPECT_DOUBLE_EQ(rewrite(R"([{"itemId": 10011}])", true, 8)[0].as_object().at("chance").as_double(), 0.205);
}

TEST_F(ForgeTest, ShardForgeSocketsForGoldAndRefusesOnlyALackOfIt) {
  HeadlessActor& a = smith(0);
  a.inventory.push_back(row(9600, 1));
  a.inventory.push_back(row(501, 1));
  ApplyShardIntent in;
  in.actorId = "p";
  in.shardInventoryIndex = 0;
  in.shardItemInstanceId = *a.inventory[0].itemInstanceId;
  in.targetItemInstanceId = *a.inventory[1].itemInstanceId;
  in.targetInventoryIndex = 1;
  // The intent already names a bag row as its target; naming a slot as well makes it ambiguous,
  // and it gets no answer.
  in.targetSlotIndex = 3;
  EXPECT_TRUE(ShardForgeAuthority::applyShard(in, world).empty());  // two targets
  in.targetSlotIndex.reset();
  const auto poor = eventsOfKind<ItemShardAppliedEvent>(ShardForgeAuthority::applyShard(in, world));
  ASSERT_EQ(poor.size(), 1u);
  // The refusal for lack of gold carries the price, so the test reads it from there and needs no
  // fixed number.
  const int64_t price = poor[0]->goldSpent;
  ASSERT_GT(price, 0);
  EXPECT_EQ(poor[0]->reason, "insufficient_gold");
  // One gold short is still refused, and the gold stays as it was.
  a.gold = price - 1;
  EXPECT_EQ(eventsOfKind<ItemShardAppliedEvent>(ShardForgeAuthority::applyShard(in, world)).at(0)->goldAfter,
            price - 1);
  a.gold = price;
  // The same intent works after the refusals, because they left both bag rows in place.
  const auto done = eventsOfKind<ItemShardAppliedEvent>(ShardForgeAuthority::applyShard(in, world));
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(done[0]->success);
  EXPECT_TRUE(done[0]->shardConsumed);
  EXPECT_EQ(done[0]->goldAfter, 0);
  // The shard row is gone, so the sword has moved up from index 1 to 0.
  ASSERT_EQ(a.inventory.size(), 1u);
  EXPECT_EQ(a.inventory[0].appliedShardClassIds, (std::vector<int64_t>{9600}));
}

// Sets only the three fields the craft rules need here; the rest keep their defaults.
QuestBalanceEntry craftQuest(const char* category, int64_t craftGroup) {
  QuestBalanceEntry q;
  q.objective = QuestObjective::craft;
  q.craftCategory = category;
  q.craftGroup = craftGroup;
  return q;
}

TEST_F(ForgeTest, CraftQuestsPickTheClassesPattern) {
  struct Case {
    const char* name;
    const char* category;
    std::optional<HunterClass> hunter;
    // Item ids from the catalogue, whose weapon family decides the class: 500 is a sword, 502 a
    // two-handed sword and 503 a wand.
    std::vector<int64_t> equipped;
    std::optional<std::string> craftClass;
  };
  const Case cases[] = {
      {"a swordsman holding a great sword", "weapon", HunterClass::swordsman, {502}, "sword2h"},
      {"a swordsman holding a sword", "weapon", HunterClass::swordsman, {500}, "sword"},
      {"a swordsman holding a wand", "weapon", HunterClass::swordsman, {503}, "sword"},
      {"a mage whatever it holds", "weapon", HunterClass::fireMage, {502}, "wand"},
      {"the necromancer", "weapon", HunterClass::necromancer, {}, "wand"},
      {"a vampire its weapon", "weapon", HunterClass::vampire, {502}, "sword2h"},
      {"a vampire without one", "weapon", HunterClass::vampire, {}, "sword"},
      {"no class", "weapon", std::nullopt, {}, "sword"},
      {"jewellery grants none", "jewelry", HunterClass::swordsman, {500}, std::nullopt},
  };
  // A swordsman's held weapon counts only if it is a sword of some kind, so a wand falls back to
  // "sword". Mages and necromancers get "wand" whatever they hold, and a vampire follows its
  // weapon.
  for (const Case& c : cases)
    EXPECT_EQ(ForgeCraftingAuthority::craftQuestClassFor(craftQuest(c.category, 1), c.hunter, c.equipped), c.craftClass)
        << c.name;
  // The quest's own group is not the gear group: 12 maps to 8, while 0 stays 0 and means no group.
  EXPECT_EQ(ForgeCraftQuest::gearGroupOf(craftQuest("weapon", 12)), 8);
  EXPECT_EQ(ForgeCraftQuest::gearGroupOf(craftQuest("weapon", 0)), 0);
}

TEST_F(ForgeTest, CraftQuestsCountBasePatternsOfTheirGroupAndGrantOneNotKnown) {
  ForgeCraftQuestPort port = ForgeCraftingAuthority::craftQuestPort();
  // Built from the port and declared after it, so the scope ends before the port does.
  ForgeCraftQuestPort::Scope inForce(port);
  // The second argument is the pattern used, not the item made, which is why an ordinary item such
  // as 403 does not count.
  EXPECT_TRUE(ForgeCraftQuest::craftCounts(craftQuest("weapon", 1), 600));
  EXPECT_FALSE(ForgeCraftQuest::craftCounts(craftQuest("weapon", 5), 600)) << "another gear group";
  EXPECT_FALSE(ForgeCraftQuest::craftCounts(craftQuest("armor", 1), 600)) << "another category";
  EXPECT_TRUE(ForgeCraftQuest::craftCounts(craftQuest("jewelry", 1), 604)) << "a ring pattern counts";
  EXPECT_FALSE(ForgeCraftQuest::craftCounts(craftQuest("weapon", 1), 403)) << "no pattern";

  HeadlessActor& a = smith();
  // A fire mage's weapon quest asks for a wand, so the pattern granted below is 603.
  a.hunterClassId = "fireMage";
  const QuestBalanceEntry wands = craftQuest("weapon", 1);
  ForgeQuestRecipe r = ForgeCraftQuest::recipeOnAccept(world, "p", wands);
  EXPECT_FALSE(r.refused);
  EXPECT_EQ(r.itemClassId, 603);
  // The bag, the codex and the story flag are tried one at a time, each cleared before the next,
  // so each alone is shown to stop the grant.
  a.inventory.push_back(row(603, 1));
  EXPECT_EQ(ForgeCraftQuest::recipeOnAccept(world, "p", wands).itemClassId, 0) << "one in the bag";
  a.inventory.clear();
  a.forgeCodex = {603};
  r = ForgeCraftQuest::recipeOnAccept(world, "p", wands);
  // An id of 0 means that no pattern is given, which is not a refusal. Only an unknown player is
  // refused.
  EXPECT_FALSE(r.refused) << "a known pattern grants nothing and still accepts";
  EXPECT_EQ(r.itemClassId, 0);
  a.forgeCodex.clear();
  a.storyFlags.setTrue(ForgeCraftQuest::grantedPatternFlag(603));
  EXPECT_EQ(ForgeCraftQuest::recipeOnAccept(world, "p", wands).itemClassId, 0)
      << "given once already: a stashed copy does not earn another";
  // Group 0 names no gear group, so there is no pattern to give.
  EXPECT_EQ(ForgeCraftQuest::recipeOnAccept(world, "p", craftQuest("weapon", 0)).itemClassId, 0);
  EXPECT_TRUE(ForgeCraftQuest::recipeOnAccept(world, "nobody", wands).refused);
}

TEST_F(ForgeTest, ForgeTexts) {
  // An unknown code gets a general message instead of the raw code.
  EXPECT_EQ(ForgeTexts::reasonMessage("no_such_code"), "The forge refused");
  EXPECT_EQ(ForgeTexts::reasonMessage("bagFull"), "Your satchel is full");
  EXPECT_EQ(ForgeTexts::reasonMessage("already_known"), "You already know that recipe");
  ForgeCraftResultEvent e;
  e.action = "craft";
  e.success = true;
  e.attempts = 3;
  e.forged = 2;
  EXPECT_EQ(ForgeTexts::resultMessage(e), "Forged 2 of 3 items");
  e.success = false;
  e.reason = "missingMaterials";
  // The lines come out by item id, so 500 stands before 600 although it is listed second here,
  // with the names taken from the catalogue.
  e.missing = {{600, 2}, {500, 1}};
  EXPECT_EQ(ForgeTexts::resultMessage(e), "Missing materials\nIron Sword: 1 more needed\nSword Pattern: 2 more needed");
  // A wand's element block names the cost of one element at the group
  // (gear group 1 forges from item group 2, whose wands take 15 runes).
  const ForgeCraftClass& wand = *ForgeCraftClass::byKey("wand");
  EXPECT_EQ(ForgeTexts::crucibleBlockMessage(ForgeCraftBlock::elementRequired, wand, {}, 1),
            "A wand needs runes of one element.\nElement: 15 runes of the element you pick");
  EXPECT_EQ(ForgeTexts::elementCaption(wand, 3), "Element: 250 runes and 1 small crystal shard of the element you pick");
  // The shard word follows its count: "1 small crystal shard" at group 3, "2 small crystal shards"
  // at group 4.
  EXPECT_EQ(ForgeTexts::elementCaption(wand, 4), "Element: 500 runes and 2 small crystal shards of the element you pick");
  // Without a group the amount of runes is unknown, so only the first line is shown.
  EXPECT_EQ(ForgeTexts::crucibleBlockMessage(ForgeCraftBlock::elementRequired, wand, {}, 0),
            "A wand needs runes of one element.");
  EXPECT_EQ(ForgeTexts::elementCaption(*ForgeCraftClass::byKey("sword"), 1), std::nullopt);
  // A refused rise at the temper desk says the desk's reason, not the forge's.
  e.action = "temperUp";
  e.reason = "maxLevel";
  e.missing = {};
  EXPECT_EQ(ForgeTexts::resultMessage(e), "Already at the highest level.");
  e.reason = "notEnoughGold";
  e.missing = {{600, 2}};
  EXPECT_EQ(ForgeTexts::resultMessage(e), "Not enough gold.\nSword Pattern: 2 more needed");
  // Adds two kinds of forge material. The earlier rows stay loaded, so 600 and 500 can be checked
  // in the same table.
  ItemBalanceData::ingestDecoded(*json::parse(R"({"items": [
    {"id": 10001, "name": "Timber", "kind": "generic", "forgeMaterial": {"type": "material", "land": "mainland", "band": 1}},
    {"id": 10011, "name": "Ember", "kind": "generic", "forgeMaterial": {"type": "essence", "land": "mainland", "band": 1}}]})"));
  const std::pair<int64_t, std::optional<std::string>> kinds[] = {
      {600, "Forge Pattern"}, {10001, "Crafting Material"}, {10011, "Forge Essence"}, {500, std::nullopt}};
  for (const auto& [id, label] : kinds) EXPECT_EQ(ForgeTexts::forgeKindLabel(id), label) << id;
  ItemBalanceData::ingestDecoded(*json::parse(R"({"items": [
    {"id": 820, "name": "Rite", "kind": "scroll", "forgeRecipe": {"type": "passive", "group": 1, "rite": "shieldwall"}}]})"));
  EXPECT_EQ(ForgeTexts::forgeKindLabel(820), std::optional<std::string>("Forge Rite"));
  items::CraftedItemData plain;
  // The label is read from the class of 501, so the test does not depend on its exact wording.
  EXPECT_EQ(ForgeTexts::craftedKindLabel(501, plain), "Crafted " + std::string(ForgeCraftClass::ofItem(501)->label) +
                                                          " \u00B7 Tier 1");
  // Only the first 15 characters are compared, the length of "Unique crafted " with its space. A
  // rite on the item turns "Crafted" into "Unique crafted".
  EXPECT_EQ(ForgeTexts::craftedKindLabel(501, plain.withPassive(820)).substr(0, 15), "Unique crafted ");
  EXPECT_EQ(ForgeTexts::craftedKindLabel(403, plain), "Crafted Item") << "no class, no tier";
  EXPECT_EQ(ForgeTexts::stripRitePrefix("Rite: Iron Will"), "Iron Will");
  // Text without the prefix comes back unchanged.
  EXPECT_EQ(ForgeTexts::stripRitePrefix("No prefix"), "No prefix");
}

#ifdef VORTHUNE_TEST_SEAMS
// The scripted roads' seam: every forge draw is the given share of its
// range; a value outside [0, 1) or not a number leaves the draws to chance.
TEST(ForgeRollSeam, FixesEveryDrawOrIsIgnored) {
  ::setenv("VORTHUNE_DEBUG_FORGE_ROLL", "0.75", 1);
  // A share of 0.75 gives 0.75 for every fraction. For whole draws it is taken of the bound and
  // cut: 4 x 0.75 = 3 and 41 x 0.75 = 30.75, so 30. A bound of 0 gives 0.
  ForgeRandom fixed = forgeEntropyRandom();
  EXPECT_EQ(fixed.nextDouble(), 0.75);
  EXPECT_EQ(fixed.nextDouble(), 0.75);
  EXPECT_EQ(fixed.nextInt(4), 3);
  EXPECT_EQ(fixed.nextInt(41), 30);
  EXPECT_EQ(fixed.nextInt(0), 0);
  ::setenv("VORTHUNE_DEBUG_FORGE_ROLL", "0.0", 1);
  // A source made after the variable changes uses the new value.
  EXPECT_EQ(forgeEntropyRandom().nextInt(7), 0);
  // 1 itself is outside the range, since a draw must stay below it: a share of 1 would give a
  // whole draw equal to its bound. "0.5x" shows that the whole text must be a number.
  for (const char* bad : {"1", "1.5", "-0.1", "x", "0.5x"}) {
    ::setenv("VORTHUNE_DEBUG_FORGE_ROLL", bad, 1);
    ForgeRandom r = forgeEntropyRandom();
    const double first = r.nextDouble();
    bool varied = false;
    // One different draw among four is enough to show that the value is not fixed.
    for (int i = 0; i < 4; ++i) varied |= r.nextDouble() != first;
    EXPECT_TRUE(varied) << bad << ": the draws stay to chance";
  }
  ::unsetenv("VORTHUNE_DEBUG_FORGE_ROLL");
}
#endif

}  // namespace
}  // namespace vorthune
