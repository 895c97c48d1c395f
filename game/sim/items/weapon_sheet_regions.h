#pragma once
// The weapon sprite sheet's regions, installed into the catalogue's
// classifier so weapon-sheet items get their family and hand count.
#include <cstdint>
#include <optional>

#include "imports/item_services.h"

namespace vorthune::items {

std::optional<WeaponSheetClass> classifyWeaponSheetCell(int64_t col, int64_t row);

}  // namespace vorthune::items
