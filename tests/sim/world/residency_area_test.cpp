// The home-land pictures show a region of each land's surface map: the
// region keeps its size and stays on the map, so no picture shows the dark
// beyond the map's edge.
#include <gtest/gtest.h>

#include "../content/bundle_support.h"
#include "sim/residency_areas.h"

using namespace vorthune;

namespace {

TEST(ResidencyAreaTest, TheRegionIsMovedOntoTheMapAndKeepsItsSize) {
  struct Case {
    const char* name;
    ResidencyArea area;
    int64_t mapWidth, mapHeight;
    ResidencyAreaCorner corner;
  } cases[] = {
      {"inside stays", {"x", "", 10, 20, 72, 45}, 200, 200, {10, 20}},
      {"past the right edge moves left", {"x", "", 80, 56, 104, 65}, 180, 150, {76, 56}},
      {"past the bottom moves up", {"x", "", 0, 120, 72, 45}, 100, 150, {0, 105}},
      {"before the top-left moves in", {"x", "", -3, -1, 8, 5}, 40, 40, {0, 0}},
      {"wider than the map starts at its edge", {"x", "", 12, 0, 90, 10}, 60, 40, {0, 0}},
      {"exactly the map", {"x", "", 0, 0, 60, 40}, 60, 40, {0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(residencyAreaCornerWithin(c.area, c.mapWidth, c.mapHeight), c.corner) << c.name;
}

// Every shipped land's region fits on its map once placed.
TEST(ResidencyAreaTest, EveryShippedRegionLiesOnItsMap) {
  for (const ResidencyArea& a : kResidencyAreas) {
    SCOPED_TRACE(std::string(a.landId));
    const boost::json::value map = content_test::readJson(std::string(a.mapAsset));
    ASSERT_TRUE(map.is_object());
    const int64_t w = map.at("width").to_number<int64_t>(), h = map.at("height").to_number<int64_t>();
    const ResidencyAreaCorner c = residencyAreaCornerWithin(a, w, h);
    EXPECT_GE(c.column, 0);
    EXPECT_GE(c.row, 0);
    EXPECT_LE(c.column + a.width, w);
    EXPECT_LE(c.row + a.height, h);
  }
}

}  // namespace
