/*
 * Maps a cell of the weapon sheet to a weapon family and hand count through a table of rectangles.
 */
#include "sim/items/weapon_sheet_regions.h"

#include <array>

namespace vorthune::items {
namespace {
struct Region {
  int64_t row0, row1, col0, col1;
  WeaponFamily family;
  bool twoHanded;
};
using F = WeaponFamily;
// Bounds are inclusive. The regions cover rows 0..19 and columns 0..23 without overlapping, so
// their order does not affect the result.
constexpr std::array<Region, 15> kRegions = {{
    {0, 9, 0, 1, F::sword, false},     {0, 9, 2, 3, F::sword, false},     {0, 9, 4, 8, F::sword2h, true},
    {0, 9, 9, 11, F::sword, false},    {0, 9, 12, 14, F::dagger, false},  {0, 9, 15, 20, F::wand, true},
    {0, 9, 21, 23, F::axe2h, true},    {10, 19, 0, 2, F::axe2h, true},    {10, 19, 3, 5, F::club, false},
    {10, 19, 6, 8, F::dagger, false},  {10, 19, 9, 11, F::axe, false},    {10, 19, 12, 14, F::axe2h, true},
    {10, 19, 15, 17, F::axe, false},   {10, 19, 18, 20, F::club, false},  {10, 19, 21, 23, F::club, true},
}};
}  // namespace

// Column 16 in row 5 is a two-handed wand, in row 12 a one-handed axe; row 20 matches nothing.
std::optional<WeaponSheetClass> classifyWeaponSheetCell(int64_t col, int64_t row) {
  for (const auto& r : kRegions) {
    if (row >= r.row0 && row <= r.row1 && col >= r.col0 && col <= r.col1)
      return WeaponSheetClass{r.family, r.twoHanded};
  }
  return std::nullopt;
}

}  // namespace vorthune::items
