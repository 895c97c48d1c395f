// The relay connection every relay user shares: the host setting, the
// candidates, the connect that tries them, the first frame and the refusal
// test, and the reusable client.
#include <gtest/gtest.h>

#include "net/client/fake_relay_transport.h"
#include "net/client/relay_client.h"

namespace relay_client_test {

using namespace vorthune;
using fake_relay::FakeRelayServices;
using fake_relay::FakeRelayTransport;
namespace bj = boost::json;

TEST(RelayHostTest, SettingsReduceToTheBareHost) {
  const struct {
    const char* setting;
    const char* host;
  } cases[] = {
      {"", "127.0.0.1"},
      {"   ", "127.0.0.1"},
      {"relay.example:8765", "relay.example"},
      {"relay.example:abc", "relay.example:abc"},
      {":8765", ":8765"},
      {"wss://relay.example:4443/relay", "relay.example"},
      {"tcp://10.0.0.5:8765", "10.0.0.5"},
      {"  192.168.1.9  ", "192.168.1.9"},
  };
  for (const auto& c : cases) EXPECT_EQ(parseRelayHost(c.setting), c.host) << '"' << c.setting << '"';
}

TEST(RelayHostTest, CandidatesFollowTheOriginAndTheHost) {
  using V = std::vector<std::string>;
  EXPECT_EQ(relayConnectCandidatesForHost("127.0.0.1", std::nullopt),
            (V{"tcp://127.0.0.1:8765", "ws://127.0.0.1:8767"}));
  EXPECT_EQ(relayConnectCandidatesForHost("192.168.1.9:9000", std::nullopt),
            (V{"tcp://192.168.1.9:8765", "ws://192.168.1.9:8767"}));
  EXPECT_EQ(relayConnectCandidatesForHost("relay.example", std::nullopt), (V{"wss://relay.example:8767"}));
  // A name that merely looks private is a public host: never in the clear.
  EXPECT_EQ(relayConnectCandidatesForHost("10.x.example", std::nullopt), (V{"wss://10.x.example:8767"}));
  EXPECT_EQ(relayConnectCandidatesForHost("127.0.0.1", std::string("https://play.example:4443")),
            (V{"wss://play.example:4443/relay"}));
  EXPECT_EQ(relayConnectCandidatesForHost("127.0.0.1", std::string("http://192.168.0.2")),
            (V{"ws://192.168.0.2/relay"}));
  EXPECT_EQ(relayConnectCandidatesForHost("127.0.0.1", std::string("http://play.example")),
            (V{"wss://play.example/relay"}));
}

TEST(RelayHostTest, FirstFrameIsACopyAndUnauthorizedIsAnErrorSayingSo) {
  const bj::object hello{{"t", "hello"}, {"room", "ABCD"}};
  const bj::object frame = relayFirstFrame(hello, "tok");
  EXPECT_EQ(frame.at("token"), "tok");
  EXPECT_EQ(frame.at("room"), "ABCD");
  EXPECT_FALSE(hello.contains("token"));

  EXPECT_TRUE(isRelayUnauthorizedMessage({{"t", "error"}, {"message", "UnAuthorized token"}}));
  EXPECT_FALSE(isRelayUnauthorizedMessage({{"t", "error"}}));
  EXPECT_FALSE(isRelayUnauthorizedMessage({{"t", "error"}, {"message", 7}}));
  EXPECT_FALSE(isRelayUnauthorizedMessage({{"t", "presence_ok"}, {"message", "unauthorized"}}));
}

class RelayConnectTest : public ::testing::Test {
 protected:
  engine::VirtualExecutor ex;
  FakeRelayServices fake;
};

TEST_F(RelayConnectTest, AFailedTcpCandidateIsClosedAndTheWebSocketOneWins) {
  auto tcp = std::make_shared<FakeRelayTransport>();
  tcp->failConnectWith = "refused";
  fake.queued.push_back(tcp);
  auto f = connectRelayTransport("127.0.0.1", fake);
  ex.runUntilIdle();
  ASSERT_TRUE(f.isReady());
  EXPECT_EQ(f.get().connectedUri, "ws://127.0.0.1:8767");
  EXPECT_EQ(fake.schemes, (std::vector<std::string>{"tcp", "ws"}));
  EXPECT_EQ(tcp->disconnects, 1);
  EXPECT_TRUE(f.get().transport->isConnected());
}

TEST_F(RelayConnectTest, AllCandidatesFailingNamesThemAndTheLastError) {
  for (const char* e : {"refused", "timed out"}) {
    auto t = std::make_shared<FakeRelayTransport>();
    t->failConnectWith = e;
    fake.queued.push_back(t);
  }
  auto f = connectRelayTransport("127.0.0.1:1", fake);
  ex.runUntilIdle();
  ASSERT_TRUE(f.hasError());
  try {
    f.get();
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(),
                 "Could not connect to relay at 127.0.0.1 (tcp://127.0.0.1:8765, ws://127.0.0.1:8767): timed out");
  }
}

TEST_F(RelayConnectTest, TheTokenIsTrimmedAndABlankOneIsNone) {
  fake.token = "  abc \n";
  auto a = resolveRelayAccountToken(fake);
  fake.token = "   ";
  auto b = resolveRelayAccountToken(fake);
  ex.runUntilIdle();
  EXPECT_EQ(a.get(), std::optional<std::string>("abc"));
  EXPECT_EQ(b.get(), std::nullopt);
}

TEST_F(RelayConnectTest, ClientReportsAPeerCloseOnceAfterForgettingTheTransport) {
  RelayClient client(fake);
  std::vector<std::string> got;
  int closes = 0;
  bool connectedWhenClosed = true;
  client.onMessage = [&](const bj::object& m) { got.push_back(std::string(m.at("t").as_string())); };
  client.onClosed = [&] {
    ++closes;
    connectedWhenClosed = client.isConnected();
  };
  auto f = client.connectRelay("127.0.0.1");
  ex.runUntilIdle();
  ASSERT_TRUE(f.isReady());
  FakeRelayTransport& t = fake.last();
  t.deliver({{"t", "welcome"}});
  client.send({{"t", "room_ping"}});
  t.dropByPeer();
  t.dropByPeer();
  EXPECT_EQ(got, std::vector<std::string>{"welcome"});
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(connectedWhenClosed);
  client.send({{"t", "lost"}});  // no transport: dropped, no error
  EXPECT_EQ(t.sent.size(), 1u);

  // Connected again, a disconnect reports nothing.
  auto g = client.connectRelay("127.0.0.1");
  ex.runUntilIdle();
  auto d = client.disconnect();
  ex.runUntilIdle();
  EXPECT_EQ(fake.last().disconnects, 1);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(client.isConnected());
}

}  // namespace relay_client_test
