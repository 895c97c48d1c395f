// One co-op room flush at full load: 200 simulation messages of about 300
// characters each (60 KB) queued for three guests within one 50 ms window,
// encoded as one batch and cut into chunks. Budget: 400 µs per flush.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include "net/client/coop_room_link.h"
#include "platform/runtime/executor.h"
#include "../../tests/support/fake_relay_transport.h"
#include "../../tests/support/relay_services_fakes.h"

namespace {

using namespace vorthune;
namespace bj = boost::json;

// The relay's side: connects at once and only counts what is sent.
using testsupport::FakeRelayTransport;

bj::object simMessage(int64_t i) {
  return {{"t", "sim_events"},
          {"batchSeq", i},
          {"events", bj::array{bj::object{{"t", "actor_moved"}, {"actorId", "actor-0001"}, {"x", 1024.5 + double(i)},
                                          {"y", 2048.25}, {"floorId", 101}, {"facing", "left"}},
                               bj::object{{"t", "monster_hp"}, {"monsterId", "m-0042"}, {"hp", 1200 - i},
                                          {"maxHp", 1200}, {"floorId", 101}}}},
          {"serverTick", 900000 + i},
          {"pad", std::string(60, 'p')}};
}

void BM_CoopRoomLinkFlush(benchmark::State& state) {
  engine::VirtualExecutor ex;
  auto transport = std::make_shared<FakeRelayTransport>();
  transport->keepSent = false;
  vorthune::testsupport::OneTransportRelayServices services(transport);
  CoopRoomLink link(CoopRoomLink::Options{.services = &services});
  auto opened = link.open(true, "Host", "127.0.0.1", "ROOM", "token");
  ex.runUntilIdle();
  transport->deliver({{"t", "welcome"},
                      {"peerId", "host"},
                      {"room", "ROOM"},
                      {"peers", bj::array{bj::object{{"peerId", "g1"}, {"role", "guest"}},
                                          bj::object{{"peerId", "g2"}, {"role", "guest"}},
                                          bj::object{{"peerId", "g3"}, {"role", "guest"}}}}});
  ex.runUntilIdle();
  const char* guests[] = {"g1", "g2", "g3"};
  std::vector<bj::object> messages;
  for (int64_t i = 0; i < 200; ++i) messages.push_back(simMessage(i));
  size_t bytes = 0;
  for (const auto& m : messages) bytes += bj::serialize(m).size();
  for (auto _ : state) {
    // The simulation hands its messages over by move; making them is its
    // cost, not the link's.
    state.PauseTiming();
    std::vector<bj::object> fresh = messages;
    state.ResumeTiming();
    for (int64_t i = 0; i < 200; ++i) link.send(guests[i % 3], std::move(fresh[size_t(i)]));
    link.flush();
  }
  state.counters["batch_bytes"] = double(bytes);
  state.counters["chunks"] = benchmark::Counter(double(transport->sendCount), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CoopRoomLinkFlush)->Unit(benchmark::kMicrosecond);

}  // namespace
