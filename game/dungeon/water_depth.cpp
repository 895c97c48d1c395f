/*
 * Works out how deep each pixel of an animated water tile looks, as band 0, 1 or 2, from its
 * distance to the nearest cell that is not animated water. Nearby shore cells are gathered and
 * pruned first, then each pixel's distance is turned into a dithered band. A null map stands both
 * for a tile that is not water and for one that is shallow throughout. The animation frame depends
 * on time alone.
 */
#include "dungeon/water_depth.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vorthune {
namespace {

constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
// Equals 18 + 70, the distance at which the band reaches 2, so shore cells this far away cannot
// alter a pixel.
constexpr double kReachPx = 88;
constexpr double kCandidateSlack = 45.254833995939045;  // 32 * sqrt(2)

// The remainder of a negative number is negative in C++; -1 becomes 3 here.
int64_t mod4(int64_t v) { return ((v % 4) + 4) % 4; }

// Distance from a point to the square [x0, x0+16] x [y0, y0+16]; 0 inside.
double distanceToCell(double px, double py, int64_t cx, int64_t cy) {
  const double x0 = static_cast<double>(cx * 16), y0 = static_cast<double>(cy * 16);
  const double dx = std::max({x0 - px, 0.0, px - (x0 + 16)});
  const double dy = std::max({y0 - py, 0.0, py - (y0 + 16)});
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// Frames last 0.6 seconds and repeat after four: 3.1 seconds is step 5, so frame 1. Negative times
// wrap too, with -0.1 giving frame 3.
int64_t WaterAnimation::frameAt(double seconds) {
  if (!std::isfinite(seconds)) return 0;
  const double f = std::floor(seconds / 0.6);
  // Only the low two bits matter; keep the conversion in range.
  const double wrapped = f - 4.0 * std::floor(f / 4.0);
  return static_cast<int64_t>(wrapped) & 3;
}

std::shared_ptr<const WaterBandMap> WaterDepth::fullTile() {
  static const std::shared_ptr<const WaterBandMap> full = [] {
    auto m = std::make_shared<WaterBandMap>();
    m->fill(2);
    return std::shared_ptr<const WaterBandMap>(std::move(m));
  }();
  return full;
}

// Up to 18 pixels gives 0 and from 88 gives 2. At 35.5, d is 0.5 and 0.5 * 16 = 8 beats thresholds
// 0 to 7, so half the pixels get band 1. Map-wide pixel coordinates keep the pattern continuous
// across tiles.
int64_t WaterDepth::bandAt(int64_t pixelX, int64_t pixelY, double distance) {
  const double t = std::clamp((distance - 18) / 70, 0.0, 1.0);
  const double d = 2 * t;
  const double e = std::floor(d);
  if (e >= 2) return 2;
  const int threshold = kBayer[mod4(pixelY)][mod4(pixelX)];
  const auto band = static_cast<int64_t>(e);
  return (d - e) * 16 > threshold ? band + 1 : band;
}

std::shared_ptr<const WaterBandMap> WaterDepth::tileBands(const LayerMatrix& rows, int64_t tx, int64_t ty) {
  if (!rows.contains(tx, ty) || !WaterAnimation::isAnimated(rows.cell(tx, ty))) return nullptr;
  struct Shore {
    int64_t x, y;
    double h;
  };
  std::vector<Shore> shores;
  double m = std::numeric_limits<double>::infinity();
  for (int64_t dy = -reachTiles; dy <= reachTiles; ++dy)
    for (int64_t dx = -reachTiles; dx <= reachTiles; ++dx) {
      const int64_t cx = tx + dx, cy = ty + dy;
      // Cells outside the map are skipped, so the map edge does not count as shore.
      if (!rows.contains(cx, cy) || WaterAnimation::isAnimated(rows.cell(cx, cy))) continue;
      // This is the gap between the two squares: neighbours have 0, and an offset of 3 tiles
      // leaves 32 pixels.
      const double gx = static_cast<double>(std::max<int64_t>(std::abs(dx) - 1, 0) * 16);
      const double gy = static_cast<double>(std::max<int64_t>(std::abs(dy) - 1, 0) * 16);
      const double h = std::sqrt(gx * gx + gy * gy);
      if (h >= kReachPx) continue;
      shores.push_back({cx, cy, h});
      m = std::min(m, h);
    }
  if (shores.empty()) return fullTile();
  // No pixel of the tile is more than m + 16 * sqrt(2), about 22.6, from the closest shore cell.
  // Cells beyond the larger slack can never be nearest.
  std::erase_if(shores, [&](const Shore& s) { return s.h > m + kCandidateSlack; });
  auto bands = std::make_shared<WaterBandMap>();
  bool allShallow = true, allDeep = true;
  for (int64_t py = 0; py < 16; ++py)
    for (int64_t px = 0; px < 16; ++px) {
      // Distance is measured from the pixel's centre, while the dither uses its whole-number
      // position.
      const double cx = static_cast<double>(tx * 16 + px) + 0.5, cy = static_cast<double>(ty * 16 + py) + 0.5;
      double best = std::numeric_limits<double>::infinity();
      for (const Shore& s : shores) best = std::min(best, distanceToCell(cx, cy, s.x, s.y));
      const auto b = static_cast<uint8_t>(bandAt(tx * 16 + px, ty * 16 + py, best));
      (*bands)[static_cast<size_t>(py * 16 + px)] = b;
      allShallow = allShallow && b == 0;
      allDeep = allDeep && b == 2;
    }
  if (allShallow) return nullptr;
  if (allDeep) return fullTile();
  return bands;
}

}  // namespace vorthune
