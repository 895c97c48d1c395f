/*
 * Holds the process-wide state behind the shell's services: the account session, the banner, the
 * music hooks and the route observer. Each lives in a function-local static, so it is created at
 * first use and does not depend on the initialisation order of other files. Changes reach the
 * screens through change notifiers, fired after the new state is in place.
 */
#include "components/ui/shell_services.h"

#include <chrono>

#include "audio/audio_boot.h"
#include "components/ui/ingame/ingame_states.h"
#include "l10n/l10n.h"
#include "platform/store/preferences.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/text.h"

namespace vorthune {

using namespace engine::ui;

engine::Future<void> LocalAccountSession::logout(bool /*leaveGame*/) {
  auto r = ready();
  co_await r;
  // Read before the fields are cleared, as signedIn() looks at them; a logout while signed out
  // therefore notifies nobody.
  bool was = signedIn();
  token.reset();
  accountId.reset();
  userName.reset();
  if (was) signInChanges().notifyListeners();
}

engine::Future<int64_t> LocalAccountSession::deleteAccount(std::string /*password*/) {
  auto r = ready();
  co_await r;
  if (!signedIn()) throw AccountError("Account login required.");
  // No account service is reachable from this build.
  throw AccountError("Could not delete the account.");
}

namespace {
std::shared_ptr<ShellAccountSession>& accountSlot() {
  static std::shared_ptr<ShellAccountSession> s;
  return s;
}
}  // namespace

std::shared_ptr<ShellAccountSession> accountSession() {
  // An empty slot is filled again, so after setAccountSession(nullptr) the next call makes a new
  // local session.
  if (!accountSlot()) accountSlot() = std::make_shared<LocalAccountSession>();
  return accountSlot();
}
void setAccountSession(std::shared_ptr<ShellAccountSession> session) { accountSlot() = std::move(session); }

void GameBannerState::show(const std::string& message, engine::Duration duration) {
  _message = message;
  _duration = duration;
  // Every banner can be read again in the chat log, untranslated.
  chatState().addSystem(message);
  // Show A takes generation 1 and show B generation 2; a late callback of A still holds 1, differs
  // from 2 and leaves B's message alone.
  uint64_t generation = ++_generation;
  _timer.cancel();
  // An older banner's timer never clears a newer banner.
  _timer = engine::Executor::current().addTimer(duration, [this, generation] {
    if (generation != _generation) return;
    _message.reset();
    _changes.notifyListeners();
  });
  _changes.notifyListeners();
}

GameBannerState& gameBannerState() {
  static GameBannerState s;
  return s;
}

std::shared_ptr<ShellServices> ShellServicesScope::of(BuildContext& c) {
  const auto* scope = c.findInherited<ShellServicesScope>();
  // A scope holding a null record is treated like a missing scope, so callers get a usable pointer
  // or an exception.
  if (!scope || !scope->services)
    throw std::logic_error("The shell's services are not in scope: mount the page below the app.");
  return scope->services;
}

std::function<engine::Future<void>()>& GameMusic::bootHook() {
  static std::function<engine::Future<void>()> hook;
  return hook;
}
std::function<void(const engine::PointerEvent&)>& GameMusic::pointerHook() {
  static std::function<void(const engine::PointerEvent&)> hook;
  return hook;
}
engine::Future<void> GameMusic::boot() {
  static std::optional<engine::Future<void>> once;
  // The first call decides for good: without a hook a completed future is stored, and a hook set
  // later would not run. GameAudio::install() must therefore come before the first boot().
  if (!once) once = bootHook() ? bootHook()() : engine::Future<void>::value();
  return *once;
}
void GameMusic::onPointerDown(const engine::PointerEvent& e) {
  if (pointerHook()) pointerHook()(e);
}

// The audio's boot and pointer hook, handed to the shell by its composition.
void GameAudio::install() {
  GameMusic::bootHook() = [] { return GameAudio::boot(); };
  GameMusic::pointerHook() = [](const engine::PointerEvent&) { GameAudio::unlock(); };
}

RouteObserver& sfxRouteObserver() {
  static RouteObserver observer;
  return observer;
}

}  // namespace vorthune
