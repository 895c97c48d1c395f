// Player hits on monsters: the reach, the cast's event blocks, the
// defender's mitigation and control, the plain road of paid spells and the
// events of each landed hit.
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

// The two events every landed hit on a monster sends share one allocation,
// filled in place; the hits of one cast take theirs from one pool, and a
// pool whose events are all gone serves a later cast (a hit writes every
// field it reports; the rest keep their defaults).
struct MonsterHitEventBlock {
  // Every field has its own default: no zero fill of the whole block first.
  MonsterHitEventBlock() {}
  EntityDamagedEvent damaged;
  EntitySnapshotEvent shown;
};

struct MonsterHitEventPool {
  std::vector<MonsterHitEventBlock> blocks;
  size_t used = 0;
  // The damage events of the blocks before `texts` hold these texts: a cast
  // writes its own two into every block it uses, most casts the last one's.
  std::string element, sourceActorId;
  size_t texts = 0;
};

namespace {

constexpr double kPaidSpellFloor = 20;
// Tests switch the plain hits off (see AttackerHitContext::plain).
bool gPlainMonsterHits = true;

bool killedNow(const HeadlessMonsterSnapshot* m) { return !m || !m->alive || m->hp < 1; }

// What a hit reads of its target as it stood before the hit, without a copy
// of the whole record (its names and lists): the numbers the damage rules
// read, and the snapshot the events show should the world remove the
// monster during the hit.
struct MonsterBeforeHit {
  int64_t entityId = 0, floorId = 0, hp = 0, maxHp = 0, armor = 0;
  int64_t experienceReward = 0, spriteId = 0;
  // Slowed, snared, stunned or frozen when the hit began (the tree's bonus against held targets).
  bool heldByControl = false;
  // Burning when the hit began (Fire Pillar stuns only those).
  bool burning = false;
  CreatureResistanceSheet resistances;
  // The block comes from the cast's pool while it has room (`own` empty),
  // else it is allocated for this hit alone.
  const std::shared_ptr<MonsterHitEventPool>& pool;
  std::shared_ptr<MonsterHitEventBlock> own;
  MonsterHitEventBlock* block;
  EntitySnapshotEvent& shown;
  // Without `copyShown` the snapshot is left to the record after the hit
  // (see monsterRecordsOutlastHits).
  MonsterBeforeHit(const HeadlessMonsterSnapshot& m, const std::shared_ptr<MonsterHitEventPool>& eventPool,
                   bool copyShown = true)
      : entityId(m.entityId),
        floorId(m.floorId),
        hp(m.hp),
        maxHp(m.maxHp),
        armor(m.armor),
        experienceReward(m.experienceReward),
        spriteId(m.spriteId),
        heldByControl(m.slowRemainingSeconds > 0 || m.snareRemainingSeconds > 0 || m.stunRemainingSeconds > 0 ||
                      m.freezeRemainingSeconds > 0),
        burning(m.burning.remainingSeconds > 0),
        resistances(m.resistances),
        pool(eventPool),
        block(takeBlock(eventPool, own)),
        shown(block->shown) {
    if (!copyShown) return;
    fillMonsterSnapshotBase(shown, m);
  }
  // The cast's pool when the block is one of its blocks, and the block's place.
  MonsterHitEventPool* poolBlock(size_t& index) const {
    if (own || !pool) return nullptr;
    index = size_t(block - pool->blocks.data());
    return pool.get();
  }
  MonsterBeforeHit(const MonsterBeforeHit&) = delete;
  MonsterBeforeHit& operator=(const MonsterBeforeHit&) = delete;
  double percentFor(DamageElement e) const { return resistances.percentFor(e); }
  template <class Event>
  SimEventPtr event(const Event& e) const {
    return own ? SimEventPtr(own, &e) : SimEventPtr(pool, &e);
  }

 private:
  static MonsterHitEventBlock* takeBlock(const std::shared_ptr<MonsterHitEventPool>& p,
                                         std::shared_ptr<MonsterHitEventBlock>& own) {
    if (p && p->used < p->blocks.size()) return &p->blocks[p->used++];
    own = std::make_shared<MonsterHitEventBlock>();
    return own.get();
  }
};

SimEventPtr killedEvent(const MonsterBeforeHit& before, const std::string& actorId) {
  EntityKilledEvent k;
  k.entityId = before.entityId;
  k.actorId = actorId;
  k.baseExperience = before.experienceReward;
  k.spriteId = before.spriteId;
  return makeEvent(std::move(k));
}

}  // namespace

void CombatAuthority::_setPlainMonsterHits(bool enabled) { gPlainMonsterHits = enabled; }

// ---------------------------------------------------------------------------
// Attacks on monsters

bool CombatAuthority::attackEntityReachAllowed(const ActorSnapshot& a, const AttackEntityIntent& intent,
                                               const HeadlessMonsterSnapshot& m, CombatAuthorityPortsBase& ports,
                                               HeadlessDungeonState* world) {
  if (a.floorId != m.floorId) return false;
  const int64_t dist = chebDistanceTiles(a.worldX, m.worldX, a.worldY, m.worldY);
  if (dist > attackReachTiles(intent.attackKind)) return false;
  if (!world) return true;
  // Melee beyond an adjacent tile needs the same clear line a shot does.
  if (combat_math::isMeleeKind(intent.attackKind) && dist <= 1) return true;
  return ports.projectileLineClear(a.floorId, tileOfPixel(a.worldX), tileOfPixel(a.worldY), tileOfPixel(m.worldX),
                                   tileOfPixel(m.worldY));
}

SimEvents CombatAuthority::applyAttackEntity(const AttackEntityIntent& in, CombatAuthorityPortsBase& ports,
                                             HeadlessDungeonState* worldIn, const AttackFlags& f) {
  const bool trusted = f.fromPaidSpell || f.fromPaidRune;
  if (!trusted && (in.spellId || in.attackKind == "spell" || in.attackKind == "rune")) return {};
  AttackerHitContext context = openAttackerHits(in, ports, worldIn, trusted);
  SimEvents out;
  hitMonsterWith(context, in.entityId, f, out);
  return out;
}

AttackerHitContext CombatAuthority::openAttackerHits(const AttackEntityIntent& in, CombatAuthorityPortsBase& ports,
                                                     HeadlessDungeonState* worldIn, bool trusted) {
  AttackerHitContext c;
  c.ports = &ports;
  c.world = worldIn ? worldIn : ports.worldState();
  c.state = ports.combatState();
  c.trusted = trusted;
  c.intent = CombatIntentAuthority::resolveAttackEntity(in, trusted, c.world);
  // Whether the attacker may start a hostile act depends on its own tile and
  // protection only, which no hit of the cast changes.
  c.mayAct = !c.world || c.world->actorCanInitiateHostileAction(c.intent.actorId);
  c.viewFromRecord = c.world && ports.worldState() == c.world && ports.actorViewsAreWorldRecords();
  c.element = damage_element::fromName(c.intent.element);
  c.spellOrRuneKind = c.intent.attackKind == "spell" || c.intent.attackKind == "rune";
  c.skill = HeadlessDungeonState::combatSkillForHit(
      c.intent.element, c.intent.attackKind,
      c.intent.weaponFamily ? std::string_view(*c.intent.weaponFamily) : std::string_view());
  return c;
}

namespace {
// A few pools are kept: each holds the blocks of the largest cast it served.
thread_local combat_detail::RecycledEventBlocks<MonsterHitEventPool, 8> tCastEventPools;
}  // namespace

void CombatAuthority::reserveMonsterHits(AttackerHitContext& c, size_t hits) {
  if (hits == 0) return;
  c.monsterEvents = tCastEventPools.take();
  MonsterHitEventPool& pool = *c.monsterEvents;
  if (pool.blocks.size() < hits) pool.blocks.resize(hits);
  pool.used = 0;
  if (pool.element != c.intent.element || pool.sourceActorId != c.intent.actorId) {
    pool.element = c.intent.element;
    pool.sourceActorId = c.intent.actorId;
    pool.texts = 0;
  }
}

namespace {

// What a monster takes of d: its armour and resistance, at least 1, and a
// paid spell's own hit at least the floor.
int64_t mitigatedOnMonster(int64_t d, DamageElement element, int64_t penetration, const MonsterBeforeHit& before,
                           const AttackFlags& f) {
  int64_t p = combat_math::applyIncomingDamageWith(
      d, element, element == DamageElement::physical ? 0.0 : before.percentFor(element),
      {before.armor, penetration, 0, before.resistances.physicalDefensePercent});
  p = std::max<int64_t>(p, 1);
  if (f.fromPaidSpell && !f.followUp && !f.echo && !f.splash) p = std::max<int64_t>(p, kPaidSpellFloor);
  return p;
}

// The hit shatters the monster's freeze for ice damage of its own; the hp
// the monster lost in all.
int64_t shatterFreeze(CombatAuthorityPortsBase& ports, int64_t entityId, int64_t q, bool iceSpell,
                      const MonsterBeforeHit& before) {
  ports.clearMonsterFreeze(entityId);
  int64_t s = frost_math::frostShatterDamage(q, iceSpell, before.maxHp);
  s = combat_math::applyIncomingDamage(s, DamageElement::ice,
                                       [&before](DamageElement e) { return before.percentFor(e); });
  if (s > 0) q += ports.applyMonsterDamage(entityId, s);
  return q;
}

// A paid spell's crowd control, snare and bleeding on the monster it hit
// (p its mitigated damage, q what it lost); the seconds the status reports.
std::optional<double> controlMonster(const std::optional<SpellCrowdControl>& cc, const AttackFlags& f,
                                     HeadlessDungeonState* world, CombatAuthorityPortsBase& ports,
                                     const AttackEntityIntent& intent, const HeadlessActor* attacker, int64_t p,
                                     int64_t q, const MonsterBeforeHit& before) {
  const std::string& attackerId = intent.actorId;
  std::optional<double> ccSeconds;
  if (cc) ccSeconds = cc->seconds;
  if (cc && f.fromPaidSpell && world) {
    HeadlessMonsterSnapshot* m = ports.monster(intent.entityId);
    const bool living = m && m->alive && m->hp > 0;
    if (cc->kind == "freeze") {
      ports.applyMonsterFreeze(intent.entityId, cc->seconds);
    } else if (combat_hits::isStunLike(cc->kind)) {
      ccSeconds = living ? m->applyIncomingStun(cc->seconds, cc->kind == "confusion") : 0.0;
    } else if (cc->kind == "slow" && living) {
      m->applySlow(cc->seconds, cc->slowFactor);
    } else if (cc->kind == "burning" && living) {
      const int64_t ticks = std::max<int64_t>(cc->tickMaxTicks, 1);
      CombatAuthority::startBurningMonster(*m, std::max<int64_t>(1, roundHalfAway(double(p) * cc->dotDamageFraction)),
                                           attackerId, ticks, cc->seconds,
                                           cc->tickIntervalSeconds > 0 ? cc->tickIntervalSeconds : 1.0);
    }
  } else if (cc && combat_hits::isStunLike(cc->kind)) {
    const double cut = cc->seconds * (100 - std::clamp(before.resistances.stunReductionPercent, 0.0, 100.0)) / 100;
    ccSeconds = cut;
  }
  if (f.fromPaidSpell && world && intent.spellId) {
    // The monster is looked up only for a snare to set (one spell's tree).
    const double snare = SkillSpellMods::snareSecondsFor(*intent.spellId, attacker);
    HeadlessMonsterSnapshot* m = snare > 0 ? ports.monster(intent.entityId) : nullptr;
    if (m && m->alive && m->hp > 0) m->snareRemainingSeconds = std::max(m->snareRemainingSeconds, snare);
  }
  if (cc && cc->kind == "bleeding" && f.fromPaidSpell && world) {
    DotAuthority::startBleedingMonster(*world, intent.entityId, q, attackerId, cc->seconds);
  }
  return ccSeconds;
}

// The hit's damage event, written into its block.
void writeDamaged(const MonsterBeforeHit& before, const AttackEntityIntent& intent, int64_t q,
                  const combat_hits::HitStatus& status, bool crit, bool basicShot, SimEvents& out) {
  EntityDamagedEvent& dmg = before.block->damaged;
  dmg.entityId = intent.entityId;
  dmg.damageDealt = q;
  // A block used again mostly holds this cast's texts already; the pool
  // knows which of its blocks do (every hit of a cast writes the same two).
  size_t index = 0;
  MonsterHitEventPool* pool = before.poolBlock(index);
  if (!pool || index >= pool->texts) {
    if (dmg.element != intent.element) dmg.element = intent.element;
    if (!dmg.sourceActorId || *dmg.sourceActorId != intent.actorId) dmg.sourceActorId = intent.actorId;
    if (pool && index == pool->texts) ++pool->texts;
  }
  dmg.statusKind = status.kind;
  dmg.statusSeconds = status.seconds;
  dmg.slowSeconds = status.slowSeconds;
  dmg.slowFactor = status.slowFactor;
  dmg.spellId = intent.spellId;
  dmg.crit = crit;
  if (basicShot) {
    dmg.shotKind = CombatAuthority::basicShotKind(intent.attackKind, false);
  } else {
    dmg.shotKind.reset();
  }
  out.push_back(before.event(dmg));
}

// The monster's state after the hit (as it stood before, should the world
// have removed it); `lasting` is its record when the hit could not remove it.
void writeShown(MonsterBeforeHit& before, CombatAuthorityPortsBase& ports, int64_t entityId, bool killed,
                SimEvents& out, const HeadlessMonsterSnapshot* lasting = nullptr) {
  EntitySnapshotEvent& shown = before.shown;
  if (const HeadlessMonsterSnapshot* now = lasting ? lasting : ports.monster(entityId)) {
    fillMonsterSnapshotBase(shown, *now);
  }
  if (killed) {
    shown.hp = 0;
    shown.alive = false;
  }
  out.push_back(before.event(shown));
}

// Whether the cast's paid hits on monsters are plain (see AttackerHitContext):
// none of the rule hooks such a hit asks is set, no trap or momentum is
// kept, the caster does not hide, and its tree adds no restore, streak or
// ricochet. Reads the caster and its tree for the cast's plain hits.
bool castIsPlain(AttackerHitContext& c) {
  if (!gPlainMonsterHits || !c.world || !c.state || !c.viewFromRecord || !c.spellOrRuneKind || !c.intent.spellId) {
    return false;
  }
  c.treeFresh = false;
  combat_hits::refreshAttacker(c);
  HeadlessActor* a = c.attacker;
  if (!a || !c.view) return false;
  const HeadlessDungeonState& w = *c.world;
  const CombatUniqueRules* u = c.state->uniques;
  if (!c.state->momentum.empty()) return false;
  // Uniques that are inert for this caster count as none.
  const bool inert = u && u->spellHitHooksInert(*a);
  if (!inert && (u || BuildForgePort::current().rites)) return false;
  if (!w.spells.finalTraps.empty()) return false;
  if (a->stalk || a->nightDashRemaining > 0 || a->shadowStepRemaining > 0) return false;
  const int64_t spellId = *c.intent.spellId;
  if (CombatAuthority::_tracksMissileStreak(spellId) || CombatAuthority::skillRicochetPercent(spellId, *a) > 0) {
    return false;
  }
  // Reads the tree; it stays fresh for the plain hits.
  return combat_hits::restoresNothing(c, *a, c.state, inert);
}

// The hit takes the plain steps: a paid spell's own hit of a plain cast on
// a monster whose owner the shared fate redirect cannot hand a share to.
// `live` is then the monster's record (none: no such monster).
bool plainHit(AttackerHitContext& c, const AttackFlags& f, HeadlessMonsterSnapshot*& live) {
  if (!f.fromPaidSpell || f.fromPaidRune || f.echo || f.splash) {
    c.plain = AttackerHitContext::Plain::unknown;  // this hit may run hooks
    return false;
  }
  if (c.plain == AttackerHitContext::Plain::unknown) {
    c.plain = castIsPlain(c) ? AttackerHitContext::Plain::yes : AttackerHitContext::Plain::no;
  }
  if (c.plain != AttackerHitContext::Plain::yes) return false;
  live = c.ports->monster(c.intent.entityId);
  if (live && live->isOwnedSummon() && c.world->rules.sharedFateRedirectPercent) {
    c.plain = AttackerHitContext::Plain::unknown;  // the redirect's hit on the owner may run hooks
    return false;
  }
  return true;
}

// A plain paid hit on a monster: the steps of the general hit that can act
// on it, in the same order, with the same draws and the same events.
bool plainMonsterHit(AttackerHitContext& c, const AttackFlags& f, HeadlessMonsterSnapshot* live, SimEvents& out) {
  CombatAuthorityPortsBase& ports = *c.ports;
  HeadlessDungeonState& world = *c.world;
  const AttackEntityIntent& intent = c.intent;
  const int64_t entityId = intent.entityId;
  const std::string& attackerId = intent.actorId;
  HeadlessActor& attacker = *c.attacker;
  if (!live || !live->alive) return false;
  if (live->isOwnedSummon() && !world.actorVsOwnedSummonAllowed(attackerId, live->disposition.ownerActorId)) {
    return false;
  }
  if (c.view->hp && *c.view->hp < 1) return false;
  world.rememberMonsterTarget(&attacker, attackerId, entityId);
  const CombatSheetSnapshot* sheet = combat_hits::attackerSheet(c);
  if (!sheet) return false;
  const DamageElement element = c.element;
  CombatRng rngHolder(f.rng, &world);
  Rng& rng = rngHolder.get();
  const int64_t outgoing = combat_hits::castOutgoing(c, element, *sheet, rng);
  if (outgoing < 1) return false;
  // The record stands through the hit: read in place, not asked again.
  const HeadlessMonsterSnapshot* lasting = combat_detail::monsterRecordsOutlastHits(ports, *live) ? live : nullptr;
  MonsterBeforeHit before(*live, c.monsterEvents, !lasting);
  // The attacker's chain without hooks or stealth (see attackerChain).
  const AttackerHitContext::TreeReads& tree = c.tree;
  int64_t d = outgoing;
  if (f.followUp) d = CombatAuthority::_followUpOutgoing(d, intent.spellId, &attacker);
  d = combat_math::scaleOutgoingByAreaFactor(std::max<int64_t>(d, 1), f.areaDamageScale);
  if (d < 1) return false;
  if (attacker.stalkFocusBonus > 0) {
    SimEvents none;  // no stealth to break
    d = CombatAuthority::_applyShadowStepOutgoing(d, &attacker, none);
  }
  if (d > 0 && tree.rageMax > 0) {
    const double rage = tree.loadout->axeRageBonusPercent(attacker.hp, attacker.maxHp);
    if (rage > 0) d = combat_math::scaledMaxVital(d, rage);
  }
  d = combat_math::scaledMaxVital(d, tree.spellDamagePercent);
  if (!(tree.noExecuteOrPreying && d <= (int64_t(1) << 46))) {
    d = SkillSpellMods::hitBonuses(attacker, false, d, rng, before.heldByControl, before.hp, before.maxHp);
  }
  const bool frozen = lasting ? lasting->freezeRemainingSeconds > 0 : ports.isMonsterFrozen(entityId);
  const int64_t p =
      mitigatedOnMonster(d, element, combat_hits::penetrationOf(*sheet, tree.armorPenetration), before, f);
  int64_t q = ports.applyMonsterDamage(entityId, p);
  if (q < 1) return false;
  if (frozen) q = shatterFreeze(ports, entityId, q, element == DamageElement::ice, before);
  const int64_t r = std::max<int64_t>(q, 1);
  const bool killed = killedNow(lasting ? lasting : ports.monster(entityId));
  ports.recordMonsterHit(entityId, attackerId, r);
  ports.grantCombatSkillXpTo(&attacker, attackerId, c.skill);
  // A spell whose control only the tree gives, and a tree that gives none:
  // nothing to draw.
  std::optional<SpellCrowdControl> cc;
  if (tree.crowdControl || !SkillSpellMods::crowdControlIsFromSkills(*intent.spellId))
    cc = combat_hits::rolledCrowdControl(c, rng, before.burning);
  const std::optional<double> ccSeconds = controlMonster(cc, f, &world, ports, intent, &attacker, p, q, before);
  writeDamaged(before, intent, q, combat_hits::crowdControlStatus(cc, ccSeconds), false, false, out);
  writeShown(before, ports, entityId, killed, out, lasting);
  if (killed) out.push_back(killedEvent(before, attackerId));
  return true;
}

}  // namespace

namespace monster_hit_detail {

// Ground slam's bonus of the uniques: a share of the hit `q` in their own
// element, dealt to the monster if it still stands; the damage dealt.
std::pair<int64_t, DamageElement> groundSlamBonus(const AttackEntityIntent& intent, HeadlessActor* attacker,
                                                  const CombatUniqueRules* uniques, CombatAuthorityPortsBase& ports,
                                                  int64_t q, const MonsterBeforeHit& before) {
  int64_t slamBonus = 0;
  DamageElement slamElement = DamageElement::physical;
  if (intent.spellId == 9050 && attacker && uniques) {
    slamElement = damage_element::fromName(uniques->groundSlamBonusElement(*attacker));
    int64_t b =
        roundHalfAway(double(q) * hookOr(uniques, &CombatUniqueRules::groundSlamBonusDamagePercent, *attacker) / 100);
    const HeadlessMonsterSnapshot* m = ports.monster(intent.entityId);
    if (b >= 1 && m && m->alive) {
      b = combat_math::applyIncomingDamage(b, slamElement, [&before](DamageElement e) { return before.percentFor(e); });
      if (b >= 1) slamBonus = ports.applyMonsterDamage(intent.entityId, b);
    }
  }
  return {slamBonus, slamElement};
}

// What a landed hit on a monster hands to its unique effects and follow-ups.
struct LandedHit {
  const AttackFlags& f;
  HeadlessActor* attacker;
  HeadlessDungeonState* world;
  CombatAuthorityPortsBase& ports;
  const CombatUniqueRules* uniques;
  const AttackEntityIntent& intent;
  std::string_view kind;
  DamageElement element;
  int64_t penetration;
  int64_t floorId;
  const UniqueProcTarget& procTarget;
  int64_t r, d;  // the hit's damage dealt, and before mitigation
  Rng& rng;
  bool basicHit, paidSpellHit, killed;
};

// The attacker's unique effects on the hit (momentum, kindle, control,
// drought, the deadeye's mark), noted in `unique`; the momentum's event.
SimEventPtr applyHitUniques(const LandedHit& h, CombatWorldState* state, combat_hits::UniqueHitStatus& unique) {
  SimEventPtr momentumEvent;
  if ((h.basicHit || h.paidSpellHit) && state && (state->uniques || !state->momentum.empty())) {
    auto [capped, event] =
        CombatAuthority::_registerUniqueMomentumHit(*h.attacker, h.paidSpellHit, h.procTarget, state);
    momentumEvent = std::move(event);
    HeadlessMonsterSnapshot* m = h.ports.monster(h.intent.entityId);
    if (capped && m && m->alive && m->hp > 0) {
      m->applySlow(2, 0.5);
      unique.momentumSlow = true;
    }
  }
  if (h.basicHit) {
    unique.kindleBurn =
        CombatAuthority::_applyUniqueAccessoryOnBasicHit(h.kind, *h.attacker, h.r, h.procTarget, h.ports, h.world);
    if (!h.killed) {
      unique.control = CombatAuthority::_applyUniqueControlOnBasicHit(h.kind, *h.attacker, h.floorId, h.ports,
                                                                      h.procTarget, h.world);
      if (ForgeRites* rites = BuildForgePort::current().rites; h.world && rites) {
        rites->applyDroughtToMonster(*h.world, *h.attacker, h.intent.entityId);
      }
    }
  }
  if (h.paidSpellHit && state && state->uniques) {
    CombatAuthority::_rememberDeadeyeSpellTarget(*h.attacker, h.procTarget, state);
  }
  return momentumEvent;
}

// The hit's follow-ups, after its own events: secondary procs and the bow's
// split, the static chain, missile streaks and ricochets of a paid spell,
// the echo and the second swing of a double hit.
void appendFollowUps(const LandedHit& h, SimEvents& out) {
  if (h.basicHit) {
    append(out, CombatAuthority::_applyUniqueSecondaryProcs(h.penetration, h.kind, *h.attacker, h.element, h.floorId,
                                                            h.ports, h.procTarget, h.r, h.d, h.world));
    if (!h.f.followUp && combat_math::isDistanceAttack(h.kind)) {
      append(out, CombatAuthority::_applySkillBowSplit(h.penetration, *h.attacker, h.element, h.floorId, h.ports,
                                                       h.procTarget, h.d, h.world));
    }
  }
  if (h.paidSpellHit && !h.f.fromPaidRune && !h.f.echo) {
    // Only a static charge item chains (most casters wear none).
    if (h.uniques) {
      append(out, CombatAuthority::_applyUniqueStaticChain(h.penetration, *h.attacker, h.element, h.floorId, h.ports,
                                                           h.procTarget, h.d, h.world));
    }
    if (!h.f.followUp) {
      if (CombatAuthority::_tracksMissileStreak(h.intent.spellId)) {
        CombatAuthority::_applyMissileStreak(*h.attacker, h.intent.spellId,
                                             "monster:" + std::to_string(h.intent.entityId), h.ports, h.world,
                                             h.intent.entityId, nullptr);
      }
      if (CombatAuthority::skillRicochetPercent(h.intent.spellId, *h.attacker) > 0) {
        append(out, CombatAuthority::_applySkillRicochet(h.penetration, *h.attacker, h.element, h.floorId, h.ports,
                                                         h.procTarget, h.d, h.intent.spellId, h.world));
      }
    }
  }
  // Echo of a paid spell hit that did not kill.
  if (!h.f.fromPaidRune && !h.killed && CombatAuthority::_rollEcho(h.attacker, h.f, h.rng, h.uniques)) {
    AttackFlags echo = h.f;
    echo.fromPaidSpell = true;
    echo.echo = true;
    echo.rng = &h.rng;
    echo.areaDamageScale =
        h.f.areaDamageScale * hookOr(h.uniques, &CombatUniqueRules::echoDamagePercent, *h.attacker) / 100;
    append(out, CombatAuthority::applyAttackEntity(h.intent, h.ports, h.world, echo));
  }
  if (CombatAuthority::consumeDoubleHitFollowUp(h.attacker, h.kind, h.f.followUp, h.f.fromPaidSpell,
                                                h.world ? h.world->spells.uniques : nullptr)) {
    out.push_back(CombatAuthority::_doubleHitCastEvent(*h.attacker));
    AttackFlags second = h.f;
    second.followUp = true;
    second.rng = &h.rng;
    append(out, CombatAuthority::applyAttackEntity(h.intent, h.ports, h.world, second));
  }
}

}  // namespace monster_hit_detail

bool CombatAuthority::hitMonsterWith(AttackerHitContext& c, int64_t entityId, const AttackFlags& f, SimEvents& out) {
  if (!c.mayAct) return false;
  CombatAuthorityPortsBase& ports = *c.ports;
  HeadlessDungeonState* world = c.world;
  CombatWorldState* state = c.state;
  const CombatUniqueRules* uniques = combat_hits::uniquesOf(state);
  c.intent.entityId = entityId;
  if (HeadlessMonsterSnapshot* live = nullptr; plainHit(c, f, live)) return plainMonsterHit(c, f, live, out);
  c.treeFresh = false;
  const AttackEntityIntent& intent = c.intent;
  const std::string& attackerId = intent.actorId;
  const std::string_view kind = intent.attackKind;
  combat_hits::refreshAttacker(c);
  const std::optional<ActorSnapshot>& view = c.view;
  HeadlessMonsterSnapshot* live = ports.monster(intent.entityId);
  if (!live || !live->alive) return false;
  if (live->isOwnedSummon()) {
    if (!world || !world->actorVsOwnedSummonAllowed(attackerId, live->disposition.ownerActorId)) return false;
  }
  if (!f.fromPaidSpell) {
    if (!view || (view->hp && *view->hp < 1) || !attackEntityReachAllowed(*view, intent, *live, ports, world)) {
      return false;
    }
  } else if (view && view->hp && *view->hp < 1) {
    return false;
  }
  HeadlessActor* attacker = c.attacker;
  const bool basic = !f.fromPaidSpell && !f.fromPaidRune && !c.spellOrRuneKind;
  const bool basicHit = basic && world && attacker;
  // Basic swings: not while stunned or frozen, and one per swing interval.
  combat_hits::SwingGate swing;
  if (basic && !f.followUp && attacker) {
    if (attacker->stunnedSeconds > 0 || attacker->freezeRemainingSeconds > 0) return false;
    bool allowed = true;
    swing = combat_hits::SwingGate::open(state, world, attacker, kind, allowed);
    if (!allowed) return false;
  }
  // Only a plain shot spends arrows or wand mana (a paid spell hit never).
  const bool spendsAmmo = _rangedAttackRequiresAmmo(kind, f, world);
  const bool spendsMana = _wandAttackRequiresMana(kind, f, world);
  if (spendsAmmo && !_hasRangedAmmo(world, attackerId)) return false;
  if (spendsMana && !_hasWandMana(world, attackerId)) return false;
  // c.attacker is the world's record of the attacker, read above.
  if (world) world->rememberMonsterTarget(c.attacker, attackerId, intent.entityId);
  const CombatSheetSnapshot* sheet = combat_hits::attackerSheet(c);
  if (!sheet) return false;

  const DamageElement element = c.element;
  CombatRng rngHolder(f.rng, world);
  Rng& rng = rngHolder.get();
  const int64_t outgoing = combat_hits::castOutgoing(c, element, *sheet, rng);
  if (outgoing < 1) return false;
  MonsterBeforeHit before(*live, c.monsterEvents);
  const UniqueProcTarget procTarget = UniqueProcTarget::monster(*live);
  const bool paidSpellHit = f.fromPaidSpell && world && attacker;
  SimEvents stealth;
  bool crit = false;
  combat_hits::ChainTarget chainTarget{world, nullptr, true, before.heldByControl, &crit};
  const combat_hits::ChainResult chain =
      combat_hits::attackerChain(outgoing, kind, f, intent.spellId, attacker, view, *sheet, state, basicHit,
                                 paidSpellHit, procTarget, before.hp, before.maxHp, rng, stealth, chainTarget, c);
  if (!chain.ok) return false;
  const int64_t d = chain.d;
  const bool frozen = ports.isMonsterFrozen(intent.entityId);
  const int64_t p = mitigatedOnMonster(d, element, chain.penetration, before, f);

  SimEventPtr wandEvent = spendsMana ? _consumeWandMana(attackerId, kind, f, world) : nullptr;
  if (spendsMana && !wandEvent) return false;
  int64_t q = ports.applyMonsterDamage(intent.entityId, p);
  if (q < 1) {
    // Wand mana already spent stays spent.
    return false;
  }
  swing.commit(kind);
  const std::vector<AmmoOnHitEffect> effects =
      spendsAmmo ? _ammoOnHitEffects(attackerId, kind, f, world) : std::vector<AmmoOnHitEffect>{};
  SimEventPtr ammoEvent = spendsAmmo ? _consumeRangedAmmo(attackerId, kind, f, world) : nullptr;
  if (frozen) q = shatterFreeze(ports, intent.entityId, q, f.fromPaidSpell && element == DamageElement::ice, before);
  // Ground slam: the uniques add a share of the hit in their own element.
  const auto [slamBonus, slamElement] =
      monster_hit_detail::groundSlamBonus(intent, attacker, uniques, ports, q, before);
  const int64_t r = std::max<int64_t>(q + slamBonus, 1);
  combat_hits::UniqueHitStatus unique;
  if (attacker && world && uniques) {
    unique.bleed = _startUniqueBleed(*world, attacker, r, intent.entityId, std::nullopt, uniques);
  }
  const HeadlessMonsterSnapshot* after = ports.monster(intent.entityId);
  const bool killed = killedNow(after);

  ports.recordMonsterHit(intent.entityId, attackerId, r);
  ports.grantCombatSkillXpTo(c.viewFromRecord ? attacker : nullptr, attackerId, c.skill);
  // The attacker's final trap charges on this victim.
  // (The victim's key is only worth building while some trap is set.)
  SimEventPtr trapStatus;
  if (world && !world->spells.finalTraps.empty()) {
    trapStatus = FinalTrapAuthority::registerHit(world, kind, attackerId, f.fromPaidSpell, intent.spellId,
                                                 "monster:" + std::to_string(intent.entityId));
  }

  // Crowd control of a paid spell, on the living monster.
  std::optional<SpellCrowdControl> cc;
  if (!f.echo && !f.splash) cc = combat_hits::rolledCrowdControl(c, rng, before.burning);
  const std::optional<double> ccSeconds = controlMonster(cc, f, world, ports, intent, attacker, p, q, before);
  // A shard of the weapon may stun or slow on a basic attack.
  if (basic && world && !intent.spellId && uniques) {
    unique.shard = uniques->shardProcOnAutoAttack(*world, kind, attackerId, rng, std::nullopt, intent.entityId);
  }
  // Unique effects of the hit: momentum, kindle, frostbite and shockwave.
  const monster_hit_detail::LandedHit hit{
      f,          attacker, world, ports, uniques,  intent,       kind,  element, chain.penetration, before.floorId,
      procTarget, r,        d,     rng,   basicHit, paidSpellHit, killed};
  SimEventPtr momentumEvent = monster_hit_detail::applyHitUniques(hit, state, unique);
  AmmoOnHitResult ammo;
  if (world && attacker && !effects.empty()) {
    ammo = _applyAmmoOnHit(chain.penetration, *attacker, effects, element, before.floorId, ports, procTarget, r, d,
                           rng, world);
  }
  const combat_hits::HitStatus status = combat_hits::statusFrom(cc, ccSeconds, unique, ammo);

  if (!stealth.empty()) append(out, std::move(stealth));
  combat_hits::appendIf(out, momentumEvent);
  combat_hits::appendIf(out, wandEvent);
  combat_hits::appendIf(out, ammoEvent);
  writeDamaged(before, intent, q, status, crit, basic && !f.followUp && !f.echo && !f.splash, out);
  if (slamBonus > 0) {
    EntityDamagedEvent bonus;
    bonus.entityId = intent.entityId;
    bonus.damageDealt = slamBonus;
    bonus.element = std::string(damage_element::name(slamElement));
    bonus.spellId = intent.spellId;
    out.push_back(makeEvent(std::move(bonus)));
  }
  writeShown(before, ports, intent.entityId, killed, out);
  combat_hits::appendIf(out, trapStatus);
  if (world && attacker && !combat_hits::restoresNothing(c, *attacker, state)) {
    append(out, _restoreOnHitTo(*attacker, r, *world, state, intent.spellId));
  }
  if (killed) {
    out.push_back(killedEvent(before, attackerId));
    if (basicHit) append(out, _uniqueKillHeal(world, *attacker, uniques));
  }
  if (!ammo.events.empty()) append(out, std::move(ammo.events));
  monster_hit_detail::appendFollowUps(hit, out);
  return true;
}


}  // namespace vorthune
