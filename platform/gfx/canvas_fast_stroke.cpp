// Strokes that effects draw by the hundred (the outlines of crystals and
// shards, spark lines) become fills of the area the stroke covers, through
// the canvas's own scanline filler. Only shapes whose covered area is a
// plain polygon ring are taken: a closed convex polygon with mitred or
// bevelled joins, or a single segment with butt or square caps. Curves,
// round joins and caps, dashes and hairlines keep the general path.
#include <cmath>
#include <span>

#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/fast_stroke_switch.h"

namespace engine::gfx {

namespace {

// The distinct points of a path of one contour of line segments, and
// whether it was closed; false for anything else.
bool fastStrokePolyline(const Path& path, std::span<Offset> out, size_t& n, bool& closed) {
  const auto& verbs = path.verbs();
  const auto& pts = path.points();
  if (verbs.empty() || verbs[0] != Path::Verb::move) return false;
  n = 0;
  closed = false;
  size_t pi = 0;
  for (size_t vi = 0; vi < verbs.size(); ++vi) {
    const Path::Verb v = verbs[vi];
    if (v == Path::Verb::close) {
      // Only at the very end: one contour.
      if (vi + 1 != verbs.size()) return false;
      closed = true;
      break;
    }
    if ((v == Path::Verb::move) != (vi == 0) || (v != Path::Verb::move && v != Path::Verb::line)) return false;
    const Offset q = pts[pi++];
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
    if (n > 0 && q == out[n - 1]) continue;  // a segment of no length adds nothing
    if (n == out.size()) return false;
    out[n++] = q;
  }
  if (closed && n > 1 && out[n - 1] == out[0]) --n;
  return true;
}

double fastStrokeCross(Offset a, Offset b) { return a.x * b.y - a.y * b.x; }
double fastStrokeDot(Offset a, Offset b) { return a.x * b.x + a.y * b.y; }

// The ring a stroke of half-width `hw` covers around a closed convex
// polygon: the outline moved out by hw (mitred where the limit allows,
// else bevelled) and the one moved in, filled even-odd. False when the
// polygon is not convex or the inner outline would fold over itself.
bool fastStrokeRing(std::span<const Offset> p, double hw, const Paint& paint, Path& out) {
  const size_t n = p.size();
  if (n < 3 || n > 64) return false;
  Offset dir[64], normal[64];
  double area = 0;
  for (size_t i = 0; i < n; ++i) area += fastStrokeCross(p[i], p[(i + 1) % n]);
  if (!(std::abs(area) > 1e-9)) return false;
  const double side = area > 0 ? 1 : -1;
  for (size_t i = 0; i < n; ++i) {
    const Offset e = p[(i + 1) % n] - p[i];
    const double len = e.distance();
    if (!(len > 1e-9)) return false;
    dir[i] = e * (1 / len);
    normal[i] = Offset(dir[i].y, -dir[i].x) * side;  // pointing out of the polygon
  }
  for (size_t i = 0; i < n; ++i)
    if (fastStrokeCross(dir[(i + n - 1) % n], dir[i]) * side <= 0) return false;  // not convex, or a straight turn
  const double ml = paint.strokeMiterLimit;
  const bool mitre = paint.strokeJoin == StrokeJoin::miter;
  Offset inner[64];
  out.reset();
  out.fillType = PathFillType::evenOdd;
  bool first = true;
  auto point = [&](Offset q) {
    first ? out.moveTo(q.x, q.y) : out.lineTo(q.x, q.y);
    first = false;
  };
  for (size_t i = 0; i < n; ++i) {
    const Offset a = normal[(i + n - 1) % n], b = normal[i];
    const double k = 1 + fastStrokeDot(a, b);
    if (!(k > 1e-9)) return false;
    const Offset bisect = (a + b) * (hw / k);
    inner[i] = p[i] - bisect;
    // The join's test as strokes make it: the miter reaches at most `ml`
    // half-widths out, from the cosine of the angle between the segments.
    const double inDotOut = -fastStrokeDot(dir[(i + n - 1) % n], dir[i]);
    if (mitre && 2 <= ml * ml * (1 - inDotOut)) {
      point(p[i] + bisect);
    } else {
      point(p[i] + a * hw);
      point(p[i] + b * hw);
    }
  }
  out.close();
  for (size_t i = 0; i < n; ++i)
    if (fastStrokeDot(inner[(i + 1) % n] - inner[i], dir[i]) <= 1e-9) return false;  // the inside folds
  for (size_t i = n; i-- > 0;) i == n - 1 ? out.moveTo(inner[i].x, inner[i].y) : out.lineTo(inner[i].x, inner[i].y);
  out.close();
  return true;
}

// A segment's stroke: a turned rectangle, lengthened by the half-width at
// each end for square caps.
bool fastStrokeSegment(Offset a, Offset b, double hw, const Paint& paint, Path& out) {
  if (paint.strokeCap == StrokeCap::round) return false;
  const Offset e = b - a;
  const double len = e.distance();
  if (!(len > 1e-9)) return false;
  const Offset d = e * (1 / len), n(-d.y * hw, d.x * hw);
  if (paint.strokeCap == StrokeCap::square) {
    a = a - d * hw;
    b = b + d * hw;
  }
  out.reset();
  out.fillType = PathFillType::nonZero;
  out.moveTo(a.x + n.x, a.y + n.y);
  out.lineTo(b.x + n.x, b.y + n.y);
  out.lineTo(b.x - n.x, b.y - n.y);
  out.lineTo(a.x - n.x, a.y - n.y);
  out.close();
  return true;
}

Path& fastStrokeScratch() {
  static thread_local Path p;
  return p;
}

}  // namespace

bool& detail::fastStrokesEnabled() {
  static thread_local bool on = true;
  return on;
}

bool Canvas::Impl::fastStroke(const Path& path, const Paint& p) {
  if (recording || layers.empty() || !detail::fastStrokesEnabled()) return false;
  if (!(p.strokeWidth > 0) || !std::isfinite(p.strokeWidth) || !p.dashes.empty()) return false;
  Offset pts[64];
  size_t n = 0;
  bool closed = false;
  if (!fastStrokePolyline(path, pts, n, closed)) return false;
  const double hw = p.strokeWidth / 2;
  Path& outline = fastStrokeScratch();
  if (closed) {
    if (p.strokeJoin == StrokeJoin::round || !fastStrokeRing({pts, n}, hw, p, outline)) return false;
  } else {
    if (n != 2 || !fastStrokeSegment(pts[0], pts[1], hw, p, outline)) return false;
  }
  // The fill reads the paint's colour, shader and mode, not its style.
  return fastFill(outline, p);
}

}  // namespace engine::gfx
