// Rain the world already has when the hero comes in: a joined world's welcome
// says where it rains, and a world of this program starts from its own sky.
#include <gtest/gtest.h>

#include "solo_run.h"

#include "components/game/weather_view.h"

using namespace vorthune;
using solo_world_test::HeldOpenSession;
using solo_world_test::SoloRun;

TEST(SoloWorldWeather, AJoinedWorldsRainShowsBeforeItsWeatherNextTurns) {
  setSimSession(std::make_shared<HeldOpenSession>());
  struct Restore {
    ~Restore() {
      setSimSession(nullptr);
      WeatherView::instance().clear();
    }
  } restore;
  // What the welcome of a world raining over the mainland leaves.
  WeatherView::instance().useRaining({"mainland"});
  SoloRun r(std::nullopt, true);
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_EQ(r.solo().rainLand(), std::optional<std::string>("mainland"));
  EXPECT_TRUE(r.solo().rainShownHere()) << "no weather turn came, yet it rains";
  // The world's turn of the weather is the same record.
  LandWeatherEvent dry;
  dry.landId = "mainland";
  r.solo().bridge()->applyEvents({makeEvent(dry)});
  EXPECT_FALSE(r.solo().rainShownHere());
  EXPECT_FALSE(WeatherView::instance().isRaining("mainland"));
}

TEST(SoloWorldWeather, ASoloWorldDoesNotKeepTheRainOfAWorldLeftBefore) {
  WeatherView::instance().useRaining({"mainland"});
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_EQ(r.solo().rainLand(), std::optional<std::string>("mainland"));
  EXPECT_FALSE(r.solo().rainShownHere());
  // Its own simulation's rain shows.
  ASSERT_TRUE(r.solo().bridge()->world().startRain("mainland", 900));
  LandWeatherEvent rain;
  rain.landId = "mainland";
  rain.raining = true;
  r.solo().bridge()->applyEvents({makeEvent(rain)});
  EXPECT_TRUE(r.solo().rainShownHere());
  WeatherView::instance().clear();
}
