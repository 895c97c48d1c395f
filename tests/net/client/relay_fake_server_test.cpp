// The relay fake behind its real listeners, over loopback: the program's TCP
// line and WebSocket transports share a room, tokens are the account fake's
// own, and the delay flag holds answers back on the executor's clock.
#include "../tools/fakes/relay_fake_server.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <memory>
#include <string>
#include <vector>

#include "../../platform/net/socket_pump.h"
#include "../tools/fakes/account_service_fake.h"
#include "net/client/relay_client.h"
#include "platform/net/line_splitter.h"
#include "platform/net/stream_socket.h"

namespace {

namespace bj = boost::json;
using sockettest::pumpFor;
using sockettest::pumpUntil;

// What one client read, as objects, and whether its link ended.
struct Inbox {
  std::vector<bj::object> got;
  bool ended = false;
  void add(std::string_view text) {
    boost::system::error_code ec;
    bj::value v = bj::parse(text, ec);
    if (!ec && v.is_object()) got.push_back(v.as_object());
  }
  const bj::object* last(const std::string& t) const {
    for (auto it = got.rbegin(); it != got.rend(); ++it)
      if (const bj::value* v = it->if_contains("t"); v && v->is_string() && v->as_string() == t) return &*it;
    return nullptr;
  }
};

std::string str(const bj::object& o, const char* key) {
  const bj::value* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : "<absent>";
}

struct LineClient {
  std::shared_ptr<engine::StreamSocket> socket;
  engine::LineSplitter splitter;
  Inbox inbox;
  void send(const bj::object& o) { socket->write(bj::serialize(o) + "\n"); }
};

// One of the program's own transports, made by the process-wide factory.
struct TransportClient {
  std::shared_ptr<vorthune::RelayTransport> transport;
  Inbox inbox;
  void send(const bj::object& o) { transport->send(o); }
};

class RelayFakeServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Executor::setCurrent(&ex);
    fakes::LoopbackServerOptions plain;
    plain.tls = false;
    accounts = std::make_unique<fakes::AccountServiceFake>(plain);
    ada = accounts->issueToken(accounts->addAccount("ada", "pw-ada-12345"));
    bo = accounts->issueToken(accounts->addAccount("bo", "pw-bo-123456"));
  }
  void TearDown() override {
    relay.reset();
    engine::Executor::setCurrent(nullptr);
  }
  void start(fakes::RelayFakeOptions options = {}) {
    options.tcpPort = 0;
    options.wsPort = 0;
    relay = std::make_unique<fakes::RelayFakeServer>(
        options, [this](const std::string& token) { return accounts->accountForToken(token).has_value(); });
  }
  std::unique_ptr<LineClient> lineClient() {
    auto task = engine::connectTcp("127.0.0.1", relay->tcpPort(), engine::milliseconds(2000));
    EXPECT_TRUE(pumpUntil(ex, [&] { return task.socket.isReady(); }));
    auto c = std::make_unique<LineClient>();
    c->socket = task.socket.get();
    LineClient* raw = c.get();
    c->socket->read([raw](std::string_view bytes) { raw->splitter.feed(bytes, [raw](std::string_view l) { raw->inbox.add(l); }); },
                    [raw](std::optional<std::string>) { raw->inbox.ended = true; });
    return c;
  }
  // "tcp" or "ws", connected to the relay's listener of that kind.
  std::unique_ptr<TransportClient> transportClient(const std::string& scheme) {
    auto c = std::make_unique<TransportClient>();
    c->transport = vorthune::relayServices().transportFor(scheme);
    EXPECT_TRUE(c->transport);
    if (!c->transport) return c;
    TransportClient* raw = c.get();
    c->transport->onMessage([raw](const bj::object& m) { raw->inbox.got.push_back(m); });
    c->transport->onClosed([raw] { raw->inbox.ended = true; });
    const std::string url = scheme == "tcp" ? "tcp://127.0.0.1:" + std::to_string(relay->tcpPort())
                                            : "ws://127.0.0.1:" + std::to_string(relay->wsPort()) + "/relay";
    auto connected = c->transport->connect(url, engine::milliseconds(2000));
    EXPECT_TRUE(pumpUntil(ex, [&] { return connected.isReady(); }));
    connected.get();
    return c;
  }
  static bj::object hello(const std::string& token, const std::string& role, const std::string& name) {
    return vorthune::relayFirstFrame(bj::object{{"t", "hello"}, {"room", "ABCD"}, {"role", role}, {"name", name}},
                                     token);
  }

  engine::VirtualExecutor ex;
  std::unique_ptr<fakes::AccountServiceFake> accounts;
  std::unique_ptr<fakes::RelayFakeServer> relay;
  std::string ada, bo;
};

// The program's TCP line and WebSocket transports, from its own factory.
TEST_F(RelayFakeServerTest, RoomOverTcpAndWebSocketForwardsFramesWithTheRelaysSender) {
  start();
  ASSERT_GT(relay->tcpPort(), 0);
  ASSERT_GT(relay->wsPort(), 0);
  EXPECT_FALSE(vorthune::relayServices().transportFor("http"));
  auto host = transportClient("tcp");
  host->send(hello(ada, "host", "Ada"));
  ASSERT_TRUE(pumpUntil(ex, [&] { return host->inbox.last("welcome"); }));
  const bj::object welcomeHost = *host->inbox.last("welcome");
  EXPECT_EQ(str(welcomeHost, "room"), "ABCD");
  EXPECT_TRUE(welcomeHost.at("peers").as_array().empty());

  auto guest = transportClient("ws");
  guest->send(hello(bo, "guest", "Bo"));
  ASSERT_TRUE(pumpUntil(ex, [&] { return guest->inbox.last("welcome") && host->inbox.last("peer_joined"); }));
  const bj::object& welcomeGuest = *guest->inbox.last("welcome");
  ASSERT_EQ(welcomeGuest.at("peers").as_array().size(), 1u);
  const std::string hostId = str(welcomeHost, "peerId"), guestId = str(welcomeGuest, "peerId");
  EXPECT_NE(hostId, guestId);
  EXPECT_EQ(str(welcomeGuest.at("peers").as_array()[0].as_object(), "peerId"), hostId);
  EXPECT_EQ(str(host->inbox.last("peer_joined")->at("peer").as_object(), "peerId"), guestId);

  // A claimed sender is overwritten with the one the relay knows.
  guest->send(bj::object{{"t", "coop_frames"}, {"from", "someone-else"}, {"frames", bj::array{"x"}}});
  host->send(bj::object{{"t", "coop_frames"}, {"frames", bj::array{"y"}}});
  ASSERT_TRUE(pumpUntil(ex, [&] { return host->inbox.last("coop_frames") && guest->inbox.last("coop_frames"); }));
  EXPECT_EQ(str(*host->inbox.last("coop_frames"), "from"), guestId);
  EXPECT_EQ(bj::serialize(host->inbox.last("coop_frames")->at("frames")), "[\"x\"]");
  EXPECT_EQ(str(*guest->inbox.last("coop_frames"), "from"), hostId);

  // The host's connection goes away: the guest hears that the host left.
  auto gone = host->transport->disconnect();
  ASSERT_TRUE(pumpUntil(ex, [&] { return guest->inbox.last("host_left"); }));
  EXPECT_EQ(relay->core().roomCount(), 1u);
}

TEST_F(RelayFakeServerTest, FirstFrameWithoutATokenTheAccountServiceHoldsIsRefusedAndClosed) {
  start();
  const std::string revoked = accounts->issueToken(accounts->addAccount("cy", "pw-cy-123456"));
  struct Case {
    const char* name;
    std::string line;
  };
  const Case cases[] = {
      {"no token", bj::serialize(bj::object{{"t", "hello"}, {"room", "ABCD"}, {"role", "host"}})},
      {"made-up token", bj::serialize(hello("not-issued", "host", "X"))},
      {"presence, made-up token", bj::serialize(bj::object{{"t", "presence"}, {"token", "x"}, {"friendCode", "ABCDEF"}})},
      {"not JSON", "{not json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = lineClient();
    client->socket->write(c.line + "\n");
    ASSERT_TRUE(pumpUntil(ex, [&] { return client->inbox.ended; }));
    ASSERT_TRUE(client->inbox.last("error"));
    EXPECT_EQ(str(*client->inbox.last("error"), "message"), "unauthorized");
    EXPECT_FALSE(client->inbox.last("welcome"));
  }
  // A token the service revoked no longer opens the relay; one it holds does.
  accounts->revokeAllTokens();
  auto late = transportClient("ws");
  late->send(hello(revoked, "host", "Cy"));
  ASSERT_TRUE(pumpUntil(ex, [&] { return late->inbox.ended; }));
  ASSERT_TRUE(late->inbox.last("error"));
  EXPECT_EQ(str(*late->inbox.last("error"), "message"), "unauthorized");
  const std::string fresh = accounts->issueToken(accounts->addAccount("dee", "pw-dee-12345"));
  auto admitted = lineClient();
  admitted->send(hello(fresh, "host", "Bo"));
  ASSERT_TRUE(pumpUntil(ex, [&] { return admitted->inbox.last("welcome"); }));
}

TEST_F(RelayFakeServerTest, DelayHoldsEveryAnswerOnTheExecutorsClock) {
  fakes::RelayFakeOptions options;
  options.delayMs = 300;
  start(options);
  auto host = lineClient();
  const engine::Duration sent = ex.now();
  host->send(hello(ada, "host", "Ada"));
  pumpFor(ex, 200);
  EXPECT_TRUE(host->inbox.got.empty());
  ASSERT_TRUE(pumpUntil(ex, [&] { return host->inbox.last("welcome"); }));
  EXPECT_GE(ex.now() - sent, engine::milliseconds(300));
}

}  // namespace
