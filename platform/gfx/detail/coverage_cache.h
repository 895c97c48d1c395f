#pragma once
// Internal: the area cover's rows of a shape, kept so that the same shape
// drawn again a whole number of pixels away (a list's row boxes, a panel's
// buttons of one size and corner) is not flattened and covered again.
// The key is the shape's points on the filler's own 1/256 grid, less a
// whole-pixel origin: flattening and area cover depend only on differences
// of those points (and on the signs of the points, kept non-negative here),
// so the kept rows, moved, are the ones the filler would make. A whole shape
// is kept rather than each corner: a row's right edge takes the running sum
// of every cell left of it, so a corner covered alone could round a level
// apart from the same corner in its box.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gfx/detail/coverage_raster.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/path.h"

namespace engine::gfx::detail {

// A shape's words (its verbs, its grid points less the origin, whatever
// else its pixels hang on) as a cache key.
template <int N>
struct GridKey {
  static constexpr int kMaxWords = N;
  int32_t words[N];
  int count = 0;
  bool operator==(const GridKey& o) const {
    return count == o.count && std::memcmp(words, o.words, size_t(count) * sizeof(int32_t)) == 0;
  }
};
struct GridKeyHash {
  template <int N>
  size_t operator()(const GridKey<N>& k) const {
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < k.count; ++i) h = (h ^ uint32_t(k.words[i])) * 1099511628211ull;
    return size_t(h);
  }
};
// A rounded box is a move, four cubics, four lines and a close: 17 points.
using CoverageKey = GridKey<64>;
using CoverageKeyHash = GridKeyHash;

// The rows of one shape, each pixel's coverage as renderExact gave it, in
// pixels from the shape's origin.
class CoverageRows {
 public:
  struct Row {
    int32_t y, x0, n, g0, g1;  // g0 == g1: no gap
    uint32_t at;               // its alphas, less the gap's, in _alpha
    uint8_t level;
  };
  // Covers `raster` (an exactShape) whole, its origin at (ox, oy) pixels.
  void record(CoverageRaster& raster, int ox, int oy);
  size_t bytes() const { return _rows.size() * sizeof(Row) + _alpha.size() + sizeof(*this); }
  // The device pixels any coverage can touch, the origin at (ox, oy).
  DevRect bounds(int ox, int oy) const { return {_bounds.x0 + ox, _bounds.y0 + oy, _bounds.x1 + ox, _bounds.y1 + oy}; }
  // As CoverageRaster::renderExact over `clip`, the origin at (ox, oy).
  template <class RowFn>
  void replay(const DevRect& clip, int ox, int oy, RowFn&& row) const;

 private:
  std::vector<Row> _rows;
  std::vector<uint8_t> _alpha;
  DevRect _bounds;
};

// This thread's kept shapes. shapeKey gives the key of `path` under `m`
// and the whole-pixel origin it was taken from; false for shapes it does
// not key (quadratic curves, too many points, a point off the grid or left
// of or above the device origin).
bool shapeKey(const Path& path, const Matrix& m, CoverageKey& key, int& ox, int& oy);
const CoverageRows* findCoverage(const CoverageKey& key);
// Whether a shape not kept is worth keeping: only once it comes again. Most
// shapes an effect draws change every frame, and keeping each of those cost
// a copy of its rows in and out, and pushed the panels' boxes out.
bool seenCoverageBefore(const CoverageKey& key);
const CoverageRows* keepCoverage(const CoverageKey& key, CoverageRows rows);

template <class RowFn>
void CoverageRows::replay(const DevRect& clip, int ox, int oy, RowFn&& row) const {
  static thread_local std::vector<uint8_t> buf;
  for (const Row& r : _rows) {
    const int y = r.y + oy;
    if (y < clip.y0 || y >= clip.y1) continue;
    const int x0 = r.x0 + ox, lo = std::max(x0, clip.x0), hi = std::min(x0 + r.n, clip.x1);
    if (lo >= hi) continue;
    if (buf.size() < size_t(r.n) + 8) buf.resize(size_t(r.n) + 8);
    const int g0 = r.g0 - r.x0, g1 = r.g1 - r.x0;
    const uint8_t* src = _alpha.data() + r.at;
    std::memcpy(buf.data(), src, size_t(g0));
    std::memset(buf.data() + g0, r.level, size_t(g1 - g0));
    std::memcpy(buf.data() + g1, src + g0, size_t(r.n - g1));
    CoverageRaster::Gap gap{std::max(r.g0 + ox, lo), std::min(r.g1 + ox, hi), r.level};
    if (gap.x0 >= gap.x1) gap = {lo, lo, 0};
    row(y, lo, buf.data() + (lo - x0), hi - lo, gap);
  }
}

}  // namespace engine::gfx::detail
