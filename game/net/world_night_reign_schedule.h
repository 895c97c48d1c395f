#pragma once
// The Zorer Iziru schedule of one world as a coin purchase sees it: the
// world's own event state and clock.
#include "net/night_reign_shop_schedule.h"

namespace vorthune {

class HeadlessDungeonState;

class WorldNightReignShopSchedule final : public NightReignShopSchedule {
 public:
  explicit WorldNightReignShopSchedule(HeadlessDungeonState& world) : _world(world) {}
  std::optional<std::string> shopPurchaseBlocker() const override;
  std::optional<std::string> reserveShopStart() override;
  void releaseShopReservation() override;
  void commitShopStart() override;

 private:
  HeadlessDungeonState& _world;
};

}  // namespace vorthune
