#pragma once
// The one A* search over the tile grid that every walker uses, in the
// simulation and on the client. Its expansion order, costs and tie-breaks are
// fixed so that every side finds the same route for the same inputs.
//
// Speed: node records sit in a flat window of the floor around the search,
// found through a generation-stamped cell array (a new search bumps the
// generation instead of clearing); the open list is a bucket queue by total
// estimate. Beside each cell the window keeps its node's g (0 once closed),
// so that a neighbour that would not improve is dropped with the closed ones,
// without a branch or a read of its node. Every buffer keeps its capacity
// between searches, so a search allocates nothing once they have grown. Step
// costs whose estimate is not consistent (a diagonal cheaper than a straight
// step, a zero step) fall back to a binary heap with the same order; a window
// that would grow past its cap falls back to a hash table.
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/tile_geometry.h"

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

// A bucket entry: (h << 32) | node, so that one compare orders (h, node).
using Slot = uint64_t;

// A growable list of bucket entries whose append is a compare and a store;
// only growth is a call. Its counts are 32 bits wide, so no store of an
// entry can alias them and make the loop reload them.
class SlotList {
 public:
  SlotList() = default;
  SlotList(SlotList&& o) noexcept { swap(o); }
  SlotList& operator=(SlotList&& o) noexcept {
    swap(o);
    return *this;
  }
  [[gnu::always_inline]] void push(Slot v) {
    if (_n == _cap) [[unlikely]] grow(_n + 1);
    _p[_n++] = v;
  }
  uint32_t size() const { return _n; }
  uint32_t capacity() const { return _cap; }
  bool empty() const { return _n == 0; }
  Slot* data() { return _p.get(); }
  const Slot* data() const { return _p.get(); }
  void clear() { _n = 0; }
  void reserve(uint32_t n) {
    if (n > _cap) grow(n);
  }
  // Sets the count; entries past the old count are the caller's to write.
  void resize(uint32_t n) {
    reserve(n);
    _n = n;
  }
  void swap(SlotList& o) noexcept {
    std::swap(_p, o._p);
    std::swap(_n, o._n);
    std::swap(_cap, o._cap);
  }

 private:
  void grow(uint32_t atLeast);
  std::unique_ptr<Slot[]> _p;
  uint32_t _n = 0, _cap = 0;
};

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

  // The working state of one search. The loop keeps it in a local whose
  // address never leaves the loop (`load` once, `commit` and `load` around
  // the rare calls that grow a buffer): kept in members, every store
  // through a node, a cell or an entry could alias it, and the loop would
  // reload it after each.
  struct Hot {
    Node* nodes;
    uint32_t nodeCount, nodeCap;
    uint64_t* cells;
    uint64_t* gs;
    int64_t ox, oy;
    uint64_t w, h;
    uint32_t stamp;
    bool hashed;
    bool buckets;
    int64_t fcur;
    size_t queued;
    SlotList* ring;
    size_t ringMask;
    Slot* stack;
    uint32_t stackSize, stackCap, stackMark;
    const Slot* run;
    uint32_t runSize, runAt;
  };

  // Starts a search around `start` towards `goal` whose first entry has the
  // total `f0`. `bucketQueue` says whether the bucket queue may order this
  // search (see bucketQueueFits); `maxStep` is then the dearer step cost.
  void begin(TileXY start, TileXY goal, bool bucketQueue, int64_t maxStep, int64_t f0);

  [[gnu::always_inline]] void load(Hot& h) {
    h.nodes = _nodes.data();
    h.nodeCount = _nodeCount;
    h.nodeCap = static_cast<uint32_t>(_nodes.size());
    h.cells = _cells.data();
    h.gs = _gs.data();
    h.ox = _ox;
    h.oy = _oy;
    h.w = _w;
    h.h = _h;
    h.stamp = _stamp;
    h.hashed = _hashed;
    h.buckets = _buckets;
    h.fcur = _fcur;
    h.queued = _queued;
    h.ring = _ring.data();
    h.ringMask = _ringMask;
    h.stack = _stack.data();
    h.stackSize = _stack.size();
    h.stackCap = _stack.capacity();
    h.stackMark = _stackMark;
    h.run = _run.data();
    h.runSize = _run.size();
    h.runAt = _runAt;
  }
  // Writes back what the loop changes.
  [[gnu::always_inline]] void commit(const Hot& h) {
    _nodeCount = h.nodeCount;
    _fcur = h.fcur;
    _queued = h.queued;
    _stack.resize(h.stackSize);
    _stackMark = h.stackMark;
    _runAt = h.runAt;
  }

  // A tile's cell: (stamp << 32) | closed << 31 | node, or 0 (no stamp is 0).
  [[gnu::always_inline]] uint64_t cell(const Hot& h, int64_t x, int64_t y) const {
    if (!h.hashed) [[likely]] {
      const uint64_t dx = static_cast<uint64_t>(x - h.ox), dy = static_cast<uint64_t>(y - h.oy);
      if (dx >= h.w || dy >= h.h) [[unlikely]] return 0;
      return h.cells[dy * h.w + dx];
    }
    return hashedCell(x, y);
  }
  // The cell of (x, y) when its 3 x 3 block lies inside the window, else
  // null; neighbours sit at offsets dy * h.w + dx from it.
  [[gnu::always_inline]] static uint64_t* block(const Hot& h, int64_t x, int64_t y) {
    if (h.hashed) return nullptr;
    const uint64_t dx = static_cast<uint64_t>(x - 1 - h.ox), dy = static_cast<uint64_t>(y - 1 - h.oy);
    if (dx > h.w - 3 || dy > h.h - 3) return nullptr;  // the window is never narrower than 3
    return &h.cells[(dy + 1) * h.w + dx + 1];
  }
  static uint32_t nodeOf(uint64_t cell, uint32_t stamp) {
    return static_cast<uint32_t>(cell >> 32) == stamp ? static_cast<uint32_t>(cell) & kNodeMask : kEmpty;
  }
  // Adds the node of a tile that has none yet. The node buffer keeps its
  // size between searches and the count says how much of it is in use, so
  // an append is a store; only growth is a call.
  [[gnu::always_inline]] uint32_t insert(Hot& h, const Node& n) {
    const uint32_t idx = h.nodeCount;
    if (idx == h.nodeCap) [[unlikely]] {
      commit(h);
      growNodes();
      load(h);
    }
    h.nodes[idx] = n;
    h.nodeCount = idx + 1;
    if (!h.hashed) [[likely]] {
      const uint64_t dx = static_cast<uint64_t>(n.x - h.ox), dy = static_cast<uint64_t>(n.y - h.oy);
      if (dx < h.w && dy < h.h) [[likely]] {
        h.cells[dy * h.w + dx] = (static_cast<uint64_t>(h.stamp) << 32) | idx;
        h.gs[dy * h.w + dx] = stampedG(h.stamp, n.g);
        return idx;
      }
    }
    commit(h);
    if (!_hashed) growWindow(n.x, n.y);  // re-indexes every node, this one included
    else hashInsert(idx);
    load(h);
    return idx;
  }
  // A window g: (stamp << 32) | g. For the search of `stamp`, a cell's g is
  // at most `g` exactly when gs - (stamp << 32) <= g (unsigned): an older
  // stamp's cell wraps past every g.
  static uint64_t stampedG(uint32_t stamp, int64_t g) {
    return (static_cast<uint64_t>(stamp) << 32) | static_cast<uint32_t>(g);
  }
  // Keeps the window's copy of a tile's g right when its node improves.
  [[gnu::always_inline]] static void noteG(Hot& h, int64_t x, int64_t y, int64_t g) {
    if (h.hashed) return;
    const uint64_t dx = static_cast<uint64_t>(x - h.ox), dy = static_cast<uint64_t>(y - h.oy);
    if (dx < h.w && dy < h.h) h.gs[dy * h.w + dx] = stampedG(h.stamp, g);
  }
  // Room for one expansion's new nodes, so that `place` needs no test.
  [[gnu::always_inline]] void reserveStep(Hot& h) {
    if (h.nodeCount + 8 > h.nodeCap) [[unlikely]] {
      commit(h);
      while (_nodeCount + 8 > _nodes.size()) growNodes();
      load(h);
    }
  }
  // Gives a neighbour inside the window its node, new or improved, and
  // returns the node's index. New or not is a select, not a branch: the
  // caller has made room (reserveStep) and already dropped every neighbour
  // that would not improve.
  [[gnu::always_inline]] static uint32_t place(Hot& h, uint64_t* cell, const Node& n) {
    const uint64_t known = *cell;
    const uint32_t fresh = static_cast<uint32_t>(known >> 32) != h.stamp;
    const uint32_t existing = static_cast<uint32_t>(known) & kNodeMask;
    const uint32_t idx = existing ^ ((existing ^ h.nodeCount) & (0u - fresh));
    h.nodes[idx] = n;
    *cell = (static_cast<uint64_t>(h.stamp) << 32) | idx;
    h.gs[cell - h.cells] = stampedG(h.stamp, n.g);
    h.nodeCount += fresh;
    return idx;
  }
  [[gnu::always_inline]] static void close(Hot& h, uint32_t idx) {
    Node& n = h.nodes[idx];
    n.closed = true;
    if (!h.hashed) {
      const uint64_t dx = static_cast<uint64_t>(n.x - h.ox), dy = static_cast<uint64_t>(n.y - h.oy);
      h.cells[dy * h.w + dx] |= kClosedBit;
      h.gs[dy * h.w + dx] = stampedG(h.stamp, 0);  // no step improves on it
    }
  }

  // ---- the open list ----
  [[gnu::always_inline]] void push(Hot& h, const Entry& e) {
    if (!h.buckets) [[unlikely]] {
      ++h.queued;
      heapPush(e);
    } else {
      pushBucket(h, e);
    }
  }
  // `push` for a search the bucket queue orders.
  [[gnu::always_inline]] void pushBucket(Hot& h, const Entry& e) {
    ++h.queued;
    if (e.f == h.fcur) {
      // Same total as the entry being expanded, so a smaller estimate: it goes
      // before every entry left (see _stack).
      const Slot v = slotOf(e);
      if (h.stackSize == h.stackCap) [[unlikely]] {
        commit(h);
        _stack.reserve(h.stackSize + 1);
        load(h);
      }
      uint32_t i = h.stackSize++;
      for (; i > h.stackMark && h.stack[i - 1] < v; --i) h.stack[i] = h.stack[i - 1];
      h.stack[i] = v;
    } else {
      h.ring[static_cast<size_t>(e.f) & h.ringMask].push(slotOf(e));
    }
  }
  // The least entry; the list must not be empty.
  [[gnu::always_inline]] Entry pop(Hot& h) {
    --h.queued;
    if (!h.buckets) [[unlikely]] return heapPop();
    Slot s;
    if (h.stackSize != 0) {
      s = h.stack[--h.stackSize];
    } else {
      if (h.runAt == h.runSize) advance(h);
      s = h.run[h.runAt++];
    }
    h.stackMark = h.stackSize;
    return {h.fcur, static_cast<int64_t>(s >> 32), static_cast<uint32_t>(s)};
  }

  // Gives the `open` neighbours of the closed node `cur` (at `at`, cost
  // `g`) their nodes and entries, for an expansion the window's fast pass
  // does not cover: near the window's edge, in the hash table, or ordered
  // by the heap. Works on the members: the caller commits before and loads
  // after.
  void expandSlow(TileXY at, int64_t g, uint32_t cur, unsigned open, TileXY goal, int64_t s, int64_t d, int64_t limit);

  // The nodes of this search, by index.
  const Node& node(uint32_t idx) const { return _nodes[idx]; }

 private:
  static Slot slotOf(const Entry& e) { return (static_cast<uint64_t>(e.h) << 32) | e.node; }
  static constexpr uint64_t kClosedBit = uint64_t{1} << 31;
  static constexpr uint32_t kNodeMask = 0x7FFFFFFFu;

  uint64_t hashedCell(int64_t x, int64_t y) const;

  void heapPush(const Entry& e);
  Entry heapPop();
  // Moves to the next non-empty bucket; every queued entry lies within one
  // ring above the current total, so the scan ends within the ring.
  [[gnu::always_inline]] void advance(Hot& h) {
    for (int64_t f = h.fcur + 1;; ++f) {
      SlotList& b = h.ring[static_cast<size_t>(f) & h.ringMask];
      if (b.empty()) continue;
      h.fcur = f;
      _run.clear();
      _run.swap(b);
      sortRun();
      h.run = _run.data();
      h.runSize = _run.size();
      h.runAt = 0;
      return;
    }
  }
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
  uint32_t _nodeCount = 0;

  // Flat window: cell (x, y) at (y - _oy) * _w + (x - _ox), holding
  // (stamp << 32) | node; a cell with an older stamp is empty.
  std::vector<uint64_t> _cells;
  // The g of each cell's node, 0 once it is closed, stamped like the cells
  // (stampedG); read only by bucket searches (their g fits in 31 bits).
  std::vector<uint64_t> _gs;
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
  std::vector<SlotList> _ring;
  SlotList _run;
  uint32_t _runAt = 0;
  SlotList _sorted;
  std::vector<uint32_t> _counts;
  SlotList _stack;
  uint32_t _stackMark = 0;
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
  Scratch::Hot hot;
  s.load(hot);
  const uint32_t startNode = s.insert(hot, {start.x, start.y, 0, Scratch::kNoParent, false});
  s.push(hot, {h0, h0, startNode});
  int64_t expansions = 0;
  const bool cornerHook = static_cast<bool>(limits.skipCornerCutAt);
  // Read once: the stores of the loop could otherwise alias them.
  const int64_t limit = limits.limit, maxExpansions = limits.maxExpansions;

  constexpr const int* kDx = kNeighbourDx;
  constexpr const int* kDy = kNeighbourDy;

  while (hot.queued != 0) {
    if ((budget && budget->remaining < 1) || expansions >= maxExpansions) return PathResult::aborted();
    const Entry e = s.pop(hot);
    const Scratch::Node& cur = hot.nodes[e.node];
    if (cur.closed || cur.g != e.f - e.h) continue;  // stale: the tile was improved later
    if (budget) budget->remaining -= 1;
    if (cur.x == goal.x && cur.y == goal.y) return rebuild(s, e.node);
    const int64_t cx = cur.x, cy = cur.y, cg = cur.g;
    const uint32_t curIndex = e.node;
    Scratch::close(hot, curIndex);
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
        // A select, not `&&`: written as a chain, the walk test's answer
        // became a branch around setting the bit, mispredicted on broken ground.
        ((open |= (inBounds(cx + kDx[K], cy + kDy[K]) ? static_cast<unsigned>(walkable(cx + kDx[K], cy + kDy[K])) : 0u)
                  << K),
         ...);
      }(std::make_integer_sequence<int, 8>{});
    }
    if (cornerHook) [[unlikely]] {
      for (int k : {0, 2, 5, 7})
        if (open & (1u << k)) diagonalCornersClear(cx, cy, kDx[k], kDy[k], limits.skipCornerCutAt);
    }
    uint64_t* const centre = Scratch::block(hot, cx, cy);
    if (centre && hot.buckets) [[likely]] {
      // A neighbour is dropped when its g copy says "this search's, and no
      // worse than this step" (closed ones included): every candidate left
      // is new or improves, and no test decides between the two.
      const uint64_t stride = hot.w;
      const uint64_t* gc = hot.gs + (centre - hot.cells);
      const uint64_t base = static_cast<uint64_t>(hot.stamp) << 32;
      const uint64_t gs = static_cast<uint64_t>(cg + straightCost), gd = static_cast<uint64_t>(cg + diagonalCost);
      unsigned dropped = 0;
      [&]<int... K>(std::integer_sequence<int, K...>) {
        ((dropped |= static_cast<unsigned>(gc[kDy[K] * static_cast<int64_t>(stride) + kDx[K]] - base <=
                                           (((0xA5u >> K) & 1u) ? gd : gs))
                     << K),
         ...);
      }(std::make_integer_sequence<int, 8>{});
      s.reserveStep(hot);
      for (unsigned candidates = open & ~dropped; candidates != 0; candidates &= candidates - 1) {
        const int k = __builtin_ctz(candidates);
        const bool diagonal = (0xA5u >> k) & 1u;
        const int64_t g = cg + (diagonal ? diagonalCost : straightCost);
        if (g >= limit) continue;
        const int64_t nx = cx + kDx[k], ny = cy + kDy[k];
        const int64_t h = heuristic(nx, ny, goal, straightCost, diagonalCost);
        const uint32_t idx =
            Scratch::place(hot, centre + kDy[k] * static_cast<int64_t>(stride) + kDx[k], {nx, ny, g, curIndex, false});
        s.pushBucket(hot, {g + h, h, idx});
      }
    } else {
      // The window's edge, the hash table or the heap: out of line, so that
      // its state does not crowd the registers of the loop above.
      s.commit(hot);
      s.expandSlow({cx, cy}, cg, curIndex, open, goal, straightCost, diagonalCost, limit);
      s.load(hot);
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
