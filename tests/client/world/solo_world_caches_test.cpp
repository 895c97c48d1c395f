// The world's floor caches: warmed in the background once the world plays,
// and emptied of a dungeon's floors when the dungeon closes.
#include <gtest/gtest.h>

#include "solo_run.h"

#include "components/game/creatures/wild_monster_spawner.h"
#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/minimap_cache.h"
#include "components/game/map/path_finder.h"
#include "components/game/world/dungeon_instance.h"
#include "sim/protocol/event_instance.h"

using namespace vorthune;
using solo_world_test::SoloRun;

namespace {

// A moor of another land: nothing of the start area leads there.
constexpr int64_t kFarFloor = 404;
constexpr const char* kFarMap = "assets/maps/kennel_moor.json";
constexpr const char* kFarZones = "assets/zones/kennel_moor.json";

}  // namespace

TEST(SoloWorldCaches, AFloorNeverVisitedIsCachedOnceTheWorldHasIdled) {
  // Nothing of the far floor is left from an earlier world of this process.
  MinimapCache::instance().reset();
  GameMap::assetCache().erase(kFarMap);
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_NE(r.solo().floorId(), kFarFloor);
  EXPECT_TRUE(r.until([] { return FloorNav::pathfinder(kFarFloor) != nullptr; }, 600))
      << "the path finders are the preload's last step";
  const auto snap = MinimapCache::instance().snapshotFor(kFarFloor);
  ASSERT_TRUE(snap) << "the map panels can show the moor before the hero goes there";
  EXPECT_EQ(snap->name, std::optional<std::string>("Kennel Moor"));
  EXPECT_TRUE(GameMap::assetCache().count(kFarMap)) << "its map is parsed";
  EXPECT_TRUE(ZoneCache::find(kFarZones)) << "its spawn zones are read";
  EXPECT_EQ(MinimapCache::instance().currentFloorId(), std::optional<int64_t>(r.solo().floorId()))
      << "the preload leaves the minimap on the hero's floor";
}

TEST(SoloWorldCaches, AClosedDungeonLeavesNoPictureRuntimeOrPathOfItsFloors) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  r.hero().gold = 100000;
  auto entered = r.solo().enterDungeonInstance("rat_warrens");
  ASSERT_TRUE(r.until([&] { return entered.isReady() && !r.session->world->floorChangeInFlight(); }, 2400));
  ASSERT_TRUE(entered.get());
  const auto inst = DungeonInstanceService::current();
  ASSERT_TRUE(inst);
  const std::vector<int64_t> floors = inst->floorIds;
  const int64_t inside = r.solo().floorId();
  ASSERT_NE(std::find(floors.begin(), floors.end(), inside), floors.end());
  // Inside, every level has its picture and the hero's one its runtime and paths.
  for (int64_t f : floors) EXPECT_TRUE(MinimapCache::instance().snapshotFor(f)) << "level " << f;
  EXPECT_EQ(MinimapCache::instance().currentFloorId(), std::optional<int64_t>(inside));
  const DungeonFloor here = *DungeonFloors::byId(inside);
  EXPECT_TRUE(r.solo().floorPool()->runtimeFor(FloorRuntimePool::keyForFloor(here)));
  EXPECT_TRUE(FloorNav::pathfinder(inside));

  // The world closes it under the hero, who is sent home.
  auto closed = std::make_shared<InstanceClosedEvent>();
  closed->instanceId = inst->instanceId;
  closed->floorIds = floors;
  r.solo().bridge()->applyEvents({closed});
  ASSERT_TRUE(r.until([&] { return r.solo().floorId() > 0 && !r.session->world->floorChangeInFlight(); }, 2400));
  r.frames(2);
  for (int64_t f : floors) {
    EXPECT_FALSE(MinimapCache::instance().snapshotFor(f)) << "level " << f;
    EXPECT_FALSE(FloorNav::pathfinder(f)) << "level " << f;
    for (const auto& key : r.solo().floorPool()->touchOrder()) EXPECT_NE(key.floorId, f) << "a runtime of " << f;
  }
  EXPECT_FALSE(r.solo().floorPool()->runtimeFor(FloorRuntimePool::keyForFloor(here)));
  const auto current = MinimapCache::instance().currentFloorId();
  EXPECT_TRUE(!current || *current > -1000) << "the minimap shows no closed level";
}
