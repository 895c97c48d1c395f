// Paths as verbs and points; arcs become cubics. Metrics walk the flattened
// contours.
#include <algorithm>
#include <cmath>

#include "platform/gfx/path.h"

namespace engine::gfx {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// Each drawing call goes through here first, so every contour in _verbs begins with a move;
// flatten relies on that, since it adds points to the newest contour. For example, moveTo(5, 5),
// lineTo(9, 5), close(), lineTo(5, 9) stores a second move to (5, 5) before the last line.
void Path::ensureMove() {
  if (_verbs.empty() || _verbs.back() == Verb::close) {
    // Drawing after close (or on an empty path) starts at the last start point.
    _verbs.push_back(Verb::move);
    _points.push_back(_start);
    _last = _start;
  }
}

// Moves in a row are not merged: each one becomes a contour of a single point in flatten, which
// contains and computeMetrics then skip.
void Path::moveTo(double x, double y) {
  _verbs.push_back(Verb::move);
  _points.push_back({x, y});
  _start = _last = {x, y};
  _open = false;
}

void Path::lineTo(double x, double y) {
  ensureMove();
  _verbs.push_back(Verb::line);
  _points.push_back({x, y});
  _last = {x, y};
  _open = true;
}

void Path::relativeMoveTo(double dx, double dy) { moveTo(_last.x + dx, _last.y + dy); }
void Path::relativeLineTo(double dx, double dy) { lineTo(_last.x + dx, _last.y + dy); }

void Path::quadraticBezierTo(double x1, double y1, double x2, double y2) {
  ensureMove();
  _verbs.push_back(Verb::quad);
  _points.push_back({x1, y1});
  _points.push_back({x2, y2});
  // The end point, not the control point, is where the next relative call measures from.
  _last = {x2, y2};
  _open = true;
}

void Path::cubicTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  ensureMove();
  _verbs.push_back(Verb::cubic);
  _points.push_back({x1, y1});
  _points.push_back({x2, y2});
  _points.push_back({x3, y3});
  _last = {x3, y3};
  _open = true;
}

// Stores a verb without a point, so code that walks both lists must not advance in _points here. A
// second close in a row, or one on an empty path, does nothing.
void Path::close() {
  if (!_verbs.empty() && _verbs.back() != Verb::close) {
    _verbs.push_back(Verb::close);
    _last = _start;
    _open = false;
  }
}

void Path::arcTo(const Rect& oval, double start, double sweep, bool forceMoveTo) {
  const double cx = (oval.left + oval.right) / 2, cy = (oval.top + oval.bottom) / 2;
  const double rx = oval.width() / 2, ry = oval.height() / 2;
  // Returns before anything is stored, so an angle that is not finite leaves the path as it was.
  if (!std::isfinite(start) || !std::isfinite(sweep)) return;
  // More than a full turn is drawn as one: a sweep of 3π is cut to 2π and ends back at the start
  // angle, not half a turn on.
  sweep = std::clamp(sweep, -2 * kPi, 2 * kPi);
  Offset p0{cx + rx * std::cos(start), cy + ry * std::sin(start)};
  // After a close the arc begins its own contour at p0; ensureMove would have begun it at the old
  // start point and joined the two with a line.
  if (forceMoveTo || _verbs.empty() || _verbs.back() == Verb::close) moveTo(p0.x, p0.y);
  else lineTo(p0.x, p0.y);
  // One cubic covers at most a quarter turn, where it stays close to the ellipse. A sweep of 100
  // degrees gives 1.11 quarters, so two cubics of 50 degrees each. The 1e-9 keeps rounding from
  // turning an exact quarter into two pieces.
  int segments = std::max(1, int(std::ceil(std::abs(sweep) / (kPi / 2) - 1e-9)));
  double step = sweep / segments;
  // Length of the control arms on the unit circle, laid along the tangents at both ends; about
  // 0.5523 for a quarter turn. A negative sweep makes step and k negative, so the same formulas
  // serve both directions.
  double k = 4.0 / 3.0 * std::tan(step / 4);
  double a = start;
  for (int i = 0; i < segments; ++i) {
    double a1 = a + step;
    double c0 = std::cos(a), s0 = std::sin(a), c1 = std::cos(a1), s1 = std::sin(a1);
    cubicTo(cx + rx * (c0 - k * s0), cy + ry * (s0 + k * c0), cx + rx * (c1 + k * s1), cy + ry * (s1 - k * c1),
            cx + rx * c1, cy + ry * s1);
    a = a1;
  }
}

void Path::arcToPoint(Offset end, double radius, bool largeArc, bool clockwise) {
  ensureMove();
  Offset p0 = _last;
  double r = std::abs(radius);
  Offset d = (p0 - end) * 0.5;
  double dist2 = d.x * d.x + d.y * d.y;
  // With no radius, or with both ends at one point, no circle is defined, so a plain line is
  // stored.
  if (r == 0 || dist2 == 0) {
    lineTo(end.x, end.y);
    return;
  }
  if (dist2 > r * r) r = std::sqrt(dist2);  // radius too small: scale up, as SVG does
  // Distance from the chord's middle to the centre, by Pythagoras. When the radius was just scaled
  // up, rounding can leave r * r slightly below dist2, and the max keeps the root from giving NaN.
  double h = std::sqrt(std::max(0.0, r * r - dist2));
  Offset mid{(p0.x + end.x) / 2, (p0.y + end.y) / 2};
  double len = std::sqrt(dist2);
  Offset perp{-d.y / len, d.x / len};
  double sign = (largeArc == clockwise) ? -1 : 1;
  Offset c{mid.x + sign * h * perp.x, mid.y + sign * h * perp.y};
  double a0 = std::atan2(p0.y - c.y, p0.x - c.x), a1 = std::atan2(end.y - c.y, end.x - c.x);
  double sweep = a1 - a0;
  // The two atan2 angles may differ by a turn from the wanted direction. From (0, 0) to (2, 0)
  // with radius 1 the angles are π and 0, so the sweep is -π, and clockwise makes it +π.
  if (clockwise && sweep < 0) sweep += 2 * kPi;
  if (!clockwise && sweep > 0) sweep -= 2 * kPi;
  arcTo(Rect::fromCircle(c, r), a0, sweep, false);
}

void Path::addRect(const Rect& r) {
  // Room for the whole rectangle at once (growing geometrically), not one
  // step of the vectors per corner.
  auto room = [](auto& v, size_t more) {
    // Reserving only what is needed could reallocate for every rectangle of a long path. With
    // capacity 8, size 7 and 5 more, this reserves 16 and not 12.
    if (v.capacity() < v.size() + more) v.reserve(std::max(2 * v.capacity(), v.size() + more));
  };
  room(_verbs, 5);
  room(_points, 4);
  moveTo(r.left, r.top);
  lineTo(r.right, r.top);
  lineTo(r.right, r.bottom);
  lineTo(r.left, r.bottom);
  close();
}

void Path::addRRect(const RRect& rr) {
  const Rect& r = rr.rect;
  Radius tl = rr.topLeft, tr = rr.topRight, br = rr.bottomRight, bl = rr.bottomLeft;
  // Radii that do not fit are scaled down together.
  double scale = 1;
  // Keeps the smallest ratio over the four sides, and that one scale then applies to all corners.
  // Two radii of 10 on a side of 10 give 10 / 20, so every radius is halved.
  auto fit = [&](double side, double a, double b) {
    if (a + b > side && a + b > 0) scale = std::min(scale, side / (a + b));
  };
  fit(r.width(), tl.x, tr.x); fit(r.width(), bl.x, br.x);
  fit(r.height(), tl.y, bl.y); fit(r.height(), tr.y, br.y);
  for (Radius* c : {&tl, &tr, &br, &bl}) { c->x = std::max(0.0, c->x * scale); c->y = std::max(0.0, c->y * scale); }
  // Goes round clockwise from the top edge; each arc starts where the line before it ended, so the
  // joining line inside arcTo has no real length.
  moveTo(r.left + tl.x, r.top);
  lineTo(r.right - tr.x, r.top);
  if (tr.x > 0 && tr.y > 0) arcTo({r.right - 2 * tr.x, r.top, r.right, r.top + 2 * tr.y}, -kPi / 2, kPi / 2, false);
  lineTo(r.right, r.bottom - br.y);
  if (br.x > 0 && br.y > 0)
    arcTo({r.right - 2 * br.x, r.bottom - 2 * br.y, r.right, r.bottom}, 0, kPi / 2, false);
  lineTo(r.left + bl.x, r.bottom);
  if (bl.x > 0 && bl.y > 0) arcTo({r.left, r.bottom - 2 * bl.y, r.left + 2 * bl.x, r.bottom}, kPi / 2, kPi / 2, false);
  lineTo(r.left, r.top + tl.y);
  if (tl.x > 0 && tl.y > 0) arcTo({r.left, r.top, r.left + 2 * tl.x, r.top + 2 * tl.y}, kPi, kPi / 2, false);
  close();
}

void Path::addOval(const Rect& r) {
  // arcTo(r, 0, 2π, true) with its four quarters' unit terms worked out
  // once, in arcTo's own order: the same points, without ten sines and
  // cosines and a tangent for every disc an effect draws.
  struct Quarter { double x1, y1, x2, y2, x3, y3; };
  struct Unit { double x0, y0; Quarter q[4]; };
  // Built on the first call and shared afterwards; the language makes this initialisation happen
  // once even when threads race for it.
  static const Unit u = [] {
    Unit out{};
    const double start = 0, sweep = 2 * kPi;
    out.x0 = std::cos(start);
    out.y0 = std::sin(start);
    const int segments = 4;
    const double step = sweep / segments, k = 4.0 / 3.0 * std::tan(step / 4);
    double a = start;
    for (int i = 0; i < segments; ++i) {
      const double a1 = a + step;
      const double c0 = std::cos(a), s0 = std::sin(a), c1 = std::cos(a1), s1 = std::sin(a1);
      out.q[i] = {c0 - k * s0, s0 + k * c0, c1 + k * s1, s1 - k * c1, c1, s1};
      a = a1;
    }
    return out;
  }();
  const double cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const double rx = r.width() / 2, ry = r.height() / 2;
  moveTo(cx + rx * u.x0, cy + ry * u.y0);
  for (const Quarter& q : u.q)
    cubicTo(cx + rx * q.x1, cy + ry * q.y1, cx + rx * q.x2, cy + ry * q.y2, cx + rx * q.x3, cy + ry * q.y3);
  close();
}

void Path::addArc(const Rect& oval, double startAngle, double sweepAngle) { arcTo(oval, startAngle, sweepAngle, true); }

void Path::addPolygon(const std::vector<Offset>& pts, bool closePath) {
  if (pts.empty()) return;
  moveTo(pts[0].x, pts[0].y);
  for (size_t i = 1; i < pts.size(); ++i) lineTo(pts[i].x, pts[i].y);
  if (closePath) close();
}

void Path::addPath(const Path& other, Offset o) {
  // The shifted copy is separate from both paths, so a path can be added to itself without
  // inserting from a vector that is growing. Only the fill type of this path counts.
  Path shifted = other.shift(o);
  _verbs.insert(_verbs.end(), shifted._verbs.begin(), shifted._verbs.end());
  _points.insert(_points.end(), shifted._points.begin(), shifted._points.end());
  if (!shifted._verbs.empty()) { _start = shifted._start; _last = shifted._last; }
}

void Path::reset() {
  _verbs.clear();
  _points.clear();
  _start = _last = {};
}

Path Path::shift(Offset o) const { return transform(Matrix::translation(o.x, o.y)); }

Path Path::transform(const Matrix& m) const {
  Path p = *this;
  // Verbs stay as they are, because Bézier curves follow their control points under an affine
  // matrix. _start and _last must move too, or later relative calls and closes would continue from
  // the old place.
  for (auto& q : p._points) q = m.apply(q);
  p._start = m.apply(_start);
  p._last = m.apply(_last);
  return p;
}

// The box can be larger than the curve: a quad through (0, 0), (5, 10), (10, 0) reaches only y =
// 5, yet the bottom is 10.
Rect Path::getBounds() const {
  if (_points.empty()) return {};
  Rect r{_points[0].x, _points[0].y, _points[0].x, _points[0].y};
  for (auto& q : _points) {
    r.left = std::min(r.left, q.x); r.top = std::min(r.top, q.y);
    r.right = std::max(r.right, q.x); r.bottom = std::max(r.bottom, q.y);
  }
  return r;
}

std::vector<Path::Contour> Path::flatten(double tol) const {
  std::vector<Contour> out;
  // A floor on the tolerance keeps the divisions below from meeting zero.
  tol = std::max(tol, 1e-4);
  size_t pi = 0;
  Offset cur;
  auto emit = [&](Offset p) { out.back().points.push_back(p); cur = p; };
  for (Verb v : _verbs) {
    switch (v) {
      case Verb::move:
        out.push_back({});
        emit(_points[pi++]);
        break;
      case Verb::line:
        emit(_points[pi++]);
        break;
      case Verb::quad: {
        Offset p0 = cur, p1 = _points[pi], p2 = _points[pi + 1];
        pi += 2;
        double dd = (p0 - p1 * 2 + p2).distance();
        // Splitting a quad into n chords leaves an error of at most dd / (4 n²), solved here for
        // n. For (0, 0), (5, 10), (10, 0), dd is 20, and a tolerance of 0.05 gives 10 pieces. The
        // loop starts at 1 because p0 is already in the contour.
        int n = std::clamp(int(std::ceil(std::sqrt(dd / (4 * tol)))), 1, 1000);
        for (int i = 1; i <= n; ++i) {
          double t = double(i) / n, u = 1 - t;
          emit(p0 * (u * u) + p1 * (2 * u * t) + p2 * (t * t));
        }
        break;
      }
      case Verb::cubic: {
        Offset p0 = cur, p1 = _points[pi], p2 = _points[pi + 1], p3 = _points[pi + 2];
        pi += 3;
        double dd = std::max((p0 - p1 * 2 + p2).distance(), (p1 - p2 * 2 + p3).distance());
        // The same bound for a cubic is 0.75 dd / n², with dd the larger of its two second
        // differences.
        int n = std::clamp(int(std::ceil(std::sqrt(0.75 * dd / tol))), 1, 1000);
        for (int i = 1; i <= n; ++i) {
          double t = double(i) / n, u = 1 - t;
          emit(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t));
        }
        break;
      }
      case Verb::close:
        if (!out.empty()) {
          // The first point is not repeated at the end; computeMetrics adds it and contains wraps
          // round to it.
          out.back().closed = true;
          cur = out.back().points.front();
        }
        break;
    }
  }
  return out;
}

bool Path::contains(Offset p) const {
  int winding = 0, crossings = 0;
  for (const auto& c : flatten(0.1)) {
    const auto& pts = c.points;
    size_t n = pts.size();
    if (n < 2) continue;
    for (size_t i = 0; i < n; ++i) {
      Offset a = pts[i], b = pts[(i + 1) % n];  // fills close every contour
      // Casts a ray towards +x. Counting one end of the edge and not the other makes a vertex on
      // the ray count once, and leaves out level edges, so the division below never has a zero
      // divisor.
      if ((a.y <= p.y) != (b.y <= p.y)) {
        double x = a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x);
        if (x > p.x) {
          ++crossings;
          winding += b.y > a.y ? 1 : -1;
        }
      }
    }
  }
  // Two nested squares drawn the same way give a point in the inner one winding 2 and crossings 2:
  // inside by nonZero, outside by evenOdd.
  return fillType == PathFillType::evenOdd ? (crossings & 1) != 0 : winding != 0;
}

double Tangent::angle() const { return -std::atan2(vector.y, vector.x); }

std::vector<PathMetric> computeMetrics(const Path& path, double tolerance) {
  std::vector<PathMetric> out;
  int index = 0;
  for (auto& c : path.flatten(tolerance)) {
    PathMetric m;
    m._pts = std::move(c.points);
    // The closing edge counts towards the length. A closed 10 x 20 rectangle gets a fifth point
    // and distances 0, 10, 30, 40, 60.
    if (c.closed && !m._pts.empty() && !(m._pts.back() == m._pts.front())) m._pts.push_back(m._pts.front());
    m._closed = c.closed;
    m._cum.resize(m._pts.size());
    double total = 0;
    for (size_t i = 0; i < m._pts.size(); ++i) {
      if (i) total += (m._pts[i] - m._pts[i - 1]).distance();
      m._cum[i] = total;
    }
    m._total = total;
    if (m._pts.size() < 2 || total <= 0) continue;  // a bare move has no length
    // Numbered after the skip above, so indices run without gaps over the kept contours and may
    // differ from the contour's place in the path.
    m._index = index++;
    out.push_back(std::move(m));
  }
  return out;
}

std::optional<Tangent> PathMetric::getTangentForOffset(double distance) const {
  if (_pts.size() < 2 || !std::isfinite(distance)) return std::nullopt;
  distance = std::clamp(distance, 0.0, _total);
  // Finds the first point beyond the distance, so a corner takes the direction of the edge that
  // leaves it: on that rectangle, 10 gives the second edge with t = 0. At 60 nothing lies beyond,
  // and the clamp picks the last edge with t = 1.
  size_t i = size_t(std::upper_bound(_cum.begin(), _cum.end(), distance) - _cum.begin());
  i = std::clamp<size_t>(i, 1, _pts.size() - 1);
  while (i + 1 < _pts.size() && _cum[i] == _cum[i - 1]) ++i;  // skip zero-length steps
  Offset a = _pts[i - 1], b = _pts[i];
  double seg = _cum[i] - _cum[i - 1];
  double t = seg > 0 ? (distance - _cum[i - 1]) / seg : 0;
  Offset d = b - a;
  double len = d.distance();
  Tangent tg;
  tg.position = a + d * t;
  tg.vector = len > 0 ? d * (1 / len) : Offset{1, 0};
  return tg;
}

Path PathMetric::extractPath(double start, double end, bool startWithMoveTo) const {
  Path p;
  start = std::max(0.0, start);
  end = std::min(_total, end);
  if (!(end > start) || _pts.size() < 2) return p;
  auto s = getTangentForOffset(start);
  auto e = getTangentForOffset(end);
  if (startWithMoveTo) p.moveTo(s->position.x, s->position.y);
  else p.lineTo(s->position.x, s->position.y);
  for (size_t i = 0; i < _pts.size(); ++i) {
    // Strict on both sides, as the points at start and end are added separately. From 5 to 35 on
    // that rectangle, the corners at 10 and 30 are kept between the two ends.
    if (_cum[i] > start && _cum[i] < end) p.lineTo(_pts[i].x, _pts[i].y);
  }
  p.lineTo(e->position.x, e->position.y);
  return p;
}

}  // namespace engine::gfx
