// The wire form of every event type, row by row against hand-written golden
// objects, and the batch reader.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cmath>
#include <set>

#include "event_table.h"
#include "sim/protocol/experience_triple.h"

namespace vorthune::test {

// Kinds are compared first because each case casts both sides to the class of that one kind, and a
// cast to the wrong class would be undefined behaviour. The cases are generated from the
// VORTHUNE_SIM_EVENTS list, so a class added there is compared by its own operator== without an
// edit here.
bool eventEquals(const SimEvent& a, const SimEvent& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
#define VORTHUNE_EVENT_EQUALS(Class, kind, wire, audience) \
  case SimEventKind::kind:                                 \
    return static_cast<const Class&>(a) == static_cast<const Class&>(b);
    VORTHUNE_SIM_EVENTS(VORTHUNE_EVENT_EQUALS)
#undef VORTHUNE_EVENT_EQUALS
  }
  // Reached only when the shared kind value matches no generated case; such events count as
  // unequal.
  return false;
}

namespace {

namespace bj = boost::json;

// Boost's object equality ignores key order, while iteration follows insertion order. Comparing
// these lists next to the objects is what pins the order in which keys are written.
std::vector<std::string> keysOf(const bj::object& o) {
  std::vector<std::string> k;
  for (const auto& kv : o) k.emplace_back(kv.key());
  return k;
}

// The rows pin the three experience scales as equal; the triple's own rules
// are tested with distinct scales.
class EventTable : public ::testing::TestWithParam<EventRow> {
 protected:
  // Six identity functions make an amount read the same in each scale. The call hands back the
  // scales it replaced, and TearDown puts them back so that tests run later in the process don't
  // inherit these. The unary plus turns the lambda into a plain function pointer.
  void SetUp() override {
    auto same = +[](int64_t x) { return x; };
    _previous = installExperienceScales({same, same, same, same, same, same});
  }
  void TearDown() override { installExperienceScales(_previous); }

 private:
  ExperienceScales _previous{};
};

TEST_P(EventTable, RoundTripsDefaultsAndMistypes) {
  const EventRow& row = GetParam();
  const bj::object golden = parseObject(row.golden);
  const bj::object written = simEventToJson(*row.value);
  EXPECT_TRUE(written == golden) << bj::serialize(written);
  EXPECT_EQ(keysOf(written), keysOf(golden));

  SimEventPtr read = simEventFromJson(golden);
  ASSERT_TRUE(read);
  EXPECT_TRUE(eventEquals(*read, *row.value)) << bj::serialize(simEventToJson(*read));
  EXPECT_EQ(simEventAudience(read->kind()), row.audience);

  // An object with nothing but its type must read the same as the row's defaults written out in
  // full. Empty defaults mark an event that answers such an object with null instead.
  SimEventPtr bare = simEventFromJson(parseObject(R"({"type":")" + row.type + R"("})"));
  if (row.defaults.empty()) {
    EXPECT_EQ(bare, nullptr);  // the event refuses an object without its record
  } else {
    SimEventPtr spelled = simEventFromJson(parseObject(row.defaults));
    ASSERT_TRUE(bare && spelled);
    EXPECT_TRUE(eventEquals(*bare, *spelled)) << bj::serialize(simEventToJson(*bare));
    // Only sizes are compared: a key added to the golden object but forgotten in the defaults
    // shows up here, and not as a default that goes untested.
    EXPECT_EQ(parseObject(row.defaults).size(), golden.size()) << "the defaults spell out every key";
  }

  // One value each of string, boolean, integer, array and object. For a key whose golden value is
  // a number the 7 is skipped, which leaves four mistyped variants; null is not tried.
  const std::vector<bj::value> others = {bj::value("text"), bj::value(true), bj::value(7), bj::value(bj::array{1}),
                                         bj::value(bj::object{{"k", 1}})};
  for (const auto& kv : golden) {
    if (kv.key() == "type") continue;
    const bool lenient = std::count(row.lenient.begin(), row.lenient.end(), std::string(kv.key())) > 0;
    for (const bj::value& other : others) {
      // An integer in place of a double has another JSON kind but is no mistype, so a golden 1.5
      // is not tested against 7.
      if (other.kind() == kv.value().kind() || (other.is_number() && kv.value().is_number())) continue;
      // A fresh copy for each swap keeps one key wrong at a time, so the outcome belongs to that
      // key's reader alone.
      bj::object o = golden;
      o[kv.key()] = other;
      if (lenient) EXPECT_NO_THROW(simEventFromJson(o)) << kv.key() << " = " << bj::serialize(other);
      else EXPECT_THROW(simEventFromJson(o), codec::WireError) << kv.key() << " = " << bj::serialize(other);
    }
  }
}

// The wire type becomes part of the test's name, so it must be unique among the rows and consist
// of letters, digits and underscores. The rows are built before any SetUp runs and cannot rely on
// the scales the fixture installs.
INSTANTIATE_TEST_SUITE_P(WireTypes, EventTable, ::testing::ValuesIn(allEventRows()),
                         [](const auto& info) { return info.param.type; });

// With fromX and fromY unset, the writer fills them from worldX and worldY, so they read back as
// 32 and 48 and no longer as absent. The owner is dropped as long as there is no summon id beside
// it.
TEST(PresenceEventRules, SnapshotStartFallsBackAndOwnerNeedsItsSummon) {
  EntitySnapshotEvent e;
  e.worldX = 32;
  e.worldY = 48;
  e.disposition.ownerActorId = "A";
  const bj::object o = simEventToJson(e);
  EXPECT_EQ(o.at("fromX"), bj::value(32.0));
  EXPECT_EQ(o.at("fromY"), bj::value(48.0));
  EXPECT_FALSE(o.contains("ownerActorId"));
  EXPECT_FALSE(o.contains("summonId"));
  auto back = eventAs<EntitySnapshotEvent>(simEventFromJson(o));
  EXPECT_EQ(back->fromX, std::optional<double>(32.0));
  EXPECT_FALSE(back->disposition.ownerActorId.has_value());
  // JSON has no spelling for NaN or infinity; the test leaves open what is written for them and
  // asks only that the text parses.
  e.worldX = std::nan("");
  e.speed = INFINITY;
  EXPECT_NO_THROW(bj::parse(bj::serialize(simEventToJson(e))));
}

TEST(PresenceEventRules, NeutralValuesAreLeftOut) {
  // The -3 is dropped on writing and the missing key reads as 0, so a negative moveSeq does not
  // survive a round trip.
  const bj::object rejected = simEventToJson(MoveRejectedEvent{.actorId = "A", .moveSeq = -3});
  EXPECT_FALSE(rejected.contains("moveSeq"));
  EXPECT_EQ(eventAs<MoveRejectedEvent>(simEventFromJson(rejected))->moveSeq, 0);
  EXPECT_FALSE(simEventToJson(MoveStartedEvent{.speed = -1}).contains("speed"));
  EXPECT_FALSE(simEventToJson(ActorPulledEvent{.speed = 0}).contains("speed"));
  const bj::object travel = simEventToJson(TravelEvent{.actorId = "A"});
  EXPECT_FALSE(travel.contains("hp"));
  EXPECT_FALSE(travel.contains("spellCooldownSeconds"));
  EXPECT_FALSE(simEventToJson(CapturedSummonUpdatedEvent{.actorId = "A"}).contains("creatureId"));
}

TEST(PresenceEventRules, IntegersTruncateAndLooksAreReadOnlyFromObjects) {
  // Truncation goes toward zero: 3.9 gives 3 and -0.5 gives 0, where rounding down would give -1.
  auto m = eventAs<MoveStartedEvent>(simEventFromJson(parseObject(R"({"type":"move_started","toX":3.9,"toY":-0.5})")));
  EXPECT_EQ(m->toX, 3);
  EXPECT_EQ(m->toY, 0);
  EXPECT_THROW(simEventFromJson(parseObject(R"({"type":"move_started","toX":"3"})")), codec::WireError);
  // A look of the wrong kind leaves the field empty, while an empty object yields a look with its
  // defaults filled in. Callers can tell the two apart by has_value.
  auto joined = eventAs<ActorJoinedEvent>(simEventFromJson(parseObject(R"({"type":"actor_joined","appearance":"x"})")));
  EXPECT_FALSE(joined->appearance.has_value());
  auto plain = eventAs<ActorJoinedEvent>(simEventFromJson(parseObject(R"({"type":"actor_joined","appearance":{}})")));
  ASSERT_TRUE(plain->appearance);
  EXPECT_EQ(plain->appearance->bodyId, "warrior");
  // A look that fails to read is the default look, never a failed event.
  auto broken = eventAs<ActorJoinedEvent>(
      simEventFromJson(parseObject(R"({"type":"actor_joined","appearance":{"bodyId":4,"hairColor":5}})")));
  ASSERT_TRUE(broken->appearance);
  EXPECT_EQ(*broken->appearance, CharacterPieceAppearance{});
  // The number 0 is not converted to false: a value that is no boolean leaves the flag at true.
  auto ack = eventAs<PvpEnabledAckEvent>(simEventFromJson(parseObject(R"({"type":"pvp_enabled_ack","pvpEnabled":0})")));
  EXPECT_TRUE(ack->pvpEnabled);
}

TEST(InstanceEventRules, EmptyIdsAndListsAreLeftOutAndListsReadByTheirRules) {
  EXPECT_EQ(simEventToJson(InstanceClosedEvent{}), parseObject(R"({"type":"instance_closed"})"));
  EXPECT_EQ(simEventToJson(InstanceBossKilledEvent{}), parseObject(R"({"type":"instance_boss_killed"})"));
  EXPECT_FALSE(simEventToJson(InstanceCapacityChangedEvent{}).contains("cooldownRemainingSeconds"));
  // Two list rules meet here. In floorIds 202.7 truncates to 202, but a single string fails the
  // whole event; in actorIds the empty string and the 5 are passed over, and "a" and "b" stay in
  // order.
  auto opened = eventAs<InstanceOpenedEvent>(
      simEventFromJson(parseObject(R"({"type":"instance_opened","floorIds":[201,202.7]})")));
  EXPECT_EQ(opened->floorIds, (std::vector<int64_t>{201, 202}));
  EXPECT_THROW(simEventFromJson(parseObject(R"({"type":"instance_opened","floorIds":[201,"202"]})")),
               codec::WireError);
  EXPECT_THROW(simEventFromJson(parseObject(R"({"type":"instance_opened","floorIds":201})")), codec::WireError);
  auto done = eventAs<InstanceCompletedEvent>(
      simEventFromJson(parseObject(R"({"type":"instance_completed","actorIds":["a","",5,"b"]})")));
  EXPECT_EQ(done->actorIds, (std::vector<std::string>{"a", "b"}));
}

TEST(EventRegistry, EveryKindHasItsWireTypeBothWays) {
  std::set<std::string> names;
  for (const auto& row : allEventRows()) {
    names.insert(row.type);
    SimEventPtr e = simEventFromJson(parseObject(row.golden));
    ASSERT_TRUE(e) << row.type;
    EXPECT_EQ(e->type(), row.type);
    const bj::object written = simEventToJson(*row.value);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.begin()->key(), "type");
    EXPECT_EQ(written.begin()->value(), bj::value(row.type));
  }
  // The set swallows repeats, so together with the loop below these counts show that rows and
  // kinds cover each other. Adding an event kind means raising both numbers and adding its row.
  EXPECT_EQ(names.size(), 152u);
  EXPECT_EQ(kSimEventKindCount, 152u);
  // Wire types match by exact case, and an unknown one gives null without throwing.
  EXPECT_EQ(simEventFromJson(parseObject(R"({"type":"Actor_Left"})")), nullptr);
  // Every kind has a row.
  for (size_t i = 0; i < kSimEventKindCount; ++i) {
    const auto kind = static_cast<SimEventKind>(i);
    EXPECT_TRUE(names.count(std::string(simEventWireType(kind)))) << simEventWireType(kind);
  }
}

TEST(EventBatches, SkipWhatIsNoEventAndKeepTheRest) {
  const bj::value batch = bj::parse(
      R"([null,5,"x",{"type":"actor_left","actorId":"A"},{"type":"no_such_event"},{"actorId":"B"}])");
  auto events = simEventsFromWire(&batch);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(eventAs<ActorLeftEvent>(events[0])->actorId, "A");

  // A mistyped event costs only itself.
  const bj::value mixed = bj::parse(
      R"([{"type":"actor_left","actorId":"A"},{"type":"move_started","toX":"3"},{"type":5},{"type":"entity_despawned","entityId":9}])");
  std::vector<size_t> failed;
  // The callback receives the position in the incoming list, not among the kept events: the string
  // toX at 1 and the numeric type at 2 are reported, while the events at 0 and 3 are kept in
  // order.
  auto kept = simEventsFromWire(&mixed, [&](size_t i, const codec::WireError&) { failed.push_back(i); });
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0]->kind(), SimEventKind::actorLeft);
  EXPECT_EQ(kept[1]->kind(), SimEventKind::entityDespawned);
  EXPECT_EQ(failed, (std::vector<size_t>{1, 2}));

  EXPECT_TRUE(simEventsFromWire(nullptr).empty());
  // A lone event object is not taken for a list of one.
  const bj::value notList = bj::parse(R"({"type":"actor_left"})");
  EXPECT_TRUE(simEventsFromWire(&notList).empty());
}

TEST(EventBatches, LenientIntegerLists) {
  const bj::value mixed = bj::parse(R"([1,"2",3.5,null,true])");
  EXPECT_EQ(simIntList(&mixed), (std::vector<int64_t>{1, 3}));
  const bj::value text = bj::parse(R"("1,2")");
  EXPECT_TRUE(simIntList(&text).empty());
  EXPECT_TRUE(simIntList(nullptr).empty());
}

}  // namespace
}  // namespace vorthune::test
