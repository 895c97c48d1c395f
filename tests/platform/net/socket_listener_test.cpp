// The server listeners over loopback, with the platform's own client sockets
// on the other end: TCP lines, WebSocket with its request target, TLS with a
// fresh or given certificate, and the limits that close a connection.
#include "platform/net/socket_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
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
  // Gains one entry for each accepted connection; a TCP line connection has no request target and
  // adds an empty text.
  std::vector<std::string> targets;
  // Counts calls of the closed handler, so a repeated call would show as 2. It stays 0 where the
  // server itself closes the connection or the listener.
  int closed = 0;
  // Shares ownership of the connection accepted last; the teardown tests reset it to let go of
  // that share.
  std::shared_ptr<engine::ServerConnection> connection;
};

// Builds an acceptor that writes what a connection does into `seen`, and with `echo` answers each
// message. The handlers hold `seen` by reference, so it must outlive the listener and its
// connections; the tests declare it before the listener for that reason.
engine::ConnectionAcceptor recording(Seen& seen, bool echo = false) {
  return [&seen, echo](std::shared_ptr<engine::ServerConnection> c, const std::string& target) {
    seen.targets.push_back(target);
    seen.connection = c;
    // The message handler is registered on the connection itself. A shared_ptr captured in it
    // would make the connection an owner of itself, so the handler gets a plain pointer.
    engine::ServerConnection* raw = c.get();
    c->onMessage([&seen, raw, echo](std::string_view text) {
      seen.messages.emplace_back(text);
      if (echo) raw->sendText(std::string("echo ") + std::string(text));
    });
    c->onClosed([&seen] { ++seen.closed; });
  };
}

// Pumps until the connect has settled. Ready does not mean successful: a refused connect becomes
// ready too, with an error in place of a socket.
std::shared_ptr<engine::StreamSocket> connected(engine::VirtualExecutor& ex, engine::ConnectionTask task) {
  EXPECT_TRUE(pumpUntil(ex, [&] { return task.socket.isReady(); }));
  return task.socket.get();
}

// A client socket's bytes and end.
struct Reader {
  std::string bytes;
  // A count, not a flag, so that an end reported twice would show.
  int ended = 0;
  // Stays nullopt when the stream ends in an orderly way.
  std::optional<std::string> error;
  // The handlers hold `this`, so the Reader must neither move nor go away while the socket can
  // still call them.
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
  // Default options leave the choice of port open, so the tests read it back from the listener
  // before connecting.
  ASSERT_GT(listener->port(), 0);
  // A plain listener has no certificate, and its digest is an empty text.
  EXPECT_EQ(listener->certificateSha256(), "");
  auto client = connected(ex, engine::connectTcp("127.0.0.1", listener->port(), engine::milliseconds(2000)));
  Reader reader;
  reader.attach(*client);
  // The three writes cut the stream inside a JSON text and inside the three bytes of a euro sign,
  // with a line of spaces in between. Four messages must come out, since neither the cuts nor the
  // blank line count.
  client->write("{\"a\":1}\r\n  \n{\"b\"");
  client->write(":2}\r  {\"c\":3}  \n\xE2\x82");
  client->write("\xAC\n");
  ASSERT_TRUE(pumpUntil(ex, [&] { return seen.messages.size() == 4; }));
  EXPECT_EQ(seen.targets, std::vector<std::string>{""});
  EXPECT_EQ(seen.messages, (std::vector<std::string>{"{\"a\":1}", "{\"b\":2}", "{\"c\":3}", "\xE2\x82\xAC"}));
  // Three echoes of 13 bytes (5 for "echo ", 7 of JSON, 1 line feed) and one of 9 for the euro
  // sign make 48.
  ASSERT_TRUE(pumpUntil(ex, [&] { return reader.bytes.size() >= 48; }));
  EXPECT_EQ(reader.bytes, "echo {\"a\":1}\necho {\"b\":2}\necho {\"c\":3}\necho \xE2\x82\xAC\n");
  EXPECT_NE(seen.connection->remoteAddress().find("127.0.0.1:"), std::string::npos);

  // The peer's last line without a line feed still arrives, before onClosed.
  client->write("last");
  (void)client->close();
  ASSERT_TRUE(pumpUntil(ex, [&] { return seen.closed == 1; }));
  EXPECT_EQ(seen.messages.back(), "last");
  // After the peer's end the connection object still exists, held by `seen`, but reports itself
  // closed.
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
  // Closing lets the text queued before it go out; the one sent after it is discarded without an
  // exception.
  seen.connection->close();
  seen.connection->sendText("dropped");
  ASSERT_TRUE(pumpUntil(ex, [&] { return reader.ended == 1; }));
  EXPECT_EQ(reader.bytes, "{\"t\":\"error\"}\n");
  // The client must see an orderly end, not a reset, or the last text could be lost on the way.
  EXPECT_EQ(reader.error, std::nullopt);
  // The closed handler stays silent for a close the server asked for; code that closes a
  // connection must do its own cleanup.
  EXPECT_EQ(seen.closed, 0);
}

TEST(SocketListener, BadUtf8OrAnOverlongLineClosesOnlyThatConnection) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Both cases begin with a valid line that must still be delivered. The second then sends 8388609
  // bytes, one more than 8 << 20, with no line feed, so the connection has to end before the line
  // does.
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
      // The first connection accepted records into `seen`, the next into `other`. `bad` is fully
      // connected before `good` starts, which fixes that order.
      recording(connections++ == 0 ? seen : other)(std::move(conn), t);
    });
    auto bad = connected(ex, engine::connectTcp("127.0.0.1", listener->port(), engine::milliseconds(2000)));
    auto good = connected(ex, engine::connectTcp("127.0.0.1", listener->port(), engine::milliseconds(2000)));
    Reader badEnd;
    badEnd.attach(*bad);
    ASSERT_TRUE(pumpUntil(ex, [&] { return connections == 2; }));
    bad->write(c.bytes);
    // Waits for both ends: the server's closed handler and the end of the client's stream. Here
    // the handler does run, because a broken rule closed the connection and not a call to close().
    ASSERT_TRUE(pumpUntil(ex, [&] { return seen.closed == 1 && badEnd.ended == 1; }));
    // The line after the bad bytes must not arrive, even though it came in the same write.
    EXPECT_EQ(seen.messages, std::vector<std::string>{"{\"ok\":1}"});
    // The second connection is used only after the first has failed, to show that the listener and
    // its other connection carry on.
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
  // ready() settles on failure as well; get() turns a failed upgrade into an exception that ends
  // the test here.
  channel->ready().get();
  std::vector<std::pair<std::string, bool>> frames;
  int ended = 0;
  channel->listen([&](std::string d, bool binary) { frames.emplace_back(std::move(d), binary); }, [&](auto) { ++ended; });
  channel->sendText("{\"t\":\"hello\"}");
  ASSERT_TRUE(pumpUntil(ex, [&] { return frames.size() == 1; }));
  EXPECT_EQ(seen.targets, std::vector<std::string>{"/sim?world=world-1"});
  EXPECT_EQ(seen.messages, std::vector<std::string>{"{\"t\":\"hello\"}"});
  // The false says that the reply came as a text frame.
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
  // The blank line ends the HTTP response head; frames may be sent only once the upgrade has been
  // answered.
  ASSERT_TRUE(pumpUntil(ex, [&] { return reader.bytes.find("\r\n\r\n") != std::string::npos; }));
  // A search from the back limited to position 0 tests whether the response starts with this text.
  EXPECT_EQ(reader.bytes.rfind("HTTP/1.1 101", 0), 0u);
  // A masked binary frame "{"x":"<C3>"}" (a lone lead byte).
  const std::string payload = "{\"x\":\"\xC3\"}";
  // 0x82 marks a final binary frame. The next byte joins the mask bit, which a client must set,
  // with the length: 9 here, and below 126 it fits in that byte. Four mask bytes follow.
  std::string frame = {char(0x82), char(0x80 | payload.size()), 0, 0, 0, 0};
  frame += payload;  // mask of zeros leaves the payload as it is
  socket->write(frame);
  ASSERT_TRUE(pumpUntil(ex, [&] { return seen.messages.size() == 1; }));
  // The lone lead byte alone is replaced. The quote after it survives, so the JSON text keeps its
  // shape.
  EXPECT_EQ(seen.messages[0], "{\"x\":\"\xEF\xBF\xBD\"}");
  EXPECT_EQ(seen.targets, std::vector<std::string>{"/relay"});

  // A frame that announces more than 8 MiB ends the connection.
  std::string big = {char(0x81), char(0x80 | 127), 0, 0, 0, 0, 0, char(0x80), 0, 1, 0, 0, 0, 0};
  // The length byte 127 announces a 64-bit length, here 0x800001 or 8388609 bytes, one over 8 MiB.
  // No payload follows, so the header alone must end the connection.
  socket->write(big);
  ASSERT_TRUE(pumpUntil(ex, [&] { return seen.closed == 1; }));
}

// Writes `text` to a file in the temporary directory and returns its path. The caller removes the
// file.
std::string writeTemp(const std::string& name, const std::string& text) {
  const auto path = std::filesystem::temp_directory_path() /
                    (name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".pem");
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // its path is handed out.
  std::ofstream(path) << text;
  return path.string();
}

TEST(SocketListener, TlsWebSocketPresentsItsCertificateToPinnedAndTrustingClients) {
  engine::VirtualExecutor ex;
  Seen seen;
  const auto identity = engine::TlsIdentity::selfSigned("127.0.0.1");
  auto listener = engine::listenTlsWebSocket({}, identity, recording(seen, true));
  const std::string pin = listener->certificateSha256();
  // A SHA-256 digest has 32 bytes, written as 64 hex digits.
  ASSERT_EQ(pin.size(), 64u);
  EXPECT_EQ(pin, identity.certificateSha256());
  std::string upper = pin;
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
  for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));

  // Returns the channel once its connect has settled, whether it worked or not; each caller checks
  // for the outcome it expects.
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
  // The channel is a temporary and goes away at the end of this statement, so it is also dropped
  // right after a successful upgrade.
  EXPECT_FALSE(open({"", ca})->ready().hasError());
  // The CA file is given here too, so the ordinary check would pass and the wrong pin is the one
  // thing that can refuse the certificate.
  auto otherPin = open({std::string(64, 'a'), ca});
  ASSERT_TRUE(otherPin->ready().hasError());
  try {
    otherPin->ready().get();
  } catch (const std::exception& e) {
    // Told as a pin refused, so that no plain route stands in for it.
    EXPECT_NE(std::string(e.what()).find(engine::kPinMismatch), std::string::npos) << e.what();
  }
  // Without the CA and without a pin, the system's roots do not know it.
  EXPECT_TRUE(open({"", ""})->ready().hasError());
  // Removed only after the connects that were given its path have settled.
  std::filesystem::remove(ca);

  // A fresh identity without one given: a digest of its own.
  auto fresh = engine::listenTlsWebSocket({}, std::nullopt, recording(seen));
  // With no identity given the listener makes one itself. Its digest differs from the pin above,
  // so a client pinned to one would not accept the other.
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
  // The port belongs to the first listener, which is still open. The failure must come as an
  // exception from the call itself, not later through the acceptor.
  try {
    (void)engine::listenTcpLines({"127.0.0.1", listener->port()}, recording(seen));
    ADD_FAILURE() << "a bound port was bound again";
  } catch (const engine::SocketError& e) {
    // The message names the address, so that whoever reads it can see which port was taken.
    EXPECT_NE(std::string(e.what()).find("cannot listen on 127.0.0.1:"), std::string::npos);
  }
  // A text that does not parse as an address raises the same error type as a busy port.
  EXPECT_THROW((void)engine::listenWebSocket({"not an address", 0}, recording(seen)), engine::SocketError);

  listener->close();
  ASSERT_TRUE(pumpUntil(ex, [&] { return reader.ended == 1; }));
  // The client hears the end of its stream, but the server's closed handler does not run, as with
  // a close of a single connection.
  EXPECT_EQ(seen.closed, 0);
  // port() still gives the old number after close(), and a new connect to it must be refused.
  auto refused = engine::connectTcp("127.0.0.1", listener->port(), engine::milliseconds(2000));
  ASSERT_TRUE(pumpUntil(ex, [&] { return refused.socket.isReady(); }));
  EXPECT_TRUE(refused.socket.hasError());
}

// A plain client socket from a loopback address of its choice, so that
// one test can be several peers.
class Peer {
 public:
  Peer(int port, const char* from = "127.0.0.1", int receiveBuffer = 0) {
    _fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Set before connect, because TCP settles its window scaling during the handshake. With 0 the
    // system's default stays.
    if (receiveBuffer) setsockopt(_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // Linux treats the whole 127/8 block as local, so a peer can bind to another loopback address
    // and count as a different one. The port is left at 0 for the kernel to choose.
    inet_pton(AF_INET, from, &local.sin_addr);
    ::bind(_fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(uint16_t(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The kernel completes the handshake through the listen backlog, so this returns before the
    // listener accepts and needs no pumping of the executor.
    _connected = ::connect(_fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
  }
  ~Peer() { ::close(_fd); }
  bool connected() const { return _connected; }
  // MSG_NOSIGNAL makes a write to a closed connection fail with an error in place of a SIGPIPE
  // that would end the test process. The result is ignored because the tests judge by what the
  // server saw.
  void send(const std::string& bytes) { (void)::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

 private:
  int _fd = -1;
  bool _connected = false;
};

// Every connection a listener hands over, with what it saw.
struct Crowd {
  // In order of acceptance, over all listeners that share this Crowd. The handlers keep references
  // to the Seen objects, and holding these by pointer keeps their addresses fixed while the vector
  // grows.
  std::vector<std::shared_ptr<Seen>> seen;
  // The acceptor holds `this`, so the Crowd must outlive the listeners that use it.
  engine::ConnectionAcceptor acceptor() {
    return [this](std::shared_ptr<engine::ServerConnection> c, const std::string& target) {
      seen.push_back(std::make_shared<Seen>());
      recording(*seen.back())(std::move(c), target);
    };
  }
  int closed() const {
    int n = 0;
    for (const auto& s : seen) n += s->closed;
    return n;
  }
};

std::shared_ptr<engine::ConnectionBudget> budget(engine::ConnectionLimits limits, std::vector<std::string>& log) {
  // Replaces whatever log the limits carried. The vector is held by reference and must outlive the
  // budget.
  limits.log = [&log](const std::string& line) { log.push_back(line); };
  return std::make_shared<engine::ConnectionBudget>(std::move(limits));
}

// Looks for a part of a line, so a test need not know the rest of it.
bool logged(const std::vector<std::string>& log, const std::string& what) {
  for (const auto& line : log)
    if (line.find(what) != std::string::npos) return true;
  return false;
}

// One WebSocket client of the listener on `port` for each entry of `ended`,
// which counts that client's end.
std::vector<std::shared_ptr<engine::WebSocketChannel>> openChannels(engine::VirtualExecutor& ex, int port,
                                                                    std::vector<int>& ended) {
  std::vector<std::shared_ptr<engine::WebSocketChannel>> channels;
  // Waits for each upgrade before starting the next, so the listener accepts the clients in index
  // order and a test can match its channels to the entries of a Crowd.
  for (size_t i = 0; i < ended.size(); ++i) {
    channels.push_back(engine::openWebSocketChannel(engine::connectTcp("127.0.0.1", port, engine::milliseconds(2000)),
                                                    "127.0.0.1", "/sim"));
    EXPECT_TRUE(pumpUntil(ex, [&] { return channels.back()->ready().isReady(); }));
    // The handler keeps a reference to `ended`, which therefore must stay alive as long as the
    // channels can report.
    channels.back()->listen([](std::string, bool) {}, [&ended, i](auto) { ++ended[i]; });
  }
  return channels;
}

TEST(SocketListener, ABudgetCapsConnectionsInAllAndPerAddressAcrossListeners) {
  engine::VirtualExecutor ex;
  std::vector<std::string> log;
  auto shared = budget({.maxConnections = 3, .maxPerAddress = 2}, log);
  Crowd crowd;
  auto lines = engine::listenTcpLines({.budget = shared}, crowd.acceptor());
  auto ws = engine::listenWebSocket({.budget = shared}, crowd.acceptor());
  std::vector<std::unique_ptr<Peer>> peers;
  auto join = [&](const char* from) {
    peers.push_back(std::make_unique<Peer>(lines->port(), from));
    // A refused peer adds nothing to the Crowd that could be waited for, so the listener simply
    // gets some time to act.
    pumpFor(ex);
  };
  join("127.0.0.1");
  join("127.0.0.1");
  ASSERT_TRUE(pumpUntil(ex, [&] { return crowd.seen.size() == 2; }));
  // Two connections are open and three allowed in all, so it is the cap for each address that
  // refuses this one.
  join("127.0.0.1");  // a third from one address
  EXPECT_EQ(crowd.seen.size(), 2u);
  EXPECT_TRUE(logged(log, "connection from 127.0.0.1 refused: 2 connections open from that address"));
  // A peer from another address still fits and takes the third and last place.
  join("127.0.0.2");
  ASSERT_TRUE(pumpUntil(ex, [&] { return crowd.seen.size() == 3; }));
  EXPECT_EQ(shared->open(), 3u);
  // At the cap in all the other listener waits too: its peer stays in the
  // backlog, and is taken once a place frees up.
  auto task = engine::connectTcp("127.0.0.1", ws->port(), engine::milliseconds(2000));
  auto channel = engine::openWebSocketChannel(std::move(task), "127.0.0.1", "/sim");
  // That nothing happens cannot be waited for, so the test pumps for a while and then checks that
  // the upgrade is still open.
  pumpFor(ex, 200);
  EXPECT_FALSE(channel->ready().isReady());
  EXPECT_EQ(crowd.seen.size(), 3u);
  EXPECT_TRUE(logged(log, "accept paused: 3 connections open, the most this server takes"));
  // This peer has the same address as the waiting channel, so its leaving makes room under both
  // caps: from three to two in all, and from two to one for the address.
  peers[0].reset();
  ASSERT_TRUE(pumpUntil(ex, [&] { return channel->ready().isReady(); }));
  EXPECT_FALSE(channel->ready().hasError());
  ASSERT_TRUE(pumpUntil(ex, [&] { return crowd.seen.size() == 4; }));
  // The waiting client has taken the free place, so the count is back at the cap.
  EXPECT_EQ(shared->open(), 3u);
}

// A flood of refusals is a line now and then, with the count held back.
TEST(SocketListener, ABudgetThinsOutItsLogLinesOfOneKind) {
  std::vector<std::string> log;
  int64_t now = 0;
  engine::ConnectionLimits limits{.maxConnections = 1};
  limits.log = [&log](const std::string& line) { log.push_back(line); };
  // The budget reads its time from this function, so the test moves the clock by changing `now`
  // and never has to wait.
  engine::ConnectionBudget budget(limits, [&now] { return now; });
  // The returned object stands for a place and gives it back when destroyed; a refusal returns an
  // empty one.
  auto held = budget.take("10.0.0.1");
  ASSERT_TRUE(held);
  // 250 refusals, at 0, 100 and so on up to 24900. Lines go out at 0, 10000 and 20000; the one at
  // 10000 reports the 99 held back since the first, from 100 to 9900. The later ones stay
  // unreported.
  for (; now < 25000; now += 100) EXPECT_FALSE(budget.take("10.0.0.2"));
  // Comes at 25000, while refusals are still being held back, and goes out because each kind is
  // thinned separately. With the three refusal lines that makes four.
  budget.logThinned("other", "another kind goes out at once");
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "connection from 10.0.0.2 refused: 1 connections open, the most this server takes");
  EXPECT_EQ(log[1], log[0] + " (and 99 more like it)");
  EXPECT_EQ(log[3], "another kind goes out at once");
  // Destroying the held place frees it, and the address refused before is then accepted.
  held.reset();
  EXPECT_EQ(budget.open(), 0u);
  EXPECT_TRUE(budget.take("10.0.0.2"));
}

TEST(SocketListener, AStrangerGetsOneShortMessageAndADeadlineUntilAdmitted) {
  engine::VirtualExecutor ex;
  std::vector<std::string> log;
  auto shared = budget({.strangerMessageBytes = 64, .strangerDeadline = engine::milliseconds(500)}, log);
  Crowd crowd;
  auto lines = engine::listenTcpLines({.budget = shared}, crowd.acceptor());
  // The peers connect in the order they are declared, so they are entries 0, 1 and 2 of the Crowd.
  Peer longLine(lines->port()), silent(lines->port()), admitted(lines->port());
  ASSERT_TRUE(pumpUntil(ex, [&] { return crowd.seen.size() == 3; }));
  // One byte over the 64 allowed and with no line feed, so the limit must act on an unfinished
  // line.
  longLine.send(std::string(65, 'x'));
  ASSERT_TRUE(pumpUntil(ex, [&] { return crowd.seen[0]->closed == 1; }));

  // Admitted, it may send long lines and stay past the deadline.
  crowd.seen[2]->connection->admit();
  const std::string big(100000, 'y');
  admitted.send(big + "\n");
  // The silent peer falls to the 500 ms deadline. The admitted one connected at about the same
  // time and must still be open below, which shows that admit() lifted its deadline.
  ASSERT_TRUE(pumpUntil(ex, [&] { return crowd.seen[1]->closed == 1; }));
  EXPECT_TRUE(logged(log, "closed: no hello in time"));
  ASSERT_TRUE(pumpUntil(ex, [&] { return crowd.seen[2]->messages.size() == 1; }));
  EXPECT_EQ(crowd.seen[2]->messages[0], big);
  EXPECT_TRUE(crowd.seen[2]->connection->isOpen());
  // Both closed strangers have given their places back; the admitted peer holds the one left.
  EXPECT_EQ(shared->open(), 1u);

  // The same over WebSocket: a long frame before the hello, and the deadline.
  auto ws = engine::listenWebSocket({.budget = shared}, crowd.acceptor());
  // These two clients become entries 3 and 4 of the Crowd, after the three peers above.
  std::vector<int> ended(2, 0);
  auto channels = openChannels(ex, ws->port(), ended);
  ASSERT_EQ(crowd.seen.size(), 5u);
  channels[0]->sendText(std::string(65, 'z'));
  ASSERT_TRUE(pumpUntil(ex, [&] { return crowd.seen[3]->closed == 1 && ended[0] == 1; }));
  // The frame over the limit must not reach the message handler before the connection closes.
  EXPECT_TRUE(crowd.seen[3]->messages.empty());
  // This client sent nothing after its upgrade, so it is the deadline that ends it.
  ASSERT_TRUE(pumpUntil(ex, [&] { return crowd.seen[4]->closed == 1 && ended[1] == 1; }));
}

// A stranger gets a few lines before its hello; an admitted player lines of
// a bounded length, each finished before its deadline, and as many as he
// likes. Each broken limit closes only its own connection, with a line why.
TEST(SocketListener, APlayersLinesAreBoundedInLengthAndTimeAndAStrangersInNumber) {
  engine::VirtualExecutor ex;
  std::vector<std::string> log;
  auto shared = budget(
      {.strangerMessages = 2, .playerMessageBytes = 1000, .unfinishedLineDeadline = engine::milliseconds(5000)}, log);
  Crowd crowd;
  auto lines = engine::listenTcpLines({.budget = shared}, crowd.acceptor());
  Peer chatty(lines->port()), longLine(lines->port()), holder(lines->port()), honest(lines->port());
  ASSERT_TRUE(pumpUntil(ex, [&] { return crowd.seen.size() == 4; }));
  // Entry 0, the chatty peer, is left a stranger; the others become players.
  for (size_t i = 1; i < 4; ++i) crowd.seen[i]->connection->admit();
  // All four lines come in one send, yet only two are delivered: the third closes the connection
  // and the fourth is never looked at.
  chatty.send("hello 1\nhello 2\nhello 3\nhello 4\n");
  ASSERT_TRUE(pumpUntil(ex, [&] { return crowd.seen[0]->closed == 1; }));
  EXPECT_EQ(crowd.seen[0]->messages, (std::vector<std::string>{"hello 1", "hello 2"}));
  EXPECT_TRUE(logged(log, "closed: more than 2 messages before its hello"));
  // The line is finished but has 1001 bytes, one over the limit, and is dropped with its
  // connection.
  longLine.send(std::string(1001, 'x') + "\n");
  ASSERT_TRUE(pumpUntil(ex, [&] { return crowd.seen[1]->closed == 1; }));
  EXPECT_TRUE(crowd.seen[1]->messages.empty());
  // 900 bytes stay below the length limit, so only the time the line remains unfinished can close
  // this peer.
  holder.send(std::string(900, 'h'));
  // The honest player's lines come in pieces, each finished in time.
  for (int i = 0; i < 6; ++i) {
    // Each round leaves a line open for one short pump and then finishes it. The deadline must
    // start anew with every line, not run on from the first.
    honest.send("{\"n\":");
    pumpFor(ex, 100);
    honest.send(std::to_string(i) + "}\n");
    pumpFor(ex, 100);
  }
  ASSERT_TRUE(pumpUntil(ex, [&] { return crowd.seen[2]->closed == 1; }));
  EXPECT_TRUE(logged(log, "closed: a line unfinished for 5 s"));
  ASSERT_TRUE(pumpUntil(ex, [&] { return crowd.seen[3]->messages.size() == 6; }));
  EXPECT_TRUE(crowd.seen[3]->connection->isOpen());
  EXPECT_EQ(crowd.seen[3]->closed, 0);

  // Over WebSocket: frames before the hello counted, a player's frame bounded.
  auto ws = engine::listenWebSocket({.budget = shared}, crowd.acceptor());
  std::vector<int> ended(2, 0);
  auto channels = openChannels(ex, ws->port(), ended);
  ASSERT_EQ(crowd.seen.size(), 6u);
  // Two frames are allowed before admission, so the third closes the connection.
  for (int i = 0; i < 3; ++i) channels[0]->sendText("hello");
  ASSERT_TRUE(pumpUntil(ex, [&] { return crowd.seen[4]->closed == 1 && ended[0] == 1; }));
  EXPECT_EQ(crowd.seen[4]->messages.size(), 2u);
  crowd.seen[5]->connection->admit();
  // Three frames, more than a stranger may send, show that the count no longer applies once
  // admitted. The next one, of 1001 bytes, breaks the length limit instead.
  for (int i = 0; i < 3; ++i) channels[1]->sendText("fine");
  channels[1]->sendText(std::string(1001, 'w'));
  ASSERT_TRUE(pumpUntil(ex, [&] { return crowd.seen[5]->closed == 1 && ended[1] == 1; }));
  EXPECT_EQ(crowd.seen[5]->messages.size(), 3u);
}

// At the process's descriptor limit accepting pauses, and the descriptors
// the listeners held back are free meanwhile: closing a connection then
// still finds one. Once descriptors free up, the waiting peer is taken.
TEST(SocketListener, AtTheDescriptorLimitTheReserveIsFreeWhileAcceptingWaits) {
  engine::VirtualExecutor ex;
  std::vector<std::string> log;
  auto shared = budget({}, log);
  Crowd crowd;
  auto lines = engine::listenTcpLines({.budget = shared}, crowd.acceptor());
  Peer first(lines->port());
  ASSERT_TRUE(pumpUntil(ex, [&] { return crowd.seen.size() == 1; }));
  rlimit before{};
  // The old limit is kept because the change applies to the whole process and would hit the tests
  // that run after this one.
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  int highest = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
    highest = std::max(highest, std::atoi(e.path().filename().c_str()));
  rlimit low = before;
  // The limit is one more than the highest number allowed, so this keeps every descriptor open now
  // within it.
  low.rlim_cur = rlim_t(highest + 1);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  // Every number below the limit taken but one, which the next peer takes.
  std::vector<int> filled;
  // open takes the lowest free number, so the loop fills the gaps and stops when none is left.
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) filled.push_back(fd);
  // Frees exactly one descriptor for the client socket below. Its accept then finds none.
  if (!filled.empty()) {
    ::close(filled.back());
    filled.pop_back();
  }
  Peer waiting(lines->port());
  // The connect succeeds through the backlog although the server has no descriptor to accept it
  // with.
  ASSERT_TRUE(waiting.connected());
  // Kept in a variable and checked later: a failed ASSERT here would leave the test with the
  // lowered limit still in force.
  const bool paused = pumpUntil(ex, [&] { return logged(log, "accept paused"); });
  // The client took the last free number, so these two can open only if the listener has let its
  // reserve go.
  int spare[2] = {::open("/dev/null", O_RDONLY), ::open("/dev/null", O_RDONLY)};
  const bool reserveFree = spare[0] >= 0 && spare[1] >= 0;
  for (int fd : spare)
    if (fd >= 0) ::close(fd);
  for (int fd : filled) ::close(fd);
  // Restored before the results are checked, so that a failing check cannot leave the process
  // short of descriptors.
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
  EXPECT_TRUE(paused) << "the accept never met the limit";
  EXPECT_TRUE(reserveFree) << "no descriptor was free while accepting waited";
  ASSERT_TRUE(pumpUntil(ex, [&] { return crowd.seen.size() == 2; }));
  EXPECT_TRUE(logged(log, "accepting again"));
}

TEST(SocketListener, APeerThatStopsReadingIsDroppedPastTheQueueCap) {
  engine::VirtualExecutor ex;
  std::vector<std::string> log;
  auto shared = budget({.maxQueuedBytes = size_t(1) << 20}, log);
  Crowd crowd;
  auto lines = engine::listenTcpLines({.budget = shared}, crowd.acceptor());
  // The small receive buffer limits what the kernel takes for a peer that never reads, so the
  // server's own queue fills sooner.
  Peer sleeper(lines->port(), "127.0.0.1", 4096);
  ASSERT_TRUE(pumpUntil(ex, [&] { return crowd.seen.size() == 1; }));
  auto& connection = crowd.seen[0]->connection;
  const std::string chunk(64 * 1024, 'q');
  int sent = 0;
  // The kernel takes a few MiB first; what it does not take counts.
  ASSERT_TRUE(pumpUntil(ex, [&] {
    // Each call of the predicate sends one chunk of 64 KiB, pumping in between. The check stops
    // the sending once the connection has been dropped.
    if (connection->isOpen()) {
      connection->sendText(chunk);
      ++sent;
    }
    return crowd.seen[0]->closed == 1;
  }));
  EXPECT_FALSE(connection->isOpen());
  EXPECT_TRUE(logged(log, "dropped: it left more than 1048576 bytes unread"));
  // Sixteen chunks of 64 KiB are exactly the 1048576 bytes allowed, so it takes more than sixteen
  // to go over the cap.
  EXPECT_GT(sent, 16);
  // The place is waited for, since it may come back a little later than the closed handler runs.
  ASSERT_TRUE(pumpUntil(ex, [&] { return shared->open() == 0; }));
}

}  // namespace

namespace teardown {

// How an accepted client channel goes away. Each must end without touching a
// socket whose stream or loop is already gone, plain and over TLS alike.
enum class Ending { clientCloses, clientDropped, serverCloses, listenerDropped };

// One way of ending over one transport. The name becomes part of the test's name, so it has to be
// unique and made of letters, digits or underscores.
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
  // For the plain listener this is empty, and the options then go unused.
  pinned.pinnedSha256 = listener->certificateSha256();
  auto task = c.tls ? engine::connectTls("127.0.0.1", listener->port(), pinned, engine::milliseconds(3000))
                    : engine::connectTcp("127.0.0.1", listener->port(), engine::milliseconds(3000));
  auto channel = engine::openWebSocketChannel(std::move(task), "127.0.0.1", "/sim?world=world-2");
  ASSERT_TRUE(pumpUntil(ex, [&] { return channel->ready().isReady(); }));
  ASSERT_FALSE(channel->ready().hasError());
  std::vector<std::string> frames;
  int ended = 0;
  channel->listen([&](std::string d, bool) { frames.push_back(std::move(d)); }, [&](auto) { ++ended; });
  // One full round trip comes first, so that both directions are in use when the connection is
  // taken down.
  channel->sendText("{}");
  ASSERT_TRUE(pumpUntil(ex, [&] { return frames.size() == 1; }));

  switch (c.ending) {
    case Ending::clientCloses: {
      auto closing = channel->close();
      // Waits for the client's close and the server's notice of it, so the channel is destroyed
      // only after both.
      ASSERT_TRUE(pumpUntil(ex, [&] { return closing.isReady() && seen.closed == 1; }));
      channel.reset();
      break;
    }
    case Ending::clientDropped:
      // Destroys the channel with no close() before it; the server must notice the end all the
      // same.
      channel.reset();
      ASSERT_TRUE(pumpUntil(ex, [&] { return seen.closed == 1; }));
      break;
    case Ending::serverCloses:
      seen.connection->close();
      ASSERT_TRUE(pumpUntil(ex, [&] { return ended == 1; }));
      // On the client side a send after the end throws, unlike the server connection, which
      // discards it.
      EXPECT_THROW(channel->sendText("{}"), engine::SocketError);
      break;
    case Ending::listenerDropped:
      // The test's own share goes first, so that it does not keep the connection alive when the
      // listener is destroyed.
      seen.connection.reset();
      listener.reset();
      ASSERT_TRUE(pumpUntil(ex, [&] { return ended == 1; }));
      break;
  }
  // Lets callbacks still queued run while the remaining objects exist.
  pumpFor(ex);
  // Whatever is left goes after its peer is gone.
  if (channel) (void)channel->close();
  // Client, connection and listener go in this order; a pointer already reset by the ending above
  // is simply reset again.
  channel.reset();
  seen.connection.reset();
  listener.reset();
  // Runs what the destructors left behind while the executor and the counters the handlers refer
  // to are still alive, so that a late callback would show up here.
  pumpFor(ex);
}

// Pairs each of the four endings with a plain and a TLS connection, which gives eight tests named
// after their cases.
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
