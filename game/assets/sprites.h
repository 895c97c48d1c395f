#pragma once
// 16-pixel art cut out of sprite sheets, held ready for the tile set, the item
// icons and the drawing of items and weapons: the dungeon sheet, the eight
// weapon sheets (one per material tier) and the armour atlases. Process-wide
// state that lives for the whole run; every cache fills on demand.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/image_assets.h"
#include "imports/gear_sheet_cells.h"
#include "platform/engine2d/sprite.h"
#include "platform/gfx/image.h"
#include "platform/runtime/future.h"

namespace vorthune {

inline constexpr int kCellSize = 16;

// A sheet cut into whole 16 x 16 cells.
struct SpriteSheet {
  engine::gfx::Image image;
  int64_t rows = 0, columns = 0;
  SpriteSheet() = default;
  explicit SpriteSheet(engine::gfx::Image img);
  bool contains(int64_t row, int64_t column) const {
    return row >= 0 && column >= 0 && row < rows && column < columns;
  }
  // The cell's sprite; an invalid sprite outside the sheet.
  engine::e2d::Sprite cell(int64_t row, int64_t column) const;
};

// The pixels of a sprite's source rectangle as their own image.
engine::gfx::Image spriteToImage(const engine::e2d::Sprite& sprite);
// PNG bytes of a sprite; none for an invalid sprite.
ImageBytes spritePngBytes(const engine::e2d::Sprite& sprite);

class SpriteUtil {
 public:
  static constexpr const char* kDungeonSheet = "tileset/dungeon_tileset.png";
  static const std::optional<SpriteSheet>& spriteSheet() { return _sheet(); }
  // Sprite id = row x columns + column, from 0.
  static const std::unordered_map<int64_t, engine::e2d::Sprite>& sprites() { return _sprites(); }

  // Loads the dungeon sheet through the image cache (errors pass on).
  static engine::Future<void> load();
  static std::optional<engine::e2d::Sprite> getSprite(int64_t spriteId);
  static void reset();

 private:
  static std::optional<SpriteSheet>& _sheet();
  static std::unordered_map<int64_t, engine::e2d::Sprite>& _sprites();
};

// The weapon sheets by material tier; every sheet has the same layout.
class WeaponSheetSprites {
 public:
  static const std::array<std::string, 8>& sheetPaths();
  // The sheet of the tier clamped to 0..7.
  static const std::string& sheetForTier(int64_t tier);
  // "<sheet>:<row>:<column>".
  static std::string tileKey(int64_t column, int64_t tier, int64_t row);

  static bool isReady();
  // One shared load of all eight sheets; a failed load is retried by the next call.
  static engine::Future<void> initAsync();
  // The cell as PNG bytes; none (and nothing cached) while the sheet is not
  // decoded or the cell lies outside it.
  static ImageBytes tileBytesSync(int64_t column, int64_t tier, int64_t row);

  static size_t cachedTileCount();
  static void reset();
};

// A cell of an armour atlas.
struct ArmorCell {
  int64_t col = 0, row = 0;
  std::string sheet;
  int64_t size = kCellSize;
  static ArmorCell of(const GearSprite& g) { return {g.cell.col, g.cell.row, g.atlas, kCellSize}; }
};

class ArmorSheetSprites {
 public:
  // The remembered load of all atlases. Single atlases may fail silently;
  // only when none decodes does it fail, and is then forgotten.
  static engine::Future<void> initAsync();
  static bool isDecoded(const std::string& sheet);
  static ImageBytes spriteBytesSync(const ArmorCell& cell);
  // The cell of an item's armour sprite at some tier; none: null.
  static ImageBytes itemTileBytes(const std::optional<GearSprite>& sprite);
  static void reset();
};

}  // namespace vorthune
