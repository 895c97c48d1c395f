// Any line a world sends a logged-in session: each line of the input is one
// message handed to the session as its transport would. The session never
// crashes and a mistyped message changes nothing it had; afterwards it still
// disconnects cleanly.
#include <boost/json.hpp>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "net/client/sim_session.h"
#include "platform/runtime/executor.h"
#include "../tests/support/fake_relay_transport.h"
#include "../tests/support/memory_sim_host_store.h"

namespace {

using namespace vorthune;
namespace bj = boost::json;

using testsupport::FakeRelayTransport;

// A cluster with no other world: a drain ends the session.
struct NoOtherWorlds final : SimWorldDirectory {
  engine::Future<std::vector<WorldSummary>> listWorlds() override {
    return engine::Future<std::vector<WorldSummary>>::value({});
  }
  int releaseRank(const WorldSummary&) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::VirtualExecutor ex;
  SimSessionPorts ports;
  std::vector<std::shared_ptr<FakeRelayTransport>> transports;
  ports.openRoute = [&](const SimRouteRequest&) {
    transports.push_back(std::make_shared<FakeRelayTransport>());
    transports.back()->connected = true;
    transports.back()->keepSent = false;
    return engine::Future<SimConnected>::value(SimConnected{"tcp://127.0.0.1:8770", transports.back()});
  };
  ports.hostStore = std::make_shared<testsupport::MemorySimHostStore>();
  ports.worlds = std::make_shared<NoOtherWorlds>();
  ports.log = [](const std::string&) {};
  {
    SimSession session(ports);
    ex.runReady();
    SimLogin login;
    login.name = "Fuzz";
    login.shardId = "world-1";
    auto connected = session.connect(login);
    ex.runReady();
    if (transports.empty() || !transports.back()->hasHandlers()) std::abort();
    transports.back()->deliver(bj::object{{"t", "sim_welcome"}, {"actorId", "a-1"}, {"tick", 1}});
    ex.runReady();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
      const size_t end = input.find('\n');
      std::string_view line = input.substr(0, end);
      input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
      boost::system::error_code ec;
      bj::value v = bj::parse(line, ec);
      if (ec || !v.is_object()) continue;
      // Whatever transport is current hears the line (a migration or a
      // recovery may have opened another).
      for (auto it = transports.rbegin(); it != transports.rend(); ++it) {
        if ((*it)->hasHandlers()) {
          (*it)->deliver(v.get_object());
          break;
        }
      }
      ex.runReady();
      ex.advanceMs(300);
    }
    auto closed = session.disconnect();
    ex.runReady();
    ex.advanceMs(10000);
  }
  ex.runReady();
  return 0;
}
