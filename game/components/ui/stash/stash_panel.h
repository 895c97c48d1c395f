#pragma once
// The account stash beside the character's bag: tabs, gold both ways, a
// category filter with bulk moves, and the two grids whose taps inspect,
// double taps and drags move. The panel changes nothing itself: every
// action is a request of the stash state manager (an intent) or an action
// of the equipment state manager.
#include <functional>
#include <optional>
#include <string>

#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/stash_state_manager.h"
#include "components/ui/inventory/inventory_rules.h"
#include "platform/runtime/future.h"
#include "platform/ui/element.h"

namespace vorthune::inventory_ui {

// The slot a deposit of this bag item aims at: the stack it joins in the
// active tab; for a stack in another tab the first empty slot of the active
// tab, or 0 (the simulation merges it there); else the first empty slot.
// None without an active tab, or when the tab is full and nothing stacks.
std::optional<int64_t> stashDepositSlotFor(const StashStateManager& stash, const Item* item);
// Entries with a class id of at least 1.
int64_t stashTabUsedCount(const StashTabSnapshot& tab);
// "all items", "all weapons", ...
std::string stashCategoryText(ItemCategory category);
// The gold dialog's field: a whole number within 1..max, blanks around it allowed.
std::optional<int64_t> goldDialogAmount(const std::string& text, int64_t max);
// A stash entry as a client item; none when the class cannot be made.
ItemPtr materializeStashEntry(const HeadlessInventoryEntry& entry);

engine::Future<std::optional<int64_t>> showStashWithdrawAmountDialog(engine::ui::BuildContext& context,
                                                                     int64_t initial, const std::string& itemName,
                                                                     int64_t max);

class StashPanel : public engine::ui::StatefulView {
 public:
  StashPanel(EquipmentStateManager& equipment, StashStateManager& stash, std::function<void()> onClose,
             bool mobileScheme = false)
      : equipment(&equipment), stash(&stash), onClose(std::move(onClose)), mobileScheme(mobileScheme) {}
  EquipmentStateManager* equipment;
  StashStateManager* stash;
  // After the stash state closed: the overlay hides the panel.
  std::function<void()> onClose;
  bool mobileScheme;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

}  // namespace vorthune::inventory_ui
