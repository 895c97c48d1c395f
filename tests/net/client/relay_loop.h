#pragma once
// The relay fake's logic behind in-memory transports: what a client sends
// reaches the fake in a later microtask, and what the fake answers reaches
// the addressed clients the same way, so whole rooms run in one test.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "../tools/fakes/relay_fake.h"
#include "net/client/coop_login.h"
#include "net/client/relay_client.h"

namespace relay_loop {

namespace bj = boost::json;

class RelayLoop;

// The hello a player's client sends with its co-op login.
inline bj::object coopHello(const vorthune::CoopLogin& login) {
  return {{"t", "sim_hello"},         {"clientSimVersion", 1},
          {"name", login.name},       {"shardId", login.shardId},
          {"token", login.token},     {"characterId", login.characterId},
          {"clientPlatform", "linux"}};
}

class LoopTransport : public vorthune::RelayTransport, public std::enable_shared_from_this<LoopTransport> {
 public:
  explicit LoopTransport(RelayLoop& loop) : _loop(loop) {}
  engine::Future<void> connect(const std::string& url, engine::Duration) override;
  bool isConnected() const override { return _conn != 0; }
  void onMessage(MessageHandler h) override { _handler = std::move(h); }
  void onClosed(ClosedHandler h) override { _closed = std::move(h); }
  void send(const bj::object& message) override;
  engine::Future<void> disconnect() override;

  void deliver(const bj::object& m) {
    if (_conn && _handler) _handler(m);
  }
  void closeByRelay() {
    if (!_conn) return;
    _conn = 0;
    if (_closed) _closed();
  }
  fakes::RelayFakeCore::ConnId conn() const { return _conn; }
  std::string url;

 private:
  RelayLoop& _loop;
  fakes::RelayFakeCore::ConnId _conn = 0;
  MessageHandler _handler;
  ClosedHandler _closed;
};

// Every candidate reaches the loop; the log goes nowhere.
class LoopRelayServices final : public vorthune::RelayServices {
 public:
  LoopRelayServices() = default;
  LoopRelayServices(RelayLoop& loop, std::optional<std::string> token) : _loop(&loop), _token(std::move(token)) {}
  std::optional<std::string> publicOrigin() override { return std::nullopt; }
  std::shared_ptr<vorthune::RelayTransport> transportFor(const std::string&) override;
  engine::Future<std::optional<std::string>> accountToken() override {
    return engine::Future<std::optional<std::string>>::value(_token);
  }
  void revokeLogin() override {}
  void log(const std::string&) override {}

 private:
  RelayLoop* _loop = nullptr;
  std::optional<std::string> _token;
};

class RelayLoop {
 public:
  fakes::RelayFakeCore core{[this](const std::string& token) { return token.rfind("good-", 0) == 0; }};
  std::map<fakes::RelayFakeCore::ConnId, std::weak_ptr<LoopTransport>> transports;
  std::vector<std::shared_ptr<LoopTransport>> made;
  std::vector<bj::object> seen;  // every message the relay received

  // Services whose every candidate reaches this loop, with the given token.
  LoopRelayServices servicesWithToken(std::optional<std::string> token) {
    return LoopRelayServices(*this, std::move(token));
  }

  void dispatch(std::vector<fakes::RelayFakeCore::Send> sends) {
    for (auto& s : sends) {
      engine::Executor::current().scheduleMicrotask([this, s] {
        auto it = transports.find(s.to);
        if (it == transports.end()) return;
        auto t = it->second.lock();
        if (!t) return;
        if (s.message) t->deliver(*s.message);
        if (s.closeAfter) {
          transports.erase(s.to);
          dispatch(core.closed(s.to));
          t->closeByRelay();
        }
      });
    }
  }
  // The relay drops a connection (the network went away).
  void dropConnection(const std::shared_ptr<LoopTransport>& t) {
    const auto conn = t->conn();
    transports.erase(conn);
    dispatch(core.closed(conn));
    t->closeByRelay();
  }
};

inline std::shared_ptr<vorthune::RelayTransport> LoopRelayServices::transportFor(const std::string&) {
  auto t = std::make_shared<LoopTransport>(*_loop);
  _loop->made.push_back(t);
  return t;
}

inline engine::Future<void> LoopTransport::connect(const std::string& u, engine::Duration) {
  url = u;
  _conn = _loop.core.open();
  _loop.transports[_conn] = weak_from_this();
  return engine::Future<void>::value();
}

inline void LoopTransport::send(const bj::object& message) {
  if (!_conn) return;
  const auto conn = _conn;
  RelayLoop& loop = _loop;
  engine::Executor::current().scheduleMicrotask([&loop, conn, message] {
    if (!loop.transports.count(conn)) return;
    loop.seen.push_back(message);
    loop.dispatch(loop.core.receive(conn, message));
  });
}

inline engine::Future<void> LoopTransport::disconnect() {
  if (_conn) {
    const auto conn = _conn;
    _conn = 0;
    _loop.transports.erase(conn);
    _loop.dispatch(_loop.core.closed(conn));
  }
  return engine::Future<void>::value();
}

}  // namespace relay_loop
