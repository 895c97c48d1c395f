/*
 * Checks the two world clocks: the day and night cycle, which is computed from a real time and an
 * origin, and the weather, which counts down a timer for each rain land. The cycle keeps its clock
 * and origin in static state, so tests that use them pin both through `PinnedClock`. The weather
 * tests own a seeded `WeatherState` and advance it by passing seconds to `tick`, so they compare
 * ranges where a timer is drawn at random.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sim/day_night_cycle.h"
#include "sim/protocol/events.h"
#include "sim/weather.h"

using namespace vorthune;

namespace {

struct PinnedClock {
  int64_t now = 0;
  PinnedClock() {
    // The lambda holds `this`, so the object must stay in place for as long as the clock is
    // installed.
    DayNightCycle::setClock([this] { return now; });
    DayNightCycle::setOriginMs(0);
  }
  // Takes the lambda out before `now` goes away and resets the origin, so later tests do not
  // inherit either.
  ~PinnedClock() {
    DayNightCycle::setClock(nullptr);
    DayNightCycle::setOriginMs(0);
  }
};

std::vector<std::pair<std::string, bool>> turns(const std::vector<SimEventPtr>& events) {
  std::vector<std::pair<std::string, bool>> out;
  for (const auto& e : events)
    if (auto w = eventAs<LandWeatherEvent>(e)) out.emplace_back(w->landId, w->raining);
  return out;
}

}  // namespace

TEST(DayNightCycle, NightFactorTable) {
  struct Case {
    double hour, factor;
  } cases[] = {{6.0, 0.5}, {5.0, 1}, {7.0, 0}, {19.0, 0.5}, {17.99, 0}, {20.0, 1}, {0, 1}, {4.99, 1}, {12, 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(DayNightCycle::nightFactorAtHour(c.hour), c.factor) << c.hour;
}

TEST(DayNightCycle, HourFollowsTheOrigin) {
  PinnedClock clock;
  // One real minute is one in-world hour, so a day takes 1440000 ms. This instant is an exact
  // multiple of that, which gives hour 0 with the origin at 0.
  clock.now = 1700006400000;  // a UTC midnight
  EXPECT_DOUBLE_EQ(DayNightCycle::inWorldHour(), 0);
  EXPECT_DOUBLE_EQ(DayNightCycle::nightFactor(), 1);
  clock.now += 210000;  // 3 min 30 s
  EXPECT_DOUBLE_EQ(DayNightCycle::inWorldHour(), 3.5);
  // Before the origin the progress stays non-negative.
  DayNightCycle::setOriginMs(clock.now + 60000);
  // One minute before the origin is hour -1, which wraps round to 23.
  EXPECT_DOUBLE_EQ(DayNightCycle::inWorldHour(), 23);

  DayNightCycle::alignNowToHour(4.5);
  EXPECT_DOUBLE_EQ(DayNightCycle::inWorldHour(), 4.5);
  // 29 seconds add 0.483 hours, giving 4.983, still full night. The next 61 seconds complete 1.5
  // hours and reach 6:00.
  clock.now += 29000;
  EXPECT_DOUBLE_EQ(DayNightCycle::nightFactor(), 1);
  clock.now += 61000;  // 06:00
  EXPECT_DOUBLE_EQ(DayNightCycle::nightFactor(), 0.5);
  clock.now += 60000;  // 07:00
  EXPECT_DOUBLE_EQ(DayNightCycle::nightFactor(), 0);
  // The difference between these two extremes does not fit in 64 bits, and the progress must still
  // not be negative.
  EXPECT_DOUBLE_EQ(DayNightCycle::dayProgressAt(INT64_MIN, INT64_MAX) >= 0, true);
}

TEST(WeatherAuthority, OneTickTurnsALandAtMostOnce) {
  WeatherState s(7);
  for (auto land : LandWeather::kRainLands) {
    EXPECT_GE(s.secondsUntilTurn(land), 300);
    EXPECT_LT(s.secondsUntilTurn(land), 1800);
  }
  // Far more than every timer: each land turns exactly once.
  auto events = WeatherAuthority::tick(s, 100000);
  EXPECT_EQ(turns(events), (std::vector<std::pair<std::string, bool>>{
                               {"mainland", true}, {"hallowmere", true}, {"niflheim", true}}));
  for (auto land : LandWeather::kRainLands) {
    EXPECT_GE(s.secondsUntilTurn(land), 240);  // a fresh rain timer, no leftover carried
    EXPECT_LT(s.secondsUntilTurn(land), 600);
  }
  EXPECT_TRUE(WeatherAuthority::tick(s, 1).empty());
  // A NaN step must turn nothing.
  EXPECT_TRUE(WeatherAuthority::tick(s, std::nan("")).empty());
}

TEST(WeatherAuthority, SetRainRules) {
  WeatherState s(3);
  // Kemet is not a rain land, so the call returns null and leaves no rain behind.
  EXPECT_EQ(WeatherAuthority::setRain(s, "kemet", true), nullptr);
  EXPECT_FALSE(s.isRaining("kemet"));
  auto e = eventAs<LandWeatherEvent>(WeatherAuthority::setRain(s, "niflheim", true, 900.0));
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->raining);
  EXPECT_DOUBLE_EQ(s.secondsUntilTurn("niflheim"), 900);
  // Leaves 800 seconds on the timer, so the 900 seen after the next call can only come from a
  // reset.
  WeatherAuthority::tick(s, 100);
  EXPECT_EQ(WeatherAuthority::setRain(s, "niflheim", true, 900.0), nullptr);  // only resets the timer
  EXPECT_DOUBLE_EQ(s.secondsUntilTurn("niflheim"), 900);
  WeatherAuthority::setRain(s, "mainland", true);
  // The order is that of the lands and not of the rain's start: Niflheim began first but is listed
  // second.
  EXPECT_EQ(s.rainingLands(), (std::vector<std::string>{"mainland", "niflheim"}));
  auto dry = eventAs<LandWeatherEvent>(WeatherAuthority::setRain(s, "mainland", false));
  ASSERT_TRUE(dry);
  // Drying a land without giving a duration draws a timer of at least 1500 seconds, longer than
  // the 300 that a new state may start with.
  EXPECT_GE(s.secondsUntilTurn("mainland"), 1500);
}

TEST(LandWeather, RainLandOfFloors) {
  EXPECT_EQ(LandWeather::rainLandOf(105), "mainland");
  EXPECT_EQ(LandWeather::rainLandOf(400), "hallowmere");
  EXPECT_EQ(LandWeather::rainLandOf(-3), std::nullopt);
  // Floor 205 is above ground by number but still has no rain land, just like the negative floors
  // around it.
  EXPECT_EQ(LandWeather::rainLandOf(205), std::nullopt);
  EXPECT_EQ(LandWeather::rainLandOf(-1003), std::nullopt);
}
