// Unique item effects on the primary hit itself: momentum stacks, deadeye,
// wand shot, execute, the kindle burn and the every-Nth controls
// (frostbite, shockwave).
#include <algorithm>
#include <cmath>

#include "sim/combat/combat_helpers.h"
#include "core/numbers.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/combat_math.h"
#include "sim/protocol/event_combat.h"

namespace vorthune {

using combat_detail::hookOr;

namespace {

// The burn's length and its tick count are separate constants. Their quotient is the interval,
// here 4 / 4 = 1 second, and the total damage is split over the ticks, so changing one of them
// alone alters the pace or the size of a tick.
constexpr double kKindleBurnSeconds = 4;
constexpr int64_t kKindleBurnTicks = 4;

const CombatUniqueRules* rulesOf(CombatWorldState* s) { return s ? s->uniques : nullptr; }

// A missing state becomes null rules. Callers that go on to use state do so after this result
// tested positive, so hookOr must not give a positive value for null rules.
double ruleFor(combat_detail::UniqueNumber rule, CombatWorldState* s, const HeadlessActor& a) {
  return hookOr(rulesOf(s), rule, a);
}

}  // namespace

// ---------------------------------------------------------------------------
// Hit bonuses

int64_t CombatAuthority::_applyMomentumBonus(const HeadlessActor& a, int64_t d, const UniqueProcTarget& target,
                                             CombatWorldState* state) {
  const double perStack = ruleFor(&CombatUniqueRules::momentumDamagePercentPerStack, state, a);
  // The negated comparison also sends a NaN rule value down the unchanged path.
  if (!(perStack > 0)) return d;
  const UniqueMomentumState* m = state->momentum.find(a.id);
  // An actor without an entry counts as zero stacks. At 5 percent per stack, 3 stacks pass 15 on
  // as the percentage.
  const int64_t stacks = m ? m->stacksFor(target.momentumKey()) : 0;
  return combat_math::scaledMaxVital(d, perStack * double(stacks));
}

int64_t CombatAuthority::_applyDeadeyeBonus(const HeadlessActor& a, int64_t d, const UniqueProcTarget& target,
                                            int64_t hp, int64_t maxHp, CombatWorldState* state) {
  const double p = ruleFor(&CombatUniqueRules::deadeyeDamagePercent, state, a);
  if (!(p > 0)) return d;
  // Either condition is enough, and both together still scale once. At maxHp 200, 180 hp qualifies
  // and 179 does not. The deadeye memory is read here but written elsewhere, so a caller must work
  // out the bonus before it records the target, or the target no longer counts as new.
  const bool healthy = maxHp > 0 && double(hp) >= 0.9 * double(maxHp);
  if (healthy || state->isNewDeadeyeTarget(a.id, target.key())) return combat_math::scaledMaxVital(d, p);
  return d;
}

int64_t CombatAuthority::_applyUniqueSpellHitBonuses(const HeadlessActor& a, int64_t d,
                                                     const UniqueProcTarget& target, int64_t hp, int64_t maxHp,
                                                     CombatWorldState* state) {
  // Deadeye scales what momentum returned, so the two percentages compound instead of adding up.
  return _applyDeadeyeBonus(a, _applyMomentumBonus(a, d, target, state), target, hp, maxHp, state);
}

int64_t CombatAuthority::_applyUniqueBasicHitBonuses(std::string_view kind, const HeadlessActor& a, int64_t d,
                                                     const UniqueProcTarget& target, int64_t hp, int64_t maxHp,
                                                     CombatWorldState* state) {
  // Each step scales the result of the one before. The damage is a whole number between steps, so
  // reordering them can change the final value.
  d = _applyMomentumBonus(a, d, target, state);
  if (kind == "wand") d = combat_math::scaledMaxVital(d, ruleFor(&CombatUniqueRules::wandShotDamagePercent, state, a));
  if (combat_math::isDistanceAttack(kind)) d = _applyDeadeyeBonus(a, d, target, hp, maxHp, state);
  const double ex = ruleFor(&CombatUniqueRules::executeDamagePercent, state, a);
  // Strictly below 30 percent: at maxHp 200, 59 hp qualifies and 60 does not. This hit's own
  // damage is not subtracted from hp first.
  if (ex > 0 && maxHp > 0 && double(hp) < 0.3 * double(maxHp)) d = combat_math::scaledMaxVital(d, ex);
  return d;
}

// ---------------------------------------------------------------------------
// Momentum

SimEventPtr CombatAuthority::momentumStatusEventFor(const std::string& actorId, const UniqueMomentumState* m,
                                                    double perStack) {
  MomentumStatusEvent e;
  e.actorId = actorId;
  e.stacks = m ? m->stacks : 0;
  e.damagePercent = double(e.stacks) * perStack;
  // The stack test also guards m, since a null m gives zero stacks. The lower bound of 0 covers a
  // state whose last hit is older than the reset time.
  e.remainingSeconds =
      e.stacks >= 1 ? std::max(UniqueMomentumState::kResetSeconds - m->secondsSinceHit, 0.0) : 0.0;
  return makeEvent(std::move(e));
}

// The flag tells whether the stacks stand at kMaxStacks after this hit; the event is null when
// there is nothing to report.
std::pair<bool, SimEventPtr> CombatAuthority::_registerUniqueMomentumHit(const HeadlessActor& a, bool spellHit,
                                                                        const UniqueProcTarget& target,
                                                                        CombatWorldState* state) {
  if (!state) return {false, nullptr};
  const double perStack = hookOr(state->uniques, &CombatUniqueRules::momentumDamagePercentPerStack, a);
  if (!(perStack > 0)) {
    // The ability is gone: report the lost stacks once.
    if (state->momentum.empty()) return {false, nullptr};
    // The stacks must be read before the erase, which ends the entry m points to. The event is
    // then built from a null state and so reports zero stacks.
    const UniqueMomentumState* m = state->momentum.find(a.id);
    const bool held = m && m->stacks > 0;
    state->momentum.erase(a.id);
    return {false, held ? momentumStatusEventFor(a.id, nullptr, 0) : nullptr};
  }
  UniqueMomentumState& m = state->momentum.putIfAbsent(a.id, {});
  const std::string key = target.momentumKey();
  int64_t stacks = 0;
  if (spellHit) {
    // An empty result means the spell hit was not counted, so it gives neither the flag nor an
    // event. Basic hits have no such case.
    const auto s = m.registerSpellHit(key);
    if (!s) return {false, nullptr};
    stacks = *s;
  } else {
    stacks = m.registerHit(key);
  }
  return {stacks >= UniqueMomentumState::kMaxStacks, momentumStatusEventFor(a.id, &m, perStack)};
}

// ---------------------------------------------------------------------------
// Deadeye memory, kindle, frostbite, shockwave

void CombatAuthority::_rememberDeadeyeSpellTarget(const HeadlessActor& a, const UniqueProcTarget& target,
                                                  CombatWorldState* state) {
  if (!(ruleFor(&CombatUniqueRules::deadeyeDamagePercent, state, a) > 0)) return;
  // A spell fills an empty memory but does not replace a stored target; a distance basic attack
  // overwrites it in _applyUniqueAccessoryOnBasicHit.
  if (!state->deadeyeTargets.find(a.id)) state->deadeyeTargets.set(a.id, target.key());
}

bool CombatAuthority::_applyUniqueAccessoryOnBasicHit(std::string_view kind, const HeadlessActor& a, int64_t dealt,
                                                      const UniqueProcTarget& target,
                                                      CombatAuthorityPortsBase& ports, HeadlessDungeonState* world) {
  CombatWorldState* state = ports.combatState();
  if (!state) return false;
  // Done ahead of the kindle steps, as their early returns would otherwise skip it.
  if (combat_math::isDistanceAttack(kind) && ruleFor(&CombatUniqueRules::deadeyeDamagePercent, state, a) > 0) {
    state->deadeyeTargets.set(a.id, target.key());
  }
  const int64_t n = int64_t(hookOr(state->uniques, &CombatUniqueRules::kindleEveryHits, a));
  // The proc is taken before damage and target are checked. One that finds nothing to burn returns
  // false and is not handed back.
  if (!_countProcHit(world, state, a, "kindle", n)) return false;
  const int64_t total =
      roundHalfAway(double(dealt) * hookOr(state->uniques, &CombatUniqueRules::kindleBurnPercent, a) / 100);
  if (total <= 0) return false;
  // With 50 dealt at 30 percent the total is 15, and 15 / 4 = 3.75 rounds to 4 a tick, 16 in all.
  // A total of 1 would round to 0 and is raised to 1 a tick.
  const int64_t perTick = std::max<int64_t>(1, roundHalfAway(double(total) / double(kKindleBurnTicks)));
  const double interval = kKindleBurnSeconds / double(kKindleBurnTicks);
  if (target.monsterEntityId) {
    HeadlessMonsterSnapshot* m = ports.monster(*target.monsterEntityId);
    if (!m || !m->alive || m->hp <= 0) return false;
    startBurningMonster(*m, perTick, a.id, kKindleBurnTicks, kKindleBurnSeconds, interval);
    return true;
  }
  // A target without a monster id must carry an actor id, which is dereferenced here without a
  // test.
  HeadlessActor* v = world ? world->actorState(*target.actorId) : nullptr;
  if (!v || v->hp <= 0) return false;
  startBurningActor(*v, perTick, a.id, kKindleBurnTicks, kKindleBurnSeconds, interval);
  return true;
}

// Returns the control to report for the primary target, as a name and seconds, or nullopt and 0.
// Frostbite and shockwave are counted under separate names, so one hit can trigger both.
std::pair<std::optional<std::string>, double> CombatAuthority::_applyUniqueControlOnBasicHit(
    std::string_view kind, const HeadlessActor& a, int64_t floorId, CombatAuthorityPortsBase& ports,
    const UniqueProcTarget& target, HeadlessDungeonState* world) {
  std::pair<std::optional<std::string>, double> status{std::nullopt, 0};
  CombatWorldState* state = ports.combatState();
  const CombatUniqueRules* u = rulesOf(state);
  if (!u) return status;
  if (const auto frost = u->frostbite(a); frost && _countProcHit(world, state, a, "frostbite", frost->everyHits)) {
    if (target.actorId) {
      HeadlessActor* v = world ? world->actorState(*target.actorId) : nullptr;
      // An actor's freeze is reported with the seconds the world returns, and not at all for 0.
      // The monster branch reports the rule's own seconds.
      const double applied = v && v->hp > 0 ? world->applyIncomingFreezeToActor(v->id, frost->seconds) : 0;
      if (applied > 0) status = {"freeze", applied};
    } else if (HeadlessMonsterSnapshot* m = ports.monster(*target.monsterEntityId); m && m->alive && m->hp > 0) {
      ports.applyMonsterFreeze(m->entityId, frost->seconds);
      status = {"freeze", frost->seconds};
    }
  }
  const auto shock = kind.starts_with("melee") ? u->shockwave(a) : std::nullopt;
  if (!shock || !_countProcHit(world, state, a, "shockwave", shock->everyHits)) return status;
  UniqueProcPool pool(world, ports, a, floorId);
  pool.reach(ProcTileBox::around(a.tileX(), a.tileY(), 1));
  // Adds the target's own tile, which may lie outside the ring of one tile around the attacker.
  pool.reach(ProcTileBox::around(target.tileX, target.tileY, 0));
  for (const UniqueProcTarget& c : pool.get()) {
    const bool primary = c.sameAs(target);
    // Drops bystanders who came in through the target's tile. With the attacker at (10,10) and the
    // target at (12,10), others on that tile are 2 away and are skipped, while the target itself
    // is exempt.
    if (!primary && std::max(std::llabs(c.tileX - a.tileX()), std::llabs(c.tileY - a.tileY())) > 1) continue;
    double value = 0;
    if (c.actorId) {
      HeadlessActor* v = world ? world->actorState(*c.actorId) : nullptr;
      if (v && world->applyIncomingStunToActor(v->id, shock->seconds, false, true)) value = v->stunnedSeconds;
    } else if (HeadlessMonsterSnapshot* m = ports.monster(*c.monsterEntityId); m && m->alive) {
      value = m->applyIncomingStun(shock->seconds);
    }
    // A freeze set above keeps its place in the result, although the stun has been applied as
    // well.
    if (primary && value > 0 && !status.first) status = {"stun", value};
  }
  return status;
}

}  // namespace vorthune
