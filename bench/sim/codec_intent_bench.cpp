// The intent codec on the intents of the hot path (a step, a hit) and a
// larger one with lists and a nested record, each direction against
// Boost.JSON alone on the same text: decode against parse-only, encode
// against serialize-only, for every document. The arena parse is the parse
// the text decoder itself runs; the document rows go through
// boost::json::object, the path the text codec replaces.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>
#include <vector>

#include "paired_ratio.h"
#include "sim/protocol/intents.h"
#include "sim/protocol/sim_intent_wire.h"

namespace {

using namespace vorthune;
namespace bj = boost::json;

const char* kMove = R"({"type":"move_start","floorId":101,"fromX":40,"fromY":41,"dirX":1,"dirY":0,"speed":4.5,"moveSeq":1234})";
const char* kHit =
    R"({"type":"attack_entity","entityId":8812,"attackKind":"melee","element":"physical","armorPenetration":12})";
const char* kCook =
    R"({"type":"holy_forge_cook","inventoryIndices":[1,2,3,4],"itemInstanceIds":["itm_a","itm_b","itm_c","itm_d"],"counts":[1,1,2,3],"craft":{"classKey":"sword","templateClassId":1200,"name":"Dawn","lookClassId":1300,"amount":2}})";

// The text the encoder writes for the document: the baselines run on it so
// that every row of a document handles the same bytes.
std::string wireText(const char* text) {
  return bj::serialize(simIntentToJson(*simIntentFromJson(bj::parse(text).as_object(), "conn-1")));
}

// ---- decode ----

void BM_IntentParseOnly(benchmark::State& state, const char* doc) {
  const std::string text = wireText(doc);
  for (auto _ : state) benchmark::DoNotOptimize(bj::parse(text));
}

void BM_IntentParseOnlyArena(benchmark::State& state, const char* doc) {
  const std::string text = wireText(doc);
  std::vector<unsigned char> buffer(size_t{256} << 10);
  unsigned char stack[4096];
  bj::parser p(bj::storage_ptr(), bj::parse_options(), stack);
  for (auto _ : state) {
    bj::monotonic_resource arena(buffer.data(), buffer.size());
    p.reset(&arena);
    p.write(text);
    benchmark::DoNotOptimize(p.release());
  }
}

void BM_IntentDecode(benchmark::State& state, const char* doc) {
  const std::string text = wireText(doc);
  for (auto _ : state) benchmark::DoNotOptimize(simIntentFromWireText(text, "conn-1"));
}

void BM_IntentDecodeDocument(benchmark::State& state, const char* doc) {
  const std::string text = wireText(doc);
  for (auto _ : state) {
    const bj::value v = bj::parse(text);
    benchmark::DoNotOptimize(simIntentFromJson(v.as_object(), "conn-1"));
  }
}

// ---- encode ----

void BM_IntentSerializeOnly(benchmark::State& state, const char* doc) {
  const bj::value v = bj::parse(wireText(doc));
  for (auto _ : state) benchmark::DoNotOptimize(bj::serialize(v));
}

void BM_IntentEncode(benchmark::State& state, const char* doc) {
  const SimIntentPtr i = simIntentFromJson(bj::parse(doc).as_object(), "conn-1");
  for (auto _ : state) benchmark::DoNotOptimize(simIntentToWireText(*i));
}

void BM_IntentEncodeDocument(benchmark::State& state, const char* doc) {
  const SimIntentPtr i = simIntentFromJson(bj::parse(doc).as_object(), "conn-1");
  for (auto _ : state) benchmark::DoNotOptimize(bj::serialize(simIntentToJson(*i)));
}

// ---- each direction against its baseline, in one run ----

void BM_IntentDecodeRatio(benchmark::State& state, const char* doc) {
  const std::string text = wireText(doc);
  vorthune::bench::pairedRatio(
      state, [&] { benchmark::DoNotOptimize(simIntentFromWireText(text, "conn-1")); },
      [&] { benchmark::DoNotOptimize(bj::parse(text)); });
}

void BM_IntentEncodeRatio(benchmark::State& state, const char* doc) {
  const SimIntentPtr i = simIntentFromJson(bj::parse(doc).as_object(), "conn-1");
  const bj::value v = bj::parse(wireText(doc));
  vorthune::bench::pairedRatio(
      state, [&] { benchmark::DoNotOptimize(simIntentToWireText(*i)); },
      [&] { benchmark::DoNotOptimize(bj::serialize(v)); });
}

#define VORTHUNE_INTENT_BENCHES(name, doc)               \
  BENCHMARK_CAPTURE(BM_IntentParseOnly, name, doc);      \
  BENCHMARK_CAPTURE(BM_IntentParseOnlyArena, name, doc); \
  BENCHMARK_CAPTURE(BM_IntentDecode, name, doc);         \
  BENCHMARK_CAPTURE(BM_IntentDecodeDocument, name, doc); \
  BENCHMARK_CAPTURE(BM_IntentSerializeOnly, name, doc);  \
  BENCHMARK_CAPTURE(BM_IntentEncode, name, doc);         \
  BENCHMARK_CAPTURE(BM_IntentEncodeDocument, name, doc); \
  BENCHMARK_CAPTURE(BM_IntentDecodeRatio, name, doc);    \
  BENCHMARK_CAPTURE(BM_IntentEncodeRatio, name, doc)

VORTHUNE_INTENT_BENCHES(move_start, kMove);
VORTHUNE_INTENT_BENCHES(attack_entity, kHit);
VORTHUNE_INTENT_BENCHES(holy_forge_cook, kCook);

}  // namespace
