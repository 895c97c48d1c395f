#include "sim/combat/combat_ports.h"

namespace vorthune {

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
