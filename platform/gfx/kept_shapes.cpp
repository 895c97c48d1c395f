// Curved fills and strokes that Cairo draws (a rounded box's border, a
// rounded tile under a clip at a fraction of a pixel) come back again and
// again at one size: a grid of tiles, a list's rows, a panel opened again.
// Cairo turns the path into points on its 1/256 pixel grid before anything
// else; from there its stroker, flattener and scan converter work on
// differences of those points and on whole rows, so the same grid points a
// whole number of pixels away give the same coverage, moved. That coverage,
// as Cairo made it once, is kept under the points less a whole-pixel origin
// and laid again as Cairo lays a solid colour through coverage (see
// layRun): the same pixels, without the stroker or the scan converter.
#include "platform/gfx/detail/kept_shapes.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gfx/detail/cairo_grid.h"
#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/coverage_cache.h"
#include "platform/gfx/detail/image_data.h"
#include "platform/gfx/detail/pixels.h"
#include "platform/gfx/detail/solid_runs.h"
#include "platform/runtime/lru_cache.h"

namespace engine::gfx {

using namespace detail;

namespace {

// A panel's worth of tiles and borders is a few tens of kilobytes.
constexpr size_t kShapeCacheBytes = size_t(2) << 20;
constexpr size_t kShapeEntryBytes = size_t(256) << 10;
constexpr int kMaxSide = 4096;
// Well inside the 24 integer bits of Cairo's grid.
constexpr double kShapeMaxCoord = double(1 << 22);
// Zero pixels shorter than this stay inside a run; whole ones this long
// make a run of their own.
constexpr int kRunGap = 8;
constexpr int kMinFullRun = 8;

struct ShapeKey : GridKey<128> {
  void put(int32_t v) { words[count++] = v; }
  void putDouble(double d) {
    const uint64_t v = std::bit_cast<uint64_t>(d);
    put(int32_t(uint32_t(v)));
    put(int32_t(uint32_t(v >> 32)));
  }
};

using ShapeKeyHash = GridKeyHash;

// The coverage of one shape, its rows cut into runs of nonzero alpha, in
// pixels from the shape's origin.
struct KeptCoverage {
  struct Run {
    int32_t y, x, n;
    uint32_t at;  // its alphas in `alpha`
    bool full;    // every pixel covered whole: no alphas kept
  };
  std::vector<Run> runs;
  std::vector<uint8_t> alpha;
  size_t bytes() const { return runs.size() * sizeof(Run) + alpha.size() + sizeof(*this); }
};

using KeptShapes = engine::LruCache<ShapeKey, KeptCoverage, ShapeKeyHash>;
KeptShapes& keptShapes() {
  static thread_local KeptShapes k{kShapeCacheBytes};
  return k;
}

// The hashes of shapes drawn once and not kept: only a shape seen again is
// worth its copy (a card growing in is a new shape every frame).
using Seen = engine::LruCache<size_t, bool>;
constexpr size_t kMaxSeen = 4096;
Seen& seen() {
  static thread_local Seen k{kMaxSeen};
  return k;
}

// Coverage through a solid premultiplied colour over pixels, as Cairo's
// spans lay it. An opaque colour is blended in by Cairo itself, each
// channel the colour's share plus the pixel's, both rounded from a bias of
// 127 (so x.502 goes down); a translucent one goes through Pixman's
// over with a mask, rounded to the nearest.
uint32_t lerp127(uint32_t x, uint32_t k) {
  const uint32_t t = x * k + 127;
  return (t + (t >> 8)) >> 8;
}

// lerp127 on sixteen-bit lanes.
inline __m128i lerp127x8(__m128i x, __m128i k) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, k), _mm_set1_epi16(127));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

void layRun(uint32_t* row, const uint8_t* cov, int n, uint32_t solid, bool wide) {
  if (chA(solid) == 255) {
    // Four pixels a step; the blend gives the colour itself at whole
    // coverage and leaves the pixel at none, as Cairo's fill and skip do.
    const __m128i zero = _mm_setzero_si128(), k255 = _mm_set1_epi16(255);
    const __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(solid)), zero);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
      uint32_t k4;
      std::memcpy(&k4, cov + i, 4);
      if (k4 == 0) continue;
      __m128i* at = reinterpret_cast<__m128i*>(row + i);
      if (k4 == ~uint32_t(0)) {
        _mm_storeu_si128(at, _mm_set1_epi32(int(solid)));
        continue;
      }
      __m128i k = _mm_cvtsi32_si128(int(k4));
      k = _mm_unpacklo_epi8(k, k);
      k = _mm_unpacklo_epi16(k, k);
      const __m128i klo = _mm_unpacklo_epi8(k, zero), khi = _mm_unpackhi_epi8(k, zero);
      const __m128i d = _mm_loadu_si128(at);
      const __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
      const __m128i lo = _mm_add_epi16(lerp127x8(s16, klo), lerp127x8(dlo, _mm_sub_epi16(k255, klo)));
      const __m128i hi = _mm_add_epi16(lerp127x8(s16, khi), lerp127x8(dhi, _mm_sub_epi16(k255, khi)));
      _mm_storeu_si128(at, _mm_packus_epi16(lo, hi));
    }
    for (; i < n; ++i) {
      const uint32_t k = cov[i];
      if (k == 255) {
        row[i] = solid;
      } else if (k != 0) {
        const uint32_t d = row[i], j = 255 - k;
        row[i] = pack(std::min(255u, lerp127(chA(solid), k) + lerp127(chA(d), j)),
                      std::min(255u, lerp127(chR(solid), k) + lerp127(chR(d), j)),
                      std::min(255u, lerp127(chG(solid), k) + lerp127(chG(d), j)),
                      std::min(255u, lerp127(chB(solid), k) + lerp127(chB(d), j)));
      }
    }
    return;
  }
  if (wide) {
    overSolidRowWide(row, cov, n, 0, 0, 0, solid);
    return;
  }
  for (int i = 0; i < n; ++i) {
    const uint32_t k = cov[i];
    if (k == 0) continue;
    const uint32_t s = k == 255 ? solid : scalePixel(solid, k);
    const uint32_t ia = 255 - chA(s), d = row[i];
    row[i] = pack(std::min(255u, chA(s) + mul255(chA(d), ia)), std::min(255u, chR(s) + mul255(chR(d), ia)),
                  std::min(255u, chG(s) + mul255(chG(d), ia)), std::min(255u, chB(s) + mul255(chB(d), ia)));
  }
}

// A translucent colour over pixels covered whole, as Pixman lays it.
void layWhole(uint32_t* row, int n, uint32_t solid, bool wide) {
  if (wide) {
    overColourRunWide(row, n, solid);
    return;
  }
  const uint32_t ia = 255 - chA(solid);
  for (int i = 0; i < n; ++i) {
    const uint32_t d = row[i];
    row[i] = pack(std::min(255u, chA(solid) + mul255(chA(d), ia)), std::min(255u, chR(solid) + mul255(chR(d), ia)),
                  std::min(255u, chG(solid) + mul255(chG(d), ia)), std::min(255u, chB(solid) + mul255(chB(d), ia)));
  }
}

// The runs inside `r`, laid straight into the pixels. One pointer of
// captures keeps the callable in std::function's own storage.
struct LayKeptRuns {
  const KeptCoverage* cover;
  int ox, oy;
  uint32_t solid;
  bool wide;
  void operator()(const PixelView& v, const DevRect& r) const {
    for (const KeptCoverage::Run& run : cover->runs) {
      const int y = run.y + oy, x = run.x + ox;
      if (y < r.y0 || y >= r.y1) continue;
      const int a = std::max(x, r.x0), b = std::min(x + run.n, r.x1);
      if (a >= b) continue;
      uint32_t* row = v.row(y, a);
      if (!run.full) layRun(row, cover->alpha.data() + run.at + (a - x), b - a, solid, wide);
      else if (chA(solid) == 255) std::fill_n(row, b - a, solid);
      else layWhole(row, b - a, solid, wide);
    }
  }
};

// A shape not kept yet, drawn by Cairo on a mask of `box`: its coverage cut
// into runs, in pixels from the shape's origin (ox, oy). False when Cairo
// could not draw it.
bool coverNewShape(Canvas::Impl& impl, const Paint& p, const Geometry& g, bool stroke, const cairo_matrix_t& cm,
                   double tolerance, const DevRect& box, int ox, int oy, KeptCoverage& made) {
  const int w = box.width(), h = box.height();
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    return false;
  }
  // The same transform on a surface a whole number of pixels over: the
  // grid points move by whole pixels and nothing else.
  cairo_surface_set_device_offset(mask, -box.x0, -box.y0);
  cairo_t* c = cairo_create(mask);
  cairo_set_matrix(c, &cm);
  cairo_set_tolerance(c, tolerance);
  cairo_set_antialias(c, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_source_rgba(c, 1, 1, 1, 1);
  if (stroke) impl.applyStroke(c, p);
  Canvas::Impl::appendPath(c, *g.shape);
  cairo_set_fill_rule(c, g.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  stroke ? cairo_stroke(c) : cairo_fill(c);
  const bool ok = cairo_status(c) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(c);
  cairo_surface_flush(mask);
  const uint8_t* data = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  for (int y = 0; ok && y < h; ++y) {
    const uint8_t* row = data + size_t(y) * size_t(stride);
    int x = 0;
    while (x < w) {
      while (x < w && row[x] == 0) ++x;
      if (x >= w) break;
      int end = x + 1, zeros = 0;
      for (int i = x + 1; i < w && zeros < kRunGap; ++i) {
        if (row[i]) {
          end = i + 1;
          zeros = 0;
        } else {
          ++zeros;
        }
      }
      // Stretches covered whole (a fill's inside) are laid as one colour.
      for (int i = x; i < end;) {
        int j = i;
        while (j < end && row[j] == 255) ++j;
        const bool full = j - i >= kMinFullRun || (j == end && i == x);
        if (!full) {
          j = i + 1;
          while (j < end) {
            int k = j;
            while (k < end && row[k] == 255) ++k;
            if (k - j >= kMinFullRun) break;
            if (k == end) {
              j = end;
              break;
            }
            j = k + 1;
          }
        }
        made.runs.push_back({y + box.y0 - oy, i + box.x0 - ox, j - i, uint32_t(made.alpha.size()), full});
        if (!full) made.alpha.insert(made.alpha.end(), row + i, row + j);
        i = j;
      }
      x = end;
    }
  }
  cairo_surface_destroy(mask);
  return ok;
}

}  // namespace

bool& detail::keptShapesEnabled() {
  static thread_local bool on = true;
  return on;
}

long& detail::keptShapeHits() {
  static thread_local long n = 0;
  return n;
}

long& detail::keptShapeMisses() {
  static thread_local long n = 0;
  return n;
}

bool Canvas::Impl::drawKeptShape(const Paint& p, const Geometry& g) {
  if (!keptShapesEnabled() || !g.shape || recording || layers.empty()) return false;
  const bool stroke = g.kind == Geometry::Kind::stroke;
  if (!stroke && g.kind != Geometry::Kind::fill) return false;
  if (p.shader || !p.antiAlias || p.blendMode != BlendMode::srcOver || p.maskFilter || p.imageFilter ||
      (p.colorFilter && !p.colorFilter->isIdentity()))
    return false;
  if (stroke && (!p.dashes.empty() || !(p.strokeWidth > 0) || !std::isfinite(p.strokeWidth))) return false;
  const State& s = st();
  if (!s.clipSimple && !s.region && !s.boxed) return false;
  cairo_surface_t* target = top().surface;
  if (cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32) return false;
  const Path& path = *g.shape;
  const auto& verbs = path.verbs();
  const auto& pts = path.points();
  // Straight shapes take Cairo's box paths or the fast fills; quadratics
  // are raised to cubics from local units.
  bool curved = false;
  for (auto v : verbs) {
    if (v == Path::Verb::quad) return false;
    curved = curved || v == Path::Verb::cubic;
  }
  if (!curved || pts.empty()) return false;
  // The transform Cairo holds, which maps the points.
  cairo_matrix_t cm;
  cairo_get_matrix(cr(), &cm);
  if (!std::isfinite(cm.xx + cm.yx + cm.xy + cm.yy + cm.x0 + cm.y0)) return false;
  const double tolerance = cairo_get_tolerance(cr());

  ShapeKey key;
  const size_t head = stroke ? 17 : 11;
  if (head + verbs.size() + 2 * pts.size() > size_t(ShapeKey::kMaxWords)) return false;
  key.put(stroke ? 1 : g.evenOdd ? 2 : 0);
  key.putDouble(tolerance);
  key.putDouble(cm.xx);
  key.putDouble(cm.yx);
  key.putDouble(cm.xy);
  key.putDouble(cm.yy);
  const double miter = std::max(1.0, p.strokeMiterLimit);
  if (stroke) {
    key.putDouble(p.strokeWidth);
    key.put(int32_t(p.strokeCap));
    key.put(int32_t(p.strokeJoin));
    key.putDouble(miter);
  }
  for (auto v : verbs) key.put(int32_t(v));
  const int firstPoint = key.count;
  int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
  for (const Offset& u : pts) {
    // As cairo_matrix_transform_point: the linear part, then the offset.
    const double x = (cm.xx * u.x + cm.xy * u.y) + cm.x0, y = (cm.yx * u.x + cm.yy * u.y) + cm.y0;
    if (!(std::abs(x) < kShapeMaxCoord) || !(std::abs(y) < kShapeMaxCoord)) return false;
    const int32_t fx = cairoFixed(x), fy = cairoFixed(y);
    minX = std::min(minX, fx);
    minY = std::min(minY, fy);
    maxX = std::max(maxX, fx);
    maxY = std::max(maxY, fy);
    key.put(fx);
    key.put(fy);
  }
  const int ox = minX >> 8, oy = minY >> 8;  // floors
  for (int i = firstPoint; i < key.count; i += 2) {
    key.words[i] -= ox * 256;
    key.words[i + 1] -= oy * 256;
  }
  // Every pixel the shape can cover: a stroke reaches half its width out
  // along each axis, a miter join up to its limit. Under a clip Cairo sets
  // aside only where its own estimate of the extent (the width times a
  // join's reach, on each axis) lies inside, which is wider.
  double reachX = 0, reachY = 0, cairoX = 0, cairoY = 0;
  if (stroke) {
    const double sx = std::hypot(cm.xx, cm.xy), sy = std::hypot(cm.yy, cm.yx);
    const double join = p.strokeJoin == StrokeJoin::miter ? miter : 1.0;
    reachX = p.strokeWidth / 2 * join * sx;
    reachY = p.strokeWidth / 2 * join * sy;
    double expansion = p.strokeCap == StrokeCap::square ? std::sqrt(0.5) : 0.5;
    if (p.strokeJoin == StrokeJoin::miter) expansion = std::max(expansion, std::sqrt(2.0) * miter);
    cairoX = p.strokeWidth * expansion * sx;
    cairoY = p.strokeWidth * expansion * sy;
    if (!(cairoX < kMaxSide) || !(cairoY < kMaxSide)) return false;
  }
  // Whole pixels round the grid points' bounds grown by (dx, dy), and one more.
  const auto around = [&](double dx, double dy) {
    return DevRect{int(std::floor(minX / 256.0 - dx)) - 1, int(std::floor(minY / 256.0 - dy)) - 1,
                   int(std::ceil(maxX / 256.0 + dx)) + 1, int(std::ceil(maxY / 256.0 + dy)) + 1};
  };
  const DevRect box = around(reachX, reachY);
  if (box.width() > kMaxSide || box.height() > kMaxSide) return false;
  // Inside the layer, and either where no clip can cut it (Cairo then
  // covers it as it would alone) or under a clip of whole-pixel rectangles,
  // where the shape's own cover is laid only inside them: Cairo's cover of
  // a curve under a cutting clip differed from its cover alone by a level,
  // and a frame painted in parts must give the pixels of the frame painted
  // whole.
  if (!inside(box, top().rect)) return false;
  const bool cut = !uncutBy(s, box, around(cairoX, cairoY));
  // (Each run is tried against each rectangle: a region of many is Cairo's.)
  constexpr size_t kMaxCutRects = 64;
  if (cut && !s.clipSimple && !(s.region && s.region->size() <= kMaxCutRects)) return false;
  // A surface Cairo may still take for clear (new, or just cleared) has
  // its first shape blended otherwise: that one is Cairo's to draw.
  if (!top().written) {
    top().written = true;
    return false;
  }

  KeptShapes& cache = keptShapes();
  const KeptCoverage* cover = cache.find(key);
  if (cover) {
    ++keptShapeHits();
  } else {
    const size_t hash = ShapeKeyHash{}(key);
    // A shape seen once is Cairo's to draw, unless a clip cuts it.
    if (!seen().find(hash) && !cut) {
      seen().insert(hash, true, 1);
      top().written = true;  // Cairo draws it
      return false;
    }
    ++keptShapeMisses();
    KeptCoverage made;
    if (!coverNewShape(*this, p, g, stroke, cm, tolerance, box, ox, oy, made)) return false;
    const size_t bytes = made.bytes();
    if (bytes > kShapeEntryBytes) return false;
    cover = &cache.insert(key, std::move(made), bytes);
  }
  const uint32_t solid = cairoPremultiplied(p.color);
  if (cover->runs.empty() || solid == 0) return true;
  const LayKeptRuns lay{cover, ox, oy, solid, hasWideRegisters()};
  if (cut) {
    // Each of the clip's rectangles (disjoint) gets the runs inside it.
    const LayKeptRuns* l = &lay;
    withPixels(box, [l](const PixelView& v, const DevRect& r) { (*l)(v, r); });
    return true;
  }
  // The box lies in the layer and the clip: straight into the pixels.
  cairo_surface_flush(target);
  lay(PixelView{pixelsOf(target), strideWordsOf(target), top().rect.x0, top().rect.y0}, box);
  top().written = true;
  cairo_surface_mark_dirty_rectangle(target, box.x0 - top().rect.x0, box.y0 - top().rect.y0, box.width(),
                                     box.height());
  return true;
}

}  // namespace engine::gfx
