#pragma once
// How a world model is built: its stores, catalogues, random seeds, the
// rule families built elsewhere and its clock. Every field has a neutral
// default, so a test or a host sets only what it needs.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "imports/dungeon_floors.h"
#include "sim/friend_teleport.h"

namespace vorthune {

class FloorAuthorityMap;
class FloorCollisionStore;
class LevelCurve;
class StoryDungeonCatalog;
class WalkSpeedCatalog;
class WorldNeighbours;

struct HeadlessWorldOptions {
  // None: a new store of this world's own. A world given the shared store
  // (HeadlessGameData) without a map uses the shared map with it.
  std::shared_ptr<FloorCollisionStore> collision;
  // None: the companion map of `collision`. A map without a linked store
  // is linked to `collision`, unless it is the shared one.
  std::shared_ptr<FloorAuthorityMap> authority;
  std::optional<std::vector<DungeonFloor>> staticFloorRegistry;
  // Tells story dungeons apart: their giver's reach, floors and price (none:
  // the shipped story activities).
  const StoryDungeonCatalog* storyCatalog = nullptr;
  // Level curve (none: the character progression's) and speed catalogue
  // (none: the item and spell balance tables').
  const LevelCurve* levelCurve = nullptr;
  const WalkSpeedCatalog* walkSpeedCatalog = nullptr;
  // Seeds for the two random sources; none (production): drawn from the
  // process's OS-seeded generator.
  std::optional<uint64_t> randomSeed;
  std::optional<uint64_t> combatRandomSeed;
  // The rule families built elsewhere (none: their neutral answers).
  WorldNeighbours* neighbours = nullptr;
  // UTC milliseconds for friend teleport requests and the cooldowns that
  // outlive a logout (none: the system clock).
  FriendTeleportRequests::Clock utcClock;
};

}  // namespace vorthune
