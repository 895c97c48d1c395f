#pragma once
// The Space key's walk over the targets on screen: nearest first, each once
// per round, never the current target while another one exists; and the
// reach, leash and distance rules the hero's targeting and attacks share.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "platform/engine2d/vector2.h"

namespace vorthune {

// The larger of |dx| and |dy| in tiles, between top-left pixel positions.
inline double combatDistanceSqm(engine::e2d::Vector2 a, engine::e2d::Vector2 b) {
  return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)) / 16;
}
inline bool isTargetInRange(double rangeTiles, engine::e2d::Vector2 from, std::optional<engine::e2d::Vector2> to) {
  return to && combatDistanceSqm(from, *to) <= rangeTiles;
}

namespace targeting {
inline constexpr double kLeashTiles = 8;
// The square that Space searches: ceil(8 x sqrt 2).
inline constexpr int64_t kSpaceSearchRadiusTiles = 12;
// Another player stays targeted a little farther when its reach is long.
inline double leashTilesFor(bool remotePlayer, int64_t attackRange) {
  return remotePlayer ? std::max<double>(double(attackRange) + 4, kLeashTiles) : kLeashTiles;
}
}  // namespace targeting

template <class T>
class TargetCycle {
 public:
  using Distance = std::function<double(const T&)>;

  // Sorted by distance; equal distances keep their given order.
  static std::vector<T> nearestFirst(std::vector<T> candidates, const Distance& distance) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const T& a, const T& b) { return distance(a) < distance(b); });
    return candidates;
  }

  std::optional<T> next(const std::vector<T>& candidates, const std::optional<T>& current, const Distance& distance) {
    if (candidates.empty()) {
      reset();
      return std::nullopt;
    }
    if (current && candidates.size() == 1 && candidates.front() == *current) {
      reset();
      return std::nullopt;
    }
    const std::vector<T> ordered = nearestFirst(candidates, distance);
    auto among = [&](const T& c) { return std::find(ordered.begin(), ordered.end(), c) != ordered.end(); };
    if (!_lastPick || !among(*_lastPick) || (current && !(*current == *_lastPick))) _visited.clear();
    std::erase_if(_visited, [&](const T& v) { return !among(v); });
    if (current && among(*current)) visit(*current);
    std::vector<T> pool;
    for (const T& c : ordered)
      if (!isVisited(c)) pool.push_back(c);
    if (pool.empty()) {
      _visited.clear();
      for (const T& c : ordered)
        if (!(ordered.size() >= 2 && current && c == *current)) pool.push_back(c);
    }
    if (pool.empty()) return std::nullopt;
    const T pick = pool.front();
    visit(pick);
    _lastPick = pick;
    return pick;
  }

  void reset() {
    _visited.clear();
    _lastPick.reset();
  }

 private:
  bool isVisited(const T& c) const { return std::find(_visited.begin(), _visited.end(), c) != _visited.end(); }
  void visit(const T& c) {
    if (!isVisited(c)) _visited.push_back(c);
  }
  std::vector<T> _visited;  // in the order picked
  std::optional<T> _lastPick;
};

}  // namespace vorthune
