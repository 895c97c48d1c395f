#pragma once
// Autotile categories of the hand-made outdoor maps: each biome (and the north
// sea) owns a 128-gid stride from 9600 holding a fill gid, a 55-gid ground
// transition sheet and a 55-gid wall sheet.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorthune {

struct EditorAutotileCategory {
  std::string id;
  int64_t index = 0;

  static constexpr int64_t kFirstGid = 9600;
  static constexpr int64_t kStride = 128;
  static constexpr int64_t kSheetGids = 55;

  int64_t fillGid() const { return kFirstGid + kStride * index; }
  int64_t tileBase() const { return fillGid() + 1; }
  int64_t tileEndExclusive() const { return tileBase() + kSheetGids; }
  int64_t wallBase() const { return kFirstGid + 56 + kStride * index; }
  int64_t wallEndExclusive() const { return wallBase() + kSheetGids; }
  friend bool operator==(const EditorAutotileCategory&, const EditorAutotileCategory&) = default;
};

struct EditorAutotileCategories {
  // A new list on every call; throws std::logic_error when a theme in the list
  // lacks a floor or wall image.
  static std::vector<EditorAutotileCategory> _buildAll();
  static int64_t tileBaseForIndex(int64_t i) { return 9601 + 128 * i; }
  static int64_t wallBaseForIndex(int64_t i) { return 9656 + 128 * i; }
  static std::string assetDir(std::string_view id);
  static std::string pascalCaseId(std::string_view id);
  static std::string fillAssetFor(std::string_view id);
  static std::string tileAssetFor(std::string_view id);
  static std::string wallAssetFor(std::string_view id);
};

}  // namespace vorthune
