// The event codec on a delivery-sized mix (monster snapshots, steps, hits,
// loot on the ground and in the bag, travel),
// against Boost.JSON's own parse and serialise of the same batch as the limit.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include "sim/protocol/events.h"
#include "sim/protocol/sim_event_wire.h"

namespace {

using namespace vorthune;
namespace bj = boost::json;

std::vector<SimEventPtr> deliveryMix() {
  std::vector<SimEventPtr> events;
  for (int i = 0; i < 40; ++i) {
    events.push_back(makeEvent(EntitySnapshotEvent{.entityId = 1000 + i, .floorId = 101, .worldX = 16.0 * i,
                                                   .worldY = 320.5, .hp = 40, .maxHp = 50, .spriteId = 300,
                                                   .name = "Rat", .dirX = 1, .speed = 2.5, .moving = true,
                                                   .motionSequence = i, .simulationTick = 12000}));
    events.push_back(makeEvent(MoveStartedEvent{.actorId = "chr-" + std::to_string(i % 8), .floorId = 101,
                                                .fromX = i, .fromY = 20, .toX = i + 1, .toY = 20, .dirX = 1,
                                                .speed = 4.5}));
  }
  for (int i = 0; i < 12; ++i) {
    events.push_back(makeEvent(ActorDamagedEvent{.actorId = "chr-" + std::to_string(i % 8), .damageDealt = 12 + i,
                                                 .hp = 80, .maxHp = 120, .sourceEntityId = 1000 + i,
                                                 .element = "fire", .statusKind = "burning", .statusSeconds = 2.5}));
    events.push_back(makeEvent(EntityDamagedEvent{.entityId = 1000 + i, .damageDealt = 30, .element = "ice",
                                                  .sourceActorId = "chr-1", .crit = i % 3 == 0}));
  }
  for (int i = 0; i < 6; ++i) {
    events.push_back(makeEvent(GroundLootSpawnedEvent{.lootKey = "loot-" + std::to_string(i), .floorId = 101,
                                                      .tileX = i, .tileY = 7, .itemClassId = 301 + i,
                                                      .itemInstanceId = "itm_" + std::to_string(i),
                                                      .owners = {"chr-1", "chr-2"}}));
    events.push_back(makeEvent(LootRemovedFromGroundEvent{.lootKey = "loot-" + std::to_string(i), .floorId = 101,
                                                          .tileX = i, .tileY = 7}));
    events.push_back(makeEvent(LootGrantedEvent{.actorId = "chr-1", .itemClassId = 301 + i,
                                                .itemInstanceId = "itm_" + std::to_string(i)}));
  }
  events.push_back(makeEvent(TravelEvent{.actorId = "chr-1", .floorId = 102, .toX = 5, .toY = 6, .hp = 90, .maxHp = 120}));
  events.push_back(makeEvent(DoorToggledEvent{.floorId = 101, .tileX = 3, .tileY = 4, .gid = 5123}));
  return events;
}

void BM_EncodeDelivery(benchmark::State& state) {
  const auto events = deliveryMix();
  for (auto _ : state) {
    bj::array batch;
    batch.reserve(events.size());
    for (const auto& e : events) batch.push_back(simEventToJson(*e));
    benchmark::DoNotOptimize(bj::serialize(batch));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(events.size()));
}

void BM_DecodeDelivery(benchmark::State& state) {
  bj::array batch;
  for (const auto& e : deliveryMix()) batch.push_back(simEventToJson(*e));
  const std::string text = bj::serialize(batch);
  for (auto _ : state) {
    const bj::value v = bj::parse(text);
    benchmark::DoNotOptimize(simEventsFromWire(&v));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(batch.size()));
}

// The limit: Boost.JSON alone on the same document.
void BM_PlainJsonRoundTrip(benchmark::State& state) {
  bj::array batch;
  for (const auto& e : deliveryMix()) batch.push_back(simEventToJson(*e));
  const std::string text = bj::serialize(batch);
  for (auto _ : state) {
    const bj::value v = bj::parse(text);
    benchmark::DoNotOptimize(bj::serialize(v));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(batch.size()));
}

BENCHMARK(BM_EncodeDelivery);
BENCHMARK(BM_DecodeDelivery);
BENCHMARK(BM_PlainJsonRoundTrip);

}  // namespace
