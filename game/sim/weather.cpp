/*
 * Keeps a rain flag and a countdown for each rain land and reports changes as events.
 * WeatherAuthority::tick runs the countdowns down, setRain forces a state, and both change the
 * flag through turn, which also sets the next countdown. kRainLands, _raining and _timers share
 * one index, so their order and length must agree.
 */
#include "sim/weather.h"

#include <cmath>

#include "sim/protocol/events.h"
#include "sim/lands.h"

namespace vorthune {

bool LandWeather::rainsIn(std::string_view landId) {
  for (auto l : kRainLands)
    if (l == landId) return true;
  return false;
}

std::optional<std::string> LandWeather::rainLandOf(int64_t floorId) {
  if (floorId < 100) return std::nullopt;
  const Land* land = Lands::landOf(floorId);
  if (!land || !rainsIn(land->id)) return std::nullopt;
  return std::string(land->id);
}

WeatherState::WeatherState() : _rng(Rng::unseeded().nextU64()) { initTimers(); }
WeatherState::WeatherState(uint64_t seed) : _rng(seed) { initTimers(); }

// Lands start dry with spread first turns; a draw of 0.5 gives 1050 seconds. Draws follow the land
// order, which matters for a seeded run.
void WeatherState::initTimers() {
  for (auto& t : _timers) t = 300 + 1500 * _rng.nextDouble();
}

int WeatherState::indexOf(std::string_view landId) {
  for (size_t i = 0; i < LandWeather::kRainLands.size(); ++i)
    if (LandWeather::kRainLands[i] == landId) return static_cast<int>(i);
  return -1;
}

bool WeatherState::isRaining(std::string_view landId) const {
  const int i = indexOf(landId);
  return i >= 0 && _raining[static_cast<size_t>(i)];
}

std::vector<std::string> WeatherState::rainingLands() const {
  std::vector<std::string> out;
  for (size_t i = 0; i < _raining.size(); ++i)
    if (_raining[i]) out.emplace_back(LandWeather::kRainLands[i]);
  return out;
}

double WeatherState::secondsUntilTurn(std::string_view landId) const {
  const int i = indexOf(landId);
  return i >= 0 ? _timers[static_cast<size_t>(i)] : 0;
}

SimEventPtr WeatherAuthority::turn(WeatherState& state, int index, bool raining, std::optional<double> seconds) {
  const auto i = static_cast<size_t>(index);
  state._raining[i] = raining;
  state._timers[i] = seconds ? *seconds
                             : (raining ? 240 + 360 * state._rng.nextDouble() : 1500 + 2100 * state._rng.nextDouble());
  LandWeatherEvent e;
  e.landId = std::string(LandWeather::kRainLands[i]);
  e.raining = raining;
  return makeEvent(std::move(e));
}

std::vector<SimEventPtr> WeatherAuthority::tick(WeatherState& state, double elapsed) {
  std::vector<SimEventPtr> out;
  // A broken clock must not flip every land at once.
  if (!std::isfinite(elapsed) || elapsed < 0) return out;
  for (size_t i = 0; i < state._timers.size(); ++i) {
    const double left = state._timers[i] - elapsed;
    if (left > 0) {
      state._timers[i] = left;
    } else {
      // One turn per tick; the leftover time is not carried over.
      out.push_back(turn(state, static_cast<int>(i), !state._raining[i], std::nullopt));
    }
  }
  return out;
}

// Null means either an unknown land or no change of state; in the latter case a given duration
// still replaces the countdown.
SimEventPtr WeatherAuthority::setRain(WeatherState& state, std::string_view landId, bool raining,
                                      std::optional<double> seconds) {
  const int i = WeatherState::indexOf(landId);
  if (i < 0) return nullptr;
  // An infinite countdown would not run out, and NaN would turn the land on the next tick, so both
  // count as no duration given.
  if (seconds && !std::isfinite(*seconds)) seconds.reset();
  if (state._raining[static_cast<size_t>(i)] != raining) return turn(state, i, raining, seconds);
  if (seconds) state._timers[static_cast<size_t>(i)] = *seconds;
  return nullptr;
}

}  // namespace vorthune
