#pragma once
// Which game panel is open. One flag per panel; the manager never closes one
// panel because another opens. The HUD shows the first open panel in display
// order; the hotkeys open one only while nothing is open and the top bar's
// buttons switch the shown one, so the player sees one panel at a time. On every change the action bar's
// hotkeys, the game's keyboard focus and the panel sounds follow.
// The manager is defined by the in-game frame (ui/ingame/top_overlay_state.cpp),
// which follows every room's open state; a panel only opens and closes through it.
#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "audio/sfx_ui.h"
#include "components/game/items/inventory_panel_closer.h"
#include "platform/ui/focus.h"
#include "platform/ui/notifier.h"
#include "utils/change_notifier.h"
#include "imports/shop_import.h"

namespace vorthune {

// In close order (the order `closeAnyOverlay` walks).
enum class GamePanel {
  inventory, character, spellbook, social, warpPoints, shop, playerTrade, highForge, occultist, salvage,
  marketplace, arena, nightReign, shipVoyage, exchange, dialogue, chronicle, questBoard, inventoryTransfer, stash
};
inline constexpr int kGamePanelCount = int(GamePanel::stash) + 1;

// The panels a panel view is built for, first shown first; warp points is a
// HUD dropdown and the player trade is drawn above whatever shows.
const std::vector<GamePanel>& gamePanelDisplayOrder();
const char* gamePanelName(GamePanel p);

// The vendors are the shop catalogue's (`ShopVendor`).
enum class ShopPane { buy, sell };

class TopOverlayStateManager : public ChangeNotifier, public InventoryPanelCloser {
 public:
  explicit TopOverlayStateManager(engine::ui::FocusNode* gameFocus);
  ~TopOverlayStateManager() override;

  engine::ui::FocusNode* gameFocus;

  bool isOpen(GamePanel p) const { return _open[size_t(p)]; }
  bool hasOverlayOpen() const;
  // The sound keys of the open panels, in their fixed order.
  SfxPanelSet openPanels() const;
  const SfxPanelSet& lastOpenPanels() const { return _lastOpenPanels; }
  // The first open panel in display order, none while the HUD shows.
  std::optional<GamePanel> shownPanel() const;

  void open(GamePanel p);
  void close(GamePanel p);
  void closeInventory() override { close(GamePanel::inventory); }
  // The top bar's buttons: close the panel when it is the one shown, else
  // show it in place of the shown one, in one notification.
  void switchTo(GamePanel p);
  void openShop(ShopVendor vendor = ShopVendor::personal);
  void setShopPane(ShopPane pane);
  ShopVendor shopVendor() const { return _vendor; }
  ShopPane shopPane() const { return _pane; }
  bool toggleWarpPointsFromHotkey();
  bool closeAnyOverlay();
  void restoreGameFocus();
  // Plays the panel cue of the change, then tells the listeners.
  void notifyListeners();
  void dispose() override;

 private:
  void setFlag(GamePanel p, bool v) { _open[size_t(p)] = v; }
  void syncHotkeys();
  void closedByState(GamePanel p);
  void closeWork(GamePanel p);
  void follow();

  std::array<bool, kGamePanelCount> _open{};
  SfxPanelSet _lastOpenPanels;
  ShopVendor _vendor = ShopVendor::personal;
  ShopPane _pane = ShopPane::buy;
  std::vector<engine::ui::Subscription> _subs;
};

}  // namespace vorthune
