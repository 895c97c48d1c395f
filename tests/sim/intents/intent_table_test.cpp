// The wire form of every intent type, checked row by row against the
// hand-written tables of intent_rows_*.cpp.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <set>

#include "intent_rows.h"
#include "sim/protocol/sim_intent_wire.h"

namespace vorthune::test {
namespace {

namespace bj = boost::json;

// Throws on malformed text or a non-object, so a typo in a row fails its test. The result is a
// value because the parsed document is a temporary.
bj::object parseObject(const std::string& text) { return bj::parse(text).as_object(); }

// Boost.JSON compares objects without regard to key order but iterates them in insertion order, so
// order needs this separate list. It covers the outer level only.
std::vector<std::string> keysOf(const bj::object& o) {
  std::vector<std::string> keys;
  for (const auto& kv : o) keys.emplace_back(kv.key());
  return keys;
}

std::string describe(const SimIntent& i) { return bj::serialize(simIntentToJson(i)); }

class IntentTable : public ::testing::TestWithParam<IntentRow> {};

TEST_P(IntentTable, WritesTheGoldenObjectInKeyOrder) {
  const IntentRow& row = GetParam();
  const bj::object written = simIntentToJson(*row.value);
  const bj::object golden = parseObject(row.golden);
  EXPECT_TRUE(written == golden) << bj::serialize(written);
  EXPECT_EQ(keysOf(written), keysOf(golden));
}

TEST_P(IntentTable, ReadsTheGoldenObjectBack) {
  const IntentRow& row = GetParam();
  SimIntentPtr read = simIntentFromJson(parseObject(row.golden), "A");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->type(), row.type);
  EXPECT_TRUE(intentEquals(*read, *row.value)) << describe(*read) << "\nexpected " << describe(*row.value);
}

TEST_P(IntentTable, TypeAloneReadsTheDocumentedDefaults) {
  const IntentRow& row = GetParam();
  // With no keys but the type, each field falls back to the reader's own default, which must equal
  // the one spelled out in the row.
  SimIntentPtr bare = simIntentFromJson(parseObject(R"({"type":")" + row.type + R"("})"), "A");
  SimIntentPtr spelled = simIntentFromJson(parseObject(row.defaults), "A");
  ASSERT_TRUE(bare);
  ASSERT_TRUE(spelled);
  EXPECT_TRUE(intentEquals(*bare, *spelled)) << describe(*bare) << "\nexpected " << describe(*spelled);
}

TEST_P(IntentTable, ForeignActorIdNeverActs) {
  const IntentRow& row = GetParam();
  bj::object o = parseObject(row.golden);
  // For despawn_virtual_player, actorId names the target, "bot-1", and is a real input;
  // overwriting it would change the expected value. Elsewhere the actor must stay "A" whatever the
  // object says.
  if (row.type != "despawn_virtual_player") o["actorId"] = "intruder";
  o["requestingActorId"] = "intruder";
  SimIntentPtr read = simIntentFromJson(o, "A");
  ASSERT_TRUE(read);
  EXPECT_TRUE(intentEquals(*read, *row.value)) << describe(*read);
}

// Each key gets a value of every other JSON kind: strict keys must fail the
// decoding, lenient ones must not.
TEST_P(IntentTable, MistypedKeysFailOnlyWhereStrict) {
  const IntentRow& row = GetParam();
  const bj::object golden = parseObject(row.golden);
  const std::vector<bj::value> others = {bj::value("text"), bj::value(true), bj::value(7),
                                         bj::value(bj::array{1, 2}), bj::value(bj::object{{"k", 1}})};
  for (const auto& kv : golden) {
    if (kv.key() == "type") continue;
    const std::string key(kv.key());
    const bool lenient = std::find(row.lenient.begin(), row.lenient.end(), key) != row.lenient.end();
    for (const bj::value& other : others) {
      // Integers and doubles count as one kind. For "count":5 the 7 is skipped, and the string,
      // boolean, array and object are tried.
      const bool sameKind = other.kind() == kv.value().kind() || (other.is_number() && kv.value().is_number());
      if (sameKind) continue;
      // A fresh copy each time, so exactly one key is wrong per attempt.
      bj::object o = golden;
      o[key] = other;
      if (lenient) {
        // Only the absence of an exception is checked, not what the key then reads as.
        EXPECT_NO_THROW(simIntentFromJson(o, "A")) << key << " = " << bj::serialize(other);
      } else {
        EXPECT_THROW(simIntentFromJson(o, "A"), codec::WireError) << key << " = " << bj::serialize(other);
      }
    }
  }
}

// The wire type becomes the test name suffix, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(AllWireTypes, IntentTable, ::testing::ValuesIn(allIntentRows()),
                         [](const auto& info) { return info.param.type; });

// Exactly the 125 names decode, each to its own kind, and the writer covers
// every kind.
TEST(IntentRegistry, EveryKindHasOneWireTypeAndBothDirections) {
  const auto rows = allIntentRows();
  std::set<std::string> names;
  std::set<SimIntentKind> kinds;
  for (const auto& row : rows) {
    names.insert(row.type);
    SimIntentPtr read = simIntentFromJson(parseObject(R"({"type":")" + row.type + R"("})"), "A");
    ASSERT_TRUE(read) << row.type;
    EXPECT_EQ(read->type(), row.type);
    kinds.insert(read->kind());
    EXPECT_EQ(simIntentToJson(*read).at("type"), bj::value(row.type));
  }
  // Sets drop duplicates, so a repeated row or two types sharing a kind would leave fewer than
  // 125.
  EXPECT_EQ(names.size(), 125u);
  EXPECT_EQ(kinds.size(), 125u);
  EXPECT_EQ(kSimIntentKindCount, 125u);
  // Relies on kinds being numbered from 0 without gaps, and names the missing one on failure.
  for (size_t k = 0; k < kSimIntentKindCount; ++k) {
    EXPECT_TRUE(kinds.count(static_cast<SimIntentKind>(k))) << simIntentWireType(static_cast<SimIntentKind>(k));
  }
  // Names must match exactly, including case, spaces and separators. An unknown type gives null,
  // whereas a bad strict key throws.
  for (const char* near : {"Heartbeat", "heartbeat ", "move-start", "", "sim_intent", "moveStart", "attack"}) {
    EXPECT_EQ(simIntentFromJson(parseObject(std::string(R"({"type":")") + near + R"("})"), "A"), nullptr) << near;
  }
}

}  // namespace
}  // namespace vorthune::test
