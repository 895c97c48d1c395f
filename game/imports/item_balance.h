#pragma once
// The item row and the authoritative item balance table the simulation reads:
// one entry per item class id. This is the one reader of an item row; the
// client's item definition (components/catalogs/item_import.h) is a view over the entry.
// Every number the balance table keeps must be a JSON number.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "imports/catalog_json.h"
#include "imports/forge_defs.h"
#include "imports/item_services.h"

namespace vorthune {

struct ItemBalanceEntry {
  int64_t id = 0;
  ItemKind kind = ItemKind::generic;
  std::string name;
  int64_t healHp = 0, healMana = 0;
  std::optional<int64_t> healHpMin, healHpMax, healManaMin, healManaMax;
  int64_t healHpPercentOfMax = 0, healManaPercentOfMax = 0;
  int64_t group = 0;
  int64_t damage = 0, armor = 0, armorPenetration = 0, damageBonus = 0;
  double elementResistancePercent = 0, regenHpPercentPerTick = 0, regenManaPercentPerTick = 0;
  int64_t regenHpPerTick = 0, regenManaPerTick = 0, wearDurationSeconds = 0;
  int64_t expMultiplier = 1;
  int64_t speedBonus = 0;
  bool usesWeaponSheet = false, supportsEnhanceOnly = false;
  std::optional<int64_t> weaponSheetRow, weaponSheetCol, armorSheetRow, armorSheetCol;
  bool twoHanded = false, usesAmmo = false;
  std::optional<std::string> weaponFamily;
  int64_t manaPerShot = 0;
  std::optional<std::string> attackElement;
  std::optional<std::string> armorSubclass;
  bool unique = false;
  int64_t maxDeathLevelsLost = 0;
  bool keepsBagOnMonsterDeath = false;
  bool unused = false;
  bool isLook = false;
  std::optional<int64_t> forgeGroup;
  int64_t salvageGold = 0;
  int64_t stackSize = 1;
  bool keepOnDeath = false;
  std::optional<ForgeRecipeDef> forgeRecipe;
  std::optional<ForgeMaterialDef> forgeMaterial;
  std::optional<SigilRecipeDef> sigilRecipe;
  std::optional<int64_t> spriteId;
  std::optional<std::string> spriteAsset;
  std::vector<AmmoOnHitEffect> onHit;
  // "twoHanded" was written as a JSON bool (the client's sheet default applies otherwise).
  bool twoHandedGiven = false;
  // Keys only the client presents.
  int64_t range = 1;
  int64_t requiredLevel = 0;
  std::optional<std::string> opensInstance;
  bool opensAtBoss = false, revealsHunterRank = false;
  // The enhancement consumables: a plain enhance scroll, a blessed gem, a god jewel.
  bool enhancesWeapon = false, blessedEnhance = false, godEnhance = false;

  // A mistyped key throws CatalogFormatError naming it. The client reader
  // adds its checks: "name" is required, flags must be JSON bools, and the
  // hold keys must be lenient numbers (numeric text counts). Numbers the
  // table keeps are JSON numbers for both.
  static ItemBalanceEntry fromJson(const boost::json::object& row, bool lookDocument,
                                   catalog::RowReader rule = catalog::RowReader::simulation);
};

class ItemBalanceData {
 public:
  static InsertionOrderedMap<int64_t, ItemBalanceEntry>& byId();
  // Counts the reads and clears of the table: caches built from the rows
  // compare it, so a reload of the same size is still seen.
  static uint64_t generation();
  static void touch();
  // Reads the rows of an item document; a mistyped key throws CatalogFormatError.
  static void ingestDecoded(const boost::json::value& doc);
  // The row list of an item document: the first of "items", "looks" and
  // "data" of an object (each must be a list), or a bare list; nullptr when
  // it has none. `look` tells whether it is a look document.
  static const boost::json::array* rowsOf(const boost::json::value& doc, bool& look);
  static const ItemBalanceEntry* entryFor(int64_t id) { return byId().find(id); }
  static std::optional<ItemKind> kindFor(int64_t id);
  static bool twoHanded(int64_t id);
  static std::vector<int64_t> idsInGroup(int64_t group);
  // The class's place among the armour entries sharing its gear sprite key
  // (0 when none); renumbered when the table changes size.
  static int64_t gearVariantIndex(int64_t id);
  static void dropGearVariants();
};

namespace items {
// Whether rows of an item class stack in a bag: no unique does; elemental
// shards, stackable generics, potions, ammunition, scrolls and runes do.
bool headlessStackableItem(int64_t classId);
}  // namespace items

}  // namespace vorthune
