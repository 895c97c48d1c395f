#pragma once
// Gear classification shared by the simulation, the forge and the client:
// weapon families, armour weight classes, equipment slots, two-handed weapons
// and the values derived from a catalogue entry that leaves them out.
#include <cstdint>
#include <optional>
#include <string_view>

#include "imports/item_balance.h"
#include "imports/gear_sheet_cells.h"
#include "imports/item_services.h"
#include "sim/protocol/inventory_entry.h"
#include "sim/items/forge_cost.h"

namespace vorthune::items {

struct WeaponFamilies {
  // Trimmed, lower-cased, "-" and "_" removed, then an exact word; inner blanks do not match.
  static std::optional<WeaponFamily> tryParse(std::optional<std::string_view> word);
  static std::optional<WeaponFamily> resolve(std::string_view itemName, bool twoHanded, bool usesAmmo,
                                             std::optional<std::string_view> explicitFamily = std::nullopt);
  static WeaponFamily applyHandedness(WeaponFamily f, bool twoHanded);
};

struct ArmorEligibility {
  static bool hunterClassCanWear(std::optional<HunterClass> hunterClass, ArmorSubclass subclass);
  static ArmorSubclass preferredSubclass(std::optional<HunterClass> hunterClass);
  // "light", "armor", "heavy"; anything else means no weight class.
  static std::optional<ArmorSubclass> subclassFromText(std::optional<std::string_view> text);
};

// The client's form: a character's class id (legacy ids translated) may wear the weight class.
struct ArmorSubclassRules {
  static bool canWear(std::optional<std::string_view> hunterClassId, ArmorSubclass subclass);
};

// Equipment slot indices as stored in the character sheet.
enum class EquipSlot : int64_t {
  necklace = 0, leftHand, armor, rightHand, leftRing, rightRing, ammo, pet, helmet, trousers, boots, wings
};
inline constexpr int64_t kEquipSlotCount = 12;

struct GearSlots {
  static constexpr int64_t kRingSlots[] = {int64_t(EquipSlot::leftRing), int64_t(EquipSlot::rightRing)};
  static bool acceptsKind(int64_t slot, ItemKind kind);
  // The largest experience multiplier of the two rings, 1 without rings.
  static int64_t ringExpMultiplierFor(const EquipmentMap& equipment);
};

struct TwoHandedWeapons {
  static bool isTwoHanded(int64_t classId);
  static int64_t multiplierFor(int64_t classId);
  static std::optional<int64_t> passiveSlotsFor(int64_t classId);
  // A two-handed weapon takes twice the materials; gold and Soul Shards stay.
  static ForgeCost forgeCost(const ForgeCost& cost, int64_t classId);
};

struct ItemBalanceDerivation {
  static std::optional<int64_t> resolvedWeaponSheetRow(const ItemBalanceEntry& e);
  static std::optional<int64_t> resolvedWeaponSheetCol(const ItemBalanceEntry& e);
  static bool derivedUsesWeaponSheet(const ItemBalanceEntry& e);
  static bool effectiveUsesWeaponSheet(const ItemBalanceEntry& e);
  static bool derivedSupportsEnhanceOnly(const ItemBalanceEntry& e);
  static bool effectiveSupportsEnhanceOnly(const ItemBalanceEntry& e);
};

}  // namespace vorthune::items
