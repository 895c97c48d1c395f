// Bytes as a peer sends them to a TCP line listener with a budget, over a
// real loopback socket: the first byte says after which message the server
// admits the peer (bits 0-2), how the rest is cut into writes (bits 3-6) and
// whether the peer then keeps its side open for a while (bit 7), so that a
// limit or a deadline may end the connection first. Whatever arrives, the
// listener hands over only UTF-8 lines within the limit of the moment, no
// more lines before the admission than a stranger may send, and nothing
// after the connection closed; and it gives back every connection's place.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/intl/utf8.h"
#include "platform/net/socket_listener.h"
#include "platform/runtime/executor.h"

namespace {

constexpr size_t kStrangerBytes = 64, kStrangerMessages = 4, kPlayerBytes = 512;

struct Seen {
  bool admitted = false;
  bool closed = false;
  size_t beforeAdmission = 0;
  size_t admitAfter = 0;                                 // the message after which the peer is admitted; 0: never
  std::shared_ptr<engine::ServerConnection> connection;  // held as a server holds it
};

struct Server {
  engine::VirtualExecutor ex;
  std::shared_ptr<engine::ConnectionBudget> budget;
  std::unique_ptr<engine::SocketListener> listener;
  std::shared_ptr<Seen> current;

  Server() {
    engine::ConnectionLimits limits;
    limits.maxConnections = 4;
    limits.maxPerAddress = 4;
    limits.strangerMessageBytes = kStrangerBytes;
    limits.strangerMessages = kStrangerMessages;
    limits.strangerDeadline = engine::milliseconds(200);
    limits.playerMessageBytes = kPlayerBytes;
    limits.unfinishedLineDeadline = engine::milliseconds(50);
    limits.maxQueuedBytes = 1 << 16;
    limits.log = [](const std::string&) {};
    budget = std::make_shared<engine::ConnectionBudget>(std::move(limits));
    listener = engine::listenTcpLines({.budget = budget}, [this](std::shared_ptr<engine::ServerConnection> c,
                                                                 const std::string&) { take(std::move(c)); });
  }

  void take(std::shared_ptr<engine::ServerConnection> c) {
    auto seen = current;
    if (!seen) return c->close();
    seen->connection = c;
    engine::ServerConnection* raw = c.get();
    c->onMessage([seen, raw](std::string_view line) {
      if (seen->closed) std::abort();  // a line after the end
      if (line.empty() || !engine::isValidUtf8(line)) std::abort();
      if (line.size() > (seen->admitted ? kPlayerBytes : kStrangerBytes)) std::abort();
      if (!seen->admitted && ++seen->beforeAdmission > kStrangerMessages) std::abort();
      if (!seen->admitted && seen->admitAfter && seen->beforeAdmission >= seen->admitAfter) {
        seen->admitted = true;
        raw->admit();
      }
      raw->sendText("ok");
    });
    c->onClosed([seen] { seen->closed = true; });
  }
};

Server& server() {
  static Server* s = new Server();
  return *s;
}

int connectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // From one loopback address after another: the server's closes leave its
  // side in TIME_WAIT, and a million runs from one address would find every
  // local port held.
  static uint32_t next = 0;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + (next++ % 250));
  (void)::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
  const timeval bound{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(uint16_t(port));
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
    // The machine's ports or a slow kernel, not the listener: the input
    // waits for a later run.
    ::close(fd);
    return -1;
  }
  // Closed with a reset: a million runs leave no million sockets in
  // TIME_WAIT holding every local port.
  const linger reset{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 8192) return 0;
  Server& s = server();
  const uint8_t mode = data[0];
  auto seen = std::make_shared<Seen>();
  seen->admitAfter = mode & 7;
  s.current = seen;
  const int fd = connectTo(s.listener->port());
  if (fd < 0) {
    s.current = nullptr;
    return 0;
  }
  // Written in pieces of 1 + ((mode >> 3) & 15) bytes, each given a moment.
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t step = 1 + ((mode >> 3) & 15);
  for (size_t i = 0; i < bytes.size(); i += step) {
    const std::string_view piece = bytes.substr(i, step);
    if (::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) < 0) break;
    s.ex.advanceMs(1);
  }
  if (!(mode & 0x80)) ::shutdown(fd, SHUT_WR);
  // The end comes as the peer's end, a broken limit or a deadline; an
  // admitted player with no line unfinished may stay until the peer goes.
  for (int ms = 0; ms < 2000 && !seen->closed; ++ms) s.ex.advanceMs(1);
  ::close(fd);
  for (int ms = 0; ms < 2000 && !seen->closed; ++ms) s.ex.advanceMs(1);
  if (!seen->closed) std::abort();
  // The server lets go of the connection; its place comes back.
  seen->connection.reset();
  s.current = nullptr;
  for (int ms = 0; ms < 2000 && s.budget->open() > 0; ++ms) s.ex.advanceMs(1);
  if (s.budget->open() != 0) std::abort();  // a place never given back
  return 0;
}
