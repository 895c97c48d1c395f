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
#include "platform/gfx/detail/coverage_cache.h"
#include "platform/gfx/detail/coverage_raster.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/detail/oval_cover.h"
#include "platform/gfx/detail/pixels.h"
#include "platform/gfx/detail/solid_runs.h"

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

namespace {

// One pointer of captures keeps the callable in std::function's own
// storage: a fill allocates nothing.
struct CoverFill {
  CoverageRaster* raster;
  OvalCover* ovals;
  const RadialSource* radial;
  const CoverageRows* kept;
  int keptX, keptY;
  bool shader, plus, evenOdd, exact, wide;
  uint32_t opacity, solid;
};

// One row of a fast cover: the coverage `cov` of `n` pixels from x0 (the
// gap's pixels at its one level) laid with the fill's colour or gradient.
__attribute__((always_inline)) inline void layCoverRow(const CoverFill* f, const PixelView& v, const DevRect& r, int y,
                                                       int x0, const uint8_t* cov, int n,
                                                       const CoverageRaster::Gap& gap) {
  const bool plus = f->plus;
  const uint32_t solid = f->solid, opacity = f->opacity;
  uint32_t* row = v.row(y, x0);
  if (y + kPrefetchRows < r.y1) prefetchSpan(v.row(y + kPrefetchRows, x0), n);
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
}

}  // namespace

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
  // A filled shape covered before, a whole number of pixels away, is
  // replayed from its kept rows: no flattening, no cover.
  CoverageKey key;
  bool keyed = false;
  const CoverageRows* kept = nullptr;
  int keptX = 0, keptY = 0;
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
  } else if ((keyed = shapeKey(path, m, key, keptX, keptY)) && (kept = findCoverage(key))) {
    ++coverageCacheHits();
  } else if (!raster.addPath(path, m, true)) {
    return false;
  }
  // Convex shapes and rings are covered by area, the rest by sub-rows. A
  // filled oval a few pixels across needs no proof: its flattened curves
  // are convex, and rounding its points to the grid keeps each side's run
  // down monotone (rounding keeps order), which is all the area cover asks
  // of one contour. (Only in ovals a grid step or so across could the
  // rounded control points bend a curve back; those take the proof.)
  DevRect box = analytic ? ovals.bounds() : kept ? kept->bounds(keptX, keptY) : raster.bounds();
  const bool sureOval = !stroke && oval && box.width() >= 4 && box.height() >= 4;
  const bool exact = analytic || kept || (stroke ? exactStroke : sureOval || raster.exactShape());
  // Rectangles on the axes are covered exactly by the general path: filled
  // ones (a spark's cross bars, off whole pixels) are covered by area here
  // too; outlines and other shapes of such edges, which sub-rows would
  // cover, stay with it.
  if (!analytic && !kept && !raster.curved() && raster.rectilinear() && (stroke || !exact)) return false;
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
  if (keyed && !kept && exact && !analytic && seenCoverageBefore(key)) {
    CoverageRows rows;
    rows.record(raster, keptX, keptY);
    kept = keepCoverage(key, std::move(rows));
  }
  ++fastFillsTaken();
  areaFillsTaken() += exact;
  ovalFillsTaken() += analytic;
  const DevRect area = shape.intersect(st().clip).intersect(top().rect);
  if (area.empty()) return true;
  // A shader's paint opacity scales its coverage; a colour carries its own.
  const uint32_t opacity = p.shader ? uint32_t(p.color.alpha()) : 255;
  const uint32_t solid = cairoPremultiplied(p.color);
  if (!p.shader && solid == 0 && !plus) return true;
  const CoverFill fill{
      &raster, analytic ? &ovals : nullptr, &radial, kept, keptX, keptY, p.shader != nullptr, plus, evenOdd,
      exact,   hasWideRegisters(),          opacity, solid};
  const CoverFill* f = &fill;
  withPixels(area, [f](const PixelView& v, const DevRect& r) {
    auto row = [&v, &r, f](int y, int x0, const uint8_t* cov, int n, const CoverageRaster::Gap& gap) {
      layCoverRow(f, v, r, y, x0, cov, n, gap);
    };
    if (f->ovals) f->ovals->render(r, row);
    else if (f->kept) f->kept->replay(r, f->keptX, f->keptY, row);
    else if (f->exact) f->raster->renderExact(r, row);
    else f->raster->render(r, f->evenOdd, row);
  });
  return true;
}

}  // namespace engine::gfx
