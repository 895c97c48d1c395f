// The event codec on a delivery-sized mix (monster snapshots, steps, hits,
// loot on the ground and in the bag, travel), each direction against
// Boost.JSON alone on the same text: decode against parse-only, encode
// against serialize-only. The arena parse is the parse the text decoder
// itself runs, so decode / parse-arena is what the reading adds; the
// document rows are the path through boost::json::object, kept to compare.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>
#include <vector>

#include "paired_ratio.h"
#include "sim/protocol/events.h"
#include "sim/protocol/sim_event_wire.h"

namespace {

using namespace vorthune;
namespace bj = boost::json;

// Returns 124 events: 80 from the first loop, 24 from the second, 18 from the third and two single
// ones at the end. Nothing in it is random, so two calls describe the same mix. The benchmarks
// depend on that, since the text, the event list and the byte count often come from separate
// calls.
std::vector<SimEventPtr> deliveryMix() {
  std::vector<SimEventPtr> events;
  for (int i = 0; i < 40; ++i) {
    events.push_back(makeEvent(EntitySnapshotEvent{.entityId = 1000 + i, .floorId = 101, .worldX = 16.0 * i,
                                                   .worldY = 320.5, .hp = 40, .maxHp = 50, .spriteId = 300,
                                                   .name = "Rat", .dirX = 1, .speed = 2.5, .moving = true,
                                                   .motionSequence = i, .simulationTick = 12000}));
    // The remainder keeps the walkers to eight ids, chr-0 to chr-7, so over 40 rounds each id
    // comes up five times. The snapshots above have 40 different entity ids instead.
    events.push_back(makeEvent(MoveStartedEvent{.actorId = "chr-" + std::to_string(i % 8), .floorId = 101,
                                                .fromX = i, .fromY = 20, .toX = i + 1, .toY = 20, .dirX = 1,
                                                .speed = 4.5}));
  }
  for (int i = 0; i < 12; ++i) {
    events.push_back(makeEvent(ActorDamagedEvent{.actorId = "chr-" + std::to_string(i % 8), .damageDealt = 12 + i,
                                                 .hp = 80, .maxHp = 120, .sourceEntityId = 1000 + i,
                                                 .element = "fire", .statusKind = "burning", .statusSeconds = 2.5}));
    // The crit flag is set for i = 0, 3, 6 and 9, so 4 of the 12 hits carry it and the batch holds
    // both values of the field.
    events.push_back(makeEvent(EntityDamagedEvent{.entityId = 1000 + i, .damageDealt = 30, .element = "ice",
                                                  .sourceActorId = "chr-1", .crit = i % 3 == 0}));
  }
  for (int i = 0; i < 6; ++i) {
    events.push_back(makeEvent(GroundLootSpawnedEvent{.lootKey = "loot-" + std::to_string(i), .floorId = 101,
                                                      .tileX = i, .tileY = 7, .itemClassId = 301 + i,
                                                      .itemInstanceId = "itm_" + std::to_string(i),
                                                      .owners = {"chr-1", "chr-2"}}));
    // Takes away the same key and tile that the spawn above put down, and the grant below hands
    // out the same item instance: for i = 2 these are loot-2 and itm_2.
    events.push_back(makeEvent(LootRemovedFromGroundEvent{.lootKey = "loot-" + std::to_string(i), .floorId = 101,
                                                          .tileX = i, .tileY = 7}));
    events.push_back(makeEvent(LootGrantedEvent{.actorId = "chr-1", .itemClassId = 301 + i,
                                                .itemInstanceId = "itm_" + std::to_string(i)}));
  }
  events.push_back(makeEvent(TravelEvent{.actorId = "chr-1", .floorId = 102, .toX = 5, .toY = 6, .hp = 90, .maxHp = 120}));
  events.push_back(makeEvent(DoorToggledEvent{.floorId = 101, .tileX = 3, .tileY = 4, .gid = 5123}));
  return events;
}

// Builds the batch through the document path, one JSON object per event in one array. The
// benchmarks call it during setup, outside the timed loop.
std::string batchText() {
  bj::array batch;
  for (const auto& e : deliveryMix()) batch.push_back(simEventToJson(*e));
  return bj::serialize(batch);
}

// Call this after the timed loop, when iterations() holds the full count. The byte count is for
// one iteration: a text of 20,000 bytes run 1,000 times reports 20,000,000 bytes.
void setBytes(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// ---- decode ----

void BM_EventBatchParseOnly(benchmark::State& state) {
  const std::string text = batchText();
  // The parsed value is a temporary, so freeing the document is timed along with building it.
  for (auto _ : state) benchmark::DoNotOptimize(bj::parse(text));
  setBytes(state, text.size());
}

void BM_EventBatchParseOnlyArena(benchmark::State& state) {
  const std::string text = batchText();
  // 256 << 10 is 262,144 bytes, allocated once before timing. A document that outgrows the buffer
  // still parses, but the arena then takes further blocks from the heap and the row measures those
  // too.
  std::vector<unsigned char> buffer(size_t{256} << 10);
  unsigned char stack[4096];
  // The parser keeps its working memory in the stack array and is reused by every iteration. The
  // array is declared first so that it outlives the parser.
  bj::parser p(bj::storage_ptr(), bj::parse_options(), stack);
  for (auto _ : state) {
    // A new arena each round starts again at the front of the same buffer, so rounds do not add
    // up.
    bj::monotonic_resource arena(buffer.data(), buffer.size());
    // The reset must come before the write: it readies the parser for another document and points
    // it at this round's arena. The released value dies at the end of its own statement, before
    // the arena that holds its memory.
    p.reset(&arena);
    p.write(text);
    benchmark::DoNotOptimize(p.release());
  }
  setBytes(state, text.size());
}

void BM_EventBatchDecode(benchmark::State& state) {
  const std::string text = batchText();
  // The decoded events are dropped within the iteration, so their destruction is part of the
  // measured time.
  for (auto _ : state) benchmark::DoNotOptimize(simEventsFromWireText(text));
  setBytes(state, text.size());
}

void BM_EventBatchDecodeDocument(benchmark::State& state) {
  const std::string text = batchText();
  for (auto _ : state) {
    // The document is local to the iteration, so its parse, the reading and its teardown all
    // count. The reader gets a pointer, and the value stays alive until the call is over.
    const bj::value v = bj::parse(text);
    benchmark::DoNotOptimize(simEventsFromWire(&v));
  }
  setBytes(state, text.size());
}

// ---- encode ----

void BM_EventBatchSerializeOnly(benchmark::State& state) {
  const std::string text = batchText();
  // Parsing the text back gives the tree that the text describes, so the loop only writes and
  // never builds a tree.
  const bj::value v = bj::parse(text);
  for (auto _ : state) benchmark::DoNotOptimize(bj::serialize(v));
  setBytes(state, text.size());
}

void BM_EventBatchEncode(benchmark::State& state) {
  const auto events = deliveryMix();
  // Encodes once before timing to learn the size, so the throughput refers to the text this
  // encoder itself writes.
  const size_t bytes = simEventsToWireText(events).size();
  for (auto _ : state) benchmark::DoNotOptimize(simEventsToWireText(events));
  setBytes(state, bytes);
}

void BM_EventBatchEncodeDocument(benchmark::State& state) {
  const auto events = deliveryMix();
  // The loop below repeats the steps of batchText on the same mix, so the length of that text is
  // the number of bytes written per iteration.
  const size_t bytes = batchText().size();
  for (auto _ : state) {
    bj::array batch;
    // The element count is known, so the array is sized once and does not regrow while it is
    // timed.
    batch.reserve(events.size());
    for (const auto& e : events) batch.push_back(simEventToJson(*e));
    benchmark::DoNotOptimize(bj::serialize(batch));
  }
  setBytes(state, bytes);
}

// ---- each direction against its baseline, in one run ----

void BM_EventBatchDecodeRatio(benchmark::State& state) {
  const std::string text = batchText();
  // The codec goes first and the Boost.JSON baseline second, here and in the encode ratio. Both
  // lambdas capture by reference, so the text has to outlive the call.
  vorthune::bench::pairedRatio(
      state, [&] { benchmark::DoNotOptimize(simEventsFromWireText(text)); },
      [&] { benchmark::DoNotOptimize(bj::parse(text)); });
}

void BM_EventBatchEncodeRatio(benchmark::State& state) {
  const auto events = deliveryMix();
  // The value owns its strings, so the temporary text may go once it is parsed.
  const bj::value v = bj::parse(batchText());
  vorthune::bench::pairedRatio(
      state, [&] { benchmark::DoNotOptimize(simEventsToWireText(events)); },
      [&] { benchmark::DoNotOptimize(bj::serialize(v)); });
}

BENCHMARK(BM_EventBatchParseOnly);
BENCHMARK(BM_EventBatchParseOnlyArena);
BENCHMARK(BM_EventBatchDecode);
BENCHMARK(BM_EventBatchDecodeDocument);
BENCHMARK(BM_EventBatchSerializeOnly);
BENCHMARK(BM_EventBatchEncode);
BENCHMARK(BM_EventBatchEncodeDocument);
BENCHMARK(BM_EventBatchDecodeRatio);
BENCHMARK(BM_EventBatchEncodeRatio);

}  // namespace
