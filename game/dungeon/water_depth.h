#pragma once
// Client water: which gids animate and which frame shows, and the depth band
// of every pixel of a water tile graded by its distance from the shore.
#include <array>
#include <cstdint>
#include <memory>

#include "core/cached_floor_map.h"

namespace vorthune {

struct WaterAnimation {
  static constexpr bool isAnimated(int64_t gid) { return gid >= 5800 && gid <= 5854; }
  // floor(t / 0.6) modulo 4.
  static int64_t frameAt(double seconds);
};

// One byte per pixel of a tile, index py * 16 + px: 0 shallow .. 2 deep.
using WaterBandMap = std::array<uint8_t, 256>;

struct WaterDepth {
  static constexpr int64_t reachTiles = 6;  // ceil(88 / 16)
  // Shared, all deep; callers must not change it.
  static std::shared_ptr<const WaterBandMap> fullTile();
  // Null for a tile that is not animated water or has no depth anywhere.
  static std::shared_ptr<const WaterBandMap> tileBands(const LayerMatrix& waterRows, int64_t tileX, int64_t tileY);
  static int64_t bandAt(int64_t pixelX, int64_t pixelY, double distance);
};

}  // namespace vorthune
