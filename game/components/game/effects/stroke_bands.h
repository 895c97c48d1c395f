#pragma once
// A thin butt-capped stroke of an open arc of an oval as the closed band it
// covers: the arc's points pushed half the width out and in along its
// normal. Filled, a short arc is covered by the canvas's own filler, where
// a stroked open arc takes the general stroker, slower for the same pixels.
// (A long curve across many rows is not: the filler's sub-rows cost more
// there than the stroker.)
#include <algorithm>
#include <cmath>

#include "platform/gfx/geometry.h"
#include "platform/gfx/path.h"

namespace vorthune {

namespace stroke_band_detail {

// How far a flattened side may stray from the true one, in device pixels:
// well under what a level of edge smoothing shows.
constexpr double kTolerance = 0.04;
constexpr int kMaxSteps = 128;

inline double largestStretch(const engine::gfx::Matrix& m) {
  return std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
}

// Steps over a parameter span whose curve bends at most `bend` (local
// units per parameter unit squared) so a chord strays at most the tolerance.
inline int stepsFor(double span, double bend, double scale) {
  const double n = std::ceil(std::abs(span) * std::sqrt(bend * scale / (8 * kTolerance)));
  return std::isfinite(n) ? std::clamp(int(n), 1, kMaxSteps) : kMaxSteps;
}

// The band from `steps + 1` samples of the curve: `at(i, point, tangent)`
// gives the point and a tangent (any length, not zero) of sample i. One
// side runs forward, the other back, so the ends are the butt caps.
template <class At>
bool band(engine::gfx::Path& out, int steps, double half, At&& at) {
  engine::gfx::Offset p, t;
  auto side = [&](int i, double sign) {
    at(i, p, t);
    const double len = std::hypot(t.x, t.y);
    if (!(len > 0)) return false;
    const double x = p.x - t.y / len * half * sign, y = p.y + t.x / len * half * sign;
    if (i == 0 && sign > 0) out.moveTo(x, y);
    else out.lineTo(x, y);
    return true;
  };
  for (int i = 0; i <= steps; ++i)
    if (!side(i, 1)) return false;
  for (int i = steps; i >= 0; --i)
    if (!side(i, -1)) return false;
  out.close();
  return true;
}

inline bool finite(double v) { return std::isfinite(v); }

}  // namespace stroke_band_detail

// An empty path grown once to the most a band holds: a band kept in it
// never grows it again, so a frame that draws one allocates nothing.
inline engine::gfx::Path fxBandScratch() {
  engine::gfx::Path p;
  p.moveTo(0, 0);
  for (int i = 0; i < 2 * (stroke_band_detail::kMaxSteps + 1); ++i) p.lineTo(i, 0);
  p.close();
  p.reset();
  return p;
}

// Into `out` (reset first): the band of a stroke `width` wide along the arc
// of `oval` from `start` through `sweep` (radians, as `Canvas.drawArc`
// takes them), flattened finely enough for `transform`. False, with `out`
// empty, for a whole turn or more, when there is nothing to draw or when
// the values are not finite: the caller strokes the arc instead.
inline bool fxArcBand(engine::gfx::Path& out, const engine::gfx::Rect& oval, double start, double sweep, double width,
                      const engine::gfx::Matrix& transform) {
  using namespace stroke_band_detail;
  out.reset();
  const double cx = (oval.left + oval.right) / 2, cy = (oval.top + oval.bottom) / 2;
  const double rx = oval.width() / 2, ry = oval.height() / 2, half = width / 2;
  // A whole turn is a ring, which is not this band's to draw.
  if (!finite(cx + cy + rx + ry + start + sweep + half) || !(rx > 0) || !(ry > 0) || !(half > 0) || sweep == 0 ||
      !(std::abs(sweep) < 2 * M_PI))
    return false;
  const int steps = stepsFor(sweep, std::max(rx, ry) + half, largestStretch(transform));
  const double step = sweep / steps;
  const bool ok = band(out, steps, half, [&](int i, engine::gfx::Offset& p, engine::gfx::Offset& t) {
    const double a = start + step * i, c = std::cos(a), s = std::sin(a);
    p = {cx + rx * c, cy + ry * s};
    t = {-rx * s * (sweep > 0 ? 1 : -1), ry * c * (sweep > 0 ? 1 : -1)};
  });
  if (!ok) out.reset();
  return ok;
}

}  // namespace vorthune
