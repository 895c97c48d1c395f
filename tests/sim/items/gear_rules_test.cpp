/*
 * Checks the rules that classify gear and price or pick it: weapon families, armour by class,
 * slots, forge costs, tiers, retired ids and reward pools. The first three tests call pure
 * lookups, while those on ItemCatalogueTest read item entries that the fixture supplies. Random
 * picks take their number sources as arguments, so the tests pass fixed ones and can name the
 * exact item expected. Unknown ids mostly fall back to a neutral answer such as 0, 1 or false.
 */
#include <gtest/gtest.h>

#include <limits>

#include "item_catalogue_fixture.h"
#include "sim/items/gear_classes.h"
#include "sim/items/gear_tiers.h"
#include "sim/items/retired_items.h"

namespace vorthune::items {
namespace {
using test::ItemCatalogueTest;

TEST(WeaponFamilies, ParsesWordsAndResolvesNames) {
  // Outer spaces, letter case, hyphens and underscores do not matter, but a space between words
  // does, as the next line shows.
  EXPECT_EQ(WeaponFamilies::tryParse("  Two-Handed_Sword "), WeaponFamily::sword2h);
  EXPECT_FALSE(WeaponFamilies::tryParse("two handed sword"));
  EXPECT_EQ(WeaponFamilies::tryParse("STAVES"), WeaponFamily::club);
  EXPECT_FALSE(WeaponFamilies::tryParse(""));
  EXPECT_FALSE(WeaponFamilies::tryParse(std::nullopt));
  EXPECT_FALSE(WeaponFamilies::tryParse("knife"));

  // Fields after the name are the two-handed flag, the ammunition flag and an optional explicit
  // family word.
  struct Case { const char* name; bool twoHanded, ammo; std::optional<std::string_view> explicitWord;
                std::optional<WeaponFamily> want; };
  for (const auto& c : {Case{"Battle Axe of Dawn", false, false, std::nullopt, WeaponFamily::axe2h},
                        Case{"Morning Star", false, false, std::nullopt, WeaponFamily::club},
                        Case{"Oak Wand", false, false, std::nullopt, WeaponFamily::wand},
                        Case{"Oak Wand", false, true, std::nullopt, WeaponFamily::distance},
                        Case{"Thing", true, false, "sword", WeaponFamily::sword2h},
                        Case{"Thing", false, false, "axe2h", WeaponFamily::axe},
                        Case{"Swordbreaker Dagger", false, false, std::nullopt, WeaponFamily::dagger},
                        Case{"Great Blade", true, false, std::nullopt, WeaponFamily::sword2h},
                        Case{"Pebble", false, false, std::nullopt, std::nullopt}}) {
    // An explicit word sets the family while the flag sets the hands: "sword" with the flag gives
    // sword2h, and "axe2h" without it gives axe. With no explicit word, "Battle Axe" gives axe2h
    // even with the flag off. Ammunition use turns a wand into distance, and "Swordbreaker Dagger"
    // is a dagger despite how it begins.
    EXPECT_EQ(WeaponFamilies::resolve(c.name, c.twoHanded, c.ammo, c.explicitWord), c.want) << c.name;
  }
}

TEST(ArmorEligibility, ClassTable) {
  using H = HunterClass;
  using S = ArmorSubclass;
  EXPECT_TRUE(ArmorEligibility::hunterClassCanWear(H::archer, S::armor));
  // Eligibility is not a ladder: the archer wears the middle subclass but not the lighter one.
  EXPECT_FALSE(ArmorEligibility::hunterClassCanWear(H::archer, S::light));
  EXPECT_FALSE(ArmorEligibility::hunterClassCanWear(H::vampire, S::heavy));
  // Without a known class light armour is still allowed, while the middle subclass is refused.
  EXPECT_TRUE(ArmorEligibility::hunterClassCanWear(std::nullopt, S::light));
  EXPECT_FALSE(ArmorEligibility::hunterClassCanWear(std::nullopt, S::armor));
  EXPECT_TRUE(ArmorEligibility::hunterClassCanWear(H::necromancer, S::light));
  EXPECT_EQ(ArmorEligibility::preferredSubclass(H::swordsman), S::heavy);
  EXPECT_EQ(ArmorEligibility::preferredSubclass(H::archer), S::armor);
  EXPECT_EQ(ArmorEligibility::preferredSubclass(H::fireMage), S::light);
}

TEST(GearSlots, KindsPerSlot) {
  EXPECT_TRUE(GearSlots::acceptsKind(3, ItemKind::weapon));
  EXPECT_TRUE(GearSlots::acceptsKind(1, ItemKind::weapon));
  EXPECT_FALSE(GearSlots::acceptsKind(2, ItemKind::helmet));
  EXPECT_TRUE(GearSlots::acceptsKind(11, ItemKind::wings));
  // Both sides of the valid range 0 to 11 are refused, and the largest integer must not reach a
  // table lookup either.
  for (int64_t bad : {int64_t(-1), int64_t(12), INT64_MAX}) EXPECT_FALSE(GearSlots::acceptsKind(bad, ItemKind::weapon));
}

TEST_F(ItemCatalogueTest, WeaponSheetDerivationAndHands) {
  const auto& sword = *ItemBalanceData::entryFor(8725);
  EXPECT_EQ(ItemBalanceDerivation::resolvedWeaponSheetRow(sword), 1);
  EXPECT_EQ(ItemBalanceDerivation::resolvedWeaponSheetCol(sword), 1);
  EXPECT_TRUE(ItemBalanceDerivation::effectiveUsesWeaponSheet(sword));
  // Item 9180 has no sheet row, so it does not count as using the weapon sheet.
  EXPECT_FALSE(ItemBalanceDerivation::resolvedWeaponSheetRow(*ItemBalanceData::entryFor(9180)));
  EXPECT_FALSE(ItemBalanceDerivation::effectiveUsesWeaponSheet(*ItemBalanceData::entryFor(9180)));
  EXPECT_TRUE(ItemBalanceDerivation::effectiveSupportsEnhanceOnly(*ItemBalanceData::entryFor(1011)));
  EXPECT_FALSE(ItemBalanceDerivation::effectiveSupportsEnhanceOnly(sword));

  // Two-handed 1011 has 6 passive slots against 3 for one-handed 8700. An item such as 1006 gives
  // no value at all, which differs from giving zero.
  EXPECT_EQ(TwoHandedWeapons::passiveSlotsFor(1011), 6);
  EXPECT_EQ(TwoHandedWeapons::passiveSlotsFor(8700), 3);
  EXPECT_FALSE(TwoHandedWeapons::passiveSlotsFor(1006));
  EXPECT_EQ(TwoHandedWeapons::multiplierFor(1003), 2);
  // An unknown id gets multiplier 1, which leaves costs unchanged.
  EXPECT_EQ(TwoHandedWeapons::multiplierFor(999999), 1);

  // Two hands double the materials only; order and the rest stay.
  ForgeCost cost;
  cost.gold = 500;
  cost.soulShards = 3;
  // The higher id goes in first, so the key checks below prove that insertion order survives
  // rather than sorted order.
  cost.materials.set(10024, 4);
  cost.materials.set(10003, 1);
  const ForgeCost twice = TwoHandedWeapons::forgeCost(cost, 1011);
  EXPECT_EQ(twice.gold, 500);
  EXPECT_EQ(twice.soulShards, 3);
  EXPECT_EQ(twice.materials.keys(), (std::vector<int64_t>{10024, 10003}));
  EXPECT_EQ(*twice.materials.find(10024), 8);
  EXPECT_EQ(*twice.materials.find(10003), 2);
  // A one-handed weapon's cost comes back equal to the input in every part.
  EXPECT_EQ(TwoHandedWeapons::forgeCost(cost, 8700), cost);
  // The item list puts soul shards after the materials under their own item id; gold is not an
  // item and stays out.
  EXPECT_EQ(cost.items().keys(), (std::vector<int64_t>{10024, 10003, ForgeCost::kSoulShardItemId}));
  // Unlike the two-handed rule, times multiplies gold and shards as well: 500 becomes 1500 and 3
  // becomes 9.
  const ForgeCost three = cost.times(3);
  EXPECT_EQ(three.gold, 1500);
  EXPECT_EQ(three.soulShards, 9);
  EXPECT_EQ(*three.materials.find(10003), 3);
  ForgeCost huge;
  // 2^62 times 4 is 2^64, beyond the 64-bit signed maximum of 2^63 - 1, so the result must stop at
  // that maximum.
  huge.gold = int64_t(1) << 62;
  EXPECT_EQ(huge.times(4).gold, std::numeric_limits<int64_t>::max()) << "saturates, never wraps";
}

TEST_F(ItemCatalogueTest, GearGroupsAndTiers) {
  const std::pair<int64_t, int64_t> cases[] = {{1020, 0}, {1021, 1}, {1022, 1}, {1023, 2}, {1024, 8}, {1025, 8},
                                               {424242, 0}};
  // Several ids can share a group, as 1021 and 1022 do, and an id outside the catalogue belongs to
  // group 0.
  for (auto [id, want] : cases) EXPECT_EQ(GearTiers::groupOf(id), want) << id;
  EXPECT_EQ(GearTiers::forgedTier(9180), 0);  // weapon off the sheet has no tiers
  EXPECT_EQ(GearTiers::forgedTier(8725), 2);
  EXPECT_EQ(GearTiers::forgedTier(1001), 6);
  EXPECT_EQ(GearTiers::forgedTier(1006), 0);
  EXPECT_EQ(GearTiers::mineralId(GearMineralSet::armor, 4), 10023);
  EXPECT_EQ(GearTiers::mineralId(GearMineralSet::weapon, 4), 10024);
  // One mineral can serve both sets in different groups: 10023 is group 3 for weapons but group 4
  // for armour. The set must therefore be passed along with the id.
  EXPECT_EQ(GearTiers::groupOfMineral(GearMineralSet::weapon, 10023), 3);
  EXPECT_EQ(GearTiers::groupOfMineral(GearMineralSet::armor, 10023), 4);
  // 0 means the mineral belongs to no group of that set.
  EXPECT_EQ(GearTiers::groupOfMineral(GearMineralSet::weapon, 10029), 0);
  EXPECT_TRUE(GearTiers::isMineral(10033));
  EXPECT_FALSE(GearTiers::isMineral(10034));
  // Group 0 needs the same 7 units as group 1, so an ungrouped item still has a price.
  for (auto [g, want] : {std::pair{0, 7}, {1, 7}, {5, 14}, {12, 20}}) EXPECT_EQ(GearTiers::mineralUnits(g), want);
  EXPECT_EQ(GearTiers::topProgressionGroupOf(0), 2);
  EXPECT_EQ(GearTiers::topProgressionGroupOf(8), 11);
  EXPECT_EQ(GearTiers::progressionGroupsOf(6), (std::vector<int64_t>{8, 9}));
  // With no groups for the argument the list is empty.
  EXPECT_TRUE(GearTiers::progressionGroupsOf(9).empty());
}

TEST_F(ItemCatalogueTest, RetiredItems) {
  // The retired ids are not one solid range: 9323 and 9325 are retired while 9324 between them is
  // kept. Ids the catalogue does not know are not retired.
  for (int64_t id : {8501, 8532, 8535, 9324 - 1, 9325, 10590, 3000}) EXPECT_TRUE(RetiredItems::isRetired(id)) << id;
  for (int64_t id : {8504, 8505, 8533, 9324, 10591, 424242}) EXPECT_FALSE(RetiredItems::isRetired(id)) << id;
  // 8501 is dropped as retired, the text, 0 and -3 as unusable ids, and 7.9 is cut to 7.
  EXPECT_EQ(RetiredItems::withoutRetired(*json::parse(R"([8501, 12, "x", 0, -3, 7.9])")),
            (std::vector<int64_t>{12, 7}));
  // Anything but an array gives an empty list instead of an error.
  EXPECT_TRUE(RetiredItems::withoutRetired(*json::parse(R"({"a": 1})")).empty());
}

TEST_F(ItemCatalogueTest, PoolExpansion) {
  // Explicit ids first, even when also a member of a listed group.
  auto ids = item_groups::expandItemIdPool({3}, {}, {1011}, {3});
  EXPECT_EQ(ids, (std::vector<int64_t>{1011, 8700, 1023, 1010}));
  // Repeats come once; ids and groups below 1 are nothing.
  EXPECT_EQ(item_groups::expandItemIdPool({0, -2}, {}, {5, 5, 0}, {-1}), std::vector<int64_t>{5});
}

TEST_F(ItemCatalogueTest, WeightedWeaponPicks) {
  ElementProgression prog;
  // Only the sword skill has a level, so 1003 must stay out for draws from the bottom, middle and
  // near the top of the range.
  prog.setLevel(CombatSkill::sword, 10);
  int64_t intCalls = 0;
  // Returns the highest index allowed, so a uniform pick takes the last candidate.
  auto nextInt = [&](int64_t bound) { ++intCalls; return bound - 1; };
  for (double r : {0.0, 0.5, 0.999}) {
    auto s = item_groups::pickWeightedWeapon([&] { return r; }, nextInt, prog, {1003, 8700, 8725});
    EXPECT_TRUE(s.itemClassId == 8700 || s.itemClassId == 8725) << r;
  }
  ElementProgression none;
  auto u = item_groups::pickWeightedWeapon([] { return 0.0; }, nextInt, none, {1003, 8700, 8725});
  EXPECT_EQ(u.itemClassId, 8725);  // uniform over all ids: the last for bound - 1
  ElementProgression mage;
  // Both skills have level 3 and ice is set first, yet a draw of 0.0 gives fire; the order of the
  // calls does not decide.
  mage.setLevel(CombatSkill::ice, 3);
  mage.setLevel(CombatSkill::fire, 3);
  auto w = item_groups::pickWeightedWeapon([] { return 0.0; }, nextInt, mage, {1002, 8700});
  EXPECT_EQ(w.itemClassId, 1002);
  EXPECT_EQ(w.attackElement, "fire");
  // A weapon like 1008 is picked without an attack element, even for a player with elemental
  // skills.
  auto fixed = item_groups::pickWeightedWeapon([] { return 0.0; }, nextInt, mage, {1008});
  EXPECT_FALSE(fixed.attackElement);
  // A pool without a weapon yields class id 0, meaning no pick.
  EXPECT_EQ(item_groups::pickWeightedWeapon([] { return 0.0; }, nextInt, mage, {1004}).itemClassId, 0);

  // A pool with a potion is picked uniformly even with a progression.
  SplitPool mixed{{}, {8700, 1004}, {}};
  // Two candidates make nextInt return index 1, which is the potion.
  EXPECT_EQ(item_groups::pickQuestRewardSelection({}, nextInt, &prog, mixed, false).itemClassId, 1004);
  EXPECT_EQ(item_groups::pickQuestRewardSelection({}, nextInt, &prog, SplitPool{}, false).itemClassId, 0);
  // With both items as candidates the last index would pick 1010, so getting 8700 shows that 1010
  // was left out beforehand. The progression pointer may be null here.
  auto any = item_groups::pickQuestRewardSelection({8700, 1010}, nextInt, nullptr, SplitPool{}, true);
  EXPECT_EQ(any.itemClassId, 8700);  // the unique weapon is no candidate
}

}  // namespace
}  // namespace vorthune::items
