#pragma once
// The pure analysis under the haunted lands' ambience: which lands are
// haunted, what their gids mean, a per-cell hash every haunt effect draws its
// randomness from, cell scans, land fog patches and the distance field that
// tells how deep inside the fog a cell lies. Nothing here draws or keeps time.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/cached_floor_map.h"
#include "core/tile_geometry.h"

namespace vorthune {

struct FogPatch {
  double x = 0, y = 0;  // centre, px
  double radius = 0;    // px
  double phase = 0;     // 0..1
  double strength = 1;  // 1 on land, 0.45..1.6 at sea
};

using GidTest = bool (*)(int64_t);

struct HallowmereHaunt {
  static bool hauntsLand(std::optional<std::string_view> landId);
  static bool isBogGid(int64_t g);
  static bool isFogGid(int64_t g);
  static bool isGraveGid(int64_t g);
  static bool isJackOLanternGid(int64_t g) { return g == 13030 || g == 13031; }
  static bool isLampWestGid(int64_t g) { return g == 13035; }
  static bool isWatcherGid(int64_t g) { return g == 13042 || g == 13060; }

  // Unsigned 30-bit steps, so negative cells hash as well as positive ones.
  static int64_t _hash(int64_t a, int64_t b, int64_t salt);
  // Cells of the inclusive rectangle, clipped to the layer, in row order;
  // stops at `limit`.
  static std::vector<TileXY> cellsWhere(const LayerMatrix* layer, GidTest test, int64_t minX, int64_t minY,
                                        int64_t maxX, int64_t maxY, size_t limit = 4096);
  // At most one patch per 2x2 block; about a third of the blocks stay bare.
  static std::vector<FogPatch> placeFog(const LayerMatrix* ground, const LayerMatrix* water, size_t limit,
                                        int64_t minX, int64_t minY, int64_t maxX, int64_t maxY);
  // A quarter-second glint once every 4..9 s, at a moment of the cell's own.
  static double eyeGlint(int64_t x, int64_t y, double t);
};

class FogField {
 public:
  static constexpr int kMargin = 6;
  static constexpr uint8_t kMaxDepth = 6;

  static const FogField& empty();
  // The rectangle plus a margin of 6 cells; off the map counts as open sea.
  static FogField build(const LayerMatrix* ground, const LayerMatrix* water, int64_t minX, int64_t minY,
                        int64_t maxX, int64_t maxY);

  bool contains(int64_t x, int64_t y) const {
    return x - originX >= 0 && x - originX < width && y - originY >= 0 && y - originY < height;
  }
  uint8_t depthAt(int64_t x, int64_t y) const { return contains(x, y) ? depth[index(x, y)] : 0; }
  bool seaAt(int64_t x, int64_t y) const { return contains(x, y) && sea[index(x, y)] != 0; }

  std::vector<FogPatch> placeSeaFog(size_t limit, int64_t minX, int64_t minY, int64_t maxX, int64_t maxY) const;
  // Cells at least three deep into the fog.
  std::vector<TileXY> deepCells(int64_t minX, int64_t minY, int64_t maxX, int64_t maxY) const;

  int64_t originX = 0, originY = 0;
  int64_t width = 0, height = 0;
  std::vector<uint8_t> depth, sea;

 private:
  size_t index(int64_t x, int64_t y) const { return size_t((x - originX) + (y - originY) * width); }
};

}  // namespace vorthune
