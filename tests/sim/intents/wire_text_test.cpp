// Cutting and trimming wire text without breaking characters.
#include <gtest/gtest.h>

#include "core/codec/wire_text.h"
#include "core/codec/wire_values.h"

namespace vorthune::codec {
namespace {

TEST(WireText, CutCountsUtf16UnitsAndKeepsCharactersWhole) {
  const std::string fire = "\xF0\x9F\x94\xA5";  // one character, two UTF-16 units
  const std::string euro = "\xE2\x82\xAC";      // one character, one unit
  struct Case {
    std::string in;
    size_t max;
    std::string out;
  };
  const Case cases[] = {
      {"abcdef", 4, "abcd"},
      {"abc", 4, "abc"},
      {"", 4, ""},
      {"a" + fire, 2, "a"},
      {"a" + fire, 3, "a" + fire},
      {fire + fire, 3, fire},
      {euro + euro + euro, 2, euro + euro},
      {"ab\xC3", 3, "ab\xC3"},      // a lone lead byte counts as one unit
      {"\xFF\xFE" "abc", 3, "\xFF\xFE" "a"},
      {"ab\xE2\x82", 4, "ab\xE2\x82"},  // a truncated sequence, byte by byte
  };
  for (const Case& c : cases) EXPECT_EQ(cutToUtf16Units(c.in, c.max), c.out) << c.in;
}

TEST(WireText, TrimRemovesAsciiAndUnicodeSpaces) {
  EXPECT_EQ(trimWhiteSpace("  g-1  "), "g-1");
  EXPECT_EQ(trimWhiteSpace("\t\r\n g-1 \xC2\xA0"), "g-1");
  EXPECT_EQ(trimWhiteSpace("\xE3\x80\x80id\xEF\xBB\xBF"), "id");
  EXPECT_EQ(trimWhiteSpace("a b"), "a b");
  EXPECT_EQ(trimWhiteSpace("   "), "");
  EXPECT_EQ(trimWhiteSpace(""), "");
}

TEST(WireText, IntegerKeysAreDecimalOnly) {
  EXPECT_EQ(parseIntKey("101"), 101);
  EXPECT_EQ(parseIntKey("-4"), -4);
  EXPECT_EQ(parseIntKey("+4"), 4);
  EXPECT_EQ(parseIntKey("x"), std::nullopt);
  EXPECT_EQ(parseIntKey("1.5"), std::nullopt);
  EXPECT_EQ(parseIntKey(" 1"), std::nullopt);
  EXPECT_EQ(parseIntKey(""), std::nullopt);
  EXPECT_EQ(parseIntKey("99999999999999999999"), std::nullopt);
}

}  // namespace
}  // namespace vorthune::codec
