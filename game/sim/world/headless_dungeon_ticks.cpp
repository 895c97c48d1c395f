// Per-step effects on players: status timers, regeneration (base, skill and
// ring), toggled-spell upkeep, the overheal shield's decay, breath of the
// forest, the revival window of the dead and the combat status that tells a
// player whether monsters are after it.
#include <algorithm>
#include <cmath>
#include <functional>

#include "core/numbers.h"
#include "core/spell_ids.h"
#include "imports/item_balance.h"
#include "imports/spell_balance.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/heal_math.h"
#include "sim/combat/regen_math.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/skill_loadout.h"
#include "sim/world/boss_chest_authority.h"
#include "sim/spells/skill_spell_mods.h"
#include "sim/spells/spell_cast_gate.h"
#include "sim/spells/shadow_step.h"
#include "sim/spells/spell_placed_effects.h"
#include "sim/spells/spell_ticks.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

// Advances the timed effects on players by one step of dt seconds and returns the events that
// report them. tickSpellBuffs walks the actors and runs the timers, the upkeep of toggled spells
// and then regeneration, so mana regained in a step cannot pay that step's upkeep. Periodic
// effects keep accumulators and fractions on the actor, which makes small steps add up without
// losing part of a tick or a point. tickDeathRevival and tickCombatStatus are separate passes over
// the actors. The regeneration formula takes a quarter of this percentage: 0.583 percent of the
// maximum per tick at a world rate of 1.
constexpr double kBaseRegenPercentPerTick = 2.333333333333333;
// Keys into the equipment map; tickRingRegen adds up the items found under them.
constexpr int64_t kRingSlots[] = {4, 5};

// A dash that runs out ends like one an attack breaks: the shadow step
// opens for a living dasher, the cooldown starts, and the dasher's client is
// told, so its stealth ends when the world's does.
SimEventPtr tickNightDash(HeadlessActor& a, double dt) {
  if (!(a.nightDashRemaining > 0)) return nullptr;
  a.nightDashRemaining = std::max(a.nightDashRemaining - dt, 0.0);
  if (a.nightDashRemaining > 0) return nullptr;
  a.nightDashRemaining = 0;
  // tickSpellBuffs lowers the shadow step and the cooldowns before it calls this function, so
  // neither loses time in the step that starts it.
  if (a.hp > 0) a.shadowStepRemaining = kShadowStepSeconds;
  SpellCastGate::startCooldowns(a, spell_ids::kNightDash);
  // Read after startCooldowns so that the event carries the cooldown just started; without an
  // entry it reports 0.
  const double* cd = a.spellCooldowns.find(spell_ids::kNightDash);
  return HeadlessDungeonState::buffEndedEvent(a, spell_ids::kNightDash, "night_dash", a.floorId, cd ? *cd : 0);
}

// The result divides the tick interval, so it must stay above zero: a skill multiplier of zero or
// less becomes 1. A skill of 1.2 with a unique bonus of 50 percent gives 1.2 * 1.5 = 1.8, which
// means ticks come 1.8 times as often.
double frequencyMultiplier(double skill, double uniquePercent) {
  const double m = skill > 0 ? skill : 1;
  return uniquePercent > 0 ? m * (uniquePercent / 100 + 1) : m;
}

// Sums over the worn rings. The per-tick values are flat points, the percentages are shares of the
// maximum.
struct RingRegen {
  double hpPerTick = 0, hpPercent = 0, manaPerTick = 0, manaPercent = 0;
};

}  // namespace

// Drops the part-filled ticks and the carried fractions, so time spent at full health and mana is
// not saved up for the next wound.
void HeadlessDungeonState::resetActorRegen(HeadlessActor& a) {
  a.ringHpRegenFraction = a.ringManaRegenFraction = 0.0;
  a.hpRegenAccumulator = a.manaRegenAccumulator = 0.0;
  a.hpRegenFraction = a.manaRegenFraction = 0.0;
}

// The order inside the loop matters: running timers are lowered before tickNightDash may start new
// ones, and regeneration comes after the upkeep bills. Damage over time runs after the loop, and
// only when the caller passes ports.
SimEvents HeadlessDungeonState::tickSpellBuffs(double dt, CombatAuthorityPortsBase* ports) {
  SimEvents out;
  for (auto [id, a] : actors) {
    if (a.offensiveCooldownRemaining > 0) {
      a.offensiveCooldownRemaining = std::clamp(a.offensiveCooldownRemaining - dt, 0.0, 9999.0);
      // The spell id is meaningful only while its cooldown runs, so both end together.
      if (!(a.offensiveCooldownRemaining > 0)) a.offensiveCooldownSpellId.reset();
    }
    SpellCastGate::tickSpellCooldowns(a, dt);
    spell_placed::tickStalkFocus(a, *this, dt);
    if (a.spawnProtectionSeconds > 0) a.spawnProtectionSeconds = std::max(a.spawnProtectionSeconds - dt, 0.0);
    a.shadowStepRemaining = std::max(a.shadowStepRemaining - dt, 0.0);
    CombatAuthority::tickDoubleHitProcGrace(a, dt);
    if (SimEventPtr ended = tickNightDash(a, dt)) out.push_back(std::move(ended));
    tickBreathOfForest(a, dt);
    tickEot(a, dt);
    if (a.denyDeathGraceRemaining > 0) a.denyDeathGraceRemaining = std::max(a.denyDeathGraceRemaining - dt, 0.0);
    tickOverhealShield(a, dt);
    SkillSpellMods::trackBarkSkin(a, dt);
    if (a.groveSpeedRemaining > 0) {
      a.groveSpeedRemaining = std::max(a.groveSpeedRemaining - dt, 0.0);
      // The bonus has no timer of its own and would outlast the effect if it were not zeroed here.
      if (!(a.groveSpeedRemaining > 0)) a.groveSpeedBonus = 0;
    }
    if (auto r = a.tickStunProtection(dt)) {
      StunProtectionEvent e;
      e.actorId = r->actorId;
      e.remainingSeconds = r->remainingSeconds;
      out.push_back(makeEvent(std::move(e)));
    }
    if (auto r = a.tickFightStatus(dt)) {
      FightStatusEvent e;
      e.actorId = r->actorId;
      e.remainingSeconds = r->remainingSeconds;
      out.push_back(makeEvent(std::move(e)));
    }
    append(out, tickDenyDeathMana(a, dt));
    append(out, tickPerseverance(a, dt));
    append(out, tickActorRegen(a, dt));
  }
  if (ports) append(out, DotAuthority::tickAll(*this, *ports, dt));
  return out;
}

// Base regeneration comes in whole ticks, ring regeneration flows with dt. One vitals event covers
// both, and it is sent only when health or mana differs from its value at the start.
SimEvents HeadlessDungeonState::tickActorRegen(HeadlessActor& a, double dt) {
  if (a.hp <= 0) return {};
  // This also returns before the ring part, so resetActorRegen has to clear the ring fractions as
  // well.
  if (a.hp >= a.maxHp && a.mana >= a.maxMana) {
    resetActorRegen(a);
    return {};
  }
  const double rate = regenRate();
  // Base regeneration treats a negative rate as zero. The rings below are given the rate
  // unchanged.
  const double rateUsed = rate >= 0 ? rate : 0;
  const int64_t hpBefore = a.hp, manaBefore = a.mana;
  const auto skills = a.skills();
  // The necklace's share is flat: it heals even where the world's rate stops
  // base regeneration.
  const double necklace = rules.necklaceRegenPercent ? rules.necklaceRegenPercent(a) : 0;
  auto flatOf = [necklace](int64_t max) { return max > 0 && necklace > 0 ? double(max) * necklace / 100 : 0.0; };
  if (a.hp < a.maxHp) {
    const double u = rules.hpRegenSpeedPercent ? rules.hpRegenSpeedPercent(a) : 0;
    const double interval =
        regen_math::kRegenTickSeconds / frequencyMultiplier(skills->passiveHpRegenFrequencyMultiplier(), u);
    a.hpRegenAccumulator += dt;
    // A long step can hold several ticks, and what is left below one interval stays for the next
    // step.
    while (a.hpRegenAccumulator >= interval) {
      a.hpRegenAccumulator -= interval;
      const double base =
          a.maxHp > 0 ? double(a.maxHp) * (skills->passiveRegenHpPercentPerTick() + kBaseRegenPercentPerTick) / 100 : 0;
      const double value = base * 0.25 * rateUsed + flatOf(a.maxHp) + a.hpRegenFraction;
      // Rounds to the nearest point and carries the difference, which may be negative. With 1000
      // maximum health, rate 1 and no bonuses a tick is worth 5.83: it heals 6 and carries -0.17,
      // so the next is worth 5.67. In the long run the average stays exact. A gain below zero is
      // cut to 0.
      const int64_t gain = std::max<int64_t>(truncateToInt(std::floor(value + 0.5)), 0);
      a.hpRegenFraction = value - double(gain);
      healActor(a.id, gain);
      if (a.hp >= a.maxHp && a.mana >= a.maxMana) {
        resetActorRegen(a);
        break;
      }
    }
  } else {
    // With health full and mana still short, only the health side is cleared, so the next wound
    // starts a fresh tick.
    a.hpRegenAccumulator = 0.0;
    a.hpRegenFraction = 0.0;
  }
  if (a.mana < a.maxMana) {
    const double u = rules.manaRegenSpeedPercent ? rules.manaRegenSpeedPercent(a) : 0;
    const double interval =
        regen_math::kRegenTickSeconds / frequencyMultiplier(skills->passiveManaRegenFrequencyMultiplier(), u);
    a.manaRegenAccumulator += dt;
    while (a.manaRegenAccumulator >= interval) {
      a.manaRegenAccumulator -= interval;
      const double base =
          a.maxMana > 0
              ? double(a.maxMana) * (skills->passiveRegenManaPercentPerTick() + kBaseRegenPercentPerTick) / 100
              : 0;
      double value = base * 0.25 * rateUsed + flatOf(a.maxMana);
      const double h = skills->healingEffectivenessPercent();
      // Healing effectiveness is applied before the carried fraction is added; otherwise the carry
      // would be multiplied again on each tick.
      if (value > 0 && h > 0) value *= h / 100 + 1;
      value += a.manaRegenFraction;
      const int64_t gain = std::max<int64_t>(truncateToInt(std::floor(value + 0.5)), 0);
      a.manaRegenFraction = value - double(gain);
      // The vitals rule may change the amount given. The carried fraction is taken from the gain
      // before that change.
      const int64_t given = rules.vitals ? rules.vitals->manaRegenTick(a, gain) : gain;
      a.mana = std::clamp<int64_t>(a.mana + given, 0, std::max<int64_t>(a.maxMana, 0));
      if (a.hp >= a.maxHp && a.mana >= a.maxMana) {
        resetActorRegen(a);
        break;
      }
    }
  } else {
    a.manaRegenAccumulator = 0.0;
    a.manaRegenFraction = 0.0;
  }
  tickRingRegen(a, dt, rate);
  if (a.hp == hpBefore && a.mana == manaBefore) return {};
  SimEvents out;
  out.push_back(vitalsEvent(a, false));
  return out;
}

// Ring regeneration has no tick: the gain per second is multiplied by dt and only whole points are
// paid out. At 2.5 points a second and steps of 0.1 seconds, each step adds 0.25 and the fourth
// pays 1 point.
void HeadlessDungeonState::tickRingRegen(HeadlessActor& a, double dt, double rate) {
  if (a.hp <= 0) return;
  RingRegen r;
  // An actor without an equipment map takes the ring values from its combat sheet; with neither,
  // the sums stay zero and the fractions are cleared below.
  if (a.equipment.empty()) {
    if (const CombatSheetSnapshot* s = combatSheets.find(a.id)) {
      r = {double(s->regenHpPerTick), s->regenHpPercentPerTick, double(s->regenManaPerTick),
           s->regenManaPercentPerTick};
    }
  } else {
    for (int64_t slot : kRingSlots) {
      auto found = a.equipment.find(slot);
      // An empty slot or an item without a balance row adds nothing, and the other slot still
      // counts.
      if (found == a.equipment.end()) continue;
      const HeadlessInventoryEntry* ring = &found->second;
      const ItemBalanceEntry* row = ItemBalanceData::entryFor(ring->itemClassId);
      if (!row) continue;
      double hpPercent = row->regenHpPercentPerTick, manaPercent = row->regenManaPercentPerTick;
      double hpPerTick = double(row->regenHpPerTick), manaPerTick = double(row->regenManaPerTick);
      if (ring->craft) {
        const double s = double(ring->craft->statPercent());
        // Crafting scales the percentages exactly but rounds the flat values to whole points, with
        // at least 1 kept for a ring that had some. At 150 percent a flat 3 becomes 4.5 and rounds
        // to 5; at 10 percent it would round to 0 and is held at 1.
        if (s != 100) {
          hpPercent *= s / 100;
          manaPercent *= s / 100;
          if (hpPerTick > 0) hpPerTick = double(std::max<int64_t>(roundHalfAway(hpPerTick * s / 100), 1));
          if (manaPerTick > 0) manaPerTick = double(std::max<int64_t>(roundHalfAway(manaPerTick * s / 100), 1));
        }
      }
      r.hpPercent += hpPercent;
      r.manaPercent += manaPercent;
      r.hpPerTick += hpPerTick;
      r.manaPerTick += manaPerTick;
    }
  }
  if (a.hp < a.maxHp && (r.hpPercent > 0 || r.hpPerTick > 0)) {
    const double perSecond = regen_math::ringRegenGainPerSecondExact(a.maxHp, r.hpPerTick, rate, r.hpPercent);
    const double gain = perSecond > 0 && dt > 0 ? perSecond * dt : 0;
    const double value = a.ringHpRegenFraction + gain;
    const double whole = std::floor(value);
    a.ringHpRegenFraction = value - whole;
    if (whole > 0) healActor(a.id, truncateToInt(whole));
  } else {
    // The fraction is dropped when health is full or the rings give none, so it cannot pay out
    // later.
    a.ringHpRegenFraction = 0.0;
  }
  if (a.mana < a.maxMana && (r.manaPercent > 0 || r.manaPerTick > 0)) {
    double perSecond = regen_math::ringRegenGainPerSecondExact(a.maxMana, r.manaPerTick, rate, r.manaPercent);
    const double h = a.skills()->healingEffectivenessPercent();
    if (perSecond > 0 && h > 0) perSecond *= h / 100 + 1;
    const double gain = perSecond > 0 && dt > 0 ? perSecond * dt : 0;
    const double value = a.ringManaRegenFraction + gain;
    const double whole = std::floor(value);
    a.ringManaRegenFraction = value - whole;
    if (whole >= 1) a.mana = std::clamp<int64_t>(a.mana + truncateToInt(whole), 0, std::max<int64_t>(a.maxMana, 0));
  } else {
    a.ringManaRegenFraction = 0.0;
  }
}

// The spell ends when its holder dies or the mana bill cannot be met; both fall through to the
// shared ending below. When the bill runs out, the remaining mana is left untouched.
SimEvents HeadlessDungeonState::tickPerseverance(HeadlessActor& a, double dt) {
  if (!a.perseveranceActive) return {};
  if (a.hp > 0) {
    const auto bill = regen_math::billPeriodicMana(2, a.mana, a.perseveranceManaBill, dt, 2.0);
    if (!bill.ranOut) {
      a.perseveranceManaBill = bill.leftoverSeconds;
      if (bill.manaSpent > 0) a.mana = bill.mana;
      a.perseveranceTickAccumulator += dt;
      SimEvents out;
      // Heals once per 4 seconds of paid upkeep. An event goes out for each tick even at full
      // health, where the heal itself is skipped.
      while (a.perseveranceTickAccumulator >= 4.0) {
        a.perseveranceTickAccumulator -= 4.0;
        if (a.hp < a.maxHp) {
          int64_t heal = regen_math::regenGainFromMaxPercent(a.maxHp);
          const double p = a.skills()->perseverancePowerPercent();
          // A heal of 25 with 30 percent more power is 32.5 and rounds to 33.
          if (p > 0) heal = roundHalfAway(double(heal) * (p / 100 + 1));
          healActor(a.id, heal);
        }
        ActorHealedEvent e;
        e.actorId = a.id;
        e.hp = a.hp;
        e.maxHp = a.maxHp;
        e.mana = a.mana;
        e.maxMana = a.maxMana;
        e.spellId = spell_ids::kPerseverance;
        out.push_back(makeEvent(std::move(e)));
      }
      return out;
    }
  }
  a.perseveranceActive = false;
  a.perseveranceManaBill = 0.0;
  // The bill and the tick time are cleared so that the next activation starts from zero.
  a.perseveranceTickAccumulator = 0.0;
  SimEvents out{buffEndedEvent(a, spell_ids::kPerseverance, "perseverance")};
  return out;
}

// Billed while the spell is active, whatever the holder's health. The cost falls back to 5 when
// the balance data has no entry.
SimEvents HeadlessDungeonState::tickDenyDeathMana(HeadlessActor& a, double dt) {
  if (!a.denyDeathActive) return {};
  const SpellBalanceEntry* entry = SpellBalanceData::entryFor(spell_ids::kDenyDeath);
  const int64_t cost = entry ? entry->manaPerSecond : 5;
  const auto bill = regen_math::billPeriodicMana(cost, a.mana, a.denyDeathManaBill, dt, 1.0);
  if (!bill.ranOut) {
    a.denyDeathManaBill = bill.leftoverSeconds;
    if (bill.manaSpent > 0) a.mana = bill.mana;
    return {};
  }
  a.denyDeathActive = false;
  a.denyDeathManaBill = 0.0;
  SimEvents out{buffEndedEvent(a, spell_ids::kDenyDeath, "deny_death")};
  return out;
}

void HeadlessDungeonState::tickEot(HeadlessActor& a, double dt) {
  if (!a.hasteSpellId) return;
  // A haste with neither a flat cost nor a percentage drain needs no upkeep, so this function does
  // not end it.
  if (a.hasteManaCost < 1 && !(a.hasteManaDrainPercent > 0)) return;
  // Life drain's channel bills its own mana; it is never billed as a haste upkeep.
  if (*a.hasteSpellId == spell_ids::kLifeDrain) return;
  // The two costs add up: a share of maximum mana plus the flat amount.
  const int64_t cost = regen_math::manaDrainFromMaxPercent(a.maxMana, a.hasteManaDrainPercent) + a.hasteManaCost;
  const auto bill = regen_math::billPeriodicMana(cost, a.mana, a.hasteManaBill, dt, 2.0);
  if (!bill.ranOut) {
    a.hasteManaBill = bill.leftoverSeconds;
    if (bill.manaSpent > 0) a.mana = bill.mana;
    return;
  }
  // Copied because the ending below resets the optional it comes from.
  const int64_t spellId = *a.hasteSpellId;
  const char* kind =
      spellId == spell_ids::kHaste ? "haste" : (spellId == spell_ids::kStrongHaste ? "strong_haste" : nullptr);
  // The end is queued because this function returns no events. Only the two haste spells have a
  // kind to report; another spell loses its haste fields without an event.
  if (kind) {
    const double* cd = a.spellCooldowns.find(spellId);
    pendingEotEndEvents.push_back(buffEndedEvent(a, spellId, kind, a.floorId, cd ? *cd : 0));
  }
  a.hasteSpellId.reset();
  a.hasteManaCost = 0;
  a.hasteManaDrainPercent = 0.0;
  a.hasteManaBill = 0.0;
}

// The shield falls to zero when its time runs out or its holder dies. Until then it is held to
// maximum health: if the maximum drops to 400, a shield of 500 becomes 400.
void HeadlessDungeonState::tickOverhealShield(HeadlessActor& a, double dt) {
  if (a.overhealShield <= 0) return;
  a.overhealShieldRemaining -= dt;
  if (a.hp > 0 && a.overhealShieldRemaining > 0) {
    const int64_t cap = std::max<int64_t>(a.maxHp, 0);
    if (a.overhealShield > cap) setOverhealShield(a, cap);
  } else {
    setOverhealShield(a, 0);
  }
}

// The remaining time falls by whole intervals at each tick, not by dt. With an interval of 1, 3
// seconds remaining and a step of 2.5, two ticks heal, 1 second remains and 0.5 stays in the
// accumulator.
void HeadlessDungeonState::tickBreathOfForest(HeadlessActor& a, double dt) {
  if (!(a.breathOfForestRemaining > 0)) {
    a.breathOfForestTickAccumulator = 0.0;
    return;
  }
  // Death ends the effect at once and forgets the caster, so a revived player does not go on
  // healing.
  if (a.hp <= 0) {
    a.breathOfForestRemaining = 0.0;
    a.breathOfForestTickAccumulator = 0.0;
    a.breathOfForestCasterId.reset();
    return;
  }
  a.breathOfForestTickAccumulator += dt;
  const SpellBalanceEntry* entry = SpellBalanceData::entryFor(spell_ids::kBreathOfForest);
  const double interval = entry ? entry->tickIntervalSeconds : 1.0;
  // An interval of zero would keep the loop below from ending.
  if (!(interval > 0)) return;
  while (a.breathOfForestTickAccumulator >= interval && a.breathOfForestRemaining > 0) {
    a.breathOfForestTickAccumulator -= interval;
    a.breathOfForestRemaining -= interval;
    const HeadlessActor* caster = a.breathOfForestCasterId ? actors.find(*a.breathOfForestCasterId) : nullptr;
    // The caster's level sets the heal. If the caster is not found, the level of the healed player
    // stands in.
    const int64_t level = CharacterProgress::levelFromExperience(caster ? caster->experience : a.experience);
    double earth = 0;
    if (a.breathOfForestCasterId) {
      const CombatSheetSnapshot sheet = combatSheet(*a.breathOfForestCasterId);
      earth = double(sheet.proficiencyFor(DamageElement::earth));
    }
    int64_t base = SpellBalanceData::global().healBase, perLevel = SpellBalanceData::global().healPerLevel;
    // Values in the spell's own power profile replace the global ones one by one; a value it lacks
    // keeps the global number.
    if (entry && !entry->power.isEmpty()) {
      base = truncateToInt(entry->power[SpellPowerProfile::healBase].value_or(double(base)));
      perLevel = truncateToInt(entry->power[SpellPowerProfile::healPerLevel].value_or(double(perLevel)));
    }
    int64_t heal = heal_math::earthScaledHealAmount(base + level * perLevel, earth);
    // The interval has already been taken off, so a tick too weak to heal still uses up its time.
    if (heal < 1) continue;
    if (caster) {
      const double h = caster->skills()->healingEffectivenessPercent();
      if (h > 0) heal = roundHalfAway(double(heal) * (h / 100 + 1));
    }
    heal = scaleActorHealingReceived(a, heal);
    const int64_t hpBefore = a.hp;
    a.hp = std::clamp<int64_t>(hpBefore + heal, 0, std::max<int64_t>(a.maxHp, 0));
    // The part of the heal above maximum health. At 950 of 1000, a heal of 80 fills 50 and leaves
    // 30, which becomes a shield only if the caster has that skill.
    const int64_t overflow = heal >= 1 && hpBefore + heal - a.maxHp >= 1 ? hpBefore + heal - a.maxHp : 0;
    const int64_t shieldBefore = a.overhealShield;
    if (caster && caster->skills()->overhealShield()) grantOverhealShield(a.id, overflow, 5.0);
    if (a.breathOfForestCasterId) {
      const std::string casterId = *a.breathOfForestCasterId;
      // The support credited is what took effect: health gained plus growth of the shield. A heal
      // lost to a full health bar earns nothing.
      BossChestAuthority::noteSupport(*this, std::max<int64_t>(a.hp - hpBefore + a.overhealShield - shieldBefore, 0),
                                      casterId, a.id);
    }
  }
  if (!(a.breathOfForestRemaining > 0)) {
    a.breathOfForestRemaining = 0.0;
    a.breathOfForestWard = false;
  }
}

// Only the dead with time left are counted down. A window that reaches zero fails the test on the
// next step, so it asks for one respawn only.
SimEvents HeadlessDungeonState::tickDeathRevival(double dt) {
  if (!(dt > 0)) return {};
  // Ids are collected first and the respawns applied afterwards, so no respawn runs while the
  // actors are being walked.
  std::vector<std::string> due;
  for (auto [id, a] : actors) {
    if (a.hp > 0 || !(a.deathRevivalRemaining > 0)) continue;
    a.deathRevivalRemaining = tickDeathRevivalRemaining(a.deathRevivalRemaining, dt);
    if (a.deathRevivalRemaining <= 0) due.push_back(id);
  }
  SimEvents out;
  for (const std::string& id : due) {
    RespawnIntent respawn;
    respawn.actorId = id;
    append(out, applyRespawn(respawn));
  }
  return out;
}

SimEvents HeadlessDungeonState::tickCombatStatus(double dt) {
  SimEvents out;
  // The shots in flight by the actor they fly at, in list order, found once
  // a step: asking every shot for every actor grew with their product.
  static thread_local std::vector<std::pair<const HeadlessActor*, size_t>> shotsAt;
  shotsAt.clear();
  for (size_t i = 0; i < pendingMonsterRangedImpacts.size(); ++i) {
    const std::string& target = pendingMonsterRangedImpacts[i].targetActorId;
    if (target.empty()) continue;
    if (const HeadlessActor* t = actors.find(target)) shotsAt.emplace_back(t, i);
  }
  // Sorting by address puts the shots at one player side by side for the search below. The index
  // as second key keeps list order, and std::less gives pointers a dependable order where a plain
  // comparison need not.
  std::sort(shotsAt.begin(), shotsAt.end(), [](const auto& l, const auto& r) {
    return std::less<const HeadlessActor*>()(l.first, r.first) || (l.first == r.first && l.second < r.second);
  });
  static const std::vector<int64_t> kNoTargeters;
  for (auto [id, a] : actors) {
    const int64_t floorId = a.floorId;  // clang 14 cannot capture a structured binding
    const HeadlessActor* self = &a;
    auto onFloor = [floorId](const HeadlessMonsterSnapshot& m) { return m.alive && m.hp > 0 && m.floorId == floorId; };
    // The comparison looks at the address alone, so the 0 in the search key plays no part and the
    // range holds the shots flying at this player.
    const auto shots = std::equal_range(
        shotsAt.begin(), shotsAt.end(), std::pair<const HeadlessActor*, size_t>(self, 0),
        [](const auto& l, const auto& r) { return std::less<const HeadlessActor*>()(l.first, r.first); });
    // A shot counts only while the monster that fired it is alive on the player's floor.
    auto shotCounts = [&](const std::pair<const HeadlessActor*, size_t>& e) {
      const HeadlessMonsterSnapshot* m = monsters.find(pendingMonsterRangedImpacts[e.second].entityId);
      return m && onFloor(*m);
    };
    // Whether anyone targets the player is all the step needs on most
    // steps: the first monster found says so. Who they are, in order, is
    // gathered only for a report (a crowd's targeters are thousands of
    // records a step).
    const bool targeted =
        monsters.anyTargetingWhere(id, onFloor) || std::any_of(shots.first, shots.second, shotCounts);
    // The status step gets an empty targeter list and is told only whether there are any; the ids
    // are filled in below if it returns a report.
    auto r = a.applyCombatStatusStep(targeted, kNoTargeters, dt);
    if (!r) continue;
    if (r->monstersTargeting) {
      // Monsters that target the player on its floor, then shots in flight at it.
      _targeterScratch.clear();
      monsters.forEachTargeting(id, [&](const HeadlessMonsterSnapshot& m) {
        if (onFloor(m)) _targeterScratch.push_back(m.entityId);
      });
      for (auto at = shots.first; at != shots.second; ++at) {
        const HeadlessMonsterSnapshot* m = monsters.find(pendingMonsterRangedImpacts[at->second].entityId);
        if (!m || !onFloor(*m)) continue;
        // A monster may target the player and also have several shots in flight; it is listed
        // once.
        if (std::find(_targeterScratch.begin(), _targeterScratch.end(), m->entityId) == _targeterScratch.end()) {
          _targeterScratch.push_back(m->entityId);
        }
      }
      r->targeterEntityIds = _targeterScratch;
    }
    CombatStatusEvent e;
    e.actorId = r->actorId;
    e.remainingSeconds = r->remainingSeconds;
    e.monstersTargeting = r->monstersTargeting;
    e.targeterEntityIds = r->targeterEntityIds;
    out.push_back(makeEvent(std::move(e)));
  }
  return out;
}

// Reports current values, so it has to be built after the change. The source is set only for
// self-sourced changes; regeneration passes false and leaves it unset.
SimEventPtr HeadlessDungeonState::vitalsEvent(const HeadlessActor& a, bool selfSourced) {
  ActorHealedEvent e;
  e.actorId = a.id;
  e.hp = a.hp;
  e.maxHp = a.maxHp;
  e.mana = a.mana;
  e.maxMana = a.maxMana;
  if (selfSourced) e.sourceActorId = a.id;
  return makeEvent(std::move(e));
}

// The end of a buff travels as an accepted cast event with buffActive false. Health and mana are
// read from the actor at the time of the call.
SimEventPtr HeadlessDungeonState::buffEndedEvent(const HeadlessActor& a, int64_t spellId, const char* kind,
                                                 int64_t floorId, double cooldown) {
  SpellCastEvent e;
  e.actorId = a.id;
  e.spellId = spellId;
  e.accepted = true;
  e.mana = a.mana;
  e.maxMana = a.maxMana;
  e.hp = a.hp;
  e.maxHp = a.maxHp;
  e.floorId = floorId;
  e.buffKind = kind;
  e.buffActive = false;
  e.cooldownRemainingSeconds = cooldown;
  return makeEvent(std::move(e));
}

}  // namespace vorthune
