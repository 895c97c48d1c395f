#pragma once
// Internal: premultiplied ARGB32 pixel arithmetic and the pixel filters.
#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/gfx/paint.h"

namespace engine::gfx::detail {

// a*b/255 rounded, for 0..255 inputs.
inline uint32_t mul255(uint32_t a, uint32_t b) {
  uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}
inline uint32_t pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }
inline uint32_t chA(uint32_t p) { return p >> 24; }
inline uint32_t chR(uint32_t p) { return (p >> 16) & 0xFF; }
inline uint32_t chG(uint32_t p) { return (p >> 8) & 0xFF; }
inline uint32_t chB(uint32_t p) { return p & 0xFF; }

// Every channel times k/255.
inline uint32_t scalePixel(uint32_t p, uint32_t k) {
  if (k >= 255) return p;
  return pack(mul255(chA(p), k), mul255(chR(p), k), mul255(chG(p), k), mul255(chB(p), k));
}
inline uint32_t plusPixel(uint32_t s, uint32_t d) {
  auto add = [](uint32_t x, uint32_t y) { uint32_t v = x + y; return v > 255 ? 255u : v; };
  return pack(add(chA(s), chA(d)), add(chR(s), chR(d)), add(chG(s), chG(d)), add(chB(s), chB(d)));
}
// Always inlined: per-pixel loops that call it are long enough that the
// compiler would otherwise make it a call per pixel.
__attribute__((always_inline)) inline uint32_t srcOverPixel(uint32_t s, uint32_t d) {
  uint32_t ia = 255 - chA(s);
  if (ia == 0) return s;
  if (ia == 255) return d;
  return pack(chA(s) + mul255(chA(d), ia), chR(s) + mul255(chR(d), ia), chG(s) + mul255(chG(d), ia),
              chB(s) + mul255(chB(d), ia));
}
__attribute__((always_inline)) inline uint32_t modulatePixel(uint32_t s, uint32_t d) {
  return pack(mul255(chA(s), chA(d)), mul255(chR(s), chR(d)), mul255(chG(s), chG(d)), mul255(chB(s), chB(d)));
}

// Two channels per multiply; k in 0..256 (256 keeps the pixel).
inline uint32_t scaleFast(uint32_t p, uint32_t k) {
  uint32_t rb = ((p & 0x00FF00FFu) * k) >> 8;
  uint32_t ag = ((p >> 8) & 0x00FF00FFu) * k;
  return (rb & 0x00FF00FFu) | (ag & 0xFF00FF00u);
}
inline uint32_t alphaToScale(uint32_t a) { return a + (a >> 7); }
// Saturating add of all four channels.
inline uint32_t plusFast(uint32_t s, uint32_t d) {
  uint32_t rb = (s & 0x00FF00FFu) + (d & 0x00FF00FFu);
  uint32_t ag = ((s >> 8) & 0x00FF00FFu) + ((d >> 8) & 0x00FF00FFu);
  rb = (rb | (((rb >> 8) & 0x00010001u) * 0xFFu)) & 0x00FF00FFu;
  ag = (ag | (((ag >> 8) & 0x00010001u) * 0xFFu)) & 0x00FF00FFu;
  return rb | (ag << 8);
}
inline uint32_t srcOverFast(uint32_t s, uint32_t d) {
  uint32_t ia = 255 - (s >> 24);
  return ia == 0 ? s : s + scaleFast(d, alphaToScale(ia));
}

// Whether the processor has the wide (AVX2) registers: loops built for
// them take eight pixels a step, the SSE2 ones what is left.
inline bool hasWideRegisters() {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
}
// Whether it has the AVX-512 registers with byte and word lanes too: the
// rows built for them take sixteen pixels a step and mask their last one.
inline bool hasWiderRegisters() {
  static const bool wider =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
  return wider;
}

// The columns [first, second) of a row of `w` pixels that hold anything
// (not clear); none is {w, 0}. Sixteen pixels a test from either end
// where the processor has the wide registers (pixels.cpp).
std::pair<int, int> inkedSpan(const uint32_t* row, int w);

// ---- four pixels a step (SSE2), each channel a 16-bit lane.

// mul255 per lane: with t = a·b + 128, (t + (t >> 8)) >> 8 is (t · 257) >> 16
// for every t here.
inline __m128i mul255x8(__m128i a, __m128i b) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
  return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}
// mul255x8 sixteen lanes at a time, and each pixel's alpha lane over its
// four (two pixels a 128-bit half), where the processor has the wide
// registers.
__attribute__((target("avx2"), always_inline)) inline __m256i mul255x16(__m256i a, __m256i b) {
  const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
  return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}
__attribute__((target("avx2"), always_inline)) inline __m256i alphaLanesWide(__m256i p) {
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(p, 0xFF), 0xFF);
}
// d = s over d for a row of premultiplied sources side by side (a kept
// raster blitted one to one), eight a step: the pixels of overRow's
// one-pixel rule, a clear source keeping its destination.
__attribute__((target("avx2"))) inline void overRowWide(uint32_t* d, const uint32_t* s, int n) {
  const __m256i zero = _mm256_setzero_si256(), k255 = _mm256_set1_epi16(255), a255 = _mm256_set1_epi32(255);
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
    const __m256i a = _mm256_srli_epi32(sp, 24);
    const __m256i clear = _mm256_cmpeq_epi32(a, zero);
    if (_mm256_movemask_epi8(clear) == -1) continue;
    __m256i* at = reinterpret_cast<__m256i*>(d + x);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, a255)) == -1) {
      _mm256_storeu_si256(at, sp);
      continue;
    }
    const __m256i dp = _mm256_loadu_si256(at);
    const __m256i lo = mul255x16(_mm256_unpacklo_epi8(dp, zero),
                                 _mm256_sub_epi16(k255, alphaLanesWide(_mm256_unpacklo_epi8(sp, zero))));
    const __m256i hi = mul255x16(_mm256_unpackhi_epi8(dp, zero),
                                 _mm256_sub_epi16(k255, alphaLanesWide(_mm256_unpackhi_epi8(sp, zero))));
    const __m256i out = _mm256_add_epi8(_mm256_packus_epi16(lo, hi), sp);
    _mm256_storeu_si256(at, _mm256_blendv_epi8(out, dp, clear));
  }
  for (; x < n; ++x) {
    const uint32_t px = s[x], a = px >> 24;
    if (a == 255) d[x] = px;
    else if (a) d[x] = srcOverPixel(px, d[x]);
  }
}
// Four pixels times m/255 (0..255, rounded as mul255), or times k/256
// (0..256, truncated as scaleFast).
inline __m128i scaleQuad255(__m128i p, __m128i m16) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_packus_epi16(mul255x8(_mm_unpacklo_epi8(p, zero), m16), mul255x8(_mm_unpackhi_epi8(p, zero), m16));
}
inline __m128i scaleQuadFast(__m128i p, __m128i k16) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), k16), 8),
                          _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), k16), 8));
}

// d = s over d for a row of premultiplied sources with Cairo's rounding
// (srcOverPixel), four pixels a step: load(x) gives pixels x .. x + 3 as
// they are, scale(quad) the same made what is drawn, and one(x) pixel x
// made what is drawn. Four clear pixels leave the destination unread, four
// opaque ones replace it. `Early` looks for clear ones before scaling (rows
// with wide clear margins, where scaling them costs); otherwise after, and
// a clear pixel among others keeps its destination even when its colour
// is not premultiplied. Valid sources never carry past a channel.
// Inlined into each caller's loop: a call per row costs more than short
// rows take.
template <bool Early, class Load, class Scale, class One>
__attribute__((always_inline)) inline void overRow(uint32_t* d, int n, Load&& load, Scale&& scale, One&& one) {
  const __m128i zero = _mm_setzero_si128(), k255 = _mm_set1_epi32(255);
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    __m128i sp = load(x);
    if (Early && _mm_movemask_epi8(_mm_cmpeq_epi32(sp, zero)) == 0xFFFF) continue;
    sp = scale(sp);
    const __m128i a = _mm_srli_epi32(sp, 24);
    __m128i clear = zero;
    if (!Early) {
      clear = _mm_cmpeq_epi32(a, zero);
      if (_mm_movemask_epi8(clear) == 0xFFFF) continue;
    }
    __m128i* at = reinterpret_cast<__m128i*>(d + x);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, k255)) == 0xFFFF) {
      _mm_storeu_si128(at, sp);
      continue;
    }
    const __m128i ia = _mm_sub_epi32(k255, a);
    const __m128i ia2 = _mm_or_si128(ia, _mm_slli_epi32(ia, 16));
    const __m128i dp = _mm_loadu_si128(at);
    const __m128i lo = mul255x8(_mm_unpacklo_epi8(dp, zero), _mm_unpacklo_epi32(ia2, ia2));
    const __m128i hi = mul255x8(_mm_unpackhi_epi8(dp, zero), _mm_unpackhi_epi32(ia2, ia2));
    __m128i out = _mm_add_epi8(_mm_packus_epi16(lo, hi), sp);
    if (!Early) out = _mm_or_si128(_mm_and_si128(clear, dp), _mm_andnot_si128(clear, out));
    _mm_storeu_si128(at, out);
  }
  for (; x < n; ++x) {
    const uint32_t px = one(x);
    const uint32_t a = px >> 24;
    if (a == 255) d[x] = px;
    else if (a) d[x] = srcOverPixel(px, d[x]);
  }
}

// d = (s × m/255) over d: the paint's alpha as Cairo applies it.
__attribute__((always_inline)) inline void overRowAlpha(uint32_t* d, const uint32_t* s, int n, uint32_t m) {
  const __m128i m16 = _mm_set1_epi16(short(m));
  overRow<true>(
      d, n, [s](int x) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x)); },
      [m, m16](__m128i p) { return m == 255 ? p : scaleQuad255(p, m16); },
      [s, m](int x) { return m == 255 ? s[x] : scalePixel(s[x], m); });
}

// The colour Cairo composites for a solid source: channel and alpha as
// 16-bit values (v * 257), their product rounded to 16 bits, cut to its
// high byte.
inline uint32_t cairoPremultiplied(Color c) {
  const uint64_t a16 = uint64_t(c.alpha()) * 257;
  auto ch = [a16](int v) { return uint32_t((uint64_t(v) * 257 * a16 + 0x8000) / 65535) >> 8; };
  return (uint32_t(c.alpha()) << 24) | (ch(c.red()) << 16) | (ch(c.green()) << 8) | ch(c.blue());
}

// Any mode: src over dst, both premultiplied.
uint32_t blendPixel(BlendMode mode, uint32_t src, uint32_t dst);

// blendPixel(BlendMode::multiply, ...) with the mode fixed, the same float
// steps in the same order: the same pixels without the switch and call
// (dark glows multiply whole sprites a frame).
__attribute__((always_inline)) inline uint32_t multiplyPixel(uint32_t src, uint32_t dst) {
  const float sa = chA(src) / 255.f, da = chA(dst) / 255.f;
  const float s[3] = {chR(src) / 255.f, chG(src) / 255.f, chB(src) / 255.f};
  const float d[3] = {chR(dst) / 255.f, chG(dst) / 255.f, chB(dst) / 255.f};
  const float oa = sa + da - sa * da;
  const auto byte = [](float v) -> uint32_t {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return uint32_t(v * 255.0f + 0.5f);
  };
  const uint32_t a = byte(oa);
  uint32_t out[3];
  for (int i = 0; i < 3; ++i) {
    const float cs = sa > 0 ? s[i] / sa : 0, cb = da > 0 ? d[i] / da : 0;
    out[i] = std::min(byte((1 - da) * s[i] + (1 - sa) * d[i] + sa * da * (cs * cb)), a);
  }
  return pack(a, out[0], out[1], out[2]);
}

// Applies a colour filter to premultiplied pixels in place.
void applyColorFilter(uint32_t* px, int width, int height, int strideWords, const ColorFilter& f);
// Writes to `out` the row as applyColorFilter would leave it, when the row
// is opaque and the filter a matrix that keeps it opaque (a frame's grade);
// false, with `out` untouched, for any other row or filter.
bool colorFilterOpaqueRowInto(const uint32_t* row, uint32_t* out, int width, const ColorFilter& f);

// The widths (odd) of three box passes that together approximate a
// Gaussian of sigma.
void boxesForGauss(double sigma, int out[3]);

// Gaussian blur in place with transparent edges (three box passes per axis).
void gaussianBlur(uint32_t* px, int width, int height, int strideWords, double sigmaX, double sigmaY);

// Heat shimmer in place: row y slides sideways by strength × amplitude ×
// a sum of two waves over x, y and time (sub-pixel, read from a copy of
// the row, clamped at the edges). `scratch` keeps its buffers between calls.
struct ShimmerScratch {
  std::vector<uint32_t> row;
  std::vector<float> columns;
};
void shimmerRows(uint32_t* px, int width, int height, int strideWords, int originY, double time, double strength,
                 double amplitude, double wavelength, ShimmerScratch& scratch);

// Box-averages `factor` x `factor` blocks (factor at most 16) into dst
// (ceil(w/f) x ceil(h/f)); each source row through `before` first, if given.
// With `inked` and no `before`, each source row's inkedSpan is written
// there (one a row) and only that span is summed: the rows are read once
// for both.
void downsample(const uint32_t* src, int width, int height, int srcStride, int factor, uint32_t* dst, int dstStride,
                const ColorFilter* before = nullptr, std::pair<int, int>* inked = nullptr);

// Whether `downsample` takes the opaque rows under `before` in whole
// steps a byte (a bright pass: each channel through a curve of its own,
// alpha kept) rather than through the float rows.
bool summedInSteps(const ColorFilter& before);
// Whether every pixel of the row is opaque.
bool rowIsOpaque(const uint32_t* row, int width);

// A draw's span of a row is a few cache lines, too short for the processor
// to stream on its own, and a frame's pixels seldom stay cached between
// draws: a row loop asks for the span this many rows down while it lays
// the current one (a shape's rows change little from one to the next).
constexpr int kPrefetchRows = 2;

// Asks for the cache lines of pixels [0, n) from `p`: to be written (a
// layer's) or only read (a sprite's source).
static inline void prefetchSpan(const uint32_t* p, int n, bool written = true) {
  const char* at = reinterpret_cast<const char*>(p);
  const char* end = reinterpret_cast<const char*>(p + n);
  for (at -= reinterpret_cast<uintptr_t>(at) & 63; at < end; at += 64) {
    if (written) __builtin_prefetch(at, 1);
    else __builtin_prefetch(at, 0);
  }
}

}  // namespace engine::gfx::detail
