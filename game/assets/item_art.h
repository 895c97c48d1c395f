#pragma once
// What the tile set reads of the item catalogue: per item class, its ids and
// where its art comes from. The client's catalogue view fills it (the assets
// sit below the catalogue views and do not include them).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "imports/gear_sheet_cells.h"

namespace vorthune {

struct ItemArt {
  int64_t id = 0;
  int64_t spriteId = 0;
  std::optional<int64_t> weaponSheetCol, weaponSheetRow;  // both set on the weapon sheet
  std::optional<GearSprite> armour;                       // tier 0 of an armour atlas
  std::optional<std::string> spriteAsset;                 // an image of its own
  bool gold = false;
};

struct ItemArtCatalogue {
  // Every item class in catalogue order, copied out, so a catalogue reload
  // during a load's yield cannot pull the rows from under it.
  std::function<std::vector<ItemArt>()> all;
};

}  // namespace vorthune
