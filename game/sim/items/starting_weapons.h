#pragma once
// The twelve weapons a new character may start with, as the item rules see
// them: the class, its element, whether it also fills the second weapon slot
// and whether it comes with arrows. The create dialog shows names and icons of
// its own; the fresh save and the world agree on these ids.
#include <array>
#include <cstdint>
#include <optional>

#include "imports/item_services.h"

namespace vorthune::items {

inline constexpr int64_t kBowClassId = 435;
inline constexpr int64_t kArrowClassId = 436;
inline constexpr int64_t kStartingArrowCount = 200;

struct StartingWeaponRule {
  int64_t itemClassId;
  std::optional<DamageElement> element;
  bool secondHand;
  bool withArrows;
};

inline constexpr std::array<StartingWeaponRule, 12> kStartingWeapons{{
    {kBowClassId, std::nullopt, false, true},
    {8712, std::nullopt, true, false},
    {8727, std::nullopt, true, false},
    {8776, std::nullopt, false, false},
    {9123, std::nullopt, true, false},
    {8940, std::nullopt, false, false},
    {8943, std::nullopt, false, false},
    {8715, DamageElement::fire, false, false},
    {8715, DamageElement::ice, false, false},
    {8715, DamageElement::lightning, false, false},
    {8715, DamageElement::earth, false, false},
    {8715, DamageElement::death, false, false},
}};

// An index outside 0..11 is the bow's.
inline int64_t sanitizeStartingWeaponIndex(int64_t index) {
  return index >= 0 && index < static_cast<int64_t>(kStartingWeapons.size()) ? index : 0;
}
inline const StartingWeaponRule& startingWeaponRule(int64_t index) {
  return kStartingWeapons[static_cast<size_t>(sanitizeStartingWeaponIndex(index))];
}

}  // namespace vorthune::items
