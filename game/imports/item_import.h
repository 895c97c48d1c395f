/*
 * Describes item classes as plain value structs and keeps them in one shared catalogue, keyed by
 * id in insertion order. importedItems and byId look straight into that map, while isLoaded and
 * lastError ask a separate load guard, so these readers do not check whether loading has finished.
 * Code that needs the full catalogue has to wait for load or test isLoaded first. ItemDisplay then
 * makes panel text and numbers from an id, an enhance level and optional crafted data.
 */
#pragma once
// The client's item class definitions ("assets/import/items.json",
// "armor_items.json", "item_looks.json"), read leniently: integer fields also
// take numeric text. Every row also feeds the item balance table.
#include <boost/json/object.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ordered_map.h"
#include "imports/async.h"
#include "imports/catalog_loader.h"
#include "imports/gear_sheet_cells.h"
#include "imports/item_services.h"

namespace vorthune {

namespace items {
// A forward declaration is enough, since crafted data is only held and passed by pointer here.
struct CraftedItemData;
}

struct ItemData {
  int64_t id = 0;
  std::string name;
  ItemKind kind = ItemKind::generic;
  int64_t spriteId = 0;
  std::optional<std::string> spriteAsset;
  int64_t damage = 0, armor = 0, speedBonus = 0, damageBonus = 0, elementResistancePercent = 0;
  int64_t healHp = 0, healMana = 0, healHpPercentOfMax = 0, healManaPercentOfMax = 0;
  // A factor, so its neutral value is 1 and not 0 as for the additive bonuses above.
  int64_t expMultiplier = 1;
  double regenHpPercentPerTick = 0, regenManaPercentPerTick = 0;
  int64_t regenHpPerTick = 0, regenManaPerTick = 0, wearDurationSeconds = 0;
  int64_t range = 1;
  int64_t armorPenetration = 0;
  bool twoHanded = false;
  bool usesAmmo = false;
  int64_t stackSize = 1;
  std::optional<std::string> opensInstance;
  bool opensAtBoss = false, revealsHunterRank = false, enhancesWeapon = false, blessedEnhance = false,
       godEnhance = false;
  std::optional<WeaponFamily> weaponFamily;
  // 0 means no group: itemIdsInGroup gives an empty list for any group below 1.
  int64_t group = 0;
  std::optional<DamageElement> attackElement;
  int64_t manaPerShot = 0;
  // Optional, so that a missing cell stays distinct from row or column 0.
  std::optional<int64_t> weaponSheetRow, weaponSheetCol;
  std::optional<int64_t> armorSheetRow, armorSheetCol;
  std::optional<ArmorSubclass> armorSubclass;
  int64_t requiredLevel = 0;
  bool unique = false;
  int64_t maxDeathLevelsLost = 0;
  bool unused = false;

  // Lenient numbers; a mistyped text, bool or real field throws CatalogFormatError.
  static ItemData fromJson(const boost::json::object& row);

  std::optional<int64_t> resolvedWeaponSheetRow() const;
  std::optional<int64_t> resolvedWeaponSheetCol() const;
  bool usesWeaponSheet() const;
  bool supportsEnhanceOnly() const;
  std::optional<GearSprite> armorSpriteAt(int64_t tier) const;
  // Tier 0 is the probe: an item counts as drawn from the armour sheet when armorSpriteAt has an
  // answer for the lowest tier.
  bool usesArmorSheet() const { return armorSpriteAt(0).has_value(); }
  std::string toString() const;
};

class ItemImport {
 public:
  static constexpr const char* path = "assets/import/items.json";
  static constexpr const char* armorPath = "assets/import/armor_items.json";
  static constexpr const char* looksPath = "assets/import/item_looks.json";
  static constexpr const char* skinOrderPath = "assets/import/forge_skin_order.json";
  static constexpr const char* gearSpritesPath = "assets/import/gear_sprites.json";

  static const InsertionOrderedMap<int64_t, ItemData>& importedItems() { return _items(); }
  // Failures are not passed on: the catalogue stays not loaded and is retried.
  static Async<void> load();
  static bool isLoaded() { return _guard().loaded(); }
  static const std::string& lastError() { return _guard().lastError(); }
  // Hands out a pointer into the shared map and not a copy, so do not hold it across a reset or
  // another ingest.
  static const ItemData* byId(int64_t id) { return _items().find(id); }
  static std::vector<int64_t> idsInGroup(int64_t group);
  static int64_t gearVariantIndex(int64_t id);
  // Ingests one item document (throws on a bad document).
  static void ingestJsonString(std::string_view text, bool armor);
  static void reset();

 private:
  static Async<void> _loadFromBundle();
  static CatalogLoadGuard& _guard();
  static InsertionOrderedMap<int64_t, ItemData>& _items();
};

std::vector<std::string> potionRestoreLabels(const ItemData& item);

// Texts that panels show for item classes and instances.
struct ItemInstanceView {
  int64_t classId = 0;
  int64_t enhanceLevel = 0;
  // Borrowed, not owned: the view must not outlive the crafted data. Null by default, for an
  // instance without any.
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
