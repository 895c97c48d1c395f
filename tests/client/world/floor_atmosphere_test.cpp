/*
 * Checks how a floor's id and flags become the values that the lighting, critter and night overlay
 * layers receive. In the first test each table row goes through classifyFloor, and the resulting
 * FloorKind feeds the other functions. The remaining tests call one function each with plain
 * numbers on both sides of its limits, so no world or engine has to be set up.
 */
#include "components/game/ambient/floor_atmosphere.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vorthune;

TEST(FloorAtmosphere, FloorKindsAndWhatTheLayersGet) {
  struct Case {
    const char* name;
    FloorKindInputs in;
    double darkness;
    bool tinted, surface, openAir;
    double night;  // the night overlay target at full night
  };
  const std::vector<Case> cases = {
      {"city surface", {100}, 0.0, false, true, true, 0.92},
      {"event floor: cave dark, no sky", {kEventCaveFloorId}, 1.0, false, false, false, 0},
      {"cave", {-3}, 1.0, false, false, true, 0},
      {"underwater instance floor beats cave darkness", {-1002, false, true}, 0.0, true, false, false, 0},
      {"underwater surface floor", {120, true}, 0.0, true, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FloorKind k = classifyFloor(c.in);
    FloorLightingInputs l = floorLightingInputs(k);
    EXPECT_EQ(l.darkness, c.darkness);
    EXPECT_EQ(l.ambientTint.has_value(), c.tinted);
    if (c.tinted) {
      EXPECT_EQ(*l.ambientTint, 0xFF5EC4D4u);
      EXPECT_DOUBLE_EQ(l.ambientTintAlpha, 0.3);
    }
    EXPECT_EQ(k.surface, c.surface);
    EXPECT_EQ(critterFlagsFor(k).openAir, c.openAir);
    // The overlay takes the raw floor id beside the derived underwater flag, so floor 120 must
    // give 0 through the flag although its id is positive, like that of the city.
    NightOverlayTarget n = nightOverlayTarget(c.in.floorId, k.underwater, 1.0, false);
    EXPECT_DOUBLE_EQ(n.target, c.night);
    if (c.night == 0) {
      EXPECT_TRUE(n.snap);
    }
  }
  EXPECT_FALSE(classifyFloor({kEventCaveFloorId}).underground);
  EXPECT_EQ(nightOverlayColourFor(true), 0xFF07221Cu);
  EXPECT_EQ(daylightToneFor(true).shaftStrength, 0.55);
  EXPECT_EQ(daylightToneFor(false).warmArgb, 0xFFFFB048u);
}

TEST(FloorAtmosphere, LowHealthLevel) {
  // 25 of 100 is the first value without an effect. At 24 the level is already above 0.35, so it
  // jumps at the limit instead of rising from 0.
  EXPECT_EQ(lowHealthLevel(false, 25, 100), 0);
  EXPECT_GT(lowHealthLevel(false, 24, 100), 0.35);
  EXPECT_LT(lowHealthLevel(false, 24, 100), 0.4);
  EXPECT_NEAR(lowHealthLevel(false, 0.001, 100), 1.0, 1e-3);
  EXPECT_EQ(lowHealthLevel(true, 5, 100), 0);
  // A maximum of 0 must give 0, not a division by zero.
  EXPECT_EQ(lowHealthLevel(false, 5, 0), 0);
  EXPECT_EQ(lowHealthLevel(false, 0, 100), 0);
}

TEST(FloorAtmosphere, LowerFloorsFromUndergroundAreIsolated) {
  EXPECT_TRUE(lowerFloorsIsolated(true, -5, false));
  EXPECT_TRUE(lowerFloorsIsolated(true, 100, true));
  EXPECT_FALSE(lowerFloorsIsolated(true, 100, false));
  EXPECT_FALSE(lowerFloorsIsolated(false, -5, false));
}
