/*
 * Checks which crystals fit into which items, and how pieces holding too many are brought back
 * within the rules. Normalizing splits a shard list into what stays and what overflows; migration
 * applies that to worn and carried pieces and moves the overflow into the bag. When the bag is
 * full, a stash callback decides whether a crystal may leave its piece. Extra bag rows made this
 * way are settled into the stash in a second step, which must follow the migration.
 */
#include "sim/items/crystal_sockets.h"

#include <gtest/gtest.h>

#include "item_catalogue_fixture.h"
#include "test_player.h"

namespace vorthune::items {
namespace {
using V = std::vector<int64_t>;

class CrystalTest : public test::ItemCatalogueTest, protected test::TestPlayer {
 protected:
  HeadlessInventoryEntry piece(int64_t classId, V shards) {
    HeadlessInventoryEntry e;
    e.itemClassId = classId;
    e.itemInstanceId = ItemInstanceIds::generate();
    e.appliedShardClassIds = std::move(shards);
    return e;
  }
  // Appends rows directly, past the stacking rule, so that the bag reaches exactly n rows.
  void fillBag(size_t n) {
    while (bag.size() < n) bag.push_back(piece(8505, {}));
  }
};

TEST_F(CrystalTest, SocketingRules) {
  using R = CrystalSlotRejection;
  EXPECT_EQ(CrystalSlotRules::rejectionFor(9618, {}, 8700), R::notCrystal);
  EXPECT_EQ(CrystalSlotRules::rejectionFor(9599, {}, 8700), R::notCrystal);
  EXPECT_EQ(CrystalSlotRules::rejectionFor(9600, {}, 1006), R::notSocketable);
  EXPECT_EQ(CrystalSlotRules::rejectionFor(9600, {}, 424242), R::notSocketable);
  EXPECT_EQ(CrystalSlotRules::rejectionFor(9600, {9601, 9602}, 1003), R::slotsFull);
  // 9599 is not a crystal itself, but an entry holding it leaves room for one. Item 1050 accepts a
  // crystal only in place of such an entry, while 1003 holds up to two.
  EXPECT_TRUE(CrystalSlotRules::canSocket(9600, {9601, 9599}, 1003));
  EXPECT_EQ(CrystalSlotRules::rejectionFor(9600, {9600}, 1050), R::noOpenSocket);
  EXPECT_TRUE(CrystalSlotRules::canSocket(9600, {9599}, 1050));
}

TEST_F(CrystalTest, NormalizeKeepsWhatFits) {
  auto one = CrystalSlotRules::normalize({9600, 9603}, 8700);
  EXPECT_EQ(one.shards, V{9600});
  EXPECT_EQ(one.overflow, V{9603});
  // The 9599 entry is dropped, which counts as a change, yet nothing overflows because both
  // crystals fit into 1003.
  auto two = CrystalSlotRules::normalize({9600, 9599, 9603}, 1003);
  EXPECT_TRUE(two.changed);
  EXPECT_EQ(two.shards, (V{9600, 9603}));
  EXPECT_TRUE(two.overflow.empty());
  EXPECT_FALSE(CrystalSlotRules::normalize({9599}, 1050).changed);
  EXPECT_FALSE(CrystalSlotRules::normalize({9600, 9601}, 1006).changed);
}

TEST_F(CrystalTest, MigrationGivesCrystalsBackAndNeverLosesOne) {
  // 8700 holds one crystal, so the first stays and 9603 moves to the bag.
  equipment[1] = piece(8700, {9600, 9603});
  ASSERT_TRUE(CrystalSlotMigration::migrateActor(actor(), nullptr));
  EXPECT_EQ(equipment[1].appliedShardClassIds, V{9600});
  ASSERT_EQ(bag.size(), 1u);
  EXPECT_EQ(bag[0].itemClassId, 9603);

  // Full bag, no stash: the crystal stays and nothing is reported.
  bag.clear();
  fillBag(25);
  equipment[1] = piece(8700, {9600, 9603});
  // With nowhere to go, the crystal is left in its piece: removing it first would destroy it. A
  // stash that refuses has the same effect as none.
  EXPECT_FALSE(CrystalSlotMigration::migrateActor(actor(), nullptr));
  EXPECT_EQ(equipment[1].appliedShardClassIds, (V{9600, 9603}));
  StashPlacer full = [](const HeadlessInventoryEntry&) { return false; };
  EXPECT_FALSE(CrystalSlotMigration::migrateActor(actor(), &full));

  // A stash with room: the crystal waits in a 26th bag row, then settles into the stash.
  std::vector<HeadlessInventoryEntry> stash;
  StashPlacer room = [&](const HeadlessInventoryEntry& r) {
    stash.push_back(r);
    return true;
  };
  ASSERT_TRUE(CrystalSlotMigration::migrateActor(actor(), &room));
  ASSERT_EQ(bag.size(), 26u);
  EXPECT_EQ(bag[25].itemClassId, 9603);
  // Cleared so that the count below covers only what settling places.
  stash.clear();
  auto settled = CrystalSlotMigration::settleOverflowToStash(bag, 25, room);
  ASSERT_TRUE(settled);
  EXPECT_EQ(settled->size(), 25u);
  ASSERT_EQ(stash.size(), 1u);
  EXPECT_EQ(stash[0].itemClassId, 9603);
  // Nothing is left beyond row 25, so a second run reports no change.
  EXPECT_FALSE(CrystalSlotMigration::settleOverflowToStash(*settled, 25, room));
}

TEST_F(CrystalTest, BagCrystalsMergeIntoTheirStack) {
  // The piece keeps one 9601, and the other joins the stack of 4, so no new row is needed.
  bag = {piece(8700, {9601, 9601}), piece(9601, {})};
  bag[1].count = 4;
  ASSERT_TRUE(CrystalSlotMigration::migrateEntries(equipment, bag, 25, {}));
  EXPECT_EQ(bag.size(), 2u);
  EXPECT_EQ(bag[1].count, 5);
  Bag over = {piece(8505, {}), piece(9602, {})};
  // With a limit of 1, the 9602 row already lies beyond it and takes the extra unit. 9604 has no
  // row to join and is appended as a third.
  CrystalSlotMigration::addOverflowRow(over, 1, 9602);
  CrystalSlotMigration::addOverflowRow(over, 1, 9604);
  EXPECT_EQ(over[1].count, 2);
  EXPECT_EQ(over.size(), 3u);
}

}  // namespace
}  // namespace vorthune::items
