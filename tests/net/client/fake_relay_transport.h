#pragma once
// Relay services in memory: they hand out the shared in-memory transports in
// order, and the test plays the relay's side with `deliver` and `dropByPeer`.
#include <boost/json.hpp>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/client/relay_client.h"
#include "support/fake_relay_transport.h"

namespace fake_relay {

namespace bj = boost::json;

using vorthune::testsupport::FakeRelayTransport;

// Services whose transports come from a queue the test fills (an empty queue
// makes connected ones) and whose token the test sets.
struct FakeRelayServices {
  vorthune::RelayServices services;
  std::deque<std::shared_ptr<FakeRelayTransport>> queued;
  std::vector<std::shared_ptr<FakeRelayTransport>> made;
  std::vector<std::string> schemes;
  std::optional<std::string> origin;
  std::optional<std::string> token = std::string("tok-secret");
  std::vector<std::string> logs;
  int revoked = 0;

  FakeRelayServices() {
    services.publicOrigin = [this] { return origin; };
    services.transportFor = [this](const std::string& scheme) -> std::shared_ptr<vorthune::RelayTransport> {
      schemes.push_back(scheme);
      std::shared_ptr<FakeRelayTransport> t;
      if (!queued.empty()) {
        t = queued.front();
        queued.pop_front();
      } else {
        t = std::make_shared<FakeRelayTransport>();
      }
      made.push_back(t);
      return t;
    };
    services.accountToken = [this] { return engine::Future<std::optional<std::string>>::value(token); };
    services.revokeLogin = [this] { ++revoked; };
    services.log = [this](const std::string& line) { logs.push_back(line); };
  }
  FakeRelayTransport& last() { return *made.back(); }
};

}  // namespace fake_relay
