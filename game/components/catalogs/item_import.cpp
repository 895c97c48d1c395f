/*
 * Turns rows of the item balance table into client views and answers display questions from them.
 * Loading waits for the table, then rebuilds the whole view map, which byId, art and the
 * ItemDisplay functions read. The map and its load guard are function-local statics shared by the
 * whole process, so an id has no view until load or ingestJsonString has succeeded. Group and gear
 * variant queries bypass the views and go straight to the table.
 */
#include "components/catalogs/item_import.h"

#include <boost/json/value.hpp>

#include "core/json.h"
#include "core/world_sim_log.h"
#include "imports/item_catalog_load.h"
#include "imports/item_balance.h"
#include "sim/protocol/crafted_item_data.h"

namespace vorthune {

namespace {

// The range holds 480 ids: 20 rows of 24 cells, numbered row by row.
constexpr int64_t kSheetFirst = 8700;
constexpr int64_t kSheetLast = 9179;
constexpr int64_t kSheetColumns = 24;

bool inSheetRange(int64_t id) { return id >= kSheetFirst && id <= kSheetLast; }

}  // namespace

ItemData ItemData::of(ItemBalanceEntry row) {
  ItemData d;
  d.spriteId = row.spriteId.value_or(row.id);
  if (row.attackElement && !row.attackElement->empty()) {
    DamageElement e = damage_element::fromName(*row.attackElement);
    // Physical is stored as no element, the same as a missing or empty name, so attackElement is
    // set only for a non-physical one.
    if (e != DamageElement::physical) d.attackElement = e;
  }
  if (row.armorSubclass) d.armorSubclass = armorSubclassFromName(*row.armorSubclass);
  // The fields above are read from the parameter before it is moved away; the sheet lookups below
  // read d.row, so they must follow the move.
  d.row = std::move(row);
  std::optional<WeaponSheetClass> sheet;
  auto sheetRow = d.resolvedWeaponSheetRow(), sheetCol = d.resolvedWeaponSheetCol();
  if (sheetRow && sheetCol) sheet = WeaponSheetCatalog::classify(*sheetCol, *sheetRow);
  // An explicit value in the row wins even when it is false. The sheet cell decides only when the
  // row gives none, and without a cell the item counts as one-handed.
  d.twoHanded = d.row.twoHandedGiven ? d.row.twoHanded : (sheet ? sheet->twoHanded : false);
  if (d.row.kind == ItemKind::weapon) {
    // The row's own family beats the sheet's, and with neither fam stays empty. The resolver also
    // takes the twoHanded flag, so this must come after that is settled.
    std::optional<std::string_view> fam;
    if (d.row.weaponFamily) {
      fam = *d.row.weaponFamily;
    } else if (sheet) {
      fam = weapon_family::name(sheet->family);
    }
    d.weaponFamily = weapon_family::resolve(d.row.name, d.twoHanded, d.row.usesAmmo, fam);
  }
  return d;
}

ItemData ItemData::fromJson(const json::object& row) {
  return of(ItemBalanceEntry::fromJson(row, false, catalog::RowReader::client));
}

// The row's own value wins over the one worked out from the id. Id 8750 has offset 50, which gives
// row 50 / 24 = 2 and, in the column lookup, 50 % 24 = 2. Row and column fall back separately, so
// one may come from the data and the other from the id.
std::optional<int64_t> ItemData::resolvedWeaponSheetRow() const {
  if (row.weaponSheetRow) return row.weaponSheetRow;
  if (inSheetRange(row.id)) return (row.id - kSheetFirst) / kSheetColumns;
  return std::nullopt;
}
std::optional<int64_t> ItemData::resolvedWeaponSheetCol() const {
  if (row.weaponSheetCol) return row.weaponSheetCol;
  if (inSheetRange(row.id)) return (row.id - kSheetFirst) % kSheetColumns;
  return std::nullopt;
}
bool ItemData::usesWeaponSheet() const { return resolvedWeaponSheetRow() && resolvedWeaponSheetCol(); }
bool ItemData::supportsEnhanceOnly() const {
  // The simulation scales the damage of a flagged weapon; the shown stat must agree.
  if (row.supportsEnhanceOnly) return true;
  return row.kind == ItemKind::weapon && !usesWeaponSheet() && (weaponFamily == WeaponFamily::distance || row.usesAmmo);
}

std::optional<GearSprite> ItemData::armorSpriteAt(int64_t tier) const {
  // The variant index is looked up in the balance table on each call, so the sprite depends on
  // that table as well as on this view.
  return gear_sheet_cells::spriteFor(row.armorSheetCol, row.group, row.kind, tier, row.armorSheetRow, armorSubclass,
                                     row.unused, ItemImport::gearVariantIndex(row.id));
}

std::vector<std::string> potionRestoreLabels(const ItemData& item) {
  std::vector<std::string> out;
  const ItemBalanceEntry& r = item.row;
  if (r.healHp > 0) out.push_back(potionRestoreLabel(r.healHp, r.healHpPercentOfMax, "HP"));
  if (r.healMana > 0) out.push_back(potionRestoreLabel(r.healMana, r.healManaPercentOfMax, "mana"));
  return out;
}

// ---- import

CatalogLoadGuard& ItemImport::_guard() {
  static CatalogLoadGuard g;
  return g;
}
InsertionOrderedMap<int64_t, ItemData>& ItemImport::_items() {
  static InsertionOrderedMap<int64_t, ItemData> m;
  return m;
}

void ItemImport::reset() {
  _guard().reset();
  _items().clear();
  ItemCatalogLoad::reset();
}

// Every imported row is an entry of the balance table, so both answer from it.
std::vector<int64_t> ItemImport::idsInGroup(int64_t group) { return ItemBalanceData::idsInGroup(group); }

ItemArtCatalogue ItemImport::art() {
  ItemArtCatalogue c;
  // The lambda captures nothing and reads the map when it is called, so a catalogue taken before
  // loading still lists the items loaded later.
  c.all = [] {
    std::vector<ItemArt> out;
    out.reserve(_items().size());
    for (const auto& [id, d] : _items()) {
      out.push_back({d.row.id, d.spriteId, d.resolvedWeaponSheetCol(), d.resolvedWeaponSheetRow(), d.armorSpriteAt(0),
                     d.row.spriteAsset, d.row.kind == ItemKind::gold});
    }
    return out;
  };
  return c;
}
int64_t ItemImport::gearVariantIndex(int64_t id) { return ItemBalanceData::gearVariantIndex(id); }

// Clearing destroys the old views, so a pointer from byId must not be kept across a load, an
// ingest or a reset.
void ItemImport::_rebuildViews() {
  _items().clear();
  for (const auto& [id, row] : ItemBalanceData::byId()) _items().set(id, ItemData::of(row));
}

void ItemImport::ingestJsonString(std::string_view text, bool armor) {
  // If this throws, the rebuild is skipped and the views keep their earlier content.
  ItemCatalogLoad::ingestJsonString(text, armor);
  _rebuildViews();
}

Async<void> ItemImport::load() {
  return _guard().load([] { return _loadFromBundle(); });
}

Async<void> ItemImport::_loadFromBundle() {
  // The simulation loads the table; the client only derives its views.
  co_await ItemCatalogLoad::load();
  if (ItemCatalogLoad::isLoaded()) {
    _rebuildViews();
    // The guard is marked loaded only once the views are built. On failure the map is emptied
    // instead, so lookups find nothing rather than older rows.
    _guard().setLoaded(true);
    _guard().setLastError({});
  } else {
    _items().clear();
    _guard().setLastError(ItemCatalogLoad::lastError());
  }
}

// ---- display

bool ItemDisplay::takesEnhance(const ItemData& d) {
  // Weapons that fail this test reach the default below and take no enhancement.
  if (d.usesWeaponSheet() || d.supportsEnhanceOnly()) return true;
  switch (d.row.kind) {
    case ItemKind::armor: case ItemKind::helmet: case ItemKind::trousers: case ItemKind::boots: case ItemKind::ring:
      return true;
    case ItemKind::necklace:
      return d.row.unique;
    default:
      return false;
  }
}

std::string ItemDisplay::nameForId(int64_t id, int64_t enhanceLevel) {
  const ItemData* d = ItemImport::byId(id);
  if (!d) return "Item " + std::to_string(id);
  if (!takesEnhance(*d)) return d->row.name;
  // A sheet weapon loses its material prefix first, so that displayName starts from the bare name.
  std::string base = d->usesWeaponSheet() ? weapon_upgrade::stripMaterialPrefix(d->row.name) : d->row.name;
  return weapon_upgrade::displayName(base, enhanceLevel);
}

std::string ItemDisplay::name(const ItemInstanceView& item) {
  const ItemData* d = ItemImport::byId(item.classId);
  if (!d) return "Item " + std::to_string(item.classId);
  // A crafted name is passed on as stored, without the takesEnhance test. An unknown class has
  // already returned its placeholder, crafted or not.
  if (item.crafted) return weapon_upgrade::displayName(item.crafted->name, item.enhanceLevel);
  return nameForId(item.classId, item.enhanceLevel);
}

std::string ItemDisplay::combatStatLabelForId(int64_t id) {
  const ItemData* d = ItemImport::byId(id);
  return d && itemKindIsArmourPiece(d->row.kind) ? "Armor" : "Atk";
}

int64_t ItemDisplay::combatStatValueForId(int64_t id, const items::CraftedItemData* crafted, int64_t enhanceLevel) {
  const ItemData* d = ItemImport::byId(id);
  if (!d) return 0;
  if (itemKindIsArmourPiece(d->row.kind)) {
    int64_t base = items::CraftedItemData::rolledStat(d->row.armor, crafted);
    if (base < 1) return 0;
    return weapon_upgrade::scaledStat(base, enhanceLevel, d->row.group);
  }
  if (d->row.kind == ItemKind::weapon) {
    int64_t base = items::CraftedItemData::rolledStat(d->row.damage, crafted);
    if (base < 1) return 0;
    // Such a weapon shows its rolled damage whatever the level is. Armour pieces above are scaled
    // without this test.
    if (!d->usesWeaponSheet() && !d->supportsEnhanceOnly()) return base;
    return weapon_upgrade::scaledStat(base, enhanceLevel, d->row.group);
  }
  return 0;
}

double ItemDisplay::necklaceRegenPercentForId(int64_t id, int64_t enhanceLevel) {
  const ItemData* d = ItemImport::byId(id);
  if (!d) return 0;
  return necklace_regen::percentForItem(enhanceLevel, d->row.group, d->row.kind, d->row.unique);
}

std::string ItemDisplay::materialLabelForId(int64_t id, int64_t tier) {
  const ItemData* d = ItemImport::byId(id);
  // An unknown id is passed on as a missing kind, so the label function chooses the text for it.
  return weapon_upgrade::materialLabelFor(d ? std::optional<ItemKind>(d->row.kind) : std::nullopt, tier);
}

}  // namespace vorthune
