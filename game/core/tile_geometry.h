#pragma once
// Grid rules every side shares: tile size, pixel to tile, distance, step time
// and the order in which a landing looks for a free neighbour.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace vorthune {

struct TileXY {
  int64_t x = 0;
  int64_t y = 0;
  friend bool operator==(const TileXY&, const TileXY&) = default;
};

// One tile of one floor: the key of per-tile state inside the simulation.
// Hashing three integers costs no text; the "floor:x:y" form is built only
// where it leaves the world (`text`).
struct FloorTile {
  int64_t floorId = 0;
  int64_t x = 0;
  int64_t y = 0;
  friend bool operator==(const FloorTile&, const FloorTile&) = default;
  std::string text() const { return std::to_string(floorId) + ":" + std::to_string(x) + ":" + std::to_string(y); }
};
struct FloorTileHash {
  size_t operator()(const FloorTile& t) const {
    uint64_t h = static_cast<uint64_t>(t.floorId) * 0x9E3779B97F4A7C15ULL;
    h ^= static_cast<uint64_t>(t.x) + 0x7F4A7C159E3779B9ULL + (h << 6) + (h >> 2);
    h ^= static_cast<uint64_t>(t.y) * 0xC2B2AE3D27D4EB4FULL + (h << 6) + (h >> 2);
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// The order in which a search takes a tile's eight neighbours: row by row,
// the centre left out. It decides ties, so it never changes.
inline constexpr int kNeighbourDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
inline constexpr int kNeighbourDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

// The bit (1 << k) of neighbour k that `to` is of `from` in that order, or 0
// when `to` is not one of its eight neighbours.
inline unsigned neighbourBit(TileXY from, TileXY to) {
  const uint64_t dx = static_cast<uint64_t>(to.x - from.x + 1), dy = static_cast<uint64_t>(to.y - from.y + 1);
  if (dx > 2 || dy > 2) return 0;
  const unsigned i = static_cast<unsigned>(dy * 3 + dx);  // 4 is `from` itself
  return i == 4 ? 0u : 1u << (i - (i > 4));
}

inline constexpr int64_t kTileSize = 16;

// Pixel to tile truncates toward zero (so -5 px is tile 0, not -1).
constexpr int64_t tileOfPixel(int64_t px) { return px / kTileSize; }
inline int64_t tileOfPixel(double px) {
  const double t = px / static_cast<double>(kTileSize);
  // Clamp before converting: a converted out-of-range double is undefined.
  // Inside the limits the conversion itself truncates toward zero; NaN
  // fails both tests and, like an infinity, gives 0.
  constexpr double lim = 9.0e18;
  if (t > -lim && t < lim) return static_cast<int64_t>(t);
  if (!std::isfinite(px)) return 0;
  return t > 0 ? static_cast<int64_t>(lim) : -static_cast<int64_t>(lim);
}
constexpr int64_t pixelOfTile(int64_t tile) { return tile * kTileSize; }

// Saturates at INT64_MAX instead of overflowing for far-apart (hostile) tiles.
// Saturating the larger span is saturating both: the world step asks this
// hundreds of thousands of times a tick.
inline int64_t chebyshevDistance(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  auto span = [](int64_t a, int64_t b) {
    return a > b ? static_cast<uint64_t>(a) - static_cast<uint64_t>(b)
                 : static_cast<uint64_t>(b) - static_cast<uint64_t>(a);
  };
  const uint64_t dx = span(ax, bx), dy = span(ay, by), d = dx > dy ? dx : dy;
  return d > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                        : static_cast<int64_t>(d);
}
inline int64_t chebyshevDistance(TileXY a, TileXY b) { return chebyshevDistance(a.x, a.y, b.x, b.y); }

// Seconds one grid step takes at `speed` px/s: 16 / v straight,
// sqrt(2) * 16 / (v * 0.75) diagonal. A non-positive (or NaN) speed counts as 1.
inline double gridStepSeconds(double speed, bool diagonal) {
  double v = (speed > 0) ? speed : 1.0;
  constexpr double kDiagonalSlowdown = 0.75;
  return diagonal ? std::sqrt(2.0) * static_cast<double>(kTileSize) / (v * kDiagonalSlowdown)
                  : static_cast<double>(kTileSize) / v;
}
inline double gridStepSeconds(double speed, int64_t dx, int64_t dy) {
  return gridStepSeconds(speed, dx != 0 && dy != 0);
}

// The speed carried by a started-step event: 8..500 px/s, 0 when not positive.
inline double startedStepSpeed(double speed) {
  if (!(speed > 0)) return 0;
  return speed < 8 ? 8 : (speed > 500 ? 500 : speed);
}

// Landing snap: the fixed tile first, then its neighbours in this order.
inline constexpr std::array<TileXY, 8> kLandingSnapOrder{{
    {0, -1}, {-1, 0}, {1, 0}, {0, 1},  // north, west, east, south
    {-1, -1}, {1, -1}, {-1, 1}, {1, 1},  // north-west, north-east, south-west, south-east
}};

// The tile a relocation onto `fixed` lands on: `fixed` when standable, else
// the first standable neighbour in snap order, else the caller's fallback.
template <class Standable>
TileXY snapLanding(TileXY fixed, Standable&& standable, TileXY fallback) {
  if (standable(fixed.x, fixed.y)) return fixed;
  for (TileXY d : kLandingSnapOrder)
    if (standable(fixed.x + d.x, fixed.y + d.y)) return {fixed.x + d.x, fixed.y + d.y};
  return fallback;
}

}  // namespace vorthune
