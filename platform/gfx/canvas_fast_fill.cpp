// Fills that effects make by the hundred every frame (discs, sparks, soft
// radial glows, confetti, bursts) go through our own scanline filler and are
// composited straight into the layer's premultiplied rows; strokes, filters,
// other modes and shaped clips keep the general path.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/coverage_raster.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/detail/oval_cover.h"
#include "platform/gfx/detail/pixels.h"

namespace engine::gfx {

using namespace detail;

namespace {

// A plain radial gradient, evaluated per pixel centre as the general path's
// gradient does: straight colours interpolated between stops, then
// premultiplied and rounded.
struct RadialSource {
  // a in 0..255, colour in 0..1; inv is 1 over the span to the next stop
  // (0 where there is none).
  struct Stop { double t, a, r, g, b, inv; };
  Stop stops[8];
  int count = 0;
  Matrix toLocal;
  Offset centre;
  double invRadius = 0;

  bool init(const Shader& s, const Matrix& m) {
    if (s.kind != Shader::Kind::radial || s.tileX != TileMode::clamp || !(s.matrix == Matrix::identity()))
      return false;
    const size_t n = s.colors.size();
    if (n == 0 || n > 8 || !std::isfinite(s.p0.x + s.p0.y + s.radius) || !(s.radius > 1e-3)) return false;
    if (!m.invert(toLocal)) return false;
    const bool useStops = s.stops.size() == n;
    double prev = 0;
    for (size_t i = 0; i < n; ++i) {
      double t = useStops ? std::clamp(s.stops[i], 0.0, 1.0) : (n == 1 ? 0.0 : double(i) / double(n - 1));
      if (!std::isfinite(t)) t = 0;
      if (i > 0 && t < prev) return false;  // unsorted stops: the general path orders them
      prev = t;
      const Color c = s.colors[i];
      stops[i] = {t, double(c.alpha()), c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, 0};
      if (i > 0 && t > stops[i - 1].t) stops[i - 1].inv = 1 / (t - stops[i - 1].t);
    }
    count = int(n);
    centre = s.p0;
    invRadius = 1 / s.radius;
    return true;
  }

  // The last stop's colour is clear: every pixel at or past it is left as
  // it was, by either mode.
  bool clearTail() const { return stops[count - 1].a == 0; }

  // The gradient's position of pixel (x, y): the distance from the centre,
  // squared to a root (a pixel's shade does not hang on the last bit that
  // hypot's care keeps), in radii.
  double place(int x, int y) const {
    const Offset q = toLocal.apply({x + 0.5, y + 0.5});
    const double dx = q.x - centre.x, dy = q.y - centre.y;
    return std::sqrt(dx * dx + dy * dy) * invRadius;
  }

  __attribute__((always_inline)) uint32_t colourAt(double t) const {
    const Stop* lo = &stops[0];
    const Stop* hi = lo;
    if (t >= stops[count - 1].t) {
      lo = hi = &stops[count - 1];
    } else if (t > stops[0].t) {
      int i = 1;
      while (t >= stops[i].t) ++i;
      lo = &stops[i - 1];
      hi = &stops[i];
    }
    const double f = (t - lo->t) * lo->inv;
    const double a = lo->a + (hi->a - lo->a) * f;
    auto ch = [&](double l, double h) { return uint32_t(a * (l + (h - l) * f) + 0.5); };
    return pack(uint32_t(a + 0.5), ch(lo->r, hi->r), ch(lo->g, hi->g), ch(lo->b, hi->b));
  }
};

// Source `s` (premultiplied) through coverage `k` added to `d`.
inline uint32_t coverPlus(uint32_t s, uint32_t k, uint32_t d) { return plusPixel(scalePixel(s, k), d); }

// The span loops below do per 16-bit lane what srcOverPixel of the source
// scaled by its coverage (scalePixel), and coverPlus, do per channel, with
// the same rounding (mul255x8), four pixels a step: the pixels are the
// scalar ones exactly.
// Four coverage bytes as two registers of 16-bit lanes, each byte repeated
// over its pixel's four channels.
inline void spreadCoverage(uint32_t k4, __m128i& lo, __m128i& hi) {
  __m128i k = _mm_cvtsi32_si128(int(k4));
  k = _mm_unpacklo_epi8(k, k);
  k = _mm_unpacklo_epi16(k, k);
  lo = _mm_unpacklo_epi8(k, _mm_setzero_si128());
  hi = _mm_unpackhi_epi8(k, _mm_setzero_si128());
}
// The alpha lane of each pixel over all four of its lanes.
inline __m128i alphaLanes(__m128i p) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, 0xFF), 0xFF); }

// Calls quad(at, k4) for every four pixels of the row with some coverage
// (k4 their four coverage bytes). The last one to three pixels go through
// it too, copied out with no coverage after them: the short rows of small
// shapes would spend more one pixel at a time.
template <class Quad>
inline void coveredQuads(uint32_t* row, const uint8_t* cov, int n, Quad&& quad) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t k4;
    std::memcpy(&k4, cov + i, 4);
    if (k4 != 0) quad(reinterpret_cast<__m128i*>(row + i), k4);
  }
  if (i == n) return;
  const size_t rest = size_t(n - i);
  uint32_t k4 = 0;
  std::memcpy(&k4, cov + i, rest);
  if (k4 == 0) return;
  alignas(16) uint32_t px[4] = {0, 0, 0, 0};
  std::memcpy(px, row + i, rest * 4);
  quad(reinterpret_cast<__m128i*>(px), k4);
  std::memcpy(row + i, px, rest * 4);
}

// A solid premultiplied colour over a row through coverage.
void overSolidSpan(uint32_t* row, const uint8_t* cov, int n, uint32_t solid) {
  const __m128i zero = _mm_setzero_si128(), k255 = _mm_set1_epi16(255);
  const __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(solid)), zero);
  const __m128i sFull = _mm_set1_epi32(int(solid));
  const __m128i iaFull = _mm_sub_epi16(k255, alphaLanes(s16));
  const bool opaque = chA(solid) == 255;
  coveredQuads(
      row, cov, n,
      [&](__m128i* at, uint32_t k4) {
        if (k4 == 0xFFFFFFFFu && opaque) {
          _mm_storeu_si128(at, sFull);
          return;
        }
        const __m128i d = _mm_loadu_si128(at);
        __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
        if (k4 == 0xFFFFFFFFu) {
          dlo = _mm_add_epi16(s16, mul255x8(dlo, iaFull));
          dhi = _mm_add_epi16(s16, mul255x8(dhi, iaFull));
        } else {
          __m128i klo, khi;
          spreadCoverage(k4, klo, khi);
          const __m128i slo = mul255x8(s16, klo), shi = mul255x8(s16, khi);
          dlo = _mm_add_epi16(slo, mul255x8(dlo, _mm_sub_epi16(k255, alphaLanes(slo))));
          dhi = _mm_add_epi16(shi, mul255x8(dhi, _mm_sub_epi16(k255, alphaLanes(shi))));
        }
        _mm_storeu_si128(at, _mm_packus_epi16(dlo, dhi));
      });
}

// The same, eight pixels a step, where the processor has the wide
// registers; the last few are taken as eight with the rest masked off, so
// short spans (a shape's edges) need no pixel-by-pixel tail. Unpacking
// works within 128-bit halves, so the coverage is spread in the same order.
// A row is taken whole: its pixels before the gap and after it through
// their coverage, the gap's as one colour (see solidRun), with the
// constants set up once.
__attribute__((target("avx2"))) void overSolidRowWide(uint32_t* row, const uint8_t* cov, int n, int g0, int g1,
                                                      uint32_t level, uint32_t solid) {
  const __m256i zero = _mm256_setzero_si256(), k255 = _mm256_set1_epi16(255);
  const __m256i sFull = _mm256_set1_epi32(int(solid));
  const __m256i s16 = _mm256_unpacklo_epi8(sFull, zero);
  const __m256i iaFull = _mm256_sub_epi16(k255, alphaLanesWide(s16));
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const bool opaque = chA(solid) == 255;
  // Pixels [from, to) through their coverage.
#define FAST_FILL_SPAN(from, to)                                                                                      \
  for (int i = (from), end = (to); i < end; i += 8) {                                                                \
    const int left = end - i;                                                                                        \
    uint64_t k8 = 0;                                                                                                 \
    if (left >= 8) std::memcpy(&k8, cov + i, 8);                                                                     \
    else                                                                                                             \
      for (int j = 0; j < left; ++j) k8 |= uint64_t(cov[i + j]) << (8 * j);                                         \
    if (k8 == 0) continue;                                                                                           \
    __m256i* at = reinterpret_cast<__m256i*>(row + i);                                                               \
    if (k8 == ~uint64_t(0) && opaque) {                                                                              \
      _mm256_storeu_si256(at, sFull);                                                                                \
      continue;                                                                                                      \
    }                                                                                                                \
    const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), lanes);                                         \
    const __m256i d =                                                                                                \
        left >= 8 ? _mm256_loadu_si256(at) : _mm256_maskload_epi32(reinterpret_cast<const int*>(at), mask);         \
    __m256i dlo = _mm256_unpacklo_epi8(d, zero), dhi = _mm256_unpackhi_epi8(d, zero);                                \
    if (k8 == ~uint64_t(0)) {                                                                                        \
      dlo = _mm256_add_epi16(s16, mul255x16(dlo, iaFull));                                                       \
      dhi = _mm256_add_epi16(s16, mul255x16(dhi, iaFull));                                                       \
    } else {                                                                                                         \
      /* Each coverage byte over its pixel's four channels: pixels 0-3 in the low half, 4-7 in the high. */          \
      __m128i k = _mm_cvtsi64_si128(int64_t(k8));                                                                    \
      k = _mm_unpacklo_epi8(k, k);                                                                                   \
      const __m256i kk = _mm256_set_m128i(_mm_unpackhi_epi16(k, k), _mm_unpacklo_epi16(k, k));                       \
      const __m256i klo = _mm256_unpacklo_epi8(kk, zero), khi = _mm256_unpackhi_epi8(kk, zero);                      \
      const __m256i slo = mul255x16(s16, klo), shi = mul255x16(s16, khi);                                    \
      dlo = _mm256_add_epi16(slo, mul255x16(dlo, _mm256_sub_epi16(k255, alphaLanesWide(slo))));                 \
      dhi = _mm256_add_epi16(shi, mul255x16(dhi, _mm256_sub_epi16(k255, alphaLanesWide(shi))));                 \
    }                                                                                                                \
    const __m256i out = _mm256_packus_epi16(dlo, dhi);                                                               \
    if (left >= 8) _mm256_storeu_si256(at, out);                                                                     \
    else _mm256_maskstore_epi32(reinterpret_cast<int*>(at), mask, out);                                              \
  }
  if (g0 >= g1) {
    FAST_FILL_SPAN(0, n)
    return;
  }
  FAST_FILL_SPAN(0, g0)
  const uint32_t s = scalePixel(solid, level);
  if (chA(s) == 255) {
    std::fill_n(row + g0, g1 - g0, s);
  } else if (s != 0) {
    const __m256i c8 = _mm256_set1_epi32(int(s));
    const __m256i c16 = _mm256_unpacklo_epi8(c8, zero);
    const __m256i ia = _mm256_sub_epi16(k255, alphaLanesWide(c16));
    // Eight at a step, the last few masked as in the span loop.
    for (int i = g0; i < g1; i += 8) {
      const int left = g1 - i;
      const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), lanes);
      __m256i* at = reinterpret_cast<__m256i*>(row + i);
      const __m256i d =
          left >= 8 ? _mm256_loadu_si256(at) : _mm256_maskload_epi32(reinterpret_cast<const int*>(at), mask);
      const __m256i lo = _mm256_add_epi16(c16, mul255x16(_mm256_unpacklo_epi8(d, zero), ia));
      const __m256i hi = _mm256_add_epi16(c16, mul255x16(_mm256_unpackhi_epi8(d, zero), ia));
      const __m256i out = _mm256_packus_epi16(lo, hi);
      if (left >= 8) _mm256_storeu_si256(at, out);
      else _mm256_maskstore_epi32(reinterpret_cast<int*>(at), mask, out);
    }
  }
  FAST_FILL_SPAN(g1, n)
#undef FAST_FILL_SPAN
}

// A solid premultiplied colour added to a row through coverage (saturating).
void plusSolidSpan(uint32_t* row, const uint8_t* cov, int n, uint32_t solid) {
  const __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(solid)), _mm_setzero_si128());
  const __m128i sFull = _mm_set1_epi32(int(solid));
  coveredQuads(
      row, cov, n,
      [&](__m128i* at, uint32_t k4) {
        __m128i s = sFull;
        if (k4 != 0xFFFFFFFFu) {
          __m128i klo, khi;
          spreadCoverage(k4, klo, khi);
          s = _mm_packus_epi16(mul255x8(s16, klo), mul255x8(s16, khi));
        }
        _mm_storeu_si128(at, _mm_adds_epu8(s, _mm_loadu_si128(at)));
      });
}

// A solid premultiplied colour over (or added to) `n` pixels that all take
// coverage `k`: the pixels the span loops above make of it.
void solidRun(uint32_t* row, int n, uint32_t solid, uint32_t k, bool plus) {
  if (k == 0 || n <= 0) return;
  const uint32_t s = scalePixel(solid, k);
  if (plus) {
    const __m128i s4 = _mm_set1_epi32(int(s));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
      __m128i* at = reinterpret_cast<__m128i*>(row + i);
      _mm_storeu_si128(at, _mm_adds_epu8(s4, _mm_loadu_si128(at)));
    }
    for (; i < n; ++i) row[i] = plusPixel(s, row[i]);
    return;
  }
  if (chA(s) == 255) {
    std::fill_n(row, n, s);
    return;
  }
  if (s == 0) return;
  const __m128i zero = _mm_setzero_si128();
  const __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(s)), zero);
  const __m128i ia = _mm_set1_epi16(short(255 - chA(s)));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(row + i);
    const __m128i d = _mm_loadu_si128(at);
    const __m128i lo = _mm_add_epi16(s16, mul255x8(_mm_unpacklo_epi8(d, zero), ia));
    const __m128i hi = _mm_add_epi16(s16, mul255x8(_mm_unpackhi_epi8(d, zero), ia));
    _mm_storeu_si128(at, _mm_packus_epi16(lo, hi));
  }
  for (; i < n; ++i) row[i] = srcOverPixel(s, row[i]);
}

CoverageRaster& scratchRaster() {
  static thread_local CoverageRaster r;
  return r;
}

// A row of shaded sources, kept with its room between fills.
uint32_t* shadedRow(int n) {
  static thread_local std::vector<uint32_t> row;
  if (row.size() < size_t(n)) row.resize(size_t(n));
  return row.data();
}

OvalCover& scratchOvals() {
  static thread_local OvalCover o;
  return o;
}

Path& scratchOutline() {
  static thread_local Path p;
  return p;
}

constexpr double kHalfTurn = std::numbers::pi;  // radians

// The outline, in local units, of a stroke of a closed oval `r`, `h` each
// side: the oval grown by h, and shrunk by h wound the other way. An oval's true
// offset is no oval; it is taken only where the two lie within a few
// hundredths of a device pixel (a local unit at most `scale` device pixels
// long, at least `minScale`).
bool ovalStrokeOutline(const Rect& r, double h, double scale, double minScale, Path& out) {
  const Offset c = r.center();
  const double rx = r.width() / 2, ry = r.height() / 2;
  if (!(rx > 0) || !(ry > 0) || !std::isfinite(rx + ry + c.x + c.y)) return false;
  // The general stroker draws small circles as the few corners it flattens
  // them to, a tenth of a pixel and more off the true ring.
  // Past a few dozen pixels across, its flattening and ours part by more
  // than the area cover's tolerance.
  if (!(std::min(rx, ry) * minScale >= 4) || !((std::max(rx, ry) + h) * scale <= 40)) return false;
  // A circle narrower than its stroke the general stroker winds into a
  // ring about its centre, not a disc: it is the general path's.
  if (!(std::min(rx, ry) > h)) return false;
  if (rx != ry) {
    // First-order distance from points of the true offsets to the ovals
    // that stand in for them, over a quarter (the rest mirror it).
    for (int side = -1; side <= 1; side += 2) {
      const double ax = rx + side * h, ay = ry + side * h;
      for (int i = 1; i < 16; ++i) {
        const double t = kHalfTurn / 2 * i / 16, cs = std::cos(t), sn = std::sin(t);
        double nx = ry * cs, ny = rx * sn;
        const double len = std::hypot(nx, ny);
        nx /= len;
        ny /= len;
        const double x = rx * cs + side * h * nx, y = ry * sn + side * h * ny;
        const double f = x * x / (ax * ax) + y * y / (ay * ay) - 1;
        const double g = 2 * std::hypot(x / (ax * ax), y / (ay * ay));
        if (!(std::abs(f) / g * scale < 0.03)) return false;
      }
    }
  }
  out.addOval(Rect::fromCenter(c, 2 * (rx + h), 2 * (ry + h)));
  out.arcTo(Rect::fromCenter(c, 2 * (rx - h), 2 * (ry - h)), 0, -2 * kHalfTurn, true);
  out.close();
  return true;
}

// The outline, in local units, of a stroke of `path`, `h` each side, when
// it is one convex contour or a convex ring: a straight segment with round
// or square ends, or a closed convex polygon with miter joins that all keep
// within the limit, or bevel joins, whose inner offset keeps every edge.
// False for any other, and for butt segments, which addStroke takes.
bool convexStrokeOutline(const Path& path, const Paint& p, double h, Path& out) {
  const auto& verbs = path.verbs();
  const auto& pts = path.points();
  if (verbs.size() == 2 && verbs[0] == Path::Verb::move && verbs[1] == Path::Verb::line) {
    if (p.strokeCap == StrokeCap::butt) return false;
    const Offset a = pts[0], b = pts[1];
    double ux = b.x - a.x, uy = b.y - a.y;
    const double len = std::hypot(ux, uy);
    if (!(len > 0) || !std::isfinite(len)) return false;
    ux /= len;
    uy /= len;
    const double nx = -uy * h, ny = ux * h;
    if (p.strokeCap == StrokeCap::square) {
      const double ex = ux * h, ey = uy * h;
      out.moveTo(a.x - ex + nx, a.y - ey + ny);
      out.lineTo(b.x + ex + nx, b.y + ey + ny);
      out.lineTo(b.x + ex - nx, b.y + ey - ny);
      out.lineTo(a.x - ex - nx, a.y - ey - ny);
      out.close();
      return true;
    }
    // A stadium: both sides joined by half circles about the ends.
    const double an = std::atan2(ny, nx);
    out.moveTo(a.x + nx, a.y + ny);
    out.lineTo(b.x + nx, b.y + ny);
    out.arcTo(Rect::fromCircle(b, h), an, -kHalfTurn, false);
    out.lineTo(a.x - nx, a.y - ny);
    out.arcTo(Rect::fromCircle(a, h), an + kHalfTurn, -kHalfTurn, false);
    out.close();
    return true;
  }
  if (p.strokeJoin == StrokeJoin::round || verbs.size() < 4 || verbs.size() > 65) return false;
  if (verbs[0] != Path::Verb::move || verbs.back() != Path::Verb::close) return false;
  Offset v[64];
  int n = 0;
  for (size_t i = 0; i + 1 < verbs.size(); ++i) {
    if (i > 0 && verbs[i] != Path::Verb::line) return false;
    const Offset q = pts[i];
    if (!std::isfinite(q.x + q.y)) return false;
    if (n > 0 && q.x == v[n - 1].x && q.y == v[n - 1].y) continue;
    v[n++] = q;
  }
  if (n > 1 && v[n - 1].x == v[0].x && v[n - 1].y == v[0].y) --n;
  if (n < 3) return false;
  // Unit normals pointing out of the polygon, each edge i from v[i].
  double area = 0;
  for (int i = 0; i < n; ++i) {
    const Offset a = v[i], b = v[(i + 1) % n];
    area += a.x * b.y - a.y * b.x;
  }
  if (!(std::abs(area) > 0)) return false;
  const double wind = area > 0 ? 1 : -1;
  Offset nrm[64];
  double turned = 0;
  for (int i = 0; i < n; ++i) {
    const Offset a = v[i], b = v[(i + 1) % n], c = v[(i + 2) % n];
    const double ex = b.x - a.x, ey = b.y - a.y, fx = c.x - b.x, fy = c.y - b.y;
    // Every corner turns strictly the polygon's way, once round in all.
    const double cross = (ex * fy - ey * fx) * wind;
    if (!(cross > 0)) return false;
    turned += std::atan2(cross, ex * fx + ey * fy);
    const double len = std::hypot(ex, ey);
    nrm[i] = {ey / len * wind, -ex / len * wind};
  }
  if (!(std::abs(turned - 2 * kHalfTurn) < 1e-6)) return false;
  const bool miter = p.strokeJoin == StrokeJoin::miter;
  const double limit2 = p.strokeMiterLimit * p.strokeMiterLimit;
  // The corner at v[i] joins edge i - 1 to edge i.
  Offset inner[64];
  for (int i = 0; i < n; ++i) {
    const Offset a = nrm[(i + n - 1) % n], b = nrm[i];
    const double dot = a.x * b.x + a.y * b.y;
    if (miter && !(2 <= limit2 * (1 + dot))) return false;  // the stroker would bevel it
    const double k = h / (1 + dot);
    const Offset q = v[i];
    if (miter) {
      const Offset o{q.x + (a.x + b.x) * k, q.y + (a.y + b.y) * k};
      if (i == 0) out.moveTo(o.x, o.y);
      else out.lineTo(o.x, o.y);
    } else {
      if (i == 0) out.moveTo(q.x + a.x * h, q.y + a.y * h);
      else out.lineTo(q.x + a.x * h, q.y + a.y * h);
      out.lineTo(q.x + b.x * h, q.y + b.y * h);
    }
    inner[i] = {q.x - (a.x + b.x) * k, q.y - (a.y + b.y) * k};
  }
  out.close();
  // The inner side keeps every edge, the way it ran and some length long:
  // otherwise the stroke closes over part of the inside and the ring is not
  // these two polygons.
  for (int i = 0; i < n; ++i) {
    const Offset a = inner[i], b = inner[(i + 1) % n];
    const double ex = v[(i + 1) % n].x - v[i].x, ey = v[(i + 1) % n].y - v[i].y;
    const double along = ((b.x - a.x) * ex + (b.y - a.y) * ey) / std::hypot(ex, ey);
    if (!(along > 1e-3 * h)) return false;
  }
  out.moveTo(inner[n - 1].x, inner[n - 1].y);
  for (int i = n - 2; i >= 0; --i) out.lineTo(inner[i].x, inner[i].y);
  out.close();
  return true;
}

}  // namespace

bool& detail::fastFillsEnabled() {
  static thread_local bool on = true;
  return on;
}

long& detail::fastFillsTaken() {
  static thread_local long n = 0;
  return n;
}

long& detail::areaFillsTaken() {
  static thread_local long n = 0;
  return n;
}

long& detail::ovalFillsTaken() {
  static thread_local long n = 0;
  return n;
}

bool Canvas::Impl::fastFill(const Path& path, const Paint& p) { return fastCover(path, p, false); }

bool Canvas::Impl::fastFillOval(const Path& path, const Rect& oval, const Paint& p) {
  return fastCover(path, p, false, &oval);
}

bool Canvas::Impl::fastStroke(const Path& path, const Paint& p) { return fastCover(path, p, true); }

bool Canvas::Impl::fastStrokeOval(const Rect& oval, const Paint& p) {
  static thread_local Path none;
  return fastCover(none, p, true, &oval);
}

bool Canvas::Impl::fastCover(const Path& path, const Paint& p, bool stroke, const Rect* oval) {
  if (recording || layers.empty() || !fastFillsEnabled()) return false;
  if (!p.antiAlias || p.imageFilter || p.maskFilter || (p.colorFilter && !p.colorFilter->isIdentity())) return false;
  const bool plus = p.blendMode == BlendMode::plus;
  if (p.blendMode != BlendMode::srcOver && !plus) return false;
  if (!(st().clipSimple || st().region)) return false;
  const Matrix& m = st().m;
  if (!std::isfinite(m.a + m.b + m.c + m.d + m.e + m.f) || !(std::abs(m.determinant()) > 1e-12)) return false;
  RadialSource radial;
  if (p.shader && !radial.init(*p.shader, m)) return false;
  if (layers.back().skip || st().clip.empty()) return true;
  CoverageRaster& raster = scratchRaster();
  raster.reset();
  // Ovals on the device axes, and rings of two, are covered from their
  // equation: no polygon, no proof.
  OvalCover& ovals = scratchOvals();
  bool analytic = false;
  const bool evenOdd = !stroke && path.fillType == PathFillType::evenOdd;
  bool exactStroke = false;
  if (stroke) {
    // Dashes, hairlines and outlines that are no convex shape or ring are
    // the general path's.
    const double half = p.strokeWidth / 2;
    if (!p.dashes.empty() || !(half > 0) || !std::isfinite(half)) return false;
    Path& outline = scratchOutline();
    outline.reset();
    // The transform's largest and smallest stretch.
    const double sum2 = m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d, det = m.determinant();
    const double spread = std::sqrt(std::max(0.0, sum2 * sum2 - 4 * det * det));
    const double scale = std::sqrt((sum2 + spread) / 2), minScale = std::sqrt(std::max(0.0, (sum2 - spread) / 2));
    if (oval ? ovalStrokeOutline(*oval, half, scale, minScale, outline) : convexStrokeOutline(path, p, half, outline)) {
      // Covered by area only: the outline's own corners are not the
      // stroker's, so the sub-row filler would gain nothing on it.
      // An oval's two sides are convex curves a stroke's width apart, less
      // the few hundredths the outline may stray: once that gap is well
      // past what flattening (a tenth of a pixel) and the grid take off, the
      // inner side lies inside the outer and the ring needs no proof, whose
      // vertex-by-edge test costs more than covering it.
      const bool sureRing = oval && half * minScale >= 0.25;
      if (oval && ovals.set(outline, m, false)) analytic = true;
      else if (!raster.addPath(outline, m, true) || !(sureRing || raster.exactShape())) return false;
      exactStroke = true;
    } else if (oval || p.strokeCap != StrokeCap::butt || !raster.addStroke(path, m, half)) {
      return false;
    }
  } else if (ovals.set(path, m, evenOdd)) {
    analytic = true;
  } else if (!raster.addPath(path, m, true)) {
    return false;
  }
  // Convex shapes and rings are covered by area, the rest by sub-rows. A
  // filled oval a few pixels across needs no proof: its flattened curves
  // are convex, and rounding its points to the grid keeps each side's run
  // down monotone (rounding keeps order), which is all the area cover asks
  // of one contour. (Only in ovals a grid step or so across could the
  // rounded control points bend a curve back; those take the proof.)
  DevRect box = analytic ? ovals.bounds() : raster.bounds();
  const bool sureOval = !stroke && oval && box.width() >= 4 && box.height() >= 4;
  const bool exact = analytic || (stroke ? exactStroke : sureOval || raster.exactShape());
  // Rectangles on the axes are covered exactly by the general path: filled
  // ones (a spark's cross bars, off whole pixels) are covered by area here
  // too; outlines and other shapes of such edges, which sub-rows would
  // cover, stay with it.
  if (!analytic && !raster.curved() && raster.rectilinear() && (stroke || !exact)) return false;
  // The sub-rows want the general path's own flattening: their curves are
  // flattened again by halving.
  if (!analytic && !exact && raster.curved()) {
    raster.reset();
    if (!raster.addPath(path, m)) return false;
    box = raster.bounds();
  }
  const DevRect shape = box;
  // The filler sums rows over the shape's own width: a shape far wider than
  // any view is the general path's.
  if (shape.width() > 16384) return false;
  ++fastFillsTaken();
  areaFillsTaken() += exact;
  ovalFillsTaken() += analytic;
  const DevRect area = shape.intersect(st().clip).intersect(top().rect);
  if (area.empty()) return true;
  // A shader's paint opacity scales its coverage; a colour carries its own.
  const uint32_t opacity = p.shader ? uint32_t(p.color.alpha()) : 255;
  const uint32_t solid = cairoPremultiplied(p.color);
  if (!p.shader && solid == 0 && !plus) return true;
  // One pointer of captures keeps the callable in std::function's own
  // storage: a fill allocates nothing.
  struct Fill {
    CoverageRaster* raster;
    OvalCover* ovals;
    const RadialSource* radial;
    bool shader, plus, evenOdd, exact, wide;
    uint32_t opacity, solid;
  } fill{&raster, analytic ? &ovals : nullptr, &radial, p.shader != nullptr, plus, evenOdd, exact, hasWideRegisters(),
         opacity, solid};
  const Fill* f = &fill;
  withPixels(area, [f](const PixelView& v, const DevRect& r) {
    auto row = [&v, f](int y, int x0, const uint8_t* cov, int n, const CoverageRaster::Gap& gap) {
      const bool plus = f->plus;
      const uint32_t solid = f->solid, opacity = f->opacity;
      uint32_t* row = v.row(y, x0);
      const int g0 = gap.x0 - x0, g1 = gap.x1 - x0;
      if (f->shader) {
        const RadialSource& g = *f->radial;
        const bool clearTail = g.clearTail();
        const double tailAt = g.stops[g.count - 1].t;
        if (plus) {
          for (int i = 0; i < n; ++i) {
            uint32_t k = i >= g0 && i < g1 ? gap.level : cov[i];
            if (k == 0) continue;
            const double t = g.place(x0 + i, y);
            // A clear source adds nothing.
            if (clearTail && t >= tailAt) continue;
            if (opacity != 255) k = mul255(k, opacity);
            row[i] = coverPlus(g.colourAt(t), k, row[i]);
          }
          return;
        }
        // The row's sources through their coverage first, then laid over
        // four pixels a step with srcOverPixel's rounding.
        uint32_t* src = shadedRow(n);
        for (int i = 0; i < n; ++i) {
          uint32_t k = i >= g0 && i < g1 ? gap.level : cov[i];
          src[i] = 0;
          if (k == 0) continue;
          const double t = g.place(x0 + i, y);
          if (clearTail && t >= tailAt) continue;
          if (opacity != 255) k = mul255(k, opacity);
          src[i] = scalePixel(g.colourAt(t), k);
        }
        overRow<true>(
            row, n, [src](int x) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)); },
            [](__m128i p) { return p; }, [src](int x) { return src[x]; });
        return;
      }
      if (!plus && f->wide) {
        overSolidRowWide(row, cov, n, g0, g1, gap.level, solid);
        return;
      }
      // The pixels either side of the gap through their coverage, the gap's
      // with one colour.
      auto span = [&](int from, int to) {
        if (from >= to) return;
        if (plus) plusSolidSpan(row + from, cov + from, to - from, solid);
        else overSolidSpan(row + from, cov + from, to - from, solid);
      };
      if (g0 >= g1) {
        span(0, n);
        return;
      }
      span(0, g0);
      solidRun(row + g0, g1 - g0, solid, gap.level, plus);
      span(g1, n);
    };
    if (f->ovals) f->ovals->render(r, row);
    else if (f->exact) f->raster->renderExact(r, row);
    else f->raster->render(r, f->evenOdd, row);
  });
  return true;
}

namespace {

// Past half a pixel's diagonal from an edge a pixel's centre lies wholly in
// or out: its cover of the half-plane there is 0 or 1.
constexpr double kEdgeReach = 0.7072;

// The pixels of a device row whose centres lie within reach of a circle:
// those any of it covers [t0, t1), and those it covers whole [f0, f1)
// (none: f0 = f1).
struct EdgeRow {
  int t0 = 0, t1 = 0, f0 = 0, f1 = 0;
};

// Bands about one centre, in device pixels, for the pixels of a row near
// their edges: every edge's coverage of each pixel, then the bands laid
// over each other, then the result over the pixel.
struct BandPass {
  static constexpr int kMaxBands = 8, kMaxEdges = 16;
  int edges = 0;
  float radius[kMaxEdges] = {};  // ascending
  int bands = 0;
  int outerEdge[kMaxBands] = {}, innerEdge[kMaxBands] = {};  // a disc's inner: -1
  float colour[kMaxBands][4] = {};  // premultiplied a, r, g, b, 0..255
  double cx = 0, cy = 0;
  // Each edge's reach of partial coverage, squared: out and in (in -1
  // where the edge is too small to cover a pixel whole).
  alignas(32) float out2[kMaxEdges] = {}, in2[kMaxEdges] = {};
  void setReach() {
    for (int k = 0; k < kMaxEdges; ++k) {
      const double ro = k < edges ? radius[k] + kEdgeReach : 0, ri = k < edges ? radius[k] - kEdgeReach : 0;
      out2[k] = float(ro * ro);
      in2[k] = ri > 0 ? float(ri * ri) : -1.f;
    }
  }
};

// Every edge's half widths at a row (dy2 the row centre's squared offset):
// out of reach, and of whole cover (0 where none).
__attribute__((target("avx2"))) void edgeWidthsWide(const BandPass& p, float dy2, float* wo, float* wi) {
  const __m256 d = _mm256_set1_ps(dy2), zero = _mm256_setzero_ps();
  for (int k = 0; k < p.edges; k += 8) {
    _mm256_storeu_ps(wo + k, _mm256_sqrt_ps(_mm256_max_ps(_mm256_sub_ps(_mm256_load_ps(p.out2 + k), d), zero)));
    _mm256_storeu_ps(wi + k, _mm256_sqrt_ps(_mm256_max_ps(_mm256_sub_ps(_mm256_load_ps(p.in2 + k), d), zero)));
  }
}

// The runs of device row y of the edges it meets (rows[k] from the
// returned k up; the edge count where it meets none). Rows meet the outer
// edges first: concentric.
int edgeRows(const BandPass& p, int y, EdgeRow* rows, bool wide) {
  auto floorX = [](double v) { return int(v + 65536.0) - 65536; };
  const double dy = y + 0.5 - p.cy;
  const float dy2 = float(dy * dy);
  alignas(32) float wo[BandPass::kMaxEdges], wi[BandPass::kMaxEdges];
  if (wide) {
    edgeWidthsWide(p, dy2, wo, wi);
  } else {
    for (int k = 0; k < p.edges; ++k) {
      wo[k] = std::sqrt(std::max(p.out2[k] - dy2, 0.f));
      wi[k] = std::sqrt(std::max(p.in2[k] - dy2, 0.f));
    }
  }
  int k = p.edges - 1;
  for (; k >= 0; --k) {
    if (!(p.out2[k] > dy2)) break;
    EdgeRow& row = rows[k];
    row.t0 = floorX(p.cx - wo[k] - 0.5) + 1;
    row.t1 = -floorX(-(p.cx + wo[k] - 0.5));
    if (!(row.t0 < row.t1)) break;
    row.f0 = row.f1 = row.t0;
    if (p.in2[k] > dy2) {
      const int f0 = -floorX(-(p.cx - wi[k] - 0.5)), f1 = floorX(p.cx + wi[k] - 0.5) + 1;
      if (f0 < f1) row.f0 = f0, row.f1 = f1;
    }
  }
  return k + 1;
}

// A listed pixel's distance from the centre, and the normal of the edges
// about it there (any, at the centre itself): each edge covers it as the
// half-plane at its distance (halfPlaneCover).
struct EdgePoint {
  float d, nx, ny;
};
inline EdgePoint edgePoint(const BandPass& p, int x, float dy) {
  const float dx = float(x + 0.5 - p.cx);
  const float d = std::sqrt(dx * dx + dy * dy);
  return d > 0 ? EdgePoint{d, dx / d, dy / d} : EdgePoint{0, 1, 0};
}

// Pixels xs[0 .. n) of row y (px[x] is pixel x).
void bandPixelsPortable(const BandPass& p, uint32_t* px, int y, const int* xs, int n) {
  const float dy = float(y + 0.5 - p.cy);
  for (int q = 0; q < n; ++q) {
    const int x = xs[q];
    const EdgePoint e = edgePoint(p, x, dy);
    float cov[BandPass::kMaxEdges];
    for (int k = 0; k < p.edges; ++k) cov[k] = halfPlaneCover(e.d - p.radius[k], e.nx, e.ny);
    float acc[4] = {0, 0, 0, 0};
    for (int i = 0; i < p.bands; ++i) {
      const float c = cov[p.outerEdge[i]] - (p.innerEdge[i] >= 0 ? cov[p.innerEdge[i]] : 0.f);
      if (!(c > 0)) continue;
      const float keep = 1 - p.colour[i][0] * (1.f / 255) * c;
      for (int ch = 0; ch < 4; ++ch) acc[ch] = p.colour[i][ch] * c + acc[ch] * keep;
    }
    if (!(acc[0] > 0)) continue;
    const uint32_t dst = px[x];
    const float keep = 1 - acc[0] * (1.f / 255);
    uint32_t out = 0;
    for (int ch = 0; ch < 4; ++ch) {
      const int shift = 24 - 8 * ch;
      const float v = acc[ch] + float((dst >> shift) & 255) * keep;
      out |= uint32_t(std::min(int(v + 0.5f), 255)) << shift;
    }
    px[x] = out;
  }
}

// Eight listed pixels' distances from the centre and the terms of their
// cover of an edge there (halfPlaneCover's, taken once for all the edges),
// a lane each. Reciprocals are the
// processor's estimates (a few parts in ten thousand, a tenth of a level
// at most), where divisions cost the most.
struct WideEdgeTerms {
  __m256 d, B, hb, A, iA, t0;
};
__attribute__((target("avx2"), always_inline)) inline WideEdgeTerms wideEdgeTerms(__m256i xv, __m256 shiftX,
                                                                                  __m256 dy, __m256 dy2) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.f), sign = _mm256_set1_ps(-0.f);
  const __m256 dx = _mm256_add_ps(_mm256_cvtepi32_ps(xv), shiftX);
  const __m256 d2 = _mm256_max_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), dy2), _mm256_set1_ps(1e-30f));
  const __m256 id = _mm256_rsqrt_ps(d2);
  __m256 nx = _mm256_mul_ps(_mm256_andnot_ps(sign, dx), id), ny = _mm256_mul_ps(_mm256_andnot_ps(sign, dy), id);
  const __m256 centre = _mm256_cmp_ps(d2, _mm256_set1_ps(1e-20f), _CMP_LE_OQ);
  nx = _mm256_blendv_ps(nx, one, centre);
  ny = _mm256_blendv_ps(ny, zero, centre);
  WideEdgeTerms t;
  t.d = _mm256_mul_ps(d2, id);
  t.A = _mm256_max_ps(nx, ny);
  t.B = _mm256_max_ps(_mm256_min_ps(nx, ny), _mm256_set1_ps(1e-6f));
  t.hb = _mm256_mul_ps(_mm256_set1_ps(0.5f), _mm256_rcp_ps(t.B));
  t.iA = _mm256_rcp_ps(t.A);
  t.t0 = _mm256_mul_ps(_mm256_set1_ps(0.5f), _mm256_add_ps(t.A, t.B));
  return t;
}
__attribute__((target("avx2"), always_inline)) inline __m256 wideRamp(__m256 v, __m256 b, __m256 hb) {
  const __m256 c = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), b);
  return _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(c, c), hb), _mm256_max_ps(_mm256_sub_ps(v, b), _mm256_setzero_ps()));
}
// The cover of the edge of `radius`, a lane each.
__attribute__((target("avx2"), always_inline)) inline __m256 wideEdgeCover(const WideEdgeTerms& t, __m256 radius) {
  const __m256 v = _mm256_sub_ps(t.t0, _mm256_sub_ps(t.d, radius));
  const __m256 g = _mm256_sub_ps(wideRamp(v, t.B, t.hb), wideRamp(_mm256_sub_ps(v, t.A), t.B, t.hb));
  return _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(g, t.iA), _mm256_setzero_ps()), _mm256_set1_ps(1.f));
}
// Eight listed values from v (`left` of them there), the spare lanes of a
// last step repeating the first: those lanes are never written.
__attribute__((target("avx2"), always_inline)) inline __m256i wideListed(const int* v, int left, __m256i mask) {
  const __m256i got = left >= 8 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v)) : _mm256_maskload_epi32(v, mask);
  return _mm256_blendv_epi8(_mm256_set1_epi32(v[0]), got, mask);
}

// The listed pixels themselves, and back: loaded one by one (gathers are
// slow on some processors), spare lanes repeating the last.
__attribute__((target("avx2"), always_inline)) inline __m256i wideListedPixels(const uint32_t* px, const int* xs,
                                                                               int left) {
  const int last = xs[std::min(left, 8) - 1];
  auto at = [&](int l) { return int(px[l < left ? xs[l] : last]); };
  return _mm256_setr_epi32(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
}
__attribute__((target("avx2"), always_inline)) inline void wideStoreListed(uint32_t* px, const int* xs, int left,
                                                                           __m256i v) {
  alignas(32) uint32_t o[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(o), v);
  const int m = std::min(left, 8);
  for (int l = 0; l < m; ++l) px[xs[l]] = o[l];
}

// The same, eight of the pixels a step: the pixels near edges lie in short
// runs a row, so a step takes them from any run.
__attribute__((target("avx2"))) void bandPixelsWide(const BandPass& p, uint32_t* px, int y, const int* xs, int n) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.f), half = _mm256_set1_ps(0.5f);
  const __m256 inv255 = _mm256_set1_ps(1.f / 255);
  const __m256 dy = _mm256_set1_ps(float(y + 0.5 - p.cy)), dy2 = _mm256_mul_ps(dy, dy);
  const __m256 shiftX = _mm256_set1_ps(float(0.5 - p.cx));
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), byte = _mm256_set1_epi32(255);
  for (int q = 0; q < n; q += 8) {
    const int left = n - q;
    const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), lanes);
    const __m256i xv = wideListed(xs + q, left, mask);
    const WideEdgeTerms t = wideEdgeTerms(xv, shiftX, dy, dy2);
    __m256 cov[BandPass::kMaxEdges];
    for (int k = 0; k < p.edges; ++k) cov[k] = wideEdgeCover(t, _mm256_set1_ps(p.radius[k]));
    __m256 acc[4] = {zero, zero, zero, zero};
    for (int i = 0; i < p.bands; ++i) {
      __m256 c = cov[p.outerEdge[i]];
      if (p.innerEdge[i] >= 0) c = _mm256_max_ps(_mm256_sub_ps(c, cov[p.innerEdge[i]]), zero);
      const __m256 keep = _mm256_sub_ps(one, _mm256_mul_ps(_mm256_set1_ps(p.colour[i][0] * (1.f / 255)), c));
      for (int ch = 0; ch < 4; ++ch)
        acc[ch] = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(p.colour[i][ch]), c), _mm256_mul_ps(acc[ch], keep));
    }
    const __m256i dst = wideListedPixels(px, xs + q, left);
    const __m256 keep = _mm256_sub_ps(one, _mm256_mul_ps(acc[0], inv255));
    __m256i out = _mm256_setzero_si256();
    for (int ch = 0; ch < 4; ++ch) {
      const int shift = 24 - 8 * ch;
      const __m256 dc = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(dst, shift), byte));
      const __m256 v = _mm256_add_ps(acc[ch], _mm256_mul_ps(dc, keep));
      const __m256i qv = _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_add_ps(v, half)), byte);
      out = _mm256_or_si256(out, _mm256_slli_epi32(qv, shift));
    }
    wideStoreListed(px, xs + q, left, out);
  }
}

// Pixels xs[0 .. n) of row y each near one edge only, es[] its index:
// between the zone inside that edge and the zone outside it (zone[e] and
// zone[e + 1]) by its coverage.
void edgePixelsPortable(const BandPass& p, const uint32_t* zone, uint32_t* px, int y, const int* xs, const int* es,
                        int n) {
  const float dy = float(y + 0.5 - p.cy);
  for (int q = 0; q < n; ++q) {
    const int x = xs[q], e = es[q];
    const EdgePoint at = edgePoint(p, x, dy);
    const float c = halfPlaneCover(at.d - p.radius[e], at.nx, at.ny);
    const uint32_t in = zone[e], out = zone[e + 1], dst = px[x];
    float src[4];
    for (int ch = 0; ch < 4; ++ch) {
      const int shift = 24 - 8 * ch;
      const float o = float((out >> shift) & 255);
      src[ch] = o + c * (float((in >> shift) & 255) - o);
    }
    const float keep = 1 - src[0] * (1.f / 255);
    uint32_t res = 0;
    for (int ch = 0; ch < 4; ++ch) {
      const int shift = 24 - 8 * ch;
      res |= uint32_t(std::min(int(src[ch] + float((dst >> shift) & 255) * keep + 0.5f), 255)) << shift;
    }
    px[x] = res;
  }
}

__attribute__((target("avx2"))) void edgePixelsWide(const BandPass& p, const uint32_t* zone, uint32_t* px, int y,
                                                    const int* xs, const int* es, int n) {
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256 dy = _mm256_set1_ps(float(y + 0.5 - p.cy)), dy2 = _mm256_mul_ps(dy, dy);
  const __m256 shiftX = _mm256_set1_ps(float(0.5 - p.cx));
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i oneI = _mm256_set1_epi32(1);
  for (int q = 0; q < n; q += 8) {
    const int left = n - q;
    const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), lanes);
    const __m256i xv = wideListed(xs + q, left, mask), ev = wideListed(es + q, left, mask);
    const WideEdgeTerms t = wideEdgeTerms(xv, shiftX, dy, dy2);
    // Lookups by edge: a permute of one register where the tables fit in
    // one (gathers are slow on some processors), else gathers.
    const bool small = p.edges < 8;
    const __m256 radius = small ? _mm256_permutevar8x32_ps(_mm256_loadu_ps(p.radius), ev)
                                : _mm256_i32gather_ps(p.radius, ev, 4);
    const __m256 c = wideEdgeCover(t, radius);
    const __m256i zones = small ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(zone)) : _mm256_setzero_si256();
    const __m256i in = small ? _mm256_permutevar8x32_epi32(zones, ev)
                             : _mm256_i32gather_epi32(reinterpret_cast<const int*>(zone), ev, 4);
    const __m256i out = small ? _mm256_permutevar8x32_epi32(zones, _mm256_add_epi32(ev, oneI))
                              : _mm256_i32gather_epi32(reinterpret_cast<const int*>(zone), _mm256_add_epi32(ev, oneI), 4);
    const __m256i dst = wideListedPixels(px, xs + q, left);
    // Between the two zones by the coverage level, then over the pixel,
    // in 16-bit lanes with the fills' rounding.
    const __m256i k32 = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(c, _mm256_set1_ps(255.f)), half));
    const __m256i spreadLo = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1, 0, -1, 0, -1, 0,
                                              -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1);
    const __m256i spreadHi = _mm256_setr_epi8(8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1, 8, -1, 8, -1,
                                              8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1);
    const __m256i z8 = _mm256_setzero_si256(), k255 = _mm256_set1_epi16(255);
    const __m256i klo = _mm256_shuffle_epi8(k32, spreadLo), khi = _mm256_shuffle_epi8(k32, spreadHi);
    const __m256i slo = _mm256_add_epi16(mul255x16(_mm256_unpacklo_epi8(in, z8), klo),
                                         mul255x16(_mm256_unpacklo_epi8(out, z8), _mm256_sub_epi16(k255, klo)));
    const __m256i shi = _mm256_add_epi16(mul255x16(_mm256_unpackhi_epi8(in, z8), khi),
                                         mul255x16(_mm256_unpackhi_epi8(out, z8), _mm256_sub_epi16(k255, khi)));
    const __m256i dlo = _mm256_add_epi16(slo, mul255x16(_mm256_unpacklo_epi8(dst, z8), _mm256_sub_epi16(k255, alphaLanesWide(slo))));
    const __m256i dhi = _mm256_add_epi16(shi, mul255x16(_mm256_unpackhi_epi8(dst, z8), _mm256_sub_epi16(k255, alphaLanesWide(shi))));
    wideStoreListed(px, xs + q, left, _mm256_packus_epi16(dlo, dhi));
  }
}

}  // namespace

bool Canvas::Impl::fastRadialBands(Offset centre, std::span<const Canvas::RadialBand> bands) {
  constexpr int kMaxBands = BandPass::kMaxBands, kMaxEdges = BandPass::kMaxEdges;
  if (recording || layers.empty() || !fastFillsEnabled() || bands.size() > size_t(kMaxBands)) return false;
  if (!(st().clipSimple || st().region)) return false;
  const Matrix& m = st().m;
  if (m.b != 0 || m.c != 0 || !(std::abs(m.a) == std::abs(m.d)) || !std::isfinite(m.a + m.d + m.e + m.f))
    return false;
  const double scale = std::abs(m.a);
  const Offset c = m.apply(centre);
  if (!(std::abs(c.x) < 32768) || !(std::abs(c.y) < 32768)) return false;
  // Each band's edges in device pixels, and every edge once, inside out.
  struct Band {
    double inner, outer;
    uint32_t solid;
  };
  Band bs[kMaxBands];
  int nb = 0;
  double edges[kMaxEdges];
  int ne = 0;
  auto addEdge = [&](double r) {
    for (int i = 0; i < ne; ++i)
      if (edges[i] == r) return;
    edges[ne++] = r;
  };
  for (const Canvas::RadialBand& b : bands) {
    if (!(b.outer > 0) || !(b.outer > b.inner) || !std::isfinite(b.outer)) continue;  // nothing to fill
    const double outer = b.outer * scale, inner = b.inner > 0 ? b.inner * scale : 0;
    if (!(outer <= kOvalCoverMaxRadius) || !(outer >= kOvalCoverMinRadius)) return false;
    if (inner > 0 && !(inner >= kOvalCoverMinRadius)) return false;
    const uint32_t solid = cairoPremultiplied(b.color);
    if (solid == 0) continue;
    bs[nb++] = {inner, outer, solid};
    addEdge(outer);
    if (inner > 0) addEdge(inner);
  }
  if (nb == 0 || layers.back().skip || st().clip.empty()) return true;
  std::sort(edges, edges + ne);
  // The colour of each zone between two edges (zone k lies inside edge k
  // and outside edge k - 1; the last is outside them all), the bands that
  // cover it laid over each other.
  uint32_t zone[kMaxEdges + 1] = {};
  for (int k = 0; k <= ne; ++k) {
    uint32_t acc = 0;
    if (k < ne) {
      const double lo = k == 0 ? 0 : edges[k - 1], hi = edges[k];
      for (int i = 0; i < nb; ++i)
        if (bs[i].inner <= lo && bs[i].outer >= hi) acc = srcOverPixel(bs[i].solid, acc);
    }
    zone[k] = acc;
  }
  // The outer edge's partial pixels reach past it.
  const double R = edges[ne - 1] + 1;
  const DevRect shape{int(std::floor(c.x - R)), int(std::floor(c.y - R)), int(std::ceil(c.x + R)),
                      int(std::ceil(c.y + R))};
  const DevRect area = shape.intersect(st().clip).intersect(top().rect);
  ++fastFillsTaken();
  ovalFillsTaken() += 1;
  if (area.empty()) return true;

  struct Job {
    BandPass pass;
    const uint32_t* zone;
    bool wide;
  } job{{}, zone, hasWideRegisters()};
  BandPass& bp = job.pass;
  bp.edges = ne;
  bp.bands = nb;
  bp.cx = c.x;
  bp.cy = c.y;
  for (int k = 0; k < ne; ++k) bp.radius[k] = float(edges[k]);
  bp.setReach();
  for (int i = 0; i < nb; ++i) {
    bp.outerEdge[i] = int(std::find(edges, edges + ne, bs[i].outer) - edges);
    bp.innerEdge[i] = bs[i].inner > 0 ? int(std::find(edges, edges + ne, bs[i].inner) - edges) : -1;
    const uint32_t v = bs[i].solid;
    for (int ch = 0; ch < 4; ++ch) bp.colour[i][ch] = float((v >> (24 - 8 * ch)) & 255);
  }
  Job* j = &job;
  withPixels(area, [j](const PixelView& v, const DevRect& r) {
    const BandPass& p = j->pass;
    // A row's listed pixels, near one edge (with its index) or near
    // several: at most the whole row of the outer circle each.
    static thread_local std::vector<int> list;
    const size_t room = size_t(r.width()) + 8;
    if (list.size() < 3 * room) list.resize(3 * room);
    int* const xsMulti = list.data();
    int* const xsOne = xsMulti + room;
    int* const esOne = xsOne + room;
    EdgeRow rows[kMaxEdges];
    const int K = p.edges - 1;
    const uint32_t* zone = j->zone;
    for (int y = r.y0; y < r.y1; ++y) {
      const int kmin = edgeRows(p, y, rows, j->wide);
      if (kmin > K) continue;
      const int lo = std::max(rows[K].t0, r.x0), hi = std::min(rows[K].t1, r.x1);
      if (lo >= hi) continue;
      // Pixel x of the row at px[x] (the view holds x from r.x0 on).
      uint32_t* px = v.row(y, r.x0) - r.x0;
      int nMulti = 0, nOne = 0;
      // Along the row: each edge's pixels of partial coverage (a run), and
      // between runs the pixels inside one edge and outside the next (a
      // gap, of that zone). Runs that meet are one, of several edges.
      auto gap = [&](int a, int b, int z) {
        a = std::max(a, lo);
        b = std::min(b, hi);
        if (a >= b || !zone[z]) return;
        if (b - a >= 3) {
          if (j->wide) overSolidRowWide(px + a, nullptr, b - a, 0, b - a, 255, zone[z]);
          else solidRun(px + a, b - a, zone[z], 255, false);
          return;
        }
        // A short one, as pixels just past the edge inside the zone.
        const int e = z > 0 ? z - 1 : 0;
        for (int q = a; q < b; ++q) xsOne[nOne] = q, esOne[nOne++] = e;
      };
      int ra = 0, rb = 0, redge = -1;  // the run being gathered
      bool several = false;
      auto flush = [&] {
        const int a = std::max(ra, lo), b = std::min(rb, hi);
        if (redge < 0 || a >= b) return;
        if (several) {
          for (int q = a; q < b; ++q) xsMulti[nMulti++] = q;
        } else {
          for (int q = a; q < b; ++q) xsOne[nOne] = q, esOne[nOne++] = redge;
        }
      };
      // The next edge's run, with the zone of the gap before it.
      auto take = [&](int a, int b, int k, int zoneBefore) {
        if (a >= b) return;
        if (redge >= 0 && a < rb) {
          ra = std::min(ra, a);
          rb = std::max(rb, b);
          several = true;
          return;
        }
        if (redge >= 0) {
          flush();
          gap(rb, a, zoneBefore);
        }
        ra = a, rb = b, redge = k, several = false;
      };
      // Left of the centre, outside in; then right, inside out.
      for (int k = K; k >= kmin; --k) {
        const EdgeRow& e = rows[k];
        take(e.t0, e.f0 < e.f1 ? e.f0 : e.t1, k, k + 1);
      }
      for (int k = kmin; k <= K; ++k) {
        const EdgeRow& e = rows[k];
        if (e.f0 < e.f1) take(e.f1, e.t1, k, k == kmin ? kmin : k);
      }
      flush();
      if (j->wide) {
        edgePixelsWide(p, zone, px, y, xsOne, esOne, nOne);
        bandPixelsWide(p, px, y, xsMulti, nMulti);
      } else {
        edgePixelsPortable(p, zone, px, y, xsOne, esOne, nOne);
        bandPixelsPortable(p, px, y, xsMulti, nMulti);
      }
    }
  });
  return true;
}

}  // namespace engine::gfx
