#pragma once
// Doors: which way a door faces, who may toggle it, and when doors open on
// approach and close behind a player or on death. Static rules over the
// floor authority map; they return a DoorToggledEvent per changed door.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/game_ids.h"
#include "sim/protocol/event.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intent_movement.h"
#include "sim/obstacle_layer.h"
#include "core/tile_geometry.h"
#include "sim/travel_actor.h"

namespace vorthune {

enum class DoorKind { front, side };

// What the door rules need of the floor authority map.
class DoorAuthorityMap {
 public:
  virtual ~DoorAuthorityMap() = default;
  virtual int64_t doorGidAt(int64_t floorId, int64_t x, int64_t y) const = 0;  // 0: no door
  // The new gid, or none when there is no door there.
  virtual std::optional<int64_t> toggleDoor(int64_t floorId, int64_t x, int64_t y) = 0;
  virtual const ObstacleLayer* obstacleLayer(int64_t floorId) const = 0;
};

// The world model's monster push off a door that is about to close.
class DoorWorld {
 public:
  virtual ~DoorWorld() = default;
  virtual std::vector<SimEventPtr> pushMonstersOffDoorTile(int64_t floorId, int64_t doorX, int64_t doorY, int64_t refX,
                                                           int64_t refY) = 0;
};

struct DoorFacing {
  using IsDoorAt = std::function<bool(int64_t x, int64_t y)>;
  using IsOccupied = std::function<bool(int64_t x, int64_t y)>;

  static DoorKind kindAt(int64_t x, int64_t y, const IsDoorAt& isDoorAt, const ObstacleLayer* obstacles);
  static bool wallInDir(int64_t x, int64_t y, int64_t dx, int64_t dy, const IsDoorAt& isDoorAt,
                        const ObstacleLayer* obstacles);
  static std::array<TileXY, 2> approachTiles(int64_t x, int64_t y, DoorKind kind);
  static bool isFacing(int64_t doorX, int64_t doorY, DoorKind kind, int64_t x, int64_t y);
  static bool holdsOpen(int64_t doorX, int64_t doorY, const IsOccupied& isOccupied, DoorKind kind);
};

struct DoorAuthority {
  // Claimed by anyone or holding a pass-through mark.
  using IsOccupied = std::function<bool(int64_t floorId, int64_t x, int64_t y)>;
  using Events = std::vector<SimEventPtr>;

  static Events applyToggleDoor(const TravelActor* actor, DoorAuthorityMap& map, const ToggleDoorIntent& intent,
                                const IsOccupied& isOccupied);
  static Events applyApproachOpenDoor(const TravelActor* actor, DoorAuthorityMap& map, int64_t doorX, int64_t doorY,
                                      int64_t floorId, int64_t actorX, int64_t actorY);
  static Events applyAutoCloseOnPlayerStep(const TravelActor* actor, DoorAuthorityMap& map, int64_t floorId,
                                           int64_t fromX, int64_t fromY, const IsOccupied& isOccupied,
                                           DoorWorld& world, int64_t toX, int64_t toY);
  static Events applyAutoCloseOnPlayerDeath(const TravelActor* actor, DoorAuthorityMap& map, int64_t floorId,
                                            const IsOccupied& isOccupied, DoorWorld& world, int64_t x, int64_t y);

  static DoorKind kindOf(const DoorAuthorityMap& map, int64_t floorId, int64_t x, int64_t y);
};

}  // namespace vorthune
