// The wire form of every event type, row by row against hand-written golden
// objects, and the batch reader.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cmath>
#include <set>

#include "sim/events.h"
#include "sim/sim_event_wire.h"

namespace vorthune::test {
namespace {

namespace bj = boost::json;

bool eventEquals(const SimEvent& a, const SimEvent& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
#define VORTHUNE_EVENT_EQUALS(Class, kind, wire, audience) \
  case SimEventKind::kind:                                 \
    return static_cast<const Class&>(a) == static_cast<const Class&>(b);
    VORTHUNE_SIM_EVENTS(VORTHUNE_EVENT_EQUALS)
#undef VORTHUNE_EVENT_EQUALS
  }
  return false;
}

struct EventRow {
  std::string type;
  std::string golden;
  SimEventPtr value;
  std::string defaults;
  std::vector<std::string> lenient;
  SimEventAudience audience;
};
void PrintTo(const EventRow& row, std::ostream* os) { *os << row.type; }

std::vector<EventRow> eventRows() {
  CharacterPieceAppearance look;
  look.bodyId = "girl";
  look.faceId = "elf";
  look.hairId = "long";
  look.hairColor = 0xFF0000;
  look.hairStyle = 3;
  using A = SimEventAudience;
  return {
      {"heartbeat_ack", R"({"type":"heartbeat_ack","actorId":"A"})", makeEvent(HeartbeatAckEvent{.actorId = "A"}),
       R"({"type":"heartbeat_ack","actorId":""})", {}, A::origin},
      {"actor_joined",
       R"({"type":"actor_joined","actorId":"A","name":"Ann","floorId":101,"toX":5,"toY":6,"appearance":{"bodyId":"girl","faceId":"elf","hairId":"long","colorFormat":"rgb24","hairColor":16711680,"hairStyle":3}})",
       makeEvent(ActorJoinedEvent{.actorId = "A", .name = "Ann", .floorId = 101, .toX = 5, .toY = 6,
                                  .appearance = look}),
       R"({"type":"actor_joined","actorId":"","name":"Adventurer","floorId":100,"toX":0,"toY":0,"appearance":null})",
       {"appearance"}, A::all},
      {"actor_left", R"({"type":"actor_left","actorId":"A"})", makeEvent(ActorLeftEvent{.actorId = "A"}),
       R"({"type":"actor_left","actorId":""})", {}, A::all},
      {"move_started",
       R"({"type":"move_started","actorId":"A","floorId":101,"fromX":3,"fromY":4,"toX":4,"toY":4,"dirX":1,"dirY":0,"speed":3.5})",
       makeEvent(MoveStartedEvent{.actorId = "A", .floorId = 101, .fromX = 3, .fromY = 4, .toX = 4, .toY = 4,
                                  .dirX = 1, .dirY = 0, .speed = 3.5}),
       R"({"type":"move_started","actorId":"","floorId":0,"fromX":0,"fromY":0,"toX":0,"toY":0,"dirX":0,"dirY":0,"speed":0})",
       {}, A::others},
      {"move_rejected",
       R"({"type":"move_rejected","actorId":"A","floorId":101,"tileX":3,"tileY":4,"reason":"blocked","moveSeq":17})",
       makeEvent(MoveRejectedEvent{.actorId = "A", .floorId = 101, .tileX = 3, .tileY = 4, .reason = "blocked",
                                   .moveSeq = 17}),
       R"({"type":"move_rejected","actorId":"","floorId":0,"tileX":0,"tileY":0,"reason":"rejected","moveSeq":0})", {},
       A::origin},
      {"actor_pulled",
       R"({"type":"actor_pulled","actorId":"A","floorId":101,"fromX":3,"fromY":4,"toX":1,"toY":4,"dirX":-1,"dirY":0,"speed":8.0})",
       makeEvent(ActorPulledEvent{.actorId = "A", .floorId = 101, .fromX = 3, .fromY = 4, .toX = 1, .toY = 4,
                                  .dirX = -1, .dirY = 0, .speed = 8}),
       R"({"type":"actor_pulled","actorId":"","floorId":0,"fromX":0,"fromY":0,"toX":0,"toY":0,"dirX":0,"dirY":0,"speed":0})",
       {}, A::all},
      {"actor_pass_through", R"({"type":"actor_pass_through","actorId":"A","passThrough":true})",
       makeEvent(ActorPassThroughEvent{.actorId = "A", .passThrough = true}),
       R"({"type":"actor_pass_through","actorId":"","passThrough":false})", {"passThrough"}, A::all},
      {"travel",
       R"({"type":"travel","actorId":"A","floorId":102,"toX":7,"toY":8,"spellCooldownSeconds":1.5,"hp":90,"maxHp":120})",
       makeEvent(TravelEvent{.actorId = "A", .floorId = 102, .toX = 7, .toY = 8, .spellCooldownSeconds = 1.5,
                             .hp = 90, .maxHp = 120}),
       R"({"type":"travel","actorId":"","floorId":0,"toX":0,"toY":0,"spellCooldownSeconds":0,"hp":null,"maxHp":null})",
       {}, A::all},
      {"door_toggled", R"({"type":"door_toggled","floorId":101,"tileX":3,"tileY":4,"gid":5123})",
       makeEvent(DoorToggledEvent{.floorId = 101, .tileX = 3, .tileY = 4, .gid = 5123}),
       R"({"type":"door_toggled","floorId":0,"tileX":0,"tileY":0,"gid":0})", {}, A::all},
      {"entity_snapshot",
       R"({"type":"entity_snapshot","entityId":55,"floorId":101,"worldX":64.5,"worldY":80.0,"hp":30,"maxHp":40,"alive":false,"spriteId":300,"name":"Rat","fromX":48.0,"fromY":80.0,"dirX":1,"dirY":0,"speed":2.5,"moving":true,"forceLongSlide":true,"motionSequence":9,"simulationTick":1200,"ownerActorId":"A","summonId":"sum-1","talkNpcId":"npc-2"})",
       makeEvent(EntitySnapshotEvent{.entityId = 55, .floorId = 101, .worldX = 64.5, .worldY = 80, .hp = 30,
                                     .maxHp = 40, .alive = false, .spriteId = 300, .name = "Rat", .fromX = 48,
                                     .fromY = 80, .dirX = 1, .dirY = 0, .speed = 2.5, .moving = true,
                                     .forceLongSlide = true, .motionSequence = 9, .simulationTick = 1200,
                                     .disposition = {.ownerActorId = "A", .summonId = "sum-1",
                                                     .talkNpcId = "npc-2"}}),
       R"({"type":"entity_snapshot","entityId":0,"floorId":0,"worldX":0,"worldY":0,"hp":0,"maxHp":1,"alive":true,"spriteId":280,"name":"Monster","fromX":null,"fromY":null,"dirX":0,"dirY":0,"speed":0,"moving":false,"forceLongSlide":false,"motionSequence":0,"simulationTick":0,"ownerActorId":null,"summonId":null,"talkNpcId":null})",
       {"alive", "moving", "forceLongSlide"}, A::all},
      {"entity_despawned", R"({"type":"entity_despawned","entityId":55})",
       makeEvent(EntityDespawnedEvent{.entityId = 55}), R"({"type":"entity_despawned","entityId":0})", {}, A::all},
      {"day_night_clock", R"({"type":"day_night_clock","originMs":1767225600000})",
       makeEvent(DayNightClockEvent{.originMs = 1767225600000}), R"({"type":"day_night_clock","originMs":0})", {},
       A::all},
      {"land_weather", R"({"type":"land_weather","landId":"isle","raining":true})",
       makeEvent(LandWeatherEvent{.landId = "isle", .raining = true}),
       R"({"type":"land_weather","landId":"","raining":false})", {"raining"}, A::all},
      {"world_drain_notice", R"({"type":"world_drain_notice","remainingSeconds":300})",
       makeEvent(WorldDrainNoticeEvent{.remainingSeconds = 300}),
       R"({"type":"world_drain_notice","remainingSeconds":0})", {}, A::all},
      {"admin_command_applied",
       R"({"type":"admin_command_applied","actorId":"A","command":"/time","message":"clock moved"})",
       makeEvent(AdminCommandAppliedEvent{.actorId = "A", .command = "/time", .message = "clock moved"}),
       R"({"type":"admin_command_applied","actorId":"","command":"","message":""})", {}, A::origin},
      {"pvp_enabled_ack", R"({"type":"pvp_enabled_ack","actorId":"A","pvpEnabled":false})",
       makeEvent(PvpEnabledAckEvent{.actorId = "A", .pvpEnabled = false}),
       R"({"type":"pvp_enabled_ack","actorId":"","pvpEnabled":true})", {"pvpEnabled"}, A::actor},
      {"captured_summon_updated", R"({"type":"captured_summon_updated","actorId":"A","creatureId":12})",
       makeEvent(CapturedSummonUpdatedEvent{.actorId = "A", .creatureId = 12}),
       R"({"type":"captured_summon_updated","actorId":"","creatureId":null})", {}, A::all},

      {"instance_opened",
       R"({"type":"instance_opened","classId":"crypt","seed":77,"cityFloorId":101,"cityX":20,"cityY":21,"levelCount":2,"playersInside":1,"maxCapacity":4,"instanceId":"inst_crypt_77","floorIds":[-1000,-1001],"actorId":"A","goldSpent":250})",
       makeEvent(InstanceOpenedEvent{.instanceId = "inst_crypt_77", .floorIds = {-1000, -1001}, .classId = "crypt",
                                     .seed = 77, .cityFloorId = 101, .cityX = 20, .cityY = 21, .levelCount = 2,
                                     .actorId = "A", .goldSpent = 250, .playersInside = 1, .maxCapacity = 4}),
       R"({"type":"instance_opened","classId":"","seed":0,"cityFloorId":100,"cityX":12,"cityY":14,"levelCount":3,"playersInside":0,"maxCapacity":5,"instanceId":"","floorIds":[],"actorId":null,"goldSpent":0})",
       {}, A::all},
      {"instance_closed", R"({"type":"instance_closed","instanceId":"inst_crypt_77","floorIds":[-1000,-1001]})",
       makeEvent(InstanceClosedEvent{.instanceId = "inst_crypt_77", .floorIds = {-1000, -1001}}),
       R"({"type":"instance_closed","instanceId":"","floorIds":[]})", {}, A::all},
      {"instance_capacity_changed",
       R"({"type":"instance_capacity_changed","classId":"crypt","playersInside":3,"maxCapacity":5,"cooldownRemainingSeconds":90.5})",
       makeEvent(InstanceCapacityChangedEvent{.classId = "crypt", .playersInside = 3, .maxCapacity = 5,
                                              .cooldownRemainingSeconds = 90.5}),
       R"({"type":"instance_capacity_changed","classId":"","playersInside":0,"maxCapacity":5,"cooldownRemainingSeconds":0})",
       {}, A::all},
      {"instance_completed", R"({"type":"instance_completed","classId":"crypt","actorIds":["A","B"]})",
       makeEvent(InstanceCompletedEvent{.classId = "crypt", .actorIds = {"A", "B"}}),
       R"({"type":"instance_completed","classId":"","actorIds":[]})", {}, A::all},
      {"instance_boss_killed", R"({"type":"instance_boss_killed","creatureId":404})",
       makeEvent(InstanceBossKilledEvent{.creatureId = 404}), R"({"type":"instance_boss_killed","creatureId":null})",
       {}, A::all},
      {"dungeon_timer", R"({"type":"dungeon_timer","actorId":"A","remainingSeconds":120.5})",
       makeEvent(DungeonTimerEvent{.actorId = "A", .remainingSeconds = 120.5}),
       R"({"type":"dungeon_timer","actorId":"","remainingSeconds":0})", {}, A::actor},
  };
}

bj::object parseObject(const std::string& s) { return bj::parse(s).as_object(); }
std::vector<std::string> keysOf(const bj::object& o) {
  std::vector<std::string> k;
  for (const auto& kv : o) k.emplace_back(kv.key());
  return k;
}

class EventTable : public ::testing::TestWithParam<EventRow> {};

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

  SimEventPtr bare = simEventFromJson(parseObject(R"({"type":")" + row.type + R"("})"));
  SimEventPtr spelled = simEventFromJson(parseObject(row.defaults));
  ASSERT_TRUE(bare && spelled);
  EXPECT_TRUE(eventEquals(*bare, *spelled)) << bj::serialize(simEventToJson(*bare));

  const std::vector<bj::value> others = {bj::value("text"), bj::value(true), bj::value(7), bj::value(bj::array{1}),
                                         bj::value(bj::object{{"k", 1}})};
  for (const auto& kv : golden) {
    if (kv.key() == "type") continue;
    const bool lenient = std::count(row.lenient.begin(), row.lenient.end(), std::string(kv.key())) > 0;
    for (const bj::value& other : others) {
      if (other.kind() == kv.value().kind() || (other.is_number() && kv.value().is_number())) continue;
      bj::object o = golden;
      o[kv.key()] = other;
      if (lenient) EXPECT_NO_THROW(simEventFromJson(o)) << kv.key() << " = " << bj::serialize(other);
      else EXPECT_THROW(simEventFromJson(o), codec::WireError) << kv.key() << " = " << bj::serialize(other);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WireTypes, EventTable, ::testing::ValuesIn(eventRows()),
                         [](const auto& info) { return info.param.type; });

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
  e.worldX = std::nan("");
  e.speed = INFINITY;
  EXPECT_NO_THROW(bj::parse(bj::serialize(simEventToJson(e))));
}

TEST(PresenceEventRules, NeutralValuesAreLeftOut) {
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
  auto m = eventAs<MoveStartedEvent>(simEventFromJson(parseObject(R"({"type":"move_started","toX":3.9,"toY":-0.5})")));
  EXPECT_EQ(m->toX, 3);
  EXPECT_EQ(m->toY, 0);
  EXPECT_THROW(simEventFromJson(parseObject(R"({"type":"move_started","toX":"3"})")), codec::WireError);
  auto joined = eventAs<ActorJoinedEvent>(simEventFromJson(parseObject(R"({"type":"actor_joined","appearance":"x"})")));
  EXPECT_FALSE(joined->appearance.has_value());
  auto plain = eventAs<ActorJoinedEvent>(simEventFromJson(parseObject(R"({"type":"actor_joined","appearance":{}})")));
  ASSERT_TRUE(plain->appearance);
  EXPECT_EQ(plain->appearance->bodyId, "warrior");
  EXPECT_THROW(simEventFromJson(parseObject(R"({"type":"actor_joined","appearance":{"bodyId":4}})")), codec::WireError);
  auto ack = eventAs<PvpEnabledAckEvent>(simEventFromJson(parseObject(R"({"type":"pvp_enabled_ack","pvpEnabled":0})")));
  EXPECT_TRUE(ack->pvpEnabled);
}

TEST(InstanceEventRules, EmptyIdsAndListsAreLeftOutAndListsReadByTheirRules) {
  EXPECT_EQ(simEventToJson(InstanceClosedEvent{}), parseObject(R"({"type":"instance_closed"})"));
  EXPECT_EQ(simEventToJson(InstanceBossKilledEvent{}), parseObject(R"({"type":"instance_boss_killed"})"));
  EXPECT_FALSE(simEventToJson(InstanceCapacityChangedEvent{}).contains("cooldownRemainingSeconds"));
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
  for (const auto& row : eventRows()) {
    names.insert(row.type);
    SimEventPtr e = simEventFromJson(parseObject(R"({"type":")" + row.type + R"("})"));
    ASSERT_TRUE(e) << row.type;
    EXPECT_EQ(e->type(), row.type);
  }
  EXPECT_EQ(names.size(), kSimEventKindCount);
  EXPECT_EQ(simEventFromJson(parseObject(R"({"type":"Actor_Left"})")), nullptr);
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
  auto kept = simEventsFromWire(&mixed, [&](size_t i, const codec::WireError&) { failed.push_back(i); });
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0]->kind(), SimEventKind::actorLeft);
  EXPECT_EQ(kept[1]->kind(), SimEventKind::entityDespawned);
  EXPECT_EQ(failed, (std::vector<size_t>{1, 2}));

  EXPECT_TRUE(simEventsFromWire(nullptr).empty());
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
