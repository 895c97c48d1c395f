// Ovals on the device axes covered row by row from their equation (see
// oval_cover.h).
#include "platform/gfx/detail/oval_cover.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/gfx/detail/pixels.h"

namespace engine::gfx::detail {

namespace {

// Far enough for any canvas, as the polygon cover's grid reaches.
constexpr double kOvalMaxCoord = 32768.0;

// Path::addOval's contour over the unit circle: its start, then each
// quarter's two control points and end.
struct UnitOval {
  Offset p[13];
};
const UnitOval& unitOval() {
  static const UnitOval u = [] {
    UnitOval out{};
    constexpr double kQuarter = std::numbers::pi / 2;
    const double k = 4.0 / 3.0 * std::tan(kQuarter / 4);
    out.p[0] = {1, 0};
    for (int i = 0; i < 4; ++i) {
      const double c0 = std::cos(i * kQuarter), s0 = std::sin(i * kQuarter);
      const double c1 = std::cos((i + 1) * kQuarter), s1 = std::sin((i + 1) * kQuarter);
      out.p[3 * i + 1] = {c0 - k * s0, s0 + k * c0};
      out.p[3 * i + 2] = {c1 + k * s1, s1 - k * c1};
      out.p[3 * i + 3] = {c1, s1};
    }
    return out;
  }();
  return u;
}

// The area of the polygon of a unit circle's quarter flattened in 2^depth
// equal steps, as a fan about the centre: that of an oval on the axes is
// it stretched by both half axes, within the grid's rounding of its
// corners, which cancels along the curve.
double unitQuarterArea(int depth) {
  static const std::array<double, 9> areas = [] {
    std::array<double, 9> out{};
    const UnitOval& u = unitOval();
    const Offset a = u.p[0], b = u.p[1], c = u.p[2], d = u.p[3];
    for (int depth = 0; depth < 9; ++depth) {
      const int n = 1 << depth;
      double twice = 0;
      Offset last = a;
      for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n, s = 1 - t;
        const Offset q{s * s * s * a.x + 3 * s * s * t * b.x + 3 * s * t * t * c.x + t * t * t * d.x,
                       s * s * s * a.y + 3 * s * s * t * b.y + 3 * s * t * t * c.y + t * t * t * d.y};
        twice += last.x * q.y - q.x * last.y;
        last = q;
      }
      out[size_t(depth)] = twice / 2;
    }
    return out;
  }();
  return areas[size_t(depth)];
}

// The oval of a closed contour of four cubics at p[0 .. 12] under `m` (on
// the axes), with `turn` the way it runs, its half axes scaled for its area
// to be that of the polygon the area cover flattens it to: false where the
// points are not an oval's as Path::addOval lays them out, or where a half
// axis is below the smallest taken.
bool contourOval(const Offset* p, const Matrix& m, OvalCover::Oval& out, int& turn) {
  Offset d[13];
  for (int i = 0; i < 13; ++i) {
    d[i] = m.apply(p[i]);
    if (!(std::abs(d[i].x) < kOvalMaxCoord) || !(std::abs(d[i].y) < kOvalMaxCoord)) return false;
  }
  const double cx = (d[0].x + d[6].x) / 2, cy = (d[3].y + d[9].y) / 2;
  const double sx = (d[0].x - d[6].x) / 2, sy = (d[3].y - d[9].y) / 2;
  const double rx = std::abs(sx), ry = std::abs(sy);
  // The tightest bend, at the ends of the long axis, sets how far the
  // tangent strays across a pixel.
  if (!(std::min(rx, ry) * std::min(rx, ry) >= OvalCover::kMinRadius * std::max(rx, ry))) return false;
  if (!(std::max(rx, ry) <= kOvalCoverMaxRadius)) return false;
  // Within rounding of the unit points stretched: the cubics are an oval's.
  const UnitOval& u = unitOval();
  const double tol = 1e-9 * (std::abs(cx) + std::abs(cy) + rx + ry);
  for (int i = 0; i < 13; ++i)
    if (!(std::abs(d[i].x - (cx + u.p[i].x * sx)) <= tol) || !(std::abs(d[i].y - (cy + u.p[i].y * sy)) <= tol))
      return false;
  // The points as the polygon cover rounds them to its grid, and the area
  // of each quarter's polygon as it flattens it.
  auto fixed = [](Offset v) {
    return CoverageRaster::Point{int32_t(std::nearbyint(v.x * 256)), int32_t(std::nearbyint(v.y * 256))};
  };
  double area = 0;
  for (int q = 0; q < 4; ++q) {
    const CoverageRaster::Point a = fixed(d[3 * q]), b = fixed(d[3 * q + 1]), c = fixed(d[3 * q + 2]),
                                e = fixed(d[3 * q + 3]);
    const int depth = CoverageRaster::equalStepDepth(a, b, c, e);
    if (depth >= 0) {
      area += unitQuarterArea(depth) * rx * ry;
      continue;
    }
    // Halving splits a long oval's tight ends finer than its flat sides: its
    // polygon is no stretched circle's, and one scale would not fit it.
    if (std::max(rx, ry) > 1.1 * std::min(rx, ry)) return false;
    bool halved = false;
    area += std::abs(CoverageRaster::flattenedFanArea(a, b, c, e, cx * 256, cy * 256, halved)) / 65536;
  }
  const double s = std::sqrt(area / (std::numbers::pi * rx * ry));
  out.cx = cx;
  out.cy = cy;
  out.rx = rx * s;
  out.ry = ry * s;
  out.edgeY = INT32_MIN;
  out.irx2 = float(1 / (out.rx * out.rx));
  out.iry2 = float(1 / (out.ry * out.ry));
  turn = (sx > 0) == (sy > 0) ? 1 : -1;
  return true;
}

// The run of a row [y, y + 1) that an oval touches, [t0, t1), and the run it
// covers whole, [f0, f1) (empty where f0 >= f1). False where it misses the row.
struct RowSpans {
  int t0, t1, f0, f1;
};
// Floor and ceiling of a device x (within the grid's reach, so the shift
// keeps it positive), by truncation: a sliver of a pixel either way, at
// most, of rounding.
inline int floorX(double v) { return int(v + 65536.0) - 65536; }
inline int ceilX(double v) { return 65536 - int(65536.0 - v); }

bool rowSpans(OvalCover::Oval& e, int y, RowSpans& s) {
  const double yt = y - e.cy, yb = y + 1 - e.cy;
  if (yt >= e.ry || yb <= -e.ry) return false;
  // The oval's half width at each of the row's edges (0 past its ends):
  // rows come down in turn, so the last row's lower edge is this one's upper.
  auto halfWidth = [&](double v) {
    const double q = v / e.ry;
    return e.rx * std::sqrt(std::max(0.0, 1 - q * q));
  };
  const double wt = e.edgeY == y ? e.edgeW : halfWidth(yt), wb = halfWidth(yb);
  e.edgeY = y + 1;
  e.edgeW = wb;
  // Widest where the row holds the oval's middle, else at its nearer edge.
  const double out = yt <= 0 && yb >= 0 ? e.rx : std::max(wt, wb), in = std::min(wt, wb);
  s.t0 = floorX(e.cx - out);
  s.t1 = ceilX(e.cx + out);
  s.f0 = s.f1 = s.t0;
  if (in > 0) {
    const int f0 = ceilX(e.cx - in), f1 = floorX(e.cx + in);
    if (f0 < f1) {
      s.f0 = f0;
      s.f1 = f1;
    }
  }
  return s.t0 < s.t1;
}

// The oval's coverage of the pixel whose centre is (px, py) from the
// oval's: its signed distance to first order in the oval's radial measure
// L = |(px / rx, py / ry)|, (L - 1) / |grad L|, exact for a circle.
inline float ovalCover(float px, float py, float irx2, float iry2) {
  const float gx = px * irx2, gy = py * iry2;
  const float l2 = px * gx + py * gy;
  const float g2 = gx * gx + gy * gy + 1e-20f;
  const float l = std::sqrt(l2), ig = 1.f / std::sqrt(g2);
  const float dist = (l2 - 1.f) / (l + 1.f) * l * ig;
  return halfPlaneCover(dist, gx * ig, gy * ig);
}

inline uint8_t toLevel(float k) { return uint8_t(int(k * 255.f + 0.5f)); }

// Row y's pixels [xa, xb) into out[x - lo]: the outer oval's coverage less
// the inner's (when `ring`), each held to 1 in the run it covers whole and
// to 0 outside the run it touches.
struct Kernel {
  const OvalCover::Oval* outer;
  const OvalCover::Oval* inner;  // null: no inner oval in this row
  int ot0, ot1, of0, of1, it0, it1, if0, if1;
};

void coverPortable(const Kernel& k, uint8_t* out, int xa, int xb, int y) {
  const OvalCover::Oval& o = *k.outer;
  // Offsets from the centre: the row's start in double, then whole steps.
  const float oy = float(y + 0.5 - o.cy), ox = float(xa + 0.5 - o.cx);
  float iy = 0, ix = 0;
  if (k.inner) {
    iy = float(y + 0.5 - k.inner->cy);
    ix = float(xa + 0.5 - k.inner->cx);
  }
  for (int x = xa; x < xb; ++x) {
    const float step = float(x - xa);
    float c = x >= k.of0 && x < k.of1 ? 1.f : ovalCover(ox + step, oy, o.irx2, o.iry2);
    if (k.inner && x >= k.it0 && x < k.it1) {
      const OvalCover::Oval& i = *k.inner;
      const float ci = x >= k.if0 && x < k.if1 ? 1.f : ovalCover(ix + step, iy, i.irx2, i.iry2);
      c = std::max(c - ci, 0.f);
    }
    out[x] = toLevel(c);
  }
}

// G of the portable kernel, eight lanes at a time.
__attribute__((target("avx2"))) inline __m256 rampWide(__m256 v, __m256 b, __m256 hb) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 c = _mm256_min_ps(_mm256_max_ps(v, zero), b);
  return _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(c, c), hb), _mm256_max_ps(_mm256_sub_ps(v, b), zero));
}

// Lanes whose column x lies in [lo, hi).
__attribute__((target("avx2"))) inline __m256 columnsWithin(__m256i x, int lo, int hi) {
  return _mm256_castsi256_ps(
      _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(lo), x), _mm256_cmpgt_epi32(_mm256_set1_epi32(hi), x)));
}

__attribute__((target("avx2"))) inline __m256 halfPlaneCoverWide(__m256 dist, __m256 nx, __m256 ny) {
  const __m256 sign = _mm256_set1_ps(-0.f), zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.f);
  nx = _mm256_andnot_ps(sign, nx);
  ny = _mm256_andnot_ps(sign, ny);
  const __m256 a = _mm256_max_ps(nx, ny), b = _mm256_max_ps(_mm256_min_ps(nx, ny), _mm256_set1_ps(1e-6f));
  const __m256 t = _mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(0.5f), _mm256_add_ps(a, b)), dist);
  const __m256 hb = _mm256_div_ps(_mm256_set1_ps(0.5f), b);
  const __m256 k = _mm256_div_ps(_mm256_sub_ps(rampWide(t, b, hb), rampWide(_mm256_sub_ps(t, a), b, hb)), a);
  return _mm256_min_ps(_mm256_max_ps(k, zero), one);
}

__attribute__((target("avx2"))) inline __m256 ovalCoverWide(__m256 px, __m256 py, __m256 irx2, __m256 iry2) {
  const __m256 gx = _mm256_mul_ps(px, irx2), gy = _mm256_mul_ps(py, iry2);
  const __m256 l2 = _mm256_add_ps(_mm256_mul_ps(px, gx), _mm256_mul_ps(py, gy));
  const __m256 g2 = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(gx, gx), _mm256_mul_ps(gy, gy)), _mm256_set1_ps(1e-20f));
  const __m256 one = _mm256_set1_ps(1.f);
  const __m256 l = _mm256_sqrt_ps(l2), ig = _mm256_div_ps(one, _mm256_sqrt_ps(g2));
  const __m256 dist = _mm256_mul_ps(_mm256_mul_ps(_mm256_div_ps(_mm256_sub_ps(l2, one), _mm256_add_ps(l, one)), l), ig);
  return halfPlaneCoverWide(dist, _mm256_mul_ps(gx, ig), _mm256_mul_ps(gy, ig));
}

// Eight pixels' levels, in the low eight bytes: lane i is column cols[i],
// whose offsets from the centres along the row are ox[i] + step[i] and
// ix[i] + step[i] (as the portable kernel takes them).
__attribute__((target("avx2"))) inline __m128i coverEight(const Kernel& k, __m256i cols, __m256 step, __m256 ox,
                                                          __m256 ix, __m256 oy, __m256 iy) {
  const __m256 one = _mm256_set1_ps(1.f), zero = _mm256_setzero_ps();
  const OvalCover::Oval& o = *k.outer;
  __m256 c = ovalCoverWide(_mm256_add_ps(ox, step), oy, _mm256_set1_ps(o.irx2), _mm256_set1_ps(o.iry2));
  c = _mm256_blendv_ps(c, one, columnsWithin(cols, k.of0, k.of1));
  if (const OvalCover::Oval* in = k.inner) {
    __m256 ci = ovalCoverWide(_mm256_add_ps(ix, step), iy, _mm256_set1_ps(in->irx2), _mm256_set1_ps(in->iry2));
    ci = _mm256_blendv_ps(ci, one, columnsWithin(cols, k.if0, k.if1));
    ci = _mm256_and_ps(ci, columnsWithin(cols, k.it0, k.it1));
    c = _mm256_max_ps(_mm256_sub_ps(c, ci), zero);
  }
  const __m256i v = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(c, _mm256_set1_ps(255.f)), _mm256_set1_ps(0.5f)));
  const __m128i w = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  return _mm_packus_epi16(w, w);
}

// Pixels [xa0, xb0) and [xa1, xb1) of row y (the second after the first,
// either maybe empty), eight a step; a step's extra lanes land in the
// slack kept past the row, or on pixels written after. Two short runs (a
// disc's two edges) share one step, four lanes each.
__attribute__((target("avx2"))) void coverWide(const Kernel& k, uint8_t* out, int xa0, int xb0, int xa1, int xb1,
                                               int y) {
  const OvalCover::Oval& o = *k.outer;
  const OvalCover::Oval* in = k.inner;
  const __m256 steps = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256 oy = _mm256_set1_ps(float(y + 0.5 - o.cy)), iy = _mm256_set1_ps(in ? float(y + 0.5 - in->cy) : 0.f);
  auto startOf = [&](int xa, double cx) { return float(xa + 0.5 - cx); };
  if (xa0 < xb0 && xa1 < xb1 && xb0 - xa0 <= 4 && xb1 - xa1 <= 4) {
    const __m256i low = _mm256_cmpgt_epi32(_mm256_set1_epi32(4), lanes);
    const __m256i quad = _mm256_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3);
    const __m256i cols =
        _mm256_add_epi32(_mm256_blendv_epi8(_mm256_set1_epi32(xa1), _mm256_set1_epi32(xa0), low), quad);
    const __m256 step = _mm256_setr_ps(0, 1, 2, 3, 0, 1, 2, 3);
    const __m256 lowLanes = _mm256_castsi256_ps(low);
    const __m256 ox =
        _mm256_blendv_ps(_mm256_set1_ps(startOf(xa1, o.cx)), _mm256_set1_ps(startOf(xa0, o.cx)), lowLanes);
    const __m256 ix = in ? _mm256_blendv_ps(_mm256_set1_ps(startOf(xa1, in->cx)), _mm256_set1_ps(startOf(xa0, in->cx)),
                                            lowLanes)
                         : _mm256_setzero_ps();
    const __m128i b = coverEight(k, cols, step, ox, ix, oy, iy);
    const uint32_t left = uint32_t(_mm_cvtsi128_si32(b)), right = uint32_t(_mm_extract_epi32(b, 1));
    std::memcpy(out + xa0, &left, 4);
    std::memcpy(out + xa1, &right, 4);
    return;
  }
  for (int part = 0; part < 2; ++part) {
    const int xa = part == 0 ? xa0 : xa1, xb = part == 0 ? xb0 : xb1;
    if (xa >= xb) continue;
    const __m256 ox = _mm256_set1_ps(startOf(xa, o.cx)), ix = _mm256_set1_ps(in ? startOf(xa, in->cx) : 0.f);
    for (int x = xa; x < xb; x += 8) {
      const __m256i cols = _mm256_add_epi32(_mm256_set1_epi32(x), lanes);
      const __m256 step = _mm256_add_ps(_mm256_set1_ps(float(x - xa)), steps);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), coverEight(k, cols, step, ox, ix, oy, iy));
    }
  }
}

}  // namespace

bool& ovalWideKernelEnabled() {
  static thread_local bool on = true;
  return on;
}

bool OvalCover::set(const Path& path, const Matrix& m, bool evenOdd) {
  if (m.b != 0 || m.c != 0) return false;
  using V = Path::Verb;
  const auto& verbs = path.verbs();
  const auto& pts = path.points();
  const size_t contours = verbs.size() / 6;
  if (verbs.size() % 6 != 0 || contours < 1 || contours > 2 || pts.size() != 13 * contours) return false;
  for (size_t c = 0; c < contours; ++c) {
    const V* v = verbs.data() + 6 * c;
    if (v[0] != V::move || v[1] != V::cubic || v[2] != V::cubic || v[3] != V::cubic || v[4] != V::cubic ||
        v[5] != V::close)
      return false;
  }
  int turn = 0, innerTurn = 0;
  if (!contourOval(pts.data(), m, _outer, turn)) return false;
  _ring = contours == 2;
  if (_ring) {
    if (!contourOval(pts.data() + 13, m, _inner, innerTurn)) return false;
    if (_inner.rx > _outer.rx) std::swap(_inner, _outer);
    // One centre (within rounding), the inner oval strictly inside the
    // outer, and a hole by the fill's rule.
    const double tol = 1e-9 * (std::abs(_outer.cx) + std::abs(_outer.cy) + _outer.rx + _outer.ry);
    if (!(std::abs(_inner.cx - _outer.cx) <= tol) || !(std::abs(_inner.cy - _outer.cy) <= tol)) return false;
    if (!(_inner.rx < _outer.rx) || !(_inner.ry < _outer.ry)) return false;
    if (!evenOdd && innerTurn == turn) return false;
  }
  // The kernel is chosen once a fill, not once a row.
  _wide = ovalWideKernelEnabled() && hasWideRegisters();
  _bounds = {int(std::floor(_outer.cx - _outer.rx)), int(std::floor(_outer.cy - _outer.ry)),
             int(std::ceil(_outer.cx + _outer.rx)), int(std::ceil(_outer.cy + _outer.ry))};
  return true;
}

bool OvalCover::rowAlphas(int y, const DevRect& clip, int& x0, int& n, CoverageRaster::Gap& gap) {
  RowSpans o{}, in{};
  if (!rowSpans(_outer, y, o)) return false;
  const int lo = std::max(o.t0, clip.x0), hi = std::min(o.t1, clip.x1);
  if (lo >= hi) return false;
  const bool innerRow = _ring && rowSpans(_inner, y, in);
  // The widest run of one coverage is the gap: the run the outer oval
  // covers whole, less, in a ring, the run the inner one touches, or the
  // hole the inner one covers whole.
  int g0 = o.f0, g1 = o.f1;
  uint8_t level = 255;
  if (innerRow) {
    const int l1 = std::min(o.f1, in.t0), r0 = std::max(o.f0, in.t1);
    g0 = o.f0;
    g1 = l1;
    if (o.f1 - r0 > g1 - g0) {
      g0 = r0;
      g1 = o.f1;
    }
    if (in.f1 - in.f0 > g1 - g0) {
      g0 = in.f0;
      g1 = in.f1;
      level = 0;
    }
  }
  g0 = std::max(g0, lo);
  g1 = std::min(g1, hi);
  if (g0 >= g1) g0 = g1 = lo;
  const Kernel k{&_outer, innerRow ? &_inner : nullptr, o.t0, o.t1, o.f0, o.f1, in.t0, in.t1, in.f0, in.f1};
  uint8_t* out = _alpha.data() - lo;
  // The pixels either side of the gap.
  if (_wide) {
    coverWide(k, out, lo, g0, g1, hi, y);
  } else {
    coverPortable(k, out, lo, g0, y);
    coverPortable(k, out, g1, hi, y);
  }
  x0 = lo;
  n = hi - lo;
  gap = g0 < g1 ? CoverageRaster::Gap{g0, g1, level} : CoverageRaster::Gap{lo, lo, 0};
  return true;
}

}  // namespace engine::gfx::detail
