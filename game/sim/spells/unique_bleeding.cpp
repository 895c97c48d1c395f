// The bleeding that unique weapons put on their targets: its start from a
// hit and its five ticks, one a second, in the step of effects over time.
#include <algorithm>

#include "sim/combat/combat_authority.h"
#include "sim/combat/combat_state.h"
#include "sim/spells/spell_ticks.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

// Time gathers in tickAccum and is spent in units of this length, so the damage rhythm does not
// depend on the length of a world step.
constexpr double kUniqueBleedTickSeconds = 1.0;

// A bleed runs while it owes damage, has time left and has ticks left. Both tick methods drop the
// entry as soon as one of the three fails.
bool ubRuns(const UniqueBleedingState& s) {
  return s.remainingDamage > 0 && s.remainingSeconds > 0 && s.ticksDelivered < UniqueBleedingState::kTicks;
}

// ceil(remaining / ticks left); 0 once nothing is owed.
int64_t ubNextTick(UniqueBleedingState& s) {
  // Rounding up puts the larger shares first and still adds up to the exact total: 12 damage over
  // five ticks gives 3, 3, 2, 2, 2. With 3 damage the shares are 1, 1, 1 and then 0, which does
  // not count as a tick. The caller must make sure a tick is left, or the division below is by
  // zero.
  if (s.remainingDamage <= 0) return 0;
  const int64_t left = UniqueBleedingState::kTicks - s.ticksDelivered;
  const int64_t d = (s.remainingDamage + left - 1) / left;
  s.remainingDamage -= d;
  s.ticksDelivered += 1;
  return d;
}

}  // namespace

bool DotAuthority::startUniqueWeaponBleedingActor(HeadlessDungeonState& state, const std::string& actorId,
                                                  int64_t damage, const std::string& sourceActorId) {
  const HeadlessActor* a = state.actorState(actorId);
  // An unknown or dead target, or damage below 1, starts nothing and leaves a running bleed as it
  // was.
  if (!a || a->hp < 1 || damage < 1) return false;
  // A target has one entry, whoever caused it: a later hit refreshes the stored state instead of
  // adding a second bleed beside it.
  if (!state.actorUniqueBleeds.find(actorId)) state.actorUniqueBleeds.set(actorId, UniqueBleedingState{});
  state.actorUniqueBleeds.find(actorId)->refresh(sourceActorId, damage);
  return true;
}

bool DotAuthority::startUniqueWeaponBleedingMonster(HeadlessDungeonState& state, int64_t entityId, int64_t damage,
                                                    const std::string& sourceActorId) {
  const HeadlessMonsterSnapshot* m = state.monster(entityId);
  if (!m || !m->alive || damage < 1) return false;
  if (!state.monsterUniqueBleeds.find(entityId)) state.monsterUniqueBleeds.set(entityId, UniqueBleedingState{});
  state.monsterUniqueBleeds.find(entityId)->refresh(sourceActorId, damage);
  return true;
}

void DotAuthority::_tickUniqueBleedingActor(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports,
                                            HeadlessActor& a, double dt, SimEvents& out) {
  UniqueBleedingState* s = state.actorUniqueBleeds.find(a.id);
  if (!s) return;
  // A finished bleed or a dead actor is cleared before any time is added, so no tick can come from
  // it.
  if (!ubRuns(*s) || a.hp <= 0) {
    state.actorUniqueBleeds.erase(a.id);
    return;
  }
  s->remainingSeconds -= dt;
  s->tickAccum += dt;
  const std::string actorId = a.id;
  // A long step may owe several ticks: with 0.3 gathered and a dt of 2.0, two ticks run and 0.3
  // stays for the next step. The time left is not tested in here, so ticks already due still land
  // when it has just run out.
  while (s->tickAccum >= kUniqueBleedTickSeconds) {
    // Checked again before every share, because an earlier tick of this loop may have killed the
    // actor or used up the last tick, and ubNextTick needs one left.
    if (s->ticksDelivered >= UniqueBleedingState::kTicks || a.hp < 1) break;
    s->tickAccum -= kUniqueBleedTickSeconds;
    const int64_t d = ubNextTick(*s);
    if (d < 1) continue;
    const std::optional<std::string> source = s->sourceActorId;
    // The share is already taken off the debt here, so a tick that is not allowed is lost, not
    // postponed.
    if (!_hostileActorTickAllowed(state, source.value_or(""), actorId)) continue;
    ActorHitOptions o;
    o.sourceActorId = source;
    const auto hit = ports.applyActorHit(actorId, _pvpDamageForActorSource(d, source, actorId, state), o);
    // The hit may have run rules that touched the maps: look the state up again.
    s = state.actorUniqueBleeds.find(actorId);
    if (!hit) {
      if (!s) return;
      continue;
    }
    SimEvents restore =
        CombatAuthority::applyOnHitResourceRestore(source.value_or(""), hit->damageDealt, &state, ports.combatState());
    out.insert(out.end(), restore.begin(), restore.end());
    // The entry may have gone during the hit; the event then reports 0 seconds left.
    out.push_back(actorTickEvent(actorId, *hit, source, "blood", "bleeding", s ? s->remainingSeconds : 0,
                                 std::nullopt));
    if (!s || a.hp < 1) break;
  }
  // Looked up once more because the restore above was handed the world too, and a pointer from
  // before it may be stale.
  s = state.actorUniqueBleeds.find(actorId);
  if (s && (!ubRuns(*s) || a.hp <= 0)) state.actorUniqueBleeds.erase(actorId);
}

void DotAuthority::_tickUniqueBleedingMonster(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports,
                                              HeadlessMonsterSnapshot& m, double dt, SimEvents& out) {
  const int64_t entityId = m.entityId;
  UniqueBleedingState* s = state.monsterUniqueBleeds.find(entityId);
  if (!s) return;
  if (!ubRuns(*s) || !m.alive || m.hp <= 0) {
    state.monsterUniqueBleeds.erase(entityId);
    return;
  }
  s->remainingSeconds -= dt;
  s->tickAccum += dt;
  while (s->tickAccum >= kUniqueBleedTickSeconds) {
    if (s->ticksDelivered >= UniqueBleedingState::kTicks || !m.alive || m.hp < 1) break;
    s->tickAccum -= kUniqueBleedTickSeconds;
    const int64_t d = ubNextTick(*s);
    if (d < 1) continue;
    const std::optional<std::string> source = s->sourceActorId;
    // Copied before the damage is applied, since the entry may be gone by the time the report is
    // written.
    const double seconds = s->remainingSeconds;
    const int64_t dealt = ports.applyMonsterDamage(entityId, d);
    // The hit is credited with what the monster really lost, not with the share that was asked
    // for.
    if (dealt > 0) ports.recordMonsterHit(entityId, source.value_or(""), dealt);
    s = state.monsterUniqueBleeds.find(entityId);
    // A tick that dealt nothing gives no restore and no report, but its share stays spent.
    if (dealt < 1) {
      if (!s) return;
      continue;
    }
    SimEvents restore =
        CombatAuthority::applyOnHitResourceRestore(source.value_or(""), dealt, &state, ports.combatState());
    out.insert(out.end(), restore.begin(), restore.end());
    monsterTickReport(out, m, dealt, "blood", "bleeding", seconds, std::nullopt, source);
    if (!s || !m.alive) break;
  }
  s = state.monsterUniqueBleeds.find(entityId);
  if (s && (!ubRuns(*s) || !m.alive || m.hp <= 0)) state.monsterUniqueBleeds.erase(entityId);
}

}  // namespace vorthune
