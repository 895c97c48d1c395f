#pragma once
// The rain the client was last told about, per land.
#include <set>
#include <string>
#include <vector>

#include "sim/protocol/events.h"

namespace vorthune {

class WeatherView {
 public:
  static WeatherView& instance();

  // Keeps only the given lands that can have rain.
  void useRaining(const std::vector<std::string>& landIds);
  void apply(const LandWeatherEvent& event);
  bool isRaining(const std::string& landId) const { return _raining.count(landId) != 0; }
  void clear() { _raining.clear(); }

 private:
  std::set<std::string> _raining;
};

}  // namespace vorthune
