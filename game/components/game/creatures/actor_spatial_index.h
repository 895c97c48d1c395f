#pragma once
// A uniform grid of 128-pixel buckets over world pixels: which actors may
// overlap a rectangle, without walking every actor. An actor is filed under
// the bucket of its position only; its size counts when a query tests it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/engine2d/vector2.h"
#include "platform/gfx/geometry.h"

namespace vorthune {

struct SpatialBucketKey {
  int64_t col = 0, row = 0;
  bool operator==(const SpatialBucketKey&) const = default;
};
struct SpatialBucketKeyHash {
  size_t operator()(const SpatialBucketKey& k) const noexcept {
    return std::hash<int64_t>()(k.col) * 1000003u ^ std::hash<int64_t>()(k.row);
  }
};

template <class Actor>
class ActorSpatialIndex {
 public:
  using PositionOf = std::function<engine::e2d::Vector2(const Actor&)>;
  using SizeOf = std::function<engine::e2d::Vector2(const Actor&)>;
  static constexpr int64_t kBucketTiles = 8;
  static constexpr double _bucketWorldSize = 128.0;

  ActorSpatialIndex(PositionOf position, SizeOf size) : _position(std::move(position)), _size(std::move(size)) {
    _spare.reserve(kSpareBuckets);
  }

  static SpatialBucketKey keyOf(engine::e2d::Vector2 p) {
    // Far-off or broken coordinates land in an edge bucket, never overflow.
    auto cell = [](double v) {
      const double q = std::floor(v / _bucketWorldSize);
      return q == q ? int64_t(std::clamp(q, -1e15, 1e15)) : int64_t(0);
    };
    return {cell(p.x), cell(p.y)};
  }

  void add(const Actor& a) {
    const SpatialBucketKey k = keyOf(_position(a));
    _bucketOf[a] = k;
    fileIn(k, a);
  }
  // A move across an edge re-files the actor in place: walking actors cross
  // edges every few seconds, and that costs no allocation.
  void update(const Actor& a) {
    const SpatialBucketKey k = keyOf(_position(a));
    auto it = _bucketOf.find(a);
    if (it == _bucketOf.end()) {
      add(a);
      return;
    }
    if (it->second == k) return;
    takeOut(it->second, a);
    it->second = k;
    fileIn(k, a);
  }
  void remove(const Actor& a) {
    auto it = _bucketOf.find(a);
    if (it == _bucketOf.end()) return;
    const SpatialBucketKey k = it->second;
    _bucketOf.erase(it);
    takeOut(k, a);
  }
  bool contains(const Actor& a) const { return _bucketOf.count(a) != 0; }
  size_t size() const { return _bucketOf.size(); }
  std::optional<SpatialBucketKey> bucketOf(const Actor& a) const {
    auto it = _bucketOf.find(a);
    if (it == _bucketOf.end()) return std::nullopt;
    return it->second;
  }
  size_t bucketCount() const { return _buckets.size(); }

  // Visits the actors whose box overlaps the rectangle (strictly: touching
  // an edge is out), rows top to bottom, columns left to right, each bucket
  // in filing order. The visitor answers false to stop early. Each actor
  // lives in one bucket, so none is visited twice.
  template <class Visit>
  void query(const engine::gfx::Rect& r, Visit&& visit) const {
    if (!(r.left == r.left) || !(r.top == r.top) || !(r.right == r.right) || !(r.bottom == r.bottom)) return;
    const SpatialBucketKey lo = keyOf({r.left, r.top}), hi = keyOf({r.right, r.bottom});
    // A huge rectangle walks the filed buckets instead of its empty cells.
    const double cells = (double(hi.col) - double(lo.col) + 1) * (double(hi.row) - double(lo.row) + 1);
    if (cells > double(_buckets.size()) * 4 + 16) {
      queryByBuckets(r, lo, hi, visit);
      return;
    }
    for (int64_t row = lo.row; row <= hi.row; ++row)
      for (int64_t col = lo.col; col <= hi.col; ++col) {
        auto b = _buckets.find({col, row});
        if (b == _buckets.end()) continue;
        for (const Actor& a : b->second)
          if (overlaps(a, r) && !visit(a)) return;
      }
  }
  // The matches in order, collected into `out` (cleared first).
  void queryInto(const engine::gfx::Rect& r, std::vector<Actor>& out) const {
    out.clear();
    query(r, [&](const Actor& a) {
      out.push_back(a);
      return true;
    });
  }

 private:
  bool overlaps(const Actor& a, const engine::gfx::Rect& r) const {
    const engine::e2d::Vector2 p = _position(a), s = _size(a);
    return p.x + s.x > r.left && p.x < r.right && p.y + s.y > r.top && p.y < r.bottom;
  }
  template <class Visit>
  void queryByBuckets(const engine::gfx::Rect& r, SpatialBucketKey lo, SpatialBucketKey hi, Visit&& visit) const {
    std::vector<SpatialBucketKey> keys;
    for (const auto& [k, _] : _buckets)
      if (k.col >= lo.col && k.col <= hi.col && k.row >= lo.row && k.row <= hi.row) keys.push_back(k);
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
      return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    for (const auto& k : keys)
      for (const Actor& a : _buckets.at(k))
        if (overlaps(a, r) && !visit(a)) return;
  }

  using Buckets = std::unordered_map<SpatialBucketKey, std::vector<Actor>, SpatialBucketKeyHash>;
  // Emptied buckets leave the map but keep their node and vector, so that a
  // bucket filled again reuses them.
  static constexpr size_t kSpareBuckets = 64;

  void fileIn(SpatialBucketKey k, const Actor& a) {
    auto b = _buckets.find(k);
    if (b == _buckets.end()) {
      if (_spare.empty()) {
        b = _buckets.try_emplace(k).first;
      } else {
        typename Buckets::node_type node = std::move(_spare.back());
        _spare.pop_back();
        node.key() = k;
        b = _buckets.insert(std::move(node)).position;
      }
    }
    b->second.push_back(a);
  }
  void takeOut(SpatialBucketKey k, const Actor& a) {
    auto b = _buckets.find(k);
    if (b == _buckets.end()) return;
    std::erase(b->second, a);
    if (!b->second.empty()) return;
    if (_spare.size() < kSpareBuckets)
      _spare.push_back(_buckets.extract(b));
    else
      _buckets.erase(b);
  }

  PositionOf _position;
  SizeOf _size;
  Buckets _buckets;
  std::unordered_map<Actor, SpatialBucketKey> _bucketOf;
  std::vector<typename Buckets::node_type> _spare;
};

}  // namespace vorthune
