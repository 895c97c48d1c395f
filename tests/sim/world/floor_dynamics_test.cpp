/*
 * Checks the path of a floor's door changes from the wire to the map layers. JSON is read into
 * deltas, a delta's revision is compared with the one held to decide whether it may be applied,
 * and a door gid is then written into the layer that fits its state. The three steps are tested
 * apart, each on its own data.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/codec/wire_error.h"
#include "sim/floor_dynamic_delta.h"
#include "sim/world/world_test_support.h"

using namespace vorthune;
using vorthune::test::matrix;
using vorthune::test::rowsOf;

namespace {

TEST(FloorDynamicsTest, DecisionFollowsTheRevisions) {
  using D = FloorDynamicApplyDecision;
  struct Case {
    int64_t held, incoming;
    bool snapshotOnShown, deltaForShown;
    D expected;
  };
  // The shown-floor check comes first: a delta for the shown floor without its snapshot there is
  // wrongRuntime even when the revisions are equal. After that, 5 to 6 applies, 5 to 5 is a
  // duplicate, 5 to 4 is stale and 5 to 7 has a gap. The INT64 row would overflow if the revisions
  // were simply subtracted.
  const Case cases[] = {
      {5, 6, true, true, D::applied},       {5, 5, true, true, D::duplicate},
      {5, 4, true, true, D::stale},         {5, 7, true, true, D::needsRecovery},
      {5, 6, false, true, D::wrongRuntime}, {5, 5, false, true, D::wrongRuntime},
      {5, 6, false, false, D::applied},     {0, 1, false, false, D::applied},
      {INT64_MIN, INT64_MAX, true, false, D::needsRecovery},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decideDynamicApply(c.held, c.incoming, c.snapshotOnShown, c.deltaForShown), c.expected)
        << c.held << " -> " << c.incoming;
  }
}

TEST(FloorDynamicsTest, WireReadingSkipsIncompleteEntriesAndRefusesWrongKinds) {
  const boost::json::value wire = boost::json::parse(R"([
      {"floorId": 3, "revision": 2.9, "doors": [{"x": 1, "y": 2, "gid": 6102}, {"x": 1, "gid": 6101}, 7, null]},
      {"floorId": 4},
      {"floorId": 5, "revision": 1, "doors": null},
      "nonsense"
  ])");
  // Missing parts are tolerated: floor 4 has no revision and is skipped, as is the door without a
  // gid. Revision 2.9 becomes 2, and null doors become an empty list.
  const auto deltas = floorDynamicsFromWire(&wire);
  ASSERT_EQ(deltas.size(), 2u);
  EXPECT_EQ(deltas[0], (FloorDynamicDelta{3, 2, {{1, 2, 6102}}}));
  EXPECT_EQ(deltas[1], (FloorDynamicDelta{5, 1, {}}));
  EXPECT_TRUE(floorDynamicsFromWire(nullptr).empty());
  boost::json::value nullValue;
  EXPECT_TRUE(floorDynamicsFromWire(&nullValue).empty());

  // A field that is present with the wrong JSON type throws instead of being skipped, even deep
  // inside a door entry.
  for (const char* bad : {R"([{"floorId": 3, "revision": "5"}])", R"([{"floorId": true, "revision": 5}])",
                          R"([{"floorId": 3, "revision": 5, "doors": {}}])",
                          R"([{"floorId": 3, "revision": 5, "doors": [{"x": "1", "y": 2, "gid": 6101}]}])"}) {
    SCOPED_TRACE(bad);
    boost::json::value v = boost::json::parse(bad);
    EXPECT_THROW(floorDynamicsFromWire(&v), codec::WireError);
  }
  EXPECT_EQ(boost::json::serialize(FloorDynamicDelta{1, 2, {}}.toJson()), R"({"floorId":1,"revision":2,"doors":[]})");
}

TEST(FloorDynamicsTest, DoorGidsLandInTheirCanonicalLayer) {
  LayerMap layers{{"obstacles", matrix({{0, -1, 0}})}, {"items", matrix({{6101, 6102, 0}})}};
  // Closed doors belong in obstacles and open ones in overlay. The old copy in items is cleared,
  // so one tile doesn't hold the door twice.
  EXPECT_TRUE(applyDoorGidToLayers(layers, 6101, 0, 0));
  EXPECT_EQ(layers.count("overlay"), 0u);  // a closed door never creates the overlay
  EXPECT_EQ(rowsOf(layers["obstacles"]), (test::Rows{{6101, -1, 0}}));
  EXPECT_EQ(rowsOf(layers["items"]), (test::Rows{{0, 6102, 0}}));
  EXPECT_TRUE(applyDoorGidToLayers(layers, 6102, 1, 0));
  EXPECT_EQ(rowsOf(layers["overlay"]), (test::Rows{{0, 6102, 0}}));
  EXPECT_EQ(rowsOf(layers["obstacles"]), (test::Rows{{6101, -1, 0}}));  // the marker stays
  EXPECT_EQ(rowsOf(layers["items"]), (test::Rows{{0, 0, 0}}));
  // Opening the door closed above must take 6101 out of obstacles, or the tile would go on
  // blocking.
  applyDoorGidToLayers(layers, 6102, 0, 0);
  EXPECT_EQ(rowsOf(layers["obstacles"]), (test::Rows{{0, -1, 0}}));
  const LayerMap before = layers;
  // Refused door states say so, for the caller's log.
  EXPECT_FALSE(applyDoorGidToLayers(layers, 77, 2, 0));
  EXPECT_FALSE(applyDoorGidToLayers(layers, 6101, 3, 0));
  EXPECT_FALSE(applyDoorGidToLayers(layers, 6101, -1, 0));
  EXPECT_EQ(layers, before);
  LayerMap none;
  EXPECT_FALSE(applyDoorGidToLayers(none, 6102, 0, 0));
  EXPECT_TRUE(none.empty());
}

}  // namespace
