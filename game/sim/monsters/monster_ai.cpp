/*
 * Picks the next tiles for a monster that chases, flees, keeps its distance or roams on a tile
 * grid. Chasing starts from a path plan made elsewhere: buildChaseStepPrefix takes its first step
 * from resolveChaseStep, which weighs the plan against the open tiles around the target, and then
 * adds up to two more. Greedy picks look at neighbour tiles only, and the costlier searches run
 * when those fail, drawing on a shared expansion budget. SlotStepMemo lets a repeated slot pick
 * give its earlier answer while still charging that budget. The functions return tiles and move
 * nothing themselves.
 */
#include "sim/monsters/monster_ai.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/rng.h"
#include "core/small_sort.h"

namespace vorthune::monster_ai {

namespace monster_ai_detail {
// Table order matters: the pickers replace a choice only for a better one, so among equal tiles
// the earlier entry wins. Reordering these changes how monsters move.
constexpr TileXY kOrthogonal[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
constexpr TileXY kDiagonal[4] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
constexpr TileXY kDirect[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
constexpr int64_t kFleeDiscoverCap = 48;

// Forced inline: in a unity batch the inliner left it a call, which went
// through the stack into a vector add and back (a store-forwarding stall
// on every neighbour tile a chase, slot or flee pick looks at).
__attribute__((always_inline)) inline TileXY add(TileXY a, TileXY d) { return {a.x + d.x, a.y + d.y}; }

// Picks the neighbour farthest from h by Chebyshev distance and refuses tiles nearer than the
// present one. With increaseOnly a tile must gain distance: from (5,5) with h at (5,7) the
// distance is 2, so (5,4) at 3 passes and the sidestep (4,5), still at 2, does not.
std::optional<TileXY> fleeFromDeltas(const TileXY* table, int n, TileQuery walkable, TileXY m, TileXY h,
                                     const TileQuery* shot, bool increaseOnly, bool requireShotLos) {
  const int64_t e = cheb(m, h);
  int64_t best = increaseOnly ? e : -1;
  std::optional<TileXY> pick;
  for (int i = 0; i < n; ++i) {
    const TileXY c = add(m, table[i]);
    if (!walkable(c.x, c.y)) continue;
    if (requireShotLos && shot && !(*shot)(c.x, c.y)) continue;
    const int64_t d = cheb(c, h);
    if (d < e || (increaseOnly && d <= e)) continue;
    if (d > best) {
      best = d;
      pick = c;
    }
  }
  return pick;
}

std::optional<TileXY> greedyFlee(TileQuery walkable, TileXY m, TileXY h, const TileQuery* shot, bool increaseOnly,
                                 bool requireShotLos) {
  if (auto s = fleeFromDeltas(kOrthogonal, 4, walkable, m, h, shot, increaseOnly, requireShotLos)) return s;
  return fleeFromDeltas(kDiagonal, 4, walkable, m, h, shot, increaseOnly, requireShotLos);
}

// Breadth-first search over orthogonal steps that finds a way out when no neighbour gains distance
// at once, such as around a corner. It returns only the first step towards the best tile
// discovered, and it may first lead along tiles that gain nothing.
std::optional<TileXY> fleeSearch(TileQuery walkable, TileXY m, TileXY h, const TileQuery* shot, bool requireShotLos,
                                 PathFrameBudget* budget) {
  struct Found {
    TileXY tile;
    int parent;
    int depth;
  };
  // The discovered list never exceeds the cap plus one expansion's four.
  Found list[kFleeDiscoverCap + 8];
  int size = 0;
  list[size++] = {m, -1, 0};
  const int64_t e = cheb(m, h), em = manhattan(m, h);
  int best = -1;
  int64_t bestCheb = 0, bestMan = 0;
  int bestDepth = 0;
  for (int next = 0; next < size; ++next) {
    // Both limits are tested before an expansion, which costs one unit of budget. An expansion can
    // start with 48 tiles listed and add four, so the list ends at 52 at most. Stopping early
    // still uses the best tile found so far.
    if ((budget && budget->remaining < 1) || size > kFleeDiscoverCap) break;
    if (budget) budget->remaining -= 1;
    const Found cur = list[next];
    for (const TileXY& d : kOrthogonal) {
      const TileXY n = add(cur.tile, d);
      if (n == h) continue;
      bool seen = false;
      for (int k = 0; k < size && !seen; ++k) seen = list[k].tile == n;
      if (seen || !walkable(n.x, n.y)) continue;
      if (requireShotLos && shot && !(*shot)(n.x, n.y)) continue;
      list[size] = {n, next, cur.depth + 1};
      const int64_t c = cheb(n, h), mn = manhattan(n, h);
      // A goal must beat the starting tile: farther by Chebyshev distance, or equally far with a
      // larger Manhattan distance. The start itself is never a candidate, so best stays -1 when
      // nothing improves.
      if (c > e || (c == e && mn > em)) {
        const bool better = best < 0 || c > bestCheb || (c == bestCheb && mn > bestMan) ||
                            (c == bestCheb && mn == bestMan && cur.depth + 1 < bestDepth);
        if (better) {
          best = size;
          bestCheb = c;
          bestMan = mn;
          bestDepth = cur.depth + 1;
        }
      }
      ++size;
    }
  }
  if (best < 0) return std::nullopt;
  // Walks back to the entry whose parent is index 0, the monster's own tile; that entry is the
  // first step.
  int at = best;
  while (list[at].parent > 0) at = list[at].parent;
  return list[at].tile;
}
}  // namespace monster_ai_detail

using namespace monster_ai_detail;

bool inMeleeReach(double x1, double x2, double y1, double y2) {
  // std::max drops a NaN in its second argument, so without this test a NaN y would be ignored and
  // x alone would decide.
  if (std::isnan(x1) || std::isnan(x2) || std::isnan(y1) || std::isnan(y2)) return false;
  return std::max(std::fabs(x1 - x2), std::fabs(y1 - y2)) / 16 <= 1;
}

// Looks at all eight neighbours and takes one only if it lowers the Chebyshev distance, or keeps
// it and lowers the Manhattan distance. From (0,0) to (3,1), (1,0) and (1,1) both leave Chebyshev
// 2, and (1,1) wins with Manhattan 2 against 3.
std::optional<TileXY> pickDirectChaseStep(TileQuery walkable, TileXY m, TileXY t) {
  if (inGridMelee(m, t)) return std::nullopt;
  int64_t bestC = cheb(m, t), bestM = manhattan(m, t);
  std::optional<TileXY> pick;
  for (const TileXY& d : kDirect) {
    const TileXY n = add(m, d);
    if (!walkable(n.x, n.y)) continue;
    const int64_t c = cheb(n, t), mn = manhattan(n, t);
    if (c < bestC || (c == bestC && mn < bestM)) {
      bestC = c;
      bestM = mn;
      pick = n;
    }
  }
  return pick;
}

// Prefers an orthogonal step that shortens the way along the longer axis, and tries diagonals only
// when there is none. From (0,0) to (3,1) it takes (1,0); if that is blocked, (0,1) is refused
// because 3 tiles of x remain, and the diagonal (1,1) is taken.
std::optional<TileXY> pickChaseStep(TileQuery walkable, TileXY m, TileXY t) {
  if (m == t) return std::nullopt;
  const int64_t c = manhattan(m, t), d = cheb(m, t);
  const int64_t ax = std::llabs(t.x - m.x), ay = std::llabs(t.y - m.y);
  const bool majorX = ax >= ay;
  std::optional<TileXY> pick;
  int64_t pickCheb = 0;
  bool pickMajor = false;
  for (const TileXY& off : kOrthogonal) {
    const TileXY n = add(m, off);
    if (!walkable(n.x, n.y) || manhattan(n, t) >= c) continue;
    const bool shortensMajor = majorX ? std::llabs(t.x - n.x) < ax : std::llabs(t.y - n.y) < ay;
    const int64_t nc = cheb(n, t);
    if (!(nc < d || shortensMajor)) continue;
    if (!pick || nc < pickCheb || (nc == pickCheb && shortensMajor && !pickMajor)) {
      pick = n;
      pickCheb = nc;
      pickMajor = shortensMajor;
    }
  }
  if (pick) return pick;
  int64_t pickMan = 0;
  for (const TileXY& off : kDiagonal) {
    const TileXY n = add(m, off);
    if (!walkable(n.x, n.y)) continue;
    const int64_t nm = manhattan(n, t);
    if (nm >= c) continue;
    const int64_t nc = cheb(n, t);
    if (!pick || nm < pickMan || (nm == pickMan && nc < pickCheb)) {
      pick = n;
      pickMan = nm;
      pickCheb = nc;
    }
  }
  return pick;
}

namespace monster_ai_detail {

// What the searches a memo holds take from `budget` now (its remaining as
// they would leave it), and the answer; none when it cannot be told.
std::optional<std::pair<int64_t, std::optional<TileXY>>> replaySlotSearches(const SlotStepMemo& memo, int64_t budget) {
  for (int i = 0; i < memo.count; ++i) {
    const SlotStepMemo::Search& s = memo.searches[i];
    if (budget > s.before) return std::nullopt;  // budgets only shrink in a planning
    if (s.spent == 0) {
      // Refused before it expanded (off the floor, an unwalkable goal, no
      // budget or no expansions allowed): refused again the same.
      if (s.status == PathStatus::found) return std::nullopt;
      continue;
    }
    // With 5 left and a recorded cost of 8, the search would use up all 5 and find nothing, so the
    // searches after it are replayed with 0.
    if (s.status == PathStatus::aborted || budget < s.spent) {
      // It runs as before until the budget or its cap stops it.
      budget -= std::min(budget, s.spent);
      continue;
    }
    if (s.status == PathStatus::found) {
      if (!memo.step) return std::nullopt;  // found no step: the pick went on
      return std::pair{budget - s.spent, memo.step};
    }
    // Its list ran empty: with one expansion more than it took, or with
    // the budget it had, it does again; with exactly what it took it may
    // stop on a stale entry, which only a fresh search tells.
    if (budget == s.spent && s.before != s.spent) return std::nullopt;
    budget -= s.spent;
  }
  return std::pair{budget, std::optional<TileXY>{}};
}

}  // namespace monster_ai_detail

std::optional<TileXY> pickMeleeSlotStep(TileQuery walkable, int64_t maxExpansions, TileXY m, PathFrameBudget* budget,
                                        TileXY t, SlotStepMemo* memo) {
  // The tile query is not compared, so a memo may be reused only while the walkable tiles stay the
  // same. The budget is matched by address; its remaining amount is handled by the replay.
  if (memo && memo->known && memo->m == m && memo->t == t && memo->maxExpansions == maxExpansions &&
      memo->budget == budget) {
    // If no search ran, the answer came from greedy picks or an early exit and cost nothing, so it
    // can be returned without touching the budget.
    if (!memo->searched || !budget) return memo->step;
    if (auto again = replaySlotSearches(*memo, budget->remaining)) {
      budget->remaining = again->first;
      return again->second;
    }
  }
  // Stored before the early exits below, so that an answer of no step is remembered as well.
  if (memo) *memo = SlotStepMemo{true, m, t, maxExpansions, budget, false, std::nullopt, {}, 0};
  if (inGridMelee(m, t)) return std::nullopt;
  // The open tiles around the target, nearest the monster first (by its
  // distances, each taken once).
  struct Slot {
    TileXY at;
    int64_t byCheb, byManhattan;
  };
  Slot open[8];
  int n = 0;
  auto take = [&](const TileXY& d) {
    const TileXY s = add(t, d);
    if (walkable(s.x, s.y)) open[n++] = {s, cheb(m, s), manhattan(m, s)};
  };
  // Orthogonal slots go in first, so a stable sort leaves them ahead of diagonal ones at equal
  // distances.
  for (const TileXY& d : kOrthogonal) take(d);
  for (const TileXY& d : kDiagonal) take(d);
  if (n == 0) return std::nullopt;
  stableSortSmall(open, open + n, [](const Slot& a, const Slot& b) {
    return a.byCheb != b.byCheb ? a.byCheb < b.byCheb : a.byManhattan < b.byManhattan;
  });
  TileXY slots[8];
  for (int i = 0; i < n; ++i) slots[i] = open[i].at;
  // A greedy step towards any open slot is tried before the first search, so the budget is spent
  // only when none of the slots can be approached directly.
  for (int i = 0; i < n; ++i) {
    if (auto s = pickChaseStep(walkable, m, slots[i])) {
      if (memo) memo->step = s;
      return s;
    }
  }
  int64_t minX = std::min(m.x, t.x), maxX = std::max(m.x, t.x), minY = std::min(m.y, t.y), maxY = std::max(m.y, t.y);
  for (int i = 0; i < n; ++i) {
    minX = std::min(minX, slots[i].x);
    maxX = std::max(maxX, slots[i].x);
    minY = std::min(minY, slots[i].y);
    maxY = std::max(maxY, slots[i].y);
  }
  // The box covers monster, target and open slots plus 6 tiles on each side. For a monster at
  // (10,10) and a target at (14,10) with all slots open, it spans x 4 to 21 and y 3 to 17.
  minX -= 6, minY -= 6, maxX += 6, maxY += 6;
  auto inBox = [&](int64_t x, int64_t y) { return x >= minX && x <= maxX && y >= minY && y <= maxY; };
  PathSearchLimits limits;
  limits.maxExpansions = maxExpansions;
  if (memo) memo->searched = true;
  for (int i = 0; i < n; ++i) {
    const int64_t before = budget ? budget->remaining : 0;
    PathResult r = findPathResult(walkable, inBox, 2, 3, budget, m, slots[i], limits);
    // The cost is taken as the drop in the budget and kept with the amount before it;
    // replaySlotSearches needs both to tell whether the search would end the same way again.
    if (memo) memo->searches[memo->count++] = {r.status, before, budget ? before - budget->remaining : 0};
    if (r.status == PathStatus::found && !r.path.empty()) {
      if (memo) memo->step = r.path.front();
      return r.path.front();
    }
  }
  return std::nullopt;
}

namespace monster_ai_detail {
std::optional<TileXY> greedyThenSlot(TileQuery walkable, int64_t cap, TileXY m, PathFrameBudget* budget, TileXY t,
                                     SlotStepMemo* memo) {
  if (auto s = pickChaseStep(walkable, m, t)) return s;
  return pickMeleeSlotStep(walkable, cap, m, budget, t, memo);
}
}  // namespace monster_ai_detail

std::optional<TileXY> resolveChaseStep(TileQuery walkable, int64_t cap, TileXY m, PathFrameBudget* budget,
                                       const PathResult& plan, TileXY t, SlotStepMemo* memo) {
  if (inGridMelee(m, t)) return std::nullopt;
  if (plan.status == PathStatus::found || plan.status == PathStatus::aborted) {
    // The slot pick goes ahead of the plan's own first tile, so the plan's tile is used only when
    // no slot gives a step.
    if (auto s = pickMeleeSlotStep(walkable, cap, m, budget, t, memo)) return s;
  }
  switch (plan.status) {
    case PathStatus::found:
      if (plan.path.empty()) return std::nullopt;
      // The tile is tested again because the plan may have been made with other tiles blocked; if
      // it is closed now, the greedy pick takes over.
      if (walkable(plan.path.front().x, plan.path.front().y)) return plan.path.front();
      return greedyThenSlot(walkable, cap, m, budget, t, memo);
    case PathStatus::aborted: return greedyThenSlot(walkable, cap, m, budget, t, memo);
    case PathStatus::unreachable: {
      std::optional<TileXY> s = pickChaseStep(walkable, m, t);
      // Without a path, an orthogonal step counts only within 2 tiles of the target. Farther off
      // only a diagonal passes: at distance 5 a step from (0,0) to (1,0) is refused and one to
      // (1,1) is allowed.
      if (s && (cheb(m, t) <= 2 || (s->x != m.x && s->y != m.y))) return s;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

ChaseStepPrefix buildChaseStepPrefix(TileQuery walkable, bool lineClear, TileXY m, const PathResult& plan, TileXY t,
                                     int64_t cap, PathFrameBudget* budget, SlotStepMemo* memo) {
  ChaseStepPrefix out;
  if (inGridMelee(m, t)) return out;
  std::optional<TileXY> first = resolveChaseStep(walkable, cap, m, budget, plan, t, memo);
  if (!first) return out;
  out.push(*first);
  TileXY current = *first;
  if (!lineClear) {
    if (plan.status != PathStatus::found || plan.path.empty()) return out;
    // The first step may come from the slot pick and not from the plan. If it is the plan's first
    // tile, copying starts at the second so that the tile is not pushed twice.
    size_t i = plan.path.front() == *first ? 1 : 0;
    for (; i < plan.path.size() && out.count < 3; ++i) {
      const TileXY n = plan.path[i];
      // Stops where the plan no longer touches the last tile taken, is blocked, or comes next to
      // the target. So the copied part ends at distance 2 or more, while the clear-line loop below
      // may step up to the target.
      if (cheb(n, current) != 1 || !walkable(n.x, n.y) || cheb(n, t) < 2) break;
      out.push(n);
      current = n;
    }
    return out;
  }
  while (out.count < 3 && cheb(current, t) >= 2) {
    std::optional<TileXY> s = pickDirectChaseStep(walkable, current, t);
    if (!s) s = pickChaseStep(walkable, current, t);
    // This asks from the tile reached so far, so it overwrites what the memo held for the
    // monster's own tile.
    if (!s) s = pickMeleeSlotStep(walkable, cap, current, budget, t, memo);
    if (!s || cheb(*s, current) != 1) break;
    out.push(*s);
    current = *s;
  }
  return out;
}

// Works down from the strictest wish to the loosest: gain distance and keep the shot, gain
// distance alone, then merely not come nearer, again with the shot first. Each search follows its
// greedy pick because only the search costs budget. On the same tile as h there is no step.
std::optional<TileXY> pickFleeStep(TileQuery walkable, TileXY m, TileXY h, const TileQuery* shot,
                                   PathFrameBudget* budget) {
  if (cheb(m, h) == 0) return std::nullopt;
  if (shot) {
    if (auto s = greedyFlee(walkable, m, h, shot, true, true)) return s;
    if (auto s = fleeSearch(walkable, m, h, shot, true, budget)) return s;
  }
  if (auto s = greedyFlee(walkable, m, h, shot, true, false)) return s;
  if (auto s = fleeSearch(walkable, m, h, shot, false, budget)) return s;
  if (shot) {
    if (auto s = greedyFlee(walkable, m, h, shot, false, true)) return s;
  }
  return greedyFlee(walkable, m, h, shot, false, false);
}

// The default of 4 is capped by the range: a range of 6 keeps 4 tiles, a range of 3 keeps 3.
int64_t kiteDistanceTiles(int64_t range, std::optional<int64_t> kite) {
  if (range < 2) return range;
  return std::clamp<int64_t>(kite.value_or(4), 1, range);
}

// With range 6, no kite value and a clear line, a ranged monster flees at distance 3, holds at 4
// and chases at 5. With the line blocked it does not hold: it flees at distance 1 and chases from
// 2 on, to regain the shot.
MonsterMoveIntent intent(int64_t range, int64_t dist, std::optional<int64_t> kite, bool lineClear) {
  if (range > 1) {
    if (lineClear) {
      const int64_t k = kiteDistanceTiles(range, kite);
      if (dist < k) return MonsterMoveIntent::flee;
      if (dist == k) return MonsterMoveIntent::hold;
      return MonsterMoveIntent::chase;
    }
    return dist < 2 ? MonsterMoveIntent::flee : MonsterMoveIntent::chase;
  }
  return dist <= range ? MonsterMoveIntent::hold : MonsterMoveIntent::chase;
}

std::optional<TileXY> pickRoamStep(TileQuery walkable, TileXY home, int64_t maxRoam, TileXY m, Rng& rng) {
  TileXY c[4];
  int n = 0;
  for (const TileXY& d : kOrthogonal) {
    const TileXY s = add(m, d);
    // The step must end within maxRoam of home, so a monster more than one tile outside that area
    // gets no step here.
    if (cheb(s, home) <= maxRoam && walkable(s.x, s.y)) c[n++] = s;
  }
  if (n == 0) return std::nullopt;
  // The random number is drawn only when there is a tile to choose, so a boxed-in monster does not
  // advance the generator.
  return c[rng.nextInt(n)];
}

}  // namespace vorthune::monster_ai
