#pragma once
// The Zorer Iziru's schedule as a coin purchase sees it: whether a call can
// be bought now, a reservation while the coins are spent, then the start
// 300 s on, or the reservation given back. The world's event schedule
// implements it; each implementation reads its own clock.
#include <optional>
#include <string>

namespace vorthune {

class NightReignShopSchedule {
 public:
  static constexpr int64_t kStartDelayMs = 300000;
  virtual ~NightReignShopSchedule() = default;
  // "night_reign_running", "night_reign_scheduled", "night_reign_purchase_pending", or none.
  virtual std::optional<std::string> shopPurchaseBlocker() const = 0;
  // The blocker asked again and, when there is none, the call reserved.
  virtual std::optional<std::string> reserveShopStart() = 0;
  virtual void releaseShopReservation() = 0;
  // Clears the reservation and schedules the start kStartDelayMs on.
  virtual void commitShopStart() = 0;
};

}  // namespace vorthune
