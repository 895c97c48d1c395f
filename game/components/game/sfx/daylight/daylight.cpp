/*
 * Derives sun and wind values from the clock, places light shafts and ground dapples from the tile
 * layers, and draws shafts as additive triangles. Placement hashes tile coordinates instead of
 * drawing random numbers, so the same tile gives the same shaft or dapple however the view
 * scrolls, up to the caps. The falloff in lightAt and the vertex tables in ShaftMesh::render
 * describe the same beam shape and must change together.
 */
#include "components/game/sfx/daylight/daylight.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/game/sfx/light_math.h"
#include "sim/day_night_cycle.h"

namespace vorthune {

// The result is opaque whatever alpha the inputs have. A non-finite t gives a's colour.
uint32_t Daylight::lerpArgb(uint32_t a, uint32_t b, double t) {
  t = finiteOr(t, 0);
  uint32_t out = 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    const double ca = double((a >> shift) & 0xFF), cb = double((b >> shift) & 0xFF);
    out |= byteOf(ca + (cb - ca) * t) << shift;
  }
  return out;
}

uint32_t DaylightTone::shaftArgb(double elevation) const { return Daylight::lerpArgb(warmArgb, paleArgb, clamp01(elevation)); }

double Daylight::strengthAt(double hour) { return 1 - DayNightCycle::nightFactorAtHour(hour); }
// Half a sine wave from 5 h to 20 h: 0 at both ends, 0.71 at 8.75 h and 1 at 12.5 h.
double Daylight::elevationAt(double h) {
  if (!std::isfinite(h) || h <= 5 || h >= 20) return 0;
  return std::sin((h - 5) * std::numbers::pi / 15);
}
// Runs from -0.55 at 5 h through 0 at 12.5 h to 0.55 at 20 h, and holds the end values outside
// those hours.
double Daylight::sunSlopeAt(double h) { return (clampFinite((h - 5) / 15, 0, 1) * 2 - 1) * 0.55; }

double Wind::gust(double t) {
  t = finiteOr(t, 0);
  // The three swings add up to 0.58 around 0.5, so the sum can pass 0 and 1 slightly and needs the
  // clamp. Their unrelated rates keep the gusts from repeating visibly.
  return std::clamp(0.5 + 0.32 * std::sin(0.37 * t) + 0.18 * std::sin(0.91 * t + 1.7) + 0.08 * std::sin(2.3 * t + 0.4),
                    0.0, 1.0);
}

double Wind::wave(double x, double y, double t) {
  // x and y are in pixels, hence the 16. Crests travel along (dirX, dirY) at speed tiles a second.
  return std::sin(2 * std::numbers::pi * ((x * dirX + y * dirY) / (16 * wavelength) - t * speed / wavelength));
}

double SunShaft::lightAt(double px, double py, double slope, double sway) const {
  const double dy = py - y;
  // The negated comparisons also turn away NaN, and a length of 0 never reaches the division.
  if (!(dy >= 0) || dy > shaftLength || !(shaftLength > 0)) return 0;
  const double dx = std::abs(px - (x + sway + slope * dy));
  const double t = dy / shaftLength;
  const double hw = shaftWidth * (1 + 0.4 * t) / 2;
  if (!(dx < hw)) return 0;
  // Strength along the beam is 0.7 at the top, 1 at 30 % of the length and 0 at the end; halfway
  // down it is 0.5 / 0.7 = 0.71.
  const double fade = t < 0.3 ? 0.7 + t : (1 - t) / 0.7;
  return (1 - dx / hw) * fade;
}

bool DaylightPlacement::isCanopyGid(int64_t g) {
  return g >= 1 && ((g >= 4200 && g < 5162) || (g >= 5200 && g < 5798) || (g >= 13072 && g <= 13075));
}
bool DaylightPlacement::isStandaloneTreeGid(int64_t g) { return g == 3521 || g == 3613 || g == 7121 || g == 7440; }
bool DaylightPlacement::isGrassGid(int64_t g) { return g >= 1 && ((g >= 3910 && g < 3970) || g == 13000 || g == 13001); }

// The third value serves as a salt: shafts use 1 and dapples 2, so the two don't follow each
// other. Negative coordinates wrap through unsigned, and the result fits in 30 bits. Changing a
// constant here moves every shaft and dapple.
uint32_t DaylightPlacement::hash(int64_t a, int64_t b, int64_t c) {
  uint32_t s = 0x5BD1;
  for (int64_t v : {a, b, c}) {
    s = ((s ^ (uint32_t(uint64_t(v)) & 0x0FFFFFFFu)) * 65599u + 32586u) & 0x3FFFFFFFu;
    s ^= s >> 13;
  }
  return s;
}

namespace {
int64_t rowsOf(const LayerMatrix* m) { return m ? m->height() : 0; }
// A missing layer or a tile outside it counts as no match, so a column that runs to the map's last
// row still has a lower end there.
bool cellIs(const LayerMatrix* m, int64_t x, int64_t y, bool (*test)(int64_t)) {
  return m && m->contains(x, y) && test(m->cell(x, y));
}

void addShaft(std::vector<SunShaft>& out, int64_t c, int64_t r, bool lone) {
  const uint32_t h = DaylightPlacement::hash(c, r, 1);
  // About 30 % of the candidates get a shaft. Its other traits come from different bit ranges of
  // the same hash.
  if (double(h % 1000) / 1000 >= 0.3) return;
  const double d = double((h >> 10) % 7), e = double((h >> 13) % 100) / 100;
  SunShaft s;
  s.x = (double(c) + 0.5) * 16 + (d - 3);
  s.y = double(r + 1) * 16 - 10;
  // From 0.4 to 0.8 tiles wide for a lone tree, 0.5 to 1.2 under canopy; the length below is 3 to
  // 5.5 tiles.
  s.shaftWidth = (lone ? e * 0.4 + 0.4 : e * 0.7 + 0.5) * 16;
  s.shaftLength = (double((h >> 20) % 100) / 100 * 2.5 + 3) * 16;
  s.phase = double((h >> 3) % 1000) / 1000;
  out.push_back(s);
}
}  // namespace

// Mind the order: the upper tile bounds come before the lower ones, and both are inclusive. Shafts
// hang from the lowest tile of each vertical run, and a lone tree gives none where canopy covers
// it or the tile below.
std::vector<SunShaft> DaylightPlacement::placeShafts(const LayerMatrix* items, int64_t x1, int64_t y1, int64_t x0,
                                                     int64_t y0, const LayerMatrix* overlay) {
  std::vector<SunShaft> out;
  const int64_t rows = std::max(rowsOf(overlay), rowsOf(items));
  if (rows == 0) return out;
  for (int64_t i = std::max<int64_t>(y0, 0); i <= std::min(rows - 1, y1); ++i) {
    if (overlay && i < overlay->height())
      for (int64_t k = std::max<int64_t>(x0, 0); k <= std::min(overlay->width() - 1, x1); ++k)
        if (isCanopyGid(overlay->cell(k, i)) && !cellIs(overlay, k, i + 1, isCanopyGid)) addShaft(out, k, i, false);
    if (items && i < items->height())
      for (int64_t j = std::max<int64_t>(x0, 0); j <= std::min(items->width() - 1, x1); ++j)
        if (isStandaloneTreeGid(items->cell(j, i)) && !cellIs(items, j, i + 1, isStandaloneTreeGid) &&
            !cellIs(overlay, j, i, isCanopyGid) && !cellIs(overlay, j, i + 1, isCanopyGid))
          addShaft(out, j, i, true);
  }
  if (out.size() > kMaxShafts) {
    // Centre of the tile range in pixels: tiles 0 to 9 give 10 * 8 = 80. The nearest shafts
    // survive the cut, and the stable sort keeps scan order between equal distances.
    const double cx = double(x0 + x1 + 1) * 8, cy = double(y0 + y1 + 1) * 8;
    std::stable_sort(out.begin(), out.end(), [&](const SunShaft& a, const SunShaft& b) {
      return (a.x - cx) * (a.x - cx) + (a.y - cy) * (a.y - cy) < (b.x - cx) * (b.x - cx) + (b.y - cy) * (b.y - cy);
    });
    out.resize(kMaxShafts);
  }
  return out;
}

std::vector<Dapple> DaylightPlacement::placeDapples(int64_t x1, int64_t y1, int64_t x0, int64_t y0,
                                                    const LayerMatrix* overlay) {
  std::vector<Dapple> out;
  if (!overlay || overlay->height() == 0) return out;
  for (int64_t i = std::max<int64_t>(y0, 0); i <= std::min(overlay->height() - 1, y1); ++i) {
    for (int64_t j = std::max<int64_t>(x0, 0); j <= std::min(overlay->width() - 1, x1); ++j) {
      if (!isCanopyGid(overlay->cell(j, i)) || cellIs(overlay, j, i + 1, isCanopyGid)) continue;
      // Up to two tiles below a canopy edge may get a dapple: the first at 70 % with strength 1,
      // the second at 42 % with strength 0.55. Meeting canopy again ends the column.
      for (int k = 1; k <= 2; ++k) {
        const int64_t l = i + k;
        if (l >= overlay->height() || isCanopyGid(overlay->cell(j, l))) break;
        const uint32_t h = hash(j, l, 2);
        if (double(h % 1000) / 1000 < (k == 1 ? 0.7 : 0.42))
          out.push_back({j, l, k, k == 1 ? 1.0 : 0.55, int(h >> 10) & 3});
        // The cap keeps the first ones in scan order, so the lower rows lose out, unlike the
        // shafts' cut by distance.
        if (out.size() >= kMaxDapples) return out;
      }
    }
  }
  return out;
}

void ShaftMesh::ensure(size_t n) {
  // Sized to this frame's shafts; shrinking keeps the storage, so a frame
  // allocates only when it holds more shafts than any frame before.
  _v.positions.resize(48 * n);
  _v.colors.resize(24 * n);
  if (_v.indices.size() == 72 * n) return;
  // A quad's indices depend on its block number alone, so those already there stay valid and just
  // the added shafts are filled in. When shrinking, from equals n and the loop does nothing.
  const size_t from = std::min(_v.indices.size() / 72, n);
  _v.indices.resize(72 * n);
  for (size_t j = 2 * from; j < 2 * n; ++j) {
    size_t k = 36 * j;
    for (size_t row = 0; row < 2; ++row)
      for (size_t col = 0; col < 3; ++col) {
        // Each shaft has two blocks of 3 rows by 4 corners. For block 1, row 1, column 2 this is
        // 12 + 4 + 2 = 18, giving triangles 18, 19, 22 and 19, 23, 22.
        const auto b = uint16_t(12 * j + 4 * row + col);
        const uint16_t tri[] = {b, uint16_t(b + 1), uint16_t(b + 4), uint16_t(b + 1), uint16_t(b + 5), uint16_t(b + 4)};
        for (uint16_t i : tri) _v.indices[k++] = i;
      }
  }
}

void ShaftMesh::render(engine::gfx::Canvas& canvas, const std::vector<SunShaft>& shafts,
                       const std::function<double(size_t)>& alpha, uint32_t argb, double slope, bool softTop,
                       const std::function<double(size_t)>& sway) {
  // 16-bit indices: 24 vertices a shaft, so at most 2,730 shafts a draw.
  const size_t n = std::min<size_t>(shafts.size(), 65535 / 24);
  if (n == 0) return;
  ensure(n);
  static constexpr double rowT[] = {0, 0.3, 1}, rowFade[] = {0.7, 1, 0}, colU[] = {0, 0.3, 0.7, 1},
                          colEdge[] = {0, 1, 1, 0};
  slope = finiteOr(slope, 0);
  size_t v = 0;
  for (size_t i = 0; i < n; ++i) {
    const SunShaft& s = shafts[i];
    const double sw = sway ? finiteOr(sway(i), 0) : 0;
    const double a = alpha ? finiteOr(alpha(i), 0) : 1;
    for (int block = 0; block < 2; ++block) {
      // The second block is a core 0.42 as wide at 0.8 of the strength, added over the first to
      // brighten the middle.
      const double widthFactor = block == 0 ? 1 : 0.42, alphaFactor = block == 0 ? 1 : 0.8;
      for (int row = 0; row < 3; ++row) {
        const double t = rowT[row];
        // A soft top zeroes the first row, so the beam fades in from nothing over its first 30 %
        // instead of starting at 0.7.
        const double top = softTop && row == 0 ? 0 : 1;
        for (int col = 0; col < 4; ++col) {
          const double u = colU[col];
          const double x = s.x + sw + slope * t * s.shaftLength + (2 * u - 1) * (1 + 0.4 * t) * s.shaftWidth * widthFactor / 2;
          const double y = s.y + t * s.shaftLength;
          // Non-finite positions become 0 before rounding, and whole pixels keep the corners on
          // the pixel grid.
          _v.positions[2 * v] = float(nearest(finiteOr(x, 0)));
          _v.positions[2 * v + 1] = float(nearest(finiteOr(y, 0)));
          const uint32_t byte = byteOf(a * rowFade[row] * alphaFactor * top * colEdge[col] * 255);
          _v.colors[v] = (argb & 0xFFFFFFu) | (byte << 24);
          ++v;
        }
      }
    }
  }
  engine::gfx::Paint p;
  p.blendMode = engine::gfx::BlendMode::plus;
  canvas.drawVertices(_v, engine::gfx::BlendMode::dst, p);
}

}  // namespace vorthune
