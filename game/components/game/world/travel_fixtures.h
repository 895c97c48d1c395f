#pragma once
// The ways the local character leaves a tile other than walking: stair and
// portal tiles, teleport (warp) stones and the respawn at home. It also keeps
// the shown floor's travel fixtures in step with the data: portal pads with
// their capacity labels, and the two-tile stone pads. Travel ends in the
// world's `changeFloor`, or, with a remote simulation, in an intent.
//
// The rules are pure functions; `TravelFixtures` is the thin wiring over the
// ports the world fills (tests fill them with recorders).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "components/game/world/floor_travel.h"
#include "components/catalogs/dungeon_floors.h"
#include "platform/runtime/future.h"
#include "sim/combat/combat_timers.h"
#include "sim/protocol/intent.h"
#include "sim/respawn_destinations.h"
#include "core/tile_geometry.h"

namespace vorthune {

class MapLayer;
class ClientRuntime;

inline constexpr const char* kFightStatusZoneBanner = "Cannot change zones while fight status is active.";

// Tile ids of the stone sprites in the map's tile sprite table.
inline constexpr int64_t kStoneInactiveTopGid = 4767;
inline constexpr int64_t kStoneInactiveBottomGid = 4804;
inline constexpr int64_t kStoneActiveTopGid = 4768;
inline constexpr int64_t kStoneActiveBottomGid = 4805;
// A blocking marker of the obstacles layer: a stone cannot be walked through.
inline constexpr int64_t kStoneObstacleMarker = -4;

// Whether taking the stair enters non-PvP ground: an instance portal never
// does; the target tile does when it is non-PvP; otherwise the arrival
// stair's own tile (when there is one elsewhere) decides. `targetFloor` is
// null for an unknown floor.
bool stairEntersNonPvp(const DungeonStair& stair, const DungeonFloor* targetFloor,
                       const FightStatusAuthority::NonPvpTileTest& isNonPvpTile);

// The first stone of the floor, in catalogue order, not yet discovered, with
// its top or bottom tile within Chebyshev distance 1 of `at`.
const TeleportStone* stoneToActivate(const DungeonFloor& floor, const std::vector<std::string>& discovered,
                                     TileXY at);

// Both tiles of every stone: the "items" layer is cleared there, and a free
// "obstacles" cell gets the blocking marker. Cells outside a layer are left.
void markTeleportStoneTiles(const DungeonFloor& floor, MapLayer* items, MapLayer* obstacles);

struct TeleportPadPlan {
  TileXY tile;
  bool showPad = true;                     // false while the entrance's class cools down
  std::optional<std::string> cooldownClass;
  std::optional<std::string> labelClass;   // the class whose capacity label shows
};
// One plan per "teleport" stair of the floor, in stair order.
std::vector<TeleportPadPlan> planTeleportPads(const DungeonFloor& floor,
                                              const std::function<double(const std::string&)>& cooldownFor,
                                              const std::optional<std::string>& currentInstanceClass);

struct StairStepInputs {
  bool floorChangeInFlight = false;
  bool characterDead = false;
  double fightStatusRemainingSeconds = 0;
  bool simConnected = false;
  bool isDungeonExit = false;
  // The target floor is in the catalogue or owned by an open instance.
  bool targetKnown = true;
  bool entersNonPvp = false;
};
enum class StairStepAction { ignore, refusedByFightStatus, enterInstance, travel };
// What a step on `stair` does (the entry level of an instance is checked by
// the caller, which shows its own banner).
StairStepAction decideStairStep(const DungeonStair& stair, const StairStepInputs& in);

// Collapses overlapping runs of one sync into one more run after the current
// one. `run` starts a run; `after` follows a run that was requested again.
class SyncGuard {
 public:
  bool syncing() const { return _syncing; }
  bool resyncPending() const { return _pending; }
  // Starts the run, or only notes the request while one runs. The returned
  // future ends after the run and any requested rerun; a failure is passed on.
  engine::Future<void> run(std::function<engine::Future<void>()> body, std::function<engine::Future<void>()> rerun);

 private:
  bool _syncing = false;
  bool _pending = false;
};

class TravelFixtures {
 public:
  static constexpr int kEnsureOnFloorTries = 3;

  struct PadLabel {
    TileXY tile;
    std::string label;   // the entrance's capacity label text
    std::string title;   // the class name, or its id when unlisted
    std::function<std::string()> currentLabel;
  };
  struct StonePad {
    TileXY tile;  // the top tile; the pad covers it and the one below
    bool active = false;
  };

  struct Ports {
    std::function<const DungeonFloor*(int64_t)> floorById = [](int64_t id) { return DungeonFloors::byId(id); };
    std::function<int64_t(int64_t)> migrateFloorId = [](int64_t id) { return DungeonFloors::migrateFloorId(id); };
    std::function<int64_t()> currentFloorId;
    std::function<bool()> floorChangeInFlight;
    // The running floor change, or an invalid future.
    std::function<engine::Future<void>()> pendingFloorChange;
    std::function<engine::Future<void>(int64_t, int64_t, int64_t, FloorTravel::Options)> changeFloor;

    std::function<bool()> characterDead;
    std::function<double()> fightStatusRemainingSeconds;
    std::function<bool()> mountedInWorld;
    std::function<StoryFlags()> storyFlags;
    std::function<std::vector<std::string>()> discoveredStones;
    std::function<void()> stopHeldWalk;
    std::function<void(int64_t, int64_t)> respawnAt;

    std::function<bool(int64_t, int64_t, int64_t)> isNonPvpTile;
    std::function<engine::Future<void>(const std::string&)> enterProceduralInstance;
    std::function<bool(const DungeonStair&)> isDungeonExitStair;
    std::function<engine::Future<void>()> finishDungeonExit;
    std::function<bool(int64_t)> isRegisteredFloor = [](int64_t id) { return DungeonFloors::isRegisteredFloor(id); };
    std::function<bool(int64_t)> instanceOwnsFloor;
    std::function<double(const std::string&)> cooldownRemainingFor;
    std::function<std::string(const std::string&)> capacityLabelFor;
    std::function<std::optional<std::string>(const DungeonStair&)> entryPortalCapacityLabel;
    std::function<std::optional<std::string>()> currentInstanceClass;
    std::function<std::optional<std::string>(const std::string&)> dungeonClassName;

    std::function<bool()> simConnected;
    std::function<bool()> simInputBlocked;
    // The world's intent door; none sends nothing.
    const ClientRuntime* runtime = nullptr;
    // The session's actor id; none before the session has one.
    std::function<std::optional<std::string>()> sessionActorId;
    std::function<void(int64_t, int64_t, int64_t)> publishSimTravel;

    std::function<void()> playTeleportBurst;
    std::function<void(const std::string&)> banner;
    std::function<void(const std::string&)> logLine;

    std::function<MapLayer*()> itemsLayer;
    std::function<MapLayer*()> obstaclesLayer;
    std::function<bool(int64_t gid)> hasTileSprite;
    // Presentation of the fixtures (priority 30 labels, priority 1 stone pads).
    std::function<void()> clearPads;
    std::function<void(TileXY)> addPad;
    std::function<void(const PadLabel&)> addPadLabel;
    std::function<void()> clearStonePads;
    std::function<void(const StonePad&)> addStonePad;
    std::function<void(size_t index, bool active)> setStonePadActive;
  };

  explicit TravelFixtures(Ports ports) : _ports(std::move(ports)) {}
  const Ports& ports() const { return _ports; }

  engine::Future<void> tryStairsAt(int64_t x, int64_t y);
  RespawnDestination home() const;
  engine::Future<void> syncTeleportPads(int64_t floorId);
  engine::Future<void> syncTeleportStones(int64_t floorId);
  void tryActivateNearbyTeleportStone(TileXY at);
  void refreshTeleportStoneVisuals();
  // Rebuilds the floor's pads when the classes of its entrances that cool
  // down are no longer the ones the pads were built with (a cooldown began
  // or ran out since); otherwise an already finished future.
  engine::Future<void> refreshCooldownPads(int64_t floorId);
  engine::Future<void> respawnAtEntrance();
  // Ends once the current floor is `floorId`; after `kEnsureOnFloorTries`
  // changes that did not get there it fails instead of trying for ever.
  engine::Future<void> ensureOnFloor(int64_t floorId, int64_t x, int64_t y);

  const std::set<std::string>& cooldownPadClassIds() const { return _cooldownPadClassIds; }
  const std::vector<StonePad>& stonePads() const { return _stonePads; }
  const SyncGuard& padGuard() const { return _padGuard; }
  const SyncGuard& stoneGuard() const { return _stoneGuard; }

 private:
  engine::Future<void> padSyncBody(int64_t floorId);
  engine::Future<void> stoneSyncBody(int64_t floorId);
  engine::Future<void> afterStair(DungeonStair stair, bool isExit, engine::Future<void> change);
  void submitRespawnIntent();

  Ports _ports;
  std::set<std::string> _cooldownPadClassIds;
  std::vector<StonePad> _stonePads;
  SyncGuard _padGuard;
  SyncGuard _stoneGuard;
};

}  // namespace vorthune
