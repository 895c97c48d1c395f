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
// makes connected ones) and whose token the test sets (or hands later).
struct FakeRelayServices final : vorthune::RelayServices {
  std::deque<std::shared_ptr<FakeRelayTransport>> queued;
  std::vector<std::shared_ptr<FakeRelayTransport>> made;
  std::vector<std::string> schemes;
  std::optional<std::string> origin;
  std::optional<std::string> token = std::string("tok-secret");
  // Set: the token is this future's answer instead.
  std::optional<engine::Future<std::optional<std::string>>> tokenLater;
  std::vector<std::string> logs;
  int revoked = 0;

  std::optional<std::string> publicOrigin() override { return origin; }
  std::shared_ptr<vorthune::RelayTransport> transportFor(const std::string& scheme) override {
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
  }
  engine::Future<std::optional<std::string>> accountToken() override {
    if (tokenLater) return *tokenLater;
    return engine::Future<std::optional<std::string>>::value(token);
  }
  void revokeLogin() override { ++revoked; }
  void log(const std::string& line) override { logs.push_back(line); }
  FakeRelayTransport& last() { return *made.back(); }
};

}  // namespace fake_relay
