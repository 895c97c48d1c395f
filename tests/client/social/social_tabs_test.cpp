// The social panel's tab models: the subtitle by mode, the friend rows, the
// guild page's offered controls by role, and the leaderboard's texts.
#include <gtest/gtest.h>

#include "components/ui/social/guild_state.h"
#include "components/ui/social/party_states.h"
#include "components/ui/social/social_tabs.h"

using namespace vorthune;

namespace {

struct PageRig {
  GuildState& g = guildState();
  PageRig() {
    socialIntentPorts() = {};
    socialIntentPorts().localActorId = [] { return std::string("chr-me"); };
    g.reset();
  }
  ~PageRig() {
    g.reset();
    socialIntentPorts() = {};
  }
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
  EXPECT_EQ(socialSubtitle(SocialTab::guild, false, false), "Guild");
  EXPECT_EQ(socialSubtitle(SocialTab::leaderboard, true, false), "Leaderboard - MMO");

  SocialSnapshot social;
  social.onlineAccountIds = {"acc-1"};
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
  EXPECT_FALSE(guildPageModel(rig.g, true).available) << "an online_only answer wins";
  rig.g.onlineOnly = false;

  // A lone leader disbands but does not leave.
  rig.guildWith({member("me", GuildRole::leader)});
  GuildPageModel m = guildPageModel(rig.g, true);
  EXPECT_TRUE(m.showDisband);
  EXPECT_FALSE(m.showLeave);
  EXPECT_EQ(m.title, "[AB1] Alpha");
  EXPECT_EQ(m.slotButton, "Buy a member slot for 10,000,000 gold");

  // Online first, then rank, then join time; actions only on others' rows.
  rig.guildWith({member("me", GuildRole::leader, false, 1), member("m", GuildRole::member, true, 2),
                 member("o", GuildRole::officer, true, 9)},
                50);
  m = guildPageModel(rig.g, true);
  ASSERT_EQ(m.members.size(), 3u);
  EXPECT_EQ(m.members[0].characterId, "o");
  EXPECT_EQ(m.members[1].characterId, "m");
  EXPECT_EQ(m.members[2].characterId, "me");
  EXPECT_TRUE(m.showLeave);
  EXPECT_EQ(m.slotButton, "Most member slots reached");
  EXPECT_FALSE(m.slotButtonEnabled);
  EXPECT_TRUE(m.members[0].canDemote && m.members[0].canKick && !m.members[0].canPromote);
  EXPECT_TRUE(m.members[1].canPromote);
  EXPECT_FALSE(m.members[2].canKick || m.members[2].canMakeLeader) << "no actions on the own row";
  EXPECT_EQ(m.onlineLine, "Members: 2 online");

  // Missing from the roster: a plain member with no controls.
  rig.guildWith({member("x", GuildRole::leader)});
  m = guildPageModel(rig.g, true);
  EXPECT_FALSE(m.slotButton);
  EXPECT_FALSE(m.canInvite || m.canChangeTag || m.showDisband);
  EXPECT_FALSE(m.members[0].canKick);
}

TEST(SocialTabsTest, FoundingChecksTheNameFirstAndBoardTextsFollowTheCategory) {
  EXPECT_EQ(guildFoundError("x1", "?"), "Guild names use 3 to 20 letters and single spaces, at most 4 words.");
  EXPECT_EQ(guildFoundError("Iron Wolves", "?"), "Guild tags use 2 to 4 letters or digits.");
  EXPECT_EQ(guildFoundError("Iron Wolves", " ab1 "), std::nullopt);

  EXPECT_EQ(leaderboardValueText(LeaderboardCategory::wealth, 1234567), "1,234,567");
  EXPECT_EQ(leaderboardValueText(LeaderboardCategory::level, 1234567), "1234567");
  LeaderboardQuery q;
  q.category = LeaderboardCategory::proficiency;
  EXPECT_EQ(leaderboardEmptyText(q), "Nobody has trained Sword yet.");
  q.category = LeaderboardCategory::wealth;
  EXPECT_EQ(leaderboardEmptyText(q), "Nobody holds any gold yet.");
}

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
