#pragma once
// Internal: the fast fills' cover for ovals on the device axes (discs,
// ellipses and rings of two about one centre) a few pixels across and more.
// No polygon is built: each row's fully covered run is found from the
// oval's width at the row's edges, and each pixel at the boundary takes the
// exact coverage of the half-plane that the oval's tangent nearest it
// bounds, at the oval's signed distance from the pixel's centre. The oval
// is the one whose area is that of the polygon the area cover would have
// flattened it to (see CoverageRaster::addPath), so the two agree in total
// and within a few levels a pixel.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/coverage_raster.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/path.h"

namespace engine::gfx::detail {

// Coverage of a pixel by the half-plane whose edge lies at signed distance
// `dist` (outward) from its centre, with unit normal (nx, ny): the area of
// the square past the edge, from the distribution of the square's points
// along the normal (a trapezoid, its ramps b = min(|nx|, |ny|) long and its
// top a = max(...) - b): G is that distribution's integral twice over.
// Every step is one the oval cover's wide kernel takes in the same order,
// so the two agree to the bit.
inline float halfPlaneCover(float dist, float nx, float ny) {
  nx = std::abs(nx);
  ny = std::abs(ny);
  const float a = std::max(nx, ny), b = std::max(std::min(nx, ny), 1e-6f);
  const float t = 0.5f * (a + b) - dist;
  const float hb = 0.5f / b;
  auto g = [&](float v) {
    const float c = std::min(std::max(v, 0.f), b);
    return c * c * hb + std::max(v - b, 0.f);
  };
  const float k = (g(t) - g(t - a)) / a;
  return std::min(std::max(k, 0.f), 1.f);
}

class OvalCover {
 public:
  static constexpr double kMinRadius = kOvalCoverMinRadius;

  // Takes `path` when under `m` (no turn or skew) it is one oval as
  // Path::addOval (or a whole arcTo) builds it, or a ring of two such about
  // one centre whose inner oval runs the other way (or any way, by the
  // even-odd rule), curving no tighter than kMinRadius device pixels and
  // no wider than kOvalCoverMaxRadius, and, if it is a long oval, one whose
  // quarters the area cover flattens in equal steps. False, with the shape
  // left to the polygon cover, for any other.
  bool set(const Path& path, const Matrix& m, bool evenOdd);
  // The device pixels any coverage can touch.
  DevRect bounds() const { return _bounds; }
  // Calls row(y, x0, cov, n, gap) for every device row of `clip` with
  // coverage, as CoverageRaster::renderExact does.
  template <class RowFn>
  void render(const DevRect& clip, RowFn&& row);

  // An oval in device pixels: its centre, half axes and their inverse
  // squares, and its half width at the last row edge found (at edgeY).
  struct Oval {
    double cx = 0, cy = 0, rx = 0, ry = 0;
    float irx2 = 0, iry2 = 0;
    int edgeY = INT32_MIN;
    double edgeW = 0;
  };

 private:
  bool rowAlphas(int y, const DevRect& clip, int& x0, int& n, CoverageRaster::Gap& gap);

  Oval _outer, _inner;
  bool _ring = false;
  bool _wide = false;  // the eight-pixel kernel covers the edges
  DevRect _bounds;
  std::vector<uint8_t> _alpha;
};

template <class RowFn>
void OvalCover::render(const DevRect& clip, RowFn&& row) {
  const DevRect b = _bounds.intersect(clip);
  if (b.empty()) return;
  if (_alpha.size() < size_t(b.width()) + 16) _alpha.assign(size_t(b.width()) + 16, 0);
  for (int y = b.y0; y < b.y1; ++y) {
    int x0 = 0, n = 0;
    CoverageRaster::Gap gap;
    if (rowAlphas(y, b, x0, n, gap)) row(y, x0, _alpha.data(), n, gap);
  }
}

}  // namespace engine::gfx::detail
