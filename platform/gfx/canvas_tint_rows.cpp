// The screen's tint over a frame in one walk of its rows: a flash's add,
// then one or two vignettes of black and dark red. Laid as separate draws
// the frame's rows went through memory three times and each vignette's
// picture once, four bytes a pixel; the rows were waiting on their loads.
// Here each row is read and written once, a vignette costs a byte or two a
// pixel, and inside its clear middle nothing. The arithmetic is the draws'
// own (the plus fill's saturating add; the one-to-one blit's source times
// alpha and its over, each rounded as x·y/255), so the pixels are theirs.
#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/detail/image_data.h"
#include "platform/gfx/detail/pixels.h"
#include "platform/gfx/detail/rounding_factors.h"
#include "platform/gfx/shade_planes.h"
#include "platform/gfx/tint_rows.h"

namespace engine::gfx {

using namespace detail;

bool& detail::tintRowsEnabled() {
  static thread_local bool on = true;
  return on;
}

long& detail::tintsTaken() {
  static thread_local long n = 0;
  return n;
}

bool& detail::tintWideKernelEnabled() {
  static thread_local bool on = true;
  return on;
}

// x·f/255 rounded, as mul255, is (x·K + 2^14) >> 15 for every x in 0..255
// with K one of a few values near f·2^15/255: one rounding multiply of
// 16-bit lanes in place of mul255's three steps. Found once by trying them.
const std::array<uint16_t, 256>& detail::roundingFactors() {
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> t{};
    for (uint32_t f = 0; f < 256; ++f) {
      const int ideal = int((f * 32768 + 127) / 255);
      for (int d = 0; d <= 64; ++d) {
        const int k = std::min(ideal + (d % 2 ? (d + 1) / 2 : -(d / 2)), 32767);
        if (k < 0) continue;
        bool ok = true;
        for (uint32_t x = 0; x < 256 && ok; ++x) ok = ((x * uint32_t(k) + 16384) >> 15) == mul255(x, f);
        if (ok) {
          t[f] = uint16_t(k);
          break;
        }
      }
    }
    return t;
  }();
  return table;
}

ShadePlanes ShadePlanes::of(const Image& image) {
  ShadePlanes out;
  if (!image) return out;
  cairo_surface_t* s = surfaceOf(image);
  cairo_surface_flush(s);
  const uint32_t* px = pixelsOf(s);
  const int stride = strideWordsOf(s), w = image.width(), h = image.height();
  bool red = false;
  for (int y = 0; y < h && !red; ++y)
    for (int x = 0; x < w; ++x) red |= chR(px[size_t(y) * size_t(stride) + size_t(x)]) != 0;
  const int perPixel = red ? 2 : 1;
  out._bytes.resize(size_t(w) * size_t(h) * size_t(perPixel));
  out._clear.resize(size_t(h));
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = px + size_t(y) * size_t(stride);
    uint8_t* b = out._bytes.data() + size_t(y) * size_t(w) * size_t(perPixel);
    Run best, run;
    for (int x = 0; x < w; ++x) {
      const uint32_t p = row[x];
      if ((p & 0xFFFFu) != 0 || chR(p) > chA(p)) return ShadePlanes();
      if (red) {
        b[2 * x] = uint8_t(chA(p));
        b[2 * x + 1] = uint8_t(chR(p));
      } else {
        b[x] = uint8_t(255 - chA(p));
      }
      if (p != 0) continue;
      if (run.to != x) run.from = x;
      run.to = x + 1;
      if (run.to - run.from > best.to - best.from) best = run;
    }
    out._clear[size_t(y)] = best;
  }
  out._red = red;
  out._width = w;
  out._height = h;
  return out;
}

namespace {

// How a span lays one shade: not at all, black (alpha only) or black and
// red, each as it is or scaled by the paint's alpha.
enum Kind : int { kNone, kBlack, kBlackScaled, kRed, kRedScaled, kKinds };

constexpr bool hasRed(int k) { return k == kRed || k == kRedScaled; }
constexpr bool scaled(int k) { return k == kBlackScaled || k == kRedScaled; }

// One shade's row bytes (ShadePlanes::row) from the span's first pixel,
// and its alpha (0..255).
// With the alpha's rounding factor (see roundingFactors).
struct ShadeSpan {
  const uint8_t* b = nullptr;
  uint32_t m = 255, km = 32767;
};

// d = (s × m) over d for s = (a, r, 0, 0): every channel times 255 - sa,
// plus sa and sr, each product rounded as mul255. At sa = 0 it keeps d and
// at 255 it is s, as the blit's skips and copies are.
template <int K>
__attribute__((always_inline)) inline uint32_t shadeOne(uint32_t p, const ShadeSpan& s, int x) {
  if constexpr (K == kNone) {
    return p;
  } else {
    uint32_t sa = hasRed(K) ? s.b[2 * x] : 255 - s.b[x], sr = hasRed(K) ? s.b[2 * x + 1] : 0;
    if constexpr (scaled(K)) {
      sa = mul255(sa, s.m);
      sr = mul255(sr, s.m);
    }
    const uint32_t ia = 255 - sa;
    return pack(mul255(chA(p), ia) + sa, mul255(chR(p), ia) + sr, mul255(chG(p), ia), mul255(chB(p), ia));
  }
}

// The vector kernels hold each pixel in its two byte halves as 16-bit
// lanes of 32: blue and red (`rb`), green and alpha (`ag`), the alpha kept
// as 255 - alpha. An over then scales every lane by the pixel's 255 - sa,
// and only red gains a term: sa + A·(255 - sa)/255 is 255 less
// (255 - A)·(255 - sa)/255, rounded the same (x·y/255 never falls on a
// half), so the alpha needs none.

// The span `s` from its pixel x on.
template <int K>
inline ShadeSpan advance(const ShadeSpan& s, int x) {
  if constexpr (K == kNone) return s;
  else return {s.b + size_t(x) * (hasRed(K) ? 2 : 1), s.m, s.km};
}

// ---- four pixels a step (the baseline's registers).
template <int K>
__attribute__((always_inline)) inline void shadeQuad(__m128i& rb, __m128i& ag, const ShadeSpan& s, int x,
                                                     __m128i m16) {
  if constexpr (K != kNone) {
    const __m128i zero = _mm_setzero_si128(), k255 = _mm_set1_epi16(255);
    __m128i f;
    if constexpr (hasRed(K)) {
      // Alpha and red side by side: four pixels' pairs as 16-bit lanes.
      __m128i sc = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.b + 2 * x)), zero);
      if constexpr (scaled(K)) sc = mul255x8(sc, m16);
      const __m128i n = _mm_sub_epi16(k255, sc);
      f = _mm_shufflehi_epi16(_mm_shufflelo_epi16(n, 0xA0), 0xA0);
      rb = _mm_add_epi16(mul255x8(rb, f), _mm_andnot_si128(_mm_set1_epi32(0xFFFF), sc));
    } else {
      int v;
      std::memcpy(&v, s.b + x, 4);
      f = _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero);
      if constexpr (scaled(K)) f = _mm_sub_epi16(k255, mul255x8(_mm_sub_epi16(k255, f), m16));
      f = _mm_unpacklo_epi16(f, f);
      rb = mul255x8(rb, f);
    }
    ag = mul255x8(ag, f);
  }
}

template <int K0, int K1>
void tintSpan(uint32_t* d, int n, uint32_t add, ShadeSpan s0, ShadeSpan s1) {
  const __m128i add4 = _mm_set1_epi32(int(add)), even = _mm_set1_epi16(0x00FF), flip = _mm_set1_epi32(0x00FF0000);
  const __m128i m0 = _mm_set1_epi16(short(s0.m)), m1 = _mm_set1_epi16(short(s1.m));
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(d + x);
    __m128i p = _mm_adds_epu8(_mm_loadu_si128(at), add4);
    if constexpr (K0 != kNone || K1 != kNone) {
      __m128i rb = _mm_and_si128(p, even), ag = _mm_xor_si128(_mm_srli_epi16(p, 8), flip);
      shadeQuad<K0>(rb, ag, s0, x, m0);
      shadeQuad<K1>(rb, ag, s1, x, m1);
      p = _mm_or_si128(rb, _mm_slli_epi16(_mm_xor_si128(ag, flip), 8));
    }
    _mm_storeu_si128(at, p);
  }
  for (; x < n; ++x) d[x] = shadeOne<K1>(shadeOne<K0>(plusFast(add, d[x]), s0, x), s1, x);
}

// ---- eight a step, where the processor has the wide registers. Products
// by the paint's alpha are one rounding multiply (roundingFactors); by a
// pixel's factor, mul255's three steps (a factor plane for the black shade
// would save two of them, but costs more in its reads than it saves).
// Eight bytes of a plane in both halves, each over its pixel's two lanes:
// pixels 0..3 in the low half, 4..7 in the high.
__attribute__((target("avx2"), always_inline)) inline __m256i spreadEight(const uint8_t* b) {
  long long eight;
  std::memcpy(&eight, b, 8);
  const __m256i spread = _mm256_setr_epi8(0, -1, 0, -1, 1, -1, 1, -1, 2, -1, 2, -1, 3, -1, 3, -1, 4, -1, 4, -1, 5, -1,
                                          5, -1, 6, -1, 6, -1, 7, -1, 7, -1);
  return _mm256_shuffle_epi8(_mm256_set1_epi64x(eight), spread);
}

template <int K>
__attribute__((target("avx2"), always_inline)) inline void shadeOctet(__m256i& rb, __m256i& ag, const ShadeSpan& s,
                                                                      int x, __m256i km) {
  if constexpr (K == kBlack) {
    const __m256i f = spreadEight(s.b + x);
    rb = mul255x16(rb, f);
    ag = mul255x16(ag, f);
  } else if constexpr (K != kNone) {
    const __m256i k255 = _mm256_set1_epi16(255);
    __m256i f;
    if constexpr (hasRed(K)) {
      __m256i sc = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.b + 2 * x)));
      if constexpr (scaled(K)) sc = _mm256_mulhrs_epi16(sc, km);
      // Each pixel's 255 - sa over both of its lanes.
      const __m256i dup = _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13, 0, 1, 0, 1, 4, 5, 4,
                                           5, 8, 9, 8, 9, 12, 13, 12, 13);
      f = _mm256_shuffle_epi8(_mm256_sub_epi16(k255, sc), dup);
      rb = _mm256_add_epi16(mul255x16(rb, f), _mm256_andnot_si256(_mm256_set1_epi32(0xFFFF), sc));
    } else {
      f = spreadEight(s.b + x);
      f = _mm256_sub_epi16(k255, _mm256_mulhrs_epi16(_mm256_sub_epi16(k255, f), km));
      rb = mul255x16(rb, f);
    }
    ag = mul255x16(ag, f);
  }
}

template <int K0, int K1>
__attribute__((target("avx2"))) void tintSpanWide(uint32_t* d, int n, uint32_t add, ShadeSpan s0,
                                                  ShadeSpan s1) {
  const __m256i add8 = _mm256_set1_epi32(int(add)), even = _mm256_set1_epi16(0x00FF);
  const __m256i flip = _mm256_set1_epi32(0x00FF0000);
  const __m256i m0 = _mm256_set1_epi16(short(s0.km)), m1 = _mm256_set1_epi16(short(s1.km));
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    __m256i* at = reinterpret_cast<__m256i*>(d + x);
    __m256i p = _mm256_adds_epu8(_mm256_loadu_si256(at), add8);
    if constexpr (K0 != kNone || K1 != kNone) {
      __m256i rb = _mm256_and_si256(p, even), ag = _mm256_xor_si256(_mm256_srli_epi16(p, 8), flip);
      shadeOctet<K0>(rb, ag, s0, x, m0);
      shadeOctet<K1>(rb, ag, s1, x, m1);
      p = _mm256_or_si256(rb, _mm256_slli_epi16(_mm256_xor_si256(ag, flip), 8));
    }
    _mm256_storeu_si256(at, p);
  }
  if (x == n) return;
  // The short loops are the baseline's, without the wide encoding: the
  // compiler tail-calls them leaving the wide registers' upper halves
  // dirty, and legacy instructions then stall on every step. Cleared here,
  // a row's tail costs a few pixels' work and not the whole span's again.
  _mm256_zeroupper();
  tintSpan<K0, K1>(d + x, n - x, add, advance<K0>(s0, x), advance<K1>(s1, x));
}

using SpanFn = void (*)(uint32_t*, int, uint32_t, ShadeSpan, ShadeSpan);
template <int... I>
constexpr std::array<SpanFn, sizeof...(I)> spanTable(std::integer_sequence<int, I...>, bool wide) {
  return wide ? std::array<SpanFn, sizeof...(I)>{&tintSpanWide<I / kKinds, I % kKinds>...}
              : std::array<SpanFn, sizeof...(I)>{&tintSpan<I / kKinds, I % kKinds>...};
}
const std::array<SpanFn, kKinds * kKinds>& spans(bool wide) {
  static const auto narrow = spanTable(std::make_integer_sequence<int, kKinds * kKinds>(), false);
  static const auto broad = spanTable(std::make_integer_sequence<int, kKinds * kKinds>(), true);
  return wide ? broad : narrow;
}

// The whole number a device coordinate sits on, if it sits on one.
bool wholeAt(double v, int& out) {
  if (!(std::abs(v) < 1e8)) return false;
  const int r = int(std::floor(v + 0.5));
  if (!(std::abs(v - r) <= 1e-6)) return false;
  out = r;
  return true;
}

using Tint = TintRows;

// Row y's columns [x0, x1), cut where a shade's clear middle begins or
// ends: each piece lays only the shades it is outside of. The middles are
// narrowed to whole steps of eight from x0 (a clear pixel laid is kept as
// it is), so only the row's last piece has a tail for the short loops.
void tintRow(const Tint& t, uint32_t* row, int y, int x0, int x1) {
  int cuts[6] = {x0, x1};
  int n = 2;
  const uint8_t* rows[2] = {nullptr, nullptr};
  int from[2] = {0, 0}, to[2] = {0, 0};
  for (int i = 0; i < t.count; ++i) {
    const ShadePlanes& p = *t.planes[i];
    const int v = y - t.y0;
    rows[i] = p.row(v);
    from[i] = x0 + ((std::max(t.x0 + p.clearFrom(v), x0) - x0 + 7) & ~7);
    to[i] = x0 + ((std::min(t.x0 + p.clearTo(v), x1) - x0) & ~7);
    if (from[i] >= to[i]) continue;
    cuts[n++] = from[i];
    cuts[n++] = to[i];
  }
  for (int i = 1; i < n; ++i)  // at most six: in place
    for (int j = i; j > 0 && cuts[j - 1] > cuts[j]; --j) std::swap(cuts[j - 1], cuts[j]);
  for (int c = 0; c + 1 < n; ++c) {
    const int a = cuts[c], b = cuts[c + 1];
    if (a >= b) continue;
    int k[2] = {kNone, kNone};
    ShadeSpan at[2];
    for (int i = 0; i < t.count; ++i) {
      if (a >= from[i] && b <= to[i]) continue;  // inside its clear middle
      k[i] = t.kind[i];
      const int u = a - t.x0;  // the planes' column
      at[i] = {rows[i] + size_t(u) * (hasRed(k[i]) ? 2 : 1), t.alpha[i], t.factor[i]};
    }
    if (k[0] == kNone && k[1] == kNone && t.add == 0) continue;
    spans(t.wide)[size_t(k[0] * kKinds + k[1])](row + (a - x0), b - a, t.add, at[0], at[1]);
  }
}

}  // namespace

void TintRows::layRow(uint32_t* row, int y, int from, int to) const {
  if (!empty && from < to) tintRow(*this, row, y, from, to);
}

bool prepareTint(Canvas& canvas, const Rect& rect, Color add, std::span<const Canvas::Shade> shades, TintRows& t) {
  t = TintRows{};
  Canvas::Impl& im = canvas.impl();
  if (im.muted) return true;
  if (im.recording || im.layers.empty() || !fastBlitsEnabled() || !fastFillsEnabled() ||
      !tintRowsEnabled())
    return false;
  if (shades.size() > 2 || !(im.st().clipSimple || im.st().region)) return false;
  const Matrix& m = im.st().m;
  if (!m.isScaleTranslate()) return false;
  const Rect d = m.mapRect(rect);
  if (!wholeAt(d.left, t.x0) || !wholeAt(d.top, t.y0) || !wholeAt(d.right, t.x1) || !wholeAt(d.bottom, t.y1))
    return false;
  t.add = cairoPremultiplied(add);
  for (const Canvas::Shade& s : shades) {
    if (!s.planes || s.alpha <= 0) continue;
    const ShadePlanes& p = *s.planes;
    if (!p || p.width() != t.x1 - t.x0 || p.height() != t.y1 - t.y0) return false;
    const uint32_t a = uint32_t(std::min(s.alpha, 255));
    t.planes[t.count] = &p;
    t.alpha[t.count] = a;
    t.factor[t.count] = roundingFactors()[a];
    t.kind[t.count] = p.hasRed() ? (a == 255 ? kRed : kRedScaled) : (a == 255 ? kBlack : kBlackScaled);
    ++t.count;
  }
  ++tintsTaken();
  t.empty = im.layers.back().skip || im.st().clip.empty() || (t.add == 0 && t.count == 0);
  t.wide = hasWideRegisters() && tintWideKernelEnabled();
  return true;
}

void layTint(Canvas& canvas, const TintRows& t) {
  if (t.empty || canvas.impl().muted) return;
  canvas.impl().withPixels(DevRect{t.x0, t.y0, t.x1, t.y1}, [c = &t](const PixelView& v, const DevRect& r) {
    for (int y = r.y0; y < r.y1; ++y) c->layRow(v.row(y, r.x0), y, r.x0, r.x1);
  });
}

bool Canvas::tintRect(const Rect& rect, Color add, std::span<const Shade> shades) {
  TintRows t;
  if (!prepareTint(*this, rect, add, shades, t)) return false;
  layTint(*this, t);
  return true;
}

}  // namespace engine::gfx
