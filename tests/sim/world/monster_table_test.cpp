// The monster table's floor order: a monster that picks a target keeps its
// place, so the floor walk and the area search of a box agree (a checked
// build stops when they do not) and the world step's walks stay in order.
#include <gtest/gtest.h>

#include "sim/world/monster_table.h"

namespace vorthune {
namespace monster_table_test {

HeadlessMonsterSnapshot at(int64_t floorId, int64_t tileX, int64_t tileY) {
  HeadlessMonsterSnapshot m;
  m.floorId = floorId;
  m.worldX = double(tileX * 16);
  m.worldY = double(tileY * 16);
  return m;
}

std::vector<int64_t> idsOf(const std::vector<HeadlessMonsterSnapshot*>& records) {
  std::vector<int64_t> ids;
  for (const auto* m : records) ids.push_back(m->entityId);
  return ids;
}

TEST(MonsterTable, ATargetOrNodeChangeKeepsTheFloorOrderTheBoxSearchSees) {
  MonsterTable t;
  for (int64_t id = 1; id <= 4; ++id) t.set(id, at(300, 120 + id, 110));
  ASSERT_EQ(idsOf(t.floorRecords(300)), (std::vector<int64_t>{1, 2, 3, 4}));  // the walk's cache is built
  t.setTarget(1, "chr-a");
  t.setTarget(3, "chr-b");
  t.setTarget(1, std::nullopt);
  EXPECT_EQ(idsOf(t.floorRecords(300)), (std::vector<int64_t>{1, 2, 3, 4}));
  std::vector<HeadlessMonsterSnapshot*> found;
  t.recordsInTiles(300, 100, 100, 140, 120, found);  // aborts in a checked build when the two disagree
  EXPECT_EQ(idsOf(found), (std::vector<int64_t>{1, 2, 3, 4}));
  // The target lists follow the changes.
  std::vector<int64_t> onB;
  t.forEachTargeting("chr-b", [&](const HeadlessMonsterSnapshot& m) { onB.push_back(m.entityId); });
  EXPECT_EQ(onB, std::vector<int64_t>{3});
  EXPECT_FALSE(t.anyTargeting("chr-a"));
  // Another floor still moves the record to the end of that floor's order.
  t.find(2)->floorId = 301;
  t.reindex(2);
  t.find(2)->floorId = 300;
  t.reindex(2);
  EXPECT_EQ(idsOf(t.floorRecords(300)), (std::vector<int64_t>{1, 3, 4, 2}));
  t.recordsInTiles(300, 100, 100, 140, 120, found);
  EXPECT_EQ(idsOf(found), (std::vector<int64_t>{1, 3, 4, 2}));
}

}  // namespace monster_table_test
}  // namespace vorthune
