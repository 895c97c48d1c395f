#pragma once
// Small hand-drawn worlds for the world model's tests.
#include <cstdint>
#include <vector>

#include "core/cached_floor_map.h"

namespace vorthune::test {

// The floor a hand-drawn world is loaded as; kCity where it plays the city.
constexpr int64_t kFloor = 100;
constexpr int64_t kCity = 100;

// A layer from rows of tile ids, row 0 at the top.
inline LayerMatrix layerFromRows(const std::vector<std::vector<int64_t>>& rows) {
  LayerMatrix m(static_cast<int64_t>(rows[0].size()), static_cast<int64_t>(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) m.set(static_cast<int64_t>(x), static_cast<int64_t>(y), rows[y][x]);
  return m;
}

}  // namespace vorthune::test
