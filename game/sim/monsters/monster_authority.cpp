// The monster step: its order, who takes part, the per-monster path share,
// the timers and target selection.
#include "sim/monsters/monster_authority.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/rng.h"
#include "core/small_sort.h"
#include "imports/creature_balance.h"
#include "sim/combat/projectile_los.h"
#include "sim/monsters/monster_authority_detail.h"
#include "sim/monsters/monster_special_spells.h"
#include "sim/monsters/monster_walk_test.h"

namespace vorthune {

using namespace monster_step;

int64_t MonsterAuthority::pathShare(int64_t r, int64_t left) {
  if (r < 1) return 0;
  if (left <= 1) return std::min(r, kMaxShare);
  return std::clamp(r / left, kMinShare, kMaxShare);
}

bool MonsterAuthority::ticksWhenFloorUnobserved(const HeadlessMonsterSnapshot& m) {
  return m.spriteId == kUnobservedCreature;
}

int64_t MonsterAuthority::roamMaxDistanceTilesFor(const HeadlessMonsterSnapshot& m) {
  if (ticksWhenFloorUnobserved(m)) return 16;
  const CreatureBalanceEntry* row = CreatureBalanceData::entryFor(m.spriteId);
  return row && row->roamRadius ? *row->roamRadius : 1;
}

bool MonsterAuthority::hiddenFromMonsters(const HeadlessActor& a, int64_t distance) {
  return a.connectionLost || a.invisible || a.nightDashRemaining > 0 || (a.stalk && distance >= 2);
}

namespace monster_step {

SimEventPtr snapshotFor(const HeadlessMonsterSnapshot& m, int64_t tick, double speed, int64_t faceX, int64_t faceY,
                        std::optional<double> fromX, std::optional<double> fromY, bool moving) {
  EntitySnapshotEvent e;
  fillMonsterSnapshotBase(e, m);
  e.fromX = fromX;
  e.fromY = fromY;
  if (moving && fromX && fromY) {
    e.dirX = signOf(m.worldX > *fromX ? 1 : (m.worldX < *fromX ? -1 : 0));
    e.dirY = signOf(m.worldY > *fromY ? 1 : (m.worldY < *fromY ? -1 : 0));
  } else {
    e.dirX = faceX;
    e.dirY = faceY;
  }
  e.speed = moving ? speed : 0;
  e.moving = moving;
  e.motionSequence = m.motionSequence;
  e.simulationTick = tick;
  return makeEvent(std::move(e));
}

void setTargetActor(Context& c, HeadlessMonsterSnapshot& m, std::optional<std::string> actorId) {
  if (m.targetActorId == actorId) return;
  // Through the table, which indexes monsters by the player they target.
  c.state.monsters.setTarget(m.entityId, std::move(actorId));
}

bool projectileLineClear(const HeadlessDungeonState& s, int64_t floorId, TileXY a, TileXY b) {
  const FloorProjectileTest blocks = s.projectileBlockTest(floorId);
  return projectile_los::segmentClear([&](int64_t x, int64_t y) { return blocks(x, y); }, a.x, a.y, b.x, b.y);
}

// projectileLineClear and no lineCrossesFootGap, in one walk of the line:
// both visit the same steps, and a chaser asks this of its target each step.
bool openChaseLine(const HeadlessDungeonState& s, int64_t floorId, TileXY a, TileXY b) {
  const FootGapTest gapAt(s, floorId);
  const FloorProjectileTest& blocks = gapAt.projectiles();
  auto gap = [&](const std::optional<TileXY>& t) { return t && *t != b && gapAt(t->x, t->y); };
  bool open = true;
  projectile_los::walkSegment(a.x, a.y, b.x, b.y, [&](const projectile_los::SegmentStep& st) {
    const TileXY entered{st.x, st.y};
    const bool last = entered == b;
    open = !projectile_los::stepBlocker(st, blocks, !last) && !gap(st.sideA) && !gap(st.sideB) &&
           !(!last && gapAt(entered.x, entered.y));
    return open;
  });
  return open;
}

namespace {

// Whether the memo's line `l` runs from a to b.
bool lineJoins(const ChaseLineMemo::Line& l, TileXY a, TileXY b) {
  return l.fromX == a.x && l.fromY == a.y && l.dx == b.x - a.x && l.dy == b.y - a.y;
}
// The kept answer `which` of the line asked last, when it is this line from
// a to b and the terrain is unchanged (asking it so changes nothing); else
// nothing.
std::optional<bool> lastLineAnswer(const HeadlessDungeonState& s, const HeadlessMonsterSnapshot& m, TileXY a, TileXY b,
                                   ChaseLineMemo::Answer which) {
  const ChaseLineMemo::Line& l = m.chaseLine.lines[0];
  if (!(l.known & which) || !lineJoins(l, a, b) || !lineTerrainHeld(s, m)) return std::nullopt;
  return (l.holds & which) != 0;
}

// The record's slot for the line from a to b, moved to the front (a new one
// takes the slot of the line asked longest ago); null when the line cannot
// be kept (its ends lie too far apart).
ChaseLineMemo::Line* rememberedLine(const HeadlessDungeonState& s, HeadlessMonsterSnapshot& m, TileXY a, TileXY b) {
  const int64_t dx = b.x - a.x, dy = b.y - a.y;
  if (a.x != int32_t(a.x) || a.y != int32_t(a.y) || dx < -127 || dx > 127 || dy < -127 || dy > 127) return nullptr;
  ChaseLineMemo& memo = m.chaseLine;
  if (!lineTerrainHeld(s, m)) {
    memo = ChaseLineMemo{m.floorId, s.lineTerrainStamp(), {}};
    // A kept planning is trusted with its terrain while the memo holds (see
    // lineTerrainHeld): planned again, it comes to the same.
    m.chasePlanKept = false;
  }
  // A chaser waiting in place asks the line it asked last: already in front.
  if (lineJoins(memo.lines[0], a, b)) return &memo.lines[0];
  constexpr size_t kLast = std::size(ChaseLineMemo{}.lines) - 1;
  size_t k = 0;
  while (k < kLast && !lineJoins(memo.lines[k], a, b)) ++k;
  const ChaseLineMemo::Line asked{int32_t(a.x), int32_t(a.y), int8_t(dx), int8_t(dy), 0, 0};
  const ChaseLineMemo::Line front = lineJoins(memo.lines[k], a, b) ? memo.lines[k] : asked;
  for (; k > 0; --k) memo.lines[k] = memo.lines[k - 1];
  memo.lines[0] = front;
  return &memo.lines[0];
}

// The answer of `walk` for the line, from the record while it holds one.
template <class Walk>
bool rememberedAnswer(const HeadlessDungeonState& s, HeadlessMonsterSnapshot& m, TileXY a, TileXY b,
                      ChaseLineMemo::Answer which, Walk&& walk) {
  ChaseLineMemo::Line* l = rememberedLine(s, m, a, b);
  if (!l) return walk();
  if (l->known & which) return (l->holds & which) != 0;
  const bool holds = walk();
  l->known |= which;
  if (holds) l->holds |= which;
  return holds;
}

}  // namespace

bool openChaseLine(const HeadlessDungeonState& s, HeadlessMonsterSnapshot& m, TileXY a, TileXY b) {
  return rememberedAnswer(s, m, a, b, ChaseLineMemo::kOpen, [&] { return openChaseLine(s, m.floorId, a, b); });
}

bool projectileLineClear(const HeadlessDungeonState& s, HeadlessMonsterSnapshot& m, TileXY a, TileXY b) {
  return rememberedAnswer(s, m, a, b, ChaseLineMemo::kShotClear,
                          [&] { return projectileLineClear(s, m.floorId, a, b); });
}

bool lineCrossesFootGap(const HeadlessDungeonState& s, HeadlessMonsterSnapshot& m, TileXY a, TileXY b) {
  return rememberedAnswer(s, m, a, b, ChaseLineMemo::kFootGap,
                          [&] { return s.lineCrossesFootGap(m.floorId, a.x, a.y, b.x, b.y); });
}

bool canAttackNow(const HeadlessMonsterSnapshot& m, const HeadlessActor& a, TileXY mt, TileXY at) {
  const int64_t d = monster_ai::cheb(mt, at);
  // Two tiles apart, the positions are more than a tile's width apart (a
  // tile holds the pixels its index truncates to): most chasers stand so,
  // and a melee chaser's answer is settled before the hidden test.
  if (m.ai == MonsterAiType::melee && d >= 2) return false;
  if (MonsterAuthority::hiddenFromMonsters(a, d)) return false;
  if (m.ai != MonsterAiType::melee) return d <= m.attackRangeTiles;
  return monster_ai::inMeleeReach(m.worldX, a.worldX, m.worldY, a.worldY);
}

bool canStrikeActorNow(const HeadlessDungeonState& s, HeadlessMonsterSnapshot& m, const HeadlessActor& a, TileXY mt,
                       TileXY at) {
  if (!canAttackNow(m, a, mt, at)) return false;
  if (m.ai == MonsterAiType::melee) return true;
  return projectileLineClear(s, m, mt, at);
}

bool actorReachable(Context& c, HeadlessMonsterSnapshot& m, const HeadlessActor& a, int64_t share) {
  const TileXY mt = tileOf(m), at = tileOf(a);
  if (canStrikeActorNow(c.state, m, a, mt, at) || monster_ai::cheb(mt, at) <= 1 || openChaseLine(c.state, m, mt, at))
    return true;
  if (c.budget.remaining < 1 || share < 1) return false;
  return chasePathTo(c.state, m.floorId, mt, at, m.isOwnedSummon(), share, c.budget).status == PathStatus::found;
}

}  // namespace monster_step

namespace monster_target_detail {

// The ground a monster keeps to: the spawn zone its home lies in, on a floor
// filled from its zones. It hunts only a foe standing in that zone or at its
// edge, so a pack does not follow a passer-by out of its meadow; a monster
// whose home is in no zone keeps no ground.
struct Territory {
  const SpawnZones* zones = nullptr;
  int64_t zone = -1;
  bool admits(TileXY t) const {
    if (!zones) return true;
    for (int64_t dy = -1; dy <= 1; ++dy)
      for (int64_t dx = -1; dx <= 1; ++dx)
        if (zones->zoneAt(t.x + dx, t.y + dy) == zone) return true;
    return false;
  }
};

Territory territoryOf(const HeadlessDungeonState& s, const HeadlessMonsterSnapshot& m) {
  const SpawnZones* zones = s.wildSpawns.zonesOf(m.floorId);
  if (!zones || m.isOwnedSummon()) return {};
  const int64_t zone = zones->zoneAt(tileOfPixel(m.spawnWorldX), tileOfPixel(m.spawnWorldY));
  return zone < 0 ? Territory{} : Territory{zones, zone};
}

// Actor i of the floor index, `d` tiles away: alive, not protected, within
// the radius and not hidden. The distance comes first: every monster of the
// floor asks it of every actor there, and most are far.
bool actorEligibleAt(const HeadlessDungeonState& s, const FloorIndex& f, size_t i, int64_t d, int64_t radius) {
  if (d > radius) return false;
  const HeadlessActor& a = *f.actors[i];
  return a.hp > 0 && !MonsterAuthority::hiddenFromMonsters(a, d) && !f.actorProtected(s, i);
}

// Candidates within the acquisition radius and the monster's ground, in
// actor-table order; `mt` is the monster's tile.
void gatherCandidates(Context& c, const HeadlessMonsterSnapshot& m, TileXY mt, const Territory& ground) {
  c.candidates.clear();
  const FloorIndex* f = c.floor(m.floorId);
  if (!f) return;
  const bool hold = f->spotsHold();
  f->forActorsMaybeWithin(mt, kAcquireRadius, hold, [&](size_t i, TileXY at) {
    const int64_t d = monster_ai::cheb(mt, at);
    if (actorEligibleAt(c.state, *f, i, d, kAcquireRadius) && ground.admits(at))
      c.candidates.push_back({d, f->actors[i]});
    return false;
  });
}

HeadlessActor* pickRandomReachableActor(Context& c, HeadlessMonsterSnapshot& m, TileXY mt, const Territory& ground,
                                        int64_t share) {
  gatherCandidates(c, m, mt, ground);
  auto& v = c.candidates;
  for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[size_t(c.rng.nextInt(int64_t(i)))]);
  for (auto& [d, a] : v) {
    if (actorReachable(c, m, *a, share)) return a;
  }
  return nullptr;
}

void forceActorTarget(Context& c, HeadlessMonsterSnapshot& m, const std::string& id) {
  m.targetEntityId.reset();
  if (m.targetActorId != id) {
    setTargetActor(c, m, id);
    m.clearChaseStepQueue();
  }
}

// Nearest owned summon within 12 tiles on the floor `f` (the monster's,
// null when unwatched), first in roster order; `mt` is the monster's tile.
HeadlessMonsterSnapshot* preferredSummonTarget(Context& c, const FloorIndex* f, const HeadlessMonsterSnapshot& m,
                                               TileXY mt) {
  if (!f || f->summons.empty()) return nullptr;
  HeadlessMonsterSnapshot* best = nullptr;
  int64_t bestD = 0;
  for (int64_t id : f->summons) {
    if (id == m.entityId) continue;
    HeadlessMonsterSnapshot* s = c.state.monsters.find(id);
    if (!s || !s->alive || s->floorId != m.floorId) continue;
    const int64_t d = monster_ai::cheb(mt, tileOf(*s));
    if (d > kSummonPreferRadius) continue;
    if (!best || d < bestD) {
      best = s;
      bestD = d;
    }
  }
  return best;
}

struct Probe {
  bool acquirable = false;
  bool unreachable = false;
};

Probe entityAcquireProbe(Context& c, HeadlessMonsterSnapshot& m, const HeadlessMonsterSnapshot& t, int64_t share) {
  const TileXY mt = tileOf(m), tt = tileOf(t);
  const bool adjacent = monster_ai::cheb(mt, tt) < 2;
  const bool line = projectileLineClear(c.state, m, mt, tt);
  PathStatus status = PathStatus::aborted;
  if (!adjacent && !line && c.budget.remaining > 0) {
    status = chasePathTo(c.state, m.floorId, mt, tt, m.isOwnedSummon(), share, c.budget).status;
  }
  Probe p;
  p.unreachable = status == PathStatus::unreachable && !adjacent && !line;
  p.acquirable = adjacent || (status != PathStatus::unreachable && (line || status == PathStatus::found));
  return p;
}

// `mt` and `at` are the monster's and the actor's tiles (the caller has them).
bool retainsActorThreat(Context& c, HeadlessMonsterSnapshot& m, const HeadlessActor& a, int64_t share, TileXY mt,
                        TileXY at) {
  if (monster_ai::cheb(mt, at) <= 1 || canStrikeActorNow(c.state, m, a, mt, at) || openChaseLine(c.state, m, mt, at))
    return true;
  const PathStatus s = chasePathTo(c.state, m.floorId, mt, at, m.isOwnedSummon(), share, c.budget).status;
  if (s == PathStatus::found) return true;
  return !(s == PathStatus::unreachable || lineCrossesFootGap(c.state, m, mt, at));
}

// `mt` is the monster's tile (the caller has it). Returns the actor target
// when it kept it (the fight after reads it without finding it again), else
// null. A rule added here that a waiting melee chaser would meet belongs in
// waitsUnchanged too (the step asks that first).
HeadlessActor* updateTarget(Context& c, HeadlessMonsterSnapshot& m, TileXY mt, int64_t share) {
  const Territory ground = territoryOf(c.state, m);
  // 1. A taunt forces its taunter.
  if (std::optional<std::string> taunter = c.seam.forcedTarget(c.state, m)) {
    forceActorTarget(c, m, *taunter);
    return nullptr;
  }
  // 2. Random switching.
  if (m.targetSwitchIntervalSeconds && *m.targetSwitchIntervalSeconds > 0 && !(m.targetSwitchRemainingSeconds > 0)) {
    m.targetSwitchRemainingSeconds = *m.targetSwitchIntervalSeconds;
    if (HeadlessActor* a = pickRandomReachableActor(c, m, mt, ground, share)) {
      forceActorTarget(c, m, a->id);
      return nullptr;
    }
  }
  // 3. An owned summon nearby comes first unless the actor target is closer.
  const FloorIndex* f = c.floor(m.floorId);
  if (HeadlessMonsterSnapshot* summon = preferredSummonTarget(c, f, m, mt)) {
    const int64_t summonId = summon->entityId;
    const int64_t summonD = monster_ai::cheb(mt, tileOf(*summon));
    const Probe p = entityAcquireProbe(c, m, *summon, share);
    if (p.acquirable) {
      const HeadlessActor* current = c.state.targetActorOf(m);
      const bool actorCloser = current && monster_ai::cheb(mt, tileOf(*current)) < summonD;
      if (!m.targetActorId || !actorCloser) {
        setTargetActor(c, m, std::nullopt);
        m.targetEntityId = summonId;
        return nullptr;
      }
    } else if (p.unreachable && m.targetEntityId == summonId) {
      m.targetEntityId.reset();
    }
  }
  // 4. Keeping a monster target.
  if (m.targetEntityId) {
    const HeadlessMonsterSnapshot* t = c.state.monsters.find(*m.targetEntityId);
    if (t && t->alive && t->floorId == m.floorId && monster_ai::cheb(mt, tileOf(*t)) <= kKeepRadius) {
      const TileXY tt = tileOf(*t);
      if (monster_ai::cheb(mt, tt) < 2 || projectileLineClear(c.state, m, mt, tt) ||
          chasePathTo(c.state, m.floorId, mt, tt, m.isOwnedSummon(), share, c.budget).status != PathStatus::unreachable)
        return nullptr;
    }
    m.targetEntityId.reset();
  }
  // 5. An adjacent actor, first in actor order. A monster without a target
  // gathers the candidates of step 7 here: the adjacent actor is the first
  // of them within a tile, and one walk over the floor's actors serves both
  // (most monsters of a crowded world have no target).
  if (!m.targetActorId) {
    gatherCandidates(c, m, mt, ground);
    for (const auto& [d, a] : c.candidates) {
      if (d <= 1) {
        setTargetActor(c, m, a->id);
        return nullptr;
      }
    }
  } else if (f && (!f->spotsHold() || f->spotWithinOne(mt))) {
    const bool hold = f->spotsHold();
    // The first eligible actor beside the monster, in actor order (true:
    // the step's target is settled).
    bool settled = false;
    auto beside = [&](size_t i, TileXY at) {
      const int64_t d = monster_ai::cheb(mt, at);
      if (d > 1 || !actorEligibleAt(c.state, *f, i, d, 1) || !ground.admits(at)) return false;
      HeadlessActor* a = f->actors[i];
      const bool switching = m.targetSwitchIntervalSeconds && *m.targetSwitchIntervalSeconds > 0;
      if (!switching || !m.targetActorId) {
        if (m.targetActorId != a->id) setTargetActor(c, m, a->id);
        settled = true;
      }
      return true;
    };
    f->forActorsMaybeWithin(mt, 1, hold, beside);
    if (settled) return nullptr;
  }
  // 6. Keeping an actor target.
  if (m.targetActorId) {
    HeadlessActor* a = c.state.targetActorOf(m);
    bool keep = a && a->floorId == m.floorId && a->hp > 0 &&
                !(f ? f->actorProtected(c.state, a) : c.state.isActorProtected(a));
    if (keep) {
      const TileXY at = tileOf(*a);
      const int64_t d = monster_ai::cheb(mt, at);
      keep = d <= kKeepRadius && !MonsterAuthority::hiddenFromMonsters(*a, d) && ground.admits(at) &&
             retainsActorThreat(c, m, *a, share, mt, at);
    }
    if (!keep) {
      setTargetActor(c, m, std::nullopt);
      m.clearChaseStepQueue();
      return nullptr;
    }
    return a;
  }
  // 7. Acquisition: the nearest, adjacent first, else the first reachable.
  std::optional<std::string> dropped = std::move(m.lastDroppedTargetId);
  m.lastDroppedTargetId.reset();
  auto& v = c.candidates;  // gathered in step 5
  if (v.empty()) return nullptr;
  if (dropped && v.size() > 1) {
    std::erase_if(v, [&](const std::pair<int64_t, HeadlessActor*>& e) { return e.second->id == *dropped; });
  }
  stableSortSmall(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  HeadlessActor* taken = nullptr;
  for (auto& [d, a] : v) {
    if (d <= 1) {
      taken = a;
      break;
    }
  }
  if (!taken) {
    for (auto& [d, a] : v) {
      if (actorReachable(c, m, *a, share)) {
        taken = a;
        break;
      }
    }
  }
  if (taken) setTargetActor(c, m, taken->id);
  return nullptr;
}

void tickMonsterStepCooldown(HeadlessMonsterSnapshot& m, double dt) {
  m.chaseReplanCooldown = std::max(0.0, m.chaseReplanCooldown - dt);
  if (m.stepCooldown > 0) {
    m.stepCooldown -= dt;
    if (m.stepCooldown <= 1e-9) m.stepCooldown = 0;
    if (m.stepCooldown == 0) {
      m.stepFromWorldX.reset();
      m.stepFromWorldY.reset();
    }
  }
}

void tickActorStepCooldowns(HeadlessDungeonState& s, double dt) {
  for (auto [id, a] : s.actors) {
    if (a.stepContactRemaining > 0) {
      a.stepContactRemaining = std::max(0.0, a.stepContactRemaining - dt);
      if (a.stepContactRemaining == 0) {
        a.stepFromX.reset();
        a.stepFromY.reset();
      }
    }
  }
}

// Asks for the lines of a record that every step reads (the record's layout
// puts them on five of its lines; a hint: it changes nothing). Those of a
// chase or a fight are left to the few that chase or fight: asking for them
// for every record loaded the whole crowd's records each step, twice what
// the idle ones need, and pushed the rest out of the cache.
void prefetchRecord(const HeadlessMonsterSnapshot* m) {
  __builtin_prefetch(&m->entityId);
  __builtin_prefetch(&m->talkRemainingSeconds);
  __builtin_prefetch(&m->targetActorId);
  __builtin_prefetch(&m->noTargetSeconds);
  __builtin_prefetch(&m->spawnWorldY);  // and the disposition's owner flag
}

void prefetchFightLines(const HeadlessMonsterSnapshot* m) {
  if (!m->targetActorId && !m->targetEntityId) return;
  __builtin_prefetch(&m->hp);
  __builtin_prefetch(&m->speed);
  __builtin_prefetch(&m->rangedAttacks);
  __builtin_prefetch(&m->chaseLine);
  __builtin_prefetch(&m->motionSequence);
}

// Whether the record has healing or special spells, its own or its
// creature's (the heal and special spells' passes read them so). The
// creature's answer is kept for the next record of the same creature: a
// crowd's records come in runs of a kind, and while none has either the
// roster asks every record.
struct SpellsNoted {
  bool heals = false, casts = false;
  std::optional<int64_t> creature;
  bool creatureHeals = false, creatureCasts = false;
  void note(const HeadlessMonsterSnapshot& m) {
    if (heals && casts) return;  // the record's spells' line is not read then
    heals = heals || !m.healingSpells.empty();
    casts = casts || !m.specialSpellIds.empty();
    if (heals && casts) return;
    if (creature != m.spriteId) {
      const CreatureBalanceEntry* row = CreatureBalanceData::entryFor(m.spriteId);
      creature = m.spriteId;
      creatureHeals = row && !row->healingSpells.empty();
      creatureCasts = row && !row->specialSpellIds.empty();
    }
    heals = heals || creatureHeals;
    casts = casts || creatureCasts;
  }
};

struct StepScratch {
  std::unordered_map<int64_t, FloorIndex> floors;
  std::vector<int64_t> stepList;
  // The records of the step list, read while the table's layout holds.
  std::vector<HeadlessMonsterSnapshot*> stepRecords;
  // The floor index each of them stood on then (null: an unwatched floor):
  // the step list is in table order, which interleaves the floors, and the
  // first floor look-up of each monster's step missed the last-floor cache.
  std::vector<std::pair<int64_t, FloorIndex*>> stepFloors;
  std::vector<int64_t> watched;
  std::vector<std::pair<int64_t, HeadlessActor*>> candidates;
};

// Reused from step to step: a step allocates only while the world grows.
StepScratch& scratch() {
  static thread_local StepScratch s;
  return s;
}

// Whether protected ground lies within the clearance of the monster's tile.
bool nearProtectedGround(const HeadlessDungeonState& s, const HeadlessMonsterSnapshot& m) {
  // Most floors hold none: 81 tile lookups answered by one.
  if (!s.authority().mayHoldNonPvp(m.floorId)) return false;
  const TileXY t = tileOf(m);
  for (int64_t dy = -kProtectedGroundClearance; dy <= kProtectedGroundClearance; ++dy)
    for (int64_t dx = -kProtectedGroundClearance; dx <= kProtectedGroundClearance; ++dx)
      if (s.isNonPvpTile(m.floorId, t.x + dx, t.y + dy)) return true;
  return false;
}

// Whether a melee chaser's step would keep its target and wait, changing
// nothing: it waits out its pause behind the crowd at its target's front,
// the target where the pause began and its line still open as last asked.
// Most chasers of a crowd wait so; the target keeping and the fight below
// come to the same answer for them (each test here is one of theirs, asked
// in its cheapest order), and anything unsure leaves it to them.
bool waitsUnchanged(Context& c, HeadlessMonsterSnapshot& m, TileXY mt) {
  if (!m.targetActorId || m.targetEntityId || m.ai != MonsterAiType::melee) return false;
  if (!m.chaseStepQueue.empty() || !(m.chaseReplanCooldown > 0) || !m.chasePauseExcused) return false;
  if (!m.rangedAttacks.empty() || (m.targetSwitchIntervalSeconds && *m.targetSwitchIntervalSeconds > 0)) return false;
  const FloorIndex* f = c.floor(m.floorId);
  // No summon to prefer, nobody beside it to turn to.
  if (!f || !f->summons.empty() || !f->spotsHold() || f->spotWithinOne(mt)) return false;
  const HeadlessActor* a = c.state.targetActorOf(m);
  if (!a || a->floorId != m.floorId || a->hp <= 0) return false;
  const TileXY at = tileOf(*a);
  // The chase's goal unchanged (a goal moved ends the pause).
  if (m.chaseGoalTileX != at.x || m.chaseGoalTileY != at.y) return false;
  const int64_t d = monster_ai::cheb(mt, at);
  if (d <= 1 || d > kKeepRadius || MonsterAuthority::hiddenFromMonsters(*a, d)) return false;
  if (lastLineAnswer(c.state, m, mt, at, ChaseLineMemo::kOpen) != std::optional<bool>(true)) return false;
  // Two tiles apart and neither stepping, the two stand out of melee reach
  // (see canAttackNow); a step under way is measured from where it began.
  if ((m.stepCooldown > 0 || a->stepContactRemaining > 0) && inMeleeContactReach(m, *a)) return false;
  if (f->actorProtected(c.state, a) || !territoryOf(c.state, m).admits(at)) return false;
  return !c.seam.forcedTarget(c.state, m);
}

void stepWildMonster(Context& c, HeadlessMonsterSnapshot* m, int64_t share) {
  const int64_t id = m->entityId;
  // The fight below reads the record this step holds instead of finding it
  // by id again (a twentieth of a crowded step), while no record moved.
  const uint64_t layout = c.state.monsters.layoutStamp();
  auto held = [&] { return c.state.monsters.layoutStamp() == layout ? m : nullptr; };
  const double dt = c.dt;
  const bool wasTalking = m->talkRemainingSeconds > 0;
  const bool talking = c.seam.tickTruce(c.state, *m, c.events, dt);
  if (talking != wasTalking) {
    c.events.push_back(snapshotFor(*m, c.state.worldTick, m->effectiveSpeed()));
  }
  m->attackCooldown = std::max(0.0, m->attackCooldown - dt);
  m->rangedCooldown = std::max(0.0, m->rangedCooldown - dt);
  tickMonsterStepCooldown(*m, dt);
  if (talking || m->stunRemainingSeconds > 0 || m->freezeRemainingSeconds > 0) return;
  m->roamIdleSeconds = std::max(0.0, m->roamIdleSeconds - dt);
  if (m->targetSwitchIntervalSeconds && *m->targetSwitchIntervalSeconds > 0) {
    m->targetSwitchRemainingSeconds -= dt;
    if (m->targetSwitchRemainingSeconds <= 1e-9) m->targetSwitchRemainingSeconds = 0;
  }
  // Its tile until it steps (choosing a target moves nobody).
  const TileXY mt = tileOf(*m);
  const bool rooted = m->rootRemainingSeconds > 0 || c.seam.onWildGrowth(c.state, m->floorId, mt.x, mt.y);
  if (m->ai == MonsterAiType::idle) return;
  if (waitsUnchanged(c, *m, mt)) {
    m->noTargetSeconds = 0;
    return;
  }
  HeadlessActor* const kept = updateTarget(c, *m, mt, share);
  if (!m->targetActorId && !m->targetEntityId) {
    m->noTargetSeconds += dt;
  } else {
    m->noTargetSeconds = 0;
  }
  const TileXY home{tileOfPixel(m->spawnWorldX), tileOfPixel(m->spawnWorldY)};
  // A hero that wakes on protected ground, or flees onto it, finds no
  // monster waiting at its edge, nor one that lost its foe off its own
  // ground: one left there without a target goes home.
  if (!m->targetActorId && !m->targetEntityId && m->noTargetSeconds > 0 &&
      m->noTargetSeconds < kWalkHomeAfterSeconds &&
      monster_ai::cheb(mt, home) > MonsterAuthority::roamMaxDistanceTilesFor(*m) &&
      (nearProtectedGround(c.state, *m) || !monster_target_detail::territoryOf(c.state, *m).admits(mt)))
    m->noTargetSeconds = kWalkHomeAfterSeconds;
  if (m->noTargetSeconds >= kWalkHomeAfterSeconds &&
      monster_ai::cheb(mt, home) > MonsterAuthority::roamMaxDistanceTilesFor(*m)) {
    if (rooted || m->stepCooldown > 0) return;
    const double fromX = m->worldX, fromY = m->worldY;
    const StepOutcome o = tryStepToward(c, *m, home, share);
    if (o.moved) {
      setStepCooldownAfterMove(*m, mt, tileOf(*m), m->effectiveSpeed());
      c.events.push_back(snapshotFor(*m, c.state.worldTick, m->effectiveSpeed(), 0, 0, fromX, fromY, true));
    }
    return;
  }
  if (m->targetEntityId) {
    applyCurrentTargetCombat(c, id, share, rooted, held());
    return;
  }
  if (!m->targetActorId) {
    if (rooted || m->stepCooldown > 0 || m->roamIdleSeconds > 0) return;
    const double fromX = m->worldX, fromY = m->worldY;
    if (std::optional<TileXY> to = tryRoamStep(c, *m)) {
      setStepCooldownAfterMove(*m, mt, *to, m->effectiveSpeed());
      m->roamIdleSeconds = m->stepCooldown + kRoamPauseSeconds;
      c.events.push_back(snapshotFor(*m, c.state.worldTick, m->effectiveSpeed(), 0, 0, fromX, fromY, true));
    } else {
      m->roamIdleSeconds = kRoamPauseSeconds;
    }
    return;
  }
  applyCurrentTargetCombat(c, id, share, rooted, held(), kept);
}

void stepOwnedSummon(Context& c, HeadlessMonsterSnapshot* m, int64_t share) {
  const int64_t id = m->entityId;
  const std::string owner = *m->disposition.ownerActorId;
  if (!c.state.actors.contains(owner)) {
    if (const int64_t* summonId = c.state.summons.find(owner)) {
      const int64_t gone = *summonId;
      c.state.unregisterMonster(gone);
      EntityDespawnedEvent e;
      e.entityId = gone;
      c.events.push_back(makeEvent(std::move(e)));
    }
    return;
  }
  MonsterSpellSeam::SummonLifecycle life = c.seam.tickSummonLifecycle(c.state, *m, c.dt);
  c.events.insert(c.events.end(), life.events.begin(), life.events.end());
  m = c.state.monsters.find(id);
  if (life.handled || !m || m->stunRemainingSeconds > 0 || m->freezeRemainingSeconds > 0) return;
  const bool rooted = m->rootRemainingSeconds > 0 || c.seam.onWildGrowth(c.state, m->floorId, m->tileX(), m->tileY());
  if (life.followOwner) {
    SimEvents follow = c.seam.followOwner(c.state, *m, c.budget, share);
    c.events.insert(c.events.end(), follow.begin(), follow.end());
    return;
  }
  applyCurrentTargetCombat(c, id, share, rooted);
}

}  // namespace monster_target_detail

SimEvents MonsterAuthority::tick(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports,
                                 const std::vector<int64_t>* healMonsterIds, PathFrameBudget& budget, double dt,
                                 MonsterSpellSeam& spells) {
  using namespace monster_target_detail;
  SimEvents events;
  StepScratch& sc = scratch();
  for (auto& [floorId, f] : sc.floors) f.clear();
  sc.stepList.clear();
  sc.stepRecords.clear();
  sc.stepFloors.clear();
  sc.watched.clear();

  // 1. Watched floors, with their actors in table order.
  for (auto [id, a] : state.actors) {
    FloorIndex& f = sc.floors[a.floorId];
    a.monsterStepPlace = uint32_t(f.actors.size());
    f.actors.push_back(&a);
    f.protection.push_back({a.floorId, a.tileX(), a.tileY(), state.isActorProtected(&a)});
    f.addSpot({a.worldX, a.worldY, {a.tileX(), a.tileY()}});
  }
  const uint64_t spotsTakenAt = ActorCoord::writes();
  for (auto& [floorId, f] : sc.floors) {
    f.spotsTakenAt = spotsTakenAt;
    f.markNearSpots();
    if (!f.actors.empty()) sc.watched.push_back(floorId);
  }
  std::sort(sc.watched.begin(), sc.watched.end());

  Context c{state, ports, spells, budget, events, state.combatRandom, dt, sc.floors, sc.candidates};

  // 2, 3. Actor step timers and taunts.
  tickActorStepCooldowns(state, dt);
  spells.tickTaunts(state, dt);

  // 4. Rosters and the step list. Each stepped monster is read in step 5
  // through the record found here while no step has moved or dropped a
  // record: a lookup by id per monster was a tenth of a crowded step.
  // The walk also learns whether any record, dead or alive, has healing or
  // special spells: the heal pass and the special spells' walk do nothing
  // for a monster without, and each read every record for it.
  const uint64_t layout = state.monsters.layoutStamp();
  SpellsNoted noted;
  auto warm = [](const int64_t&, const HeadlessMonsterSnapshot& m) {
    __builtin_prefetch(&m.entityId);
    __builtin_prefetch(&m.targetActorId);
    __builtin_prefetch(&m.healingSpells);
    __builtin_prefetch(&m.disposition);
  };
  state.monsters.forEachWarmed(warm, [&](const int64_t&, HeadlessMonsterSnapshot& m) {
    noted.note(m);
    if (!m.alive) return;
    const int64_t id = m.entityId;  // the table's key, on the record's first line
    if (m.targetActorId) {
      const HeadlessActor* a = state.targetActorOf(m);
      if (!a || a->hp < 1 || a->floorId != m.floorId) {
        state.monsters.setTarget(id, std::nullopt);
        m.clearChaseStepQueue();
      }
    }
    // One lookup of the floor's index per monster: the roster walks them all.
    FloorIndex* floor = c.floor(m.floorId);
    const bool watchedFloor = floor && !floor->actors.empty();
    const bool owned = m.isOwnedSummon();
    if (watchedFloor || owned) {
      if (!floor) floor = &sc.floors[m.floorId];
      floor->roster.push_back(id);
      if (owned) floor->summons.push_back(id);
    }
    if (owned || watchedFloor || ticksWhenFloorUnobserved(m)) {
      sc.stepList.push_back(id);
      sc.stepRecords.push_back(&m);
      sc.stepFloors.emplace_back(m.floorId, floor);
    }
  });

  // 5. Each monster with its share of what the budget has left. Most of a
  // crowd's steps are short (no target, a timer ticking): the records whose
  // lines every step reads are asked for eight steps ahead, two were too few
  // to cover a miss to memory.
  constexpr size_t kStepAhead = 8;
  const size_t n = sc.stepList.size();
  for (size_t i = 0; i < n; ++i) {
    const int64_t share = pathShare(budget.remaining, int64_t(n - i));
    const int64_t id = sc.stepList[i];
    const bool held = state.monsters.layoutStamp() == layout;
    HeadlessMonsterSnapshot* m = held ? sc.stepRecords[i] : state.monsters.find(id);
    // The records ahead are far from this one and their steps read fields
    // all over them: asked for now, their misses land while this monster
    // steps instead of stalling the next one. The one kStepAhead on for
    // what every step reads; the next one, whose target is in by now, for
    // the chase and fight lines too when it has a target.
    if (held && i + kStepAhead < n) prefetchRecord(sc.stepRecords[i + kStepAhead]);
    if (held && i + 1 < n) prefetchFightLines(sc.stepRecords[i + 1]);
    if (!m || !m->alive) continue;
    // Entries stay put for the step (see Context::floor), so the one found
    // then still answers for its floor id.
    if (const auto [floorId, floor] = sc.stepFloors[i]; floor) {
      c.lastFloorId = floorId;
      c.lastFloor = floor;
    }
    if (m->isOwnedSummon()) {
      stepOwnedSummon(c, m, share);
    } else {
      stepWildMonster(c, m, share);
    }
  }

  // 6 to 8. Heals, shots landing, special spells. While no record came,
  // went or was replaced since the walk above, the records it found without
  // such spells are all there are.
  if (noted.heals || state.monsters.layoutStamp() != layout) runHealPass(c, healMonsterIds);
  SimEvents landed = resolvePendingRangedImpacts(state, ports, spells, dt);
  events.insert(events.end(), landed.begin(), landed.end());
  const bool casters = noted.casts || state.monsters.layoutStamp() != layout;
  SimEvents special =
      MonsterSpecialSpellAuthority::tick(state, ports, spells, sc.watched, state.combatRandom, dt, casters);
  events.insert(events.end(), special.begin(), special.end());
  return events;
}

}  // namespace vorthune
