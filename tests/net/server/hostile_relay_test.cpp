// What a shard relays from one client to the others (poses and spell
// effects) when the sender puts hostile numbers in them: every peer gets
// only lines it can parse, with the number dropped.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "net/server/shard_fixture.h"
#include "support/hostile_numbers.h"

namespace hostile_relay_test {

using namespace shard_fixture;

class HostileRelayTest : public ShardFixture {
 protected:
  // A peer that keeps every line as it arrived, so that a line no parser
  // accepts is seen rather than thrown at the sender.
  struct RawPeer {
    SimServer::Link link;
    std::shared_ptr<std::vector<std::string>> lines;
  };
  RawPeer rawPeer(const std::string& characterId) {
    seed(characterId);
    auto lines = std::make_shared<std::vector<std::string>>();
    RawPeer p{server->connectLink(nullptr, [lines](const std::string& text) { lines->push_back(text); }), lines};
    const bj::object h = hello(characterId);
    p.link.receive(h, bj::serialize(h).size());
    ex.runUntilIdle();
    const bj::object ready{{"t", "sim_ready"}};
    p.link.receive(ready, 20);
    ex.runUntilIdle();
    return p;
  }
};

TEST_F(HostileRelayTest, PosesAndEffectsReachPeersAsJsonWithoutTheNumber) {
  Client sender = join("sender");
  RawPeer peer = rawPeer("peer");
  const struct {
    const char* what;
    const char* frameType;
    const char* body;
    bj::object payload;
  } shapes[] = {
      {"a pose key", "sim_pose", "pose", bj::object{{"facingX", 0}, {"moving", true}}},
      {"a nested pose key", "sim_pose", "pose", bj::object{{"motion", bj::object{{"vx", 0}}}}},
      {"an effect key", "sim_spell_fx", "fx", bj::object{{"spellId", 0}, {"x", 1.5}}},
      {"an effect list element", "sim_spell_fx", "fx", bj::object{{"targets", bj::array{0, 2}}}},
  };
  int round = 0;
  for (const auto& shape : shapes) {
    const bj::value golden = shape.payload;
    for (const auto& [path, leaf] : hostile::numericLeaves(golden)) {
      for (const hostile::Number& h : hostile::numbers()) {
        SCOPED_TRACE(std::string(shape.what) + " " + path + " = " + h.name);
        bj::value payload = golden;
        leaf(payload) = h.value;
        payload.as_object()["round"] = ++round;  // never the same pose twice
        nowMs += 1000;                           // nor over the effect limit
        peer.lines->clear();
        sender.send(bj::object{{"t", shape.frameType}, {shape.body, payload}});
        ex.runUntilIdle();
        ASSERT_EQ(peer.lines->size(), 1u);
        const std::string& line = peer.lines->front();
        ASSERT_TRUE(hostile::isJson(line)) << line;
        const bj::object relayed = bj::parse(line).as_object().at(shape.body).as_object();
        EXPECT_EQ(relayed.at("round").as_int64(), round);
        if (h.value.is_double() && !std::isfinite(h.value.get_double())) {
          // Dropped: a key goes (found again as null here), a list element becomes null.
          bj::value copy = relayed;
          EXPECT_TRUE(leaf(copy).is_null()) << line;
        }
      }
    }
  }
  EXPECT_FALSE(sender.link.isClosed());
  EXPECT_FALSE(peer.link.isClosed());
}

}  // namespace hostile_relay_test
