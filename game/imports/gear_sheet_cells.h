#pragma once
// Armour pieces are drawn from four atlases (body armour, helmets, trousers,
// boots), 30 columns of 16-pixel cells. Columns are grouped by weight class;
// rows are cut into eight bands, one per material tier, so one design sits at
// the same offset in every band. A piece takes a design listed for its item
// group in "assets/import/gear_sprites.json" (its own variant among them), or
// else the fixed cell of its catalogue row.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "imports/item_services.h"

namespace vorthune {

struct GearCell {
  int64_t col = 0, row = 0;
  bool operator==(const GearCell&) const = default;
  // Row first, then column: the order of the file and of every cell list.
  friend bool operator<(const GearCell& a, const GearCell& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  }
};

struct GearSpriteKey {
  ItemKind kind = ItemKind::armor;  // armor, helmet, trousers or boots
  ArmorSubclass subclass = ArmorSubclass::light;
  int64_t group = 1;
  bool operator==(const GearSpriteKey&) const = default;
  friend bool operator<(const GearSpriteKey& a, const GearSpriteKey& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.subclass != b.subclass) return a.subclass < b.subclass;
    return a.group < b.group;
  }
};

struct GearSpriteKeyHash {
  size_t operator()(const GearSpriteKey& k) const {
    size_t h = std::hash<int64_t>()(k.group);
    h = h * 31 + size_t(k.kind);
    return h * 31 + size_t(k.subclass);
  }
};

class GearSpriteTable {
 public:
  // Invalid JSON throws CatalogFormatError; every malformed part of a valid
  // document is skipped on its own.
  static GearSpriteTable fromJsonString(std::string_view text);
  static GearSpriteTable fromJson(const boost::json::object& document);

  // The key's cells in row, then column order; answered from a cache that
  // `assign` drops for the keys it touches (a held reference lives until then).
  const std::vector<GearCell>& cellsFor(const GearSpriteKey& key) const;
  // A cell belongs to one key within its kind: the later assignment wins.
  void assign(const GearSpriteKey& key, GearCell cell);
  bool empty() const { return _cellsByKind.empty(); }

  static std::optional<std::string_view> jsonKeyFor(ItemKind kind);
  static std::optional<ItemKind> kindForJsonKey(std::string_view key);
  static std::optional<GearCell> parseCell(const boost::json::value& value);

  // The table in use: empty until the catalogue loader replaces it.
  static GearSpriteTable& current();

 private:
  std::map<ItemKind, std::map<GearCell, GearSpriteKey>> _cellsByKind;
  mutable std::unordered_map<GearSpriteKey, std::vector<GearCell>, GearSpriteKeyHash> _cellsByKey;
};

struct GearAtlas {
  std::string_view path;
  int64_t columns = 30;
  int64_t rows = 0;
  int64_t cellSize = 16;

  int64_t bandHeight() const { return (rows + 7) / 8; }
  int64_t bandStart(int64_t tier) const;
  int64_t bandEnd(int64_t tier) const;  // one past the band's last row
  int64_t bandForRow(int64_t row) const;
  // The same offset in the tier's band, capped at the band's last row.
  int64_t rowInBand(int64_t row, int64_t tier) const;
  bool contains(GearCell c) const { return c.row >= 0 && c.row < rows && c.col >= 0 && c.col < columns; }
};

struct GearSprite {
  std::string atlas;
  GearCell cell;
  int64_t cellSize = 16;
  bool operator==(const GearSprite&) const = default;
};

// One catalogue entry as the variant numbering reads it.
struct GearVariantInput {
  int64_t group = 0, id = 0;
  ItemKind kind = ItemKind::generic;
  std::optional<ArmorSubclass> subclass;
  bool unique = false, unused = false;
};

// Keeps the variant numbering of one catalogue until its size changes.
class GearVariantCache {
 public:
  // `size` is the catalogue's entry count; `build` lists its entries.
  template <class Build>
  int64_t variantOf(int64_t classId, size_t size, const Build& build) {
    if (!_built || _size != size) {
      _indices = build();
      _size = size;
      _built = true;
    }
    auto it = _indices.find(classId);
    return it == _indices.end() ? 0 : it->second;
  }
  void drop() { _built = false; }

 private:
  std::map<int64_t, int64_t> _indices;
  size_t _size = 0;
  bool _built = false;
};

namespace gear_sheet_cells {
const std::vector<std::string>& allSheetPaths();
const GearAtlas* atlasFor(ItemKind kind);
std::optional<ArmorSubclass> subclassForColumn(int64_t col);
bool columnFits(std::optional<ArmorSubclass> subclass, int64_t col);
std::optional<GearCell> cellFor(std::optional<int64_t> col, ItemKind kind, std::optional<int64_t> row);
// Of the cells inside the atlas, the nearest band to the tier that holds
// one (lower band first on a tie), the variant's cell there, moved to the
// tier's band.
std::optional<GearCell> pickMarked(const GearAtlas& atlas, const std::vector<GearCell>& cells, int64_t tier,
                                   int64_t variant, std::optional<ArmorSubclass> onlyColumnsOf = std::nullopt);
std::optional<GearSprite> spriteFor(std::optional<int64_t> armorSheetCol, int64_t group, ItemKind kind, int64_t tier,
                                    std::optional<int64_t> armorSheetRow, std::optional<ArmorSubclass> subclass,
                                    bool unused, int64_t variantIndex);
// Item id -> its position among the items of its (kind, weight class,
// group): ordinary items first, then unique ones, each by ascending id.
std::map<int64_t, int64_t> variantIndices(const std::vector<GearVariantInput>& items);
}  // namespace gear_sheet_cells

}  // namespace vorthune
