#pragma once
// The seasonal calendar held at one UTC date while this lives, then back on
// the system clock.
#include <string_view>

#include "core/codec/wire_time.h"
#include "sim/npcs/seasonal_events.h"

namespace vorthune::test {

struct PinnedCalendar {
  explicit PinnedCalendar(std::string_view utc) { at(utc); }
  ~PinnedCalendar() { SeasonalEvents::setClock(nullptr); }
  PinnedCalendar(const PinnedCalendar&) = delete;
  PinnedCalendar& operator=(const PinnedCalendar&) = delete;
  void at(std::string_view utc) {
    const codec::WireTime t = *codec::parseWireTime(utc);
    SeasonalEvents::setClock([t] { return t; });
  }
};

}  // namespace vorthune::test
