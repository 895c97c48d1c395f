#include "components/ui/ingame/top_overlay.h"

#include <iostream>

#include "components/ui/dialogue/dialogue_panel.h"
#include "components/ui/chronicle/chronicle_panel.h"
#include "components/ui/quest/quest_board_panel.h"
#include "components/ui/ship/ship_voyage_panel.h"
#include "components/ui/travel/warp_points.h"

#include "audio/game_sfx.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/progress_display.h"
#include "components/game/scheduler/world_states.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/ingame/ingame_overlays.h"
#include "components/ui/ingame/game_screen_layout.h"
#include "components/ui/ingame/game_top_bar.h"
#include "components/ui/arena/arena_panel.h"
#include "components/ui/chat/chat_panel.h"
#include "components/ui/chat/chat_safety.h"
#include "components/ui/ingame/coop_social_card.h"
#include "components/ui/social/friend_social_service.h"
#include "components/ui/character_select/world_entry_services.h"
#include "legal/play_legal.h"
#include "net/account/account_session.h"
#include "components/ui/party/party_hud.h"
#include "components/ui/trade/player_trade_panel.h"
#include "components/ui/exchange/exchange_panel.h"
#include "components/ui/doll_tutorial/doll_spotlight.h"
#include "components/ui/ingame/hud_info_popup.h"
#include "components/ui/ingame/hud_rules.h"
#include "components/ui/ingame/status_chips.h"
#include "components/ui/hud_widgets.h"
#include "components/ui/ingame/online_players.h"
#include "components/ui/inventory/inventory_overlays.h"
#include "components/ui/stash/stash_overlay.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/settings_sheet.h"
#include "components/ui/forge/occultist_panel.h"
#include "components/ui/shop/salvage_panel.h"
#include "components/ui/shop/shop_panel.h"
#include "l10n/l10n.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/render_box.h"
#include "platform/ui/layout.h"
#include "platform/ui/keys.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/scaled_box.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_root.h"

namespace vorthune {

using namespace engine::ui;

namespace {

constexpr Color kPaneFill{0xE6161210};
constexpr Color kPaneLine{0xFF6B5340};
constexpr Color kPaneText{0xFFEDE3D0};

TextStyle paneStyle(double size, int weight = 500, Color c = kPaneText) {
  TextStyle s;
  s.fontSize = size;
  s.fontWeight = weight;
  s.color = c;
  return s;
}

V sectionCard(const std::string& title, V child, const std::string& key) {
  return keyed(key, hudFramedBox(Color(0xCC1F1814), kPaneLine, 6, EdgeInsets::all(6), column({gameUiText(title, true, paneStyle(11, 700, Color(0xFFD4A84B))),
                                         sizedBox(0, 4), child},
                                        {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min})));
}

// Where the minimap stands before the controls say where it looks: dark.
V minimapBox(double side, const std::string& key) {
  BoxDecoration dark;
  dark.color = Color(0xFF0E1410);
  dark.border = {kPaneLine, 1};
  dark.borderRadius = 6;
  return keyed(key, sizedBox(side, side, decoratedBox(dark)));
}

// Where the minimap looks, asked of the controls plugged in at each look.
std::optional<MinimapFocus> controlsMinimapFocus() {
  const HudControls* controls = hudControlPorts().controls;
  return controls ? controls->minimapFocus() : std::nullopt;
}

// The right pane's map: docked, its label row holding the warp points and
// the players online (whose chip the top row gives up); a dark box until
// the controls say where it looks.
V dockedMinimap(double side, V warpButton) {
  if (!hudControlPorts().controls) {
    std::vector<V> chips;
    if (warpButton) chips.push_back(warpButton);
    chips.push_back(onlinePlayersButton());
    const FlexOptions end{MainAxisAlignment::start, CrossAxisAlignment::end, MainAxisSize::min};
    return column({row({column(chips, end), sizedBox(6, 0), minimapBox(side, "right-pane-minimap")},
                       {MainAxisAlignment::end, CrossAxisAlignment::start, MainAxisSize::min}),
                   sizedBox(0, 3), playerActionMenu()},
                  end);
  }
  MinimapControlOptions o;
  o.fixedSize = side;
  if (warpButton) o.extras.push_back(warpButton);
  o.extras.push_back(onlinePlayersButton());
  // Under the map, the menu a long press on another player opens.
  o.side = playerActionMenu();
  return hudMinimapControl(controlsMinimapFocus, std::move(o));
}

// A grid of empty slots standing in for the bag and the gear until their
// panels plug in.
V slotGrid(int columns, int rows, double slot, const std::string& key) {
  BoxDecoration d;
  d.color = Color(0xFF241C16);
  d.border = {Color(0xFF4A3A2C), 1};
  d.borderRadius = 4;
  std::vector<V> rowsOut;
  for (int r = 0; r < rows; ++r) {
    std::vector<V> cells;
    for (int col = 0; col < columns; ++col) cells.push_back(sizedBox(slot, slot, decoratedBox(d)));
    rowsOut.push_back(row(cells, {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min, 4}));
  }
  return keyed(key, column(rowsOut, {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min, 4}));
}

// The pane's own layer: its content lays out as on a small screen and no
// pointer inside reaches the world or the HUD below.
V dockedPanel(const Rect& r, V child, const std::string& key) {
  BoxDecoration d;
  d.color = kPaneFill;
  d.border = {kPaneLine, 1};
  V content = dockedPanelContent(Size{r.width(), r.height()}, std::move(child));
  return positioned(PositionedSpec::rect(r),
                    keyed(key, gestureDetector(repaintBoundary(decoratedBox(d, content)), {}, HitBehavior::opaque)));
}

// With a right pane the chips leave the top row and gather here.
V dockedStatusCard() {
  double t = double(gameUiSettings().statusScalePercent) / 100;
  return sectionCard("Status",
                     align(Alignment::topLeft(),
                           hudScaledBox(t * 1.5 * 0.75,
                                        wrap({ammoHud(), fightStatusHud(), combatStatusHud(false), activeBuffHud(false),
                                              crowdControlHud(false), taskProgressHud(false), nightReignHudChip()},
                                             {4, 4, WrapAlignment::start}))),
                     "docked-status-card");
}

// Status card and gear box side by side when the card gets 72 px or more
// and is not taller than the gear (by half a pixel), else the card under
// the gear. The card is measured at the width it would get beside the gear,
// so a card that fills with chips moves under the gear instead of spilling.
class RenderGearStatusRow : public RenderBox {
 protected:
  Size performLayout(const Constraints& c) override {
    RenderBox* status = children()[0];
    RenderBox* gear = children()[1];
    const double W = c.maxWidth;
    const Size g = gear->layout(Constraints{0, W, 0, kInfinity});
    const double a = W - g.width - kGap;
    bool side = false;
    if (a >= kMinStatusWidth && status->layout(Constraints{a, a, 0, kInfinity}).height <= g.height + 0.5) {
      side = true;
      status->layout(Constraints::tight({a, g.height}));
    }
    gear->offset = {W - g.width, 0};
    if (side) {
      status->offset = {0, 0};
      return c.constrain({W, g.height});
    }
    const Size below = status->layout(Constraints{W, W, 0, kInfinity});
    status->offset = {0, g.height + kGap};
    return c.constrain({W, g.height + kGap + below.height});
  }

 private:
  static constexpr double kGap = 6, kMinStatusWidth = 72;
};

class GearStatusRow : public MultiChildBoxView {
 public:
  GearStatusRow(V status, V gear) { children = {std::move(status), std::move(gear)}; }
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderGearStatusRow>(); }
};

V gearStatusRow(V gear) { return make<GearStatusRow>(dockedStatusCard(), std::move(gear)); }

V rightDockPaneBody(bool withSpells, V warpButton);

// The right pane asks the world for the hero's combat numbers when it is
// first shown and, while the gear and the vitals change, at most every 2 s.
class RightPaneCombatRefresh : public StatefulView {
 public:
  explicit RightPaneCombatRefresh(V c) : child(std::move(c)) {}
  V child;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class RightPaneCombatRefreshState : public ViewState<RightPaneCombatRefresh> {
 public:
  void initState() override {
    _listener = equipmentStateManager().notifier.addListener([this] { refresh(); });
    refresh();
  }
  void dispose() override { equipmentStateManager().notifier.removeListener(_listener); }
  V build(BuildContext&) override { return view().child; }

 private:
  void refresh() {
    if (_gate.allow(engine::Executor::current().now())) authoritativeCombatDisplay().requestRefresh();
  }
  CombatRefreshGate _gate;
  ListenerId _listener = 0;
};

std::unique_ptr<ViewStateBase> RightPaneCombatRefresh::createState() const {
  return std::make_unique<RightPaneCombatRefreshState>();
}

// The left pane's bag: the controls' own, else empty slots standing in.
V dockedBagPane(const Rect& pane) {
  const double inner = std::max(pane.width() - 12 - 14, 0.0);
  HudControls* controls = hudControlPorts().controls;
  const V docked = controls ? controls->dockedBag() : nullptr;
  const V bag =
      docked ? keyed("docked-bag", docked)
             : sectionCard("Bag", slotGrid(DockSlots::columnsFor(inner), 6, DockSlots::slotSize(inner), "bag-slots"),
                           "docked-bag");
  return dockedPanel(pane, padding(EdgeInsets::all(6), bag), "docked-backpack");
}

V rightDockPane(bool withSpells, V warpButton) {
  return make<RightPaneCombatRefresh>(rightDockPaneBody(withSpells, std::move(warpButton)));
}

V rightDockPaneBody(bool withSpells, V warpButton) {
  return layoutBuilder([=](BuildContext&, const Constraints& c) -> V {
    double w = std::max(c.maxWidth - 12, 0.0), h = std::max(c.maxHeight - 12, 0.0);
    RightPaneMetrics m(w, h);
    double slot = DockSlots::slotSize(std::max(w - 14, 0.0));
    double map = m.paneMapSize(withSpells);
    HudControls* controls = hudControlPorts().controls;
    const V gear = controls ? controls->dockedGear(m.slotSize()) : nullptr;
    const V offense = controls ? controls->dockedOffense() : nullptr;
    std::vector<V> items{
        keyed("right-pane-map", align(Alignment::topRight(), dockedMinimap(map, warpButton))), sizedBox(0, 6),
        gearStatusRow(
            sizedBox(m.gearWidth(), m.gearHeight(),
                     gear ? keyed("gear-box", gear)
                          : sectionCard("Gear", slotGrid(3, 5, std::max(slot * 0.6, 1.0), "gear-slots"), "gear-box"))),
        sizedBox(0, 6),
        expanded(sizedBox(w, NAN, offense ? scrollView(keyed("right-pane-offense", offense)) : nullptr))};
    if (withSpells) {
      items.push_back(sizedBox(0, 6));
      const V grid = controls ? controls->spellsGrid(m.columns(), slot, 4) : nullptr;
      items.push_back(sectionCard(
          "Spells",
          align(Alignment::topRight(),
                grid ? grid : slotGrid(m.columns(), (12 + m.columns() - 1) / m.columns(), slot, "spells-slots")),
          "right-pane-spells"));
    }
    return padding(EdgeInsets::all(6), column(items, {MainAxisAlignment::start, CrossAxisAlignment::end}));
  });
}

// Where an open panel sits: below the top bar, between the side panes.
EdgeInsets gamePanelInsets(BuildContext& c) {
  const GameScreenLayout* layout = ValueScope<GameScreenLayout>::maybeOf(c);
  if (!equipmentStateManager().hudCharacter()) return {};  // no HUD around it
  const double left = layout && layout->leftPaneRect ? layout->leftPaneRect->right : 0;
  const double right = layout && layout->rightPaneRect ? layout->screenSize.width - layout->rightPaneRect->left : 0;
  return EdgeInsets::only(left, gameTopBarHeight().value(), right, 0);
}

// The chat's account over the shell's account session (none: signed out)
// and the rules dialog over the overlay, while it is mounted.
class AccountChatSafety final : public ChatSafetyAccount {
 public:
  AccountChatSafety(AccountSession* account, BuildContext& context)
      : _account(account), _context(&context), _alive(context.mountedFlag()) {}
  bool signedIn() const override { return _account && _account->isSignedIn(); }
  bool termsAccepted() const override { return _account && _account->chatTermsAccepted; }
  engine::Future<bool> askTerms() override {
    if (!*_alive) return engine::Future<bool>::value(false);
    return showChatTermsDialog(*_context, [] { GameSfx::ui("ui/click"); });
  }
  engine::Future<void> acceptTerms() override { return _account ? _account->acceptChatTerms() : noAccount(); }
  engine::Future<void> report(std::string channel, std::string name, std::string text) override {
    return _account ? _account->reportChat(std::move(channel), std::move(name), std::move(text)) : noAccount();
  }
  engine::Future<void> block(std::string name) override {
    return _account ? _account->blockCharacter(std::move(name)) : noAccount();
  }
  engine::Future<std::string> explainAdminRefusal() override {
    return _account ? _account->explainAdminRefusal() : engine::Future<std::string>::value(std::string());
  }
  engine::Future<void> ensureAdminRoleLoaded() override {
    return _account ? _account->ensureAdminRoleLoaded() : engine::Future<void>::value();
  }

 private:
  static engine::Future<void> noAccount() {
    return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error("no account client")));
  }
  AccountSession* _account;
  BuildContext* _context;
  std::shared_ptr<const bool> _alive;
};

// The top bar's doors: a panel button switches to its panel, or closes it
// when it is the one shown; Settings opens the sheet over the overlay,
// whose context outlives the bar (rebuilt with each change of its look).
class OverlayTopBarDoors final : public TopBarDoors {
 public:
  OverlayTopBarDoors(TopOverlayStateManager& panels, BuildContext& overlay) : _panels(panels), _overlay(overlay) {}
  void switchTo(GamePanel panel) override { _panels.switchTo(panel); }
  void openSettings() override { openSettingsSheet(_overlay); }

 private:
  TopOverlayStateManager& _panels;
  BuildContext& _overlay;
};

}  // namespace

V gamePanelView(BuildContext& c, TopOverlayStateManager& m, GamePanel panel) {
  if (const HudPanelView& view = hudPanelView(panel)) {
    V shown = view(c, [&m, panel] { m.close(panel); });
    // In the doll step a release anywhere on the character window closes it
    // (which ends the step); its own taps still run. The step is read at the
    // release, so a window opened before the step starts follows it too.
    if (panel == GamePanel::character)
      shown = onPointerUp(std::move(shown), [&m](const engine::PointerEvent&, Offset) {
        if (dollTutorialState().active() && m.isOpen(GamePanel::character)) m.close(GamePanel::character);
      });
    return keyed(std::string("panel-") + gamePanelName(panel), std::move(shown));
  }
  // The stash and the chest view come with the item panels.
  if (panel == GamePanel::stash)
    if (V p = inventory_ui::stashOverlayPanel([&m] { m.close(GamePanel::stash); })) return p;
  if (panel == GamePanel::inventoryTransfer)
    if (V p = inventory_ui::containerTransferOverlayPanel([&m] { m.close(GamePanel::inventoryTransfer); })) return p;
  if (panel == GamePanel::shop)
    if (V p = shopOverlayPanel(m)) return keyed("panel-shop", p);
  if (panel == GamePanel::salvage)
    if (V p = salvageOverlayPanel(m)) return keyed("panel-salvage", p);
  if (panel == GamePanel::occultist)
    if (V p = occultistOverlayPanel(m)) return keyed("panel-occultist", p);
  if (panel == GamePanel::playerTrade) return playerTradePanel();
  if (panel == GamePanel::exchange) return exchangePanel([&m] { m.close(GamePanel::exchange); });
  if (panel == GamePanel::social) return coopSocialCard([&m] { m.close(GamePanel::social); });
  if (panel == GamePanel::dialogue) return dialoguePanel([&m] { m.close(GamePanel::dialogue); });
  if (panel == GamePanel::questBoard) return questBoardPanel([&m] { m.close(GamePanel::questBoard); });
  if (panel == GamePanel::chronicle) return chroniclePanel([&m] { m.close(GamePanel::chronicle); });
  if (panel == GamePanel::nightReign) return nightReignPanel([&m] { m.close(GamePanel::nightReign); });
  if (panel == GamePanel::shipVoyage) return shipVoyagePanel([&m] { m.close(GamePanel::shipVoyage); });
  if (panel == GamePanel::arena)
    return keyed("panel-arena", arenaPanel([&m] { m.close(GamePanel::arena); }));
  std::string name = gamePanelName(panel);
  auto card = hudFramedBox(Color(0xF2161210), Color(0xFFD4A84B), 10, EdgeInsets::all(24), column({gameUiText(name, true, paneStyle(20, 700, Color(0xFFD4A84B))), sizedBox(0, 16),
                                   keyed("panel-close", filledButton(L10n::render("Close"), [&m, panel] { m.close(panel); }))},
                                  {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}),
                           420);
  return keyed("panel-" + name, absorbPointer(coloredBox(Color(0x66000000), center(card))));
}

std::unique_ptr<ViewStateBase> TopOverlay::createState() const { return std::make_unique<TopOverlayState>(); }

namespace {

// The settings sheet over the overlay's context, as Escape reaches it.
class SheetKeys final : public GameKeySettings {
 public:
  explicit SheetKeys(BuildContext& c) : _c(c) {}
  bool settingsOpen() const override { return settingsSheetOpen; }
  void openSettings() override { openSettingsSheet(_c); }
  void dismissSettings() override {
    if (auto* nav = Navigator::maybeOf(_c)) nav->pop();
  }

 private:
  BuildContext& _c;
};

}  // namespace

void TopOverlayState::initState() {
  if (_manager) throw std::logic_error("the panel manager is set once");
  _manager = std::make_unique<TopOverlayStateManager>(view().gameFocus);
  auto* manager = _manager.get();
  equipmentStateManager().inventoryPanel = manager;
  _hudSources = std::make_unique<MergedListenable>(
      std::vector<Listenable*>{&gameUiSettings().notifier(), &equipmentStateManager().hudCharacterPresence});
  _topBarSources = std::make_unique<MergedListenable>(
      std::vector<Listenable*>{&equipmentStateManager().vitalsNotifier, &friendSocialService()});
  hudControlPorts().bagSelection = &_selection;
  hudControlPorts().dialogContext = &context();
  hudControlPorts().dialogContextAlive = context().mountedFlag();
  _focus = &context().root().focus();
  _keyHandler = _focus->addGlobalHandler([this](const engine::KeyEvent& e) {
    // A dialog or sheet over the game takes Escape first (it closes), and
    // the chat or panel under it stays as it was.
    if (LogicalKey::of(e.keyval) == keys::escape)
      if (auto* nav = Navigator::maybeOf(context());
          nav && dynamic_cast<const ModalRoute*>(nav->routes().back().get())) {
        if (e.phase == engine::KeyPhase::Down) nav->maybePop();
        return true;
      }
    SheetKeys sheet(context());
    GameKeyContext k;
    k.manager = _manager.get();
    k.selection = &_selection;
    k.focus = _focus;
    k.settings = &sheet;
    return handleGameKey(k, e);
  });
  _chatInputListener = chatState().inputFocus.addListener([manager] { onChatInputFocusChanged(*manager); });
  if (!chatSafetyPorts().bound()) {
    AccountSession* account = nullptr;
    try {
      account = &worldEntryServicesFor(context(), nullptr).accountSession();
    } catch (const std::exception&) {  // a host without the shell's services, or no account client
    }
    _chatSafety = std::make_unique<AccountChatSafety>(account, context());
    chatSafetyPorts().account = _chatSafety.get();
  }
  _chatLogListener = chatState().logFocus.addListener([this] { onChatLogFocusChanged(*_manager, _focus); });
  _selectionListener = _selection.addListener([this] {
    if (_selection.showDetails == _dockedCardShown) return;
    setState([&] { _dockedCardShown = _selection.showDetails; });
    // For a driver of the real window: which card opened.
    if (_dockedCardShown && _selection.index) {
      auto& m = equipmentStateManager();
      const ItemPtr item = _selection.source == InventorySource::equipment
                               ? m.character().equipment().at(*_selection.index)
                               : m.getInventoryItem(*_selection.index);
      if (item) std::cerr << "[play] item card " << item->classId << "\n";
    }
  });
}

void TopOverlayState::didUpdateView(const TopOverlay& old) {
  if (old.gameFocus != view().gameFocus) _manager->gameFocus = view().gameFocus;
}

void TopOverlayState::dispose() {
  auto& eq = equipmentStateManager();
  // Another overlay may have put its own hook in place meanwhile.
  if (eq.inventoryPanel == _manager.get()) eq.inventoryPanel = nullptr;
  if (hudControlPorts().bagSelection == &_selection) hudControlPorts().bagSelection = nullptr;
  if (hudControlPorts().dialogContext == &context()) {
    hudControlPorts().dialogContext = nullptr;
    hudControlPorts().dialogContextAlive.reset();
  }
  if (_focus) _focus->removeGlobalHandler(_keyHandler);
  chatState().inputFocus.removeListener(_chatInputListener);
  chatState().logFocus.removeListener(_chatLogListener);
  _selection.removeListener(_selectionListener);
  if (_chatSafety && chatSafetyPorts().account == _chatSafety.get()) chatSafetyPorts() = {};
  _manager->dispose();
}

V TopOverlayState::build(BuildContext&) {
  auto* manager = _manager.get();
  return make<NotifierScope<TopOverlayStateManager>>(manager, listenableBuilder(manager, [this](BuildContext& c) -> V {
    std::vector<V> layers;
    auto shown = _manager->shownPanel();
    layers.push_back(positionedFill(buildHud(c, shown.has_value())));
    // An open panel takes the world's place only: the top bar and the side
    // panes stay drawn and usable around it.
    if (shown)
      layers.push_back(positionedFill(listenableBuilder(&gameTopBarHeight(), [this, panel = *shown](BuildContext& lc) -> V {
        return padding(gamePanelInsets(lc), gamePanelView(lc, *_manager, panel));
      })));
    if (_manager->isOpen(GamePanel::playerTrade))
      layers.push_back(positionedFill(gamePanelView(c, *_manager, GamePanel::playerTrade)));
    // A double click in a docked pane opens the item's card over the
    // screen, as it does in the I panel (which shows its own).
    if (_dockedCardShown && shown != GamePanel::inventory) {
      inventory_ui::Inventory::Options card;
      card.view = inventory_ui::InventoryView::card;
      card.selection = &_selection;
      layers.push_back(
          positionedFill(keyed("docked-item-card", make<inventory_ui::Inventory>(equipmentStateManager(), card))));
    }
    return stack(layers, {Alignment::topLeft(), StackFit::expand});
  }));
}

V TopOverlayState::buildHud(BuildContext&, bool underPanel) {
  return listenableBuilder(_hudSources.get(), [this, underPanel](BuildContext& c) -> V {
    if (!equipmentStateManager().hudCharacter()) return emptyBox();
    auto& settings = gameUiSettings();
    auto metrics = ScreenMetrics::of(c);
    double W = metrics.size.width;
    double s = double(settings.hudScalePercent) / 100;
    double t = double(settings.statusScalePercent) / 100;
    bool touch = settings.scheme == ControlScheme::mobile;
    const GameScreenLayout* layout = ValueScope<GameScreenLayout>::maybeOf(c);
    double L = layout && layout->leftPaneRect ? layout->worldWindow.left : 0;
    double R = layout ? layout->hudRightInset() : 0;
    std::optional<Rect> rightPane = layout ? layout->rightPaneRect : std::nullopt;
    bool fitsSpells = rightPane && rightPaneFitsSpells(rightPane->size());
    double lift = fitsSpells ? 0 : dockedChatLift(L, s, W);
    auto* m = _manager.get();

    // The bar stays usable over an open panel.
    auto a = std::make_shared<OverlayTopBarDoors>(*m, context());

    std::vector<V> layers;
    // Beneath every other layer, so the cells and panels above keep their
    // own drops: a bag item dragged out of a docked pane onto the world goes
    // to the ground.
    if (layout && (layout->leftPaneRect || layout->rightPaneRect))
      layers.push_back(positionedFill(keyed(
          "hud-ground-drop", make<inventory_ui::InventoryGroundDropTarget>(equipmentStateManager(), emptyBox()))));
    // The chips, the countdowns and the minimap belong to the world's view,
    // so an open panel, which takes the world's place, covers them too.
    std::vector<V> leftColumn, statusRow;
    // The warp points' trigger stands beside the minimap.
    const V warpButton = hasHudPanelView(GamePanel::warpPoints)
                             ? warpPointsButton(m->isOpen(GamePanel::warpPoints),
                                                [m] {
                                                  if (m->isOpen(GamePanel::warpPoints))
                                                    m->close(GamePanel::warpPoints);
                                                  else
                                                    m->open(GamePanel::warpPoints);
                                                })
                             : nullptr;
    if (!rightPane && !underPanel) {
      leftColumn.push_back(hudScaledBox(1.5 * t, ammoHud()));
      std::vector<V> trailing{nightReignHudChip(), sizedBox(6, 0)};
      // The fight and combat status hang under the warp points' trigger.
      const V warpColumn = column({warpButton ? warpButton : emptyBox(), warpStatusChips()},
                                  {MainAxisAlignment::start, CrossAxisAlignment::end, MainAxisSize::min});
      if (hudControlPorts().controls) {
        // The map's side column hangs under it: the players online, the
        // menu a long press on another player opens, then the warp points.
        MinimapControlOptions o;
        o.side = column({onlinePlayersButton(), playerActionMenu(), sizedBox(0, 3), warpColumn},
                        {MainAxisAlignment::start, CrossAxisAlignment::end, MainAxisSize::min});
        trailing.push_back(hudMinimapControl(controlsMinimapFocus, std::move(o)));
      } else {
        trailing.push_back(warpColumn);
        trailing.push_back(sizedBox(6, 0));
        trailing.push_back(onlinePlayersButton());
        trailing.push_back(sizedBox(6, 0));
        trailing.push_back(column({minimapBox(120, "hud-minimap"), sizedBox(0, 3), playerActionMenu()},
                                  {MainAxisAlignment::start, CrossAxisAlignment::end, MainAxisSize::min}));
      }
      statusRow.push_back(flexible(hudStatusRow(
          hudStatusRowChildren(),
          row(std::move(trailing), {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min}),
          1.5 * t)));
    }
    auto topBlock = column(
        {make<TopBarHeightReporter>(
             // The vitals notifier fires on every hit; the bar is built
             // again only when something besides the vitals changed (its
             // bars follow the vitals on their own). Its own boundary keeps
             // that redraw to the strip it covers.
             repaintBoundary(selectBuilder<GameTopBarLook>(
                                 _topBarSources.get(), gameTopBarLook,
                                 [a](BuildContext&, const GameTopBarLook&) -> V { return make<GameTopBar>(a); }),
                             gameTopBarPaintReach()),
             nullptr),
         sizedBox(0, 3),
         ignorePointer(column({arenaTimerHud(), dungeonTimerHud()},
                              {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min})),
         sizedBox(0, 3),
         padding(EdgeInsets::only(L + 10, 0, R + 10),
                 row({column(leftColumn, {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min}),
                      sizedBox(8, 0),
                      expanded(align(
                          Alignment::topRight(),
                          row(statusRow, {MainAxisAlignment::end, CrossAxisAlignment::start, MainAxisSize::min})))},
                     {MainAxisAlignment::start, CrossAxisAlignment::start}))},
        {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
    layers.push_back(positioned({0, 0, 0, NAN, NAN, NAN}, topBlock));

    HudControls* controls = hudControlPorts().controls;
    auto addPanes = [&] {
      if (layout && layout->leftPaneRect) layers.push_back(dockedBagPane(*layout->leftPaneRect));
      if (rightPane)
        layers.push_back(dockedPanel(*rightPane, rightDockPane(fitsSpells, warpButton), "docked-right-pane"));
    };
    // Under an open panel only the bar and the panes show; the rest sits
    // where the panel is.
    if (underPanel) {
      addPanes();
      return stack(layers, {Alignment::topLeft(), StackFit::expand});
    }
    if (touch) {
      if (V touchControls = controls ? controls->touchControls() : nullptr)
        layers.push_back(positionedFill(touchControls));
    } else if (!fitsSpells && controls) {
      auto [left, right] = hotbarInsetsOverWorld(layout);
      if (V bar = controls->actionBar(left, right))
        layers.push_back(positioned({0, NAN, 0, 8, NAN, NAN}, keyed("hud-action-bar", bar)));
    }
    // In both schemes: a touch player starts the bot here too.
    if (V toggles = controls ? controls->automationToggles() : nullptr)
      layers.push_back(
          positioned({L + 10, gameTopBarHeight().value() + 40, NAN, NAN, NAN, NAN}, keyed("hud-automation", toggles)));
    // The party list under the automation toggles; nothing without a party.
    layers.push_back(positioned({L + 10, gameTopBarHeight().value() + 84, NAN, NAN, NAN, NAN},
                                keyed("hud-party", partyHud())));
    addPanes();
    {
      HudInfoPopupPlacement place;
      place.touchScheme = touch;
      place.portrait = metrics.size.height > W;
      place.walkArrows = settings.useWalkArrows();
      place.bottomInset = metrics.padding.bottom;
      place.hudScale = s;
      place.walkControlOffset = settings.hudLayout.of(HudControl::walk, place.portrait).dy;
      const double bottom = fitsSpells ? metrics.padding.bottom + 12 : hudInfoPopupBottomOffset(place);
      layers.push_back(positioned({L + 6, NAN, NAN, bottom, 360, NAN}, hudInfoPopupCorner()));
    }
    double chatBottom = metrics.padding.bottom + 24 + lift + touchChatLift(touch, metrics.size, s);
    layers.push_back(positioned({L + 10, NAN, NAN, chatBottom, NAN, NAN}, chatPanel(c)));
    layers.push_back(positionedFill(experienceBar()));
    layers.push_back(positionedFill(onlinePlayersLayer()));
    // The warp points dropdown is the HUD's own, over the rest of it.
    if (m->isOpen(GamePanel::warpPoints) && hasHudPanelView(GamePanel::warpPoints))
      layers.push_back(positionedFill(gamePanelView(c, *m, GamePanel::warpPoints)));
    return stack(layers, {Alignment::topLeft(), StackFit::expand});
  });
}

}  // namespace vorthune
