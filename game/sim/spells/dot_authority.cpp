// The periodic effects tick: crowd-control timers, bleeding and burning on
// players and monsters, the proc states, then the final traps. Ticks are counted with
// accumulators that keep the remainder, so one long step can hold several.
#include <algorithm>
#include <cmath>

#include "core/spell_ids.h"
#include "imports/spell_balance.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/combat_math.h"
#include "sim/combat/combat_state.h"
#include "sim/monsters/monster_special_spells.h"
#include "sim/progression/character_progress.h"
#include "sim/spells/final_trap.h"
#include "sim/spells/scorching_earth.h"
#include "sim/spells/spell_ticks.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace dot_detail {

// Five ticks two seconds apart need ten seconds of bleeding; a shorter one ends with part of its
// damage undelivered.
constexpr double kBleedTickSeconds = 2.0;
constexpr int64_t kBleedTicks = 5;
constexpr int64_t kBurnSpellId = 9014;

// The lower bound makes a timer that ran out land on exactly 0, which the comparisons with 0 below
// rely on.
double clampTimer(double v) { return std::clamp(v, 0.0, 9999.0); }

void countDown(double& timer, double dt) {
  if (timer > 0) timer = clampTimer(timer - dt);
}
// The factor goes back to 1.0, no slowing, only in the step in which the timer reaches 0. A timer
// that is not running leaves the factor as it is.
void countDownSlow(double& timer, double& factor, double dt) {
  if (!(timer > 0)) return;
  timer = clampTimer(timer - dt);
  if (timer == 0) factor = 1.0;
}
// Weakening is a percentage, so its neutral value is 0 and not 1.0 as for a slowing factor.
void countDownWeaken(double& timer, double& percent, double dt) {
  if (!(timer > 0)) return;
  timer -= dt;
  if (timer <= 0) timer = percent = 0;
}

// A timer that ran out, or whose bearer is gone, starts over from nothing.
void clearBleeding(BleedingTimer& t) { t = BleedingTimer{}; }
void clearBurning(BurningTimer& t) { t = BurningTimer{}; }

// A new wound adds to the owed damage and starts the ticks afresh.
void startBleeding(BleedingTimer& t, int64_t total, const std::string& sourceActorId, double seconds) {
  // With 12 damage still owed, a new wound of 20 makes 32, spread over five new ticks. The tick
  // accumulator is kept, so the next tick comes in the old rhythm. The whole sum, old part
  // included, is credited to the newest source.
  t.remainingDamage += total;
  t.remainingSeconds = seconds;
  t.ticksDelivered = 0;
  t.sourceActorId = sourceActorId;
}

// ceil(owed / ticks left); the owed damage shrinks by it.
int64_t nextBleedTick(int64_t& owed, int64_t& delivered) {
  int64_t d = 0;
  // Rounding up places the larger ticks first and leaves nothing over: 11 owed gives 3, 2, 2, 2,
  // 2. The caller must make sure that fewer than five ticks were delivered, or the divisor would
  // be zero.
  if (owed > 0) d = (owed + (kBleedTicks - delivered) - 1) / (kBleedTicks - delivered);
  owed = std::max<int64_t>(0, owed - d);
  delivered += 1;
  return d;
}

// Holds what one run of tickAll shares: the world, the combat ports and the event list. The
// members are references, so a Ticker must not outlive them, and its methods append to the list in
// the order in which things happen.
struct Ticker {
  HeadlessDungeonState& state;
  CombatAuthorityPortsBase& ports;
  SimEvents& out;

  // Gives the source its on-hit resource restore for the damage really dealt, not for the amount
  // asked. A tick without a source passes an empty id.
  void restore(const std::optional<std::string>& source, int64_t dealt) {
    SimEvents r = CombatAuthority::applyOnHitResourceRestore(source.value_or(""), dealt, &state, ports.combatState());
    out.insert(out.end(), r.begin(), r.end());
  }

  // Applies a tick to a player; false when nothing was dealt.
  bool hitActor(HeadlessActor& a, int64_t amount, const std::optional<std::string>& source, const char* element,
                const char* status, double statusSeconds, std::optional<int64_t> spellId) {
    // Permission is asked again at each tick, not only when the effect began. A refused tick is
    // still used up, because the callers have counted it before they get here.
    if (!DotAuthority::_hostileActorTickAllowed(state, source.value_or(""), a.id)) return false;
    ActorHitOptions o;
    o.sourceActorId = source;
    // The reduction is worked out at the time of the tick, so it follows the level the source has
    // now.
    const auto hit = ports.applyActorHit(a.id, DotAuthority::_pvpDamageForActorSource(amount, source, a.id, state), o);
    if (!hit) return false;
    restore(source, hit->damageDealt);
    out.push_back(DotAuthority::actorTickEvent(a.id, *hit, source, element, status, statusSeconds, spellId));
    return true;
  }

  // Applies a tick to a monster and reports it; true when it died.
  bool hitMonster(HeadlessMonsterSnapshot& m, int64_t amount, const std::optional<std::string>& source,
                  const char* element, const char* status, double statusSeconds, std::optional<int64_t> spellId,
                  bool& dealtAny) {
    // Returns early when less than 1 was dealt, so such a tick gives no hit record, no restore and
    // no events. The monster is read again after the damage, so its record has to stay in place
    // when the damage kills it.
    const int64_t entityId = m.entityId;
    const int64_t dealt = ports.applyMonsterDamage(entityId, amount);
    dealtAny = dealt >= 1;
    if (dealt > 0) ports.recordMonsterHit(entityId, source.value_or(""), dealt);
    if (dealt < 1) return false;
    restore(source, dealt);
    DotAuthority::monsterTickReport(out, m, dealt, element, status, statusSeconds, spellId, source);
    return !m.alive;
  }

  // One bleeding step for any bearer: `gone` says it can bleed no more,
  // `hit` deals a tick and says whether the bleeding ends with it.
  template <class Gone, class Hit>
  static void runBleeding(BleedingTimer& b, double dt, Gone gone, Hit hit) {
    // The step takes its time off first, then delivers the ticks that came due, and only then
    // looks whether the effect is over.
    if (!(b.remainingSeconds > 0)) return;
    if (gone()) return clearBleeding(b);
    b.remainingSeconds -= dt;
    b.tickAccumulator += dt;
    // A step of 5 seconds on an empty accumulator delivers two ticks and keeps 1 second for the
    // next step.
    while (b.tickAccumulator >= kBleedTickSeconds) {
      // An earlier tick of this same loop may have finished the bearer, so it is asked again
      // before each one.
      if (b.ticksDelivered >= kBleedTicks || gone()) break;
      b.tickAccumulator -= kBleedTickSeconds;
      // The owed damage and the tick count change before the hit, so a tick that deals nothing is
      // not made up for later.
      const int64_t d = nextBleedTick(b.remainingDamage, b.ticksDelivered);
      if (hit(d)) return clearBleeding(b);
    }
    // Tested after the loop so that a tick due in the very last step still lands. After the fifth
    // tick the bleeding ends even if time remains.
    if (!(b.remainingSeconds > 0) || b.ticksDelivered >= kBleedTicks) clearBleeding(b);
  }

  // Works like runBleeding, but the interval, the number of ticks and the damage come from the
  // timer itself, and each tick deals the same amount instead of a share of an owed sum.
  template <class Gone, class Hit>
  static void runBurning(BurningTimer& b, double dt, Gone gone, Hit hit) {
    if (!(b.remainingSeconds > 0)) return;
    if (gone()) return clearBurning(b);
    b.remainingSeconds -= dt;
    b.tickAccumulator += dt;
    const double interval = b.tickIntervalSeconds;
    // An interval of zero or less would never use up the accumulator and the loop would not end,
    // so it gives no ticks at all.
    while (interval > 0 && b.tickAccumulator >= interval) {
      if (b.ticksDelivered >= b.tickCount || gone()) break;
      b.tickAccumulator -= interval;
      b.ticksDelivered += 1;
      // A tick without damage still counts toward tickCount, so such a burning runs out as
      // planned.
      if (b.damagePerTick < 1) continue;
      if (hit(b.damagePerTick)) return clearBurning(b);
    }
    if (!(b.remainingSeconds > 0) || b.ticksDelivered >= b.tickCount) clearBurning(b);
  }

  void bleedingOf(HeadlessActor& a, double dt) {
    runBleeding(
        a.bleeding, dt, [&a] { return a.hp < 1; },
        [&](int64_t d) {
          // The tick is cut to the health left, while the owed damage has already shrunk by the
          // full tick: 3 health and a tick of 8 asks for 3.
          const int64_t amount = std::min(a.hp, d);
          if (amount < 1) return false;
          // True, which ends the bleeding, only when damage was dealt and it left the player below
          // 1 health.
          return hitActor(a, amount, a.bleeding.sourceActorId, "blood", "bleeding", a.bleeding.remainingSeconds,
                          std::nullopt) &&
                 a.hp < 1;
        });
  }

  // Unlike bleeding, the amount is not cut to the health left before it is handed on.
  void burningOf(HeadlessActor& a, double dt) {
    runBurning(
        a.burning, dt, [&a] { return a.hp < 1; },
        [&](int64_t amount) {
          return hitActor(a, amount, a.burning.sourceActorId, "fire", "burning", a.burning.remainingSeconds,
                          kBurnSpellId) &&
                 a.hp < 1;
        });
  }

  // A monster's tick may kill it: the source is copied before the hit.
  void bleedingOf(HeadlessMonsterSnapshot& m, double dt) {
    runBleeding(
        m.bleeding, dt, [&m] { return !m.alive || m.hp < 1; },
        [&](int64_t d) {
          const int64_t amount = std::min(m.hp, d);
          // Health below 1 gives no hit; the bleeding then ends through the test for a gone bearer
          // or by its own count.
          if (amount < 1) return false;
          bool dealt = false;
          // The hit receives this copy by reference and uses it after the damage was applied, when
          // the monster's own timer may have changed.
          const std::optional<std::string> source = m.bleeding.sourceActorId;
          return hitMonster(m, amount, source, "blood", "bleeding", m.bleeding.remainingSeconds, std::nullopt, dealt);
        });
  }

  void burningOf(HeadlessMonsterSnapshot& m, double dt) {
    runBurning(
        m.burning, dt, [&m] { return !m.alive || m.hp < 1; },
        [&](int64_t amount) {
          bool dealt = false;
          const std::optional<std::string> source = m.burning.sourceActorId;
          return hitMonster(m, amount, source, "fire", "burning", m.burning.remainingSeconds, kBurnSpellId, dealt);
        });
  }

  // Runs before the damage ticks of the same step, so a freeze or stun that ends in this step is
  // already over when they come.
  void actorTimers(HeadlessActor& a, double dt) {
    countDownSlow(a.slowRemaining, a.slowFactor, dt);
    countDownWeaken(a.weakenRemaining, a.weakenPercent, dt);
    a.snareRemaining = std::max(0.0, a.snareRemaining - dt);
    a.monsterStunImmunityRemaining = std::max(0.0, a.monsterStunImmunityRemaining - dt);
    countDownSlow(a.iceShardSlowRemaining, a.iceShardSlowFactor, dt);
    countDown(a.freezeRemainingSeconds, dt);
    countDown(a.stunnedSeconds, dt);
  }

  void monsterTimers(HeadlessMonsterSnapshot& m, double dt) {
    // Each count-down below acts only on a running timer, and most monsters
    // have none: one test of the line for the whole record.
    const bool running = (m.snareRemainingSeconds > 0) | (m.slowRemainingSeconds > 0) | (m.weakenRemaining > 0) |
                         (m.shardIceSlowSeconds > 0) | (m.freezeRemainingSeconds > 0) | (m.stunRemainingSeconds > 0);
    // A timer added below must also be added to this test; otherwise it would stand still whenever
    // it is the only one running.
    if (!running) return;
    countDown(m.snareRemainingSeconds, dt);
    countDownSlow(m.slowRemainingSeconds, m.slowFactor, dt);
    countDownWeaken(m.weakenRemaining, m.weakenPercent, dt);
    countDownSlow(m.shardIceSlowSeconds, m.shardIceSlowFactor, dt);
    countDown(m.freezeRemainingSeconds, dt);
    // The end of the stun also lifts the confusion lock, so this timer cannot use countDown, which
    // changes nothing but the time.
    if (m.stunRemainingSeconds > 0) {
      m.stunRemainingSeconds = clampTimer(m.stunRemainingSeconds - dt);
      if (m.stunRemainingSeconds == 0) m.confusionLocked = false;
    }
  }
};

}  // namespace dot_detail

// Without a status the event names none and carries 0 seconds. With one, the seconds are clamped,
// because the last tick may come when the remaining time is already below zero: -0.3 is sent as 0.
SimEventPtr DotAuthority::actorTickEvent(const std::string& victimId, const ActorHitApply& hit,
                                         const std::optional<std::string>& source, const char* element,
                                         const char* status, double statusSeconds, std::optional<int64_t> spellId) {
  ActorDamagedEvent e = damagedEventOf(victimId, hit);
  e.sourceActorId = source;
  e.element = element;
  if (status) e.statusKind = status;
  e.statusSeconds = status ? dot_detail::clampTimer(statusSeconds) : 0.0;
  e.spellId = spellId;
  return makeEvent(std::move(e));
}

// Reports in a fixed order: the damage, then the monster's state after it, then the kill. It must
// be called after the damage was applied, since the snapshot and the death test read the monster
// as it is now.
void DotAuthority::monsterTickReport(SimEvents& out, const HeadlessMonsterSnapshot& m, int64_t dealt,
                                     const char* element, const char* status, double statusSeconds,
                                     std::optional<int64_t> spellId, const std::optional<std::string>& source) {
  EntityDamagedEvent d;
  d.entityId = m.entityId;
  d.damageDealt = dealt;
  d.element = element;
  if (status) d.statusKind = status;
  d.statusSeconds = status ? dot_detail::clampTimer(statusSeconds) : 0.0;
  d.spellId = spellId;
  out.push_back(makeEvent(std::move(d)));
  EntitySnapshotEvent s;
  fillMonsterSnapshotBase(s, m);  // a tick report carries no motion
  out.push_back(makeEvent(std::move(s)));
  if (!m.alive) {
    EntityKilledEvent k;
    k.entityId = m.entityId;
    // The kill goes to the source of the tick, or to an empty id when there is none.
    k.actorId = source.value_or("");
    k.baseExperience = m.experienceReward;
    k.spriteId = m.spriteId;
    out.push_back(makeEvent(std::move(k)));
  }
}

// The amount stays unchanged without a source, for damage dealt to oneself, and when the source is
// not in the world, because then there is no level to reduce by.
int64_t DotAuthority::_pvpDamageForActorSource(int64_t amount, const std::optional<std::string>& sourceId,
                                               const std::string& victimId, const HeadlessDungeonState& state) {
  if (!sourceId || *sourceId == victimId) return amount;
  const HeadlessActor* source = state.actorState(*sourceId);
  if (!source) return amount;
  return combat_math::applyPvpDamageReduction(amount, CharacterProgress::levelFromExperience(source->experience));
}

bool DotAuthority::_hostileActorTickAllowed(const HeadlessDungeonState& state, const std::string& sourceId,
                                            const std::string& victimId) {
  // Without a source there is no pair of players to judge. The victim must then be in the world
  // and be allowed to start hostile actions itself.
  if (sourceId.empty()) return state.actorState(victimId) && state.actorCanInitiateHostileAction(victimId);
  const HeadlessActor* source = state.actorState(sourceId);
  // A named source has to be present too, so the ticks of a player who left deal nothing to other
  // players.
  if (!source || !state.actorState(victimId)) return false;
  return state.actorVsActorHostileAllowed(sourceId, source->pvpEnabled, victimId);
}

double DotAuthority::_tickIntervalSeconds(int64_t spellId) {
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spellId);
  // The result is above zero in every case, with 1 second for a spell that has no entry or no
  // usable interval.
  return e && e->tickIntervalSeconds > 0 ? e->tickIntervalSeconds : 1.0;
}

// Does nothing for a missing or dead player, or for a hit too small to bleed. A running bleeding
// is added to, not replaced.
void DotAuthority::startBleedingActor(HeadlessDungeonState& state, const std::string& actorId, int64_t hitDamage,
                                      const std::string& sourceActorId, double seconds) {
  HeadlessActor* a = state.actorState(actorId);
  if (!a || a->hp <= 0) return;
  const int64_t total = spellBleedTotalForHit(hitDamage);
  if (total <= 0) return;
  dot_detail::startBleeding(a->bleeding, total, sourceActorId, seconds);
}

// Follows the same rules as for players, but tests the alive flag instead of the health.
void DotAuthority::startBleedingMonster(HeadlessDungeonState& state, int64_t entityId, int64_t hitDamage,
                                        const std::string& sourceActorId, double seconds) {
  HeadlessMonsterSnapshot* m = state.monster(entityId);
  if (!m || !m->alive) return;
  const int64_t total = spellBleedTotalForHit(hitDamage);
  if (total <= 0) return;
  dot_detail::startBleeding(m->bleeding, total, sourceActorId, seconds);
}

// Half the hit, rounded to the nearest with halves going up: 7 gives 4 and 1 gives 1. A hit below
// 1 gives 0, which the callers take as no bleeding.
int64_t DotAuthority::spellBleedTotalForHit(int64_t hitDamage) {
  if (hitDamage < 1) return 0;
  return std::max<int64_t>(1, int64_t(std::llround(double(hitDamage) / 2)));
}

SimEvents DotAuthority::tickAll(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports, double dt) {
  SimEvents out;
  dot_detail::Ticker t{state, ports, out};
  // The ids are copied first, because the effects below may change the actor table while it is
  // being walked.
  std::vector<std::string> actorIds;
  actorIds.reserve(state.actors.size());
  for (const auto& [id, a] : state.actors) actorIds.push_back(id);
  auto append = [&out](SimEvents more) { out.insert(out.end(), more.begin(), more.end()); };
  for (const std::string& id : actorIds) {
    HeadlessActor* a = state.actorState(id);
    if (!a) continue;
    t.actorTimers(*a, dt);
    t.bleedingOf(*a, dt);
    // Each effect may remove the player or move the record, so it is looked up again before the
    // next one. A player who vanished halfway simply skips the rest.
    if ((a = state.actorState(id))) _tickUniqueBleedingActor(state, ports, *a, dt, out);
    if ((a = state.actorState(id))) t.burningOf(*a, dt);
    if ((a = state.actorState(id))) append(_tickBloodAura(state, ports, *a, dt));
    if ((a = state.actorState(id))) append(_tickLifeDrain(state, ports, *a, dt));
    if ((a = state.actorState(id))) append(_tickConsumeSoul(state, ports, *a, dt));
  }
  // The timers' line and the burning's, asked for a few records ahead.
  auto warm = [](const int64_t&, const HeadlessMonsterSnapshot& m) {
    // These are hints to the processor only; the results are the same without them.
    __builtin_prefetch(&m.stunRemainingSeconds);
    __builtin_prefetch(&m.burning);
  };
  state.monsters.forEachWarmed(warm, [&](const int64_t&, HeadlessMonsterSnapshot& m) {
    t.monsterTimers(m, dt);
    // The timer is tested here as well as inside, which spares the call for monsters that do not
    // bleed.
    if (m.bleeding.remainingSeconds > 0) t.bleedingOf(m, dt);
    if (!state.monsterUniqueBleeds.empty()) _tickUniqueBleedingMonster(state, ports, m, dt, out);
    if (m.burning.remainingSeconds > 0) t.burningOf(m, dt);
  });
  append(MonsterSpecialSpellAuthority::tickDots(state, dt));
  append(_tickUniqueWeaponProcs(state, ports, dt));
  append(_tickThornsOverlays(state, ports, dt));
  append(ScorchingEarth::tickZones(state, ports, dt));
  // The traps come last: whoever died from an earlier tick of this step is no longer a victim, and
  // the owner's stun has already been counted down.
  append(FinalTrapAuthority::tick(state, ports, dt));
  return out;
}

SimEvents DotAuthority::_tickUniqueWeaponProcs(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports,
                                               double dt) {
  SimEvents out;
  // Momentum first (its resets report), then void marks: those of a target
  // that died or left go with it, the rest age and expire after six idle
  // seconds. Recharges and deadeye memories age beside momentum.
  if (CombatWorldState* combat = ports.combatState()) {
    out = combat->tick(dt, state);
    // The ids are gathered first and erased afterwards, since erasing inside the loop would
    // invalidate the iterator it stands on.
    std::vector<int64_t> goneMonsters;
    for (const auto& [entityId, marks] : combat->monsterVoidMarks) {
      const HeadlessMonsterSnapshot* m = state.monster(entityId);
      if (!m || !m->alive) goneMonsters.push_back(entityId);
    }
    for (int64_t id : goneMonsters) combat->monsterVoidMarks.erase(id);
    std::vector<std::string> goneActors;
    for (const auto& [actorId, marks] : combat->actorVoidMarks) {
      const HeadlessActor* a = state.actorState(actorId);
      if (!a || a->hp < 1) goneActors.push_back(actorId);
    }
    for (const std::string& id : goneActors) combat->actorVoidMarks.erase(id);
    // Aging comes after the removal, so only the marks of living targets are aged.
    combat->tickVoidMarks(dt);
  }
  // Unique bleeds on monsters that left the world go with them.
  if (!state.monsterUniqueBleeds.empty()) {
    std::vector<int64_t> gone;
    for (const auto& [entityId, bleed] : state.monsterUniqueBleeds) {
      // Only a missing record counts here: a dead monster that is still in the world keeps its
      // entry, unlike the void marks above.
      if (!state.monster(entityId)) gone.push_back(entityId);
    }
    for (int64_t id : gone) state.monsterUniqueBleeds.erase(id);
  }
  // The callback lets the procs ask whether an owner is still in the world.
  state.uniqueAccessoryProcs.tick([&state](const std::string& id) { return state.actorState(id) != nullptr; }, dt);
  // The steal allowance refills at 5 % of the maximum a second.
  for (auto [id, a] : state.actors) {
    // What was stolen shrinks toward 0 and never below it. With 200 maximum health it falls by 10
    // a second, so by 1 in a step of 0.1 seconds. The sum is done in floating point so that short
    // steps are not rounded away.
    a.lifeStolenInWindow = std::max(0.0, a.lifeStolenInWindow - double(a.maxHp) * 5 / 100 * dt);
    a.manaStolenInWindow = std::max(0.0, a.manaStolenInWindow - double(a.maxMana) * 5 / 100 * dt);
  }
  return out;
}

// Stops the effects listed here on a dead player, so that none of them goes on ticking or draining
// mana afterwards. The id must still be set, as it is the key for the tables outside the record.
void DotAuthority::clearActorCorpseStatus(HeadlessActor& a, HeadlessDungeonState& state) {
  a.freezeRemainingSeconds = 0;
  a.snareRemaining = 0;
  a.monsterStunImmunityRemaining = 0;
  // Unique bleeds and monster dots are stored in the world by player id, so clearing the player's
  // own fields would not reach them.
  state.actorUniqueBleeds.erase(a.id);
  state.monsterDots.forgetActor(a.id);
  dot_detail::clearBleeding(a.bleeding);
  dot_detail::clearBurning(a.burning);
  a.breathOfForestRemaining = 0;
  a.breathOfForestCasterId.reset();
  // The accumulator is cleared with its timer; a part left over would bring the first tick of a
  // later effect too early.
  a.breathOfForestTickAccumulator = 0;
  a.hasteSpellId.reset();
  a.hasteManaCost = 0;
  a.hasteManaDrainPercent = 0;
  // The unpaid part of the mana goes too, so it is not charged to a later haste.
  a.hasteManaBill = 0;
  a.stopLifeDrain();
  // Time and accumulator go together here for the same reason as above.
  a.bloodAuraRemaining = a.bloodAuraTickAccumulator = 0;
  a.denyDeathActive = false;
  a.denyDeathGraceRemaining = 0;
  a.denyDeathManaBill = 0;
  a.stalk = false;
  a.stalkFocusBonus = 0;
  a.stalkFocusLinger = 0;
  a.stalkMarkEntityId.reset();
  a.stalkMarkActorId.reset();
  a.nightDashRemaining = 0;
  a.shadowStepRemaining = 0;
  a.perseveranceActive = false;
  a.doubleHitActive = false;
  a.doubleHitGraceRemaining = 0;
  a.doubleHitGraceLockRemaining = 0;
  a.perseveranceManaBill = 0;
  a.perseveranceTickAccumulator = 0;
  a.stoneSkinActive = false;
  a.extractionActive = false;
  a.challengeActive = false;
}

}  // namespace vorthune
