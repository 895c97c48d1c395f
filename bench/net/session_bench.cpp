// The client session's receive path for one batch: a 50-event "sim_events"
// line arrives in TCP chunks, is split into its line (engine::LineSplitter),
// parsed, ordered by the batch rule, decoded and acknowledged. Budget:
// 120 us on one core. The second benchmark is one heartbeat evaluation,
// which must not allocate (counted as allocs_per_tick).
#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include "../common/allocation_counter.h"

#include "net/client/relay_transport.h"
#include "net/client/sim_heartbeat.h"
#include "net/client/sim_session.h"
#include "platform/net/line_splitter.h"
#include "platform/runtime/executor.h"
#include "../../tests/support/fake_relay_transport.h"
#include "../../tests/support/hand_clock_executor.h"
#include "../../tests/support/memory_sim_host_store.h"

namespace {

using namespace vorthune;
namespace bj = boost::json;

// The world's side: open from the start, counting the acknowledgements.
using testsupport::FakeRelayTransport;

std::string batchLine(int64_t seq) {
  bj::array events;
  for (int i = 0; i < 50; ++i) {
    switch (i % 3) {
      case 0:
        events.push_back(bj::object{{"type", "actor_moved"}, {"actorId", "p" + std::to_string(i)}, {"floorId", 100},
                                    {"toX", 10 + i}, {"toY", 20 + i}});
        break;
      case 1:
        events.push_back(bj::object{{"type", "entity_damaged"}, {"entityId", 1000 + i}, {"damageDealt", 17},
                                    {"element", "fire"}, {"sourceActorId", "p3"}});
        break;
      default:
        events.push_back(bj::object{{"type", "heartbeat_ack"}, {"actorId", "p" + std::to_string(i)}});
    }
  }
  return bj::serialize(bj::object{{"t", "sim_events"}, {"tick", 1000 + seq}, {"batchSeq", seq}, {"events", events}}) +
         "\n";
}

void BM_SimSessionBatch(benchmark::State& state) {
  engine::VirtualExecutor ex;
  SimSessionPorts ports;
  auto transport = std::make_shared<FakeRelayTransport>();
  transport->connected = true;
  transport->keepSent = false;
  ports.openRoute = [transport](const SimRouteRequest&) {
    return engine::Future<SimConnected>::value(SimConnected{"tcp://127.0.0.1:8770", transport});
  };
  ports.hostStore = std::make_shared<testsupport::MemorySimHostStore>();
  ports.log = [](const std::string&) {};
  SimSession session(ports);
  ex.runReady();
  SimLogin login;
  login.name = "Bench";
  login.shardId = "world-1";
  auto connected = session.connect(login);
  ex.runReady();
  transport->deliver(bj::object{{"t", "sim_welcome"}, {"actorId", "p0"}, {"shardId", "world-1"}, {"tick", 1}});
  ex.runReady();
  struct Counted final : SimSessionListener {
    size_t delivered = 0;
    void worldEvents(const std::vector<SimEventPtr>& events) override { delivered += events.size(); }
  } counted;
  session.listen(counted);
  size_t& delivered = counted.delivered;
  // Pre-built lines, so that the loop measures the receive path only.
  std::vector<std::string> lines;
  for (int64_t s = 1; s <= 256; ++s) lines.push_back(batchLine(s));
  engine::LineSplitter splitter;
  int64_t seq = 0;
  for (auto _ : state) {
    const std::string& line = lines[size_t(seq % 256)];
    // A new run of sequences restarts from a fresh consumer.
    if (seq % 256 == 0) session.batchConsumer.reset();
    ++seq;
    // Three TCP reads carry the line.
    const size_t third = line.size() / 3;
    auto onLine = [&](std::string_view text) {
      boost::system::error_code ec;
      bj::value v = bj::parse(text, ec);
      if (!ec && v.is_object()) transport->deliver(v.get_object());
    };
    splitter.feed(std::string_view(line).substr(0, third), onLine);
    splitter.feed(std::string_view(line).substr(third, third), onLine);
    splitter.feed(std::string_view(line).substr(2 * third), onLine);
  }
  benchmark::DoNotOptimize(delivered);
  state.counters["acks"] = benchmark::Counter(double(transport->sendCount));
  auto closed = session.disconnect();
  // The close waits up to 2 s for the transport: let that time pass, so no
  // wait is left holding the session when the executor goes.
  ex.advance(engine::milliseconds(3000));
  ex.runUntilIdle();
}
BENCHMARK(BM_SimSessionBatch)->Unit(benchmark::kMicrosecond);

// Counts the pings; the rest of what the watch tells is not looked at.
struct PingCount final : SimHeartbeatSink {
  int64_t pings = 0;
  void heartbeatPing() override { ++pings; }
  void heartbeatFrozenChanged(bool) override {}
  void heartbeatDead() override {}
  void heartbeatUnresponsive() override {}
  void heartbeatRoundTrip(int64_t) override {}
};

void BM_SimHeartbeatTick(benchmark::State& state) {
  vorthune::testsupport::HandClockExecutor ex;
  PingCount sink;
  SimHeartbeatMonitor monitor(sink);
  monitor.start();
  int64_t allocations = 0, ticks = 0;
  for (auto _ : state) {
    ex.time += engine::milliseconds(250);
    // The server keeps talking, so the watch never ends its run.
    const int64_t before = benchAllocationCount();
    monitor.recordAlive();
    monitor.evaluate();
    allocations += benchAllocationCount() - before;
    ++ticks;
  }
  benchmark::DoNotOptimize(sink.pings);
  state.counters["allocs_per_tick"] = benchmark::Counter(double(allocations) / double(std::max<int64_t>(ticks, 1)));
  monitor.stop();
}
BENCHMARK(BM_SimHeartbeatTick);

}  // namespace
