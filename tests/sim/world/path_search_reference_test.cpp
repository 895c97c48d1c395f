// The fast search (flat window, bucket queue, and their fallbacks) against a
// plain A* over ordered maps: same status, same steps, same budget spent, on
// random maps, step costs of every kind, far-off and negative coordinates, and
// searches wide enough to grow the window or leave it for the hash table.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/rng.h"
#include "sim/path_search.h"

using namespace vorthune;

namespace path_reference_detail {

struct Limits {
  int64_t limit, maxExpansions;
};

// The search as its rules read, with nothing clever: the open list is an
// ordered set of (f, h, seq, x, y, g) that keeps superseded entries until
// they come up, as a heap does.
template <class Walk, class In>
PathResult plainSearch(const Walk& walk, const In& in, int64_t s, int64_t d, PathFrameBudget* budget, TileXY start,
                       TileXY goal, Limits lim) {
  auto estimate = [&](int64_t x, int64_t y) {
    const int64_t ax = std::abs(x - goal.x), ay = std::abs(y - goal.y);
    if (d >= 2 * s) return s * (ax + ay);
    return d * std::min(ax, ay) + s * (std::max(ax, ay) - std::min(ax, ay));
  };
  if (!in(goal.x, goal.y) || !in(start.x, start.y) || !walk(goal.x, goal.y)) return PathResult::unreachable();
  if (start == goal) return PathResult::unreachable();
  if (budget && budget->remaining < 1) return PathResult::aborted();
  using Key = std::pair<int64_t, int64_t>;
  struct Node {
    int64_t g, h, seq;
    Key parent;
    bool closed = false;
  };
  std::map<Key, Node> nodes;
  std::set<std::tuple<int64_t, int64_t, int64_t, int64_t, int64_t, int64_t>> open;
  const int64_t h0 = estimate(start.x, start.y);
  nodes[{start.x, start.y}] = {0, h0, 0, {start.x, start.y}};
  open.insert({h0, h0, 0, start.x, start.y, 0});
  int64_t seqs = 1, expansions = 0;
  const int dx[8] = {-1, 0, 1, -1, 1, -1, 0, 1}, dy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
  while (!open.empty()) {
    if ((budget && budget->remaining < 1) || expansions >= lim.maxExpansions) return PathResult::aborted();
    auto [f, h, seq, x, y, g] = *open.begin();
    open.erase(open.begin());
    Node& cur = nodes[{x, y}];
    if (cur.closed || cur.g != g) continue;
    if (budget) budget->remaining--;
    if (x == goal.x && y == goal.y) {
      PathResult r{PathStatus::found, {}};
      for (Key k{x, y}; k != Key{start.x, start.y}; k = nodes[k].parent) r.path.insert(r.path.begin(), {k.first, k.second});
      return r;
    }
    cur.closed = true;
    for (int k = 0; k < 8; ++k) {
      const int64_t nx = x + dx[k], ny = y + dy[k];
      if (!in(nx, ny) || !walk(nx, ny)) continue;
      auto it = nodes.find({nx, ny});
      if (it != nodes.end() && it->second.closed) continue;
      const int64_t ng = g + (dx[k] && dy[k] ? d : s);
      if (ng >= lim.limit) continue;
      if (it != nodes.end()) {
        if (it->second.g <= ng) continue;
        it->second.g = ng;
        it->second.parent = {x, y};
        open.insert({ng + it->second.h, it->second.h, it->second.seq, nx, ny, ng});
      } else {
        const int64_t nh = estimate(nx, ny);
        nodes[{nx, ny}] = {ng, nh, seqs, {x, y}};
        open.insert({ng + nh, nh, seqs, nx, ny, ng});
        ++seqs;
      }
    }
    ++expansions;
  }
  return PathResult::unreachable();
}

// Blocked tiles of an endless plane, from a hash of the tile.
bool planeBlocked(int64_t x, int64_t y, uint64_t seed, int density) {
  uint64_t k = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ULL ^ (static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4FULL + seed);
  k ^= k >> 31;
  k *= 0xBF58476D1CE4E5B9ULL;
  k ^= k >> 29;
  return static_cast<int>(k % 100) < density;
}

struct Costs {
  int64_t s, d;
};
// Bucket-queue costs (0 < s <= d, small), and every fallback to the heap: a
// diagonal cheaper than a straight step, a free straight step, dear steps.
const Costs kCosts[] = {{2, 3}, {1, 1}, {1, 2}, {2, 4}, {1, 3}, {5, 7}, {100, 141}, {3, 2}, {0, 1}, {600, 900}};

void expectSame(const PathResult& got, const PathResult& want, const PathFrameBudget& b1, const PathFrameBudget& b2) {
  ASSERT_EQ(got.status, want.status);
  ASSERT_EQ(got.path, want.path);
  ASSERT_EQ(b1.remaining, b2.remaining);
}

// The same map as a walk test that keeps its own bounds and answers for a
// tile's eight neighbours at once, as the world's walk tests do.
template <class Walk, class In>
struct MaskTest {
  const Walk& walk;
  const In& in;
  bool operator()(int64_t x, int64_t y) const { return walk(x, y); }
  bool inBounds(int64_t x, int64_t y) const { return in(x, y); }
  unsigned neighbours(int64_t x, int64_t y) const {
    unsigned m = 0;
    for (int k = 0; k < 8; ++k) m |= unsigned(walk(x + kNeighbourDx[k], y + kNeighbourDy[k])) << k;
    return m;
  }
};

TEST(PathSearchReference, RandomBoundedMapsWithEveryCostKind) {
  Rng rng(99);
  for (int round = 0; round < 600; ++round) {
    const int64_t w = 8 + static_cast<int64_t>(rng.nextInt(56)), h = 8 + static_cast<int64_t>(rng.nextInt(56));
    std::vector<char> blocked(static_cast<size_t>(w * h));
    const int density = static_cast<int>(rng.nextInt(50));
    for (auto& c : blocked) c = static_cast<int>(rng.nextInt(100)) < density;
    // Some maps start far from the origin or below it.
    const int64_t ox = round % 3 == 0 ? -int64_t(rng.nextInt(5000)) : round % 3 == 1 ? int64_t(rng.nextInt(1 << 30)) : 0;
    const int64_t oy = round % 2 == 0 ? -int64_t(rng.nextInt(5000)) : 0;
    auto in = [&](int64_t x, int64_t y) { return x >= ox && y >= oy && x < ox + w && y < oy + h; };
    auto walk = [&](int64_t x, int64_t y) { return in(x, y) && !blocked[static_cast<size_t>((y - oy) * w + (x - ox))]; };
    const Costs c = kCosts[round % std::size(kCosts)];
    const TileXY a{ox + int64_t(rng.nextInt(uint64_t(w))), oy + int64_t(rng.nextInt(uint64_t(h)))};
    const TileXY z{ox + int64_t(rng.nextInt(uint64_t(w))), oy + int64_t(rng.nextInt(uint64_t(h)))};
    const Limits lim{round % 4 == 0 ? 30 * std::max<int64_t>(c.d, 1) : int64_t{1} << 40,
                     round % 5 == 0 ? 60 : 100000};
    PathFrameBudget b1(round % 7 == 0 ? 40 : int64_t{1} << 40), b2 = b1, b3 = b1;
    SCOPED_TRACE("round " + std::to_string(round));
    const PathResult got = findPathResult(walk, in, c.s, c.d, &b1, a, z, {lim.limit, lim.maxExpansions, {}});
    const PathResult want = plainSearch(walk, in, c.s, c.d, &b2, a, z, lim);
    expectSame(got, want, b1, b2);
    const PathResult masked = findPathResult(MaskTest<decltype(walk), decltype(in)>{walk, in}, c.s, c.d, &b3, a, z,
                                             {lim.limit, lim.maxExpansions, {}});
    expectSame(masked, want, b3, b2);
  }
}

TEST(PathSearchReference, LongRoutesGrowTheWindowOnAnEndlessPlane) {
  Rng rng(5);
  for (int round = 0; round < 40; ++round) {
    const uint64_t seed = rng.nextInt(1 << 20);
    const int density = 10 + static_cast<int>(rng.nextInt(30));
    auto in = [](int64_t, int64_t) { return true; };
    auto walk = [&](int64_t x, int64_t y) { return !planeBlocked(x, y, seed, density); };
    const TileXY a{int64_t(rng.nextInt(1000)) - 500, int64_t(rng.nextInt(1000)) - 500};
    TileXY z{a.x + int64_t(rng.nextInt(300)) - 150, a.y + int64_t(rng.nextInt(300)) - 150};
    if (!walk(z.x, z.y)) continue;
    const Costs c = kCosts[round % 3];
    PathFrameBudget b1(3000), b2 = b1;
    SCOPED_TRACE("round " + std::to_string(round));
    const PathResult got = findPathResult(walk, in, c.s, c.d, &b1, a, z, {int64_t{1} << 40, 3000, {}});
    const PathResult want = plainSearch(walk, in, c.s, c.d, &b2, a, z, {int64_t{1} << 40, 3000});
    expectSame(got, want, b1, b2);
  }
}

TEST(PathSearchReference, AWindowPastItsCapGivesWayToTheHashTable) {
  auto in = [](int64_t, int64_t) { return true; };
  // From the start: a goal 2,500 tiles off diagonally, so the first window
  // would already pass four million cells.
  auto open = [](int64_t x, int64_t y) { return !(x == 1200 && y > 1190 && y < 1210); };
  // Mid-search: two diagonal lanes that meet only 2,100 tiles out, so the
  // window grows along the first until it passes the cap.
  auto lanes = [](int64_t x, int64_t y) {
    if (x < 0 || y < 0) return false;
    const int64_t off = y - x, far = x + y;
    if (far > 4210) return false;
    if (far >= 4200) return off >= -1 && off <= 9;
    return (off >= -1 && off <= 1) || (off >= 7 && off <= 9);
  };
  struct Case {
    const char* name;
    std::function<bool(int64_t, int64_t)> walk;
    TileXY goal;
  };
  const Case cases[] = {{"far goal", open, {2500, 2500}}, {"lanes", lanes, {0, 8}}};
  for (const Case& k : cases) {
    for (const Costs c : {Costs{2, 3}, Costs{3, 2}}) {
      SCOPED_TRACE(std::string(k.name) + " " + std::to_string(c.s) + "/" + std::to_string(c.d));
      PathFrameBudget b1(int64_t{1} << 40), b2 = b1;
      const PathResult got = findPathResult(k.walk, in, c.s, c.d, &b1, {0, 0}, k.goal, {int64_t{1} << 40, 100000, {}});
      const PathResult want = plainSearch(k.walk, in, c.s, c.d, &b2, {0, 0}, k.goal, {int64_t{1} << 40, 100000});
      expectSame(got, want, b1, b2);
      EXPECT_EQ(got.status, PathStatus::found);
    }
  }
}

}  // namespace path_reference_detail
