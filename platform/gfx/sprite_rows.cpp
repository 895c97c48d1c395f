// The sprite row kernels: one pixel at a time, and eight a step where the
// processor has the wide registers, giving the very same words.
#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "platform/gfx/detail/pixels.h"
#include "platform/gfx/detail/sprite_rows.h"

namespace engine::gfx {

using namespace detail;

namespace {

// Eight pixels from a row with `left` of them still in it, the rest of the
// step masked off (neither read nor written).
__attribute__((target("avx2"), always_inline)) inline __m256i tailMask(int left) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(left), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
__attribute__((target("avx2"), always_inline)) inline __m256i loadStep(const uint32_t* p, int left, __m256i mask) {
  return left >= 8 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))
                   : _mm256_maskload_epi32(reinterpret_cast<const int*>(p), mask);
}
__attribute__((target("avx2"), always_inline)) inline void storeStep(uint32_t* p, int left, __m256i mask, __m256i v) {
  if (left >= 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  else _mm256_maskstore_epi32(reinterpret_cast<int*>(p), mask, v);
}

// overRowAlpha eight pixels a step, the last few masked off: the same
// pixels to the bit. Sprites' rows are a few steps of four (sparks' dots).
__attribute__((target("avx2"))) void overRowAlphaWideImpl(uint32_t* d, const uint32_t* s, int n, uint32_t m) {
  const __m256i zero = _mm256_setzero_si256(), k255 = _mm256_set1_epi16(255), m16 = _mm256_set1_epi16(short(m));
  for (int i = 0; i < n; i += 8) {
    const int left = n - i;
    const __m256i mask = tailMask(left);
    const __m256i sp = loadStep(s + i, left, mask);
    if (_mm256_testz_si256(sp, sp)) continue;  // clear: the pixels stay
    __m256i slo = _mm256_unpacklo_epi8(sp, zero), shi = _mm256_unpackhi_epi8(sp, zero);
    if (m != 255) {
      slo = mul255x16(slo, m16);
      shi = mul255x16(shi, m16);
    }
    const __m256i dp = loadStep(d + i, left, mask);
    const __m256i dlo =
        _mm256_add_epi16(slo, mul255x16(_mm256_unpacklo_epi8(dp, zero), _mm256_sub_epi16(k255, alphaLanesWide(slo))));
    const __m256i dhi =
        _mm256_add_epi16(shi, mul255x16(_mm256_unpackhi_epi8(dp, zero), _mm256_sub_epi16(k255, alphaLanesWide(shi))));
    const __m256i out = _mm256_packus_epi16(dlo, dhi);
    storeStep(d + i, left, mask, out);
  }
}

}  // namespace

namespace {

// A sprite pixel tinted by `color` (a white sprite's by its alpha alone);
// false where the sprite leaves the layer's pixel as it is.
inline bool tintPixel(uint32_t color, uint32_t src, bool white, uint32_t& px) {
  if (white) {
    const uint32_t a = src >> 24;
    if (a == 0) return false;
    px = scaleFast(color, alphaToScale(a));
    return true;
  }
  px = modulatePixel(color, src);
  return px != 0;
}

}  // namespace

void detail::tintedSpriteRow(BlendMode pass, uint32_t* d, const uint32_t* s, int n, uint32_t color, bool white) {
  for (int x = 0; x < n; ++x) {
    uint32_t px;
    if (!tintPixel(color, s[x], white, px)) continue;
    d[x] = pass == BlendMode::srcOver ? srcOverFast(px, d[x]) : scalePixel(d[x], 255 - chA(px));
  }
}

namespace {

// tintedSpriteRow eight pixels a step, the last few masked off. Every step
// is the one-pixel sum per 16-bit lane: a clear source pixel comes out as
// its destination (scaled by 256/256 or 255/255), so it needs no mask, and
// premultiplied channels never pass 255 before packing.
template <bool Over, bool White>
__attribute__((target("avx2"))) void tintedRowWide(uint32_t* d, const uint32_t* s, int n, uint32_t color) {
  const __m256i zero = _mm256_setzero_si256(), k255 = _mm256_set1_epi16(255);
  const __m256i c16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(color)), zero);
  // Source and destination lanes (two pixels a 128-bit half) to the result.
#define TINTED_ROW_LANES(sp16, dp16, out)                                                                  \
  do {                                                                                                     \
    __m256i t_;                                                                                            \
    if (White) {                                                                                           \
      const __m256i a_ = alphaLanesWide(sp16);                                                             \
      t_ = _mm256_srli_epi16(_mm256_mullo_epi16(c16, _mm256_add_epi16(a_, _mm256_srli_epi16(a_, 7))), 8); \
    } else {                                                                                               \
      t_ = mul255x16(c16, (sp16));                                                                         \
    }                                                                                                      \
    const __m256i ia_ = _mm256_sub_epi16(k255, alphaLanesWide(t_));                                        \
    if (Over)                                                                                              \
      (out) = _mm256_add_epi16(                                                                            \
          t_, _mm256_srli_epi16(_mm256_mullo_epi16((dp16), _mm256_add_epi16(ia_, _mm256_srli_epi16(ia_, 7))), 8)); \
    else                                                                                                   \
      (out) = mul255x16((dp16), ia_);                                                                      \
  } while (0)
  for (int i = 0; i < n; i += 8) {
    const int left = n - i;
    const __m256i mask = tailMask(left);
    const __m256i sp = loadStep(s + i, left, mask);
    if (_mm256_testz_si256(sp, sp)) continue;  // clear: the pixels stay
    const __m256i dp = loadStep(d + i, left, mask);
    __m256i lo, hi;
    TINTED_ROW_LANES(_mm256_unpacklo_epi8(sp, zero), _mm256_unpacklo_epi8(dp, zero), lo);
    TINTED_ROW_LANES(_mm256_unpackhi_epi8(sp, zero), _mm256_unpackhi_epi8(dp, zero), hi);
    const __m256i out = _mm256_packus_epi16(lo, hi);
    storeStep(d + i, left, mask, out);
  }
#undef TINTED_ROW_LANES
}

}  // namespace

void detail::tintedSpriteRowWide(BlendMode pass, uint32_t* d, const uint32_t* s, int n, uint32_t color, bool white) {
  if (pass == BlendMode::srcOver) {
    if (white) tintedRowWide<true, true>(d, s, n, color);
    else tintedRowWide<true, false>(d, s, n, color);
  } else {
    if (white) tintedRowWide<false, true>(d, s, n, color);
    else tintedRowWide<false, false>(d, s, n, color);
  }
}

void detail::multipliedSpriteRow(uint32_t* d, const uint32_t* s, int n, uint32_t color, bool white) {
  for (int x = 0; x < n; ++x) {
    uint32_t px;
    if (!tintPixel(color, s[x], white, px)) continue;
    d[x] = multiplyPixel(px, d[x]);
  }
}

namespace {

// multiplyPixel on eight pixels in whole numbers: the same bytes. Its float
// steps come to (1 - da)·s + (1 - sa)·d + s·d per channel (the product
// dropped where either alpha is 0), that is N / 255² for the whole N below,
// rounded at the end as N / 255 half up. N / 255 + 1/2 is never whole and
// lies at least 1/510 from a whole number, much further than the floats'
// rounding can move it, so both give the same byte; checked over every
// alpha and channel pair of source and destination. Here four pixels as
// 16-bit channels to their results; multiplyWide below takes eight.
__attribute__((target("avx2"), always_inline)) inline __m256i multiplyLanesWide(__m256i s16, __m256i d16) {
  const __m256i zero = _mm256_setzero_si256(), k255 = _mm256_set1_epi16(255);
  const __m256i sa = alphaLanesWide(s16), da = alphaLanesWide(d16);
  const __m256i either = _mm256_or_si256(_mm256_cmpeq_epi16(sa, zero), _mm256_cmpeq_epi16(da, zero));
  // N = s·(255 - da + d) + d·(255 - sa), the pairs multiplied and summed in
  // 32 bits (every factor below 511, so none is taken as negative).
  const __m256i ws = _mm256_add_epi16(_mm256_sub_epi16(k255, da), _mm256_andnot_si256(either, d16));
  const __m256i wd = _mm256_sub_epi16(k255, sa);
  const __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(s16, d16), _mm256_unpacklo_epi16(ws, wd));
  const __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(s16, d16), _mm256_unpackhi_epi16(ws, wd));
  // (N + 127) / 255, a sum past 65535 (past 255 once divided) held there by
  // the pack; 32897 / 2^23 divides by 255 exactly below 2^16.
  const __m256i half = _mm256_set1_epi32(127);
  const __m256i m = _mm256_packus_epi32(_mm256_add_epi32(lo, half), _mm256_add_epi32(hi, half));
  const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(m, _mm256_set1_epi16(short(32897))), 7);
  // The alpha no more than 255, each channel no more than the alpha.
  return _mm256_min_epu16(q, _mm256_min_epu16(alphaLanesWide(q), k255));
}

__attribute__((target("avx2"))) __m256i multiplyWide(__m256i src, __m256i dst) {
  const __m256i zero = _mm256_setzero_si256();
  // Over opaque pixels (a dark glow on the scene) N is d·(s + 255 - sa),
  // the product kept or dropped alike, and s + 255 - sa is at most 255
  // where no channel passes its alpha: a rounded d·k / 255 per channel,
  // the alpha staying 255.
  const __m256i alphaBits = _mm256_set1_epi32(int(0xFF000000u));
  const __m256i sa = _mm256_shuffle_epi8(src, _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15,
                                                               3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15));
  const __m256i opaqueUnder = _mm256_cmpeq_epi32(_mm256_and_si256(dst, alphaBits), alphaBits);
  const __m256i valid = _mm256_cmpeq_epi8(_mm256_max_epu8(src, sa), sa);
  if (_mm256_movemask_epi8(_mm256_and_si256(opaqueUnder, valid)) == -1) {
    const __m256i k = _mm256_add_epi8(src, _mm256_sub_epi8(_mm256_set1_epi8(char(255)), sa));
    return _mm256_packus_epi16(mul255x16(_mm256_unpacklo_epi8(dst, zero), _mm256_unpacklo_epi8(k, zero)),
                               mul255x16(_mm256_unpackhi_epi8(dst, zero), _mm256_unpackhi_epi8(k, zero)));
  }
  return _mm256_packus_epi16(multiplyLanesWide(_mm256_unpacklo_epi8(src, zero), _mm256_unpacklo_epi8(dst, zero)),
                             multiplyLanesWide(_mm256_unpackhi_epi8(src, zero), _mm256_unpackhi_epi8(dst, zero)));
}

// The tinted pixels of multipliedSpriteRow, eight a step, and which of them
// the one-pixel loop would blend.
template <bool White>
__attribute__((target("avx2"))) void multipliedRowWide(uint32_t* d, const uint32_t* s, int n, uint32_t color) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i c16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(color)), zero);
#define MULTIPLIED_ROW_TINT(sp16, out)                                                                      \
  do {                                                                                                     \
    if (White) {                                                                                           \
      const __m256i a_ = alphaLanesWide(sp16);                                                             \
      (out) = _mm256_srli_epi16(_mm256_mullo_epi16(c16, _mm256_add_epi16(a_, _mm256_srli_epi16(a_, 7))), 8); \
    } else {                                                                                               \
      (out) = mul255x16(c16, (sp16));                                                                      \
    }                                                                                                      \
  } while (0)
  // The last step masked as in the other rows: the one-pixel multiply of
  // a row's last few pixels cost a third of the wide steps. Lanes past the
  // row take an opaque destination, so that the step may still take the
  // opaque sums; they are neither read nor written.
  const __m256i alphaBits = _mm256_set1_epi32(int(0xFF000000u));
  for (int i = 0; i < n; i += 8) {
    const int left = n - i;
    const __m256i mask = tailMask(left);
    const __m256i sp = loadStep(s + i, left, mask);
    if (_mm256_testz_si256(sp, sp)) continue;  // clear: the pixels stay
    __m256i lo, hi;
    MULTIPLIED_ROW_TINT(_mm256_unpacklo_epi8(sp, zero), lo);
    MULTIPLIED_ROW_TINT(_mm256_unpackhi_epi8(sp, zero), hi);
    const __m256i px = _mm256_packus_epi16(lo, hi);
    // White cells blend wherever the sprite has alpha; others where the
    // tinted pixel is not clear.
    const __m256i skip = White ? _mm256_cmpeq_epi32(_mm256_srli_epi32(sp, 24), zero) : _mm256_cmpeq_epi32(px, zero);
    __m256i dp = loadStep(d + i, left, mask);
    if (left < 8) dp = _mm256_or_si256(dp, _mm256_andnot_si256(mask, alphaBits));
    storeStep(d + i, left, mask, _mm256_blendv_epi8(multiplyWide(px, dp), dp, skip));
  }
#undef MULTIPLIED_ROW_TINT
}

}  // namespace

void detail::multipliedSpriteRowWide(uint32_t* d, const uint32_t* s, int n, uint32_t color, bool white) {
  if (white) multipliedRowWide<true>(d, s, n, color);
  else multipliedRowWide<false>(d, s, n, color);
}

void detail::modulatePlusRow(uint32_t* d, const uint32_t* s, int n, uint32_t color) {
  for (int x = 0; x < n; ++x)
    if (s[x]) d[x] = plusPixel(modulatePixel(color, s[x]), d[x]);
}

// The glows' rows: most are short (a spark's few pixels, a streak's end),
// so the last step is masked as the other rows here rather than finished
// four and one at a time, which cost as much as the wide steps.
__attribute__((target("avx2"))) void detail::modulatePlusRowWide(uint32_t* d, const uint32_t* s, int n,
                                                                 uint32_t color) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i c16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(color)), zero);
  for (int i = 0; i < n; i += 8) {
    const int left = n - i;
    const __m256i mask = tailMask(left);
    const __m256i sp = loadStep(s + i, left, mask);
    if (_mm256_testz_si256(sp, sp)) continue;  // clear: the pixels stay
    const __m256i lo = mul255x16(_mm256_unpacklo_epi8(sp, zero), c16);
    const __m256i hi = mul255x16(_mm256_unpackhi_epi8(sp, zero), c16);
    const __m256i dp = loadStep(d + i, left, mask);
    storeStep(d + i, left, mask, _mm256_adds_epu8(_mm256_packus_epi16(lo, hi), dp));
  }
}

void detail::modulatePlusAlphaRow(uint32_t* d, const uint8_t* a, int n, uint32_t color) {
  for (int x = 0; x < n; ++x)
    if (a[x]) d[x] = plusPixel(modulatePixel(color, a[x] * 0x01010101u), d[x]);
}

// Eight alphas read (a quarter of the cell's words: the large glows' cells
// are read from far caches) and spread to their white pixels, then the
// steps of modulatePlusRowWide.
__attribute__((target("avx2"))) void detail::modulatePlusAlphaRowWide(uint32_t* d, const uint8_t* a, int n,
                                                                      uint32_t color) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i c16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(color)), zero);
  // Each pixel's alpha byte into its four channels.
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4, 4, 4, 8,
                                          8, 8, 8, 12, 12, 12, 12);
  for (int i = 0; i < n; i += 8) {
    const int left = n - i;
    uint64_t bytes = 0;
    if (left >= 8) std::memcpy(&bytes, a + i, 8);
    else std::memcpy(&bytes, a + i, size_t(left));
    if (bytes == 0) continue;  // clear: the pixels stay
    const __m256i mask = tailMask(left);
    const __m256i sp = _mm256_shuffle_epi8(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(bytes))), spread);
    const __m256i lo = mul255x16(_mm256_unpacklo_epi8(sp, zero), c16);
    const __m256i hi = mul255x16(_mm256_unpackhi_epi8(sp, zero), c16);
    const __m256i dp = loadStep(d + i, left, mask);
    storeStep(d + i, left, mask, _mm256_adds_epu8(_mm256_packus_epi16(lo, hi), dp));
  }
}

namespace {

// mul255x16 over the 32 lanes of the AVX-512 registers.
__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i mul255x32(__m512i a, __m512i b) {
  const __m512i t = _mm512_add_epi16(_mm512_mullo_epi16(a, b), _mm512_set1_epi16(128));
  return _mm512_mulhi_epu16(t, _mm512_set1_epi16(257));
}

// Sixteen alphas to their white pixels: each byte into its four channels.
__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i whitePixels16(__m128i bytes) {
  const __m512i spread = _mm512_set_epi8(12, 12, 12, 12, 8, 8, 8, 8, 4, 4, 4, 4, 0, 0, 0, 0, 12, 12, 12, 12, 8, 8, 8, 8,
                                         4, 4, 4, 4, 0, 0, 0, 0, 12, 12, 12, 12, 8, 8, 8, 8, 4, 4, 4, 4, 0, 0, 0, 0, 12,
                                         12, 12, 12, 8, 8, 8, 8, 4, 4, 4, 4, 0, 0, 0, 0);
  return _mm512_shuffle_epi8(_mm512_maskz_cvtepu8_epi32(__mmask16(0xFFFF), bytes), spread);
}

// Sixteen alphas' white pixels modulated by the colour's lanes and added to
// `dp`.
__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i addAlphasStep(__m128i bytes, __m512i dp,
                                                                                        __m512i c16) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i sp = whitePixels16(bytes);
  const __m512i lo = mul255x32(_mm512_unpacklo_epi8(sp, zero), c16);
  const __m512i hi = mul255x32(_mm512_unpackhi_epi8(sp, zero), c16);
  return _mm512_adds_epu8(_mm512_packus_epi16(lo, hi), dp);
}

}  // namespace

// Sixteen a step, the last one masked by the registers' own masks.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void detail::modulatePlusAlphaRowWider(uint32_t* d,
                                                                                            const uint8_t* a, int n,
                                                                                            uint32_t color) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i c16 = _mm512_unpacklo_epi8(_mm512_set1_epi32(int(color)), zero);
  // The whole steps unmasked: a masked store costs this host several plain
  // ones, and most of a glow's rows are whole steps.
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    if (_mm_testz_si128(bytes, bytes)) continue;  // clear: the pixels stay
    _mm512_storeu_si512(d + i, addAlphasStep(bytes, _mm512_loadu_si512(d + i), c16));
  }
  if (n - i >= 8) {
    // Half a step, unmasked too (a small glow's rows end so).
    uint64_t bytes;
    std::memcpy(&bytes, a + i, 8);
    if (bytes) {
      const __m256i z = _mm256_setzero_si256(), c = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(color)), z);
      const __m256i sp = _mm256_shuffle_epi8(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(bytes))),
                                             _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0,
                                                              0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12));
      const __m256i lo = mul255x16(_mm256_unpacklo_epi8(sp, z), c), hi = mul255x16(_mm256_unpackhi_epi8(sp, z), c);
      __m256i* at = reinterpret_cast<__m256i*>(d + i);
      _mm256_storeu_si256(at, _mm256_adds_epu8(_mm256_packus_epi16(lo, hi), _mm256_loadu_si256(at)));
    }
    i += 8;
  }
  if (i < n) {
    const __mmask16 mask = __mmask16((1u << (n - i)) - 1);
    const __m128i bytes = _mm_maskz_loadu_epi8(mask, a + i);
    if (_mm_testz_si128(bytes, bytes)) return;
    _mm512_mask_storeu_epi32(d + i, mask, addAlphasStep(bytes, _mm512_maskz_loadu_epi32(mask, d + i), c16));
  }
}

// Whether every pixel of a destination row is opaque.
__attribute__((target("avx512f,avx512bw,avx512vl"))) static bool opaqueRow(const uint32_t* d, int n) {
  const __m512i alphaBits = _mm512_set1_epi32(int(0xFF000000u));
  __m512i all = alphaBits;
  int i = 0;
  for (; i + 16 <= n; i += 16) all = _mm512_and_si512(all, _mm512_loadu_si512(d + i));
  if (i < n) all = _mm512_and_si512(all, _mm512_mask_loadu_epi32(alphaBits, __mmask16((1u << (n - i)) - 1), d + i));
  return _mm512_cmpeq_epi32_mask(_mm512_and_si512(all, alphaBits), alphaBits) == 0xFFFF;
}

// Sixteen a step over opaque destinations (a dark glow on the scene): the
// tint of a white pixel (the colour times its alpha in 256ths), then the
// rounded d·(t + 255 - ta) / 255 a channel multiplyWide takes there. Parts
// of a row over other destinations, and the last few pixels, go through
// the eight-pixel row on the cell's pixels (a chunk at a time: a call a
// step cost more than the steps).
__attribute__((target("avx512f,avx512bw,avx512vl"))) void detail::multipliedAlphaRowWider(uint32_t* d, const uint8_t* a,
                                                                                          const uint32_t* s, int n,
                                                                                          uint32_t color) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i c16 = _mm512_unpacklo_epi8(_mm512_set1_epi32(int(color)), zero);
  const __m512i alphaOf = _mm512_set_epi8(15, 15, 15, 15, 11, 11, 11, 11, 7, 7, 7, 7, 3, 3, 3, 3, 15, 15, 15, 15, 11,
                                          11, 11, 11, 7, 7, 7, 7, 3, 3, 3, 3, 15, 15, 15, 15, 11, 11, 11, 11, 7, 7, 7,
                                          7, 3, 3, 3, 3, 15, 15, 15, 15, 11, 11, 11, 11, 7, 7, 7, 7, 3, 3, 3, 3);
  const __m512i k255 = _mm512_set1_epi8(char(255));
  constexpr int kChunk = 256;
  for (int c = 0; c < n; c += kChunk) {
    const int m = std::min(kChunk, n - c);
    uint32_t* dc = d + c;
    const uint8_t* ac = a + c;
    if (!opaqueRow(dc, m)) {
      multipliedSpriteRowWide(dc, s + c, m, color, true);
      continue;
    }
    int i = 0;
    for (; i + 16 <= m; i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ac + i));
      if (_mm_testz_si128(bytes, bytes)) continue;  // clear: the pixels stay
      const __m512i sp = whitePixels16(bytes);
      const __m512i slo = _mm512_unpacklo_epi8(sp, zero), shi = _mm512_unpackhi_epi8(sp, zero);
      const __m512i tlo =
          _mm512_srli_epi16(_mm512_mullo_epi16(c16, _mm512_add_epi16(slo, _mm512_srli_epi16(slo, 7))), 8);
      const __m512i thi =
          _mm512_srli_epi16(_mm512_mullo_epi16(c16, _mm512_add_epi16(shi, _mm512_srli_epi16(shi, 7))), 8);
      const __m512i px = _mm512_packus_epi16(tlo, thi);
      const __m512i pa = _mm512_shuffle_epi8(px, alphaOf);
      if (_mm512_cmpgt_epu8_mask(px, pa) != 0) {  // a channel past its alpha: the general sums
        multipliedSpriteRowWide(dc + i, s + c + i, 16, color, true);
        continue;
      }
      const __m512i dp = _mm512_loadu_si512(dc + i);
      const __m512i k = _mm512_add_epi8(px, _mm512_sub_epi8(k255, pa));
      const __m512i out = _mm512_packus_epi16(mul255x32(_mm512_unpacklo_epi8(dp, zero), _mm512_unpacklo_epi8(k, zero)),
                                              mul255x32(_mm512_unpackhi_epi8(dp, zero), _mm512_unpackhi_epi8(k, zero)));
      // Clear sprite pixels leave theirs (k is 255 there too).
      _mm512_storeu_si512(dc + i, _mm512_mask_blend_epi32(_mm512_test_epi32_mask(sp, sp), dp, out));
    }
    if (i < m) multipliedSpriteRowWide(dc + i, s + c + i, m - i, color, true);
  }
}

namespace {

// whiteAlphas eight pixels a step; the last few one at a time.
__attribute__((target("avx2"))) bool whiteAlphasWide(const uint32_t* row, uint8_t* a, int w) {
  const __m256i alphaBytes = _mm256_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3, 7, 11,
                                              15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i spread = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3, 7, 7, 7,
                                          7, 11, 11, 11, 11, 15, 15, 15, 15);
  __m256i same = _mm256_set1_epi8(-1);
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
    same = _mm256_and_si256(same, _mm256_cmpeq_epi8(p, _mm256_shuffle_epi8(p, spread)));
    const __m256i packed = _mm256_shuffle_epi8(p, alphaBytes);
    const uint32_t lo = uint32_t(_mm256_extract_epi32(packed, 0)), hi = uint32_t(_mm256_extract_epi32(packed, 4));
    const uint64_t both = uint64_t(lo) | (uint64_t(hi) << 32);
    std::memcpy(a + x, &both, 8);
  }
  bool white = _mm256_movemask_epi8(same) == -1;
  for (; x < w; ++x) {
    const uint32_t p = row[x], pa = p >> 24;
    white = white && p == pa * 0x01010101u;
    a[x] = uint8_t(pa);
  }
  return white;
}

}  // namespace

bool detail::whiteAlphas(const uint32_t* row, uint8_t* a, int w) {
  if (hasWideRegisters()) return whiteAlphasWide(row, a, w);
  bool white = true;
  for (int x = 0; x < w; ++x) {
    const uint32_t p = row[x], pa = p >> 24;
    white = white && p == pa * 0x01010101u;
    a[x] = uint8_t(pa);
  }
  return white;
}

void detail::overRowAlphaWide(uint32_t* d, const uint32_t* s, int n, uint32_t m) { overRowAlphaWideImpl(d, s, n, m); }

}  // namespace engine::gfx
