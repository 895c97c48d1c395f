// The client's guild state: which intents its requests send (and when they
// send nothing), how the server's guild events change it and what the
// player is told, and what a disconnect forgets.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "components/ui/guild/guild_state.h"
#include "components/ui/party/party_states.h"
#include "sim/protocol/intent_social.h"
#include "client/social/social_world_recorder.h"

using namespace vorthune;

namespace {

// Puts the process-wide guild state on a recording world with "chr-a" as the local player and a
// clock the test moves. Since g is shared by the whole process, two rigs must not be alive at
// once, and each cleans up both before and after its test.
struct GuildRig {
  socialtest::SocialRig social;
  std::vector<SimIntentPtr>& sent = social.sent;
  std::string& me = social.world.me;
  int64_t micros = 1'800'000'000'000'000;
  GuildState& g = guildState();

  GuildRig() {
    me = "chr-a";
    resetPartySocialStates();
    // The reset leaves the counter alone, so it is set to 0 by hand; otherwise the expected
    // request ids would depend on which tests ran before.
    g.requestCounter = 0;
    g.clockMicros = [this] { return micros; };
  }
  ~GuildRig() {
    resetPartySocialStates();
    // The clock holds this rig's address, and the guild state lives on after the rig.
    g.clockMicros = nullptr;
  }
  // The newest intent sent, read as type I; null when nothing was sent, so tests assert on it
  // before reading its fields.
  template <class I>
  const I* last() const {
    return sent.empty() ? nullptr : intentAs<I>(*sent.back());
  }
};

GuildView guildOf(std::string id, std::string name, std::vector<std::pair<std::string, GuildRole>> members = {}) {
  GuildView g;
  g.id = std::move(id);
  g.name = std::move(name);
  g.tag = "AB1";
  // Member ids here are bare ("a"), while actors are written "chr-a"; the state matches the two
  // when it looks up the player's own role.
  for (auto& [characterId, role] : members) g.members.push_back({.characterId = characterId, .name = characterId, .role = role});
  return g;
}

// A missing guild means the actor is in none. The actor is the local player unless a test names
// another.
GuildStateEvent stateEvent(std::optional<GuildView> guild, std::string reason, std::string actor = "chr-a") {
  GuildStateEvent e;
  e.actorId = std::move(actor);
  e.guild = std::move(guild);
  e.reason = std::move(reason);
  return e;
}

// A guildGold of -1 stands for a figure the event does not tell, which is different from 0.
GuildIsleStateEvent isleEvent(int64_t week, int64_t guildGold, std::optional<GuildIsleStanding> holder = {}) {
  GuildIsleStateEvent e;
  e.actorId = "chr-a";
  e.isle.week = week;
  e.isle.guildGold = guildGold;
  e.isle.holder = std::move(holder);
  return e;
}

GuildInviteReceivedEvent inviteEvent(std::string to, std::string from, std::string guild, std::string tag) {
  GuildInviteReceivedEvent e;
  e.toActorId = std::move(to);
  e.fromName = std::move(from);
  e.guildName = std::move(guild);
  e.guildTag = std::move(tag);
  return e;
}

GuildRejectedEvent rejected(std::string actor, std::string reason) {
  GuildRejectedEvent e;
  e.actorId = std::move(actor);
  e.reason = std::move(reason);
  return e;
}

// The guild id travels beside the guild, because an answer without a guild could not otherwise say
// which one it is about.
GuildRosterEvent roster(std::string guildId, std::optional<GuildView> guild) {
  GuildRosterEvent e;
  e.actorId = "chr-a";
  e.guildId = std::move(guildId);
  e.guild = std::move(guild);
  return e;
}

// By default the tags are merged into the known ones; with replace set they take their place.
GuildTagsEvent tagsEvent(std::map<std::string, std::string> tags, bool replace = false) {
  GuildTagsEvent e;
  e.tags = std::move(tags);
  e.replace = replace;
  return e;
}

GuildListEvent listEvent(std::vector<GuildSummary> guilds, std::optional<std::string> holder) {
  GuildListEvent e;
  e.actorId = "chr-a";
  e.guilds = std::move(guilds);
  e.holderGuildId = std::move(holder);
  return e;
}

}  // namespace

TEST(GuildStateRequests, IdsNeverRepeatAndNothingIsSentWithoutAWorld) {
  GuildRig rig;
  rig.g.requestState();
  rig.g.requestList();  // the same microsecond
  ASSERT_EQ(rig.sent.size(), 2u);
  const auto* first = intentAs<RequestGuildStateIntent>(*rig.sent[0]);
  const auto* second = intentAs<RequestGuildListIntent>(*rig.sent[1]);
  ASSERT_TRUE(first && second);
  // The id is the clock's microseconds and then the counter. The clock stands still here, so the
  // counter alone keeps the two apart.
  EXPECT_EQ(first->requestId, "g-1800000000000000-0");
  EXPECT_EQ(second->requestId, "g-1800000000000000-1");
  EXPECT_EQ(first->actorId, "chr-a");

  // Before the world loads a request is dropped without a trace.
  socialIntentPorts().runtime = nullptr;
  rig.g.leave();
  // Still 2, so no id was used up: the world is looked for before an id is made.
  EXPECT_EQ(rig.g.requestCounter, 2);
}

TEST(GuildStateRequests, EachRequestChecksWhatItMustBeforeSending) {
  GuildRig rig;
  rig.g.inviteByName("   ");
  EXPECT_TRUE(rig.sent.empty()) << "a blank name sends nothing";
  rig.g.inviteByName("  Bo Lee ");
  ASSERT_TRUE(rig.last<InviteGuildIntent>());
  // Only the outer spaces go. The invite carries no actor id, since a name is all the player
  // typed.
  EXPECT_EQ(rig.last<InviteGuildIntent>()->targetName, "Bo Lee");
  EXPECT_FALSE(rig.last<InviteGuildIntent>()->targetActorId);

  rig.g.buySlot();
  EXPECT_EQ(rig.sent.size(), 1u) << "no guild, no slot";
  rig.g.guild = guildOf("g1", "Alpha");
  rig.g.guild->memberSlots = 2;
  rig.g.buySlot();
  ASSERT_TRUE(rig.last<BuyGuildSlotIntent>());
  // The cost goes along with the request and follows from the guild's present slots: 2,000,000 at
  // 2 slots.
  EXPECT_EQ(rig.last<BuyGuildSlotIntent>()->expectedCost, 2'000'000);
  rig.g.guild->memberSlots = 50;
  rig.g.buySlot();
  // The two are the invite and the first slot; at 50 slots the call sends nothing.
  EXPECT_EQ(rig.sent.size(), 2u) << "no slot after the fiftieth";

  rig.g.setRole("b", GuildRole::officer);
  EXPECT_EQ(rig.last<SetGuildRoleIntent>()->role, "officer");

  // The bid names the known auction week, else the clock's.
  rig.micros = 4LL * 86'400'000'000 + 3 * 604'800'000'000 + 5;
  rig.g.bidIsle(150000);
  // Weeks are counted from four days after the clock's zero. The clock stands at 4 days, 3 whole
  // weeks and 5 microseconds, which gives week 3.
  EXPECT_EQ(rig.last<BidGuildIsleIntent>()->week, 3);
  rig.g.isle = GuildIsleState{.week = 9};
  rig.g.bidIsle(150000);
  // The clock still says week 3, but the week from the isle state comes first.
  EXPECT_EQ(rig.last<BidGuildIsleIntent>()->week, 9);
  EXPECT_EQ(rig.last<BidGuildIsleIntent>()->amount, 150000);
}

TEST(GuildStateRequests, RosterShowsLoadingOnlyWhenNotKnownAndAnAnswerReplacesIt) {
  GuildRig rig;
  rig.g.requestRoster("g2");
  // A roster has three states: no key means never asked, a key without a guild means loading, and
  // a key with a guild means known. Hence the check for the key first and for its value after.
  ASSERT_TRUE(rig.g.rosters.count("g2"));
  EXPECT_FALSE(rig.g.rosters.at("g2")) << "asked, not answered";
  rig.g.applyRoster(roster("g2", guildOf("g2", "Beta")));
  ASSERT_TRUE(rig.g.rosters.at("g2"));
  rig.g.requestRoster("g2");
  ASSERT_TRUE(rig.g.rosters.at("g2")) << "the known roster stays shown while asked again";
  rig.g.applyRoster(roster("g2", std::nullopt));
  // The key itself goes; an empty value left behind would read as loading for ever.
  EXPECT_FALSE(rig.g.rosters.count("g2")) << "a guild the server no longer knows";
  EXPECT_EQ(rig.last<RequestGuildRosterIntent>()->guildId, "g2");
}

TEST(GuildStateEvents, StateTextsByReason) {
  // The guild held before the event, the guild the event brings, its reason, and the text the
  // player gets, where nullopt is silence.
  struct Case {
    std::optional<GuildView> before;
    std::optional<GuildView> event;
    const char* reason;
    std::optional<std::string> text;
  };
  const GuildView alpha = guildOf("g1", "Alpha", {{"a", GuildRole::leader}, {"b", GuildRole::member}});
  GuildView sixSlots = alpha;
  sixSlots.memberSlots = 6;
  // A name comes from the event's guild, else from the one held before, else it is empty. For
  // "kicked" the event's guild decides: if there still is one, the player stayed and is told
  // nothing.
  const Case cases[] = {
      {std::nullopt, alpha, "founded", "You founded the guild Alpha."},
      {alpha, std::nullopt, "joined", "You joined the guild Alpha."},  // the previous name
      {std::nullopt, std::nullopt, "joined", "You joined the guild ."},
      {alpha, alpha, "kicked", std::nullopt},  // another member went
      {alpha, std::nullopt, "kicked", "You were removed from the guild."},
      {alpha, std::nullopt, "left", "You left the guild."},
      {alpha, std::nullopt, "disbanded", "The guild was disbanded."},
      {alpha, sixSlots, "slot_bought", "The guild now has 6 member slots."},
      {alpha, std::nullopt, "slot_bought", "The guild now has 0 member slots."},
      {alpha, alpha, "tag_changed", "The guild tag is now [AB1]."},
      {alpha, alpha, "invite_sent", "Guild invite sent."},
      {std::nullopt, std::nullopt, "declined", "Guild invite declined."},
      {alpha, alpha, "sync", std::nullopt},
  };
  for (const Case& c : cases) {
    // A new rig for each row, so that no row starts with what the one before left.
    GuildRig rig;
    rig.g.guild = c.before;
    EXPECT_EQ(rig.g.applyState(stateEvent(c.event, c.reason)), c.text) << c.reason;
    // The event's guild replaces the old one whole, also when it is none. The text may need the
    // previous name, so it has to be made before that name is lost.
    EXPECT_EQ(rig.g.guild, c.event) << c.reason;
  }
}

TEST(GuildStateEvents, StateClearsInviteAndOnlineOnlyOnlyForTheLocalActor) {
  GuildRig rig;
  EXPECT_EQ(rig.g.applyInvite(inviteEvent("chr-a", "Bo", "Alpha", "AB1")),
            "Bo invited you to the guild [AB1] Alpha. Open Social, then Guild, to answer.");
  EXPECT_EQ(rig.g.applyInvite(inviteEvent("chr-z", "Cy", "Gamma", "GG")), std::nullopt);
  // The invite meant for chr-z neither gave a text nor replaced Bo's.
  EXPECT_EQ(rig.g.pendingInvite, (PendingGuildInvite{"Bo", "Alpha", "AB1"}));

  EXPECT_EQ(rig.g.applyRejected(rejected("chr-a", "online_only")),
            "Guilds are available on online worlds.");
  EXPECT_TRUE(rig.g.onlineOnly);

  // Another player's state changes nothing here.
  EXPECT_EQ(rig.g.applyState(stateEvent(guildOf("g9", "Other"), "joined", "chr-z")), std::nullopt);
  EXPECT_FALSE(rig.g.guild);
  EXPECT_TRUE(rig.g.onlineOnly);

  rig.g.applyState(stateEvent(std::nullopt, "sync"));
  // Any state for the local player proves that guilds work in this world, so the flag falls even
  // without a guild.
  EXPECT_FALSE(rig.g.onlineOnly);
  EXPECT_TRUE(rig.g.pendingInvite) << "a state without a guild keeps the invite";
  rig.g.applyState(stateEvent(guildOf("g1", "Alpha"), "sync"));
  // Being in a guild settles the invite, whichever guild it came from.
  EXPECT_FALSE(rig.g.pendingInvite);

  rig.g.applyInvite(inviteEvent("chr-a", "Bo", "Alpha", "AB1"));
  rig.g.respondInvite(true);
  EXPECT_FALSE(rig.g.pendingInvite) << "cleared before the answer goes out";
  EXPECT_TRUE(rig.last<RespondGuildInviteIntent>()->accept);
}

TEST(GuildStateEvents, IsleKeepsTheWeeksGoldAndNamesOnlyANewHolder) {
  GuildRig rig;
  rig.g.guild = guildOf("g1", "Alpha");
  const GuildIsleStanding beta{"g2", "Beta", "BB", 500000};
  const GuildIsleStanding mine{"g1", "Alpha", "AB1", 700000};

  EXPECT_EQ(rig.g.applyIsle(isleEvent(10, 250000, beta)), std::nullopt) << "the first state names nobody";
  EXPECT_EQ(rig.g.applyIsle(isleEvent(10, -1, beta)), std::nullopt) << "the same holder";
  // The week is still 10, so the 250,000 from the first event is kept.
  EXPECT_EQ(rig.g.isle->guildGold, 250000) << "-1 keeps the week's figure";
  EXPECT_EQ(rig.g.applyIsle(isleEvent(11, -1, mine)), "Your guild holds Crown Isle this week.");
  // The same -1 in week 11 must not carry over the gold of week 10.
  EXPECT_EQ(rig.g.isle->guildGold, 0) << "a new week starts at 0";
  EXPECT_TRUE(rig.g.holdsIsle());
  EXPECT_EQ(rig.g.applyIsle(isleEvent(12, 0)), std::nullopt) << "no holder, no text";
  // Beta is named although it held the isle in week 10, because the comparison is with the last
  // state, which had no holder. Only the very first state of all is silent about its holder.
  EXPECT_EQ(rig.g.applyIsle(isleEvent(12, 0, beta)), "[BB] Beta holds Crown Isle this week.");
  EXPECT_FALSE(rig.g.holdsIsle());

  GuildIsleStateEvent bid = isleEvent(12, 150000, beta);
  bid.reason = "bid";
  bid.goldSpent = 150000;
  // The holder has not changed, so the bid's own text is the only one due. Its amount is goldSpent
  // with commas between the thousands.
  EXPECT_EQ(rig.g.applyIsle(bid), "You gave 150,000 gold for Crown Isle.");
}

TEST(GuildStateEvents, TagsListAndTagFor) {
  GuildRig rig;
  rig.g.applyTags(tagsEvent({{"chr-a", "XX"}, {"chr-b", "BB"}, {"chr-c", "CC"}}));
  EXPECT_EQ(rig.g.tagFor("chr-b"), "BB");
  EXPECT_EQ(rig.g.tagFor("chr-a"), std::nullopt) << "the local player's tag is its own guild's";
  rig.g.applyTags(tagsEvent({{"chr-b", ""}}));
  // An empty tag takes the entry away; tagFor never gives an empty text for it.
  EXPECT_EQ(rig.g.tagFor("chr-b"), std::nullopt);
  rig.g.applyTags(tagsEvent({{"chr-d", "DD"}}, true));
  // chr-c was not in the replacing event, so its tag is gone, whereas the merge before had left it
  // alone.
  EXPECT_EQ(rig.g.tagFor("chr-c"), std::nullopt);
  EXPECT_EQ(rig.g.tagFor("chr-d"), "DD");
  rig.g.guild = guildOf("g1", "Alpha", {{"a", GuildRole::officer}});
  // Now the tag comes from the player's own guild; the "XX" sent for chr-a earlier was never
  // shown.
  EXPECT_EQ(rig.g.tagFor("chr-a"), "AB1");
  EXPECT_EQ(rig.g.myRole(), GuildRole::officer);

  const std::vector<GuildSummary> list = {{.id = "g1"}, {.id = "g2"}, {.id = "g3"}};
  rig.g.applyList(listEvent(list, "g9"));
  EXPECT_EQ(rig.g.rankedGuildList(), list) << "a holder not in the list changes nothing";
  rig.g.applyList(listEvent(list, "g2"));
  const auto ranked = rig.g.rankedGuildList();
  ASSERT_EQ(ranked.size(), 3u);
  // The holder moves to the front and the others keep the server's order.
  EXPECT_EQ(ranked[0].id, "g2");
  EXPECT_EQ(ranked[1].id, "g1");
  EXPECT_EQ(ranked[2].id, "g3");
}

TEST(GuildStateEvents, RejectTextsAndTheDisconnectForgetsAll) {
  GuildRig rig;
  EXPECT_EQ(GuildState::rejectMessage("isle_bid_too_small"), "Give at least 100,000 gold.");
  EXPECT_EQ(GuildState::rejectMessage("leader_must_transfer"),
            "Hand leadership to another member before you leave, or disband the guild.");
  // An unknown reason still gives a text, so a newer server cannot leave the player without an
  // answer.
  EXPECT_EQ(GuildState::rejectMessage("something_new"), "Guild request failed. Try again.");
  EXPECT_EQ(rig.g.applyRejected(rejected("chr-z", "not_allowed")), std::nullopt);

  rig.g.applyState(stateEvent(guildOf("g1", "Alpha"), "joined"));
  rig.g.applyTags(tagsEvent({{"chr-b", "BB"}}));
  rig.g.requestRoster("g2");
  // One request has gone out since the rig set the counter to 0, so it is 1 here and a reset to 0
  // would be noticed.
  const int64_t counter = rig.g.requestCounter;
  resetPartySocialStates();
  EXPECT_FALSE(rig.g.guild);
  EXPECT_TRUE(rig.g.tags.empty());
  EXPECT_TRUE(rig.g.rosters.empty());
  EXPECT_EQ(rig.g.requestCounter, counter) << "ids keep counting across a disconnect";
}
