#pragma once
// The one door of floor travel. The world shows one floor at a time; every
// move of the local character to another floor (and every relocation that
// arrives as travel on the shown floor) goes through `changeFloor`, which
// either only publishes the travel to a remote simulation or changes the
// floor here behind a travel veil, then rebuilds the new floor's
// presentation in a task of its own once the veil is gone.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "components/catalogs/dungeon_floors.h"
#include "platform/runtime/future.h"
#include "core/tile_geometry.h"

namespace vorthune {

class MapLayer;

// Where the landing falls on a layer: the start tile when walkable, else
// the first walkable orthogonal neighbour (N, W, E, S), else the first
// walkable diagonal (NW, NE, SW, SE), else the first walkable tile in
// row-major order, else the start tile.
TileXY snapLandingTile(const MapLayer& obstacles, int64_t x, int64_t y);
// With a walking stair: beside the arrival stair, on the side the stairs'
// facings give. Otherwise the snap above at the requested (or stair target) tile.
TileXY resolveTravelLanding(const DungeonFloor& floor, const MapLayer& obstacles, int64_t x, int64_t y,
                            const DungeonStair* stair);

// What a floor change needs of the world that hosts it. The world
// implements it over its managers; tests use a recording fake.
class FloorTravelWorld {
 public:
  virtual ~FloorTravelWorld() = default;
  virtual int64_t migrateFloorId(int64_t id) const { return DungeonFloors::migrateFloorId(id); }
  virtual const DungeonFloor* floorById(int64_t id) const { return DungeonFloors::byId(id); }
  // Connected to a world server, or bound to one (a connection was started
  // and has not failed or been closed).
  virtual bool simSessionConnectedOrBound() const = 0;
  virtual bool simSessionConnected() const { return simSessionConnectedOrBound(); }
  virtual bool isSimAuthority() const = 0;
  virtual void publishSimTravel(int64_t floorId, int64_t x, int64_t y) = 0;
  // The shown floor's "obstacles" layer; null before a map is shown.
  virtual const MapLayer* obstaclesLayer() const = 0;
  // Cancels the character's movement and sets its grid and world position.
  virtual void placeCharacterAt(int64_t x, int64_t y) = 0;
  virtual void beginTravelVeil(const std::string& floorName) = 0;
  virtual void endTravelVeil() = 0;
  virtual bool isMaterialized(const DungeonFloor& floor) const = 0;
  // Stops the character and leaves the old floor: loot stashed, spawner
  // queue emptied, monsters parked (on the authority), blood cleared,
  // remote proxies hidden.
  virtual void leaveFloor(int64_t previousFloorId) = 0;
  // Activates the floor's runtime and map (collision and live doors handed
  // to the local simulation where it runs here, interest reconciled).
  virtual engine::Future<void> loadFloor(const DungeonFloor& floor) = 0;
  // `floorId` has changed, the character about to land on `landing`: the
  // save, off-view effects, remote presence.
  virtual void enteredFloor(int64_t floorId, TileXY landing) = 0;
  // Presentation after the veil, up to the restored loot.
  virtual engine::Future<void> presentFloor(const DungeonFloor& floor, TileXY landing) = 0;
  // The floor's local simulation (authority only), then what follows it.
  virtual engine::Future<void> ensureFloorSim(int64_t floorId) = 0;
  virtual void reattachMonstersAfterTravel() {}
  virtual void persistSave() {}
  virtual bool shouldCompleteDungeonRun(int64_t /*previousFloorId*/) const { return false; }
  virtual engine::Future<void> finishDungeonExit() { return engine::Future<void>::value(); }
  virtual int64_t nowMicros() const = 0;
  virtual engine::Future<void> delayMicros(int64_t micros) = 0;
  // Diagnostics: one line per failure (the trace follows where there is one).
  virtual void logLine(const std::string& line);
};

class FloorTravel {
 public:
  static constexpr int64_t kMinVeilMicros = 450000;

  FloorTravel(FloorTravelWorld& world, int64_t floorId) : _world(world), _floorId(floorId) {}
  // A change still waiting (on the veil's timer, a floor load) when the
  // travel goes away resumes later, or is broken off by its executor: it
  // must then touch neither this object nor its world.
  ~FloorTravel() { *_alive = false; }
  FloorTravel(const FloorTravel&) = delete;
  FloorTravel& operator=(const FloorTravel&) = delete;

  struct Options {
    bool fromDungeonExit = false;
    bool publishSimTravel = true;
    const DungeonStair* viaStair = nullptr;
  };
  engine::Future<void> changeFloor(int64_t floorId, int64_t x, int64_t y, Options options);
  engine::Future<void> changeFloor(int64_t floorId, int64_t x, int64_t y) { return changeFloor(floorId, x, y, Options{}); }

  int64_t floorId() const { return _floorId; }
  // Set once by the world's load step.
  void setFloorId(int64_t id) { _floorId = id; }
  bool floorChangeInFlight() const { return _floorChangeInFlight; }
  bool hasPendingFloorChange() const { return _pending.valid(); }
  // The change running now, or an invalid future.
  const engine::Future<void>& pendingFloorChange() const { return _pending; }
  // The presentation task of the last change (for tests and teardown).
  const engine::Future<void>& lastPresentation() const { return _presentation; }

 private:
  engine::Future<void> runFloorChange(DungeonFloor floor, Options options, int64_t previousFloorId,
                                      int64_t startMicros, int64_t x, int64_t y,
                                      std::optional<DungeonStair> stair);
  engine::Future<void> endFloorTravelVeil(bool materialized, int64_t startMicros);
  engine::Future<void> deferFloorChangePresentation(DungeonFloor floor, TileXY landing, bool localAuthorityTravel);
  void placeCharacterAt(TileXY at, bool publish);

  FloorTravelWorld& _world;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  int64_t _floorId;
  bool _floorChangeInFlight = false;
  engine::Future<void> _pending;
  uint64_t _pendingSerial = 0;
  engine::Future<void> _presentation;
};

}  // namespace vorthune
