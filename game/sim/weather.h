#pragma once
// Rain per land: the simulation owns which of the three rain lands is raining
// and when each turns next; every turn is a land-weather event.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/rng.h"
#include "sim/protocol/event.h"

namespace vorthune {

struct LandWeather {
  static constexpr std::array<std::string_view, 3> kRainLands{"mainland", "hallowmere", "niflheim"};
  static bool rainsIn(std::string_view landId);
  // The rain land whose weather shows on a floor of 100 and above, or none.
  static std::optional<std::string> rainLandOf(int64_t floorId);
};

class WeatherState {
 public:
  // Unseeded by default (the weather need not repeat); tests pass a seed.
  WeatherState();
  explicit WeatherState(uint64_t seed);

  bool isRaining(std::string_view landId) const;
  std::vector<std::string> rainingLands() const;  // in the fixed order
  double secondsUntilTurn(std::string_view landId) const;

 private:
  friend struct WeatherAuthority;
  void initTimers();
  static int indexOf(std::string_view landId);

  Rng _rng;
  std::array<bool, 3> _raining{};
  std::array<double, 3> _timers{};
};

struct WeatherAuthority {
  static std::vector<SimEventPtr> tick(WeatherState& state, double elapsedSeconds);
  static SimEventPtr setRain(WeatherState& state, std::string_view landId, bool raining,
                             std::optional<double> seconds = std::nullopt);

 private:
  static SimEventPtr turn(WeatherState& state, int index, bool raining, std::optional<double> seconds);
};

}  // namespace vorthune
