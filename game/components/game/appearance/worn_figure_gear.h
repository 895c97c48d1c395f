#pragma once
// What a figure's worn gear adds to its drawing: the armour layer set of the
// four layer slots, the wings, the weapons in each hand and the enhance
// levels that light the body and head. Taken once per equipment change and
// compared, so the sheets are recomposed only when the look really changed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "components/game/items/client_bag.h"
#include "sim/items/armor_looks.h"

namespace vorthune {

struct WornHeldWeapon {
  int64_t classId = 0;
  int64_t enhanceLevel = 0;
  std::optional<DamageElement> element;
  bool leftHand = false;
  bool unique = false;  // crackles (or glows) while held
  bool operator==(const WornHeldWeapon&) const = default;
};

struct WornFigureGear {
  items::ArmorLayerSet armor;
  std::optional<int64_t> wingsClassId;
  std::vector<WornHeldWeapon> held;  // right hand first
  int64_t bodyEnhanceLevel = 0;      // the body armour's level
  int64_t headEnhanceLevel = 0;      // the helmet's level
  // Unique armour worn shows its aura; the count of unique items worn sets its strength.
  bool uniqueArmorCarried = false;
  int64_t uniqueEquippedCount = 0;
  bool operator==(const WornFigureGear&) const = default;

  static WornFigureGear of(const Equipment& equipment);
  // The armour set the sheets are composed with, empty when nothing is worn:
  // a bare figure is still drawn on its look's ragdoll, with the hair, face
  // and colours the player chose, not under the starter outfit's hat.
  std::optional<items::ArmorLayerSet> sheetArmor() const;
};

// The sheet the wing catalogue names for a wings item; none for any other item.
std::optional<std::string> wingsSheetPath(int64_t wingsItemClassId);

}  // namespace vorthune
