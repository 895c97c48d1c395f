#pragma once

// The bag's row of figures: hit points, mana, the purse and the gear's
// damage and armor, each redrawn only when its own numbers change.

#include "components/game/items/equipment_state_manager.h"
#include "platform/ui/element.h"

namespace vorthune::inventory_ui {

// Portrait phones show the vitals and the purse only, landscape ones all
// six in a row, the desktop two rows.
enum class InventoryStatsShape { twoRows, singleRow, vitalsOnly };

engine::ui::V inventoryStatsRow(EquipmentStateManager& manager, bool compact,
                                InventoryStatsShape shape = InventoryStatsShape::twoRows);

}  // namespace vorthune::inventory_ui
