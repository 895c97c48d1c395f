#pragma once
// The decisions of the world's load step that do not need the engine: the
// boot stages, where the character starts and as whom, the floor used when
// the save names none that exists, and the chat greeting. The world's load
// step (SoloWorld) applies them to its managers.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/game/creatures/player_corpse.h"
#include "core/tile_geometry.h"

namespace vorthune {

class MapLayer;

// Where a character logs in, given where it was saved: a dead instance floor
// and the night-reign event floor send it home, and the arena's ring without
// a running match sends it to the heights' start.
struct LoginWorldPose {
  int64_t floorId = 0;
  int64_t gridX = 0;
  int64_t gridY = 0;
  friend bool operator==(const LoginWorldPose&, const LoginWorldPose&) = default;
};

inline constexpr int64_t kNightReignEventFloorId = 104;
inline constexpr LoginWorldPose kLoginHomePose{101, 101, 107};

// The arena's ring on its floor: 76 < x <= 108 and 86 < y <= 109.
bool insideArenaBounds(int64_t floorId, int64_t x, int64_t y);

LoginWorldPose resolveLoginWorldPose(bool liveInstanceFloor, int64_t floorId, int64_t x, int64_t y,
                                     bool hasActiveArenaMatch = false, LoginWorldPose home = kLoginHomePose);

// What the load step reads of the loaded save (nothing without one).
struct WorldSaveStart {
  int64_t floorId = 101;
  TileXY tile{101, 107};
  std::string name;
  int64_t spriteId = 45;
  int64_t experience = 0;
  bool hasActiveInstance = false;
};

struct WorldStartFloor {
  int64_t floorId = 0;
  // The character's tile when the save's position was replaced.
  std::optional<TileXY> tile;
  bool clearActiveInstance = false;
};

// The floors a start may be placed on: the world's catalogue (the world's
// own; tests hand a set).
class WorldFloorRegistry {
 public:
  virtual ~WorldFloorRegistry() = default;
  virtual bool isRegistered(int64_t floorId) const = 0;
  // An older save's floor id as the catalogue numbers it now.
  virtual int64_t migrate(int64_t floorId) const = 0;
  virtual int64_t cityFloorId() const = 0;
  // The first floor of the catalogue, none with an empty catalogue.
  virtual std::optional<int64_t> firstRegistered() const = 0;
};

// Start floor: the saved floor (migrated); the arena ring and the night-reign
// event floor go to floor 101, tile (101, 107); an unknown floor of -1000 or
// lower (a dead instance) starts in the city with the instance cleared; any
// other unknown floor is the city, else the first floor of the catalogue.
WorldStartFloor resolveWorldStartFloor(const std::optional<WorldSaveStart>& save, const WorldFloorRegistry& floors);

struct WorldStartCharacter {
  std::string name = "Hero";
  int64_t spriteId = 45;
  int64_t experience = 0;
  bool equipStartingKit = true;
  TileXY tile{101, 107};
  double worldX = 1616, worldY = 1712;
};
WorldStartCharacter resolveWorldStartCharacter(const std::optional<WorldSaveStart>& save,
                                               const WorldStartFloor& floor);

// The tile unchanged when walkable on `obstacles`, else the floor's start.
TileXY walkableStartTile(const MapLayer* obstacles, TileXY tile, TileXY floorStart);

std::string worldChatGreeting(bool simSessionConnected);

}  // namespace vorthune
