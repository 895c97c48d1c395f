// The server listeners over loopback, with the platform's own client sockets
// on the other end: TCP lines, WebSocket with its request target, TLS with a
// fresh or given certificate, and the limits that close a connection.
#include "platform/net/socket_listener.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/stream_socket.h"
#include "platform/net/websocket_channel.h"
#include "socket_pump.h"

namespace {

using sockettest::pumpFor;
using sockettest::pumpUntil;

// What one server connection saw.
struct Seen {
  std::vector<std::string> messages;
  std::vector<std::string> targets;
  int closed = 0;
  std::shared_ptr<engine::ServerConnection> connection;
};

engine::ConnectionAcceptor recording(Seen& seen, bool echo = false) {
  return [&seen, echo](std::shared_ptr<engine::ServerConnection> c, const std::string& target) {
    seen.targets.push_back(target);
    seen.connection = c;
    engine::ServerConnection* raw = c.get();
    c->onMessage([&seen, raw, echo](std::string_view text) {
      seen.messages.emplace_back(text);
      if (echo) raw->sendText(std::string("echo ") + std::string(text));
    });
    c->onClosed([&seen] { ++seen.closed; });
  };
}

std::shared_ptr<engine::StreamSocket> connected(engine::VirtualExecutor& ex, engine::ConnectionTask task) {
  EXPECT_TRUE(pumpUntil(ex, [&] { return task.socket.isReady(); }));
  return task.socket.get();
}

// A client socket's bytes and end.
struct Reader {
  std::string bytes;
  int ended = 0;
  std::optional<std::string> error;
  void attach(engine::StreamSocket& s) {
    s.read([this](std::string_view b) { bytes.append(b); },
           [this](std::optional<std::string> e) {
             ++ended;
             error = std::move(e);
           });
  }
};

TEST(SocketListener, TcpLinesSplitTrimAndEchoOneLineAMessage) {
  engine::VirtualExecutor ex;
  Seen seen;
  auto listener = engine::listenTcpLines({}, recording(seen, true));
  ASSERT_GT(listener->port(), 0);
  EXPECT_EQ(listener->certificateSha256(), "");
  auto client = connected(ex, engine::connectTcp("127.0.0.1", listener->port(), engine::milliseconds(2000)));
  Reader reader;
  reader.attach(*client);
  client->write("{\"a\":1}\r\n  \n{\"b\"");
  client->write(":2}\r  {\"c\":3}  \n\xE2\x82");
  client->write("\xAC\n");
  ASSERT_TRUE(pumpUntil(ex, [&] { return seen.messages.size() == 4; }));
  EXPECT_EQ(seen.targets, std::vector<std::string>{""});
  EXPECT_EQ(seen.messages, (std::vector<std::string>{"{\"a\":1}", "{\"b\":2}", "{\"c\":3}", "\xE2\x82\xAC"}));
  ASSERT_TRUE(pumpUntil(ex, [&] { return reader.bytes.size() >= 48; }));
  EXPECT_EQ(reader.bytes, "echo {\"a\":1}\necho {\"b\":2}\necho {\"c\":3}\necho \xE2\x82\xAC\n");
  EXPECT_NE(seen.connection->remoteAddress().find("127.0.0.1:"), std::string::npos);

  // The peer's last line without a line feed still arrives, before onClosed.
  client->write("last");
  (void)client->close();
  ASSERT_TRUE(pumpUntil(ex, [&] { return seen.closed == 1; }));
  EXPECT_EQ(seen.messages.back(), "last");
  EXPECT_FALSE(seen.connection->isOpen());
}

TEST(SocketListener, AServerCloseSendsWhatIsQueuedFirstAndCallsNoHandler) {
  engine::VirtualExecutor ex;
  Seen seen;
  auto listener = engine::listenTcpLines({}, recording(seen));
  auto client = connected(ex, engine::connectTcp("127.0.0.1", listener->port(), engine::milliseconds(2000)));
  Reader reader;
  reader.attach(*client);
  ASSERT_TRUE(pumpUntil(ex, [&] { return seen.connection != nullptr; }));
  seen.connection->sendText("{\"t\":\"error\"}");
  seen.connection->close();
  seen.connection->sendText("dropped");
  ASSERT_TRUE(pumpUntil(ex, [&] { return reader.ended == 1; }));
  EXPECT_EQ(reader.bytes, "{\"t\":\"error\"}\n");
  EXPECT_EQ(reader.error, std::nullopt);
  EXPECT_EQ(seen.closed, 0);
}

TEST(SocketListener, BadUtf8OrAnOverlongLineClosesOnlyThatConnection) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"bad utf-8", "{\"ok\":1}\n\xC3\x28\n{\"late\":1}\n"},
      {"a line over 8 MiB", "{\"ok\":1}\n" + std::string((size_t(8) << 20) + 1, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::VirtualExecutor ex;
    Seen seen, other;
    int connections = 0;
    auto listener = engine::listenTcpLines({}, [&](std::shared_ptr<engine::ServerConnection> conn, const std::string& t) {
      recording(connections++ == 0 ? seen : other)(std::move(conn), t);
    });
    auto bad = connected(ex, engine::connectTcp("127.0.0.1", listener->port(), engine::milliseconds(2000)));
    auto good = connected(ex, engine::connectTcp("127.0.0.1", listener->port(), engine::milliseconds(2000)));
    Reader badEnd;
    badEnd.attach(*bad);
    ASSERT_TRUE(pumpUntil(ex, [&] { return connections == 2; }));
    bad->write(c.bytes);
    ASSERT_TRUE(pumpUntil(ex, [&] { return seen.closed == 1 && badEnd.ended == 1; }));
    EXPECT_EQ(seen.messages, std::vector<std::string>{"{\"ok\":1}"});
    good->write("{\"still\":1}\n");
    ASSERT_TRUE(pumpUntil(ex, [&] { return other.messages.size() == 1; }));
    EXPECT_EQ(other.closed, 0);
  }
}

TEST(SocketListener, WebSocketHandsTheTargetAndCarriesTextAndBinaryFrames) {
  engine::VirtualExecutor ex;
  Seen seen;
  auto listener = engine::listenWebSocket({}, recording(seen, true));
  auto channel = engine::openWebSocketChannel(engine::connectTcp("127.0.0.1", listener->port(), engine::milliseconds(2000)),
                                              "127.0.0.1", "/sim?world=world-1");
  ASSERT_TRUE(pumpUntil(ex, [&] { return channel->ready().isReady(); }));
  channel->ready().get();
  std::vector<std::pair<std::string, bool>> frames;
  int ended = 0;
  channel->listen([&](std::string d, bool binary) { frames.emplace_back(std::move(d), binary); }, [&](auto) { ++ended; });
  channel->sendText("{\"t\":\"hello\"}");
  ASSERT_TRUE(pumpUntil(ex, [&] { return frames.size() == 1; }));
  EXPECT_EQ(seen.targets, std::vector<std::string>{"/sim?world=world-1"});
  EXPECT_EQ(seen.messages, std::vector<std::string>{"{\"t\":\"hello\"}"});
  EXPECT_EQ(frames[0], (std::pair<std::string, bool>{"echo {\"t\":\"hello\"}", false}));

  // The client closes: the server sees the end.
  auto closing = channel->close();
  ASSERT_TRUE(pumpUntil(ex, [&] { return closing.isReady() && seen.closed == 1; }));
  EXPECT_EQ(ended, 0);  // a cancelled subscription hears no end
}

TEST(SocketListener, WebSocketBinaryFramesReadWithReplacementAndOversizeFramesClose) {
  engine::VirtualExecutor ex;
  Seen seen;
  auto listener = engine::listenWebSocket({}, recording(seen));
  // A raw client that can send binary frames: the listener's own pipe is not
  // reachable from here, so this drives the upgrade by hand.
  auto socket = connected(ex, engine::connectTcp("127.0.0.1", listener->port(), engine::milliseconds(2000)));
  Reader reader;
  reader.attach(*socket);
  socket->write(
      "GET /relay HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
  ASSERT_TRUE(pumpUntil(ex, [&] { return reader.bytes.find("\r\n\r\n") != std::string::npos; }));
  EXPECT_EQ(reader.bytes.rfind("HTTP/1.1 101", 0), 0u);
  // A masked binary frame "{"x":"<C3>"}" (a lone lead byte).
  const std::string payload = "{\"x\":\"\xC3\"}";
  std::string frame = {char(0x82), char(0x80 | payload.size()), 0, 0, 0, 0};
  frame += payload;  // mask of zeros leaves the payload as it is
  socket->write(frame);
  ASSERT_TRUE(pumpUntil(ex, [&] { return seen.messages.size() == 1; }));
  EXPECT_EQ(seen.messages[0], "{\"x\":\"\xEF\xBF\xBD\"}");
  EXPECT_EQ(seen.targets, std::vector<std::string>{"/relay"});

  // A frame that announces more than 8 MiB ends the connection.
  std::string big = {char(0x81), char(0x80 | 127), 0, 0, 0, 0, 0, char(0x80), 0, 1, 0, 0, 0, 0};
  socket->write(big);
  ASSERT_TRUE(pumpUntil(ex, [&] { return seen.closed == 1; }));
}

std::string writeTemp(const std::string& name, const std::string& text) {
  const auto path = std::filesystem::temp_directory_path() /
                    (name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".pem");
  std::ofstream(path) << text;
  return path.string();
}

TEST(SocketListener, TlsWebSocketPresentsItsCertificateToPinnedAndTrustingClients) {
  engine::VirtualExecutor ex;
  Seen seen;
  const auto identity = engine::TlsIdentity::selfSigned("127.0.0.1");
  auto listener = engine::listenTlsWebSocket({}, identity, recording(seen, true));
  const std::string pin = listener->certificateSha256();
  ASSERT_EQ(pin.size(), 64u);
  EXPECT_EQ(pin, identity.certificateSha256());
  std::string upper = pin;
  for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));

  auto open = [&](engine::TlsOptions tls) {
    auto channel = engine::openWebSocketChannel(
        engine::connectTls("127.0.0.1", listener->port(), tls, engine::milliseconds(3000)), "127.0.0.1", "/sim");
    EXPECT_TRUE(pumpUntil(ex, [&] { return channel->ready().isReady(); }));
    return channel;
  };
  // The pin in upper case still matches.
  auto pinned = open({upper, ""});
  EXPECT_FALSE(pinned->ready().hasError());
  std::vector<std::string> frames;
  pinned->listen([&](std::string d, bool) { frames.push_back(d); }, [](auto) {});
  pinned->sendText("{}");
  ASSERT_TRUE(pumpUntil(ex, [&] { return frames.size() == 1; }));
  EXPECT_EQ(frames[0], "echo {}");

  // Trusted as a CA, the certificate passes ordinary checks for its address;
  // pinned to another digest it is refused all the same.
  const std::string ca = writeTemp("vorthune-listener-ca", identity.certificatePem);
  EXPECT_FALSE(open({"", ca})->ready().hasError());
  EXPECT_TRUE(open({std::string(64, 'a'), ca})->ready().hasError());
  // Without the CA and without a pin, the system's roots do not know it.
  EXPECT_TRUE(open({"", ""})->ready().hasError());
  std::filesystem::remove(ca);

  // A fresh identity without one given: a digest of its own.
  auto fresh = engine::listenTlsWebSocket({}, std::nullopt, recording(seen));
  EXPECT_EQ(fresh->certificateSha256().size(), 64u);
  EXPECT_NE(fresh->certificateSha256(), pin);
}

TEST(SocketListener, ClosingTheListenerEndsItsConnectionsAndABusyPortIsAClearError) {
  engine::VirtualExecutor ex;
  Seen seen;
  auto listener = engine::listenTcpLines({}, recording(seen));
  auto client = connected(ex, engine::connectTcp("127.0.0.1", listener->port(), engine::milliseconds(2000)));
  Reader reader;
  reader.attach(*client);
  ASSERT_TRUE(pumpUntil(ex, [&] { return seen.connection != nullptr; }));
  try {
    (void)engine::listenTcpLines({"127.0.0.1", listener->port()}, recording(seen));
    ADD_FAILURE() << "a bound port was bound again";
  } catch (const engine::SocketError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot listen on 127.0.0.1:"), std::string::npos);
  }
  EXPECT_THROW((void)engine::listenWebSocket({"not an address", 0}, recording(seen)), engine::SocketError);

  listener->close();
  ASSERT_TRUE(pumpUntil(ex, [&] { return reader.ended == 1; }));
  EXPECT_EQ(seen.closed, 0);
  auto refused = engine::connectTcp("127.0.0.1", listener->port(), engine::milliseconds(2000));
  ASSERT_TRUE(pumpUntil(ex, [&] { return refused.socket.isReady(); }));
  EXPECT_TRUE(refused.socket.hasError());
}

}  // namespace

namespace teardown {

// How an accepted client channel goes away. Each must end without touching a
// socket whose stream or loop is already gone, plain and over TLS alike.
enum class Ending { clientCloses, clientDropped, serverCloses, listenerDropped };

struct EndingCase {
  const char* name;
  Ending ending;
  bool tls;
};

class AcceptedChannelTeardown : public ::testing::TestWithParam<EndingCase> {};

TEST_P(AcceptedChannelTeardown, EndsCleanly) {
  const auto& c = GetParam();
  engine::VirtualExecutor ex;
  Seen seen;
  std::unique_ptr<engine::SocketListener> listener =
      c.tls ? engine::listenTlsWebSocket({}, std::nullopt, recording(seen, true))
            : engine::listenWebSocket({}, recording(seen, true));
  engine::TlsOptions pinned;
  pinned.pinnedSha256 = listener->certificateSha256();
  auto task = c.tls ? engine::connectTls("127.0.0.1", listener->port(), pinned, engine::milliseconds(3000))
                    : engine::connectTcp("127.0.0.1", listener->port(), engine::milliseconds(3000));
  auto channel = engine::openWebSocketChannel(std::move(task), "127.0.0.1", "/sim?world=world-2");
  ASSERT_TRUE(pumpUntil(ex, [&] { return channel->ready().isReady(); }));
  ASSERT_FALSE(channel->ready().hasError());
  std::vector<std::string> frames;
  int ended = 0;
  channel->listen([&](std::string d, bool) { frames.push_back(std::move(d)); }, [&](auto) { ++ended; });
  channel->sendText("{}");
  ASSERT_TRUE(pumpUntil(ex, [&] { return frames.size() == 1; }));

  switch (c.ending) {
    case Ending::clientCloses: {
      auto closing = channel->close();
      ASSERT_TRUE(pumpUntil(ex, [&] { return closing.isReady() && seen.closed == 1; }));
      channel.reset();
      break;
    }
    case Ending::clientDropped:
      channel.reset();
      ASSERT_TRUE(pumpUntil(ex, [&] { return seen.closed == 1; }));
      break;
    case Ending::serverCloses:
      seen.connection->close();
      ASSERT_TRUE(pumpUntil(ex, [&] { return ended == 1; }));
      EXPECT_THROW(channel->sendText("{}"), engine::SocketError);
      break;
    case Ending::listenerDropped:
      seen.connection.reset();
      listener.reset();
      ASSERT_TRUE(pumpUntil(ex, [&] { return ended == 1; }));
      break;
  }
  pumpFor(ex);
  // Whatever is left goes after its peer is gone.
  if (channel) (void)channel->close();
  channel.reset();
  seen.connection.reset();
  listener.reset();
  pumpFor(ex);
}

INSTANTIATE_TEST_SUITE_P(SocketListener, AcceptedChannelTeardown,
                         ::testing::Values(EndingCase{"ClientClosesPlain", Ending::clientCloses, false},
                                           EndingCase{"ClientClosesTls", Ending::clientCloses, true},
                                           EndingCase{"ClientDroppedPlain", Ending::clientDropped, false},
                                           EndingCase{"ClientDroppedTls", Ending::clientDropped, true},
                                           EndingCase{"ServerClosesPlain", Ending::serverCloses, false},
                                           EndingCase{"ServerClosesTls", Ending::serverCloses, true},
                                           EndingCase{"ListenerDroppedPlain", Ending::listenerDropped, false},
                                           EndingCase{"ListenerDroppedTls", Ending::listenerDropped, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace teardown
