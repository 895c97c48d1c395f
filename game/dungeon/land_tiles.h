#pragma once
// The land tile sets of the hand-made outdoor maps: single tiles, animated
// tiles (some of which are lights), blob autotile sheets and building walls.
// Constant tables, built once on first use.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorthune {

struct LandTile {
  std::string key;
  std::string label;
  int64_t gid = 0;
  std::string assetPath;
};

struct LandAnimatedTile {
  int64_t gid = 0;
  std::string assetPath;  // 16x16 frames
  double frameSeconds = 0;
  uint32_t lightColor = 0;  // ARGB; 0 = no light
  double lightRadius = 0;
  bool emitsLight() const { return lightColor != 0 && lightRadius > 0; }
};

struct LandBlobSheet {
  std::string key;
  std::string label;
  int64_t baseGid = 0;  // owns the 55 gids from here
  std::string assetPath;
  std::string layer;  // "ground", "obstacles" or "water"
  static constexpr int64_t kGidCount = 55;
};

struct LandBuildingWall {
  std::string key;
  std::string label;
  int64_t baseGid = 0;  // owns the 13 gids from here
  std::string assetPath;
  static constexpr int64_t kGidCount = 13;
};

struct LandTileSets {
  static const std::vector<LandTile>& tiles();
  static const std::vector<LandAnimatedTile>& animatedTiles();
  static const std::vector<LandBlobSheet>& blobSheets();
  static const std::vector<LandBuildingWall>& buildingWalls();

  static bool ownsGid(int64_t gid);
  static const LandAnimatedTile* animatedTileFor(int64_t gid);
};

}  // namespace vorthune
