#pragma once
// The client's item class definitions ("assets/import/items.json",
// "armor_items.json", "item_looks.json"). The simulation loads each row once
// into its item balance table (imports/item_catalog_load.h); the client keeps
// a view of each row.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/item_art.h"
#include "core/ordered_map.h"
#include "imports/async.h"
#include "imports/catalog_loader.h"
#include "imports/gear_sheet_cells.h"
#include "imports/item_balance.h"
#include "imports/item_catalog_load.h"
#include "imports/item_services.h"

namespace vorthune {

namespace items {
struct CraftedItemData;
}

// The client's item class definition: the catalogue row as the one item
// reader gives it (`row`), with the values the client derives from it where
// its reading differs from the balance table's: the sprite id defaults to the
// class id, ids 8700..9179 sit on the weapon sheet, the sheet cell gives the
// two-handed flag and family, and element and weight class are resolved.
struct ItemData {
  ItemBalanceEntry row;
  int64_t spriteId = 0;
  bool twoHanded = false;
  std::optional<WeaponFamily> weaponFamily;
  std::optional<DamageElement> attackElement;
  std::optional<ArmorSubclass> armorSubclass;

  // Derives the client's values from a row read by the client rule.
  static ItemData of(ItemBalanceEntry row);
  // One row read by the client rule; a mistyped key throws CatalogFormatError.
  static ItemData fromJson(const boost::json::object& row);

  std::optional<int64_t> resolvedWeaponSheetRow() const;
  std::optional<int64_t> resolvedWeaponSheetCol() const;
  bool usesWeaponSheet() const;
  // The catalogue's explicit flag, else derived: a weapon off the weapon sheet
  // of the distance family or that uses ammunition.
  bool supportsEnhanceOnly() const;
  std::optional<GearSprite> armorSpriteAt(int64_t tier) const;
  bool usesArmorSheet() const { return armorSpriteAt(0).has_value(); }
};

class ItemImport {
 public:
  static constexpr const char* path = ItemCatalogLoad::path;
  static constexpr const char* armorPath = ItemCatalogLoad::armorPath;
  static constexpr const char* looksPath = ItemCatalogLoad::looksPath;
  static constexpr const char* skinOrderPath = ItemCatalogLoad::skinOrderPath;
  static constexpr const char* gearSpritesPath = ItemCatalogLoad::gearSpritesPath;

  static const InsertionOrderedMap<int64_t, ItemData>& importedItems() { return _items(); }
  // Waits for the simulation's item table, then builds a view of each row.
  // Failures are not passed on: the catalogue stays not loaded and is retried.
  static Async<void> load();
  static bool isLoaded() { return _guard().loaded(); }
  static const std::string& lastError() { return _guard().lastError(); }
  static const ItemData* byId(int64_t id) { return _items().find(id); }
  static std::vector<int64_t> idsInGroup(int64_t group);
  // The catalogue as the tile set reads it: every class's art, and the
  // sprite id of one class, both read at the time of the call.
  static ItemArtCatalogue art();
  static int64_t gearVariantIndex(int64_t id);
  // Ingests one item document into the table and its views (throws on a bad document).
  static void ingestJsonString(std::string_view text, bool armor);
  static void reset();

 private:
  static Async<void> _loadFromBundle();
  static void _rebuildViews();
  static CatalogLoadGuard& _guard();
  static InsertionOrderedMap<int64_t, ItemData>& _items();
};

std::vector<std::string> potionRestoreLabels(const ItemData& item);

// Texts that panels show for item classes and instances.
struct ItemInstanceView {
  int64_t classId = 0;
  int64_t enhanceLevel = 0;
  const items::CraftedItemData* crafted = nullptr;
};
class ItemDisplay {
 public:
  static std::string nameForId(int64_t id, int64_t enhanceLevel = 0);
  static std::string name(const ItemInstanceView& item);
  static std::string combatStatLabelForId(int64_t id);
  static int64_t combatStatValueForId(int64_t id, const items::CraftedItemData* crafted, int64_t enhanceLevel);
  static double necklaceRegenPercentForId(int64_t id, int64_t enhanceLevel);
  static std::string materialLabelForId(int64_t id, int64_t tier);
  static bool takesEnhance(const ItemData& item);
};

}  // namespace vorthune
