#pragma once
// An in-memory world for the simulation session: a transport that records
// what the session sends and lets the test answer, and a route opener that
// hands out one such transport per open (or fails it), all on a virtual
// executor so that every time-out is driven by the test.
#include <boost/json.hpp>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/client/relay_transport.h"
#include "net/client/sim_session.h"
#include "platform/runtime/executor.h"

namespace vorthune::simtest {

class FakeRelayTransport : public RelayTransport {
 public:
  engine::Future<void> connect(const std::string&, engine::Duration) override {
    open = true;
    return engine::Future<void>::value();
  }
  bool isConnected() const override { return open; }
  void onMessage(MessageHandler h) override { _message = std::move(h); }
  void onClosed(ClosedHandler h) override { _closed = std::move(h); }
  void send(const boost::json::object& m) override {
    if (open) sent.push_back(m);
  }
  engine::Future<void> disconnect() override {
    ++disconnects;
    open = false;
    if (closeError) return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error(*closeError)));
    return engine::Future<void>::value();
  }

  // The world speaks.
  void deliver(const boost::json::object& m) {
    if (_message) _message(m);
  }
  void deliverText(const std::string& text) { deliver(boost::json::parse(text).as_object()); }
  // The network ends the link.
  void dropByPeer() {
    open = false;
    if (_closed) _closed();
  }
  bool hasHandlers() const { return bool(_message) || bool(_closed); }

  // The "t" of every sent message, in order.
  std::vector<std::string> sentTypes() const {
    std::vector<std::string> out;
    for (const auto& m : sent) out.emplace_back(m.at("t").as_string());
    return out;
  }
  std::vector<boost::json::object> sentOf(const std::string& t) const {
    std::vector<boost::json::object> out;
    for (const auto& m : sent)
      if (m.at("t").as_string() == t) out.push_back(m);
    return out;
  }
  // The "type" of every intent sent.
  std::vector<std::string> intentTypes() const {
    std::vector<std::string> out;
    for (const auto& m : sentOf("sim_intent")) out.emplace_back(m.at("intent").at("type").as_string());
    return out;
  }

  bool open = true;
  std::vector<boost::json::object> sent;
  int disconnects = 0;
  std::optional<std::string> closeError;

 private:
  MessageHandler _message;
  ClosedHandler _closed;
};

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
