/*
 * Keeps an open flag for each panel and turns feature state changes and direct calls into panel
 * changes. follow() subscribes to the feature states when the manager is built, and their
 * callbacks end up in the same open and close methods that the UI can call. A change sets the flag
 * first, then does the panel's own work, then runs syncHotkeys(), then notifyListeners(), which
 * also picks the sound cue. Several flags may be up at once; shownPanel() decides which of those
 * panels is drawn.
 */
#include "components/ui/top_overlay_state.h"

#include <algorithm>

#include "audio/game_sfx.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/quest/quest_board_state.h"
#include "platform/runtime/executor.h"

namespace vorthune {

using engine::ui::Subscription;

// Priority order for shownPanel(): the earliest open entry wins. With inventory and character both
// open, inventory is shown.
const std::vector<GamePanel>& gamePanelDisplayOrder() {
  static const std::vector<GamePanel> order{
      GamePanel::inventory,  GamePanel::character,   GamePanel::spellbook, GamePanel::social,
      GamePanel::questBoard, GamePanel::shop,        GamePanel::highForge, GamePanel::occultist,
      GamePanel::salvage,    GamePanel::marketplace, GamePanel::arena,     GamePanel::nightReign,
      GamePanel::shipVoyage, GamePanel::exchange,    GamePanel::dialogue,  GamePanel::chronicle,
      GamePanel::inventoryTransfer, GamePanel::stash};
  return order;
}

// Indexed directly by the enum value with no range check, so the entries must stay in GamePanel
// order and a new enum value needs its name at the same position.
const char* gamePanelName(GamePanel p) {
  static const char* names[] = {"inventory",  "character",  "spellbook", "social",   "warp points",
                                "shop",       "player trade", "high forge", "occultist", "salvage",
                                "marketplace", "arena",     "night reign", "ship voyage", "exchange",
                                "dialogue",   "chronicle",  "quest board", "inventory transfer", "stash"};
  return names[size_t(p)];
}

TopOverlayStateManager::TopOverlayStateManager(engine::ui::FocusNode* focus) : gameFocus(focus) { follow(); }

TopOverlayStateManager::~TopOverlayStateManager() { _subs.clear(); }

// The subscriptions go first, so no feature state can call into this manager once its notifier is
// disposed.
void TopOverlayStateManager::dispose() {
  _subs.clear();
  // Its panels go with it: a flag left up would hold the next hero's fire.
  hudControlPorts().panelOpen = false;
  ChangeNotifier::dispose();
}

// The helper lambdas are locals, so the callbacks that use them capture by value; a reference
// capture would dangle as soon as this method returns.
void TopOverlayStateManager::follow() {
  auto add = [this](engine::ui::Listenable& source, std::function<void()> fn) {
    _subs.emplace_back(&source, std::move(fn));
  };
  // Opened by the world: each follows its feature state. These only open.
  auto openWhenOpen = [this](OverlayOpenState& state, GamePanel p) {
    if (state.isOpen()) open(p);
  };
  // These open again on every notification and close with their state.
  auto openOrClosedAgain = [this](OverlayOpenState& state, GamePanel p) {
    if (state.isOpen()) open(p);
    else if (isOpen(p)) closedByState(p);
  };
  // Can call open() without a test because open() copies the transfer state's isOpen() into the
  // flag, so a notification from a closed state lowers it.
  add(inventoryTransferStateManager(), [this] { open(GamePanel::inventoryTransfer); });
  add(stashOverlayState(), [=] { openWhenOpen(stashOverlayState(), GamePanel::stash); });
  add(shopOverlayStateManager(), [this] {
    if (shopOverlayStateManager().isOpen()) openShop(ShopVendor::ulf);
  });
  // A later cooldown report never reopens a closed board: only an open one shows.
  add(questOverlayStateManager().notifier, [this] {
    if (questOverlayStateManager().isOpen()) open(GamePanel::questBoard);
  });
  add(highForgeOverlayStateManager(), [=] { openWhenOpen(highForgeOverlayStateManager(), GamePanel::highForge); });
  add(occultistOverlayStateManager(), [=] { openWhenOpen(occultistOverlayStateManager(), GamePanel::occultist); });
  add(salvageOverlayStateManager(), [=] { openOrClosedAgain(salvageOverlayStateManager(), GamePanel::salvage); });
  // takeOpenRequest() stands before the isOpen() test, so a request is taken even while the
  // character panel is already open.
  add(skillTreeState(), [this] {
    if (skillTreeState().takeOpenRequest() && !isOpen(GamePanel::character)) open(GamePanel::character);
  });
  add(dollTutorialState(), [this] {
    if (dollTutorialState().takeOpenRequest() && !isOpen(GamePanel::character)) {
      // Inventory comes before character in the display order and would hide it if left open. Its
      // flag is dropped without a notification, so listeners hear of both changes at once from
      // open().
      setFlag(GamePanel::inventory, false);
      open(GamePanel::character);
    }
  });
  add(marketplaceOverlayStateManager(),
      [=] { openOrClosedAgain(marketplaceOverlayStateManager(), GamePanel::marketplace); });
  add(arenaOverlayStateManager(), [=] { openOrClosedAgain(arenaOverlayStateManager(), GamePanel::arena); });
  // Acts only when popup and flag differ. open() and close() set the flag before they touch the
  // popup, so a notification caused by them finds both equal and does not recurse.
  add(nightReignState(), [this] {
    bool popup = nightReignState().popupOpen();
    if (popup != isOpen(GamePanel::nightReign)) popup ? open(GamePanel::nightReign) : close(GamePanel::nightReign);
  });
  // Unlike openOrClosedAgain, this does nothing while flag and state agree, so repeated
  // notifications from an open state cause no second open().
  auto openOrClosed = [this](auto& state, GamePanel p) {
    if (state.isOpen() && !isOpen(p)) open(p);
    else if (!state.isOpen() && isOpen(p)) closedByState(p);
  };
  add(shipVoyageOverlayState(), [=] { openOrClosed(shipVoyageOverlayState(), GamePanel::shipVoyage); });
  add(exchangeOverlayState(), [=] { openOrClosed(exchangeOverlayState(), GamePanel::exchange); });
  add(dialogueOverlayStateManager(), [=] { openOrClosed(dialogueOverlayStateManager(), GamePanel::dialogue); });
  add(chronicleOverlayStateManager(), [=] { openOrClosed(chronicleOverlayStateManager(), GamePanel::chronicle); });
  add(playerTradeState(), [this] {
    if (playerTradeState().isOpen()) open(GamePanel::playerTrade);
    else if (isOpen(GamePanel::playerTrade)) close(GamePanel::playerTrade);
  });
}

bool TopOverlayStateManager::hasOverlayOpen() const {
  return std::any_of(_open.begin(), _open.end(), [](bool b) { return b; });
}

// The set that notifyListeners() compares to choose a cue. Exchange and shop share one key, hence
// the duplicate test: with both open, the key is listed once. nightReign has no entry, so opening
// it leaves the set as it was.
SfxPanelSet TopOverlayStateManager::openPanels() const {
  static const std::pair<GamePanel, SfxPanel> keys[] = {
      {GamePanel::inventory, SfxPanel::inventory},
      {GamePanel::character, SfxPanel::character},
      {GamePanel::spellbook, SfxPanel::spellbook},
      {GamePanel::social, SfxPanel::social},
      {GamePanel::warpPoints, SfxPanel::warpPoints},
      {GamePanel::shop, SfxPanel::shop},
      {GamePanel::playerTrade, SfxPanel::playerTrade},
      {GamePanel::highForge, SfxPanel::highForge},
      {GamePanel::occultist, SfxPanel::occultist},
      {GamePanel::salvage, SfxPanel::salvage},
      {GamePanel::marketplace, SfxPanel::marketplace},
      {GamePanel::arena, SfxPanel::arena},
      {GamePanel::shipVoyage, SfxPanel::shipVoyage},
      {GamePanel::exchange, SfxPanel::shop},
      {GamePanel::dialogue, SfxPanel::dialogue},
      {GamePanel::chronicle, SfxPanel::chronicle},
      {GamePanel::questBoard, SfxPanel::questBoard},
      {GamePanel::inventoryTransfer, SfxPanel::inventoryTransfer},
      {GamePanel::stash, SfxPanel::stash}};
  SfxPanelSet out;
  for (auto [panel, key] : keys)
    if (isOpen(panel) && std::find(out.begin(), out.end(), key) == out.end()) out.push_back(key);
  return out;
}

// Warp points and player trade are not in the display order. With only one of those open this
// returns nullopt, although hasOverlayOpen() is true.
std::optional<GamePanel> TopOverlayStateManager::shownPanel() const {
  for (GamePanel p : gamePanelDisplayOrder())
    if (isOpen(p)) return p;
  return std::nullopt;
}

// The shop is handed on because it also needs a vendor and a pane. The transfer and stash flags
// mirror their feature states, so calling this while such a state is closed leaves the panel
// closed.
void TopOverlayStateManager::open(GamePanel p) {
  if (p == GamePanel::shop) return openShop();
  switch (p) {
    case GamePanel::inventoryTransfer: setFlag(p, inventoryTransferStateManager().isOpen()); break;
    case GamePanel::stash: setFlag(p, stashOverlayState().isOpen()); break;
    default: setFlag(p, true);
  }
  switch (p) {
    case GamePanel::character: authoritativeCombatDisplay().requestRefresh(); break;
    case GamePanel::occultist:
      highForgeOverlayStateManager().clearCraft();
      highForgeOverlayStateManager().craftMessage.reset();
      break;
    case GamePanel::nightReign: nightReignState().openPopup(); break;
    default: break;
  }
  syncHotkeys();
  notifyListeners();
}

// Every opening starts on the buy pane, whatever pane was last used.
void TopOverlayStateManager::openShop(ShopVendor vendor) {
  setFlag(GamePanel::shop, true);
  _vendor = vendor;
  _pane = ShopPane::buy;
  syncHotkeys();
  notifyListeners();
}

// The flag falls before closeWork(), so when a feature state notifies about its own closing, the
// callback from follow() sees the panel already closed and stops there.
void TopOverlayStateManager::close(GamePanel p) {
  setFlag(p, false);
  closeWork(p);
  syncHotkeys();
  notifyListeners();
  restoreGameFocus();
}

// Asking for the shown panel closes it. Otherwise, with character shown, switchTo(inventory)
// lowers character, finishes its work and opens inventory, and the cue is chosen from one step,
// character to inventory.
void TopOverlayStateManager::switchTo(GamePanel p) {
  const auto shown = shownPanel();
  if (shown == p) return close(p);
  if (shown) {
    // One change: the shown panel goes without its own notification, so
    // only the new panel's cue plays and the focus stays off the game.
    setFlag(*shown, false);
    closeWork(*shown);
  }
  open(p);
}

// What closing a panel does besides its flag.
void TopOverlayStateManager::closeWork(GamePanel p) {
  // Both callers lower the flag before coming here; keep that order, since some of these calls can
  // lead back into the callbacks from follow(). Player trade and inventory transfer have no case
  // because closeAnyOverlay() ends their states itself.
  switch (p) {
    case GamePanel::character: dollTutorialState().finish(); break;
    case GamePanel::shop:
      _pane = ShopPane::buy;
      shopOverlayStateManager().clearOpenQuietly();
      break;
    case GamePanel::highForge: highForgeOverlayStateManager().clearOpenQuietly(); break;
    case GamePanel::occultist: occultistOverlayStateManager().clearOpenQuietly(); break;
    case GamePanel::salvage: salvageOverlayStateManager().clearOpenQuietly(); break;
    case GamePanel::marketplace: marketplaceOverlayStateManager().close(); break;
    case GamePanel::arena: arenaOverlayStateManager().clearOpenQuietly(); break;
    case GamePanel::nightReign: nightReignState().closePopup(); break;
    case GamePanel::shipVoyage:
      if (shipVoyageOverlayState().isOpen()) shipVoyageOverlayState().close();
      break;
    case GamePanel::exchange: exchangeOverlayState().close(); break;
    case GamePanel::dialogue: dialogueOverlayStateManager().close(); break;
    case GamePanel::chronicle: chronicleOverlayStateManager().close(); break;
    case GamePanel::questBoard: questOverlayStateManager().closeBoard(); break;
    case GamePanel::stash: stashOverlayState().close(); break;
    default: break;
  }
}

// The feature state closed itself: only the flag and what follows it.
void TopOverlayStateManager::closedByState(GamePanel p) {
  // closeWork() is left out on purpose: it would call back into a state that has already closed.
  setFlag(p, false);
  syncHotkeys();
  notifyListeners();
  restoreGameFocus();
}

// Vendors other than ulf stay on the buy pane set by openShop(). The open panels do not change
// here, so the tab sound is played directly instead of coming from the panel comparison.
void TopOverlayStateManager::setShopPane(ShopPane pane) {
  if (_vendor != ShopVendor::ulf || pane == _pane) return;
  _pane = pane;
  GameSfx::ui("ui/tab_switch");
  notifyListeners();
}

// Returns whether the key did anything. Its own panel is tested first, because hasOverlayOpen()
// counts it too and would otherwise keep the key from closing it.
bool TopOverlayStateManager::toggleWarpPointsFromHotkey() {
  if (isOpen(GamePanel::warpPoints)) {
    close(GamePanel::warpPoints);
    return true;
  }
  if (hasOverlayOpen()) return false;
  open(GamePanel::warpPoints);
  return true;
}

// Closes one panel per call, the lowest enum value first, and returns false when none was open. It
// walks the enum and not the display order, so it also reaches warp points and player trade.
bool TopOverlayStateManager::closeAnyOverlay() {
  for (int i = 0; i < kGamePanelCount; ++i) {
    auto p = GamePanel(i);
    if (!isOpen(p)) continue;
    if (p == GamePanel::playerTrade) {
      // Closed before the trade is cancelled, so the trade callback finds the flag down and does
      // not close the panel a second time.
      close(p);
      playerTradeState().cancelTrade();
    } else if (p == GamePanel::inventoryTransfer) {
      inventoryTransferStateManager().clearOpenQuietly();
      close(p);
    } else {
      close(p);
    }
    return true;
  }
  return false;
}

// Must follow each flag change and precede the notification, so that listeners read port values
// that match the flags. With no panel open it just releases the hotkeys; giving focus back is left
// to restoreGameFocus().
void TopOverlayStateManager::syncHotkeys() {
  bool any = hasOverlayOpen();
  hudControlPorts().panelOpen = any;
  hudControlPorts().setHotkeysSuspended(any);
  if (!any) return;
  if (gameFocus) gameFocus->unfocus();
  if (HudControls* controls = hudControlPorts().controls) controls->clearLaunchMode();
}

// The request waits until after the frame, and the node may be gone by then. The callback
// therefore holds a weak reference to the mounted flag and tests it before it touches the raw node
// pointer.
void TopOverlayStateManager::restoreGameFocus() {
  engine::ui::FocusNode* node = gameFocus;
  if (!node || !node->canRequestFocus || !node->context()) return;
  auto alive = std::weak_ptr<const bool>(node->context()->mountedFlag());
  engine::Executor::current().addPostFrameCallback([node, alive](engine::Duration) {
    auto flag = alive.lock();
    if (flag && *flag && node->canRequestFocus) node->requestFocus();
  });
}

// The new set is stored before the cue and the listeners run, so a listener that changes a panel
// is compared with the current set and not with the old one.
void TopOverlayStateManager::notifyListeners() {
  SfxPanelSet panels = openPanels();
  auto cue = SfxUi::panelChange(_lastOpenPanels, panels);
  _lastOpenPanels = std::move(panels);
  if (cue) GameSfx::ui(*cue);
  ChangeNotifier::notifyListeners();
}

}  // namespace vorthune
