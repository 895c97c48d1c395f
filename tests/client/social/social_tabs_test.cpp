// The social panel's tab models: the subtitle by mode, the friend rows, the
// guild page's offered controls by role, and the leaderboard's texts.
#include <gtest/gtest.h>

#include "../ingame/ingame_test_support.h"
#include "components/ui/guild/guild_state.h"
#include "components/ui/party/party_states.h"
#include "components/ui/social/social_tabs.h"
#include "platform/testing/tester.h"
#include "platform/ui/scroll.h"
#include "sim/protocol/intent_social.h"
#include "client/social/social_world_recorder.h"

using namespace vorthune;
namespace find = engine::testing::find;

namespace {

// Guild state is shared by the whole process, so the rig resets it on both sides of a test. Its
// own character is "chr-me", while the rosters list it as "me"; the page has to match the two to
// find the own row and role.
struct PageRig {
  GuildState& g = guildState();
  socialtest::SocialRig social;
  PageRig() {
    social.world.me = "chr-me";
    g.reset();
  }
  ~PageRig() { g.reset(); }
  // Replaces the whole guild view and does not notify. A test whose tab is already mounted must
  // call notifyListeners and pump before it looks at the result.
  void guildWith(std::vector<GuildMemberView> members, int64_t slots = 10) {
    GuildView v;
    v.id = "g1";
    v.name = "Alpha";
    v.tag = "AB1";
    v.memberSlots = slots;
    v.members = std::move(members);
    g.guild = v;
  }
};

// The id doubles as the name. The online flag and the join time matter to the tests that check the
// row order.
GuildMemberView member(std::string id, GuildRole role, bool online = false, int64_t joined = 0) {
  GuildMemberView m;
  m.characterId = std::move(id);
  m.name = m.characterId;
  m.role = role;
  m.online = online;
  m.joinedAtMs = joined;
  return m;
}

}  // namespace

TEST(SocialTabsTest, SubtitleFollowsTheModeAndFriendRowsTheirCodes) {
  EXPECT_EQ(socialSubtitle(SocialTab::friends, true, false), "Friends - MMO");
  EXPECT_EQ(socialSubtitle(SocialTab::friends, false, false), "Friends - Co-op - O");
  EXPECT_EQ(socialSubtitle(SocialTab::friends, false, true), "Friends - Co-op");
  // The guild tab's subtitle carries no mode, unlike those of the friends and leaderboard tabs.
  EXPECT_EQ(socialSubtitle(SocialTab::guild, false, false), "Guild");
  EXPECT_EQ(socialSubtitle(SocialTab::leaderboard, true, false), "Leaderboard - MMO");

  SocialSnapshot social;
  social.onlineAccountIds = {"acc-1"};
  // The detail line shows the friend's code, or the session text when the code is empty. A row is
  // online when its account id is in the snapshot's set, so Ann is and Bo is not.
  const auto rows = friendRows({{"acc-1", "Ann", "", 0, SocialFriendSource::mmo},
                                {"code_ABCD", "Bo", "ABCD", 0, SocialFriendSource::relay}},
                               social);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].detail, "Added from current session");
  EXPECT_TRUE(rows[0].online);
  EXPECT_EQ(rows[1].detail, "ABCD");
  EXPECT_FALSE(rows[1].online);
}

TEST(SocialTabsTest, GuildPageOffersWhatTheRoleMayDo) {
  PageRig rig;
  EXPECT_FALSE(guildPageModel(rig.g, false).available);
  rig.g.onlineOnly = true;
  // The flag overrides the argument: with true passed, the page is still unavailable.
  EXPECT_FALSE(guildPageModel(rig.g, true).available) << "an online_only answer wins";
  rig.g.onlineOnly = false;

  // A lone leader disbands but does not leave.
  rig.guildWith({member("me", GuildRole::leader)});
  GuildPageModel m = guildPageModel(rig.g, true);
  EXPECT_TRUE(m.showDisband);
  // With nobody else in the roster there is no one to take over, so the leader gets disband alone.
  // Further down, with three members, leaving is offered.
  EXPECT_FALSE(m.showLeave);
  EXPECT_EQ(m.title, "[AB1] Alpha");
  EXPECT_EQ(m.slotButton, "Buy a member slot for 10,000,000 gold");

  // Online first, then rank, then join time; actions only on others' rows.
  rig.guildWith({member("me", GuildRole::leader, false, 1), member("m", GuildRole::member, true, 2),
                 member("o", GuildRole::officer, true, 9)},
                50);
  m = guildPageModel(rig.g, true);
  ASSERT_EQ(m.members.size(), 3u);
  // The officer joined last (9 against 2) yet stands above the member, so rank is compared before
  // join time. The leader has the highest rank but is offline and ends last.
  EXPECT_EQ(m.members[0].characterId, "o");
  EXPECT_EQ(m.members[1].characterId, "m");
  EXPECT_EQ(m.members[2].characterId, "me");
  EXPECT_TRUE(m.showLeave);
  // At 50 slots the button changes its text and is disabled; at the default 10 it still named a
  // price.
  EXPECT_EQ(m.slotButton, "Most member slots reached");
  EXPECT_FALSE(m.slotButtonEnabled);
  // An officer can be demoted or kicked but not promoted, since the rank above is the single
  // leader's, given through its own control.
  EXPECT_TRUE(m.members[0].canDemote && m.members[0].canKick && !m.members[0].canPromote);
  EXPECT_TRUE(m.members[1].canPromote);
  EXPECT_FALSE(m.members[2].canKick || m.members[2].canMakeLeader) << "no actions on the own row";
  // The line counts the members online, not the roster: 2 of the 3.
  EXPECT_EQ(m.onlineLine, "Members: 2 online");

  // Missing from the roster: a plain member with no controls.
  rig.guildWith({member("x", GuildRole::leader)});
  m = guildPageModel(rig.g, true);
  // The own id is not in this roster, so no role is found. The page must fall back to the fewest
  // rights and not take over those of the leader it lists.
  EXPECT_FALSE(m.slotButton);
  EXPECT_FALSE(m.canInvite || m.canChangeTag || m.showDisband);
  EXPECT_FALSE(m.members[0].canKick);
}

TEST(SocialTabsTest, FoundingChecksTheNameFirstAndBoardTextsFollowTheCategory) {
  // Both inputs are bad, and the name's error is the one returned. The tag is judged once the name
  // passes, as the next line shows.
  EXPECT_EQ(guildFoundError("x1", "?"), "Guild names use 3 to 20 letters and single spaces, at most 4 words.");
  EXPECT_EQ(guildFoundError("Iron Wolves", "?"), "Guild tags use 2 to 4 letters or digits.");
  // Blanks around the tag and small letters are accepted, so the tag is normalised before its
  // length and characters are checked.
  EXPECT_EQ(guildFoundError("Iron Wolves", " ab1 "), std::nullopt);

  EXPECT_EQ(leaderboardValueText(LeaderboardCategory::wealth, 1234567), "1,234,567");
  // Levels are written without the thousands separators that wealth gets.
  EXPECT_EQ(leaderboardValueText(LeaderboardCategory::level, 1234567), "1234567");
  LeaderboardQuery q;
  q.category = LeaderboardCategory::proficiency;
  // The query names no skill; its default is sword.
  EXPECT_EQ(leaderboardEmptyText(q), "Nobody has trained Sword yet.");
  q.category = LeaderboardCategory::wealth;
  EXPECT_EQ(leaderboardEmptyText(q), "Nobody holds any gold yet.");
}

// One say line and 31 guild lines go in. The say line is filtered out, and of m0 to m30 the oldest
// is dropped to leave 30, oldest first.
TEST(SocialTabsTest, GuildChatShowsTheNewestThirtyGuildLinesOnly) {
  std::deque<ChatMessage> log;
  log.push_back({.channel = ChatChannelType::say, .text = "hi", .senderName = "Ann"});
  for (int i = 0; i < 31; ++i)
    log.push_back({.channel = ChatChannelType::guild, .text = "m" + std::to_string(i), .senderName = "Bo"});
  const auto lines = guildChatLines(log);
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines.front(), "Bo: m1");
  EXPECT_EQ(lines.back(), "Bo: m30");
  EXPECT_TRUE(guildChatLines({}).empty());
}

// guildBidPress is a pure step: it takes the field's text and the amount armed by the previous
// press, and returns either a newly armed amount, an amount to send, or an error.
TEST(SocialTabsTest, AnIsleBidArmsOnItsDigitsAndGoesOnTheSecondPressOfTheSameAmount) {
  const std::string small = "Give at least 100,000 gold.";
  struct Case {
    const char* field;
    std::optional<int64_t> armed;
    GuildBidPress press;
  };
  // Non-digits are skipped, so "150,000" and " 150 000 " both read as 150000. That is sent only if
  // exactly 150000 was armed; with 150001 armed it arms anew. Too small a bid is an error whatever
  // was armed, and INT64_MAX is the last value that can still arm.
  for (const Case& c : {
           Case{"150,000", std::nullopt, {.armed = 150000}},
           Case{"150,000", 150000, {.send = 150000}},
           Case{" 150 000 ", 150001, {.armed = 150000}},
           Case{"99,999", 150000, {.error = small}},
           Case{"", std::nullopt, {.error = small}},
           Case{"gold", 150000, {.error = small}},
           Case{"000100000", std::nullopt, {.armed = 100000}},
           Case{"9223372036854775807", std::nullopt, {.armed = INT64_MAX}},
           // Past int64: nobody holds that much, and nothing wraps to a small bid.
           Case{"9223372036854775808", std::nullopt, {.error = "You do not have enough gold."}},
           Case{"99999999999999999999999", 150000, {.error = "You do not have enough gold."}},
       })
    EXPECT_EQ(guildBidPress(c.field, c.armed), c.press) << c.field;

  const int64_t hour = 3600000;
  // Both times are in milliseconds. The span is 2 days and 5.5 hours, and the half hour is
  // dropped, not rounded up.
  EXPECT_EQ(guildIsleClosesText(1000 + 2 * 24 * hour + 5 * hour + hour / 2, 1000),
            "This week's auction closes in 2 d 5 h.");
  // The end lies 5 seconds in the past. The text stops at zero and shows no negative time.
  EXPECT_EQ(guildIsleClosesText(0, 5000), "This week's auction closes in 0 d 0 h.");
}

namespace {

// Runs the real guild tab in a tall window with a fixed clock. The tester is a member and the rig
// a base, so the tester is destroyed before the rig's destructor resets the guild state.
struct GuildTabHost : PageRig {
  engine::testing::Tester t{engine::ui::Size{1280, 2400}};
  std::vector<SimIntentPtr>& sent = social.sent;
  GuildTabHost() {
    // The clock counts microseconds: 1,000,000 of them are the 1000 ms that the tests take as now.
    g.clockMicros = [] { return int64_t(1000) * 1000; };
  }
  ~GuildTabHost() {
    // The tab is replaced by an empty box before the clock is taken away, so no mounted tab is
    // left to ask for the time.
    t.mount(engine::ui::sizedBox(1, 1));
    t.pump();
    g.clockMicros = nullptr;
  }
  // Picks the recorded intents of one kind, in sending order. The pointers lead into the objects
  // held by sent, so they must not be used after sent.clear().
  template <class I>
  std::vector<const I*> sentOf() const {
    std::vector<const I*> out;
    for (const SimIntentPtr& i : sent)
      if (const I* x = intentAs<I>(*i)) out.push_back(x);
    return out;
  }
};

GuildSummary summary(std::string id, std::string tag, int64_t online = 0) {
  GuildSummary s;
  s.id = id;
  // The id is needed again here, so it is copied into s.id above; the tag is used once and moved.
  s.name = "Guild " + id;
  s.tag = std::move(tag);
  s.members = 3;
  s.memberSlots = 10;
  s.online = online;
  return s;
}

}  // namespace

TEST(SocialTabsTest, TheIsleCardShowsTheWeekAndSendsAConfirmedBid) {
  GuildTabHost h;
  h.guildWith({member("me", GuildRole::leader)});
  GuildIsleState isle;
  // 26 hours after the fixed now of 1000 ms, which the card shows as 1 d 2 h.
  isle.weekEndsMs = 1000 + 26 * 3600000;
  isle.holder = GuildIsleStanding{"g9", "Crowned", "CR", 900000};
  // The own guild is g1, the id guildWith gives it. It stands second, so the card must show it as
  // "2." and take its 150,000 for the own line.
  isle.standings = {{"g9", "Crowned", "CR", 900000}, {"g1", "Alpha", "AB1", 150000}};
  isle.guildGold = 150000;
  h.g.isle = isle;
  h.t.mount(guildTab(true));
  h.t.pump();
  EXPECT_EQ(h.t.textOf(find::byKey("guild-isle-holder")), "Held this week by [CR] Crowned.");
  EXPECT_EQ(h.t.textOf(find::byKey("guild-isle-closes")), "This week's auction closes in 1 d 2 h.");
  EXPECT_TRUE(h.t.exists(find::text("2. [AB1] Alpha")));
  EXPECT_EQ(h.t.textOf(find::byKey("guild-isle-own")), "Your guild gave 150,000 gold this week.");
  ingametest::screenshotToBuild(h.t, "social_guild_isle.png");

  h.t.enterText(find::byKey("guild-isle-bid-field"), "150,000");
  h.t.tap(find::byKey("guild-isle-bid"));
  h.t.pump();
  // The first press only arms: the button's label changes and repeats the amount to be confirmed.
  EXPECT_EQ(h.t.textOf(find::byKey("guild-isle-bid")), "Tap again to give 150,000");
  // An edit between the presses disarms.
  h.t.enterText(find::byKey("guild-isle-bid-field"), "150,0000");
  h.t.pump();
  EXPECT_EQ(h.t.textOf(find::byKey("guild-isle-bid")), "Give gold");
  h.t.enterText(find::byKey("guild-isle-bid-field"), "150,000");
  // After the edit, the first tap has to arm again even though the amount is the old one. Had it
  // still been armed, this tap would send and the next would arm, leaving "Tap again" on the
  // button.
  h.t.tap(find::byKey("guild-isle-bid"));
  h.t.tap(find::byKey("guild-isle-bid"));
  h.t.pump();
  const auto bids = h.sentOf<BidGuildIsleIntent>();
  ASSERT_EQ(bids.size(), 1u);
  EXPECT_EQ(bids[0]->amount, 150000);
  EXPECT_EQ(h.t.textOf(find::byKey("guild-isle-bid")), "Give gold");

  h.t.enterText(find::byKey("guild-isle-bid-field"), "99999999999999999999");
  h.t.tap(find::byKey("guild-isle-bid"));
  h.t.pump();
  EXPECT_EQ(h.t.textOf(find::byKey("guild-isle-bid-error")), "You do not have enough gold.");
  // The number does not fit int64, so the press ends in the error and the count stays at the one
  // bid from before.
  EXPECT_EQ(h.sentOf<BidGuildIsleIntent>().size(), 1u);
}

// Only the leader changes the tag: typed as capitals, sent by the button or
// the enter key in its canonical form, refused here when it is no tag.
TEST(SocialTabsTest, TheLeaderChangesTheTagAndABadTagIsRefusedBeforeSending) {
  GuildTabHost h;
  // Another member leads, so the own role is officer and the tag field must be missing.
  h.guildWith({member("me", GuildRole::officer), member("boss", GuildRole::leader)});
  h.t.mount(guildTab(true));
  h.t.pump();
  EXPECT_FALSE(h.t.exists(find::byKey("guild-new-tag-field"))) << "an officer changes no tag";

  h.guildWith({member("me", GuildRole::leader)});
  // guildWith only replaces the data. Without this call the mounted tab would not learn that the
  // player now leads.
  h.g.notifyListeners();
  h.t.pump();
  h.t.enterText(find::byKey("guild-new-tag-field"), "x?");
  h.t.tap(find::byKey("guild-change-tag"));
  h.t.pump();
  EXPECT_EQ(h.t.textOf(find::byKey("guild-tag-error")), "Guild tags use 2 to 4 letters or digits.");
  // The refusal happens on the client: the error appears and no intent leaves.
  EXPECT_TRUE(h.sentOf<SetGuildTagIntent>().empty());

  h.t.enterText(find::byKey("guild-new-tag-field"), "wo1f");
  // Capitals appear while typing, before anything is sent.
  EXPECT_TRUE(h.t.exists(find::text("WO1F")));
  h.t.tap(find::byKey("guild-change-tag"));
  h.t.pump();
  EXPECT_FALSE(h.t.exists(find::byKey("guild-tag-error")));
  EXPECT_FALSE(h.t.exists(find::text("WO1F"))) << "the field empties once sent";
  h.t.enterText(find::byKey("guild-new-tag-field"), "ox");
  // Enter in the field must do the same as the button, hence the second intent with "OX".
  h.t.pressKey(engine::ui::keys::enter.keyval);
  h.t.pump();
  const auto tags = h.sentOf<SetGuildTagIntent>();
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0]->tag, "WO1F");
  EXPECT_EQ(tags[1]->tag, "OX");
}

TEST(SocialTabsTest, TheGuildListPutsTheHolderFirstAndOpensRostersThatRefresh) {
  GuildTabHost h;
  // Mounted with no list and no guild, to see the loading state first.
  h.t.mount(guildTab(true));
  h.t.pump();
  EXPECT_EQ(h.t.textOf(find::byKey("guild-list-title")), "All guilds");
  EXPECT_TRUE(h.t.exists(find::text("Loading guilds...")));
  EXPECT_EQ(h.t.textOf(find::byKey("guild-isle-holder")), "Nobody holds Crown Isle this week.");
  EXPECT_FALSE(h.t.exists(find::byKey("guild-isle-own"))) << "no guild, no bid";

  // Once the optional list has a value, the title gains the count. The holder c is put last on
  // purpose, so its place above a can only come from the sorting.
  h.g.guildList = std::vector<GuildSummary>{summary("a", "AAA"), summary("b", "BBB", 2), summary("c", "CCC")};
  h.g.listHolderId = "c";
  h.g.notifyListeners();
  h.t.pump();
  EXPECT_EQ(h.t.textOf(find::byKey("guild-list-title")), "All guilds (3)");
  EXPECT_TRUE(h.t.exists(find::byKey("guild-list-crown")));
  EXPECT_TRUE(h.t.exists(find::text("Leading guild: holds Crown Isle")));
  EXPECT_LT(h.t.rectOf(find::byKey("guild-list-c")).top, h.t.rectOf(find::byKey("guild-list-a")).top);
  EXPECT_TRUE(h.t.exists(find::text("2 online")));
  ingametest::screenshotToBuild(h.t, "social_guild_list.png");

  // Mounting may have sent requests of its own. Clearing them lets the counts below start at zero.
  h.sent.clear();
  h.t.tap(find::byKey("guild-list-tap-b"));
  h.t.pump();
  ASSERT_EQ(h.sentOf<RequestGuildRosterIntent>().size(), 1u);
  EXPECT_EQ(h.sentOf<RequestGuildRosterIntent>()[0]->guildId, "b");
  // The card opens at once, before the roster is there, and shows this text until an entry for "b"
  // arrives.
  EXPECT_TRUE(h.t.exists(find::text("Loading members...")));
  GuildView roster;
  roster.id = "b";
  GuildMemberView m = member("x1", GuildRole::officer, true);
  m.name = "Xan";
  m.level = 12;
  roster.members = {m};
  h.g.rosters["b"] = roster;
  h.g.notifyListeners();
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::byKey("guild-list-member-x1")));

  // Every 20 s: the list and each open roster again.
  h.sent.clear();
  h.t.pump(engine::milliseconds(20000));
  EXPECT_EQ(h.sentOf<RequestGuildListIntent>().size(), 1u);
  EXPECT_EQ(h.sentOf<RequestGuildRosterIntent>().size(), 1u);
  // The list and the rosters concern other guilds and are refreshed regardless; the own state is
  // requested just when there is an own guild.
  EXPECT_TRUE(h.sentOf<RequestGuildStateIntent>().empty()) << "no guild of its own";

  // Closing it hides the roster; reopening asks again.
  h.t.tap(find::byKey("guild-list-tap-b"));
  h.t.pump();
  EXPECT_FALSE(h.t.exists(find::byKey("guild-list-roster-b")));
  h.t.tap(find::byKey("guild-list-tap-b"));
  h.t.pump();
  // One request came from the refresh and one from reopening. Closing sent none, and the roster
  // already held did not spare the new request.
  EXPECT_EQ(h.sentOf<RequestGuildRosterIntent>().size(), 2u);
}

// A big guild on a full server: the members and the guild list build only the
// rows in view of their boxes, scrolling brings the others, and every kind of
// row fits the height it was given (what the lists place the rows by).
TEST(SocialTabsTest, TheGuildListsBuildTheRowsInViewAndEachFitsItsHeight) {
  GuildTabHost h;
  std::vector<GuildMemberView> members{member("me", GuildRole::leader, true)};
  // The index is also the join time, so these offline members keep the order m1 to m49 below the
  // leader, who is online.
  for (int i = 1; i < 50; ++i) members.push_back(member("m" + std::to_string(i), GuildRole::member, false, i));
  h.guildWith(members, 50);
  std::vector<GuildSummary> list{summary("g1", "AB1", 4)};
  for (int i = 0; i < 100; ++i) list.push_back(summary("x" + std::to_string(i), "X" + std::to_string(i), i % 2));
  h.g.guildList = list;
  h.g.listHolderId = "x0";
  // The entry exists but has no value, which stands for a roster still on its way. The opened card
  // therefore stays on the loading text.
  h.g.rosters["x0"] = std::nullopt;
  h.t.mount(guildTab(true));
  h.t.pump();

  EXPECT_TRUE(h.t.exists(find::byKey("guild-member-me")));
  EXPECT_TRUE(h.t.exists(find::byKey("guild-kick-m7")));
  // A row out of view is not merely hidden: it does not exist in the tree, so it cannot be found
  // by its key.
  EXPECT_FALSE(h.t.exists(find::byKey("guild-member-m49"))) << "out of view, not built";
  EXPECT_FALSE(h.t.exists(find::byKey("guild-list-x99")));
  // Held first, then the own guild; one with and one without an online line.
  EXPECT_TRUE(h.t.exists(find::byKey("guild-list-leading")));
  EXPECT_TRUE(h.t.exists(find::text("Your guild")));
  h.t.tap(find::byKey("guild-list-tap-x0"));
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("Loading members...")));

  const engine::ui::Rect box = h.t.rectOf(find::byKey("guild-members"));
  const double row = h.t.rectOf(find::byKey("guild-member-m1")).height();
  EXPECT_DOUBLE_EQ(h.t.rectOf(find::byKey("guild-kick-m1")).height(), row) << "a row is as tall as its buttons";
  // Card by card, as a column of them would stand: 6 apart.
  const std::vector<std::string> cards{"guild-list-g1", "guild-list-x1", "guild-list-x2", "guild-list-x3"};
  for (size_t i = 0; i + 1 < cards.size(); ++i) {
    const engine::ui::Rect a = h.t.rectOf(find::byKey(cards[i])), b = h.t.rectOf(find::byKey(cards[i + 1]));
    EXPECT_NEAR(b.top - a.bottom, 6.0, 1e-6) << cards[i];
  }
  const engine::ui::Rect roster = h.t.rectOf(find::byKey("guild-list-roster-x0"));
  EXPECT_NEAR(h.t.rectOf(find::byKey("guild-list-g1")).top - roster.bottom, 6.0, 1e-6) << "the roster, then the gap";
  // The roster joins its card without a gap; the 6 come only after it.
  EXPECT_NEAR(roster.top, h.t.rectOf(find::byKey("guild-list-x0")).bottom, 1e-6);

  // The pointer is put 20 inside the corner so that the scroll goes to the members' own box. The
  // distance is the height of all 50 rows, enough to reach the last one.
  h.t.scrollAt({box.left + 20, box.top + 20}, 50 * row);
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::byKey("guild-member-m49")));
  // Rows that leave the view are taken out again, so the number built stays small while scrolling.
  EXPECT_FALSE(h.t.exists(find::byKey("guild-member-me")));
  const engine::ui::Rect listBox = h.t.rectOf(find::byKey("guild-list-rows"));
  // Far more than the list is long. The scroll has to stop at the end, with x99 in view and x0
  // gone.
  h.t.scrollAt({listBox.left + 20, listBox.top + 20}, 100000);
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::byKey("guild-list-x99")));
  EXPECT_FALSE(h.t.exists(find::byKey("guild-list-x0")));
}

// Without a signed-in account the global board asks for a sign-in; the
// rebirth columns belong to the level category only.
TEST(SocialTabsTest, TheClassFilterListsTheClassesByLabelAndRowsNameTheirClass) {
  std::vector<std::string> labels;
  for (const engine::ui::MenuItem& m : leaderboardClassOptions()) labels.push_back(m.label);
  // The classes stand in alphabetical order of their labels between two fixed entries: "All
  // classes" first and "Unclassified" last.
  EXPECT_EQ(labels, (std::vector<std::string>{"All classes", "Archer", "Axeman", "Brawler", "Death Mage", "Energy Mage",
                                              "Fire Mage", "Ice Mage", "Nature Mage", "Necromancer", "Stalker",
                                              "Swordsman", "Vampire", "Unclassified"}));
  // The empty value stands for no filter, while "none" selects the characters without a class.
  EXPECT_EQ(leaderboardClassOptions().front().value, "");
  EXPECT_EQ(leaderboardClassOptions().back().value, "none");
  EXPECT_EQ(leaderboardClassName("fireMage"), "Fire Mage");
  EXPECT_EQ(leaderboardClassName("none"), "Unclassified");
  // An id the client does not know gets the same name as "none", so a row never shows a raw id.
  EXPECT_EQ(leaderboardClassName("not-a-class"), "Unclassified");
}

TEST(SocialTabsTest, TheGlobalBoardAsksForASignInAndOnlyLevelShowsRebirths) {
  engine::testing::Tester t{engine::ui::Size{1280, 720}};
  t.mount(leaderboardTab(LeaderboardSource::global));
  t.pumpAndSettle();
  EXPECT_EQ(t.textOf(find::byKey("leaderboard-error")), "Sign in to see the global leaderboard.");
  EXPECT_TRUE(t.exists(find::byKey("leaderboard-sign-in")));
  EXPECT_TRUE(t.exists(find::byKey("leaderboard-refresh")));
  // No category was chosen yet, so this header shows that the board opens on level.
  EXPECT_TRUE(t.exists(find::byKey("leaderboard-grand-rebirths-header")));
  // The class filter is always there, on "All classes"; the skill filter
  // only with the proficiencies, on sword.
  EXPECT_TRUE(t.exists(find::byKey("leaderboard-class-filter")));
  EXPECT_TRUE(t.exists(find::text("All classes")));
  EXPECT_FALSE(t.exists(find::byKey("leaderboard-skill-filter")));
  t.tap(find::byKey("leaderboard-category-proficiency"));
  t.pumpAndSettle();
  EXPECT_TRUE(t.exists(find::byKey("leaderboard-skill-filter")));
  EXPECT_TRUE(t.exists(find::text("Sword")));
  EXPECT_TRUE(t.exists(find::text("Rating")));
  t.tap(find::byKey("leaderboard-category-wealth"));
  t.pumpAndSettle();
  // Changing to wealth must remove what the other categories brought: the skill filter of
  // proficiency and the rebirth header of level.
  EXPECT_FALSE(t.exists(find::byKey("leaderboard-skill-filter")));
  EXPECT_FALSE(t.exists(find::byKey("leaderboard-grand-rebirths-header")));
  t.tap(find::byKey("leaderboard-source-device"));
  t.pumpAndSettle();
  // The sign-in request belongs to the global source; the device's own board works without an
  // account and must drop the error.
  EXPECT_FALSE(t.exists(find::byKey("leaderboard-error")));
  // Takes the board off the screen and pumps once, so it is unmounted before the tester goes.
  t.mount(engine::ui::sizedBox(1, 1));
  t.pump();
}
