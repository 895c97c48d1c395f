/*
 * Supplies what a ports object gets without a world model: box arithmetic, a floor walk filtered
 * by tile, freeze time and projectile answers. The freeze calls write to or read the live record
 * that the virtual monster() returns, so an unknown id leaves everything unchanged and tests as
 * not frozen.
 */
#include "sim/combat/combat_ports.h"

#include <algorithm>

#include "core/tile_geometry.h"

namespace vorthune {

ProcTileBox ProcTileBox::joined(const ProcTileBox& o) const {
  // An empty box must not reach the min/max below. The default box (0,0,-1,-1) joined with
  // (10,10,12,12) would otherwise stretch to (0,0,12,12) and take in tiles nobody asked for.
  if (empty()) return o;
  if (o.empty()) return *this;
  return {std::min(minX, o.minX), std::min(minY, o.minY), std::max(maxX, o.maxX), std::max(maxY, o.maxY)};
}

void CombatAuthorityPortsBase::forEachMonsterOnFloorIn(int64_t floorId, const ProcTileBox& box,
                                                      const MonsterVisit& visit) {
  if (box.empty()) return;
  forEachMonsterOnFloor(floorId, [&](HeadlessMonsterSnapshot& m) {
    if (box.contains(tileOfPixel(m.worldX), tileOfPixel(m.worldY))) visit(m);
  });
}

void CombatAuthorityPortsBase::applyMonsterFreeze(int64_t entityId, double seconds) {
  if (HeadlessMonsterSnapshot* m = monster(entityId)) m->freezeRemainingSeconds = seconds;
}

void CombatAuthorityPortsBase::clearMonsterFreeze(int64_t entityId) {
  if (HeadlessMonsterSnapshot* m = monster(entityId)) m->freezeRemainingSeconds = 0;
}

bool CombatAuthorityPortsBase::isMonsterFrozen(int64_t entityId) {
  const HeadlessMonsterSnapshot* m = monster(entityId);
  return m && m->freezeRemainingSeconds > 0;
}

bool CombatAuthorityPortsBase::magicWallAt(int64_t, int64_t, int64_t) { return false; }

bool CombatAuthorityPortsBase::projectileLineClear(int64_t, int64_t, int64_t, int64_t, int64_t) { return true; }

std::pair<int64_t, int64_t> CombatAuthorityPortsBase::projectileImpactTile(int64_t, int64_t, int64_t, int64_t x1,
                                                                           int64_t y1) {
  return {x1, y1};
}

}  // namespace vorthune
