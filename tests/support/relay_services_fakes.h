#pragma once
// Relay services for tests, benchmarks and fuzz targets: one that hands out a
// single in-memory transport, and one that reaches a real relay with the
// program's own transports but a fixed origin and token.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/client/relay_client.h"
#include "platform/runtime/future.h"

namespace vorthune::testsupport {

// Every connection gets `transport`; signed out; the log goes nowhere.
class OneTransportRelayServices final : public RelayServices {
 public:
  explicit OneTransportRelayServices(std::shared_ptr<RelayTransport> transport) : _transport(std::move(transport)) {}
  std::optional<std::string> publicOrigin() override { return std::nullopt; }
  std::shared_ptr<RelayTransport> transportFor(const std::string&) override { return _transport; }
  engine::Future<std::optional<std::string>> accountToken() override {
    return engine::Future<std::optional<std::string>>::value(std::nullopt);
  }
  void revokeLogin() override {}
  void log(const std::string&) override {}

 private:
  std::shared_ptr<RelayTransport> _transport;
};

// The program's own transports to `origin`'s "/relay", signed in with
// `token`; the lines it is told are kept.
class FixedRelayServices final : public RelayServices {
 public:
  std::optional<std::string> origin, token;
  std::vector<std::string> lines;
  int revoked = 0;

  std::optional<std::string> publicOrigin() override { return origin; }
  std::shared_ptr<RelayTransport> transportFor(const std::string& scheme) override { return relayTransportFor(scheme); }
  engine::Future<std::optional<std::string>> accountToken() override {
    return engine::Future<std::optional<std::string>>::value(token);
  }
  void revokeLogin() override { ++revoked; }
  void log(const std::string& line) override { lines.push_back(line); }
};

}  // namespace vorthune::testsupport
