// A co-op room through a relay played by the test: the handshake and its
// refusals, batching and chunking, reassembly, who may send, membership and
// the close reports.
#include <gtest/gtest.h>

#include "core/json.h"
#include "net/client/coop_room_link.h"
#include "net/client/fake_relay_transport.h"

namespace coop_room_link_test {

using namespace vorthune;
using fake_relay::FakeRelayServices;
using fake_relay::FakeRelayTransport;
namespace bj = boost::json;

// An entry as a welcome lists it. The name follows from the id, so "g1" is called "P g1".
bj::object peer(const std::string& id, const std::string& role) {
  return {{"peerId", id}, {"name", "P " + id}, {"role", role}};
}

// One piece of a batch as the relay hands it on: `id` groups the pieces, `i` is the zero-based
// place among `n`, and `d` is a slice of the batch's JSON text. The joined text maps each
// recipient's peer id to an array of frames.
bj::object chunk(const std::string& from, int64_t id, int64_t i, int64_t n, const std::string& d) {
  return {{"t", "coop_frames"}, {"from", from}, {"id", id}, {"i", i}, {"n", n}, {"d", d}};
}

// The fixture hears the room as the session would: a frame with "boom"
// makes its handler fail.
class CoopRoomLinkTest : public ::testing::Test, public CoopRoomListener {
 public:  // the handshake table plays the relay through the fixture
  engine::VirtualExecutor ex;
  FakeRelayServices fake;
  // The link gets a pointer to these handlers, so a test may set them after the room has opened.
  RelayFriendRequestHandlers friends;
  std::unique_ptr<CoopRoomLink> link;
  engine::Future<std::optional<std::string>> opened;
  std::vector<std::pair<std::string, bj::object>> frames;
  std::vector<std::pair<std::string, bool>> closes;
  std::vector<std::string> joined, left;
  // Counts the frames that failed too, while `frames` holds just those whose handler returned
  // normally.
  int handled = 0;

  void roomFrame(const CoopRoomLink&, const std::string& from, const bj::object& f) override {
    ++handled;
    if (f.contains("boom")) throw std::runtime_error("bad frame");
    frames.emplace_back(from, f);
  }
  void roomPeerJoined(const NetPeerInfo& p) override { joined.push_back(p.peerId); }
  void roomPeerLeft(const std::string& id) override { left.push_back(id); }
  void roomClosed(const std::string& reason, bool hostLeft) override { closes.emplace_back(reason, hostLeft); }

  FakeRelayTransport& relay() { return fake.last(); }

  void start(bool host) {
    // A second start replaces the link, and relay() then means the newest transport, so what an
    // earlier link sent no longer counts.
    link = std::make_unique<CoopRoomLink>(CoopRoomLink::Options{.services = &fake, .friendRequests = &friends});
    // The future stays open after this: the hello is out, but the test has yet to answer as the
    // relay.
    opened = link->open(host, "Ann", "127.0.0.1", "ROOM", "tok-secret");
    ex.runUntilIdle();
  }
  // Opens with a welcome that lists `others`; the own id is "me".
  void openWith(bool host, bj::array others) {
    // A test may open twice, first as a guest and then as a host, and must not count what the
    // first room reported.
    frames.clear();
    closes.clear();
    start(host);
    relay().deliver({{"t", "welcome"}, {"peerId", "me"}, {"room", "ROOM"}, {"peers", std::move(others)}});
    ex.runUntilIdle();
    ASSERT_TRUE(opened.isReady());
    ASSERT_EQ(opened.get(), std::nullopt);
    // The fixture listens once the welcome is through. A failed ASSERT above returns before this
    // line, and the room would then go unheard.
    link->listen(this);
  }
  void batchFrom(const std::string& from, int64_t id, const bj::object& batch) {
    relay().deliver(chunk(from, id, 0, 1, json::serialize(batch)));
  }
};

TEST_F(CoopRoomLinkTest, HelloCarriesTheTokenAndTheWelcomeSetsTheRoom) {
  // Four entries go in: the host, the own id, a number and another guest. Two must come out, "h"
  // and "g2".
  openWith(false, bj::array{peer("h", "host"), peer("me", "guest"), 5, peer("g2", "guest")});
  const bj::object hello = relay().sent.at(0);
  EXPECT_EQ(hello.at("t"), "hello");
  EXPECT_EQ(hello.at("role"), "guest");
  EXPECT_EQ(hello.at("room"), "ROOM");
  EXPECT_EQ(hello.at("token"), "tok-secret");
  // The hello proposes an id of 16 characters. The welcome's "me" then takes its place as the own
  // id.
  EXPECT_EQ(hello.at("peerId").as_string().size(), 16u);
  EXPECT_EQ(link->ownPeerId(), "me");
  ASSERT_EQ(link->peers().size(), 2u);  // the own entry and the non-object skipped
  EXPECT_EQ(link->hostPeerId(), "h");
  EXPECT_TRUE(link->isOpen());
  ex.advanceMs(30000);
  EXPECT_EQ(relay().sentOf("room_ping").size(), 1u);
}

TEST_F(CoopRoomLinkTest, HandshakeFailuresGiveTheirTexts) {
  // `relaySide` plays the relay's answer to a guest's hello, and `text` is what the open must
  // resolve to.
  struct Case {
    const char* what;
    std::function<void(CoopRoomLinkTest&)> relaySide;
    const char* text;
  };
  const Case cases[] = {
      {"error with a message", [](auto& t) { t.relay().deliver({{"t", "error"}, {"message", "Room full"}}); },
       "Room full"},
      {"error without one", [](auto& t) { t.relay().deliver({{"t", "error"}}); }, "Connection failed"},
      {"silence", [](auto& t) { t.ex.advanceMs(8000); }, "Relay timed out"},
      {"a close", [](auto& t) { t.relay().dropByPeer(); }, "Disconnected from relay"},
      {"a guest's welcome without a host",
       [](auto& t) { t.relay().deliver({{"t", "welcome"}, {"peerId", "me"}, {"peers", bj::array{peer("g", "guest")}}}); },
       "No host for that room"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh link and transport, so an answer or a close from the case before
    // cannot reach it.
    start(false);
    c.relaySide(*this);
    ex.advanceMs(40);  // a link that knows its peer id says "leave" first
    ASSERT_TRUE(opened.isReady()) << c.what;
    EXPECT_EQ(opened.get(), std::optional<std::string>(c.text)) << c.what;
    EXPECT_TRUE(link->isClosed()) << c.what;
  }
  // Two failing transports are queued, so that a second connection attempt within the same open
  // would be refused as well.
  fake.queued.push_back(std::make_shared<FakeRelayTransport>());
  fake.queued.back()->failConnectWith = "refused";
  fake.queued.push_back(std::make_shared<FakeRelayTransport>());
  fake.queued.back()->failConnectWith = "refused";
  start(true);
  ASSERT_TRUE(opened.isReady());
  // rfind with position 0 tests for a prefix, which leaves the end of the text open.
  EXPECT_EQ(opened.get()->rfind("Could not reach relay at 127.0.0.1: Could not connect to relay at 127.0.0.1", 0), 0u);
}

TEST_F(CoopRoomLinkTest, OneFlushIsOneBatchCutAtTheChunkSize) {
  openWith(true, bj::array{peer("g1", "guest")});
  // The length of the batch {"g1":[{"p":""}]}, 17 characters. An x needs no escaping in JSON and
  // adds exactly one, so the filler brings the text to the chunk size and not one character over.
  const size_t around = json::serialize(bj::object{{"g1", bj::array{bj::object{{"p", ""}}}}}).size();
  const size_t filler = CoopRoomLink::kChunkCharacters - around;
  link->send("g1", {{"p", std::string(filler, 'x')}});
  link->flush();
  auto sent = relay().sentOf("coop_frames");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].at("d").as_string().size(), CoopRoomLink::kChunkCharacters);
  EXPECT_EQ(sent[0].at("id"), 1);
  EXPECT_EQ(sent[0].at("n"), 1);

  // One character more than fits: the batch is cut into a full chunk and a second one that holds a
  // single character.
  link->send("g1", {{"p", std::string(filler + 1, 'x')}});
  link->flush();
  sent = relay().sentOf("coop_frames");
  // sentOf lists everything since the room opened: the one chunk of batch 1 and the two of batch
  // 2.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1].at("id"), 2);
  EXPECT_EQ(sent[1].at("n"), 2);
  EXPECT_EQ(sent[2].at("i"), 1);
  EXPECT_EQ(sent[2].at("d").as_string().size(), 1u);

  // A flush with nothing queued sends nothing; the timer flushes on its own.
  link->flush();
  link->send("g1", {{"a", 1}});
  link->send("g2", {{"b", 2}});
  link->send("g1", {{"c", 3}});
  ex.advanceMs(50);
  sent = relay().sentOf("coop_frames");
  // Three messages from before and one from the timer. The empty flush added none, and the frames
  // for two peers share one batch with each peer's order kept.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[3].at("d"), R"({"g1":[{"a":1},{"c":3}],"g2":[{"b":2}]})");
}

TEST_F(CoopRoomLinkTest, ChunksOfAMultiByteTextAreCutBetweenCharacters) {
  openWith(true, bj::array{peer("g1", "guest")});
  // Two-byte characters across the cut: each chunk stays valid UTF-8.
  link->send("g1", {{"p", std::string(CoopRoomLink::kChunkCharacters, 'a') + "\xC3\xA9\xC3\xA9"}});
  link->flush();
  const auto sent = relay().sentOf("coop_frames");
  ASSERT_EQ(sent.size(), 2u);
  std::string joined;
  for (const auto& m : sent) joined += std::string(m.at("d").as_string());
  // A single piece need not be JSON by itself; the pieces joined in order must be.
  EXPECT_TRUE(json::parse(joined).has_value());
  // A byte whose top two bits are 10 continues a UTF-8 character: 0xA9 & 0xC0 is 0x80, while the
  // lead byte 0xC3 gives 0xC0.
  EXPECT_NE(static_cast<unsigned char>(sent[1].at("d").as_string()[0]) & 0xC0, 0x80u);
}

TEST_F(CoopRoomLinkTest, InterleavedBatchesReassembleAndBadChunksAreDropped) {
  openWith(false, bj::array{peer("h", "host"), peer("g2", "guest")});
  // The bare 7 is not a frame and must be skipped, and the share of "g2" is not this link's to
  // report.
  const std::string a = R"({"me":[{"n":1},7,{"n":2}]})", b = R"({"me":[{"n":3}],"g2":[{"n":9}]})";
  // The cut at 10 falls inside the JSON, so neither half parses alone. The second batch comes with
  // its last piece first, and must be joined by place and not by arrival.
  relay().deliver(chunk("h", 1, 0, 2, a.substr(0, 10)));
  relay().deliver(chunk("h", 2, 1, 2, b.substr(10)));
  relay().deliver(chunk("h", 2, 0, 2, b.substr(0, 10)));
  relay().deliver(chunk("h", 1, 1, 2, a.substr(10)));
  ASSERT_EQ(frames.size(), 3u);
  // Batch 2 was complete at the third chunk, before batch 1 at the fourth, so its frame 3 comes
  // ahead of 1 and 2.
  EXPECT_EQ(frames[0].second.at("n"), 3);
  EXPECT_EQ(frames[1].second.at("n"), 1);
  EXPECT_EQ(frames[2].second.at("n"), 2);
  EXPECT_EQ(frames[0].first, "h");

  frames.clear();
  // A valid batch for "me": if one of the malformed chunks below were taken, its frame would show
  // up in `frames`.
  const std::string whole = R"({"me":[{"n":5}]})";
  relay().deliver(chunk("h", 3, 0, 129, whole));  // over 128 chunks
  relay().deliver(chunk("h", 3, 2, 2, whole));    // i = n
  // Here the id is a string, where a chunk has to carry a number.
  relay().deliver({{"t", "coop_frames"}, {"from", "h"}, {"id", "4"}, {"i", 0}, {"n", 1}, {"d", whole}});
  relay().deliver(chunk("h", 5, 0, 1, "not json"));
  // Parses as JSON, but the share of "me" is an object and not an array of frames.
  relay().deliver(chunk("h", 6, 0, 1, R"({"me":{"n":1}})"));
  // A later chunk with another count discards the partial batch.
  relay().deliver(chunk("h", 7, 0, 3, whole.substr(0, 4)));
  relay().deliver(chunk("h", 7, 1, 2, whole.substr(4)));
  relay().deliver(chunk("h", 7, 1, 3, whole.substr(4)));
  EXPECT_TRUE(frames.empty());
  // The one buffer is what remains of batch 7. The refused chunks and the batches that could not
  // be read left nothing behind.
  EXPECT_EQ(link->pendingChunkBuffers(), 1u);
}

TEST_F(CoopRoomLinkTest, OnlyTheHostReachesAGuestAndOnlyGuestsReachTheHost) {
  openWith(false, bj::array{peer("h", "host"), peer("g2", "guest")});
  // "g2" is a known peer and "stranger" is not, but a guest takes frames from neither.
  batchFrom("g2", 1, {{"me", bj::array{bj::object{{"from", "guest"}}}}});
  batchFrom("stranger", 1, {{"me", bj::array{bj::object{{"from", "stranger"}}}}});
  EXPECT_TRUE(frames.empty());

  openWith(true, bj::array{peer("g1", "guest"), peer("h2", "host")});
  batchFrom("g1", 1, {{"me", bj::array{bj::object{{"ok", true}}}}});
  // "h2" is in the room, but under the role of a host, and a host listens to guests.
  batchFrom("h2", 1, {{"me", bj::array{bj::object{{"ok", false}}}}});
  relay().deliver({{"t", "peer_left"}, {"peerId", "g1"}});
  batchFrom("g1", 2, {{"me", bj::array{bj::object{{"ok", false}}}}});  // no longer a peer
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].second.at("ok"), true);
}

TEST_F(CoopRoomLinkTest, MembershipChangesAndAFailingFrameHandler) {
  openWith(true, bj::array{});
  // The relay may announce the link's own arrival, which must not make it a peer of itself.
  relay().deliver({{"t", "peer_joined"}, {"peer", peer("me", "guest")}});
  // An entry with nothing but an id still joins, with "Adventurer" as its name and "guest" as its
  // role.
  relay().deliver({{"t", "peer_joined"}, {"peer", bj::object{{"peerId", "g1"}}}});
  EXPECT_EQ(joined, std::vector<std::string>{"g1"});
  ASSERT_EQ(link->peers().size(), 1u);
  EXPECT_EQ(link->peers()[0].name, "Adventurer");
  EXPECT_EQ(link->peers()[0].role, "guest");

  // The first frame throws. The second one of the same batch must still be handled, and the
  // failure is logged once.
  batchFrom("g1", 1, {{"me", bj::array{bj::object{{"boom", 1}}, bj::object{{"fine", 1}}}}});
  EXPECT_EQ(handled, 2);
  ASSERT_EQ(fake.logs.size(), 1u);
  EXPECT_EQ(fake.logs[0], "co-op frame from g1 failed: bad frame");

  link->send("g1", {{"x", 1}});
  relay().deliver({{"t", "peer_left"}, {"peerId", "g1"}});
  EXPECT_EQ(left, std::vector<std::string>{"g1"});
  link->flush();
  EXPECT_TRUE(relay().sentOf("coop_frames").empty());  // its queue went with it
}

TEST_F(CoopRoomLinkTest, HostLeftClosesOnceAndCloseNeverReports) {
  openWith(false, bj::array{peer("h", "host")});
  relay().deliver({{"t", "host_left"}, {"peerId", "h"}});
  // The connection drops after the host has already left. The room is closed by then, so no second
  // report may follow.
  relay().dropByPeer();
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0], std::make_pair(std::string("Host left the co-op world"), true));
  EXPECT_FALSE(link->isOpen());
  link->send("h", {{"lost", 1}});

  openWith(true, bj::array{peer("g1", "guest")});
  // Still in the queue when close() is called, which has to send it before the "leave".
  link->send("g1", {{"last", 1}});
  auto c = link->close();
  // close() gives the "leave" 40 ms to go out before it disconnects, so its future is not ready at
  // once.
  ex.advanceMs(40);
  ex.runUntilIdle();
  ASSERT_TRUE(c.isReady());
  EXPECT_EQ(relay().sentOf("coop_frames").size(), 1u);  // flushed before leaving
  EXPECT_EQ(relay().sentOf("leave").size(), 1u);
  EXPECT_EQ(relay().disconnects, 1);
  // The owner asked for this close itself and is told through the future, not through roomClosed.
  EXPECT_TRUE(closes.empty());
}

TEST_F(CoopRoomLinkTest, CloseWhileTheRelayIsDownSendsNoLeaveAndFramesWait) {
  openWith(true, bj::array{peer("g1", "guest")});
  relay().connected = false;  // down without a close report yet
  link->send("g1", {{"kept", 1}});
  // A flush on a dead connection must leave the queue as it is, or the frame would be lost.
  link->flush();
  relay().connected = true;
  link->flush();
  EXPECT_EQ(relay().sentOf("coop_frames").size(), 1u);  // queued frames went out once back

  relay().connected = false;
  auto c = link->close();
  ex.runUntilIdle();  // no 40 ms wait
  EXPECT_TRUE(c.isReady());
  EXPECT_TRUE(relay().sentOf("leave").empty());
  // A drop that the transport reports after close() must stay silent too.
  relay().dropByPeer();
  EXPECT_TRUE(closes.empty());
}

TEST_F(CoopRoomLinkTest, UnfinishedBuffersExpireAndEachSenderHoldsAtMostEight) {
  openWith(true, bj::array{peer("g1", "guest"), peer("g2", "guest")});
  // Ten first halves from one sender with room for eight: ids 1 and 2 have to go, and 3 to 10
  // stay. The limit is per sender, so the buffer of "g2" is not pushed out.
  for (int id = 1; id <= 10; ++id) relay().deliver(chunk("g1", id, 0, 2, "{"));
  relay().deliver(chunk("g2", 1, 0, 2, "{"));
  EXPECT_EQ(link->pendingChunkBuffers(), 9u);  // eight of g1, one of g2
  // The newest of g1 survived the cap and still completes.
  relay().deliver(chunk("g1", 10, 1, 2, R"("me":[{"k":10}]})"));
  ASSERT_EQ(frames.size(), 1u);
  // The first half of id 1 is gone, so this second half completes nothing.
  relay().deliver(chunk("g1", 1, 1, 2, R"("me":[{"k":1}]})"));  // the oldest was dropped
  EXPECT_EQ(frames.size(), 1u);

  ex.advanceMs(30000);
  // A new chunk arrives before the count is taken, and it is the one buffer young enough to stay.
  relay().deliver(chunk("g2", 2, 0, 2, "{"));
  EXPECT_EQ(link->pendingChunkBuffers(), 1u);  // everything older than 30 s went
}

TEST_F(CoopRoomLinkTest, FriendRequestsReachBothHandlersInOrder) {
  openWith(true, bj::array{});
  std::vector<std::string> calls;
  // Set after the room has opened: the link must look the handlers up when a request comes in.
  friends.onRelayRequest = [&](const std::string& id, const std::string& name, const std::string& code) {
    calls.push_back("relay " + id + " " + name + " " + code);
  };
  friends.onFriendRequest = [&](const std::string& name, const std::string&) { calls.push_back("friend " + name); };
  relay().deliver({{"t", "friend_request"}, {"fromName", "Bo"}});  // no id: nowhere
  relay().deliver({{"t", "friend_request"}, {"requestId", "r1"}});
  // A missing name becomes "Someone" and a missing code stays empty, hence the space at the end.
  // The relay's handler runs before the friend handler.
  EXPECT_EQ(calls, (std::vector<std::string>{"relay r1 Someone ", "friend Someone"}));
}

}  // namespace coop_room_link_test
