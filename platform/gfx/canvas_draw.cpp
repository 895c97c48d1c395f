// The draw pipeline: a draw straight onto the layer, or through an
// offscreen group for filters, masks and the modes Cairo lacks, composited
// back; direct pixel access for our own fills and blits; and the kept
// blurred shadows that come back frame after frame.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include <immintrin.h>

#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/detail/image_data.h"
#include "platform/gfx/detail/pixels.h"
#include "platform/runtime/lru_cache.h"

namespace engine::gfx {

using namespace detail;

DevRect Canvas::Impl::deviceBounds(const Geometry& g, const Paint& p, int outset) const {
  DevRect clip = st().clip.inflate(outset);
  if (g.boundsAreClip) return st().clip;
  Rect lb = g.localBounds;
  if (g.kind == Geometry::Kind::stroke) {
    double hw = p.strokeWidth > 0 ? p.strokeWidth / 2 : 1 / std::max(deviceScale(), 1e-9);
    if (p.strokeJoin == StrokeJoin::miter) hw *= std::max(1.0, p.strokeMiterLimit);
    if (p.strokeCap == StrokeCap::square) hw *= 1.5;
    lb = lb.inflate(hw);
  }
  if (!std::isfinite(lb.left + lb.top + lb.right + lb.bottom)) return clip;
  DevRect d = DevRect::roundOut(st().m.mapRect(lb)).inflate(1 + outset);
  return d.intersect(clip);
}

void Canvas::Impl::withPixels(const DevRect& area, PixelFn fn) {
  Layer& l = top();
  DevRect r = area.intersect(st().clip).intersect(l.rect);
  if (r.empty()) return;
  l.written = true;
  cairo_surface_flush(l.surface);
  if (st().clipSimple) {
    PixelView v{pixelsOf(l.surface), strideWordsOf(l.surface), l.rect.x0, l.rect.y0};
    fn(v, r);
    cairo_surface_mark_dirty_rectangle(l.surface, r.x0 - l.rect.x0, r.y0 - l.rect.y0, r.width(), r.height());
    return;
  }
  if (st().region) {
    // The rectangles are disjoint (made so when the clip was set).
    PixelView v{pixelsOf(l.surface), strideWordsOf(l.surface), l.rect.x0, l.rect.y0};
    for (const DevRect& rr : *st().region) {
      DevRect q = rr.intersect(r);
      if (q.empty()) continue;
      fn(v, q);
      cairo_surface_mark_dirty_rectangle(l.surface, q.x0 - l.rect.x0, q.y0 - l.rect.y0, q.width(), q.height());
    }
    return;
  }
  // A shaped clip: work on a copy, then let Cairo write it back through the clip.
  cairo_surface_t* tmp = newSurface(r.width(), r.height());
  uint32_t* tp = pixelsOf(tmp);
  int ts = strideWordsOf(tmp);
  PixelView src{pixelsOf(l.surface), strideWordsOf(l.surface), l.rect.x0, l.rect.y0};
  for (int y = r.y0; y < r.y1; ++y) std::memcpy(tp + size_t(y - r.y0) * ts, src.row(y, r.x0), size_t(r.width()) * 4);
  fn(PixelView{tp, ts, r.x0, r.y0}, r);
  cairo_surface_mark_dirty(tmp);
  cairo_t* c = cr();
  cairo_save(c);
  cairo_identity_matrix(c);
  cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(c, tmp, r.x0, r.y0);
  cairo_rectangle(c, r.x0, r.y0, r.width(), r.height());
  cairo_fill(c);
  cairo_restore(c);
  releaseSurface(tmp);
}

long& detail::directCompositesTaken() {
  static thread_local long n = 0;
  return n;
}

bool Canvas::Impl::compositeOneToOne(cairo_surface_t* src, const DevRect& at, double alpha) {
  // A kept shadow or a finished layer laid back pixel for pixel: Cairo
  // blends it over with an 8-bit mask of the opacity, rounded as the one to
  // one image blit lays its rows, so the rows go straight into the target
  // under a plain clip or region. A shaped clip keeps Cairo's path.
  if (recording || layers.empty() || !fastBlitsEnabled() || !(st().clipSimple || st().region)) return false;
  if (cairo_image_surface_get_format(src) != CAIRO_FORMAT_ARGB32 ||
      cairo_image_surface_get_format(top().surface) != CAIRO_FORMAT_ARGB32)
    return false;
  const double k = std::clamp(alpha, 0.0, 1.0) * 255;
  const uint32_t mask = uint32_t(std::lround(k));
  if (std::abs(k - double(mask)) > 1e-9) return false;  // no opacity of whole 8-bit steps
  ++directCompositesTaken();
  if (mask == 0 || layers.back().skip) return true;
  cairo_surface_flush(src);
  const DevRect whole{at.x0, at.y0, at.x0 + cairo_image_surface_get_width(src),
                      at.y0 + cairo_image_surface_get_height(src)};
  struct Rows {
    const uint32_t* pixels;
    int stride, x0, y0;
    uint32_t mask;
    bool wide;
  } rows{pixelsOf(src), strideWordsOf(src), at.x0, at.y0, mask, hasWideRegisters()};
  withPixels(at.intersect(whole), [b = &rows](const PixelView& v, const DevRect& r) {
    for (int y = r.y0; y < r.y1; ++y)
      layRowOneToOne(v.row(y, r.x0), b->pixels + size_t(y - b->y0) * size_t(b->stride) + (r.x0 - b->x0), r.width(),
                     b->mask, nullptr, nullptr, b->wide);
  });
  return true;
}

namespace {

// Where a device pixel (or row) `c` from the surface's edge samples a
// surface shrunk by 2^shift: the first of its two taps and the second's
// 7-bit weight, as the library's bilinear filter takes them about pixel
// centres (exact for these factors).
struct UpscaledTap {
  int first, weight;
};
inline UpscaledTap upscaledTap(int c, int shift) {
  const int num = 2 * c + 1 - (1 << shift);  // the place, in halves of a device pixel
  return {num >> (shift + 1), (num & ((2 << shift) - 1)) << (6 - shift)};
}

// One device row of a surface shrunk by 2^shift: the four taps summed and
// the sum cut (not rounded) to 8 bits, as the library does, then added or
// laid over. `mix` holds the row's two source rows mixed down the column
// (16-bit channels, a clear pixel each side of the surface); `c0` is the
// row's first device column from the surface's left.
template <BlendMode Mode>
void layUpscaledRow(uint32_t* d, const uint16_t* mix, int c0, int n, int shift) {
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < n; ++i) {
    const UpscaledTap t = upscaledTap(c0 + i, shift);
    // Taps t.first and t.first + 1, at mix entries one on.
    const __m128i taps = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mix + 4 * (t.first + 1)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(taps, zero)) == 0xFFFF) continue;  // clear: the pixel stays
    const __m128i pairs = _mm_unpacklo_epi16(taps, _mm_srli_si128(taps, 8));
    const __m128i sums =
        _mm_madd_epi16(pairs, _mm_set1_epi32(int(uint32_t(128 - t.weight) | uint32_t(t.weight) << 16)));
    const __m128i s32 = _mm_srli_epi32(sums, 14);
    const __m128i s8 = _mm_packus_epi16(_mm_packs_epi32(s32, zero), zero);
    uint32_t under = d[i];
    if (Mode == BlendMode::srcOver) under = scalePixel(under, 255 - (uint32_t(_mm_cvtsi128_si32(s8)) >> 24));
    d[i] = uint32_t(_mm_cvtsi128_si32(_mm_adds_epu8(s8, _mm_cvtsi32_si128(int(under)))));
  }
}

// layUpscaledRow<plus> four device pixels a step, the same sums; returns
// how many it laid (a multiple of four).
__attribute__((target("avx2"))) int addUpscaledWide(uint32_t* d, const uint16_t* mix, int c0, int n, int shift) {
  const auto taps = [&](int c, __m128i& weights) {
    const UpscaledTap t = upscaledTap(c, shift);
    weights = _mm_set1_epi32(int(uint32_t(128 - t.weight) | uint32_t(t.weight) << 16));
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(mix + 4 * (t.first + 1)));
  };
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i w0, w1, w2, w3;
    const __m128i t0 = taps(c0 + i, w0), t1 = taps(c0 + i + 1, w1), t2 = taps(c0 + i + 2, w2),
                  t3 = taps(c0 + i + 3, w3);
    const __m256i a = _mm256_setr_m128i(t0, t1), b = _mm256_setr_m128i(t2, t3);
    const __m256i any = _mm256_or_si256(a, b);
    if (_mm256_testz_si256(any, any)) continue;  // clear: the pixels stay
    const __m256i sa = _mm256_srli_epi32(
        _mm256_madd_epi16(_mm256_unpacklo_epi16(a, _mm256_srli_si256(a, 8)), _mm256_setr_m128i(w0, w1)), 14);
    const __m256i sb = _mm256_srli_epi32(
        _mm256_madd_epi16(_mm256_unpacklo_epi16(b, _mm256_srli_si256(b, 8)), _mm256_setr_m128i(w2, w3)), 14);
    // Lanes: (pixel 0, pixel 2) and (pixel 1, pixel 3), put in order.
    const __m256i px = _mm256_packus_epi16(_mm256_packs_epi32(sa, sb), _mm256_setzero_si256());
    const __m128i four = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(px, order));
    __m128i* at = reinterpret_cast<__m128i*>(d + i);
    _mm_storeu_si128(at, _mm_adds_epu8(four, _mm_loadu_si128(at)));
  }
  _mm256_zeroupper();
  return i;
}

// Source columns [x0, x1) of two rows of a surface mixed down the column,
// `weight` (7-bit) of the lower, as 16-bit channels at entries x + 1, with
// the entries of columns x0 - 1 and x1 clear; rows past the surface are
// clear.
void mixUpscaledRows(const uint32_t* top, const uint32_t* bottom, int x0, int x1, int weight, uint16_t* mix) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i wt = _mm_set1_epi16(short(128 - weight)), wb = _mm_set1_epi16(short(weight));
  std::memset(mix + 4 * x0, 0, 8);
  std::memset(mix + 4 * (x1 + 1), 0, 8);
  int x = x0;
  for (; x + 2 <= x1; x += 2) {
    const __m128i a = top ? _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + x)), zero) : zero;
    const __m128i b =
        bottom ? _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + x)), zero) : zero;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(mix + 4 * (x + 1)),
                     _mm_add_epi16(_mm_mullo_epi16(a, wt), _mm_mullo_epi16(b, wb)));
  }
  for (; x < x1; ++x)
    for (int k = 0; k < 4; ++k) {
      const uint32_t a = top ? (top[x] >> (8 * k)) & 255 : 0, b = bottom ? (bottom[x] >> (8 * k)) & 255 : 0;
      mix[size_t(x + 1) * 4 + size_t(k)] = uint16_t(a * uint32_t(128 - weight) + b * uint32_t(weight));
    }
}

}  // namespace

bool Canvas::Impl::compositeUpscaled(cairo_surface_t* src, const DevRect& at, int factor, BlendMode mode,
                                     double alpha) {
  // A blurred layer worked at a half or a quarter comes back through the
  // library's bilinear sample at full strength, added or laid over: the
  // same pixels from our own rows under a plain clip or region.
  if (recording || layers.empty() || !fastBlitsEnabled() || !(st().clipSimple || st().region)) return false;
  if (factor < 2 || factor > 64 || (factor & (factor - 1)) || !(alpha >= 1)) return false;
  if (mode != BlendMode::plus && mode != BlendMode::srcOver) return false;
  if (cairo_image_surface_get_format(src) != CAIRO_FORMAT_ARGB32 ||
      cairo_image_surface_get_format(top().surface) != CAIRO_FORMAT_ARGB32)
    return false;
  ++directCompositesTaken();
  if (layers.back().skip) return true;
  cairo_surface_flush(src);
  struct Rows {
    const uint32_t* pixels;
    int stride, w, h, x0, y0, shift;
    BlendMode mode;
    bool wide;
  } rows{pixelsOf(src),
         strideWordsOf(src),
         cairo_image_surface_get_width(src),
         cairo_image_surface_get_height(src),
         at.x0,
         at.y0,
         std::countr_zero(unsigned(factor)),
         mode,
         hasWideRegisters()};
  static thread_local std::vector<uint16_t> mix;
  mix.resize(size_t(rows.w + 2) * 4 + 8);
  withPixels(at, [b = &rows](const PixelView& v, const DevRect& r) {
    for (int y = r.y0; y < r.y1; ++y) {
      const UpscaledTap t = upscaledTap(y - b->y0, b->shift);
      const auto row = [b](int sy) {
        return sy >= 0 && sy < b->h ? b->pixels + size_t(sy) * size_t(b->stride) : nullptr;
      };
      const uint32_t *upper = row(t.first), *lower = row(t.first + 1);
      // Only the columns within reach of what the two rows hold: a glow's
      // layer is mostly clear.
      const auto [a0, a1] = upper ? inkedSpan(upper, b->w) : std::pair{b->w, 0};
      const auto [c0, c1] = lower ? inkedSpan(lower, b->w) : std::pair{b->w, 0};
      const int lo = std::min(a0, c0), hi = std::max(a1, c1);
      if (lo >= hi) continue;
      mixUpscaledRows(upper, lower, lo, hi, t.weight, mix.data());
      // The device columns whose first tap lies in [lo - 1, hi - 1]: any
      // other reads two clear taps.
      const int f = 1 << b->shift;
      const int first = std::max(r.x0 - b->x0, (2 * f * (lo - 1) + f) >> 1);
      const int last = std::min(r.x1 - b->x0 - 1, (2 * f * hi + f - 2) >> 1);
      if (first > last) continue;
      uint32_t* d = v.row(y, b->x0 + first);
      if (b->mode == BlendMode::plus) {
        const int n = last - first + 1;
        const int done = b->wide ? addUpscaledWide(d, mix.data(), first, n, b->shift) : 0;
        layUpscaledRow<BlendMode::plus>(d + done, mix.data(), first + done, n - done, b->shift);
      } else layUpscaledRow<BlendMode::srcOver>(d, mix.data(), first, last - first + 1, b->shift);
    }
  });
  return true;
}

void Canvas::Impl::composite(cairo_surface_t* src, DevRect at, int factor, BlendMode mode, double alpha,
                             cairo_surface_t* coverage) {
  bool native;
  cairo_operator_t op = toCairo(mode, native);
  if (native && op == CAIRO_OPERATOR_OVER && factor == 1 && !coverage && compositeOneToOne(src, at, alpha)) return;
  if (native && factor > 1 && !coverage && compositeUpscaled(src, at, factor, mode, alpha)) return;
  if (native) {
    cairo_t* c = cr();
    cairo_save(c);
    cairo_identity_matrix(c);
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(src);
    cairo_matrix_t pm;
    cairo_matrix_init_scale(&pm, 1.0 / factor, 1.0 / factor);
    cairo_matrix_translate(&pm, -at.x0, -at.y0);
    cairo_pattern_set_matrix(pat, &pm);
    cairo_pattern_set_filter(pat, factor > 1 ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    cairo_set_source(c, pat);
    cairo_pattern_destroy(pat);
    cairo_set_operator(c, op);
    cairo_rectangle(c, at.x0, at.y0, at.width(), at.height());
    cairo_clip(c);
    if (alpha >= 1) cairo_paint(c);
    else cairo_paint_with_alpha(c, std::max(0.0, alpha));
    cairo_restore(c);
    return;
  }
  // Modulate: d' = d * (1 - coverage) + s * d.
  cairo_surface_t* full = src;
  if (factor > 1) {
    full = newSurface(at.width(), at.height());
    cairo_t* c = cairo_create(full);
    cairo_scale(c, factor, factor);
    cairo_set_source_surface(c, src, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_BILINEAR);
    cairo_paint(c);
    cairo_destroy(c);
    cairo_surface_flush(full);
  }
  cairo_surface_flush(full);
  const uint32_t* sp = pixelsOf(full);
  const int ss = strideWordsOf(full);
  const uint8_t* cp = coverage ? cairo_image_surface_get_data(coverage) : nullptr;
  const int cs = coverage ? cairo_image_surface_get_stride(coverage) : 0;
  if (coverage) cairo_surface_flush(coverage);
  const uint32_t k = uint32_t(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
  withPixels(at, [&](const PixelView& v, const DevRect& r) {
    for (int y = r.y0; y < r.y1; ++y) {
      uint32_t* d = v.row(y, r.x0);
      const uint32_t* s = sp + size_t(y - at.y0) * ss + (r.x0 - at.x0);
      const uint8_t* m = cp ? cp + size_t(y - at.y0) * cs + (r.x0 - at.x0) : nullptr;
      for (int x = 0; x < r.width(); ++x) {
        uint32_t cov = m ? mul255(m[x], k) : k;
        uint32_t mod = modulatePixel(scalePixel(s[x], k), d[x]);
        d[x] = cov >= 255 ? mod : plusPixel(scalePixel(d[x], 255 - cov), mod);
      }
    }
  });
  if (full != src) releaseSurface(full);
}

// Fills or strokes the current path with the paint's opacity; fills with
// unbounded operators only touch the shape (clip, then paint).
static void paintShape(cairo_t* c, bool stroke, bool unbounded, double alpha) {
  if (!stroke && (unbounded || alpha < 1)) {
    cairo_clip(c);
    cairo_paint_with_alpha(c, alpha);
    return;
  }
  if (alpha >= 1) {
    stroke ? cairo_stroke(c) : cairo_fill(c);
    return;
  }
  cairo_push_group(c);
  cairo_set_operator(c, CAIRO_OPERATOR_OVER);
  stroke ? cairo_stroke(c) : cairo_fill(c);
  cairo_pop_group_to_source(c);
  cairo_paint_with_alpha(c, alpha);
}

void detail::runGeometry(cairo_t* c, const Geometry& g, const Paint& p, bool unbounded, double alpha,
                         Canvas::Impl& impl) {
  switch (g.kind) {
    case Geometry::Kind::fill:
    case Geometry::Kind::stroke: {
      const bool stroke = g.kind == Geometry::Kind::stroke;
      cairo_new_path(c);
      if (stroke) impl.applyStroke(c, p);
      g.path(c);
      cairo_set_fill_rule(c, g.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      paintShape(c, stroke, unbounded, alpha);
      break;
    }
    case Geometry::Kind::paint:
      cairo_paint_with_alpha(c, alpha);
      break;
    case Geometry::Kind::custom:
      g.custom(c);
      break;
  }
}

// A context on a scratch surface placed at `area`, under the current transform.
static cairo_t* scratchContext(cairo_surface_t* s, const DevRect& area, const Matrix& m, cairo_antialias_t aa) {
  cairo_surface_set_device_offset(s, -area.x0, -area.y0);
  cairo_t* c = cairo_create(s);
  cairo_matrix_t cm{m.a, m.b, m.c, m.d, m.e, m.f};
  cairo_set_matrix(c, &cm);
  cairo_set_antialias(c, aa);
  return c;
}

namespace {
// Blurred shadows of the cache below, in device units quantised to 1/256 px
// (far below what a blur can show), so the same box one whole pixel further
// on hits the same entry.
struct ShadowKey {
  int w = 0, h = 0;  // the blurred surface's device size
  int64_t x = 0, y = 0, rw = 0, rh = 0;  // the box inside it
  std::array<int64_t, 8> radii{};
  int64_t sigma = 0;
  uint32_t color = 0;
  bool aa = true;
  // A kept blurred picture (see Geometry::pictureId): its id, offset, the
  // exact transform and device area it was drawn under; 0 for a box.
  uint64_t picture = 0;
  std::array<uint64_t, 8> exact{};
  bool operator==(const ShadowKey&) const = default;
};
struct ShadowKeyHash {
  size_t operator()(const ShadowKey& k) const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(uint64_t(k.w) << 32 | uint32_t(k.h));
    mix(uint64_t(k.x)); mix(uint64_t(k.y)); mix(uint64_t(k.rw)); mix(uint64_t(k.rh));
    for (int64_t r : k.radii) mix(uint64_t(r));
    mix(uint64_t(k.sigma)); mix(k.color); mix(k.aa);
    mix(k.picture);
    for (uint64_t v : k.exact) mix(v);
    return size_t(h);
  }
};
// Holds one reference to its surface and gives it back when the cache drops it.
struct ShadowEntry {
  cairo_surface_t* surface = nullptr;
  int factor = 1;
  ShadowEntry(cairo_surface_t* s, int f) : surface(cairo_surface_reference(s)), factor(f) {}
  ShadowEntry(ShadowEntry&& o) noexcept : surface(std::exchange(o.surface, nullptr)), factor(o.factor) {}
  ShadowEntry& operator=(ShadowEntry&& o) noexcept {
    std::swap(surface, o.surface);
    factor = o.factor;
    return *this;
  }
  ShadowEntry(const ShadowEntry&) = delete;
  ShadowEntry& operator=(const ShadowEntry&) = delete;
  ~ShadowEntry() {
    if (surface) cairo_surface_destroy(surface);
  }
};
// Least recently used goes first once the bytes pass the bound. Per thread,
// as the canvases are.
class ShadowCache {
 public:
  static constexpr size_t kMaxBytes = size_t(24) << 20;
  static constexpr size_t kMaxEntryBytes = size_t(4) << 20;
  const ShadowEntry* find(const ShadowKey& k) { return _kept.find(k); }
  // Keeps `s` under `k`, which find has just missed.
  const ShadowEntry* add(const ShadowKey& k, cairo_surface_t* s, int factor) {
    const size_t bytes = size_t(cairo_image_surface_get_stride(s)) * size_t(cairo_image_surface_get_height(s));
    return &_kept.insert(k, ShadowEntry(s, factor), bytes);
  }

 private:
  engine::LruCache<ShadowKey, ShadowEntry, ShadowKeyHash> _kept{kMaxBytes};
};
ShadowCache& shadowCache() {
  static thread_local ShadowCache c;
  return c;
}
int64_t quantisePx(double v) { return int64_t(std::llround(v * 256.0)); }
}  // namespace

bool Canvas::Impl::drawCachedBlurredRRect(const RRect& r, const Paint& p) {
  if (layers.empty() || layers.back().skip || st().clip.empty()) return false;
  if (!p.maskFilter || !(p.maskFilter->sigma > 0) || p.shader || p.imageFilter || p.style != PaintingStyle::fill)
    return false;
  if (p.colorFilter && !p.colorFilter->isIdentity()) return false;
  bool native;
  toCairo(p.blendMode, native);
  if (!native || isUnbounded(p.blendMode)) return false;
  const Matrix& m = st().m;
  if (m.b != 0 || m.c != 0 || !(m.a > 0) || !(m.d > 0)) return false;
  if (!finiteRect(r.rect) || !std::isfinite(m.e + m.f + m.a + m.d)) return false;
  const double sigma = p.maskFilter->sigma * std::sqrt(m.a * m.d);
  const double spread = 3 * sigma;
  if (!std::isfinite(spread) || spread > kMaxFilterMargin) return false;
  const int outset = int(std::ceil(spread));
  const Rect dr = m.mapRect(r.rect);
  if (!(dr.width() > 0) || !(dr.height() > 0)) return false;
  // The whole blurred box, not only what the clip shows: the entry then
  // serves any clip, and a clipped shadow keeps its soft edge.
  const DevRect area = DevRect::roundOut(dr).inflate(1 + outset);
  if (double(area.width()) * area.height() * 4 > double(ShadowCache::kMaxEntryBytes)) return false;
  if (area.intersect(st().clip).empty()) return true;

  ShadowKey k;
  k.w = area.width();
  k.h = area.height();
  k.x = quantisePx(dr.left - area.x0);
  k.y = quantisePx(dr.top - area.y0);
  k.rw = quantisePx(dr.width());
  k.rh = quantisePx(dr.height());
  const Radius corners[4] = {r.topLeft, r.topRight, r.bottomRight, r.bottomLeft};
  for (int i = 0; i < 4; ++i) {
    k.radii[size_t(2 * i)] = quantisePx(std::max(0.0, corners[i].x) * m.a);
    k.radii[size_t(2 * i + 1)] = quantisePx(std::max(0.0, corners[i].y) * m.d);
  }
  k.sigma = quantisePx(sigma);
  k.color = p.color.value;
  k.aa = p.antiAlias;

  ShadowCache& cache = shadowCache();
  const ShadowEntry* e = cache.find(k);
  if (!e) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, k.w, k.h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      return false;
    }
    {
      auto q = [](int64_t v) { return double(v) / 256.0; };
      RRect local;
      local.rect = Rect{q(k.x), q(k.y), q(k.x) + q(k.rw), q(k.y) + q(k.rh)};
      local.topLeft = {q(k.radii[0]), q(k.radii[1])};
      local.topRight = {q(k.radii[2]), q(k.radii[3])};
      local.bottomRight = {q(k.radii[4]), q(k.radii[5])};
      local.bottomLeft = {q(k.radii[6]), q(k.radii[7])};
      Path path;
      path.addRRect(local);
      cairo_t* c = cairo_create(s);
      cairo_set_antialias(c, p.antiAlias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
      setSource(c, p);
      appendPath(c, path);
      cairo_fill(c);
      cairo_destroy(c);
    }
    cairo_surface_flush(s);
    cairo_surface_t* surf = s;
    bool owned = false;
    int factor = 1;
    const double qs = double(k.sigma) / 256.0;
    auto blur = ImageFilter::blur(qs, qs);
    applyImageFilter(*blur, surf, owned, area, factor, 1.0);
    // A wide blur ran at a fraction of the size: scale it up once here, so
    // that every later frame composites it one to one instead of filtering
    // each pixel again (a panel's shadow cost milliseconds a frame that way).
    // The samples are the ones the scaled composite would take.
    cairo_surface_t* full = factor > 1 ? cairo_image_surface_create(CAIRO_FORMAT_ARGB32, k.w, k.h) : nullptr;
    if (full && cairo_surface_status(full) == CAIRO_STATUS_SUCCESS) {
      cairo_t* c = cairo_create(full);
      cairo_pattern_t* pat = cairo_pattern_create_for_surface(surf);
      cairo_matrix_t pm;
      cairo_matrix_init_scale(&pm, 1.0 / factor, 1.0 / factor);
      cairo_pattern_set_matrix(pat, &pm);
      cairo_pattern_set_filter(pat, CAIRO_FILTER_BILINEAR);
      cairo_set_source(c, pat);
      cairo_pattern_destroy(pat);
      cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
      cairo_paint(c);
      cairo_destroy(c);
      cairo_surface_flush(full);
      if (owned) releaseSurface(surf);
      e = cache.add(k, full, 1);
      owned = false;
    } else {
      e = cache.add(k, surf, factor);
    }
    if (full) cairo_surface_destroy(full);
    if (owned) cairo_surface_destroy(surf);
    cairo_surface_destroy(s);
  }
  composite(e->surface, area, e->factor, p.blendMode, 1.0);
  return true;
}

namespace {
thread_local bool tightFilterAreas = true;
}  // namespace

void Canvas::setTightFilterAreas(bool on) { tightFilterAreas = on; }

void Canvas::Impl::draw(const Paint& p, const Geometry& g) {
  if (layers.back().skip || st().clip.empty()) return;
  if (!g.boundsAreClip && !finiteRect(g.localBounds)) return;
  const bool shaderAlpha = p.shader != nullptr;
  const double alpha = shaderAlpha ? p.color.opacity() : 1.0;
  const double scale = deviceScale();
  const bool hasMask = p.maskFilter && p.maskFilter->sigma > 0;
  const bool hasColor = p.colorFilter && !p.colorFilter->isIdentity();
  bool native;
  cairo_operator_t op = toCairo(p.blendMode, native);
  const bool group = hasMask || hasColor || p.imageFilter || !native;
  cairo_antialias_t aa = p.antiAlias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE;

  // A paint that clears or replaces may leave the surface clear to Cairo.
  if (g.kind == Geometry::Kind::paint && p.blendMode != BlendMode::srcOver) top().written = false;
  if (!group) {
    if (drawKeptShape(p, g) || drawKeptGradient(p, g)) return;
    cairo_t* c = cr();
    cairo_save(c);
    cairo_set_operator(c, op);
    cairo_set_antialias(c, aa);
    setSource(c, p);
    detail::runGeometry(c, g, p, isUnbounded(p.blendMode), alpha, *this);
    cairo_restore(c);
    return;
  }

  double outsetLocal = (hasMask ? 3 * p.maskFilter->sigma : 0) + (p.imageFilter ? p.imageFilter->outset() : 0);
  double spread = outsetLocal * scale;
  int outset = std::isfinite(spread) ? int(std::ceil(std::clamp(spread, 0.0, double(kMaxFilterMargin)))) : 0;
  DevRect area = deviceBounds(g, p, outset);
  if (area.empty()) return;
  // Only a full-resolution mask blur shrinks: a downsampled one spreads past
  // the tight box when scaled back up.
  const bool fullResBlur = hasMask && !p.imageFilter && p.maskFilter->sigma * scale < 4;
  if (tightFilterAreas && fullResBlur && g.tightBounds && !g.boundsAreClip && finiteRect(*g.tightBounds)) {
    Geometry tight;
    tight.kind = g.kind;
    tight.localBounds = *g.tightBounds;
    const DevRect t = deviceBounds(tight, p, outset);
    if (t.empty()) return;
    constexpr int kGrid = 4;
    if (t.x0 > area.x0) area.x0 += (t.x0 - area.x0) / kGrid * kGrid;
    if (t.y0 > area.y0) area.y0 += (t.y0 - area.y0) / kGrid * kGrid;
    area.x1 = std::max(area.x0, std::min(area.x1, t.x1));
    area.y1 = std::max(area.y0, std::min(area.y1, t.y1));
    if (area.empty()) return;
  }
  // A blurred picture drawn again under the same transform onto the same
  // device area comes out the same: its blurred pixels are kept. The key is
  // the exact inputs, so a hit composites what this draw would make.
  const bool keep = g.pictureId != 0 && g.kind == Geometry::Kind::custom && hasMask && !hasColor && !p.imageFilter &&
                    !p.shader && native;
  ShadowKey key;
  if (keep) {
    const Matrix& m = st().m;
    key.picture = g.pictureId;
    key.w = area.width();
    key.h = area.height();
    key.x = area.x0;
    key.y = area.y0;
    key.sigma = int64_t(std::bit_cast<uint64_t>(p.maskFilter->sigma));
    key.color = p.color.value;
    key.aa = p.antiAlias;
    key.exact = {std::bit_cast<uint64_t>(m.a), std::bit_cast<uint64_t>(m.b), std::bit_cast<uint64_t>(m.c),
                 std::bit_cast<uint64_t>(m.d), std::bit_cast<uint64_t>(m.e), std::bit_cast<uint64_t>(m.f),
                 std::bit_cast<uint64_t>(g.pictureAt.x), std::bit_cast<uint64_t>(g.pictureAt.y)};
    if (const ShadowEntry* e = shadowCache().find(key)) {
      composite(e->surface, area, e->factor, p.blendMode, 1.0);
      return;
    }
  }
  cairo_surface_t* s = newSurface(area.width(), area.height());
  {
    cairo_t* c = scratchContext(s, area, st().m, aa);
    setSource(c, p);
    detail::runGeometry(c, g, p, false, alpha, *this);
    cairo_destroy(c);
  }
  cairo_surface_t* coverage = nullptr;
  if (!native && g.kind != Geometry::Kind::custom && !hasMask && !p.imageFilter) {
    coverage = cairo_image_surface_create(CAIRO_FORMAT_A8, area.width(), area.height());
    cairo_t* c = scratchContext(coverage, area, st().m, aa);
    cairo_set_source_rgba(c, 1, 1, 1, 1);
    Paint white = p;
    white.shader = nullptr;
    detail::runGeometry(c, g, white, false, 1.0, *this);
    cairo_destroy(c);
    cairo_surface_set_device_offset(coverage, 0, 0);
  }
  cairo_surface_flush(s);
  cairo_surface_set_device_offset(s, 0, 0);
  cairo_surface_t* surf = s;
  bool owned = false;
  int factor = 1;
  if (hasMask) {
    auto blur = ImageFilter::blur(p.maskFilter->sigma, p.maskFilter->sigma);
    applyImageFilter(*blur, surf, owned, area, factor, scale);
  }
  if (p.imageFilter) applyImageFilter(*p.imageFilter, surf, owned, area, factor, scale);
  if (hasColor) {
    cairo_surface_flush(surf);
    applyColorFilter(pixelsOf(surf), cairo_image_surface_get_width(surf), cairo_image_surface_get_height(surf),
                     strideWordsOf(surf), *p.colorFilter);
    cairo_surface_mark_dirty(surf);
  }
  composite(surf, area, factor, p.blendMode, 1.0, coverage);
  if (keep && size_t(cairo_image_surface_get_stride(surf)) * size_t(cairo_image_surface_get_height(surf)) <=
                  ShadowCache::kMaxEntryBytes)
    shadowCache().add(key, surf, factor);
  if (owned) releaseSurface(surf);
  releaseSurface(s);
  if (coverage) cairo_surface_destroy(coverage);
}

}  // namespace engine::gfx
