#include "sim/path_search.h"

#include <algorithm>
#include <span>
#include <stdexcept>

namespace vorthune {

const PathResult& PathResult::unreachable() {
  static const PathResult r{PathStatus::unreachable, {}};
  return r;
}

const PathResult& PathResult::aborted() {
  static const PathResult r{PathStatus::aborted, {}};
  return r;
}

bool diagonalCornersClear(int64_t x, int64_t y, int64_t dx, int64_t dy,
                          const std::function<bool(int64_t, int64_t)>& skipCornerCutAt) {
  if (dx != 0 && dy != 0 && skipCornerCutAt) {
    if (!skipCornerCutAt(x, y)) skipCornerCutAt(x + dx, y + dy);
  }
  return true;  // corner cutting is allowed everywhere
}

namespace path_detail {

namespace {

// Beyond this many cells the window gives way to the hash table (a search
// that wanders this far is rare and bounded by its own caps).
constexpr uint64_t kMaxWindowCells = uint64_t{1} << 22;
// Room around the start and goal that the first window leaves.
constexpr int64_t kWindowMargin = 24;

bool tooLarge(uint64_t w, uint64_t h) { return w > kMaxWindowCells || h > kMaxWindowCells || w * h > kMaxWindowCells; }

}  // namespace

Scratch::Lease::Lease() {
  thread_local Scratch scratch;
  _owned = scratch._busy;
  _s = _owned ? new Scratch() : &scratch;
  _s->_busy = true;
}

Scratch::Lease::~Lease() {
  if (_owned) delete _s;
  else _s->_busy = false;
}

void Scratch::bumpStamp() {
  if (++_stamp == 0) {  // wrapped: forget every old stamp
    std::fill(_cells.begin(), _cells.end(), 0);
    std::fill(_gs.begin(), _gs.end(), 0);
    std::fill(_slotStamps.begin(), _slotStamps.end(), 0);
    _stamp = 1;
  }
}

void Scratch::begin(TileXY start, TileXY goal, bool bucketQueue, int64_t maxStep, int64_t f0) {
  _nodeCount = 0;
  _heap.clear();
  _run.clear();
  _runAt = 0;
  _stack.clear();
  _stackMark = 0;
  for (auto& b : _ring) b.clear();
  _queued = 0;
  _buckets = bucketQueue;
  _fcur = f0;
  if (_buckets) {
    size_t ring = 1;
    while (ring < static_cast<size_t>(2 * maxStep + 1)) ring <<= 1;
    if (_ring.size() < ring) _ring.resize(ring);
    _ringMask = ring - 1;
  }

  _hashed = false;
  _ox = std::min(start.x, goal.x) - kWindowMargin;
  _oy = std::min(start.y, goal.y) - kWindowMargin;
  _w = static_cast<uint64_t>(std::max(start.x, goal.x) + kWindowMargin - _ox + 1);
  _h = static_cast<uint64_t>(std::max(start.y, goal.y) + kWindowMargin - _oy + 1);
  bumpStamp();
  if (tooLarge(_w, _h)) {
    switchToHash();
    return;
  }
  if (_cells.size() < _w * _h) {
    _cells.resize(_w * _h, 0);
    _gs.resize(_w * _h, 0);
  }
}

void Scratch::growNodes() {
  if (_nodes.size() > kNodeMask / 2) throw std::length_error("path search: too many nodes");
  _nodes.resize(std::max<size_t>(256, 2 * _nodes.size()));
}

void SlotList::grow(uint32_t atLeast) {
  if (_cap > 0x7FFFFFFFu) throw std::length_error("path search: too many queued entries");
  const uint32_t cap = std::max({atLeast, uint32_t{16}, 2 * _cap});
  std::unique_ptr<Slot[]> p(new Slot[cap]);
  std::copy(_p.get(), _p.get() + _n, p.get());
  _p = std::move(p);
  _cap = cap;
}

void Scratch::growWindow(int64_t x, int64_t y) {
  int64_t x0 = _ox, y0 = _oy;
  int64_t x1 = _ox + static_cast<int64_t>(_w), y1 = _oy + static_cast<int64_t>(_h);  // exclusive
  // At least double the side that must grow, towards the tile.
  const int64_t w = static_cast<int64_t>(_w), h = static_cast<int64_t>(_h);
  if (x < x0) x0 = std::min(x, x0 - w);
  if (x >= x1) x1 = std::max(x + 1, x1 + w);
  if (y < y0) y0 = std::min(y, y0 - h);
  if (y >= y1) y1 = std::max(y + 1, y1 + h);
  const uint64_t nw = static_cast<uint64_t>(x1 - x0), nh = static_cast<uint64_t>(y1 - y0);
  if (tooLarge(nw, nh)) {
    switchToHash();
    return;
  }
  _ox = x0;
  _oy = y0;
  _w = nw;
  _h = nh;
  bumpStamp();
  if (_cells.size() < _w * _h) {
    _cells.resize(_w * _h, 0);
    _gs.resize(_w * _h, 0);
  }
  reindex();
}

void Scratch::reindex() {
  const uint64_t stamp = static_cast<uint64_t>(_stamp) << 32;
  for (uint32_t i = 0; i < _nodeCount; ++i) {
    const uint64_t dx = static_cast<uint64_t>(_nodes[i].x - _ox), dy = static_cast<uint64_t>(_nodes[i].y - _oy);
    _cells[dy * _w + dx] = stamp | i | (_nodes[i].closed ? kClosedBit : 0);
    _gs[dy * _w + dx] = stampedG(_stamp, _nodes[i].closed ? 0 : _nodes[i].g);
  }
}

void Scratch::switchToHash() {
  _hashed = true;
  bumpStamp();
  size_t size = 1024;
  while (size < 2 * (_nodeCount + 1)) size <<= 1;
  if (_slots.size() < size) {
    _slots.assign(size, kEmpty);
    _slotStamps.assign(size, 0);
  }
  _mask = size - 1;
  for (uint32_t i = 0; i < _nodeCount; ++i) {
    size_t k = hash(_nodes[i].x, _nodes[i].y) & _mask;
    while (_slotStamps[k] == _stamp) k = (k + 1) & _mask;
    _slots[k] = i;
    _slotStamps[k] = _stamp;
  }
}

size_t Scratch::hash(int64_t x, int64_t y) {
  uint64_t k = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ULL ^ (static_cast<uint64_t>(y) + 0x632BE59BD9B4E019ULL);
  k ^= k >> 29;
  k *= 0xBF58476D1CE4E5B9ULL;
  k ^= k >> 32;
  return static_cast<size_t>(k);
}

uint64_t Scratch::hashedCell(int64_t x, int64_t y) const {
  const uint32_t n = hashFind(x, y);
  if (n == kEmpty) return 0;
  return (static_cast<uint64_t>(_stamp) << 32) | n | (_nodes[n].closed ? kClosedBit : 0);
}

uint32_t Scratch::hashFind(int64_t x, int64_t y) const {
  size_t i = hash(x, y) & _mask;
  while (_slotStamps[i] == _stamp) {
    const Node& n = _nodes[_slots[i]];
    if (n.x == x && n.y == y) return _slots[i];
    i = (i + 1) & _mask;
  }
  return kEmpty;
}

void Scratch::hashInsert(uint32_t idx) {
  if (_nodeCount * 2 > _mask + 1) {
    switchToHash();  // grows the table and re-inserts every node, this one too
    return;
  }
  size_t i = hash(_nodes[idx].x, _nodes[idx].y) & _mask;
  while (_slotStamps[i] == _stamp) i = (i + 1) & _mask;
  _slots[i] = idx;
  _slotStamps[i] = _stamp;
}

// Sifts move a hole instead of swapping entries.
void Scratch::heapPush(const Entry& e) {
  size_t i = _heap.size();
  _heap.push_back(e);
  while (i > 0) {
    const size_t parent = (i - 1) / 2;
    if (!before(e, _heap[parent])) break;
    _heap[i] = _heap[parent];
    i = parent;
  }
  _heap[i] = e;
}

Entry Scratch::heapPop() {
  const Entry top = _heap.front();
  const Entry last = _heap.back();
  _heap.pop_back();
  const size_t n = _heap.size();
  if (n == 0) return top;
  size_t i = 0;
  for (;;) {
    const size_t left = 2 * i + 1, right = left + 1;
    if (left >= n) break;
    const size_t child = (right < n && before(_heap[right], _heap[left])) ? right : left;
    if (!before(_heap[child], last)) break;
    _heap[i] = _heap[child];
    i = child;
  }
  _heap[i] = last;
  return top;
}

namespace {

constexpr size_t kShortRun = 16;

void insertionSort(Slot* v, size_t n) {
  for (size_t i = 1; i < n; ++i) {
    const uint64_t x = v[i];
    size_t j = i;
    while (j > 0 && x < v[j - 1]) {
      v[j] = v[j - 1];
      --j;
    }
    v[j] = x;
  }
}

}  // namespace

// Orders the run by (h, node). A counting pass over h (stable, so equal h
// keep their push order) leaves only short groups of equal h to order by node;
// it avoids the comparison sort's mispredicted branches. A run whose h spread
// dwarfs its length takes the comparison sort.
void Scratch::sortRun() {
  const uint32_t n = _run.size();
  Slot* run = _run.data();
  if (n < 2) return;
  if (n <= kShortRun) {  // most runs: a few entries, no counting pass needed
    insertionSort(run, n);
    return;
  }
  uint64_t lo = run[0] >> 32, hi = lo;
  for (const Slot s : std::span<const Slot>(run, n)) {
    const uint64_t h = s >> 32;
    lo = h < lo ? h : lo;
    hi = h > hi ? h : hi;
  }
  const uint64_t span = hi - lo + 1;
  if (span > 4 * n + 256) {
    std::sort(run, run + n);
    return;
  }
  _counts.assign(static_cast<size_t>(span) + 1, 0);
  for (const Slot s : std::span<const Slot>(run, n)) ++_counts[static_cast<size_t>((s >> 32) - lo) + 1];
  for (size_t i = 1; i <= span; ++i) _counts[i] += _counts[i - 1];
  _sorted.resize(n);
  Slot* sorted = _sorted.data();
  for (const Slot s : std::span<const Slot>(run, n)) sorted[_counts[static_cast<size_t>((s >> 32) - lo)]++] = s;
  // Insertion over the whole run only ever moves within a group of equal h.
  insertionSort(sorted, n);
  _run.swap(_sorted);
}

void Scratch::expandSlow(TileXY at, int64_t g, uint32_t cur, unsigned open, TileXY goal, int64_t s, int64_t d,
                         int64_t limit) {
  Hot hot;
  load(hot);
  uint64_t known[8];  // each neighbour's cell
  const uint32_t stamp = hot.stamp;
  const uint64_t closedTag = (static_cast<uint64_t>(stamp) << 1) | 1;
  unsigned closed = 0;
  for (int k = 0; k < 8; ++k) {
    known[k] = cell(hot, at.x + kNeighbourDx[k], at.y + kNeighbourDy[k]);
    closed |= static_cast<unsigned>((known[k] >> 31) == closedTag) << k;
  }
  for (unsigned candidates = open & ~closed; candidates != 0; candidates &= candidates - 1) {
    const int k = __builtin_ctz(candidates);
    const bool diagonal = (0xA5u >> k) & 1u;
    const int64_t ng = g + (diagonal ? d : s);
    if (ng >= limit) continue;
    const int64_t nx = at.x + kNeighbourDx[k], ny = at.y + kNeighbourDy[k];
    const int64_t h = heuristic(nx, ny, goal, s, d);
    // Still right: this pass closes nothing and gives only this tile a node
    // (the cells were read under `stamp`, which a growing window moves).
    const uint32_t existing = nodeOf(known[k], stamp);
    if (existing != kEmpty) {
      Node& old = hot.nodes[existing];
      if (old.g <= ng) continue;
      // Same tile, same seq: the old entry turns stale by its g.
      old.g = ng;
      old.parent = cur;
      noteG(hot, nx, ny, ng);
      push(hot, {ng + h, h, existing});
    } else {
      const uint32_t idx = insert(hot, {nx, ny, ng, cur, false});
      push(hot, {ng + h, h, idx});
    }
  }
  commit(hot);
}

PathResult rebuild(const Scratch& scratch, uint32_t goalNode) {
  size_t steps = 0;
  for (uint32_t i = goalNode; scratch.node(i).parent != Scratch::kNoParent; i = scratch.node(i).parent) ++steps;
  PathResult r{PathStatus::found, std::vector<TileXY>(steps)};
  for (uint32_t i = goalNode; scratch.node(i).parent != Scratch::kNoParent; i = scratch.node(i).parent)
    r.path[--steps] = {scratch.node(i).x, scratch.node(i).y};
  return r;
}

}  // namespace path_detail
}  // namespace vorthune
