// Strict UTF-8 and its reading with replacement, as binary WebSocket frames
// are read: each malformed start becomes one U+FFFD, valid text stays.
#include "platform/intl/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Utf8, MalformedSequencesBecomeOneReplacementEach) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"valid text is unchanged", "a\xE2\x82\xAC\xF0\x9F\x98\x80z", "a\xE2\x82\xAC\xF0\x9F\x98\x80z"},
      {"a lone lead byte", "\xC3(", r + "("},
      {"a cut three-byte sequence counts once", "\xE2\x82x", r + "x"},
      {"a cut sequence at the end", "ok\xF0\x9F\x98", "ok" + r},
      {"an overlong form", "\xC0\x80", r + r},
      {"a surrogate", "\xED\xA0\x80", r + r + r},
      {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"a stray continuation byte", "\x80" "a", r + "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::utf8WithReplacement(c.in), c.out) << c.name;
    EXPECT_EQ(engine::isValidUtf8(c.in), c.in == c.out) << c.name;
    EXPECT_TRUE(engine::isValidUtf8(engine::utf8WithReplacement(c.in))) << c.name;
  }
}

}  // namespace
