// The card of another player, as the game screen stacks it.
#include <gtest/gtest.h>

#include "components/game/creatures/net_player_proxy.h"
#include "components/ui/ingame/ingame_overlays.h"
#include "components/ui/ingame/chat_state.h"
#include "components/ui/shell_services.h"
#include "components/ui/social/party_states.h"
#include "components/ui/social/player_inspect.h"
#include "components/ui/social/player_trade.h"
#include "platform/testing/tester.h"
#include "sim/protocol/intent_social.h"
#include "sim/protocol/intent_trade.h"
#include "platform/ui/layout.h"

namespace vorthune {
namespace {

using engine::testing::Tester;
namespace find = engine::testing::find;

TEST(PlayerCard, AttackFollowInviteAndInspectAreOfferedAndEachCloses) {
  Tester t({1280, 720});
  t.mount(playerActionCard());
  t.pump();
  EXPECT_FALSE(t.exists(find::byKey("player-card")));
  int attacks = 0, follows = 0;
  auto open = [&] {
    PlayerActionTarget target;
    target.actorId = "b-1";
    target.name = "Bryn";
    target.attack = [&] { ++attacks; };
    target.follow = [&] { ++follows; };
    playerActionMenuState().open(target);
    t.pump();
  };
  open();
  EXPECT_TRUE(t.exists(find::text("Bryn")));
  EXPECT_TRUE(t.exists(find::byKey("player-card-invite")));
  EXPECT_TRUE(t.exists(find::byKey("player-card-inspect")));
  t.tap(find::byKey("player-card-attack"));
  t.pump();
  EXPECT_EQ(attacks, 1);
  EXPECT_FALSE(t.exists(find::byKey("player-card")));
  open();
  t.tap(find::byKey("player-card-follow"));
  t.pump();
  EXPECT_EQ(follows, 1);
  open();
  playerActionMenuState().closeFor("someone-else");
  t.pump();
  EXPECT_TRUE(t.exists(find::byKey("player-card")));
  playerActionMenuState().closeFor("b-1");
  t.pump();
  EXPECT_FALSE(t.exists(find::byKey("player-card")));
  t.mount(engine::ui::sizedBox(1, 1));
  t.pump();
}

TEST(PlayerCard, TradeTeleportAndInspectRowsHandTheirWorkOn) {
  Tester t({1280, 720});
  std::vector<SimIntentPtr> sent;
  bool online = false, walking = false;
  socialIntentPorts().submit = [&](const SimIntentPtr& i) { sent.push_back(i); };
  socialIntentPorts().connected = [&] { return online; };
  playerInspectState().viewerMoving = [&] { return walking; };
  t.mount(playerActionCard());
  auto open = [&](const std::string& id) {
    PlayerActionTarget target;
    target.actorId = id;
    target.name = "Bryn";
    playerActionMenuState().open(target);
    t.pump();
  };
  // Offline a trade request is refused on the spot and nothing is sent.
  open("b-1");
  EXPECT_FALSE(t.exists(find::byKey("player-card-teleport"))) << "not in the party";
  t.tap(find::byKey("player-card-trade"));
  t.pump();
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(gameBannerState().message(), "Player trading requires an online connection.");
  EXPECT_FALSE(t.exists(find::byKey("player-card")));
  online = true;
  open("b-1");
  t.tap(find::byKey("player-card-trade"));
  t.pump();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(intentAs<RequestTradeIntent>(*sent[0])->targetActorId, "b-1");

  // A party member can be teleported to.
  PartyUpdatedEvent party;
  party.partyId = "p";
  party.members = {{"local", "Mira"}, {"b-1", "Bryn"}};
  applyPartySocialEvent(party);
  open("b-1");
  t.tap(find::byKey("player-card-teleport"));
  t.pump();
  EXPECT_TRUE(intentAs<TeleportToPartyMemberIntent>(*sent.back()));

  // Message opens the private chat with the player, shown and empty.
  chatState().input.setText("left over");
  open("b-1");
  t.tap(find::byKey("player-card-message"));
  t.pump();
  EXPECT_TRUE(chatState().shown());
  EXPECT_EQ(chatState().activePrivateDisplayName(), "Bryn");
  EXPECT_EQ(chatState().input.text(), "");
  chatState().closePrivateChat("Bryn");
  chatState().close();

  // Walking dims Inspect; a tap still closes the card and refuses with a text.
  walking = true;
  open("b-1");
  const size_t before = sent.size();
  t.tap(find::byKey("player-card-inspect"));
  t.pump();
  EXPECT_EQ(sent.size(), before);
  EXPECT_EQ(gameBannerState().message(), "Stand still to inspect another player.");
  EXPECT_FALSE(t.exists(find::byKey("player-card")));

  t.mount(engine::ui::sizedBox(1, 1));
  t.pump();
  resetPartySocialStates();
  playerTradeState().reset();
  playerInspectState().viewerMoving = nullptr;
  socialIntentPorts() = {};
}

}  // namespace
}  // namespace vorthune
