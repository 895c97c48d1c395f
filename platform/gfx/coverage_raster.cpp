// The scanline filler behind the canvas's fast fills: a path or a stroke
// flattened into edges as the general filler flattens them (see coverage_raster.h).
#include "platform/gfx/detail/coverage_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace engine::gfx::detail {

namespace {
// The curve tolerance in device pixels of the general filler whose pixels
// these must match.
constexpr double kTolerance = 0.1;
// Far enough for any canvas, near enough that the edge products fit in 64 bits.
constexpr double kMaxCoord = 32768.0;
}  // namespace

void CoverageRaster::reset() {
  _edges.clear();
  _sloped = 0;
  _strokeOutline = false;
  _contour.clear();
  _outline.clear();
  _outlineEnds.clear();
  _broken = false;
  _curved = false;
  _rectilinear = true;
  _minX = _minY = INT32_MAX;
  _maxX = _maxY = INT32_MIN;
}

DevRect CoverageRaster::bounds() const {
  if (_sloped == 0 || _broken) return {};
  return {int(_minX >> 8), int(_minY >> 8), int((_maxX + 255) >> 8) + 1, int((_maxY + 255) >> 8) + 1};
}

void CoverageRaster::addEdge(Point p, Point q) {
  // Only the outline is kept: the sub-row filler's edge list is made from
  // it once that filler takes the shape (see beginRender), and area cover
  // walks the outline itself.
  if (p.x != q.x || p.y != q.y) _outline.push_back(p);
  if (p.x != q.x && p.y != q.y) _rectilinear = false;
  if (p.y == q.y) return;
  ++_sloped;
  _minX = std::min({_minX, p.x, q.x});
  _maxX = std::max({_maxX, p.x, q.x});
  _minY = std::min({_minY, p.y, q.y});
  _maxY = std::max({_maxY, p.y, q.y});
}

void CoverageRaster::lineTo(Point q) {
  if (!_contour.empty()) addEdge(_last, q);
  else _contour.push_back(q);
  _last = q;
}

void CoverageRaster::closeContour() {
  if (_contour.empty()) return;
  addEdge(_last, _contour.front());
  _contour.clear();
  const uint32_t from = _outlineEnds.empty() ? 0 : _outlineEnds.back();
  if (_outline.size() > from) _outlineEnds.push_back(uint32_t(_outline.size()));
}

namespace {
// Still within tolerance: both control points lie nearer than it to the
// chord (to its ends where they fall beyond them). On 1/256 units, the
// tolerance scaled alike; inside the chord the distance is taken from the
// cross product, so no division is needed.
constexpr double kTol2 = kTolerance * kTolerance * 65536;
inline bool flatEnough(double ax, double ay, double bx, double by, double cx, double cy, double ex, double ey) {
  const double bdx = bx - ax, bdy = by - ay, cdx = cx - ax, cdy = cy - ay, dx = ex - ax, dy = ey - ay;
  if (dx == 0 && dy == 0) return bdx * bdx + bdy * bdy < kTol2 && cdx * cdx + cdy * cdy < kTol2;
  const double v = dx * dx + dy * dy;
  auto near = [&](double px, double py) {
    const double u = px * dx + py * dy;
    if (u <= 0) return px * px + py * py < kTol2;
    if (u >= v) return (px - dx) * (px - dx) + (py - dy) * (py - dy) < kTol2;
    const double cross = px * dy - py * dx;
    return cross * cross < kTol2 * v;
  };
  return near(bdx, bdy) && near(cdx, cdy);
}
}  // namespace

int CoverageRaster::equalStepDepth(Point a, Point b, Point c, Point d) {
  // B(t) = ((k3 t + k2) t + k1) t + a and B'(t) = (3 k3 t + 2 k2) t + k1.
  const double ax = a.x, ay = a.y, bx = b.x, by = b.y, cx = c.x, cy = c.y, dx = d.x, dy = d.y;
  const double k1x = 3 * (bx - ax), k1y = 3 * (by - ay);
  const double k2x = 3 * (ax - 2 * bx + cx), k2y = 3 * (ay - 2 * by + cy);
  const double k3x = dx - ax + 3 * (bx - cx), k3y = dy - ay + 3 * (by - cy);
  // A piece [t, t + h] of it has control points whose offsets from the
  // points a third and two thirds along its chord are f / 3 and g / 3,
  // with f = c2 + c3, g = c2 + 2 c3, c2 = h² B"(t) / 2 and c3 = h³ B‴ / 6.
  // Halving asks whether both control points lie within the tolerance of
  // the chord: they lie no farther than these offsets, and no nearer than
  // the offsets' parts across the chord's line. B" is linear in t, so over
  // equal pieces the offsets are largest on the first or the last piece.
  // Equal steps are taken only where halving would surely take them too:
  // every piece at some depth within the tolerance (by the first bound)
  // and every piece of the depth above beyond it (by the second), each by
  // a margin for halving's rounding. Any other curve is halved.
  constexpr int kMaxDepth = 8;
  constexpr double kTol = kTolerance * 256;
  auto offsets = [&](double h, double t, double& fx, double& fy, double& gx, double& gy) {
    const double c2x = h * h * (3 * k3x * t + k2x), c2y = h * h * (3 * k3y * t + k2y);
    const double c3x = h * h * h * k3x, c3y = h * h * h * k3y;
    fx = c2x + c3x;
    fy = c2y + c3y;
    gx = c2x + 2 * c3x;
    gy = c2y + 2 * c3y;
  };
  auto within = [&](double h, double t, double tol) {
    double fx, fy, gx, gy;
    offsets(h, t, fx, fy, gx, gy);
    return std::max(fx * fx + fy * fy, gx * gx + gy * gy) < 9 * tol * tol;
  };
  auto point = [&](double t, double& x, double& y) {
    x = ((k3x * t + k2x) * t + k1x) * t + ax;
    y = ((k3y * t + k2y) * t + k1y) * t + ay;
  };
  // Every piece of 2^depth keeps a control point farther than `tol` from
  // its chord's line.
  auto bentEverywhere = [&](int depth, double tol) {
    const int n = 1 << depth;
    const double h = 1.0 / n;
    double px = ax, py = ay;
    for (int i = 0; i < n; ++i) {
      double qx, qy, fx, fy, gx, gy;
      point((i + 1) * h, qx, qy);
      offsets(h, i * h, fx, fy, gx, gy);
      const double cx = qx - px, cy = qy - py, len2 = cx * cx + cy * cy;
      const double fc = fx * cy - fy * cx, gc = gx * cy - gy * cx;
      if (!(len2 > 0) || !(std::max(fc * fc, gc * gc) >= 9 * tol * tol * len2)) return false;
      px = qx;
      py = qy;
    }
    return true;
  };
  // Halving's control points are off by up to half a unit more at each
  // depth; the margin is twice that.
  auto margin = [](int depth) { return 0.5 + 0.5 * depth; };
  int depth = 0;
  for (double h = 1; depth <= kMaxDepth; h /= 2, ++depth) {
    const double tol = kTol - margin(depth);
    if (within(h, 0, tol) && within(h, 1 - h, tol)) break;
  }
  // The depth above is checked alone: a piece's offsets are some four
  // times its halves', so the pieces above that are farther still.
  const bool equal = depth <= kMaxDepth && (depth == 0 || bentEverywhere(depth - 1, kTol + margin(depth - 1)));
  return equal ? depth : -1;
}

void CoverageRaster::curveToDirect(Point a, Point b, Point c, Point d) {
  // Both tangents zero: a straight line.
  if (a.x == b.x && a.y == b.y && c.x == d.x && c.y == d.y) {
    _curved = true;
    lineTo(d);
    return;
  }
  const int depth = equalStepDepth(a, b, c, d);
  if (depth < 0) {
    curveTo(a, b, c, d);
    return;
  }
  _curved = true;
  equalSteps(a, b, c, d, depth, [this](Point q) {
    if (q.x != _last.x || q.y != _last.y) lineTo(q);
  });
  if (d.x != _last.x || d.y != _last.y) lineTo(d);
}

template <class Corner>
void CoverageRaster::equalSteps(Point a, Point b, Point c, Point d, int depth, Corner&& corner) {
  const double ax = a.x, ay = a.y;
  const double k1x = 3 * (b.x - ax), k1y = 3 * (b.y - ay);
  const double k2x = 3 * (ax - 2.0 * b.x + c.x), k2y = 3 * (ay - 2.0 * b.y + c.y);
  const double k3x = d.x - ax + 3 * (double(b.x) - c.x), k3y = d.y - ay + 3 * (double(b.y) - c.y);
  auto fixed = [](double v) { return int32_t(v >= 0 ? v + 0.5 : v - 0.5); };
  const int n = 1 << depth;
  const double h = 1.0 / n;
  for (int i = 1; i < n; ++i) {
    const double t = i * h;
    corner(Point{fixed(((k3x * t + k2x) * t + k1x) * t + ax), fixed(((k3y * t + k2y) * t + k1y) * t + ay)});
  }
}

namespace {
// Halves the cubic a b c d (fixed units) until each piece is within the
// tolerance, depth first, and calls corner(x, y) with every piece's start.
template <class Corner>
void halveCubic(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy, int32_t dx, int32_t dy,
                Corner&& corner) {
  // Plain coordinates, so the stack below is not zeroed on every curve.
  struct Knots { int32_t ax, ay, bx, by, cx, cy, dx, dy; };
  auto flat = [](const Knots& k) {
    return flatEnough(k.ax, k.ay, k.bx, k.by, k.cx, k.cy, k.dx, k.dy);
  };
  auto half = [](int32_t p, int32_t q) { return p + ((q - p) >> 1); };
  // Depth-first halving without recursion: the right halves wait on a stack.
  Knots stack[40];
  int top = 0;
  stack[top++] = {ax, ay, bx, by, cx, cy, dx, dy};
  while (top > 0) {
    Knots k = stack[--top];
    while (top < 39 && !flat(k)) {
      const int32_t abx = half(k.ax, k.bx), aby = half(k.ay, k.by), bcx = half(k.bx, k.cx), bcy = half(k.by, k.cy);
      const int32_t cdx = half(k.cx, k.dx), cdy = half(k.cy, k.dy);
      const int32_t abbcx = half(abx, bcx), abbcy = half(aby, bcy), bccdx = half(bcx, cdx), bccdy = half(bcy, cdy);
      const int32_t mx = half(abbcx, bccdx), my = half(abbcy, bccdy);
      stack[top++] = {mx, my, bccdx, bccdy, cdx, cdy, k.dx, k.dy};
      k = {k.ax, k.ay, abx, aby, abbcx, abbcy, mx, my};
    }
    corner(k.ax, k.ay);
  }
}
}  // namespace

void CoverageRaster::curveTo(Point a, Point b, Point c, Point d) {
  _curved = true;
  // Both tangents zero: a straight line.
  if (a.x == b.x && a.y == b.y && c.x == d.x && c.y == d.y) {
    lineTo(d);
    return;
  }
  halveCubic(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y, [this](int32_t x, int32_t y) {
    if (x != _last.x || y != _last.y) lineTo({x, y});
  });
  if (d.x != _last.x || d.y != _last.y) lineTo(d);
}

double CoverageRaster::flattenedFanArea(Point a, Point b, Point c, Point d, double ox, double oy, bool& halved) {
  double twice = 0, px = a.x - ox, py = a.y - oy;
  auto corner = [&](double x, double y) {
    x -= ox;
    y -= oy;
    twice += px * y - x * py;
    px = x;
    py = y;
  };
  const int depth = equalStepDepth(a, b, c, d);
  halved = depth < 0;
  if (depth >= 0) equalSteps(a, b, c, d, depth, [&](Point q) { corner(q.x, q.y); });
  else halveCubic(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y, [&](int32_t x, int32_t y) { corner(x, y); });
  corner(d.x, d.y);
  return twice / 2;
}

bool CoverageRaster::addPath(const Path& path, const Matrix& m, bool direct) {
  if (_broken) return false;
  auto fixedPoint = [&](Offset u, Point& out) {
    const Offset v = m.apply(u);
    if (!(std::abs(v.x) < kMaxCoord) || !(std::abs(v.y) < kMaxCoord)) return false;
    out = {int32_t(std::nearbyint(v.x * 256)), int32_t(std::nearbyint(v.y * 256))};
    return true;
  };
  const auto& pts = path.points();
  size_t i = 0;
  Offset cur{}, start{};
  Point s{}, b{}, c{}, d{};
  for (auto verb : path.verbs()) {
    switch (verb) {
      case Path::Verb::move:
        closeContour();
        if (!fixedPoint(pts[i], s)) { _broken = true; return false; }
        cur = start = pts[i++];
        _contour.push_back(s);
        _last = s;
        break;
      case Path::Verb::line:
        if (!fixedPoint(pts[i], s)) { _broken = true; return false; }
        cur = pts[i++];
        lineTo(s);
        break;
      case Path::Verb::quad: {
        // Raised to a cubic in local units, as the general filler is given it.
        const Offset q = pts[i], e = pts[i + 1];
        i += 2;
        const Offset c1{cur.x + 2.0 / 3 * (q.x - cur.x), cur.y + 2.0 / 3 * (q.y - cur.y)};
        const Offset c2{e.x + 2.0 / 3 * (q.x - e.x), e.y + 2.0 / 3 * (q.y - e.y)};
        if (!fixedPoint(c1, b) || !fixedPoint(c2, c) || !fixedPoint(e, d)) { _broken = true; return false; }
        if (_contour.empty()) { _contour.push_back(_last); }
        direct ? curveToDirect(_last, b, c, d) : curveTo(_last, b, c, d);
        cur = e;
        break;
      }
      case Path::Verb::cubic:
        if (!fixedPoint(pts[i], b) || !fixedPoint(pts[i + 1], c) || !fixedPoint(pts[i + 2], d)) {
          _broken = true;
          return false;
        }
        if (_contour.empty()) { _contour.push_back(_last); }
        direct ? curveToDirect(_last, b, c, d) : curveTo(_last, b, c, d);
        cur = pts[i + 2];
        i += 3;
        break;
      case Path::Verb::close:
        closeContour();
        cur = start;
        // A line after a close starts a new contour where the last began.
        if (fixedPoint(start, s)) {
          _last = s;
          _contour.push_back(s);
        }
        break;
    }
  }
  closeContour();
  return true;
}

namespace {
// A slope made a unit vector, as the stroker normalises it.
void unitSlope(double& dx, double& dy) {
  if (dx == 0) {
    dy = dy > 0 ? 1 : -1;
  } else if (dy == 0) {
    dx = dx > 0 ? 1 : -1;
  } else {
    const double mag = std::hypot(dx, dy);
    dx /= mag;
    dy /= mag;
  }
}
}  // namespace

bool CoverageRaster::addStroke(const Path& path, const Matrix& m, double halfWidth) {
  if (_broken || !(halfWidth > 0) || !std::isfinite(halfWidth)) return false;
  Matrix inv;
  if (!m.invert(inv)) return false;
  const bool positive = m.determinant() > 0;
  auto fixedPoint = [&](Offset u, Point& out) {
    const Offset v = m.apply(u);
    if (!(std::abs(v.x) < kMaxCoord) || !(std::abs(v.y) < kMaxCoord)) return false;
    out = {int32_t(std::nearbyint(v.x * 256)), int32_t(std::nearbyint(v.y * 256))};
    return true;
  };
  // The device offset to one side of a piece of device slope (dx, dy): the
  // slope taken to local units and made a unit there, turned a quarter (the
  // way a mirror keeps), the half width long, and back to device units.
  auto offset = [&](int64_t sdx, int64_t sdy, Point& out) {
    if (sdx == 0 && sdy == 0) return false;
    double dx = double(sdx) / 256, dy = double(sdy) / 256;
    unitSlope(dx, dy);
    Offset u = inv.applyVector({dx, dy});
    if (u.x == 0 && u.y == 0) return false;
    unitSlope(u.x, u.y);
    const Offset f = positive ? Offset{-u.y * halfWidth, u.x * halfWidth} : Offset{u.y * halfWidth, -u.x * halfWidth};
    const Offset o = m.applyVector(f);
    if (!(std::abs(o.x) < kMaxCoord) || !(std::abs(o.y) < kMaxCoord)) return false;
    out = {int32_t(std::nearbyint(o.x * 256)), int32_t(std::nearbyint(o.y * 256))};
    return true;
  };
  const auto& verbs = path.verbs();
  const auto& pts = path.points();
  if (verbs.size() != 2 || verbs[0] != Path::Verb::move || verbs[1] != Path::Verb::line) return false;
  Point a, b, o;
  if (!fixedPoint(pts[0], a) || !fixedPoint(pts[1], b)) return false;
  // Lines on an axis are covered exactly by the general path.
  if (a.x == b.x || a.y == b.y) return false;
  if (!offset(int64_t(b.x) - a.x, int64_t(b.y) - a.y, o)) return false;
  // Butt ends: the quadrilateral of the offsets at both ends.
  const Point q[4] = {{a.x + o.x, a.y + o.y}, {b.x + o.x, b.y + o.y}, {b.x - o.x, b.y - o.y}, {a.x - o.x, a.y - o.y}};
  const uint32_t from = uint32_t(_outline.size());
  for (int i = 0; i < 4; ++i) addEdge(q[i], q[(i + 1) % 4]);
  if (_outline.size() > from) _outlineEnds.push_back(uint32_t(_outline.size()));
  _rectilinear = false;
  // Its corners are the stroker's, so it is filled by sub-rows as the
  // general path fills it.
  _strokeOutline = true;
  return true;
}

}  // namespace engine::gfx::detail
