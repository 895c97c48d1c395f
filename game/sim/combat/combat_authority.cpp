// Player attacks on monsters and players: validation, the attacker's damage
// chain, the defender's mitigation, consequences and the events, in the
// order the clients replay them.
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
#include "sim/tile_geometry.h"

namespace vorthune {

using combat_detail::hookOr;
using combat_detail::scaleToPercent;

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

constexpr int64_t kAmmoSlot = 6;
// A basic swing may land one world step early: intents ride on step edges.
constexpr double kSwingToleranceSeconds = 0.05;
constexpr double kPaidSpellFloor = 20;
// Tests switch the plain hits off (see AttackerHitContext::plain).
bool gPlainMonsterHits = true;

void appendIf(SimEvents& out, SimEventPtr e) {
  if (e) out.push_back(std::move(e));
}


const CombatUniqueRules* uniquesOf(CombatWorldState* s) { return s ? &s->uniques : nullptr; }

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
      : entityId(m.entityId), floorId(m.floorId), hp(m.hp), maxHp(m.maxHp), armor(m.armor),
        experienceReward(m.experienceReward), spriteId(m.spriteId),
        heldByControl(m.slowRemainingSeconds > 0 || m.snareRemainingSeconds > 0 || m.stunRemainingSeconds > 0 ||
                      m.freezeRemainingSeconds > 0),
        resistances(m.resistances), pool(eventPool), block(takeBlock(eventPool, own)), shown(block->shown) {
    if (!copyShown) return;
    combat_detail::showMonster(shown, m);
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

// The per-actor clock of basic attacks: one swing per interval, the two
// halves of a dual swing counting once. Checked before the hit, committed
// once the hit landed.
struct SwingGate {
  SwingClock* clock = nullptr;
  double now = 0;
  bool secondHalf = false;

  static SwingGate open(CombatWorldState* state, const HeadlessDungeonState* world, const HeadlessActor* a,
                        std::string_view kind, bool& allowed) {
    allowed = true;
    SwingGate g;
    if (!state || !world || !a) return g;
    SwingClock* c = state->swings.find(a->id);
    const double now = world->worldSeconds;
    const double interval = CombatAuthority::_meleeSwingIntervalSeconds(*a, &state->uniques);
    if (c) {
      const double since = now - c->startedAt;
      if (kind == "melee_right" && c->halfOpen && since < interval) {
        g.secondHalf = true;
      } else if (since < interval - kSwingToleranceSeconds) {
        allowed = false;
        return g;
      }
    }
    if (!c) {
      state->swings.set(a->id, SwingClock{});
      c = state->swings.find(a->id);
    }
    g.clock = c;
    g.now = now;
    return g;
  }
  void commit(std::string_view kind) {
    if (!clock) return;
    if (secondHalf) {
      clock->halfOpen = false;
      return;
    }
    clock->startedAt = now;
    clock->halfOpen = kind == "melee_left";
  }
};

// Who the chain aims at: a player (PvP steps), whether the target's record
// is known and impaired, and where a critical strike is reported.
struct ChainTarget {
  HeadlessDungeonState* world = nullptr;
  const std::string* playerId = nullptr;
  bool hasRecord = false;
  bool impaired = false;
  bool* crit = nullptr;
};

// The attacker's tree as the hit reads it now (see AttackerHitContext::tree).
const AttackerHitContext::TreeReads& treeOf(AttackerHitContext& c, const HeadlessActor& a) {
  if (c.treeFresh) return c.tree;
  const std::shared_ptr<const SkillLoadout>& held = a.skills();
  if (held != c.tree.loadout) {
    AttackerHitContext::TreeReads& t = c.tree;
    const SkillLoadout& l = *held;
    t.loadout = held;
    t.rageMax = l.axeRageMaxBonusPercent();
    t.spellDamagePercent = c.intent.spellId ? SkillSpellMods::damagePercent(*c.intent.spellId, l) : 0.0;
    t.noExecuteOrPreying =
        !(l.value(SkillStat::executeDamagePercent) > 0) && !(l.value(SkillStat::preyingDamagePercent) > 0);
    t.critChance = l.value(SkillStat::critChancePercent);
    t.armorPenetration = roundHalfAway(l.value(SkillStat::armorPenetrationPercent));
    // As the restore works it out with no hook's share.
    const double leech =
        std::min(l.passiveManaDrainFromDamageDealtPercent() + 0.0 * l.passiveManaLeechBonusMultiplier(), 50.0);
    const double steal = std::min(l.passiveLifeStealFromDamageDealtPercent() + 0.0, 50.0);
    t.restoresNothing = !(leech > 0) && !(steal > 0);
    t.crowdControl = c.intent.spellId && SkillSpellMods::crowdControlIsFromSkills(*c.intent.spellId)
                         ? SkillSpellMods::crowdControlFor(*c.intent.spellId, &a)
                         : std::nullopt;
  }
  c.treeFresh = true;
  return c.tree;
}

// Whether the hit's life steal and mana leech can restore nothing at all
// (as _restoreOnHitTo finds it), read from the tree as it stands now; with
// `inert` the unique steal and leech answer 0 (see spellHitHooksInert).
bool restoresNothing(AttackerHitContext& c, const HeadlessActor& a, const CombatUniqueRules* u, bool inert = false) {
  if (u && ((!inert && (u->manaLeechPercent || u->lifeStealPercent)) || u->allowMana || u->capLifeGain)) return false;
  c.treeFresh = false;
  return treeOf(c, a).restoresNothing;
}

// The sheet's armour penetration with the tree's added, at most 100.
int64_t penetrationOf(const CombatSheetSnapshot& sheet, int64_t tree) {
  const int64_t base = std::clamp<int64_t>(sheet.armorPenetration, 0, 100);
  return tree > 0 ? std::min<int64_t>(base + tree, 100) : base;
}

// The attacker chain of scalings between the roll and the defender.
struct ChainResult {
  int64_t d = 0;
  int64_t penetration = 0;
  bool ok = false;
};

ChainResult attackerChain(int64_t outgoing, std::string_view kind, const AttackFlags& f,
                          std::optional<int64_t> spellId, HeadlessActor* attacker,
                          const std::optional<ActorSnapshot>& view, const CombatSheetSnapshot& sheet,
                          CombatWorldState* state, bool basicHit, bool paidSpellHit,
                          const UniqueProcTarget& procTarget, int64_t targetHp, int64_t targetMaxHp, Rng& rng,
                          SimEvents& stealthEvents, const ChainTarget& target, AttackerHitContext& c) {
  const CombatUniqueRules* uniques = state ? &state->uniques : nullptr;
  // A hook may change the tree: the next tree read asks the record again.
  auto hookRan = [&c] { c.treeFresh = false; };
  ChainResult r;
  int64_t d = outgoing;
  const bool spellOrRune = c.spellOrRuneKind;
  if (!spellOrRune) d = combat_math::rollAttackKindDamage(d, kind, rng);
  if (f.followUp) d = CombatAuthority::_followUpOutgoing(d, spellId);
  d = combat_math::scaleOutgoingByAreaFactor(std::max<int64_t>(d, 1), f.areaDamageScale);
  if (d < 1) return r;
  d = CombatAuthority::_applyShadowStepOutgoing(d, attacker, stealthEvents);
  hookRan();
  // Axe rage grows with the attacker's missing hit points.
  if (attacker && d > 0) {
    const AttackerHitContext::TreeReads& tree = treeOf(c, *attacker);
    const double p = tree.rageMax > 0 ? tree.loadout->axeRageBonusPercent(attacker->hp, attacker->maxHp) : 0.0;
    if (p > 0) d = combat_math::scaledMaxVital(d, p);
  } else if (!attacker && view) {
    (void)view;  // no record: no tree, so no rage
  }
  if (attacker && uniques && uniques->scaleOutgoingForShards) {
    d = uniques->scaleOutgoingForShards(*attacker, kind, spellOrRune, d);
    hookRan();
  }
  if (attacker && uniques) {
    if (uniques->scaleDamageDealt) {
      d = uniques->scaleDamageDealt(*attacker, d);
      hookRan();
    } else if (uniques->damageDealtPercent) {
      const double p = hookOr(uniques->damageDealtPercent, *attacker);
      hookRan();
      if (p != 0 && d > 0) d = std::max<int64_t>(1, roundHalfAway(double(d) * (1 + p / 100)));
    }
  }
  if (attacker && f.fromPaidSpell) {
    if (uniques) {
      d = combat_math::scaledMaxVital(d, hookOr(uniques->spellDamagePercent, *attacker));
      if (uniques->spellDamagePercent) hookRan();
    }
    // The tree's bonus is the cast's spell's (the one spell of the context).
    const double tree = f.splash || !spellId ? 0.0
                        : spellId == c.intent.spellId
                            ? treeOf(c, *attacker).spellDamagePercent
                            : SkillSpellMods::damagePercent(*spellId, *attacker->skills());
    d = combat_math::scaledMaxVital(d, tree);
  }
  if (attacker && target.world && target.playerId && uniques && uniques->applyDuelistsOath) {
    d = uniques->applyDuelistsOath(*target.world, *attacker, d, *target.playerId);
    hookRan();
  }
  if (attacker && paidSpellHit) {
    // Only momentum and deadeye items add to a spell hit.
    if (uniques && (uniques->momentumDamagePercentPerStack || uniques->deadeyeDamagePercent)) {
      d = CombatAuthority::_applyUniqueSpellHitBonuses(*attacker, d, procTarget, targetHp, targetMaxHp, state);
      hookRan();
    }
  } else if (attacker && basicHit) {
    d = CombatAuthority::_applyUniqueBasicHitBonuses(kind, *attacker, d, procTarget, targetHp, targetMaxHp, state);
    if (target.world && uniques && uniques->releaseVengeance) d += uniques->releaseVengeance(*target.world, *attacker);
    hookRan();
  }
  // The tree's execute, preying and critical strikes; only basic hits crit.
  // With none of them the damage stays as it is (exact in a double below 2^46).
  if (attacker && target.hasRecord) {
    const AttackerHitContext::TreeReads& tree = treeOf(c, *attacker);
    const bool mayCrit = basicHit && !f.followUp;
    if (!(tree.noExecuteOrPreying && !(mayCrit && tree.critChance > 0) && d <= (int64_t(1) << 46))) {
      bool* crit = target.crit;
      d = SkillSpellMods::hitBonuses(*attacker, mayCrit, d, rng, target.impaired, targetHp, targetMaxHp, [crit]() {
        if (crit) *crit = true;
      });
    }
  }
  if (attacker && target.hasRecord && !f.followUp && !f.echo && uniques && uniques->applyScalingRites) {
    d = uniques->applyScalingRites(*attacker, basicHit, d, f.fromPaidSpell, f.areaDamageScale, target.playerId != nullptr);
    hookRan();
  }
  r.d = d;
  r.penetration = penetrationOf(sheet, attacker ? treeOf(c, *attacker).armorPenetration : 0);
  r.ok = true;
  return r;
}

// The one status a damage event reports: the spell's crowd control first,
// then the ammunition's freeze, slow or burn.
struct HitStatus {
  std::optional<std::string> kind;
  double seconds = 0;
  double slowSeconds = 0;
  double slowFactor = 0;
};

// What the unique rules did to the primary target, for the status report.
struct UniqueHitStatus {
  std::optional<CombatUniqueRules::ShardProc> shard;
  bool bleed = false;
  bool momentumSlow = false;
  bool kindleBurn = false;
  std::pair<std::optional<std::string>, double> control;
};

// The status of a spell's crowd control that held (none: an empty status).
HitStatus crowdControlStatus(const std::optional<SpellCrowdControl>& cc, std::optional<double> ccSeconds) {
  HitStatus s;
  if (cc && ccSeconds && *ccSeconds > 0) {
    s.kind = cc->kind;
    s.seconds = *ccSeconds;
    if (cc->kind == "slow") {
      s.slowSeconds = *ccSeconds;
      s.slowFactor = cc->slowFactor;
    }
  }
  return s;
}

HitStatus statusFrom(const std::optional<SpellCrowdControl>& cc, std::optional<double> ccSeconds,
                     const UniqueHitStatus& unique, const AmmoOnHitResult& ammo) {
  HitStatus s;
  // Most hits report nothing: no control, no unique status, no ammunition.
  if (!cc && !unique.shard && !unique.bleed && !unique.momentumSlow && !unique.kindleBurn && !unique.control.first &&
      !(ammo.freezeSeconds > 0) && !(ammo.slowSeconds > 0) && !(ammo.burnSeconds > 0)) {
    return s;
  }
  if (cc && ccSeconds && *ccSeconds > 0) return crowdControlStatus(cc, ccSeconds);
  if (unique.shard && unique.shard->kind) {
    s.kind = unique.shard->kind;
    s.seconds = unique.shard->seconds;
    if (unique.shard->slowSeconds > 0) {
      s.slowSeconds = unique.shard->slowSeconds;
      s.slowFactor = unique.shard->slowFactor;
    }
    return s;
  }
  if (unique.bleed) return {"bleeding", 5, 0, 0};
  if (unique.momentumSlow) return {"slow", 2, 2, 0.5};
  if (unique.kindleBurn) return {"burning", 4, 0, 0};
  if (unique.control.first) return {unique.control.first, unique.control.second, 0, 0};
  if (ammo.freezeSeconds > 0) {
    s.kind = "freeze";
    s.seconds = ammo.freezeSeconds;
  } else if (ammo.slowSeconds > 0) {
    s.kind = "slow";
    s.seconds = s.slowSeconds = ammo.slowSeconds;
    s.slowFactor = ammo.slowFactor;
  } else if (ammo.burnSeconds > 0) {
    s.kind = "burning";
    s.seconds = ammo.burnSeconds;
  }
  return s;
}

bool isStunLike(std::string_view kind) { return kind == "stun" || kind == "confusion"; }

// The tree's crowd control for its spells (a chance of 0 still draws),
// else the catalogue's. The tree's is worked out once per loadout with the
// other tree reads (it follows the spell and the tree alone), the chance
// drawn per hit.
std::optional<SpellCrowdControl> rolledCrowdControl(AttackerHitContext& c, Rng& rng) {
  const std::optional<int64_t> spellId = c.intent.spellId;
  if (!spellId || !SkillSpellMods::crowdControlIsFromSkills(*spellId)) {
    if (!c.catalogueCrowdControl) c.catalogueCrowdControl = CombatAuthority::_catalogueCrowdControlForSpell(spellId);
    return CombatAuthority::_drawCatalogueCrowdControl(*c.catalogueCrowdControl, rng);
  }
  // The tree as it stands now: the hit's hooks may have changed it.
  std::optional<SpellCrowdControl> withoutAttacker;
  if (c.attacker) {
    // A plain cast's tree stands as its first hit read it.
    if (c.plain != AttackerHitContext::Plain::yes) c.treeFresh = false;
  } else {
    withoutAttacker = SkillSpellMods::crowdControlFor(*spellId, nullptr);
  }
  const std::optional<SpellCrowdControl>& cc = c.attacker ? treeOf(c, *c.attacker).crowdControl : withoutAttacker;
  if (!cc || cc->chancePercent >= 100) return cc;
  if (rng.nextDouble() * 100 < cc->chancePercent) return cc;
  return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------------------
// Small shared rules

CombatRng::CombatRng(Rng* override, HeadlessDungeonState* world) {
  if (override) {
    _rng = override;
  } else if (world) {
    _rng = &worldCombatRandom(*world);
  } else {
    _own.emplace(Rng::unseeded().nextU64());
    _rng = &*_own;
  }
}

UniqueProcTarget UniqueProcTarget::monster(const HeadlessMonsterSnapshot& m) {
  return {m.entityId, std::nullopt, tileOfPixel(m.worldX), tileOfPixel(m.worldY)};
}
UniqueProcTarget UniqueProcTarget::actor(const HeadlessActor& a) {
  return {std::nullopt, a.id, a.tileX(), a.tileY()};
}

int64_t CombatAuthority::chebDistanceTiles(double x1, double x2, double y1, double y2) {
  return combat_math::chebTiles(x1, y1, x2, y2);
}

int64_t CombatAuthority::weaponReachTiles(std::string_view kind) { return combat_math::isMeleeKind(kind) ? 1 : 10; }
int64_t CombatAuthority::attackReachTiles(std::string_view kind) { return combat_math::isMeleeKind(kind) ? 3 : 10; }

std::optional<std::string> CombatAuthority::basicShotKind(std::string_view kind, bool notBasic) {
  if (!notBasic && (kind == "wand" || kind == "ranged")) return std::string(kind);
  return std::nullopt;
}

double CombatAuthority::_meleeSwingIntervalSeconds(const HeadlessActor& a, const CombatUniqueRules* uniques) {
  // The tree is read before the hook runs (the reference would not outlive
  // a change of the tree).
  const SkillLoadout& loadout = *a.skills();
  const double treeRage = loadout.axeRageBonusPercent(a.hp, a.maxHp);
  const double treeSpeed = loadout.passiveAttackSpeedBonusPercent();
  const double unique = uniques ? hookOr(uniques->attackSpeedPercent, a) : 0;
  const double rage = std::min(treeRage + unique, 300.0);
  const double b = std::min(treeSpeed + rage, 600.0);
  return combat_math::meleeSwingIntervalSeconds(b);
}

double CombatAuthority::_passiveNegateChance(const HeadlessActor& a, const CombatUniqueRules* u) {
  const double extra = u ? hookOr(u->negateChancePercent, a) : 0;
  return std::clamp(a.skills()->passiveNegateDamageChancePercent() + extra, 0.0, 100.0);
}

int64_t CombatAuthority::_followUpOutgoing(int64_t d, std::optional<int64_t> spellId) {
  if (spellId == 9030) return d < 1 ? 0 : std::clamp<int64_t>(roundHalfAway(double(d) / 2), 1, d);
  if (spellId == 9003) return d < 1 ? 0 : std::clamp<int64_t>(roundHalfAway(double(d) / 6), 1, d);
  // A weapon follow-up takes the double-hit factor (0.5 without tree bonus).
  return roundHalfAway(0.5 * double(d));
}

std::optional<CombatSheetSnapshot> CombatAuthority::_combatSheetForAttack(const std::string& actorId,
                                                                          HeadlessDungeonState* world,
                                                                          CombatAuthorityPortsBase& ports) {
  std::optional<CombatSheetSnapshot> sheet;
  if (world) sheet = world->combatSheet(actorId);
  if (!sheet) sheet = ports.combatSheet(actorId);
  if (!sheet) return std::nullopt;
  if (sheet->totalDamage > 0) return sheet;
  if (world) return world->defaultCombatSheet(actorId);
  return ports.defaultCombatSheet(actorId);
}

const CombatSheetSnapshot* CombatAuthority::_combatSheetInPlace(const std::string& actorId,
                                                                HeadlessDungeonState* world,
                                                                CombatAuthorityPortsBase& ports,
                                                                std::optional<CombatSheetSnapshot>& holder) {
  if (world) {
    const CombatSheetSnapshot* stored = world->combatSheets.find(actorId);
    if (stored && stored->totalDamage > 0) return stored;
  }
  holder = _combatSheetForAttack(actorId, world, ports);
  return holder ? &*holder : nullptr;
}

// ---------------------------------------------------------------------------
// Outgoing damage

int64_t CombatAuthority::_weaponSpellBaseDamage(const CombatSheetSnapshot& sheet, int64_t spellId,
                                                double defaultMultiplier) {
  const auto power = SpellBalanceData::resolvedPowerFor(spellId);
  const double m = power && power->has(SpellPowerProfile::weaponDamageMultiplier)
                       ? *(*power)[SpellPowerProfile::weaponDamageMultiplier]
                       : defaultMultiplier;
  return combat_math::spellDamageFor(sheet.equippedWeaponDamage.value_or(sheet.totalDamage), sheet.level, m);
}

int64_t CombatAuthority::_ordinarySpellDamage(Rng& rng, const CombatSheetSnapshot& sheet, int64_t spellId) {
  const int64_t weapon = sheet.equippedWeaponDamage.value_or(sheet.totalDamage);
  const double global = SpellBalanceData::global().ordinaryWeaponDamageMultiplier;
  double minM = global, maxM = global;
  std::optional<double> flatMin, flatMax;
  if (const auto power = SpellBalanceData::resolvedPowerFor(spellId)) {
    const double m = power->has(SpellPowerProfile::weaponDamageMultiplier)
                         ? *(*power)[SpellPowerProfile::weaponDamageMultiplier]
                         : global;
    minM = (*power)[SpellPowerProfile::damageMultiplierMin].value_or(m);
    maxM = (*power)[SpellPowerProfile::damageMultiplierMax].value_or(m);
    flatMin = (*power)[SpellPowerProfile::flatDamageMin];
    flatMax = (*power)[SpellPowerProfile::flatDamageMax];
  }
  int64_t lo = 0, hi = 0;
  if (flatMin && flatMax) {
    lo = truncateToInt(*flatMin);
    hi = truncateToInt(*flatMax);
  } else {
    lo = std::clamp<int64_t>(combat_math::spellDamageFor(weapon, sheet.level, minM), 0, 99999);
    hi = std::clamp<int64_t>(combat_math::spellDamageFor(weapon, sheet.level, maxM), 0, 99999);
  }
  if (spellId == 9069) {
    lo *= 2;
    hi *= 2;
  }
  int64_t d = lo >= hi ? lo : lo + rng.nextInt(hi - lo + 1);
  if (spellId == 9060) d = combat_math::scaleConsumeSoulTickDamage(d);
  return d;
}

int64_t CombatAuthority::_computeOutgoingRaw(std::string_view kind, DamageElement element, std::string_view classId,
                                             Rng& rng, const CombatSheetSnapshot& sheet,
                                             std::optional<int64_t> spellId) {
  const int64_t weapon = sheet.equippedWeaponDamage.value_or(sheet.totalDamage);
  const auto power = spellId ? SpellBalanceData::resolvedPowerFor(*spellId) : std::nullopt;
  auto powerOr = [&](SpellPowerProfile::Field f, double fallback) {
    return power && power->has(f) ? *(*power)[f] : fallback;
  };
  const bool spell = kind == "spell";
  int64_t base = spell ? sheet.totalDamage
                       : combat_math::autoAttackOutgoingTotalFromSheet(weapon, sheet.level, sheet.equippedDamageBonus);
  if (!spell || !spellId) {
    if (kind == "melee_left") base = (base + 1) / 2;
    else if (kind == "melee_right") base = base / 2;
    else if (kind == "ranged") base += combat_math::scaledBowRangedExtraLevelDamage(sheet.level, classId);
  } else if (*spellId == 9048 || *spellId == 9072) {
    base = _weaponSpellBaseDamage(sheet, 9048, 1.105);
  } else if (*spellId == 9049) {
    base = _weaponSpellBaseDamage(sheet, 9049, 0.425);
  } else if (*spellId == 9058) {
    base = _weaponSpellBaseDamage(sheet, 9058, 1.105);
  } else {
    base = _ordinarySpellDamage(rng, sheet, *spellId);
  }
  if (kind == "melee") base = combat_math::scaleMeleeWeaponFormula(base, sheet.level, classId);
  if (base < 1) return 0;
  if (spellId == 9025 || spellId == 9049 || spellId == 9050) element = DamageElement::physical;
  const double deathMultiplier =
      spell && element == DamageElement::death ? powerOr(SpellPowerProfile::deathProficiencyMultiplier, 1) : 1;
  const double perPoint = spellId == 9048 || spellId == 9058 || spellId == 9072
                              ? combat_math::iceArrowProficiencyPercentPerPoint(sheet.level)
                              : 2.5;
  const double physicalPoints = double(combat_math::scalePhysicalProficiencyRating(
      sheet.physicalDamageRating, spellId ? powerOr(SpellPowerProfile::physicalProficiencyMultiplier, 1) : 1));
  return combat_math::applyOutgoingDamage(
      base, element,
      [&](DamageElement e) {
        const double p = double(sheet.proficiencyFor(e));
        return e == DamageElement::death ? double(roundHalfAway(p * deathMultiplier)) : p;
      },
      physicalPoints, {perPoint, double(sheet.rankDamageBoostPercent)});
}

int64_t CombatAuthority::computeOutgoing(std::string_view kindIn, DamageElement element,
                                         const CombatSheetSnapshot& sheet, std::optional<int64_t> spellIdIn,
                                         const std::optional<std::string>& classIdOverride, Rng& rng,
                                         const HeadlessDungeonState* world) {
  const bool rune = kindIn == "rune";
  std::string_view kind = rune ? "spell" : kindIn;
  std::optional<int64_t> spellId = spellIdIn;
  if (rune) {
    switch (element) {
      case DamageElement::fire: spellId = 9014; break;
      case DamageElement::ice: spellId = 9015; break;
      case DamageElement::earth: spellId = 9016; break;
      case DamageElement::blood: spellId = 9017; break;
      case DamageElement::death: spellId = 9018; break;
      case DamageElement::physical: spellId = 9019; break;
      default: spellId = 9002; break;
    }
  }
  std::string classId;
  if (classIdOverride) {
    classId = *classIdOverride;
  } else if (world) {
    if (const HeadlessActor* a = world->actorState(sheet.actorId); a && a->hunterClassId) classId = *a->hunterClassId;
  }
  int64_t d = _computeOutgoingRaw(kind, element, classId, rng, sheet, spellId);
  if (kindIn.starts_with("melee")) d = combat_math::scaleVampireMeleeDamage(d, classId);
  if (rune) return combat_math::scaleSpellDamage(combat_math::scaleMissileRuneDamage(d));
  if (kindIn == "spell") {
    return combat_math::scaleSpellDamage(
        SpellDamageTuning::apply(d, spellId, classId.empty() ? std::nullopt : std::optional<std::string_view>(classId)));
  }
  return d;
}

// ---------------------------------------------------------------------------
// Ammunition and wand mana

bool CombatAuthority::_rangedAttackRequiresAmmo(std::string_view kind, const AttackFlags& f,
                                                const HeadlessDungeonState* w) {
  return w && !f.fromPaidSpell && !f.fromPaidRune && !f.followUp && kind == "ranged";
}

bool CombatAuthority::_hasRangedAmmo(const HeadlessDungeonState* w, const std::string& id) {
  const HeadlessActor* a = w ? w->actorState(id) : nullptr;
  if (!a) return false;
  auto it = a->equipment.find(kAmmoSlot);
  return it != a->equipment.end() && it->second.count >= 1;
}

std::vector<AmmoOnHitEffect> CombatAuthority::_ammoOnHitEffects(const std::string& id, std::string_view kind,
                                                                const AttackFlags& f, const HeadlessDungeonState* w) {
  if (!_rangedAttackRequiresAmmo(kind, f, w)) return {};
  const HeadlessActor* a = w->actorState(id);
  if (!a) return {};
  auto it = a->equipment.find(kAmmoSlot);
  if (it == a->equipment.end() || it->second.count <= 0) return {};
  const ItemBalanceEntry* row = ItemBalanceData::entryFor(it->second.itemClassId);
  return row && row->kind == ItemKind::ammo ? row->onHit : std::vector<AmmoOnHitEffect>{};
}

SimEventPtr CombatAuthority::_consumeRangedAmmo(const std::string& id, std::string_view kind, const AttackFlags& f,
                                                HeadlessDungeonState* w) {
  if (!_rangedAttackRequiresAmmo(kind, f, w)) return nullptr;
  HeadlessActor* a = w->actorState(id);
  if (!a) return nullptr;
  auto it = a->equipment.find(kAmmoSlot);
  if (it == a->equipment.end() || it->second.count <= 0) return nullptr;
  if (it->second.count == 1) a->equipment.erase(it);
  else it->second.count -= 1;
  return makeEvent(items::EquipAuthority::equipmentChangedEvent(
      a->id, items::ItemActorRef{a->name, a->accountId, a->inventory, a->equipment, a->storyFlags}));
}

bool CombatAuthority::_wandAttackRequiresMana(std::string_view kind, const AttackFlags& f,
                                              const HeadlessDungeonState* w) {
  return w && !f.fromPaidSpell && !f.fromPaidRune && !f.followUp && kind == "wand";
}

std::optional<int64_t> CombatAuthority::_equippedWandManaPerShot(const HeadlessDungeonState* w,
                                                                 const std::string& id) {
  const HeadlessActor* a = w ? w->actorState(id) : nullptr;
  if (!a) return std::nullopt;
  for (int64_t slot : {int64_t(1), int64_t(3)}) {
    auto it = a->equipment.find(slot);
    if (it == a->equipment.end()) continue;
    const ItemBalanceEntry* row = ItemBalanceData::entryFor(it->second.itemClassId);
    if (row && row->kind == ItemKind::weapon && row->weaponFamily == "wand" && row->manaPerShot > 0) {
      return row->manaPerShot;
    }
  }
  return std::nullopt;
}

bool CombatAuthority::_hasWandMana(const HeadlessDungeonState* w, const std::string& id) {
  const auto cost = _equippedWandManaPerShot(w, id);
  const HeadlessActor* a = w ? w->actorState(id) : nullptr;
  return cost && a && a->mana >= *cost;
}

SimEventPtr CombatAuthority::_resourceEvent(const HeadlessActor& a) { return HeadlessDungeonState::vitalsEvent(a, true); }

SimEventPtr CombatAuthority::_consumeWandMana(const std::string& id, std::string_view kind, const AttackFlags& f,
                                              HeadlessDungeonState* w) {
  if (!_wandAttackRequiresMana(kind, f, w)) return nullptr;
  const auto cost = _equippedWandManaPerShot(w, id);
  HeadlessActor* a = w->actorState(id);
  if (!cost || !a || a->mana < *cost) return nullptr;
  a->mana -= *cost;
  return _resourceEvent(*a);
}

// ---------------------------------------------------------------------------
// Restore, fight status, kill heal, echo

SimEvents CombatAuthority::applyOnHitResourceRestore(const std::string& actorId, int64_t dealt,
                                                     HeadlessDungeonState* w, const CombatUniqueRules* u) {
  if (dealt <= 0 || !w) return {};
  HeadlessActor* a = w->actorState(actorId);
  if (!a) return {};
  return _restoreOnHitTo(*a, dealt, *w, u);
}

SimEvents CombatAuthority::_restoreOnHitTo(HeadlessActor& record, int64_t dealt, HeadlessDungeonState& world,
                                           const CombatUniqueRules* u) {
  if (dealt <= 0) return {};
  HeadlessActor* a = &record;
  HeadlessDungeonState* w = &world;
  // The tree is read before the hooks run (the reference would not outlive
  // a change of the tree).
  const SkillLoadout& loadout = *a->skills();
  const double treeDrain = loadout.passiveManaDrainFromDamageDealtPercent();
  const double treeLeechMultiplier = loadout.passiveManaLeechBonusMultiplier();
  const double treeSteal = loadout.passiveLifeStealFromDamageDealtPercent();
  const double uniqueLeech = u ? hookOr(u->manaLeechPercent, *a) : 0;
  const double uniqueSteal = u ? hookOr(u->lifeStealPercent, *a) : 0;
  const double leech = std::min(treeDrain + uniqueLeech * treeLeechMultiplier, 50.0);
  const double steal = std::min(treeSteal + uniqueSteal, 50.0);
  // Nothing to restore and no hook that could make something of nothing:
  // the common hit of an attacker without steal or leech ends here.
  // (A scale of the healing received makes nothing of nothing.)
  if (!(leech > 0) && !(steal > 0) && !(u && (u->allowMana || u->capLifeGain))) {
    return {};
  }
  int64_t manaGain = combat_math::restoreFromDamageDealtPercent(dealt, leech);
  int64_t lifeGain = a->hp > 0 ? combat_math::restoreFromDamageDealtPercent(dealt, steal) : 0;
  const int64_t hpBefore = a->hp, manaBefore = a->mana;
  manaGain = w->scaleActorHealingReceivedBonuses(*a, manaGain);
  if (u && u->allowMana) manaGain = u->allowMana(*a, manaGain);
  if (manaGain > 0) a->mana = std::clamp<int64_t>(a->mana + manaGain, 0, a->maxMana);
  if (u && u->capLifeGain) lifeGain = u->capLifeGain(*a, lifeGain);
  if (lifeGain > 0) w->healActor(a->id, lifeGain);
  if (a->hp == hpBefore && a->mana == manaBefore) return {};
  // The outfit counters take what was actually restored.
  if (const auto& credit = w->rules.creditOutfitStat) {
    const std::string id = a->id;
    const int64_t manaRestored = a->mana - manaBefore, lifeRestored = a->hp - hpBefore;
    credit(*w, id, OutfitStat::manaLeeched, manaRestored);
    credit(*w, id, OutfitStat::lifeLeeched, lifeRestored);
    a = w->actorState(id);
    if (!a) return {};
  }
  return {_resourceEvent(*a)};
}

SimEvents CombatAuthority::_pvpFightStatusEvents(const std::string& attackerId, HeadlessDungeonState* w,
                                                 const std::string& targetId) {
  if (!w || attackerId == targetId || !w->isOpenWorldPlayerPair(attackerId, targetId)) return {};
  HeadlessActor* a = w->actorState(attackerId);
  if (!a || !a->pvpEnabled) return {};
  const FightStatusReport r = a->armFightStatus();
  FightStatusEvent e;
  e.actorId = r.actorId;
  e.remainingSeconds = r.remainingSeconds;
  return {makeEvent(std::move(e))};
}

SimEvents CombatAuthority::_uniqueKillHeal(HeadlessDungeonState* w, const HeadlessActor& attacker,
                                           const CombatUniqueRules* u) {
  if (!w || !u) return {};
  const double k = hookOr(u->killHealPercent, attacker);
  if (!(k > 0) || attacker.hp <= 0) return {};
  const int64_t before = attacker.hp;
  w->healActor(attacker.id, std::max<int64_t>(1, roundHalfAway(double(attacker.maxHp) * k / 100)));
  const HeadlessActor* a = w->actorState(attacker.id);
  if (!a || a->hp == before) return {};
  return {_resourceEvent(*a)};
}

bool CombatAuthority::_rollEcho(const HeadlessActor* attacker, const AttackFlags& f, Rng& rng,
                                const CombatUniqueRules* u) {
  if (!attacker || !f.fromPaidSpell || f.echo || f.followUp || !u) return false;
  const double c = hookOr(u->echoChancePercent, *attacker);
  if (!(c > 0)) return false;
  return rng.nextDouble() * 100 < c;
}

SimEventPtr CombatAuthority::_hitSnapshotEvent(const HeadlessMonsterSnapshot& m) {
  auto e = std::make_shared<EntitySnapshotEvent>();  // filled in place: no move of a large event
  fillMonsterSnapshotBase(*e, m);
  e->disposition = m.disposition;
  return e;
}

void CombatAuthority::_setPlainMonsterHits(bool enabled) { gPlainMonsterHits = enabled; }

HeadlessMonsterSnapshot CombatAuthority::_deadMonsterSnapshot(const HeadlessMonsterSnapshot& m) {
  HeadlessMonsterSnapshot d = m;
  d.hp = 0;
  d.alive = false;
  return d;
}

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

// The attacker's view and record as they stand now (a hit may have changed
// its hit points): read from the record when the ports' view is the record.
void refreshAttacker(AttackerHitContext& c) {
  const std::string& id = c.intent.actorId;
  c.attacker = c.world ? c.world->actorState(id) : nullptr;
  if (!c.viewFromRecord) {
    c.view = c.ports->actor(id);
    return;
  }
  if (!c.attacker) {
    c.view.reset();
    return;
  }
  const HeadlessActor& a = *c.attacker;
  if (!c.view) {
    c.view = ActorSnapshot{a.id, a.floorId, a.worldX, a.worldY, a.hp, a.maxHp, a.physicalResistancePercent, a.armor};
    return;
  }
  ActorSnapshot& v = *c.view;
  v.floorId = a.floorId;
  v.worldX = a.worldX;
  v.worldY = a.worldY;
  v.hp = a.hp;
  v.maxHp = a.maxHp;
  v.physicalResistancePercent = a.physicalResistancePercent;
  v.armor = a.armor;
}

// The attacker's sheet, read again only when a sheet was set since or its
// level may have moved (the default sheet follows the experience).
const CombatSheetSnapshot* attackerSheet(AttackerHitContext& c) {
  const int64_t experience = c.attacker ? c.attacker->experience : 0;
  if (c.sheetRead && c.world && c.world->combatSheetRevision == c.sheetRevision && experience == c.sheetExperience) {
    return c.sheet;
  }
  c.sheet = CombatAuthority::_combatSheetInPlace(c.intent.actorId, c.world, *c.ports, c.sheetHolder);
  c.sheetRead = true;
  c.sheetRevision = c.world ? c.world->combatSheetRevision : 0;
  c.sheetExperience = experience;
  c.fixedOutgoing.reset();
  return c.sheet;
}

// The cast's outgoing damage for one hit: a damage that drew nothing is the
// same for every target of the sheet, so it is worked out once.
int64_t castOutgoing(AttackerHitContext& c, DamageElement element, const CombatSheetSnapshot& sheet, Rng& rng) {
  if (c.fixedOutgoing) return *c.fixedOutgoing;
  const Rng drawn = rng;
  const int64_t outgoing = CombatAuthority::computeOutgoing(
      c.intent.attackKind, element, sheet, c.intent.spellId, c.attacker ? c.attacker->hunterClassId : std::nullopt, rng,
      c.world);
  if (c.world && rng == drawn) c.fixedOutgoing = outgoing;
  return outgoing;
}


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
  s = combat_math::applyIncomingDamage(s, DamageElement::ice, [&before](DamageElement e) { return before.percentFor(e); });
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
    } else if (isStunLike(cc->kind)) {
      ccSeconds = living ? m->applyIncomingStun(cc->seconds, cc->kind == "confusion") : 0.0;
    } else if (cc->kind == "slow" && living) {
      m->applySlow(cc->seconds, cc->slowFactor);
    } else if (cc->kind == "burning" && living) {
      const int64_t ticks = std::max<int64_t>(cc->tickMaxTicks, 1);
      CombatAuthority::startBurningMonster(*m, std::max<int64_t>(1, roundHalfAway(double(p) * cc->dotDamageFraction)),
                                           attackerId, ticks, cc->seconds,
                                           cc->tickIntervalSeconds > 0 ? cc->tickIntervalSeconds : 1.0);
    }
  } else if (cc && isStunLike(cc->kind)) {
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
void writeDamaged(const MonsterBeforeHit& before, const AttackEntityIntent& intent, int64_t q, const HitStatus& status,
                  bool crit, bool basicShot, SimEvents& out) {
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
    combat_detail::showMonster(shown, *now);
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
  refreshAttacker(c);
  HeadlessActor* a = c.attacker;
  if (!a || !c.view) return false;
  const HeadlessDungeonState& w = *c.world;
  const CombatUniqueRules& u = c.state->uniques;
  if (!c.state->momentum.empty()) return false;
  // Hooks installed but inert for this caster count as not set.
  const bool inert = u.spellHitHooksInert && u.spellHitHooksInert(*a);
  if (!inert && (u.scaleOutgoingForShards || u.scaleDamageDealt || u.damageDealtPercent || u.spellDamagePercent ||
                 u.momentumDamagePercentPerStack || u.deadeyeDamagePercent || u.applyScalingRites ||
                 u.damageBleedPercent || u.staticChainTargets || u.echoChancePercent ||
                 u.groundSlamBonusDamagePercent || u.groundSlamBonusElement)) {
    return false;
  }
  // The minion lookup of the hit credit may run hooks of the world (and the
  // shared fate redirect, asked for each hit: see plainHit).
  if (!w.spells.finalTraps.empty() || w.spellMinionSummonerOf) return false;
  if (a->stalk || a->nightDashRemaining > 0 || a->shadowStepRemaining > 0) return false;
  const int64_t spellId = *c.intent.spellId;
  if (CombatAuthority::_tracksMissileStreak(spellId) || CombatAuthority::skillRicochetPercent(spellId, *a) > 0) {
    return false;
  }
  // Reads the tree; it stays fresh for the plain hits.
  return restoresNothing(c, *a, &u, inert);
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
  const CombatSheetSnapshot* sheet = attackerSheet(c);
  if (!sheet) return false;
  const DamageElement element = c.element;
  CombatRng rngHolder(f.rng, &world);
  Rng& rng = rngHolder.get();
  const int64_t outgoing = castOutgoing(c, element, *sheet, rng);
  if (outgoing < 1) return false;
  // The record stands through the hit: read in place, not asked again.
  const HeadlessMonsterSnapshot* lasting = combat_detail::monsterRecordsOutlastHits(ports, *live) ? live : nullptr;
  MonsterBeforeHit before(*live, c.monsterEvents, !lasting);
  // The attacker's chain without hooks or stealth (see attackerChain).
  const AttackerHitContext::TreeReads& tree = c.tree;
  int64_t d = outgoing;
  if (f.followUp) d = CombatAuthority::_followUpOutgoing(d, intent.spellId);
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
  const int64_t p = mitigatedOnMonster(d, element, penetrationOf(*sheet, tree.armorPenetration), before, f);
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
  if (tree.crowdControl || !SkillSpellMods::crowdControlIsFromSkills(*intent.spellId)) cc = rolledCrowdControl(c, rng);
  const std::optional<double> ccSeconds = controlMonster(cc, f, &world, ports, intent, &attacker, p, q, before);
  writeDamaged(before, intent, q, crowdControlStatus(cc, ccSeconds), false, false, out);
  writeShown(before, ports, entityId, killed, out, lasting);
  if (killed) out.push_back(killedEvent(before, attackerId));
  return true;
}

}  // namespace

bool CombatAuthority::hitMonsterWith(AttackerHitContext& c, int64_t entityId, const AttackFlags& f, SimEvents& out) {
  if (!c.mayAct) return false;
  CombatAuthorityPortsBase& ports = *c.ports;
  HeadlessDungeonState* world = c.world;
  CombatWorldState* state = c.state;
  const CombatUniqueRules* uniques = uniquesOf(state);
  c.intent.entityId = entityId;
  if (HeadlessMonsterSnapshot* live = nullptr; plainHit(c, f, live)) return plainMonsterHit(c, f, live, out);
  c.treeFresh = false;
  const AttackEntityIntent& intent = c.intent;
  const std::string& attackerId = intent.actorId;
  const std::string_view kind = intent.attackKind;
  refreshAttacker(c);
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
  SwingGate swing;
  if (basic && !f.followUp && attacker) {
    if (attacker->stunnedSeconds > 0 || attacker->freezeRemainingSeconds > 0) return false;
    bool allowed = true;
    swing = SwingGate::open(state, world, attacker, kind, allowed);
    if (!allowed) return false;
  }
  // Only a plain shot spends arrows or wand mana (a paid spell hit never).
  const bool spendsAmmo = _rangedAttackRequiresAmmo(kind, f, world);
  const bool spendsMana = _wandAttackRequiresMana(kind, f, world);
  if (spendsAmmo && !_hasRangedAmmo(world, attackerId)) return false;
  if (spendsMana && !_hasWandMana(world, attackerId)) return false;
  // c.attacker is the world's record of the attacker, read above.
  if (world) world->rememberMonsterTarget(c.attacker, attackerId, intent.entityId);
  const CombatSheetSnapshot* sheet = attackerSheet(c);
  if (!sheet) return false;

  const DamageElement element = c.element;
  CombatRng rngHolder(f.rng, world);
  Rng& rng = rngHolder.get();
  const int64_t outgoing = castOutgoing(c, element, *sheet, rng);
  if (outgoing < 1) return false;
  MonsterBeforeHit before(*live, c.monsterEvents);
  const UniqueProcTarget procTarget = UniqueProcTarget::monster(*live);
  const bool paidSpellHit = f.fromPaidSpell && world && attacker;
  SimEvents stealth;
  bool crit = false;
  ChainTarget chainTarget{world, nullptr, true, before.heldByControl, &crit};
  const ChainResult chain = attackerChain(outgoing, kind, f, intent.spellId, attacker, view, *sheet, state, basicHit,
                                          paidSpellHit, procTarget, before.hp, before.maxHp, rng, stealth,
                                          chainTarget, c);
  if (!chain.ok) return false;
  const int64_t d = chain.d;
  const bool frozen = ports.isMonsterFrozen(intent.entityId);
  auto percentFor = [&before](DamageElement e) { return before.percentFor(e); };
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
  int64_t slamBonus = 0;
  DamageElement slamElement = DamageElement::physical;
  if (intent.spellId == 9050 && attacker && uniques) {
    slamElement = damage_element::fromName(uniques->groundSlamBonusElement ? uniques->groundSlamBonusElement(*attacker)
                                                                           : std::string());
    int64_t b = roundHalfAway(double(q) * hookOr(uniques->groundSlamBonusDamagePercent, *attacker) / 100);
    const HeadlessMonsterSnapshot* m = ports.monster(intent.entityId);
    if (b >= 1 && m && m->alive) {
      b = combat_math::applyIncomingDamage(b, slamElement, percentFor);
      if (b >= 1) slamBonus = ports.applyMonsterDamage(intent.entityId, b);
    }
  }
  const int64_t r = std::max<int64_t>(q + slamBonus, 1);
  UniqueHitStatus unique;
  if (attacker && world && uniques && uniques->damageBleedPercent) {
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
  if (!f.echo && !f.splash) cc = rolledCrowdControl(c, rng);
  const std::optional<double> ccSeconds = controlMonster(cc, f, world, ports, intent, attacker, p, q, before);
  // A shard of the weapon may stun or slow on a basic attack.
  if (basic && world && !intent.spellId && uniques && uniques->shardProcOnAutoAttack) {
    unique.shard = uniques->shardProcOnAutoAttack(*world, kind, attackerId, rng, std::nullopt, intent.entityId);
  }
  // Unique effects of the hit: momentum, kindle, frostbite and shockwave.
  SimEventPtr momentumEvent;
  if ((basicHit || paidSpellHit) && state &&
      (state->uniques.momentumDamagePercentPerStack || !state->momentum.empty())) {
    auto [capped, event] = _registerUniqueMomentumHit(*attacker, paidSpellHit, procTarget, state);
    momentumEvent = std::move(event);
    HeadlessMonsterSnapshot* m = ports.monster(intent.entityId);
    if (capped && m && m->alive && m->hp > 0) {
      m->applySlow(2, 0.5);
      unique.momentumSlow = true;
    }
  }
  if (basicHit) {
    unique.kindleBurn = _applyUniqueAccessoryOnBasicHit(kind, *attacker, r, procTarget, ports, world);
    if (!killed) {
      unique.control = _applyUniqueControlOnBasicHit(kind, *attacker, before.floorId, ports, procTarget, world);
      if (world && uniques && uniques->applyDroughtToMonster) {
        uniques->applyDroughtToMonster(*world, *attacker, intent.entityId);
      }
    }
  }
  if (paidSpellHit && state && state->uniques.deadeyeDamagePercent) {
    _rememberDeadeyeSpellTarget(*attacker, procTarget, state);
  }
  AmmoOnHitResult ammo;
  if (world && attacker && !effects.empty()) {
    ammo = _applyAmmoOnHit(chain.penetration, *attacker, effects, element, before.floorId, ports, procTarget, r, d,
                           rng, world);
  }
  const HitStatus status = statusFrom(cc, ccSeconds, unique, ammo);

  if (!stealth.empty()) append(out, std::move(stealth));
  appendIf(out, momentumEvent);
  appendIf(out, wandEvent);
  appendIf(out, ammoEvent);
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
  appendIf(out, trapStatus);
  if (world && attacker && !restoresNothing(c, *attacker, uniques)) {
    append(out, _restoreOnHitTo(*attacker, r, *world, uniques));
  }
  if (killed) {
    out.push_back(killedEvent(before, attackerId));
    if (basicHit) append(out, _uniqueKillHeal(world, *attacker, uniques));
  }
  if (!ammo.events.empty()) append(out, std::move(ammo.events));
  if (basicHit) {
    append(out, _applyUniqueSecondaryProcs(chain.penetration, kind, *attacker, element, before.floorId, ports,
                                           procTarget, r, d, world));
    if (!f.followUp && combat_math::isDistanceAttack(kind)) {
      append(out, _applySkillBowSplit(chain.penetration, *attacker, element, before.floorId, ports, procTarget, d,
                                      world));
    }
  }
  if (paidSpellHit && !f.fromPaidRune && !f.echo) {
    // Only a static charge item chains (most casters wear none).
    if (uniques && uniques->staticChainTargets) {
      append(out, _applyUniqueStaticChain(chain.penetration, *attacker, element, before.floorId, ports, procTarget, d,
                                          world));
    }
    if (!f.followUp) {
      if (_tracksMissileStreak(intent.spellId)) {
        _applyMissileStreak(*attacker, intent.spellId, "monster:" + std::to_string(intent.entityId), ports, world,
                            intent.entityId, nullptr);
      }
      if (skillRicochetPercent(intent.spellId, *attacker) > 0) {
        append(out, _applySkillRicochet(chain.penetration, *attacker, element, before.floorId, ports, procTarget, d,
                                        intent.spellId, world));
      }
    }
  }
  // Echo of a paid spell hit that did not kill.
  if (!f.fromPaidRune && !killed && _rollEcho(attacker, f, rng, uniques)) {
    AttackFlags echo = f;
    echo.fromPaidSpell = true;
    echo.echo = true;
    echo.rng = &rng;
    echo.areaDamageScale = f.areaDamageScale * hookOr(uniques->echoDamagePercent, *attacker) / 100;
    append(out, applyAttackEntity(intent, ports, world, echo));
  }
  if (consumeDoubleHitFollowUp(attacker, kind, f.followUp, f.fromPaidSpell)) {
    out.push_back(_doubleHitCastEvent(*attacker));
    AttackFlags second = f;
    second.followUp = true;
    second.rng = &rng;
    append(out, applyAttackEntity(intent, ports, world, second));
  }
  return true;
}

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
  const CombatUniqueRules* uniques = uniquesOf(ports.combatState());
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
  const CombatUniqueRules* uniques = uniquesOf(state);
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
  refreshAttacker(c);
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
  SwingGate swing;
  if (attacker) {
    if (attacker->stunnedSeconds > 0 || (basic && !f.followUp && attacker->freezeRemainingSeconds > 0)) return {};
    if (basic && !f.followUp) {
      bool allowed = true;
      swing = SwingGate::open(state, world, attacker, kind, allowed);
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
  if (world && world->protectsFromOpenWorldPvp && world->protectsFromOpenWorldPvp(targetId)) {
    return uniques && uniques->creditOpenWorldAttackAttempt
               ? uniques->creditOpenWorldAttackAttempt(*world, attackerId, targetId)
               : SimEvents{};
  }
  if (world) world->rememberActorTarget(attacker, target, attackerId, targetId, unprotected);
  const CombatSheetSnapshot* sheet = attackerSheet(c);
  if (!sheet) return {};

  const DamageElement element = c.element;
  CombatRng rngHolder(f.rng, world);
  Rng& rng = rngHolder.get();
  // Against players the crowd control is rolled before any damage roll.
  std::optional<SpellCrowdControl> cc;
  if (!f.echo && !f.splash) cc = rolledCrowdControl(c, rng);
  const int64_t outgoing = castOutgoing(c, element, *sheet, rng);
  if (outgoing < 1) return {};
  const bool basicHit = basic && world && attacker;
  const int64_t targetHp = target ? target->hp : targetView->hp.value_or(0);
  const int64_t targetMaxHp = target ? target->maxHp : targetView->maxHp.value_or(1);
  const UniqueProcTarget procTarget =
      target ? UniqueProcTarget::actor(*target)
             : UniqueProcTarget{std::nullopt, targetId, tileOfPixel(targetView->worldX), tileOfPixel(targetView->worldY)};
  const bool paidSpellHit = f.fromPaidSpell && world && attacker && target;
  SimEvents stealth;
  ChainTarget chainTarget{world, &targetId, target != nullptr,
                          target && (target->slowRemaining > 0 || target->snareRemaining > 0 ||
                                     target->stunnedSeconds > 0 || target->freezeRemainingSeconds > 0),
                          nullptr};
  const ChainResult chain = attackerChain(outgoing, kind, f, intent.spellId, attacker, view, *sheet, state, basicHit,
                                          paidSpellHit, procTarget, targetHp, targetMaxHp, rng, stealth,
                                          chainTarget, c);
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
    appendIf(e, wandEvent);
    appendIf(e, ammoEvent);
    return e;
  };
  auto damagedEvent = [&](const std::optional<ActorHitApply>& hit, int64_t dealt) {
    ActorDamagedEvent e;
    e.actorId = targetId;
    e.damageDealt = dealt;
    e.hp = hit ? hit->hp : targetView->hp.value_or(0);
    e.maxHp = hit ? hit->maxHp : targetView->maxHp.value_or(1);
    e.sourceActorId = attackerId;
    e.element = intent.element;
    if (hit) {
      e.mana = hit->mana;
      e.maxMana = hit->maxMana;
      e.manaPaid = hit->manaPaid;
      e.magicShieldActive = hit->magicShieldActive;
      e.denyDeathProc = hit->denyDeathProc;
    }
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
  std::optional<ActorHitApply> apply = ports.applyActorHit(targetId, x, {false, true, attackerId, 0});
  if (!apply) return paidOnly();
  swing.commit(kind);
  int64_t dealt = apply->damageDealt;
  int64_t thornsBase = apply->hpDamage;
  if (dealt >= 1) ports.grantCombatSkillXp(attackerId, c.skill);
  int64_t total = dealt;
  if (frozen && world) {
    target->freezeRemainingSeconds = 0;
    const bool iceSpell = f.fromPaidSpell && element == DamageElement::ice;
    int64_t s = frost_math::frostShatterDamage(dealt, iceSpell, targetView->maxHp.value_or(100));
    s = mitigate(s, DamageElement::ice, 0);
    if (s >= 1) {
      if (auto shatter = ports.applyActorHit(targetId, combat_math::applyPvpDamageReduction(s, level),
                                             {false, true, attackerId, 0})) {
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
      if (slamHit) thornsBase += slamHit->hpDamage;
    }
  }
  const int64_t landed = total + (slamHit ? slamHit->damageDealt : 0);
  UniqueHitStatus unique;
  if (attacker && world) unique.bleed = _startUniqueBleed(*world, attacker, landed, std::nullopt, targetId, uniques);

  // Crowd control of a paid spell on the player, then the arrows' effects.
  std::optional<double> ccSeconds;
  if (cc) ccSeconds = cc->seconds;
  if (cc && f.fromPaidSpell && world && target) {
    if (cc->kind == "freeze") {
      ccSeconds = world->applyIncomingFreezeToActor(targetId, cc->seconds);
    } else if (isStunLike(cc->kind)) {
      ccSeconds = world->applyIncomingStunToActor(targetId, cc->seconds, cc->kind == "confusion", true)
                      ? target->stunnedSeconds
                      : 0.0;
    } else if (cc->kind == "slow") {
      target->applySlow(cc->seconds, cc->slowFactor);
    } else if (cc->kind == "bleeding") {
      DotAuthority::startBleedingActor(*world, targetId, dealt, attackerId, cc->seconds);
    } else if (cc->kind == "burning" && target->hp > 0) {
      startBurningActor(*target, std::max<int64_t>(1, roundHalfAway(double(dealt) * cc->dotDamageFraction)),
                        attackerId, std::max<int64_t>(cc->tickMaxTicks, 1), cc->seconds,
                        cc->tickIntervalSeconds > 0 ? cc->tickIntervalSeconds : 1.0);
    }
  } else if (cc && (isStunLike(cc->kind) || cc->kind == "freeze")) {
    ccSeconds = 0.0;  // not applied: nothing to report
  }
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
  const HitStatus status = statusFrom(cc, ccSeconds, unique, ammo);

  SimEvents out = std::move(stealth);
  if (target) append(out, breakStealth(*target));
  appendIf(out, momentumEvent);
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
    appendIf(out, FinalTrapAuthority::registerHit(world, kind, attackerId, f.fromPaidSpell, intent.spellId,
                                                  "actor:" + targetId));
  }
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
