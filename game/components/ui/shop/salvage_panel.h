#pragma once
// The Greedy Goblin's salvage panel: the player picks bag rows (a tap one
// unit of a stack, a hold of 375 ms the whole stack, or "Mark all"),
// salvages the pick in one batch and reads what the goblin took and paid.
// The bag changes only through the batch's intents (or the local salvage
// when the world has no route for them).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "components/game/items/item.h"
#include "components/ui/top_overlay_state.h"
#include "platform/ui/element.h"

namespace vorthune {

// The reason a refused salvage gives the player; none for a code it does not know.
std::optional<std::string> salvageFailureText(const std::string& code);

// One bag slot: a tap picks one unit (or drops a picked row), a hold the
// whole stack; a move of more than 18 px before the hold is neither.
class SalvageSelectionTile : public engine::ui::StatefulView {
 public:
  ItemPtr item;
  std::optional<int64_t> selectedUnits;
  bool enabled = true;
  bool salvageable = true;
  std::function<void()> onTap, onHold;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

class SalvagePanel : public engine::ui::StatefulView {
 public:
  explicit SalvagePanel(TopOverlayStateManager& manager) : manager(&manager) {}
  TopOverlayStateManager* manager;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

// The salvage panel while the salvager's overlay is open, else none.
engine::ui::V salvageOverlayPanel(TopOverlayStateManager& manager);

}  // namespace vorthune
