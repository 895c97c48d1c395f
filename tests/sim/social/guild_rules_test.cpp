/*
 * Checks the guild rules that need no world: names and tags, slot prices, rights by role, the
 * weekly turn of the guild isle and the wire form of the guild state. The rules are called
 * directly with plain values and their results compared, with an empty optional standing for a
 * refusal or for no further slot. Only the last test goes through JSON, reading an event and
 * writing it back.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <chrono>

#include "sim/protocol/event_social.h"
#include "sim/protocol/sim_event_wire.h"
#include "sim/social/guild_rules.h"

using namespace vorthune;

namespace guild_rules_test {

// Microseconds since the start of 1970 in UTC, without any local time zone, so the week limits
// hold on every machine.
int64_t utcMicros(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
  using namespace std::chrono;
  const sys_days date = year(y) / month(m) / day(d);
  return duration_cast<microseconds>(date.time_since_epoch() + hours(hh) + minutes(mm) + seconds(ss)).count();
}

TEST(GuildRulesTest, NamesAndTagsComeBackCanonicalOrNotAtAll) {
  // Names are trimmed but keep their case. Two letters are too few, 20 characters pass and 21 do
  // not, and digits are refused.
  const std::pair<const char*, std::optional<std::string>> names[] = {
      {"  Iron Wolves  ", "Iron Wolves"},
      {"Iron  Wolves", std::nullopt},  // two spaces in a row
      {"Ab", std::nullopt},
      {"a b c d e", std::nullopt},    // five words
      {"Wolf9", std::nullopt},
      {"Abcdefghijklmnopqrst", "Abcdefghijklmnopqrst"},
      {"Abcdefghijklmnopqrstu", std::nullopt},
      {"iRoN wOlVeS", "iRoN wOlVeS"},
      {"Bl eep Heck", "Bl eep Heck"},  // nothing listed in the shared list
  };
  for (const auto& [typed, canonical] : names) EXPECT_EQ(GuildRules::canonicalName(typed), canonical) << typed;
  // Unlike names, tags come back in capitals and may hold digits. Three and four characters pass
  // here, one and five do not.
  const std::pair<const char*, std::optional<std::string>> tags[] = {
      {" ab1 ", "AB1"}, {"A", std::nullopt}, {"ABCDE", std::nullopt}, {"A-B", std::nullopt}, {"A B", std::nullopt},
      {"zz99", "ZZ99"},
  };
  for (const auto& [typed, canonical] : tags) EXPECT_EQ(GuildRules::canonicalTag(typed), canonical) << typed;
}

TEST(GuildRulesTest, FilteredWordsAreRefusedInAWellFormedName) {
  // Three words of letters within the length limit, so only the word filter can refuse it.
  EXPECT_EQ(GuildRules::canonicalName("Sh it Lords"), std::nullopt);  // joined across its parts
  EXPECT_EQ(GuildRules::canonicalTag("SEX"), std::nullopt);
}

TEST(GuildRulesTest, SlotCostsAndRoles) {
  // The price depends on the slots already owned and changes at 2, 10, 20 and 50. A guild with 9
  // slots pays 2,000,000 for the next and one with 10 pays 10,000,000; from 50 on there is no next
  // slot, which is not the same as a price of 0.
  const std::pair<int64_t, std::optional<int64_t>> costs[] = {
      {0, 0}, {1, 0}, {2, 2'000'000}, {9, 2'000'000}, {10, 10'000'000}, {19, 10'000'000},
      {20, 50'000'000}, {49, 50'000'000}, {50, std::nullopt}, {70, std::nullopt},
  };
  for (const auto& [slots, cost] : costs) EXPECT_EQ(GuildRules::nextSlotCost(slots), cost) << slots;
  using R = GuildRole;
  // A kick needs a strictly higher role than the target's, so equals cannot remove each other, not
  // even two leaders.
  EXPECT_FALSE(GuildRules::canKick(R::officer, R::officer));
  EXPECT_FALSE(GuildRules::canKick(R::leader, R::leader));
  EXPECT_FALSE(GuildRules::canKick(R::member, R::member));
  EXPECT_TRUE(GuildRules::canKick(R::officer, R::member));
  EXPECT_TRUE(GuildRules::canKick(R::leader, R::officer));
  EXPECT_TRUE(GuildRules::canInvite(R::officer));
  EXPECT_FALSE(GuildRules::canInvite(R::member));
}

TEST(GuildIsleRulesTest, WeeksTurnOnMondayMidnightUtc) {
  // One second before midnight on Sunday is still the old week.
  EXPECT_EQ(GuildIsleRules::weekOf(utcMicros(2026, 12, 13, 23, 59, 59)), 2970);
  EXPECT_EQ(GuildIsleRules::weekOf(utcMicros(2026, 12, 14)), 2971);
  // 1970 began on a Thursday, so week 0 starts on its first Monday, 5 January. Dividing the days
  // since 1 January by seven would turn the week on Thursdays.
  EXPECT_EQ(GuildIsleRules::weekOf(utcMicros(1970, 1, 5)), 0);
  // Two empty optionals compare equal, so a bare comparison would let a player without a guild in
  // here.
  EXPECT_FALSE(GuildIsleRules::mayEnter(std::nullopt, std::nullopt));
  EXPECT_FALSE(GuildIsleRules::mayEnter(std::string("g1"), std::nullopt));
  EXPECT_TRUE(GuildIsleRules::mayEnter(std::string("g1"), std::string("g1")));
}

TEST(GuildWireTest, AnEmptyGuildReadsItsDefaultsAndWritesItsRoster) {
  const auto event = simEventFromJson(boost::json::parse(R"({"type":"guild_state","actorId":"a","guild":{}})").as_object());
  ASSERT_TRUE(event);
  const auto* state = eventAs<GuildStateEvent>(*event);
  ASSERT_TRUE(state && state->guild);
  EXPECT_EQ(state->guild->memberSlots, 2);
  EXPECT_TRUE(state->guild->members.empty());
  const boost::json::object back = simEventToJson(*event);
  const auto& guild = back.at("guild").as_object();
  // Defaults are written out and not left off: the guild came in with no keys and goes back with
  // seven.
  EXPECT_EQ(guild.size(), 7u);
  EXPECT_TRUE(guild.at("members").as_array().empty());
}

}  // namespace guild_rules_test
