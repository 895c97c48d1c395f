// WebSocket compression between the listeners and the client channel: used
// when the peer offers it, plain frames when it does not, and a compressed
// message that would inflate past the message limit closes the connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/beast/zlib/deflate_stream.hpp>
#include <boost/beast/zlib/inflate_stream.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/socket_listener.h"
#include "platform/net/socket_pump.h"
#include "platform/net/stream_socket.h"
#include "platform/net/websocket_channel.h"

namespace {

namespace zlib = boost::beast::zlib;
using sockettest::pumpFor;
using sockettest::pumpUntil;

struct Seen {
  std::vector<std::string> messages;
  int closed = 0;
  std::vector<std::shared_ptr<engine::ServerConnection>> held;  // a connection nobody holds drops its handlers
};

// Records what arrives and answers each message with `reply`.
engine::ConnectionAcceptor answering(Seen& seen, std::string reply) {
  return [&seen, reply](std::shared_ptr<engine::ServerConnection> c, const std::string&) {
    seen.held.push_back(c);
    engine::ServerConnection* raw = c.get();
    c->onMessage([&seen, raw, reply](std::string_view text) {
      seen.messages.emplace_back(text);
      raw->sendText(reply);
    });
    c->onClosed([&seen] { ++seen.closed; });
  };
}

// One sync-flushed pass of a deflate or inflate stream over `in`.
template <class Stream>
std::string pass(Stream& z, const std::string& in, size_t room) {
  std::string out(room, '\0');
  zlib::z_params zs;
  zs.next_in = in.data();
  zs.avail_in = in.size();
  zs.next_out = out.data();
  zs.avail_out = out.size();
  boost::beast::error_code e;
  z.write(zs, zlib::Flush::sync, e);
  out.resize(zs.total_out);
  return out;
}

std::string deflated(const std::string& text) {
  zlib::deflate_stream z;
  z.reset(6, 15, 8, zlib::Strategy::normal);
  std::string out = pass(z, text, text.size() / 2 + 1024);
  out.resize(out.size() - 4);  // a message leaves off the sync flush's tail
  return out;
}

// A fresh inflate for each message: what a peer told server_no_context_takeover
// keeps of the one before is nothing.
std::string inflated(const std::string& data, int windowBits = 15) {
  zlib::inflate_stream z;
  z.reset(windowBits);
  return pass(z, data + std::string("\x00\x00\xff\xff", 4), 1 << 20);
}

// A masked text frame (a mask of zeros leaves the payload as it is).
std::string clientFrame(const std::string& payload, bool compressed) {
  std::string f{char(0x81 | (compressed ? 0x40 : 0))};
  const uint64_t n = payload.size();
  if (n < 126) {
    f += char(0x80 | n);
  } else if (n < 65536) {
    f += {char(0x80 | 126), char(n >> 8), char(n & 0xff)};
  } else {
    f += char(0x80 | 127);
    for (int i = 7; i >= 0; --i) f += char((n >> (8 * i)) & 0xff);
  }
  f += std::string(4, '\0');
  return f + payload;
}

struct ServerFrame {
  bool compressed = false;
  std::string payload;
};

// A raw client: the upgrade by hand, then frames both ways.
struct RawClient {
  engine::VirtualExecutor& ex;
  std::shared_ptr<engine::StreamSocket> socket;
  std::string bytes;
  std::string head;

  RawClient(engine::VirtualExecutor& e, int port, const std::string& extensions) : ex(e) {
    auto task = engine::connectTcp("127.0.0.1", port, engine::milliseconds(2000));
    EXPECT_TRUE(pumpUntil(ex, [&] { return task.socket.isReady(); }));
    socket = task.socket.get();
    socket->read([this](std::string_view b) { bytes.append(b); }, [](std::optional<std::string>) {});
    socket->write(
        "GET /sim HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
        extensions + "\r\n");
    EXPECT_TRUE(pumpUntil(ex, [&] { return bytes.find("\r\n\r\n") != std::string::npos; }));
    const size_t end = bytes.find("\r\n\r\n") + 4;
    head = bytes.substr(0, end);
    bytes.erase(0, end);
  }
  // The next whole frame from the server (unmasked, shorter than 64 KiB),
  // or none in time.
  std::optional<ServerFrame> frame() {
    size_t at = 0, n = 0;
    auto whole = [&] {
      if (bytes.size() < 2) return false;
      n = uint8_t(bytes[1]) & 0x7f;
      at = 2;
      if (n == 126) {
        if (bytes.size() < 4) return false;
        n = (size_t(uint8_t(bytes[2])) << 8) | uint8_t(bytes[3]);
        at = 4;
      }
      return bytes.size() >= at + n;
    };
    if (!pumpUntil(ex, whole)) return std::nullopt;
    ServerFrame f{(uint8_t(bytes[0]) & 0x40) != 0, bytes.substr(at, n)};
    bytes.erase(0, at + n);
    return f;
  }
};

const std::string kOffer = "Sec-WebSocket-Extensions: permessage-deflate; client_max_window_bits\r\n";

// Text that deflates with matches further back than 1 KiB: a block of
// scrambled letters, then the same block again.
std::string farRepeats(size_t block) {
  std::string b;
  uint32_t x = 12345;
  for (size_t i = 0; i < block; ++i) {
    x = x * 1103515245 + 12345;
    b += char('a' + (x >> 16) % 26);
  }
  return b + b;
}

// Both ways compressed when offered: the listener reads a compressed
// message and sends its long reply compressed, which inflates to the text.
TEST(WebSocketCompression, UsedWhenThePeerOffersIt) {
  engine::VirtualExecutor ex;
  Seen seen;
  const std::string reply = "{\"t\":\"sim_events\",\"events\":[" + std::string(3000, 'x') + "]}";
  auto listener = engine::listenWebSocket({}, answering(seen, reply));
  RawClient client(ex, listener->port(), kOffer);
  EXPECT_NE(client.head.find("permessage-deflate"), std::string::npos) << client.head;
  client.socket->write(clientFrame(deflated("{\"t\":\"sim_hello\"}"), true));
  ASSERT_TRUE(pumpUntil(ex, [&] { return seen.messages.size() == 1; }));
  EXPECT_EQ(seen.messages[0], "{\"t\":\"sim_hello\"}");
  auto f = client.frame();
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->compressed);
  EXPECT_LT(f->payload.size(), reply.size() / 10);
  EXPECT_EQ(inflated(f->payload), reply);
}

// A peer that does not offer it gets plain frames, and a compressed frame
// it sends all the same is a protocol error that ends the connection.
TEST(WebSocketCompression, PlainFramesForAPeerThatDoesNotOfferIt) {
  engine::VirtualExecutor ex;
  Seen seen;
  const std::string reply(3000, 'y');
  auto listener = engine::listenWebSocket({}, answering(seen, reply));
  RawClient client(ex, listener->port(), "");
  EXPECT_EQ(client.head.find("Sec-WebSocket-Extensions"), std::string::npos) << client.head;
  client.socket->write(clientFrame("{\"t\":\"sim_hello\"}", false));
  auto f = client.frame();
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->compressed);
  EXPECT_EQ(f->payload, reply);
  client.socket->write(clientFrame(deflated("{\"t\":\"sim_ready\"}"), true));
  ASSERT_TRUE(pumpUntil(ex, [&] { return seen.closed == 1; }));
  EXPECT_EQ(seen.messages.size(), 1u);
}

// The message limit holds for the inflated text, not for the few bytes on
// the wire: a message that inflates past it closes the connection unread.
TEST(WebSocketCompression, AMessageInflatingPastTheLimitCloses) {
  const struct {
    size_t strangerBytes;  // 0: the listener's own 8 MiB
    size_t inflatedBytes;
    bool read;
  } cases[] = {{4096, 4000, true}, {4096, 65536, false}, {0, (size_t(9) << 20), false}};
  for (const auto& k : cases) {
    engine::VirtualExecutor ex;
    Seen seen;
    engine::ListenOptions options;
    if (k.strangerBytes) {
      engine::ConnectionLimits limits;
      limits.strangerMessageBytes = k.strangerBytes;
      options.budget = std::make_shared<engine::ConnectionBudget>(limits);
    }
    auto listener = engine::listenWebSocket(options, answering(seen, "ok"));
    RawClient client(ex, listener->port(), kOffer);
    const std::string bomb = deflated(std::string(k.inflatedBytes, 'a'));
    ASSERT_LT(bomb.size(), 65536u);
    client.socket->write(clientFrame(bomb, true));
    if (k.read) {
      ASSERT_TRUE(pumpUntil(ex, [&] { return seen.messages.size() == 1; })) << k.inflatedBytes;
      EXPECT_EQ(seen.messages[0].size(), k.inflatedBytes);
      pumpFor(ex);
      EXPECT_EQ(seen.closed, 0);
    } else {
      ASSERT_TRUE(pumpUntil(ex, [&] { return seen.closed == 1; })) << k.inflatedBytes;
      EXPECT_TRUE(seen.messages.empty());
    }
  }
}

// The client channel offers compression, and a long message crosses
// between it and a listener both ways.
TEST(WebSocketCompression, TheClientChannelOffersItAndReadsCompressedMessages) {
  engine::VirtualExecutor ex;
  std::vector<std::string> lines;
  std::shared_ptr<engine::ServerConnection> lineConnection;
  auto lineServer = engine::listenTcpLines({}, [&](std::shared_ptr<engine::ServerConnection> c, const std::string&) {
    lineConnection = c;
    c->onMessage([&lines](std::string_view line) { lines.emplace_back(line); });
  });
  auto offering = engine::openWebSocketChannel(
      engine::connectTcp("127.0.0.1", lineServer->port(), engine::milliseconds(2000)), "127.0.0.1", "/sim");
  ASSERT_TRUE(pumpUntil(ex, [&] {
    return std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.rfind("Sec-WebSocket-Extensions: permessage-deflate", 0) == 0;
    });
  }));

  Seen seen;
  const std::string reply = std::string(5000, 'z') + "!";
  auto listener = engine::listenWebSocket({}, answering(seen, reply));
  auto channel = engine::openWebSocketChannel(
      engine::connectTcp("127.0.0.1", listener->port(), engine::milliseconds(2000)), "127.0.0.1", "/sim");
  std::vector<std::string> got;
  channel->listen([&got](std::string data, bool) { got.push_back(std::move(data)); },
                  [](std::optional<std::string>) {});
  ASSERT_TRUE(pumpUntil(ex, [&] { return channel->ready().isReady(); }));
  channel->sendText(std::string(4000, 'q'));
  ASSERT_TRUE(pumpUntil(ex, [&] { return got.size() == 1; }));
  EXPECT_EQ(got[0], reply);
  EXPECT_EQ(seen.messages, std::vector<std::string>{std::string(4000, 'q')});
}

// One message in pieces to several connections: a peer that took
// compression is told the server keeps no context, each of its frames
// inflates alone to the whole message, and a shared piece's deflated bytes
// are the same in every frame after the first; a peer that asked for a
// smaller window gets frames that inflate in it; one that offered nothing
// gets the plain text.
TEST(WebSocketCompression, ASharedPieceIsDeflatedOnceAndEveryFrameStandsAlone) {
  engine::VirtualExecutor ex;
  std::vector<std::shared_ptr<engine::ServerConnection>> conns;
  auto listener = engine::listenWebSocket(
      {}, [&](std::shared_ptr<engine::ServerConnection> c, const std::string&) { conns.push_back(c); });
  struct Peer {
    std::string offer;
    int windowBits;  // 0: plain frames
  };
  const Peer peers[] = {{kOffer, 15},
                        {kOffer, 15},
                        {kOffer, 15},
                        {"Sec-WebSocket-Extensions: permessage-deflate; server_max_window_bits=10\r\n", 10},
                        {"", 0}};
  std::vector<std::unique_ptr<RawClient>> clients;
  for (const auto& p : peers) clients.push_back(std::make_unique<RawClient>(ex, listener->port(), p.offer));
  ASSERT_TRUE(pumpUntil(ex, [&] { return conns.size() == std::size(peers); }));
  for (size_t i = 0; i < std::size(peers); ++i) {
    const bool compressed = peers[i].windowBits != 0;
    EXPECT_EQ(clients[i]->head.find("server_no_context_takeover") != std::string::npos, compressed) << clients[i]->head;
  }
  const engine::SharedPiece shared("{\"floor\":\"" + farRepeats(1500) + "\"}");
  const std::string own[] = {"{\"to\":0,\"events\":[", "{\"to\":1,\"events\":[", "{\"to\":2,\"events\":[",
                             "{\"to\":3,\"events\":[", "{\"to\":4,\"events\":["};
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> payloads;
    for (size_t i = 0; i < std::size(peers); ++i) {
      const engine::MessagePiece pieces[] = {{own[i]}, {shared.text(), &shared}, {"]}"}};
      conns[i]->sendPieces(pieces);
      const std::string whole = own[i] + shared.text() + "]}";
      auto f = clients[i]->frame();
      ASSERT_TRUE(f) << i;
      EXPECT_EQ(f->compressed, peers[i].windowBits != 0) << i;
      if (!f->compressed) {
        EXPECT_EQ(f->payload, whole);
        continue;
      }
      EXPECT_LT(f->payload.size(), whole.size()) << i;
      EXPECT_EQ(inflated(f->payload, peers[i].windowBits), whole) << i << " round " << round;
      payloads.push_back(f->payload);
    }
    // The second and third frames carry the very same bytes for the piece.
    ASSERT_GE(payloads.size(), 3u);
    const std::string& b = payloads[1];
    const std::string& c = payloads[2];
    size_t common = 0;
    while (common < b.size() && common < c.size() && b[b.size() - 1 - common] == c[c.size() - 1 - common]) ++common;
    EXPECT_GT(common, b.size() / 2) << "the shared piece was deflated for each frame";
  }
}

// Our client channel takes a server's frames with no context kept: a long
// message made of pieces, twice, reads back whole each time.
TEST(WebSocketCompression, TheClientChannelReadsFramesMadeOfPieces) {
  engine::VirtualExecutor ex;
  std::shared_ptr<engine::ServerConnection> conn;
  auto listener =
      engine::listenWebSocket({}, [&](std::shared_ptr<engine::ServerConnection> c, const std::string&) { conn = c; });
  auto channel = engine::openWebSocketChannel(
      engine::connectTcp("127.0.0.1", listener->port(), engine::milliseconds(2000)), "127.0.0.1", "/sim");
  std::vector<std::string> got;
  channel->listen([&got](std::string data, bool) { got.push_back(std::move(data)); },
                  [](std::optional<std::string>) {});
  ASSERT_TRUE(pumpUntil(ex, [&] { return channel->ready().isReady() && conn; }));
  const engine::SharedPiece shared(farRepeats(2000));
  for (int i = 0; i < 3; ++i) {
    const std::string head = "[" + std::to_string(i) + ",\"";
    const engine::MessagePiece pieces[] = {{head}, {shared.text(), &shared}, {"\"]"}};
    conn->sendPieces(pieces);
  }
  ASSERT_TRUE(pumpUntil(ex, [&] { return got.size() == 3; }));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i], "[" + std::to_string(i) + ",\"" + shared.text() + "\"]");
}

}  // namespace
