// The world list's ping: the better of two timed TCP connects, none when the
// first fails, and real connects against a loopback port that answers and one
// that is closed.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "../tools/fakes/connect_answering_port.h"
#include "net/client/world_ping.h"
#include "platform/runtime/executor.h"

using namespace vorthune;

namespace {

DirectSimEndpoint loopbackEndpoint(int port) { return DirectSimEndpoint{"127.0.0.1", port, std::string(64, 'a')}; }

template <class T>
T settle(engine::VirtualExecutor& ex, engine::Future<T> f) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!f.isReady() && std::chrono::steady_clock::now() < until) {
    ex.advanceMs(1);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  EXPECT_TRUE(f.isReady());
  return f.get();
}

// A port nothing listens on: bound for a moment, then closed again.
int closedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// A listener whose accept queue is full: further connects get no answer.
struct SilentPort {
  int fd = -1, port = 0;
  std::vector<int> queued;
  SilentPort() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    for (int i = 0; i < 2; ++i) {
      const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
      queued.push_back(c);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ~SilentPort() {
    for (int c : queued) ::close(c);
    ::close(fd);
  }
};

}  // namespace

TEST(WorldPing, TheBetterOfTwoTriesAndNoneWhenTheFirstFails) {
  using Try = std::optional<int64_t>;  // microseconds of one connect; none: it failed
  struct Case {
    std::vector<Try> tries;
    bool throws;
    std::optional<int64_t> ping;
    size_t asked;
  };
  const std::vector<Case> cases{
      {{120'400, 40'999}, false, 40, 2},   // the smaller, in whole milliseconds (truncated)
      {{40'000, 120'000}, false, 40, 2},
      {{std::nullopt}, false, std::nullopt, 1},  // a failed first try ends it
      {{30'000, std::nullopt}, false, 30, 2},    // a failed second keeps the first
      {{999, 999}, false, 0, 2},
      {{}, true, std::nullopt, 1},               // a connect that throws measures nothing
  };
  for (const Case& c : cases) {
    engine::VirtualExecutor ex;
    size_t asked = 0;
    auto connect = [&](std::string host, int port, engine::Duration timeout) {
      EXPECT_EQ(host, "10.0.0.7");
      EXPECT_EQ(port, 9001);
      EXPECT_EQ(timeout, engine::milliseconds(2000));
      const size_t i = asked++;
      if (c.throws) throw std::runtime_error("no socket");
      std::optional<engine::Duration> d;
      if (i < c.tries.size() && c.tries[i]) d = engine::Duration(*c.tries[i]);
      return engine::Future<std::optional<engine::Duration>>::value(d);
    };
    DirectSimEndpoint e{"10.0.0.7", 9001, std::string(64, 'b')};
    auto f = probeWorldPing(e, engine::milliseconds(2000), connect);
    ex.runUntilIdle();
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), c.ping) << c.tries.size();
    EXPECT_EQ(asked, c.asked);
  }
}

TEST(WorldPing, TimesRealConnectsToALoopbackPortAndNoneForAClosedOne) {
  engine::VirtualExecutor ex;
  fakes::ConnectAnsweringPort world;
  const auto ping = settle(ex, probeWorldPing(loopbackEndpoint(world.port())));
  ASSERT_TRUE(ping);
  EXPECT_GE(*ping, 0);
  EXPECT_LT(*ping, 2000);
  // Both tries connected (the listener counts them as it takes them).
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (world.accepted() < 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(world.accepted(), 2);

  EXPECT_EQ(settle(ex, probeWorldPing(loopbackEndpoint(closedLoopbackPort()))), std::nullopt);
  // An endpoint that cannot be dialled at all is none at once, never an error.
  EXPECT_EQ(settle(ex, probeWorldPing(DirectSimEndpoint{"", 9001, ""})), std::nullopt);
  EXPECT_EQ(settle(ex, probeWorldPing(loopbackEndpoint(70000))), std::nullopt);

  // A world that never answers is given up at the time-out, on the executor's clock.
  SilentPort silent;
  const engine::Duration asked = ex.now();
  auto late = probeWorldPing(loopbackEndpoint(silent.port), engine::milliseconds(300));
  for (int i = 0; i < 1000 && !late.isReady(); ++i) {
    ex.advanceMs(1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(late.isReady());
  EXPECT_EQ(late.get(), std::nullopt);
  EXPECT_GE(ex.now() - asked, engine::milliseconds(300));
}
