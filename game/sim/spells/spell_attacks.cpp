// Spell hits on single targets, areas and chains: who is hit, in which
// order and with which area scale. The combat rules compute every hit.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/spell_ids.h"
#include "imports/spell_balance.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/combat_math.h"
#include "sim/progression/skill_loadout.h"
#include "sim/spells/skill_spell_mods.h"
#include "sim/spells/spell_authority.h"
#include "sim/spells/spell_effects.h"
#include "core/tile_geometry.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace spell_attack_detail {

using namespace spell_ids;

void addAll(SimEvents& out, const SimEvents& more) { out.insert(out.end(), more.begin(), more.end()); }

// The returned pointer is valid only as long as the caller keeps holder, which shares ownership of
// the loadout. Without a world or a known actor the result is null and holder is left as it was.
const SkillLoadout* loadoutOf(CombatAuthorityPortsBase& ports, const std::string& actorId,
                              std::shared_ptr<const SkillLoadout>& holder) {
  HeadlessDungeonState* w = ports.worldState();
  const HeadlessActor* a = w ? w->actorState(actorId) : nullptr;
  if (!a) return nullptr;
  holder = a->skills();
  return holder.get();
}

// One paid spell hit of the cast's spell and element on a monster or a player.
template <class Intent>
Intent spellHit(const CastSpellIntent& cast) {
  Intent i;
  i.actorId = cast.actorId;
  i.attackKind = "spell";
  i.spellId = cast.spellId;
  // The element comes from SpellAuthority rather than straight from the element field of the cast.
  i.element = SpellAuthority::authoritativeElement(cast);
  i.armorPenetration = cast.armorPenetration;
  return i;
}

::vorthune::AttackFlags paidFlags(bool followUp, double areaScale) {
  ::vorthune::AttackFlags f;
  f.fromPaidSpell = true;
  f.followUp = followUp;
  f.areaDamageScale = areaScale;
  return f;
}

SimEvents hitEntity(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, int64_t entityId, bool followUp,
                    double areaScale) {
  AttackEntityIntent i = spellHit<AttackEntityIntent>(intent);
  i.entityId = entityId;
  return CombatAuthority::applyAttackEntity(i, ports, ports.worldState(), paidFlags(followUp, areaScale));
}

SimEvents hitActor(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, const std::string& actorId,
                   bool followUp, double areaScale) {
  AttackActorIntent i = spellHit<AttackActorIntent>(intent);
  i.targetActorId = actorId;
  return CombatAuthority::applyAttackActor(i, ports, ports.worldState(), paidFlags(followUp, areaScale));
}

// The line of effect from one tile to many: whether a magic wall stands on
// the start is asked once (no hit raises or lowers a magic wall).
struct EffectLinesFrom {
  CombatAuthorityPortsBase& ports;
  int64_t floorId, fromX, fromY;
  bool startWalled;
  EffectLinesFrom(CombatAuthorityPortsBase& p, int64_t floor, int64_t x, int64_t y)
      : ports(p), floorId(floor), fromX(x), fromY(y), startWalled(p.magicWallAt(floor, x, y)) {}
  // A wall on either end blocks the effect, and then the path between the tiles has to be clear as
  // well.
  bool clearTo(int64_t toX, int64_t toY) const {
    if (startWalled || ports.magicWallAt(floorId, toX, toY)) return false;
    return ports.projectileLineClear(floorId, fromX, fromY, toX, toY);
  }
};

bool isWideArea(int64_t s) {
  return s == kForceOfNature || s == kHailstorm || s == 9026 || s == kIceWave || s == 9029 || s == kInferno;
}

// The more targets an area holds, the weaker each hit, while the total still grows. Three targets
// get 1 / (2 * 0.34 + 1), about 0.6 each and 1.8 together. A single target or a radius below 2
// keeps full damage.
double splitFactor(int64_t n, int64_t radiusTiles) {
  if (n <= 1 || radiusTiles < 2) return 1.0;
  return 1.0 / (double(n - 1) * 0.34 + 1);
}

// One Inferno victim: a player or a monster and the tile it stood on.
struct InfernoHit {
  std::optional<std::string> actorId;
  std::optional<int64_t> entityId;
  int64_t tileX = 0, tileY = 0;
  // The prefixes keep a player id from matching a monster number. One of the two ids has to be
  // set, because entityId is read whenever actorId is empty.
  std::string key() const { return actorId ? "a:" + *actorId : "m:" + std::to_string(*entityId); }
};

struct AreaResult {
  SimEvents events;
  std::vector<InfernoHit> infernoHits;
};

// Declared ahead because infernoAftereffects calls it and stands before its definition.
AreaResult areaHits(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports,
                    const SpellAuthority::AreaFlags& flags);

// The repeat is a fresh intent with only the caster, spell, target, element and armour
// penetration; the centre of the parent cast is not carried over. Its element comes from the spell
// table, with physical as the fallback. Without a world there is no queue and nothing happens.
void queueRepeat(CombatAuthorityPortsBase& ports, const CastSpellIntent& parent, int64_t spellId,
                 const std::optional<int64_t>& entityId, const std::optional<std::string>& actorId, int64_t repeats,
                 double seconds) {
  GroundSlamAuthority* q = spell_effects::impactQueue(ports);
  if (!q) return;
  CastSpellIntent r;
  r.actorId = parent.actorId;
  r.spellId = spellId;
  r.entityId = entityId;
  r.targetActorId = actorId;
  r.element = std::string(spell_ids::elementOf(spellId).value_or("physical"));
  r.armorPenetration = parent.armorPenetration;
  q->queueRepeating(r, repeats, seconds, seconds);
}

// Every record detonates once per cast; the blasts a detonation damages
// detonate next, depth first, from an explicit stack.
SimEvents infernoAftereffects(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports,
                              const std::vector<InfernoHit>& hits) {
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(kInferno);
  const double interval = e ? e->buffDurationSeconds : 1.0;
  const int64_t ticks = e ? e->tickMaxTicks : 3;
  // The scale counts the victims of the original cast, not those the blasts add, and stays the
  // same for all the blasts: two victims give 1 / 1.34, about 0.75.
  const double scale = hits.size() <= 1 ? 1.0 : 1.0 / (double(hits.size() - 1) * 0.34 + 1);
  // The set lives for the whole cast and is what ends the loop. Without it, two victims standing
  // close together would set each other off forever.
  std::unordered_set<std::string> claimed;
  SimEvents out;
  std::vector<InfernoHit> stack;
  for (const InfernoHit& top : hits) {
    stack.push_back(top);
    while (!stack.empty()) {
      // A copy, because pop_back destroys the element while its tile and key are still needed.
      const InfernoHit rec = stack.back();
      stack.pop_back();
      if (!claimed.insert(rec.key()).second) continue;
      CastSpellIntent blast;
      blast.actorId = intent.actorId;
      blast.spellId = kGreatFireball;
      blast.centerTileX = rec.tileX;
      blast.centerTileY = rec.tileY;
      blast.element = "fire";
      blast.armorPenetration = intent.armorPenetration;
      SpellAuthority::AreaFlags f;
      f.followUp = true;
      // areaHits multiplies this with the blast's own split, so a blast that strikes several
      // targets is weakened twice.
      f.parentAreaScale = scale;
      AreaResult r = areaHits(blast, ports, f);
      std::vector<InfernoHit> children;
      for (const SimEventPtr& ev : r.events) {
        if (ev->kind() == SimEventKind::entityDamaged) {
          const auto& d = static_cast<const EntityDamagedEvent&>(*ev);
          // The child starts with the tile of the blast that hit it, which stands if the monster
          // can no longer be found after the damage.
          InfernoHit child{std::nullopt, d.entityId, rec.tileX, rec.tileY};
          if (const HeadlessMonsterSnapshot* m = ports.monster(d.entityId)) {
            child.tileX = m->tileX();
            child.tileY = m->tileY();
          }
          children.push_back(child);
        } else if (ev->kind() == SimEventKind::actorDamaged) {
          const auto& d = static_cast<const ActorDamagedEvent&>(*ev);
          // Damage to the caster makes no child, so the caster never becomes the centre of a
          // further blast.
          if (d.actorId == intent.actorId) continue;
          InfernoHit child{d.actorId, std::nullopt, rec.tileX, rec.tileY};
          if (const auto a = ports.actor(d.actorId)) {
            child.tileX = tileOfPixel(a->worldX);
            child.tileY = tileOfPixel(a->worldY);
          }
          children.push_back(child);
        }
      }
      addAll(out, r.events);
      // Pushed in reverse so that the first victim in event order is popped, and detonates, first.
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    // Only the victims of the original cast get repeats, including one that an earlier chain has
    // already detonated. The hit just dealt counts as the first tick, so 3 ticks leave 2 repeats.
    queueRepeat(ports, intent, kInferno, top.entityId, top.actorId, ticks - 1, interval);
  }
  return out;
}

// Targets are gathered first and struck afterwards, since the split needs their number before the
// first hit. Each hit is then scaled by the parent scale, the split and the target's own scale.
// Victims of an Inferno are returned with the events, for attackArea to detonate.
AreaResult areaHits(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports,
                    const SpellAuthority::AreaFlags& flags) {
  AreaResult result;
  const auto center = SpellAuthority::spellCenter(intent, ports, flags.anchoredCenter);
  if (!center) return result;
  const SpellBalanceEntry* entry = SpellBalanceData::entryFor(intent.spellId);
  // The table's radius is limited to 1 to 12 before the tree has its say; a spell without an entry
  // starts at 1.
  const int64_t base = std::clamp<int64_t>(entry ? entry->areaRadius : 1, 1, 12);
  std::shared_ptr<const SkillLoadout> holder;
  const SkillLoadout* loadout = loadoutOf(ports, intent.actorId, holder);
  const int64_t radiusTiles = SkillSpellMods::areaRadiusTiles(intent.spellId, base, loadout);
  const double r = double(radiusTiles * kTileSize);
  const bool square = intent.spellId == kGroundSlam;
  auto inside = [&](double x, double y) {
    return SpellAuthority::inSpellAreaRadius(square, x - center->worldX, y - center->worldY, r);
  };
  // Ids and tiles are copied here, so the line test and the scale below use the positions from
  // before the first hit.
  struct MonsterIn {
    int64_t entityId;
    int64_t tileX, tileY;
  };
  std::vector<MonsterIn> monsters;
  // Only the tiles under the area can hold a monster inside it (a pixel's
  // tile never decreases with the pixel); the floor's order is kept.
  const ProcTileBox box{tileOfPixel(center->worldX - r), tileOfPixel(center->worldY - r),
                        tileOfPixel(center->worldX + r), tileOfPixel(center->worldY + r)};
  ports.forEachMonsterOnFloorIn(center->floorId, box, [&](HeadlessMonsterSnapshot& m) {
    if (m.alive && inside(m.worldX, m.worldY)) monsters.push_back({m.entityId, m.tileX(), m.tileY()});
  });
  struct ActorIn {
    std::string actorId;
    int64_t tileX, tileY;
  };
  std::vector<ActorIn> players;
  ports.forEachActorOnFloor(center->floorId, [&](const ActorSnapshot& a) {
    if (a.actorId != intent.actorId && inside(a.worldX, a.worldY)) {
      players.push_back({a.actorId, tileOfPixel(a.worldX), tileOfPixel(a.worldY)});
    }
  });
  // All targets inside the radius count, also those that the line test skips later. With three
  // inside and one behind a wall, the other two still get the factor for three.
  const double split = splitFactor(int64_t(monsters.size() + players.size()), radiusTiles);
  const int64_t cx = int64_t(std::floor(center->worldX / kTileSize));
  const int64_t cy = int64_t(std::floor(center->worldY / kTileSize));
  const EffectLinesFrom lines(ports, center->floorId, cx, cy);
  // Only a monster as the chosen target sets this; a cast aimed at a player leaves it false.
  const bool targeted = radiusTiles > 4 && isWideArea(intent.spellId) && intent.entityId.has_value();
  const double secondaryPercent = SkillSpellMods::areaSecondaryDamagePercent(intent.spellId, loadout);
  const auto& global = SpellBalanceData::global();
  auto targetScale = [&](int64_t tx, int64_t ty, bool primary) {
    const double dist = double(std::max(std::llabs(tx - cx), std::llabs(ty - cy)));
    double s = combat_math::areaSpellTargetDamageScale(targeted, double(radiusTiles), primary, dist,
                                                       global.gfbFalloffEdge, global.areaSecondaryTargetDamageScale);
    // The tree's bonus lifts only targets other than the primary one and never past full damage:
    // at 50 percent, 0.6 becomes 0.9 and 0.8 stops at 1.0.
    if (!primary && secondaryPercent > 0) s = std::min(1.0, s * (1 + secondaryPercent / 100));
    return s;
  };
  const SpellBalanceEntry* flash = intent.spellId == 9029 ? entry : nullptr;
  // An entry with no ticks gives 2 repeats. Both values matter only for 9029, the one spell that
  // queues repeats below.
  const int64_t flashRepeats = flash && flash->tickMaxTicks >= 1 ? flash->tickMaxTicks : 2;
  const double flashSeconds = flash ? flash->buffDurationSeconds : 2.0;
  // The caster is read once for all the targets of the area; each monster
  // and player then takes the hit a separate cast at it would give.
  AttackerHitContext casterHits =
      CombatAuthority::openAttackerHits(spellHit<AttackEntityIntent>(intent), ports, ports.worldState(), true);
  // A landed hit on a monster sends a damage and a snapshot event.
  CombatAuthority::reserveMonsterHits(casterHits, monsters.size());
  // The reservation is only a capacity; a hit that sends more events still fits.
  result.events.reserve(2 * monsters.size() + 2 * players.size());
  // All monsters are struck before the first player, and the events keep that order.
  for (const MonsterIn& m : monsters) {
    if (!lines.clearTo(m.tileX, m.tileY)) continue;
    const double s = targetScale(m.tileX, m.tileY, intent.entityId == m.entityId);
    // For a plain cast with two targets in a radius of 2 or more and a target scale of 0.5, the
    // factor is 1 * 0.746 * 0.5, about 0.37.
    CombatAuthority::hitMonsterWith(casterHits, m.entityId,
                                    paidFlags(flags.followUp, flags.parentAreaScale * split * s), result.events);
    // Recorded for each target with a clear line, whatever the hit did, since its outcome is not
    // looked at here.
    if (intent.spellId == kInferno) result.infernoHits.push_back({std::nullopt, m.entityId, m.tileX, m.tileY});
    if (intent.spellId == 9029) queueRepeat(ports, intent, 9029, m.entityId, std::nullopt, flashRepeats, flashSeconds);
  }
  for (const ActorIn& a : players) {
    if (!lines.clearTo(a.tileX, a.tileY)) continue;
    const double s = targetScale(a.tileX, a.tileY, intent.targetActorId == a.actorId);
    CombatAuthority::hitActorWith(casterHits, a.actorId, paidFlags(flags.followUp, flags.parentAreaScale * split * s),
                                  result.events);
    if (intent.spellId == kInferno) result.infernoHits.push_back({a.actorId, std::nullopt, a.tileX, a.tileY});
    if (intent.spellId == 9029) queueRepeat(ports, intent, 9029, std::nullopt, a.actorId, flashRepeats, flashSeconds);
  }
  return result;
}

struct ChainHop {
  std::string key;
  int64_t floorId = 0;
  double worldX = 0, worldY = 0;
  std::optional<int64_t> entityId;
  std::optional<std::string> actorId;
};

// Finds the next stop of a chain: the closest target within the radius that is not yet visited and
// has a clear line from the given point. The result is empty when there is none, which ends the
// chain.
std::optional<ChainHop> nearestUnvisited(int64_t floorId, CombatAuthorityPortsBase& ports, int64_t radiusTiles,
                                         const std::string& casterId, const std::unordered_set<std::string>& visited,
                                         double x, double y) {
  const int64_t fx = tileOfPixel(x), fy = tileOfPixel(y);
  // Both sides are compared as squares, which spares the square root. A radius of 3 tiles reaches
  // (3 * kTileSize) squared.
  const double reach = double(radiusTiles * kTileSize) * double(radiusTiles * kTileSize);
  std::optional<ChainHop> best;
  double bestD = 0;
  auto consider = [&](ChainHop hop, int64_t tx, int64_t ty) {
    if (visited.count(hop.key)) return;
    if (!SpellAuthority::hostileSpellLineClear(ports, floorId, fx, fy, tx, ty)) return;
    const double dx = hop.worldX - x, dy = hop.worldY - y, d = dx * dx + dy * dy;
    // A target exactly at the reach still counts. On equal distance the earlier one stays, so
    // monsters win over players because they are offered first.
    if (d > reach || (best && !(d < bestD))) return;
    bestD = d;
    best = std::move(hop);
  };
  ports.forEachMonsterOnFloor(floorId, [&](HeadlessMonsterSnapshot& m) {
    consider({"e:" + std::to_string(m.entityId), m.floorId, m.worldX, m.worldY, m.entityId, std::nullopt}, m.tileX(),
             m.tileY());
  });
  ports.forEachActorOnFloor(floorId, [&](const ActorSnapshot& a) {
    // A player without a known hit point value counts as having none and is passed over.
    if (a.actorId == casterId || a.hp.value_or(0) < 1) return;
    consider({"a:" + a.actorId, a.floorId, a.worldX, a.worldY, std::nullopt, a.actorId}, tileOfPixel(a.worldX),
             tileOfPixel(a.worldY));
  });
  return best;
}

}  // namespace spell_attack_detail

bool SpellAuthority::hostileSpellLineClear(CombatAuthorityPortsBase& ports, int64_t floorId, int64_t fromX,
                                           int64_t fromY, int64_t toX, int64_t toY) {
  return spell_attack_detail::EffectLinesFrom(ports, floorId, fromX, fromY).clearTo(toX, toY);
}

// Strikes one target at full area scale. Any failed test returns no events, so the caller cannot
// tell from the result which one it was.
SimEvents SpellAuthority::attackSingle(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports,
                                       const AttackFlags& flags) {
  const auto caster = ports.actor(intent.actorId);
  if (!caster) return {};
  // Either flag drops the range and line tests from the caster, which a jump from another target
  // could not pass. The target itself is still checked for life.
  const bool reach = !flags.chainHop && !flags.skipCasterReach;
  int64_t floorId = 0;
  double x = 0, y = 0;
  // A monster id takes precedence; the player id is read only when there is none.
  if (!intent.entityId) {
    if (!intent.targetActorId) return {};
    const auto t = ports.actor(*intent.targetActorId);
    if (!t || t->hp.value_or(0) < 1) return {};
    floorId = t->floorId, x = t->worldX, y = t->worldY;
  } else {
    const HeadlessMonsterSnapshot* m = ports.monster(*intent.entityId);
    if (!m || !m->alive) return {};
    floorId = m->floorId, x = m->worldX, y = m->worldY;
  }
  if (reach) {
    // Range is tested before the line of effect, so the path is not traced for a target out of
    // range.
    if (!spellTargetInRange(caster->floorId, intent.spellId, floorId, caster->worldX, caster->worldY, x, y)) return {};
    if (!hostileSpellLineClear(ports, caster->floorId, tileOfPixel(caster->worldX), tileOfPixel(caster->worldY),
                               tileOfPixel(x), tileOfPixel(y))) {
      return {};
    }
  }
  if (intent.entityId) return spell_attack_detail::hitEntity(intent, ports, *intent.entityId, flags.followUp, 1.0);
  return spell_attack_detail::hitActor(intent, ports, *intent.targetActorId, flags.followUp, 1.0);
}

SimEvents SpellAuthority::attackArea(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports,
                                     const AreaFlags& flags) {
  spell_attack_detail::AreaResult r = spell_attack_detail::areaHits(intent, ports, flags);
  // The detonations start once all direct hits are done, so their events follow those of the cast
  // itself.
  if (!r.infernoHits.empty()) {
    spell_attack_detail::addAll(r.events, spell_attack_detail::infernoAftereffects(intent, ports, r.infernoHits));
  }
  // A member of a local is not moved on return by itself, so without std::move the whole event
  // list would be copied.
  return std::move(r.events);
}

namespace spell_effects {

// Records which haste runs and what it costs. A spell without an entry costs nothing, and the bill
// restarts at 0 so that nothing carries over from an earlier haste.
void applyHasteEot(const CastSpellIntent& intent, HeadlessActor& caster) {
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(intent.spellId);
  caster.hasteSpellId = intent.spellId;
  caster.hasteManaCost = e ? e->manaPerSecond : 0;
  caster.hasteManaDrainPercent = e ? e->manaDrainPercentPerTick : 0.0;
  caster.hasteManaBill = 0.0;
}

// Works out the whole path at cast time and hands it to the impact queue; no damage is dealt here.
// Each stop is searched from the position of the one before, so the chain can travel further from
// the caster than one radius.
void attackChain(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports) {
  using spell_attack_detail::ChainHop;
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(intent.spellId);
  const int64_t jumps = e ? std::clamp<int64_t>(e->chainJumps, 0, 8) : 0;
  const int64_t radius = e ? std::clamp<int64_t>(e->areaRadius, 1, 12) : 1;
  std::shared_ptr<const SkillLoadout> holder;
  // The tree's jumps are added after the table's limit of 8, so the two together may exceed it.
  const int64_t bonus =
      SkillSpellMods::chainBonusJumps(intent.spellId, spell_attack_detail::loadoutOf(ports, intent.actorId, holder));
  std::optional<ChainHop> current;
  if (!intent.entityId) {
    if (!intent.targetActorId) return;
    const auto t = ports.actor(*intent.targetActorId);
    if (!t || t->hp.value_or(0) < 1) return;
    current = ChainHop{"a:" + *intent.targetActorId, t->floorId, t->worldX, t->worldY, std::nullopt,
                       intent.targetActorId};
  } else {
    const HeadlessMonsterSnapshot* m = ports.monster(*intent.entityId);
    if (!m || !m->alive) return;
    current = ChainHop{"e:" + std::to_string(m->entityId), m->floorId, m->worldX, m->worldY, m->entityId, std::nullopt};
  }
  // The line from the caster is tested to the first target only; later stops are tested from the
  // previous one.
  if (const auto caster = ports.actor(intent.actorId)) {
    if (!SpellAuthority::hostileSpellLineClear(ports, caster->floorId, tileOfPixel(caster->worldX),
                                               tileOfPixel(caster->worldY), tileOfPixel(current->worldX),
                                               tileOfPixel(current->worldY))) {
      return;
    }
  }
  std::unordered_set<std::string> visited;
  std::vector<ChainLightningHop> hops;
  // The extra 1 is the first target, which is no jump: 3 jumps and a bonus of 1 give up to 5
  // stops.
  for (int64_t i = 0; i < jumps + bonus + 1 && current; ++i) {
    // The key has to be in the set before the next search. Otherwise the current target, at
    // distance 0 from itself, could be found again as the nearest.
    if (!visited.insert(current->key).second) break;
    hops.push_back({current->entityId, current->actorId});
    current = spell_attack_detail::nearestUnvisited(current->floorId, ports, radius, intent.actorId, visited,
                                                    current->worldX, current->worldY);
  }
  if (GroundSlamAuthority* q = impactQueue(ports)) q->queueChainLightning(intent, hops);
}

// The queue is part of the world state, so the pointer must not outlive it. Callers have to expect
// null when the ports have no world.
GroundSlamAuthority* impactQueue(CombatAuthorityPortsBase& ports) {
  HeadlessDungeonState* w = ports.worldState();
  return w ? &w->spells.impacts : nullptr;
}

}  // namespace spell_effects

}  // namespace vorthune
