#pragma once
// The in-game screen: the route that a character's way into a world pushes.
// `MainGameView` binds the screen to the simulation session (fatal
// disconnects, server notices, app resume) and wraps it in the one leave
// sequence; `GameView` makes the game objects once, resolves the screen
// layout on every size or setting change and stacks the world, the HUD and
// the overlays above it.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "components/ui/ingame/game_screen_layout.h"
#include "components/ui/shell_services.h"
#include "platform/runtime/future.h"
#include "platform/ui/element.h"
#include "platform/ui/navigator.h"

namespace vorthune {

struct SoloGameSession;

// How the screen's game is made: solo play over the in-process world unless
// a way into a world gives its own.
using GameSessionFactory = std::function<std::unique_ptr<SoloGameSession>()>;

struct GameScreenOptions {
  // The character's name for the boot overlay's headline.
  std::optional<std::string> characterName;
  GameSessionFactory makeSession;
  // The save step of the leave (the save session's persist); none saves nothing.
  std::function<engine::Future<void>()> persist;
};

class MainGameView : public engine::ui::StatefulView {
 public:
  explicit MainGameView(GameScreenOptions o) : options(std::move(o)) {}
  GameScreenOptions options;
  std::weak_ptr<engine::ui::Route> route;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

class GameView : public engine::ui::StatefulView {
 public:
  explicit GameView(GameSessionFactory f) : makeSession(std::move(f)) {}
  GameSessionFactory makeSession;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

// Opens the in-game screen over `context` (the character select page calls
// this once a character is chosen); completes with the route's result:
// "sim_disconnected" after a fatal disconnect, else empty.
engine::Future<std::any> openGameScreen(engine::ui::BuildContext& context, GameScreenOptions options = {});

// The screen as a page for a navigator that pushes it itself.
engine::ui::V gameScreenPage(GameScreenOptions options = {});
// The settings sheet's ways out, its PvP switch and its dialogs, answered by
// the screen in play (looked up on each call: the screen may have gone).
class GameScreenShell : public ShellGame {
 public:
  std::optional<CharacterLogoutState> localCharacter() override;
  std::function<engine::Future<void>()> walletRefresher() override;
  engine::Future<void> leaveGame(engine::ui::BuildContext& c) override;
  void setPvpEnabled(bool enabled) override;
  engine::Future<void> openLootFilterDialog(engine::ui::BuildContext& over) override;
  engine::Future<void> openAutoHuntSettingsDialog(engine::ui::BuildContext& over) override;
  void startHudLayoutEditing() override;
  engine::Future<std::optional<std::string>> handOverToWorld() override;
};

// The world under the HUD: background, letterbox panels and the engine
// view placed at the layout's stage rectangle.
engine::ui::V gameWorldStage(const GameScreenLayout& layout, engine::ui::V engineView);

// The non-fatal server messages that reach the banner, and for how long.
std::optional<engine::Duration> bannerDurationForServerMessage(const std::string& message);

}  // namespace vorthune
