#pragma once
// The player's bag and gear panel. It never changes game state itself: taps
// go through the equipment state manager, which sends an intent while a
// simulation runs. Each part (a cell, the stats, the counts) follows the
// manager's inventory notifier on its own and is rebuilt and repainted only
// when what it shows changed; the derived numbers of the gear are taken
// once per notification, so a frame without a change costs no catalogue walk.
#include <functional>
#include <optional>
#include <string>

#include "components/game/items/equipment_state_manager.h"
#include "components/ui/inventory/inventory_rules.h"
#include "platform/ui/element.h"
#include "utils/change_notifier.h"

namespace vorthune::inventory_ui {

// `card`: only the selected item's card, while one is asked for.
enum class InventoryView { backpack, gear, full, card };

// The selected cell, shared by sibling views.
class InventorySelection : public ChangeNotifier {
 public:
  std::optional<InventorySource> source;
  std::optional<int64_t> index;
  bool showDetails = false;
  void clear();
  // A second tap on the selected cell deselects it.
  void select(InventorySource s, int64_t i, bool open);
  bool is(InventorySource s, int64_t i) const { return source == s && index == i; }
};

// The shared frame of full panels: header with title, subtitle and close
// button over the body, sized by panelFrameLayout.
class InventoryPanel : public engine::ui::StatelessView {
 public:
  std::string title;
  std::optional<std::string> subtitle;
  engine::ui::V subtitleView;  // drawn in place of the subtitle's text when set
  std::function<void()> onClose;
  engine::ui::V body;
  double width = 920, height = 600;
  bool mobileScheme = false;
  // As tall as the body (up to the screen) instead of `height`.
  bool fitContent = false;
  engine::ui::V build(engine::ui::BuildContext& context) const override;
};

// A titled card inside a panel. `scrollable`: it fills the height its
// parent gives and its child takes all of it; else it is as tall as its
// header and child. Inside a docked pane it shows no header.
struct SectionCardOptions {
  engine::ui::V trailing;  // scaled down to the room the title leaves
  engine::ui::V leading;   // before the title
  double padding = 12;
  bool compact = false;
  bool scrollable = true;
};
engine::ui::V inventorySectionCard(const std::string& title, engine::ui::V child, SectionCardOptions options);
inline engine::ui::V inventorySectionCard(const std::string& title, engine::ui::V child,
                                          engine::ui::V trailing = nullptr, double padding = 12, bool compact = false) {
  return inventorySectionCard(
      title, std::move(child),
      SectionCardOptions{.trailing = std::move(trailing), .padding = padding, .compact = compact});
}

class Inventory : public engine::ui::StatefulView {
 public:
  struct Options {
    InventoryView view = InventoryView::full;
    std::function<void()> onClose;
    bool mobileScheme = false;
    InventorySelection* selection = nullptr;  // shared with a sibling view; own one when none
    // The docked gear's cell size; else the cells follow the width.
    std::optional<double> slotSize;
  };
  Inventory(EquipmentStateManager& manager, Options options) : manager(&manager), options(std::move(options)) {}
  EquipmentStateManager* manager;
  Options options;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

// Takes a bag or gear item dragged over `child` and drops it on the ground
// (a stack asks how many first). The HUD lays one over the world while the
// docked bag shows, so a drag out of the bag puts the item down.
class InventoryGroundDropTarget : public engine::ui::StatefulView {
 public:
  InventoryGroundDropTarget(EquipmentStateManager& manager, engine::ui::V child) : manager(&manager), child(std::move(child)) {}
  EquipmentStateManager* manager;
  engine::ui::V child;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

}  // namespace vorthune::inventory_ui
