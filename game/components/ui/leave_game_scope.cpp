/*
 * Runs the leave as one coroutine: stop the automation, save, disconnect, open the back guard,
 * wait for a frame, then pop the route. The static leave looks up the nearest state and hands over
 * to it. _leaving admits one run at a time, and the shared _canPop flag is what the route's
 * willPop reads. A failure clears _leaving while the scope is still mounted, so that another
 * attempt can start.
 */
#include "components/ui/leave_game_scope.h"

#include <iostream>

#include "components/ui/shell_services.h"
#include "core/error_text.h"
#include "platform/runtime/executor.h"
#include "platform/ui/ui_root.h"

namespace vorthune {

using namespace engine::ui;

std::function<void(const std::string&)>& leaveDiagSink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

void leaveDiag(const std::string& line) {
  if (leaveDiagSink()) return leaveDiagSink()(line);
  // A player's Release game keeps its console quiet; builds with the test
  // seams show how a leave went.
#ifdef VORTHUNE_TEST_SEAMS
  std::cerr << line << "\n";
#endif
}

namespace {

const char* leaveBool(bool b) { return b ? "true" : "false"; }

// Completes after the next frame. The frame is requested here because an idle screen may have none
// coming, and the caller would keep waiting.
engine::Future<void> afterNextFrame() {
  engine::Completer<void> done;
  engine::Executor::current().addPostFrameCallback([done](engine::Duration) { done.complete(); });
  if (auto* root = UiRoot::current()) root->requestFrame();
  return done.future();
}

}  // namespace

std::unique_ptr<ViewStateBase> LeaveGameScope::createState() const { return std::make_unique<LeaveGameScopeState>(); }

std::optional<engine::Future<void>> LeaveGameScope::leave(BuildContext& context, std::any result) {
  // An element that left the tree has no ancestors worth asking.
  auto* state = context.mounted() ? context.findAncestorState<LeaveGameScopeState>() : nullptr;
  leaveDiag(std::string("[VYRE-DIAG] LeaveGameScope.leave ctxMounted=") + leaveBool(context.mounted()) +
            " stateFound=" + leaveBool(state != nullptr) +
            " leaving=" + (state ? leaveBool(state->leaving()) : "null"));
  if (!state) return std::nullopt;
  return state->leave(std::move(result));
}

std::function<engine::Future<void>()> LeaveGameScope::persistOf(BuildContext& context) {
  auto* state = context.mounted() ? context.findAncestorState<LeaveGameScopeState>() : nullptr;
  return state ? state->view().persist : nullptr;
}

void LeaveGameScopeState::initState() { guardRoute(); }

void LeaveGameScopeState::didUpdateView(const LeaveGameScope&) { guardRoute(); }

// Runs at the start and on each view update, since the new view may carry another route. The
// closure holds the flag weakly, so it does not keep the flag alive, and it refuses back once the
// flag is gone.
void LeaveGameScopeState::guardRoute() {
  if (auto route = view().route.lock()) {
    std::weak_ptr<bool> flag = _canPop;
    route->willPop = [flag] {
      auto f = flag.lock();
      return f && *f;
    };
  }
}

// Also covers a scope that goes away without a leave. After a leave this is a second call, so
// stopAutomation has to bear being repeated.
void LeaveGameScopeState::dispose() { view().game->stopAutomation(); }

V LeaveGameScopeState::build(BuildContext&) { return view().child; }

engine::Future<void> LeaveGameScopeState::leave(std::any result) {
  if (_leaving) {
    leaveDiag("[VYRE-DIAG] leave ignored: already leaving");
    co_return;
  }
  _leaving = true;
  // These copies are made before the first await. The state may be disposed during it, and the
  // coroutine must then go on without its members.
  auto mounted = mountedFlag();
  auto persist = view().persist;
  LeavingGame* game = view().game;
  auto route = view().route;
  game->stopAutomation();

  bool saved = false;
  std::exception_ptr failure;
  try {
    leaveDiag("[VYRE-DIAG] leave: persist start");
    if (persist) co_await persist();
    // Tells a failed save from a failed disconnect: only the first shows the banner. Without a
    // persist step it turns true at once.
    saved = true;
    leaveDiag(std::string("[VYRE-DIAG] leave: persist done mounted=") + leaveBool(*mounted));
    if (!*mounted) co_return;
    leaveDiag("[VYRE-DIAG] leave: disconnect start");
    // The scope is still mounted: the game that holds it is there.
    co_await game->disconnect();
    leaveDiag(std::string("[VYRE-DIAG] leave: disconnect done mounted=") + leaveBool(*mounted));
    if (!*mounted) co_return;
    *_canPop = true;
    setState();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // The message only: a save error names no secret, and no more is logged.
    leaveDiag("[VYRE-DIAG] leave FAILED: " + errorText(failure));
    if (*mounted) {
      _leaving = false;
      if (!saved) gameBannerState().show("Saving failed: the game stays open.");
    }
    std::rethrow_exception(failure);
  }

  // Lets the rebuild asked for by setState happen before the route closes.
  co_await afterNextFrame();
  leaveDiag(std::string("[VYRE-DIAG] leave: post-frame pop mounted=") + leaveBool(*mounted));
  if (!*mounted) co_return;
  try {
    auto held = route.lock();
    auto* nav = held ? held->navigator() : nullptr;
    if (!nav) nav = Navigator::maybeOf(context());
    if (!nav) co_return;
    if (held) {
      // Closes whatever lies above the game route, so that the result goes to that route's own
      // pop. If the route is no longer active, nothing is popped in its place.
      nav->popUntil([&](const Route& r) { return &r == held.get(); });
      if (held->isActive()) nav->pop(std::move(result));
    } else {
      nav->pop(std::move(result));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // A failed pop leaves the game open; a new leave may try again, and
    // back is guarded again so it cannot skip the save.
    leaveDiag("[VYRE-DIAG] leave FAILED: " + errorText(failure));
    if (*mounted) {
      _leaving = false;
      *_canPop = false;
      setState();
    }
    std::rethrow_exception(failure);
  }
}

}  // namespace vorthune
