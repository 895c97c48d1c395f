// Secondary hits of unique items after a basic hit (void mark, cleave,
// overcharge chain, ricochet) and thorns. One candidate list per hit, built
// from the floor's monster index on first need and shared by every proc.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sim/combat/combat_helpers.h"
#include "core/numbers.h"
#include "sim/combat/actor_incoming_mitigation.h"
#include "sim/combat/combat_authority.h"
#include "sim/spells/skill_spell_mods.h"
#include "sim/combat/combat_math.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/skill_loadout.h"
#include "sim/progression/skill_stat.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_presence.h"

namespace vorthune {

using combat_detail::hookOr;
using combat_detail::scaleToPercent;

namespace {

// The larger of the two axis offsets, so a diagonal step counts as one: offsets of 3 and -2 give
// 3. Distance 1 therefore covers the eight neighbouring tiles, which matches the square shape of
// ProcTileBox.
int64_t cheb(const UniqueProcTarget& a, int64_t x, int64_t y) {
  return std::max(std::llabs(a.tileX - x), std::llabs(a.tileY - y));
}

// dealt adds up the hp really removed, not the damage asked for, and later drives the resource
// restore. Both members stay at their defaults when a hit does not land.
struct ProcHits {
  int64_t dealt = 0;
  SimEvents events;
};

// Looks the monster up again by id, because a candidate may have died from an earlier proc of the
// same attack after the list was built. Such a target yields an empty result, with no events and
// no second kill.
ProcHits hitMonster(const std::string& attackerId, int64_t damage, int64_t pen, DamageElement element, int64_t entityId,
                    CombatAuthorityPortsBase& ports) {
  ProcHits r;
  HeadlessMonsterSnapshot* m = ports.monster(entityId);
  if (!m || !m->alive || m->hp <= 0) return r;
  // A copy, not a reference: the damage call below changes the live record and may leave no record
  // to find. Mitigation, the kill reward and the sprite are all read from this earlier state.
  const HeadlessMonsterSnapshot before = *m;
  const int64_t mitigated =
      combat_math::applyIncomingDamage(damage, element, [&before](DamageElement e) { return before.percentFor(e); },
                                       {before.armor, pen, 0, before.resistances.physicalDefensePercent});
  // Even a fully mitigated hit asks for 1 point. The returned value is what counts from here on,
  // and 0 ends the hit before it is recorded or announced.
  const int64_t dealt = ports.applyMonsterDamage(entityId, std::max<int64_t>(mitigated, 1));
  if (dealt == 0) return r;
  ports.recordMonsterHit(entityId, attackerId, dealt);
  const HeadlessMonsterSnapshot* after = ports.monster(entityId);
  // A vanished record counts as a kill too. The snapshot line below depends on this: it reads
  // *after directly just when killed is false, which implies the pointer is not null, and falls
  // back to the earlier copy when the record is gone.
  const bool killed = !after || !after->alive || after->hp < 1;
  EntityDamagedEvent d;
  d.entityId = entityId;
  d.damageDealt = dealt;
  d.element = std::string(damage_element::name(element));
  r.events.push_back(makeEvent(std::move(d)));
  r.events.push_back(CombatAuthority::_hitSnapshotEvent(
      killed ? CombatAuthority::_deadMonsterSnapshot(after ? *after : before) : *after));
  // The kill event comes after the damage event and the snapshot, so a reader of the list sees the
  // final blow before the death.
  if (killed) {
    EntityKilledEvent k;
    k.entityId = entityId;
    k.actorId = attackerId;
    k.baseExperience = before.experienceReward;
    k.spriteId = before.spriteId;
    r.events.push_back(makeEvent(std::move(k)));
  }
  r.dealt = dealt;
  return r;
}

// The victim's record comes from the world, so without a world player targets take nothing. Damage
// is mitigated for the victim first, raised to at least 1, and then put through the PvP reduction,
// which is given the attacker's level derived from experience.
ProcHits hitActor(int64_t damage, int64_t pen, const HeadlessActor& attacker, DamageElement element,
                  const std::string& victimId, HeadlessDungeonState* world, CombatAuthorityPortsBase& ports) {
  ProcHits r;
  const HeadlessActor* v = world ? world->actorState(victimId) : nullptr;
  if (!v || v->hp <= 0) return r;
  const int64_t mitigated =
      mitigateIncomingOnHeadlessActor(damage, element, *v, attacker.worldX, attacker.worldY, pen, &world->rules);
  const int64_t amount = combat_math::applyPvpDamageReduction(
      std::max<int64_t>(mitigated, 1), CharacterProgress::levelFromExperience(attacker.experience));
  const auto hit = ports.applyActorHit(victimId, amount, {false, true, attacker.id, 0});
  if (!hit || hit->damageDealt == 0) return r;
  ActorDamagedEvent e = damagedEventOf(victimId, *hit);
  e.sourceActorId = attacker.id;
  e.element = std::string(damage_element::name(element));
  e.denyDeathProc = hit->denyDeathProc;
  r.events.push_back(makeEvent(std::move(e)));
  append(r.events, CombatAuthority::_pvpFightStatusEvents(attacker.id, world, victimId));
  r.dealt = hit->damageDealt;
  return r;
}

ProcHits hitTargets(int64_t damage, int64_t pen, const HeadlessActor& attacker, DamageElement element,
                    CombatAuthorityPortsBase& ports, const std::vector<UniqueProcTarget>& targets,
                    HeadlessDungeonState* world) {
  ProcHits total;
  // This test has to come before the per-target hits, since those raise their damage to at least
  // 1. Without it a proc scaled down to 0 would still take 1 hp from each target.
  if (damage < 1) return total;
  // Targets are struck in list order, and that order carries over to the events. A target without
  // a monster id must hold an actor id, because it is dereferenced unchecked.
  for (const UniqueProcTarget& t : targets) {
    ProcHits h = t.monsterEntityId ? hitMonster(attacker.id, damage, pen, element, *t.monsterEntityId, ports)
                                   : hitActor(damage, pen, attacker, element, *t.actorId, world, ports);
    total.dealt += h.dealt;
    append(total.events, std::move(h.events));
  }
  return total;
}

}  // namespace

// Opens the file-local hit loop to callers outside this file, returning the total hp removed and
// the events. Resource restore is not applied here; that stays with the caller.
std::pair<int64_t, SimEvents> CombatAuthority::_hitProcTargets(int64_t damage, int64_t pen,
                                                               const HeadlessActor& attacker, DamageElement element,
                                                               CombatAuthorityPortsBase& ports,
                                                               const std::vector<UniqueProcTarget>& targets,
                                                               HeadlessDungeonState* world) {
  ProcHits h = hitTargets(damage, pen, attacker, element, ports, targets, world);
  return {h.dealt, std::move(h.events)};
}

namespace {

// Eligibility with the attacker's party already asked (none: no party lookup).
bool procEligibleGiven(HeadlessDungeonState& w, const HeadlessActor& attacker, const HeadlessActor& c,
                       const std::vector<std::string>* party) {
  // The attacker, the dead, players not yet ready and those on another floor are ruled out before
  // the costlier party scan and hostility query.
  if (c.id == attacker.id || c.hp < 1 || !c.ready || c.floorId != attacker.floorId) return false;
  // A null party skips this test rather than rejecting the player, so the hostility rule alone
  // decides then.
  if (party && std::find(party->begin(), party->end(), c.id) != party->end()) return false;
  return w.actorVsActorHostileAllowed(attacker.id, attacker.pvpEnabled, c.id);
}

}  // namespace

// Lists monsters first and players after them. Chains pick by distance and id, so this order does
// not affect them, but void mark bursts and cleave strike in exactly this order. Without a world
// the list holds monsters alone.
std::vector<UniqueProcTarget> CombatAuthority::_procCandidatesIn(HeadlessDungeonState* world,
                                                                 CombatAuthorityPortsBase& ports,
                                                                 const HeadlessActor& attacker, int64_t floorId,
                                                                 const ProcTileBox& box) {
  std::vector<UniqueProcTarget> out;
  ports.forEachMonsterOnFloorIn(floorId, box, [&](HeadlessMonsterSnapshot& m) {
    // Owned summons are left out here, at the source, so no proc that draws on this list can
    // choose one.
    if (m.alive && m.hp > 0 && !m.isOwnedSummon()) out.push_back(UniqueProcTarget::monster(m));
  });
  if (!world) return out;
  // The party is asked once per list, and only when a player stands in reach.
  std::optional<std::vector<std::string>> party;
  for (const auto& [id, a] : world->actors) {
    if (a.floorId != floorId || !box.contains(a.tileX(), a.tileY()) || a.id == attacker.id) continue;
    if (world->parties && !party) party = world->parties->partyMembersOf(attacker.id);
    // Players must stand on floorId and also on the attacker's own floor, which procEligibleGiven
    // checks. Monsters need just floorId.
    if (procEligibleGiven(*world, attacker, a, party ? &*party : nullptr)) out.push_back(UniqueProcTarget::actor(a));
  }
  return out;
}

// Builds the chain greedily: every hop goes to the nearest unvisited candidate around the last one
// struck. maxHop limits a single hop, not the distance from the start. With the start at x=0,
// candidates at x=3, 5 and 7 on the same row, maxHop 3 and count 2, the first hop takes 3, since 5
// is out of reach, and the second takes 5, two tiles further on.
std::vector<UniqueProcTarget> CombatAuthority::_chainFrom(const std::vector<UniqueProcTarget>& candidates,
                                                          int64_t count, int64_t maxHop, const UniqueProcTarget& start,
                                                          const LineTest& lineClear) {
  std::vector<UniqueProcTarget> chain;
  std::vector<bool> visited(candidates.size(), false);
  // The start anchors the first hop but is never part of the chain. It may be absent from the
  // candidates, for example when the basic hit killed it; then nothing is marked and its tile
  // still serves as the origin.
  for (size_t i = 0; i < candidates.size(); ++i) visited[i] = candidates[i].sameAs(start);
  int64_t hx = start.tileX, hy = start.tileY;
  // A monster beats a player at equal distance; then the lower id.
  auto better = [](const UniqueProcTarget& a, int64_t da, const UniqueProcTarget& b, int64_t db) {
    // A full order over distance, kind and id makes the pick independent of the order of the
    // candidates. Actor ids compare as strings, so "p10" ranks before "p9".
    if (da != db) return da < db;
    if (a.monsterEntityId.has_value() != b.monsterEntityId.has_value()) return a.monsterEntityId.has_value();
    if (a.monsterEntityId) return *a.monsterEntityId < *b.monsterEntityId;
    return *a.actorId < *b.actorId;
  };
  // A count of zero or less gives an empty chain.
  while (int64_t(chain.size()) < count) {
    std::optional<size_t> pick;
    int64_t pickDist = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
      if (visited[i]) continue;
      const int64_t dist = cheb(candidates[i], hx, hy);
      if (dist > maxHop) continue;
      // Asked after the distance test, so the line is traced just for candidates within one hop.
      // It runs from the current hop's tile, not from the attacker.
      if (lineClear && !lineClear(hx, hy, candidates[i])) continue;
      if (!pick || better(candidates[i], dist, candidates[*pick], pickDist)) {
        pick = i;
        pickDist = dist;
      }
    }
    // Nobody left within reach ends the chain early; count is an upper limit, not a promise.
    if (!pick) break;
    visited[*pick] = true;
    chain.push_back(candidates[*pick]);
    hx = candidates[*pick].tileX;
    hy = candidates[*pick].tileY;
  }
  return chain;
}

// The list is built from _box as it stands at the first call and then reused. Callers here
// register every reach before asking for it. Targets killed between two procs remain listed, and
// the hit functions skip them by checking life again.
const std::vector<UniqueProcTarget>& UniqueProcPool::get() {
  if (!_list) _list = CombatAuthority::_procCandidatesIn(_world, _ports, _attacker, _floorId, _box);
  return *_list;
}

// Runs the procs in a fixed order: void mark, cleave, wand chain, ricochet, thunderclap. Void
// marks feed on dealt, the hp the basic hit removed; the others start from outgoing, and each
// struck target applies its own mitigation to that. Without combat state there is nothing to do.
SimEvents CombatAuthority::_applyUniqueSecondaryProcs(int64_t pen, std::string_view kind, const HeadlessActor& attacker,
                                                      DamageElement element, int64_t floorId,
                                                      CombatAuthorityPortsBase& ports, const UniqueProcTarget& primary,
                                                      int64_t dealt, int64_t outgoing, HeadlessDungeonState* world) {
  CombatWorldState* state = ports.combatState();
  if (!state) return {};
  const CombatUniqueRules* u = state->uniques;
  const double voidPercent = hookOr(u, &CombatUniqueRules::voidMarkDetonationPercent, attacker);
  const double cleavePercent = hookOr(u, &CombatUniqueRules::cleaveDamagePercent, attacker);
  const int64_t wandChain = int64_t(hookOr(u, &CombatUniqueRules::wandChainTargets, attacker));
  const auto ricochet = u ? u->ricochet(attacker) : std::nullopt;
  const auto thunderclap = u ? u->thunderclap(attacker) : std::nullopt;
  // Marks need a basic hit that removed hp. The other procs do not look at dealt, so they can fire
  // even when the primary target lost nothing.
  const bool voidActive = voidPercent > 0 && dealt > 0;
  const bool cleaveActive = cleavePercent > 0 && kind.starts_with("melee");
  const bool chainActive = wandChain > 0 && kind == "wand";
  const bool ricochetActive = ricochet && combat_math::isDistanceAttack(kind);
  // The every-Nth counter advances on every basic hit, whatever else fires.
  const bool thunderclapFires =
      thunderclap && _countProcHit(world, state, attacker, "thunderclap", thunderclap->everyHits);
  // Nothing to spill: no candidate list, no allocation.
  if (!voidActive && !cleaveActive && !chainActive && !ricochetActive && !thunderclapFires) return {};

  UniqueProcPool pool(world, ports, attacker, floorId);
  // Each reach uses the same radius or hop length as the matching proc below: 2, 1, 3, 4 and 3.
  // Change them together, since a reach that is too small silently loses targets. The distance
  // filters below are still needed, because the box covers the needs of all active procs at once
  // and may hold candidates far outside a cleave.
  if (voidActive) pool.reach(ProcTileBox::around(primary.tileX, primary.tileY, 2));
  if (cleaveActive) pool.reach(ProcTileBox::around(attacker.tileX(), attacker.tileY(), 1));
  if (chainActive) pool.reachChain(primary.tileX, primary.tileY, wandChain, 3);
  if (ricochetActive) pool.reachChain(primary.tileX, primary.tileY, ricochet->second, 4);
  if (thunderclapFires) pool.reachChain(primary.tileX, primary.tileY, thunderclap->targets, 3);
  SimEvents out;
  int64_t procDamage = 0;
  auto take = [&](ProcHits h) {
    procDamage += h.dealt;
    append(out, std::move(h.events));
  };

  if (voidActive) {
    const double needed = hookOr(u, &CombatUniqueRules::voidMarkMarks, attacker);
    // A value below 1 falls back to 5 marks. Fractions are cut off, so 3.9 means 3.
    const int64_t marksNeeded = needed >= 1 ? int64_t(needed) : 5;
    CombatWorldState::MarksByAttacker* marks = nullptr;
    if (primary.monsterEntityId) {
      // Marks are kept per target and then per attacker, so two attackers never fill each other's
      // stack on one monster. The entry is created just when missing, which preserves earlier
      // marks and makes the following find return a valid pointer.
      if (!state->monsterVoidMarks.find(*primary.monsterEntityId))
        state->monsterVoidMarks.set(*primary.monsterEntityId, {});
      marks = state->monsterVoidMarks.find(*primary.monsterEntityId);
    } else {
      if (!state->actorVoidMarks.find(*primary.actorId)) state->actorVoidMarks.set(*primary.actorId, {});
      marks = state->actorVoidMarks.find(*primary.actorId);
    }
    if (!marks->find(attacker.id)) marks->set(attacker.id, {});
    // A filled result is both the signal to detonate and the amount that voidPercent is applied
    // to. The stack count must be read before the erase below removes the entry.
    const std::optional<int64_t> burst = marks->find(attacker.id)->addMark(dealt, marksNeeded);
    const int64_t stacks = burst ? 0 : marks->find(attacker.id)->marks;
    if (burst) {
      // The attacker's stack starts over after a burst. When no other attacker has marks on this
      // target, its whole entry goes as well, so spent targets do not pile up in the map. marks
      // must not be used after that outer erase.
      marks->erase(attacker.id);
      if (marks->empty()) {
        if (primary.monsterEntityId) state->monsterVoidMarks.erase(*primary.monsterEntityId);
        else state->actorVoidMarks.erase(*primary.actorId);
      }
    }
    notifyRiteStacks(world, state, attacker, "voidMark", stacks, marksNeeded, 6.0);
    if (burst) {
      // Unlike cleave, the burst is centred on the primary target and includes it if it was still
      // alive when the list was built. Its element is death, whatever the element of the basic
      // hit.
      std::vector<UniqueProcTarget> near;
      for (const UniqueProcTarget& c : pool.get()) {
        if (cheb(c, primary.tileX, primary.tileY) <= 2) near.push_back(c);
      }
      take(hitTargets(scaleToPercent(*burst, voidPercent), pen, attacker, DamageElement::death, ports, near, world));
    }
  }
  if (cleaveActive) {
    // Measured from the attacker, not from the primary target, which is left out because the basic
    // hit already struck it.
    std::vector<UniqueProcTarget> around;
    for (const UniqueProcTarget& c : pool.get()) {
      if (!c.sameAs(primary) && cheb(c, attacker.tileX(), attacker.tileY()) <= 1) around.push_back(c);
    }
    take(hitTargets(scaleToPercent(outgoing, cleavePercent), pen, attacker, element, ports, around, world));
  }
  if (chainActive) {
    // The wand chain carries the full outgoing damage, with no percentage. No line test is passed
    // here or for the ricochet and thunderclap, so obstacles do not stop their hops, unlike those
    // of _applySkillRicochet.
    take(hitTargets(outgoing, pen, attacker, element, ports, _chainFrom(pool.get(), wandChain, 3, primary), world));
  }
  if (ricochetActive) {
    // In the ricochet pair, first is the damage percent and second the number of targets.
    take(hitTargets(scaleToPercent(outgoing, ricochet->first), pen, attacker, element, ports,
                    _chainFrom(pool.get(), ricochet->second, 4, primary), world));
  }
  if (thunderclapFires) {
    // The primary target first, when it still stands, then the chain.
    std::vector<UniqueProcTarget> struck;
    // _chainFrom never returns its start, so the primary target has to be added separately. With
    // targets at 3, up to four are struck: the primary and three chained ones.
    for (const UniqueProcTarget& c : pool.get()) {
      if (c.sameAs(primary)) struck.push_back(c);
    }
    for (UniqueProcTarget& c : _chainFrom(pool.get(), thunderclap->targets, 3, primary)) struck.push_back(std::move(c));
    take(hitTargets(scaleToPercent(outgoing, thunderclap->percent), pen, attacker, DamageElement::lightning, ports,
                    struck, world));
  }
  // One restore for all procs together, based on the hp they removed. The basic hit's own damage
  // is not part of this sum.
  if (procDamage > 0) append(out, applyOnHitResourceRestore(attacker.id, procDamage, world, state));
  return out;
}

// ---------------------------------------------------------------------------
// Chains of paid spells and split arrows

// The tree's numbers live with the other skill spell modifiers.
double CombatAuthority::skillRicochetPercent(std::optional<int64_t> spellId, const HeadlessActor& a) {
  return SkillSpellMods::ricochetPercent(spellId, a);
}

int64_t CombatAuthority::skillRicochetTargets(std::optional<int64_t> spellId, const HeadlessActor& a) {
  return SkillSpellMods::ricochetTargets(spellId, a);
}

std::pair<double, int64_t> CombatAuthority::skillBowSplit(const HeadlessActor& a) {
  return SkillSpellMods::bowSplit(a);
}

// The order of the gates matters. An attacker with no chain targets leaves before the charge is
// touched, while the charge is spent before any target is sought, so a hit with nobody in reach
// still starts the recharge.
SimEvents CombatAuthority::_applyUniqueStaticChain(int64_t pen, const HeadlessActor& attacker, DamageElement element,
                                                   int64_t floorId, CombatAuthorityPortsBase& ports,
                                                   const UniqueProcTarget& primary, int64_t outgoing,
                                                   HeadlessDungeonState* world) {
  CombatWorldState* state = ports.combatState();
  if (!state) return {};
  const CombatUniqueRules* u = state->uniques;
  const int64_t n = int64_t(hookOr(u, &CombatUniqueRules::staticChainTargets, attacker));
  if (n <= 0) return {};
  double recharge = hookOr(u, &CombatUniqueRules::staticRechargeSeconds, attacker);
  // Written as a negated test so that NaN also falls back to 5 seconds, along with zero and
  // negative values.
  if (!(recharge > 0)) recharge = 5;
  if (!state->consumeStaticCharge(attacker.id, recharge)) return {};
  if (world) u->notePassiveCooldown(*world, attacker, "static", recharge);
  UniqueProcPool pool(world, ports, attacker, floorId);
  pool.reachChain(primary.tileX, primary.tileY, n, 3);
  ProcHits h = hitTargets(scaleToPercent(outgoing, hookOr(u, &CombatUniqueRules::staticDamagePercent, attacker)), pen,
                          attacker, element, ports, _chainFrom(pool.get(), n, 3, primary), world);
  if (h.dealt > 0) append(h.events, applyOnHitResourceRestore(attacker.id, h.dealt, world, state));
  return std::move(h.events);
}

// An override replaces the skill's own number as it stands, so an override of 0 ends the call.
// This lets _applySkillBowSplit share the same chain, line test and restore.
SimEvents CombatAuthority::_applySkillRicochet(int64_t pen, const HeadlessActor& attacker, DamageElement element,
                                               int64_t floorId, CombatAuthorityPortsBase& ports,
                                               const UniqueProcTarget& primary, int64_t outgoing,
                                               std::optional<int64_t> spellId, HeadlessDungeonState* world,
                                               std::optional<int64_t> countOverride,
                                               std::optional<double> percentOverride) {
  const double percent = percentOverride ? *percentOverride : skillRicochetPercent(spellId, attacker);
  if (!(percent > 0)) return {};
  const int64_t count = countOverride ? *countOverride : skillRicochetTargets(spellId, attacker);
  if (count <= 0) return {};
  UniqueProcPool pool(world, ports, attacker, floorId);
  pool.reachChain(primary.tileX, primary.tileY, count, 4);
  // The hostile spell line: no magic wall at either end, then a clear line.
  const LineTest line = [&](int64_t hx, int64_t hy, const UniqueProcTarget& c) {
    // hx and hy are the tile of the previous hop, so a wall near the attacker does not matter once
    // the chain has moved on. With the base ports' defaults each hop passes.
    return !ports.magicWallAt(floorId, hx, hy) && !ports.magicWallAt(floorId, c.tileX, c.tileY) &&
           ports.projectileLineClear(floorId, hx, hy, c.tileX, c.tileY);
  };
  ProcHits h = hitTargets(scaleToPercent(outgoing, percent), pen, attacker, element, ports,
                          _chainFrom(pool.get(), count, 4, primary, line), world);
  // The state may be null here: unlike the unique item procs, a skill ricochet also runs without
  // combat state.
  const CombatWorldState* state = ports.combatState();
  if (h.dealt > 0) append(h.events, applyOnHitResourceRestore(attacker.id, h.dealt, world, state));
  return std::move(h.events);
}

// The arrows form a chain: each goes on from the target struck before it, up to 4 tiles per hop,
// rather than all fanning out from the primary. Since both overrides are given, the empty spell id
// is never used to look up a value.
SimEvents CombatAuthority::_applySkillBowSplit(int64_t pen, const HeadlessActor& attacker, DamageElement element,
                                               int64_t floorId, CombatAuthorityPortsBase& ports,
                                               const UniqueProcTarget& primary, int64_t outgoing,
                                               HeadlessDungeonState* world) {
  const auto [percent, arrows] = skillBowSplit(attacker);
  if (arrows <= 0) return {};
  return _applySkillRicochet(pen, attacker, element, floorId, ports, primary, outgoing, std::nullopt, world, arrows,
                             percent);
}

// Returns true on the hit that completes a round of n. The early exit looks at the counters of all
// attackers, so once anyone has one, an attacker without the ability still reaches
// registerEveryNth with n at 0 or below, and no stack notice is sent.
bool CombatAuthority::_countProcHit(HeadlessDungeonState* world, CombatWorldState* state, const HeadlessActor& attacker,
                                    std::string_view stack, int64_t n) {
  // Without the ability and without a counter left to drop: nothing to do
  // (and no key to build on every plain hit).
  if (!state || (n <= 0 && state->everyNth.empty())) return false;
  const bool fires = state->registerEveryNth(attacker.id, std::string(stack), n);
  if (n > 0) {
    // The key has the form "id|stack", for example "p7|thunderclap", and must match the one
    // registerEveryNth stores under. A counter that is not found is reported as 0.
    const int64_t* count = state->everyNth.find(attacker.id + "|" + std::string(stack));
    notifyRiteStacks(world, state, attacker, stack, count ? *count : 0, n, 10.0);
  }
  return fires;
}

// Does nothing when the world, the state or its neighbours are absent, so callers need not test
// for them.
void CombatAuthority::notifyRiteStacks(HeadlessDungeonState* world, CombatWorldState* state,
                                       const HeadlessActor& attacker, std::string_view stack, int64_t stacks,
                                       int64_t maxStacks, double remainingSeconds) {
  if (world && state && state->neighbours) {
    state->neighbours->notifyRiteStacks(*world, attacker.id, stack, stacks, maxStacks, remainingSeconds);
  }
}

// ---------------------------------------------------------------------------
// Thorns

double ThornsMath::pvePercent(double tree, double unique) { return std::clamp(tree + unique, 0.0, 100.0); }
// The PvP cap applies on top of the 0 to 100 clamp. A tree share of 30 and an item share of 25
// give 55 percent against monsters and 45 against players.
double ThornsMath::pvpPercent(double tree, double unique) { return std::min(pvePercent(tree, unique), 45.0); }

// Names the PvP value just when it differs: 30 and 30 give "30%", 55 and 45 give "55% (PvP 45%)".
// Whole numbers lose their decimals, others keep one, as in "12.5%".
std::string ThornsMath::label(double pve, double pvp) {
  auto fmt = [](double x) {
    char buf[32];
    if (x == std::floor(x)) std::snprintf(buf, sizeof buf, "%.0f", x);
    else std::snprintf(buf, sizeof buf, "%.1f", x);
    return std::string(buf);
  };
  if (pve == pvp) return fmt(pve) + "%";
  return fmt(pve) + "% (PvP " + fmt(pvp) + "%)";
}

void ThornsReflect::creditThorns(HeadlessDungeonState& world, const std::string& wearerId, int64_t dealt) {
  // The credit hook is optional; when the world's rules leave it unset, thorns still work but
  // nothing is credited.
  if (const auto& credit = world.rules.creditOutfitStat) credit(world, wearerId, OutfitStat::thornsDamage, dealt);
}

// Small hits can round away to nothing: 4 damage at 10 percent is 0.4 and becomes 0, which both
// callers treat as no reflection.
int64_t ThornsReflect::_reflected(int64_t damage, double p) {
  return p > 0 ? roundHalfAway(double(damage) * p / 100) : 0;
}

// Reflects a share of the damage the victim took, without running it through the attacker's armour
// or resistances here. A player attacker is handled first. Damage a player did to himself skips
// that branch, and with an entity id of 0 it reflects nothing.
SimEvents ThornsReflect::fromActorVictim(int64_t damage, const HeadlessActor& victim, HeadlessDungeonState& world,
                                         CombatAuthorityPortsBase& ports,
                                         const std::optional<std::string>& attackerActorId, int64_t attackerEntityId) {
  if (damage <= 0) return {};
  const CombatWorldState* state = ports.combatState();
  // Without combat state the rules pointer is null and the item share drops out, but the share
  // from the skill tree still counts.
  const double unique = hookOr(state ? state->uniques : nullptr, &CombatUniqueRules::thornsPercent, victim);
  const double tree = victim.skills()->passiveThornsPercent();
  if (attackerActorId && *attackerActorId != victim.id) {
    int64_t reflected = _reflected(damage, ThornsMath::pvpPercent(tree, unique));
    if (reflected <= 0 || world.isActorProtected(world.actorState(*attackerActorId))) return {};
    // This reduction comes on top of the 45 percent cap: a hit of 200 reflects at most 90 before
    // it is applied.
    reflected = combat_math::applyPvpDamageReduction(reflected);
    const auto hit = ports.applyActorHit(*attackerActorId, reflected, {true, true, victim.id, 0});
    if (!hit) return {};
    creditThorns(world, victim.id, hit->damageDealt);
    ActorDamagedEvent e = damagedEventOf(*attackerActorId, *hit);
    e.sourceActorId = victim.id;
    return {makeEvent(std::move(e))};
  }
  if (attackerEntityId != 0) {
    const int64_t reflected = _reflected(damage, ThornsMath::pvePercent(tree, unique));
    if (reflected <= 0) return {};
    const HeadlessMonsterSnapshot* before = ports.monster(attackerEntityId);
    if (!before) return {};
    // Copied before the damage, as in hitMonster, because the record may be gone afterwards while
    // the snapshot and kill events still need its data.
    const HeadlessMonsterSnapshot copy = *before;
    // The wearer's id goes along with the damage, so no separate recordMonsterHit follows as it
    // does in hitMonster.
    const int64_t dealt = world.applyCreditedMonsterDamage(attackerEntityId, reflected, victim.id);
    if (dealt <= 0) return {};
    creditThorns(world, victim.id, dealt);
    const HeadlessMonsterSnapshot* m = ports.monster(attackerEntityId);
    SimEvents out;
    EntityDamagedEvent d;
    d.entityId = attackerEntityId;
    d.damageDealt = dealt;
    out.push_back(makeEvent(std::move(d)));
    out.push_back(CombatAuthority::_hitSnapshotEvent(m ? *m : copy));
    if (!m || !m->alive) {
      EntityKilledEvent k;
      k.entityId = attackerEntityId;
      k.actorId = victim.id;
      k.baseExperience = copy.experienceReward;
      k.spriteId = copy.spriteId;
      out.push_back(makeEvent(std::move(k)));
    }
    return out;
  }
  return {};
}

}  // namespace vorthune
