// The character panel's combat numbers: who is asked for fresh ones, and
// how often the presence layer may ask.
#include <gtest/gtest.h>

#include "client/ingame/hero_intent_recorder.h"
#include "sim/protocol/intent_combat.h"
#include "components/game/creatures/combat_state_throttle.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/shell_services.h"
#include "platform/runtime/executor.h"
#include "sim/protocol/event_combat.h"
#include "support/fake_sim_world.h"
#include "support/memory_sim_host_store.h"

namespace vorthune {
namespace {

// Twenty steps of 0.05 s make one second, so steps 0 to 60 span three seconds and give four
// requests: the immediate one and one after each full second.
TEST(CombatStateRequestThrottle, IsDueAtOnceThenEveryTwentiethStepOfFiftyMilliseconds) {
  CombatStateRequestThrottle t;
  std::vector<int> due;
  for (int i = 0; i < 61; ++i)
    if (t.due(0.05)) due.push_back(i);
  EXPECT_EQ(due, (std::vector<int>{0, 20, 40, 60}));
  // A new throttle is used here, so this covers only the first request: a NaN step must not hold
  // it back.
  EXPECT_TRUE(CombatStateRequestThrottle{}.due(std::nan("")));
}

TEST(AuthoritativeCombatDisplay, AsksTheLocalWorldInSoloAndTheServerOnline) {
  engine::VirtualExecutor ex;
  simtest::FakeSimRoutes routes;
  SimSessionPorts ports;
  ports.openRoute = routes.opener();
  ports.hostStore = std::make_shared<testsupport::MemorySimHostStore>();
  ports.log = [](const std::string&) {};
  auto session = std::make_shared<SimSession>(ports);
  // The display is never handed the session; it has to find it through this global, which is why
  // the last line sets it back to null for later tests.
  setSimSession(session);
  AuthoritativeCombatDisplayState display;
  HeroIntentRecorder local;
  int notified = 0;
  display.world = &local;
  display.addListener([&] { ++notified; });
  display.requestRefresh();
  ASSERT_EQ(local.sent.size(), 1u);
  const auto ask = intentAs<RequestCombatStateIntent>(local.sent[0]);
  ASSERT_TRUE(ask);
  EXPECT_EQ(ask->actorId, "local");
  EXPECT_FALSE(display.isNetworkedAuthoritative());

  SimLogin login;
  login.name = "Ayla";
  login.shardId = "world-1";
  auto connected = session->connect(login);
  // The first run lets connect open its route, so that routes.last() has one to deliver the
  // welcome on; the second lets the session handle that welcome.
  ex.runReady();
  routes.last()->deliver(simtest::simWelcome());
  ex.runReady();
  ASSERT_TRUE(display.isNetworkedAuthoritative());
  display.requestRefresh();
  EXPECT_EQ(local.sent.size(), 1u) << "a connected session asks the world server";
  EXPECT_EQ(routes.last()->intentTypes().back(), "request_combat_state");

  CombatStateEvent e;
  e.actorId = "a-1";
  e.level = 12;
  display.applyCombatState(e);
  ASSERT_TRUE(display.sheet);
  EXPECT_EQ(display.sheet->level, 12);
  display.clear();
  display.clear();  // nothing held: silent
  // The two are the applied sheet and the first clear, so neither refresh request counted as a
  // change.
  EXPECT_EQ(notified, 2);

  auto closed = session->disconnect();
  ex.advanceMs(2000);
  setSimSession(nullptr);
}

}  // namespace
}  // namespace vorthune
