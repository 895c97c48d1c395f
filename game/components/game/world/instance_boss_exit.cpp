/*
 * Hides the up stair of an instance's deepest floor during the boss fight and brings it back when
 * the exit opens. Both death reports ask the world to reveal the exit, and only a true answer
 * leads on to the banner, the stair and the pads. Tiles and pads change only while the current
 * floor is the deepest one.
 */
#include "components/game/world/instance_boss_exit.h"

#include "components/game/map/map_layer.h"
#include "core/game_ids.h"

namespace vorthune {

bool InstanceBossExit::onDeepestFloor(const DungeonInstance& instance) const {
  return !instance.floorIds.empty() && _world.currentFloorId() == instance.deepestFloorId();
}

void InstanceBossExit::exitOpened() {
  _world.banner(kExitPortalOpenedBanner);
  restoreBossFloorStairVisual();
  syncExitPortalIfOnDeepestFloor();
}

void InstanceBossExit::onMonsterDeath(int64_t creatureId) {
  if (_world.tryRevealOnKill(creatureId)) exitOpened();
}

void InstanceBossExit::onInstanceBossKilled() {
  if (_world.revealExit()) exitOpened();
}

void InstanceBossExit::refreshBossFloorStairVisual() {
  auto instance = _world.current();
  if (!instance || !instance->bossFightStarted || !instance->sealedBossStair || !onDeepestFloor(*instance)) return;
  MapLayer* items = _world.itemsLayer();
  if (items && items->inBounds(instance->sealedBossStair->x, instance->sealedBossStair->y)) {
    // Overwrites the stair's item with 0; the restore below puts a stair id back.
    items->writeAt(instance->sealedBossStair->x, instance->sealedBossStair->y, 0);
  }
}

void InstanceBossExit::restoreBossFloorStairVisual() {
  auto instance = _world.current();
  // Floors are checked apart from the floor ids that onDeepestFloor tests, because back() on an
  // empty list is undefined.
  if (!instance || instance->floors.empty() || !onDeepestFloor(*instance)) return;
  const auto& deepest = instance->floors.back();
  // Without both coordinates there is no stair to restore.
  if (!deepest.stairUpX || !deepest.stairUpY) return;
  // Themes that show their stairs as pads get them rebuilt, never a stair tile.
  if (instance->classDef.tileTheme && *instance->classDef.tileTheme == "north_sea") {
    _world.syncPadsAndStones(instance->deepestFloorId());
    return;
  }
  MapLayer* items = _world.itemsLayer();
  if (items && items->inBounds(*deepest.stairUpX, *deepest.stairUpY)) {
    items->writeAt(*deepest.stairUpX, *deepest.stairUpY, stair_ids::kUpWest);
  }
}

void InstanceBossExit::syncExitPortalIfOnDeepestFloor() {
  auto instance = _world.current();
  if (!instance || !onDeepestFloor(*instance)) return;
  _world.syncPadsAndStones(instance->deepestFloorId());
}

}  // namespace vorthune
