// Per-hit side rules: ammunition effects, spell crowd control, stealth,
// the shadow step and the double-hit stance.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sim/combat/combat_helpers.h"
#include "core/spell_ids.h"
#include "core/numbers.h"
#include "core/rng.h"
#include "imports/item_balance.h"
#include "imports/spell_balance.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/combat_math.h"
#include "sim/protocol/event_combat.h"
#include "sim/spells/final_trap.h"
#include "sim/spells/skill_spell_mods.h"
#include "sim/spells/spell_cast_gate.h"
#include "sim/spells/shadow_step.h"
#include "sim/spells/spell_placed_effects.h"

namespace vorthune {

using combat_detail::hookOr;
using combat_detail::scaleToPercent;

namespace {

constexpr int64_t kStalkSpell = 9033, kNightDashSpell = 9032, kDoubleHitSpell = 9054;

// The cooldown is read from the actor as it stands at the time of the call, so callers run
// startCooldowns first. If the spell has no entry in spellCooldowns, the event carries 0.
SimEventPtr stealthEnded(const HeadlessActor& a, int64_t spellId, const char* kind) {
  const double* cd = a.spellCooldowns.find(spellId);
  return HeadlessDungeonState::buffEndedEvent(a, spellId, kind, a.floorId, cd ? *cd : 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Burning

void CombatAuthority::startBurningMonster(HeadlessMonsterSnapshot& m, int64_t perTick, const std::string& source,
                                          int64_t ticks, double seconds, double interval) {
  // A dead monster never catches fire. The new timer replaces whatever burned before: nothing is
  // stacked or compared, so a weaker burn also overrides a stronger one.
  if (!m.alive) return;
  m.burning = BurningTimer::started(perTick, source, ticks, seconds, interval);
}

// Follows the same replacement rule as startBurningMonster, with hp as the test for life, since
// actors have no alive flag here.
void CombatAuthority::startBurningActor(HeadlessActor& a, int64_t perTick, const std::string& source, int64_t ticks,
                                        double seconds, double interval) {
  if (a.hp <= 0) return;
  a.burning = BurningTimer::started(perTick, source, ticks, seconds, interval);
}

// ---------------------------------------------------------------------------
// Ammunition effects

AmmoOnHitResult CombatAuthority::_applyAmmoOnHit(int64_t pen, HeadlessActor& attacker,
                                                 const std::vector<AmmoOnHitEffect>& effects, DamageElement element,
                                                 int64_t floorId, CombatAuthorityPortsBase& ports,
                                                 const UniqueProcTarget& target, int64_t dealt, int64_t outgoing,
                                                 Rng& rng, HeadlessDungeonState* world) {
  // Effects run in list order and share one rng, so reordering them changes which later rolls
  // succeed. Life and mana gains are summed in the loop and paid once at the end, while splash and
  // ricochet damage lands at once.
  AmmoOnHitResult r;
  // Leaves before any roll, so a hit that dealt nothing draws no random numbers. The world check
  // must come first because the player lookup below dereferences it.
  if (effects.empty() || dealt <= 0 || !world) return r;
  HeadlessMonsterSnapshot* monster = target.monsterEntityId ? ports.monster(*target.monsterEntityId) : nullptr;
  HeadlessActor* player = target.actorId ? world->actorState(*target.actorId) : nullptr;
  // Evaluated anew for each effect, because the hit itself may already have killed the target.
  // Slow, weaken, burn and freeze ask it; mana drain and life steal do not, so a killing blow
  // still feeds the attacker.
  auto alive = [&] { return (monster && monster->alive && monster->hp > 0) || (player && player->hp > 0); };
  UniqueProcPool pool(world, ports, attacker, floorId);
  // Announces the reach of each splash and ricochet to the pool before the first get(). This
  // happens ahead of the chance rolls, so an effect that later fails its roll has still been
  // counted.
  for (const AmmoOnHitEffect& e : effects) {
    if (e.kind == AmmoOnHitKind::splash) pool.reach(ProcTileBox::around(target.tileX, target.tileY, e.radiusTiles));
    if (e.kind == AmmoOnHitKind::ricochet) pool.reachChain(target.tileX, target.tileY, e.targets, 4);
  }
  int64_t manaGain = 0, lifeGain = 0;
  int64_t spillDealt = 0;
  for (const AmmoOnHitEffect& e : effects) {
    // At 100 percent or more no random number is drawn. A chance of 0 draws one and always fails,
    // since the comparison is strict.
    if (e.chancePercent < 100 && !(rng.nextDouble() * 100 < e.chancePercent)) continue;
    switch (e.kind) {
      case AmmoOnHitKind::splash:
      case AmmoOnHitKind::ricochet: {
        std::vector<UniqueProcTarget> hit;
        if (e.kind == AmmoOnHitKind::splash) {
          for (const UniqueProcTarget& c : pool.get()) {
            // The larger of the two axis distances counts, so radius 1 covers the eight
            // surrounding squares, diagonals included. The main target is left out because it has
            // already taken the hit.
            if (!c.sameAs(target) &&
                std::max(std::llabs(c.tileX - target.tileX), std::llabs(c.tileY - target.tileY)) <= e.radiusTiles) {
              hit.push_back(c);
            }
          }
        } else {
          hit = _chainFrom(pool.get(), e.targets, 4, target);
        }
        // Spill damage is scaled from outgoing, whereas drain, steal and burn are scaled from
        // dealt.
        auto [sum, events] =
            _hitProcTargets(scaleToPercent(outgoing, e.percent), pen, attacker, element, ports, hit, world);
        spillDealt += sum;
        append(r.events, std::move(events));
        break;
      }
      case AmmoOnHitKind::slow: {
        if (!alive()) break;
        // The factor is the share of speed that remains: 30 percent gives 0.7, and 100 percent or
        // more gives 0.
        const double factor = std::clamp(1 - e.percent / 100, 0.0, 1.0);
        if (monster && e.seconds > 0) monster->applySlow(e.seconds, factor);
        if (player) player->applySlow(e.seconds, factor);
        r.slowSeconds = e.seconds;
        r.slowFactor = factor;
        break;
      }
      case AmmoOnHitKind::weaken: {
        if (!alive() || !(e.percent > 0) || !(e.seconds > 0)) break;
        // alive() has passed, so at least one pointer is set, and player is dereferenced only when
        // there is no monster.
        double& remaining = monster ? monster->weakenRemaining : player->weakenRemaining;
        double& percent = monster ? monster->weakenPercent : player->weakenPercent;
        // Overlapping weakens keep the stronger percent and the longer time: 20 percent with 3
        // seconds left, hit by 10 percent for 5 seconds, becomes 20 percent for 5 seconds. The
        // percent must be settled before remaining is raised, because an expired weaken is
        // recognised by remaining being 0 and its old percent must not count.
        percent = remaining > 0 ? std::max(percent, e.percent) : e.percent;
        remaining = std::max(remaining, e.seconds);
        break;
      }
      case AmmoOnHitKind::manaDrain: {
        // With 10 percent of 45 dealt, 4.5 rounds to 5. A player holding only 3 mana loses 3, and
        // the attacker is credited with that 3. A monster loses nothing, and the attacker is
        // credited with the full 5.
        int64_t amount = e.percent > 0 ? roundHalfAway(e.percent * double(dealt) / 100) : 0;
        if (player) {
          amount = std::clamp<int64_t>(amount, 0, std::max<int64_t>(player->mana, 0));
          player->mana -= amount;
          // The magic shield cannot stay up on an empty mana pool, so draining the last point
          // drops it.
          if (player->magicShieldActive && player->mana < 1) player->magicShieldActive = false;
          r.events.push_back(_resourceEvent(*player));
        }
        manaGain += amount;
        break;
      }
      case AmmoOnHitKind::lifeSteal:
        lifeGain += roundHalfAway(e.percent * double(dealt) / 100);
        break;
      case AmmoOnHitKind::burn: {
        if (!alive()) break;
        // Roughly one tick per second, at least one. For 20 percent of 90 over 3 seconds, 18
        // damage becomes 3 ticks of 6. Each tick does at least 1, so a tiny hit can burn for more
        // than its percentage: 20 percent of 5 still gives 3 ticks of 1.
        const int64_t ticks = std::max<int64_t>(1, roundHalfAway(e.seconds));
        const int64_t perTick =
            std::max<int64_t>(1, roundHalfAway(e.percent * double(dealt) / 100 / double(ticks)));
        // Dividing by the rounded tick count makes the ticks fill the whole duration: 2.5 seconds
        // gives 3 ticks about 0.83 seconds apart.
        const double interval = e.seconds / double(ticks);
        if (monster) startBurningMonster(*monster, perTick, attacker.id, ticks, e.seconds, interval);
        if (player) startBurningActor(*player, perTick, attacker.id, ticks, e.seconds, interval);
        r.burnSeconds = e.seconds;
        break;
      }
      case AmmoOnHitKind::freeze: {
        if (!alive()) break;
        if (player) {
          // For a player the world decides how long the freeze holds, so the result reports its
          // answer and not the effect's own seconds.
          r.freezeSeconds = world->applyIncomingFreezeToActor(player->id, e.seconds);
        } else if (monster) {
          monster->freezeRemainingSeconds = e.seconds;
          r.freezeSeconds = e.seconds;
        }
        break;
      }
    }
  }
  // The attacker is looked up again because a dead or absent one gains nothing.
  const HeadlessActor* self = world->actorState(attacker.id);
  if (self && self->hp > 0 && (manaGain > 0 || lifeGain > 0)) {
    const int64_t hpBefore = attacker.hp, manaBefore = attacker.mana;
    const CombatWorldState* state = ports.combatState();
    const CombatNeighbours* caps = state ? state->neighbours : nullptr;
    // The neighbour limits see the summed gain of all effects, not each one separately. Without
    // them, mana is bounded only by maxMana.
    if (caps) manaGain = caps->allowMana(attacker, manaGain);
    if (manaGain > 0) attacker.mana = std::clamp<int64_t>(attacker.mana + manaGain, 0, attacker.maxMana);
    if (caps) lifeGain = caps->capLifeGain(attacker, lifeGain);
    if (lifeGain > 0) world->healActor(attacker.id, lifeGain);
    // Comparing with the earlier values avoids sending an event when the gain changed nothing, for
    // instance with both bars already full.
    if (attacker.hp != hpBefore || attacker.mana != manaBefore) r.events.push_back(_resourceEvent(attacker));
  }
  // Only damage done to the extra targets is passed on here; the main hit's dealt is not included.
  if (spillDealt > 0) {
    const CombatWorldState* state = ports.combatState();
    append(r.events, applyOnHitResourceRestore(attacker.id, spillDealt, world, state));
  }
  return r;
}

// ---------------------------------------------------------------------------
// Crowd control of spells

std::optional<SpellCrowdControl> CombatAuthority::_catalogueCrowdControlForSpell(std::optional<int64_t> spellId,
                                                                                 bool targetBurning) {
  // Builds the effect without rolling for it; the chance is carried along for
  // _drawCatalogueCrowdControl to decide.
  if (!spellId) return std::nullopt;
  // Fire Pillar stuns only what already burns, whatever its row's kind says.
  if (*spellId == spell_ids::kFirePillar) {
    if (!targetBurning) return std::nullopt;
    SpellCrowdControl cc;
    cc.kind = "stun";
    cc.seconds = FirePillar::stunSeconds();
    cc.chancePercent = 100;
    return cc;
  }
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(*spellId);
  if (!e || !e->ccKind || e->ccKind->empty()) return std::nullopt;
  SpellCrowdControl cc;
  cc.kind = *e->ccKind;
  // A row without its own crowd control duration falls back to its buff duration, and a negative
  // one becomes 0.
  cc.seconds = e->ccDurationSeconds > 0 ? e->ccDurationSeconds : std::max(e->buffDurationSeconds, 0.0);
  cc.slowFactor = cc.kind == "slow" ? e->ccSlowFactor : 0;
  cc.chancePercent = e->ccChancePercent;
  cc.tickIntervalSeconds = e->tickIntervalSeconds;
  cc.tickMaxTicks = e->tickMaxTicks;
  cc.dotDamageFraction = e->dotDamageFraction;
  return cc;
}

std::optional<SpellCrowdControl> CombatAuthority::_drawCatalogueCrowdControl(const std::optional<SpellCrowdControl>& cc,
                                                                             Rng& rng) {
  // A random number is drawn only for chances strictly between 0 and 100, so certain and
  // impossible effects leave the rng sequence untouched.
  if (!cc || cc->chancePercent >= 100) return cc;
  if (cc->chancePercent <= 0) return std::nullopt;
  if (rng.nextDouble() * 100 < cc->chancePercent) return cc;
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Stealth and the shadow step

SimEvents CombatAuthority::breakStealth(HeadlessActor& a, bool keepStalk) {
  // keepStalk protects only the stalk; a night dash ends regardless. Both can end in one call,
  // giving two events.
  SimEvents out;
  if (a.stalk && !keepStalk) {
    // The focus lingers four seconds for a living stalker.
    spell_placed::endStalkFocus(a, a.hp < 1);
    SpellCastGate::startCooldowns(a, kStalkSpell);
    out.push_back(stealthEnded(a, kStalkSpell, "stalk"));
  }
  if (a.nightDashRemaining > 0) {
    a.nightDashRemaining = 0;
    // Ending the dash opens the shadow step window, but only for a living actor.
    if (a.hp > 0) a.shadowStepRemaining = kShadowStepSeconds;
    SpellCastGate::startCooldowns(a, kNightDashSpell);
    out.push_back(stealthEnded(a, kNightDashSpell, "night_dash"));
  }
  return out;
}

SimEvents CombatAuthority::breakAttackerStealth(HeadlessActor& a) {
  return breakStealth(a, SkillSpellMods::attacksKeepStealth(a));
}

int64_t CombatAuthority::_applyShadowStepOutgoing(int64_t d, HeadlessActor* a, SimEvents& events) {
  if (!a) return d;
  // Only a stalker or a night dash has a stealth to break (most hits).
  if (a->stalk || a->nightDashRemaining > 0) append(events, breakAttackerStealth(*a));
  if (a->shadowStepRemaining > 0) {
    // The catalogue is asked only inside the window: most hits have none.
    const SpellBalanceEntry* dash = SpellBalanceData::entryFor(kNightDashSpell);
    const double m = SkillSpellMods::shadowStepMultiplier(*a, dash ? dash->damageMultiplier : 2.0);
    // A multiplier of 0 or less leaves the damage as it was.
    if (m > 0) d = roundHalfAway(double(d) * m);
  }
  // The two bonuses multiply, with rounding after each: 15 damage at 2.0 gives 30, and a focus
  // bonus of 0.5 then gives 45. The clamp limits the focus to four times the damage.
  if (a->stalkFocusBonus > 0 && d >= 1) d = roundHalfAway(double(d) * (1 + std::clamp(a->stalkFocusBonus, 0.0, 3.0)));
  return d;
}

// ---------------------------------------------------------------------------
// The double-hit stance

int64_t CombatAuthority::doubleHitAttackManaCost(const HeadlessActor& a, const SpellUniqueRules* uniques) {
  constexpr int64_t kBaseCost = 8;
  return uniques ? SpellCastGate::scaleForActor(kDoubleHitSpell, kBaseCost, a, uniques) : kBaseCost;
}

bool CombatAuthority::consumeDoubleHitFollowUp(HeadlessActor* a, std::string_view kind, bool followUp,
                                               bool fromPaidSpell, const SpellUniqueRules* uniques) {
  // Follow-ups are refused here so that a second hit cannot trigger a third.
  if (followUp || fromPaidSpell || !a || !a->doubleHitActive || !combat_math::isMeleeKind(kind)) return false;
  const int64_t cost = doubleHitAttackManaCost(*a, uniques);
  if (a->mana < cost) return false;
  // Mana is charged for each qualifying swing the actor can afford, before the cooldown is looked
  // at, so a swing that returns false below has still paid.
  a->mana = std::clamp<int64_t>(a->mana - cost, 0, a->maxMana);
  const double* cd = a->spellCooldowns.find(kDoubleHitSpell);
  // Off cooldown, the swing earns its follow-up and starts both timers. During the cooldown
  // another is granted only once the lock has run out and grace remains: a swing 0.1 seconds later
  // is refused, one at 0.22 is granted, and one at 0.3 is refused.
  if (!cd || !(*cd > 0)) {
    SpellCastGate::startCooldowns(*a, kDoubleHitSpell, uniques);
    a->doubleHitGraceRemaining = 0.25;
    a->doubleHitGraceLockRemaining = 0.2;
    return true;
  }
  return a->doubleHitGraceRemaining > 0 && !(a->doubleHitGraceLockRemaining > 0);
}

void CombatAuthority::tickDoubleHitProcGrace(HeadlessActor& a, double dt) {
  // Written as a negation so that a NaN step is ignored along with zero and negative ones.
  if (!(dt > 0)) return;
  a.doubleHitGraceRemaining = std::max(a.doubleHitGraceRemaining - dt, 0.0);
  a.doubleHitGraceLockRemaining = std::max(a.doubleHitGraceLockRemaining - dt, 0.0);
}

void CombatAuthority::clearDoubleHitProcGrace(HeadlessActor& a) {
  a.doubleHitGraceRemaining = 0;
  a.doubleHitGraceLockRemaining = 0;
}

SimEventPtr CombatAuthority::_doubleHitCastEvent(const HeadlessActor& a) {
  // Reports the actor's current mana, so it must be built after consumeDoubleHitFollowUp for the
  // cost to show.
  SpellCastEvent e;
  e.actorId = a.id;
  e.spellId = kDoubleHitSpell;
  e.accepted = true;
  e.mana = a.mana;
  e.maxMana = a.maxMana;
  e.hp = a.hp;
  e.maxHp = a.maxHp;
  e.buffKind = "double_hit";
  const SpellBalanceEntry* entry = SpellBalanceData::entryFor(kDoubleHitSpell);
  e.buffSeconds = entry ? entry->cooldownSeconds : 0;
  e.buffActive = a.doubleHitActive;
  return makeEvent(std::move(e));
}

// ---------------------------------------------------------------------------
// Tooltips

std::string AmmoOnHit::_num(double x) {
  char buf[32];
  // Whole numbers print without a decimal point, so 12.0 becomes 12. Others use up to 15
  // significant digits, which shows 0.1 as 0.1 without binary rounding noise. Both forms fit the
  // buffer.
  if (x == std::floor(x) && std::fabs(x) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", x);
  else std::snprintf(buf, sizeof buf, "%.15g", x);
  return buf;
}

std::vector<AmmoOnHitEffect> AmmoOnHit::effectsFor(int64_t classId) {
  const ItemBalanceEntry* row = ItemBalanceData::entryFor(classId);
  // An unknown class or an item that is not ammunition yields an empty list, and so no tooltip
  // lines.
  return row && row->kind == ItemKind::ammo ? row->onHit : std::vector<AmmoOnHitEffect>{};
}

std::vector<std::string> AmmoOnHit::linesFor(int64_t classId) {
  std::vector<std::string> out;
  for (const AmmoOnHitEffect& e : effectsFor(classId)) out.push_back(line(e));
  return out;
}

std::string AmmoOnHit::line(const AmmoOnHitEffect& e) {
  const std::string p = _num(e.percent);
  const std::string s = e.seconds == 1 ? "1 second" : _num(e.seconds) + " seconds";
  switch (e.kind) {
    case AmmoOnHitKind::splash:
      // Radius 1 reaches only adjacent squares, so it gets its own wording.
      if (e.radiusTiles > 1) {
        return "Splash: enemies within " + std::to_string(e.radiusTiles) + " squares of the target take " + p +
               "% of the hit";
      }
      return "Splash: enemies next to the target take " + p + "% of the hit";
    case AmmoOnHitKind::ricochet:
      return "Ricochet: bounces to " + std::to_string(e.targets) + " more " +
             (e.targets == 1 ? "enemy" : "enemies") + " for " + p + "% of the hit";
    case AmmoOnHitKind::slow: return "Slow: the target moves " + p + "% slower for " + s;
    case AmmoOnHitKind::weaken: return "Weaken: the target deals " + p + "% less damage for " + s;
    case AmmoOnHitKind::manaDrain:
      return "Mana drain: restores mana equal to " + p +
             "% of the damage dealt (taken from the target's mana against players)";
    case AmmoOnHitKind::lifeSteal: return "Life steal: heals you for " + p + "% of the damage dealt";
    case AmmoOnHitKind::burn: return "Burn: the target burns for " + p + "% of the hit over " + s;
    case AmmoOnHitKind::freeze: return "Freeze: " + _num(e.chancePercent) + "% chance to freeze the target for " + s;
  }
  return {};
}

}  // namespace vorthune
