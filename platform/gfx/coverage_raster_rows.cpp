// The sub-row filler (render): edges crossed at the general filler's sample
// rows and their coverage summed per pixel by either fill rule, or, in a row
// that no edge starts or ends in, each edge's trapezoid across it.
#include "platform/gfx/detail/coverage_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace engine::gfx::detail {

namespace {
// Sub-rows per pixel of the general filler whose pixels these must match.
constexpr int kSubRows = 15;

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
