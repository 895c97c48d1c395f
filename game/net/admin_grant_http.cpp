/*
 * Sends a grant request as a hand-written HTTP POST over a non-blocking socket and reports the
 * outcome through a callback. adminVyreGrantOverHttp() builds the JSON on the calling thread, then
 * a detached thread runs post() and hands the receipt or the exception back to the calling
 * executor. Inside post() one deadline covers connecting, sending and receiving, with waitFor()
 * before each step.
 */
#include "net/admin_grant_http.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <cstring>
#include <thread>

#include "core/json.h"
#include "platform/runtime/executor.h"

namespace vorthune {

namespace admin_grant_http_detail {

struct Reply {
  int status = 0;
  std::string body;
};

// Waits for the socket until the deadline; false on time-out or error.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, events, 0};
    const int rc = ::poll(&p, 1, static_cast<int>(left.count()));
    if (rc > 0) return true;
    if (rc == 0) return false;
    if (errno != EINTR) return false;
  }
}

Reply post(const AdminGrantEndpoint& endpoint, const std::string& path, const std::string& body) {
  // Fixed once for the whole exchange: with a time-out of 10000 ms, a connect that takes 3 s
  // leaves 7 s for the rest.
  const auto deadline = std::chrono::steady_clock::now() + endpoint.timeout;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(endpoint.host.c_str(), std::to_string(endpoint.port).c_str(), &hints, &found) != 0 || !found) {
    throw AdminVyreGrantException("admin_grantvyre_failed");
  }
  const int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, found->ai_protocol);
  if (fd < 0) {
    freeaddrinfo(found);
    throw AdminVyreGrantException("admin_grantvyre_failed");
  }
  // Closes the socket on every way out, including the throws below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  const int rc = ::connect(fd, found->ai_addr, found->ai_addrlen);
  freeaddrinfo(found);
  if (rc != 0 && errno != EINPROGRESS) throw AdminVyreGrantException("admin_grantvyre_failed");
  if (!waitFor(fd, POLLOUT, deadline)) throw AdminVyreGrantException("admin_grantvyre_failed");
  // A writable socket only says that the connection attempt is over; SO_ERROR tells whether it
  // succeeded.
  int soError = 0;
  socklen_t len = sizeof soError;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0) {
    throw AdminVyreGrantException("admin_grantvyre_failed");
  }
  std::string request = "POST " + path + " HTTP/1.1\r\nHost: " + endpoint.host + "\r\nAuthorization: Bearer " +
                        endpoint.bearerToken + "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  size_t sent = 0;
  while (sent < request.size()) {
    if (!waitFor(fd, POLLOUT, deadline)) throw AdminVyreGrantException("admin_grantvyre_failed");
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE. A
    // partial send advances `sent`, and the loop goes on from there.
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno != EAGAIN && errno != EINTR) throw AdminVyreGrantException("admin_grantvyre_failed");
    if (n > 0) sent += static_cast<size_t>(n);
  }
  std::string response;
  constexpr size_t kMaxReply = 1 << 20;  // a grant reply is a few hundred bytes
  char buffer[4096];
  for (;;) {
    if (!waitFor(fd, POLLIN, deadline)) throw AdminVyreGrantException("admin_grantvyre_failed");
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // The request asks for "Connection: close", so the end of the stream marks the end of the
    // reply; no length header is read.
    if (n == 0) break;
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      throw AdminVyreGrantException("admin_grantvyre_failed");
    }
    response.append(buffer, static_cast<size_t>(n));
    if (response.size() > kMaxReply) throw AdminVyreGrantException("admin_grantvyre_failed");
  }
  Reply reply;
  // The starred fields are skipped and not counted, so a match returns 1: "HTTP/1.1 200 OK" gives
  // status 200.
  if (std::sscanf(response.c_str(), "HTTP/%*d.%*d %d", &reply.status) != 1) {
    throw AdminVyreGrantException("admin_grantvyre_failed");
  }
  // In "HTTP/1.1 200 OK\r\n\r\n{}" the blank line is found at 15 and the body starts at 19.
  // Without a blank line the body is empty and the status still counts.
  const size_t split = response.find("\r\n\r\n");
  reply.body = split == std::string::npos ? std::string() : response.substr(split + 4);
  return reply;
}

}  // namespace admin_grant_http_detail

AdminVyreGrant::GrantOperation adminVyreGrantOverHttp(AdminGrantEndpoint endpoint) {
  return [endpoint](const AdminVyreGrant::Request& request, AdminVyreGrant::Done done) {
    // This refusal calls `done` at once, inside the call; the other outcomes arrive later through
    // the executor.
    if (endpoint.bearerToken.empty()) {
      done(std::nullopt, std::make_exception_ptr(AdminVyreGrantException("admin_only")));
      return;
    }
    boost::json::object body;
    body["characterName"] = request.characterName;
    body["amount"] = request.amount;
    body["requestId"] = request.requestId;
    // Serialised before the thread starts, because `request` is a reference that may not outlive
    // this call. The thread gets copies of all it uses.
    const std::string text = vorthune::json::serialize(body);
    engine::Executor& ex = engine::Executor::current();
    ex.beginOutsideWork();
    std::thread([endpoint, text, home = ex.handle(), done] {
      std::optional<AdminVyreGrantReceipt> receipt;
      std::exception_ptr error;
      try {
        const auto reply = admin_grant_http_detail::post(endpoint, "/admin/vyre-grant", text);
        receipt = AdminVyreGrantReceipt::fromResponse(reply.status, reply.body);
      } catch (...) {
        error = std::current_exception();
      }
      // The answer is posted before the outside work is ended, so the executor has it queued by
      // the time the count drops.
      home.post([done, receipt, error] { done(receipt, error); });
      home.endOutsideWork();
    }).detach();
  };
}

}  // namespace vorthune
