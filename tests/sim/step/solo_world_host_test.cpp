// The solo host composes the world with the build's answers.
#include <gtest/gtest.h>

#include "sim/step/solo_world_host.h"
#include "still_solo_client.h"
#include "sim/weather.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_neighbours.h"

namespace vorthune {
namespace solo_world_host_test {

using solo_test::StillClient;

TEST(SoloWorldHostTest, TheWorldModelAsksTheBuildRules) {
  StillClient client;
  SoloWorldHost host(client);
  HeadlessDungeonState& w = host.state();
  // The build's level caps, not the neutral 1000.
  EXPECT_EQ(w.neighbours().levelCapFor(0), 300);
  EXPECT_EQ(w.neighbours().levelCapFor(10), 350);
  // The unique-item hooks of the hit, heal and tick rules are filled.
  EXPECT_TRUE(w.rules.rebirthCooldownSeconds);
  EXPECT_TRUE(w.rules.sharedFateTakenPercent);
  host.upsertLocalPose(100, 32, 32);
  ASSERT_TRUE(w.actorState(SoloWorldHost::kLocalActorId));
  EXPECT_DOUBLE_EQ(w.rules.sharedFateTakenPercent(*w.actorState(SoloWorldHost::kLocalActorId)), 50);
}

TEST(SoloWorldHostTest, HeldFeesFromASaveReachTheCharacterWhenItEnters) {
  StillClient client;
  SoloWorldHost host(client);
  // The save is read before the character stands in the world.
  host.restoreNightReignGoldHeld(300);
  EXPECT_EQ(host.nightReignGoldHeld(), 300) << "a save taken now keeps them";
  host.upsertLocalPose(100, 32, 32);
  HeadlessActor* local = host.state().actorState(SoloWorldHost::kLocalActorId);
  ASSERT_TRUE(local);
  EXPECT_EQ(local->nightReignGoldHeld, 300);
  local->nightReignGoldHeld = 0;  // refunded by the world
  host.upsertLocalPose(100, 48, 32);
  EXPECT_EQ(host.nightReignGoldHeld(), 0) << "handed over once, never again";
}

// The picture seam's rain: each rain land starts raining for the time
// asked; a land it never rains in, or no land, is refused and stays dry.
TEST(SoloWorldHostTest, StartRainOnlyOverARainLand) {
  StillClient client;
  SoloWorldHost host(client);
  WeatherState& weather = host.state().weather;
  for (std::string_view land : LandWeather::kRainLands) WeatherAuthority::setRain(weather, land, false);
  for (const char* land : {"kemet", "crown_isle", "", "Hallowmere"}) {
    EXPECT_FALSE(host.startRain(land, 900)) << land;
    EXPECT_TRUE(weather.rainingLands().empty()) << land;
  }
  for (std::string_view land : LandWeather::kRainLands) {
    EXPECT_TRUE(host.startRain(land, 900)) << land;
    EXPECT_TRUE(weather.isRaining(land)) << land;
    EXPECT_DOUBLE_EQ(weather.secondsUntilTurn(land), 900) << land;
  }
}

}  // namespace solo_world_host_test
}  // namespace vorthune
