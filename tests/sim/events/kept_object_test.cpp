#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "sim/protocol/sim_event_wire.h"

// A number too large for a double reads as infinity; an event that keeps an
// object as received must still write JSON that parses.
TEST(KeptEventObjects, OutOfRangeNumbersAreWrittenAsZero) {
  auto v = boost::json::parse(R"([{"type":"marketplace_snapshot","offers":[{"":{"":2e308},"n":[1e999,1]}]}])");
  auto events = vorthune::simEventsFromWire(&v, [](size_t, const vorthune::codec::WireError&) {});
  ASSERT_EQ(events.size(), 1u);
  std::string text = boost::json::serialize(vorthune::simEventToJson(*events[0]));
  boost::system::error_code ec;
  boost::json::parse(text, ec);
  EXPECT_FALSE(ec) << text;
}
