#pragma once
// The HUD layer of the game screen: it owns the panel state machine and the
// game's global key handler, and shows either the one open panel or the HUD
// (top bar, status row, action bar, docked panes, chat, experience strip).
#include <memory>

#include "components/ui/ingame/ingame_keys.h"
#include "components/ui/ingame/top_overlay_state.h"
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
  InventorySelection& selection() { return _selection; }

 private:
  engine::ui::V buildHud(engine::ui::BuildContext& c);
  std::unique_ptr<TopOverlayStateManager> _manager;
  InventorySelection _selection;
  std::unique_ptr<engine::ui::MergedListenable> _hudSources;
  int _keyHandler = 0;
  engine::ui::FocusManager* _focus = nullptr;
  engine::ui::ListenerId _chatInputListener = 0, _chatLogListener = 0;
};

// A stand-in panel until the panel's own subsystem provides it: its name
// and a close button that closes it through the manager.
engine::ui::V gamePanelView(engine::ui::BuildContext& c, TopOverlayStateManager& manager, GamePanel panel);

}  // namespace vorthune
