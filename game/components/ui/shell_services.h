#pragma once
// What the app shell reaches in other parts of the game: the account session,
// the simulation session, the running world (its local character, banner and
// leave scope), the world entry pages, the automation dialogs and the music.
// The ports live in one `ShellServices` record that `main` fills and the app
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

struct GamePorts {
  // The local character's log-out block; none before a world exists.
  std::function<std::optional<CharacterLogoutState>()> localCharacter = [] { return std::nullopt; };
  // The running world's wallet refresh, when a world with a simulation
  // bridge runs; throwing counts as none.
  std::function<std::function<engine::Future<void>()>()> walletRefresher = [] { return nullptr; };
  // The game screen's leave sequence (save, disconnect, leave the screen).
  std::function<engine::Future<void>(engine::ui::BuildContext&)> leaveGame;
  // The player's PvP switch, announced as the in-game screen does.
  std::function<void(bool)> playerSetPvpEnabled;
  // Dialogs of the automation settings and the touch layout editor.
  std::function<engine::Future<void>(engine::ui::BuildContext&)> openLootFilterDialog;
  std::function<engine::Future<void>(engine::ui::BuildContext&)> openAutoHuntSettingsDialog;
  std::function<void()> startHudLayoutEditing;
  // Hands the character to the world's bot; none on success, else why not.
  std::function<engine::Future<std::optional<std::string>>()> handOverToWorld;
};

// ---------------------------------------------------------------- world entry pages

// A plain page standing in for a screen that is not there yet.
engine::ui::V placeholderPage(std::string title, std::string key);

struct WorldEntryPages {
  // The character selection for play on this device.
  std::function<engine::ui::V()> characterSelectSolo = [] {
    return placeholderPage("Solo & Co-op play", "character-select-placeholder");
  };
  std::function<engine::ui::V()> clusterSelection = [] {
    return placeholderPage("Multiplayer", "cluster-selection-placeholder");
  };
  // The sign-in page; with `popOnSuccess` a successful sign-in closes its
  // route with true, else it replaces itself with the cluster selection.
  std::function<engine::ui::V(std::shared_ptr<ShellAccountSession>, bool popOnSuccess)> multiplayerAuth =
      [](std::shared_ptr<ShellAccountSession>, bool) {
        return placeholderPage("Sign In", "multiplayer-auth-placeholder");
      };
};

// ---------------------------------------------------------------- the shell's services

struct WorldEntryServices;

struct ShellServices {
  GamePorts game;
  WorldEntryPages entryPages;
  // The saves, boot progress and game view of the world entry pages (none
  // in hosts that give each page its own).
  WorldEntryServices* worldEntry = nullptr;
  // The language controls of the welcome page's corner and of the settings
  // sheet, once they are in (empty: the corner shows the sound button alone,
  // the sheet a plain row).
  std::function<engine::ui::V()> languageButton;
  std::function<engine::ui::V()> languagePicker;

  // Calls a port, or says which one is missing: a page built without a port
  // it needs fails loudly instead of calling nothing.
  template <class Port, class... Args>
  static decltype(auto) call(const Port& port, const char* name, Args&&... args) {
    if (!port) throw std::logic_error(std::string("The shell's port ") + name + " is not set.");
    return port(std::forward<Args>(args)...);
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
