/*
 * Checks what the leaderboards are built from: the week key that limits PvP kills, the order and
 * filters of the ranker, the stored stats, the query and the count of grand rebirths. Stats sit in
 * candidates, and the ranker turns these into numbered rows for one query at a given time. Times
 * are UTC microseconds, so a week does not depend on where a player lives.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "sim/progression/character_progress.h"
#include "sim/social/leaderboard.h"

using namespace vorthune;

namespace leaderboard_test {

int64_t utcMicros(int y, unsigned m, unsigned d, int hh = 0) {
  using namespace std::chrono;
  const sys_days date = year(y) / month(m) / day(d);
  return duration_cast<microseconds>(date.time_since_epoch() + hours(hh)).count();
}

TEST(IsoWeekTest, WeeksBelongToTheYearOfTheirThursday) {
  // 30 December 2024 is a Monday whose Thursday is 2 January 2025, so it already belongs to
  // 2025-W01. 3 January 2021 is a Sunday whose Thursday is 31 December 2020, so it still counts as
  // 2020-W53. Taking the year from the date itself would get both wrong.
  const std::pair<int64_t, const char*> cases[] = {
      {utcMicros(2026, 1, 1), "2026-W01"}, {utcMicros(2024, 12, 30), "2025-W01"},
      {utcMicros(2021, 1, 3), "2020-W53"}, {utcMicros(2027, 1, 1), "2026-W53"},
      {utcMicros(2026, 6, 15), "2026-W25"},
      // 00:30 on a Monday two hours east of UTC is still Sunday in UTC.
      {utcMicros(2026, 6, 15) - 90LL * 60 * 1'000'000, "2026-W24"},
  };
  for (const auto& [t, key] : cases) EXPECT_EQ(IsoWeek::idFor(t), key);
}

TEST(IsoWeekTest, KillsCountOnlyInTheirWeek) {
  const PvpWeeklyKills lastWeek{std::string("2026-W24"), 7};
  // The stored week is older, so the count starts again at 1 and does not go on to 8.
  const PvpWeeklyKills monday = PvpWeeklyKillsRules::credit(lastWeek, utcMicros(2026, 6, 15, 9));
  EXPECT_EQ(monday, (PvpWeeklyKills{std::string("2026-W25"), 1}));
  // Thursday of the same week, so this kill adds to Monday's.
  EXPECT_EQ(PvpWeeklyKillsRules::credit(monday, utcMicros(2026, 6, 18)).kills, 2);
  // Reading needs the same week check as crediting: the 7 kills are still stored, but they count
  // as 0 once the week has turned.
  EXPECT_EQ(PvpWeeklyKillsRules::killsAt(lastWeek, utcMicros(2026, 6, 15)), 0);
}

LeaderboardCandidate candidate(const std::string& name, int64_t level, int64_t rebirths, int64_t wealth = 0,
                               const std::string& classId = "none") {
  LeaderboardCandidate c;
  c.name = name;
  c.stats.level = level;
  // Experience is set to match the level, so the two never disagree in a test candidate.
  c.stats.experience = CharacterProgress::experienceForLevel(level);
  c.stats.rebirths = rebirths;
  c.stats.wealth = wealth;
  c.stats.classId = classId;
  return c;
}

std::vector<std::string> names(const std::vector<LeaderboardEntry>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.name);
  return out;
}

TEST(LeaderboardRankerTest, LevelsRankRebirthsFirstAndOtherBoardsTheValue) {
  // Chosen so that each tie needs the next rule: two pairs share their wealth, three candidates
  // share level 50, and "bob" in small letters would sort after "Poor" in byte order.
  const std::vector<LeaderboardCandidate> all = {
      candidate("Old", 90, 1, 500), candidate("Young", 10, 2, 500), candidate("Poor", 50, 0, 0),
      candidate("bob", 50, 0, 900), candidate("Ann", 50, 0, 900, "fireMage"),
  };
  const int64_t now = utcMicros(2026, 6, 15);
  const auto byLevel = LeaderboardRanker::rank(all, {}, now);
  // Young leads at level 10 because 2 rebirths beat 1 at level 90. The three at level 50 without
  // rebirths follow by name, ignoring case.
  EXPECT_EQ(names(byLevel), (std::vector<std::string>{"Young", "Old", "Ann", "bob", "Poor"}));
  EXPECT_EQ(byLevel[0].rank, 1);
  EXPECT_EQ(byLevel[4].rank, 5);  // everyone on the level board, ties still counted on
  LeaderboardQuery wealth;
  // Poor, with wealth 0, is missing from the wealth board, though the level board lists everyone.
  wealth.category = LeaderboardCategory::wealth;
  // The richer first whatever the rebirths; equals by rebirths, level, then name ignoring case.
  EXPECT_EQ(names(LeaderboardRanker::rank(all, wealth, now)), (std::vector<std::string>{"Ann", "bob", "Young", "Old"}));
  wealth.classId = "fireMage";
  EXPECT_EQ(names(LeaderboardRanker::rank(all, wealth, now)), (std::vector<std::string>{"Ann"}));
  // With the class filter left on, one row would come back anyway and the limit would prove
  // nothing; without it four qualify.
  wealth.classId.reset();
  wealth.limit = 0;  // clamped to one row
  EXPECT_EQ(LeaderboardRanker::rank(all, wealth, now).size(), 1u);
}

TEST(LeaderboardStatsTest, StoredStatsCarryWealthRebirthsAndANamedClass) {
  ElementProgression skills;
  const LeaderboardStats s =
      LeaderboardStats::fromProgress(-5, skills, 0, std::string("noSuchClass"), {}, 3, 40);
  // A class id that is not known is stored as "none", so the class filter never meets an invented
  // name.
  EXPECT_EQ(s.classId, "none");
  EXPECT_EQ(s.wealth, 40);
  const boost::json::object stored = s.toJson();
  EXPECT_EQ(stored.at("classId").as_string(), "none");
  EXPECT_EQ(stored.at("wealth").as_int64(), 40);
  EXPECT_EQ(stored.at("rebirths").as_int64(), 3);
  // A fresh progression still writes all its twelve entries, so a reader finds each skill.
  EXPECT_EQ(stored.at("proficiency").as_object().size(), 12u);
  EXPECT_EQ(stored.at("pvpWeek").as_string(), "");
}

TEST(LeaderboardQueryTest, ParametersAndEqualityIgnoresTheLimit) {
  using Params = std::vector<std::pair<std::string, std::string>>;
  LeaderboardQuery q;
  // The skill is left out while levels are ranked; it appears below once the category is
  // proficiency.
  EXPECT_EQ(q.toQueryParameters(), (Params{{"category", "level"}, {"limit", "50"}}));
  q.category = LeaderboardCategory::proficiency;
  q.classId = "archer";
  // Kept as given in the query and cut to 100 only when the parameters are written.
  q.limit = 500;
  // The comparison covers the order of the parameters as well as their values.
  const Params asked{{"category", "proficiency"}, {"skill", "sword"}, {"class", "archer"}, {"limit", "100"}};
  EXPECT_EQ(q.toQueryParameters(), asked);
  // A skill chosen while ranking levels is still another query; the limit is not.
  LeaderboardQuery axe = q;
  axe.skill = "axe";
  EXPECT_NE(axe, q);
  // Back to the same skill, so that the limit, 3 against 500, is the only difference left.
  axe.skill = "sword";
  axe.limit = 3;
  EXPECT_EQ(axe, q);
}

TEST(LeaderboardEntryTest, GrandRebirthsCountTens) {
  struct Case {
    int64_t rebirths, grand, since;
  };
  // Ten rebirths make one grand rebirth and the remainder is counted on: 23 gives 2 grand and 3
  // since. At 10 the remainder falls back to 0, while 9 has no grand rebirth yet.
  for (const Case c : {Case{0, 0, 0}, Case{9, 0, 9}, Case{10, 1, 0}, Case{23, 2, 3}}) {
    LeaderboardEntry e;
    e.rebirths = c.rebirths;
    EXPECT_EQ(e.grandRebirths(), c.grand) << c.rebirths;
    EXPECT_EQ(e.rebirthsSinceGrand(), c.since) << c.rebirths;
  }
}

}  // namespace leaderboard_test
