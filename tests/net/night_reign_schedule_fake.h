#pragma once
// The Zorer Iziru's schedule for the coin purchase tests: running, reserved
// or scheduled at a start time read from the test's clock.
#include <cstdint>
#include <optional>
#include <string>

#include "net/night_reign_shop_schedule.h"

namespace vorthune::test {

struct NightReignScheduleFake final : NightReignShopSchedule {
  const int64_t* clock = nullptr;  // none: starts at kStartDelayMs
  bool running = false, pending = false;
  std::optional<int64_t> startsAt;
  std::optional<std::string> shopPurchaseBlocker() const override {
    if (running) return "night_reign_running";
    if (startsAt) return "night_reign_scheduled";
    if (pending) return "night_reign_purchase_pending";
    return std::nullopt;
  }
  std::optional<std::string> reserveShopStart() override {
    if (auto b = shopPurchaseBlocker()) return b;
    pending = true;
    return std::nullopt;
  }
  void releaseShopReservation() override { pending = false; }
  void commitShopStart() override {
    pending = false;
    startsAt = (clock ? *clock : 0) + kStartDelayMs;
  }
};

}  // namespace vorthune::test
