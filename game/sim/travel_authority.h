#pragma once
// Whether a travel request is valid and where the traveller lands: one tile
// on the same floor, or through the stair, teleport, portal or home link it
// stands on. Stateless; the world model answers the queries.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/protocol/intent_movement.h"
#include "sim/obstacle_layer.h"
#include "sim/respawn_destinations.h"
#include "core/tile_geometry.h"

namespace vorthune {

struct TravelResolution {
  int64_t floorId = 0;
  int64_t x = 0;
  int64_t y = 0;
  bool nonPvp = false;
  bool stairCooldown = false;  // a walked stair (not a teleport)
  friend bool operator==(const TravelResolution&, const TravelResolution&) = default;
};

// The fields of a stair link of the headless floor registry that travel reads.
struct TravelStairLink {
  int64_t x = 0, y = 0;
  std::string dir;  // "up" or "down"
  int64_t toFloor = 0, toX = 0, toY = 0;
  std::string kind = "stair";
  std::optional<std::string> opensInstance;
  std::optional<std::string> facing;
  bool toHome = false;
  bool isTeleport() const { return kind == "teleport"; }
};

struct TravelFloorEntry {
  int64_t id = 0;
  int64_t startX = 10, startY = 10;
  std::vector<TravelStairLink> stairs;
  const TravelStairLink* stairAt(int64_t x, int64_t y) const;
};

struct TravelGeneratedInstance {
  std::vector<int64_t> floorIds;  // entrance floor first
  TileXY entranceStart;           // where arrivals land on the first floor
  bool hasFloor(int64_t floorId) const;
};

struct TravelInstancePortal {
  int64_t cityFloorId = 0;
  int64_t cityX = 0;
  int64_t cityY = 0;
  std::string classId;
};

// The world model's answers for one travelling actor.
class TravelPorts {
 public:
  virtual ~TravelPorts() = default;
  virtual const std::string& actorId() const = 0;
  virtual int64_t actorFloorId() const = 0;
  virtual double actorWorldX() const = 0;
  virtual double actorWorldY() const = 0;
  int64_t actorTileX() const { return tileOfPixel(actorWorldX()); }
  int64_t actorTileY() const { return tileOfPixel(actorWorldY()); }

  virtual bool isNonPvpTile(int64_t floorId, int64_t x, int64_t y) const = 0;
  virtual std::optional<TravelStairLink> stairAt(int64_t floorId, int64_t x, int64_t y) const = 0;
  virtual std::vector<TravelStairLink> stairsOnFloor(int64_t floorId) const = 0;
  virtual const ObstacleLayer* obstacles(int64_t floorId) const = 0;
  virtual const TravelFloorEntry* registeredFloor(int64_t floorId) const = 0;
  virtual const TravelGeneratedInstance* generatedInstance() const = 0;
  virtual std::optional<TravelInstancePortal> activeInstancePortal() const = 0;
  virtual bool canWalkTile(int64_t floorId, int64_t x, int64_t y, const std::string& exceptActorId) const = 0;
  virtual RespawnDestination actorHome() const = 0;
  // 3 for story dungeons, else 0.
  virtual int64_t cityEntryOriginChebyshev(const std::string& classId) const = 0;
};

struct TravelAuthority {
  static std::optional<TravelResolution> validate(const TravelIntent& intent, const TravelPorts& ports);

  // The tile, else a neighbour (N, W, E, S, NW, NE, SW, SE), else the
  // fallback; each only when standable (always, without a layer).
  static std::optional<TileXY> snapWalkable(std::optional<TileXY> fallback, const ObstacleLayer* layer, int64_t x,
                                            int64_t y);
};

}  // namespace vorthune
