#pragma once
// What a gear tile of the bag panel draws besides its item: the face of an
// empty slot and the frame that says whether a dragged or armed item may
// go there.
#include <cstdint>

#include "components/ui/inventory/inventory_rules.h"
#include "platform/ui/element.h"

namespace vorthune::inventory_ui {

// The drawing of what belongs in the slot and, in a cell of 40 by 44 or
// more, its short name in capitals under it; a smaller cell shows the
// drawing alone at 64 % of its size.
engine::ui::V emptyGearSlotFace(int64_t slot);

// `accepts`: a gold glow and border; `rejects`: the tile at 35 %; each
// changes over 140 ms. The key "gear-fit-<slot>-<verdict>" names it.
engine::ui::V equipSlotFitFrame(int64_t slot, EquipSlotFit fit, engine::ui::V child);

}  // namespace vorthune::inventory_ui
