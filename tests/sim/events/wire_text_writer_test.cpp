// The text encoders write exactly what serializing the objects writes: for
// every event and intent row (its value, its golden object read back, its
// defaults read back) and for variants whose strings and numbers are replaced
// by awkward ones; and the text decoders read what the object readers read.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cmath>
#include <limits>

#include "core/codec/json_text.h"
#include "core/rng.h"
#include "event_table.h"
#include "sim/protocol/sim_intent_wire.h"
#include "sim/intents/intent_rows.h"

namespace vorthune::test {
namespace wire_text_detail {

namespace bj = boost::json;

// The reference text: a document is built for each event and Boost serializes the array. Comparing
// strings makes key order and number spelling count, which comparing objects would not.
std::string domText(const std::vector<SimEventPtr>& events) {
  bj::array a;
  for (const auto& e : events) a.push_back(simEventToJson(*e));
  return bj::serialize(a);
}

// The document with each string swapped for an awkward one and each number
// for another of its kind, keys kept.
void roughen(bj::value& v, Rng& rng) {
  // The explicit length of 5 keeps the embedded zero byte and the x after it; built from the
  // literal alone, the string would end at "nul".
  static const std::string kStrings[] = {"", "\"quoted\" \\ back", "tab\tnew\nline\r\b\f", std::string("nul\0x", 5),
                                         "\x01\x1f\x7f", "caf\xC3\xA9 \xF0\x9F\x94\xA5"};
  // A value under a key named type is left alone at any depth, so a roughened event still finds
  // its reader. Booleans and nulls match no branch and stay as they are.
  if (v.is_object()) {
    for (auto& kv : v.get_object())
      if (kv.key() != "type") roughen(kv.value(), rng);
  } else if (v.is_array()) {
    for (auto& e : v.get_array()) roughen(e, rng);
  } else if (v.is_string()) {
    v = kStrings[rng.nextInt(std::size(kStrings))];
  } else if (v.is_int64()) {
    // Integers are replaced by integers and doubles by doubles, so the variant keeps its JSON
    // kinds. Subtracting 500000 lets the random pick fall on either side of zero.
    const int64_t ints[] = {0, -1, 7, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                            int64_t(rng.nextInt(1000000)) - 500000};
    v = ints[rng.nextInt(std::size(ints))];
  } else if (v.is_double()) {
    // The picks include a negative zero, whose sign must survive, 1e-310, which lies below the
    // smallest normal double, and thirds and sevenths, which have no exact binary form.
    const double reals[] = {0.0, -0.0, 0.1, 1e-310, 2.5e300, -3.75, 1.0 / 3, double(rng.nextInt(100000)) / 7};
    v = reals[rng.nextInt(std::size(reals))];
  }
}


TEST(WireTextWriter, StringsAndNumbersAsTheSerializerWritesThem) {
  // A fixed seed yields the same strings on each run, so a failure can be repeated.
  Rng rng(3);
  for (int round = 0; round < 2000; ++round) {
    std::string s;
    const size_t n = rng.nextInt(12);
    // Bytes are drawn from the whole range, so many strings are not valid UTF-8. The writer must
    // still agree with the serializer byte for byte.
    for (size_t i = 0; i < n; ++i) s.push_back(char(rng.nextInt(256)));
    std::string out;
    codec::JsonText(out).string(s);
    ASSERT_EQ(out, bj::serialize(bj::value(s)));
  }
  // The list reaches from the smallest subnormal, 4.9e-324, to the largest finite double, with
  // whole numbers and negative zero between them.
  for (double d : {0.0, -0.0, 1.0, -2.5, 0.1, 1e-300, 4.9e-324, 1.7976931348623157e308, 123456789.125, 1e21, 1e-7}) {
    std::string out;
    codec::JsonText(out).number(d);
    EXPECT_EQ(out, bj::serialize(bj::value(d))) << d;
  }
  for (int64_t i : {int64_t{0}, int64_t{-1}, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()}) {
    std::string out;
    codec::JsonText(out).number(i);
    EXPECT_EQ(out, bj::serialize(bj::value(i)));
  }
}

TEST(WireTextWriter, EveryEventAsItsDocument) {
  Rng rng(11);
  std::vector<SimEventPtr> all;
  for (const EventRow& row : allEventRows()) {
    SCOPED_TRACE(row.type);
    std::vector<SimEventPtr> events{row.value};
    for (const std::string& text : {row.golden, row.defaults}) {
      if (text.empty()) continue;
      if (SimEventPtr e = simEventFromJson(parseObject(text))) events.push_back(e);
    }
    // Six roughened variants per row. A reader may refuse one by throwing or by returning null;
    // that variant is then left out, since there is no event to write.
    for (int k = 0; k < 6; ++k) {
      if (row.golden.empty()) break;
      bj::value v = bj::parse(row.golden);
      roughen(v, rng);
      try {
        if (SimEventPtr e = simEventFromJson(v.as_object())) events.push_back(e);
      } catch (const codec::WireError&) {
      }
    }
    // Checked row by row first, so a mismatch is reported under its wire type; the joined batch
    // afterwards covers the separators across all rows.
    ASSERT_EQ(simEventsToWireText(events), domText(events));
    all.insert(all.end(), events.begin(), events.end());
  }
  // The whole batch, and the text decoder against the object reader.
  const std::string text = simEventsToWireText(all);
  ASSERT_EQ(text, domText(all));
  const bj::value parsed = bj::parse(text);
  // Events are held by pointer, so both readings are turned back into text to compare their
  // contents.
  EXPECT_EQ(domText(simEventsFromWireText(text)), domText(simEventsFromWire(&parsed)));
  EXPECT_EQ(simEventsToWireText({}), "[]");
  // Text that ends in mid-object is an error for the whole batch, unlike a mistyped event inside a
  // complete list.
  EXPECT_THROW(simEventsFromWireText("[{\"type\":"), codec::WireError);
}

TEST(WireTextWriter, EveryIntentAsItsDocument) {
  Rng rng(12);
  for (const IntentRow& row : allIntentRows()) {
    SCOPED_TRACE(row.type);
    std::vector<SimIntentPtr> intents{row.value};
    for (const std::string& text : {row.golden, row.defaults}) {
      if (text.empty()) continue;
      // The same "A" goes to the object reader and the text reader, so their results can be
      // compared.
      if (SimIntentPtr i = simIntentFromJson(bj::parse(text).as_object(), "A")) intents.push_back(i);
    }
    for (int k = 0; k < 6; ++k) {
      if (row.golden.empty()) break;
      bj::value v = bj::parse(row.golden);
      roughen(v, rng);
      try {
        if (SimIntentPtr i = simIntentFromJson(v.as_object(), "A")) intents.push_back(i);
      } catch (const codec::WireError&) {
      }
    }
    for (const SimIntentPtr& i : intents) {
      const std::string text = simIntentToWireText(*i);
      ASSERT_EQ(text, bj::serialize(simIntentToJson(*i)));
      const SimIntentPtr back = simIntentFromWireText(text, "A");
      ASSERT_TRUE(back);
      // The text reader is measured against the object reader on the same text, not against the
      // starting intent: a value that reading itself changes is changed alike on both sides.
      EXPECT_EQ(bj::serialize(simIntentToJson(*back)), bj::serialize(simIntentToJson(*simIntentFromJson(bj::parse(text).as_object(), "A"))));
    }
  }
  // A complete document that is no object gives null; one that breaks off throws.
  EXPECT_EQ(simIntentFromWireText("[1,2]", "A"), nullptr);
  EXPECT_THROW(simIntentFromWireText("{\"type\":\"move_start\"", "A"), codec::WireError);
}

}  // namespace wire_text_detail
}  // namespace vorthune::test
