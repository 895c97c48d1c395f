// Entering a server world from the character list (drops, refusals, a
// rejected token, a first entry that fails, a full world's queue and its
// waiter) and entering co-op, headless over the account and world fakes.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cstdlib>
#include <fstream>
#include <map>

#include "components/ui/character/appearance_editor.h"
#include "components/ui/character_select/character_select_page.h"
#include "components/ui/character_select/online_entry_pages.h"
#include "components/ui/character_select/selection_list.h"
#include "components/game/weather_view.h"
#include "components/ui/game_composition.h"
#include "legal/play_legal.h"
#include "../tools/fakes/connect_answering_port.h"
#include "net/client/world_ping.h"
#include "save/save_session.h"
#include "sim/day_night_cycle.h"
#include "support/preview_layers.h"
#include "online_entry_support.h"
#include "platform/gfx/gfx_test_util.h"
#include "platform/ui/editable_text.h"
#include "platform/ui/keys.h"
#include "platform/ui/navigator.h"

using namespace vorthune;
using entrytest::OnlineHost;
using entrytest::onlineWorld;
namespace find = engine::testing::find;
namespace bj = boost::json;

namespace {

struct ServerEntry {
  OnlineHost o;
  std::string characterId;
  explicit ServerEntry(bj::object world = onlineWorld("world-1")) {
    o.signIn();
    o.service.setWorlds(bj::array{world});
    auto made = o.session->createCharacter("Brenna", bj::object{});
    EXPECT_TRUE(o.pumpUntil([&] { return made.isReady(); }));
    characterId = made.get().id;
    auto shown = std::make_shared<WorldSummary>(WorldSummary::fromJson(world));
    o.open([this, shown] {
      return engine::ui::make<CharacterSelectPage>(CharacterSelectMode::multiplayer, &o.h.services, shown);
    });
    EXPECT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("character-card-" + characterId)); }));
  }
  void enter() { o.h.t.tap(find::byKey("character-card-enter-" + characterId)); }
  std::string errorLine() {
    o.pumpUntil([&] { return o.h.t.exists(find::byKey("character-select-error")); });
    return o.h.t.exists(find::byKey("character-select-error")) ? o.h.t.textOf(find::byKey("character-select-error"))
                                                               : "(none)";
  }
};

// Signed in, on the character list of a world whose first entry fails.
void openListWhoseFirstEntryFails(OnlineHost& o) {
  o.signIn();
  o.service.setWorlds(bj::array{onlineWorld("world-1")});
  auto shown = std::make_shared<WorldSummary>(WorldSummary::fromJson(onlineWorld("world-1")));
  o.open([&o, shown] {
    return engine::ui::make<CharacterSelectPage>(CharacterSelectMode::multiplayer, &o.h.services, shown);
  });
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("character-select-create")); }));
  o.net.outcomes.push_back([] {
    return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error("World route not reachable.")));
  });
}

}  // namespace

TEST(ServerEntry, ADroppedWorldReturnsToTheListWithItsMessage) {
  struct Case {
    std::optional<std::string> lastError;
    const char* shown;
  };
  for (const Case& c :
       std::vector<Case>{{std::string("  kicked by the world  "), "Disconnected from server: kicked by the world"},
                         {std::string("   "), "Disconnected from server"},
                         {std::nullopt, "Disconnected from server"}}) {
    ServerEntry e;
    e.enter();
    ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.h.t.exists(find::byKey("fake-game-view")); }));
    ASSERT_EQ(e.o.net.connects.size(), 1u);
    EXPECT_EQ(e.o.net.connects[0].shardId, "world-1");
    EXPECT_EQ(e.o.net.connects[0].token, *e.o.session->token);
    EXPECT_EQ(e.o.net.hosts, std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(e.o.h.opened.back().bootPlan, WorldEntryBoot::worldEntryPlan());
    EXPECT_EQ(e.o.h.marker.characterId(), std::optional<std::string>(e.characterId));
    e.o.net.error = c.lastError;
    engine::ui::Navigator::of(e.o.h.t.find(find::byKey("fake-game-view"))).pop(std::string(kSimDisconnectedResult));
    EXPECT_EQ(e.errorLine(), c.shown);
    if (c.lastError && c.lastError->size() > 3) {
      e.o.pumpUntil([&] { return e.o.h.t.exists(find::byKey("character-card-" + e.characterId)); });
      e.o.h.screenshot("entry_server_disconnected");
    }
    EXPECT_EQ(e.o.net.disconnects, 1);
    EXPECT_FALSE(e.o.h.marker.characterId());
    EXPECT_FALSE(e.o.h.boot.active());
    EXPECT_TRUE(entrytest::buttonEnabled(e.o.h.t, "character-select-create"));
  }
}

// A world that stopped answering: the session's six tries failed, and the
// list says so instead of the last transport's words; a kick keeps its own.
TEST(ServerEntry, AReconnectThatGaveUpSaysWhatHappened) {
  SimSession session;
  SimSessionWorldEntryNet net(&session);
  session.message = "WebSocket upgrade: The WebSocket handshake was declined by the remote peer";
  session.fatal = true;
  session.reconnectAttempt = SimSession::kReconnectAttemptLimit;
  EXPECT_EQ(net.lastError(), std::optional<std::string>(kReconnectGaveUpText));
  session.reconnectAttempt = 0;
  session.message = "kicked by the world";
  EXPECT_EQ(net.lastError(), std::optional<std::string>("kicked by the world"));
}

TEST(ServerEntry, RefusalsOfTheWorld) {
  // An update-requiring world: the dialog, and no connect at all.
  {
    bj::object w = onlineWorld("world-1");
    w["minClientSimVersion"] = 2;
    ServerEntry e(w);
    e.enter();
    ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.h.t.exists(find::text("Update required")); }));
    EXPECT_TRUE(e.o.net.connects.empty());
    EXPECT_FALSE(e.o.h.boot.active());
  }
  // Refused at the welcome for the same reason: the same dialog.
  {
    ServerEntry e;
    e.o.net.outcomes.push_back(
        [] { return engine::Future<void>::error(std::make_exception_ptr(ClientUpdateRequired())); });
    e.enter();
    ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.h.t.exists(find::text("Update required")); }));
    EXPECT_FALSE(e.o.h.t.exists(find::byKey("character-select-error")));
  }
  // A newer login took over: nothing is shown.
  {
    ServerEntry e;
    e.o.net.outcomes.push_back(
        [] { return engine::Future<void>::error(std::make_exception_ptr(SimLoginSuperseded())); });
    e.enter();
    ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.net.connects.size() == 1 && !e.o.h.boot.active(); }));
    e.o.h.settle(4);
    EXPECT_FALSE(e.o.h.t.exists(find::byKey("character-select-error")));
    EXPECT_TRUE(entrytest::buttonEnabled(e.o.h.t, "character-select-create"));
  }
  // Any other refusal: its text under the list.
  {
    ServerEntry e;
    e.o.net.outcomes.push_back([] {
      return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error("World route not reachable.")));
    });
    e.enter();
    EXPECT_EQ(e.errorLine(), "World route not reachable.");
  }
}

TEST(ServerEntry, AConfirmedTokenRejectionEndsOnSignInAboveTheWelcomePage) {
  ServerEntry e;
  // The account service no longer knows the token, so the check confirms it.
  e.o.service.revokeAllTokens();
  e.o.net.outcomes.push_back([] {
    return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error("Login refused: invalid token")));
  });
  e.enter();
  ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.h.t.exists(find::byKey("multiplayer-auth-page")); }, 3000));
  EXPECT_EQ(e.o.h.t.textOf(find::byKey("auth-notice")), "Your session expired. Please log in again.");
  EXPECT_FALSE(e.o.h.t.exists(find::byKey("character-select-page")));
  e.o.h.screenshot("entry_session_expired");
  e.o.h.t.tap(find::byKey("auth-back"));
  e.o.h.settle(4);
  EXPECT_TRUE(e.o.h.t.exists(find::byKey("online-host")));
  EXPECT_FALSE(e.o.h.t.exists(find::byKey("multiplayer-auth-page")));
}

TEST(ServerEntry, ACharacterMadeOnTheAccountIsListedWhenItsFirstEntryFails) {
  OnlineHost o;
  ASSERT_NO_FATAL_FAILURE(openListWhoseFirstEntryFails(o));
  o.h.t.tap(find::byKey("character-select-create"));
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("create-name-field")); }));
  o.h.t.enterText(find::byKey("create-name-field"), "Brenna");
  o.h.t.tap(find::byKey("create-submit"));
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("residency-confirm")); }));
  o.h.t.tap(find::byKey("residency-confirm"));
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("character-select-error")); }));
  EXPECT_EQ(o.h.t.textOf(find::byKey("character-select-error")), "World route not reachable.");
  ASSERT_EQ(o.net.connects.size(), 1u);
  const std::string id = o.net.connects[0].characterId;
  EXPECT_EQ(o.net.connects[0].startingLandId, std::optional<std::string>("niflheim"));
  // The list shows the new character, and the failure stays under it.
  ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("character-card-" + id)); }));
  EXPECT_FALSE(o.h.t.exists(find::textContaining("No heroes yet.")));
  EXPECT_EQ(o.h.t.textOf(find::byKey("character-select-error")), "World route not reachable.");
}

// A character the account service lists is drawn on its card as it was
// made: a woman with another hair style, the card's sheets the very ones the
// create dialog showed (the hero's ragdoll, not the starter outfit's sheet).
TEST(ServerEntry, AListedCharactersCardShowsTheLookItWasMadeWith) {
  OnlineHost o;
  ASSERT_NO_FATAL_FAILURE(openListWhoseFirstEntryFails(o));
  auto& t = o.h.t;
  t.tap(find::byKey("character-select-create"));
  ASSERT_TRUE(o.pumpUntil([&] { return t.exists(find::byKey("create-name-field")); }));
  t.enterText(find::byKey("create-name-field"), "Brenna");
  t.tap(find::byKey("create-sex-female"));
  o.h.settle(2);
  // The hair row's own arrow: the face row has one of the same key.
  const auto hairRow = t.rectOf(find::byKey("create-hair-style"));
  for (auto* e : t.findAll(find::byKey("style-next"))) {
    const engine::testing::Finder arrow("an arrow", [e](const engine::ui::Element& x) { return &x == e; });
    if (const double y = t.centerOf(arrow).y; y > hairRow.top && y < hairRow.bottom) t.tap(arrow);
  }
  o.h.settle(2);
  const auto& made =
      PreviewLayers::of(t.stateOf<LayeredCharacterPreviewState>(find::byType<LayeredCharacterPreview>()));
  ASSERT_FALSE(made.empty()) << "the dialog drew the look";
  const std::vector<engine::gfx::Image> dialogLayers = made;
  t.tap(find::byKey("create-submit"));
  ASSERT_TRUE(o.pumpUntil([&] { return t.exists(find::byKey("residency-confirm")); }));
  t.tap(find::byKey("residency-confirm"));
  ASSERT_TRUE(o.pumpUntil([&] { return t.exists(find::byKey("character-select-error")); }));
  const std::string id = o.net.connects.at(0).characterId;
  ASSERT_TRUE(o.pumpUntil([&] { return t.exists(find::byKey("character-card-" + id)); }));
  o.h.screenshot("entry_server_character_card_look");

  const auto& card = t.stateOf<LayeredCharacterPreviewState>(find::byType<LayeredCharacterPreview>());
  EXPECT_EQ(card.view().look.hairStyle, 1) << "the listed look keeps the chosen style";
  EXPECT_EQ(card.view().look.spriteId(), 46) << "and the chosen sex";
  ASSERT_EQ(PreviewLayers::of(card).size(), dialogLayers.size());
  for (size_t i = 0; i < dialogLayers.size(); ++i)
    EXPECT_TRUE(gfxtest::samePixels(PreviewLayers::of(card)[i], dialogLayers[i])) << "layer " << i;
}

TEST(ServerEntry, WhileEnteringOnlyDeleteStaysUsable) {
  ServerEntry e;
  engine::Completer<void> held;
  e.o.net.outcomes.push_back([held] { return held.future(); });
  e.enter();
  ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.net.connects.size() == 1; }));
  // The boot cover sits over the page; the page's own controls are off.
  auto& page = e.o.h.t.stateOf<CharacterSelectPageState>(find::byType<CharacterSelectPage>());
  EXPECT_TRUE(page.busy);
  EXPECT_TRUE(e.o.h.t.exists(find::byKey("world-entry-boot")));
  e.o.h.screenshot("entry_world_boot");
  EXPECT_FALSE(entrytest::buttonEnabled(e.o.h.t, "character-select-create"));
  EXPECT_FALSE(entrytest::buttonEnabled(e.o.h.t, "character-select-back"));
  EXPECT_FALSE(entrytest::buttonEnabled(e.o.h.t, "character-select-logout"));
  page._playSave(page.saves.front());
  page._confirmDelete(page.saves.front());
  e.o.h.settle(3);
  EXPECT_EQ(e.o.net.connects.size(), 1u);  // a second play did nothing
  EXPECT_TRUE(e.o.h.t.exists(find::byKey("delete-character-dialog")));
  engine::ui::Navigator::of(e.o.h.t.find(find::byKey("delete-character-dialog"))).pop(false);
  held.complete();
  ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.h.t.exists(find::byKey("fake-game-view")); }));
}

TEST(ServerEntry, AFullWorldQueuesAndCancellingWithdrawsTheLogin) {
  ServerEntry e;
  e.o.net.outcomes.push_back([] {
    return engine::Future<void>::error(std::make_exception_ptr(LoginQueuedException({3, 12, 5000})));
  });
  e.o.net.outcomes.push_back([] {
    return engine::Future<void>::error(std::make_exception_ptr(LoginQueuedException({2, 11, 5000})));
  });
  e.enter();
  ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.h.t.exists(find::byKey("login-queue-dialog")); }));
  EXPECT_EQ(e.o.h.t.textOf(find::byKey("login-queue-position")), "Position 3 of 12");
  EXPECT_TRUE(e.o.h.t.exists(find::byKey("login-queue-bar-1")));
  {
    // The bar spans the dialog's text column: as far from the right edge as
    // from the left, where the label starts.
    const auto bar = e.o.h.t.rectOf(find::byKey("login-queue-progress"));
    const auto label = e.o.h.t.rectOf(find::byKey("login-queue-position"));
    const auto dialog = e.o.h.t.rectOf(find::byKey("login-queue-dialog"));
    EXPECT_NEAR(bar.left, label.left, 0.5);
    EXPECT_NEAR(dialog.right - bar.right, bar.left - dialog.left, 1);
  }
  e.o.h.t.pumpFor(engine::milliseconds(2500));
  e.o.h.screenshot("entry_login_queue");
  // After the wait the retry is queued again: the new place, a new bar.
  e.o.h.t.pumpFor(engine::milliseconds(2700));
  ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.h.t.textOf(find::byKey("login-queue-position")) == "Position 2 of 11"; }));
  EXPECT_TRUE(e.o.h.t.exists(find::byKey("login-queue-bar-2")));
  EXPECT_FALSE(e.o.h.t.exists(find::byKey("login-queue-bar-1")));
  EXPECT_EQ(e.o.net.connects.size(), 2u);
  // A tap outside the dialog leaves the queue; the entry ends without a message.
  e.o.h.t.tapAt({5, 5});
  ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.net.leaves.size() == 1u; }));
  e.o.h.settle(4);
  EXPECT_FALSE(e.o.h.t.exists(find::byKey("login-queue-dialog")));
  EXPECT_FALSE(e.o.h.t.exists(find::byKey("character-select-error")));
  EXPECT_EQ(e.o.net.leaves[0].characterId, e.characterId);
  EXPECT_TRUE(e.o.h.opened.empty());
  EXPECT_TRUE(entrytest::buttonEnabled(e.o.h.t, "character-select-create"));
}

TEST(LoginQueueWaiter, RetriesCancelsAndWithdraws) {
  engine::testing::Tester t;
  // Cancelling while a retry runs: the retry got in, yet the login is withdrawn.
  engine::Completer<void> retried;
  int leaves = 0;
  LoginQueueWaiter w([&] { return retried.future(); }, {1, 1, 200},
                     [&] {
                       ++leaves;
                       return engine::Future<void>::value();
                     });
  auto run = w.run();
  t.pumpFor(engine::milliseconds(999));
  EXPECT_FALSE(w.retrying());  // 200 ms asked, held to 1 s
  t.pumpFor(engine::milliseconds(20));
  EXPECT_TRUE(w.retrying());
  w.cancel();
  retried.complete();
  t.pump();
  ASSERT_TRUE(run.isReady());
  EXPECT_FALSE(run.get());
  EXPECT_EQ(leaves, 1);
  EXPECT_EQ(w.attempts(), 1);
  // Another failure of the retry reaches the caller without a withdrawal.
  LoginQueueWaiter broken(
      [] { return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error("No."))); }, {1, 1, 1000},
      [&] {
        ++leaves;
        return engine::Future<void>::value();
      });
  auto failed = broken.run();
  t.pumpFor(engine::milliseconds(1100));
  ASSERT_TRUE(failed.isReady());
  EXPECT_TRUE(failed.hasError());
  EXPECT_EQ(leaves, 1);
}

TEST(LoginQueueWaiter, WaitsTheDelayTheWorldAskedForHeldToOneSecondToAMinute) {
  struct Case {
    boost::json::object answer;
    int64_t waitMs;
  };
  const Case cases[] = {
      {{{"code", "login_queued"}}, 15000},
      {{{"code", "login_queued"}, {"retryAfterMs", 200}}, 1000},
      {{{"code", "login_queued"}, {"retryAfterMs", 90000}}, 60000},
  };
  for (const Case& c : cases) {
    engine::testing::Tester t;
    auto status = LoginQueueStatus::tryFromWire(c.answer);
    ASSERT_TRUE(status);
    std::vector<engine::Duration> waits;
    engine::Completer<void> never;
    LoginQueueWaiter w([] { return engine::Future<void>::value(); }, *status,
                       [] { return engine::Future<void>::value(); },
                       [&](engine::Duration d) {
                         waits.push_back(d);
                         return never.future();
                       });
    auto run = w.run();
    w.cancel();
    t.pump();
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0], engine::milliseconds(c.waitMs));
    EXPECT_TRUE(run.isReady() && !run.get());  // cancelled during the delay: withdrawn, no retry
    never.complete();
  }
}

TEST(LoginQueueWaiter, TheFullWorldStandInQueuesStepByStepThenAnswersAsItsBase) {
  engine::testing::Tester t;
  // A base that has no world: it counts what reaches it.
  struct NoWorld : SimSessionWorldEntryNet {
    int connects = 0, leaves = 0;
    engine::Future<void> connect(const WorldLoginRequest&) override {
      ++connects;
      return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error("No world here.")));
    }
    engine::Future<void> leaveLoginQueue(const WorldLoginRequest&) override {
      ++leaves;
      return engine::Future<void>::value();
    }
  } base;
  const int& baseConnects = base.connects;
  const int& baseLeaves = base.leaves;
  QueueingWorldEntryNet net(base, 3);
  auto statusOf = [&](engine::Future<void> f) -> std::optional<LoginQueueStatus> {
    try {
      f.get();
    } catch (const LoginQueuedException& e) {
      return e.status;
    } catch (...) {
    }
    return std::nullopt;
  };
  const WorldLoginRequest login;
  EXPECT_EQ(statusOf(net.connect(login)), (LoginQueueStatus{3, 12, 3000}));
  EXPECT_EQ(statusOf(net.connect(login)), (LoginQueueStatus{2, 11, 3000}));
  // Withdrawing goes back to the end of the queue.
  net.leaveLoginQueue(login);
  EXPECT_EQ(baseLeaves, 1);
  EXPECT_EQ(statusOf(net.connect(login)), (LoginQueueStatus{3, 12, 3000}));
  EXPECT_EQ(statusOf(net.connect(login)), (LoginQueueStatus{2, 11, 3000}));
  EXPECT_EQ(statusOf(net.connect(login)), (LoginQueueStatus{1, 10, 3000}));
  EXPECT_EQ(baseConnects, 0);
  auto through = net.connect(login);
  ASSERT_TRUE(through.hasError());
  EXPECT_EQ(statusOf(through), std::nullopt);
  EXPECT_EQ(baseConnects, 1);
  // The depth comes from the environment, only as a number 1..100.
  struct Env {
    const char* value;
    std::optional<int64_t> places;
  };
  for (const Env& c : std::vector<Env>{{"3", 3},
                                       {"100", 100},
                                       {"0", std::nullopt},
                                       {"101", std::nullopt},
                                       {"3x", std::nullopt},
                                       {"", std::nullopt},
                                       {nullptr, std::nullopt}}) {
    if (c.value) setenv("VORTHUNE_FAKE_WORLD_QUEUE", c.value, 1);
    else unsetenv("VORTHUNE_FAKE_WORLD_QUEUE");
    EXPECT_EQ(fakeWorldQueueFromEnvironment(), c.places) << (c.value ? c.value : "(unset)");
  }
  unsetenv("VORTHUNE_FAKE_WORLD_QUEUE");
}

// ---------------------------------------------------------------- co-op

TEST(CoopEntry, HostingFromASoloGameAndADropOfTheCoopWorld) {
  struct Case {
    std::optional<std::string> lastError;
    const char* shown;
  };
  for (const Case& c : std::vector<Case>{
           {std::string("host closed the room "), "Disconnected from the co-op world: host closed the room"},
           {std::nullopt, "Disconnected from the co-op world"}}) {
    OnlineHost o;
    auto save = CharacterSave::createNew("Brenna", {}, codec::WireTime{1734100000000000});
    o.h.await(o.h.repo->upsertSave(save));
    o.h.mountWelcome();
    o.h.t.tap(find::byKey("welcome-solo-button"));
    ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("character-card-" + save.id)); }));
    o.h.t.tap(find::byKey("character-card-enter-" + save.id));
    ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("fake-game-view")); }));
    EXPECT_EQ(o.h.opened.back().bootPlan, WorldEntryBoot::defaultPlan());
    // The social panel asks to host: the solo view closes and the co-op one opens.
    engine::ui::Navigator::of(o.h.t.find(find::byKey("fake-game-view"))).pop(CoopLaunchRequest{CoopRole::host});
    ASSERT_TRUE(o.pumpUntil([&] { return o.h.opened.size() == 2; }));
    EXPECT_EQ(o.net.coopStarts, 1);
    EXPECT_EQ(o.net.connects.back().shardId, "coop");
    EXPECT_EQ(o.h.opened.back().save->id, save.id);  // the same save is hosted
    EXPECT_EQ(o.h.opened.back().bootPlan, WorldEntryBoot::worldEntryPlan());
    o.net.error = c.lastError;
    engine::ui::Navigator::of(o.h.t.find(find::byKey("fake-game-view"))).pop(std::string(kSimDisconnectedResult));
    ASSERT_TRUE(o.pumpUntil([&] { return o.h.t.exists(find::byKey("character-select-error")); }));
    EXPECT_EQ(o.h.t.textOf(find::byKey("character-select-error")), c.shown);
    EXPECT_EQ(o.net.coopLeaves, 1);
    EXPECT_FALSE(o.h.boot.active());
  }
}

// The social card of a world server's game hosts or joins too: the world's
// session ends and the same character goes into the co-op room, not back to
// the list.
TEST(CoopEntry, HostingOrJoiningFromAWorldOfTheServerEntersTheRoom) {
  for (const CoopRole role : {CoopRole::host, CoopRole::guest}) {
    ServerEntry e;
    e.enter();
    ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.h.t.exists(find::byKey("fake-game-view")); }));
    engine::ui::Navigator::of(e.o.h.t.find(find::byKey("fake-game-view"))).pop(CoopLaunchRequest{role});
    ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.h.opened.size() == 2; }));
    EXPECT_EQ(e.o.net.disconnects, 1) << "the world's session was not ended first";
    EXPECT_EQ(e.o.net.coopRoles, std::vector<CoopRole>{role});
    ASSERT_EQ(e.o.net.connects.size(), 2u);
    EXPECT_EQ(e.o.net.connects.back().shardId, "coop");
    EXPECT_EQ(e.o.h.opened.back().save->id, e.characterId);
    EXPECT_EQ(e.o.h.marker.characterId(), std::optional<std::string>(e.characterId));
    EXPECT_FALSE(e.o.h.t.exists(find::byKey("character-select-error")));
    // Leaving the room comes back to the list, as from solo play.
    engine::ui::Navigator::of(e.o.h.t.find(find::byKey("fake-game-view"))).pop(std::any());
    ASSERT_TRUE(e.o.pumpUntil([&] { return e.o.net.coopLeaves == 1 && !e.o.h.boot.active(); }));
    EXPECT_TRUE(e.o.pumpUntil([&] { return entrytest::buttonEnabled(e.o.h.t, "character-select-create"); }));
    EXPECT_FALSE(e.o.h.marker.characterId());
  }
}

// Entering a world marks world play in the one record the game screen, the
// reconnect overlay and the session's authority read; leaving clears it.
// (The entry once kept its own marker, so the overlay never showed.)
TEST(OnlineEntry, TheEntrysWorldPlayMarkerIsTheProgramsOne) {
  // The set the program's start makes (kept: it is never destroyed).
  static WorldEntryServices* device = deviceWorldEntryServices();
  ServerPlaySession* marker = device->serverPlay;
  ASSERT_NE(marker, nullptr);
  serverPlaySession().reset();
  marker->begin("chr-7");
  EXPECT_TRUE(playingOnline());
  EXPECT_EQ(serverPlaySession(), std::optional<std::string>("chr-7"));
  marker->clear();
  EXPECT_FALSE(playingOnline());

  // A marker of its own (tests, tools) keeps to itself.
  ServerPlaySession own;
  own.begin("chr-8");
  EXPECT_FALSE(playingOnline());
  EXPECT_EQ(own.characterId(), std::optional<std::string>("chr-8"));
}

namespace {

// What the session's restore asks the character to become.
class RestorePlanRecorder final : public SavedCharacterPort {
 public:
  CharacterSnapshot snapshot() const override { throw std::runtime_error("no character bound"); }
  std::vector<SavedItem> restore(const RestorePlan& p) override {
    plan = p;
    return {};
  }
  RestorePlan plan;
};

}  // namespace

// Leaving a character clears what its world left: the day's origin and the
// rain; a save of the first slot numbering finds its gear where it was worn.
TEST(OnlineEntry, TheProgramsSaveSessionForgetsTheWorldLeft) {
  static WorldEntryServices* device = deviceWorldEntryServices();
  SaveSession& session = *device->saveSession;
  RestorePlanRecorder character;
  session.setCharacter(&character);
  struct Case {
    int64_t schema;
    int64_t slot;
  };
  for (const Case c : {Case{0, 4} /* the old body slot */, Case{1, 6}}) {
    auto save = std::make_shared<CharacterSave>(CharacterSave::createNew("Ann", {}, codec::WireTime{1}));
    save->world.equipmentItemIds.clear();
    save->world.equipmentCounts.clear();
    save->world.equipmentItemIds.set("6", 8534);
    save->world.equipmentSlotSchemaVersion = c.schema;
    session.startRemote(save);
    session.applyToCharacter();
    ASSERT_EQ(character.plan.equipment.size(), 1u) << "schema " << c.schema;
    EXPECT_EQ(character.plan.equipment[0].slot, c.slot) << "schema " << c.schema;
  }
  session.setCharacter(nullptr);
  DayNightCycle::setOriginMs(1767225600000);
  WeatherView::instance().useRaining({"mainland"});
  session.clear();
  EXPECT_EQ(DayNightCycle::originMs(), 0);
  EXPECT_FALSE(WeatherView::instance().isRaining("mainland"));
  EXPECT_FALSE(session.save());
}
