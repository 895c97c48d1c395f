#pragma once
// Bag and gear items put down on the ground by a drag: a stack asks how many
// first. The bag panel and the world's drop target share it.
#include <functional>
#include <memory>

#include "components/game/items/equipment_state_manager.h"
#include "components/ui/inventory/inventory_rules.h"
#include "platform/ui/element.h"

namespace vorthune::inventory_ui {

// A stack from the bag asks how many first; `beforeDrop` runs once an amount
// was chosen, while the asker is still mounted.
void dropWithAmountQuestion(engine::ui::BuildContext& context, EquipmentStateManager& m, const ItemDragData& p,
                            std::shared_ptr<const bool> alive, std::function<void()> beforeDrop);
// `child` as a target that takes a droppable bag or gear item.
engine::ui::V groundDropTargetFor(std::function<void(const ItemDragData&)> onDrop, engine::ui::V child);

}  // namespace vorthune::inventory_ui
