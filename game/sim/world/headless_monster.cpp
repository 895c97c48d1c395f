/*
 * Applies stuns and slows to a monster snapshot, derives its current speed, and copies its state
 * into an outgoing entity event. The two slows have separate timers and factors, and
 * effectiveSpeed combines whichever are running.
 */
#include "sim/world/headless_monster.h"

#include <algorithm>

#include "sim/combat/combat_math.h"
#include "sim/protocol/event_presence.h"
#include "core/tile_geometry.h"

namespace vorthune {

double HeadlessMonsterSnapshot::percentFor(DamageElement e) const { return resistances.percentFor(e); }

int64_t HeadlessMonsterSnapshot::weakenedDamage(int64_t damage) const {
  return combat_math::weakenedDamage(damage, weakenRemaining, weakenPercent);
}

double HeadlessMonsterSnapshot::applyIncomingStun(double seconds, bool confusion) {
  // A 4 second stun against 25 percent reduction leaves 3. At 100 percent nothing is left, and the
  // monster keeps its queued steps.
  const double cut = seconds * (100 - std::clamp(resistances.stunReductionPercent, 0.0, 100.0)) / 100;
  if (!(cut > 0)) return 0;
  stunRemainingSeconds = std::max(stunRemainingSeconds, cut);
  confusionLocked = confusion;
  clearChaseStepQueue();
  return stunRemainingSeconds;
}

void HeadlessMonsterSnapshot::applySlow(double seconds, double factor) {
  if (!alive || !(seconds > 0)) return;
  slowRemainingSeconds = std::max(slowRemainingSeconds, seconds);
  slowFactor = std::min(slowFactor, std::clamp(factor, 0.0, 1.0));
}

bool HeadlessMonsterSnapshot::applyShardIceSlow(double factor) {
  if (!alive) return false;
  // NaN is the only value unequal to itself; it becomes 1.0, which slows nothing.
  const double f = factor == factor ? std::clamp(factor, 0.0, 1.0) : 1.0;
  // A running factor of 0.5 turns away 0.7, while an equal or stronger slow restarts the 2
  // seconds.
  if (shardIceSlowSeconds > 0 && shardIceSlowFactor < f) return false;
  shardIceSlowFactor = f;
  shardIceSlowSeconds = 2;
  return true;
}

void HeadlessMonsterSnapshot::writeDisposition(MonsterDisposition& out) const {
  out.ownerActorId = disposition.ownerActorId;
  out.summonId = disposition.summonId;
  // A running talk timer overrides the lasting talk partner for the outgoing event only.
  out.talkNpcId = talkRemainingSeconds > 0 ? talkNpcId : disposition.talkNpcId;
}

double HeadlessMonsterSnapshot::effectiveSpeed() const {
  double s = speed;
  // Active slows multiply: speed 100 with factors 0.5 and 0.8 gives 40.
  if (slowRemainingSeconds > 0) s *= slowFactor;
  if (shardIceSlowSeconds > 0) s *= shardIceSlowFactor;
  return s;
}

void fillMonsterSnapshotBase(EntitySnapshotEvent& e, const HeadlessMonsterSnapshot& m) {
  e.entityId = m.entityId;
  e.floorId = m.floorId;
  e.worldX = m.worldX;
  e.worldY = m.worldY;
  e.hp = m.hp;
  e.maxHp = m.maxHp;
  e.alive = m.alive;
  e.spriteId = m.spriteId;
  e.name = m.name;
  m.writeDisposition(e.disposition);
}

}  // namespace vorthune
