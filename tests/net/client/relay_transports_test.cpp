// The WebSocket and TCP line transports against the platform's own
// listeners on loopback: framing, what is dropped and what closes, the
// pinned certificate, and closes that never wait on an unresponsive peer.
#include "net/client/relay_transports.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <memory>
#include <string>
#include <vector>

#include "../../platform/net/socket_pump.h"
#include "platform/net/socket_listener.h"

using namespace vorthune;
using sockettest::pumpFor;
using sockettest::pumpUntil;

namespace {

// A loopback peer: every connection it takes, and what each one said.
struct Peer {
  struct Conn {
    std::shared_ptr<engine::ServerConnection> link;
    std::vector<std::string> got;
    bool closed = false;
  };
  std::vector<std::shared_ptr<Conn>> conns;
  std::unique_ptr<engine::SocketListener> listener;

  engine::ConnectionAcceptor acceptor() {
    return [this](std::shared_ptr<engine::ServerConnection> c, const std::string&) {
      auto conn = std::make_shared<Conn>();
      conn->link = c;
      std::weak_ptr<Conn> weak = conn;
      c->onMessage([weak](std::string_view text) {
        if (auto k = weak.lock()) k->got.emplace_back(text);
      });
      c->onClosed([weak] {
        if (auto k = weak.lock()) k->closed = true;
      });
      conns.push_back(conn);
    };
  }
  Conn& last() { return *conns.back(); }
};

// Records the transport's messages and its closes, and whether it already
// read as closed when onClosed ran.
struct Watch {
  std::vector<std::string> messages;
  int closed = 0;
  bool connectedDuringClose = true;
  void attach(RelayTransport& t) {
    t.onMessage([this](const boost::json::object& m) { messages.push_back(boost::json::serialize(m)); });
    t.onClosed([this, &t] {
      ++closed;
      connectedDuringClose = t.isConnected();
      t.send({{"t", "after_close"}});  // dropped, never thrown
    });
  }
};

void connectNow(engine::VirtualExecutor& ex, RelayTransport& t, const std::string& url) {
  auto f = t.connect(url, engine::milliseconds(8000));
  ASSERT_TRUE(pumpUntil(ex, [&] { return f.isReady(); }));
  f.get();
}

struct LogCapture {
  std::vector<std::string> lines;
  LogCapture() {
    setTransportLog([this](const std::string& l) { lines.push_back(l); });
  }
  ~LogCapture() { setTransportLog(nullptr); }
};

std::string tcpUrl(int port) { return "tcp://127.0.0.1:" + std::to_string(port); }
std::string wsUrl(int port) { return "ws://127.0.0.1:" + std::to_string(port) + "/sim?world=world-1"; }

TEST(TcpRelayTransport, DeliversOneObjectALineAndDropsTheRestWithoutClosing) {
  engine::VirtualExecutor ex;
  Peer peer;
  peer.listener = engine::listenTcpLines({}, peer.acceptor());
  TcpRelayTransport t;
  Watch w;
  w.attach(t);
  connectNow(ex, t, tcpUrl(peer.listener->port()));
  EXPECT_TRUE(t.isConnected());
  ASSERT_TRUE(pumpUntil(ex, [&] { return !peer.conns.empty(); }));
  t.send({{"t", "sim_hello"}});
  ASSERT_TRUE(pumpUntil(ex, [&] { return peer.last().got.size() == 1; }));
  EXPECT_EQ(peer.last().got[0], "{\"t\":\"sim_hello\"}");

  // Blank, space-only, array, number, two objects and bad JSON: nothing, and
  // the link stays. The euro sign is cut across two writes.
  auto& link = *peer.last().link;
  link.sendText("   ");
  link.sendText("[1,2]");
  link.sendText("42");
  link.sendText("{\"a\":1}{\"b\":2}");
  link.sendText("{\"a\":");
  link.sendText("{\"t\":\"one\"}");
  ASSERT_TRUE(pumpUntil(ex, [&] { return w.messages.size() == 1; }));
  pumpFor(ex);
  EXPECT_EQ(w.messages, std::vector<std::string>{"{\"t\":\"one\"}"});
  EXPECT_TRUE(t.isConnected());
  EXPECT_EQ(w.closed, 0);

  // A handler that throws loses its line only.
  t.onMessage([](const boost::json::object&) { throw std::runtime_error("handler broke"); });
  link.sendText("{\"t\":\"lost\"}");
  pumpFor(ex);
  w.attach(t);
  link.sendText("{\"t\":\"two\"}");
  ASSERT_TRUE(pumpUntil(ex, [&] { return w.messages.size() == 2; }));
  EXPECT_EQ(w.messages[1], "{\"t\":\"two\"}");
}

// A bare listening socket, for a peer that writes exactly the bytes given.
struct RawPeer {
  int fd = -1, port = 0, conn = -1;
  RawPeer() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  void take() { conn = ::accept(fd, nullptr, nullptr); }
  void write(const std::string& bytes) { ASSERT_EQ(::write(conn, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void end() {
    ::close(conn);
    conn = -1;
  }
  ~RawPeer() {
    if (conn >= 0) ::close(conn);
    ::close(fd);
  }
};

TEST(TcpRelayTransport, ALastUnterminatedLineArrivesBeforeOnClosedWhichSeesItClosed) {
  engine::VirtualExecutor ex;
  RawPeer peer;
  TcpRelayTransport t;
  std::vector<std::string> order;
  bool connectedDuringClose = true;
  t.onMessage([&](const boost::json::object& m) { order.push_back(boost::json::serialize(m)); });
  t.onClosed([&] {
    order.push_back("closed");
    connectedDuringClose = t.isConnected();
    t.send({{"t", "after_close"}});  // dropped
  });
  connectNow(ex, t, tcpUrl(peer.port));
  peer.take();
  // "€" cut between two reads, CR LF, a blank line, then a last object
  // without a line feed.
  peer.write("{\"e\":\"\xE2\x82");
  pumpFor(ex, 10);
  peer.write("\xAC\"}\r\n\r\n{\"t\":\"last\"}");
  pumpFor(ex, 10);
  peer.end();
  ASSERT_TRUE(pumpUntil(ex, [&] { return !order.empty() && order.back() == "closed"; }));
  EXPECT_EQ(order, (std::vector<std::string>{"{\"e\":\"\xE2\x82\xAC\"}", "{\"t\":\"last\"}", "closed"}));
  EXPECT_FALSE(connectedDuringClose);
  EXPECT_FALSE(t.isConnected());
}

TEST(TcpRelayTransport, BadUtf8ClosesAndAReconnectDropsTheOldLinkQuietly) {
  engine::VirtualExecutor ex;
  Peer peer;
  peer.listener = engine::listenTcpLines({}, peer.acceptor());
  TcpRelayTransport t;
  Watch w;
  w.attach(t);
  connectNow(ex, t, tcpUrl(peer.listener->port()));
  connectNow(ex, t, tcpUrl(peer.listener->port()));
  ASSERT_TRUE(pumpUntil(ex, [&] { return peer.conns.size() == 2 && peer.conns[0]->closed; }));
  EXPECT_EQ(w.closed, 0);  // the owner's own close calls no onClosed

  peer.last().link->sendText("{\"bad\":\"\xC3\x28\"}");
  ASSERT_TRUE(pumpUntil(ex, [&] { return w.closed == 1; }));
  EXPECT_FALSE(w.connectedDuringClose);
  EXPECT_TRUE(w.messages.empty());

  // Never connected, or closed already: disconnect completes at once.
  TcpRelayTransport idle;
  EXPECT_TRUE(idle.disconnect().isReady());
  auto f = t.disconnect();
  ex.runReady();
  EXPECT_TRUE(f.isReady());
}

TEST(TcpRelayTransport, ARefusedOrMalformedAddressFailsTheConnect) {
  engine::VirtualExecutor ex;
  int port = 0;
  {
    Peer gone;
    gone.listener = engine::listenTcpLines({}, gone.acceptor());
    port = gone.listener->port();
  }
  for (const std::string& url : {tcpUrl(port), std::string("tcp://127.0.0.1"), std::string("not a url")}) {
    SCOPED_TRACE(url);
    TcpRelayTransport t;
    auto f = t.connect(url, engine::milliseconds(2000));
    ASSERT_TRUE(pumpUntil(ex, [&] { return f.isReady(); }));
    EXPECT_THROW(f.get(), engine::SocketError);
    EXPECT_FALSE(t.isConnected());
  }
}

TEST(WsRelayTransport, TextAndBinaryFramesBecomeMessagesAndBadOnesAreLogged) {
  engine::VirtualExecutor ex;
  LogCapture log;
  Peer peer;
  peer.listener = engine::listenWebSocket({}, peer.acceptor());
  WsRelayTransport t;
  Watch w;
  w.attach(t);
  connectNow(ex, t, wsUrl(peer.listener->port()));
  t.send({{"t", "sim_hello"}});
  ASSERT_TRUE(pumpUntil(ex, [&] { return !peer.conns.empty() && peer.last().got.size() == 1; }));
  EXPECT_EQ(peer.last().got[0], "{\"t\":\"sim_hello\"}");
  peer.last().link->sendText("{\"t\":\"sim_welcome\"}");
  peer.last().link->sendText("[1]");
  ASSERT_TRUE(pumpUntil(ex, [&] { return w.messages.size() == 1 && log.lines.size() == 1; }));
  EXPECT_EQ(w.messages[0], "{\"t\":\"sim_welcome\"}");
  EXPECT_EQ(log.lines[0], "WsRelayTransport failed to handle message: not a JSON object");
  EXPECT_TRUE(t.isConnected());

  // The frame step itself: binary frames are read with replacement.
  struct Case {
    std::string data;
    bool binary;
    std::optional<std::string> message;
  };
  const std::vector<Case> cases = {
      {"{\"t\":\"a\"}", true, "{\"t\":\"a\"}"},
      {"{\"t\":\"\xC3\"}", true, "{\"t\":\"\xEF\xBF\xBD\"}"},
      {"{\"t\":\"a\"}\xFF", true, std::nullopt},
      {"{\"a\":1}{\"b\":2}", false, std::nullopt},
      {"", false, std::nullopt},
      // Out of range reads as absent, so nothing passed on writes "Infinity".
      {"{\"t\":\"a\",\"hp\":1e400,\"xs\":[1,-1e400]}", false, "{\"t\":\"a\",\"xs\":[1,null]}"},
  };
  for (const Case& c : cases) {
    auto m = relayFrameMessage(c.data, c.binary);
    EXPECT_EQ(m ? std::optional<std::string>(boost::json::serialize(*m)) : std::nullopt, c.message) << c.data;
  }
  auto line = relayLineMessage("{\"t\":\"a\",\"hp\":1e400}");
  ASSERT_TRUE(line);
  EXPECT_EQ(boost::json::serialize(*line), "{\"t\":\"a\"}");

  // The peer closes: closed before onClosed, once, with a log line.
  peer.last().link->close();
  ASSERT_TRUE(pumpUntil(ex, [&] { return w.closed == 1; }));
  EXPECT_FALSE(w.connectedDuringClose);
  EXPECT_EQ(log.lines.back().rfind("WsRelayTransport closed uri=ws://127.0.0.1:", 0), 0u);
}

TEST(WsRelayTransport, DisconnectFromAnUnresponsivePeerEndsAfterAboutTwoSeconds) {
  engine::VirtualExecutor ex;
  Peer peer;
  peer.listener = engine::listenWebSocket({}, peer.acceptor());
  WsRelayTransport t;
  Watch w;
  w.attach(t);
  connectNow(ex, t, wsUrl(peer.listener->port()));
  peer.listener->stall(true);
  const engine::Duration start = ex.now();
  auto f = t.disconnect();
  EXPECT_FALSE(t.isConnected());
  ASSERT_TRUE(pumpUntil(ex, [&] { return f.isReady(); }));
  const auto waited = ex.now() - start;
  EXPECT_GE(waited, engine::milliseconds(1990));
  EXPECT_LE(waited, engine::milliseconds(2100));
  EXPECT_EQ(w.closed, 0);
  peer.listener->stall(false);
}

TEST(WsRelayTransport, AConnectThatGetsNoUpgradeTimesOutCarryingItsTimeOut) {
  engine::VirtualExecutor ex;
  Peer peer;
  peer.listener = engine::listenWebSocket({}, peer.acceptor());
  peer.listener->stall(true);
  WsRelayTransport t;
  auto f = t.connect(wsUrl(peer.listener->port()), engine::milliseconds(300));
  ASSERT_TRUE(pumpUntil(ex, [&] { return f.isReady(); }));
  try {
    f.get();
    ADD_FAILURE() << "connected to a stalled peer";
  } catch (const TransportTimeout& e) {
    EXPECT_STREQ(e.what(), "WebSocket connect timed out");
    EXPECT_EQ(e.timeout, engine::milliseconds(300));
  }
  EXPECT_FALSE(t.isConnected());
}

TEST(WsRelayTransport, APinnedRouteTakesOnlyTheCertificateOfItsDigestInEitherCase) {
  engine::VirtualExecutor ex;
  Peer peer;
  peer.listener = engine::listenTlsWebSocket({}, std::nullopt, peer.acceptor());
  std::string upper = peer.listener->certificateSha256();
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  const std::string url = "wss://127.0.0.1:" + std::to_string(peer.listener->port()) + "/sim?world=world-1";

  struct Case {
    std::string pin;
    bool connects;
  };
  for (const Case& c : {Case{upper, true}, Case{std::string(64, '0'), false}}) {
    SCOPED_TRACE(c.pin);
    WsRelayTransport t([pin = c.pin](const std::string& u) { return connectPinnedWebSocketChannel(u, pin); });
    auto f = t.connect(url, engine::milliseconds(3000));
    ASSERT_TRUE(pumpUntil(ex, [&] { return f.isReady(); }));
    EXPECT_EQ(!f.hasError(), c.connects);
    EXPECT_EQ(t.isConnected(), c.connects);
    if (c.connects) {
      Watch w;
      w.attach(t);
      t.send({{"t", "ping"}});
      ASSERT_TRUE(pumpUntil(ex, [&] { return !peer.conns.empty() && !peer.last().got.empty(); }));
      peer.last().link->sendText("{\"t\":\"pong\"}");
      ASSERT_TRUE(pumpUntil(ex, [&] { return w.messages.size() == 1; }));
    }
  }
  // The ordinary factory does not know a self-signed certificate.
  WsRelayTransport plain;
  auto f = plain.connect(url, engine::milliseconds(3000));
  ASSERT_TRUE(pumpUntil(ex, [&] { return f.isReady(); }));
  EXPECT_TRUE(f.hasError());
}

TEST(RelaySockets, PortsDigestsAndClosesThatFailOrNeverFinish) {
  struct PortCase {
    const char* url;
    int port;
  };
  for (const PortCase& c : {PortCase{"wss://h.example/relay", 443}, PortCase{"https://h.example", 443},
                            PortCase{"ws://h.example/sim", 80}, PortCase{"tcp://h.example", 80},
                            PortCase{"ws://h.example:8771", 8771}, PortCase{"wss://h.example:4443/relay", 4443}}) {
    EXPECT_EQ(connectionPortFor(*WebAddress::parse(c.url)), c.port) << c.url;
  }
  EXPECT_EQ(certificateSha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  engine::VirtualExecutor ex;
  EXPECT_TRUE(closeRelaySocket([]() -> engine::Future<void> { throw std::runtime_error("no"); }).isReady());
  EXPECT_TRUE(closeRelaySocket([] { return engine::Future<void>(); }).isReady());
  auto failing = closeRelaySocket(
      [] { return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error("close failed"))); });
  ex.runReady();
  EXPECT_TRUE(failing.isReady());
  EXPECT_FALSE(failing.hasError());
  engine::Completer<void> never;
  auto hanging = closeRelaySocket([&] { return never.future(); });
  ex.advanceMs(1999);
  EXPECT_FALSE(hanging.isReady());
  ex.advanceMs(1);
  EXPECT_TRUE(hanging.isReady());
  never.complete();
}

}  // namespace
