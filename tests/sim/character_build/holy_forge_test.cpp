// The holy forge's crucible: its numbers, the wings, what an offering forms
// and what each recipe does to a bag, and the unbinding of a rite. The world
// holds one player at the forge (tile 88, 93 of floor 100).
#include <gtest/gtest.h>

#include <deque>

#include "build_fixture.h"
#include "sim/character_build/holy_forge_authority.h"
#include "sim/character_build/temper_desk.h"
#include "sim/character_build/wing_catalog.h"
#include "sim/items/item_row.h"
#include "sim/quests/npc_authority.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/intent_shop.h"
#include "sim/step/build_step_rules.h"

namespace vorthune::build_test {
namespace {

// Gems, crystals, life rings, wings and jewels at their fixed ids; gear of
// the groups the recipes ask for; two sigils from the same relics.
constexpr const char* kForgeItems = R"({"items": [
  {"id": 8504, "name": "Gem A", "kind": "generic", "stackSize": 100},
  {"id": 8505, "name": "Gem B", "kind": "generic", "stackSize": 100},
  {"id": 8536, "name": "Soul Shard", "kind": "generic", "stackSize": 100},
  {"id": 9600, "name": "Blood Shard I", "kind": "generic", "stackSize": 100},
  {"id": 9601, "name": "Blood Shard II", "kind": "generic", "stackSize": 100},
  {"id": 523, "name": "Life Ring", "kind": "ring", "wearDurationSeconds": 600},
  {"id": 9657, "name": "Life Ring II", "kind": "ring", "wearDurationSeconds": 600},
  {"id": 9658, "name": "Life Ring III", "kind": "ring", "wearDurationSeconds": 600},
  {"id": 12360, "name": "Duskbat Wings", "kind": "wings", "group": 1},
  {"id": 12364, "name": "Wyrmscale Wings", "kind": "wings", "group": 2},
  {"id": 12372, "name": "Hellbrand Wings", "kind": "wings", "group": 4},
  {"id": 12376, "name": "Wing Jewel I", "kind": "generic"},
  {"id": 12377, "name": "Wing Jewel II", "kind": "generic"},
  {"id": 500, "name": "Guard Plate", "kind": "armor", "group": 5, "armorSubclass": "armor"},
  {"id": 501, "name": "Guard Mail", "kind": "armor", "group": 5, "armorSubclass": "armor"},
  {"id": 510, "name": "Oath Blade", "kind": "weapon", "group": 3, "unique": true, "usesWeaponSheet": true,
   "weaponFamily": "sword"},
  {"id": 511, "name": "Oath Cleaver", "kind": "weapon", "group": 4, "unique": true, "usesWeaponSheet": true,
   "weaponFamily": "sword", "twoHanded": true},
  {"id": 512, "name": "Oath Edge", "kind": "weapon", "group": 4, "unique": true, "usesWeaponSheet": true,
   "weaponFamily": "sword"},
  {"id": 520, "name": "Forged Mail", "kind": "armor", "group": 2, "armorSubclass": "armor"},
  {"id": 530, "name": "High Mail", "kind": "armor", "group": 4, "armorSubclass": "armor"},
  {"id": 540, "name": "Storm Wand", "kind": "weapon", "group": 2, "weaponFamily": "wand", "manaPerShot": 2,
   "usesWeaponSheet": true},
  {"id": 10041, "name": "Blood Rune", "kind": "rune", "attackElement": "blood", "stackSize": 1000},
  {"id": 10042, "name": "Fire Rune", "kind": "rune", "attackElement": "fire", "stackSize": 1000},
  {"id": 600, "name": "Bone Relic", "kind": "generic", "stackSize": 100},
  {"id": 601, "name": "Ash Relic", "kind": "generic", "stackSize": 100},
  {"id": 611, "name": "Later Sigil", "kind": "generic",
   "sigilRecipe": {"inputs": [{"itemId": 600, "count": 3}, {"itemId": 601, "count": 1}]}},
  {"id": 610, "name": "Bone Sigil", "kind": "generic",
   "sigilRecipe": {"inputs": [{"itemId": 600, "count": 3}, {"itemId": 601, "count": 1}]}}
]})";

constexpr int64_t kGemA = 8504, kGemB = 8505, kShard = 8536;

// One unit at +0 unless told otherwise. Where a test checks consumes or targetIndex, the row
// number equals the stack's place in the offering, so {1, 10} in consumes means ten units of
// ing(1, ...).
ForgeIngredient ing(int64_t row, int64_t classId, int64_t count = 1, int64_t level = 0) {
  return forgeIngredient(row, classId, count, level);
}

// Always a single unit. The matcher looks at the crafted mark itself: the same +9 mail forms wings
// when built here and forms nothing when built with ing.
ForgeIngredient crafted(int64_t row, int64_t classId, int64_t level, int64_t skin = 0, int64_t passives = 0) {
  ForgeIngredient i = ing(row, classId, 1, level);
  i.crafted = true;
  i.craftSkin = skin;
  i.craftPassiveCount = passives;
  return i;
}

// Draws handed out in order; a draw nobody queued fails the test.
struct Draws {
  // Two queues because the forge draws for two purposes: the doubles decide whether a chance is
  // met, the ints pick one of several results, such as a reforge candidate or a wing.
  std::deque<double> doubles;
  std::deque<int64_t> ints;
  // The lambdas hold this, so the Draws must outlive the ForgeRandom made from it. The queues are
  // shared by the sources made here: a value not taken by one cook waits for the next one in the
  // same test.
  ForgeRandom source() {
    return ForgeRandom{[this] {
                         EXPECT_FALSE(doubles.empty()) << "an unexpected draw";
                         // EXPECT_FALSE records the failure but lets the code run on, and front()
                         // on an empty deque is undefined, so a harmless 0.0 is returned instead.
                         if (doubles.empty()) return 0.0;
                         const double d = doubles.front();
                         doubles.pop_front();
                         return d;
                       },
                       [this](int64_t) {
                         // The upper bound the forge passes in is ignored, so a test has to queue
                         // an index that fits the list being picked from.
                         EXPECT_FALSE(ints.empty()) << "an unexpected draw";
                         if (ints.empty()) return int64_t(0);
                         const int64_t n = ints.front();
                         ints.pop_front();
                         return n;
                       }};
  }
};

// gtest builds a new fixture for each test, so the player, the bag and the queued draws start
// afresh and no test depends on another.
class HolyForgeTest : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    // The parse result is dereferenced unchecked, so kForgeItems has to stay valid JSON. Classes
    // such as 100, 105, 300 and 403, which the tests also use, are not in that table.
    ItemBalanceData::ingestDecoded(*json::parse(kForgeItems));
    // A tile is 16 units wide and the 8 puts the player at its centre: tile 88 gives 1416, tile 93
    // gives 1496.
    HeadlessActor a("p", 100, 88 * 16 + 8, 93 * 16 + 8);
    a.name = "Ann";
    a.accountId = "acct-ann";
    // The actor is moved into the world, so from here on it is reached through p() and the local
    // must not be used again.
    world.addActor(std::move(a));
  }
  HeadlessActor& p() { return *world.actorState("p"); }
  // Appends a row with a fresh instance id; answers its index.
  int64_t give(int64_t classId, int64_t count = 1, int64_t level = 0) {
    // Pushes straight into the bag: it neither merges with a row of the same class nor looks at
    // the bag's size. Two calls for one gem class therefore leave two rows, which the tempering
    // test relies on.
    p().inventory.push_back(HeadlessInventoryEntry::instantiate(classId, {.count = count, .enhanceLevel = level}));
    return int64_t(p().inventory.size()) - 1;
  }
  // Offers the listed rows whole.
  HolyForgeCookIntent offer(std::initializer_list<int64_t> rows) {
    // The three lists run in parallel: position i of each describes the same stack. Rows must
    // exist and carry an instance id, as those from give do. Tests that offer only part of a row
    // overwrite counts afterwards.
    HolyForgeCookIntent in;
    in.actorId = "p";
    for (int64_t r : rows) {
      in.inventoryIndices.push_back(r);
      in.itemInstanceIds.push_back(*p().inventory[size_t(r)].itemInstanceId);
      in.counts.push_back(p().inventory[size_t(r)].count);
    }
    return in;
  }
  // Each call builds a new authority, but its factory reads the fixture's draws, so queued values
  // carry over from one cook to the next. Row numbers taken before a successful cook may be stale
  // after it, since emptied rows leave the bag.
  SimEvents cook(const HolyForgeCookIntent& in) {
    ForgeCraftingAuthority forge([this] { return draws.source(); });
    return forge.cook(in, world);
  }
  // Counts units, not rows: one row of two plates gives 2, and several rows of a class add up.
  int64_t held(int64_t classId) { return items::InventoryRowLookup::heldUnits(p().inventory, classId); }

  Draws draws;
};

// ---------------------------------------------------------------- numbers

TEST_F(HolyForgeTest, WingsTemperByTheirTierAndGiveTheirBonuses) {
  // Wings have their own temper group, separate from the group in the item table: 12364 is listed
  // with group 2 but tempers as 6. The gold at +9 is then 10000 * 6 * 9 = 540000.
  EXPECT_EQ(HolyForgeRites::wingTemperGroup(12364), 6);
  EXPECT_EQ(HolyForgeRites::temperGemCost(9, 6), 14);
  EXPECT_EQ(HolyForgeRites::temperGoldCost(9, 6), 10000 * 6 * 9);
  EXPECT_EQ(TemperDesk::goldFor(12372), 1000000) << "tier-4 wings temper at group 11";
  // The desk has to quote the same price as the rites: 14 gems, as temperGemCost(9, 6) gives
  // above.
  EXPECT_EQ(TemperDesk::riseFor(12364, 9)->gems, 14);

  // The short names do not line up with the fields: dealt is compared with damageIncreasePercent,
  // and extra with damageDealtPercent.
  struct Case {
    int64_t id, level;
    double dealt, absorbed, extra;
  };
  // Levels outside 0 to 20 are clamped: +25 gives what +20 gives, and -3 what +0 gives. Between
  // the ends, the first bonus rises by 24 over 20 levels, the second by 12 and the third by 4.
  for (const Case& c : {Case{12360, 0, 15.0, 9.0, 8.0}, Case{12360, 20, 39.0, 21.0, 12.0},
                        Case{12360, 25, 39.0, 21.0, 12.0}, Case{12360, -3, 15.0, 9.0, 8.0}}) {
    const WingBonuses b = WingCatalog::bonusesFor(c.id, c.level);
    EXPECT_DOUBLE_EQ(b.damageIncreasePercent, c.dealt) << c.level;
    EXPECT_DOUBLE_EQ(b.damageAbsorbPercent, c.absorbed) << c.level;
    EXPECT_DOUBLE_EQ(b.damageDealtPercent, c.extra) << c.level;
  }
  // The absorb bonus stops at 90: it is 89.1 at +11, reaches 90.0 at +12 and is still 90.0 at +20.
  const WingBonuses top = WingCatalog::bonusesFor(12373, 20);
  EXPECT_DOUBLE_EQ(top.damageIncreasePercent, 123.0);
  EXPECT_DOUBLE_EQ(top.damageAbsorbPercent, 90.0);
  EXPECT_DOUBLE_EQ(top.maxHpPercent, 96.0);
  EXPECT_DOUBLE_EQ(top.maxManaPercent, 96.0);
  EXPECT_DOUBLE_EQ(WingCatalog::bonusesFor(12373, 11).damageAbsorbPercent, 89.1);
  EXPECT_DOUBLE_EQ(WingCatalog::bonusesFor(12373, 12).damageAbsorbPercent, 90.0);
  // This wing gives speed and cooldown in place of fighting bonuses. The three fields are summed
  // so that one check covers them all.
  const WingBonuses utility = WingCatalog::bonusesFor(12362, 0);
  EXPECT_GT(utility.movementSpeedPercent, 0);
  EXPECT_GT(utility.cooldownReductionPercent, 0);
  EXPECT_EQ(utility.damageDealtPercent + utility.attackSpeedPercent + utility.maxHpPercent, 0);
  // The ids just outside the wings' range: 12359 lies below the first wing and gets zero bonuses
  // instead of an error, while 12376, a jewel, has no catalogue entry at all.
  EXPECT_EQ(WingCatalog::bonusesFor(12359, 5).damageIncreasePercent, 0);
  EXPECT_FALSE(WingCatalog::forItem(12376));
  EXPECT_EQ(WingCatalog::forItem(12375)->sprite, "wings/vyreglass_wings.png");
  // Four ids in ascending order. The order matters because a successful wing craft picks its
  // result by a drawn index.
  EXPECT_EQ(WingCatalog::idsOfTier(2), (std::vector<int64_t>{12364, 12365, 12366, 12367}));
  EXPECT_TRUE(WingCatalog::idsOfTier(5).empty());
}

// ---------------------------------------------------------------- matcher

TEST_F(HolyForgeTest, OfferingsThatFormNothing) {
  std::vector<ForgeIngredient> thirteen;
  for (int64_t r = 0; r < 13; ++r) thirteen.push_back(ing(r, kGemA));
  struct Case {
    const char* what;
    std::vector<ForgeIngredient> offering;
  };
  // Most rows are near misses of offerings that do match in the tests below. The doubled row, for
  // instance, holds 10 + 5 = 15 gems, the right number for a group-5 piece at +12, and fails only
  // because both stacks name row 1. Likewise 8 + 8 runes make the 16 an attunement takes, but of
  // two elements.
  const Case cases[] = {
      {"empty", {}},
      {"thirteen stacks", thirteen},
      {"one row twice", {ing(0, 500, 1, 12), ing(1, kGemA, 10), ing(1, kGemB, 5)}},
      {"a stack of none", {ing(0, 500, 1, 12), ing(1, kGemA, 0), ing(2, kGemB, 15)}},
      {"a gear stack of two", {ing(0, 500, 2, 12), ing(1, kGemA, 15)}},
      {"soul tempering with one soul shard", {ing(0, 510, 1, 10), ing(1, kGemA, 8), ing(2, kGemB, 8), ing(3, kShard)}},
      {"soul tempering with two soul shards",
       {ing(0, 510, 1, 10), ing(1, kGemA, 8), ing(2, kGemB, 8), ing(3, kShard, 2)}},
      {"a second socket on a one-handed unique", {ing(0, 512), ing(1, 9601), ing(2, kShard, 8)}},
      {"runes of two elements", {ing(0, 540), ing(1, 10041, 8), ing(2, 10042, 8), ing(3, kGemA, 10), ing(4, kGemB, 10)}},
      {"two wing jewels", {ing(0, 12376), ing(1, 12376), crafted(2, 520, 9)}},
      {"a wing jewel stack of two", {ing(0, 12376, 2), crafted(1, 520, 9)}},
      {"an upgrade from a +8 wing", {ing(0, 12377), ing(1, 12360, 1, 8)}},
      {"an upgrade with two wings", {ing(0, 12377), ing(1, 12360, 1, 9), ing(2, 12360, 1, 9)}},
      {"a sigil with a relic too many", {ing(0, 600, 4), ing(1, 601)}},
      {"a sigil with a stray item", {ing(0, 600, 3), ing(1, 601), ing(2, kGemA)}},
  };
  // The case's description is streamed into the failure message, as the loop would otherwise not
  // tell which offering matched.
  for (const Case& c : cases) EXPECT_FALSE(HolyForgeCrucible::match(c.offering)) << c.what;

  // The piece's row must hold it alone to be reforged.
  ForgeIngredient part = ing(0, 500, 1, 0);
  // rowCount is what the bag's row holds, apart from the count offered. One plate is offered here
  // with the five gems a reforge takes, but its row holds two.
  part.rowCount = 2;
  EXPECT_FALSE(HolyForgeCrucible::match({part, ing(1, kGemA, 5)}));
  // A worn ring and a shared instance id fuse nothing.
  ForgeIngredient worn = ing(0, 523);
  // Half of the ring's 600 seconds are used. An unworn pair of the same class does fuse, so the
  // wear alone refuses this one.
  worn.wearRemainingSeconds = 300;
  EXPECT_FALSE(HolyForgeCrucible::match({worn, ing(1, 523)}));
  ForgeIngredient twin = ing(1, 523);
  // The rings sit on different rows but claim one instance id, so comparing rows alone would not
  // catch that they are the same item.
  twin.itemInstanceId = ing(0, 523).itemInstanceId;
  EXPECT_FALSE(HolyForgeCrucible::match({ing(0, 523), twin}));
}

// One variable is reused for each match, and ASSERT_TRUE guards each dereference: an empty match
// ends the test there instead of being read.
TEST_F(HolyForgeTest, SinglePieceRites) {
  // Non-unique group-5 armour at +12: 15 gems in any mix temper it.
  auto m = HolyForgeCrucible::match({ing(0, 500, 1, 12), ing(1, kGemA, 10), ing(2, kGemB, 5)});
  ASSERT_TRUE(m);
  EXPECT_EQ(m->recipe, HolyForgeRecipeId::tempering);
  // Armour is charged 7200 per group and level where the wings above pay 10000: 7200 * 5 * 12 =
  // 432000.
  EXPECT_EQ(m->goldCost, 7200 * 5 * 12);
  EXPECT_DOUBLE_EQ(m->chance, 0.81);
  EXPECT_EQ(m->resultEnhanceLevel, 13);
  EXPECT_EQ(m->failureEnhanceLevel, 11);
  // Row 0 is absent because the piece itself is kept: a tempering moves it to +13 or down to +11
  // and spends only the gems.
  EXPECT_EQ(m->consumes, (std::map<int64_t, int64_t>{{1, 10}, {2, 5}}));

  // As many gems as its group is a reforge, never a tempering.
  m = HolyForgeCrucible::match({ing(0, 500, 1, 0), ing(1, kGemA, 5)});
  ASSERT_TRUE(m);
  // The gem count chooses the recipe: 5 gems equal the piece's group, 5. The candidates leave out
  // the piece's own class, so of the two group-5 armours only 501 remains.
  EXPECT_EQ(m->recipe, HolyForgeRecipeId::reforge);
  EXPECT_EQ(m->reforgeCandidates, std::vector<int64_t>{501});
  // Still 0, since the match only lists candidates. The class is picked by a draw when the
  // offering is cooked.
  EXPECT_EQ(m->resultClassId, 0);

  // Soul tempering of a group-3 unique at +10: 8 and 8 gems, or with 3 soul shards.
  m = HolyForgeCrucible::match({ing(0, 510, 1, 10), ing(1, kGemA, 8), ing(2, kGemB, 8)});
  ASSERT_TRUE(m);
  EXPECT_EQ(m->recipe, HolyForgeRecipeId::soulTempering);
  m = HolyForgeCrucible::match({ing(0, 510, 1, 10), ing(1, kGemA, 8), ing(2, kGemB, 8), ing(3, kShard, 3)});
  ASSERT_TRUE(m);
  // Row 3 holds the soul shards, and all three are spent. They are optional, but only as a set:
  // one or two of them form nothing, as the refusals above show.
  EXPECT_EQ(m->consumes.at(3), 3);

  // The second socket of a two-handed group-4 unique: a medium crystal and 8 soul shards.
  ForgeIngredient cleaver = ing(0, 511);
  // The first socket has to be filled already for this to be the second one. A one-handed unique
  // of the same group is refused the same crystal and shards.
  cleaver.appliedShardClassIds = {9600};
  m = HolyForgeCrucible::match({cleaver, ing(1, 9601), ing(2, kShard, 8)});
  ASSERT_TRUE(m);
  EXPECT_EQ(m->recipe, HolyForgeRecipeId::soulSocket);
  // The shard already in place keeps its position and the new one is appended. The appended id is
  // 9599, not the offered 9601, so the result cannot be read off the offering.
  EXPECT_EQ(m->resultShardClassIds, (std::vector<int64_t>{9600, 9599}));
  EXPECT_EQ(m->consumes, (std::map<int64_t, int64_t>{{1, 1}, {2, 8}}));

  // A wand of group 2 takes another element for 16 runes and 10 of each gem; not its own.
  ForgeIngredient wand = ing(0, 540);
  // The element is set by hand because it belongs to the single wand, not to its class. The runes
  // name the new element, and a wand that already has it matches nothing.
  wand.attackElement = "fire";
  m = HolyForgeCrucible::match({wand, ing(1, 10041, 16), ing(2, kGemA, 10), ing(3, kGemB, 10)});
  ASSERT_TRUE(m);
  EXPECT_EQ(m->attuneElement, "blood");
  wand.attackElement = "blood";
  EXPECT_FALSE(HolyForgeCrucible::match({wand, ing(1, 10041, 16), ing(2, kGemA, 10), ing(3, kGemB, 10)}));

  // Twelve stacks still match.
  std::vector<ForgeIngredient> twelve = {ing(0, 500, 1, 12)};
  // Rows 1 to 10 bring one gem each and row 11 brings five, 15 in all, which is what the +12 piece
  // needs. Odd rows hold one gem class and even rows the other.
  for (int64_t r = 1; r < 12; ++r) twelve.push_back(ing(r, r % 2 ? kGemA : kGemB, r < 11 ? 1 : 5));
  m = HolyForgeCrucible::match(twelve);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->recipe, HolyForgeRecipeId::tempering);
}

// These recipes have no gems to tell them apart; the classes offered decide.
TEST_F(HolyForgeTest, TwoStackRecipesAndSigils) {
  auto m = HolyForgeCrucible::match({ing(0, 523), ing(1, 523)});
  ASSERT_TRUE(m);
  EXPECT_EQ(m->recipe, HolyForgeRecipeId::lifeRingFusion);
  EXPECT_EQ(m->resultClassId, 9657);
  EXPECT_DOUBLE_EQ(m->chance, 1.0);
  // Only the first fusion is certain. Two rings of the second kind succeed with 0.6, so cooking
  // them takes a draw while cooking two of the first does not.
  EXPECT_DOUBLE_EQ(HolyForgeCrucible::match({ing(0, 9657), ing(1, 9657)})->chance, 0.6);

  m = HolyForgeCrucible::match({ing(0, 9600), ing(1, 100)});
  ASSERT_TRUE(m);
  EXPECT_EQ(m->recipe, HolyForgeRecipeId::shardSocketing);
  // The shard is offered first and the piece second, yet the target is the piece: roles follow
  // from the class, not from the order of the stacks.
  EXPECT_EQ(m->targetIndex, 1);
  EXPECT_EQ(m->secondIndex, 0);
  EXPECT_GT(m->goldCost, 0);
  // The shard is named by secondIndex rather than by consumes. Cooking this recipe reports through
  // its own event, which says whether the shard was used.
  EXPECT_TRUE(m->consumes.empty());

  // Relics over two rows count together; the lower sigil id is bound.
  m = HolyForgeCrucible::match({ing(0, 600, 2), ing(1, 601), ing(2, 600, 1)});
  // Rows 0 and 2 give 2 + 1 = 3 bone relics and row 1 the one ash relic. Both sigils ask for
  // exactly this, and 611 stands first in the item table, so the choice rests on the id and not on
  // table order.
  ASSERT_TRUE(m);
  EXPECT_EQ(m->recipe, HolyForgeRecipeId::sigilBinding);
  EXPECT_EQ(m->resultClassId, 610);
  EXPECT_EQ(m->consumes, (std::map<int64_t, int64_t>{{0, 2}, {1, 1}, {2, 1}}));
  ForgeIngredient craftedRelic = ing(1, 601);
  craftedRelic.crafted = true;
  EXPECT_FALSE(HolyForgeCrucible::match({ing(0, 600, 3), craftedRelic}));
}

TEST_F(HolyForgeTest, WingCraftingChancesAndGold) {
  auto m = HolyForgeCrucible::match({ing(0, 12376), crafted(1, 520, 9)});
  ASSERT_TRUE(m);
  EXPECT_EQ(m->recipe, HolyForgeRecipeId::wingCrafting);
  // One crafted +9 piece starts at 0.5; four with skin 4 reach 0.7 below. Four is also the most a
  // jewel takes, as a fifth piece ends the match.
  EXPECT_DOUBLE_EQ(m->chance, 0.5);
  EXPECT_EQ(m->goldCost, 100000);
  EXPECT_EQ(m->targetIndex, 1);
  EXPECT_EQ(WingCrafting::resultTier(*m), 1);
  // Only the jewel is listed. The gear is lost as well when the offering is cooked, so consumes
  // alone does not tell everything that leaves the bag.
  EXPECT_EQ(m->consumes, (std::map<int64_t, int64_t>{{0, 1}}));

  m = HolyForgeCrucible::match(
      {ing(0, 12376), crafted(1, 520, 9, 4), crafted(2, 520, 9, 4), crafted(3, 520, 9, 4), crafted(4, 520, 9, 4)});
  ASSERT_TRUE(m);
  EXPECT_DOUBLE_EQ(m->chance, 0.7);
  EXPECT_FALSE(HolyForgeCrucible::match({ing(0, 12376), crafted(1, 520, 9), crafted(2, 520, 9), crafted(3, 520, 9),
                                         crafted(4, 520, 9), crafted(5, 520, 9)}))
      << "five pieces besides the jewel";
  EXPECT_FALSE(HolyForgeCrucible::match({ing(0, 12376), ing(1, 520, 1, 9)})) << "an uncrafted piece";

  // The second jewel asks for a finished wing at +9 instead of crafted gear; the same wing at +8
  // was refused above. Tier 1 becomes tier 2.
  m = HolyForgeCrucible::match({ing(0, 12377), ing(1, 12360, 1, 9)});
  ASSERT_TRUE(m);
  EXPECT_DOUBLE_EQ(m->chance, 0.25);
  EXPECT_EQ(m->goldCost, 4000000);
  EXPECT_EQ(WingCrafting::resultTier(*m), 2);
  // A group-4 piece at +11 adds 0.05.
  m = HolyForgeCrucible::match({ing(0, 12377), ing(1, 12360, 1, 9), ing(2, 530, 1, 11)});
  ASSERT_TRUE(m);
  EXPECT_DOUBLE_EQ(m->chance, 0.3);
  EXPECT_EQ(WingCrafting::goldCostForTier(4), 400000000);
}

// ---------------------------------------------------------------- authorities

TEST_F(HolyForgeTest, TemperingSpendsEverythingAndReportsTheMovedRow) {
  give(kGemA, 1);
  give(kGemB, 2);
  give(kGemA, 5);  // not offered
  give(403, 3);
  const int64_t sword = give(105, 1, 9);  // group 3 at +9: 7 gems
  // Seven more than the price, so that goldAfter shows the exact cost was taken and not the whole
  // purse.
  p().gold = HolyForgeRites::temperGoldCost(9, 3) + 7;
  HolyForgeCookIntent in = offer({0, 1, sword});
  // The counts follow the order given to offer: row 0, row 1, then the sword.
  in.counts = {1, 2, 1};
  // The rest of the gems come from the other row of the class.
  in.counts[0] = 5;
  draws.doubles = {0.9};
  SimEvents out = cook(in);
  auto enhanced = eventsOf<ItemEnhancedEvent>(out);
  ASSERT_EQ(enhanced.size(), 1u);
  EXPECT_FALSE(enhanced[0]->success);
  // A draw equal to the chance fails. At 0.9 the sword drops from +9 to +8, while the next test
  // draws 0.8999 for the same sword and wins.
  EXPECT_EQ(enhanced[0]->enhanceLevelAfter, 8);
  EXPECT_EQ(enhanced[0]->targetInventoryIndex, 2) << "rows 0 and 1 were used up";
  EXPECT_EQ(enhanced[0]->goldAfter, 7);
  // Eight gems were held and seven spent. Row 0 holds one of the five asked of it, so four come
  // from the row that was not offered, leaving one there.
  EXPECT_EQ(held(kGemA) + held(kGemB), 1);
  // The sword was given as row 4. With the two emptied rows gone it is row 2, and the event has to
  // name this new place for the client to find it.
  EXPECT_EQ(p().inventory[2].enhanceLevel, 8);
}

// No draw is queued for the two refusals, so they also prove that price and gold are checked
// before luck is tried.
TEST_F(HolyForgeTest, TemperingAtChanceAndPriceChecks) {
  const int64_t sword = give(105, 1, 9);
  give(kGemA, 7);
  p().gold = HolyForgeRites::temperGoldCost(9, 3);
  HolyForgeCookIntent in = offer({sword, 1});
  in.expectedGoldCost = HolyForgeRites::temperGoldCost(9, 3) - 1;
  EXPECT_TRUE(cook(in).empty()) << "a changed price refuses silently";
  EXPECT_EQ(held(kGemA), 7);
  // Without an expected price the check is skipped and the current price is charged.
  in.expectedGoldCost.reset();
  p().gold -= 1;
  EXPECT_TRUE(cook(in).empty()) << "short of gold";
  p().gold += 1;
  draws.doubles = {0.8999};
  auto enhanced = eventsOf<ItemEnhancedEvent>(cook(in));
  ASSERT_EQ(enhanced.size(), 1u);
  EXPECT_TRUE(enhanced[0]->success);
  EXPECT_EQ(p().inventory[0].enhanceLevel, 10);
  // Gold equal to the price is enough; one less was refused above.
  EXPECT_EQ(p().gold, 0);
  EXPECT_EQ(held(kGemA), 0);
}

// Unlike tempering, a changed price is answered with an event here, not with silence. No draw is
// queued in this test, so socketing must not make one.
TEST_F(HolyForgeTest, ShardSocketingChecksThePriceTheClientSaw) {
  const int64_t sword = give(100);
  const int64_t shard = give(9600);
  p().gold = 10000000;
  HolyForgeCookIntent in = offer({sword, shard});
  const int64_t price = HolyForgeCrucible::match({ing(0, 100), ing(1, 9600)})->goldCost;
  in.expectedGoldCost = price - 1;
  auto applied = eventsOf<ItemShardAppliedEvent>(cook(in));
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0]->reason, "price_changed");
  // On this refusal goldSpent carries the current price although nothing is paid: the purse still
  // holds 10000000.
  EXPECT_EQ(applied[0]->goldSpent, price);
  EXPECT_FALSE(applied[0]->shardConsumed);
  EXPECT_EQ(p().gold, 10000000);
  EXPECT_EQ(held(9600), 1);
  // The same intent can be sent again because the refusal moved no row and kept both instance ids.
  in.expectedGoldCost = price;
  applied = eventsOf<ItemShardAppliedEvent>(cook(in));
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_TRUE(applied[0]->success);
  EXPECT_EQ(p().gold, 10000000 - price);
  EXPECT_EQ(p().inventory[0].appliedShardClassIds, std::vector<int64_t>{9600});
}

TEST_F(HolyForgeTest, ReforgeTakesOnlyALonePiece) {
  const int64_t plate = give(500);
  give(kGemA, 5);
  // Index 0 into the candidates, whose only entry is 501.
  draws.ints = {0};
  auto rites = eventsOf<HolyForgeRiteEvent>(cook(offer({plate, 1})));
  ASSERT_EQ(rites.size(), 1u);
  EXPECT_EQ(rites[0]->rite, "reforge");
  EXPECT_EQ(rites[0]->itemClassIdBefore, 500);
  EXPECT_EQ(rites[0]->itemClassId, 501);
  EXPECT_EQ(p().inventory.size(), 1u);

  // One unit of a stack of two plates is no reforge: nothing is taken.
  p().inventory.clear();
  // The bag was emptied so that these two rows are 0 and 1 again. The draw queue is empty too, so
  // the refusal has to come before a candidate is drawn.
  give(500, 2);
  give(kGemA, 5);
  HolyForgeCookIntent in = offer({0, 1});
  in.counts = {1, 5};
  EXPECT_TRUE(cook(in).empty());
  EXPECT_EQ(held(500), 2);
  EXPECT_EQ(held(kGemA), 5);
}

TEST_F(HolyForgeTest, LifeRingFusion) {
  give(523);
  give(523);
  // Chance 1.0: no draw is made (Draws fails the test on one).
  auto rings = eventsOf<HolyForgeLifeRingEvent>(cook(offer({0, 1})));
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_TRUE(rings[0]->success);
  EXPECT_EQ(rings[0]->resultClassId, 9657);
  ASSERT_EQ(p().inventory.size(), 1u);
  EXPECT_EQ(p().inventory[0].itemClassId, 9657);

  // The ring from the first fusion is in row 0, so this one makes the pair.
  give(9657);
  // Exactly the chance of 0.6, hence a failure: both rings are lost and the result class is 0. The
  // 0.59 further down succeeds.
  draws.doubles = {0.6};
  rings = eventsOf<HolyForgeLifeRingEvent>(cook(offer({0, 1})));
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_FALSE(rings[0]->success);
  EXPECT_EQ(rings[0]->resultClassId, 0);
  EXPECT_EQ(rings[0]->goldSpent, 0);
  EXPECT_TRUE(p().inventory.empty());

  // Sent directly: the same row twice is refused, and a full bag of single rings makes room.
  give(9657);
  give(9657);
  HolyForgeLifeRingIntent direct;
  direct.actorId = "p";
  direct.inventoryIndexA = direct.inventoryIndexB = 0;
  direct.itemInstanceIdA = direct.itemInstanceIdB = *p().inventory[0].itemInstanceId;
  // The direct intent goes through the step rules and not through cook, so the checks on row, bag
  // and place are tried on this path as well.
  StepForgeRulesFromForge step([this] { return draws.source(); });
  EXPECT_TRUE(step.apply(direct, world).empty());
  while (int64_t(p().inventory.size()) < p().inventorySize()) give(403);
  // The bag is now full, and the fusion works because the two rings give up their rows before the
  // result needs one.
  direct.inventoryIndexB = 1;
  direct.itemInstanceIdB = *p().inventory[1].itemInstanceId;
  draws.doubles = {0.59};
  rings = eventsOf<HolyForgeLifeRingEvent>(step.apply(direct, world));
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_TRUE(rings[0]->success);
  EXPECT_EQ(held(9658), 1);
  // Away from the forge nothing happens.
  give(523);
  give(523);
  // Two tiles west of where the fixture puts the player, which is already too far.
  p().worldX = 86 * 16 + 8;
  const int64_t n = int64_t(p().inventory.size());
  // The two rings just given are the last two rows. Indices and instance ids are both renewed so
  // that only the distance is left to refuse them.
  direct.inventoryIndexA = n - 2;
  direct.inventoryIndexB = n - 1;
  direct.itemInstanceIdA = *p().inventory[size_t(n - 2)].itemInstanceId;
  direct.itemInstanceIdB = *p().inventory[size_t(n - 1)].itemInstanceId;
  EXPECT_TRUE(step.apply(direct, world).empty());
  EXPECT_EQ(held(523), 2);
}

TEST_F(HolyForgeTest, SigilBindingNeedsRoomAfterTheRelicsGo) {
  give(600, 5);
  give(601, 2);
  while (int64_t(p().inventory.size()) < p().inventorySize()) give(403);
  HolyForgeCookIntent in = offer({0, 1});
  // 3 of 5 bone and 1 of 2 ash relics: neither row empties, so a full bag gains no free row for
  // the sigil.
  in.counts = {3, 1};
  EXPECT_TRUE(cook(in).empty()) << "both relic rows stay: no room";
  EXPECT_EQ(held(600), 5);
  // Now the one ash relic offered is the whole row. It disappears, its place takes the sigil, and
  // the unchanged intent goes through.
  p().inventory[1].count = 1;
  auto rites = eventsOf<HolyForgeRiteEvent>(cook(in));
  ASSERT_EQ(rites.size(), 1u);
  EXPECT_EQ(rites[0]->rite, "sigilBinding");
  EXPECT_EQ(rites[0]->itemClassId, 610);
  // The sigil is appended as the last row with an instance id of its own, which the event passes
  // on.
  EXPECT_EQ(rites[0]->itemInstanceId, p().inventory.back().itemInstanceId);
  EXPECT_EQ(held(600), 2);
  EXPECT_EQ(held(601), 0);
  EXPECT_EQ(held(610), 1);
}

TEST_F(HolyForgeTest, WingCraftingPaysEitherWay) {
  const int64_t jewel = give(12376);
  const int64_t mail = give(520, 1, 9);
  // Craft data is what makes the mail count as crafted; without it the jewel and the mail form
  // nothing.
  p().inventory[size_t(mail)].craft = items::CraftedItemData{.name = "Mail"};
  p().gold = 100000;
  HolyForgeCookIntent in = offer({jewel, mail});
  in.expectedGoldCost = 99999;
  EXPECT_TRUE(cook(in).empty());
  in.expectedGoldCost = 100000;
  draws.doubles = {0.4999};
  // Index 2 picks the third wing of tier 1: 12360, 12361, 12362.
  draws.ints = {2};
  auto rites = eventsOf<HolyForgeRiteEvent>(cook(in));
  ASSERT_EQ(rites.size(), 1u);
  EXPECT_TRUE(rites[0]->success);
  EXPECT_EQ(rites[0]->itemClassId, 12362);
  EXPECT_EQ(rites[0]->goldAfter, 0);
  ASSERT_EQ(p().inventory.size(), 1u);
  EXPECT_EQ(p().inventory[0].itemClassId, 12362);
  // The wing starts at +0 without craft data: neither the mail's +9 nor its craft passes on to it.
  EXPECT_EQ(p().inventory[0].enhanceLevel, 0);
  EXPECT_FALSE(p().inventory[0].craft);

  p().inventory.clear();
  give(12376);
  give(520, 1, 9);
  p().inventory[1].craft = items::CraftedItemData{.name = "Mail"};
  p().gold = 150000;
  // Equal to the chance of 0.5, so the craft fails. No int is queued, as a failed craft must not
  // pick a wing.
  draws.doubles = {0.5};
  rites = eventsOf<HolyForgeRiteEvent>(cook(offer({0, 1})));
  ASSERT_EQ(rites.size(), 1u);
  EXPECT_FALSE(rites[0]->success);
  // With no new item to describe, the event gives the level of the piece that was lost.
  EXPECT_EQ(rites[0]->enhanceLevel, 9);
  EXPECT_TRUE(p().inventory.empty()) << "the jewel and the piece are gone";
  EXPECT_EQ(p().gold, 50000);
}

// ---------------------------------------------------------------- unbinding

TEST_F(HolyForgeTest, UnbindingPricesAndRefusals) {
  EXPECT_EQ(RiteUnbinding::goldFor(403), 200000) << "no gear group pays the first price";
  const items::CraftedItemData rites{.name = "Edge", .passives = {900, 901, 900}};
  // Removes one entry per call, the first that matches, and keeps the order of the rest. The
  // second 900 stays.
  EXPECT_EQ(RiteUnbinding::without(rites, 900).passives, (std::vector<int64_t>{901, 900}));
  EXPECT_EQ(RiteUnbinding::reasonMessage("notWeapon"), "Only weapons and armor can have a rite burned out.");
  // An unknown reason falls back to a general sentence instead of an empty one.
  EXPECT_EQ(RiteUnbinding::reasonMessage("odd"), "Nothing happens.");

  // At Grizzle Ashtooth, whom the player has met.
  NpcAuthority::ensureCatalogRegistered(world);
  HeadlessActor& a = p();
  // The fixture leaves the player at the crucible, but unbinding is done elsewhere, so floor,
  // tile, story flag and access are all set before the first request.
  a.floorId = -1;
  a.worldX = 135 * 16 + 8;
  a.worldY = 162 * 16 + 8;
  a.storyFlags.setTrue("story.met_grizzle_ashtooth");
  a.npcAccessRemaining.set("grizzle_ashtooth", 45);
  const int64_t sword = give(100);
  a.inventory[size_t(sword)].craft = rites;
  // A copy, not a reference, because the row it is read from is erased further down while the id
  // is still needed.
  const std::string id = *a.inventory[size_t(sword)].itemInstanceId;
  const int64_t price = RiteUnbinding::goldFor(100);
  RiteUnbindIntent in;
  in.actorId = "p";
  in.itemInstanceId = id;
  in.recipeItemId = 900;
  // Gives the refusal's reason, or "success" for anything but a single failed result, an empty
  // list included. That is why the successful unbinding is also checked by its gold and its
  // passives.
  auto reason = [&](const SimEvents& out) {
    auto e = eventsOf<ForgeCraftResultEvent>(out);
    return e.size() == 1 && !e[0]->success ? e[0]->reason.value_or("") : std::string("success");
  };
  a.gold = price - 1;
  EXPECT_EQ(reason(RiteUnbindAuthority::apply(in, world)), "notEnoughGold");
  // The full price stays in the purse through the next refusal, so 902 is turned down for not
  // being on the sword and not for want of gold.
  a.gold = price;
  in.recipeItemId = 902;
  EXPECT_EQ(reason(RiteUnbindAuthority::apply(in, world)), "noSuchRite");
  in.recipeItemId = 900;
  SimEvents out = RiteUnbindAuthority::apply(in, world);
  ASSERT_EQ(reason(out), "success");
  EXPECT_EQ(a.gold, 0);
  EXPECT_EQ(a.inventory[size_t(sword)].craft->passives, (std::vector<int64_t>{901, 900}));

  // A ring is refused before its owner and the gold are looked at.
  const int64_t ring = give(300);
  a.inventory[size_t(ring)].craft = rites;
  a.inventory[size_t(ring)].boundPlayerName = "someone-else";
  in.itemInstanceId = *a.inventory[size_t(ring)].itemInstanceId;
  EXPECT_EQ(reason(RiteUnbindAuthority::apply(in, world)), "notWeapon");
  // Only the bag is searched.
  a.equipment[1] = a.inventory[size_t(sword)];
  // With the sword worn and its row erased, the ring moves to row 0 and the two stored row numbers
  // no longer hold; only the id is used from here on.
  a.inventory.erase(a.inventory.begin() + sword);
  in.itemInstanceId = id;
  EXPECT_EQ(reason(RiteUnbindAuthority::apply(in, world)), "notCrafted");
  // The request would still fail as "notCrafted", so getting "notHere" shows that the place is
  // checked before the item is looked up.
  a.worldX = 0;
  EXPECT_EQ(reason(RiteUnbindAuthority::apply(in, world)), "notHere");
}

}  // namespace
}  // namespace vorthune::build_test
