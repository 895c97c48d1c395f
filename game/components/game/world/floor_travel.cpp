#include "components/game/world/floor_travel.h"

#include <iostream>
#include <stdexcept>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "components/game/map/map_layer.h"
#include "imports/stairs.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

namespace {
std::string floorTravelErrorText(std::exception_ptr e) {
  try {
    if (e) std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
  }
  return "unknown error";
}
// What the floor left behind (and a closed dungeon's floors) held goes
// back once a change is done: the draws' kept sprite cells of its glows,
// then the pages the allocator keeps mapped after a free. Over a long road
// through many floors the game held every floor's peak.
void giveBackFreedMemory() {
  engine::gfx::Canvas::dropKeptSprites();
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

void FloorTravelWorld::logLine(const std::string& line) { std::cerr << line << '\n'; }

TileXY snapLandingTile(const MapLayer& obstacles, int64_t x, int64_t y) {
  auto walkable = [&](int64_t tx, int64_t ty) { return obstacles.inBounds(tx, ty) && obstacles.isWalkable(tx, ty); };
  TileXY start{x, y};
  // Orthogonal neighbours first, then diagonals; only the ring of radius 1.
  TileXY near = snapLanding(start, walkable, TileXY{INT64_MIN, INT64_MIN});
  if (near.x != INT64_MIN) return near;
  int64_t w = obstacles.width();
  for (int64_t ty = 0; ty < obstacles.height(); ++ty)
    for (int64_t tx = 0; tx < w; ++tx)
      if (walkable(tx, ty)) return {tx, ty};
  return start;
}

TileXY resolveTravelLanding(const DungeonFloor& floor, const MapLayer& obstacles, int64_t x, int64_t y,
                            const DungeonStair* stair) {
  if (stair) {
    x = stair->toX;
    y = stair->toY;
  }
  if (stair && !stair->isTeleport()) {
    const DungeonStair* arrivalStair = floor.stairAt(x, y);
    std::optional<std::string_view> destFacing;
    if (arrivalStair && arrivalStair->facing) destFacing = *arrivalStair->facing;
    std::optional<std::string_view> linkFacing;
    if (stair->facing) linkFacing = *stair->facing;
    StairFacing side = stairArrivalSide(stair->dir == "up", destFacing, linkFacing);
    auto free = [&](int64_t tx, int64_t ty) { return obstacles.inBounds(tx, ty) && obstacles.isWalkable(tx, ty); };
    return stairAdjacentLanding(free, x, y, side);
  }
  return snapLandingTile(obstacles, x, y);
}

void FloorTravel::placeCharacterAt(TileXY at, bool publish) {
  _world.placeCharacterAt(at.x, at.y);
  if (publish) _world.publishSimTravel(_floorId, at.x, at.y);
}

engine::Future<void> FloorTravel::changeFloor(int64_t requestedId, int64_t x, int64_t y, Options options) {
  // The frame's own copy: after every suspension it says whether `this`
  // (and the world it drives) still exists.
  const std::shared_ptr<bool> alive = _alive;
  // Requests queue behind the running change.
  while (_pending.valid()) {
    auto running = _pending.then([] {});  // one waiter per future: wait on a copy
    try {
      co_await running;
    } catch (...) {
      // Its caller sees its error; this request goes on.
    }
    if (!*alive) co_return;
  }
  if (_floorChangeInFlight) co_return;
  const DungeonFloor* found = _world.floorById(_world.migrateFloorId(requestedId));
  if (!found) co_return;
  DungeonFloor floor = *found;
  std::optional<DungeonStair> stair;
  if (options.viaStair) stair = *options.viaStair;
  if (options.publishSimTravel && _world.simSessionConnectedOrBound()) {
    _world.publishSimTravel(floor.id, x, y);
    co_return;
  }
  bool otherFloor = floor.id != _floorId;
  bool localAuthorityTravel = options.publishSimTravel && _world.isSimAuthority();
  // A walking stair is reported before the floor changes. The authority
  // reports the landing itself once its floor simulation is ready, so it
  // skips this first report: one travel, one intent.
  if (otherFloor && stair && !stair->isTeleport() && options.publishSimTravel && !localAuthorityTravel) {
    _world.publishSimTravel(floor.id, x, y);
  }
  if (!otherFloor) {
    const MapLayer* obstacles = _world.obstaclesLayer();
    TileXY landing = obstacles ? resolveTravelLanding(floor, *obstacles, x, y, stair ? &*stair : nullptr)
                               : TileXY{stair ? stair->toX : x, stair ? stair->toY : y};
    placeCharacterAt(landing, options.publishSimTravel);
    co_return;
  }
  _floorChangeInFlight = true;
  int64_t start = _world.nowMicros();
  _world.beginTravelVeil(floor.name);
  auto change = runFloorChange(floor, options, _floorId, start, x, y, stair);
  _pending = change;
  uint64_t serial = ++_pendingSerial;
  std::exception_ptr error;
  try {
    co_await change;
  } catch (...) {
    error = std::current_exception();
  }
  if (!*alive) co_return;
  if (serial == _pendingSerial) _pending = engine::Future<void>();
  if (error) std::rethrow_exception(error);
}

engine::Future<void> FloorTravel::runFloorChange(DungeonFloor floor, Options options, int64_t previousFloorId,
                                                 int64_t startMicros, int64_t x, int64_t y,
                                                 std::optional<DungeonStair> stair) {
  const std::shared_ptr<bool> alive = _alive;
  bool materialized = _world.isMaterialized(floor);
  bool localAuthorityTravel = options.publishSimTravel && _world.isSimAuthority();
  bool veilEnded = false;
  std::exception_ptr failure;
  try {
    _world.leaveFloor(previousFloorId);
    // One turn of the loop lets the veil show before the heavy work.
    if (!materialized) co_await _world.delayMicros(0);
    if (!*alive) co_return;
    co_await _world.loadFloor(floor);
    if (!*alive) co_return;
    const MapLayer* obstacles = _world.obstaclesLayer();
    TileXY landing = obstacles ? resolveTravelLanding(floor, *obstacles, x, y, stair ? &*stair : nullptr)
                               : TileXY{stair ? stair->toX : x, stair ? stair->toY : y};
    _floorId = floor.id;
    _world.enteredFloor(floor.id, landing);
    placeCharacterAt(landing, options.publishSimTravel && !_world.isSimAuthority());
    co_await endFloorTravelVeil(materialized, startMicros);
    if (!*alive) co_return;
    veilEnded = true;
    _presentation = deferFloorChangePresentation(floor, landing, localAuthorityTravel);
  } catch (...) {
    failure = std::current_exception();
  }
  // Torn down mid-change (the executor broke off a timer or load): nothing
  // is left to report to or to lower the veil on.
  if (!*alive) co_return;
  if (failure) {
    _world.logLine("changeFloor failed (" + std::to_string(previousFloorId) + " \u2192 " + std::to_string(floor.id) +
                   "): " + floorTravelErrorText(failure));
  }
  if (!veilEnded) {
    try {
      co_await endFloorTravelVeil(materialized, startMicros);
    } catch (...) {
      if (!*alive) co_return;
      // The veil must come down: clear the flag ourselves.
      _floorChangeInFlight = false;
    }
    if (!*alive) co_return;
  }
  if (options.fromDungeonExit || _world.shouldCompleteDungeonRun(previousFloorId)) {
    co_await _world.finishDungeonExit();
    if (!*alive) co_return;
  }
  giveBackFreedMemory();
}

engine::Future<void> FloorTravel::endFloorTravelVeil(bool materialized, int64_t startMicros) {
  const std::shared_ptr<bool> alive = _alive;
  if (!materialized) {
    int64_t left = kMinVeilMicros - (_world.nowMicros() - startMicros);
    if (left > 0) co_await _world.delayMicros(left);
  }
  if (!*alive) co_return;
  _world.endTravelVeil();
  _floorChangeInFlight = false;
}

engine::Future<void> FloorTravel::deferFloorChangePresentation(DungeonFloor floor, TileXY landing,
                                                               bool localAuthorityTravel) {
  const std::shared_ptr<bool> alive = _alive;
  try {
    co_await _world.presentFloor(floor, landing);
    if (!*alive) co_return;
    if (_world.isSimAuthority()) {
      co_await _world.ensureFloorSim(_floorId);
      if (!*alive) co_return;
      if (localAuthorityTravel) _world.publishSimTravel(_floorId, landing.x, landing.y);
      _world.reattachMonstersAfterTravel();
    }
    _world.persistSave();
  } catch (...) {
    if (!*alive) co_return;
    _world.logLine("deferFloorChangePresentation failed (" + std::to_string(floor.id) +
                   "): " + floorTravelErrorText(std::current_exception()));
  }
}

}  // namespace vorthune
