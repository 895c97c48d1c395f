#pragma once
// The HUD layer of the game screen: it owns the panel state machine and the
// game's global key handler, and shows the HUD (top bar, status row, action
// bar, docked panes, chat, experience strip) or, in the world's place between
// the top bar and the panes, the one open panel.
#include <functional>
#include <memory>

#include "components/ui/chat/chat_safety.h"
#include "components/ui/ingame/ingame_keys.h"
#include "components/ui/hud_panel_views.h"
#include "components/ui/top_overlay_state.h"
#include "platform/ui/element.h"
#include "platform/ui/focus.h"

namespace vorthune {

class TopOverlay : public engine::ui::StatefulView {
 public:
  explicit TopOverlay(engine::ui::FocusNode* gameFocus) : gameFocus(gameFocus) {}
  engine::ui::FocusNode* gameFocus;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

class TopOverlayState : public engine::ui::ViewState<TopOverlay> {
 public:
  void initState() override;
  void didUpdateView(const TopOverlay& old) override;
  void dispose() override;
  engine::ui::V build(engine::ui::BuildContext& context) override;
  TopOverlayStateManager& manager() { return *_manager; }
  inventory_ui::InventorySelection& selection() { return _selection; }

 private:
  // Under an open panel the HUD keeps only the top bar and the side panes.
  engine::ui::V buildHud(engine::ui::BuildContext& c, bool underPanel);
  std::unique_ptr<TopOverlayStateManager> _manager;
  inventory_ui::InventorySelection _selection;
  std::unique_ptr<engine::ui::MergedListenable> _hudSources;
  std::unique_ptr<engine::ui::MergedListenable> _topBarSources;
  int _keyHandler = 0;
  engine::ui::FocusManager* _focus = nullptr;
  engine::ui::ListenerId _chatInputListener = 0, _chatLogListener = 0, _selectionListener = 0;
  // An item's card asked for from a docked pane (a double click) is open.
  bool _dockedCardShown = false;
  // The chat's account while this overlay bound it.
  std::unique_ptr<ChatSafetyAccount> _chatSafety;
};

// The panel's registered view, else a stand-in card with its name and a
// close button that closes it through the manager.
engine::ui::V gamePanelView(engine::ui::BuildContext& c, TopOverlayStateManager& manager, GamePanel panel);

}  // namespace vorthune
