/*
 * Turns a step onto a stair into travel, keeps the pads and warp stones of a floor in line with
 * its catalogue row, and brings a fallen hero home. The free functions decide from plain values,
 * and TravelFixtures gathers those values from TravelWorld and carries out the result through it.
 * Pads and stones are rebuilt whole by a sync, each kind behind its own SyncGuard so that two
 * rebuilds don't mix. The refresh methods compare against what the last sync recorded, so a floor
 * must be synced before they have something to compare.
 */
#include "components/game/world/travel_fixtures.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "components/game/map/map_layer.h"
#include "sim/client_runtime.h"
#include "sim/items/loot_authority.h"
#include "sim/protocol/intent_movement.h"

namespace vorthune {

// Gathers what the fight status rule needs to tell whether a stair leads into a zone without
// player fights. Without a tile test the answer is no. If the target floor has a stair at the
// arrival tile, that stair's own position goes along as a second tile; for an unknown floor only
// the plain destination is judged.
bool stairEntersNonPvp(const DungeonStair& stair, const DungeonFloor* targetFloor,
                       const FightStatusAuthority::NonPvpTileTest& isNonPvpTile) {
  if (!isNonPvpTile) return false;
  std::optional<int64_t> altX, altY;
  if (targetFloor) {
    if (const DungeonStair* arrival = targetFloor->stairAt(stair.toX, stair.toY)) {
      altX = arrival->x;
      altY = arrival->y;
    }
  }
  return FightStatusAuthority::stairEntersNonPvpZone(isNonPvpTile, stair.opensInstance.has_value(), altX, altY,
                                                     stair.toFloor, stair.toX, stair.toY);
}

// Gives the first undiscovered stone, in catalogue order, within one tile of the hero, diagonals
// included. A stone fills two tiles, its own and the one below, and either counts. For a stone at
// 10,20 a hero at 11,22 is two tiles from the top but one from the bottom, so it is found; at
// 11,23 it is not. The pointer points into the floor passed in and lives no longer than that row.
const TeleportStone* stoneToActivate(const DungeonFloor& floor, const std::vector<std::string>& discovered,
                                     TileXY at) {
  for (const TeleportStone& stone : floor.teleportStones) {
    if (std::find(discovered.begin(), discovered.end(), stone.id) != discovered.end()) continue;
    bool nearTop = items::LootAuthority::chebyshevTiles(at.x, at.y, stone.x, stone.y) <= 1;
    bool nearBottom = items::LootAuthority::chebyshevTiles(at.x, at.y, stone.x, stone.y + 1) <= 1;
    if (nearTop || nearBottom) return &stone;
  }
  return nullptr;
}

void markTeleportStoneTiles(const DungeonFloor& floor, MapLayer* items, MapLayer* obstacles) {
  for (const TeleportStone& stone : floor.teleportStones) {
    for (int64_t y : {stone.y, stone.y + 1}) {
      if (items && items->inBounds(stone.x, y)) items->writeAt(stone.x, y, 0);
      // Only a free tile gets the marker, so an obstacle the map already has keeps its value.
      // Running this again on the same floor changes nothing more.
      if (obstacles && obstacles->inBounds(stone.x, y) && obstacles->valueAt(stone.x, y) == 0) {
        obstacles->writeAt(stone.x, y, kStoneObstacleMarker);
      }
    }
  }
}

// Makes one plan for each teleport stair, in stair order and with the other stairs left out;
// padSyncBody counts on that order to pair plans with stairs.
std::vector<TeleportPadPlan> planTeleportPads(const DungeonFloor& floor,
                                              const std::function<double(const std::string&)>& cooldownFor,
                                              const std::optional<std::string>& currentInstanceClass) {
  std::vector<TeleportPadPlan> plans;
  for (const DungeonStair& stair : floor.stairs) {
    if (!stair.isTeleport()) continue;
    TeleportPadPlan plan;
    plan.tile = {stair.x, stair.y};
    // A class with 30 seconds of cooldown left gives a plan with no pad and its id in
    // cooldownClass; at 0 the pad shows again. The label class is set either way, so a hidden pad
    // can still carry its label.
    if (stair.opensInstance && cooldownFor && cooldownFor(*stair.opensInstance) > 0) {
      plan.showPad = false;
      plan.cooldownClass = stair.opensInstance;
    }
    plan.labelClass = stair.opensInstance ? stair.opensInstance : currentInstanceClass;
    plans.push_back(std::move(plan));
  }
  return plans;
}

// The order of the tests is the rule. A running change or a dead hero silences the step first. The
// fight status comes before the instance test, so with 5 seconds left a stair into a protected
// zone is refused even if it opens an instance.
StairStepAction decideStairStep(const DungeonStair& stair, const StairStepInputs& in) {
  if (in.floorChangeInFlight || in.characterDead) return StairStepAction::ignore;
  if (in.fightStatusRemainingSeconds > 0 && in.entersNonPvp) return StairStepAction::refusedByFightStatus;
  if (stair.opensInstance) return StairStepAction::enterInstance;
  // A remote simulation knows no floor this client cannot name.
  if (in.simConnected && !in.targetKnown && !in.isDungeonExit) return StairStepAction::ignore;
  return StairStepAction::travel;
}

// Runs one sync at a time. A call that comes during a run only sets a mark and completes at once,
// so its caller can't take completion to mean the sync is done. However many calls come in
// meanwhile, they lead to a single rerun.
engine::Future<void> SyncGuard::run(std::function<engine::Future<void>()> body,
                                    std::function<engine::Future<void>()> rerun) {
  if (_syncing) {
    _pending = true;
    co_return;
  }
  _syncing = true;
  // Cleared before the body starts, so a mark seen afterwards was made during this run.
  _pending = false;
  std::exception_ptr failure;
  try {
    co_await body();
  } catch (...) {
    // Kept rather than thrown on, because the guard still has to be released and a marked rerun
    // still has to happen. If both fail, the body's error is the one the caller sees.
    failure = std::current_exception();
  }
  // Released in every case, so a failed sync never blocks the next one.
  _syncing = false;
  if (_pending) {
    _pending = false;
    if (rerun) {
      try {
        // The guard is already free here, which lets the rerun call the public sync method again;
        // with it still held, that call would only set the mark and return.
        co_await rerun();
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
    }
  }
  if (failure) std::rethrow_exception(failure);
}

// ---------------------------------------------------------------- TravelFixtures

engine::Future<void> TravelFixtures::tryStairsAt(int64_t x, int64_t y) {
  if (_world.floorChangeInFlight()) co_return;
  if (_world.characterDead()) co_return;
  const DungeonFloor* floor = _world.floorById(_world.currentFloorId());
  if (!floor) co_return;
  const DungeonStair* found = floor->stairAt(x, y);
  if (!found) co_return;
  // A copy: the catalogue row may be replaced while the change runs.
  const DungeonStair stair = *found;

  StairStepInputs in;
  in.fightStatusRemainingSeconds = _world.fightStatusRemainingSeconds();
  // The zone lookup is made only while a fight status runs, since decideStairStep reads its answer
  // in no other case.
  if (in.fightStatusRemainingSeconds > 0) {
    in.entersNonPvp =
        stairEntersNonPvp(stair, _world.floorById(stair.toFloor),
                          [this](int64_t f, int64_t x, int64_t y) { return _world.isNonPvpTile(f, x, y); });
  }
  in.isDungeonExit = _world.isDungeonExitStair(stair);
  in.simConnected = _world.simConnected();
  // An instance's floors count as known through the instance service, even when they are not in
  // the floor catalogue.
  in.targetKnown = _world.isRegisteredFloor(stair.toFloor) || _world.instanceOwnsFloor(stair.toFloor);

  switch (decideStairStep(stair, in)) {
    case StairStepAction::ignore:
      co_return;
    case StairStepAction::refusedByFightStatus: _world.banner(kFightStatusZoneBanner); co_return;
    case StairStepAction::enterInstance: co_await _world.enterProceduralInstance(*stair.opensInstance); co_return;
    case StairStepAction::travel:
      break;
  }

  if (stair.isTeleport()) _world.playTeleportBurst();
  FloorTravel::Options options;
  options.fromDungeonExit = in.isDungeonExit;
  int64_t toFloor = stair.toFloor, toX = stair.toX, toY = stair.toY;
  if (stair.toHome) {
    RespawnDestination dest = home();
    toFloor = dest.floorId;
    toX = dest.x;
    toY = dest.y;
  } else {
    // Points at the local copy, which stays alive in this coroutine until the change below has
    // completed.
    options.viaStair = &stair;
  }
  co_await _world.changeFloor(toFloor, toX, toY, options);
  // The world may have gone while the change ran, so it is asked again before the arrival burst.
  if (stair.isTeleport() && _world.mountedInWorld()) _world.playTeleportBurst();
  // The exit is finished only when the hero really stands on the stair's floor; a change that
  // ended elsewhere leaves the instance alone. The id is migrated first because the current floor
  // may carry a newer number than the stair.
  if (in.isDungeonExit && _world.currentFloorId() == _world.migrateFloorId(stair.toFloor)) {
    co_await _world.finishDungeonExit();
  }
}

std::function<double(const std::string&)> TravelFixtures::cooldownFor() const {
  return [this](const std::string& classId) { return _world.cooldownRemainingFor(classId); };
}

RespawnDestination TravelFixtures::home() const { return RespawnDestinationAuthority::home(_world.storyFlags()); }

// The rerun after an overlapping call redoes the pads and then the stones, each through its own
// guard.
engine::Future<void> TravelFixtures::syncTeleportPads(int64_t floorId) {
  return _padGuard.run([this, floorId] { return padSyncBody(floorId); },
                       [this, floorId]() -> engine::Future<void> {
                         co_await syncTeleportPads(floorId);
                         co_await syncTeleportStones(floorId);
                       });
}

engine::Future<void> TravelFixtures::padSyncBody(int64_t floorId) {
  // Emptied together with the pads, so that an unknown floor leaves neither pads nor a stale
  // cooldown record behind.
  _cooldownPadClassIds.clear();
  _world.clearPads();
  const DungeonFloor* found = _world.floorById(floorId);
  if (!found) co_return;
  const DungeonFloor floor = *found;
  MapLayer* items = _world.itemsLayer();
  std::optional<std::string> instanceClass = _world.currentInstanceClass();
  std::vector<TeleportPadPlan> plans = planTeleportPads(floor, cooldownFor(), instanceClass);
  size_t next = 0;
  for (const DungeonStair& stair : floor.stairs) {
    if (!stair.isTeleport()) continue;
    // Plans exist for teleport stairs alone, so next moves only past the same isTeleport test that
    // planTeleportPads makes. Changing one filter without the other would pair stairs with the
    // wrong plans.
    const TeleportPadPlan& plan = plans[next++];
    if (plan.cooldownClass) _cooldownPadClassIds.insert(*plan.cooldownClass);
    // The map's own item on the stair tile is wiped even when the pad is hidden, so a cooling
    // portal shows neither.
    if (items && items->inBounds(stair.x, stair.y)) items->writeAt(stair.x, stair.y, 0);
    if (plan.showPad) _world.addPad(plan.tile);
    std::optional<std::string> label = _world.entryPortalCapacityLabel(stair);
    if (!label) continue;
    std::string classId = plan.labelClass.value_or("");
    std::optional<std::string> name = _world.dungeonClassName(classId);
    TravelPadLabel padLabel;
    padLabel.tile = plan.tile;
    padLabel.label = *label;
    // A class without a known name is titled by its id.
    padLabel.title = name.value_or(classId);
    padLabel.classId = classId;
    _world.addPadLabel(padLabel);
  }
}

engine::Future<void> TravelFixtures::syncTeleportStones(int64_t floorId) {
  return _stoneGuard.run([this, floorId] { return stoneSyncBody(floorId); },
                         [this, floorId] { return syncTeleportStones(floorId); });
}

engine::Future<void> TravelFixtures::stoneSyncBody(int64_t floorId) {
  _world.clearStonePads();
  _stonePads.clear();
  const DungeonFloor* found = _world.floorById(floorId);
  if (!found) co_return;
  const DungeonFloor floor = *found;
  // Done before the sprite test, so the stones block their tiles even if the sync then fails for
  // want of a sprite.
  markTeleportStoneTiles(floor, _world.itemsLayer(), _world.obstaclesLayer());
  if (floor.teleportStones.empty()) co_return;
  for (int64_t gid : {kStoneInactiveTopGid, kStoneInactiveBottomGid, kStoneActiveTopGid, kStoneActiveBottomGid}) {
    if (!_world.hasTileSprite(gid)) {
      throw std::runtime_error("teleport stone sprite " + std::to_string(gid) + " is missing from the tile sprites");
    }
  }
  std::vector<std::string> discovered = _world.discoveredStones();
  for (const TeleportStone& stone : floor.teleportStones) {
    TravelStonePad pad{{stone.x, stone.y},
                       std::find(discovered.begin(), discovered.end(), stone.id) != discovered.end()};
    // Recorded in the same order as the pads are added, since refreshTeleportStoneVisuals uses the
    // index here to address the pad there.
    _stonePads.push_back(pad);
    _world.addStonePad(pad);
  }
}

// Only asks: nothing is marked as discovered here. Until the hero's list of found stones contains
// this one, another call nearby sends the intent again. The pad lights up later, through
// refreshTeleportStoneVisuals.
void TravelFixtures::tryActivateNearbyTeleportStone(TileXY at) {
  if (_world.simInputBlocked()) return;
  const ClientRuntime* runtime = _world.runtime();
  if (!runtime) return;
  const DungeonFloor* floor = _world.floorById(_world.currentFloorId());
  if (!floor) return;
  std::vector<std::string> discovered = _world.discoveredStones();
  const TeleportStone* stone = stoneToActivate(*floor, discovered, at);
  if (!stone) return;
  auto intent = std::make_shared<ActivateTeleportStoneIntent>();
  intent->actorId = "local";
  intent->stoneId = stone->id;
  runtime->submitIntent(intent);
}

void TravelFixtures::refreshTeleportStoneVisuals() {
  const DungeonFloor* floor = _world.floorById(_world.currentFloorId());
  if (!floor) return;
  std::vector<std::string> discovered = _world.discoveredStones();
  for (size_t i = 0; i < _stonePads.size(); ++i) {
    TravelStonePad& pad = _stonePads[i];
    // Matched by tile, as the record keeps no stone id. A pad whose tile holds no stone in the
    // current row is left as it is.
    auto stone = std::find_if(floor->teleportStones.begin(), floor->teleportStones.end(),
                              [&](const TeleportStone& s) { return s.x == pad.tile.x && s.y == pad.tile.y; });
    if (stone == floor->teleportStones.end()) continue;
    bool active = std::find(discovered.begin(), discovered.end(), stone->id) != discovered.end();
    if (active == pad.active) continue;
    pad.active = active;
    _world.setStonePadActive(i, active);
  }
}

// Cheap enough to call often: it rebuilds only when the set of cooling classes differs from the
// one the last sync stored. A cooldown falling from 9 to 8 seconds changes nothing; reaching 0
// takes the class out of the set and brings the pad back. The instance class is left out because
// it affects labels alone.
engine::Future<void> TravelFixtures::refreshCooldownPads(int64_t floorId) {
  const DungeonFloor* floor = _world.floorById(floorId);
  if (!floor) return engine::Future<void>::value();
  std::set<std::string> cooling;
  for (const TeleportPadPlan& plan : planTeleportPads(*floor, cooldownFor(), std::nullopt))
    if (plan.cooldownClass) cooling.insert(*plan.cooldownClass);
  if (cooling == _cooldownPadClassIds) return engine::Future<void>::value();
  return syncTeleportPads(floorId);
}

void TravelFixtures::submitRespawnIntent() {
  const ClientRuntime* runtime = _world.runtime();
  if (!runtime) return;
  auto intent = std::make_shared<RespawnIntent>();
  std::optional<std::string> actor = _world.sessionActorId();
  // A session's actor id names the hero to the server; without one the local world knows the hero
  // as "local".
  intent->actorId = actor.value_or("local");
  runtime->submitIntent(intent);
}

engine::Future<void> TravelFixtures::respawnAtEntrance() {
  _world.stopHeldWalk();
  const RespawnDestination dest = home();
  if (_world.simConnected()) {
    // The simulation moves and revives the character; the client only asks.
    submitRespawnIntent();
    co_return;
  }
  // The hero must be on the home floor before being placed, as respawnAt takes a tile and no
  // floor. The placement is still needed if the hero fell on that very floor, where ensureOnFloor
  // returns without moving anyone. If the floor can't be reached the error leaves this method, and
  // no respawn is asked for.
  co_await ensureOnFloor(dest.floorId, dest.x, dest.y);
  _world.respawnAt(dest.x, dest.y);
  submitRespawnIntent();
  _world.publishSimTravel(dest.floorId, dest.x, dest.y);
}

// Loops until the current floor is the wanted one, since a change may complete without getting
// there or another may be under way. Waiting for someone else's change costs no try; only changes
// started here count. The test uses the migrated id, because an old number would never equal the
// current floor.
engine::Future<void> TravelFixtures::ensureOnFloor(int64_t floorId, int64_t x, int64_t y) {
  const int64_t wanted = _world.migrateFloorId(floorId);
  int tries = 0;
  while (_world.currentFloorId() != wanted) {
    engine::Future<void> pending = _world.pendingFloorChange();
    if (pending.valid() && !pending.isReady()) {
      auto copy = pending.then([] {});  // one waiter per future: wait on a copy
      try {
        co_await copy;
      } catch (...) {
        // That change's caller sees its error; this wait tests again.
      }
      continue;
    }
    if (tries == kEnsureOnFloorTries) {
      std::string line = "ensureOnFloor gave up: floor " + std::to_string(floorId) + " not reached after " +
                         std::to_string(kEnsureOnFloorTries) + " changes";
      _world.logLine(line);
      throw std::runtime_error(line);
    }
    ++tries;
    co_await _world.changeFloor(floorId, x, y, FloorTravel::Options{});
  }
}

}  // namespace vorthune
