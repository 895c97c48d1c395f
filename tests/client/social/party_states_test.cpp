// The client's party, activity-invite and friend-teleport states: which
// updates change the party and what each player is told, which operations
// send which intents, and the expiry timers of the two timed requests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/game/spells/friend_heal_pin.h"
#include "components/ui/party/party_states.h"
#include "platform/runtime/executor.h"
#include "sim/protocol/intent_social.h"
#include "client/social/social_world_recorder.h"

using namespace vorthune;

namespace {

// Captures every intent the states send, as the player with `me`.
struct SocialRig {
  // Declared first and so destroyed last: the destructor body resets the states while the executor
  // behind their timers still exists.
  engine::VirtualExecutor ex;
  socialtest::SocialRig bound;
  std::vector<SimIntentPtr>& sent = bound.sent;
  // A reference into the bound world, so a test can become another player after construction by
  // assigning to it.
  std::string& me = bound.world.me;

  SocialRig() {
    me = "chr-a";
    resetPartySocialStates();
    friendHealPin().unpin();
  }
  ~SocialRig() { resetPartySocialStates(); }
  template <class I>
  const I* last() const {
    return sent.empty() ? nullptr : intentAs<I>(*sent.back());
  }
};

// The first id becomes the leader, so the order of ids matters; an empty list gives an empty
// leader. Each member is named "N" plus the id.
PartyUpdatedEvent update(std::string partyId, std::vector<std::string> ids, std::string reason) {
  PartyUpdatedEvent e;
  e.partyId = std::move(partyId);
  e.leaderActorId = ids.empty() ? "" : ids.front();
  for (const std::string& id : ids) e.members.push_back({id, "N" + id});
  e.reason = std::move(reason);
  return e;
}

// The sender is the same for each offer, chr-b named Bo, so tests tell offers apart by their
// instance id.
ActivitySummonOfferedEvent offer(std::string to, std::string instance, int64_t seconds = 60) {
  ActivitySummonOfferedEvent e;
  e.fromActorId = "chr-b";
  e.fromName = "Bo";
  e.toActorId = std::move(to);
  e.activityTitle = "The Rat Warrens";
  e.instanceId = std::move(instance);
  e.expiresInSeconds = seconds;
  return e;
}

// The id is needed twice, for the actor and for the name padded with blanks, so unlike the
// addressee it is copied rather than moved.
FriendTeleportRequestedEvent teleportRequest(std::string from, std::string to, int64_t seconds = 60) {
  FriendTeleportRequestedEvent e;
  e.fromActorId = from;
  e.fromName = "  " + from + " ";
  e.toActorId = std::move(to);
  e.expiresInSeconds = seconds;
  return e;
}

}  // namespace

TEST(PartyState, UpdatesChangeOnlyTheOwnPartyAndTellEachPlayerTheirText) {
  // The updates in before build the starting party and their texts are ignored. The text returned
  // for update and the number of members left after it are what a row checks, as seen by chr-a.
  struct Case {
    const char* name;
    std::vector<PartyUpdatedEvent> before;
    PartyUpdatedEvent update;
    std::optional<std::string> text;
    size_t members;
  };
  // What a reason means depends on whether chr-a is still listed. With "left", a list of chr-b and
  // chr-c makes chr-a the leaver and empties the party, while a list of chr-a and chr-c keeps two
  // members and says nothing. An update for p9, which does not list chr-a, must not touch p1, and
  // an empty sync must not be taken for a disband.
  const std::vector<Case> cases{
      {"a join lists everyone", {}, update("p1", {"chr-b", "chr-a"}, "joined"), "Party formed.", 2},
      {"a pair breaks up", {update("p1", {"chr-a", "chr-b"}, "joined")}, update("p1", {}, "disbanded"),
       "The party disbanded.", 0},
      {"the leaver of three", {update("p1", {"chr-a", "chr-b", "chr-c"}, "joined")},
       update("p1", {"chr-b", "chr-c"}, "left"), "You left the party.", 0},
      {"kicked", {update("p1", {"chr-a", "chr-b", "chr-c"}, "joined")}, update("p1", {"chr-b", "chr-c"}, "kicked"),
       "You were removed from the party.", 0},
      {"a stayer of three", {update("p1", {"chr-a", "chr-b", "chr-c"}, "joined")},
       update("p1", {"chr-a", "chr-c"}, "left"), std::nullopt, 2},
      {"another party", {update("p1", {"chr-a", "chr-b"}, "joined")}, update("p9", {"chr-x", "chr-y"}, "joined"),
       std::nullopt, 2},
      {"an empty sync keeps the party", {update("p1", {"chr-a", "chr-b"}, "joined")}, update("", {}, "sync"),
       std::nullopt, 2},
      {"never a member", {}, update("p1", {}, "disbanded"), std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each row resets the shared states, so no party carries over into the next
    // case.
    SocialRig r;
    for (const auto& e : c.before) partyState().applyUpdated(e);
    EXPECT_EQ(partyState().applyUpdated(c.update), c.text);
    EXPECT_EQ(partyState().members.size(), c.members);
    // A party exists from two members on, the same limit the HUD uses for showing its list.
    EXPECT_EQ(partyState().hasParty(), c.members >= 2);
  }
}

TEST(PartyState, BothPlayersOfABrokenPairAreToldItDisbanded) {
  for (const char* me : {"chr-a", "chr-b"}) {
    SocialRig r;
    // The rig starts as chr-a each time, so the player is switched afterwards. chr-a is also the
    // leader here, which makes the loop cover the leader and the other member. The disbanding
    // update lists nobody, so the text cannot depend on who left.
    r.me = me;
    partyState().applyUpdated(update("p1", {"chr-a", "chr-b"}, "joined"));
    EXPECT_EQ(applyPartySocialEvent(update("p1", {}, "disbanded")), "The party disbanded.") << me;
  }
}

TEST(PartyState, AnUpdateListingThePlayerClearsTheInviteAndKeepsThePinToMembers) {
  SocialRig r;
  partyState().applyUpdated(update("p1", {"chr-a", "chr-b", "chr-c"}, "joined"));
  friendHealPin().toggle("chr-c");
  partyState().setPendingInvite("Zed");
  // One update has two effects: it lists chr-a, which settles the open invite, and it no longer
  // lists chr-c, which releases the heal pin on that player.
  partyState().applyUpdated(update("p1", {"chr-a", "chr-b"}, "left"));
  EXPECT_FALSE(partyState().pendingInvite);
  EXPECT_FALSE(friendHealPin().pinnedActorId());
  EXPECT_EQ(partyState().leaderActorId, "chr-a");
}

TEST(PartyState, OperationsSendTheirIntentsAsTheLocalActor) {
  SocialRig r;
  // Blank names and ids count as missing, so none of these calls may send an intent. Teleporting
  // is refused for another reason: without a party there is no member to go to.
  partyState().invite("  ", " ");
  partyState().inviteByName("   ");
  partyState().kickByName(" ");
  partyState().teleportTo("chr-b");  // no party yet
  EXPECT_TRUE(r.sent.empty());

  // An id is enough without a name. The name then travels as an empty string, whereas an invite by
  // name leaves the id unset.
  partyState().invite("", "chr-b");
  const auto* byId = r.last<InvitePartyIntent>();
  ASSERT_TRUE(byId);
  EXPECT_EQ(byId->actorId, "chr-a");
  EXPECT_EQ(byId->targetActorId, "chr-b");
  EXPECT_EQ(byId->targetName, "");

  partyState().inviteByName("  Bo  ");
  ASSERT_TRUE(r.last<InvitePartyIntent>());
  // The blanks around the name are trimmed before it is sent.
  EXPECT_EQ(r.last<InvitePartyIntent>()->targetName, "Bo");
  EXPECT_FALSE(r.last<InvitePartyIntent>()->targetActorId);

  partyState().kickByName(" Bo ");
  ASSERT_TRUE(r.last<KickPartyMemberIntent>());
  EXPECT_EQ(r.last<KickPartyMemberIntent>()->targetName, "Bo");

  partyState().applyUpdated(update("p1", {"chr-a", "chr-b"}, "joined"));
  // chr-z is not in the party, so the newest intent is still the kick and the lookup gives null.
  partyState().teleportTo("chr-z");
  EXPECT_FALSE(r.last<TeleportToPartyMemberIntent>());
  partyState().teleportTo("chr-b");
  ASSERT_TRUE(r.last<TeleportToPartyMemberIntent>());
  EXPECT_EQ(r.last<TeleportToPartyMemberIntent>()->memberActorId, "chr-b");

  partyState().setPendingInvite("Zed");
  partyState().declineInvite();
  EXPECT_FALSE(partyState().pendingInvite);
  EXPECT_TRUE(r.last<DeclinePartyInviteIntent>());
}

TEST(PartyState, WithoutAWorldIntentsAreDroppedAndTheActorIsLocal) {
  engine::VirtualExecutor ex;
  // Empty ports mean that no world is bound. This test uses a bare executor because the rig would
  // bind one.
  socialIntentPorts() = {};
  EXPECT_EQ(socialIntentPorts().actorId(), "local");
  partyState().inviteByName("Bo");  // nothing to reach, nothing thrown
  partyState().setPendingInvite("Bo");
  // The answer goes nowhere, yet the invite must still be cleared, or its prompt would stay open.
  partyState().acceptInvite();
  EXPECT_FALSE(partyState().pendingInvite);
}

TEST(PartySocialEvents, RoutingAnswersOnlyTheLocalPlayer) {
  SocialRig r;
  PartyActionRejectedEvent mine;
  mine.actorId = "chr-a";
  mine.reason = "party_full";
  // A copy that differs only in the actor, so the missing text below can only come from the
  // rejection being meant for someone else.
  PartyActionRejectedEvent theirs = mine;
  theirs.actorId = "chr-b";
  EXPECT_EQ(applyPartySocialEvent(mine), "The party is full.");
  EXPECT_EQ(applyPartySocialEvent(theirs), std::nullopt);

  PartyInviteReceivedEvent invite;
  invite.fromName = "Bo";
  invite.toActorId = "chr-c";
  // Addressed to chr-c, so it must not open a prompt for chr-a. The same event is then sent again
  // with only the addressee changed.
  applyPartySocialEvent(invite);
  EXPECT_FALSE(partyState().pendingInvite);
  invite.toActorId = "chr-a";
  applyPartySocialEvent(invite);
  ASSERT_TRUE(partyState().pendingInvite);
  EXPECT_EQ(partyState().pendingInvite->fromName, "Bo");

  ActivitySummonRejectedEvent refused;
  refused.actorId = "chr-a";
  refused.reason = "busy";
  EXPECT_EQ(applyPartySocialEvent(refused), "Leave your current dungeon or arena first.");
}

TEST(PartySocialEvents, RejectionTextsFallBackForUnknownReasons) {
  // Each table ends with a reason the state does not know, "what" here and an empty one below, to
  // reach the fallback text. "not_in_party" is in both tables with different wording, so the two
  // states cannot share one lookup.
  const std::pair<const char*, const char*> party[] = {
      {"unknown_player", "Player not found."},
      {"already_in_party", "That player is already in a party."},
      {"no_invite", "No party invite pending."},
      {"invite_expired", "That party invite expired."},
      {"not_in_party", "You are not in a party."},
      {"not_leader", "Only the party leader can do that."},
      {"cannot_invite_self", "You cannot invite yourself."},
      {"what", "Party request failed."},
  };
  for (const auto& [reason, text] : party) EXPECT_EQ(PartyState::rejectMessage(reason), text) << reason;
  const std::pair<const char*, const char*> activity[] = {
      {"no_summon", "No activity invite pending."},
      {"summon_expired", "That activity invite expired."},
      {"not_in_party", "You are no longer in that party."},
      {"activity_closed", "That activity has already ended."},
      {"already_inside", "You are already inside."},
      {"level_required", "Your level is too low for that activity."},
      {"in_combat", "You cannot teleport while in combat."},
      {"instance_full", "That activity is full."},
      {"", "Could not join the activity."},
  };
  for (const auto& [reason, text] : activity) EXPECT_EQ(ActivitySummonState::rejectMessage(reason), text) << reason;
}

TEST(ActivitySummonState, ASecondOfferRestartsTheTimerAndTheOldTimerNeverClearsIt) {
  SocialRig r;
  EXPECT_EQ(activitySummonState().applyOffered(offer("chr-z", "i1")), std::nullopt);
  EXPECT_FALSE(activitySummonState().pending());

  EXPECT_EQ(activitySummonState().applyOffered(offer("chr-a", "i1")), "Bo invites you to The Rat Warrens.");
  // The second offer comes at 40 s and runs until 100 s. At 70 s the first offer's limit of 60 s
  // has passed, but i2 must still be there; at 100.001 s it is gone. A timer left over from i1
  // would have cleared i2 at 60 s.
  r.ex.advanceMs(40'000);
  activitySummonState().applyOffered(offer("chr-a", "i2"));
  r.ex.advanceMs(30'000);  // the first offer's 60 s are over
  ASSERT_TRUE(activitySummonState().pending());
  EXPECT_EQ(activitySummonState().pending()->instanceId, "i2");
  r.ex.advanceMs(30'001);  // and now the second's
  EXPECT_FALSE(activitySummonState().pending());

  activitySummonState().accept();  // nothing pending: nothing sent
  EXPECT_TRUE(r.sent.empty());
  activitySummonState().applyOffered(offer("chr-a", "i3"));
  activitySummonState().accept();
  ASSERT_TRUE(r.last<RespondActivitySummonIntent>());
  EXPECT_TRUE(r.last<RespondActivitySummonIntent>()->accept);
  // Accepting also clears the offer, so a second accept would find nothing to answer.
  EXPECT_FALSE(activitySummonState().pending());
}

TEST(FriendTeleportState, ASecondRequestRestartsTheTimerAndALateAnswerSendsNothing) {
  SocialRig r;
  EXPECT_EQ(friendTeleportState().applyRequested(teleportRequest("chr-b", "chr-q")), std::nullopt);
  EXPECT_FALSE(friendTeleportState().pending());

  friendTeleportState().applyRequested(teleportRequest("chr-b", "chr-a"));
  // The second request arrives at 59 s and lasts until 119 s. At 61 s the first one's time is over
  // while chr-c is still pending, and at 121 s nothing is left to decline.
  r.ex.advanceMs(59'000);
  friendTeleportState().applyRequested(teleportRequest("chr-c", "chr-a"));
  r.ex.advanceMs(2'000);
  ASSERT_TRUE(friendTeleportState().pending());
  EXPECT_EQ(friendTeleportState().pending()->requesterActorId, "chr-c");
  r.ex.advanceMs(60'000);
  EXPECT_FALSE(friendTeleportState().pending());
  friendTeleportState().decline();
  EXPECT_TRUE(r.sent.empty());

  friendTeleportState().applyRequested(teleportRequest("chr-d", "chr-a", 0));  // no timer
  // A duration of 0 means no expiry rather than an immediate one: after ten minutes the request
  // still waits for its answer.
  r.ex.advanceMs(600'000);
  ASSERT_TRUE(friendTeleportState().pending());
  friendTeleportState().decline();
  const auto* answer = r.last<RespondFriendTeleportIntent>();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->actorId, "chr-a");
  EXPECT_EQ(answer->requesterActorId, "chr-d");
  EXPECT_FALSE(answer->accept);
}
