/*
 * Builds the client's ItemData from JSON rows and produces the names, stats and labels shown for
 * an item. Loading passes each document through ingestJsonString, which fills the client table
 * first and then gives the same document to ItemBalanceData, so both tables describe the same
 * rows. The gear variant numbering here is cached over the client table, apart from the one kept
 * over the balance table. The display functions look the class up by id and have a fallback answer
 * for an unknown one.
 */
#include "imports/item_import.h"

#include "core/json.h"
#include "core/world_sim_log.h"
#include "imports/asset_source.h"
#include "imports/catalog_json.h"
#include "imports/content_versions.h"
#include "imports/item_balance.h"
#include "sim/items/crafted_item_data.h"

namespace vorthune {

using catalog::lenientInt;
using catalog::lenientReal;

namespace {

// Ids 8700 to 9179 are 480 items laid out as 20 rows of 24 columns, so an id gives its own cell:
// 8750 is 50 past the first, which is row 2, column 2. The three constants have to change
// together.
constexpr int64_t kSheetFirst = 8700;
constexpr int64_t kSheetLast = 9179;
constexpr int64_t kSheetColumns = 24;

bool inSheetRange(int64_t id) { return id >= kSheetFirst && id <= kSheetLast; }

// A bool, a list or an object counts as absent here and does not fail the row. A number with a
// fraction is truncated.
std::optional<int64_t> lenientOptionalInt(const json::object& o, std::string_view key) {
  const auto* v = catalog::present(o, key);
  if (!v) return std::nullopt;
  if (catalog::isNumber(*v)) return catalog::toTruncated(*v);
  if (v->is_string()) return catalog::parseIntText(v->get_string());
  return std::nullopt;
}

// `def` stands in for a missing flag only; a value that is not a JSON bool throws.
bool strictBool(const json::object& o, std::string_view key, bool def = false) {
  return catalog::boolean(o, key).value_or(def);
}

GearVariantCache& gearVariants() {
  static GearVariantCache c;
  return c;
}
void dropGearVariants() { gearVariants().drop(); }

}  // namespace

// The default branch answers for heavy, so a newly added weight class would be called "heavy"
// until it gets its own case.
std::string_view armorSubclassName(ArmorSubclass s) {
  switch (s) {
    case ArmorSubclass::light: return "light";
    case ArmorSubclass::armor: return "armor";
    default: return "heavy";
  }
}

// Searches by way of armorSubclassName, so the spellings live in one place. The match is exact:
// "Heavy" gives nullopt. A new weight class must be added to this list too.
std::optional<ArmorSubclass> armorSubclassFromName(std::string_view s) {
  for (ArmorSubclass c : {ArmorSubclass::light, ArmorSubclass::armor, ArmorSubclass::heavy})
    if (armorSubclassName(c) == s) return c;
  return std::nullopt;
}

// The order of reading matters in places: the id comes before the sprite and sheet defaults taken
// from it, the kind before the group, and usesAmmo and twoHanded before the weapon family that
// depends on them.
ItemData ItemData::fromJson(const json::object& row) {
  ItemData d;
  d.id = lenientInt(row, "id", 0);
  d.name = catalog::requiredText(row, "name");
  d.kind = itemKindFromString(catalog::text(row, "kind", "generic"));
  // Without a "spriteId" the item's own id is used.
  d.spriteId = lenientInt(row, "spriteId", d.id);
  d.spriteAsset = catalog::text(row, "spriteAsset");
  d.damage = lenientInt(row, "damage", 0);
  d.armor = lenientInt(row, "armor", 0);
  d.speedBonus = lenientInt(row, "speedBonus", 0);
  d.damageBonus = lenientInt(row, "damageBonus", 0);
  d.elementResistancePercent = lenientInt(row, "elementResistancePercent", 0);
  d.healHp = lenientInt(row, "healHp", 0);
  d.healMana = lenientInt(row, "healMana", 0);
  d.healHpPercentOfMax = lenientInt(row, "healHpPercentOfMax", 0);
  d.healManaPercentOfMax = lenientInt(row, "healManaPercentOfMax", 0);
  d.expMultiplier = lenientInt(row, "expMultiplier", 1);
  d.regenHpPercentPerTick = lenientReal(row, "regenHpPercentPerTick", 0);
  d.regenManaPercentPerTick = lenientReal(row, "regenManaPercentPerTick", 0);
  d.regenHpPerTick = lenientInt(row, "regenHpPerTick", 0);
  d.regenManaPerTick = lenientInt(row, "regenManaPerTick", 0);
  d.wearDurationSeconds = lenientInt(row, "wearDurationSeconds", 0);
  d.range = lenientInt(row, "range", 1);
  d.armorPenetration = lenientInt(row, "armorPenetration", 0);
  d.usesAmmo = strictBool(row, "usesAmmo");
  d.stackSize = lenientInt(row, "stackSize", 1);
  d.opensInstance = catalog::text(row, "opensInstance");
  d.opensAtBoss = strictBool(row, "opensAtBoss");
  d.revealsHunterRank = strictBool(row, "revealsHunterRank");
  d.enhancesWeapon = strictBool(row, "enhancesWeapon");
  d.blessedEnhance = strictBool(row, "blessedEnhance");
  d.godEnhance = strictBool(row, "godEnhance");
  // For a kind without groups the key is not read at all, so a malformed value there does not fail
  // this reader.
  d.group = itemKindSupportsGroup(d.kind) ? lenientInt(row, "group", 0) : 0;
  if (const auto* el = row.if_contains("attackElement"); el && el->is_string() && !el->get_string().empty()) {
    DamageElement e = damage_element::fromName(std::string_view(el->get_string()));
    // Physical is left unset, so a filled attackElement means some other element. Empty text or a
    // value that is not text also leaves it unset.
    if (e != DamageElement::physical) d.attackElement = e;
  }
  d.manaPerShot = lenientInt(row, "manaPerShot", 0);
  d.weaponSheetRow = lenientOptionalInt(row, "weaponSheetRow");
  d.weaponSheetCol = lenientOptionalInt(row, "weaponSheetCol");
  // Runs after the written cell is read and fills each coordinate separately. Id 8701 with a
  // written row of 5 and no column becomes row 5, column 1.
  if (inSheetRange(d.id)) {
    if (!d.weaponSheetRow) d.weaponSheetRow = (d.id - kSheetFirst) / kSheetColumns;
    if (!d.weaponSheetCol) d.weaponSheetCol = (d.id - kSheetFirst) % kSheetColumns;
  }
  d.armorSheetRow = lenientOptionalInt(row, "armorSheetRow");
  d.armorSheetCol = lenientOptionalInt(row, "armorSheetCol");
  if (auto sub = catalog::text(row, "armorSubclass")) {
    // An unknown name leaves the weight class empty rather than failing the row.
    d.armorSubclass = armorSubclassFromName(*sub);
  }
  d.requiredLevel = lenientInt(row, "requiredLevel", 0);
  d.unique = catalog::isTrue(row, "unique");
  d.maxDeathLevelsLost = lenientInt(row, "maxDeathLevelsLost", 0);
  d.unused = catalog::isTrue(row, "unused");

  // Hold keys are checked and dropped.
  (void)lenientInt(row, row.contains("heldX") ? "heldX" : "heldGripX", 0);
  (void)lenientInt(row, row.contains("heldY") ? "heldY" : "heldGripY", 0);
  (void)lenientReal(row, "heldRotation", 0);
  (void)catalog::boolean(row, "heldMirrorVertical");

  std::optional<WeaponSheetClass> sheet;
  // Needs both coordinates, and classify takes the column before the row.
  if (d.weaponSheetRow && d.weaponSheetCol) sheet = WeaponSheetCatalog::classify(*d.weaponSheetCol, *d.weaponSheetRow);
  auto twoHanded = catalog::boolean(row, "twoHanded");
  // A written flag wins over the sheet, even a written false on a cell the sheet classes as
  // two-handed. Without either, the item is one-handed.
  d.twoHanded = twoHanded ? *twoHanded : (sheet ? sheet->twoHanded : false);
  // Read for every kind, so a mistyped "weaponFamily" fails the row even when the item is no
  // weapon and the value goes unused.
  auto explicitFamily = catalog::text(row, "weaponFamily");
  if (d.kind == ItemKind::weapon) {
    // This is only a view, so the text it points to must stay alive until resolve has been called.
    std::optional<std::string_view> fam;
    if (explicitFamily) {
      fam = *explicitFamily;
    } else if (sheet) {
      fam = weapon_family::name(sheet->family);
    }
    d.weaponFamily = weapon_family::resolve(d.name, d.twoHanded, d.usesAmmo, fam);
  }
  return d;
}

// Repeats the id fallback of fromJson, which covers an ItemData whose fields were filled in some
// other way.
std::optional<int64_t> ItemData::resolvedWeaponSheetRow() const {
  if (weaponSheetRow) return weaponSheetRow;
  if (inSheetRange(id)) return (id - kSheetFirst) / kSheetColumns;
  return std::nullopt;
}
std::optional<int64_t> ItemData::resolvedWeaponSheetCol() const {
  if (weaponSheetCol) return weaponSheetCol;
  if (inSheetRange(id)) return (id - kSheetFirst) % kSheetColumns;
  return std::nullopt;
}
bool ItemData::usesWeaponSheet() const { return resolvedWeaponSheetRow() && resolvedWeaponSheetCol(); }
// Covers weapons without a sheet cell that are of the distance family or use ammunition. It is
// worked out from the fields, not read from the row's "supportsEnhanceOnly" key.
bool ItemData::supportsEnhanceOnly() const {
  return kind == ItemKind::weapon && !usesWeaponSheet() && (weaponFamily == WeaponFamily::distance || usesAmmo);
}

// The variant comes from the client table by id, so an item that is not in that table is drawn as
// variant 0.
std::optional<GearSprite> ItemData::armorSpriteAt(int64_t tier) const {
  return gear_sheet_cells::spriteFor(armorSheetCol, group, kind, tier, armorSheetRow, armorSubclass, unused,
                                     ItemImport::gearVariantIndex(id));
}

std::string ItemData::toString() const {
  return "ItemData{id: " + std::to_string(id) + ", name: " + name + ", kind: " + itemKindText(kind) + "}";
}

// A label depends on the flat amount: a potion with healHp 0 and a percentage gets no HP label. HP
// comes before mana.
std::vector<std::string> potionRestoreLabels(const ItemData& item) {
  std::vector<std::string> out;
  if (item.healHp > 0) out.push_back(potionRestoreLabel(item.healHp, item.healHpPercentOfMax, "HP"));
  if (item.healMana > 0) out.push_back(potionRestoreLabel(item.healMana, item.healManaPercentOfMax, "mana"));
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
  ItemBalanceData::byId().clear();
  // Two numberings exist, one over each table, and both are dropped because an equal size after a
  // reload would keep the old numbers in use.
  ItemBalanceData::dropGearVariants();
  dropGearVariants();
  GearSpriteTable::current() = GearSpriteTable{};
  ForgeSkinOrder::current() = ForgeSkinOrder{};
}

std::vector<int64_t> ItemImport::idsInGroup(int64_t group) {
  std::vector<std::pair<int64_t, int64_t>> pairs;
  pairs.reserve(_items().size());
  for (const auto& [id, d] : _items()) pairs.emplace_back(id, d.group);
  return itemIdsInGroup(pairs, group);
}

// Numbers the whole client table on the first call after a drop or a size change. The result is 0
// for an id without a number.
int64_t ItemImport::gearVariantIndex(int64_t id) {
  return gearVariants().variantOf(id, _items().size(), [] {
    std::vector<GearVariantInput> list;
    list.reserve(_items().size());
    for (const auto& [itemId, d] : _items()) {
      list.push_back(GearVariantInput{d.group, itemId, d.kind, d.armorSubclass, d.unique, d.unused});
    }
    return gear_sheet_cells::variantIndices(list);
  });
}

// Reads the document twice: once into ItemData rows, then through ItemBalanceData::ingestDecoded.
// A throw in the first pass means the second does not run, and rows stored before the failing one
// remain.
void ItemImport::ingestJsonString(std::string_view text, bool armor) {
  dropGearVariants();
  json::value doc = catalog::decode(text, armor ? armorPath : "item document");
  const auto* obj = doc.if_object();
  bool look = obj && obj->contains("looks");
  if (obj && !look) {
    if (armor) {
      LoadedContentVersions::noteArmorItems(doc);
    } else {
      LoadedContentVersions::noteItems(doc);
    }
  }
  const json::array* rows = nullptr;
  if (obj) {
    for (std::string_view key : {"items", "looks", "data"}) {
      if (const auto* v = obj->if_contains(key)) {
        if (!v->is_array()) throw CatalogFormatError("\"" + std::string(key) + "\" must be a list");
        rows = &v->get_array();
        break;
      }
    }
  } else if (doc.is_array()) {
    rows = &doc.get_array();
  } else {
    throw CatalogFormatError("an item document must be an object or a list");
  }
  if (rows) {
    size_t index = 0;
    for (const auto& row : *rows) {
      if (!row.is_object()) throw CatalogFormatError("item row " + std::to_string(index) + " is not an object");
      // The look flag is written into a copy, so `doc` reaches ingestDecoded unchanged; that call
      // works out for itself whether it is a look document.
      json::object copy = row.get_object();
      if (look) copy["unused"] = true;
      try {
        ItemData d = ItemData::fromJson(copy);
        // This entry is given just the id, kind, group and two heal amounts. For a row with an id,
        // ingestDecoded replaces it with the full entry. It has to come before the next line,
        // which moves `d` away.
        ItemBalanceData::byId().set(d.id, ItemBalanceEntry::first(d.id, d.kind, d.group, d.healHp, d.healMana));
        _items().set(d.id, std::move(d));
      } catch (const CatalogFormatError& err) {
        throw CatalogFormatError("item row " + std::to_string(index) + ": " + err.what());
      }
      ++index;
    }
  }
  // Runs after the loop so that the full entries are the last ones written. If it throws, the
  // client table already holds this document's rows.
  ItemBalanceData::ingestDecoded(doc);
}

Async<void> ItemImport::load() {
  return _guard().load([] { return _loadFromBundle(); });
}

Async<void> ItemImport::_loadFromBundle() {
  const char* reading = path;
  try {
    // Emptied first, so a retry does not mix with rows left by a load that failed halfway.
    _items().clear();
    ItemBalanceData::byId().clear();
    dropGearVariants();
    AssetSource& src = CatalogAssets::current();
    std::string items = co_await src.loadString(path);
    ingestJsonString(items, false);
    reading = armorPath;
    std::string armour = co_await src.loadString(armorPath);
    ingestJsonString(armour, true);
    reading = looksPath;
    std::string looks = co_await src.loadString(looksPath);
    ingestJsonString(looks, false);
    reading = skinOrderPath;
    try {
      std::string order = co_await src.loadString(skinOrderPath);
      ForgeSkinOrder::current() = ForgeSkinOrder::fromJsonString(order);
    } catch (...) {
      // A missing or malformed skin order gives an empty one and the load goes on.
      ForgeSkinOrder::current() = ForgeSkinOrder{};
    }
    reading = gearSpritesPath;
    try {
      std::string gear = co_await src.loadString(gearSpritesPath);
      GearSpriteTable::current() = GearSpriteTable::fromJsonString(gear);
    } catch (...) {
      // The table in force stays.
    }
    // Reached once the three item documents are in, whether or not the two optional files could be
    // read.
    _guard().setLoaded(true);
    _guard().setLastError({});
  } catch (...) {
    // describeCurrentException has to be called inside the handler, while the exception is still
    // current.
    std::string why = std::string(reading) + ": " + describeCurrentException();
    _guard().setLastError(why);
    WorldSimLog::error("item catalogue load failed", why);
  }
}

// ---- display

bool ItemDisplay::takesEnhance(const ItemData& d) {
  // A weapon that passes neither test takes no enhancement, since the switch below does not list
  // weapons.
  if (d.usesWeaponSheet() || d.supportsEnhanceOnly()) return true;
  switch (d.kind) {
    case ItemKind::armor: case ItemKind::helmet: case ItemKind::trousers: case ItemKind::boots: case ItemKind::ring:
      return true;
    case ItemKind::necklace:
      // An ordinary necklace keeps its plain name whatever level is passed in.
      return d.unique;
    default:
      return false;
  }
}

std::string ItemDisplay::nameForId(int64_t id, int64_t enhanceLevel) {
  const ItemData* d = ItemImport::byId(id);
  if (!d) return "Item " + std::to_string(id);
  if (!takesEnhance(*d)) return d->name;
  // Only names of sheet weapons have a material prefix cut off before displayName adds the level;
  // other names go in as they stand.
  std::string base = d->usesWeaponSheet() ? weapon_upgrade::stripMaterialPrefix(d->name) : d->name;
  return weapon_upgrade::displayName(base, enhanceLevel);
}

std::string ItemDisplay::name(const ItemInstanceView& item) {
  const ItemData* d = ItemImport::byId(item.classId);
  if (!d) return "Item " + std::to_string(item.classId);
  // A crafted name skips both the takesEnhance test and the prefix cut. The class must still be
  // known: a crafted item of an unknown class 42 is shown as "Item 42".
  if (item.crafted) return weapon_upgrade::displayName(item.crafted->name, item.enhanceLevel);
  return nameForId(item.classId, item.enhanceLevel);
}

std::string ItemDisplay::combatStatLabelForId(int64_t id) {
  const ItemData* d = ItemImport::byId(id);
  // An unknown id is labelled "Atk", like everything that is not an armour piece.
  return d && itemKindIsArmourPiece(d->kind) ? "Armor" : "Atk";
}

// The crafted roll is applied to the base stat first and the enhancement scales the result. Kinds
// other than weapons and armour pieces give 0.
int64_t ItemDisplay::combatStatValueForId(int64_t id, const items::CraftedItemData* crafted, int64_t enhanceLevel) {
  const ItemData* d = ItemImport::byId(id);
  if (!d) return 0;
  if (itemKindIsArmourPiece(d->kind)) {
    int64_t base = items::CraftedItemData::rolledStat(d->armor, crafted);
    // Stops before scaling, so a piece whose rolled armour is below 1 gains none from its enhance
    // level.
    if (base < 1) return 0;
    return weapon_upgrade::scaledStat(base, enhanceLevel, d->group);
  }
  if (d->kind == ItemKind::weapon) {
    int64_t base = items::CraftedItemData::rolledStat(d->damage, crafted);
    if (base < 1) return 0;
    // A weapon that takes no enhancement shows its rolled damage, whatever level is passed in.
    if (!d->usesWeaponSheet() && !d->supportsEnhanceOnly()) return base;
    return weapon_upgrade::scaledStat(base, enhanceLevel, d->group);
  }
  return 0;
}

double ItemDisplay::necklaceRegenPercentForId(int64_t id, int64_t enhanceLevel) {
  const ItemData* d = ItemImport::byId(id);
  if (!d) return 0;
  return necklace_regen::percentForItem(enhanceLevel, d->group, d->kind, d->unique);
}

std::string ItemDisplay::materialLabelForId(int64_t id, int64_t tier) {
  const ItemData* d = ItemImport::byId(id);
  // An unknown id still gets a label: the kind is passed as empty and the tier is handed on
  // unchanged.
  return weapon_upgrade::materialLabelFor(d ? std::optional<ItemKind>(d->kind) : std::nullopt, tier);
}

}  // namespace vorthune
