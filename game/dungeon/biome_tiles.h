#pragma once
// The biome tile themes of generated dungeons: which gids are floor, wall,
// walkable and blocking decor, and the image of every gid a theme uses.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorthune {

struct BiomeTileTheme {
  std::string id;
  int64_t floorGid = 0;
  std::optional<int64_t> accentFloorGid;
  int64_t wallGid = 0;
  std::vector<int64_t> decorGids;
  std::vector<int64_t> blockingDecorGids;
  std::vector<int64_t> groundAdditionGids;
  std::vector<int64_t> overlayAdditionGids;
  std::vector<std::pair<int64_t, std::string>> assetPaths;  // in table order
};

struct BiomeTiles {
  // The 28 themes in table order.
  static const std::vector<BiomeTileTheme>& themes();
  static const BiomeTileTheme* theme(std::optional<std::string_view> id);
  // Listed as decor or overlay addition by some theme.
  static bool isWalkableDecor(int64_t gid);
  // Every (gid, image path) of every theme, themes in table order.
  static std::vector<std::pair<int64_t, std::string>> allAssetPaths();
};

// Membership in the two sets built once from the themes and the north-sea set.
bool isProceduralWalkGid(int64_t gid);
bool isProceduralBlockingDecorGid(int64_t gid);
// Sizes of the two sets (159 and 31 with the themes above).

}  // namespace vorthune
