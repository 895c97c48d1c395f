// The attacker's side of every player hit, monster or player: the chain of
// scalings between the roll and the defender, the tree and sheet reads and
// the status a hit reports.
#include "sim/combat/combat_hit_chain.h"

#include "sim/combat/combat_helpers.h"
#include "sim/combat/combat_authority.h"

#include <algorithm>
#include <cmath>

#include "core/spell_ids.h"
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

namespace vorthune::combat_hits {

using combat_detail::hookOr;

SwingGate SwingGate::open(CombatWorldState* state, const HeadlessDungeonState* world, const HeadlessActor* a,
                          std::string_view kind, bool& allowed) {
  allowed = true;
  SwingGate g;
  if (!state || !world || !a) return g;
  SwingClock* c = state->swings.find(a->id);
  const double now = world->worldSeconds;
  const double interval = CombatAuthority::_meleeSwingIntervalSeconds(*a, state->uniques);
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

bool swingReady(const CombatWorldState* state, const HeadlessDungeonState& world, const HeadlessActor& a) {
  if (!state) return true;
  const SwingClock* c = state->swings.find(a.id);
  if (!c) return true;
  const double interval = CombatAuthority::_meleeSwingIntervalSeconds(a, state->uniques);
  return world.worldSeconds - c->startedAt >= interval - kSwingToleranceSeconds;
}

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
    t.restoresNothing = !(leech > 0) && !(steal > 0) && !(SkillSpellMods::summonHealPercent(c.intent.spellId, a) > 0);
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
bool restoresNothing(AttackerHitContext& c, const HeadlessActor& a, const CombatWorldState* combat, bool inert) {
  if (combat && ((!inert && combat->uniques) || combat->neighbours)) return false;
  c.treeFresh = false;
  return treeOf(c, a).restoresNothing;
}

// The sheet's armour penetration with the tree's added, at most 100.
int64_t penetrationOf(const CombatSheetSnapshot& sheet, int64_t tree) {
  const int64_t base = std::clamp<int64_t>(sheet.armorPenetration, 0, 100);
  return tree > 0 ? std::min<int64_t>(base + tree, 100) : base;
}

ChainResult attackerChain(int64_t outgoing, std::string_view kind, const AttackFlags& f,
                          std::optional<int64_t> spellId, HeadlessActor* attacker,
                          const std::optional<ActorSnapshot>& view, const CombatSheetSnapshot& sheet,
                          CombatWorldState* state, bool basicHit, bool paidSpellHit,
                          const UniqueProcTarget& procTarget, int64_t targetHp, int64_t targetMaxHp, Rng& rng,
                          SimEvents& stealthEvents, const ChainTarget& target, AttackerHitContext& c) {
  const CombatUniqueRules* uniques = combat_hits::uniquesOf(state);
  // A hook may change the tree: the next tree read asks the record again.
  auto hookRan = [&c] { c.treeFresh = false; };
  ChainResult r;
  int64_t d = outgoing;
  const bool spellOrRune = c.spellOrRuneKind;
  if (!spellOrRune) d = combat_math::rollAttackKindDamage(d, kind, rng);
  if (f.followUp) d = CombatAuthority::_followUpOutgoing(d, spellId, attacker);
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
  if (attacker && uniques) {
    d = uniques->scaleOutgoingForShards(*attacker, kind, spellOrRune, d);
    d = uniques->scaleDamageDealt(*attacker, d);
    hookRan();
  }
  if (attacker && f.fromPaidSpell) {
    if (uniques) {
      d = combat_math::scaledMaxVital(d, hookOr(uniques, &CombatUniqueRules::spellDamagePercent, *attacker));
      hookRan();
    }
    // The tree's bonus is the cast's spell's (the one spell of the context).
    const double tree = f.splash || !spellId ? 0.0
                        : spellId == c.intent.spellId
                            ? treeOf(c, *attacker).spellDamagePercent
                            : SkillSpellMods::damagePercent(*spellId, *attacker->skills());
    d = combat_math::scaledMaxVital(d, tree);
  }
  ForgeRites* rites = BuildForgePort::current().rites;
  if (attacker && target.world && target.playerId && rites) {
    d = rites->applyDuelistsOath(*target.world, *attacker, d, *target.playerId);
    hookRan();
  }
  if (attacker && paidSpellHit) {
    // Only momentum and deadeye items add to a spell hit.
    if (uniques) {
      d = CombatAuthority::_applyUniqueSpellHitBonuses(*attacker, d, procTarget, targetHp, targetMaxHp, state);
      hookRan();
    }
  } else if (attacker && basicHit) {
    d = CombatAuthority::_applyUniqueBasicHitBonuses(kind, *attacker, d, procTarget, targetHp, targetMaxHp, state);
    if (target.world && rites) d += std::max<int64_t>(rites->releaseVengeance(*target.world, *attacker), 0);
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
  if (attacker && target.hasRecord && !f.followUp && !f.echo && rites) {
    d = rites->applyOutgoing(*attacker, basicHit, d, f.fromPaidSpell, f.areaDamageScale, target.playerId != nullptr);
    hookRan();
  }
  r.d = d;
  r.penetration = penetrationOf(sheet, attacker ? treeOf(c, *attacker).armorPenetration : 0);
  r.ok = true;
  return r;
}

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

// The tree's crowd control for its spells (a chance of 0 still draws),
// else the catalogue's. The tree's is worked out once per loadout with the
// other tree reads (it follows the spell and the tree alone), the chance
// drawn per hit.
std::optional<SpellCrowdControl> rolledCrowdControl(AttackerHitContext& c, Rng& rng, bool targetBurning) {
  const std::optional<int64_t> spellId = c.intent.spellId;
  // One cast's pillar meets burning and unburnt victims: never cached.
  if (spellId == spell_ids::kFirePillar) return CombatAuthority::_catalogueCrowdControlForSpell(spellId, targetBurning);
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

}  // namespace vorthune::combat_hits
