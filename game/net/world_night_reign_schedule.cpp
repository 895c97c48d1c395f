/*
 * Passes each shop schedule call on to the matching `NightReignAuthority` function with the world
 * given at construction. It holds a reference and no state of its own, so the world must outlive
 * it.
 */
#include "net/world_night_reign_schedule.h"

#include "sim/quests/night_reign_authority.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

std::optional<std::string> WorldNightReignShopSchedule::shopPurchaseBlocker() const {
  return NightReignAuthority::shopPurchaseBlocker(_world);
}

std::optional<std::string> WorldNightReignShopSchedule::reserveShopStart() {
  return NightReignAuthority::reserveShopStart(_world);
}

void WorldNightReignShopSchedule::releaseShopReservation() { NightReignAuthority::releaseShopReservation(_world); }

void WorldNightReignShopSchedule::commitShopStart() { NightReignAuthority::commitShopStart(_world); }

}  // namespace vorthune
