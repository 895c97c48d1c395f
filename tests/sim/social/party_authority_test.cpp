#include <gtest/gtest.h>

#include "../dungeon_state/world_fixture.h"
#include "sim/protocol/event_social.h"
#include "sim/social/party_authority.h"

using namespace vorthune;
using namespace vorthune::test;

namespace party_authority_test {

struct PartyTest : ::testing::Test {
  PartyTest() {
    int64_t x = 2;
    for (const char* id : {"a", "b", "c", "d", "e", "f"}) {
      std::string name(id);
      name[0] = static_cast<char>(name[0] - 'a' + 'A');
      world.add(id, 1, x++, 2, HeadlessActorOptions{.name = name + "ee"});
    }
  }
  SimEvents invite(const std::string& from, const std::string& name) {
    return parties.applyInvite(InvitePartyIntent{.actorId = from, .targetName = name}, *world.w);
  }
  SimEvents accept(const std::string& who) {
    return parties.applyAccept(AcceptPartyInviteIntent{.actorId = who}, *world.w);
  }
  SimEvents leave(const std::string& who) { return parties.applyLeave(LeavePartyIntent{.actorId = who}, *world.w); }
  // "reject:<reason>", "<event type>:<reason or name>" of the first event, or "none".
  static std::string outcome(const SimEvents& events) {
    if (events.empty()) return "none";
    if (auto r = first<PartyActionRejectedEvent>(events)) return "reject:" + r->reason;
    if (auto u = first<PartyUpdatedEvent>(events)) return "updated:" + u->reason;
    if (auto i = first<PartyInviteReceivedEvent>(events)) return "invited:" + i->toName;
    if (auto d = first<PartyInviteDeclinedEvent>(events)) return "declined:" + d->fromActorId;
    return std::string(events.front()->type());
  }
  static std::vector<std::string> memberIds(const SimEvents& events) {
    std::vector<std::string> out;
    for (const auto& m : first<PartyUpdatedEvent>(events)->members) out.push_back(m.actorId);
    return out;
  }
  void join(const std::string& from, const std::string& who) {
    invite(from, world.actor(who).name);
    ASSERT_EQ(outcome(accept(who)), "updated:joined") << who;
  }
  WorldFixture world;
  PartyAuthority parties;
};

TEST_F(PartyTest, InvitesFindOthersOnlyAndAcceptsBuildTheParty) {
  // Oneself, by name or by id, is its own refusal; a name nobody has is unknown.
  EXPECT_EQ(outcome(invite("a", " AEE ")), "reject:cannot_invite_self");
  EXPECT_EQ(outcome(parties.applyInvite(InvitePartyIntent{.actorId = "a", .targetActorId = "a"}, *world.w)),
            "reject:cannot_invite_self");
  EXPECT_EQ(outcome(invite("a", "Zed")), "reject:unknown_player");
  EXPECT_EQ(outcome(invite("ghost", "Bee")), "none");
  EXPECT_EQ(outcome(accept("b")), "reject:no_invite");
  EXPECT_EQ(outcome(invite("a", " bEE ")), "invited:Bee");
  const SimEvents joined = accept("b");
  EXPECT_EQ(outcome(joined), "updated:joined");
  EXPECT_EQ(first<PartyUpdatedEvent>(joined)->partyId, "party-1");
  EXPECT_EQ(first<PartyUpdatedEvent>(joined)->leaderActorId, "a");
  EXPECT_EQ(memberIds(joined), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(outcome(invite("c", "Bee")), "reject:already_in_party");
  // Any member may invite; the newcomer joins that member's party.
  join("b", "c");
  EXPECT_EQ(parties.memberIdsFor("c"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(parties.memberIdsFor("f"), (std::vector<std::string>{"f"}));
}

TEST_F(PartyTest, AutoAcceptJoinsOnlyAFriendsParty) {
  world.w->autoAcceptPartyInviteIds.add("b");
  world.w->autoAcceptPartyInviteIds.add("c");
  parties.setFriendTest(
      [](const std::string& target, const std::string& inviter) { return target == "b" && inviter == "a"; });
  const SimEvents friendly = invite("a", "Bee");
  EXPECT_EQ(outcome(friendly), "updated:joined");
  EXPECT_EQ(first<PartyInviteReceivedEvent>(friendly), nullptr);
  // A stranger's invite to a player with auto-accept waits for an answer.
  EXPECT_EQ(outcome(invite("d", "Cee")), "invited:Cee");
  EXPECT_EQ(parties.partyFor("c"), nullptr);
}

TEST_F(PartyTest, AFullPartyRefusesTheSixthAndDropsTheInvite) {
  for (const char* id : {"b", "c", "d", "e"}) join("a", id);
  EXPECT_EQ(outcome(invite("a", "Fee")), "reject:party_full");
  // An invite made before the party filled is refused on accept and gone.
  PartyAuthority other;
  for (const char* id : {"b", "c", "d"}) {
    other.applyInvite(InvitePartyIntent{.actorId = "a", .targetActorId = id}, *world.w);
    other.applyAccept(AcceptPartyInviteIntent{.actorId = id}, *world.w);
  }
  other.applyInvite(InvitePartyIntent{.actorId = "a", .targetActorId = "e"}, *world.w);
  other.applyInvite(InvitePartyIntent{.actorId = "a", .targetActorId = "f"}, *world.w);
  other.applyAccept(AcceptPartyInviteIntent{.actorId = "e"}, *world.w);
  auto sixth = other.applyAccept(AcceptPartyInviteIntent{.actorId = "f"}, *world.w);
  EXPECT_EQ(outcome(sixth), "reject:party_full");
  EXPECT_EQ(outcome(other.applyAccept(AcceptPartyInviteIntent{.actorId = "f"}, *world.w)), "reject:no_invite");
}

TEST_F(PartyTest, LeavingHandsOverOrDisbands) {
  join("a", "b");
  join("a", "c");
  const SimEvents left = leave("a");
  ASSERT_EQ(left.size(), 1u);
  auto u = first<PartyUpdatedEvent>(left);
  EXPECT_EQ(u->reason, "left");
  EXPECT_EQ(u->leaderActorId, "b");  // the earliest to join
  EXPECT_EQ(memberIds(left), (std::vector<std::string>{"b", "c"}));
  const SimEvents broke = leave("c");
  ASSERT_EQ(broke.size(), 1u);
  auto d = first<PartyUpdatedEvent>(broke);
  EXPECT_EQ(d->reason, "disbanded");
  EXPECT_EQ(d->leaderActorId, "");
  EXPECT_TRUE(d->members.empty());
  EXPECT_EQ(parties.partyFor("b"), nullptr);
  EXPECT_EQ(outcome(leave("b")), "reject:not_in_party");
  const SimEvents sync = parties.applyRequestState(RequestPartyStateIntent{.actorId = "b"}, *world.w);
  EXPECT_EQ(first<PartyUpdatedEvent>(sync)->partyId, "");
  EXPECT_EQ(first<PartyUpdatedEvent>(sync)->reason, "sync");
}

TEST_F(PartyTest, KicksNeedTheLeaderAndAMember) {
  join("a", "b");
  join("a", "c");
  auto kick = [&](const std::string& who, const std::string& name) {
    return outcome(parties.applyKick(KickPartyMemberIntent{.actorId = who, .targetName = name}, *world.w));
  };
  EXPECT_EQ(kick("d", "Bee"), "reject:not_in_party");
  EXPECT_EQ(kick("b", "Cee"), "reject:not_leader");
  EXPECT_EQ(kick("a", "Aee"), "reject:unknown_player");  // not oneself
  EXPECT_EQ(kick("a", "Dee"), "reject:unknown_player");  // not a member
  EXPECT_EQ(kick("a", "Cee"), "updated:kicked");
  EXPECT_EQ(parties.memberIdsFor("a"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(PartyTest, InvitesEndWithTheirInviter) {
  // A newer invite replaces the older; a decline goes to the newer inviter.
  invite("a", "Cee");
  invite("b", "Cee");
  EXPECT_EQ(outcome(parties.applyDecline(DeclinePartyInviteIntent{.actorId = "c"}, *world.w)), "declined:b");
  // A detached inviter takes its invites along.
  invite("d", "Eee");
  parties.detachActor("d", *world.w);
  EXPECT_EQ(outcome(accept("e")), "reject:no_invite");
  // An inviter gone from the world without a detach: the stored invite expired.
  invite("f", "Eee");
  world.w->removeActor("f");
  EXPECT_EQ(outcome(accept("e")), "reject:invite_expired");
  EXPECT_EQ(outcome(accept("e")), "reject:no_invite");
}

struct ShareTest : PartyTest {
  std::map<std::string, int64_t> share(std::map<std::string, int64_t> awards, const std::string& killer = "a") {
    parties.applyExperienceShares(killer, awards, *world.w);
    return awards;
  }
  void place(const std::string& id, int64_t floor, int64_t tileX) {
    HeadlessActor& a = world.actor(id);
    a.floorId = floor;
    a.worldX = static_cast<double>(tileX * 16 + 8);
    a.worldY = 40;
  }
};

TEST_F(ShareTest, NearMembersShareWithABonus) {
  using Awards = std::map<std::string, int64_t>;
  join("a", "b");
  place("a", 1, 10);
  place("b", 1, 15);  // five tiles: near
  EXPECT_EQ(share({{"a", 100}}), (Awards{{"a", 58}, {"b", 57}}));
  join("a", "c");
  place("c", 1, 6);
  EXPECT_EQ(share({{"a", 10}}), (Awards{{"a", 5}, {"b", 4}, {"c", 4}}));
  // Six tiles away or on another floor: nothing, and no bonus.
  place("b", 1, 16);
  place("c", 2, 10);
  EXPECT_EQ(share({{"a", 100}}), (Awards{{"a", 100}}));
  // Two awarded members are pooled once; the killer outside the party keeps
  // its own entry and the party shares in party order.
  place("b", 1, 11);
  EXPECT_EQ(share({{"a", 30}, {"b", 70}, {"f", 9}}, "f"), (Awards{{"a", 58}, {"b", 57}, {"f", 9}}));
}

// A fallen member gets no share of a partner's kill, near or not, and what
// it dealt before it fell goes to the living; standing again, it shares.
TEST_F(ShareTest, AFallenMemberSharesInNoKill) {
  using Awards = std::map<std::string, int64_t>;
  join("a", "b");
  join("a", "c");
  place("a", 1, 10);
  place("b", 1, 11);
  place("c", 1, 12);
  world.actor("b").hp = 0;
  EXPECT_EQ(share({{"a", 100}}), (Awards{{"a", 58}, {"c", 57}}));
  EXPECT_EQ(share({{"a", 60}, {"b", 40}}), (Awards{{"a", 58}, {"c", 57}})) << "b's part pooled to the living";
  EXPECT_EQ(share({{"b", 100}}, "c"), (Awards{{"c", 58}, {"a", 57}})) << "near a fallen dealer, the living share";
  world.actor("b").hp = 1;
  EXPECT_EQ(share({{"a", 90}}), (Awards{{"a", 39}, {"b", 39}, {"c", 39}}));
}

TEST(PartyRulesTest, EvenSplitsGiveTheFirstIdsTheRest) {
  using Awards = std::map<std::string, int64_t>;
  EXPECT_EQ(PartyAuthority::splitExperienceEvenly(2, {"x", "y", "z"}), (Awards{{"x", 1}, {"y", 1}}));
  EXPECT_EQ(PartyAuthority::splitExperienceEvenly(7, {"x", "y"}), (Awards{{"x", 4}, {"y", 3}}));
  EXPECT_TRUE(PartyAuthority::splitExperienceEvenly(0, {"x"}).empty());
  EXPECT_TRUE(PartyAuthority::splitExperienceEvenly(5, {}).empty());
}

// A party kept over a restart forms again from who of it is back and in no
// other party: without its absent leader the first back leads, nothing
// changes while nobody new is back, and a member free again joins it.
TEST_F(PartyTest, AKeptPartyFormsAgainFromWhoIsBack) {
  join("d", "c");  // c is in another party since the restart
  const Party kept{.id = {}, .leaderActorId = "x", .memberActorIds = {"x", "a", "b", "c"}};
  const SimEvents formed = parties.rejoinKept(kept, *world.w);
  EXPECT_EQ(outcome(formed), "updated:joined");
  EXPECT_EQ(first<PartyUpdatedEvent>(formed)->leaderActorId, "a");
  EXPECT_EQ(memberIds(formed), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(outcome(parties.rejoinKept(kept, *world.w)), "none");
  EXPECT_EQ(parties.memberIdsFor("d"), (std::vector<std::string>{"d", "c"}));
  leave("c");
  const SimEvents again = parties.rejoinKept(kept, *world.w);
  EXPECT_EQ(memberIds(again), (std::vector<std::string>{"a", "b", "c"}));
  // One member back alone is no party yet.
  EXPECT_EQ(outcome(parties.rejoinKept(Party{.id = {}, .leaderActorId = "e", .memberActorIds = {"e", "y"}}, *world.w)),
            "none");
  EXPECT_EQ(parties.partyFor("e"), nullptr);
}

}  // namespace party_authority_test
