#include <gtest/gtest.h>

#include "sim/social/content_filter.h"

using namespace vorthune;

namespace content_filter_test {

// An invented list: one stem, whole words of three letters and more, and a
// two-letter word that shows single letters are never joined in pairs.
ContentFilter filter() {
  return ContentFilter({"*gronk", "bleep", "heck", "zot", "sod", "zap", "ox", "# a comment", "  ", "*"});
}

TEST(ContentFilterTest, DisguisedWordsAreMaskedOneForOne) {
  const ContentFilter f = filter();
  const std::pair<const char*, const char*> cases[] = {
      {"BL33P", "*****"},               // 3 for e, capitals
      {"h3ck yes", "**** yes"},
      {"what the H0CK", "what the H0CK"},  // 0 is o, and "hock" is not listed
      {"$0d off", "*** off"},           // $ for s, 0 for o
      {"z@p!", "***!"},                 // @ for a; punctuation stays
      {"bleeeeep", "********"},         // doubled letters, covered unit for unit
      {"blep", "blep"},                 // fewer letters than the word: no match by collapsing
      {"Heck, no", "****, no"},         // unmarked text keeps its case
      {"xxGr0nkxx here", "********* here"},  // a stem masks its whole token
      {"gggrrronk", "*********"},       // stems match collapsed too
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(f.mask(in), out) << in;
}

TEST(ContentFilterTest, OnlyTheEightEndingsExtendAWholeWord) {
  const ContentFilter f = filter();
  for (const char* ending : {"s", "es", "er", "ers", "ed", "ing", "in"}) {
    const std::string word = std::string("bleep") + ending;
    EXPECT_EQ(f.mask(word), std::string(word.size(), '*')) << word;
  }
  for (const char* other : {"bleepy", "bleepish", "bleepest", "hecklers", "zotz"}) EXPECT_EQ(f.mask(other), other);
}

TEST(ContentFilterTest, SpacedLettersJoinOnlyAsAWholeRunOfThreeOrMore) {
  const ContentFilter f = filter();
  const std::pair<const char*, const char*> cases[] = {
      {"z o t", "* * *"},
      {"z.o-t!", "*.*-*!"},
      {"Z 0 T s", "* * * *"},  // the run with an ending
      {"o x", "o x"},          // two letters never join
      {"ox", "**"},
      {"z o t q", "z o t q"},  // only the whole run is tested, not a part
      {"a z o t", "a z o t"},
      {"g r o n k y", "* * * * * *"},  // a stem anywhere in the run
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(f.mask(in), out) << in;
}

TEST(ContentFilterTest, UnchangedTextIsTheVeryStringGiven) {
  const ContentFilter f = filter();
  std::string clean(300, 'q');
  clean += " plain words and more of them, long enough for the heap";
  const char* buffer = clean.data();
  const std::string masked = f.mask(std::move(clean));
  EXPECT_EQ(masked.data(), buffer);
  EXPECT_EQ(f.mask("!!! ... ???"), "!!! ... ???");
  EXPECT_EQ(f.mask("good h3ck"), "good ****");
}

TEST(ContentFilterTest, NonAsciiSeparatesTokensAndKeepsItsBytes) {
  const ContentFilter f = filter();
  EXPECT_EQ(f.mask("\xC3\xA9zot\xC3\xA9"), "\xC3\xA9***\xC3\xA9");
  EXPECT_EQ(f.mask("ble\xC3\xA9p"), "ble\xC3\xA9p");
}

TEST(ContentFilterTest, NamesRefuseWhatMaskLeavesAcrossTheirParts) {
  const ContentFilter f = filter();
  struct Case {
    const char* name;
    bool allowed;
  };
  const Case cases[] = {
      {"Bl.eep", false}, {"he_ck", false}, {"Zo T", false}, {"Heck Master", false},
      {"Bleak", true},   {"Anna Lee", true}, {"", true},
  };
  for (const Case& c : cases) EXPECT_EQ(f.nameAllowed(c.name), c.allowed) << c.name;
  EXPECT_EQ(f.mask("Bl.eep"), "Bl.eep");  // what the name check catches, the mask leaves
}

TEST(ContentFilterTest, TheBuiltInListHasItsTwoKindsAndACap) {
  const ContentFilter& shared = ContentFilter::shared();
  EXPECT_EQ(shared.stemCount(), 23u);
  EXPECT_EQ(shared.wholeWordCount(), 32u);
  std::vector<std::string> many(ContentFilter::kMaxEntries + 50, "word");
  std::vector<std::string_view> views(many.begin(), many.end());
  EXPECT_EQ(ContentFilter(views).wholeWordCount(), ContentFilter::kMaxEntries);
}

TEST(ChatSafetyTest, BlockedNamesIgnoreCaseAndSpaces) {
  ChatSafety safety;
  safety.replaceBlocked({"  Anna Lee ", "", "   ", "BRYN"});
  EXPECT_EQ(safety.size(), 2u);
  EXPECT_TRUE(safety.blocks("anna lee"));
  EXPECT_TRUE(safety.blocks(" bryn"));
  EXPECT_FALSE(safety.blocks(""));
  EXPECT_FALSE(safety.blocks("  "));
  safety.replaceBlocked({});
  EXPECT_FALSE(safety.blocks("bryn"));
  std::vector<std::string> flood;
  for (size_t i = 0; i < ChatSafety::kMaxBlocked + 10; ++i) flood.push_back("p" + std::to_string(i));
  safety.replaceBlocked(flood);
  EXPECT_EQ(safety.size(), ChatSafety::kMaxBlocked);
}

}  // namespace content_filter_test
