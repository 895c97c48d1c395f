/*
 * Chooses which cell of an armour atlas to draw for a worn piece. A JSON table assigns cells to a
 * kind, subclass and group; spriteFor asks it for candidates, and pickMarked settles on one by
 * tier and variant. If that gives nothing, the item's own fixed column and row are tried. Either
 * way the row is moved into the band of the item's tier by the eight-band arithmetic of GearAtlas.
 * The table in current() is shared, and the lists from cellsFor are cached inside it.
 */
#include "imports/gear_sheet_cells.h"

#include <algorithm>
#include <array>
#include <boost/json.hpp>
#include <cstdlib>

#include "imports/catalog_json.h"

namespace vorthune {

namespace gear_sheet_detail {

constexpr std::array<ItemKind, 4> kKindsInFileOrder = {ItemKind::helmet, ItemKind::armor, ItemKind::trousers,
                                                       ItemKind::boots};

const GearAtlas kBreastplates{"atlases/breastplates.png", 30, 38, 16};
const GearAtlas kHeadgear{"atlases/headgear.png", 30, 48, 16};
const GearAtlas kTrousers{"atlases/trousers.png", 30, 24, 16};
const GearAtlas kBoots{"atlases/boots.png", 30, 16, 16};

}  // namespace gear_sheet_detail

std::optional<std::string_view> GearSpriteTable::jsonKeyFor(ItemKind kind) {
  switch (kind) {
    case ItemKind::helmet: return "helmet";
    case ItemKind::armor: return "armor";
    case ItemKind::trousers: return "legs";
    case ItemKind::boots: return "boots";
    default: return std::nullopt;
  }
}

std::optional<ItemKind> GearSpriteTable::kindForJsonKey(std::string_view key) {
  // Searching through jsonKeyFor keeps the two directions in step; a new kind needs an entry in
  // kKindsInFileOrder too.
  for (ItemKind k : gear_sheet_detail::kKindsInFileOrder)
    if (jsonKeyFor(k) == key) return k;
  return std::nullopt;
}

std::optional<GearCell> GearSpriteTable::parseCell(const boost::json::value& v) {
  if (!v.is_string()) return std::nullopt;
  std::string_view s = v.get_string();
  const size_t colon = s.find(':');
  // Exactly one colon is allowed. The text is row first but GearCell is column first, so "12:3"
  // gives GearCell{3, 12}.
  if (colon == std::string_view::npos || s.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
  auto row = catalog::parseIntText(s.substr(0, colon));
  auto col = catalog::parseIntText(s.substr(colon + 1));
  if (!row || !col || *row < 0 || *col < 0) return std::nullopt;
  return GearCell{*col, *row};
}

GearSpriteTable& GearSpriteTable::current() {
  static GearSpriteTable t;
  return t;
}

GearSpriteTable GearSpriteTable::fromJsonString(std::string_view text) {
  boost::json::value doc = catalog::decode(text, "gear sprite table");
  if (!doc.is_object()) return {};
  return fromJson(doc.get_object());
}

GearSpriteTable GearSpriteTable::fromJson(const boost::json::object& doc) {
  GearSpriteTable t;
  const auto* atlases = doc.if_contains("atlases");
  if (!atlases || !atlases->is_object()) return t;
  // Unknown kinds and subclasses, groups below 1 and unreadable cells are skipped one by one, and
  // the rest still load.
  for (const auto& kindEntry : atlases->get_object()) {
    const auto kind = kindForJsonKey(kindEntry.key());
    if (!kind || !kindEntry.value().is_object()) continue;
    for (const auto& subEntry : kindEntry.value().get_object()) {
      const auto sub = armorSubclassFromName(subEntry.key());
      if (!sub || !subEntry.value().is_object()) continue;
      for (const auto& groupEntry : subEntry.value().get_object()) {
        const auto group = catalog::parseIntText(groupEntry.key());
        if (!group || *group < 1 || !groupEntry.value().is_array()) continue;
        const GearSpriteKey key{*kind, *sub, *group};
        for (const auto& cellValue : groupEntry.value().get_array()) {
          if (auto cell = parseCell(cellValue)) t.assign(key, *cell);
        }
      }
    }
  }
  return t;
}

// Within a kind a cell has one owner, and the latest assignment wins. _cellsByKind holds the
// ownership and _cellsByKey only lists derived from it, so the lists of the old and new owner are
// dropped for cellsFor to rebuild. A reference that cellsFor gave earlier for either key must not
// be used afterwards.
void GearSpriteTable::assign(const GearSpriteKey& key, GearCell cell) {
  auto& cells = _cellsByKind[key.kind];
  auto [it, fresh] = cells.try_emplace(cell, key);
  if (!fresh) {
    if (it->second == key) return;
    _cellsByKey.erase(it->second);
    it->second = key;
  }
  _cellsByKey.erase(key);
}

// Const, yet the first request for a key writes to the cache. Empty lists are stored too, so a key
// without cells is not scanned for again until assign drops it.
const std::vector<GearCell>& GearSpriteTable::cellsFor(const GearSpriteKey& key) const {
  if (auto hit = _cellsByKey.find(key); hit != _cellsByKey.end()) return hit->second;
  std::vector<GearCell> cells;
  if (auto kind = _cellsByKind.find(key.kind); kind != _cellsByKind.end()) {
    // The map is ordered by cell, so the list comes out sorted.
    for (const auto& [cell, owner] : kind->second)
      if (owner == key) cells.push_back(cell);
  }
  return _cellsByKey.emplace(key, std::move(cells)).first->second;
}

// Bands are counted from the bottom edge, so spare rows collect at the top. With 38 rows and a
// band height of 4, tier 7 covers rows 34 to 37 and tier 0 rows 6 to 9.
int64_t GearAtlas::bandStart(int64_t tier) const {
  const int64_t t = weapon_upgrade::clampTier(tier);
  return std::max<int64_t>(0, rows - bandHeight() * (8 - t));
}

int64_t GearAtlas::bandEnd(int64_t tier) const {
  const int64_t t = weapon_upgrade::clampTier(tier);
  return rows - bandHeight() * (7 - t);
}

// Finds the band a row lies in: with the same 38 rows, row 33 gives 7 - 4 / 4 = 6. Spare rows
// above band 0 are clamped into it, and the minimum height of 1 keeps the division defined.
int64_t GearAtlas::bandForRow(int64_t row) const {
  const int64_t h = std::max<int64_t>(bandHeight(), 1);
  return std::clamp<int64_t>(7 - (rows - 1 - row) / h, 0, 7);
}

// Keeps the offset within the band: in that example row 35 is one past the start of band 7, so at
// tier 2, which starts at row 14, it becomes 15.
int64_t GearAtlas::rowInBand(int64_t row, int64_t tier) const {
  return std::min(bandStart(tier) + (row - bandStart(bandForRow(row))), bandEnd(tier) - 1);
}

namespace gear_sheet_cells {

// A new atlas has to be listed here as well as in atlasFor.
const std::vector<std::string>& allSheetPaths() {
  static const std::vector<std::string> paths = {
      std::string(gear_sheet_detail::kBreastplates.path), std::string(gear_sheet_detail::kHeadgear.path),
      std::string(gear_sheet_detail::kTrousers.path), std::string(gear_sheet_detail::kBoots.path)};
  return paths;
}

const GearAtlas* atlasFor(ItemKind kind) {
  switch (kind) {
    case ItemKind::armor: return &gear_sheet_detail::kBreastplates;
    case ItemKind::helmet: return &gear_sheet_detail::kHeadgear;
    case ItemKind::trousers: return &gear_sheet_detail::kTrousers;
    case ItemKind::boots: return &gear_sheet_detail::kBoots;
    default: return nullptr;
  }
}

// Heavy and armor each own two separate column ranges; columns outside 0 to 29 belong to no
// subclass.
std::optional<ArmorSubclass> subclassForColumn(int64_t col) {
  if (col >= 23 && col <= 29) return ArmorSubclass::light;
  if ((col >= 7 && col <= 13) || (col >= 19 && col <= 22)) return ArmorSubclass::armor;
  if ((col >= 0 && col <= 6) || (col >= 14 && col <= 18)) return ArmorSubclass::heavy;
  return std::nullopt;
}

bool columnFits(std::optional<ArmorSubclass> subclass, int64_t col) {
  return !subclass || subclassForColumn(col) == subclass;
}

std::optional<GearCell> cellFor(std::optional<int64_t> col, ItemKind kind, std::optional<int64_t> row) {
  if (!itemKindIsArmourPiece(kind) || !col || !row) return std::nullopt;
  return GearCell{*col, *row};
}

std::optional<GearCell> pickMarked(const GearAtlas& atlas, const std::vector<GearCell>& cells, int64_t tier,
                                   int64_t variant, std::optional<ArmorSubclass> onlyColumnsOf) {
  // Walked without copying: this runs for every worn piece of every look.
  auto kept = [&](const GearCell& c) {
    return atlas.contains(c) && (!onlyColumnsOf || subclassForColumn(c.col) == onlyColumnsOf);
  };
  // One bit for each band that holds a kept cell.
  unsigned bands = 0;
  for (const GearCell& c : cells)
    if (kept(c)) bands |= 1u << atlas.bandForRow(c.row);
  if (!bands) return std::nullopt;
  const int64_t t = weapon_upgrade::clampTier(tier);
  int64_t band = -1;
  for (int64_t d = 0; d <= 7 && band < 0; ++d) {
    // Searches outwards from the tier, lower band first: with cells in bands 2 and 6, tier 4 takes
    // band 2.
    for (int64_t b : {t - d, t + d}) {
      if (b >= 0 && b <= 7 && (bands & (1u << b))) {
        band = b;
        break;
      }
    }
  }
  int64_t count = 0;
  for (const GearCell& c : cells)
    if (kept(c) && atlas.bandForRow(c.row) == band) ++count;
  // |variant| without overflow for the smallest value.
  const uint64_t magnitude = variant < 0 ? uint64_t(0) - uint64_t(variant) : uint64_t(variant);
  // The count is at least 1, since the band's bit came from a kept cell. Variants wrap: with 3
  // cells, variant 5 takes index 2, and so does -5.
  int64_t pick = int64_t(magnitude % uint64_t(count));
  for (const GearCell& c : cells) {
    if (!kept(c) || atlas.bandForRow(c.row) != band) continue;
    if (pick-- == 0) return GearCell{c.col, atlas.rowInBand(c.row, t)};
  }
  return std::nullopt;
}

std::optional<GearSprite> spriteFor(std::optional<int64_t> armorSheetCol, int64_t group, ItemKind kind, int64_t tier,
                                    std::optional<int64_t> armorSheetRow, std::optional<ArmorSubclass> subclass,
                                    bool unused, int64_t variantIndex) {
  const GearAtlas* atlas = atlasFor(kind);
  if (!atlas) return std::nullopt;
  const int64_t t = weapon_upgrade::clampTier(tier);
  // Unused items skip the table, just as variantIndices gives them no index.
  if (!unused && subclass && group >= 1) {
    const auto& cells = GearSpriteTable::current().cellsFor(GearSpriteKey{kind, *subclass, group});
    if (auto c = pickMarked(*atlas, cells, t, variantIndex, subclass)) {
      return GearSprite{std::string(atlas->path), *c, atlas->cellSize};
    }
  }
  // The fixed cell counts only if it lies in the atlas and its column suits the subclass; without
  // a subclass every column does.
  if (auto fixed = cellFor(armorSheetCol, kind, armorSheetRow);
      fixed && atlas->contains(*fixed) && columnFits(subclass, fixed->col)) {
    return GearSprite{std::string(atlas->path), GearCell{fixed->col, atlas->rowInBand(fixed->row, t)},
                      atlas->cellSize};
  }
  return std::nullopt;
}

// Numbers the pieces that share a kind, subclass and group, so that they spread over the marked
// cells. If 50 and 60 are ordinary and 40 is unique, 50 gets 0, 60 gets 1 and 40 gets 2. Skipped
// items are absent from the result.
std::map<int64_t, int64_t> variantIndices(const std::vector<GearVariantInput>& items) {
  std::map<GearSpriteKey, std::vector<std::pair<bool, int64_t>>> byKey;
  for (const GearVariantInput& it : items) {
    if (it.unused || !it.subclass || it.group < 1 || !itemKindIsArmourPiece(it.kind)) continue;
    byKey[GearSpriteKey{it.kind, *it.subclass, it.group}].emplace_back(it.unique, it.id);
  }
  std::map<int64_t, int64_t> out;
  for (auto& [key, list] : byKey) {
    std::sort(list.begin(), list.end());  // not unique (false) first, then by id
    for (size_t i = 0; i < list.size(); ++i) out[list[i].second] = int64_t(i);
  }
  return out;
}

}  // namespace gear_sheet_cells

}  // namespace vorthune
