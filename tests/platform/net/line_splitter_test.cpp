/*
 * Feeds chunks of bytes to a LineSplitter and compares the lines its callback receives and the
 * status it returns. Complete lines come out during feed; finish hands over a last line that has
 * no line end. One test walks a table of endings, cuts between reads and malformed UTF-8, the
 * other probes the length limit.
 */
#include "platform/net/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::LineSplitter;
using Status = LineSplitter::Status;

struct SplitCase {
  const char* name;
  std::vector<std::string> reads;
  // When set, finish follows the last read; otherwise an unterminated line stays undelivered.
  bool ended;
  std::vector<std::string> lines;
  Status status;
};

TEST(LineSplitter, SplitsTrimsAndRefusesAsTheLinkRulesSay) {
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  const std::vector<SplitCase> cases = {
      {"lf, crlf and lone cr all end a line", {"a\nb\r\nc\rd\n"}, false, {"a", "b", "c", "d"}, Status::ok},
      {"blank and space-only lines are skipped", {"\n  \n\t\r\n{}\n\n"}, false, {"{}"}, Status::ok},
      {"surrounding white space is trimmed", {"  {\"t\":1}  \r\n"}, false, {"{\"t\":1}"}, Status::ok},
      {"a line cut across reads arrives whole", {"{\"a\"", ":", "2}\n"}, false, {"{\"a\":2}"}, Status::ok},
      {"cr lf cut between reads", {"x\r", "\ny\n"}, false, {"x", "y"}, Status::ok},
      {"a character cut across reads decodes whole", {euro.substr(0, 1), euro.substr(1) + "\n"}, false, {euro}, Status::ok},
      {"an unterminated last line comes at the end", {"a\nlast"}, true, {"a", "last"}, Status::ok},
      {"an unterminated line waits without the end", {"a\nlast"}, false, {"a"}, Status::ok},
      {"bad utf-8 fails and stops delivery", {"ok\n\xC3\x28\nnever\n"}, false, {"ok"}, Status::badUtf8},
      {"an overlong form is bad utf-8", {"\xC0\xAF\n"}, false, {}, Status::badUtf8},
      {"bad utf-8 in the last line fails at the end", {"\xFF"}, true, {}, Status::badUtf8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LineSplitter split;
    std::vector<std::string> got;
    const auto keep = [&](std::string_view l) { got.emplace_back(l); };
    Status st = Status::ok;
    // The status of the last call is the one compared.
    for (const auto& r : c.reads) st = split.feed(r, keep);
    if (c.ended) st = split.finish(keep);
    EXPECT_EQ(got, c.lines);
    EXPECT_EQ(st, c.status);
  }
}

TEST(LineSplitter, ALineOverTheLimitFailsWhetherItEndsOrNot) {
  for (const bool ended : {false, true}) {
    LineSplitter split(8);
    std::vector<std::string> got;
    const auto keep = [&](std::string_view l) { got.emplace_back(l); };
    EXPECT_EQ(split.feed("12345678\n", keep), Status::ok);  // exactly the limit
    EXPECT_EQ(split.feed("1234", keep), Status::ok);
    // Four bytes held plus five new ones make nine, one over the limit, so the call fails even
    // with no line feed in sight.
    const Status st = ended ? split.feed("56789\n", keep) : split.feed("56789", keep);
    EXPECT_EQ(st, Status::tooLong);
    EXPECT_LE(split.pending(), 8u);
    // The failure sticks: a short, valid line afterwards is refused and not delivered.
    EXPECT_EQ(split.feed("ok\n", keep), Status::tooLong);
    EXPECT_EQ(got, std::vector<std::string>{"12345678"});
  }
}

}  // namespace
