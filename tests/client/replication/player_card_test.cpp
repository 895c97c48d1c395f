// The card of another player, as the game screen stacks it.
#include <gtest/gtest.h>

#include "components/game/creatures/net_player_proxy.h"
#include "../ingame/ingame_test_support.h"
#include "components/ui/ingame/ingame_overlays.h"
#include "components/ui/chat/chat_state.h"
#include "components/ui/shell_services.h"
#include "components/ui/social/friend_social_service.h"
#include "components/ui/guild/guild_state.h"
#include "components/ui/party/party_states.h"
#include "components/ui/inspect/player_inspect.h"
#include "components/ui/trade/player_trade.h"
#include "platform/testing/tester.h"
#include "sim/protocol/intent_social.h"
#include "sim/protocol/intent_trade.h"
#include "platform/ui/layout.h"
#include "client/social/social_world_recorder.h"
#include "client/social/friend_doors_fake.h"

namespace vorthune {
namespace {

using engine::testing::Tester;
namespace find = engine::testing::find;

// The attack and follow callbacks only bump counters, so a tap proves itself twice: its counter
// reads 1 and the card is gone after the next pump. Because these taps close the card, the test
// has to reopen it through the lambda before each following step.
TEST(PlayerCard, AttackFollowInviteAndInspectAreOfferedAndEachCloses) {
  Tester t({1280, 720});
  t.mount(playerActionMenu());
  t.pump();
  EXPECT_FALSE(t.exists(find::byKey("player-card")));
  int attacks = 0, follows = 0;
  auto open = [&] {
    PlayerActionTarget target;
    target.actorId = "b-1";
    target.name = "Bryn";
    // The callbacks capture the counters by reference, so the target must not be used once this
    // test's locals are gone.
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
  // Closing is matched on the actor id: an id other than the shown one leaves the card up, and
  // only "b-1" takes it down.
  playerActionMenuState().closeFor("someone-else");
  t.pump();
  EXPECT_TRUE(t.exists(find::byKey("player-card")));
  playerActionMenuState().closeFor("b-1");
  t.pump();
  EXPECT_FALSE(t.exists(find::byKey("player-card")));
  // Mounting a bare box takes the menu out of the tree before the tester and the counters are
  // destroyed.
  t.mount(engine::ui::sizedBox(1, 1));
  t.pump();
}

TEST(PlayerCard, TradeTeleportAndInspectRowsHandTheirWorkOn) {
  Tester t({1280, 720});
  socialtest::SocialRig social;
  std::vector<SimIntentPtr>& sent = social.sent;
  // These are references into the rig's world, so assigning to them later changes what the menu
  // sees on its next question.
  bool &online = social.world.online, &walking = social.world.moving;
  t.mount(playerActionMenu());
  // No attack or follow callback is set here, because the rows under test do their work through
  // intents, the banner and the chat.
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
  // The size is asserted, not just expected, because the next line indexes the vector and would
  // read past its end if nothing had been sent.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(intentAs<RequestTradeIntent>(*sent[0])->targetActorId, "b-1");

  // A party member can be teleported to.
  PartyUpdatedEvent party;
  // The teleport row was absent for "b-1" above; listing that id among the members is the only
  // change that makes it appear here.
  party.partyId = "p";
  party.members = {{"local", "Mira"}, {"b-1", "Bryn"}};
  applyPartySocialEvent(party);
  open("b-1");
  t.tap(find::byKey("player-card-teleport"));
  t.pump();
  // This looks at the last intent instead of a fixed index, so it does not pin how many were sent
  // on the way. The trade intent from before keeps the vector from being empty.
  EXPECT_TRUE(intentAs<TeleportToPartyMemberIntent>(*sent.back()));

  // Message opens the private chat with the player, shown and empty.
  chatState().input.setText("left over");
  open("b-1");
  t.tap(find::byKey("player-card-message"));
  t.pump();
  EXPECT_TRUE(chatState().shown());
  EXPECT_EQ(chatState().activePrivateDisplayName(), "Bryn");
  EXPECT_EQ(chatState().input.text(), "");
  // The chat state is reached through an accessor and is not owned by this test, so both the
  // private chat and the window are closed again here.
  chatState().closePrivateChat("Bryn");
  chatState().close();

  // Walking dims Inspect; a tap still closes the card and refuses with a text.
  walking = true;
  open("b-1");
  // Earlier steps have already sent intents, so the refusal is measured against the count taken
  // here and not against zero.
  const size_t before = sent.size();
  t.tap(find::byKey("player-card-inspect"));
  t.pump();
  EXPECT_EQ(sent.size(), before);
  EXPECT_EQ(gameBannerState().message(), "Stand still to inspect another player.");
  EXPECT_FALSE(t.exists(find::byKey("player-card")));

  t.mount(engine::ui::sizedBox(1, 1));
  t.pump();
  // Party and trade states also live outside the test. Left as they are, "b-1" would still be a
  // party member for whatever runs next.
  resetPartySocialStates();
  playerTradeState().reset();
}

// Opens the card without attack or follow callbacks and pumps once, so the caller can search for
// its rows straight away. It may be called while another card is open: the new target then takes
// that card's place, which the table loops below rely on.
void openCardFor(Tester& t, const std::string& id, const std::string& name) {
  PlayerActionTarget target;
  target.actorId = id;
  target.name = name;
  playerActionMenuState().open(target);
  t.pump();
}

SocialFriend mmoFriend(std::string id, std::string name) {
  // The fields are filled by position, so a change to the order of the members in SocialFriend has
  // to be carried over here.
  return SocialFriend{std::move(id), std::move(name), "", 0, SocialFriendSource::mmo};
}

TEST(PlayerCard, FriendRowRemovesAddsOrOnlyShowsAPendingRequest) {
  Tester t({1280, 720});
  FriendSocialService& service = friendSocialService();
  socialtest::BoundFriendDoors friends;
  const std::vector<socialtest::FakeFriendDoors::Sent>& sent = friends.doors.sent;
  // The service is shared, so its lists are emptied before the test puts in its own friend and
  // requests.
  service.social = {};
  service.social.friends = {mmoFriend("acc-bryn", "Bryn")};
  FriendRequest pending;
  // No status is set on this request, so it counts as pending through the default value of the
  // field.
  pending.id = "fr-1";
  pending.fromAccountId = "acc-me";
  pending.toAccountId = "acc-cato";
  pending.toDisplayName = " cato ";
  // The copy keeps the account ids of the pending request; only its id, display name and status
  // differ. "Dara" therefore gets the add label because the request is declined, not because it is
  // missing.
  FriendRequest settled = pending;
  settled.id = "fr-2";
  settled.toDisplayName = "Dara";
  settled.status = FriendRequestStatus::declined;
  service.social.outgoing = {pending, settled};
  t.mount(playerActionMenu());

  struct Case {
    const char* name;
    const char* label;
  };
  // Names meet after trimming and case folding; a settled request is no
  // longer pending.
  for (const Case c : {Case{"  bRYN ", "Remove from Friends"}, Case{"Cato", "Request pending"},
                       Case{"Dara", "Add to Friends"}, Case{"Eli", "Add to Friends"}}) {
    openCardFor(t, "b-1", c.name);
    EXPECT_TRUE(t.exists(find::text(c.label))) << c.name;
  }

  // Pending: the tap sends nothing and the card stays.
  openCardFor(t, "b-3", "Cato");
  ingametest::screenshotToBuild(t, "player_card_pending.png");
  t.tap(find::byKey("player-card-friend"));
  t.pump();
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(t.exists(find::byKey("player-card")));

  openCardFor(t, "b-4", "Eli");
  t.tap(find::byKey("player-card-friend"));
  t.pump();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].action, "send");
  EXPECT_EQ(sent[0].target.targetActorId, "b-4");
  EXPECT_EQ(gameBannerState().message(), "Friend request sent to Eli");
  EXPECT_FALSE(t.exists(find::byKey("player-card")));

  // The stored friend is "Bryn" but the card says "bryn". The removal takes the account id
  // "acc-bryn" from the friends list, while the banner repeats the name as the card spelled it.
  openCardFor(t, "b-1", "bryn");
  t.tap(find::byKey("player-card-friend"));
  t.pump();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].action, "remove");
  EXPECT_EQ(sent[1].target.targetAccountId, "acc-bryn");
  EXPECT_EQ(gameBannerState().message(), "Removed bryn from Friends");

  // The service's refusal is the banner.
  friends.doors.online = false;
  openCardFor(t, "b-4", "Eli");
  t.tap(find::byKey("player-card-friend"));
  t.pump();
  EXPECT_EQ(gameBannerState().message(), "Connect to the sim server to send friend requests");

  t.mount(engine::ui::sizedBox(1, 1));
  t.pump();
  // Lists, message and notice are cleared one by one, since the service outlives this test and
  // would carry the last refusal along.
  service.social = {};
  service.message.reset();
  service.notice.reset();
}

TEST(PlayerCard, GuildInviteOnlineForLeadersAndOfficersToUntaggedPlayers) {
  Tester t({1280, 720});
  socialtest::SocialRig social;
  std::vector<SimIntentPtr>& sent = social.sent;
  bool& online = social.world.online;
  online = true;
  // The world calls the local player "chr-me" while the roster below lists "me". The offered cases
  // hold only if the menu matches these two forms when it looks up the player's role.
  social.world.me = "chr-me";
  GuildState& g = guildState();
  // Installs a guild whose single member is the local player, so the role passed in is the one
  // that decides whether the invite is offered.
  auto guildAs = [&](GuildRole role) {
    GuildView v;
    v.id = "g1";
    v.name = "Alpha";
    v.tag = "AB1";
    GuildMemberView me;
    me.characterId = "me";
    me.name = "Mira";
    me.role = role;
    v.members = {me};
    g.guild = v;
    g.notifyListeners();
  };
  // The target "chr-free" has no entry in this map and can be invited; "chr-tagged" has one, and
  // even an officer gets no invite row for it.
  g.tags["chr-tagged"] = "ZZZ";
  g.tags["chr-blank"] = "";
  t.mount(playerActionMenu());

  struct Case {
    std::optional<GuildRole> role;
    bool online;
    const char* target;
    bool offered;
  };
  for (const Case c : {Case{GuildRole::leader, true, "chr-free", true}, Case{GuildRole::officer, true, "chr-free", true},
                       Case{GuildRole::officer, true, "chr-blank", true},
                       Case{GuildRole::officer, true, "chr-tagged", false},
                       Case{GuildRole::member, true, "chr-free", false},
                       Case{GuildRole::leader, false, "chr-free", false}, Case{std::nullopt, true, "chr-free", false}}) {
    // A case without a role stands for a player in no guild, so the guild left by the case before
    // it must be removed.
    if (c.role)
      guildAs(*c.role);
    else
      g.guild.reset();
    online = c.online;
    openCardFor(t, c.target, "Bryn");
    EXPECT_EQ(t.exists(find::byKey("player-card-guild-invite")), c.offered) << c.target << " " << c.online;
  }

  // The last case of the table removed the guild, so an officer's guild has to be set up again
  // before the row can be tapped.
  guildAs(GuildRole::officer);
  online = true;
  openCardFor(t, "chr-free", "Bryn");
  t.tap(find::byKey("player-card-guild-invite"));
  t.pump();
  ASSERT_EQ(sent.size(), 1u);
  const auto* invite = intentAs<InviteGuildIntent>(*sent[0]);
  // The cast yields null for another kind of intent, so it is asserted before the target is read
  // through it.
  ASSERT_TRUE(invite);
  EXPECT_EQ(invite->targetActorId, "chr-free");
  EXPECT_FALSE(t.exists(find::byKey("player-card")));

  t.mount(engine::ui::sizedBox(1, 1));
  t.pump();
  g.reset();
}

}  // namespace
}  // namespace vorthune
