// The heat shimmer over a layer's pixels: every row slides sideways by a
// sub-pixel amount that two waves over the row, the column and the time
// decide, so the ground seems to ripple in rising hot air. One copy of the
// row, then a lerp of two neighbours a pixel, span by span.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/gfx/detail/pixels.h"

namespace engine::gfx::detail {

namespace {
// Two pixels' lerp, 0..256 toward `b`, two channels a multiply.
inline uint32_t lerpPixel(uint32_t a, uint32_t b, uint32_t f) {
  const uint32_t g = 256 - f;
  const uint32_t rb = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
  const uint32_t ag = (((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
  return rb | ag;
}
}  // namespace

void shimmerRows(uint32_t* px, int width, int height, int strideWords, int originY, double time, double strength,
                 double amplitude, double wavelength, ShimmerScratch& scratch) {
  const double reach = strength * amplitude;
  if (width <= 1 || height <= 0 || !(reach >= 1.0 / 64) || !(wavelength >= 1) || !std::isfinite(time)) return;
  const double k = 2 * std::numbers::pi / wavelength;
  // The slide is smooth along a row (its waves are tens of pixels long):
  // each span of kSpan pixels slides by the amount at its middle, so a
  // span is one lerp of two neighbours with one weight, four pixels a
  // step. The column tables hold each wave's column phase at the middles.
  constexpr int kSpan = 16;
  const size_t w = size_t(width), spans = (w + kSpan - 1) / kSpan;
  if (scratch.row.size() < w + 4) scratch.row.resize(w + 4);
  if (scratch.columns.size() < 4 * spans) scratch.columns.resize(4 * spans);
  uint32_t* row = scratch.row.data();
  float* cols = scratch.columns.data();
  float *s1 = cols, *c1 = cols + spans, *s2 = cols + 2 * spans, *c2 = cols + 3 * spans;
  for (size_t j = 0; j < spans; ++j) {
    const double x = double(j * kSpan) + kSpan / 2.0;
    const double p1 = 0.35 * k * x, p2 = -0.2 * k * x + 1.3;
    s1[j] = float(std::sin(p1));
    c1[j] = float(std::cos(p1));
    s2[j] = float(std::sin(p2));
    c2[j] = float(std::cos(p2));
  }
  const float a1 = float(0.7 * reach * 256), a2 = float(0.3 * reach * 256);
  const int last = width - 1;
  const __m128i zero = _mm_setzero_si128();
  for (int y = 0; y < height; ++y) {
    const double Y = double(originY + y);
    // Crests climb: the row phase grows with time.
    const double r1 = k * Y + 2.4 * time, r2 = 1.9 * k * Y + 3.7 * time;
    const float sr1 = float(std::sin(r1)) * a1, cr1 = float(std::cos(r1)) * a1;
    const float sr2 = float(std::sin(r2)) * a2, cr2 = float(std::cos(r2)) * a2;
    uint32_t* line = px + size_t(y) * size_t(strideWords);
    std::memcpy(row, line, w * sizeof(uint32_t));
    for (size_t j = 0; j < spans; ++j) {
      // sin(r + c) = sin r cos c + cos r sin c, in 1/256 pixel.
      const int d = int(std::floor(sr1 * c1[j] + cr1 * s1[j] + sr2 * c2[j] + cr2 * s2[j]));
      const int shift = d >> 8;
      const uint32_t f = uint32_t(d & 255);
      const int x0 = int(j) * kSpan, x1 = std::min(width, x0 + kSpan);
      int x = x0;
      if (x0 + shift >= 0 && x1 + shift <= last) {
        const __m128i g = _mm_set1_epi16(short(256 - f)), h = _mm_set1_epi16(short(f));
        for (; x + 4 <= x1; x += 4) {
          const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + shift));
          const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + shift + 1));
          const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), g),
                                                          _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), h)),
                                            8);
          const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), g),
                                                          _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), h)),
                                            8);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), _mm_packus_epi16(lo, hi));
        }
      }
      // The span's rest, and spans that read past an edge, clamped.
      for (; x < x1; ++x) {
        const int i = x + shift;
        line[x] = i < 0 ? row[0] : i >= last ? row[last] : lerpPixel(row[i], row[i + 1], f);
      }
    }
  }
}

}  // namespace engine::gfx::detail
