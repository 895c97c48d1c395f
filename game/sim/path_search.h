#pragma once
// The one A* search over the tile grid that every walker uses, in the
// simulation and on the client. Its expansion order, costs and tie-breaks are
// fixed so that every side finds the same route for the same inputs.
//
// Speed: node records live in a reusable open-addressing table and a binary
// heap of flat entries; both keep their capacity between searches, so a
// search allocates nothing once the buffers have grown.
#include <cstdint>
#include <functional>
#include <vector>

#include "sim/tile_geometry.h"

namespace vorthune {

enum class PathStatus { found, unreachable, aborted };

struct PathResult {
  PathStatus status = PathStatus::unreachable;
  std::vector<TileXY> path;  // first step after the start .. goal

  static const PathResult& unreachable();
  static const PathResult& aborted();
};

// Expansions still allowed in this frame, shared by every search of it.
struct PathFrameBudget {
  static constexpr int64_t kClientFrame = 640;
  static constexpr int64_t kSimStep = 384;

  explicit PathFrameBudget(int64_t remaining = kClientFrame) : remaining(remaining) {}
  void reset() { remaining = kClientFrame; }
  int64_t remaining;
};

struct PathSearchLimits {
  int64_t limit = 120;         // a node whose cost would reach this is not created
  int64_t maxExpansions = 192;
  // Called for diagonal steps; its answers never change the search.
  std::function<bool(int64_t x, int64_t y)> skipCornerCutAt;
};

// True for every input; asks the hook about a diagonal step's two ends.
bool diagonalCornersClear(int64_t x, int64_t y, int64_t dx, int64_t dy,
                          const std::function<bool(int64_t, int64_t)>& skipCornerCutAt);

namespace path_detail {

// Reused between searches on one thread.
class Scratch {
 public:
  struct Node {
    int64_t x, y;
    int64_t g, h, seq;
    uint32_t parent;  // node index, kNoParent for the start
    bool closed;
  };
  // The heap orders by f, h, seq, x, y. seq is unique per tile and a tile's
  // entries always differ in g (so in f), hence (f, h, seq) already decides
  // and the tile need not be stored; g is f - h.
  struct Entry {
    int64_t f, h, seq;
    uint32_t node;
  };
  static constexpr uint32_t kNoParent = 0xFFFFFFFFu;
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;

  // The thread's buffers, or fresh ones when a walk test searches again
  // from inside a search.
  class Lease {
   public:
    Lease();
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Scratch& get() { return *_s; }

   private:
    Scratch* _s;
    bool _owned;
  };

  void begin();
  // Index of the tile's node, or kEmpty; `slot` receives the probe position
  // for a following insert.
  uint32_t find(int64_t x, int64_t y, size_t& slot) const;
  uint32_t insert(size_t slot, const Node& n);

  std::vector<Node> nodes;
  std::vector<Entry> heap;

 private:
  static size_t hash(int64_t x, int64_t y);
  void grow();
  std::vector<uint32_t> _slots;  // node index or kEmpty
  std::vector<uint32_t> _stamps;
  uint32_t _stamp = 0;
  size_t _mask = 0;
  bool _busy = false;
};

inline bool before(const Scratch::Entry& a, const Scratch::Entry& b) {
  if (a.f != b.f) return a.f < b.f;
  if (a.h != b.h) return a.h < b.h;
  return a.seq < b.seq;
}

void heapPush(std::vector<Scratch::Entry>& heap, const Scratch::Entry& e);
Scratch::Entry heapPop(std::vector<Scratch::Entry>& heap);

inline int64_t heuristic(int64_t x, int64_t y, TileXY goal, int64_t s, int64_t d) {
  const int64_t ax = x > goal.x ? x - goal.x : goal.x - x;
  const int64_t ay = y > goal.y ? y - goal.y : goal.y - y;
  if (d >= 2 * s) return s * (ax + ay);
  const int64_t lo = ax < ay ? ax : ay, hi = ax < ay ? ay : ax;
  return d * lo + s * (hi - lo);
}

PathResult rebuild(const Scratch& scratch, uint32_t goalNode);

// Far-out coordinates are refused so that neighbour arithmetic cannot overflow.
inline bool sane(TileXY t) {
  constexpr int64_t kMax = int64_t{1} << 40;
  return t.x > -kMax && t.x < kMax && t.y > -kMax && t.y < kMax;
}

}  // namespace path_detail

// `walkable(x, y)` and `inBounds(x, y)` come from the caller; the start's own
// walkability is never asked.
template <class Walkable, class InBounds>
PathResult findPathResult(Walkable&& walkable, InBounds&& inBounds, int64_t straightCost, int64_t diagonalCost,
                          PathFrameBudget* budget, TileXY start, TileXY goal, const PathSearchLimits& limits = {}) {
  using namespace path_detail;
  if (!sane(start) || !sane(goal)) return PathResult::unreachable();
  if (!inBounds(goal.x, goal.y) || !inBounds(start.x, start.y) || !walkable(goal.x, goal.y))
    return PathResult::unreachable();
  if (start == goal) return PathResult::unreachable();
  if (budget && budget->remaining < 1) return PathResult::aborted();

  Scratch::Lease lease;
  Scratch& s = lease.get();
  s.begin();
  size_t slot = 0;
  s.find(start.x, start.y, slot);
  const int64_t h0 = heuristic(start.x, start.y, goal, straightCost, diagonalCost);
  uint32_t startNode = s.insert(slot, {start.x, start.y, 0, h0, 0, Scratch::kNoParent, false});
  heapPush(s.heap, {h0, h0, 0, startNode});
  int64_t nextSeq = 1;
  int64_t expansions = 0;

  static constexpr int kDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
  static constexpr int kDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

  while (!s.heap.empty()) {
    if ((budget && budget->remaining < 1) || expansions >= limits.maxExpansions) return PathResult::aborted();
    const Scratch::Entry e = heapPop(s.heap);
    Scratch::Node& cur = s.nodes[e.node];
    if (cur.closed || cur.g != e.f - e.h) continue;  // stale: the tile was improved later
    if (budget) budget->remaining -= 1;
    if (cur.x == goal.x && cur.y == goal.y) return rebuild(s, e.node);
    cur.closed = true;
    const int64_t cx = cur.x, cy = cur.y, cg = cur.g;
    const uint32_t curIndex = e.node;
    for (int k = 0; k < 8; ++k) {
      const int64_t nx = cx + kDx[k], ny = cy + kDy[k];
      if (!inBounds(nx, ny) || !walkable(nx, ny)) continue;
      const bool diagonal = kDx[k] != 0 && kDy[k] != 0;
      if (diagonal && limits.skipCornerCutAt) diagonalCornersClear(cx, cy, kDx[k], kDy[k], limits.skipCornerCutAt);
      const uint32_t existing = s.find(nx, ny, slot);
      if (existing != Scratch::kEmpty && s.nodes[existing].closed) continue;
      const int64_t g = cg + (diagonal ? diagonalCost : straightCost);
      if (g >= limits.limit) continue;
      if (existing != Scratch::kEmpty) {
        Scratch::Node& old = s.nodes[existing];
        if (old.g <= g) continue;
        // Same tile, same seq: the old heap entry turns stale by its g.
        old.g = g;
        old.parent = curIndex;
        heapPush(s.heap, {g + old.h, old.h, old.seq, existing});
      } else {
        const int64_t h = heuristic(nx, ny, goal, straightCost, diagonalCost);
        const uint32_t idx = s.insert(slot, {nx, ny, g, h, nextSeq, curIndex, false});
        heapPush(s.heap, {g + h, h, nextSeq, idx});
        ++nextSeq;
      }
    }
    ++expansions;
  }
  return PathResult::unreachable();
}

}  // namespace vorthune
