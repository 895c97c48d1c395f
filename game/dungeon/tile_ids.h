#pragma once
// What the gids of the outdoor, world, Hallowmere, faction and north-sea tile
// sets mean. Constant data and pure functions, shared by the simulation and
// the client; safe to call from any thread.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/game_ids.h"
#include "core/cached_floor_map.h"
#include "core/tile_geometry.h"

namespace vorthune {

struct OutdoorTiles {
  static constexpr bool inRange(int64_t g, int64_t lo, int64_t hi) { return g >= lo && g <= hi; }

  static constexpr bool isRedWaterGid(int64_t g) { return inRange(g, 6960, 7014); }
  static constexpr bool isWaterGid(int64_t g);
  static constexpr bool isDeepSeaGid(int64_t g) { return inRange(g, 6680, 6734); }
  static constexpr bool isMudGid(int64_t g) { return inRange(g, 5980, 6034); }
  static constexpr bool isMudWallGid(int64_t g) { return inRange(g, 6040, 6094); }
  static constexpr bool isVolcanoAshGid(int64_t g) { return inRange(g, 6160, 6214); }
  static constexpr bool isLavaTileGid(int64_t g) { return inRange(g, 6800, 6854); }
  static constexpr bool isLavaFloorGid(int64_t g) { return g == 3907 || isLavaTileGid(g); }
  static constexpr bool isLavaWallGid(int64_t g) { return inRange(g, 6860, 6914); }
  static constexpr bool isFenceGid(int64_t g) { return inRange(g, 4110, 4129); }
  static constexpr bool isWalkableDecor(int64_t g) { return inRange(g, 4130, 4183); }
  static constexpr bool isHolyForgeGid(int64_t g) { return inRange(g, 6930, 6945); }
  static constexpr bool isShipGid(int64_t g) { return inRange(g, 20000, 20620); }

  // The grass family that the water split re-tiles around ponds.
  static constexpr int64_t kGrassFirst = 3910;
  static constexpr int64_t kGrassLast = 3964;
  static constexpr int64_t kFullGrass = 3922;
  static constexpr int64_t kPlainGround = 3900;
  static constexpr bool isGrassGid(int64_t g) { return inRange(g, kGrassFirst, kGrassLast); }

  // One light per 4x4 block of lava (3907 or a lava tile), at most 48 spread
  // evenly over the blocks met; note the argument order.
  static constexpr size_t kMaxLavaLights = 48;
  static std::vector<TileXY> lavaLightCells(const LayerMatrix* rows, int64_t xEnd, int64_t yEnd, int64_t xStart,
                                            int64_t yStart);
};

struct HallowmereTiles {
  static constexpr bool isBogWater(int64_t g) { return OutdoorTiles::inRange(g, 13185, 13239); }
  // Footstep surface of a ground gid: "grass", "sand", "forest", "stone",
  // "wood", "crunchy", "water", or none.
  static std::optional<std::string_view> footstep(int64_t g);
};

constexpr bool OutdoorTiles::isWaterGid(int64_t g) {
  return inRange(g, 5800, 5854) || isRedWaterGid(g) || HallowmereTiles::isBogWater(g);
}

struct FactionTiles {
  static constexpr bool isElfGround(int64_t g) { return g == 14200 || g == 14201 || g == 14234; }
};

struct WorldTiles {
  // The city's entry portal, drawn from its own picture and never picked up.
  static constexpr int64_t kCityPortal = 2003;
  static constexpr int64_t kStash = 6109;
  static constexpr int64_t kNonPvp = 6110;
  static constexpr int64_t kOfferAltar = 6114;
  static constexpr int64_t kOfferAltarHallowmere = 13063;
  static constexpr int64_t kSummonAltar = 6115;
  static constexpr int64_t kSummonAltarHallowmere = 13062;

  static constexpr bool isLightDecorGid(int64_t g) { return g == 6100 || g == 6103 || g == 6104; }
  static constexpr bool isOfferAltarGid(int64_t g) { return g == kOfferAltar || g == kOfferAltarHallowmere; }
  static constexpr bool isSummonAltarGid(int64_t g) { return g == kSummonAltar || g == kSummonAltarHallowmere; }
  // The three light gids and every animated land tile.
  static bool isOverlayDecor(int64_t g);

  // Obstacles win over overlay, overlay over items; 0 when none is a door.
  static constexpr int64_t doorGidFromLayers(int64_t items, int64_t obstacles, int64_t overlay) {
    if (isDoorGid(obstacles)) return obstacles;
    if (isDoorGid(overlay)) return overlay;
    if (isDoorGid(items)) return items;
    return 0;
  }

  // "ground", then "overlay", then "items": true when a present layer holds
  // the non-PvP mark at the cell. `cellIn(layer)` reads the cell in the named
  // layer, 0 where the layer or the cell is missing.
  template <class CellIn>
  static bool marksNonPvp(CellIn cellIn) {
    for (std::string_view name : {layer_names::ground, layer_names::overlay, layer_names::items})
      if (cellIn(name) == kNonPvp) return true;
    return false;
  }
  // Cells of the overlay that emit light, row-major; empty without a layer.
  static std::vector<TileXY> overlayLightCells(const LayerMatrix* overlay);

  // What a tapped tile interacts with, given the world's gid lookup of a cell.
  using GidLookup = std::function<int64_t(int64_t x, int64_t y)>;
  static std::optional<TileXY> resolveInteractSummonAltarTile(const GidLookup& gidAt, int64_t x, int64_t y);
  static std::optional<TileXY> resolveInteractOfferAltarTile(const GidLookup& gidAt, int64_t x, int64_t y);
  static std::optional<TileXY> resolveInteractStashTile(const GidLookup& gidAt, int64_t x, int64_t y);
  // The tapped tile, else the one just below it (doors are tall).
  static std::optional<TileXY> resolveInteractDoorTile(const GidLookup& gidAt, int64_t x, int64_t y);
};

struct NorthSeaTiles {
  static constexpr int64_t kFloor = 3200;
  static constexpr int64_t kWall = 3201;
  static constexpr std::array<int64_t, 8> kWalkableDecor{3210, 3211, 3212, 3213, 3214, 3215, 3224, 3227};
  static constexpr std::array<int64_t, 6> blockingCoral{3220, 3221, 3222, 3223, 3225, 3226};
  static std::vector<int64_t> walkableDecor() { return {kWalkableDecor.begin(), kWalkableDecor.end()}; }
  static constexpr bool isBlockingCoral(int64_t g) { return (g >= 3220 && g <= 3223) || g == 3225 || g == 3226; }
  // The 16 sea images under "tileset/underwater/", in table order.
  static const std::vector<std::pair<int64_t, std::string>>& assetPaths();
};

// Fixed gids of the default dungeon look and of the sea floor.
struct DungeonTiles {
  static constexpr int64_t kDefaultFloor = 130;
  static constexpr int64_t kDefaultAccentFloor = 131;
  static constexpr int64_t kDefaultWall = 35;
  static constexpr int64_t kMurkySeaFloor = 3906;
};

}  // namespace vorthune
