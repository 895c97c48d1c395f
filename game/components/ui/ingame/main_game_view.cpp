#include "components/ui/ingame/main_game_view.h"

#include "components/ui/game_composition.h"

#include <cstdio>
#include <exception>

#include "components/game/items/equipment_state_manager.h"
#include "components/game/player/character.h"
#include "components/game/world/my_game.h"
#include "components/game/world/offscreen_threats.h"
#include "components/game/world/my_world.h"
#include "components/game/world/solo_play_page.h"
#include "components/game/world/solo_world.h"
#include "components/ui/controls/controls_views.h"
#include "components/ui/game_ui_settings.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/ui/game_boot_state.h"
#include "components/ui/ingame/game_controls_mount.h"
#include "components/ui/hud_widget_rules.h"
#include "components/ui/hud_widgets.h"
#include "components/ui/ingame/ingame_overlays.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/coop_social_card.h"
#include "components/ui/leave_game_scope.h"
#include "components/ui/night_reign/night_reign_client.h"
#include "components/ui/ingame/top_overlay.h"
#include "components/ui/travel/travel_overlay.h"
#include "platform/runtime/window_close.h"
#include "components/ui/shell_services.h"
#include "platform/engine2d/game_view.h"
#include "platform/ui/layout.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/painting.h"
#include "platform/ui/ui_root.h"
#include "sim/combat/combat_timers.h"

namespace vorthune {

using namespace engine::ui;

namespace {

constexpr Color kFrameColour{0xFF0B0908};   // behind the server-play window
constexpr Color kLetterboxDark{0xFF050404};  // behind letterboxed solo play

V letterboxPanel() {
  BoxDecoration d;
  d.color = Color(0xFF120E0B);
  d.gradient = Gradient::linear(Alignment::topLeft(), Alignment::bottomRight(),
                                {Color(0xFF1A1410), Color(0xFF0C0A08)});
  BoxDecoration frame;
  frame.border = {Color(0xFFD4A84B), 2};
  return ignorePointer(decoratedBox(d, padding(EdgeInsets::all(5), decoratedBox(frame))));
}

// The opaque bars around the visible window; follows the threat zoom.
ChangeNotifier& threatZoomChanges() {
  static auto* n = [] {
    auto* out = new ChangeNotifier();
    threatZoomFactor().addListener([out] { out->notifyListeners(); });
    return out;
  }();
  return *n;
}

V windowPadding(const GameScreenLayout& layout) {
  return listenableBuilder(&threatZoomChanges(), [layout](BuildContext&) -> V {
    bool online = playingOnline();
    double zoom = gameScreenZoom(double(gameUiSettings().viewZoomPercent), online);
    Rect window = resolveThreatZoomedWorldWindow(layout, online, threatZoomFactor().value(), zoom);
    std::vector<V> bars;
    for (const Rect& r : worldWindowPaddingRects(layout.stageRect.size(), window))
      bars.push_back(positioned(PositionedSpec::rect(r), coloredBox(kFrameColour)));
    if (bars.empty()) return emptyBox();
    return ignorePointer(stack(bars, {Alignment::topLeft(), StackFit::expand}));
  });
}

}  // namespace

V gameWorldStage(const GameScreenLayout& layout, V engineView) {
  std::vector<V> layers{positionedFill(coloredBox(layout.onlineWindow ? kFrameColour : kLetterboxDark))};
  if (!layout.onlineWindow)
    for (const Rect& r : letterboxPanelRects(layout.screenSize, layout.stageRect))
      layers.push_back(positioned(PositionedSpec::rect(r), letterboxPanel()));
  // Keyed: the letterbox panels before it come and go with the side panes,
  // and a world view that lost its place would be built anew, unloading
  // the world it shows.
  layers.push_back(
      keyed("game-world-window",
            positioned(PositionedSpec::rect(layout.stageRect),
                       clipRect(stack({positionedFill(std::move(engineView)), positionedFill(windowPadding(layout))},
                                      {Alignment::topLeft(), StackFit::expand})))));
  return keyed("game-world-stage", stack(layers, {Alignment::topLeft(), StackFit::expand}));
}

std::optional<engine::Duration> bannerDurationForServerMessage(const std::string& m) {
  if (m == "Cannot log out while fight status is active." || CombatStatusAuthority::isLogoutRejectedMessage(m))
    return engine::milliseconds(5000);
  if (m == "You will be kicked for inactivity in 1 minute unless you move.") return engine::milliseconds(10000);
  return std::nullopt;
}

// ---------------------------------------------------------------- GameView

namespace {

// The wheel over the world zooms it a step at a time, inside the limits of
// the settings' zoom control (the online floor included); wheel up comes closer.
V zoomByWheel(V world) {
  PointerCallbacks cb;
  cb.onScroll = [](const engine::PointerEvent& e, engine::gfx::Offset) {
    if (e.scrollDy == 0) return false;
    gameUiSettings().adjustViewZoom(e.scrollDy < 0 ? 1 : -1, playingOnline());
    return true;
  };
  return pointerListener(std::move(world), std::move(cb));
}

class GameViewState;

// The game screen whose world has its hero and controls now: the settings
// sheet's game ports act on it. A newer screen takes over; each lets go as
// it goes.
GameViewState*& runningGameScreen() {
  static GameViewState* running = nullptr;
  return running;
}

class GameViewState : public ViewState<GameView> {
 public:
  GameControlsMount* controls() const { return _controls.get(); }
  SoloWorld* solo() const { return _session ? _session->solo.get() : nullptr; }

  void initState() override {
    _session = view().makeSession ? view().makeSession() : std::make_unique<SoloGameSession>(gameUiSettings());
    _gameFocus.skipTraversal = true;
    auto& boot = gameBootState();
    if (_session && _session->solo) {
      // The world's load step moves the boot screen through its stages.
      _session->solo->setBootProgress(&boot);
    } else {
      if (!boot.active()) boot.begin(std::nullopt);
      boot.enter(GameBootStage::catalogs, std::nullopt, 4);
    }
    _settingsSub = Subscription(&gameUiSettings().notifier(), [this] { setState(); });
    _barSub = Subscription(&gameTopBarHeight(), [this] { setState(); });
    // Waits for the world's hero, then mounts the controls and the HUD on it.
    _poll = engine::Executor::current().addPeriodicTimer(engine::milliseconds(200), [this] { pollWorld(); });
    // The HUD comes with the end of the boot screen, in the same frame.
    _bootSub = Subscription(&boot, [this] {
      if (!gameBootState().active()) pollWorld();
    });
  }

  void dispose() override {
    _bootSub.cancel();
    _poll.cancel();
    if (runningGameScreen() == this) runningGameScreen() = nullptr;
    // The controls point into the world: they go first.
    _controls.reset();
    equipmentStateManager().setHudCharacter(std::nullopt);
    // Every way out, also a failed one, ends the boot overlay.
    gameBootState().end();
    _session.reset();
  }

  V build(BuildContext&) override {
    return layoutBuilder([this](BuildContext& lc, const Constraints& k) -> V {
      Size size = k.biggest();
      double safe = ScreenMetrics::of(lc).padding.bottom;
      auto& settings = gameUiSettings();
      GameScreenSettings s;
      s.online = playingOnline();
      s.mobile = settings.scheme == ControlScheme::mobile;
      s.sidePanes = settings.sidePanes;
      s.viewZoomPercent = double(settings.viewZoomPercent);
      s.hudScalePercent = double(settings.hudScalePercent);
      s.topBarHeight = gameTopBarHeight().value();
      GameScreenLayout layout = resolveGameScreenLayout(size, safe, s);
      if (_session && _session->game) _session->game->setWorldZoomScale(layout.worldScale);
      V engineView;
      if (_session && _session->game) {
        auto view = make<engine::e2d::GameView>(_session->game, true);
        view->focusNode = &_gameFocus;
        engineView = view;
      } else {
        // No world to show (a factory that gave none): the stage stays dark.
        engineView = make<Focus>(coloredBox(Color(0xFF0E1410)), &_gameFocus);
      }
      const Rect& w = layout.worldWindow;
      double indicatorTop = std::max(w.top, gameTopBarHeight().value()) + 6;
      std::vector<V> layers{
          positionedFill(gameWorldStage(layout, keyed(kSoloGameViewKey, zoomByWheel(engineView)))),
          positionedFill(make<TopOverlay>(&_gameFocus)),
          positioned({w.left + 8, indicatorTop, NAN, NAN, NAN, NAN}, expPerHourIndicator()),
          positioned({w.left + 8, indicatorTop + 22, NAN, NAN, NAN, NAN},
                     autosaveFailureNotice(_session && _session->solo ? &_session->solo->saveFailure() : nullptr)),
          positionedFill(travelOverlay()),
          positionedFill(nightReignCountdownOverlay()),
          positionedFill(gameBannerOverlay()),
          positionedFill(gameBootOverlay())};
      // The full-screen cards under the travel veil, and the connection-lost screen on top.
      auto more = gameScreenOverlayLayers(layout);
      layers.insert(layers.end() - 4, more.belowBanner.begin(), more.belowBanner.end());
      layers.insert(layers.end(), more.top.begin(), more.top.end());
      return make<ValueScope<GameScreenLayout>>(layout, stack(layers, {Alignment::topLeft(), StackFit::expand}));
    });
  }

 private:
  void pollWorld() {
    if (!_session || !_session->solo) return;
    // A world that failed to load never binds a hero: the boot overlay
    // must not stay up over it.
    if (!_loadFailureSeen && _session->world) {
      if (auto e = _session->world->loadError()) {
        _loadFailureSeen = true;
        std::string what = "unknown error";
        try {
          std::rethrow_exception(e);
        } catch (const std::exception& x) {
          what = x.what();
        } catch (...) {
        }
        std::fprintf(stderr, "game: the world did not load: %s\n", what.c_str());
        gameBootState().end();
        return;
      }
    }
    auto* hero = _session->solo->bootstrapped() ? _session->solo->hero() : nullptr;
    if (!hero) return;
    if (_controls) return;
    _controls = composeWorldControls(*_session);
    runningGameScreen() = this;
    gameBootState().end();
  }

  std::unique_ptr<SoloGameSession> _session;
  std::unique_ptr<GameControlsMount> _controls;
  FocusNode _gameFocus{"game-focus"};
  Subscription _settingsSub, _barSub, _bootSub;
  engine::Timer _poll;
  bool _loadFailureSeen = false;
};

}  // namespace

std::unique_ptr<ViewStateBase> GameView::createState() const { return std::make_unique<GameViewState>(); }

// ---------------------------------------------------------------- MainGameView

namespace {

class MainGameViewState : public ViewState<MainGameView>, public LeavingGame, private SimSessionListener {
 public:
  void initState() override {
    _serverPlay = playingOnline();
    // Pushed as a plain page, the screen's route is the one on top now.
    _route = view().route;
    if (_route.expired())
      if (auto* nav = Navigator::maybeOf(context()); nav && !nav->routes().empty()) _route = nav->routes().back();
    auto& session = simSession();
    _sessionSub = Subscription(&session.changes(), [this] { onSimSession(); });
    // The world's non-fatal errors show on this screen while it is up.
    session.listen(*this);
    auto flag = mountedFlag();
    // A window closed during play saves first (bounded by the close hooks).
    auto persist = view().options.persist;
    _closeHook = engine::WindowCloseHooks::add([persist]() -> engine::Future<void> {
      return persist ? persist() : engine::Future<void>::value();
    });
    engine::Executor::current().addPostFrameCallback([this, flag](engine::Duration) {
      if (flag && *flag) onSimSession();
    });
  }

  void dispose() override {
    _sessionSub.cancel();
    engine::WindowCloseHooks::remove(_closeHook);
    simSession().unlisten(*this);
  }

  V build(BuildContext&) override {
    auto scope = make<LeaveGameScope>(make<GameView>(view().options.makeSession), *this, view().options.persist);
    scope->route = _route;
    scope->key = _leaveKey;
    return make<ValueScope<CoopPlayerName>>(CoopPlayerName{view().options.characterName.value_or("")},
                                            coloredBox(Color(0xFF000000), scope));
  }

  LeaveGameScopeState* leaveScope() const { return _leaveKey.currentState(); }

 private:
  void worldError(const std::string& text) override { onNonFatal(text); }

  void onNonFatal(const std::string& message) {
    if (auto d = bannerDurationForServerMessage(message)) gameBannerState().show(message, *d);
  }

  void onSimSession() {
    if (!_serverPlay || !mounted()) return;
    if (!simSession().fatal) return;
    if (auto* scope = leaveScope()) scope->leave(std::string("sim_disconnected"));
  }

  void stopAutomation() override {
    if (GameViewState* game = runningGameScreen(); game && game->controls()) game->controls()->stopAutoHunt();
  }

  engine::Future<void> disconnect() override {
    // The disconnect's own notifications no longer reach the fatal check.
    _sessionSub.cancel();
    return simSession().disconnect();
  }

  bool _serverPlay = false;
  int _closeHook = 0;
  std::weak_ptr<Route> _route;
  Subscription _sessionSub;
  GlobalKey<LeaveGameScopeState> _leaveKey{"leave-game-scope"};
};

}  // namespace

std::unique_ptr<ViewStateBase> MainGameView::createState() const { return std::make_unique<MainGameViewState>(); }

V gameScreenPage(GameScreenOptions options) { return make<MainGameView>(std::move(options)); }

engine::Future<void> GameScreenShell::leaveGame(BuildContext& c) {
  auto leaving = LeaveGameScope::leave(c);
  return leaving ? *leaving : engine::Future<void>::value();
}

void GameScreenShell::setPvpEnabled(bool enabled) { playerSetPvpEnabled(gameUiSettings(), enabled); }

// The rest reach the running game's world and controls; before a hero is in
// play each answers as a world not there yet.
std::optional<CharacterLogoutState> GameScreenShell::localCharacter() {
  GameViewState* game = runningGameScreen();
  return game ? game->controls()->logoutState() : std::nullopt;
}

std::function<engine::Future<void>()> GameScreenShell::walletRefresher() {
  GameViewState* game = runningGameScreen();
  if (!game || !game->solo() || !game->solo()->bridge()) return nullptr;
  // Looked up again when called: the world may have gone by then.
  return [] {
    GameViewState* now = runningGameScreen();
    if (GameWorldSimBridge* bridge = now && now->solo() ? now->solo()->bridge() : nullptr)
      bridge->refreshAccountVyreWallet();
    return engine::Future<void>::value();
  };
}

// The filter is the player's setting: it opens over the sheet with or without
// a world.
engine::Future<void> GameScreenShell::openLootFilterDialog(BuildContext& over) {
  presentLootFilterDialog(&over);
  return engine::Future<void>::value();
}

// The bot's settings belong to the character in play.
engine::Future<void> GameScreenShell::openAutoHuntSettingsDialog(BuildContext& over) {
  GameViewState* game = runningGameScreen();
  return game ? game->controls()->openAutoHuntSettings(over) : engine::Future<void>::value();
}

// The row shows on the touch scheme only, the desktop's too: its touch HUD
// listens to the same flag.
void GameScreenShell::startHudLayoutEditing() { hudLayoutEditing().setValue(true); }

engine::Future<std::optional<std::string>> GameScreenShell::handOverToWorld() {
  GameViewState* game = runningGameScreen();
  if (!game) return engine::Future<std::optional<std::string>>::value(std::string("The game is not ready yet."));
  return game->controls()->handOverToWorld();
}

engine::Future<std::any> openGameScreen(BuildContext& context, GameScreenOptions options) {
  gameBootState().begin(options.characterName);
  auto holder = std::make_shared<std::weak_ptr<Route>>();
  auto route = std::make_shared<PageRoute>(
      [options, holder](BuildContext&) -> V {
        auto v = make<MainGameView>(options);
        v->route = *holder;
        return v;
      },
      "game");
  *holder = route;
  return Navigator::of(context).push(route);
}

}  // namespace vorthune
