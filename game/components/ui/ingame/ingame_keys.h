#pragma once
// The in-game screen's global key handler: Escape closes things in a fixed
// order, Enter opens, sends or closes the chat, Space runs the character's
// space action while the game lacks the focus, and I P C O J T K open or
// close their panels. Keys it leaves go on to the focused element.
#include "components/ui/top_overlay_state.h"
#include "components/ui/inventory/inventory_panel.h"
#include "platform/embed/app_root.h"
#include "platform/ui/focus.h"

namespace vorthune {

enum class EscapeHotkeyAction { unfocusChat, closeItemDetails, closeChat, closeOverlay, dismissSettings, openSettings };

EscapeHotkeyAction chooseEscapeAction(bool typing, bool itemDetailsDismissible, bool chatShown, bool overlayOpen,
                                      bool settingsOpen);

// The settings sheet as Escape reaches it: the game's overlay answers over
// its own context.
class GameKeySettings {
 public:
  virtual ~GameKeySettings() = default;
  virtual bool settingsOpen() const = 0;
  virtual void openSettings() = 0;
  virtual void dismissSettings() = 0;
};

struct GameKeyContext {
  TopOverlayStateManager* manager = nullptr;
  // The bag's selection: Escape closes its item details first.
  inventory_ui::InventorySelection* selection = nullptr;
  engine::ui::FocusManager* focus = nullptr;
  // None: Escape neither opens nor closes the sheet.
  GameKeySettings* settings = nullptr;
};

// True when the key was used here (it then goes no further).
bool handleGameKey(const GameKeyContext& c, const engine::KeyEvent& e);
// The chat's focus listeners keep the game's focus and the hotkey
// suspension in step with the chat input and log.
void onChatInputFocusChanged(TopOverlayStateManager& manager);
void onChatLogFocusChanged(TopOverlayStateManager& manager, engine::ui::FocusManager* focus);

}  // namespace vorthune
