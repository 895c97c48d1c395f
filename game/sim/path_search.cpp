#include "sim/path_search.h"

#include <algorithm>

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

void Scratch::begin() {
  nodes.clear();
  heap.clear();
  if (_slots.empty()) {
    _slots.assign(1024, kEmpty);
    _stamps.assign(1024, 0);
    _mask = 1023;
  }
  if (++_stamp == 0) {  // wrapped: forget every old stamp
    std::fill(_stamps.begin(), _stamps.end(), 0);
    _stamp = 1;
  }
}

size_t Scratch::hash(int64_t x, int64_t y) {
  uint64_t k = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ULL ^ (static_cast<uint64_t>(y) + 0x632BE59BD9B4E019ULL);
  k ^= k >> 29;
  k *= 0xBF58476D1CE4E5B9ULL;
  k ^= k >> 32;
  return static_cast<size_t>(k);
}

uint32_t Scratch::find(int64_t x, int64_t y, size_t& slot) const {
  size_t i = hash(x, y) & _mask;
  while (_stamps[i] == _stamp) {
    const Node& n = nodes[_slots[i]];
    if (n.x == x && n.y == y) {
      slot = i;
      return _slots[i];
    }
    i = (i + 1) & _mask;
  }
  slot = i;
  return kEmpty;
}

uint32_t Scratch::insert(size_t slot, const Node& n) {
  if ((nodes.size() + 1) * 2 > _slots.size()) {
    grow();
    find(n.x, n.y, slot);
  }
  const uint32_t idx = static_cast<uint32_t>(nodes.size());
  nodes.push_back(n);
  _slots[slot] = idx;
  _stamps[slot] = _stamp;
  return idx;
}

void Scratch::grow() {
  const size_t size = _slots.size() * 2;
  _slots.assign(size, kEmpty);
  _stamps.assign(size, 0);
  _mask = size - 1;
  if (_stamp == 0) _stamp = 1;
  for (uint32_t idx = 0; idx < nodes.size(); ++idx) {
    size_t i = hash(nodes[idx].x, nodes[idx].y) & _mask;
    while (_stamps[i] == _stamp) i = (i + 1) & _mask;
    _slots[i] = idx;
    _stamps[i] = _stamp;
  }
}

// Sifts move a hole instead of swapping entries.
void heapPush(std::vector<Scratch::Entry>& heap, const Scratch::Entry& e) {
  size_t i = heap.size();
  heap.push_back(e);
  while (i > 0) {
    const size_t parent = (i - 1) / 2;
    if (!before(e, heap[parent])) break;
    heap[i] = heap[parent];
    i = parent;
  }
  heap[i] = e;
}

Scratch::Entry heapPop(std::vector<Scratch::Entry>& heap) {
  const Scratch::Entry top = heap.front();
  const Scratch::Entry last = heap.back();
  heap.pop_back();
  const size_t n = heap.size();
  if (n == 0) return top;
  size_t i = 0;
  for (;;) {
    const size_t left = 2 * i + 1, right = left + 1;
    if (left >= n) break;
    const size_t child = (right < n && before(heap[right], heap[left])) ? right : left;
    if (!before(heap[child], last)) break;
    heap[i] = heap[child];
    i = child;
  }
  heap[i] = last;
  return top;
}

PathResult rebuild(const Scratch& scratch, uint32_t goalNode) {
  PathResult r{PathStatus::found, {}};
  for (uint32_t i = goalNode; scratch.nodes[i].parent != Scratch::kNoParent; i = scratch.nodes[i].parent)
    r.path.push_back({scratch.nodes[i].x, scratch.nodes[i].y});
  std::reverse(r.path.begin(), r.path.end());
  return r;
}

}  // namespace path_detail
}  // namespace vorthune
