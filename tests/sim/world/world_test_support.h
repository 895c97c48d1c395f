/*
 * Converts between nested rows and a LayerMatrix, and writes rows as the JSON text of a map. The
 * outer index is y and the inner one x throughout, so literals in a test look like the floor they
 * describe.
 */
#pragma once
// Small builders for map documents and layers used across the world tests.
#include <string>
#include <utility>
#include <vector>

#include "core/cached_floor_map.h"

namespace vorthune::test {

using Rows = std::vector<std::vector<int64_t>>;

inline LayerMatrix matrix(const Rows& rows) {
  // The first row sets the width, so no row may be longer; no rows give a 0 by 0 matrix.
  LayerMatrix m(rows.empty() ? 0 : static_cast<int64_t>(rows[0].size()), static_cast<int64_t>(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) m.set(static_cast<int64_t>(x), static_cast<int64_t>(y), rows[y][x]);
  return m;
}

inline Rows rowsOf(const LayerMatrix& m) {
  Rows out(static_cast<size_t>(m.height()));
  for (int64_t y = 0; y < m.height(); ++y)
    for (int64_t x = 0; x < m.width(); ++x) out[static_cast<size_t>(y)].push_back(m.at(x, y));
  return out;
}

// A tile-map document with the given layers (class name, rows).
inline std::string mapJson(int64_t width, int64_t height, const std::vector<std::pair<std::string, Rows>>& layers) {
  // The size is written as given and not compared with the rows.
  std::string s = "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + ",\"layers\":[";
  for (size_t i = 0; i < layers.size(); ++i) {
    if (i) s += ",";
    s += "{\"class\":\"" + layers[i].first + "\",\"name\":\"ignored\",\"data\":[";
    // One flag spans all rows, so {{1,2},{3,4}} becomes the flat list 1,2,3,4.
    bool first = true;
    for (const auto& row : layers[i].second)
      for (int64_t v : row) {
        if (!first) s += ",";
        first = false;
        s += std::to_string(v);
      }
    s += "]}";
  }
  return s + "]}";
}

}  // namespace vorthune::test
