// The loopback server's forwarding, as the account fake uses it for
// "/sim?world=": a chosen request reaches another server unanswered, byte
// for byte, and that server's answer comes back on the same connection.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "../tools/fakes/loopback_server.h"
#include "net/world_server/world_server_process.h"

namespace {

TEST(FakeForwardingTest, AChosenRequestIsAnsweredByTheTargetAndOthersByTheFake) {
  fakes::LoopbackServerOptions plain;
  plain.tls = false;
  // The handler runs while the test thread is blocked in httpExchange, so the count is atomic; a
  // count, not a flag, also shows a request delivered twice.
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
  // Copied before forward is set: the front shares the plain HTTP setting, while the target
  // answers everything itself.
  fakes::LoopbackServerOptions front = plain;
  const int targetPort = target.port();
  front.forward = [targetPort](const fakes::ServedRequest& r) -> std::optional<fakes::ForwardTarget> {
    // Both halves must hold: "/sim?world=world-2" is forwarded, while nullopt leaves the request
    // to the fake's own handler.
    if (r.path() != "/sim" || r.query("world").empty()) return std::nullopt;
    return fakes::ForwardTarget{"127.0.0.1", targetPort};
  };
  fakes::LoopbackServer fake([](const fakes::ServedRequest&) { return fakes::ServedResponse{200, {}, R"({"from":"fake"})"}; },
                             front);

  // The target answers the Upgrade header with an ordinary 200, so no WebSocket handshake is
  // needed to see that the header arrived.
  const std::string forwarded = vorthune::test::httpExchange(
      fake.port(), "GET /sim?world=world-2 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n\r\n");
  EXPECT_NE(forwarded.find(R"({"from":"world server"})"), std::string::npos) << forwarded;
  EXPECT_EQ(targetSaw.load(), 1);
  EXPECT_EQ(targetTarget, "/sim?world=world-2");
  EXPECT_EQ(targetUpgrade, "websocket");

  // Each path fails one half of the condition: "/sim" has no world, "/worlds" is another path.
  for (const char* path : {"/sim", "/worlds"}) {
    const std::string own =
        vorthune::test::httpExchange(fake.port(), std::string("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_NE(own.find(R"({"from":"fake"})"), std::string::npos) << path;
  }
  // Still 1 from the forwarded request: neither of these two was also passed to the target.
  EXPECT_EQ(targetSaw.load(), 1);
}

TEST(FakeForwardingTest, ATargetThatIsNotListeningGivesBadGateway) {
  fakes::LoopbackServerOptions front;
  front.tls = false;
  // Every request is forwarded, so the empty handler below cannot be what answers.
  front.forward = [](const fakes::ServedRequest&) -> std::optional<fakes::ForwardTarget> {
    return fakes::ForwardTarget{"127.0.0.1", 1};  // nothing listens on port 1
  };
  fakes::LoopbackServer fake([](const fakes::ServedRequest&) { return fakes::ServedResponse{}; }, front);
  const std::string answer = vorthune::test::httpExchange(fake.port(), "GET /sim?world=a HTTP/1.1\r\nHost: x\r\n\r\n");
  // Searching back from position 0 can match only at the start, so 502 has to be in the status
  // line, not somewhere in a body.
  EXPECT_EQ(answer.rfind("HTTP/1.1 502", 0), 0u) << answer;
}

}  // namespace
