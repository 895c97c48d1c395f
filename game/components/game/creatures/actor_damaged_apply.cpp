/*
 * Orders damage ahead of other events, names the attacker, and decides whether damage arms stun
 * protection and whether a move rejection counts. These are free functions without state; only
 * DeadRejectGuard remembers earlier calls, so it has to see rejections in time order.
 */
#include "components/game/creatures/actor_damaged_apply.h"

#include "sim/protocol/events.h"

namespace vorthune {

std::vector<SimEventPtr> entityDamageBeforeEntityKilled(const std::vector<SimEventPtr>& events) {
  bool any = false;
  for (const auto& e : events)
    if (e && e->kind() == SimEventKind::entityDamaged) {
      any = true;
      break;
    }
  if (!any) return events;
  std::vector<SimEventPtr> out;
  out.reserve(events.size());
  // Two passes keep the order inside each group: kill A, damage B, null, damage C becomes B, C,
  // kill A, null.
  for (const auto& e : events)
    if (e && e->kind() == SimEventKind::entityDamaged) out.push_back(e);
  for (const auto& e : events)
    if (!e || e->kind() != SimEventKind::entityDamaged) out.push_back(e);
  return out;
}

Creature* resolveActorDamageAttacker(const ActorDamagedEvent& e, const std::function<Creature*(int64_t)>& findMonster,
                                     const std::function<Creature*(const std::string&)>& findRemotePlayer,
                                     Creature* fallback) {
  // An id that finds no creature falls through to the next source instead of ending the search.
  if (e.sourceEntityId != 0 && findMonster)
    if (Creature* m = findMonster(e.sourceEntityId)) return m;
  if (e.sourceActorId && !e.sourceActorId->empty() && findRemotePlayer)
    if (Creature* p = findRemotePlayer(*e.sourceActorId)) return p;
  return fallback;
}

bool shouldApplyMmoStunProtection(const std::string& damagedActorId, const std::optional<std::string>& localActorId) {
  return !damagedActorId.empty() && localActorId && !localActorId->empty() && damagedActorId == *localActorId;
}

bool shouldApplyStunProtectionFromActorDamage(const ActorDamagedEvent& e,
                                              const std::optional<std::string>& localActorId) {
  if (!shouldApplyMmoStunProtection(e.actorId, localActorId)) return false;
  // A nonzero source entity rules protection out even if a source actor is also named.
  if (e.sourceEntityId != 0 || !e.sourceActorId || e.sourceActorId->empty()) return false;
  if (e.statusSeconds < 0.1 || !e.statusKind) return false;
  return *e.statusKind == "stun" || *e.statusKind == "confusion" || *e.statusKind == "freeze";
}

bool shouldApplyLocalMoveRejected(int64_t hp, int64_t rejectionFloorId, bool dying, int64_t currentFloorId,
                                  const std::string& reason) {
  if (rejectionFloorId != currentFloorId) return false;
  if (reason == "step_cooldown") return false;
  // A "dead" rejection is ignored while the character has at least 1 hp and is not dying;
  // DeadRejectGuard counts that same case.
  if (reason == "dead" && !dying && hp >= 1) return false;
  return true;
}

bool DeadRejectGuard::note(int64_t hp, bool dying, int64_t nowMicros, const std::string& reason) {
  // Any other reason breaks the run, so the counted rejections must be consecutive calls.
  if (reason != "dead" || dying || hp < 1) {
    reset();
    return false;
  }
  // The gap is measured from the previous rejection, not the first: calls at 0, 2.9 and 5.8 s
  // reach the threshold. A gap of exactly 3 s still counts.
  if (!_lastMicros || nowMicros - *_lastMicros > kWindowMicros) _count = 0;
  _lastMicros = nowMicros;
  if (++_count >= kThreshold) {
    reset();
    return true;
  }
  return false;
}

}  // namespace vorthune
