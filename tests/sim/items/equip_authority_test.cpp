/*
 * Checks how equip, unequip, move and reorder requests change one player's bag and worn gear, then
 * how quick-equip slots are chosen and hotbar lists are cleaned. A fixture test fills bag and
 * equipment directly, passes an intent together with world to EquipAuthority, and reads the same
 * two containers back. An accepted request yields one event here, a refused one an empty list.
 * State carries over from call to call within a test, so the steps depend on their order.
 */
#include "sim/items/equip_authority.h"

#include <gtest/gtest.h>

#include "item_catalogue_fixture.h"
#include "test_player.h"

namespace vorthune::items {
namespace equip_authority_test {

// Without an explicit id the row gets a generated one, so rows of the same class can still be told
// apart after they move.
HeadlessInventoryEntry row(int64_t classId, int64_t count = 1, std::optional<std::string> id = std::nullopt) {
  HeadlessInventoryEntry e;
  e.itemClassId = classId;
  e.count = count;
  e.itemInstanceId = id ? std::move(id) : ItemInstanceIds::generate();
  return e;
}

class EquipTest : public test::ItemCatalogueTest, protected test::TestPlayer {
 protected:
  // The helmet case relies on a starting class that may wear heavy armour; tests of class limits
  // overwrite this field midway.
  EquipTest() { hunterClass = "swordsman"; }

  // Slot -2 asks for quick equip, which leaves the choice of slot to the authority. With no id
  // given, the index alone names the bag row.
  EquipItemIntent equip(int64_t index, int64_t slot, std::optional<std::string> id = std::nullopt) {
    EquipItemIntent in;
    in.actorId = "a";
    in.inventoryIndex = index;
    in.slotIndex = slot;
    in.itemInstanceId = std::move(id);
    return in;
  }
  // Adds single rows until the bag holds the wanted number; a bag already that long is left as it
  // is.
  void fillBag(size_t to) {
    while (bag.size() < to) bag.push_back(row(8505));
  }
  // Keeps bag order, so comparing the result also checks where a displaced item lands.
  std::vector<int64_t> bagClasses() const {
    std::vector<int64_t> out;
    for (const auto& r : bag) out.push_back(r.itemClassId);
    return out;
  }
};

TEST_F(EquipTest, QuickEquipHandsRotateWhenBothAreFull) {
  // All four rows share one class, so only the instance ids can show which weapon ended up in
  // which hand.
  for (int i = 0; i < 4; ++i) bag.push_back(row(8700));
  ASSERT_EQ(EquipAuthority::applyEquipItem(equip(0, -2), world).size(), 1u);
  EXPECT_TRUE(equipment.count(1));
  ASSERT_EQ(EquipAuthority::applyEquipItem(equip(0, -2), world).size(), 1u);
  EXPECT_TRUE(equipment.count(3));
  // Both hands full: the third goes to slot 1, the fourth to slot 3.
  auto third = bag[0].itemInstanceId;
  ASSERT_EQ(EquipAuthority::applyEquipItem(equip(0, -2), world).size(), 1u);
  EXPECT_EQ(equipment.at(1).itemInstanceId, third);
  // The id has to be read before the call, because equipping takes the row out of the bag and
  // index 0 then names another one.
  auto fourth = bag[0].itemInstanceId;
  ASSERT_EQ(EquipAuthority::applyEquipItem(equip(0, -2), world).size(), 1u);
  EXPECT_EQ(equipment.at(3).itemInstanceId, fourth);
}

// Equipping the two-hander frees one row but displaces two weapons: 25 - 1 + 2 = 26, one more than
// the bag holds. The request must then leave both containers exactly as they were, not half
// changed.
TEST_F(EquipTest, TwoHandedQuickEquipWithFullBagRollsBackEverything) {
  equipment[1] = row(8700);
  equipment[3] = row(8725);
  bag.push_back(row(1003));
  fillBag(25);
  auto beforeBag = bag;
  auto beforeEq = equipment;
  EXPECT_TRUE(EquipAuthority::applyEquipItem(equip(0, -2), world).empty());
  EXPECT_EQ(bag, beforeBag);
  EXPECT_EQ(equipment, beforeEq);

  bag.pop_back();
  bag.pop_back();  // room for both displaced weapons
  auto ev = EquipAuthority::applyEquipItem(equip(0, -2), world);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(equipment.at(1).itemClassId, 1003);
  EXPECT_FALSE(equipment.count(3));
  // Displaced weapons are appended in slot order: 8700 from slot 1 first, then 8725 from slot 3.
  EXPECT_EQ(bagClasses().back(), 8725);
  EXPECT_EQ(bagClasses()[bag.size() - 2], 8700);
  EXPECT_EQ(ev[0].inventory, bag);
}

// A two-hander in slot 1 cannot stay beside a weapon in slot 3, so it goes to the bag although its
// own slot was not the target.
TEST_F(EquipTest, OneHandedIntoSlot3SendsTwoHanderToBag) {
  equipment[1] = row(1003);
  bag.push_back(row(8700));
  ASSERT_EQ(EquipAuthority::applyEquipItem(equip(0, 3), world).size(), 1u);
  EXPECT_FALSE(equipment.count(1));
  EXPECT_EQ(bagClasses(), std::vector<int64_t>{1003});
}

TEST_F(EquipTest, InstanceIdWinsOverIndexAndRefusalsAreSilent) {
  const std::string want = "itm_eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee";
  bag = {row(8700), row(8725, 1, want)};
  // Index 0 points at the 8700 row while the id belongs to the 8725 row behind it; the id decides.
  ASSERT_EQ(EquipAuthority::applyEquipItem(equip(0, 1, want), world).size(), 1u);
  EXPECT_EQ(equipment.at(1).itemInstanceId, want);

  bag = {row(1001), row(8505), row(1005)};
  EXPECT_TRUE(EquipAuthority::applyEquipItem(equip(0, 2), world).empty());  // helmet in the armour slot
  EXPECT_TRUE(EquipAuthority::applyEquipItem(equip(1, -2), world).empty());  // generic: no quick slot
  // Index 9 lies past the three rows, and in the next call slot 12 is one past the last slot, 11.
  EXPECT_TRUE(EquipAuthority::applyEquipItem(equip(9, 1), world).empty());
  EXPECT_TRUE(EquipAuthority::applyEquipItem(equip(0, 12), world).empty());
  auto other = equip(0, 8);
  other.actorId = "b";
  EXPECT_TRUE(EquipAuthority::applyEquipItem(other, world).empty());
  hunterClass = "archer";  // may not wear heavy
  EXPECT_TRUE(EquipAuthority::applyEquipItem(equip(0, 8), world).empty());
  // None of the refused requests took a row out of the bag.
  EXPECT_EQ(bag.size(), 3u);
  hunterClass = "swordsman";
  // The request the archer was refused now succeeds, so the class alone caused that refusal.
  EXPECT_EQ(EquipAuthority::applyEquipItem(equip(0, 8), world).size(), 1u);
  // A class change strips it into the bag, even past the bag size.
  fillBag(25);
  hunterClass = "fireMage";
  // The bag holds 25 rows and the stripped helmet becomes the 26th. The return value tells whether
  // anything was removed, so a second call gives false.
  EXPECT_TRUE(EquipAuthority::stripIneligibleArmor(*world("a")));
  EXPECT_EQ(bag.size(), 26u);
  EXPECT_FALSE(EquipAuthority::stripIneligibleArmor(*world("a")));
}

// A row bound to another player's name is refused like other bad requests, with an empty list.
TEST_F(EquipTest, BoundRowsEquipOnlyForTheirOwner) {
  auto bound = row(1005);  // a bound class; the binding test runs before the kind
  bound.boundPlayerName = "someone-else";
  bag = {bound};
  EXPECT_TRUE(EquipAuthority::applyEquipItem(equip(0, -2), world).empty());
}

TEST_F(EquipTest, AmmunitionMergesOrSwaps) {
  // Quick equip sends ammunition to slot 6. The same class merges, 20 + 30 = 50, and its bag row
  // disappears; a different class swaps places with the worn stack.
  equipment[6] = row(1030, 20);
  bag = {row(1030, 30), row(1031, 5)};
  ASSERT_EQ(EquipAuthority::applyEquipItem(equip(0, -2), world).size(), 1u);
  EXPECT_EQ(equipment.at(6).count, 50);
  EXPECT_EQ(bag.size(), 1u);
  ASSERT_EQ(EquipAuthority::applyEquipItem(equip(0, 6), world).size(), 1u);
  EXPECT_EQ(equipment.at(6).itemClassId, 1031);
  EXPECT_EQ(bagClasses(), std::vector<int64_t>{1030});
}

// A full bag still accepts an item that can join a stack: 20 arrows' worth of count onto 1 gives
// 21 without a new row. The weapon needs a row of its own and is refused until one is removed.
TEST_F(EquipTest, UnequipStacksOrNeedsRoom) {
  equipment[6] = row(1030, 20);
  equipment[1] = row(8700);
  bag.push_back(row(1030, 1));
  fillBag(25);
  ASSERT_EQ(EquipAuthority::applyUnequipItem({.actorId = "a", .slotIndex = 6}, world).size(), 1u);
  EXPECT_EQ(bag[0].count, 21);
  EXPECT_FALSE(equipment.count(6));
  EXPECT_TRUE(EquipAuthority::applyUnequipItem({.actorId = "a", .slotIndex = 1}, world).empty());
  EXPECT_TRUE(equipment.count(1));
  // Slot 5 is empty, so there is nothing to take off.
  EXPECT_TRUE(EquipAuthority::applyUnequipItem({.actorId = "a", .slotIndex = 5}, world).empty());
  bag.pop_back();
  ASSERT_EQ(EquipAuthority::applyUnequipItem({.actorId = "a", .slotIndex = 1}, world).size(), 1u);
  EXPECT_EQ(bag.back().itemClassId, 8700);
}

TEST_F(EquipTest, MoveAndReorder) {
  equipment[4] = row(1006);
  ASSERT_EQ(EquipAuthority::applyMoveEquipment({.actorId = "a", .fromSlot = 4, .toSlot = 5}, world).size(), 1u);
  EXPECT_TRUE(equipment.count(5));
  // A piece that fits slots 4 and 5 may not enter a hand slot, and a move onto its own slot is
  // refused too.
  EXPECT_TRUE(EquipAuthority::applyMoveEquipment({.actorId = "a", .fromSlot = 5, .toSlot = 1}, world).empty());
  EXPECT_TRUE(EquipAuthority::applyMoveEquipment({.actorId = "a", .fromSlot = 5, .toSlot = 5}, world).empty());
  equipment[1] = row(1003);
  equipment[3] = row(8700);
  // Swapping a two-hander into the other hand sends the swapped one-hander on to the bag.
  auto ev = EquipAuthority::applyMoveEquipment({.actorId = "a", .fromSlot = 1, .toSlot = 3}, world);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(equipment.at(3).itemClassId, 1003);
  EXPECT_FALSE(equipment.count(1));
  EXPECT_EQ(bagClasses(), std::vector<int64_t>{8700});

  bag = {row(1), row(2), row(3)};
  bag[0].itemClassId = 8700;
  bag[1].itemClassId = 8725;
  bag[2].itemClassId = 8505;
  // Reordering takes the row out and inserts it at the target, shifting the others forward. A swap
  // would have given 8505, 8725, 8700 instead.
  ASSERT_EQ(EquipAuthority::applyReorderInventory({.actorId = "a", .fromIndex = 0, .toIndex = 2}, world).size(), 1u);
  EXPECT_EQ(bagClasses(), (std::vector<int64_t>{8725, 8505, 8700}));
  // The refused pairs are a target one past the end, equal indices, a negative source and a source
  // one past the end.
  for (auto [f, t] : {std::pair{0, 3}, {0, 0}, {-1, 1}, {3, 0}})
    EXPECT_TRUE(EquipAuthority::applyReorderInventory({.actorId = "a", .fromIndex = f, .toIndex = t}, world).empty());
}

TEST(QuickEquip, SlotChoices) {
  QuickEquipRotation rot;
  EXPECT_EQ(quickEquipHandSlot(false, std::nullopt, std::nullopt, rot).slot, 1);
  EXPECT_EQ(quickEquipHandSlot(false, QuickEquipOccupant{false}, std::nullopt, rot).slot, 3);
  // With true as the first argument slot 1 is chosen although slot 3 is free. In the next line an
  // occupant marked true in slot 3 is replaced there although slot 1 is empty.
  EXPECT_EQ(quickEquipHandSlot(true, QuickEquipOccupant{false}, std::nullopt, rot).slot, 1);
  EXPECT_EQ(quickEquipHandSlot(false, std::nullopt, QuickEquipOccupant{true}, rot).slot, 3);
  auto full = quickEquipHandSlot(false, QuickEquipOccupant{false}, QuickEquipOccupant{false}, rot);
  EXPECT_EQ(full, (QuickEquipChoice{1, QuickEquipPair::hands, true}));
  // Only recording a rotating choice moves the pair on, here from slot 1 to slot 3; choosing a
  // slot does not change the rotation by itself.
  rot.record(full);
  EXPECT_EQ(rot.nextSlot(QuickEquipPair::hands), 3);
  rot.record({4, QuickEquipPair::rings, false});  // not rotating: not recorded
  EXPECT_EQ(rot.nextSlot(QuickEquipPair::rings), 4);
  EXPECT_EQ(quickEquipRingSlot(true, false, rot).slot, 5);
  EXPECT_EQ(quickEquipRingSlot(true, true, rot), (QuickEquipChoice{4, QuickEquipPair::rings, true}));
}

TEST_F(EquipTest, HotbarCleaning) {
  auto list = *json::parse(R"([9001, 2150, 9039, 0, -5, 3.9, "x", 9019, 2148, 2159, 77, 78])");
  // Entries keep their positions: a rejected one leaves an empty slot instead of pulling later
  // ones forward. The fraction 3.9 is cut to 3, and the eleventh and twelfth entries fall off the
  // ten-slot bar.
  auto h = HotbarAuthority::sanitize(&list);
  Hotbar want(10);
  want[0] = 9001;
  want[5] = 3;
  EXPECT_EQ(h, want);
  // For a missing list the second argument decides between the default slots and ten empty ones.
  EXPECT_EQ(HotbarAuthority::sanitize(nullptr, true), HotbarAuthority::defaultSlots());
  EXPECT_EQ(HotbarAuthority::sanitize(nullptr), Hotbar(10));
  // Twelve equal ids shrink to ten, and repeats are kept.
  EXPECT_EQ(HotbarAuthority::sanitize(std::vector<std::optional<int64_t>>(12, 9002)), Hotbar(10, 9002));
  EXPECT_EQ(HotbarAuthority::sanitizeHealthPotionBind(1004), 1004);
  // Each bind takes only its own kind of potion: 1040 passes for mana but not for health. An id
  // that fits neither rule gives no bind.
  EXPECT_FALSE(HotbarAuthority::sanitizeHealthPotionBind(1040));
  EXPECT_EQ(HotbarAuthority::sanitizeManaPotionBind(1040), 1040);
  EXPECT_FALSE(HotbarAuthority::sanitizeHealthPotionBind(1042));
  EXPECT_FALSE(HotbarAuthority::sanitizeHealthPotionBind(424242));
}

}  // namespace equip_authority_test
}  // namespace vorthune::items
