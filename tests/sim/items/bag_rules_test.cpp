/*
 * Exercises the rules for putting items into a player's bag and ammo slot, and for finding and
 * using them up afterwards. Grants change the inherited bag and equipment in place, while the
 * planners must foretell the instance id such a grant would leave behind without touching either.
 * Lookups and unit consumption then work on the same rows by index, id or class. Potion caps limit
 * what a grant may add, backpack flags set the number of rows, and a separate gate decides where
 * healing items may be used.
 */
#include "sim/items/bag_rules.h"

#include <gtest/gtest.h>

#include "item_catalogue_fixture.h"
#include "test_player.h"

namespace vorthune::items {
namespace {

// Full-length ids that pass as valid, so a row holding one keeps it. Different letters make it
// plain which id survived a grant.
const std::string kIdA = "itm_aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const std::string kIdB = "itm_bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";

// Without an id the row stands for a stack that has not received a valid one yet, which a later
// grant fills in.
HeadlessInventoryEntry row(int64_t classId, int64_t count, std::optional<std::string> id = std::nullopt) {
  HeadlessInventoryEntry e;
  e.itemClassId = classId;
  e.count = count;
  e.itemInstanceId = std::move(id);
  return e;
}

class BagRulesTest : public test::ItemCatalogueTest, protected test::TestPlayer {
 protected:
  // The spaces around the name are deliberate: the binding test expects the trimmed "acct-9".
  BagRulesTest() { account = "  acct-9 "; }
  StackTest stacks = headlessStackableItem;
};

TEST_F(BagRulesTest, StackingRule) {
  for (int64_t id : {int64_t(9600), int64_t(9617), int64_t(8505), int64_t(1004), int64_t(1030), int64_t(1005)})
    EXPECT_TRUE(headlessStackableItem(id)) << id;
  for (int64_t id : {int64_t(9618), int64_t(8700), int64_t(1044), int64_t(1006), int64_t(424242)})
    EXPECT_FALSE(headlessStackableItem(id)) << id;
}

TEST_F(BagRulesTest, NonStackableUnitsGetOwnRowsAndOnlyTheFirstThePreferredId) {
  CraftedItemData craft{"Edge", {}, 0, 90, 0, std::nullopt};
  // Three units become three rows of count 1. An instance id may name one item only, so the first
  // row takes kIdA and the others get new ids, while craft and shards are copied to each row.
  applyBagItemGrant(bag, 8700, 3, stacks, {.itemInstanceId = kIdA, .materialTier = 5, .craft = craft,
                                           .appliedShardClassIds = {9601}});
  ASSERT_EQ(bag.size(), 3u);
  EXPECT_EQ(bag[0].itemInstanceId, kIdA);
  EXPECT_TRUE(ItemInstanceIds::isValid(bag[1].itemInstanceId));
  EXPECT_NE(bag[1].itemInstanceId, bag[2].itemInstanceId);
  for (const auto& r : bag) {
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.materialTier, 1);  // forged tier of a group-3 sheet weapon, not the 5 passed
    EXPECT_EQ(r.craft, craft);
    EXPECT_EQ(r.appliedShardClassIds, std::vector<int64_t>{9601});
  }
  // A unique healing item never stacks.
  applyBagItemGrant(bag, 1044, 2, stacks);
  EXPECT_EQ(bag.size(), 5u);
}

TEST_F(BagRulesTest, StackGrantsGrowTheFirstRowOnly) {
  // With two rows of one class, only the first grows: 2 + 3 = 5, and the second stays at 4.
  bag = {row(8505, 2), row(8505, 4, kIdB)};
  applyBagItemGrant(bag, 8505, 3, stacks, {.itemInstanceId = kIdA});
  EXPECT_EQ(bag[0].count, 5);
  EXPECT_EQ(bag[0].itemInstanceId, kIdA);  // an invalid stack id takes the preferred one
  EXPECT_EQ(bag[1].count, 4);
  applyBagItemGrant(bag, 8505, 1, stacks, {.itemInstanceId = kIdB});
  EXPECT_EQ(bag[0].itemInstanceId, kIdA);  // a valid stack id is kept

  Bag fresh;
  // A stack row takes the count and the bound name but drops craft and wear time, which belong to
  // a single piece.
  applyBagItemGrant(fresh, 1005, 2, stacks,
                    {.boundPlayerName = "acct-1", .craft = CraftedItemData{"x", {}, 0, 0, 0, std::nullopt},
                     .wearRemainingSeconds = 4.0});
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh[0].count, 2);
  EXPECT_EQ(fresh[0].boundPlayerName, "acct-1");
  EXPECT_FALSE(fresh[0].craft);
  EXPECT_FALSE(fresh[0].wearRemainingSeconds);
  applyBagItemGrant(fresh, 1008, 1, stacks);
  // No element was passed to the grant, so this one was filled in for the class by the grant
  // itself.
  EXPECT_EQ(fresh[1].attackElement, "fire");
}

TEST_F(BagRulesTest, BindingStepUsesTheAccountKey) {
  auto a = actor();
  // Binding overrides the name passed in: 1005 gets the account key, while 8700 ends up unbound
  // even though "x" was given.
  applyBagItemGrant(bag, 1005, 1, stacks, {.bindUniqueTo = &a});
  applyBagItemGrant(bag, 8700, 1, stacks, {.boundPlayerName = "x", .bindUniqueTo = &a});
  EXPECT_EQ(bag[0].boundPlayerName, "acct-9");
  EXPECT_FALSE(bag[1].boundPlayerName);
}

TEST_F(BagRulesTest, NothingForBadCountsOrOverThePotionCap) {
  applyBagItemGrant(bag, 0, 1, stacks);
  applyBagItemGrant(bag, 8700, 0, stacks);
  applyBagItemGrant(bag, 8700, -4, stacks);
  EXPECT_TRUE(bag.empty());
  bag = {row(1004, 95)};
  // 1041 shares the health cap with 1004. 95 + 6 = 101 passes 100, so the whole grant is refused
  // and not cut down to 5. The next grant reaches exactly 100 and is allowed.
  applyBagItemGrant(bag, 1041, 6, stacks);
  EXPECT_EQ(bag.size(), 1u);
  EXPECT_EQ(bag[0].count, 95);
  applyBagItemGrant(bag, 1004, 5, stacks);
  EXPECT_EQ(bag[0].count, 100);
}

TEST_F(BagRulesTest, AmmoSlotTakesItsOwnClassOnly) {
  // The result tells whether the slot dealt with the grant. On false the caller still has to place
  // the units elsewhere.
  EXPECT_TRUE(applyAmmoSlotGrant(actor(), 1030, 20, kIdA));
  EXPECT_EQ(equipment.at(kAmmoSlot).count, 20);
  EXPECT_EQ(equipment.at(kAmmoSlot).itemInstanceId, kIdA);
  // The units join the slot's stack, 20 + 5 = 25, and the id already there outlives the new
  // preferred one.
  EXPECT_TRUE(applyAmmoSlotGrant(actor(), 1030, 5, kIdB));
  EXPECT_EQ(equipment.at(kAmmoSlot).count, 25);
  EXPECT_EQ(equipment.at(kAmmoSlot).itemInstanceId, kIdA);
  EXPECT_FALSE(applyAmmoSlotGrant(actor(), 1031, 5, std::nullopt));  // other ammo: the bag
  EXPECT_FALSE(applyAmmoSlotGrant(actor(), 8505, 5, std::nullopt));
  // A count of 0 for the matching class is reported as handled although nothing changes.
  EXPECT_TRUE(applyAmmoSlotGrant(actor(), 1030, 0, std::nullopt));
  EXPECT_EQ(equipment.at(kAmmoSlot).count, 25);
  // The planner looks at the ammo slot too, so it returns the id of the stack that the units would
  // join.
  EXPECT_EQ(planLootGrantInstanceId(actor(), stacks, 1030, kIdB), kIdA);
}

TEST_F(BagRulesTest, PlannersMirrorTheGrant) {
  // Ids are unique over bag and equipment together, so one worn in slot 1 cannot go to a new item,
  // even one of another class.
  equipment[1] = row(8700, 1, kIdA);
  auto planned = planLootGrantInstanceId(actor(), stacks, 8725, kIdA);
  EXPECT_NE(planned, kIdA);  // the preferred id is already equipped
  EXPECT_EQ(planLootGrantInstanceId(actor(), stacks, 8725, kIdB), kIdB);
  bag = {row(8505, 1, kIdB)};
  EXPECT_EQ(planLootGrantInstanceId(actor(), stacks, 8505, kIdA), kIdB);  // the stack's id

  // 8700 splits into two lines of one unit, and the other two lines stay whole, which makes four.
  // The split lines keep the element but lose kIdA, since one id cannot name both units.
  auto lines = expandNonStackableGrantLines({{8700, 2, "ice", kIdA}, {8505, 3, std::nullopt, std::nullopt},
                                             {0, 5, std::nullopt, std::nullopt}});
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], (ShopPurchaseLine{8700, 1, "ice", std::nullopt}));
  // Lines are assigned in order against a copy of the bag, so later lines see what earlier ones
  // added. The first 1004 line starts a stack and the second joins it under the same id, whereas
  // each 8700 unit gets its own.
  auto assigned = assignInstanceIdsToGrantLines(
      bag, stacks, {{8505, 2, std::nullopt, std::nullopt}, {8700, 1, std::nullopt, std::nullopt},
                    {8700, 1, std::nullopt, std::nullopt}, {1004, 3, std::nullopt, std::nullopt},
                    {1004, 1, std::nullopt, std::nullopt}});
  EXPECT_EQ(bag.size(), 1u);  // the real bag is untouched
  EXPECT_EQ(assigned[0].itemInstanceId, kIdB);
  EXPECT_NE(assigned[1].itemInstanceId, assigned[2].itemInstanceId);
  EXPECT_EQ(assigned[3].itemInstanceId, assigned[4].itemInstanceId);
}

TEST_F(BagRulesTest, RowLookups) {
  bag = {row(8700, 1, kIdA), row(8505, 2), row(8505, 10, kIdB)};
  // A given id wins over the index: index 0 is passed, but the row with kIdB is 2. An id that is
  // not found gives -1 and does not fall back to the index.
  EXPECT_EQ(InventoryRowLookup::resolve(bag, 0, kIdB), 2);
  EXPECT_EQ(InventoryRowLookup::resolve(bag, 0, "itm_cccccccccccccccccccccccccccccccc"), -1);
  EXPECT_EQ(InventoryRowLookup::resolve(bag, 1, std::nullopt), 1);
  // The last argument is the expected class. Row 1 holds 8505, so asking for 8700 there finds
  // nothing.
  EXPECT_EQ(InventoryRowLookup::resolve(bag, 1, std::nullopt, 8700), -1);
  EXPECT_EQ(InventoryRowLookup::resolve(bag, 3, std::nullopt), -1);
  EXPECT_EQ(InventoryRowLookup::resolve(bag, -1, std::nullopt), -1);
  EXPECT_EQ(InventoryRowLookup::heldUnits(bag, 8505), 12);

  equipment[3] = row(8725, 1, "itm_dddddddddddddddddddddddddddddddd");
  auto found = InventoryRowLookup::findOwned(actor(), "itm_dddddddddddddddddddddddddddddddd");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->equipmentSlot, 3);
  EXPECT_FALSE(InventoryRowLookup::findOwned(actor(), std::string("itm_d")));

  // Consumption starts at the given row and goes on into later rows of the class: 2 units empty
  // row 1, which is removed, and 3 more leave 10 - 3 = 7. The result is the number really taken,
  // so asking for 50 yields 7.
  EXPECT_EQ(InventoryRowLookup::consumeUnits(bag, 1, 5), 5);
  ASSERT_EQ(bag.size(), 2u);
  EXPECT_EQ(bag[1].count, 7);
  EXPECT_EQ(InventoryRowLookup::consumeUnits(bag, 1, 50), 7);
  EXPECT_EQ(bag.size(), 1u);
  EXPECT_EQ(InventoryRowLookup::consumeUnits(bag, 5, 1), 0);
  EXPECT_EQ(InventoryRowLookup::consumeUnits(bag, 0, 0), 0);
}

TEST_F(BagRulesTest, BackpackTiersCountOnlyAnUnbrokenRun) {
  EXPECT_EQ(BackpackUpgrade::sizeFor(flags), 25);
  // The 45 tier counts for nothing until the 35 tier below it is owned, so the next tier offered
  // is still 35.
  flags.setTrue("backpack.slots.45");
  EXPECT_EQ(BackpackUpgrade::upgradesOwned(flags), 0);
  EXPECT_EQ(BackpackUpgrade::sizeFor(flags), 25);
  EXPECT_EQ(BackpackUpgrade::nextTier(flags)->size, 35);
  // The text "true" is not a true flag. Once the real flag is set, the run is closed and the size
  // jumps from 25 to 45.
  flags.setText("backpack.slots.35", "true");
  EXPECT_EQ(BackpackUpgrade::sizeFor(flags), 25);
  flags.setTrue("backpack.slots.35");
  EXPECT_EQ(BackpackUpgrade::sizeFor(flags), 45);
  EXPECT_EQ(BackpackUpgrade::nextTier(flags)->size, 55);
  for (const auto& t : BackpackUpgrade::tiers()) flags.setTrue(BackpackUpgrade::flagFor(t));
  EXPECT_FALSE(BackpackUpgrade::nextTier(flags));
  EXPECT_EQ(BackpackUpgrade::sizeFor(flags), 105);
  EXPECT_EQ(BackpackUpgrade::notEnoughGoldMessage({35, 5000}), "You need 5,000 gold for that.");
  for (auto [n, s] : {std::pair<int64_t, const char*>{0, "0"}, {999, "999"}, {500000000, "500,000,000"},
                      {-1234, "-1,234"}})
    EXPECT_EQ(BackpackUpgrade::formatGold(n), s);
}

TEST_F(BagRulesTest, PotionCaps) {
  EXPECT_EQ(InventoryPotionPolicy::carryKindFor(1004), PotionCarryKind::health);
  EXPECT_EQ(InventoryPotionPolicy::carryKindFor(1041), PotionCarryKind::health);
  EXPECT_EQ(InventoryPotionPolicy::carryKindFor(1040), PotionCarryKind::mana);
  EXPECT_FALSE(InventoryPotionPolicy::carryKindFor(1042));
  EXPECT_FALSE(InventoryPotionPolicy::carryKindFor(1043));
  bag = {row(1004, 95)};
  EXPECT_TRUE(InventoryPotionPolicy::canAddToInventory(5, bag, 1041));
  EXPECT_FALSE(InventoryPotionPolicy::canAddToInventory(6, bag, 1041));
  EXPECT_TRUE(InventoryPotionPolicy::canAddToInventory(6, bag, 1040));
  EXPECT_TRUE(InventoryPotionPolicy::canAddToInventory(500, bag, 1042));

  InventoryPotionPolicy::GrantMap grant;
  // Both classes count towards one health cap: 60 + 50 = 110 is too many, although neither amount
  // is on its own.
  grant[1004] = 60;
  grant[1041] = 50;
  EXPECT_FALSE(InventoryPotionPolicy::canGrantQuantities({}, grant));
  // A bag already over the health cap does not block mana, because only the kinds being granted
  // are checked. A single further health potion is refused.
  Bag old = {row(1004, 150)};
  InventoryPotionPolicy::GrantMap mana;
  mana[1040] = 10;
  mana[8505] = 10;
  EXPECT_TRUE(InventoryPotionPolicy::canGrantQuantities(old, mana));
  InventoryPotionPolicy::GrantMap one;
  one[1004] = 1;
  EXPECT_FALSE(InventoryPotionPolicy::canGrantQuantities(old, one));
  EXPECT_FALSE(InventoryPotionPolicy::canGrantEntries({row(1004, 60), row(1041, 41)}, {}));
  EXPECT_TRUE(InventoryPotionPolicy::canGrantEntries({row(1004, 60), row(1041, 40), row(0, 99)}, {}));
}

TEST(ItemUseGate, ArenaRectangle) {
  // Both corners, 77,87 and 108,109 on floor 103, are still inside the blocked area; one step left
  // of the first or below the second is outside. On another floor the arena flag alone blocks
  // healing.
  struct Case { int64_t floor, x, y; bool arena, want; };
  for (auto c : {Case{103, 77, 87, false, false}, Case{103, 108, 109, false, false}, Case{103, 76, 87, false, true},
                 Case{103, 108, 110, false, true}, Case{1, 80, 90, false, true}, Case{1, 80, 90, true, false}})
    EXPECT_EQ(ItemUseGate::healingAllowed(c.floor, c.x, c.y, c.arena), c.want) << c.floor << " " << c.x << "," << c.y;
}

}  // namespace
}  // namespace vorthune::items
