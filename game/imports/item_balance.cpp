/*
 * Turns a JSON item row into an ItemBalanceEntry, keeps the entries in one table shared by the
 * whole process, and answers lookups by class id from it. A document goes through rowsOf to find
 * its row list, then fromJson row by row, then byId().set. The generation counter and the gear
 * variant cache sit beside the table rather than inside it, so code that clears or refills the
 * table through byId() has to move or drop them itself.
 */
#include "imports/item_balance.h"

#include <boost/json/value.hpp>

#include "core/json.h"
#include "imports/catalog_json.h"
#include "imports/gear_sheet_cells.h"

namespace vorthune {

using catalog::isTrue;
using catalog::numberInt;
using catalog::numberReal;

// Builds the entry as a local value, so a row that throws midway stores nothing. Both rules fill
// the same fields; they part over flags, the name, the weight class of non-armour rows,
// "opensInstance" and the hold keys.
ItemBalanceEntry ItemBalanceEntry::fromJson(const json::object& row, bool lookDocument, catalog::RowReader rule) {
  const bool client = rule == catalog::RowReader::client;
  // The table counts only the JSON value true; the client also refuses a flag of another kind.
  auto flag = [&](std::string_view key) { return client ? catalog::boolean(row, key).value_or(false) : isTrue(row, key); };
  ItemBalanceEntry e;
  e.id = numberInt(row, "id", 0);
  e.kind = itemKindFromString(catalog::text(row, "kind", "generic"));
  e.name = client ? catalog::requiredText(row, "name") : catalog::text(row, "name", "");
  e.healHp = numberInt(row, "healHp", 0);
  e.healMana = numberInt(row, "healMana", 0);
  // These four bounds get no default, so an absent bound stays an empty optional and can be told
  // from a written 0.
  e.healHpMin = numberInt(row, "healHpMin");
  e.healHpMax = numberInt(row, "healHpMax");
  e.healManaMin = numberInt(row, "healManaMin");
  e.healManaMax = numberInt(row, "healManaMax");
  e.healHpPercentOfMax = numberInt(row, "healHpPercentOfMax", 0);
  e.healManaPercentOfMax = numberInt(row, "healManaPercentOfMax", 0);
  int64_t group = numberInt(row, "group", 0);
  // The number is read before the kind is looked at, so a mistyped "group" fails the row even for
  // a kind without groups. For such a kind a written 5 ends up as 0.
  e.group = itemKindSupportsGroup(e.kind) ? group : 0;
  e.damage = numberInt(row, "damage", 0);
  e.armor = numberInt(row, "armor", 0);
  e.armorPenetration = numberInt(row, "armorPenetration", 0);
  e.damageBonus = numberInt(row, "damageBonus", 0);
  e.elementResistancePercent = numberReal(row, "elementResistancePercent", 0);
  e.regenHpPercentPerTick = numberReal(row, "regenHpPercentPerTick", 0);
  e.regenManaPercentPerTick = numberReal(row, "regenManaPercentPerTick", 0);
  e.regenHpPerTick = numberInt(row, "regenHpPerTick", 0);
  e.regenManaPerTick = numberInt(row, "regenManaPerTick", 0);
  e.wearDurationSeconds = numberInt(row, "wearDurationSeconds", 0);
  e.expMultiplier = numberInt(row, "expMultiplier", 1);
  e.speedBonus = numberInt(row, "speedBonus", 0);
  e.usesWeaponSheet = isTrue(row, "usesWeaponSheet");
  e.supportsEnhanceOnly = isTrue(row, "supportsEnhanceOnly");
  e.weaponSheetRow = numberInt(row, "weaponSheetRow");
  e.weaponSheetCol = numberInt(row, "weaponSheetCol");
  e.armorSheetRow = numberInt(row, "armorSheetRow");
  e.armorSheetCol = numberInt(row, "armorSheetCol");
  e.twoHanded = flag("twoHanded");
  // twoHanded is false both for a written false and for a missing key; this field keeps the two
  // apart.
  if (const auto* v = catalog::present(row, "twoHanded")) e.twoHandedGiven = v->is_bool();
  e.usesAmmo = flag("usesAmmo");
  e.weaponFamily = catalog::text(row, "weaponFamily");
  e.manaPerShot = numberInt(row, "manaPerShot", 0);
  e.attackElement = catalog::text(row, "attackElement");
  // The table keeps a weight class for armour pieces only; the client checks the key on every row.
  if (itemKindIsArmourPiece(e.kind)) {
    e.armorSubclass = catalog::text(row, "armorSubclass");
  } else if (client) {
    (void)catalog::text(row, "armorSubclass");
  }
  e.unique = isTrue(row, "unique");
  e.maxDeathLevelsLost = numberInt(row, "maxDeathLevelsLost", 0);
  e.keepsBagOnMonsterDeath = isTrue(row, "keepsBagOnMonsterDeath");
  // A look row counts as unused whatever its own flag says. isLook is kept as well, because unused
  // alone cannot tell a look from an ordinary row flagged unused.
  e.unused = lookDocument || isTrue(row, "unused");
  e.isLook = lookDocument;
  e.forgeGroup = numberInt(row, "forgeGroup");
  e.salvageGold = numberInt(row, "salvageGold", 0);
  e.stackSize = numberInt(row, "stackSize", 1);
  e.keepOnDeath = isTrue(row, "keepOnDeath");
  e.requiredLevel = numberInt(row, "requiredLevel", 0);
  // if_contains finds a key whose value is null too, so an explicit null reaches the definition's
  // own parser, here and in the two lines below.
  if (const auto* v = row.if_contains("forgeRecipe")) e.forgeRecipe = ForgeRecipeDef::fromJson(*v);
  if (const auto* v = row.if_contains("forgeMaterial")) e.forgeMaterial = ForgeMaterialDef::fromJson(*v);
  if (const auto* v = row.if_contains("sigilRecipe")) e.sigilRecipe = SigilRecipeDef::fromJson(*v);
  e.spriteId = numberInt(row, "spriteId");
  e.spriteAsset = catalog::text(row, "spriteAsset");
  // An "onHit" that is not a list is ignored, and an element the effect parser turns down is
  // dropped without failing the row. The rest keep their order.
  if (const auto* hits = row.if_contains("onHit"); hits && hits->is_array()) {
    for (const auto& h : hits->get_array()) {
      if (auto fx = AmmoOnHitEffect::fromJson(h)) e.onHit.push_back(*fx);
    }
  }
  // Keys only the client presents. "range" is lenient under both rules.
  e.range = catalog::lenientInt(row, "range", 1);
  e.opensAtBoss = flag("opensAtBoss");
  e.revealsHunterRank = flag("revealsHunterRank");
  e.enhancesWeapon = flag("enhancesWeapon");
  e.blessedEnhance = flag("blessedEnhance");
  e.godEnhance = flag("godEnhance");
  // heldGripX and heldGripY are read only where heldX and heldY are absent, so a bad heldGripX
  // beside a heldX goes unnoticed.
  if (client) {
    e.opensInstance = catalog::text(row, "opensInstance");
    // Hold keys belong to the hold table; a malformed one still fails the row.
    (void)catalog::lenientInt(row, row.contains("heldX") ? "heldX" : "heldGripX", 0);
    (void)catalog::lenientInt(row, row.contains("heldY") ? "heldY" : "heldGripY", 0);
    (void)catalog::lenientReal(row, "heldRotation", 0);
    (void)catalog::boolean(row, "heldMirrorVertical");
  } else if (const auto* v = catalog::present(row, "opensInstance"); v && v->is_string()) {
    // Under the simulation rule a value that is not text leaves the field empty instead of failing
    // the row.
    e.opensInstance = std::string(v->get_string());
  }
  return e;
}

InsertionOrderedMap<int64_t, ItemBalanceEntry>& ItemBalanceData::byId() {
  static InsertionOrderedMap<int64_t, ItemBalanceEntry> m;
  return m;
}

namespace {
uint64_t& generationCounter() {
  static uint64_t n = 0;
  return n;
}
}  // namespace

uint64_t ItemBalanceData::generation() { return generationCounter(); }
void ItemBalanceData::touch() { ++generationCounter(); }

// The returned pointer leads into `doc`, so the document must outlive its use. `look` is written
// on every path, also when the result is nullptr.
const json::array* ItemBalanceData::rowsOf(const json::value& doc, bool& look) {
  look = false;
  if (const auto* a = doc.if_array()) return a;
  const auto* o = doc.if_object();
  if (!o) return nullptr;
  look = o->contains("looks");
  // Rows under "data" are read too: the client catalogue reads them, and
  // leaving their placeholders in force would give the simulation 0 damage
  // and 0 armour for items the client shows with real numbers.
  for (std::string_view key : {"items", "looks", "data"}) {
    if (const auto* v = o->if_contains(key)) {
      // A key that is present with the wrong type stops the search; it does not fall through to
      // the next key.
      if (!v->is_array()) throw CatalogFormatError("\"" + std::string(key) + "\" must be a list");
      return &v->get_array();
    }
  }
  return nullptr;
}

void ItemBalanceData::ingestDecoded(const json::value& doc) {
  bool look = false;
  const json::array* rows = rowsOf(doc, look);
  if (!rows) return;
  // The counter moves before the first row is stored, so it has changed even if a later row throws
  // and leaves the earlier ones in the table.
  touch();
  size_t index = 0;
  for (const auto& row : *rows) {
    const auto* r = row.if_object();
    // A row without an id would be read as id 0 and stored there, so it is skipped, as is an
    // element that is not an object. Both still advance `index`, which keeps the number in an
    // error equal to the zero-based position in the document.
    const json::value* id = r ? catalog::present(*r, "id") : nullptr;
    if (id) {
      try {
        ItemBalanceEntry e = ItemBalanceEntry::fromJson(*r, look);
        byId().set(e.id, std::move(e));
      } catch (const CatalogFormatError& err) {
        throw CatalogFormatError("item row " + std::to_string(index) + ": " + err.what());
      }
    }
    ++index;
  }
}

std::optional<ItemKind> ItemBalanceData::kindFor(int64_t id) {
  const auto* e = entryFor(id);
  return e ? std::optional<ItemKind>(e->kind) : std::nullopt;
}

bool ItemBalanceData::twoHanded(int64_t id) {
  const auto* e = entryFor(id);
  return e && e->twoHanded;
}

std::vector<int64_t> ItemBalanceData::idsInGroup(int64_t group) {
  std::vector<std::pair<int64_t, int64_t>> pairs;
  pairs.reserve(byId().size());
  for (const auto& [id, e] : byId()) pairs.emplace_back(id, e.group);
  return itemIdsInGroup(pairs, group);
}

}  // namespace vorthune

namespace vorthune {

namespace item_balance_detail {
GearVariantCache& gearVariants() {
  static GearVariantCache c;
  return c;
}
}  // namespace item_balance_detail

// The first call after a drop or a size change numbers the whole table; later calls are a map
// lookup.
int64_t ItemBalanceData::gearVariantIndex(int64_t id) {
  const auto& table = byId();
  // Capturing `table` by reference is sound because variantOf runs the lambda before it returns
  // and does not keep it.
  return item_balance_detail::gearVariants().variantOf(id, table.size(), [&table] {
    std::vector<GearVariantInput> list;
    list.reserve(table.size());
    for (const auto& [classId, e] : table) {
      std::optional<ArmorSubclass> sub;
      if (e.armorSubclass) sub = armorSubclassFromName(*e.armorSubclass);
      // Group comes before id in this aggregate. Both are int64_t, so swapping them would still
      // compile.
      list.push_back(GearVariantInput{e.group, classId, e.kind, sub, e.unique, e.unused});
    }
    return gear_sheet_cells::variantIndices(list);
  });
}

// The cache compares only the entry count: replacing 500 rows with 500 others would keep the old
// numbering unless it is dropped here.
void ItemBalanceData::dropGearVariants() { item_balance_detail::gearVariants().drop(); }

namespace items {

bool headlessStackableItem(int64_t classId) {
  const auto* e = ItemBalanceData::entryFor(classId);
  // Tested before the id range, so a unique item inside that range does not stack.
  if (e && e->unique) return false;
  // Both ends count, 18 ids in all, and they stack even when the table has no entry for them.
  if (classId >= 9600 && classId <= 9617) return true;
  if (!e) return false;
  // Only generics look at stackSize, whose default of 1 means no stacking. Ammunition with a
  // stackSize of 1 still stacks through the next line.
  if (e->kind == ItemKind::generic && e->stackSize > 1) return true;
  return e->kind == ItemKind::healing || e->kind == ItemKind::ammo || e->kind == ItemKind::scroll ||
         e->kind == ItemKind::rune;
}

}  // namespace items

}  // namespace vorthune
