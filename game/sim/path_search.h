#pragma once
// The one A* search over the tile grid that every walker uses, in the
// simulation and on the client. Its expansion order, costs and tie-breaks are
// fixed so that every side finds the same route for the same inputs.
//
// Speed: node records sit in a flat window of the floor around the search,
// found through a generation-stamped cell array (a new search bumps the
// generation instead of clearing); the open list is a bucket queue by total
// estimate. Every buffer keeps its capacity between searches, so a search
// allocates nothing once they have grown. Step costs whose estimate is not
// consistent (a diagonal cheaper than a straight step, a zero step) fall back
// to a binary heap with the same order; a window that would grow past its cap
// falls back to a hash table.
#include <concepts>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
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

// The order in which a search takes a tile's eight neighbours: row by row,
// the centre left out. It decides ties, so it never changes.
inline constexpr int kNeighbourDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
inline constexpr int kNeighbourDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

// A walk test that can answer for a tile's eight neighbours at once:
// bit k of `neighbours(x, y)` is what the test says of neighbour k. The
// search then asks it once per expansion instead of eight times.
template <class W>
concept NeighbourWalkTest = requires(const W& w, int64_t x, int64_t y) {
  { w.neighbours(x, y) } -> std::convertible_to<unsigned>;
};

// A neighbour walk test that keeps its own bounds, and whose `neighbours`
// answers no past them: a search over it alone needs no other bounds test
// per neighbour (the overload of findPathResult below).
template <class W>
concept BoundedWalkTest = NeighbourWalkTest<W> && requires(const W& w, int64_t x, int64_t y) {
  { w.inBounds(x, y) } -> std::convertible_to<bool>;
};

// True for every input; asks the hook about a diagonal step's two ends.
bool diagonalCornersClear(int64_t x, int64_t y, int64_t dx, int64_t dy,
                          const std::function<bool(int64_t, int64_t)>& skipCornerCutAt);

namespace path_detail {

// The open list orders by (f, h, seq). A node's index is its discovery
// number (seq), and a tile's entries always differ in g, so (f, h, node)
// decides every comparison.
struct Entry {
  int64_t f, h;
  uint32_t node;
};

inline bool before(const Entry& a, const Entry& b) {
  if (a.f != b.f) return a.f < b.f;
  if (a.h != b.h) return a.h < b.h;
  return a.node < b.node;
}

// Reused between searches on one thread.
class Scratch {
 public:
  struct Node {
    int64_t x, y;
    int64_t g;
    uint32_t parent;  // node index, kNoParent for the start
    bool closed;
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

  // Starts a search around `start` towards `goal` whose first entry has the
  // total `f0`. `bucketQueue` says whether the bucket queue may order this
  // search (see bucketQueueFits); `maxStep` is then the dearer step cost.
  void begin(TileXY start, TileXY goal, bool bucketQueue, int64_t maxStep, int64_t f0);

  // A tile's cell: (stamp << 32) | closed << 31 | node, or 0 (no stamp is 0).
  [[gnu::always_inline]] uint64_t cell(int64_t x, int64_t y) const {
    if (!_hashed) [[likely]] {
      const uint64_t dx = static_cast<uint64_t>(x - _ox), dy = static_cast<uint64_t>(y - _oy);
      if (dx >= _w || dy >= _h) [[unlikely]] return 0;
      return _cells[dy * _w + dx];
    }
    return hashedCell(x, y);
  }
  // The cell of (x, y) when its 3 x 3 block lies inside the window, else
  // null; neighbours sit at offsets dy * stride() + dx from it.
  [[gnu::always_inline]] const uint64_t* block(int64_t x, int64_t y) const {
    if (_hashed) return nullptr;
    const uint64_t dx = static_cast<uint64_t>(x - 1 - _ox), dy = static_cast<uint64_t>(y - 1 - _oy);
    if (dx > _w - 3 || dy > _h - 3) return nullptr;  // the window is never narrower than 3
    return &_cells[(dy + 1) * _w + dx + 1];
  }
  int64_t stride() const { return static_cast<int64_t>(_w); }
  uint32_t stamp() const { return _stamp; }
  static uint32_t nodeOf(uint64_t cell, uint32_t stamp) {
    return static_cast<uint32_t>(cell >> 32) == stamp ? static_cast<uint32_t>(cell) & kNodeMask : kEmpty;
  }
  // Adds the node of a tile that has none yet. The node buffer keeps its
  // size between searches and `_nodeCount` says how much of it is in use, so
  // an append is a store; only growth is a call.
  [[gnu::always_inline]] uint32_t insert(const Node& n) {
    const uint32_t idx = static_cast<uint32_t>(_nodeCount);
    if (_nodeCount == _nodes.size()) [[unlikely]] growNodes();
    _nodes[_nodeCount++] = n;
    if (!_hashed) {
      const uint64_t dx = static_cast<uint64_t>(n.x - _ox), dy = static_cast<uint64_t>(n.y - _oy);
      if (dx < _w && dy < _h) [[likely]] {
        _cells[dy * _w + dx] = (static_cast<uint64_t>(_stamp) << 32) | idx;
        return idx;
      }
      growWindow(n.x, n.y);  // re-indexes every node, this one included
      return idx;
    }
    hashInsert(idx);
    return idx;
  }
  [[gnu::always_inline]] void close(uint32_t idx) {
    Node& n = _nodes[idx];
    n.closed = true;
    if (!_hashed) {
      const uint64_t dx = static_cast<uint64_t>(n.x - _ox), dy = static_cast<uint64_t>(n.y - _oy);
      _cells[dy * _w + dx] |= kClosedBit;
    }
  }

  // ---- the open list ----
  [[gnu::always_inline]] void push(const Entry& e) {
    ++_queued;
    if (!_buckets) [[unlikely]] {
      heapPush(e);
    } else if (e.f == _fcur) {
      // Same total as the entry being expanded, so a smaller estimate: it goes
      // before every entry left (see _stack).
      const Slot v = slotOf(e);
      size_t i = _stack.size();
      _stack.push_back(v);
      for (; i > _stackMark && _stack[i - 1] < v; --i) _stack[i] = _stack[i - 1];
      _stack[i] = v;
    } else {
      _ring[static_cast<size_t>(e.f) & _ringMask].push_back(slotOf(e));
    }
  }
  bool empty() const { return _queued == 0; }
  // The least entry; the list must not be empty.
  [[gnu::always_inline]] Entry pop() {
    --_queued;
    if (!_buckets) [[unlikely]] return heapPop();
    Slot s;
    if (!_stack.empty()) {
      s = _stack.back();
      _stack.pop_back();
    } else {
      if (_runAt == _run.size()) advance();
      s = _run[_runAt++];
    }
    _stackMark = _stack.size();
    return {_fcur, static_cast<int64_t>(s >> 32), static_cast<uint32_t>(s)};
  }

  // The nodes of this search, by index (below nodeCount()).
  [[gnu::always_inline]] Node& node(uint32_t idx) { return _nodes[idx]; }
  [[gnu::always_inline]] const Node& node(uint32_t idx) const { return _nodes[idx]; }
  size_t nodeCount() const { return _nodeCount; }

 private:
  // A bucket entry: (h << 32) | node, so that one compare orders (h, node).
  using Slot = uint64_t;
  static Slot slotOf(const Entry& e) { return (static_cast<uint64_t>(e.h) << 32) | e.node; }
  static constexpr uint64_t kClosedBit = uint64_t{1} << 31;
  static constexpr uint32_t kNodeMask = 0x7FFFFFFFu;

  uint64_t hashedCell(int64_t x, int64_t y) const;

  void heapPush(const Entry& e);
  Entry heapPop();
  void advance();
  void sortRun();

  void growNodes();
  void growWindow(int64_t x, int64_t y);
  void reindex();
  void switchToHash();
  uint32_t hashFind(int64_t x, int64_t y) const;
  void hashInsert(uint32_t idx);
  static size_t hash(int64_t x, int64_t y);
  void bumpStamp();

  std::vector<Node> _nodes;
  size_t _nodeCount = 0;

  // Flat window: cell (x, y) at (y - _oy) * _w + (x - _ox), holding
  // (stamp << 32) | node; a cell with an older stamp is empty.
  std::vector<uint64_t> _cells;
  int64_t _ox = 0, _oy = 0;
  uint64_t _w = 0, _h = 0;
  uint32_t _stamp = 0;
  bool _hashed = false;
  // Hash fallback: node index or kEmpty, stamped like the window.
  std::vector<uint32_t> _slots;
  std::vector<uint32_t> _slotStamps;
  size_t _mask = 0;

  // Binary heap (fallback order).
  std::vector<Entry> _heap;
  // Bucket queue: a ring of unsorted buckets by f; the bucket being taken is
  // sorted into _run (taken from _runAt on). An entry pushed with the total
  // being taken comes from the entry just popped, the least of all, and has
  // a smaller estimate: so it precedes everything queued, and those pushes
  // form a stack, least on top, each expansion's own sorted on arrival
  // (from _stackMark on).
  bool _buckets = false;
  int64_t _fcur = 0;
  size_t _ringMask = 0;
  std::vector<std::vector<Slot>> _ring;
  std::vector<Slot> _run;
  size_t _runAt = 0;
  std::vector<Slot> _sorted;
  std::vector<uint32_t> _counts;
  std::vector<Slot> _stack;
  size_t _stackMark = 0;
  size_t _queued = 0;
  bool _busy = false;
};

inline int64_t heuristic(int64_t x, int64_t y, TileXY goal, int64_t s, int64_t d) {
  const int64_t ax = x > goal.x ? x - goal.x : goal.x - x;
  const int64_t ay = y > goal.y ? y - goal.y : goal.y - y;
  if (d >= 2 * s) return s * (ax + ay);
  const int64_t lo = ax < ay ? ax : ay, hi = ax < ay ? ay : ax;
  return d * lo + s * (hi - lo);
}

PathResult rebuild(const Scratch& scratch, uint32_t goalNode);

// The bounds of a BoundedWalkTest, which its neighbour answers already hold.
template <class W>
struct OwnBounds {
  const W* test;
  bool operator()(int64_t x, int64_t y) const { return test->inBounds(x, y); }
};
template <class T>
inline constexpr bool kOwnBounds = false;
template <class W>
inline constexpr bool kOwnBounds<OwnBounds<W>> = true;

// Far-out coordinates are refused so that neighbour arithmetic cannot overflow.
inline bool sane(TileXY t) {
  constexpr int64_t kMax = int64_t{1} << 40;
  return t.x > -kMax && t.x < kMax && t.y > -kMax && t.y < kMax;
}

// The bucket queue needs a consistent estimate: then no entry is ever pushed
// below the total being taken, and an entry's total lies at most two steps
// above it. Octile and Manhattan estimates are consistent for 0 < s <= d.
// Its entries hold h in 32 bits: along any path h grows by at most the path's
// cost, and no path costs more than the limit or than d per expansion allowed.
inline bool bucketQueueFits(int64_t s, int64_t d, int64_t h0, int64_t limit, int64_t maxExpansions,
                            const PathFrameBudget* budget) {
  constexpr int64_t kMaxStep = 512;  // keeps the ring small
  if (!(s > 0 && s <= d && d <= kMaxStep)) return false;
  int64_t steps = maxExpansions;
  if (budget && budget->remaining < steps) steps = budget->remaining;
  constexpr int64_t kMaxH = (int64_t{1} << 31) - 1;
  int64_t gMax = limit;
  if (steps < kMaxH / d) gMax = gMax < d * (steps + 1) ? gMax : d * (steps + 1);
  return h0 <= kMaxH && gMax <= kMaxH - h0;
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
  const int64_t h0 = heuristic(start.x, start.y, goal, straightCost, diagonalCost);
  s.begin(start, goal,
          bucketQueueFits(straightCost, diagonalCost, h0, limits.limit, limits.maxExpansions, budget), diagonalCost,
          h0);
  const uint32_t startNode = s.insert({start.x, start.y, 0, Scratch::kNoParent, false});
  s.push({h0, h0, startNode});
  int64_t expansions = 0;
  const bool cornerHook = static_cast<bool>(limits.skipCornerCutAt);
  // Read once: the stores of the loop could otherwise alias them.
  const int64_t limit = limits.limit, maxExpansions = limits.maxExpansions;

  constexpr const int* kDx = kNeighbourDx;
  constexpr const int* kDy = kNeighbourDy;

  while (!s.empty()) {
    if ((budget && budget->remaining < 1) || expansions >= maxExpansions) return PathResult::aborted();
    const Entry e = s.pop();
    const Scratch::Node& cur = s.node(e.node);
    if (cur.closed || cur.g != e.f - e.h) continue;  // stale: the tile was improved later
    if (budget) budget->remaining -= 1;
    if (cur.x == goal.x && cur.y == goal.y) return rebuild(s, e.node);
    const int64_t cx = cur.x, cy = cur.y, cg = cur.g;
    const uint32_t curIndex = e.node;
    s.close(curIndex);
    // First the caller's tests for the eight neighbours, in their fixed
    // order and unrolled, gathered into a mask without branching on their
    // answers; then the corner hook for the open diagonals; then the open, not
    // yet closed neighbours in the same order.
    unsigned open = 0;
    if constexpr (NeighbourWalkTest<std::remove_cvref_t<Walkable>>) {
      if constexpr (!kOwnBounds<std::remove_cvref_t<InBounds>>) {
        [&]<int... K>(std::integer_sequence<int, K...>) {
          ((open |= static_cast<unsigned>(inBounds(cx + kDx[K], cy + kDy[K])) << K), ...);
        }(std::make_integer_sequence<int, 8>{});
      } else {
        open = 0xFFu;
      }
      open &= static_cast<unsigned>(walkable.neighbours(cx, cy));
    } else {
      [&]<int... K>(std::integer_sequence<int, K...>) {
        ((open |= static_cast<unsigned>(inBounds(cx + kDx[K], cy + kDy[K]) && walkable(cx + kDx[K], cy + kDy[K]))
                  << K),
         ...);
      }(std::make_integer_sequence<int, 8>{});
    }
    if (cornerHook) [[unlikely]] {
      for (int k : {0, 2, 5, 7})
        if (open & (1u << k)) diagonalCornersClear(cx, cy, kDx[k], kDy[k], limits.skipCornerCutAt);
    }
    uint64_t known[8];  // each neighbour's cell
    const uint32_t stamp = s.stamp();
    const uint64_t closedTag = (static_cast<uint64_t>(stamp) << 1) | 1;
    unsigned closed = 0;
    if (const uint64_t* centre = s.block(cx, cy)) [[likely]] {
      const int64_t stride = s.stride();
      [&]<int... K>(std::integer_sequence<int, K...>) {
        ((known[K] = centre[kDy[K] * stride + kDx[K]], closed |= static_cast<unsigned>((known[K] >> 31) == closedTag) << K),
         ...);
      }(std::make_integer_sequence<int, 8>{});
    } else {
      for (int k = 0; k < 8; ++k) {
        known[k] = s.cell(cx + kDx[k], cy + kDy[k]);
        closed |= static_cast<unsigned>((known[k] >> 31) == closedTag) << k;
      }
    }
    unsigned candidates = open & ~closed;
    for (; candidates != 0; candidates &= candidates - 1) {
      const int k = __builtin_ctz(candidates);
      const bool diagonal = (0xA5u >> k) & 1u;
      const int64_t nx = cx + kDx[k], ny = cy + kDy[k];
      const int64_t g = cg + (diagonal ? diagonalCost : straightCost);
      if (g >= limit) continue;
      // Still right: this pass closes nothing and gives only this tile a
      // node (the cells were read under `stamp`, which a growing window moves).
      const uint32_t existing = Scratch::nodeOf(known[k], stamp);
      if (existing != Scratch::kEmpty) {
        Scratch::Node& old = s.node(existing);
        if (old.g <= g) continue;
        // Same tile, same seq: the old entry turns stale by its g.
        old.g = g;
        old.parent = curIndex;
        const int64_t h = heuristic(nx, ny, goal, straightCost, diagonalCost);
        s.push({g + h, h, existing});
      } else {
        const int64_t h = heuristic(nx, ny, goal, straightCost, diagonalCost);
        const uint32_t idx = s.insert({nx, ny, g, curIndex, false});
        s.push({g + h, h, idx});
      }
    }
    ++expansions;
  }
  return PathResult::unreachable();
}

// A search over a walk test that keeps its own bounds (a floor's walk test).
template <BoundedWalkTest W>
PathResult findPathResult(const W& test, int64_t straightCost, int64_t diagonalCost, PathFrameBudget* budget,
                          TileXY start, TileXY goal, const PathSearchLimits& limits = {}) {
  return findPathResult(test, path_detail::OwnBounds<W>{&test}, straightCost, diagonalCost, budget, start, goal,
                        limits);
}

}  // namespace vorthune
