// The loopback server's forwarding, as the account fake uses it for
// "/sim?world=": a chosen request reaches another server unanswered, byte
// for byte, and that server's answer comes back on the same connection.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "../tools/fakes/loopback_server.h"

namespace {

// One plain HTTP exchange over a blocking socket; the whole answer.
std::string exchange(int port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(uint16_t(port));
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  struct timeval tv{20, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, size_t(n));
  }
  ::close(fd);
  return answer;
}

TEST(FakeForwardingTest, AChosenRequestIsAnsweredByTheTargetAndOthersByTheFake) {
  fakes::LoopbackServerOptions plain;
  plain.tls = false;
  std::atomic<int> targetSaw{0};
  std::string targetTarget, targetUpgrade;
  fakes::LoopbackServer target(
      [&](const fakes::ServedRequest& r) {
        targetTarget = r.target;
        targetUpgrade = r.header("Upgrade");
        ++targetSaw;
        return fakes::ServedResponse{200, {}, R"({"from":"world server"})"};
      },
      plain);
  fakes::LoopbackServerOptions front = plain;
  const int targetPort = target.port();
  front.forward = [targetPort](const fakes::ServedRequest& r) -> std::optional<fakes::ForwardTarget> {
    if (r.path() != "/sim" || r.query("world").empty()) return std::nullopt;
    return fakes::ForwardTarget{"127.0.0.1", targetPort};
  };
  fakes::LoopbackServer fake([](const fakes::ServedRequest&) { return fakes::ServedResponse{200, {}, R"({"from":"fake"})"}; },
                             front);

  const std::string forwarded = exchange(
      fake.port(), "GET /sim?world=world-2 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n\r\n");
  EXPECT_NE(forwarded.find(R"({"from":"world server"})"), std::string::npos) << forwarded;
  EXPECT_EQ(targetSaw.load(), 1);
  EXPECT_EQ(targetTarget, "/sim?world=world-2");
  EXPECT_EQ(targetUpgrade, "websocket");

  for (const char* path : {"/sim", "/worlds"}) {
    const std::string own =
        exchange(fake.port(), std::string("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_NE(own.find(R"({"from":"fake"})"), std::string::npos) << path;
  }
  EXPECT_EQ(targetSaw.load(), 1);
}

TEST(FakeForwardingTest, ATargetThatIsNotListeningGivesBadGateway) {
  fakes::LoopbackServerOptions front;
  front.tls = false;
  front.forward = [](const fakes::ServedRequest&) -> std::optional<fakes::ForwardTarget> {
    return fakes::ForwardTarget{"127.0.0.1", 1};  // nothing listens on port 1
  };
  fakes::LoopbackServer fake([](const fakes::ServedRequest&) { return fakes::ServedResponse{}; }, front);
  const std::string answer = exchange(fake.port(), "GET /sim?world=a HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(answer.rfind("HTTP/1.1 502", 0), 0u) << answer;
}

}  // namespace
