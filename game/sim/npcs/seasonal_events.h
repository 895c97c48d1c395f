#pragma once
// Seasonal events: calendar windows, judged on the UTC date, during which
// seasonal content (NPCs, spawn nodes, trades) exists. Every seasonal test
// goes through `allows`; the clock can be replaced so a test or a server
// fixes the date.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/codec/wire_time.h"

namespace vorthune {

struct SeasonalEvent {
  std::string id;
  int64_t startMonth = 1, startDay = 1, endMonth = 12, endDay = 31;  // inclusive
  bool isActiveAt(codec::WireTime t) const;
};

class SeasonalEvents {
 public:
  using Clock = std::function<codec::WireTime()>;
  static const SeasonalEvent* byId(const std::string& id);
  // False for an id not in the table.
  static bool isActive(const std::string& id);
  // True when no event is named.
  static bool allows(const std::optional<std::string>& id) { return !id || isActive(*id); }
  static codec::WireTime now();
  // None: the system clock.
  static void setClock(Clock clock) { _clock = std::move(clock); }

 private:
  static inline Clock _clock;
};

}  // namespace vorthune
