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
#include "sim/progression/build_forge_port.h"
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
                                    HeadlessDungeonState* w, const CombatNeighbours* n) {
  if (!w) return false;
  if (n && !n->pvpPairAllowed(*w, attackerId, targetId)) return false;
  return w->actorVsActorHostileAllowed(attackerId, pvpEnabled, targetId);
}

SimEvents PvpCombatAuthority::applyAttack(bool pvpEnabled, const AttackActorIntent& in, CombatAuthorityPortsBase& ports,
                                          HeadlessDungeonState* worldIn) {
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
  const CombatNeighbours* neighbours = combat_hits::neighboursOf(ports.combatState());
  if (pvpAllowed(intent.actorId, pvpEnabled, intent.targetActorId, world, neighbours)) {
    return CombatAuthority::applyAttackActor(intent, ports, world);
  }
  if (world && world->actorVsActorHostileAllowed(intent.actorId, pvpEnabled, intent.targetActorId, true) &&
      neighbours) {
    return neighbours->creditOpenWorldAttackAttempt(*world, intent.actorId, intent.targetActorId);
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

namespace actor_hit_detail {

// What the steps of one hit on a player share: who hits whom with what, the
// rolled and mitigated damage, what landed and what the unique rules did,
// and the events held back until the hit's own (stealth, the paid arrow or
// mana). One lives on the stack for each hit; nothing in it allocates until
// a step puts something there.
struct ActorHit {
  ActorHit(AttackerHitContext& context, const std::string& target, const AttackFlags& flags)
      : c(context),
        ports(*context.ports),
        world(context.world),
        state(context.state),
        uniques(combat_hits::uniquesOf(context.state)),
        neighbours(combat_hits::neighboursOf(context.state)),
        intent(context.intent),
        attackerId(context.intent.actorId),
        targetId(target),
        kind(context.intent.attackKind),
        f(flags) {}

  AttackerHitContext& c;
  CombatAuthorityPortsBase& ports;
  HeadlessDungeonState* world;
  CombatWorldState* state;
  const CombatUniqueRules* uniques;
  const CombatNeighbours* neighbours;
  const AttackEntityIntent& intent;
  const std::string& attackerId;
  const std::string& targetId;
  const std::string_view kind;
  const AttackFlags& f;

  // Opened: the two sides as the hit found them. A lethal hit may take the
  // victim out of the world, so both records are looked up again after
  // each part of the hit lands (lookAgain).
  std::optional<ActorSnapshot> targetView;
  HeadlessActor* attacker = nullptr;
  HeadlessActor* target = nullptr;
  bool basic = false;
  combat_hits::SwingGate swing;
  const CombatSheetSnapshot* sheet = nullptr;

  // Rolled: the crowd control, the attacker's chain.
  std::optional<CombatRng> rngHolder;
  Rng* rng = nullptr;
  std::optional<SpellCrowdControl> cc;
  bool basicHit = false;
  bool paidSpellHit = false;
  UniqueProcTarget procTarget;
  SimEvents stealth;
  combat_hits::ChainResult chain;

  // Mitigated: the damage the victim takes, what the attack paid.
  int64_t level = 1;
  int64_t x = 0;
  SimEventPtr wandEvent;
  SimEventPtr ammoEvent;
  std::vector<AmmoOnHitEffect> effects;

  // Landed: the hits applied (the primary, a shatter, the slam's bonus).
  int64_t reflected = 0;
  std::optional<ActorHitApply> apply;
  std::optional<ActorHitApply> slamHit;
  DamageElement slamElement = DamageElement::physical;
  int64_t dealt = 0;
  int64_t total = 0;
  int64_t thornsBase = 0;
  int64_t landed = 0;

  // On-hit effects: what they did, for the hit's event.
  combat_hits::UniqueHitStatus unique;
  SimEventPtr momentumEvent;
  combat_hits::HitStatus status;
};

// The intent again, for the echo and the follow-up (each a hit of its own).
AttackActorIntent actorIntent(const ActorHit& h) {
  AttackActorIntent i = sameAttackAs<AttackActorIntent>(h.intent);
  i.targetActorId = h.targetId;
  return i;
}

void lookAgain(ActorHit& h) {
  if (!h.world) return;
  h.target = h.world->actorState(h.targetId);
  h.attacker = h.c.attacker = h.world->actorState(h.attackerId);
}

// The victim's mitigation of `amount`: its record's, else its view's armour.
int64_t mitigate(const ActorHit& h, int64_t amount, DamageElement e, int64_t pen) {
  if (h.target) {
    return mitigateIncomingOnHeadlessActor(amount, e, *h.target, h.c.view->worldX, h.c.view->worldY, pen,
                                           h.world ? &h.world->rules : nullptr);
  }
  const ActorSnapshot& t = *h.targetView;
  return combat_math::applyIncomingDamage(amount, e, [](DamageElement) { return 0.0; },
                                          {t.armor, pen, 0, t.physicalResistancePercent});
}

// What the attack paid (mana, an arrow), sent even when nothing landed.
SimEvents paidOnly(const ActorHit& h) {
  SimEvents e;
  combat_hits::appendIf(e, h.wandEvent);
  combat_hits::appendIf(e, h.ammoEvent);
  return e;
}

ActorDamagedEvent damagedEvent(const ActorHit& h, const std::optional<ActorHitApply>& hit, int64_t dealt) {
  // Without a hit (negated, dodged) the victim's vitals as they stand.
  ActorDamagedEvent e = hit ? damagedEventOf(h.targetId, *hit) : ActorDamagedEvent{};
  if (hit) {
    e.denyDeathProc = hit->denyDeathProc;
  } else {
    e.actorId = h.targetId;
    e.hp = h.targetView->hp.value_or(0);
    e.maxHp = h.targetView->maxHp.value_or(1);
  }
  e.damageDealt = dealt;
  e.sourceActorId = h.attackerId;
  e.element = h.intent.element;
  e.spellId = h.intent.spellId;
  return e;
}

bool victimFell(const ActorHit& h) { return h.target && h.target->hp < 1; }

// Whether the attacker may hit the victim now: both may fight, the swing is
// due, the victim in reach and in line, the ammunition or mana there. A
// peaceful victim the world protects ends the hit with the attempt's events.
bool opened(ActorHit& h, SimEvents& refused) {
  HeadlessDungeonState* world = h.world;
  const AttackFlags& f = h.f;
  if (world && !world->actorCanInitiateHostileAction(h.targetId)) return false;
  combat_hits::refreshAttacker(h.c);
  const std::optional<ActorSnapshot>& view = h.c.view;
  h.targetView = h.ports.actor(h.targetId);
  const std::optional<ActorSnapshot>& targetView = h.targetView;
  if (!view || !targetView || view->floorId != targetView->floorId) return false;
  h.attacker = h.c.attacker;
  h.target = world ? world->actorState(h.targetId) : nullptr;
  // Neither side is protected: the attacker passed when the cast opened
  // (mayAct), the target at the top of this hit.
  const HeadlessDungeonState::KnownProtection unprotected{};
  if (world) {
    // A missing switch counts as off.
    const bool pvp = h.attacker && h.attacker->pvpEnabled;
    if (!world->actorVsActorHostileAllowed(h.attackerId, pvp, h.targetId, unprotected, true)) return false;
  }
  h.basic = !f.fromPaidSpell && !f.fromPaidRune && !h.c.spellOrRuneKind;
  if (HeadlessActor* attacker = h.attacker) {
    if (attacker->stunnedSeconds > 0 || (h.basic && !f.followUp && attacker->freezeRemainingSeconds > 0)) return false;
    if (h.basic && !f.followUp) {
      bool allowed = true;
      h.swing = combat_hits::SwingGate::open(h.state, world, attacker, h.kind, allowed);
      if (!allowed) return false;
    }
  }
  if (view->hp.value_or(0) <= 0 || targetView->hp.value_or(0) <= 0) return false;
  const int64_t dist =
      CombatAuthority::chebDistanceTiles(view->worldX, targetView->worldX, view->worldY, targetView->worldY);
  if (!f.ignoreRange && dist > CombatAuthority::attackReachTiles(h.kind)) return false;
  const bool needsLine = h.kind == "ranged" || h.kind == "wand" || (combat_math::isMeleeKind(h.kind) && dist > 1);
  if (world && needsLine &&
      !h.ports.projectileLineClear(view->floorId, tileOfPixel(view->worldX), tileOfPixel(view->worldY),
                                   tileOfPixel(targetView->worldX), tileOfPixel(targetView->worldY))) {
    return false;
  }
  if (CombatAuthority::_rangedAttackRequiresAmmo(h.kind, f, world) &&
      !CombatAuthority::_hasRangedAmmo(world, h.attackerId)) {
    return false;
  }
  if (CombatAuthority::_wandAttackRequiresMana(h.kind, f, world) &&
      !CombatAuthority::_hasWandMana(world, h.attackerId)) {
    return false;
  }
  if (world && world->peacefullyProtectedFrom(h.attackerId, h.targetId)) {
    if (h.neighbours) {
      refused = h.neighbours->creditOpenWorldAttackAttempt(*world, h.attackerId, h.targetId);
    }
    return false;
  }
  if (world) world->rememberActorTarget(h.attacker, h.target, h.attackerId, h.targetId, unprotected);
  h.sheet = combat_hits::attackerSheet(h.c);
  return h.sheet != nullptr;
}

// The crowd control (against players rolled before any damage roll), the
// outgoing damage and the attacker's chain of scalings.
bool rolled(ActorHit& h) {
  const AttackFlags& f = h.f;
  h.rngHolder.emplace(f.rng, h.world);
  Rng& rng = h.rngHolder->get();
  h.rng = &rng;
  HeadlessActor* target = h.target;
  if (!f.echo && !f.splash) {
    h.cc = combat_hits::rolledCrowdControl(h.c, rng, target && target->burning.remainingSeconds > 0);
  }
  const int64_t outgoing = combat_hits::castOutgoing(h.c, h.c.element, *h.sheet, rng);
  if (outgoing < 1) return false;
  h.basicHit = h.basic && h.world && h.attacker;
  const ActorSnapshot& targetView = *h.targetView;
  const int64_t targetHp = target ? target->hp : targetView.hp.value_or(0);
  const int64_t targetMaxHp = target ? target->maxHp : targetView.maxHp.value_or(1);
  h.procTarget = target ? UniqueProcTarget::actor(*target)
                        : UniqueProcTarget{std::nullopt, h.targetId, tileOfPixel(targetView.worldX),
                                           tileOfPixel(targetView.worldY)};
  h.paidSpellHit = f.fromPaidSpell && h.world && h.attacker && target;
  combat_hits::ChainTarget chainTarget{h.world, &h.targetId, target != nullptr,
                                       target && (target->slowRemaining > 0 || target->snareRemaining > 0 ||
                                                  target->stunnedSeconds > 0 || target->freezeRemainingSeconds > 0),
                                       nullptr};
  h.chain = combat_hits::attackerChain(outgoing, h.kind, f, h.intent.spellId, h.attacker, h.c.view, *h.sheet, h.state,
                                       h.basicHit, h.paidSpellHit, h.procTarget, targetHp, targetMaxHp, rng, h.stealth,
                                       chainTarget, h.c);
  return h.chain.ok;
}

// The victim's mitigation and the PvP scaling, then the attack's price (mana,
// arrows: paid before the victim may negate the hit).
bool mitigated(ActorHit& h) {
  const AttackFlags& f = h.f;
  HeadlessActor* attacker = h.attacker;
  h.level = attacker ? CharacterProgress::levelFromExperience(attacker->experience) : 1;
  h.x = SkillSpellMods::pvpDamage(
      attacker, combat_math::applyPvpDamageReduction(mitigate(h, h.chain.d, h.c.element, h.chain.penetration), h.level),
      f.fromPaidSpell, h.target);
  h.wandEvent = CombatAuthority::_consumeWandMana(h.attackerId, h.kind, f, h.world);
  if (CombatAuthority::_wandAttackRequiresMana(h.kind, f, h.world) && !h.wandEvent) return false;
  h.effects = CombatAuthority::_ammoOnHitEffects(h.attackerId, h.kind, f, h.world);
  h.ammoEvent = CombatAuthority::_consumeRangedAmmo(h.attackerId, h.kind, f, h.world);
  return true;
}

// The victim's passive chance to negate the hit: the paid events, a damage
// event of nothing and the fight's status.
bool negated(ActorHit& h, SimEvents& out) {
  if (!h.target) return false;
  const double negate = CombatAuthority::_passiveNegateChance(*h.target);
  if (!(negate > 0 && h.rng->nextDouble() * 100 < negate)) return false;
  out = paidOnly(h);
  out.push_back(makeEvent(damagedEvent(h, std::nullopt, 0)));
  h.swing.commit(h.kind);
  append(out, CombatAuthority::_pvpFightStatusEvents(h.attackerId, h.world, h.targetId));
  return true;
}

// One more hit of `amount` on the victim after the PvP scaling (a shatter,
// the slam's bonus); the victim's record looked up again.
std::optional<ActorHitApply> hitAgain(ActorHit& h, int64_t amount) {
  auto more = h.ports.applyActorHit(h.targetId, combat_math::applyPvpDamageReduction(amount, h.level),
                                    {false, true, h.attackerId, 0});
  lookAgain(h);
  return more;
}

// The damage lands: the uniques' burn and mirror first, then the hit, the
// shatter of a frozen victim and the ground slam's bonus in its element.
bool applied(ActorHit& h) {
  const AttackFlags& f = h.f;
  HeadlessDungeonState* world = h.world;
  const CombatUniqueRules* uniques = h.uniques;
  ForgeRites* rites = BuildForgePort::current().rites;
  h.x = std::max<int64_t>(h.x, 1);
  if (h.basicHit && h.target && world && rites) {
    h.x += std::max<int64_t>(rites->burnMana(*world, *h.attacker, h.x, *h.target), 0);
  }
  if (f.fromPaidSpell && !f.fromPaidRune && !f.echo && world && h.target && rites) {
    // A mirror never makes a hit larger than it was: both parts are held to
    // the damage and the reflected part is what the victim did not take.
    const auto [taken, reflected] = rites->spellMirrorSplit(*world, h.x, *h.target);
    const int64_t dealt = h.x;
    h.x = std::clamp<int64_t>(taken, 0, dealt);
    h.reflected = std::clamp<int64_t>(reflected, 0, dealt - h.x);
  }
  const bool frozen = h.target && h.target->freezeRemainingSeconds > 0;
  h.apply = h.ports.applyActorHit(h.targetId, h.x, {false, true, h.attackerId, 0});
  lookAgain(h);
  if (!h.apply) return false;
  h.swing.commit(h.kind);
  h.dealt = h.apply->damageDealt;
  h.thornsBase = h.apply->hpDamage;
  if (h.dealt >= 1) h.ports.grantCombatSkillXp(h.attackerId, h.c.skill);
  h.total = h.dealt;
  if (frozen && world && h.target) {
    h.target->freezeRemainingSeconds = 0;
    const bool iceSpell = f.fromPaidSpell && h.c.element == DamageElement::ice;
    int64_t s = frost_math::frostShatterDamage(h.dealt, iceSpell, h.targetView->maxHp.value_or(100));
    s = mitigate(h, s, DamageElement::ice, 0);
    if (s >= 1) {
      if (auto shatter = hitAgain(h, s)) {
        h.apply = shatter;
        h.total += shatter->damageDealt;
        h.thornsBase += shatter->hpDamage;
      }
    }
  }
  // Ground slam: the uniques add a share of the hit in their own element.
  if (h.intent.spellId == 9050 && f.fromPaidSpell && h.attacker && h.target && h.target->hp > 0 && uniques) {
    const HeadlessActor& attacker = *h.attacker;
    h.slamElement = damage_element::fromName(uniques->groundSlamBonusElement(attacker));
    int64_t b = roundHalfAway(double(h.total) *
                              hookOr(uniques, &CombatUniqueRules::groundSlamBonusDamagePercent, attacker) / 100);
    if (b >= 1) b = mitigate(h, b, h.slamElement, 0);
    if (b >= 1) {
      h.slamHit = hitAgain(h, b);
      if (h.slamHit) h.thornsBase += h.slamHit->hpDamage;
    }
  }
  h.landed = h.total + (h.slamHit ? h.slamHit->damageDealt : 0);
  return true;
}

// What the landed hit sets off on the victim: the unique bleed, the paid
// spell's crowd control and snare, the weapon's shard, momentum, the basic
// hit's unique accessories and control, the deadeye's mark and the arrows'
// effects; the status the hit's event reports.
void applyOnHitEffects(ActorHit& h) {
  const AttackFlags& f = h.f;
  HeadlessDungeonState* world = h.world;
  const CombatUniqueRules* uniques = h.uniques;
  HeadlessActor* attacker = h.attacker;
  HeadlessActor* target = h.target;
  combat_hits::UniqueHitStatus& unique = h.unique;
  if (attacker && world) {
    unique.bleed = CombatAuthority::_startUniqueBleed(*world, attacker, h.landed, std::nullopt, h.targetId, uniques);
  }
  // Crowd control of a paid spell on the player, then the arrows' effects.
  const std::optional<double> ccSeconds = controlPlayer(h.cc, f, world, target, h.targetId, h.attackerId, h.dealt);
  if (f.fromPaidSpell && world && target && h.intent.spellId) {
    if (const double snare = SkillSpellMods::snareSecondsFor(*h.intent.spellId, attacker); snare > 0) {
      target->applySnare(snare);
    }
    if (attacker && h.dealt >= 1) SkillSpellMods::pvpSpellAftermath(*attacker, h.dealt, *target, *world);
  }
  // A shard of the weapon may stun or slow a player the basic attack hurt.
  if (h.basic && world && !h.intent.spellId && h.dealt >= 1 && uniques) {
    unique.shard = uniques->shardProcOnAutoAttack(*world, h.kind, h.attackerId, *h.rng, h.targetId, std::nullopt);
  }
  if ((h.basicHit || h.paidSpellHit) && h.total >= 1) {
    auto [capped, event] =
        CombatAuthority::_registerUniqueMomentumHit(*attacker, h.paidSpellHit, h.procTarget, h.state);
    h.momentumEvent = std::move(event);
    if (capped && target && target->hp > 0) {
      target->applySlow(2, 0.5);
      unique.momentumSlow = true;
    }
  }
  const int64_t floorId = h.c.view->floorId;
  if (h.basicHit && h.total >= 1) {
    unique.kindleBurn =
        CombatAuthority::_applyUniqueAccessoryOnBasicHit(h.kind, *attacker, h.total, h.procTarget, h.ports, world);
    if (target && target->hp > 0) {
      unique.control =
          CombatAuthority::_applyUniqueControlOnBasicHit(h.kind, *attacker, floorId, h.ports, h.procTarget, world);
      if (ForgeRites* rites = BuildForgePort::current().rites; world && rites) {
        rites->applyWither(*world, *attacker, h.targetId);
        rites->applyDrought(*world, *attacker, h.targetId);
      }
    }
  }
  if (h.paidSpellHit && h.total >= 1) CombatAuthority::_rememberDeadeyeSpellTarget(*attacker, h.procTarget, h.state);
  AmmoOnHitResult ammo;
  if (world && attacker && target) {
    ammo = CombatAuthority::_applyAmmoOnHit(h.chain.penetration, *attacker, h.effects, h.c.element, floorId, h.ports,
                                            h.procTarget, h.total, h.chain.d, *h.rng, world);
  }
  h.status = combat_hits::statusFrom(h.cc, ccSeconds, unique, ammo);
}

// The hit's own events: stealth broken, momentum, the price, the damage
// with its status and the slam's bonus in its element.
SimEvents hitEvents(ActorHit& h) {
  SimEvents out = std::move(h.stealth);
  if (h.target) append(out, CombatAuthority::breakStealth(*h.target));
  combat_hits::appendIf(out, h.momentumEvent);
  append(out, paidOnly(h));
  ActorDamagedEvent hitEvent = damagedEvent(h, h.apply, h.total);
  hitEvent.statusKind = h.status.kind;
  hitEvent.statusSeconds = h.status.seconds;
  hitEvent.slowSeconds = h.status.slowSeconds;
  hitEvent.slowFactor = h.status.slowFactor;
  out.push_back(makeEvent(std::move(hitEvent)));
  if (h.slamHit) {
    ActorDamagedEvent bonus = damagedEvent(h, h.slamHit, h.slamHit->damageDealt);
    bonus.element = std::string(damage_element::name(h.slamElement));
    out.push_back(makeEvent(std::move(bonus)));
  }
  return out;
}

// What the landed damage earns and costs: the final trap's charge, the
// open world's note of the hit (and of the kill), the attacker's restore,
// the mirror's reflection and the victim's thorns.
void appendLandedConsequences(ActorHit& h, SimEvents& out) {
  HeadlessDungeonState* world = h.world;
  if (h.landed >= 1) {
    // The attacker's final trap charges on this victim too.
    combat_hits::appendIf(out, FinalTrapAuthority::registerHit(world, h.kind, h.attackerId, h.f.fromPaidSpell,
                                                               h.intent.spellId, "actor:" + h.targetId));
  }
  if (world && h.landed >= 1 && h.neighbours) {
    append(out, h.neighbours->creditOpenWorldHit(*world, h.attackerId, victimFell(h), h.targetId));
  }
  if (world && h.landed >= 1) {
    append(out, CombatAuthority::applyOnHitResourceRestore(h.attackerId, h.landed, world, h.state, h.intent.spellId));
  }
  if (ForgeRites* rites = BuildForgePort::current().rites; world && h.reflected > 0 && rites) {
    append(out, rites->reflectSpell(*world, h.reflected, h.attackerId, damage_element::name(h.c.element), h.targetId));
  }
  if (world && h.thornsBase > 0 && h.target) {
    append(out, ThornsReflect::fromActorVictim(h.thornsBase, *h.target, *world, h.ports, h.attackerId));
  }
}

// The hit's follow-ups, after its own events: secondary procs, the bow's
// split and the kill heal of a basic hit; the static chain, missile streak
// and ricochet of a paid spell; the echo and the double hit's second swing.
void appendFollowUps(ActorHit& h, SimEvents& out) {
  const AttackFlags& f = h.f;
  HeadlessDungeonState* world = h.world;
  HeadlessActor* attacker = h.attacker;
  const DamageElement element = h.c.element;
  const int64_t floorId = h.c.view->floorId;
  const int64_t pen = h.chain.penetration, d = h.chain.d;
  if (h.basicHit && h.landed >= 1) {
    append(out, CombatAuthority::_applyUniqueSecondaryProcs(pen, h.kind, *attacker, element, floorId, h.ports,
                                                            h.procTarget, h.landed, d, world));
    if (!f.followUp && combat_math::isDistanceAttack(h.kind)) {
      append(out,
             CombatAuthority::_applySkillBowSplit(pen, *attacker, element, floorId, h.ports, h.procTarget, d, world));
    }
    if (victimFell(h)) append(out, CombatAuthority::_uniqueKillHeal(world, *attacker, h.uniques));
  }
  if (h.paidSpellHit && h.landed >= 1 && !f.fromPaidRune && !f.echo) {
    append(out,
           CombatAuthority::_applyUniqueStaticChain(pen, *attacker, element, floorId, h.ports, h.procTarget, d, world));
    if (!f.followUp) {
      CombatAuthority::_applyMissileStreak(*attacker, h.intent.spellId, "actor:" + h.targetId, h.ports, world,
                                           std::nullopt, h.target);
      append(out, CombatAuthority::_applySkillRicochet(pen, *attacker, element, floorId, h.ports, h.procTarget, d,
                                                       h.intent.spellId, world));
    }
  }
  Rng& rng = *h.rng;
  if (!f.fromPaidRune && h.target && h.target->hp > 0 && CombatAuthority::_rollEcho(attacker, f, rng, h.uniques)) {
    AttackFlags echo = f;
    echo.fromPaidSpell = true;
    echo.echo = true;
    echo.rng = &rng;
    echo.areaDamageScale =
        f.areaDamageScale * hookOr(h.uniques, &CombatUniqueRules::echoDamagePercent, *attacker) / 100;
    append(out, CombatAuthority::applyAttackActor(actorIntent(h), h.ports, world, echo));
  }
  if (h.dealt >= 1 && CombatAuthority::consumeDoubleHitFollowUp(attacker, h.kind, f.followUp, f.fromPaidSpell,
                                                                world ? world->spells.uniques : nullptr)) {
    out.push_back(CombatAuthority::_doubleHitCastEvent(*attacker));
    AttackFlags second = f;
    second.followUp = true;
    second.rng = &rng;
    second.areaDamageScale = 1.0;
    append(out, CombatAuthority::applyAttackActor(actorIntent(h), h.ports, world, second));
  }
}

}  // namespace actor_hit_detail

SimEvents CombatAuthority::_hitActorEvents(AttackerHitContext& c, const std::string& targetActorId,
                                           const AttackFlags& f) {
  using namespace actor_hit_detail;
  if (c.intent.actorId == targetActorId || !c.mayAct) return {};
  c.plain = AttackerHitContext::Plain::unknown;  // a player hit may run hooks
  c.treeFresh = false;
  ActorHit h(c, targetActorId, f);
  SimEvents out;
  if (!opened(h, out)) return out;  // empty, or the protected victim's note
  if (!rolled(h) || !mitigated(h)) return {};
  if (negated(h, out)) return out;
  if (!applied(h)) return paidOnly(h);
  applyOnHitEffects(h);
  out = hitEvents(h);
  appendLandedConsequences(h, out);
  appendFollowUps(h, out);
  append(out, _pvpFightStatusEvents(h.attackerId, h.world, h.targetId));
  return out;
}

}  // namespace vorthune
