// Player hits on players: reach and PvP permission, the attacker's chain
// and the defender's mitigation, the consequences and their events.
#include "sim/combat/combat_hit_chain.h"

#include "sim/combat/combat_helpers.h"
#include "sim/combat/combat_authority.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "core/rng.h"
#include "imports/item_balance.h"
#include "imports/spell_balance.h"
#include "sim/combat/actor_incoming_mitigation.h"
#include "sim/combat/combat_math.h"
#include "sim/spells/final_trap.h"
#include "sim/spells/skill_spell_mods.h"
#include "sim/spells/spell_ticks.h"
#include "sim/spells/spell_tuning.h"
#include "sim/combat/world_combat_ports.h"
#include "sim/items/equip_authority.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/skill_loadout.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/intent_policy.h"
#include "core/tile_geometry.h"

namespace vorthune {

using combat_detail::hookOr;

namespace {

// The attack of one intent kind as the other (an actor hit read as a cast,
// a cast's hit on a player as its own intent): the target is the caller's.
template <class To, class From>
To sameAttackAs(const From& in) {
  To out;
  out.actorId = in.actorId;
  out.attackKind = in.attackKind;
  out.spellId = in.spellId;
  out.element = in.element;
  out.armorPenetration = in.armorPenetration;
  out.weaponFamily = in.weaponFamily;
  return out;
}

// A paid spell's crowd control on the player it hit: the seconds that held
// (0 for a stun or freeze that did not; the drawn seconds otherwise).
std::optional<double> controlPlayer(const std::optional<SpellCrowdControl>& cc, const AttackFlags& f,
                                    HeadlessDungeonState* world, HeadlessActor* target, const std::string& targetId,
                                    const std::string& attackerId, int64_t dealt) {
  std::optional<double> ccSeconds;
  if (cc) ccSeconds = cc->seconds;
  if (cc && f.fromPaidSpell && world && target) {
    if (cc->kind == "freeze") {
      ccSeconds = world->applyIncomingFreezeToActor(targetId, cc->seconds);
    } else if (combat_hits::isStunLike(cc->kind)) {
      ccSeconds = world->applyIncomingStunToActor(targetId, cc->seconds, cc->kind == "confusion", true)
                      ? target->stunnedSeconds
                      : 0.0;
    } else if (cc->kind == "slow") {
      target->applySlow(cc->seconds, cc->slowFactor);
    } else if (cc->kind == "bleeding") {
      DotAuthority::startBleedingActor(*world, targetId, dealt, attackerId, cc->seconds);
    } else if (cc->kind == "burning" && target->hp > 0) {
      CombatAuthority::startBurningActor(*target,
                                         std::max<int64_t>(1, roundHalfAway(double(dealt) * cc->dotDamageFraction)),
                                         attackerId, std::max<int64_t>(cc->tickMaxTicks, 1), cc->seconds,
                                         cc->tickIntervalSeconds > 0 ? cc->tickIntervalSeconds : 1.0);
    }
  } else if (cc && (combat_hits::isStunLike(cc->kind) || cc->kind == "freeze")) {
    ccSeconds = 0.0;  // not applied: nothing to report
  }
  return ccSeconds;
}

}  // namespace

// ---------------------------------------------------------------------------
// Attacks on players

bool PvpCombatAuthority::attackReachAllowed(const ActorSnapshot& a, const AttackActorIntent& intent,
                                            const ActorSnapshot& t, CombatAuthorityPortsBase& ports) {
  if (a.floorId != t.floorId) return false;
  const int64_t dist = CombatAuthority::chebDistanceTiles(a.worldX, t.worldX, a.worldY, t.worldY);
  if (dist > CombatAuthority::attackReachTiles(intent.attackKind)) return false;
  if (combat_math::isMeleeKind(intent.attackKind) && dist <= 1) return true;
  return ports.projectileLineClear(a.floorId, tileOfPixel(a.worldX), tileOfPixel(a.worldY), tileOfPixel(t.worldX),
                                   tileOfPixel(t.worldY));
}

bool PvpCombatAuthority::pvpAllowed(const std::string& attackerId, bool pvpEnabled, const std::string& targetId,
                                    HeadlessDungeonState* w, const CombatUniqueRules* u) {
  if (!w) return false;
  if (u && u->pvpPairAllowed && !u->pvpPairAllowed(*w, attackerId, targetId)) return false;
  return w->actorVsActorHostileAllowed(attackerId, pvpEnabled, targetId);
}

SimEvents PvpCombatAuthority::applyAttack(bool pvpEnabled, const AttackActorIntent& in,
                                          CombatAuthorityPortsBase& ports, HeadlessDungeonState* worldIn) {
  HeadlessDungeonState* world = worldIn ? worldIn : ports.worldState();
  const auto a = ports.actor(in.actorId);
  const auto t = ports.actor(in.targetActorId);
  if (!a || !t || a->hp.value_or(0) <= 0 || t->hp.value_or(0) <= 0) return {};
  const AttackActorIntent intent = CombatIntentAuthority::resolveAttackActor(in, world);
  if (!attackReachAllowed(*a, intent, *t, ports)) return {};
  // The attacker's own record decides; an attacker without one has no
  // switch, and a missing switch counts as off.
  if (world) {
    const HeadlessActor* rec = world->actorState(intent.actorId);
    pvpEnabled = rec && rec->pvpEnabled;
  }
  const CombatUniqueRules* uniques = combat_hits::uniquesOf(ports.combatState());
  if (pvpAllowed(intent.actorId, pvpEnabled, intent.targetActorId, world, uniques)) {
    return CombatAuthority::applyAttackActor(intent, ports, world);
  }
  if (world && world->actorVsActorHostileAllowed(intent.actorId, pvpEnabled, intent.targetActorId, true) &&
      uniques && uniques->creditOpenWorldAttackAttempt) {
    return uniques->creditOpenWorldAttackAttempt(*world, intent.actorId, intent.targetActorId);
  }
  return {};
}

SimEvents CombatAuthority::applyAttackActor(const AttackActorIntent& in, CombatAuthorityPortsBase& ports,
                                            HeadlessDungeonState* worldIn, const AttackFlags& f) {
  const bool trusted = f.fromPaidSpell || f.fromPaidRune;
  if (!trusted && (in.spellId || in.attackKind == "spell" || in.attackKind == "rune")) return {};
  if (in.actorId == in.targetActorId) return {};
  AttackerHitContext context = openAttackerHits(sameAttackAs<AttackEntityIntent>(in), ports, worldIn, trusted);
  return _hitActorEvents(context, in.targetActorId, f);
}

bool CombatAuthority::hitActorWith(AttackerHitContext& c, const std::string& targetActorId, const AttackFlags& f,
                                   SimEvents& out) {
  SimEvents events = _hitActorEvents(c, targetActorId, f);
  const bool any = !events.empty();
  if (out.empty()) {
    out = std::move(events);
  } else {
    append(out, std::move(events));
  }
  return any;
}

SimEvents CombatAuthority::_hitActorEvents(AttackerHitContext& c, const std::string& targetActorId,
                                           const AttackFlags& f) {
  if (c.intent.actorId == targetActorId || !c.mayAct) return {};
  c.plain = AttackerHitContext::Plain::unknown;  // a player hit may run hooks
  c.treeFresh = false;
  CombatAuthorityPortsBase& ports = *c.ports;
  HeadlessDungeonState* world = c.world;
  CombatWorldState* state = c.state;
  const CombatUniqueRules* uniques = combat_hits::uniquesOf(state);
  const AttackEntityIntent& intent = c.intent;
  const std::string& attackerId = intent.actorId;
  const std::string& targetId = targetActorId;
  const std::string_view kind = intent.attackKind;
  // The intent again, for the echo and the follow-up (each a hit of its own).
  auto actorIntent = [&]() {
    AttackActorIntent i = sameAttackAs<AttackActorIntent>(intent);
    i.targetActorId = targetId;
    return i;
  };
  if (world && !world->actorCanInitiateHostileAction(targetId)) return {};
  combat_hits::refreshAttacker(c);
  const std::optional<ActorSnapshot>& view = c.view;
  const auto targetView = ports.actor(targetId);
  if (!view || !targetView || view->floorId != targetView->floorId) return {};
  HeadlessActor* attacker = c.attacker;
  HeadlessActor* target = world ? world->actorState(targetId) : nullptr;
  // Neither side is protected: the attacker passed when the cast opened
  // (mayAct), the target at the top of this hit.
  const HeadlessDungeonState::KnownProtection unprotected{};
  if (world) {
    // A missing switch counts as off.
    const bool pvp = attacker && attacker->pvpEnabled;
    if (!world->actorVsActorHostileAllowed(attackerId, pvp, targetId, unprotected, true)) return {};
  }
  const bool basic = !f.fromPaidSpell && !f.fromPaidRune && !c.spellOrRuneKind;
  combat_hits::SwingGate swing;
  if (attacker) {
    if (attacker->stunnedSeconds > 0 || (basic && !f.followUp && attacker->freezeRemainingSeconds > 0)) return {};
    if (basic && !f.followUp) {
      bool allowed = true;
      swing = combat_hits::SwingGate::open(state, world, attacker, kind, allowed);
      if (!allowed) return {};
    }
  }
  if (view->hp.value_or(0) <= 0 || targetView->hp.value_or(0) <= 0) return {};
  const int64_t dist = chebDistanceTiles(view->worldX, targetView->worldX, view->worldY, targetView->worldY);
  if (!f.ignoreRange && dist > attackReachTiles(kind)) return {};
  const bool needsLine = kind == "ranged" || kind == "wand" || (combat_math::isMeleeKind(kind) && dist > 1);
  if (world && needsLine &&
      !ports.projectileLineClear(view->floorId, tileOfPixel(view->worldX), tileOfPixel(view->worldY),
                                 tileOfPixel(targetView->worldX), tileOfPixel(targetView->worldY))) {
    return {};
  }
  if (_rangedAttackRequiresAmmo(kind, f, world) && !_hasRangedAmmo(world, attackerId)) return {};
  if (_wandAttackRequiresMana(kind, f, world) && !_hasWandMana(world, attackerId)) return {};
  if (world && world->peacefullyProtectedFrom(attackerId, targetId)) {
    return uniques && uniques->creditOpenWorldAttackAttempt
               ? uniques->creditOpenWorldAttackAttempt(*world, attackerId, targetId)
               : SimEvents{};
  }
  if (world) world->rememberActorTarget(attacker, target, attackerId, targetId, unprotected);
  const CombatSheetSnapshot* sheet = combat_hits::attackerSheet(c);
  if (!sheet) return {};

  const DamageElement element = c.element;
  CombatRng rngHolder(f.rng, world);
  Rng& rng = rngHolder.get();
  // Against players the crowd control is rolled before any damage roll.
  std::optional<SpellCrowdControl> cc;
  if (!f.echo && !f.splash)
    cc = combat_hits::rolledCrowdControl(c, rng, target && target->burning.remainingSeconds > 0);
  const int64_t outgoing = combat_hits::castOutgoing(c, element, *sheet, rng);
  if (outgoing < 1) return {};
  const bool basicHit = basic && world && attacker;
  const int64_t targetHp = target ? target->hp : targetView->hp.value_or(0);
  const int64_t targetMaxHp = target ? target->maxHp : targetView->maxHp.value_or(1);
  const UniqueProcTarget procTarget = target ? UniqueProcTarget::actor(*target)
                                             : UniqueProcTarget{std::nullopt, targetId, tileOfPixel(targetView->worldX),
                                                                tileOfPixel(targetView->worldY)};
  const bool paidSpellHit = f.fromPaidSpell && world && attacker && target;
  SimEvents stealth;
  combat_hits::ChainTarget chainTarget{world, &targetId, target != nullptr,
                                       target && (target->slowRemaining > 0 || target->snareRemaining > 0 ||
                                                  target->stunnedSeconds > 0 || target->freezeRemainingSeconds > 0),
                                       nullptr};
  const combat_hits::ChainResult chain =
      combat_hits::attackerChain(outgoing, kind, f, intent.spellId, attacker, view, *sheet, state, basicHit,
                                 paidSpellHit, procTarget, targetHp, targetMaxHp, rng, stealth, chainTarget, c);
  if (!chain.ok) return {};
  const int64_t d = chain.d;
  auto mitigate = [&](int64_t amount, DamageElement e, int64_t pen) {
    if (target) {
      return mitigateIncomingOnHeadlessActor(amount, e, *target, view->worldX, view->worldY, pen);
    }
    return combat_math::applyIncomingDamage(amount, e, [](DamageElement) { return 0.0; },
                                            {targetView->armor, pen, 0, targetView->physicalResistancePercent});
  };
  const int64_t level = attacker ? CharacterProgress::levelFromExperience(attacker->experience) : 1;
  int64_t x = SkillSpellMods::pvpDamage(
      attacker, combat_math::applyPvpDamageReduction(mitigate(d, element, chain.penetration), level), f.fromPaidSpell,
      target);

  SimEventPtr wandEvent = _consumeWandMana(attackerId, kind, f, world);
  if (_wandAttackRequiresMana(kind, f, world) && !wandEvent) return {};
  // Arrows are paid before the victim may negate the hit.
  const std::vector<AmmoOnHitEffect> effects = _ammoOnHitEffects(attackerId, kind, f, world);
  SimEventPtr ammoEvent = _consumeRangedAmmo(attackerId, kind, f, world);
  auto paidOnly = [&]() {
    SimEvents e;
    combat_hits::appendIf(e, wandEvent);
    combat_hits::appendIf(e, ammoEvent);
    return e;
  };
  auto damagedEvent = [&](const std::optional<ActorHitApply>& hit, int64_t dealt) {
    // Without a hit (negated, dodged) the victim's vitals as they stand.
    ActorDamagedEvent e = hit ? damagedEventOf(targetId, *hit) : ActorDamagedEvent{};
    if (hit) {
      e.denyDeathProc = hit->denyDeathProc;
    } else {
      e.actorId = targetId;
      e.hp = targetView->hp.value_or(0);
      e.maxHp = targetView->maxHp.value_or(1);
    }
    e.damageDealt = dealt;
    e.sourceActorId = attackerId;
    e.element = intent.element;
    e.spellId = intent.spellId;
    return e;
  };
  if (target) {
    const double negate = _passiveNegateChance(*target, uniques);
    if (negate > 0 && rng.nextDouble() * 100 < negate) {
      SimEvents out = paidOnly();
      out.push_back(makeEvent(damagedEvent(std::nullopt, 0)));
      swing.commit(kind);
      append(out, _pvpFightStatusEvents(attackerId, world, targetId));
      return out;
    }
  }
  x = std::max<int64_t>(x, 1);
  if (basicHit && target && uniques && uniques->burnMana) x += uniques->burnMana(*world, *attacker, x, *target);
  int64_t reflected = 0;
  if (f.fromPaidSpell && !f.fromPaidRune && !f.echo && world && target && uniques && uniques->spellMirrorSplit) {
    const CombatUniqueRules::MirrorSplit split = uniques->spellMirrorSplit(*world, x, *target);
    x = std::max<int64_t>(split.taken, 0);
    reflected = std::max<int64_t>(split.reflected, 0);
  }
  const bool frozen = target && target->freezeRemainingSeconds > 0;
  // A lethal hit may take the victim out of the world (a fallen arena bot
  // leaves it at once), and with it the table's storage may move: both
  // actors are looked up again after each hit lands.
  auto lookAgain = [&] {
    if (!world) return;
    target = world->actorState(targetId);
    attacker = c.attacker = world->actorState(attackerId);
  };
  std::optional<ActorHitApply> apply = ports.applyActorHit(targetId, x, {false, true, attackerId, 0});
  lookAgain();
  if (!apply) return paidOnly();
  swing.commit(kind);
  int64_t dealt = apply->damageDealt;
  int64_t thornsBase = apply->hpDamage;
  if (dealt >= 1) ports.grantCombatSkillXp(attackerId, c.skill);
  int64_t total = dealt;
  if (frozen && world && target) {
    target->freezeRemainingSeconds = 0;
    const bool iceSpell = f.fromPaidSpell && element == DamageElement::ice;
    int64_t s = frost_math::frostShatterDamage(dealt, iceSpell, targetView->maxHp.value_or(100));
    s = mitigate(s, DamageElement::ice, 0);
    if (s >= 1) {
      auto shatter = ports.applyActorHit(targetId, combat_math::applyPvpDamageReduction(s, level),
                                         {false, true, attackerId, 0});
      lookAgain();
      if (shatter) {
        apply = shatter;
        total += shatter->damageDealt;
        thornsBase += shatter->hpDamage;
      }
    }
  }
  // Ground slam: the uniques add a share of the hit in their own element.
  std::optional<ActorHitApply> slamHit;
  DamageElement slamElement = DamageElement::physical;
  if (intent.spellId == 9050 && f.fromPaidSpell && attacker && target && target->hp > 0 && uniques) {
    slamElement = damage_element::fromName(uniques->groundSlamBonusElement ? uniques->groundSlamBonusElement(*attacker)
                                                                           : std::string());
    int64_t b = roundHalfAway(double(total) * hookOr(uniques->groundSlamBonusDamagePercent, *attacker) / 100);
    if (b >= 1) b = mitigate(b, slamElement, 0);
    if (b >= 1) {
      slamHit = ports.applyActorHit(targetId, combat_math::applyPvpDamageReduction(b, level),
                                    {false, true, attackerId, 0});
      lookAgain();
      if (slamHit) thornsBase += slamHit->hpDamage;
    }
  }
  const int64_t landed = total + (slamHit ? slamHit->damageDealt : 0);
  combat_hits::UniqueHitStatus unique;
  if (attacker && world) unique.bleed = _startUniqueBleed(*world, attacker, landed, std::nullopt, targetId, uniques);

  // Crowd control of a paid spell on the player, then the arrows' effects.
  const std::optional<double> ccSeconds = controlPlayer(cc, f, world, target, targetId, attackerId, dealt);
  if (f.fromPaidSpell && world && target && intent.spellId) {
    if (const double snare = SkillSpellMods::snareSecondsFor(*intent.spellId, attacker); snare > 0) {
      target->applySnare(snare);
    }
  }
  // A shard of the weapon may stun or slow a player the basic attack hurt.
  if (basic && world && !intent.spellId && dealt >= 1 && uniques && uniques->shardProcOnAutoAttack) {
    unique.shard = uniques->shardProcOnAutoAttack(*world, kind, attackerId, rng, targetId, std::nullopt);
  }
  SimEventPtr momentumEvent;
  if ((basicHit || paidSpellHit) && total >= 1) {
    auto [capped, event] = _registerUniqueMomentumHit(*attacker, paidSpellHit, procTarget, state);
    momentumEvent = std::move(event);
    if (capped && target && target->hp > 0) {
      target->applySlow(2, 0.5);
      unique.momentumSlow = true;
    }
  }
  if (basicHit && total >= 1) {
    unique.kindleBurn = _applyUniqueAccessoryOnBasicHit(kind, *attacker, total, procTarget, ports, world);
    if (target && target->hp > 0) {
      unique.control = _applyUniqueControlOnBasicHit(kind, *attacker, view->floorId, ports, procTarget, world);
      if (world && uniques && uniques->applyWither) uniques->applyWither(*world, *attacker, targetId);
      if (world && uniques && uniques->applyDrought) uniques->applyDrought(*world, *attacker, targetId);
    }
  }
  if (paidSpellHit && total >= 1) _rememberDeadeyeSpellTarget(*attacker, procTarget, state);
  AmmoOnHitResult ammo;
  if (world && attacker && target) {
    ammo = _applyAmmoOnHit(chain.penetration, *attacker, effects, element, view->floorId, ports, procTarget, total, d,
                           rng, world);
  }
  const combat_hits::HitStatus status = combat_hits::statusFrom(cc, ccSeconds, unique, ammo);

  SimEvents out = std::move(stealth);
  if (target) append(out, breakStealth(*target));
  combat_hits::appendIf(out, momentumEvent);
  append(out, paidOnly());
  ActorDamagedEvent hitEvent = damagedEvent(apply, total);
  hitEvent.statusKind = status.kind;
  hitEvent.statusSeconds = status.seconds;
  hitEvent.slowSeconds = status.slowSeconds;
  hitEvent.slowFactor = status.slowFactor;
  out.push_back(makeEvent(std::move(hitEvent)));
  if (slamHit) {
    ActorDamagedEvent bonus = damagedEvent(slamHit, slamHit->damageDealt);
    bonus.element = std::string(damage_element::name(slamElement));
    out.push_back(makeEvent(std::move(bonus)));
  }
  if (landed >= 1) {
    // The attacker's final trap charges on this victim too.
    combat_hits::appendIf(out, FinalTrapAuthority::registerHit(world, kind, attackerId, f.fromPaidSpell, intent.spellId,
                                                               "actor:" + targetId));
  }
  if (world && landed >= 1 && uniques && uniques->creditOpenWorldHit)
    append(out, uniques->creditOpenWorldHit(*world, attackerId, target && target->hp < 1, targetId));
  if (world && landed >= 1) append(out, applyOnHitResourceRestore(attackerId, landed, world, uniques));
  if (world && reflected > 0 && uniques && uniques->reflectSpell) {
    append(out, uniques->reflectSpell(*world, reflected, attackerId, damage_element::name(element), targetId));
  }
  if (world && thornsBase > 0 && target) {
    append(out, ThornsReflect::fromActorVictim(thornsBase, *target, *world, ports, attackerId));
  }
  if (basicHit && landed >= 1) {
    append(out, _applyUniqueSecondaryProcs(chain.penetration, kind, *attacker, element, view->floorId, ports,
                                           procTarget, landed, d, world));
    if (!f.followUp && combat_math::isDistanceAttack(kind)) {
      append(out, _applySkillBowSplit(chain.penetration, *attacker, element, view->floorId, ports, procTarget, d,
                                      world));
    }
    if (target && target->hp < 1) append(out, _uniqueKillHeal(world, *attacker, uniques));
  }
  if (paidSpellHit && landed >= 1 && !f.fromPaidRune && !f.echo) {
    append(out, _applyUniqueStaticChain(chain.penetration, *attacker, element, view->floorId, ports, procTarget, d,
                                        world));
    if (!f.followUp) {
      _applyMissileStreak(*attacker, intent.spellId, "actor:" + targetId, ports, world, std::nullopt, target);
      append(out, _applySkillRicochet(chain.penetration, *attacker, element, view->floorId, ports, procTarget, d,
                                      intent.spellId, world));
    }
  }
  if (!f.fromPaidRune && target && target->hp > 0 && _rollEcho(attacker, f, rng, uniques)) {
    AttackFlags echo = f;
    echo.fromPaidSpell = true;
    echo.echo = true;
    echo.rng = &rng;
    echo.areaDamageScale = f.areaDamageScale * hookOr(uniques->echoDamagePercent, *attacker) / 100;
    append(out, applyAttackActor(actorIntent(), ports, world, echo));
  }
  if (dealt >= 1 && consumeDoubleHitFollowUp(attacker, kind, f.followUp, f.fromPaidSpell)) {
    out.push_back(_doubleHitCastEvent(*attacker));
    AttackFlags second = f;
    second.followUp = true;
    second.rng = &rng;
    second.areaDamageScale = 1.0;
    append(out, applyAttackActor(actorIntent(), ports, world, second));
  }
  append(out, _pvpFightStatusEvents(attackerId, world, targetId));
  return out;
}

}  // namespace vorthune
