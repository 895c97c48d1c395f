#pragma once
// Client sockets: a connected byte stream over plain TCP or TLS, opened with
// a time limit. TLS either checks the server against the system's trusted
// roots and the host name (sent as SNI), or trusts no root at all and takes
// exactly the certificate whose SHA-256 is pinned. Every socket runs on the
// main loop: the executor polls it while it is open.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/runtime/future.h"

namespace engine {

// Refused, unreachable, name or TLS failure, time limit, a write after close.
struct SocketError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class StreamSocket {
 public:
  using DataHandler = std::function<void(std::string_view bytes)>;
  // Once, when the stream ends: none for a clean end, else the error's text.
  using EndHandler = std::function<void(std::optional<std::string> error)>;
  struct Impl;

  explicit StreamSocket(std::shared_ptr<Impl> impl);
  ~StreamSocket();
  StreamSocket(const StreamSocket&) = delete;
  StreamSocket& operator=(const StreamSocket&) = delete;

  // Starts reading; bytes go to `onData` as they arrive. Called once.
  void read(DataHandler onData, EndHandler onEnd);
  // Queues bytes; fails with SocketError once the socket is closed.
  void write(std::string bytes);
  // Writes what is queued, then closes; no handler is called afterwards. The
  // future completes when the socket is closed.
  Future<void> close();
  bool isOpen() const;
  // TCP_NODELAY on; false when the option cannot be set.
  bool setNoDelay();

  std::shared_ptr<Impl> _impl;
};

// A socket on its way: the connected socket, or the connect's error.
// `cancel` abandons it (the future then fails with SocketError).
struct ConnectionTask {
  Future<std::shared_ptr<StreamSocket>> socket;
  std::function<void()> cancel;
};

// In the error of a pinned connect whose server showed another certificate.
inline constexpr std::string_view kPinMismatch = "the server's certificate is not the pinned one";

struct TlsOptions {
  // Empty: the system's roots, the certificate must name the host. Else
  // 64 hex digits (either case): no roots, only that certificate's digest.
  std::string pinnedSha256;
  // Also trust this CA file (tests); ignored when pinned.
  std::string extraCaFile;
};

ConnectionTask connectTcp(std::string host, int port, Duration timeout);
ConnectionTask connectTls(std::string host, int port, TlsOptions tls, Duration timeout);

// TCP_NODELAY on a socket; false (never an error) when it cannot be set.
bool enableTcpNoDelay(StreamSocket& socket);

// SHA-256 of the bytes (a certificate's DER) as 64 lower-case hex digits.
std::string certificateSha256(std::string_view bytes);

}  // namespace engine
