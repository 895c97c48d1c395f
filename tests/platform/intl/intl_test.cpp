/*
 * Checks locale tags, locale-aware formatting and the regex wrapper against fixed expected texts.
 * The device locale is read through a lookup function that the tests back with a map, so the
 * machine's own variables play no part. Formatting calls name their locale, or use a case mapping
 * that needs none, and dates also name their zone. The regex tests cover captures, byte offsets,
 * escaping, bad patterns and a pattern that backtracks without end.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/intl/format.h"
#include "platform/intl/locale.h"
#include "platform/intl/regex.h"

namespace intl = engine::intl;

namespace {
// The by-value map owns the texts the lookup points into, so they live as long as the call. An
// unset name gives nullptr, as getenv does, while a name set to an empty text gives a pointer to
// that text.
std::string deviceTag(std::map<std::string, std::string> env) {
  return intl::deviceLocaleTagFrom([&](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
}
}  // namespace

TEST(IntlLocale, CanonicalTagsFromPosixAndDeprecatedCodes) {
  struct Case {
    const char* in;
    const char* tag;
    const char* lang;
  } cases[] = {
      {"pt_PT.UTF-8", "pt-PT", "pt"},  {"pt-BR", "pt-BR", "pt"}, {"in", "id", "id"},
      {"in_ID.UTF-8", "id-ID", "id"},  {"iw_IL", "he-IL", "he"}, {"de_DE.UTF-8@euro", "de-DE", "de"},
      {"C", "en", "en"},               {"POSIX", "en", "en"},    {"C.UTF-8", "en", "en"},
      {"zh_TW", "zh-TW", "zh"},        {"sv_SE", "sv-SE", "sv"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(intl::canonicalTag(c.in), c.tag) << c.in;
    // The language is taken from the canonical tag, not the raw input, so a deprecated code is
    // already replaced: iw_IL becomes he-IL, then he.
    EXPECT_EQ(intl::languageOf(intl::canonicalTag(c.in)), c.lang) << c.in;
  }
  EXPECT_EQ(intl::countryOf("pt-PT"), "PT");
  // A tag with no region gives an empty country.
  EXPECT_EQ(intl::countryOf("ja"), "");
}

TEST(IntlLocale, DeviceLocaleFollowsTheEnvironmentOrder) {
  EXPECT_EQ(deviceTag({}), "en");
  EXPECT_EQ(deviceTag({{"LANG", "pt_PT.UTF-8"}}), "pt-PT");
  // LC_MESSAGES beats LANG, and LC_ALL beats both: of the three languages set in the next check
  // only in_ID counts, canonicalised to id-ID.
  EXPECT_EQ(deviceTag({{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}), "fr-FR");
  EXPECT_EQ(deviceTag({{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "in_ID"}}), "id-ID");
  // LANGUAGE wins over the locale, its first usable entry counts...
  EXPECT_EQ(deviceTag({{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "ja:en"}}), "ja");
  // The leading colon makes an empty first entry, which is passed over for ko_KR.
  EXPECT_EQ(deviceTag({{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", ":ko_KR:en"}}), "ko-KR");
  // ... but not under the C locale, as in gettext.
  EXPECT_EQ(deviceTag({{"LANG", "C"}, {"LANGUAGE", "ja"}}), "en");
  // An LC_ALL set to an empty text counts as unset, so the search goes on to LANG.
  EXPECT_EQ(deviceTag({{"LC_ALL", ""}, {"LANG", "sv_SE.UTF-8"}}), "sv-SE");
}

TEST(IntlFormat, NumbersDatesPluralsAndCase) {
  EXPECT_EQ(intl::formatInteger(1234567, "en"), "1,234,567");
  EXPECT_EQ(intl::formatInteger(1234567, "de"), "1.234.567");
  EXPECT_EQ(intl::formatInteger(-1500, "en"), "-1,500");
  EXPECT_EQ(intl::formatInteger(1234567, "en", false), "1234567");
  // INT64_MIN has no positive counterpart in 64 bits, so it cannot be formatted by negating it
  // first.
  EXPECT_EQ(intl::formatInteger(INT64_MIN, "en"), "-9,223,372,036,854,775,808");
  EXPECT_EQ(intl::formatDecimal(2.5, "de", 1, 2), "2,5");
  EXPECT_EQ(intl::formatDecimal(1.005, "en", 0, 0), "1");
  // 2024-03-01 12:00 UTC in a fixed zone so the test does not depend on the machine.
  EXPECT_EQ(intl::formatDate(1709294400000, "en", intl::DateStyle::longStyle, "UTC"), "March 1, 2024");
  EXPECT_EQ(intl::formatDate(1709294400000, "de", intl::DateStyle::longStyle, "UTC"), "1. März 2024");
  // Noon UTC is 21:00 in Tokyo, still March 1, so the day stays the same and the short pattern is
  // what differs.
  EXPECT_EQ(intl::formatDate(1709294400000, "en", intl::DateStyle::shortStyle, "Asia/Tokyo"), "3/1/24");
  EXPECT_EQ(intl::pluralCategory("en", 1), "one");
  EXPECT_EQ(intl::pluralCategory("en", 2), "other");
  // Polish has separate categories for 3 and 5, while Japanese has a single one, so even 1 is
  // "other" there.
  EXPECT_EQ(intl::pluralCategory("pl", 3), "few");
  EXPECT_EQ(intl::pluralCategory("pl", 5), "many");
  EXPECT_EQ(intl::pluralCategory("ja", 1), "other");
  // Upper case can change the length: one ß becomes two letters, so mapping character by character
  // would not do.
  EXPECT_EQ(intl::toUpper("straße"), "STRASSE");
  // Turkish pairs i with a dotted capital, so the same word gives different results under tr and
  // en.
  EXPECT_EQ(intl::toUpper("istanbul", "tr"), "İSTANBUL");
  EXPECT_EQ(intl::toUpper("istanbul", "en"), "ISTANBUL");
  EXPECT_EQ(intl::toUpper("привет"), "ПРИВЕТ");
  EXPECT_EQ(intl::toLower("ÉCOLE"), "école");
}

TEST(IntlRegex, GroupsBackReferencesDotAllAndUtf8Offsets) {
  intl::Regex lazy("^Found for (.+?) gold$", intl::Regex::dotAll);
  auto m = lazy.find("Found for 120 gold");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->groups.size(), 2u);
  EXPECT_EQ(*m->groups[1], "120");
  // Dot-all: '.' takes the line feed.
  auto ml = lazy.find("Found for 1\n2 gold");
  ASSERT_TRUE(ml);
  EXPECT_EQ(*ml->groups[1], "1\n2");
  EXPECT_FALSE(intl::Regex("^a.b$").contains("a\nb"));
  // A back-reference needs the same text again.
  intl::Regex twice("^(.+?) and (.+?) meet \\1$");
  EXPECT_TRUE(twice.contains("Ann and Bob meet Ann"));
  EXPECT_FALSE(twice.contains("Ann and Bob meet Bob"));
  // Offsets are UTF-8 bytes of the input.
  intl::Regex word("gold");
  auto u = word.find("ÄÖ gold");
  ASSERT_TRUE(u);
  // Ä and Ö take two bytes each and the space one, so "gold" covers bytes 5 to 9, the end being
  // exclusive.
  EXPECT_EQ(u->begin, 5u);
  EXPECT_EQ(u->end, 9u);
  auto g = intl::Regex("(x)?(ü+)").find("üü");
  ASSERT_TRUE(g);
  // A group that took no part in the match is nullopt, not an empty text.
  EXPECT_FALSE(g->groups[1].has_value());
  EXPECT_EQ(*g->groups[2], "üü");
  // groupCount counts the captures alone, whereas a match's groups has one entry more.
  EXPECT_EQ(intl::Regex("a(b)(c)").groupCount(), 2u);
  EXPECT_EQ(intl::Regex("[0-9]+").findAll("a1b22c333").size(), 3u);
  // Two characters of two bytes each give empty matches at offsets 0, 2 and 4, hence three.
  EXPECT_EQ(intl::Regex("x*").findAll("éé").size(), 3u);  // empty matches step whole characters
  EXPECT_TRUE(intl::Regex("GOLD", intl::Regex::caseInsensitive).contains("gold"));
  EXPECT_TRUE(intl::Regex("^b$", intl::Regex::multiline).contains("a\nb"));
  EXPECT_TRUE(intl::Regex("abc").matchWhole("abc"));
  EXPECT_FALSE(intl::Regex("abc").matchWhole("abcd"));
  // A start past the end of the three-byte text gives no match, not an exception.
  EXPECT_FALSE(intl::Regex("abc").find("abc", 4));
}

TEST(IntlRegex, EscapedLiteralsMatchThemselvesAndBadPatternsThrow) {
  for (std::string lit : {"1+1=2 (really?) [yes] {no} $5 ^_^ a|b \\d .*", "Lv. 3 - 50%", "ä€{x}"}) {
    intl::Regex r("^" + intl::Regex::escape(lit) + "$");
    EXPECT_TRUE(r.contains(lit)) << lit;
    // The extra x must fail: it shows that the closing anchor still works and no character of the
    // literal acts as a wildcard.
    EXPECT_FALSE(r.contains(lit + "x")) << lit;
  }
  EXPECT_THROW(intl::Regex("(unclosed"), intl::RegexError);
  EXPECT_THROW(intl::Regex("[z-a]"), intl::RegexError);
}

// Forty letters can be split among the nested repeats in 2^39 ways, and the final b makes each of
// them fail. The search has to give up, and reports that as an ordinary no match, so a caller
// cannot tell the two apart.
TEST(IntlRegex, RunawayBacktrackingGivesNoMatchInsteadOfHanging) {
  intl::Regex evil("^(a+)+$");
  std::string text(40, 'a');
  text += 'b';
  EXPECT_FALSE(evil.find(text).has_value());
}
