#pragma once
// A connection in memory behind the one transport contract, for tests,
// benchmarks and fuzz targets alike: what the code under test sends is kept
// (or only counted), the caller plays the far end with `deliver` and
// `dropByPeer`, and a connect or a close can be made to fail or to take time
// on the executor's clock (keep the transport alive until that timer ran).
#include <boost/json.hpp>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/client/relay_transport.h"
#include "platform/runtime/executor.h"
#include "platform/runtime/future.h"

namespace vorthune::testsupport {

class FakeRelayTransport : public RelayTransport {
 public:
  // ---- how the fake behaves
  std::optional<std::string> failConnectWith;     // the connect fails with this text
  engine::Duration connectDelay{0};               // the connect ends this late on the executor's timer
  std::optional<std::string> failDisconnectWith;  // the close fails with this text (the link still ends)
  bool keepSent = true;                           // false: only `sendCount` grows (benchmarks, fuzzing)
  // The far end's answer to each message sent while connected.
  std::function<void(const boost::json::object&)> onSend;

  // ---- what happened
  bool connected = false;
  std::vector<std::string> connectedTo;
  std::vector<boost::json::object> sent;
  int64_t sendCount = 0;
  int disconnects = 0;

  engine::Future<void> connect(const std::string& url, engine::Duration) override {
    connectedTo.push_back(url);
    engine::Completer<void> done;
    auto finish = [this, done] {
      if (failConnectWith) return done.completeError(std::make_exception_ptr(std::runtime_error(*failConnectWith)));
      connected = true;
      done.complete();
    };
    if (connectDelay > engine::Duration(0)) engine::Executor::current().addTimer(connectDelay, finish);
    else finish();
    return done.future();
  }
  bool isConnected() const override { return connected; }
  void onMessage(MessageHandler h) override { _message = std::move(h); }
  void onClosed(ClosedHandler h) override { _closed = std::move(h); }
  void send(const boost::json::object& m) override {
    if (!connected) return;
    ++sendCount;
    if (keepSent) sent.push_back(m);
    if (onSend) onSend(m);
  }
  engine::Future<void> disconnect() override {
    ++disconnects;
    connected = false;
    if (failDisconnectWith) return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error(*failDisconnectWith)));
    return engine::Future<void>::value();
  }

  // ---- the far end
  // A copy runs: the code under test may replace its handler while handling.
  void deliver(const boost::json::object& m) {
    if (MessageHandler h = _message) h(m);
  }
  void deliverText(const std::string& text) { deliver(boost::json::parse(text).as_object()); }
  // The network ends the link.
  void dropByPeer() {
    connected = false;
    if (ClosedHandler h = _closed) h();
  }
  bool hasHandlers() const { return bool(_message) || bool(_closed); }

  // ---- reading what was sent
  // The "t" of every sent message, in order.
  std::vector<std::string> sentTypes() const {
    std::vector<std::string> out;
    for (const auto& m : sent) out.emplace_back(typeOf(m));
    return out;
  }
  std::vector<boost::json::object> sentOf(const std::string& t) const {
    std::vector<boost::json::object> out;
    for (const auto& m : sent)
      if (typeOf(m) == t) out.push_back(m);
    return out;
  }
  // The "type" of every intent sent.
  std::vector<std::string> intentTypes() const {
    std::vector<std::string> out;
    for (const auto& m : sentOf("sim_intent")) out.emplace_back(m.at("intent").at("type").as_string());
    return out;
  }

 private:
  static std::string typeOf(const boost::json::object& m) {
    const boost::json::value* t = m.if_contains("t");
    return t && t->is_string() ? std::string(t->as_string()) : std::string();
  }

  MessageHandler _message;
  ClosedHandler _closed;
};

}  // namespace vorthune::testsupport
