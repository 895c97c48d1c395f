// The queue of pending spell impacts: its tick, and the producers that fill
// it with arrows, the Rain of Arrows cone and the portal collapse.
#include <cmath>
#include <unordered_set>

#include "core/spell_ids.h"
#include "imports/spell_balance.h"
#include "sim/combat/projectile_los.h"
#include "sim/progression/skill_loadout.h"
#include "sim/spells/spell_effects.h"
#include "sim/spells/spell_placed_effects.h"
#include "sim/spells/spell_ticks.h"
#include "core/tile_geometry.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace spell_impact_detail {

using namespace spell_ids;
using Flags = SpellAuthority::AttackFlags;

// Picks the strike by the spell id stored in the queued intent. An id without a case gives no
// events, and the entry is simply spent.
SimEvents resolve(const PendingGroundSlamImpact& p, CombatAuthorityPortsBase& ports, HeadlessDungeonState& state) {
  const CastSpellIntent& i = p.intent;
  switch (i.spellId) {
    case kSuddenDeath:
    case 9029:
    case kInferno: return SpellAuthority::attackSingle(i, ports, Flags{false, true, true});
    case kGreatDeathball: return SpellAuthority::attackArea(i, ports, SpellAuthority::AreaFlags{true, true, 1.0});
    case kArrowShot:
    case kRainOfArrows: return SpellAuthority::attackSingle(i, ports);
    case kLeap: return spell_placed::leapStrike(i, ports);
    case kGroundSlam: {
      SimEvents out = SpellAuthority::attackArea(i, ports);
      // The caster is looked up at the impact, so the tree that counts is the one it has now, not
      // the one at the cast. The pull follows the damage and its events are appended after it.
      HeadlessActor* caster = state.actorState(i.actorId);
      if (caster && caster->skills()->groundSlamPulls()) {
        SimEvents pull = spell_placed::knockback(i, ports, *caster, false);
        out.insert(out.end(), pull.begin(), pull.end());
      }
      return out;
    }
    case kFirePillar: return SpellAuthority::attackArea(i, ports);
    default: return {};
  }
}

// Both ends are shifted by 8 pixels, half of the 16 pixel box that the cone test uses, so the
// flight runs from middle to middle.
double flightSeconds(const ActorSnapshot& caster, double x, double y) {
  return projectile_los::arrowFlightSeconds(caster.worldX + 8, caster.worldY + 8, x + 8, y + 8);
}

// Builds a fresh intent instead of copying the cast, so only the fields set here carry over; a
// centre tile has to be added by the caller. The element is settled now, when the impact is
// queued.
CastSpellIntent victimIntent(const CastSpellIntent& cast, int64_t spellId, const std::optional<int64_t>& entityId,
                             const std::optional<std::string>& actorId) {
  CastSpellIntent r;
  r.actorId = cast.actorId;
  r.spellId = spellId;
  r.entityId = entityId;
  r.targetActorId = actorId;
  r.element = SpellAuthority::authoritativeElement(cast);
  r.armorPenetration = cast.armorPenetration;
  return r;
}

}  // namespace spell_impact_detail

SimEvents SpellImpactTick::tick(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports, double dt,
                                std::vector<PlayerSimulationFault>* faults, const Present& present) {
  GroundSlamAuthority& q = state.spells.impacts;
  if (q.pending.empty()) return {};
  // The queue is split before any strike runs, because repeats and chain hops are pushed back onto
  // it below. What is pushed during this step starts to count down on the next one.
  std::vector<PendingGroundSlamImpact> due;
  std::vector<PendingGroundSlamImpact> waiting;
  for (PendingGroundSlamImpact& p : q.pending) {
    p.secondsLeft -= dt;
    // Written as a negation so that a time that is not a number also falls due instead of waiting
    // forever. An entry with 0.05 seconds left and a step of 0.1 reaches -0.05 and strikes now.
    if (!(p.secondsLeft > 0)) {
      due.push_back(std::move(p));
    } else {
      waiting.push_back(std::move(p));
    }
  }
  q.pending = std::move(waiting);
  SimEvents out;
  for (PendingGroundSlamImpact& p : due) {
    const std::string& casterId = p.intent.actorId;
    // The callback, if given, decides alone whether the caster is present. For an absent caster
    // the entry is dropped together with its remaining repeats or hops.
    const bool here = present ? present(casterId) : state.actorState(casterId) != nullptr;
    if (!here) continue;
    // If the strike throws, the push back onto the queue is skipped, so the entry's remaining
    // repeats or hops end with it.
    try {
      SimEvents events;
      if (!p.chainHops) {
        events = spell_impact_detail::resolve(p, ports, state);
        // The count holds the strikes still to come after this one: an entry queued with 2 strikes
        // three times. The next wait is the full interval, whatever this step overshot.
        if (p.repeatsLeft >= 1) {
          p.repeatsLeft -= 1;
          p.secondsLeft = p.repeatIntervalSeconds;
          q.pending.push_back(p);
        }
      } else {
        // An entry with hops must hold at least one and an index within the list. The test after
        // the strike keeps this true by pushing the entry back only while hops are left.
        const ChainLightningHop& hop = (*p.chainHops)[p.nextHopIndex];
        // The hop strikes through a copy, so the stored intent stays as it was cast. The centre
        // tile is cleared to leave the hop's own target as the aim.
        CastSpellIntent strike = p.intent;
        strike.entityId = hop.entityId;
        strike.targetActorId = hop.targetActorId;
        strike.centerTileX.reset();
        strike.centerTileY.reset();
        events = SpellAuthority::attackSingle(strike, ports, SpellAuthority::AttackFlags{true, false, false});
        p.nextHopIndex += 1;
        if (p.nextHopIndex < p.chainHops->size()) {
          p.secondsLeft = p.hopIntervalSeconds;
          q.pending.push_back(p);
        }
      }
      out.insert(out.end(), events.begin(), events.end());
    } catch (const std::exception& e) {
      // One failing impact is reported alone; the rest of the step resolves.
      if (faults) faults->emplace_back(casterId, "deferred_spell:" + std::to_string(p.intent.spellId), e.what());
    }
  }
  return out;
}

namespace spell_effects {

std::optional<Victim> rainOfArrowsPrimary(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports) {
  // A named monster settles the matter: if it is dead or gone there is no victim, even when the
  // intent names a player as well.
  if (intent.entityId) {
    const HeadlessMonsterSnapshot* m = ports.monster(*intent.entityId);
    if (m && m->alive) return Victim{m->entityId, std::nullopt, m->floorId, m->worldX, m->worldY};
    return std::nullopt;
  }
  if (intent.targetActorId && !intent.targetActorId->empty()) {
    const auto a = ports.actor(*intent.targetActorId);
    if (a && a->hp.value_or(0) > 0) return Victim{std::nullopt, a->actorId, a->floorId, a->worldX, a->worldY};
  }
  return std::nullopt;
}

// Queues one impact per victim: first the primary, then the monsters and players in a cone from
// the caster towards it. Without a primary there is no direction, and nothing is queued.
void queueRainOfArrowsImpacts(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports) {
  using namespace spell_impact_detail;
  GroundSlamAuthority* q = impactQueue(ports);
  const auto caster = ports.actor(intent.actorId);
  if (!q || !caster) return;
  const auto primary = rainOfArrowsPrimary(intent, ports);
  if (!primary) return;
  const int64_t ox = tileOfPixel(caster->worldX), oy = tileOfPixel(caster->worldY);
  const int64_t px = tileOfPixel(primary->worldX), py = tileOfPixel(primary->worldY);
  // Used when the primary stands on the caster's own tile, where the division below would be by
  // zero. Otherwise the tile offset is brought to length 1: (3, 4) has length 5 and gives (0.6,
  // 0.8).
  double dirX = 1, dirY = 0;
  if (px != ox || py != oy) {
    const double len = std::hypot(double(px - ox), double(py - oy));
    dirX = double(px - ox) / len;
    dirY = double(py - oy) / len;
  }
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(kRainOfArrows);
  // The row's radius is held between 1 and 12 tiles, so 20 becomes 12; without a row it is 7.
  const int64_t reach = e ? std::clamp<int64_t>(e->areaRadius, 1, 12) : 7;
  std::unordered_set<std::string> taken;
  auto take = [&](const std::optional<int64_t>& entityId, const std::optional<std::string>& actorId, double x,
                  double y) {
    // The prefix keeps monster 5 and a player whose id is "5" apart. One of the two ids must be
    // set. A victim already taken is skipped, so no one is queued twice by one cast.
    const std::string key = entityId ? "m:" + std::to_string(*entityId) : "a:" + *actorId;
    if (!taken.insert(key).second) return;
    q->queue(victimIntent(intent, kRainOfArrows, entityId, actorId), flightSeconds(*caster, x, y));
  };
  // The primary is queued without the cone and line tests that the others must pass.
  take(primary->entityId, primary->actorId, primary->worldX, primary->worldY);
  auto inCone = [&](double x, double y, int64_t tx, int64_t ty) {
    return projectile_los::worldAabbOverlapsConeSector(dirX, dirY, ox, oy, reach, x, y, x + 16, y + 16) &&
           SpellAuthority::hostileSpellLineClear(ports, caster->floorId, ox, oy, tx, ty);
  };
  struct Cand {
    std::optional<int64_t> entityId;
    std::optional<std::string> actorId;
    double x, y;
  };
  std::vector<Cand> cands;
  ports.forEachMonsterOnFloor(caster->floorId, [&](HeadlessMonsterSnapshot& m) {
    // When the primary is a player its entity id is empty, which equals no monster's id, so no
    // monster is left out by mistake.
    if (m.alive && m.entityId != primary->entityId && inCone(m.worldX, m.worldY, m.tileX(), m.tileY())) {
      cands.push_back({m.entityId, std::nullopt, m.worldX, m.worldY});
    }
  });
  ports.forEachActorOnFloor(caster->floorId, [&](const ActorSnapshot& a) {
    if (a.actorId == intent.actorId || a.actorId == primary->actorId || a.hp.value_or(0) < 1) return;
    if (inCone(a.worldX, a.worldY, tileOfPixel(a.worldX), tileOfPixel(a.worldY))) {
      cands.push_back({std::nullopt, a.actorId, a.worldX, a.worldY});
    }
  });
  for (const Cand& c : cands) take(c.entityId, c.actorId, c.x, c.y);
}

// The monster is looked at first, and a player only if no monster is named. A target already dead
// queues nothing. The cast's intent is queued whole, and the strike waits for the flight time to
// where the target stands now.
void queueArrowSpellImpact(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports) {
  GroundSlamAuthority* q = impactQueue(ports);
  const auto caster = ports.actor(intent.actorId);
  if (!q || !caster) return;
  if (intent.entityId) {
    const HeadlessMonsterSnapshot* m = ports.monster(*intent.entityId);
    if (!m || !m->alive) return;
    q->queue(intent, spell_impact_detail::flightSeconds(*caster, m->worldX, m->worldY));
  } else if (intent.targetActorId) {
    const auto a = ports.actor(*intent.targetActorId);
    if (!a || a->hp.value_or(0) < 1) return;
    q->queue(intent, spell_impact_detail::flightSeconds(*caster, a->worldX, a->worldY));
  }
}

void queuePortalCollapse(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports) {
  GroundSlamAuthority* q = impactQueue(ports);
  if (!q) return;
  constexpr double kCollapseSeconds = 0.9;
  if (intent.spellId == spell_ids::kGreatDeathball) {
    // The centre is worked out now and stored as a tile, so the collapse lands there even if the
    // caster or target moves within the 0.9 seconds. The queued intent names no victim.
    const auto c = SpellAuthority::spellCenter(intent, ports, false);
    if (!c) return;
    CastSpellIntent r =
        spell_impact_detail::victimIntent(intent, spell_ids::kGreatDeathball, std::nullopt, std::nullopt);
    r.centerTileX = tileOfPixel(c->worldX);
    r.centerTileY = tileOfPixel(c->worldY);
    q->queue(r, kCollapseSeconds);
  } else if (intent.spellId == spell_ids::kSuddenDeath) {
    // This collapse keeps the victim's id instead of a place, so it needs at least one of the two
    // ids.
    if (!intent.entityId && !intent.targetActorId) return;
    q->queue(spell_impact_detail::victimIntent(intent, spell_ids::kSuddenDeath, intent.entityId, intent.targetActorId),
             kCollapseSeconds);
  }
}

}  // namespace spell_effects

}  // namespace vorthune
