#pragma once
// An in-memory world for the simulation session: a route opener that hands
// out one in-memory transport per open (or fails it), all on a virtual
// executor so that every time-out is driven by the test.
#include <boost/json.hpp>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/client/relay_transport.h"
#include "support/fake_relay_transport.h"
#include "net/client/sim_session.h"
#include "platform/runtime/executor.h"

namespace vorthune::simtest {

// The shared in-memory transport; a route hands it out open.
using testsupport::FakeRelayTransport;

// Hands out transports in order; a failing open answers its error.
struct FakeSimRoutes {
  struct Open {
    SimRouteRequest request;
    std::shared_ptr<FakeRelayTransport> transport;  // none: the open failed
  };
  std::vector<Open> opens;
  std::deque<std::optional<std::string>> failures;  // queued outcomes: an error text, or none for success
  std::string uri = "tcp://127.0.0.1:8770";
  // Opens that the test completes by hand (`holdOpens`).
  bool holdOpens = false;
  std::vector<engine::Completer<SimConnected>> held;

  SimRouteOpener opener() {
    return [this](const SimRouteRequest& r) -> engine::Future<SimConnected> {
      std::optional<std::string> failure;
      if (!failures.empty()) {
        failure = failures.front();
        failures.pop_front();
      }
      if (failure) {
        opens.push_back({r, nullptr});
        return engine::Future<SimConnected>::error(std::make_exception_ptr(std::runtime_error(*failure)));
      }
      auto t = std::make_shared<FakeRelayTransport>();
      t->connected = true;
      opens.push_back({r, t});
      if (holdOpens) {
        engine::Completer<SimConnected> c;
        held.push_back(c);
        heldTransports.push_back(t);
        return c.future();
      }
      return engine::Future<SimConnected>::value(SimConnected{uri, t});
    };
  }
  void releaseHeld(size_t i) { held.at(i).complete(SimConnected{uri, heldTransports.at(i)}); }
  std::vector<std::shared_ptr<FakeRelayTransport>> heldTransports;

  std::shared_ptr<FakeRelayTransport> last() const {
    for (auto it = opens.rbegin(); it != opens.rend(); ++it)
      if (it->transport) return it->transport;
    return nullptr;
  }
};

// The login of character "chr-1" that the tests' worlds welcome.
inline SimLogin simLogin(const std::string& shard = "world-1") {
  SimLogin l;
  l.characterId = "chr-1";
  l.name = "Ayla";
  l.shardId = shard;
  l.token = "tok";
  return l;
}

inline boost::json::object simWelcome(const std::string& actor = "a-1", const std::string& epoch = "e1",
                                      int64_t tick = 10) {
  return {{"t", "sim_welcome"}, {"actorId", actor}, {"shardId", "world-1"}, {"simEpoch", epoch}, {"tick", tick}};
}

inline boost::json::object simBatch(int64_t seq, boost::json::array events = {}, int64_t tick = 0) {
  boost::json::object m{{"t", "sim_events"}, {"batchSeq", seq}, {"events", std::move(events)}};
  if (tick > 0) m["tick"] = tick;
  return m;
}

}  // namespace vorthune::simtest
