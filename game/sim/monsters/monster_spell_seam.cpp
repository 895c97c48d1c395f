/*
 * Supplies the plain answers used when no spell rules override them: cooldown counting for a
 * summon, a line test for hostile spells, and one shared neutral seam.
 */
#include "sim/monsters/monster_spell_seam.h"

#include <algorithm>

#include "sim/combat/projectile_los.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

MonsterSpellSeam::SummonLifecycle MonsterSpellSeam::tickSummonLifecycle(HeadlessDungeonState&,
                                                                        HeadlessMonsterSnapshot& summon, double dt) {
  // Without the summon rules the summon keeps its own clocks.
  summon.attackCooldown = std::max(0.0, summon.attackCooldown - dt);
  summon.rangedCooldown = std::max(0.0, summon.rangedCooldown - dt);
  summon.chaseReplanCooldown = std::max(0.0, summon.chaseReplanCooldown - dt);
  if (summon.stepCooldown > 0) {
    summon.stepCooldown -= dt;
    // Repeated subtraction leaves crumbs: 1.0 less ten steps of 0.1 ends near 1.4e-16, which would
    // hold the step open for another tick. Reaching exactly 0 also releases the step's start
    // position below.
    if (summon.stepCooldown <= 1e-9) summon.stepCooldown = 0;
    if (summon.stepCooldown == 0) {
      summon.stepFromWorldX.reset();
      summon.stepFromWorldY.reset();
    }
  }
  return {};
}

bool MonsterSpellSeam::hostileSpellLineClear(const HeadlessDungeonState& state, int64_t floorId, int64_t fromX,
                                             int64_t fromY, int64_t toX, int64_t toY) const {
  // The end tiles are asked separately, before the segment test is run.
  if (state.magicWallAt(floorId, fromX, fromY) || state.magicWallAt(floorId, toX, toY)) return false;
  return projectile_los::segmentClear(
      [&](int64_t x, int64_t y) { return state.blocksProjectileTile(floorId, x, y); }, fromX, fromY, toX, toY);
}

MonsterSpellSeam& MonsterSpellSeam::neutral() {
  static MonsterSpellSeam seam;
  return seam;
}

}  // namespace vorthune
