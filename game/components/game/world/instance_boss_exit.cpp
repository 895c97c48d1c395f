#include "components/game/world/instance_boss_exit.h"

#include "components/game/map/map_layer.h"
#include "core/game_ids.h"

namespace vorthune {

bool InstanceBossExit::onDeepestFloor(const DungeonInstance& instance) const {
  return _ports.currentFloorId && !instance.floorIds.empty() && _ports.currentFloorId() == instance.deepestFloorId();
}

void InstanceBossExit::exitOpened() {
  if (_ports.banner) _ports.banner(kExitPortalOpenedBanner);
  restoreBossFloorStairVisual();
  syncExitPortalIfOnDeepestFloor();
}

void InstanceBossExit::onMonsterDeath(int64_t creatureId) {
  if (_ports.tryRevealOnKill && _ports.tryRevealOnKill(creatureId)) exitOpened();
}

void InstanceBossExit::onInstanceBossKilled() {
  if (_ports.revealExit && _ports.revealExit()) exitOpened();
}

void InstanceBossExit::refreshBossFloorStairVisual() {
  auto instance = _ports.current ? _ports.current() : nullptr;
  if (!instance || !instance->bossFightStarted || !instance->sealedBossStair || !onDeepestFloor(*instance)) return;
  MapLayer* items = _ports.itemsLayer ? _ports.itemsLayer() : nullptr;
  if (items && items->inBounds(instance->sealedBossStair->x, instance->sealedBossStair->y)) {
    items->writeAt(instance->sealedBossStair->x, instance->sealedBossStair->y, 0);
  }
}

void InstanceBossExit::restoreBossFloorStairVisual() {
  auto instance = _ports.current ? _ports.current() : nullptr;
  if (!instance || instance->floors.empty() || !onDeepestFloor(*instance)) return;
  const auto& deepest = instance->floors.back();
  if (!deepest.stairUpX || !deepest.stairUpY) return;
  // Themes that show their stairs as pads get them rebuilt, never a stair tile.
  if (instance->classDef.tileTheme && *instance->classDef.tileTheme == "north_sea") {
    if (_ports.syncPadsAndStones) _ports.syncPadsAndStones(instance->deepestFloorId());
    return;
  }
  MapLayer* items = _ports.itemsLayer ? _ports.itemsLayer() : nullptr;
  if (items && items->inBounds(*deepest.stairUpX, *deepest.stairUpY)) {
    items->writeAt(*deepest.stairUpX, *deepest.stairUpY, stair_ids::kUpWest);
  }
}

void InstanceBossExit::syncExitPortalIfOnDeepestFloor() {
  auto instance = _ports.current ? _ports.current() : nullptr;
  if (!instance || !onDeepestFloor(*instance)) return;
  if (_ports.syncPadsAndStones) _ports.syncPadsAndStones(instance->deepestFloorId());
}

}  // namespace vorthune
