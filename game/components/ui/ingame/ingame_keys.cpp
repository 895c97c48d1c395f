/*
 * Sends each key press to at most one action and moves the keyboard focus between the chat and the
 * game. The key handler works by order: Escape first, then the chat's history, then an exit while
 * text is typed and one for modifiers, and only then Enter, Space and the panel letters. Its
 * answer says whether the key was used. The two focus functions run when the chat's parts gain or
 * lose focus and hand it back to the game unless something else still needs it.
 */
#include "components/ui/ingame/ingame_keys.h"

#include "components/game/items/equipment_state_manager.h"
#include "components/ui/chat/chat_safety.h"

#include "components/ui/ingame/ingame_states.h"
#include "components/ui/hud_panel_views.h"
#include "components/ui/travel/altar_overlays.h"
#include "platform/ui/keys.h"

namespace vorthune {

using engine::ui::LogicalKey;
namespace keys = engine::ui::keys;

// One press undoes one thing, the innermost first. While a line is being typed in the chat, the
// first Escape only leaves the field and the next can close the chat.
EscapeHotkeyAction chooseEscapeAction(bool typing, bool details, bool chatShown, bool overlayOpen, bool settings) {
  if (typing) return EscapeHotkeyAction::unfocusChat;
  if (details) return EscapeHotkeyAction::closeItemDetails;
  if (chatShown) return EscapeHotkeyAction::closeChat;
  if (overlayOpen) return EscapeHotkeyAction::closeOverlay;
  if (settings) return EscapeHotkeyAction::dismissSettings;
  return EscapeHotkeyAction::openSettings;
}

namespace {

// A letter closes its own panel but does not replace another: with the inventory open, its letter
// closes it, while the shop's letter does nothing and answers false.
bool panelLetter(TopOverlayStateManager& m, GamePanel panel, const std::function<void()>& openIt) {
  if (m.isOpen(panel)) {
    m.close(panel);
    return true;
  }
  if (m.hasOverlayOpen()) return false;
  openIt();
  return true;
}

}  // namespace

bool handleGameKey(const GameKeyContext& c, const engine::KeyEvent& e) {
  if (e.phase != engine::KeyPhase::Down || !c.manager) return false;
  auto& m = *c.manager;
  auto& chat = chatState();
  const bool textFocused = c.focus && c.focus->isTextInputFocused();
  // Covers the chat's input and, through the focus manager, other text fields as well.
  const bool typing = chat.inputFocus.hasFocus() || textFocused;
  const LogicalKey key = LogicalKey::of(e.keyval);

  if (key == keys::escape) {
    // The full screen map and the altar cards are asked before the general order, so Escape goes
    // to them even while an overlay or the chat is open.
    if (worldMapOverlayState().shownFloor) {
      worldMapOverlayState().close();
      return true;
    }
    if (altarCardEscape(offerAltairOverlayState()) || altarCardEscape(summonAltairOverlayState())) return true;
    bool details = c.selection && c.selection->showDetails;
    // Each case returns, so Escape does not reach the rules further down.
    switch (chooseEscapeAction(typing, details, chat.shown(), m.hasOverlayOpen(),
                               c.settings && c.settings->settingsOpen())) {
      case EscapeHotkeyAction::unfocusChat:
        chat.inputFocus.unfocus();
        if (c.focus && c.focus->primaryFocus() && c.focus->isTextInputFocused()) c.focus->primaryFocus()->unfocus();
        m.restoreGameFocus();
        return true;
      case EscapeHotkeyAction::closeItemDetails:
        // The selection cannot be null here: this action is chosen only when details is true,
        // which needs a selection.
        c.selection->clear();
        return true;
      case EscapeHotkeyAction::closeChat:
        chat.close();
        m.restoreGameFocus();
        return true;
      case EscapeHotkeyAction::closeOverlay: return m.closeAnyOverlay();
      case EscapeHotkeyAction::dismissSettings:
        if (c.settings) c.settings->dismissSettings();
        return true;
      case EscapeHotkeyAction::openSettings:
        if (c.settings) c.settings->openSettings();
        return true;
    }
  }
  // Shift+Up and Shift+Down in the chat's input recall the lines sent.
  if (chat.inputFocus.hasFocus() && e.shift && !e.control && !e.alt && (key == keys::arrowUp || key == keys::arrowDown)) {
    // Must stand before the exit for typing, since the chat's input has the focus here. The key
    // counts as used even when there is no line to recall.
    const std::optional<std::string> line =
        key == keys::arrowUp ? chat.history.older(chat.input.text()) : chat.history.newer();
    if (line) chat.input.setText(*line);
    return true;
  }
  // Past this point no text field has the focus and letters can act as commands; otherwise an i
  // typed in a chat line would open the inventory.
  if (typing) return false;
  // Leaves combinations such as Ctrl+C alone instead of opening the character panel.
  if (e.control || e.meta) return false;

  if (key == keys::enter || key == keys::numpadEnter) {
    if (m.hasOverlayOpen()) return false;
    switch (chatEnterAction(chat.shown(), chat.input.text())) {
      case ChatEnterAction::open: chat.focusInput(); break;
      case ChatEnterAction::send: (void)submitChatWithTerms(); break;
      case ChatEnterAction::close:
        chat.close();
        m.restoreGameFocus();
        break;
    }
    return true;
  }

  if (key == keys::space) {
    // Space is answered here only while the focus lies outside the game and hotkeys are not
    // suspended. After the action the focus goes back to the game.
    bool gameHasFocus = m.gameFocus && m.gameFocus->hasPrimaryFocus();
    if (gameHasFocus || hudControlPorts().hotkeysSuspended) return false;
    HudControls* controls = hudControlPorts().controls;
    if (!equipmentStateManager().hudCharacter() || !controls) return false;
    controls->handleSpaceAction();
    m.restoreGameFocus();
    return true;
  }

  if (key == LogicalKey::character('i')) return panelLetter(m, GamePanel::inventory, [&] { m.open(GamePanel::inventory); });
  if (key == LogicalKey::character('p')) return panelLetter(m, GamePanel::spellbook, [&] { m.open(GamePanel::spellbook); });
  if (key == LogicalKey::character('c')) return panelLetter(m, GamePanel::character, [&] { m.open(GamePanel::character); });
  if (key == LogicalKey::character('o')) return panelLetter(m, GamePanel::social, [&] { m.open(GamePanel::social); });
  if (key == LogicalKey::character('j'))
    return panelLetter(m, GamePanel::chronicle, [] { chronicleOverlayStateManager().openWithoutArc(); });
  // Warp points shows only once its dropdown is there: a flag set with
  // nothing drawn would hold every other key with no way to see why.
  if (key == LogicalKey::character('t'))
    return hasHudPanelView(GamePanel::warpPoints) && m.toggleWarpPointsFromHotkey();
  if (key == LogicalKey::character('k')) return panelLetter(m, GamePanel::shop, [&] { m.openShop(); });
  return false;
}

// Hotkeys stop as soon as the input gains the focus, so typed letters do not act in the game. On
// losing it, an open overlay leaves hotkeys and focus as they are.
void onChatInputFocusChanged(TopOverlayStateManager& m) {
  auto& chat = chatState();
  if (chat.inputFocus.hasFocus()) {
    hudControlPorts().setHotkeysSuspended(true);
    if (m.gameFocus) m.gameFocus->unfocus();
    return;
  }
  if (m.hasOverlayOpen()) return;
  hudControlPorts().setHotkeysSuspended(false);
  // When the focus has moved from the input to the chat's log it stays there.
  if (!chat.logFocus.hasFocus()) m.restoreGameFocus();
}

// Returns the focus to the game only if neither part of the chat, no other text field and no
// overlay holds it. Without a focus manager the text field test is skipped.
void onChatLogFocusChanged(TopOverlayStateManager& m, engine::ui::FocusManager* focus) {
  auto& chat = chatState();
  if (chat.logFocus.hasFocus() || chat.inputFocus.hasFocus()) return;
  if (focus && focus->isTextInputFocused()) return;
  if (m.hasOverlayOpen()) return;
  m.restoreGameFocus();
}

}  // namespace vorthune
