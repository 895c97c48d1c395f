/*
 * Holds one set of land ids, replaced whole by a list or changed by single events.
 */
#include "components/game/weather_view.h"

#include "sim/weather.h"

namespace vorthune {

WeatherView& WeatherView::instance() {
  static WeatherView v;
  return v;
}

void WeatherView::useRaining(const std::vector<std::string>& landIds) {
  _raining.clear();
  for (const auto& id : landIds)
    if (LandWeather::rainsIn(id)) _raining.insert(id);
}

// A rain event for a land that cannot have rain erases it like a dry one.
void WeatherView::apply(const LandWeatherEvent& e) {
  if (e.raining && LandWeather::rainsIn(e.landId))
    _raining.insert(e.landId);
  else
    _raining.erase(e.landId);
}

}  // namespace vorthune
