// The solo world knows the floors' stairs as the co-op host and the world
// server do: the hero's floor reaches the floors its stairs lead to, so the
// world's interest and its stair rules see them.
#include "solo_run.h"

#include <algorithm>

#include "imports/floor_catalog_load.h"

namespace solo_world_floors_test {
using namespace solo_world_test;

TEST(SoloWorldFloors, TheHerosFloorReachesTheFloorsItsStairsLeadTo) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  r.frames(1);
  HeadlessDungeonState& world = r.solo().bridge()->world().state();
  const HeadlessActor* hero = world.actorState("local");
  ASSERT_TRUE(hero);
  const DungeonFloor* floor = FloorCatalogLoad::byId(hero->floorId);
  ASSERT_TRUE(floor) << "the hero starts on a catalogued floor";
  std::vector<int64_t> leadsTo;
  for (const DungeonStair& s : floor->stairs)
    if (s.toFloor != floor->id && !s.opensInstance) leadsTo.push_back(s.toFloor);
  ASSERT_FALSE(leadsTo.empty()) << "the start floor has a stair to another floor";
  EXPECT_EQ(world.stairsOnFloor(floor->id).size(), floor->stairs.size());
  const std::vector<int64_t> scope = world.deriveFloorInterestScopeFor("local");
  for (int64_t to : leadsTo)
    EXPECT_NE(std::find(scope.begin(), scope.end(), to), scope.end())
        << "floor " << to << " is out of the world's sight";
}

}  // namespace solo_world_floors_test
