#pragma once
// What other players see of a character's worn armour: one layer look per
// layer slot (legs, chest, boots, helmet) and the chest look of the body
// armour, derived from the equipment and sent as two short wire texts
// ("armorLayers", "chestLayer" of the presence loadout).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "imports/gear_sheet_cells.h"
#include "sim/protocol/inventory_entry.h"

namespace vorthune::items {

enum class ArmorLayerSlot { legs, chest, boots, helmet };
inline constexpr std::array<ArmorLayerSlot, 4> kArmorLayerSlots = {ArmorLayerSlot::legs, ArmorLayerSlot::chest,
                                                                  ArmorLayerSlot::boots, ArmorLayerSlot::helmet};
std::string_view armorLayerSlotName(ArmorLayerSlot s);
std::optional<ArmorLayerSlot> armorLayerSlotFromName(std::string_view name);
ItemKind armorLayerSlotKind(ArmorLayerSlot s);
int64_t armorLayerSlotEquipSlot(ArmorLayerSlot s);

struct ArmorLayerLook {
  ArmorSubclass subclass = ArmorSubclass::light;
  int64_t tier = 0;          // 0..7
  int64_t enhanceLevel = 0;  // 0..20
  std::optional<std::string> design;  // "col.rowInBand", e.g. "3.12"
  bool operator==(const ArmorLayerLook&) const = default;
  // "heavy:7+20"; the design is not part of it.
  std::string wireId() const;
  static std::optional<ArmorLayerLook> parse(std::string_view text);
};

class ArmorLayerSet {
 public:
  const std::optional<ArmorLayerLook>& operator[](ArmorLayerSlot s) const { return _looks[size_t(s)]; }
  void set(ArmorLayerSlot s, std::optional<ArmorLayerLook> look) { _looks[size_t(s)] = std::move(look); }
  bool isEmpty() const;
  bool operator==(const ArmorLayerSet&) const = default;
  // "legs=heavy:7+20,chest=light:3,chest.icon=3.12"; empty for an empty set.
  std::string wireId() const;
  // Unreadable entries are skipped; the empty text is the empty set.
  static ArmorLayerSet parse(std::string_view text);

 private:
  std::array<std::optional<ArmorLayerLook>, 4> _looks;
};

// What a worn piece hands to the layer rules for one layer slot.
struct WornPieceDescription {
  int64_t enhanceLevel = 0;
  std::optional<GearSprite> sprite;
  std::optional<ItemKind> kind;
  std::optional<ArmorSubclass> subclass;
  int64_t materialTier = 0;
};

struct ArmorLayerRules {
  using Describer = std::function<std::optional<WornPieceDescription>(ArmorLayerSlot)>;
  static ArmorLayerSet setFor(const Describer& describe);
  static std::optional<ArmorLayerLook> lookFor(ArmorLayerSlot slot, const std::optional<WornPieceDescription>& piece);
  static std::optional<std::string> designOf(ItemKind kind, const std::optional<GearSprite>& sprite);
};

enum class ChestLayerTemplate { jerkin, cuirass, plate };

struct ChestLayerLook {
  ChestLayerTemplate templ = ChestLayerTemplate::jerkin;
  int64_t tier = 0;
  bool operator==(const ChestLayerLook&) const = default;
  std::string wireId() const;  // "plate:7"
  static std::optional<ChestLayerLook> parse(std::string_view text);
};

struct OutfitLayerRules {
  static std::optional<ChestLayerLook> chestFor(std::optional<ItemKind> kind, std::optional<ArmorSubclass> subclass,
                                                int64_t materialTier);
};

struct ArmorLayerAuthority {
  static ArmorLayerSet forEquipment(const EquipmentMap& equipment);
  static std::optional<WornPieceDescription> describe(const EquipmentMap& equipment, ArmorLayerSlot slot);
  // The class's place among the armour classes that share its gear sprite
  // key; rebuilt when the item catalogue changes size. 0 when none.
  static int64_t variantOf(int64_t classId);
};

struct ChestLayerAuthority {
  static std::optional<ChestLayerLook> forArmor(const HeadlessInventoryEntry* armor);
};

}  // namespace vorthune::items
