// Walks by the map in the solo world as the game screen's controls give
// the map its walk: a tap that lands on a wall beside the cellar stair
// still walks there, from beside the house and from across the square, and
// the stair behind the house's door (closed behind the last one through it)
// is reached again after a way down and back; a walk toward a
// hunting ground tells its level before the hero is among its pack.
#include "solo_run.h"

#include "components/ui/hud_control_ports.h"
#include "components/ui/ingame/game_controls_mount.h"
#include "components/ui/minimap/minimap_markers.h"
#include "components/ui/minimap/world_map_overlay.h"
#include "components/ui/shell_services.h"

namespace solo_map_walk_test {
using namespace solo_world_test;

// The stair down to the Cellars in the east house, and a tile of the
// house's east wall beside it, where a tap on the stair's mark lands when it
// is a little off.
constexpr TileXY kCellarStair{130, 101};
constexpr TileXY kHouseEastWall{134, 101};

struct MapWalkRun {
  SoloRun r;
  std::unique_ptr<GameControlsMount> controls;
  // Every banner shown, in order.
  std::vector<std::string> banners;
  engine::ui::Subscription bannerSub{&gameBannerState().changes(), [this] {
                                       if (const auto& m = gameBannerState().message()) banners.push_back(*m);
                                     }};
  MapWalkRun() {
    if (r.bundle) controls = std::make_unique<GameControlsMount>(r.solo(), noKeysHeld());
  }
  ~MapWalkRun() {
    controls.reset();
    minimapDestination().setValue(std::nullopt);
  }
  bool told(const std::string& text) const { return std::find(banners.begin(), banners.end(), text) != banners.end(); }
  void standOnCity(TileXY at) {
    const int64_t city = DungeonFloors::cityFloorId();
    r.session->world->travel().changeFloor(city, at.x, at.y);
    ASSERT_TRUE(settledOn(r, city));
    r.frames(5);
  }
  bool arrived() {
    return r.until([&] { return !r.hero().moving() && r.hero().moveQueue.isEmpty(); }, 60 * 60);
  }
};

int64_t tilesApart(TileXY a, TileXY b) { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)); }

TEST(SoloMapWalk, ATapOnAWallBesideTheStairWalksThereFromAnySide) {
  struct Case {
    const char* from;
    TileXY at;
  };
  for (const Case& c : {Case{"the house's east side", {138, 96}}, Case{"the square", {106, 106}}}) {
    SCOPED_TRACE(c.from);
    MapWalkRun w;
    if (!w.r.bundle) GTEST_SKIP() << "no drawn bundle";
    w.standOnCity(c.at);
    ASSERT_TRUE(minimapWalkTo(kHouseEastWall.x, kHouseEastWall.y));
    EXPECT_FALSE(w.told("There is no way"));
    ASSERT_TRUE(w.arrived());
    EXPECT_LE(tilesApart(w.r.tile(), kHouseEastWall), 1) << "at " << w.r.tile().x << "," << w.r.tile().y;
  }
}

// The stair taken by the map, the way back up, and the same tap again: the
// second time still walks down.
TEST(SoloMapWalk, TheCellarStairIsReachedByTheMapAgainAndAgain) {
  MapWalkRun w;
  if (!w.r.bundle) GTEST_SKIP() << "no drawn bundle";
  for (int visit = 1; visit <= 2; ++visit) {
    SCOPED_TRACE(visit);
    w.standOnCity({106, 106});
    ASSERT_TRUE(minimapWalkTo(kCellarStair.x, kCellarStair.y));
    ASSERT_TRUE(settledOn(w.r, -1)) << "stopped at " << w.r.tile().x << "," << w.r.tile().y;
  }
}

TEST(SoloMapWalk, AWalkTowardAHuntingGroundTellsItsLevelFirst) {
  MapWalkRun w;
  if (!w.r.bundle) GTEST_SKIP() << "no drawn bundle";
  w.standOnCity({106, 106});
  ASSERT_LT(w.r.hero().level, 2) << "a new hero";
  // A tile at the East Pasture's edge (its mark says level 2).
  ASSERT_TRUE(minimapWalkTo(150, 100));
  EXPECT_TRUE(w.told("Careful: East Pasture is for level 2+, you are level 1"));
  // A walk about the square is about no ground.
  w.banners.clear();
  w.standOnCity({106, 106});
  ASSERT_TRUE(minimapWalkTo(104, 110));
  EXPECT_TRUE(w.banners.empty()) << w.banners.front();
}

}  // namespace solo_map_walk_test
