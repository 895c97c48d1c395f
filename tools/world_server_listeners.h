#pragma once
// The world server's sockets: TCP lines, WebSocket (a request for
// "/sim?world=<id>" joins that world) and direct TLS, on the options'
// address and ports (0: any free port), every accepted connection handed to
// the server. Destroying the listeners stops accepting and closes what they
// accepted; the server has saved its characters before.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "world_server.h"

namespace vorthune::world_server {

struct TlsPem {
  std::string certificate, privateKey;
};

class Listeners {
 public:
  virtual ~Listeners() = default;
  // The bound ports.
  virtual int tcpPort() const = 0;
  virtual int wsPort() const = 0;
  virtual int tlsPort() const = 0;
  // SHA-256 of the TLS certificate's DER, 64 lower-case hex digits: the pin.
  virtual std::string tlsSha256() const = 0;
};

// The certificate and key kept in `folder` ("tls-certificate.pem",
// "tls-key.pem"), made self-signed for `address` on the first start: the
// pin players hold stays the same across restarts. Throws
// std::runtime_error naming a file that cannot be read or written.
TlsPem keptTlsIdentity(const std::filesystem::path& folder, const std::string& address);

// `tls`: the operator's certificate and key; none: a fresh self-signed one.
// Throws std::runtime_error naming the listener, address and port that cannot
// be bound.
std::unique_ptr<Listeners> openListeners(WorldServer& server, std::optional<TlsPem> tls);

}  // namespace vorthune::world_server
