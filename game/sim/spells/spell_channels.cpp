// The channelled drains (Life Drain, Consume Soul) and the Blood Aura: each
// advances one caster's channel or aura by one world step. Every failed
// condition ends the channel silently; the client sees the ticks stop.
#include <algorithm>
#include <cstdlib>

#include "core/numbers.h"
#include "core/spell_ids.h"
#include "imports/spell_balance.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/combat_math.h"
#include "sim/progression/character_progress.h"
#include "sim/spells/monster_spell_hooks.h"
#include "sim/spells/skill_spell_mods.h"
#include "sim/spells/spell_authority.h"
#include "sim/spells/spell_ticks.h"
#include "sim/spells/spell_tuning.h"
#include "core/tile_geometry.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace channel_detail {

using namespace spell_ids;

// Slack in seconds for rounding in the summed time steps, so that a pulse due exactly when the
// aura ends is not lost to a tiny negative remainder.
constexpr double kAuraLateTolerance = 0.000001;

// The fallback applies both to a missing profile and to a profile without this field; has() must
// come first because the entry is dereferenced.
double powerOr(const std::optional<SpellPowerProfile>& p, SpellPowerProfile::Field f, double fallback) {
  return p && p->has(f) ? *(*p)[f] : fallback;
}

// The fallback is for an absent weapon value only. A weapon damage of 0 that is present stays 0.
int64_t weaponOf(const CombatSheetSnapshot& s) { return s.equippedWeaponDamage.value_or(s.totalDamage); }

int64_t levelOf(const HeadlessActor& a) { return CharacterProgress::levelFromExperience(a.experience); }

// Looks the caster up again so that the event carries the hp after the heal; call it after
// healActor. If the caster is gone, no event is added.
void healedEvent(SimEvents& out, const HeadlessDungeonState& state, const std::string& casterId, int64_t spellId) {
  const HeadlessActor* c = state.actorState(casterId);
  if (!c) return;
  ActorHealedEvent h;
  h.actorId = casterId;
  h.sourceActorId = casterId;
  h.hp = c->hp;
  h.maxHp = c->maxHp;
  h.spellId = spellId;
  out.push_back(makeEvent(std::move(h)));
}

// Measures a square, not a circle: radius 5 covers 11 by 11 tiles, and the corner 5 across and 5
// down still counts. Floors are not compared, so the caller must do that.
bool withinSquare(const HeadlessActor& caster, int64_t x, int64_t y, int64_t radius) {
  return std::llabs(x - caster.tileX()) <= radius && std::llabs(y - caster.tileY()) <= radius;
}

}  // namespace channel_detail

// The base from level and weapon is held to 1..99999, then raised through the blood points as
// ordinary outgoing damage. The points are weighted and rounded first: 25 points at a multiplier
// of 1.5 are 37.5 and count as 38.
int64_t LifeDrainMath::hpPerTick(double bloodPoints, int64_t level, int64_t weapon, double bloodMultiplier,
                                 double weaponMultiplier) {
  const int64_t f = std::clamp<int64_t>(combat_math::spellDamageFor(weapon, level, weaponMultiplier), 1, 99999);
  const double points = double(roundHalfAway(bloodPoints * bloodMultiplier));
  return combat_math::applyOutgoingDamage(f, DamageElement::blood, [points](DamageElement) { return points; }, 0);
}

// A missing row or a limit of 0 or less gives 10 seconds, so the channel has an end in every case.
double DotAuthority::_channelMaxSeconds() {
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spell_ids::kLifeDrain);
  return e && e->channelMaxSeconds > 0 ? e->channelMaxSeconds : 10.0;
}

// Takes a world position and turns it into a tile. Another floor is refused at once, since the
// line test is made on the caster's floor.
bool DotAuthority::_casterLineClear(CombatAuthorityPortsBase& ports, const HeadlessActor& caster, int64_t floorId,
                                    double worldX, double worldY) {
  if (floorId != caster.floorId) return false;
  return SpellAuthority::hostileSpellLineClear(ports, caster.floorId, caster.tileX(), caster.tileY(),
                                               tileOfPixel(worldX), tileOfPixel(worldY));
}

// Adds the step to two clocks, one for the channel's whole length and one for ticks, then makes
// every tick that has come due. With an interval of 1 second a step of 2.5 gives two ticks and
// carries 0.5 over. Each tick takes mana, hurts the target and heals the caster, in that order.
SimEvents DotAuthority::_tickLifeDrain(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports,
                                       HeadlessActor& caster, double dt) {
  using namespace channel_detail;
  // A player id that is not empty takes precedence over a monster id.
  const bool onPlayer = caster.lifeDrainTargetActorId && !caster.lifeDrainTargetActorId->empty();
  if (!onPlayer && !caster.lifeDrainTargetEntityId) return {};
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(kLifeDrain);
  if (!e) return {};  // without its row the channel neither ticks nor ends
  caster.lifeDrainElapsed += dt;
  // Tested before the ticks, so the step that reaches the limit makes none: at a limit of 10,
  // going from 9.9 to 10.1 ends the channel even if a tick was due.
  if (caster.lifeDrainElapsed >= _channelMaxSeconds()) {
    caster.stopLifeDrain();
    return {};
  }
  caster.lifeDrainTickAccumulator += dt;
  const double interval = _tickIntervalSeconds(kLifeDrain);
  const int64_t manaPerTick = e->manaPerSecond < 1 ? 5 : e->manaPerSecond;
  const std::string casterId = caster.id;
  const auto sheet = CombatAuthority::_combatSheetForAttack(casterId, &state, ports);
  const auto power = SpellBalanceData::resolvedPowerFor(kLifeDrain);
  // Worked out once per step, so ticks made up in the same step share it. Without a combat sheet
  // it is 1.
  const int64_t amount =
      sheet ? LifeDrainMath::hpPerTick(double(sheet->proficiencyFor(DamageElement::blood)), levelOf(caster),
                                       weaponOf(*sheet),
                                       powerOr(power, SpellPowerProfile::bloodProficiencyMultiplier, 1.0),
                                       powerOr(power, SpellPowerProfile::weaponDamageMultiplier, 0.0))
            : 1;
  SimEvents out;
  HeadlessActor* c = &caster;
  while (c->lifeDrainTickAccumulator >= interval) {
    c->lifeDrainTickAccumulator -= interval;
    // Mana equal to the cost is enough: with 5 left and a cost of 5 this tick still runs, and the
    // next one ends the channel.
    if (c->hp < 1 || c->mana < manaPerTick) {
      c->stopLifeDrain();
      return out;
    }
    c->mana -= manaPerTick;  // spent even when the target then fails
    if (onPlayer) {
      // A copy, because stopLifeDrain or the hit may clear the field while the id is still needed.
      const std::string victimId = *c->lifeDrainTargetActorId;
      const HeadlessActor* v = state.actorState(victimId);
      if (!v || v->hp < 1 || !_casterLineClear(ports, *c, v->floorId, v->worldX, v->worldY) ||
          !state.actorVsActorHostileAllowed(casterId, c->pvpEnabled, victimId)) {
        c->stopLifeDrain();
        return out;
      }
      ActorHitOptions o;
      o.sourceActorId = casterId;
      const auto hit =
          ports.applyActorHit(victimId, _pvpDamageForActorSource(amount, casterId, victimId, state), o);
      // The hit can change the actors, so the caster is fetched again before further use. If it is
      // gone, the events gathered so far are returned.
      c = state.actorState(casterId);
      if (!c) return out;
      if (!hit || hit->hpDamage < 1) {
        c->stopLifeDrain();
        return out;
      }
      out.push_back(actorTickEvent(victimId, *hit, casterId, "blood", nullptr, 0, std::nullopt));
    } else {
      const int64_t entityId = *c->lifeDrainTargetEntityId;
      HeadlessMonsterSnapshot* m = ports.monster(entityId);
      if (!m || !m->alive || !_casterLineClear(ports, *c, m->floorId, m->worldX, m->worldY)) {
        c->stopLifeDrain();
        return out;
      }
      const int64_t dealt = ports.applyMonsterDamage(entityId, amount);
      if (dealt > 0) ports.recordMonsterHit(entityId, casterId, dealt);
      c = state.actorState(casterId);
      if (!c) return out;
      if (dealt < 1) {
        c->stopLifeDrain();
        return out;
      }
      // Fetched again to report the state after the hit. A killing tick is still reported, but it
      // ends the channel before the heal below.
      m = ports.monster(entityId);
      if (m) monsterTickReport(out, *m, dealt, "blood", nullptr, 0, std::nullopt, casterId);
      if (!m || !m->alive) {
        c->stopLifeDrain();
        return out;
      }
    }
    // At full health the tick sends no heal and no heal event, though mana and damage have already
    // been dealt with.
    if (c->hp < c->maxHp) {
      state.healActor(casterId, amount);  // the nominal amount, not what the victim lost
      healedEvent(out, state, casterId, kLifeDrain);
      c = state.actorState(casterId);
      if (!c) return out;
    }
  }
  return out;
}

// Wears down one monster and, when it dies, tries to capture it. The hold conditions are tested
// once per step before the ticks: the monster must live, still target the caster, be on the same
// floor, within reach counted in tiles along the longer axis, and in a clear line. Damage alone
// does not end the channel, so the monster need not stay at full health.
SimEvents DotAuthority::_tickConsumeSoul(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports,
                                         HeadlessActor& caster, double dt) {
  using namespace channel_detail;
  if (!caster.consumeSoulTargetEntityId) return {};
  const int64_t entityId = *caster.consumeSoulTargetEntityId;
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(kConsumeSoul);
  const int64_t reach = e ? e->range : 4;
  const int64_t manaPerTick = e ? e->manaPerSecond : 5;
  const double interval =
      SkillSpellMods::consumeSoulTickSeconds(*caster.skills(), _tickIntervalSeconds(kConsumeSoul));
  HeadlessMonsterSnapshot* m = ports.monster(entityId);
  const bool holds =
      caster.hp > 0 && m && m->alive && m->targetActorId == caster.id && m->floorId == caster.floorId &&
      std::max(std::llabs(m->tileX() - caster.tileX()), std::llabs(m->tileY() - caster.tileY())) <= reach &&
      ports.projectileLineClear(caster.floorId, caster.tileX(), caster.tileY(), m->tileX(), m->tileY());
  // An interval of 0 would keep the loop below from ever using up its accumulator. Written this
  // way, the test also stops on a value that is not a number.
  if (!holds || !(interval > 0)) {
    caster.stopConsumeSoul();
    return {};
  }
  caster.consumeSoulElapsed += dt;
  caster.consumeSoulTickAccumulator += dt;
  const std::string casterId = caster.id;
  SimEvents out;
  HeadlessActor* c = &caster;
  // Every way out returns except the break after a death, so the code behind the loop can rely on
  // a dead monster and a caster that was still found.
  for (;;) {
    if (c->consumeSoulTickAccumulator < interval) return out;
    c->consumeSoulTickAccumulator -= interval;
    if (c->mana < manaPerTick) {
      c->stopConsumeSoul();
      return out;
    }
    c->mana -= manaPerTick;
    int64_t damage = 1;
    if (const auto sheet = CombatAuthority::_combatSheetForAttack(casterId, &state, ports)) {
      damage = CombatAuthority::computeOutgoing("spell", DamageElement::death, *sheet, kConsumeSoul, c->hunterClassId,
                                                state.combatRandom, &state);
    }
    damage = std::max<int64_t>(damage, 1);
    damage = combat_math::applyIncomingDamage(damage, DamageElement::death,
                                              [m](DamageElement el) { return m->percentFor(el); }, {m->armor});
    // Resistance and armor can take the damage to 0; this lifts it back to at least 1 so that each
    // paid tick does something before the ports apply it.
    damage = std::clamp<int64_t>(damage, 1, 999999);
    const int64_t dealt = ports.applyMonsterDamage(entityId, damage);
    if (dealt > 0) ports.recordMonsterHit(entityId, casterId, dealt);
    m = ports.monster(entityId);
    c = state.actorState(casterId);
    // If the monster has vanished, the channel stays set and the next step ends it through the
    // hold test.
    if (!m || !c) return out;
    if (dealt > 0) {
      EntityDamagedEvent d;
      d.entityId = entityId;
      d.damageDealt = dealt;
      d.element = "death";
      d.spellId = kConsumeSoul;
      out.push_back(makeEvent(std::move(d)));
      EntitySnapshotEvent s;
      fillMonsterSnapshotBase(s, *m);  // no motion, as a tick reports it
      out.push_back(makeEvent(std::move(s)));
    }
    if (!m->alive || m->hp <= 0) break;
  }
  // Copied before the capture, which may remove the monster; the kill event below still needs its
  // experience and sprite.
  const HeadlessMonsterSnapshot victim = *m;
  SimEvents captured = SummonAuthority::captureMonster(casterId, entityId, state);
  // An empty result means no capture, and the death is reported as an ordinary kill. Otherwise the
  // capture's events take the place of the kill event.
  if (captured.empty()) {
    EntityKilledEvent k;
    k.entityId = entityId;
    k.actorId = casterId;
    k.baseExperience = victim.experienceReward;
    k.spriteId = victim.spriteId;
    out.push_back(makeEvent(std::move(k)));
  } else {
    out.insert(out.end(), captured.begin(), captured.end());
  }
  if (HeadlessActor* a = state.actorState(casterId)) a->stopConsumeSoul();
  return out;
}

int64_t BloodAura::baseAmount(int64_t level, int64_t weaponDamage) {
  const auto power = SpellBalanceData::resolvedPowerFor(spell_ids::kBloodAura);
  return combat_math::spellDamageFor(
      weaponDamage, level, channel_detail::powerOr(power, SpellPowerProfile::weaponDamageMultiplier, 0.0));
}

// Takes the step off the remaining time, then makes each pulse that fell within the aura. A pulse
// hits players first and monsters second, sums the damage really done and heals the caster once
// from that sum.
SimEvents DotAuthority::_tickBloodAura(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports,
                                       HeadlessActor& caster, double dt) {
  using namespace channel_detail;
  if (!(caster.bloodAuraRemaining > 0)) return {};
  if (caster.hp <= 0) {
    caster.bloodAuraRemaining = caster.bloodAuraTickAccumulator = 0;
    return {};
  }
  caster.bloodAuraRemaining -= dt;
  caster.bloodAuraTickAccumulator += dt;
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(kBloodAura);
  const int64_t radius = e ? e->areaRadius : 5;
  const double interval = _tickIntervalSeconds(kBloodAura);
  const std::string casterId = caster.id;
  SimEvents out;
  HeadlessActor* c = &caster;
  // Keeps the combat sheet from being built on steps where no pulse is due. The pulse strength is
  // then shared by all pulses of this step.
  if (c->bloodAuraTickAccumulator >= interval) {
    int64_t pulse = 0;
    if (const auto sheet = CombatAuthority::_combatSheetForAttack(casterId, &state, ports)) {
      const auto power = SpellBalanceData::resolvedPowerFor(kBloodAura);
      pulse = combat_math::applyVampireBloodDamage(
          BloodAura::baseAmount(levelOf(*c), weaponOf(*sheet)),
          double(sheet->proficiencyFor(DamageElement::blood)), double(sheet->physicalDamageRating),
          powerOr(power, SpellPowerProfile::bloodProficiencyMultiplier, 1.0),
          powerOr(power, SpellPowerProfile::physicalProficiencyMultiplier, 1.0));
      pulse = SpellDamageTuning::apply(pulse, kBloodAura, c->hunterClassId);
    }
    std::vector<int64_t> monsterIds;
    while (c && c->bloodAuraTickAccumulator >= interval && c->hp > 0) {
      c->bloodAuraTickAccumulator -= interval;
      // The sum tells how long before the aura's end the pulse fell. With 0.5 left, 0.4
      // accumulated, an interval of 1 and a step of 0.7, the values become -0.2 and 0.1; the sum
      // of -0.1 puts the pulse 0.1 seconds too late, and it is dropped.
      if (c->bloodAuraTickAccumulator + c->bloodAuraRemaining < -kAuraLateTolerance) {
        c->bloodAuraTickAccumulator = 0;  // the pulse would fall after the aura ended
        break;
      }
      int64_t total = 0;
      // The ids are gathered first because a hit can change the actors while the map is being
      // walked. Each one is then looked up and tested again, as an earlier hit may have altered
      // it.
      std::vector<std::string> actorIds;
      for (const auto& [id, a] : state.actors) {
        if (id != casterId && a.floorId == c->floorId) actorIds.push_back(id);
      }
      for (const std::string& id : actorIds) {
        const HeadlessActor* v = state.actorState(id);
        c = state.actorState(casterId);
        if (!c) return out;
        if (!v || v->floorId != c->floorId || v->hp <= 0 || !withinSquare(*c, v->tileX(), v->tileY(), radius)) {
          continue;
        }
        if (!_casterLineClear(ports, *c, v->floorId, v->worldX, v->worldY) ||
            !state.actorVsActorHostileAllowed(casterId, c->pvpEnabled, id)) {
          continue;
        }
        ActorHitOptions o;
        o.sourceActorId = casterId;
        const auto hit = ports.applyActorHit(id, _pvpDamageForActorSource(pulse, casterId, id, state), o);
        if (!hit || hit->hpDamage <= 0) continue;
        out.push_back(actorTickEvent(id, *hit, casterId, "blood", nullptr, 0, std::nullopt));
        total += hit->hpDamage;
      }
      c = state.actorState(casterId);
      if (!c) return out;
      // A protected caster's aura spares monsters; for players the decision is made in
      // actorVsActorHostileAllowed above.
      if (!state.isActorProtected(c)) {
        monsterIds.clear();
        ports.forEachMonsterOnFloor(c->floorId, [&](HeadlessMonsterSnapshot& m) {
          if (m.alive && withinSquare(*c, m.tileX(), m.tileY(), radius)) monsterIds.push_back(m.entityId);
        });
        // Damage is dealt outside the floor walk, for the same reason as with the players.
        for (int64_t id : monsterIds) {
          HeadlessMonsterSnapshot* m = ports.monster(id);
          if (!m || !m->alive || !_casterLineClear(ports, *c, m->floorId, m->worldX, m->worldY)) continue;
          const int64_t dealt = ports.applyMonsterDamage(id, pulse);
          if (dealt > 0) ports.recordMonsterHit(id, casterId, dealt);
          if (dealt < 1) continue;
          if ((m = ports.monster(id))) monsterTickReport(out, *m, dealt, "blood", nullptr, 0, kBloodAura, casterId);
          total += dealt;
          c = state.actorState(casterId);
          if (!c) return out;
        }
      }
      // Hits of 12, 8 and 5 are passed on as 25. Unlike Life Drain, the heal rests on what the
      // victims lost.
      const int64_t heal = BloodAura::healForDamage(total);
      if (heal > 0 && c->hp < c->maxHp) {
        state.healActor(casterId, heal);
        healedEvent(out, state, casterId, kBloodAura);
      }
      c = state.actorState(casterId);
    }
  }
  // Clears the leftover time so that the next aura waits a full interval for its first pulse.
  if (c && !(c->bloodAuraRemaining > 0)) c->bloodAuraTickAccumulator = 0;
  return out;
}

}  // namespace vorthune
