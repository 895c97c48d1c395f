/*
 * Holds the table of seasonal windows and decides whether one is running, using the replaceable
 * clock if set and the system clock otherwise.
 */
#include "sim/npcs/seasonal_events.h"

#include <array>
#include <chrono>

#include "core/civil_date.h"

namespace vorthune {

namespace {
const std::array<SeasonalEvent, 1> kEvents{{{"lantern_night", 10, 24, 11, 7}}};
}

bool SeasonalEvent::isActiveAt(codec::WireTime t) const {
  const int64_t ms = t.epochMs();
  // Division truncates toward zero, so times before 1970 need one day less: -1 ms gives day -1,
  // not day 0.
  const int64_t days = ms / 86'400'000 - (ms % 86'400'000 < 0 ? 1 : 0);
  int64_t y = 0, m = 0, d = 0;
  civil::civilFromDays(days, y, m, d);
  // Month and day become one comparable number: 3 November is 1103, inside 1024 to 1107.
  const int64_t key = m * 100 + d;
  return key >= startMonth * 100 + startDay && key <= endMonth * 100 + endDay;
}

const SeasonalEvent* SeasonalEvents::byId(const std::string& id) {
  for (const SeasonalEvent& e : kEvents)
    if (e.id == id) return &e;
  return nullptr;
}

bool SeasonalEvents::isActive(const std::string& id) {
  const SeasonalEvent* e = byId(id);
  return e && e->isActiveAt(now());
}

codec::WireTime SeasonalEvents::now() {
  if (_clock) return _clock();
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return codec::WireTime{us.count()};
}

}  // namespace vorthune
