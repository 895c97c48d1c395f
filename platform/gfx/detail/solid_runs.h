#pragma once
// Internal: solid colour laid over rows of pixels, shared by the fast fills
// and the radial bands. Defined here, with internal linkage, so each stays
// inlinable where its loops run.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/gfx/detail/pixels.h"

namespace engine::gfx::detail {

// A premultiplied colour over every one of `n` pixels, eight a step, the
// last few masked off: the inside of a shape, or a zone of the radial bands.
static inline __attribute__((target("avx2"))) void overColourRunWide(uint32_t* row, int n, uint32_t s) {
  if (chA(s) == 255) {
    std::fill_n(row, n, s);
    return;
  }
  if (s == 0) return;
  const __m256i zero = _mm256_setzero_si256(), k255 = _mm256_set1_epi16(255);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i c16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(s)), zero);
  const __m256i ia = _mm256_sub_epi16(k255, alphaLanesWide(c16));
  for (int i = 0; i < n; i += 8) {
    const int left = n - i;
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

// A solid premultiplied colour over a row through coverage, eight pixels
// a step where the processor has the wide registers (the fast fills' four
// at a time is overSolidSpan); the last few are taken as eight with the
// rest masked off, so short spans (a shape's edges) need no pixel-by-pixel
// tail. Unpacking works within 128-bit halves, so the coverage is spread in
// the same order. A row is taken whole: its pixels before the gap and after
// it through their coverage, the gap's as one colour (see solidRun), with
// the constants set up once.
static inline __attribute__((target("avx2"))) void overSolidRowWide(uint32_t* row, const uint8_t* cov, int n,
                                                                    int g0, int g1, uint32_t level, uint32_t solid) {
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
  overColourRunWide(row + g0, g1 - g0, scalePixel(solid, level));
  FAST_FILL_SPAN(g1, n)
#undef FAST_FILL_SPAN
}

// A solid premultiplied colour over (or added to) `n` pixels that all take
// coverage `k`: the pixels the span loops make of it.
static inline void solidRun(uint32_t* row, int n, uint32_t solid, uint32_t k, bool plus) {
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
  // Long runs (a modal's veil over the whole screen) take eight a step.
  if (n >= 16 && hasWideRegisters()) {
    overColourRunWide(row, n, s);
    return;
  }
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

}  // namespace engine::gfx::detail
