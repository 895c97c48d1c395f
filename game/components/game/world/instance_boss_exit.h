#pragma once
// The deepest floor of an instance with a boss: its up stair is sealed (not
// drawn) while the fight runs, and the boss's death opens the exit portal
// once, with one banner, in solo play from the dying monster and online from
// the world server's report.
#include <cstdint>
#include <string>

#include "components/game/world/dungeon_instance.h"

namespace vorthune {

class MapLayer;

inline constexpr const char* kExitPortalOpenedBanner = "The exit portal has opened!";

class InstanceBossExit {
 public:
  // What the exit asks of the world it opens in. The solo world answers in
  // every way the game runs (`SoloWorld::BossExitSite`,
  // solo_world_instances.cpp); which report opens it is the mode's, through
  // the two calls below.
  class World {
   public:
    virtual ~World() = default;
    // The instance played now (none outside one).
    virtual DungeonInstanceService::InstancePtr current() const = 0;
    // Reveals the exit when the creature was the boss; whether it opened now.
    virtual bool tryRevealOnKill(int64_t creatureId) = 0;
    // Reveals the exit; whether it opened now (false once it is open).
    virtual bool revealExit() = 0;
    virtual int64_t currentFloorId() const = 0;
    // The shown map's "items" layer; null when no map is shown.
    virtual MapLayer* itemsLayer() const = 0;
    virtual void banner(const std::string& text) = 0;
    // Teleport pads, then stones, of a floor (pads show the exit portal).
    virtual void syncPadsAndStones(int64_t floorId) = 0;
  };

  explicit InstanceBossExit(World& world) : _world(world) {}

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
  World& _world;
};

}  // namespace vorthune
