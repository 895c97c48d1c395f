#pragma once
// The details card of one item, over a dimming barrier: kind line, icon,
// name, the stat chips and the action buttons. The bag panel and the stash
// share it; a stash entry whose class cannot be made into an item still
// gets a card from the entry itself.
#include <functional>
#include <string>
#include <vector>

#include "components/ui/inventory/inventory_rules.h"
#include "platform/ui/element.h"
#include "sim/protocol/inventory_entry.h"

namespace vorthune::inventory_ui {

struct ItemDetailsChip {
  std::string label, value;
  bool accent = false;
};
struct ItemDetailsViewData {
  int64_t classId = 0;
  std::string name, kind;
  int64_t enhanceLevel = 0;
  bool unique = false;
  std::vector<ItemDetailsChip> chips;
  // The one line the action bar's bind popup shows under the name: every
  // chip as "label value", joined by " - "; the kind when there is none.
  std::string bindSubtitle() const;
  static ItemDetailsViewData fromItem(const Item& item, bool equipped);
  static ItemDetailsViewData fromStashEntry(const HeadlessInventoryEntry& entry);
};

// One stat of the stats row or the details card.
engine::ui::V statChipView(const std::string& key, const std::string& label, const std::string& value, bool accent,
                           double width);

// `onClose` runs for the card's close button and a tap beside the card.
engine::ui::V itemDetailsPopup(const ItemDetailsViewData& data, std::vector<ItemDetailAction> actions,
                               std::function<void()> onClose, std::function<void()> onBarrierTap = nullptr);

}  // namespace vorthune::inventory_ui
