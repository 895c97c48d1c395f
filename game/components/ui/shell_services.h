#pragma once
// What the app shell reaches in other parts of the game: the account session,
// the simulation session, the running world (its local character, banner and
// leave scope), the world entry pages, the automation dialogs and the music.
// The collaborators live in one `ShellServices` record that `main` fills and the app
// owns; pages reach it through the scope the app puts above its page stack.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "net/client/sim_session.h"
#include "platform/embed/app_root.h"
#include "platform/runtime/future.h"
#include "platform/ui/element.h"
#include "platform/ui/navigator.h"
#include "utils/change_notifier.h"

namespace vorthune {

// ---------------------------------------------------------------- account session

// Thrown by the account session; the message is shown as is.
struct AccountError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What the shell's pages ask of the account session. Named apart from the
// account client's `AccountSession` (net/account), which will serve it.
class ShellAccountSession {
 public:
  virtual ~ShellAccountSession() = default;
  // Completes once the stored login has been restored or found absent.
  virtual engine::Future<void> ready() = 0;
  // Signs out; with `leaveGame` the account-bound client state is cleared too.
  virtual engine::Future<void> logout(bool leaveGame = true) = 0;
  // The scheduled deletion time (UTC, milliseconds since the epoch).
  virtual engine::Future<int64_t> deleteAccount(std::string password) = 0;

  std::optional<std::string> token, accountId, userName;
  bool signedIn() const { return token.has_value() && accountId.has_value(); }
  // Notifies on every change of the sign-in state.
  ChangeNotifier& signInChanges() { return _signInChanges; }

 private:
  ChangeNotifier _signInChanges;
};

// The session until the account service client exists: nothing stored, so
// it is ready at once and signed out.
class LocalAccountSession : public ShellAccountSession {
 public:
  engine::Future<void> ready() override { return engine::Future<void>::value(); }
  engine::Future<void> logout(bool leaveGame = true) override;
  engine::Future<int64_t> deleteAccount(std::string password) override;
};

// The process-wide session, created on first use.
std::shared_ptr<ShellAccountSession> accountSession();
void setAccountSession(std::shared_ptr<ShellAccountSession> session);

// The server character being played (`serverPlaySession`, `playingOnline`)
// is the simulation session's (net/client/sim_session.h).

// ---------------------------------------------------------------- simulation session

// The session itself (net/client/sim_session.h): `simSession()` is the
// process-wide one the screens read.

// ---------------------------------------------------------------- the running world

// The local character's log-out block, as the combat rules keep it.
struct CharacterLogoutState {
  bool blockedByMonsterThreat = false;
  bool monsterTargetingNow = false;
  double blockSecondsLeft = 0;
  double fightStatusRemainingSeconds = 0;
};

// The centre banner of the game screen (also a system chat line).
class GameBannerState {
 public:
  static constexpr engine::Duration kDefaultDuration = engine::milliseconds(3000);
  void show(const std::string& message, engine::Duration duration = kDefaultDuration);
  const std::optional<std::string>& message() const { return _message; }
  engine::Duration lastDuration() const { return _duration; }
  ChangeNotifier& changes() { return _changes; }

 private:
  std::optional<std::string> _message;
  engine::Duration _duration{0};
  uint64_t _generation = 0;
  engine::Timer _timer;
  ChangeNotifier _changes;
};
GameBannerState& gameBannerState();

// What the shell's pages ask of the game screen. The in-game screen answers
// (`GameScreenShell`, ingame/main_game_view.h); before a hero is in play each
// answer is that of a world not there yet.
class ShellGame {
 public:
  virtual ~ShellGame() = default;
  // The local character's log-out block; none before a world exists.
  virtual std::optional<CharacterLogoutState> localCharacter() = 0;
  // The running world's wallet refresh, when a world with a simulation
  // bridge runs; none (or throwing) when there is none.
  virtual std::function<engine::Future<void>()> walletRefresher() = 0;
  // The game screen's leave sequence (save, disconnect, leave the screen).
  virtual engine::Future<void> leaveGame(engine::ui::BuildContext& c) = 0;
  // The player's PvP switch, announced as the in-game screen does.
  virtual void setPvpEnabled(bool enabled) = 0;
  // Dialogs of the automation settings and the touch layout editor.
  virtual engine::Future<void> openLootFilterDialog(engine::ui::BuildContext& over) = 0;
  virtual engine::Future<void> openAutoHuntSettingsDialog(engine::ui::BuildContext& over) = 0;
  virtual void startHudLayoutEditing() = 0;
  // Hands the character to the world's bot; none on success, else why not.
  virtual engine::Future<std::optional<std::string>> handOverToWorld() = 0;
};

// ---------------------------------------------------------------- pages of other rooms

// The world entry pages and the language controls the shell's pages show;
// the program's start answers with the real ones (game_composition.cpp).
class ShellPages {
 public:
  virtual ~ShellPages() = default;
  // The character selection for play on this device.
  virtual engine::ui::V characterSelectSolo() = 0;
  virtual engine::ui::V clusterSelection() = 0;
  // The sign-in page; with `popOnSuccess` a successful sign-in closes its
  // route with true, else it replaces itself with the cluster selection.
  virtual engine::ui::V multiplayerAuth(std::shared_ptr<ShellAccountSession> session, bool popOnSuccess) = 0;
  // The language controls of the welcome page's corner and of the settings
  // sheet (none: the corner shows the sound button alone, the sheet a plain
  // row).
  virtual engine::ui::V languageButton() = 0;
  virtual engine::ui::V languagePicker() = 0;
};

// ---------------------------------------------------------------- the shell's services

struct WorldEntryServices;

struct ShellServices {
  // None in a host that shows no game screen.
  std::shared_ptr<ShellGame> game;
  std::shared_ptr<ShellPages> pages;
  // The saves, boot progress and game view of the world entry pages (none
  // in hosts that give each page its own).
  WorldEntryServices* worldEntry = nullptr;

  // The pages, or a clear error: a page built in a host without them fails
  // loudly instead of showing nothing.
  ShellPages& requirePages() const {
    if (!pages) throw std::logic_error("The shell's pages are not set.");
    return *pages;
  }
};

// Puts the app's services in reach of every page below it. The scope keeps
// the record alive, so a flow that outlives its page may hold it.
class ShellServicesScope : public engine::ui::InheritedView {
 public:
  ShellServicesScope(std::shared_ptr<ShellServices> s, engine::ui::V c) : services(std::move(s)) {
    child = std::move(c);
  }
  std::shared_ptr<ShellServices> services;
  bool updateShouldNotify(const engine::ui::InheritedView& old) const override {
    return static_cast<const ShellServicesScope&>(old).services != services;
  }
  // The services above `c`; a page mounted outside the app (no scope above
  // it) gets a clear error naming what is missing.
  static std::shared_ptr<ShellServices> of(engine::ui::BuildContext& c);
};
inline ShellServices& shellServices(engine::ui::BuildContext& c) { return *ShellServicesScope::of(c); }

// ---------------------------------------------------------------- music

struct GameMusic {
  // Runs once; the audio engine installs its boot here.
  static std::function<engine::Future<void>()>& bootHook();
  static std::function<void(const engine::PointerEvent&)>& pointerHook();
  static engine::Future<void> boot();
  static void onPointerDown(const engine::PointerEvent& e);
};

// The page observer of the audio subsystem.
engine::ui::RouteObserver& sfxRouteObserver();

}  // namespace vorthune
