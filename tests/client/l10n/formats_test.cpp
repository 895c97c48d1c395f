/*
 * Pins down the exact output of small pure helpers: number and currency formatting, resource
 * labels, the version read from a manifest, the walk animation factor and text cleanup. Most
 * checks run input and expected text through a table or a direct call, with rows at the thresholds
 * and at the limits of int64_t.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "components/ui/game_ui_theme.h"
#include "utils/app_version.h"
#include "utils/compact_number.h"
#include "utils/config.h"
#include "utils/currency_format.h"

using namespace vorthune;

TEST(Formats, CompactNumbersTruncateNeverRoundUp) {
  struct Case {
    int64_t value;
    // Magnitudes below this stay in full, so 50000 with 100000 gives "50000". With 0, 999 still
    // has no suffix because suffixes start at a thousand.
    int64_t fullBelow;
    const char* text;
  } cases[] = {
      {0, 1000, "0"},           {999, 1000, "999"},         {1000, 1000, "1k"},
      {1099, 1000, "1k"},       {1100, 1000, "1.1k"},       {15349, 1000, "15.3k"},
      {999999, 1000, "999.9k"}, {1000000, 1000, "1kk"},     {2345678, 1000, "2.3kk"},
      {1500000000, 1000, "1.5kkk"}, {1000000000, 1000, "1kkk"}, {-2500, 1000, "-2.5k"},
      {-999, 1000, "-999"},     {9999, 10000, "9999"},      {10000, 10000, "10k"},
      {1000, 0, "1k"},          {999, 0, "999"},            {50000, 100000, "50000"},
      {INT64_MAX, 1000, "9223372036.8kkk"}, {INT64_MIN, 1000, "-9223372036.8kkk"},
  };
  // Tenths are cut, not rounded: 15349 is 15.349 thousand and gives "15.3k", while 1099 gives 1.0,
  // written "1k".
  for (const auto& c : cases) EXPECT_EQ(formatCompactNumber(c.value, c.fullBelow), c.text) << c.value;
  EXPECT_EQ(formatKmbNumber(1250), "1.2K");
  EXPECT_EQ(formatKmbNumber(3000000), "3M");
  EXPECT_EQ(formatKmbNumber(1000000000), "1B");
  EXPECT_EQ(formatKmbNumber(-999), "-999");
  EXPECT_EQ(formatCompactCurrency(9999), "9999");
  EXPECT_EQ(formatCompactCurrency(12345), "12.3k");
}

TEST(Formats, ExactCurrencyGroupsInThrees) {
  struct Case {
    int64_t value;
    const char* text;
  } cases[] = {
      {1234567, "1,234,567"}, {-1500, "-1,500"}, {999, "999"}, {0, "0"}, {1000, "1,000"},
      {-100, "-100"}, {100000, "100,000"}, {INT64_MIN, "-9,223,372,036,854,775,808"},
  };
  // The sign takes no part in the grouping, so -100 gets no comma. INT64_MIN has no positive
  // counterpart in int64_t, so a plain negation would overflow.
  for (const auto& c : cases) EXPECT_EQ(formatExactCurrency(c.value), c.text) << c.value;
}

TEST(Formats, ResourceLabelCandidatesLongestFirstWithoutRepeats) {
  using V = std::vector<std::string>;
  // Shortening from 10000 and from 1000 give the same text here, so the repeat is dropped.
  EXPECT_EQ(resourceLabelCandidates(12345, 20000), (V{"12345 / 20000", "12.3k / 20k"}));
  EXPECT_EQ(resourceLabelCandidates(40, 50, 3), (V{"40 +3 / 50"}));
  EXPECT_EQ(resourceLabelCandidates(5, 9), (V{"5 / 9"}));
  EXPECT_EQ(resourceLabelCandidates(5000, 9000, 0, "/"), (V{"5000/9000", "5k/9k"}));
  // The middle form keeps 2500 and 1500 in full while 150000 shortens; the last form shortens all
  // three.
  EXPECT_EQ(resourceLabelCandidates(2500, 150000, 1500),
            (V{"2500 +1500 / 150000", "2500 +1500 / 150k", "2.5k +1.5k / 150k"}));
}

TEST(SharedUtilities, ManifestVersionWalkFactorAndDisplayText) {
  // The key may be indented and the first match wins, but "build version:" does not count as the
  // key.
  EXPECT_EQ(buildManifestVersion("name: vorthune\n   \n  version:  1.8.18+156   \nversion: 2"), "1.8.18+156");
  EXPECT_EQ(buildManifestVersion("name: x\nbuild version: 3\n"), "");
  EXPECT_EQ(buildManifestVersion(""), "");
  EXPECT_EQ(buildManifestVersion("version:"), "");
  EXPECT_DOUBLE_EQ(Config::walkAnimSpeedFactor(3, 1), 3);
  // The ratio of the two arguments is held between 0.25 and 4: 10/1 becomes 4 and 1/10 becomes
  // 0.25. Zero or NaN gives the neutral 1.
  EXPECT_DOUBLE_EQ(Config::walkAnimSpeedFactor(10, 1), 4);
  EXPECT_DOUBLE_EQ(Config::walkAnimSpeedFactor(1, 10), 0.25);
  EXPECT_DOUBLE_EQ(Config::walkAnimSpeedFactor(0, 10), 1);
  EXPECT_DOUBLE_EQ(Config::walkAnimSpeedFactor(5, 0), 1);
  EXPECT_DOUBLE_EQ(Config::walkAnimSpeedFactor(5, std::nan("")), 1);
  EXPECT_EQ(GameUiTheme::sanitizeDisplayText("Plain ASCII - text"), "Plain ASCII - text");
  EXPECT_EQ(GameUiTheme::sanitizeDisplayText("Fire—Ice…"), "Fire-Ice...");
  // Typographic signs become ASCII, but accented letters stay.
  EXPECT_EQ(GameUiTheme::sanitizeDisplayText("2×3 · a → b ← c ★ • – Ünï"), "2x3 - a -> b <- c * - - Ünï");
}
