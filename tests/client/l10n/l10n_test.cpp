#include "l10n/l10n.h"

#include <gtest/gtest.h>

#include <string>

using vorthune::L10n;
using vorthune::L10nTable;
using vorthune::L10nTemplate;

namespace {
const L10nTable kGerman = {
    // The short key comes first on purpose: the longer literal must still win.
    {"{gold} gold", "{gold} Gold"},
    {"Found for {gold} gold", "Für {gold} Gold gefunden"},
    {"120", "hundertzwanzig"},
    {"Settings", "Einstellungen"},
    {"Close", "Schließen"},
    {"close", "zu"},
    {"Lv {level}", "St. {level}"},
    {"{count} {item}", "{item} x{count}"},
    {"{name} greets {name}", "{name} grüßt {name}"},
    {"Level {n} to {n}0 bonus", "Stufe {n} bis {n}0 Bonus"},
    {"Cost: {n} (x2) $ [a|b]", "Preis: {n} (x2) $ [a|b]"},
    {"Could not open {link}", "Konnte {link} nicht öffnen"},
    {"First line\nSecond line", "Ganzer Text"},
};
}  // namespace

TEST(L10n, EnglishLeavesTextsButStillFills) {
  L10n::install("en", kGerman);
  EXPECT_EQ(L10n::languageCode(), "en");
  EXPECT_EQ(L10n::render("Settings"), "Settings");
  EXPECT_EQ(L10n::tr("Settings"), "Settings");
  EXPECT_EQ(L10n::trf("Found {n} coins", {{"n", "3"}}), "Found 3 coins");
  EXPECT_EQ(L10n::renderCacheSize(), 0u);
}

TEST(L10n, TemplatesLongestLiteralWinsAndCapturesAreRenderedFirst) {
  L10n::install("de", kGerman);
  EXPECT_EQ(L10n::render("Found for 120 gold"), "Für hundertzwanzig Gold gefunden");
  EXPECT_EQ(L10n::render("Found for 7 gold"), "Für 7 Gold gefunden");
  EXPECT_EQ(L10n::render("7 gold"), "7 Gold");
  // Captured names are translated by the same rules (here an exact key).
  EXPECT_EQ(L10n::render("Could not open Settings"), "Konnte Einstellungen nicht öffnen");
  // Special characters of the key are literal.
  EXPECT_EQ(L10n::render("Cost: 5 (x2) $ [a|b]"), "Preis: 5 (x2) $ [a|b]");
  EXPECT_EQ(L10n::render("Cost: 5 (x22) $ [a|b]"), "Cost: 5 (x22) $ [a|b]");
  // tr never uses templates.
  EXPECT_EQ(L10n::tr("Found for 120 gold"), "Found for 120 gold");
  EXPECT_EQ(L10n::trf("Found for {gold} gold", {{"gold", "9"}}), "Für 9 Gold gefunden");
}

TEST(L10n, ShortKeysAreNeverTemplatesAndRepeatedNamesNeedEqualText) {
  L10n::install("de", kGerman);
  EXPECT_EQ(L10n::render("Lv 5"), "Lv 5");
  EXPECT_EQ(L10n::render("Lv {level}"), "St. {level}");  // still an exact key
  EXPECT_EQ(L10n::render("3 apples"), "3 apples");
  EXPECT_EQ(L10n::render("Ann greets Ann"), "Ann grüßt Ann");
  EXPECT_EQ(L10n::render("Ann greets Bob"), "Ann greets Bob");
  // A digit right after a repeated placeholder is text, not part of a group number.
  EXPECT_EQ(L10n::render("Level 5 to 50 bonus"), "Stufe 5 bis 50 Bonus");
  EXPECT_EQ(L10n::render("Level 5 to 60 bonus"), "Level 5 to 60 bonus");
}

TEST(L10n, CapitalsAndLinesAreRenderedLineByLine) {
  L10n::install("de", kGerman);
  // Upper-cased translation; the first key in table order wins a collision.
  EXPECT_EQ(L10n::render("CLOSE"), "SCHLIESSEN");
  EXPECT_EQ(L10n::render("SETTINGS"), "EINSTELLUNGEN");
  EXPECT_EQ(L10n::render("SETTINGs"), "SETTINGs");  // a small letter skips the caps step
  EXPECT_EQ(L10n::render("close"), "zu");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Settings\n\nFound for 120 gold", "Einstellungen\n\nFür hundertzwanzig Gold gefunden"},
      {"SETTINGS\nclose\n", "EINSTELLUNGEN\nzu\n"},
      {"\nUnknown line\n", "\nUnknown line\n"},
      {"First line\nSecond line", "Ganzer Text"},  // a whole-text key wins
  };
  for (const auto& c : cases) EXPECT_EQ(L10n::render(c.in), c.out) << c.in;
  L10n::install("tr", {{"Finish", "Bitir"}});
  EXPECT_EQ(L10n::render("FINISH"), "BİTİR");  // Turkish case rules for the translation
}

TEST(L10n, CacheIsBoundedAndEmptiedWholesale) {
  L10n::install("de", kGerman);
  int64_t rev = L10n::revision();
  EXPECT_EQ(L10n::render("Settings"), "Einstellungen");
  EXPECT_EQ(L10n::renderCacheSize(), 0u);  // exact hits are not cached
  // A template render caches the captured value and the whole text.
  EXPECT_EQ(L10n::render("Found for 3 gold"), "Für 3 Gold gefunden");
  EXPECT_EQ(L10n::renderCacheSize(), 2u);
  for (size_t i = 2; i < L10n::kRenderCacheLimit; ++i) L10n::render("Unknown " + std::to_string(i));
  EXPECT_EQ(L10n::renderCacheSize(), L10n::kRenderCacheLimit);
  EXPECT_EQ(L10n::render("Found for 3 gold"), "Für 3 Gold gefunden");  // a hit adds nothing
  EXPECT_EQ(L10n::renderCacheSize(), L10n::kRenderCacheLimit);
  EXPECT_EQ(L10n::render("unseen text"), "unseen text");
  EXPECT_EQ(L10n::renderCacheSize(), 1u);
  EXPECT_EQ(L10n::render("Found for 3 gold"), "Für 3 Gold gefunden");
  L10n::install("de", kGerman);
  EXPECT_EQ(L10n::renderCacheSize(), 0u);
  EXPECT_EQ(L10n::revision(), rev + 1);
}

TEST(L10nTemplate, ParseMatchAndFill) {
  auto t = L10nTemplate::parse("Trade {item} with {who} for {item}", "x");
  EXPECT_EQ(t.names(), (std::vector<std::string>{"item", "who"}));
  EXPECT_EQ(t.anchor(), "Trade ");  // the earliest of equally long pieces
  EXPECT_EQ(L10nTemplate::parse("Give {item} to {who} please", "x").anchor(), " please");
  EXPECT_EQ(t.literalLength(), std::string("Trade  with  for ").size());
  auto m = t.match("Trade axe with Bo for axe");
  ASSERT_TRUE(m);
  EXPECT_EQ((*m)["item"], "axe");
  EXPECT_EQ((*m)["who"], "Bo");
  EXPECT_FALSE(t.match("Trade axe to Bo for axe"));  // no anchor
  // Captures take line feeds too.
  auto lf = L10nTemplate::parse("Hello {name}!", "x").match("Hello a\nb!");
  ASSERT_TRUE(lf);
  EXPECT_EQ((*lf)["name"], "a\nb");
  EXPECT_FALSE(L10nTemplate::parse("{a}{b}", "x").match("ab"));  // no literal text
  EXPECT_EQ(L10nTemplate::fill("{a} {1} { a } {b}", {{"a", "X"}}), "X {1} { a } {b}");
  EXPECT_EQ(L10nTemplate::fill("{a}", {}), "{a}");
  EXPECT_EQ(L10nTemplate::fill("{a}{a}", {{"a", "{a}"}}), "{a}{a}");  // values are not filled again
}
