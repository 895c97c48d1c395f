/*
 * Tests the way out of the game page: automation stops, the game is saved, the session
 * disconnects, and only then are routes popped, with the leave's result handed to whoever pushed
 * the page. The fixture is itself the game being left, so it records these steps, and its save can
 * be made to fail or wait. The failure cases check that the page stays up and guarded and that a
 * second leave runs from the beginning. Process-wide states are reset on both sides of each test.
 */
#include <gtest/gtest.h>

#include "components/ui/leave_game_scope.h"
#include "components/ui/shell_services.h"
#include "ingame_test_support.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/text.h"

using namespace vorthune;
using namespace engine::ui;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

// Throws out of the navigator's next pop while armed, as a broken route
// observer would.
struct ThrowingPop : RouteObserver {
  bool armed = false;
  void didPop(Route&, Route*) override {
    // The exchange disarms the guard before it throws, so one pop fails and a retried leave gets
    // through.
    if (std::exchange(armed, false)) throw std::runtime_error("pop refused");
  }
};

struct LeaveFixture : ::testing::Test, LeavingGame {
  ThrowingPop popGuard;  // outlives the tree that points at it
  // The steps as they ran: "stop", "persist", "disconnect"; the tree's last
  // stop comes as it goes.
  std::vector<std::string> steps;
  // Members are destroyed in reverse order, so the tree goes before steps and popGuard; the last
  // stop, sent as the scope goes, still has a vector to write to.
  Tester t;
  std::vector<std::string> diag;
  int persists = 0, disconnects = 0;
  bool saveThrows = false;
  // Empty, saves complete at once; emplaced, a save stays pending until the test completes it.
  std::optional<engine::Completer<void>> saveGate;
  std::shared_ptr<PageRoute> route;
  // Unset means the page was not popped, which differs from a pop that carried an empty result.
  std::optional<std::any> popped;

  LeaveFixture() {
    ingametest::resetInGameStates();
    leaveDiagSink() = [this](const std::string& line) { diag.push_back(line); };
    auto nav = make<Navigator>([](BuildContext&) { return keyed("home", text("home")); });
    nav->observers.push_back(&popGuard);
    t.mount(nav);
    route = std::make_shared<PageRoute>(
        [this](BuildContext&) -> V {
          auto scope = make<LeaveGameScope>(keyed("game", text("game")), *this, [this] { return save(); });
          // The builder reads the member when it runs, after the push, so route is already set; a
          // copy captured at construction would be null.
          scope->route = route;
          return scope;
        },
        "game");
    navigator().push(route).then([this](const std::any& r) { popped = r; });
    t.pump();
  }
  ~LeaveFixture() override {
    // The sink holds this, and diag is destroyed before the tester, so the sink must be gone
    // before the tree is.
    leaveDiagSink() = nullptr;
    ingametest::resetInGameStates();
  }
  // Looked up through the home page, which is still there once the game page has been popped.
  NavigatorState& navigator() { return Navigator::of(t.find(find::byKey("home"))); }
  LeaveGameScopeState& scope() { return *t.find(find::byKey("game")).findAncestorState<LeaveGameScopeState>(); }
  // Attempts are counted before the outcome is chosen, so a failed save counts too.
  engine::Future<void> save() {
    ++persists;
    steps.push_back("persist");
    if (saveThrows) return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error("disk full")));
    if (saveGate) return saveGate->future();
    return engine::Future<void>::value();
  }
  void stopAutomation() override { steps.push_back("stop"); }
  engine::Future<void> disconnect() override {
    ++disconnects;
    steps.push_back("disconnect");
    return engine::Future<void>::value();
  }
  int count(const std::string& line) const { return int(std::count(diag.begin(), diag.end(), line)); }
};

TEST_F(LeaveFixture, TwoExitTapsLeaveOnce) {
  auto& s = scope();
  s.leave();
  s.leave();
  t.pumpAndSettle();
  EXPECT_EQ(persists, 1);
  EXPECT_EQ(disconnects, 1);
  EXPECT_EQ(count("[VYRE-DIAG] leave ignored: already leaving"), 1);
  EXPECT_FALSE(t.exists(find::byKey("game")));
  EXPECT_TRUE(popped.has_value());
  EXPECT_EQ(navigator().routes().size(), 1u);
}

// The auto-hunt stops before the save, so the save holds where the hunt
// left the hero; the scope's going stops it once more.
TEST_F(LeaveFixture, TheAutoHuntStopsBeforeTheSave) {
  scope().leave();
  t.pumpAndSettle();
  EXPECT_EQ(steps, (std::vector<std::string>{"stop", "persist", "disconnect", "stop"}));
}

TEST_F(LeaveFixture, ADialogAboveThePageIsPoppedFirst) {
  showDialog(t.find(find::byKey("game")), [](BuildContext&) { return keyed("dialog", text("dialog")); });
  t.pump();
  ASSERT_TRUE(t.exists(find::byKey("dialog")));
  scope().leave(std::string("sim_disconnected"));
  t.pumpAndSettle();
  EXPECT_FALSE(t.exists(find::byKey("dialog")));
  EXPECT_FALSE(t.exists(find::byKey("game")));
  ASSERT_TRUE(popped.has_value());
  // The result belongs to the game page's push, even though the dialog was popped before it.
  EXPECT_EQ(resultAs<std::string>(*popped), "sim_disconnected");
}

TEST_F(LeaveFixture, BackDoesNothingWhilePlaying) {
  EXPECT_TRUE(navigator().maybePop());  // the guard keeps the route
  t.pump();
  EXPECT_TRUE(t.exists(find::byKey("game")));
  EXPECT_FALSE(scope().canPop());
}

TEST_F(LeaveFixture, AFailedSaveKeepsTheGameAndTheNextLeaveRunsWhole) {
  saveThrows = true;
  auto leaving = scope().leave();
  t.pumpAndSettle();
  EXPECT_TRUE(leaving.hasError());
  EXPECT_TRUE(t.exists(find::byKey("game")));
  EXPECT_FALSE(scope().leaving());
  // The disconnect follows a successful save, so a failed one leaves the session connected and the
  // game playable.
  EXPECT_EQ(disconnects, 0);
  EXPECT_EQ(count("[VYRE-DIAG] leave FAILED: disk full"), 1);
  ASSERT_TRUE(gameBannerState().message());
  EXPECT_EQ(*gameBannerState().message(), "Saving failed: the game stays open.");

  saveThrows = false;
  scope().leave();
  t.pumpAndSettle();
  // One failed save and one good one make 2, while only the second leave reached the disconnect.
  EXPECT_EQ(persists, 2);
  EXPECT_EQ(disconnects, 1);
  EXPECT_FALSE(t.exists(find::byKey("game")));
}

TEST_F(LeaveFixture, AThrowingPopKeepsTheGameGuardedAndTheNextLeaveRunsWhole) {
  showDialog(t.find(find::byKey("game")), [](BuildContext&) { return keyed("dialog", text("dialog")); });
  t.pump();
  popGuard.armed = true;  // the dialog's pop, the first of the leave, throws
  auto leaving = scope().leave(std::string("settings"));
  t.pumpAndSettle();
  EXPECT_TRUE(leaving.hasError());
  EXPECT_TRUE(t.exists(find::byKey("game")));
  EXPECT_FALSE(scope().leaving());
  EXPECT_FALSE(scope().canPop()) << "back must not skip the next save";
  EXPECT_EQ(count("[VYRE-DIAG] leave FAILED: pop refused"), 1);
  EXPECT_FALSE(popped.has_value());

  scope().leave(std::string("settings"));
  t.pumpAndSettle();
  EXPECT_EQ(persists, 2);
  // The pop comes after the disconnect, so the leave that failed at its pop had already
  // disconnected once: 1 + 1 = 2.
  EXPECT_EQ(disconnects, 2);
  EXPECT_FALSE(t.exists(find::byKey("game")));
  ASSERT_TRUE(popped.has_value());
  EXPECT_EQ(resultAs<std::string>(*popped), "settings");
}

TEST_F(LeaveFixture, AFatalDisconnectDuringTheSaveKeepsTheFirstResult) {
  saveGate.emplace();
  scope().leave(std::string("settings"));
  t.pump();
  scope().leave(std::string("sim_disconnected"));
  // Completed only after the second leave was asked for, so that request surely arrives while the
  // first is still saving.
  saveGate->complete();
  t.pumpAndSettle();
  EXPECT_EQ(count("[VYRE-DIAG] leave ignored: already leaving"), 1);
  ASSERT_TRUE(popped.has_value());
  EXPECT_EQ(resultAs<std::string>(*popped), "settings");
}

TEST_F(LeaveFixture, LeaveWithoutAScopeAnswersNone) {
  auto& home = t.find(find::byKey("home"));
  // The home page has no scope above it, so the answer is an empty optional, not a future, and the
  // log has no leaving flag to report.
  EXPECT_FALSE(LeaveGameScope::leave(home).has_value());
  EXPECT_EQ(diag.back(), "[VYRE-DIAG] LeaveGameScope.leave ctxMounted=true stateFound=false leaving=null");
}

}  // namespace
