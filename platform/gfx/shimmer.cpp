// The heat shimmer over a layer's pixels: every row slides sideways by a
// sub-pixel amount that two waves over the row, the column and the time
// decide, so the ground seems to ripple in rising hot air. One copy of the
// row and a lerp of two neighbours a pixel: no per-pixel trigonometry, the
// waves' column halves are tabled once a call.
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
  // The row copy, then four column tables: sin and cos of each wave's
  // column phase.
  const size_t w = size_t(width);
  if (scratch.row.size() < w) scratch.row.resize(w);
  if (scratch.columns.size() < 4 * w) scratch.columns.resize(4 * w);
  uint32_t* row = scratch.row.data();
  float* cols = scratch.columns.data();
  float *s1 = cols, *c1 = cols + w, *s2 = cols + 2 * w, *c2 = cols + 3 * w;
  for (int x = 0; x < width; ++x) {
    const double p1 = 0.35 * k * x, p2 = -0.2 * k * x + 1.3;
    s1[x] = float(std::sin(p1));
    c1[x] = float(std::cos(p1));
    s2[x] = float(std::sin(p2));
    c2[x] = float(std::cos(p2));
  }
  // Crests climb: the row phase grows with time.
  const float a1 = float(0.7 * reach * 256), a2 = float(0.3 * reach * 256);
  const int last = width - 1;
  for (int y = 0; y < height; ++y) {
    const double Y = double(originY + y);
    const double r1 = k * Y + 2.4 * time, r2 = 1.9 * k * Y + 3.7 * time;
    const float sr1 = float(std::sin(r1)) * a1, cr1 = float(std::cos(r1)) * a1;
    const float sr2 = float(std::sin(r2)) * a2, cr2 = float(std::cos(r2)) * a2;
    uint32_t* line = px + size_t(y) * size_t(strideWords);
    std::memcpy(row, line, w * sizeof(uint32_t));
    for (int x = 0; x < width; ++x) {
      // sin(r + c) = sin r cos c + cos r sin c, in 1/256 pixels.
      const float d = sr1 * c1[x] + cr1 * s1[x] + sr2 * c2[x] + cr2 * s2[x];
      const int at = (x << 8) + int(std::lrintf(d));
      int i = at >> 8;
      const uint32_t f = uint32_t(at & 255);
      if (i < 0) {
        line[x] = row[0];
      } else if (i >= last) {
        line[x] = row[last];
      } else {
        line[x] = f ? lerpPixel(row[i], row[i + 1], f) : row[i];
      }
    }
  }
}

}  // namespace engine::gfx::detail
