// A hostile client's numbers in every numeric field of every intent: each is
// read, applied to a small world, stepped, and every event written back. A
// read may refuse (a wire error) and a rule may refuse (an exception the
// shard turns into a player fault); nothing may crash or overflow, and no
// written line may hold a number that JSON cannot carry.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cctype>

#include "core/codec/wire_error.h"
#include "imports/dungeon_class_import.h"
#include "intent_rows.h"
#include "sim/protocol/sim_event_wire.h"
#include "sim/protocol/sim_intent_wire.h"
#include "sim/step/headless_world_sim_harness.h"
#include "sim/world/headless_dungeon_state.h"
#include "support/hostile_numbers.h"

namespace vorthune::test {
namespace {

namespace bj = boost::json;

class HostileIntentNumbers : public ::testing::TestWithParam<IntentRow> {
 protected:
  void SetUp() override {
    saved_ = DungeonClasses::all();
    // The rows' class, so that an opening really builds floors from the seed.
    DungeonClasses::bind({DungeonClassDef::fromJson(
        bj::parse(R"({"id":"crypt","name":"C","maxCapacity":4,"levels":[{"name":"C1","creatureIds":[1,2]}]})")
            .as_object())});
  }
  void TearDown() override { DungeonClasses::bind(saved_); }
  std::vector<DungeonClassDef> saved_;
};

TEST_P(HostileIntentNumbers, AreReadAppliedAndWrittenBackWithoutHarm) {
  const IntentRow& row = GetParam();
  const bj::value golden = bj::parse(row.golden);
  for (const auto& [path, leaf] : hostile::numericLeaves(golden)) {
    for (const hostile::Number& h : hostile::numbers()) {
      SCOPED_TRACE(row.type + "." + path + " = " + h.name);
      bj::value doc = golden;
      leaf(doc) = h.value;
      HeadlessDungeonState world;
      HeadlessActorOptions o;
      o.gold = 100000;
      world.addActor(HeadlessActor("A", 100, 12 * 16, 14 * 16, o));
      HeadlessWorldSimHarness harness(world);
      SimIntentPtr intent;
      try {
        intent = simIntentFromJson(doc.as_object(), "A");
      } catch (const codec::WireError& e) {
        EXPECT_FALSE(std::string(e.what()).empty());  // refused with a reason
        continue;
      }
      if (!intent) continue;
      const std::string intentText = simIntentToWireText(*intent);
      EXPECT_TRUE(hostile::isJson(intentText)) << intentText;
      SimEvents events;
      try {
        events = harness.submit(intent);
        for (auto& e : harness.tickStep(0.05)) events.push_back(std::move(e));
      } catch (const std::exception& e) {
        EXPECT_FALSE(std::string(e.what()).empty());  // a rule's refusal
      }
      const std::string text = simEventsToWireText(events);
      EXPECT_TRUE(hostile::isJson(text)) << text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryIntent, HostileIntentNumbers, ::testing::ValuesIn(allIntentRows()),
                         [](const ::testing::TestParamInfo<IntentRow>& info) {
                           std::string name = info.param.type;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace vorthune::test
