/*
 * Checks findPathResult on small bounded grids, partly against hand-written routes and partly
 * against a simple second search. Tests build a Grid, block tiles and call search, which turns the
 * grid into the two callbacks the real search takes. The random-map test feeds the same grid,
 * costs and limits to reference as well, then compares status, route and leftover budget. A budget
 * is changed by the search it is passed to, so two searches under comparison need a copy each.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/rng.h"
#include "sim/path_search.h"

using namespace vorthune;

namespace {

using Path = std::vector<TileXY>;

// Tiles are stored row by row: on an 8-wide grid, (2,1) is index 1 * 8 + 2 = 10. A tile outside
// the grid counts as not open, so open() takes any coordinates.
struct Grid {
  int64_t w, h;
  std::vector<char> blocked;
  Grid(int64_t w, int64_t h) : w(w), h(h), blocked(static_cast<size_t>(w * h), 0) {}
  bool in(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  bool open(int64_t x, int64_t y) const { return in(x, y) && !blocked[static_cast<size_t>(y * w + x)]; }
  // Unlike open(), this does no bounds check, so the caller must pass a tile inside the grid.
  void block(int64_t x, int64_t y) { blocked[static_cast<size_t>(y * w + x)] = 1; }
};

// By default a straight step costs 2, a diagonal costs 3, and no budget applies.
PathResult search(const Grid& g, TileXY from, TileXY to, int64_t s = 2, int64_t d = 3, PathFrameBudget* budget = nullptr,
                  PathSearchLimits limits = {}) {
  return findPathResult([&](int64_t x, int64_t y) { return g.open(x, y); },
                        [&](int64_t x, int64_t y) { return g.in(x, y); }, s, d, budget, from, to, limits);
}

// A plain transcription of the search with a linear scan for the open set:
// it pops the same entry a heap does because the entry order is total.
PathResult reference(const Grid& g, TileXY start, TileXY goal, int64_t s, int64_t d, PathFrameBudget* budget,
                     int64_t limit, int64_t maxExpansions) {
  // Cost to the goal with nothing in the way. When a diagonal costs at least two straight steps,
  // only straight steps count; otherwise the shorter axis is covered diagonally. From (0,0) to
  // (3,1) at 2/3 that is 3 * 1 + 2 * 2 = 7.
  auto heur = [&](int64_t x, int64_t y) {
    int64_t ax = std::abs(x - goal.x), ay = std::abs(y - goal.y);
    if (d >= 2 * s) return s * (ax + ay);
    return d * std::min(ax, ay) + s * (std::max(ax, ay) - std::min(ax, ay));
  };
  // The id names the newest open entry for the tile; an entry with another id has been superseded.
  struct Node {
    int64_t g, h, seq;
    TileXY parent;
    int id;
  };
  struct Entry {
    int64_t f, h, seq, x, y;
    int id;
  };
  // These refusals come before the budget test, so they give unreachable even with an empty budget
  // and spend nothing.
  if (!g.in(goal.x, goal.y) || !g.in(start.x, start.y) || !g.open(goal.x, goal.y)) return PathResult::unreachable();
  if (start == goal) return PathResult::unreachable();
  if (budget && budget->remaining < 1) return PathResult::aborted();
  std::map<std::pair<int64_t, int64_t>, Node> nodes;
  std::map<std::pair<int64_t, int64_t>, bool> closed;
  std::vector<Entry> open;
  int ids = 0;
  nodes[{start.x, start.y}] = {0, heur(start.x, start.y), 0, start, ids};
  open.push_back({heur(start.x, start.y), heur(start.x, start.y), 0, start.x, start.y, ids++});
  int64_t counter = 1, expansions = 0;
  const int dxs[8] = {-1, 0, 1, -1, 1, -1, 0, 1}, dys[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
  while (!open.empty()) {
    // Tested before every pop, so a search that runs out just short of the goal is aborted, not
    // unreachable.
    if ((budget && budget->remaining < 1) || expansions >= maxExpansions) return PathResult::aborted();
    size_t best = 0;
    for (size_t i = 1; i < open.size(); ++i) {
      const Entry &a = open[i], &b = open[best];
      // No two entries tie: a tile's h is fixed and it is pushed again only with a lower g, so its
      // entries differ in f.
      if (std::tie(a.f, a.h, a.seq, a.x, a.y) < std::tie(b.f, b.h, b.seq, b.x, b.y)) best = i;
    }
    Entry e = open[best];
    open.erase(open.begin() + static_cast<long>(best));
    Node cur = nodes[{e.x, e.y}];
    // Superseded entries are dropped before the budget is charged, so they cost neither budget nor
    // an expansion.
    if (cur.id != e.id || closed[{e.x, e.y}]) continue;
    if (budget) budget->remaining--;
    if (e.x == goal.x && e.y == goal.y) {
      PathResult r{PathStatus::found, {}};
      TileXY t{e.x, e.y};
      // Parents lead from the goal back to the start, hence the insertion at the front. The start
      // itself is left out of the route.
      while (!(t == start)) {
        r.path.insert(r.path.begin(), t);
        t = nodes[{t.x, t.y}].parent;
      }
      return r;
    }
    closed[{e.x, e.y}] = true;
    for (int k = 0; k < 8; ++k) {
      int64_t nx = e.x + dxs[k], ny = e.y + dys[k];
      if (!g.in(nx, ny) || !g.open(nx, ny) || closed[{nx, ny}]) continue;
      int64_t ng = cur.g + ((dxs[k] && dys[k]) ? d : s);
      // The limit is exclusive: a tile reached at exactly the limit is not entered.
      if (ng >= limit) continue;
      auto it = nodes.find({nx, ny});
      // On equal cost the first parent found stays, which is part of what settles ties between
      // routes.
      if (it != nodes.end() && it->second.g <= ng) continue;
      // A tile reached again more cheaply keeps its first sequence number, so its rank in ties
      // stays that of its discovery.
      int64_t seq = it != nodes.end() ? it->second.seq : counter++;
      int64_t hh = heur(nx, ny);
      nodes[{nx, ny}] = {ng, hh, seq, {e.x, e.y}, ids};
      open.push_back({ng + hh, hh, seq, nx, ny, ids++});
    }
    ++expansions;
  }
  return PathResult::unreachable();
}

}  // namespace

TEST(PathSearch, WorkedRoutesOnOpenGround) {
  Grid g(10, 10);
  // After the first expansion (1,0) and (1,1) both have f = 7, but (1,1) has the lower estimate, 4
  // against 5, so the diagonal comes first.
  EXPECT_EQ(search(g, {0, 0}, {3, 1}).path, (Path{{1, 1}, {2, 1}, {3, 1}}));
  EXPECT_EQ(search(g, {5, 5}, {2, 4}).path, (Path{{4, 4}, {3, 4}, {2, 4}}));
  EXPECT_EQ(search(g, {0, 0}, {3, 1}).status, PathStatus::found);
}

// Routes where many paths cost the same: the tie-breaks (estimate, then the
// order tiles were found in) pick one, and every side must pick the same.
TEST(PathSearch, TiesPickTheSameRouteOnASmallMap) {
  const char* rows[] = {"........", "..#.....", "..#..#..", "..#..#..", ".....#..", "........"};
  Grid g(8, 6);
  for (int64_t y = 0; y < g.h; ++y)
    for (int64_t x = 0; x < g.w; ++x)
      if (rows[y][x] == '#') g.block(x, y);
  struct Case {
    TileXY from, to;
    int64_t s, d;
    Path want;
  };
  // The first route has six straight steps and three diagonals, 6 * 2 + 3 * 3 = 21. The same trip
  // at 1/1 ends through (6,4) instead of (6,5), as diagonals there cost no more than straight
  // steps.
  const Case cases[] = {
      {{0, 0}, {7, 5}, 2, 3, {{1, 0}, {2, 0}, {3, 1}, {4, 2}, {4, 3}, {4, 4}, {5, 5}, {6, 5}, {7, 5}}},
      {{0, 5}, {7, 0}, 2, 3, {{1, 4}, {2, 4}, {3, 3}, {4, 2}, {5, 1}, {6, 0}, {7, 0}}},
      {{3, 0}, {3, 5}, 2, 3, {{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}}},
      {{7, 2}, {0, 2}, 2, 3, {{6, 2}, {5, 1}, {4, 1}, {3, 1}, {2, 0}, {1, 1}, {0, 2}}},
      {{0, 0}, {7, 5}, 1, 1, {{1, 0}, {2, 0}, {3, 1}, {4, 2}, {4, 3}, {4, 4}, {5, 5}, {6, 4}, {7, 5}}},
      {{4, 1}, {6, 4}, 1, 1, {{5, 1}, {6, 2}, {6, 3}, {6, 4}}},
      {{0, 3}, {7, 3}, 1, 2, {{1, 3}, {2, 4}, {3, 4}, {4, 4}, {5, 5}, {6, 4}, {7, 3}}},
      {{1, 0}, {6, 5}, 3, 2, {{2, 0}, {3, 1}, {4, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from.x) + "," + std::to_string(c.from.y) + " to " + std::to_string(c.to.x) + "," +
                 std::to_string(c.to.y) + " costs " + std::to_string(c.s) + "/" + std::to_string(c.d));
    EXPECT_EQ(search(g, c.from, c.to, c.s, c.d).path, c.want);
  }
}

TEST(PathSearch, TrivialAndImpossibleRequests) {
  Grid g(5, 5);
  g.block(2, 2);
  g.block(0, 0);
  // A start that is already the goal reports unreachable, not found with an empty route.
  EXPECT_EQ(search(g, {1, 1}, {1, 1}).status, PathStatus::unreachable);
  EXPECT_EQ(search(g, {1, 1}, {7, 1}).status, PathStatus::unreachable);
  EXPECT_EQ(search(g, {-1, 1}, {1, 1}).status, PathStatus::unreachable);
  // A blocked goal is refused before any work: the budget is untouched.
  PathFrameBudget budget(10);
  EXPECT_EQ(search(g, {1, 1}, {2, 2}, 2, 3, &budget).status, PathStatus::unreachable);
  EXPECT_EQ(budget.remaining, 10);
  // The start's own walkability is never asked.
  EXPECT_EQ(search(g, {0, 0}, {1, 0}).path, (Path{{1, 0}}));
  // Far-out coordinates are refused rather than overflowing.
  EXPECT_EQ(findPathResult([](int64_t, int64_t) { return true; }, [](int64_t, int64_t) { return true; }, 2, 3, nullptr,
                           {INT64_MAX, 0}, {INT64_MAX - 1, 0})
                .status,
            PathStatus::unreachable);
}

TEST(PathSearch, DiagonalsCutBlockedCorners) {
  Grid g(2, 2);
  g.block(1, 0);
  g.block(0, 1);
  // Both side tiles are blocked, so the diagonal is the only way out of the start.
  EXPECT_EQ(search(g, {0, 0}, {1, 1}).path, (Path{{1, 1}}));
}

TEST(PathSearch, CostLimitInACorridor) {
  Grid g(70, 1);
  // Sixty steps at 2 cost 120, which meets the limit and is refused; 59 steps cost 118 and pass.
  EXPECT_EQ(search(g, {0, 0}, {60, 0}, 2, 3, nullptr, {120, 100000, {}}).status, PathStatus::unreachable);
  PathResult r = search(g, {0, 0}, {59, 0}, 2, 3, nullptr, {120, 100000, {}});
  EXPECT_EQ(r.status, PathStatus::found);
  EXPECT_EQ(r.path.size(), 59u);
  EXPECT_EQ(r.path.back(), (TileXY{59, 0}));
}

TEST(PathSearch, BudgetsAndExpansionCaps) {
  Grid g(30, 30);
  PathFrameBudget zero(0);
  EXPECT_EQ(search(g, {0, 0}, {5, 5}, 2, 3, &zero).status, PathStatus::aborted);
  EXPECT_EQ(search(g, {0, 0}, {5, 5}, 2, 3, nullptr, {120, 0, {}}).status, PathStatus::aborted);

  // Five expansions: a goal five steps off is the fifth pop and still counts.
  PathFrameBudget five(5);
  PathResult r = search(g, {0, 0}, {4, 0}, 1, 1, &five);
  EXPECT_EQ(r.status, PathStatus::found);
  EXPECT_EQ(five.remaining, 0);
  // The same budget object is now spent, so even an adjacent goal is aborted.
  EXPECT_EQ(search(g, {0, 0}, {1, 0}, 1, 1, &five).status, PathStatus::aborted);

  PathFrameBudget small(3);
  EXPECT_EQ(search(g, {0, 0}, {20, 20}, 2, 3, &small).status, PathStatus::aborted);
  EXPECT_EQ(small.remaining, 0);
  small.reset();
  // reset() restores the full 640, not the 3 this budget was built with.
  EXPECT_EQ(small.remaining, 640);
}

TEST(PathSearch, CornerHookIsAskedButNeverDecides) {
  Grid g(6, 6);
  int calls = 0;
  PathSearchLimits limits;
  limits.skipCornerCutAt = [&](int64_t, int64_t) {
    ++calls;
    return false;
  };
  PathResult withHook = search(g, {0, 0}, {4, 3}, 2, 3, nullptr, limits);
  // Without this count, the route comparison would also pass if the hook were ignored.
  EXPECT_GT(calls, 0);
  EXPECT_EQ(withHook.path, search(g, {0, 0}, {4, 3}).path);

  std::vector<std::pair<int64_t, int64_t>> asked;
  auto hook = [&](int64_t x, int64_t y) {
    asked.push_back({x, y});
    return false;
  };
  EXPECT_TRUE(diagonalCornersClear(1, 1, 1, 1, hook));
  EXPECT_TRUE(diagonalCornersClear(1, 1, 1, 0, hook));  // straight: not asked
  EXPECT_TRUE(diagonalCornersClear(1, 1, 1, 1, nullptr));
  // Only the diagonal call with a hook asks anything: first the tile being left, then the tile
  // being entered. The order is part of the check.
  EXPECT_EQ(asked, (std::vector<std::pair<int64_t, int64_t>>{{1, 1}, {2, 2}}));
}

TEST(PathSearch, MatchesAPlainTranscriptionOnRandomMaps) {
  Rng rng(2024);
  const std::pair<int64_t, int64_t> costs[] = {{2, 3}, {1, 1}, {1, 3}};
  for (int round = 0; round < 300; ++round) {
    Grid g(24, 24);
    const int density = static_cast<int>(rng.nextInt(45));
    for (int64_t y = 0; y < g.h; ++y)
      for (int64_t x = 0; x < g.w; ++x)
        if (static_cast<int>(rng.nextInt(100)) < density) g.block(x, y);
    // Start and goal may land on blocked tiles or on each other, so refusals are compared too.
    TileXY a{static_cast<int64_t>(rng.nextInt(24)), static_cast<int64_t>(rng.nextInt(24))};
    TileXY b{static_cast<int64_t>(rng.nextInt(24)), static_cast<int64_t>(rng.nextInt(24))};
    auto [s, d] = costs[round % 3];
    const int64_t limit = round % 4 == 0 ? 30 : 120;
    const int64_t maxExp = round % 5 == 0 ? 40 : 1000;
    // The grid has 576 tiles, fewer than 640 or 1000, so only the tight settings, a cap of 40 or a
    // budget of 25, can abort a round. Round 0 has all the tight settings at once.
    PathFrameBudget b1(round % 7 == 0 ? 25 : 640), b2 = b1;
    PathResult got = search(g, a, b, s, d, &b1, {limit, maxExp, {}});
    PathResult want = reference(g, a, b, s, d, &b2, limit, maxExp);
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(got.status, want.status);
    ASSERT_EQ(got.path, want.path);
    // Equal leftovers show that both searches popped equally many live tiles, which status and
    // route alone would not reveal.
    ASSERT_EQ(b1.remaining, b2.remaining);
  }
}

TEST(PathSearch, ASearchFromInsideAWalkTestKeepsItsOwnState) {
  Grid g(12, 12);
  PathResult inner;
  PathResult outer = findPathResult(
      [&](int64_t x, int64_t y) {
        // Starts a second search while the outer one is still running; scratch data shared between
        // them would spoil the outer route. The inner search reads the grid directly, so it does
        // not nest further.
        if (x == 3 && y == 3) inner = search(g, {0, 0}, {5, 0});
        return g.open(x, y);
      },
      [&](int64_t x, int64_t y) { return g.in(x, y); }, 2, 3, nullptr, {0, 0}, {6, 6});
  EXPECT_EQ(outer.path, search(g, {0, 0}, {6, 6}).path);
  // Five steps also prove that the walk test was asked about (3,3) and the inner search ran.
  EXPECT_EQ(inner.path.size(), 5u);
}
