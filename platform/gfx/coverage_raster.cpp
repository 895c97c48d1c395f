// The scanline filler behind the canvas's fast fills: flattening and
// coverage as the general filler computes them (see coverage_raster.h).
#include "platform/gfx/detail/coverage_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace engine::gfx::detail {

namespace {
// Sub-rows per pixel, and the curve tolerance in device pixels, of the
// general filler whose pixels these must match.
constexpr int kSubRows = 15;
constexpr double kTolerance = 0.1;
// Far enough for any canvas, near enough that the edge products fit in 64 bits.
constexpr double kMaxCoord = 32768.0;

int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
// The first sub-row whose sample, (k + 1/2) / 15 px, lies below a 24.8
// fixed y (a sample on the line itself belongs to the edge above).
int32_t firstSubRowBelow(int32_t fixedY) {
  return int32_t(floorDiv(int64_t(fixedY) * kSubRows - 128, 256) + 1);
}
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

bool CoverageRaster::exactShape() const {
  if (_broken || _strokeOutline || _sloped == 0 || _outlineEnds.empty() || _outlineEnds.size() > 2 ||
      _outlineEnds.back() != _outline.size())
    return false;
  struct Contour {
    size_t from, to;
    int turn = 0;  // the sign every corner turns by
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  };
  // Convex: every corner turns the same way and the outline goes down and
  // up once (a convex outline wound twice would turn back more often).
  auto convex = [this](Contour& c) {
    const size_t n = c.to - c.from;
    if (n < 3) return false;
    int firstDy = 0, lastDy = 0, reversals = 0;
    const Point* v = _outline.data() + c.from;
    // Each corner from the edge before it (a to b) and the one after (b to d),
    // walked with the next points carried over rather than found by division.
    Point a = v[0], b = v[1];
    for (size_t i = 0; i < n; ++i) {
      const Point d = v[i + 2 < n ? i + 2 : i + 2 - n];
      const int64_t ex = int64_t(b.x) - a.x, ey = int64_t(b.y) - a.y;
      const int64_t cross = ex * (int64_t(d.y) - b.y) - ey * (int64_t(d.x) - b.x);
      if (cross != 0) {
        const int sign = cross > 0 ? 1 : -1;
        if (c.turn == 0) c.turn = sign;
        else if (sign != c.turn) return false;
      }
      if (ey != 0) {
        const int dy = ey > 0 ? 1 : -1;
        if (firstDy == 0) firstDy = dy;
        else if (dy != lastDy) ++reversals;
        lastDy = dy;
      }
      c.x0 = std::min(c.x0, a.x);
      c.x1 = std::max(c.x1, a.x);
      c.y0 = std::min(c.y0, a.y);
      c.y1 = std::max(c.y1, a.y);
      a = b;
      b = d;
    }
    if (lastDy != firstDy) ++reversals;
    return c.turn != 0 && reversals <= 2;
  };
  Contour a{0, _outlineEnds[0]};
  if (!convex(a)) return false;
  if (_outlineEnds.size() == 1) return true;
  Contour b{_outlineEnds[0], _outlineEnds[1]};
  if (!convex(b) || a.turn == b.turn) return false;
  if (b.x0 <= a.x0 && b.y0 <= a.y0 && b.x1 >= a.x1 && b.y1 >= a.y1) std::swap(a, b);
  // The inner contour lies in a disc about its box's centre that every
  // edge line of the outer one leaves on its inner side: then the ring's
  // winding is 0 or 1 everywhere, whichever the rule.
  const double px = (double(b.x0) + b.x1) / 2, py = (double(b.y0) + b.y1) / 2;
  double reach2 = 0;
  for (size_t i = b.from; i < b.to; ++i) {
    const double dx = _outline[i].x - px, dy = _outline[i].y - py;
    reach2 = std::max(reach2, dx * dx + dy * dy);
  }
  const size_t n = a.to - a.from;
  bool inDisc = true;
  for (size_t i = 0; i < n && inDisc; ++i) {
    const Point p = _outline[a.from + i], q = _outline[a.from + (i + 1 == n ? 0 : i + 1)];
    const double ex = double(q.x) - p.x, ey = double(q.y) - p.y;
    const double inside = (ex * (py - p.y) - ey * (px - p.x)) * a.turn;
    inDisc = inside > 0 && inside * inside > reach2 * (ex * ex + ey * ey);
  }
  if (inDisc) return true;
  // A thin ring (a stroke's outline) passes no such disc: then every inner
  // vertex must lie strictly inside every outer edge, which is as sure.
  if ((b.to - b.from) * n > 16384) return false;
  for (size_t i = 0; i < n; ++i) {
    const Point p = _outline[a.from + i], q = _outline[a.from + (i + 1 == n ? 0 : i + 1)];
    const int64_t ex = int64_t(q.x) - p.x, ey = int64_t(q.y) - p.y;
    for (size_t j = b.from; j < b.to; ++j)
      if ((ex * (int64_t(_outline[j].y) - p.y) - ey * (int64_t(_outline[j].x) - p.x)) * a.turn <= 0) return false;
  }
  return true;
}

bool CoverageRaster::beginExact(const DevRect& clip) {
  if (_sloped == 0 || _broken || clip.empty() || _outlineEnds.size() > 2) return false;
  const DevRect b = bounds();
  if (b.width() > 16384) return false;
  _areaX0 = b.x0;
  _exactWidth = b.width();
  // Each convex contour goes down from its topmost vertex both ways to its
  // lowest: two chains whose edges follow each other down, so a row's pieces
  // of a chain are found from where the last row's left off, and meet end
  // to end. Walked forward the outline goes down, so those edges add their
  // area; walked backward it comes up, so those take it away.
  _chainEdges.clear();
  _chainCount = 0;
  const double left = double(_areaX0) * 256;
  int32_t topY[2] = {};
  uint32_t from = 0;
  for (const uint32_t end : _outlineEnds) {
    const uint32_t n = end - from;
    const Point* v = _outline.data() + from;
    from = end;
    uint32_t topmost = 0, sloped = 0;
    for (uint32_t i = 0; i < n; ++i) {
      if (v[i].y < v[topmost].y) topmost = i;
      sloped += v[i].y != v[i + 1 == n ? 0 : i + 1].y;
    }
    const size_t first = _chainEdges.size();
    const int pair = _chainCount;
    for (int way = 0; way < 2; ++way) {
      Chain& c = _chains[_chainCount++];
      c.at = uint32_t(_chainEdges.size());
      c.dir = way == 0 ? 1.f / 256 : -1.f / 256;
      uint32_t i = topmost;
      for (uint32_t step = 0; step < n; ++step) {
        const uint32_t j = way == 0 ? (i + 1 == n ? 0 : i + 1) : (i == 0 ? n - 1 : i - 1);
        const Point p = v[i], q = v[j];
        if (q.y < p.y) break;
        if (q.y > p.y)
          _chainEdges.push_back(
              {p.y, q.y, (p.x - left) / 256, double(int64_t(q.x) - p.x) / 256 / double(int64_t(q.y) - p.y)});
        i = j;
      }
      c.end = uint32_t(_chainEdges.size());
    }
    // A contour that does not go down and up once is no convex one.
    if (_chainEdges.size() - first != sloped) return false;
    // Left chain first, so a row's runs come in order: both start at the
    // top, and the left one lies left of the other down to where the first
    // of their first edges ends (and on one side at least, strictly).
    const Chain& l = _chains[pair];
    const Chain& r = _chains[pair + 1];
    if (l.at < l.end && r.at < r.end) {
      const ChainEdge &a = _chainEdges[l.at], &b = _chainEdges[r.at];
      const int32_t y = std::min(a.y2, b.y2);
      if (2 * a.x1 + (y - a.y1) * a.dxdy > 2 * b.x1 + (y - b.y1) * b.dxdy) std::swap(_chains[pair], _chains[pair + 1]);
    }
    topY[pair / 2] = v[topmost].y;
  }
  // A ring's inner chains lie between the outer ones; its inner contour,
  // strictly inside, starts lower.
  if (_chainCount == 4) {
    const Chain c[4] = {_chains[0], _chains[1], _chains[2], _chains[3]};
    const int outer = topY[0] <= topY[1] ? 0 : 2, inner = 2 - outer;
    _chains[0] = c[outer];
    _chains[1] = c[inner];
    _chains[2] = c[inner + 1];
    _chains[3] = c[outer + 1];
  }
  const size_t w = size_t(b.width()) + 2;
  if (_acc.size() < w) _acc.assign(w, 0.f);
  if (_alpha.size() < w + 8) _alpha.assign(w + 8, 0);
  return true;
}

bool CoverageRaster::exactRowAlphas(int y, const DevRect& clip, int& x0, int& n, Gap& gap) {
  const int32_t top = y * 256, bottom = top + 256;
  const double w = _exactWidth;
  float* acc = _acc.data();
  const ChainEdge* edges = _chainEdges.data();
  // The cells each chain's pieces touch in this row: one run a chain.
  struct Run { int c0, c1; };
  Run runs[4];
  int count = 0;
  // Each edge's piece in the row adds, to every cell it crosses and the one
  // after, the signed area it leaves to its right there (its height once
  // past it); summed along the row these are the area inside each cell.
  for (int k = 0; k < _chainCount; ++k) {
    Chain& c = _chains[k];
    // Held in locals: the stores to the cells below could alias the chain.
    uint32_t j = c.at;
    const uint32_t end = c.end;
    while (j < end && edges[j].y2 <= top) ++j;
    c.at = j;
    if (j == end || edges[j].y1 >= bottom) continue;
    const float dir = c.dir;
    int c0 = INT32_MAX, c1 = INT32_MIN;
    do {
      const ChainEdge& e = edges[j];
      const int32_t ya = std::max(e.y1, top), yb = std::min(e.y2, bottom);
      const double xt = e.x1 + (ya - e.y1) * e.dxdy, xu = e.x1 + (yb - e.y1) * e.dxdy;
      // Left to right, kept inside the area (a rounding's worth at most).
      double xa = xt < xu ? xt : xu, xb = xt < xu ? xu : xt;
      xa = xa > 0 ? xa : 0;
      xb = xb < w ? xb : w;
      const float d = float(yb - ya) * dir;
      // At least 0: truncation is the floor.
      const int ia = int(xa);
      const double fa = ia;
      c0 = std::min(c0, ia);
      if (xb <= fa + 1) {
        const float mid = float(0.5 * (xa + xb) - fa);
        acc[ia] += d - d * mid;
        acc[ia + 1] += d * mid;
        c1 = std::max(c1, ia + 1);
        continue;
      }
      const int ib = int(xb) + (double(int(xb)) < xb);
      // Across several cells: a triangle in the first and the last, equal
      // strips between, each the piece's height a pixel across. The last
      // strip takes what is left of the height, so the row's sum past the
      // piece is exact.
      const double r = d / (xb - xa), xaf = xa - fa, xbf = xb - ib + 1;
      const double a0 = 0.5 * r * (1 - xaf) * (1 - xaf), am = 0.5 * r * xbf * xbf;
      acc[ia] += float(a0);
      if (ib == ia + 2) {
        acc[ia + 1] += float(d - a0 - am);
      } else {
        const double a1 = r * (1.5 - xaf);
        acc[ia + 1] += float(a1 - a0);
        const float step = float(r);
        for (int i = ia + 2; i < ib - 1; ++i) acc[i] += step;
        acc[ib - 1] += float(d - (a1 + (ib - ia - 3) * r) - am);
      }
      acc[ib] += float(am);
      c1 = std::max(c1, ib);
    } while (++j < end && edges[j].y1 < bottom);
    runs[count++] = {c0, c1};
  }
  if (count == 0) return false;
  // The chains go left to right (see beginExact), so the runs come sorted
  // but where two meet within a rounding; those that meet are made one.
  bool sorted = true;
  for (int i = 1; i < count; ++i) sorted &= runs[i - 1].c0 <= runs[i].c0;
  if (!sorted)
    for (int i = 1; i < count; ++i)
      for (int j = i; j > 0 && runs[j].c0 < runs[j - 1].c0; --j) std::swap(runs[j], runs[j - 1]);
  int merged = 0;
  for (int i = 1; i < count; ++i) {
    if (runs[i].c0 <= runs[merged].c1 + 1) runs[merged].c1 = std::max(runs[merged].c1, runs[i].c1);
    else runs[++merged] = runs[i];
  }
  count = merged + 1;
  const int lo = std::max(runs[0].c0, clip.x0 - _areaX0);
  const int hi = std::min(runs[count - 1].c1 + 1, clip.x1 - _areaX0);
  // Cells between runs hold nothing of their own: the sum as it stands.
  // The widest such stretch (a disc's inside, a ring's hole) is left to the
  // caller as one level; any other is written out.
  int widest = count > 1 ? 1 : -1;
  for (int r = 2; r < count; ++r)
    if (runs[r].c0 - runs[r - 1].c1 > runs[widest].c0 - runs[widest - 1].c1) widest = r;
  auto level = [](float v) {
    v = std::abs(v);
    return uint8_t((v < 1.f ? v : 1.f) * 255.f + 0.5f);
  };
  uint8_t* alpha = _alpha.data() - lo;
  gap = {};
  float sum = 0;
  for (int r = 0; r < count; ++r) {
    const Run t = runs[r];
    if (r > 0) {
      const int g0 = std::max(runs[r - 1].c1 + 1, lo), g1 = std::min(t.c0, hi);
      if (g0 < g1) {
        if (r == widest) {
          gap = {g0 + _areaX0, g1 + _areaX0, level(sum)};
        } else {
          // Short (a ring's band): eight at a time, into the slack kept past
          // the row; what runs over is written again by the cells after.
          const uint64_t v = level(sum) * 0x0101010101010101ull;
          for (int i = g0; i < g1; i += 8) std::memcpy(alpha + i, &v, 8);
        }
      }
    }
    // Cells left of the clip, those in it, and those right of it.
    const int past = t.c1 + 1, from = std::min(std::max(t.c0, lo), past), to = std::max(std::min(past, hi), from);
    int i = t.c0;
    for (; i < from; ++i) {
      sum += acc[i];
      acc[i] = 0;
    }
    for (; i < to; ++i) {
      sum += acc[i];
      acc[i] = 0;
      alpha[i] = level(sum);
    }
    for (; i < past; ++i) {
      sum += acc[i];
      acc[i] = 0;
    }
  }
  if (lo >= hi) return false;
  x0 = lo + _areaX0;
  n = hi - lo;
  if (gap.x1 <= gap.x0) gap = {x0, x0, 0};
  return true;
}

bool CoverageRaster::beginRender(const DevRect& clip) {
  if (_sloped == 0 || _broken || clip.empty()) return false;
  const DevRect b = bounds();
  // Rows are summed over the shape's own width (a full row's trapezoids
  // need it); a shape far wider than any view is the general path's.
  if (b.width() > 16384) return false;
  // Sub-row k samples at y = (k + 1/2) / 15 px: an edge takes the rows
  // whose sample lies in (top, bottom]; one between two samples covers
  // nothing.
  _edges.clear();
  uint32_t from = 0;
  for (const uint32_t end : _outlineEnds) {
    for (uint32_t i = from; i < end; ++i) {
      Point p = _outline[i], q = _outline[i + 1 == end ? from : i + 1];
      if (p.y == q.y) continue;
      int dir = 1;
      if (p.y > q.y) {
        std::swap(p, q);
        dir = -1;
      }
      const int32_t g1 = firstSubRowBelow(p.y), g2 = firstSubRowBelow(q.y);
      if (g1 < g2) _edges.push_back({p.x, p.y, q.x, q.y, g1, g2, dir});
    }
    from = end;
  }
  if (_edges.empty()) return false;
  std::sort(_edges.begin(), _edges.end(), [](const Edge& l, const Edge& r) { return l.g1 < r.g1; });
  _next = 0;
  _active.clear();
  _firstEnd = INT32_MAX;
  _areaX0 = b.x0;
  const size_t w = size_t(b.width()) + 2;
  if (_area.size() < w) {
    _area.assign(w, 0);
    _cover.assign(w, 0);
    _alpha.assign(w, 0);
  }
  return true;
}

void CoverageRaster::activate(int32_t k) {
  // Edges end rarely: look for them only once the first one is due.
  if (k >= _firstEnd) {
    std::erase_if(_active, [k](const Active& a) { return a.g2 <= k; });
    _firstEnd = INT32_MAX;
    for (const Active& a : _active) _firstEnd = std::min(_firstEnd, a.g2);
  }
  while (_next < _edges.size() && _edges[_next].g1 <= k) {
    const Edge& e = _edges[_next++];
    if (e.g2 <= k) continue;
    Active a;
    // x where the line crosses the sample: x1 + (ys - y1) dx / dy, with
    // ys - y1 = ((2k + 1) 128 - 15 y1) / 15 in fixed units.
    const int64_t dx = int64_t(e.x2) - e.x1, dy = kSubRows * (int64_t(e.y2) - e.y1);
    const int64_t num = ((2 * int64_t(k) + 1) * 128 - int64_t(kSubRows) * e.y1) * dx;
    const int64_t q = floorDiv(num, dy);
    a.x = e.x1 + q;
    a.rem = num - q * dy;
    a.quo = floorDiv(256 * dx, dy);
    a.step = 256 * dx - a.quo * dy;
    a.dy = dy;
    a.g2 = e.g2;
    a.dir = e.dir;
    _active.push_back(a);
    _firstEnd = std::min(_firstEnd, e.g2);
  }
}

bool CoverageRaster::fullRow(int y, const DevRect& clip, int& x0, int& n) {
  // A row that no edge starts or ends in, and whose edges keep their order,
  // is covered by trapezoids, as the general filler covers it: each edge's
  // crossings of the pixel columns are taken at whole sub-rows.
  const int32_t kNext = (y + 1) * kSubRows;
  if (_active.empty()) return false;
  for (const Active& a : _active)
    if (a.g2 < kNext) return false;
  _rowEnds.clear();
  for (const Active& a : _active) {
    Active b = a;
    b.advance(kSubRows);
    _rowEnds.push_back({a, b});
  }
  std::sort(_rowEnds.begin(), _rowEnds.end(),
            [](const RowEnd& l, const RowEnd& r) { return l.top.x < r.top.x; });
  for (size_t i = 1; i < _rowEnds.size(); ++i)
    if (_rowEnds[i].bottom.x < _rowEnds[i - 1].bottom.x) return false;
  int lo = INT32_MAX, hi = INT32_MIN;
  // Back from the sample (half a sub-row down) to the row's edge. The half
  // step is halved as the general filler halves it: quotient and remainder
  // of the step divided toward zero, each halved toward zero.
  auto back = [](const Active& e, int64_t& quo, int64_t& rem) {
    int64_t sq = e.quo, sr = e.step;
    if (sq < 0 && sr != 0) {
      ++sq;
      sr -= e.dy;
    }
    quo -= sq / 2;
    rem -= sr / 2;
    if (rem < 0) { --quo; rem += e.dy; }
    else if (rem >= e.dy) { ++quo; rem -= e.dy; }
  };
  // With one span, the cells strictly between the left edge's last cell and
  // the right edge's first hold nothing of their own (see rowAlphas).
  int leftLast = INT32_MIN, rightFirst = INT32_MAX;
  auto render = [&](const RowEnd& re, int sign) {
    const Active& e = re.top;
    auto touched = [&](int c0, int c1) {
      if (sign > 0) leftLast = std::max(leftLast, c1);
      else rightFirst = std::min(rightFirst, c0);
    };
    int64_t q1 = re.top.x, r1 = re.top.rem, q2 = re.bottom.x, r2 = re.bottom.rem;
    if (e.dy) {
      back(e, q1, r1);
      back(e, q2, r2);
    }
    int64_t ix1 = (q1 >> 8) - _areaX0, ix2 = (q2 >> 8) - _areaX0;
    int64_t fx1 = q1 & 255, fx2 = q2 & 255;
    auto clampCell = [&](int64_t i) { return std::clamp<int64_t>(i, 0, int64_t(_area.size()) - 2); };
    if (ix1 == ix2) {
      const size_t c = size_t(clampCell(ix1));
      _cover[c] += sign * kSubRows;
      _area[c] += int32_t(sign * (fx1 + fx2) * kSubRows);
      lo = std::min(lo, int(c));
      hi = std::max(hi, int(c) + 1);
      touched(int(c), int(c));
      return;
    }
    if (ix2 < ix1) {
      std::swap(ix1, ix2);
      std::swap(fx1, fx2);
      std::swap(q1, q2);
      std::swap(r1, r2);
    }
    const int64_t dx = (q2 - q1) * e.dy + (r2 - r1);
    int64_t tmp = (ix1 + _areaX0 + 1) * 256 * e.dy - (q1 * e.dy + r1);
    tmp *= kSubRows;
    int64_t yq = tmp / dx, yr = tmp % dx;
    size_t c = size_t(clampCell(ix1));
    _area[c] += int32_t(sign * yq * (256 + fx1));
    _cover[c] += int32_t(sign * yq);
    int64_t yLast = yq;
    lo = std::min(lo, int(c));
    if (ix1 + 1 < ix2) {
      const int64_t fullQ = int64_t(kSubRows) * 256 * e.dy / dx, fullR = int64_t(kSubRows) * 256 * e.dy % dx;
      for (int64_t i = ix1 + 1; i < ix2; ++i) {
        yq += fullQ;
        yr += fullR;
        if (yr >= dx) { ++yq; yr -= dx; }
        c = size_t(clampCell(i));
        _area[c] += int32_t(sign * (yq - yLast) * 256);
        _cover[c] += int32_t(sign * (yq - yLast));
        yLast = yq;
      }
    }
    c = size_t(clampCell(ix2));
    _area[c] += int32_t(sign * (kSubRows - yLast) * fx2);
    _cover[c] += int32_t(sign * (kSubRows - yLast));
    hi = std::max(hi, int(c) + 1);
    touched(int(clampCell(ix1)), int(c));
  };
  // Spans pair a left edge with the right edge that closes them.
  int winding = 0, spans = 0;
  const RowEnd* left = nullptr;
  for (const RowEnd& re : _rowEnds) {
    const bool wasIn = winding != 0;
    winding += re.top.dir;
    const bool isIn = winding != 0;
    if (!wasIn && isIn) left = &re;
    else if (wasIn && !isIn) {
      render(*left, +1);
      render(re, -1);
      ++spans;
    }
  }
  for (Active& a : _active) a.advance(kSubRows);
  n = 0;
  if (lo >= hi) return true;
  // Heights count sub-rows (a whole one is 2 x 256 area units); areas are
  // doubled, as the sub-row spans' are not: the sub-row cells hold single
  // widths, so they are scaled alike here.
  const int c0 = std::max(lo, clip.x0 - _areaX0), c1 = std::min(hi, clip.x1 - _areaX0);
  const int runFrom = spans == 1 && leftLast + 1 < rightFirst ? leftLast + 1 : INT32_MAX;
  int32_t height = 0;
  int first = -1, last = -1;
  for (int i = lo; i < hi; ++i) {
    if (i == runFrom) {
      // Cells [leftLast + 1, rightFirst): the height as it stands, no area.
      const int a = std::max(i, c0), b = std::min(rightFirst, c1);
      if (a < b) {
        const int32_t area2 = height * 512;
        if (first < 0) first = a;
        std::memset(&_alpha[size_t(a - first)], uint8_t(std::clamp((area2 + (area2 << 4) + 256) >> 9, 0, 255)),
                    size_t(b - a));
        last = b - 1;
      }
      i = rightFirst - 1;
      continue;
    }
    height += _cover[size_t(i)];
    const int32_t area2 = height * 512 - _area[size_t(i)];
    _cover[size_t(i)] = 0;
    _area[size_t(i)] = 0;
    if (i < c0 || i >= c1) continue;
    if (first < 0) first = i;
    _alpha[size_t(i - first)] = uint8_t(std::clamp((area2 + (area2 << 4) + 256) >> 9, 0, 255));
    last = i;
  }
  _cover[size_t(hi)] = 0;
  if (first < 0) return true;
  x0 = first + _areaX0;
  n = last - first + 1;
  return true;
}

bool CoverageRaster::rowAlphas(int y, const DevRect& clip, bool evenOdd, int& x0, int& n) {
  const int64_t cx0 = int64_t(clip.x0) * 256, cx1 = int64_t(clip.x1) * 256;
  const int32_t kFirst = y * kSubRows;
  activate(kFirst);
  // Edges that start on the row's first sub-row join before it; one that
  // starts further down makes it a row of sub-rows.
  const bool starts = _next < _edges.size() && _edges[_next].g1 < kFirst + kSubRows;
  if (!starts && !evenOdd && fullRow(y, clip, x0, n)) return n > 0;
  int lo = INT32_MAX, hi = INT32_MIN;
  auto addSpan = [&](int64_t xa, int64_t xb) {
    xa = std::max(xa, cx0);
    xb = std::min(xb, cx1);
    if (xa >= xb) return;
    const int ia = int((xa >> 8) - _areaX0), ib = int((xb >> 8) - _areaX0);
    const int fa = int(xa & 255), fb = int(xb & 255);
    if (ia == ib) {
      _area[size_t(ia)] += fb - fa;
    } else {
      _area[size_t(ia)] += 256 - fa;
      _cover[size_t(ia) + 1] += 256;
      _cover[size_t(ib)] -= 256;
      _area[size_t(ib)] += fb;
    }
    lo = std::min(lo, ia);
    hi = std::max(hi, ib + 1);
  };
  // While every sub-row holds one span, the cells between the last one a
  // left end touches and the first one a right end touches change nowhere:
  // their coverage is one value, written as a run.
  bool oneSpan = true;
  int innerLo = INT32_MIN, innerHi = INT32_MAX;
  for (int32_t k = kFirst; k < kFirst + kSubRows; ++k) {
    if (k >= _firstEnd || (_next < _edges.size() && _edges[_next].g1 <= k)) activate(k);
    if (_active.empty()) continue;
    if (_active.size() == 2 && _active[0].dir != _active[1].dir) {
      // Two crossings (any convex shape): one span, whichever the rule.
      int64_t xa = _active[0].x, xb = _active[1].x;
      _active[0].advance(1);
      _active[1].advance(1);
      if (xb < xa) std::swap(xa, xb);
      xa = std::max(xa, cx0);
      xb = std::min(xb, cx1);
      if (xa >= xb) continue;
      const int ia = int((xa >> 8) - _areaX0), ib = int((xb >> 8) - _areaX0);
      addSpan(xa, xb);
      innerLo = std::max(innerLo, ia + 2);  // past the cover written at ia + 1
      innerHi = std::min(innerHi, ib);
      continue;
    }
    oneSpan = false;
    _crossings.clear();
    for (Active& a : _active) {
      _crossings.push_back({a.x, a.dir});
      a.advance(1);
    }
    // A handful of crossings: insertion sort.
    for (size_t i = 1; i < _crossings.size(); ++i)
      for (size_t j = i; j > 0 && _crossings[j].first < _crossings[j - 1].first; --j)
        std::swap(_crossings[j], _crossings[j - 1]);
    int winding = 0;
    int64_t spanStart = 0;
    for (const auto& [x, dir] : _crossings) {
      const bool wasIn = evenOdd ? (winding & 1) != 0 : winding != 0;
      winding += dir;
      const bool isIn = evenOdd ? (winding & 1) != 0 : winding != 0;
      if (!wasIn && isIn) spanStart = x;
      else if (wasIn && !isIn) addSpan(spanStart, x);
    }
  }
  if (lo >= hi) return false;
  // Cells [innerLo, innerHi) hold no cover or area of their own.
  const int runFrom = oneSpan && innerLo < innerHi ? innerLo : INT32_MAX;
  int32_t running = 0;
  for (int i = lo; i < hi; ++i) {
    if (i == runFrom) {
      const uint8_t v = uint8_t(std::clamp((34 * running + 256) >> 9, 0, 255));
      std::memset(&_alpha[size_t(i - lo)], v, size_t(innerHi - i));
      i = innerHi - 1;
      continue;
    }
    running += _cover[size_t(i)];
    const int32_t c = running + _area[size_t(i)];
    _alpha[size_t(i - lo)] = uint8_t(std::clamp((34 * c + 256) >> 9, 0, 255));
    _cover[size_t(i)] = 0;
    _area[size_t(i)] = 0;
  }
  _cover[size_t(hi)] = 0;
  // The pixel just past the clip only ever closes a span.
  hi = std::min(hi, clip.x1 - _areaX0);
  if (lo >= hi) return false;
  x0 = lo + _areaX0;
  n = hi - lo;
  return true;
}

}  // namespace engine::gfx::detail
