// The intent codec on the intents of the hot path (steps and hits), against
// Boost.JSON's own parse and serialise of the same text.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>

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

void BM_ParseOnly(benchmark::State& state, const char* text) {
  for (auto _ : state) benchmark::DoNotOptimize(bj::parse(text));
}
void BM_ParseAndDecode(benchmark::State& state, const char* text) {
  for (auto _ : state) {
    bj::value v = bj::parse(text);
    benchmark::DoNotOptimize(simIntentFromJson(v.as_object(), "conn-1"));
  }
}
void BM_Decode(benchmark::State& state, const char* text) {
  const bj::object o = bj::parse(text).as_object();
  for (auto _ : state) benchmark::DoNotOptimize(simIntentFromJson(o, "conn-1"));
}
void BM_Encode(benchmark::State& state, const char* text) {
  const SimIntentPtr i = simIntentFromJson(bj::parse(text).as_object(), "conn-1");
  for (auto _ : state) benchmark::DoNotOptimize(bj::serialize(simIntentToJson(*i)));
}
void BM_SerializeOnly(benchmark::State& state, const char* text) {
  const bj::value v = bj::parse(text);
  for (auto _ : state) benchmark::DoNotOptimize(bj::serialize(v));
}

BENCHMARK_CAPTURE(BM_ParseOnly, move_start, kMove);
BENCHMARK_CAPTURE(BM_ParseAndDecode, move_start, kMove);
BENCHMARK_CAPTURE(BM_Decode, move_start, kMove);
BENCHMARK_CAPTURE(BM_SerializeOnly, move_start, kMove);
BENCHMARK_CAPTURE(BM_Encode, move_start, kMove);
BENCHMARK_CAPTURE(BM_Decode, attack_entity, kHit);
BENCHMARK_CAPTURE(BM_Encode, attack_entity, kHit);
BENCHMARK_CAPTURE(BM_ParseOnly, holy_forge_cook, kCook);
BENCHMARK_CAPTURE(BM_Decode, holy_forge_cook, kCook);
BENCHMARK_CAPTURE(BM_Encode, holy_forge_cook, kCook);

}  // namespace
