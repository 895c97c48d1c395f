// The party on the game screen, headless at 1280x720: the player card of a
// bot invites it through the party state, the HUD shows once the party
// lists two members, and the invite prompt stands over the game. The
// screenshots go to build/screenshots.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/shell/shell_test_support.h"
#include "components/game/creatures/net_player_proxy.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/ui/game_boot_state.h"
#include "components/ui/ingame/main_game_view.h"
#include "components/ui/party/party_hud.h"
#include "components/ui/party/party_states.h"
#include "ingame_test_support.h"
#include "sim/protocol/intent_social.h"
#include "components/game/player/character.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "utils/compact_number.h"
#include "world_screen.h"
#include "client/social/social_world_recorder.h"
#include "net/client/sim_session.h"
#include "sim/protocol/sim_event_wire.h"
#include "support/fake_sim_world.h"
#include "support/memory_sim_host_store.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

struct PartyScreen {
  Tester t{engine::ui::Size{1280, 720}};
  shelltest::FreshSettings settings;
  std::vector<SimIntentPtr> sent;
  std::optional<socialtest::SocialRig> social;

  PartyScreen() {
    ingametest::resetInGameStates();
    ingametest::openBareGameScreen(t, "Mira");
    equipmentStateManager().setHudCharacter(LocalCharacterView{});
    gameBootState().end();
    for (int i = 0; i < 4; ++i) t.pump(engine::milliseconds(16));
    social.emplace(&sent);
    social->world.stats["local"] = PartyMemberStats{14, 180, 200, 12};
    social->world.others = PartyMemberStats{9, 30, 120, 0};
  }
  ~PartyScreen() {
    t.mount(engine::ui::sizedBox(1, 1));
    t.pump();
    ingametest::resetInGameStates();
    social.reset();
  }
  std::string shot(const char* name) { return ingametest::screenshotToBuild(t, name); }
};

}  // namespace

TEST(PartyScreen, ABotsCardInvitesItAndTheHudShowsTheFormedParty) {
  PartyScreen s;
  PlayerActionTarget bot;
  bot.actorId = "vp-7";
  bot.name = "Bot Seven";
  playerActionMenuState().open(bot);
  s.t.pumpAndSettle();
  s.t.tap(find::byKey("player-card-invite"));
  s.t.pumpAndSettle();
  ASSERT_EQ(s.sent.size(), 1u);
  const auto* invite = intentAs<InvitePartyIntent>(*s.sent[0]);
  ASSERT_TRUE(invite);
  EXPECT_EQ(invite->actorId, "local");
  EXPECT_EQ(invite->targetActorId, "vp-7");
  EXPECT_EQ(invite->targetName, "Bot Seven");
  EXPECT_FALSE(s.t.exists(find::byKey("player-card")));
  EXPECT_FALSE(s.t.exists(find::byKey("party-hud")));

  PartyUpdatedEvent joined;
  joined.partyId = "party-1";
  joined.leaderActorId = "local";
  joined.members = {{"local", "Mira"}, {"vp-7", "Bot Seven"}};
  joined.reason = "joined";
  EXPECT_EQ(applyPartySocialEvent(joined), "Party formed.");
  s.t.pumpAndSettle();
  ASSERT_TRUE(s.t.exists(find::byKey("party-hud")));
  EXPECT_TRUE(s.t.exists(find::text("\u2605 Mira")));
  EXPECT_TRUE(s.t.exists(find::text("Lv 9")));
  s.shot("ingame_party_hud.png");

  PartyInviteReceivedEvent received;
  received.fromName = "Ann";
  received.toActorId = "local";
  applyPartySocialEvent(received);
  s.t.pumpAndSettle();
  ASSERT_TRUE(s.t.exists(find::byKey("party-invite-prompt")));
  s.shot("ingame_party_invite.png");
  s.t.tap(find::byKey("party-invite-prompt-decline"));
  s.t.pumpAndSettle();
  EXPECT_TRUE(intentAs<DeclinePartyInviteIntent>(*s.sent.back()));
  EXPECT_FALSE(s.t.exists(find::byKey("party-invite-prompt")));
}

// Each member row shows its overheal shield as a strip over its health bar:
// as long as the shield's share of the maximum hit points, never longer
// than the bar, and absent without a shield (for the local hero too).
TEST(PartyScreen, EachMembersShieldShowsAsAStripOverItsHealth) {
  PartyScreen s;
  struct Case {
    const char* what;
    PartyMemberStats stats;
    double share;  // of the health bar's width; 0: no strip
  };
  const Case cases[] = {
      {"a quarter", {9, 100, 200, 50}, 0.25},
      {"beyond the maximum", {9, 100, 200, 500}, 1.0},
      {"none", {9, 100, 200, 0}, 0},
  };
  PartyUpdatedEvent joined;
  joined.partyId = "party-1";
  joined.leaderActorId = "local";
  joined.members = {{"local", "Mira"}, {"chr-b", "Bertrand"}};
  joined.reason = "joined";
  applyPartySocialEvent(joined);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.social->world.stats["local"] = PartyMemberStats{14, 180, 200, 0};
    s.social->world.others = c.stats;
    // The HUD's refresh notices the new numbers within its 200 ms.
    s.t.pumpFor(engine::milliseconds(250));
    ASSERT_TRUE(s.t.exists(find::byKey("party-health-chr-b")));
    const auto bar = s.t.rectOf(find::byKey("party-health-chr-b"));
    const auto strip = s.t.rectOf(find::byKey("party-shield-chr-b"));
    EXPECT_EQ(s.t.rectOf(find::byKey("party-shield-local")).height(), 0) << "the hero has no shield";
    if (c.share == 0) {
      EXPECT_EQ(strip.height(), 0);
      continue;
    }
    EXPECT_GT(strip.height(), 0);
    EXPECT_LE(strip.bottom, bar.top) << "the strip stands over the bar";
    // The one strip on the screen: neither the hero's row nor its top bar has one.
    const auto gold = s.t.rectOf(find::byKey("overheal-shield-fill"));
    EXPECT_NEAR(gold.width(), bar.width() * c.share, 1.0);
    if (c.share == 0.25) s.shot("ingame_party_hud_shield.png");
  }
}

// Over the solo world, in a party with a bot: the hero's own row follows a
// change of its hit points in the frame the top bar shows it, not up to a
// refresh later.
TEST(PartyScreen, TheHerosRowFollowsItsHitPointsWithTheTopBar) {
  ingametest::WorldScreen w({1280, 720});
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  SoloWorld* solo = w.solo();
  ASSERT_TRUE(solo && solo->hero() && solo->bridge());
  PartyUpdatedEvent joined;
  joined.partyId = "party-1";
  joined.leaderActorId = "local";
  joined.members = {{"local", "Mira"}, {"vp-1", "Bot"}};
  joined.reason = "joined";
  solo->bridge()->applyEvents({std::make_shared<PartyUpdatedEvent>(joined)});
  w.t.pumpFor(engine::milliseconds(400));
  ASSERT_TRUE(w.t.exists(find::byKey("party-member-local")));
  Character& hero = *solo->hero();
  for (int64_t hp : {hero.maxHitPoints - 17, hero.maxHitPoints - 41}) {
    SCOPED_TRACE(hp);
    hero.hitPoints = hp;
    const std::string label = resourceLabelCandidates(hp, hero.maxHitPoints, hero.shield).front();
    // One frame: the top bar and the party row show the new numbers together.
    w.t.pump(engine::milliseconds(16));
    w.t.pump();
    EXPECT_EQ(w.t.count(find::text(label)), 2u) << "the top bar and the hero's row show " << label;
  }
  resetPartySocialStates();
}

// Online, in a party, when the connection drops: while the session
// reconnects the hero's own row keeps the hero's numbers and offers no
// teleport to itself, as while welcomed and again once welcomed back.
TEST(PartyScreen, TheHerosRowStaysItsOwnWhileTheSessionReconnects) {
  simtest::FakeSimRoutes routes;
  std::shared_ptr<SimSession> session;
  // The world is composed over the session it plays through, as online.
  ingametest::WorldScreen w({1280, 720}, [&](engine::ui::BuildContext& c) {
    SimSessionPorts ports;
    ports.openRoute = routes.opener();
    ports.hostStore = std::make_shared<testsupport::MemorySimHostStore>();
    ports.log = [](const std::string&) {};
    session = std::make_shared<SimSession>(std::move(ports));
    setSimSession(session);
    serverPlaySession() = "chr-1";
    openGameScreen(c, GameScreenOptions{});
  });
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  auto connecting = session->connect(simtest::simLogin());
  w.t.pump();
  ASSERT_TRUE(routes.last());
  routes.last()->deliver(simtest::simWelcome("a-1"));
  w.t.pump();
  ASSERT_TRUE(session->isConnected());
  PartyUpdatedEvent joined;
  joined.partyId = "party-1";
  joined.leaderActorId = "a-1";
  joined.members = {{"a-1", "Mira"}, {"a-2", "Bryn"}};
  joined.reason = "joined";
  routes.last()->deliver(simtest::simBatch(1, {simEventToJson(joined)}, 20));
  w.t.pumpFor(engine::milliseconds(400));

  const Character& hero = *w.solo()->hero();
  const auto ownRowIsTheHeros = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_TRUE(w.t.exists(find::byKey("party-member-a-1")));
    EXPECT_FALSE(w.t.exists(find::byKey("party-teleport-a-1")));
    EXPECT_TRUE(w.t.exists(find::byKey("party-teleport-a-2")));
    const std::string label = resourceLabelCandidates(hero.hitPoints, hero.maxHitPoints, hero.shield).front();
    EXPECT_EQ(w.t.count(find::text(label)), 2u) << "the top bar and the hero's row show " << label;
  };
  ownRowIsTheHeros("welcomed");
  routes.last()->dropByPeer();
  // The attempt waits for its welcome; the HUD refreshes within 200 ms.
  w.t.pumpFor(engine::milliseconds(400));
  ASSERT_TRUE(session->recovering);
  ownRowIsTheHeros("reconnecting");
  routes.last()->deliver(simtest::simWelcome("a-1"));
  w.t.pumpFor(engine::milliseconds(400));
  ASSERT_FALSE(session->recovering);
  ownRowIsTheHeros("welcomed back");
  auto left = session->disconnect();
  w.t.pumpFor(engine::milliseconds(3000));
}
