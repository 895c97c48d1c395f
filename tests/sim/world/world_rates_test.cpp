/*
 * Checks how WorldRates limits its input, writes itself as JSON and words its labels, and how
 * WorldRateRules does percent arithmetic. JSON enters through fromJson and plain values through
 * sanitized; the accessors, toJson and labels are then read from the result. The tests share no
 * state.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cmath>
#include <limits>

#include "sim/world_rates.h"

using namespace vorthune;

namespace {

TEST(WorldRatesTest, ReadingClampsAndFallsBackToDefaults) {
  struct Case {
    const char* json;
    int64_t xp, drop;
    double xpRate;
    GameDifficulty difficulty;
  };
  // A non-object or a field of the wrong type gives the default. Numbers are truncated and
  // limited: xp 2.9 gives 2, 25 and 1e300 give 10, and xpRate 0.01 gives 0.1. Difficulty names are
  // case-sensitive, so HARD reads as normal.
  const Case cases[] = {
      {"[1, 2]", 1, 1, 1.0, GameDifficulty::normal},
      {"3", 1, 1, 1.0, GameDifficulty::normal},
      {"null", 1, 1, 1.0, GameDifficulty::normal},
      {R"({"xp": 25, "drop": 0, "xpRate": 0.01})", 10, 1, 0.1, GameDifficulty::normal},
      {R"({"xp": 2.9, "drop": -4, "difficulty": "hard"})", 2, 1, 1.0, GameDifficulty::hard},
      {R"({"difficulty": "HARD", "xp": 1e300})", 10, 1, 1.0, GameDifficulty::normal},
      {R"({"difficulty": 3, "xp": "7", "xpRate": 12})", 1, 1, 10.0, GameDifficulty::normal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const WorldRates r = WorldRates::fromJson(boost::json::parse(c.json));
    EXPECT_EQ(r.xp(), c.xp);
    EXPECT_EQ(r.drop(), c.drop);
    EXPECT_DOUBLE_EQ(r.xpRate(), c.xpRate);
    EXPECT_EQ(r.difficulty(), c.difficulty);
  }
}

TEST(WorldRatesTest, JsonWritesRatesOnlyWhenNotOneAndReadsBackEqual) {
  EXPECT_EQ(boost::json::serialize(WorldRates().toJson()), R"({"xp":1,"drop":1,"difficulty":"normal"})");
  const WorldRates r = WorldRates::sanitized({3, 2, GameDifficulty::easy, 0.5, 1.5, 2.0, 0.25});
  const boost::json::object o = r.toJson().as_object();
  std::vector<std::string> keys;
  for (const auto& kv : o) keys.emplace_back(kv.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"xp", "drop", "difficulty", "xpRate", "dropRate", "proficiencyRate",
                                            "regenRate"}));
  EXPECT_EQ(o.at("difficulty").as_string(), "easy");
  EXPECT_EQ(o.at("regenRate").as_double(), 0.25);
  EXPECT_EQ(WorldRates::fromJson(r.toJson()), r);
}

TEST(WorldRatesTest, NonFiniteRatesBecomeOne) {
  const double inf = std::numeric_limits<double>::infinity();
  // Infinity becomes one instead of the upper limit; the finite 99 is limited to 10.
  const WorldRates r = WorldRates::sanitized({1, 1, GameDifficulty::normal, std::nan(""), inf, -inf, 99});
  EXPECT_EQ(r.xpRate(), 1.0);
  EXPECT_EQ(r.dropRate(), 1.0);
  EXPECT_EQ(r.proficiencyRate(), 1.0);
  EXPECT_EQ(r.regenRate(), 10.0);
}

TEST(WorldRatesTest, Labels) {
  EXPECT_EQ(WorldRates().label(), "1x XP - 1x loot");
  EXPECT_EQ(WorldRates().toString(), "WorldRates(1x XP - 1x loot)");
  // The label multiplies xp by its rate: 3 times 0.5 reads 1.5x.
  EXPECT_EQ(WorldRates::sanitized({3, 1, GameDifficulty::hard, 0.5}).label(), "1.5x XP - 1x loot - Hard");
  EXPECT_EQ(WorldRates::sanitized({1, 1, GameDifficulty::normal, 1, 1, 2, 1.5}).label(),
            "1x XP - 1x loot - 2x proficiency - 1.5x regen");
  // A stored regen rate of 0.5 reads 2x here, so the detail label does not print it unchanged.
  EXPECT_EQ(WorldRates::sanitized({1, 1, GameDifficulty::easy, 1, 1, 1, 0.5}).detailLabel(),
            "Easy difficulty - 1x XP - 1x loot - 2x regen");
  EXPECT_EQ(WorldRates::formatRegenMultiplier(0.1), "0.1x");
}

TEST(WorldRateRulesTest, PercentRules) {
  struct Apply {
    int64_t amount, bonus, expected;
  };
  // Positive amounts never drop below 1, and 7.7 rounds to 8. A bonus of 20000 counts as 10000 (2
  // times 101 is 202), and the last case must saturate, not overflow.
  for (Apply c : {Apply{10, 50, 15}, Apply{1, -99, 1}, Apply{7, 10, 8}, Apply{0, 50, 0}, Apply{-3, 50, -3},
                  Apply{5, 0, 5}, Apply{2, 20000, 202}, Apply{INT64_MAX / 2, INT64_MAX, INT64_MAX}}) {
    EXPECT_EQ(WorldRateRules::applyPercent(c.amount, c.bonus), c.expected) << c.amount << " " << c.bonus;
  }
  EXPECT_EQ(WorldRateRules::combinedPercent(0, 1.5), 50);
  EXPECT_EQ(WorldRateRules::combinedPercent(0, 0.5), -50);
  // The factors multiply: 1.3 times 2.0 is 2.6, a bonus of 160.
  EXPECT_EQ(WorldRateRules::combinedPercent(30, 2.0), 160);
  EXPECT_EQ(WorldRateRules::combinedPercent(0, std::nan("")), 0);
}

}  // namespace
