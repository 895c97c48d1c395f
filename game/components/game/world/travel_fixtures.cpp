#include "components/game/world/travel_fixtures.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "components/game/map/map_layer.h"
#include "sim/client_runtime.h"
#include "sim/items/loot_authority.h"
#include "sim/protocol/intent_movement.h"

namespace vorthune {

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
      if (obstacles && obstacles->inBounds(stone.x, y) && obstacles->valueAt(stone.x, y) == 0) {
        obstacles->writeAt(stone.x, y, kStoneObstacleMarker);
      }
    }
  }
}

std::vector<TeleportPadPlan> planTeleportPads(const DungeonFloor& floor,
                                              const std::function<double(const std::string&)>& cooldownFor,
                                              const std::optional<std::string>& currentInstanceClass) {
  std::vector<TeleportPadPlan> plans;
  for (const DungeonStair& stair : floor.stairs) {
    if (!stair.isTeleport()) continue;
    TeleportPadPlan plan;
    plan.tile = {stair.x, stair.y};
    if (stair.opensInstance && cooldownFor && cooldownFor(*stair.opensInstance) > 0) {
      plan.showPad = false;
      plan.cooldownClass = stair.opensInstance;
    }
    plan.labelClass = stair.opensInstance ? stair.opensInstance : currentInstanceClass;
    plans.push_back(std::move(plan));
  }
  return plans;
}

StairStepAction decideStairStep(const DungeonStair& stair, const StairStepInputs& in) {
  if (in.floorChangeInFlight || in.characterDead) return StairStepAction::ignore;
  if (in.fightStatusRemainingSeconds > 0 && in.entersNonPvp) return StairStepAction::refusedByFightStatus;
  if (stair.opensInstance) return StairStepAction::enterInstance;
  // A remote simulation knows no floor this client cannot name.
  if (in.simConnected && !in.targetKnown && !in.isDungeonExit) return StairStepAction::ignore;
  return StairStepAction::travel;
}

engine::Future<void> SyncGuard::run(std::function<engine::Future<void>()> body,
                                    std::function<engine::Future<void>()> rerun) {
  if (_syncing) {
    _pending = true;
    co_return;
  }
  _syncing = true;
  _pending = false;
  std::exception_ptr failure;
  try {
    co_await body();
  } catch (...) {
    failure = std::current_exception();
  }
  // Released in every case, so a failed sync never blocks the next one.
  _syncing = false;
  if (_pending) {
    _pending = false;
    if (rerun) {
      try {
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
  if (_ports.floorChangeInFlight && _ports.floorChangeInFlight()) co_return;
  if (_ports.characterDead && _ports.characterDead()) co_return;
  const DungeonFloor* floor = _ports.floorById(_ports.currentFloorId());
  if (!floor) co_return;
  const DungeonStair* found = floor->stairAt(x, y);
  if (!found) co_return;
  // A copy: the catalogue row may be replaced while the change runs.
  const DungeonStair stair = *found;

  StairStepInputs in;
  in.fightStatusRemainingSeconds = _ports.fightStatusRemainingSeconds ? _ports.fightStatusRemainingSeconds() : 0;
  if (in.fightStatusRemainingSeconds > 0) {
    in.entersNonPvp = stairEntersNonPvp(stair, _ports.floorById(stair.toFloor), _ports.isNonPvpTile);
  }
  in.isDungeonExit = _ports.isDungeonExitStair && _ports.isDungeonExitStair(stair);
  in.simConnected = _ports.simConnected && _ports.simConnected();
  in.targetKnown = (_ports.isRegisteredFloor && _ports.isRegisteredFloor(stair.toFloor)) ||
                   (_ports.instanceOwnsFloor && _ports.instanceOwnsFloor(stair.toFloor));

  switch (decideStairStep(stair, in)) {
    case StairStepAction::ignore:
      co_return;
    case StairStepAction::refusedByFightStatus:
      if (_ports.banner) _ports.banner(kFightStatusZoneBanner);
      co_return;
    case StairStepAction::enterInstance:
      if (_ports.enterProceduralInstance) co_await _ports.enterProceduralInstance(*stair.opensInstance);
      co_return;
    case StairStepAction::travel:
      break;
  }

  if (stair.isTeleport() && _ports.playTeleportBurst) _ports.playTeleportBurst();
  FloorTravel::Options options;
  options.fromDungeonExit = in.isDungeonExit;
  int64_t toFloor = stair.toFloor, toX = stair.toX, toY = stair.toY;
  if (stair.toHome) {
    RespawnDestination dest = home();
    toFloor = dest.floorId;
    toX = dest.x;
    toY = dest.y;
  } else {
    options.viaStair = &stair;
  }
  co_await _ports.changeFloor(toFloor, toX, toY, options);
  if (stair.isTeleport() && _ports.mountedInWorld && _ports.mountedInWorld() && _ports.playTeleportBurst) {
    _ports.playTeleportBurst();
  }
  if (in.isDungeonExit && _ports.finishDungeonExit && _ports.currentFloorId() == _ports.migrateFloorId(stair.toFloor)) {
    co_await _ports.finishDungeonExit();
  }
}

RespawnDestination TravelFixtures::home() const {
  return RespawnDestinationAuthority::home(_ports.storyFlags ? _ports.storyFlags() : StoryFlags{});
}

engine::Future<void> TravelFixtures::syncTeleportPads(int64_t floorId) {
  return _padGuard.run([this, floorId] { return padSyncBody(floorId); },
                       [this, floorId]() -> engine::Future<void> {
                         co_await syncTeleportPads(floorId);
                         co_await syncTeleportStones(floorId);
                       });
}

engine::Future<void> TravelFixtures::padSyncBody(int64_t floorId) {
  _cooldownPadClassIds.clear();
  if (_ports.clearPads) _ports.clearPads();
  const DungeonFloor* found = _ports.floorById(floorId);
  if (!found) co_return;
  const DungeonFloor floor = *found;
  MapLayer* items = _ports.itemsLayer ? _ports.itemsLayer() : nullptr;
  std::optional<std::string> instanceClass = _ports.currentInstanceClass ? _ports.currentInstanceClass() : std::nullopt;
  std::vector<TeleportPadPlan> plans = planTeleportPads(floor, _ports.cooldownRemainingFor, instanceClass);
  size_t next = 0;
  for (const DungeonStair& stair : floor.stairs) {
    if (!stair.isTeleport()) continue;
    const TeleportPadPlan& plan = plans[next++];
    if (plan.cooldownClass) _cooldownPadClassIds.insert(*plan.cooldownClass);
    if (items && items->inBounds(stair.x, stair.y)) items->writeAt(stair.x, stair.y, 0);
    if (plan.showPad && _ports.addPad) _ports.addPad(plan.tile);
    std::optional<std::string> label =
        _ports.entryPortalCapacityLabel ? _ports.entryPortalCapacityLabel(stair) : std::nullopt;
    if (!label || !_ports.addPadLabel) continue;
    std::string classId = plan.labelClass.value_or("");
    std::optional<std::string> name = _ports.dungeonClassName ? _ports.dungeonClassName(classId) : std::nullopt;
    PadLabel padLabel;
    padLabel.tile = plan.tile;
    padLabel.label = *label;
    padLabel.title = name.value_or(classId);
    auto capacity = _ports.capacityLabelFor;
    padLabel.currentLabel = [capacity, classId] { return capacity ? capacity(classId) : std::string(); };
    _ports.addPadLabel(padLabel);
  }
}

engine::Future<void> TravelFixtures::syncTeleportStones(int64_t floorId) {
  return _stoneGuard.run([this, floorId] { return stoneSyncBody(floorId); },
                         [this, floorId] { return syncTeleportStones(floorId); });
}

engine::Future<void> TravelFixtures::stoneSyncBody(int64_t floorId) {
  if (_ports.clearStonePads) _ports.clearStonePads();
  _stonePads.clear();
  const DungeonFloor* found = _ports.floorById(floorId);
  if (!found) co_return;
  const DungeonFloor floor = *found;
  markTeleportStoneTiles(floor, _ports.itemsLayer ? _ports.itemsLayer() : nullptr,
                         _ports.obstaclesLayer ? _ports.obstaclesLayer() : nullptr);
  if (floor.teleportStones.empty()) co_return;
  for (int64_t gid : {kStoneInactiveTopGid, kStoneInactiveBottomGid, kStoneActiveTopGid, kStoneActiveBottomGid}) {
    if (!_ports.hasTileSprite || !_ports.hasTileSprite(gid)) {
      throw std::runtime_error("teleport stone sprite " + std::to_string(gid) + " is missing from the tile sprites");
    }
  }
  std::vector<std::string> discovered = _ports.discoveredStones ? _ports.discoveredStones() : std::vector<std::string>{};
  for (const TeleportStone& stone : floor.teleportStones) {
    StonePad pad{{stone.x, stone.y}, std::find(discovered.begin(), discovered.end(), stone.id) != discovered.end()};
    _stonePads.push_back(pad);
    if (_ports.addStonePad) _ports.addStonePad(pad);
  }
}

void TravelFixtures::tryActivateNearbyTeleportStone(TileXY at) {
  if (_ports.simInputBlocked && _ports.simInputBlocked()) return;
  if (!_ports.runtime) return;
  const DungeonFloor* floor = _ports.floorById(_ports.currentFloorId());
  if (!floor) return;
  std::vector<std::string> discovered = _ports.discoveredStones ? _ports.discoveredStones() : std::vector<std::string>{};
  const TeleportStone* stone = stoneToActivate(*floor, discovered, at);
  if (!stone) return;
  auto intent = std::make_shared<ActivateTeleportStoneIntent>();
  intent->actorId = "local";
  intent->stoneId = stone->id;
  _ports.runtime->submitIntent(intent);
}

void TravelFixtures::refreshTeleportStoneVisuals() {
  const DungeonFloor* floor = _ports.floorById(_ports.currentFloorId());
  if (!floor) return;
  std::vector<std::string> discovered = _ports.discoveredStones ? _ports.discoveredStones() : std::vector<std::string>{};
  for (size_t i = 0; i < _stonePads.size(); ++i) {
    StonePad& pad = _stonePads[i];
    auto stone = std::find_if(floor->teleportStones.begin(), floor->teleportStones.end(),
                              [&](const TeleportStone& s) { return s.x == pad.tile.x && s.y == pad.tile.y; });
    if (stone == floor->teleportStones.end()) continue;
    bool active = std::find(discovered.begin(), discovered.end(), stone->id) != discovered.end();
    if (active == pad.active) continue;
    pad.active = active;
    if (_ports.setStonePadActive) _ports.setStonePadActive(i, active);
  }
}

engine::Future<void> TravelFixtures::refreshCooldownPads(int64_t floorId) {
  const DungeonFloor* floor = _ports.floorById(floorId);
  if (!floor) return engine::Future<void>::value();
  std::set<std::string> cooling;
  for (const TeleportPadPlan& plan : planTeleportPads(*floor, _ports.cooldownRemainingFor, std::nullopt))
    if (plan.cooldownClass) cooling.insert(*plan.cooldownClass);
  if (cooling == _cooldownPadClassIds) return engine::Future<void>::value();
  return syncTeleportPads(floorId);
}

void TravelFixtures::submitRespawnIntent() {
  if (!_ports.runtime) return;
  auto intent = std::make_shared<RespawnIntent>();
  std::optional<std::string> actor = _ports.sessionActorId ? _ports.sessionActorId() : std::nullopt;
  intent->actorId = actor.value_or("local");
  _ports.runtime->submitIntent(intent);
}

engine::Future<void> TravelFixtures::respawnAtEntrance() {
  if (_ports.stopHeldWalk) _ports.stopHeldWalk();
  const RespawnDestination dest = home();
  if (_ports.simConnected && _ports.simConnected()) {
    // The simulation moves and revives the character; the client only asks.
    submitRespawnIntent();
    co_return;
  }
  co_await ensureOnFloor(dest.floorId, dest.x, dest.y);
  if (_ports.respawnAt) _ports.respawnAt(dest.x, dest.y);
  submitRespawnIntent();
  if (_ports.publishSimTravel) _ports.publishSimTravel(dest.floorId, dest.x, dest.y);
}

engine::Future<void> TravelFixtures::ensureOnFloor(int64_t floorId, int64_t x, int64_t y) {
  const int64_t wanted = _ports.migrateFloorId(floorId);
  int tries = 0;
  while (_ports.currentFloorId() != wanted) {
    engine::Future<void> pending = _ports.pendingFloorChange ? _ports.pendingFloorChange() : engine::Future<void>();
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
      if (_ports.logLine) _ports.logLine(line);
      throw std::runtime_error(line);
    }
    ++tries;
    co_await _ports.changeFloor(floorId, x, y, FloorTravel::Options{});
  }
}

}  // namespace vorthune
