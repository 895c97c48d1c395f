#pragma once
// The ways the local character leaves a tile other than walking: stair and
// portal tiles, teleport (warp) stones and the respawn at home. It also keeps
// the shown floor's travel fixtures in step with the data: portal pads with
// their capacity labels, and the two-tile stone pads. Travel ends in the
// world's `changeFloor`, or, with a remote simulation, in an intent.
//
// The rules are pure functions; `TravelFixtures` is the thin wiring over the
// world it runs in (`TravelWorld`).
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

// A portal pad's label: the entrance's capacity text under its class name;
// the shown text follows the class's capacity as it changes.
struct TravelPadLabel {
  TileXY tile;
  std::string label;    // the entrance's capacity label text
  std::string title;    // the class name, or its id when unlisted
  std::string classId;  // the dungeon class whose capacity it shows
};
struct TravelStonePad {
  TileXY tile;  // the top tile; the pad covers it and the one below
  bool active = false;
};

// What the fixtures ask of the world they run in. The solo world answers for
// itself in every way the game runs (`SoloWorld::TravelSite`,
// solo_world_travel.cpp); a test answers with a recorder.
class TravelWorld {
 public:
  virtual ~TravelWorld() = default;

  // The floors: the catalogue's and the open instances'.
  virtual const DungeonFloor* floorById(int64_t id) const = 0;
  virtual int64_t migrateFloorId(int64_t id) const = 0;
  virtual bool isRegisteredFloor(int64_t id) const = 0;
  virtual bool instanceOwnsFloor(int64_t id) const = 0;
  virtual int64_t currentFloorId() const = 0;
  virtual bool floorChangeInFlight() const = 0;
  // The running floor change, or an invalid future.
  virtual engine::Future<void> pendingFloorChange() = 0;
  virtual engine::Future<void> changeFloor(int64_t floorId, int64_t x, int64_t y, FloorTravel::Options options) = 0;

  // The hero.
  virtual bool characterDead() const = 0;
  virtual double fightStatusRemainingSeconds() const = 0;
  virtual bool mountedInWorld() const = 0;
  virtual StoryFlags storyFlags() const = 0;
  virtual std::vector<std::string> discoveredStones() const = 0;
  virtual void stopHeldWalk() = 0;
  virtual void respawnAt(int64_t x, int64_t y) = 0;

  // Stairs, dungeon exits and the instances' entrances.
  virtual bool isNonPvpTile(int64_t floorId, int64_t x, int64_t y) const = 0;
  virtual engine::Future<void> enterProceduralInstance(const std::string& classId) = 0;
  virtual bool isDungeonExitStair(const DungeonStair& stair) const = 0;
  virtual engine::Future<void> finishDungeonExit() = 0;
  virtual double cooldownRemainingFor(const std::string& classId) const = 0;
  virtual std::string capacityLabelFor(const std::string& classId) const = 0;
  virtual std::optional<std::string> entryPortalCapacityLabel(const DungeonStair& stair) const = 0;
  virtual std::optional<std::string> currentInstanceClass() const = 0;
  virtual std::optional<std::string> dungeonClassName(const std::string& classId) const = 0;

  // The session: online the world server moves and revives the hero.
  virtual bool simConnected() const = 0;
  virtual bool simInputBlocked() const = 0;
  // The world's intent door; none sends nothing.
  virtual const ClientRuntime* runtime() const = 0;
  // The session's actor id; none before the session has one.
  virtual std::optional<std::string> sessionActorId() const = 0;
  virtual void publishSimTravel(int64_t floorId, int64_t x, int64_t y) = 0;

  // What the player sees and the log.
  virtual void playTeleportBurst() = 0;
  virtual void banner(const std::string& text) = 0;
  virtual void logLine(const std::string& line) = 0;
  virtual MapLayer* itemsLayer() const = 0;
  virtual MapLayer* obstaclesLayer() const = 0;
  virtual bool hasTileSprite(int64_t gid) const = 0;
  // Presentation of the fixtures (priority 30 labels, priority 1 stone pads).
  virtual void clearPads() = 0;
  virtual void addPad(TileXY tile) = 0;
  virtual void addPadLabel(const TravelPadLabel& label) = 0;
  virtual void clearStonePads() = 0;
  virtual void addStonePad(const TravelStonePad& pad) = 0;
  virtual void setStonePadActive(size_t index, bool active) = 0;
};

class TravelFixtures {
 public:
  static constexpr int kEnsureOnFloorTries = 3;

  // `world` outlives the fixtures.
  explicit TravelFixtures(TravelWorld& world) : _world(world) {}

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
  const std::vector<TravelStonePad>& stonePads() const { return _stonePads; }
  const SyncGuard& padGuard() const { return _padGuard; }
  const SyncGuard& stoneGuard() const { return _stoneGuard; }

 private:
  engine::Future<void> padSyncBody(int64_t floorId);
  engine::Future<void> stoneSyncBody(int64_t floorId);
  void submitRespawnIntent();
  std::function<double(const std::string&)> cooldownFor() const;

  TravelWorld& _world;
  std::set<std::string> _cooldownPadClassIds;
  std::vector<TravelStonePad> _stonePads;
  SyncGuard _padGuard;
  SyncGuard _stoneGuard;
};

}  // namespace vorthune
