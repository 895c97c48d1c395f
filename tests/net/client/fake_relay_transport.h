#pragma once
// A relay connection in memory: what the code under test sends is kept, the
// test plays the relay's side with `receive` and `closeFromPeer`, and the
// services hand out these transports in order.
#include <boost/json.hpp>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/client/relay_client.h"

namespace fake_relay {

namespace bj = boost::json;

class FakeRelayTransport : public vorthune::RelayTransport {
 public:
  std::optional<std::string> failConnectWith;  // the connect fails with this text
  std::vector<std::string> connectedTo;
  std::vector<bj::object> sent;
  int disconnects = 0;
  bool connected = false;

  engine::Future<void> connect(const std::string& url, engine::Duration) override {
    connectedTo.push_back(url);
    if (failConnectWith) return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error(*failConnectWith)));
    connected = true;
    return engine::Future<void>::value();
  }
  bool isConnected() const override { return connected; }
  void onMessage(MessageHandler h) override { handler = std::move(h); }
  void onClosed(ClosedHandler h) override { closed = std::move(h); }
  void send(const bj::object& message) override {
    if (connected) sent.push_back(message);
  }
  engine::Future<void> disconnect() override {
    ++disconnects;
    connected = false;
    return engine::Future<void>::value();
  }

  void receive(const bj::object& message) {
    if (handler) handler(message);
  }
  void closeFromPeer() {
    connected = false;
    if (closed) closed();
  }
  std::vector<bj::object> sentOfType(const std::string& t) const {
    std::vector<bj::object> out;
    for (const auto& m : sent) {
      if (m.if_contains("t") && m.at("t").as_string() == t) out.push_back(m);
    }
    return out;
  }

  MessageHandler handler;
  ClosedHandler closed;
};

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
