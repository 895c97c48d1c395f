#pragma once
// The deepest floor of an instance with a boss: its up stair is sealed (not
// drawn) while the fight runs, and the boss's death opens the exit portal
// once, with one banner, in solo play from the dying monster and online from
// the world server's report.
#include <cstdint>
#include <functional>
#include <string>

#include "components/game/world/dungeon_instance.h"

namespace vorthune {

class MapLayer;

inline constexpr const char* kExitPortalOpenedBanner = "The exit portal has opened!";

class InstanceBossExit {
 public:
  struct Ports {
    std::function<DungeonInstanceService::InstancePtr()> current = [] { return DungeonInstanceService::current(); };
    std::function<bool(int64_t creatureId)> tryRevealOnKill = [](int64_t id) {
      return DungeonInstanceService::tryRevealExitOnBossKill(id);
    };
    std::function<bool()> revealExit = [] { return DungeonInstanceService::revealExitPortal(); };
    std::function<int64_t()> currentFloorId;
    // The shown map's "items" layer; null when no map is shown.
    std::function<MapLayer*()> itemsLayer;
    std::function<void(const std::string&)> banner;
    // Teleport pads, then stones, of a floor (pads show the exit portal).
    std::function<void(int64_t floorId)> syncPadsAndStones;
  };

  explicit InstanceBossExit(Ports ports) : _ports(std::move(ports)) {}

  // A monster died on the simulation authority.
  void onMonsterDeath(int64_t creatureId);
  // The world server reports the boss dead (co-op and online play).
  void onInstanceBossKilled();
  // While the fight runs, the sealed stair is not drawn on the deepest floor.
  void refreshBossFloorStairVisual();
  void restoreBossFloorStairVisual();
  void syncExitPortalIfOnDeepestFloor();

 private:
  void exitOpened();
  bool onDeepestFloor(const DungeonInstance& instance) const;
  Ports _ports;
};

}  // namespace vorthune
