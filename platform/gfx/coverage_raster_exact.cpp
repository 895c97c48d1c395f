// The exact cover of a convex contour or a convex ring (renderExact): each
// pixel's coverage the polygon's area in it, and the widest stretch of one
// coverage in a row passed on as a gap.
#include "platform/gfx/detail/coverage_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace engine::gfx::detail {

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

}  // namespace engine::gfx::detail
