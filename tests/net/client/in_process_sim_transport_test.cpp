// The two socketless transports of co-op play: copies in microtasks for the
// host's own session, and the guest's tunnel with its one-way closes.
#include <gtest/gtest.h>

#include "net/client/in_process_sim_transport.h"
#include "net/server/coop_world_fixture.h"

namespace in_process_sim_transport_test {

using namespace vorthune;
namespace bj = boost::json;

// A test decides with runUntilIdle when a message moves, because the transport's copies wait on
// the virtual executor. The executor is declared first and so destroyed last, after the world and
// the transport that use it.
class InProcessTransportTest : public ::testing::Test {
 protected:
  engine::VirtualExecutor ex;
  std::unique_ptr<CoopWorldHost> world;
  std::unique_ptr<InProcessSimTransport> transport;
  std::vector<bj::object> received;
  int closes = 0;
  SimSend worldSend;  // what the world uses to reach the client
  CoopRegistration registration;

  void SetUp() override {
    world = std::make_unique<CoopWorldHost>(coop_world_fixture::smallWorld(), [](const std::string&, const bj::object&) {},
                                            WorldRates::defaults());
    world->start();
    registration = world->registerCharacter("h-1", "Hana", "local", coop_world_fixture::guestSheet());
    transport = std::make_unique<InProcessSimTransport>([this](SimSend send, std::function<void()> onClosed) {
      // The tests' copy is taken before send is moved into the world; in the other order worldSend
      // would be left with a moved-from function.
      worldSend = send;
      return world->connect(std::move(onClosed), "local", std::move(send));
    });
    transport->onMessage([this](const bj::object& m) { received.push_back(m); });
    transport->onClosed([this] { ++closes; });
  }
  void TearDown() override {
    // The executor is run dry here so that whatever stop() has queued finishes while the world and
    // the transport still exist.
    auto f = world->stop();
    ex.runUntilIdle();
  }
  bj::object hello() const {
    return {{"t", "sim_hello"}, {"clientSimVersion", 1}, {"name", "Hana"}, {"shardId", "coop"},
            {"token", registration.token}, {"characterId", "h-1"}, {"clientPlatform", "linux"}};
  }
};

TEST_F(InProcessTransportTest, TheWorldGetsACopyAndNothingRunsInsideSend) {
  auto c = transport->connect("coop://local", engine::milliseconds(8000));
  ASSERT_TRUE(transport->isConnected());
  bj::object message = hello();
  transport->send(message);
  // The same object is changed before the executor runs. A transport that kept a reference would
  // let the world read this text in place of the registered token.
  message["token"] = "changed after sending";
  EXPECT_TRUE(received.empty());
  ex.runUntilIdle();
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.front().at("t"), "sim_welcome");
}

TEST_F(InProcessTransportTest, NothingArrivesAfterDisconnectInTheSameTurn) {
  auto c = transport->connect("coop://local", engine::milliseconds(8000));
  ex.runUntilIdle();
  auto d = transport->disconnect();
  // The test's own copy of the sender pushes this with no executor run since the disconnect, so
  // the transport itself has to drop it. No hello went out either, so no welcome can end up in
  // received.
  worldSend(R"({"t":"sim_events"})");
  ex.runUntilIdle();
  EXPECT_TRUE(d.isReady());
  EXPECT_TRUE(received.empty());
  EXPECT_FALSE(transport->isConnected());
  EXPECT_EQ(closes, 0);  // a disconnect is never reported as a close
  transport->send(hello());  // dropped
}

TEST_F(InProcessTransportTest, AWorldThatStopsClosesTheTransportOnce) {
  auto c = transport->connect("coop://local", engine::milliseconds(8000));
  transport->send(hello());
  ex.runUntilIdle();
  auto f = world->stop();
  ex.runUntilIdle();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(transport->isConnected());
  // The world's farewell is the last message received, so the client can still learn why the
  // session ended.
  EXPECT_EQ(received.back().at("message"), "The host closed the co-op world");
}

// The co-op session's side of the tunnels, as a record.
struct RecordedTunnelHost final : CoopTunnelHost {
  std::vector<std::pair<int64_t, bj::object>> toHost;
  std::vector<int64_t> localCloses;
  void tunnelSend(int64_t key, const bj::object& m) override { toHost.emplace_back(key, m); }
  void tunnelClosed(CoopTunnelSimTransport& t) override { localCloses.push_back(t.key()); }
};

// A close from the host's side reaches onClosed and isn't echoed back; a close from this side
// reaches tunnelClosed with the tunnel's key.
TEST(CoopTunnelTransportTest, ClosesRunOneWayOnce) {
  engine::VirtualExecutor ex;
  auto host = std::make_shared<RecordedTunnelHost>();
  int remoteCloses = 0;
  std::vector<bj::object> delivered;
  CoopTunnelSimTransport tunnel(3, host);
  tunnel.onMessage([&](const bj::object& m) { delivered.push_back(m); });
  tunnel.onClosed([&] { ++remoteCloses; });
  tunnel.send({{"t", "early"}});  // not connected: dropped
  auto c = tunnel.connect("coop://ABCD", engine::milliseconds(8000));
  tunnel.send({{"t", "sim_ready"}});
  tunnel.deliver({{"t", "sim_events"}});
  tunnel.closeRemote();
  // The repeat must not raise remoteCloses to 2, and the message after it must not join sim_events
  // in delivered.
  tunnel.closeRemote();
  tunnel.deliver({{"t", "late"}});
  auto d = tunnel.disconnect();  // the host closed it already: not told again
  ASSERT_EQ(host->toHost.size(), 1u);
  EXPECT_EQ(host->toHost[0], (std::pair<int64_t, bj::object>{3, {{"t", "sim_ready"}}}));
  EXPECT_EQ(delivered.size(), 1u);
  EXPECT_EQ(remoteCloses, 1);
  EXPECT_TRUE(host->localCloses.empty());

  // The second tunnel closes from this side instead: two disconnects leave a single 4 in
  // localCloses.
  CoopTunnelSimTransport other(4, host);
  auto c2 = other.connect("coop://ABCD", engine::milliseconds(8000));
  auto d1 = other.disconnect();
  auto d2 = other.disconnect();
  EXPECT_EQ(host->localCloses, std::vector<int64_t>{4});
  EXPECT_FALSE(other.isConnected());
}

TEST(CoopTunnelTransportTest, ATunnelOutlivingItsHostGoesQuiet) {
  engine::VirtualExecutor ex;
  auto host = std::make_shared<RecordedTunnelHost>();
  CoopTunnelSimTransport tunnel(5, host);
  auto c = tunnel.connect("coop://ABCD", engine::milliseconds(8000));
  // This drops the test's only reference to the host. Nobody is left to record the send and the
  // disconnect, so the test checks that they return and that the tunnel counts as disconnected.
  host.reset();
  tunnel.send({{"t", "sim_ready"}});
  auto d = tunnel.disconnect();
  EXPECT_FALSE(tunnel.isConnected());
}

}  // namespace in_process_sim_transport_test
