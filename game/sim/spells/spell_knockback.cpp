// Enemy Pull, Enemy Push and Ground Slam's pull: gather the hostile targets
// in reach, plan one landing tile each (pull: nearest first toward the
// caster; push: farthest first away from it), then move and report them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

#include "core/spell_ids.h"
#include "imports/spell_balance.h"
#include "sim/combat/combat_authority.h"
#include "sim/monsters/ward_glyphs.h"
#include "sim/progression/skill_loadout.h"
#include "sim/spells/skill_spell_mods.h"
#include "sim/spells/spell_placed_effects.h"
#include "core/tile_geometry.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune::spell_placed {

namespace knockback_detail {

using Offsets = std::array<std::pair<int64_t, int64_t>, 8>;
// The order matters: the sorts below are stable, so between equally good tiles the earlier one in
// this list wins.
constexpr Offsets kNeighbours = {{{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
// Both the base length of a monster's stagger and the time in which a slide covers its distance.
constexpr double kStaggerSeconds = 0.35;

int64_t sign(int64_t v) { return (v > 0) - (v < 0); }
// Distance in steps where a diagonal counts as one: from (0, 0) to (3, 2) it is 3.
int64_t cheb(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  return std::max(std::llabs(ax - bx), std::llabs(ay - by));
}
double euclid(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return std::hypot(double(ax - bx), double(ay - by)); }
// Packs a tile into one number, x in the upper half and y in the lower. Casting y to 32 bits first
// keeps a negative one from spilling into x: (2, -1) has 2 above and 0xFFFFFFFF below. Coordinates
// must fit 32 bits for keys to be unique.
uint64_t key(int64_t x, int64_t y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }

// One of the two ids is set, which tells monster from player. The tile is where the target stood
// when gathered, and distance2 is the squared pixel distance from the caster, used for ordering
// alone.
struct Target {
  double distance2 = 0;
  int64_t tileX = 0, tileY = 0;
  std::optional<int64_t> entityId;
  std::optional<std::string> actorId;
};
struct Move {
  Target target;
  int64_t x = 0, y = 0;
};
using Stand = std::function<bool(const Target&, int64_t, int64_t)>;

// First choice is the tile beside the caster on the target's side: with the caster at (10, 10) and
// the target at (14, 11) that is (11, 11).
std::optional<TileXY> pullLanding(const Stand& ok, const Target& t, int64_t cx, int64_t cy) {
  const int64_t sx = cx + sign(t.tileX - cx), sy = cy + sign(t.tileY - cy);
  if ((sx != cx || sy != cy) && ok(t, sx, sy)) return TileXY{sx, sy};
  // Otherwise the free neighbour of the caster nearest to the target is taken, by steps and then
  // by straight distance. With (11, 11) blocked in that example, (11, 9) and (11, 10) are both 3
  // steps away, and (11, 10) wins with 3.16 against 3.61.
  std::vector<TileXY> c;
  for (auto [dx, dy] : kNeighbours) {
    if (ok(t, cx + dx, cy + dy)) c.push_back({cx + dx, cy + dy});
  }
  if (c.empty()) return std::nullopt;
  std::stable_sort(c.begin(), c.end(), [&](const TileXY& a, const TileXY& b) {
    const int64_t ca = cheb(a.x, a.y, t.tileX, t.tileY), cb = cheb(b.x, b.y, t.tileX, t.tileY);
    if (ca != cb) return ca < cb;
    return euclid(a.x, a.y, t.tileX, t.tileY) < euclid(b.x, b.y, t.tileX, t.tileY);
  });
  return c.front();
}

// Moves the target by a single tile that must bring it closer in steps. From (14, 11) towards (10,
// 10) the distance is 4, and (13, 10), (13, 11) and (13, 12) all bring it to 3; (13, 11) wins as
// the shortest move. A target already beside the caster has no closer tile but the caster's own.
std::optional<TileXY> pullPartialStep(const Stand& ok, const Target& t, int64_t cx, int64_t cy) {
  const int64_t d = cheb(cx, cy, t.tileX, t.tileY);
  if (d <= 1) return std::nullopt;
  std::vector<TileXY> c;
  for (auto [dx, dy] : kNeighbours) {
    const int64_t x = t.tileX + dx, y = t.tileY + dy;
    if (cheb(x, y, cx, cy) < d && ok(t, x, y)) c.push_back({x, y});
  }
  if (c.empty()) return std::nullopt;
  std::stable_sort(c.begin(), c.end(), [&](const TileXY& a, const TileXY& b) {
    const int64_t ca = cheb(a.x, a.y, cx, cy), cb = cheb(b.x, b.y, cx, cy);
    if (ca != cb) return ca < cb;
    return euclid(a.x, a.y, t.tileX, t.tileY) < euclid(b.x, b.y, t.tileX, t.tileY);
  });
  return c.front();
}

// Walks tile by tile in one of eight directions and stops at the first refusal, so nothing is
// jumped over. With the caster at (10, 10), a target at (12, 11) and 3 steps, the path is (13,
// 12), (14, 13), (15, 14); if (14, 13) is blocked it lands on (13, 12).
std::optional<TileXY> pushLanding(const Stand& ok, const Target& t, int64_t cx, int64_t cy, int64_t maxSteps) {
  const int64_t sx = sign(t.tileX - cx), sy = sign(t.tileY - cy);
  // A target on the caster's own tile has no direction to be pushed in.
  if (sx == 0 && sy == 0) return std::nullopt;
  std::optional<TileXY> last;
  int64_t x = t.tileX, y = t.tileY;
  for (int64_t i = 0; i < maxSteps; ++i) {
    x += sx;
    y += sy;
    if (!ok(t, x, y)) break;
    last = TileXY{x, y};
  }
  return last;
}

std::vector<Move> planPull(const Stand& stand, int64_t cx, int64_t cy, std::vector<Target> targets) {
  std::stable_sort(targets.begin(), targets.end(),
                   [](const Target& a, const Target& b) { return a.distance2 < b.distance2; });
  std::unordered_set<uint64_t> reserved;
  // The world does not change while the plan is made, so landings already given out are tracked
  // here; without that two targets could be sent to one tile.
  const Stand ok = [&](const Target& t, int64_t x, int64_t y) {
    return !(x == cx && y == cy) && !reserved.count(key(x, y)) && stand(t, x, y);
  };
  std::vector<Move> moves;
  for (const Target& t : targets) {
    auto landing = pullLanding(ok, t, cx, cy);
    // Only when no tile beside the caster will do is the target drawn one step closer instead. If
    // that fails too, it stays and is left out of the plan.
    if (!landing) landing = pullPartialStep(ok, t, cx, cy);
    if (!landing) continue;
    reserved.insert(key(landing->x, landing->y));
    moves.push_back({t, landing->x, landing->y});
  }
  return moves;
}

// Farthest first, so that those in front make room. With the caster at (0, 0), targets at (2, 0)
// and (3, 0) and 2 tiles of push on open ground, the far one goes to (5, 0), and the near one
// passes the vacated (3, 0) to reach (4, 0).
std::vector<Move> planPush(const Stand& stand, int64_t cx, int64_t cy, int64_t pushTiles, std::vector<Target> targets) {
  std::stable_sort(targets.begin(), targets.end(),
                   [](const Target& a, const Target& b) { return a.distance2 > b.distance2; });
  std::unordered_set<uint64_t> reserved, vacated;
  const Stand ok = [&](const Target& t, int64_t x, int64_t y) {
    // Reserved tiles are tested before vacated ones, since a tile one target left may already be
    // promised to another.
    if ((x == cx && y == cy) || reserved.count(key(x, y))) return false;
    return vacated.count(key(x, y)) || stand(t, x, y);
  };
  std::vector<Move> moves;
  for (const Target& t : targets) {
    const auto landing = pushLanding(ok, t, cx, cy, pushTiles);
    if (!landing || (landing->x == t.tileX && landing->y == t.tileY)) continue;
    // A tile counts as free only once its holder has a landing; a target that cannot move still
    // blocks those behind it.
    vacated.insert(key(t.tileX, t.tileY));
    reserved.insert(key(landing->x, landing->y));
    moves.push_back({t, landing->x, landing->y});
  }
  return moves;
}

// The hostile monsters and players in the spell's reach with a clear line
// from the caster (a pull leaves those already beside the caster).
std::vector<Target> targetsInReach(HeadlessDungeonState& w, CombatAuthorityPortsBase& ports,
                                   const HeadlessActor& caster, int64_t spellId, int64_t radiusTiles, bool push) {
  const double R = double(radiusTiles * kTileSize);
  const int64_t cx = caster.tileX(), cy = caster.tileY(), floorId = caster.floorId;
  const bool slam = spellId == spell_ids::kGroundSlam;
  auto inArea = [&](double x, double y) {
    return SpellAuthority::inSpellAreaRadius(slam, x - caster.worldX, y - caster.worldY, R);
  };
  std::vector<Target> targets;
  for (const HeadlessMonsterSnapshot* m : w.monstersOnFloor(floorId)) {
    // Idle monsters are passed over by the pull and push spells, while Ground Slam takes them too.
    if (!m->alive || (m->ai == MonsterAiType::idle && !slam)) continue;
    if (!push && cheb(m->tileX(), m->tileY(), cx, cy) <= 1) continue;
    if (!inArea(m->worldX, m->worldY)) continue;
    if (!SpellAuthority::hostileSpellLineClear(ports, floorId, cx, cy, m->tileX(), m->tileY())) continue;
    // Another player's summon moves only where the caster may harm it.
    if (m->isOwnedSummon() && !w.actorVsOwnedSummonAllowed(caster.id, m->disposition.ownerActorId)) continue;
    const double dx = m->worldX - caster.worldX, dy = m->worldY - caster.worldY;
    targets.push_back({dx * dx + dy * dy, m->tileX(), m->tileY(), m->entityId, std::nullopt});
  }
  for (const auto& [id, a] : w.actors) {
    // The caster, the dead and players on other floors are left out before hostility is asked.
    if (id == caster.id || a.hp < 1 || a.floorId != floorId) continue;
    if (!w.actorVsActorHostileAllowed(caster.id, caster.pvpEnabled, id)) continue;
    if (!push && cheb(a.tileX(), a.tileY(), cx, cy) <= 1) continue;
    if (!inArea(a.worldX, a.worldY)) continue;
    if (!SpellAuthority::hostileSpellLineClear(ports, floorId, cx, cy, a.tileX(), a.tileY())) continue;
    const double dx = a.worldX - caster.worldX, dy = a.worldY - caster.worldY;
    targets.push_back({dx * dx + dy * dy, a.tileX(), a.tileY(), std::nullopt, id});
  }
  return targets;
}

// A monster moved by a knockback may neither land on a ward glyph nor be
// carried from one side of a ring to the other in one jump.
bool wardRefusesMove(const HeadlessDungeonState& w, int64_t floorId, const Target& t, int64_t x, int64_t y) {
  if (!w.wardsMayBlockOn(floorId)) return false;
  return WardGlyphs::blocksMonsterJump(*w.wardRings, floorId, t.tileX, t.tileY, x, y);
}

// What a moved target suffers besides the move: the push's stun or slow
// from the caster's tree, the pull's from its spell row; none without time.
std::optional<SpellCrowdControl> knockbackControl(int64_t spellId, const SpellBalanceEntry* e,
                                                  const HeadlessActor& caster) {
  std::optional<SpellCrowdControl> cc;
  if (spellId == spell_ids::kEnemyPush) {
    cc = SkillSpellMods::enemyPushCrowdControl(caster);
  } else if (spellId == spell_ids::kEnemyPull && e && e->ccKind && !e->ccKind->empty()) {
    // The control's own time is used if above 0, else the row's buff time: 0 and 4 give 4 seconds.
    // The slow factor is kept only for a slow.
    const double s = e->ccDurationSeconds > 0 ? e->ccDurationSeconds : e->buffDurationSeconds;
    cc = SpellCrowdControl{*e->ccKind, s, *e->ccKind == "slow" ? e->ccSlowFactor : 0.0};
  }
  if (cc && !(cc->seconds > 0)) cc.reset();
  return cc;
}

// A player moved to its landing tile, with its stun or slow. True when the
// move touched an open-world player of the caster's (the fight status).
bool moveActor(HeadlessDungeonState& w, const HeadlessActor& caster, const Move& mv,
               const std::optional<SpellCrowdControl>& cc, const std::string& element, int64_t spellId,
               SimEvents& out) {
  HeadlessActor* a = w.actorState(*mv.target.actorId);
  if (!a) return false;
  // The start tile must be read before the position is overwritten; the event's origin, direction
  // and speed all depend on it.
  const int64_t fx = a->tileX(), fy = a->tileY();
  a->worldX = double(mv.x * kTileSize);
  a->worldY = double(mv.y * kTileSize);
  // Comes after the new position is set, so that the occupancy is matched to the landing tile.
  w.reconcileActorOccupancy(a->id, ActorOccupancySync::pull);
  ActorPulledEvent p;
  p.actorId = a->id;
  p.floorId = caster.floorId;
  p.fromX = fx;
  p.fromY = fy;
  p.toX = mv.x;
  p.toY = mv.y;
  p.dirX = sign(mv.x - fx);
  p.dirY = sign(mv.y - fy);
  // Pixels per second that cover the distance in the stagger time: 70 pixels in 0.35 seconds give
  // 200.
  p.speed = euclid(fx, fy, mv.x, mv.y) * kTileSize / kStaggerSeconds;
  out.push_back(makeEvent(std::move(p)));
  if (cc && cc->kind == "stun") {
    w.applyIncomingStunToActor(a->id, cc->seconds, false, true);
  } else if (cc && cc->kind == "slow") {
    a->applySlow(cc->seconds, cc->slowFactor);
    // The slow is reported through a damage event that carries the hp as it stands and sets no
    // damage amount.
    ActorDamagedEvent s;
    s.actorId = a->id;
    s.hp = a->hp;
    s.maxHp = a->maxHp;
    s.sourceActorId = caster.id;
    s.element = element;
    s.statusKind = "slow";
    s.statusSeconds = s.slowSeconds = cc->seconds;
    s.slowFactor = cc->slowFactor;
    s.spellId = spellId;
    out.push_back(makeEvent(std::move(s)));
  }
  return w.isOpenWorldPlayerPair(caster.id, a->id);
}

// A monster slid to its landing tile, staggered, with its stun or slow.
void moveMonster(HeadlessDungeonState& w, const Move& mv, const std::optional<SpellCrowdControl>& cc,
                 const std::string& element, int64_t spellId, SimEvents& out) {
  HeadlessMonsterSnapshot* m = w.monster(*mv.target.entityId);
  if (!m) return;
  const double fromX = m->worldX, fromY = m->worldY;
  m->worldX = double(mv.x * kTileSize);
  m->worldY = double(mv.y * kTileSize);
  w.reconcileMonsterOccupancy(m->entityId);
  // Stun reduction shortens the stagger: 40 percent leaves 0.35 * 0.6 = 0.21 seconds. At 100
  // percent nothing is left and the block below is skipped, though the monster is still moved.
  const double stagger = kStaggerSeconds * (1 - std::clamp(m->resistances.stunReductionPercent, 0.0, 100.0) / 100);
  if (stagger > 0) {
    // The longer time is kept, so a stagger never cuts short a stun that is already running.
    m->stunRemainingSeconds = std::max(m->stunRemainingSeconds, stagger);
    m->confusionLocked = false;
    m->clearChaseStepQueue();
  }
  EntitySnapshotEvent snap;
  // Filled after the move and the stagger, so the base holds the new state. The slide's own fields
  // are set afterwards so that they stand over it.
  fillMonsterSnapshotBase(snap, *m);
  snap.fromX = fromX;
  snap.fromY = fromY;
  snap.dirX = (m->worldX > fromX) - (m->worldX < fromX);
  snap.dirY = (m->worldY > fromY) - (m->worldY < fromY);
  // Uses the full stagger time even if the monster's own stagger was reduced, so the slide looks
  // the same for resistant ones.
  snap.speed = std::hypot(m->worldX - fromX, m->worldY - fromY) / kStaggerSeconds;
  snap.moving = true;
  snap.forceLongSlide = true;
  snap.motionSequence = 0;
  out.push_back(makeEvent(std::move(snap)));
  // The monster's new status, as its hits report one.
  auto status = [&](const char* kind, double seconds) {
    EntityDamagedEvent s;
    s.entityId = m->entityId;
    s.element = element;
    s.statusKind = kind;
    s.statusSeconds = seconds;
    s.spellId = spellId;
    return s;
  };
  if (cc && cc->kind == "stun") {
    // The event is sent only if some stun was left after the monster's resistance, and it reports
    // the whole time now remaining, which may come from the longer stagger.
    const double left = m->applyIncomingStun(cc->seconds);
    if (left > 0) out.push_back(makeEvent(status("stun", m->stunRemainingSeconds)));
  } else if (cc && cc->kind == "slow") {
    m->applySlow(cc->seconds, cc->slowFactor);
    EntityDamagedEvent s = status("slow", cc->seconds);
    s.slowSeconds = cc->seconds;
    s.slowFactor = cc->slowFactor;
    out.push_back(makeEvent(std::move(s)));
  }
}

}  // namespace knockback_detail

// Gathers, plans and then moves, in that order. Without a world there is nothing to move and no
// event. The caller picks the direction: true pushes away from the caster, false pulls towards it.
SimEvents knockback(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, HeadlessActor& caster, bool push) {
  using namespace knockback_detail;
  HeadlessDungeonState* w = ports.worldState();
  if (!w) return {};
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(intent.spellId);
  const auto loadout = caster.skills();
  // The radius serves twice: as the reach in which targets are gathered and, for a push, as the
  // largest number of tiles moved. Without a row the base is 4 before the tree's changes.
  const int64_t r = SkillSpellMods::areaRadiusTiles(intent.spellId, e ? e->areaRadius : 4, loadout.get());
  const int64_t cx = caster.tileX(), cy = caster.tileY(), floorId = caster.floorId;
  std::vector<Target> targets = targetsInReach(*w, ports, caster, intent.spellId, r, push);
  // The moving target is named as an exception, so it does not stand in its own way. The ward test
  // applies to monsters alone.
  const Stand stand = [&](const Target& t, int64_t x, int64_t y) {
    HeadlessDungeonState::WalkExceptions except;
    if (t.entityId) {
      if (wardRefusesMove(*w, floorId, t, x, y)) return false;
      except.monsterId = t.entityId;
    } else {
      except.actorId = t.actorId;
    }
    return w->canWalkTile(floorId, x, y, except);
  };
  // The whole plan is made before the first move, because the landing test reads the world. Moving
  // in between would count changes twice, once in the world and once in the planner's own lists.
  const std::vector<Move> plan = push ? planPush(stand, cx, cy, r, targets) : planPull(stand, cx, cy, targets);
  const std::optional<SpellCrowdControl> cc = knockbackControl(intent.spellId, e, caster);
  const std::string element = SpellAuthority::authoritativeElement(intent);
  SimEvents out;
  bool knockedPlayer = false;
  // Carried out in the planned order, so in a push the farther target has left its tile before a
  // nearer one is set on it.
  for (const Move& mv : plan) {
    if (mv.target.actorId) {
      if (moveActor(*w, caster, mv, cc, element, intent.spellId, out)) knockedPlayer = true;
    } else {
      moveMonster(*w, mv, cc, element, intent.spellId, out);
    }
  }
  // Armed once after all moves, however many players were hit, so one cast sends at most one fight
  // status event.
  if (knockedPlayer) {
    const FightStatusReport r = caster.armFightStatus();
    FightStatusEvent f;
    f.actorId = r.actorId;
    f.remainingSeconds = r.remainingSeconds;
    out.push_back(makeEvent(std::move(f)));
  }
  return out;
}

}  // namespace vorthune::spell_placed
