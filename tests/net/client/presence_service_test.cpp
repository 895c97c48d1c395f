// Presence and friend requests by code against a relay the test plays.
#include <gtest/gtest.h>

#include <filesystem>

#include "net/client/fake_relay_transport.h"
#include "net/client/presence_service.h"

namespace presence_service_test {

using namespace vorthune;
using fake_relay::FakeRelayServices;
namespace bj = boost::json;

// Letters are raised to upper case and characters other than letters and digits are dropped; then
// a leading QX goes if exactly four characters remain after it. So qx-ab12 becomes QXAB12 and then
// AB12, while QXA and QXABC12 keep their prefix.
TEST(FriendCodeTest, CodesNormaliseByTheFriendsListRule) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{" ab12 ", "AB12"}, {"qx-ab12", "AB12"}, {"QXAB12", "AB12"}, {"a-b 1.2", "AB12"},
               {"QXA", "QXA"},     {"QXABC12", "QXABC12"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(normalizeFriendCode(c.in), c.out) << c.in;
}

TEST(FriendCodeTest, TheDeviceCodeIsMadeOnceAndKept) {
  engine::VirtualExecutor ex;
  const auto dir = std::filesystem::temp_directory_path() / ("vorthune-code-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string first, second;
  {
    // The inner scope ends the store and the preferences before remove_all deletes the directory
    // under them.
    engine::Preferences prefs(dir / "prefs.json");
    DeviceFriendCodeStore store(prefs);
    auto a = store.myCode();
    ex.runUntilIdle();
    first = a.get();
    auto b = store.myCode();
    ex.runUntilIdle();
    second = b.get();
    EXPECT_EQ(prefs.getString(DeviceFriendCodeStore::kKey), first);
  }
  EXPECT_EQ(first.size(), 4u);
  // A generated code must already be in normal form, otherwise the same code typed by a friend
  // would normalise to something that doesn't match it.
  EXPECT_EQ(first, normalizeFriendCode(first));
  EXPECT_EQ(first, second);
  std::filesystem::remove_all(dir);
}

class PresenceTest : public ::testing::Test {
 protected:
  engine::VirtualExecutor ex;
  FakeRelayServices fake;
  PresenceService presence{fake};
  int notified = 0;

  void SetUp() override { presence.addListener([this] { ++notified; }); }
  // A start still waiting for its answer ends before the executor goes.
  void TearDown() override {
    auto f = presence.stop();
    ex.runUntilIdle();
  }
  // Running until idle lets no timeout pass, so a start that reached the relay returns with its
  // answer still open. The test then supplies one with deliver or lets the wait run out with
  // advanceMs.
  engine::Future<void> start(const std::string& code = "ab12") {
    auto f = presence.start(code, "Ann", "127.0.0.1");
    ex.runUntilIdle();
    return f;
  }
};

// Both codes normalise to a length other than four, so start ends before asking for a transport
// and leaves neither an error nor a notification.
TEST_F(PresenceTest, AnOwnCodeOfAnotherLengthDoesNothing) {
  for (const char* code : {"abc", "abcde"}) {
    auto f = start(code);
    EXPECT_TRUE(f.isReady());
  }
  EXPECT_TRUE(fake.made.empty());
  EXPECT_EQ(notified, 0);
  EXPECT_FALSE(presence.lastError);
}

TEST_F(PresenceTest, StartAnnouncesTheCodeAndPingsOnceAccepted) {
  auto f = start();
  auto& relay = fake.last();
  ASSERT_EQ(relay.sent.size(), 1u);
  const bj::object first = relay.sent[0];
  EXPECT_EQ(first.at("t"), "presence");
  EXPECT_EQ(first.at("friendCode"), "AB12");
  EXPECT_EQ(first.at("token"), "tok-secret");
  EXPECT_EQ(first.at("peerId").as_string().size(), 12u);
  relay.deliver({{"t", "presence_ok"}});
  ex.runUntilIdle();
  EXPECT_TRUE(f.isReady());
  ex.advanceMs(40000);
  // Two pings in 40000 ms fit a steady interval above 13333 and up to 20000 ms, counted from the
  // acceptance.
  EXPECT_EQ(relay.sentOf("presence_ping").size(), 2u);

  // A later error is kept but the connection stays.
  relay.deliver({{"t", "error"}, {"message", "Busy"}});
  EXPECT_EQ(presence.lastError, "Busy");
  EXPECT_TRUE(presence.isConnected());

  // The result is an error text, so nullopt means that the answer went out to the relay.
  auto yes = presence.respondRelayRequest(true, "r1");
  EXPECT_EQ(yes.get(), std::nullopt);
  EXPECT_EQ(relay.sentOf("friend_accept").at(0).at("requestId"), "r1");

  relay.dropByPeer();
  EXPECT_FALSE(presence.isConnected());
  auto no = presence.respondRelayRequest(false, "r2");
  EXPECT_EQ(no.get(), "Relay not connected");
  EXPECT_TRUE(relay.sentOf("friend_reject").empty());
}

// Each start follows a failed one on the same service, so the cases also check that a failure
// doesn't block the next try and that lastError holds the newest text.
TEST_F(PresenceTest, FailuresLandInLastError) {
  fake.token.reset();
  start();
  EXPECT_EQ(presence.lastError, "Log in for relay presence");
  EXPECT_TRUE(fake.made.empty());

  fake.token = "tok";
  start();
  ex.advanceMs(6000);
  EXPECT_EQ(presence.lastError, "Presence timed out — is the relay running?");
  EXPECT_FALSE(presence.isConnected());

  start();
  fake.last().deliver({{"t", "error"}, {"message", "Unauthorized: token revoked"}});
  ex.runUntilIdle();
  EXPECT_EQ(presence.lastError, "Unauthorized: token revoked");
  EXPECT_EQ(fake.revoked, 1);
  EXPECT_FALSE(presence.isConnected());

  start();
  fake.last().deliver({{"t", "error"}});
  ex.runUntilIdle();
  EXPECT_EQ(presence.lastError, "Presence failed");

  // Two failing transports are queued because the fake makes a working one when its queue is
  // empty: with a single failure, a second connection attempt would succeed and hide the error.
  for (int i = 0; i < 2; ++i) {
    fake.queued.push_back(std::make_shared<fake_relay::FakeRelayTransport>());
    fake.queued.back()->failConnectWith = "refused";
  }
  start();
  ASSERT_TRUE(presence.lastError);
  EXPECT_EQ(presence.lastError->rfind("Presence failed: Could not connect to relay at 127.0.0.1", 0), 0u);
  ASSERT_FALSE(fake.logs.empty());
  EXPECT_EQ(fake.logs.back().rfind("PresenceService.start failed host=127.0.0.1: ", 0), 0u);
  // The token is tok at this point and the search is for a plain substring, so a log line with the
  // word token fails here as well.
  for (const auto& line : fake.logs) EXPECT_EQ(line.find("tok"), std::string::npos);
}

TEST_F(PresenceTest, FriendRequestsNeedAnIdAndDefaultTheName) {
  std::vector<std::string> calls;
  presence.friendRequests.onRelayRequest = [&](const std::string& id, const std::string& name, const std::string&) {
    calls.push_back(id + "/" + name);
  };
  presence.friendRequests.onFriendRequest = [&](const std::string& name, const std::string& code) {
    calls.push_back(name + "/" + code);
  };
  start();
  fake.last().deliver({{"t", "presence_ok"}});
  const int before = notified;
  // This request has no requestId, so neither callback runs. The next one has an id but no name,
  // so Someone fills in, and onRelayRequest runs before onFriendRequest.
  fake.last().deliver({{"t", "friend_request"}, {"fromName", "Bo"}});
  fake.last().deliver({{"t", "friend_request"}, {"requestId", "r9"}, {"fromCode", "ZZ99"}});
  EXPECT_EQ(calls, (std::vector<std::string>{"r9/Someone", "Someone/ZZ99"}));
  EXPECT_EQ(notified, before);
}

class FriendAddTest : public ::testing::Test {
 protected:
  engine::VirtualExecutor ex;
  FakeRelayServices fake;
  std::string host = "127.0.0.1";

  // As the game asks: the FriendNet is made for the one request and gone
  // when it has been asked (on the heap, so a late read of it is caught).
  engine::Future<FriendAddResult> add(const std::string& code = "zz-99") {
    auto net = std::make_unique<FriendNet>(fake, host);
    auto f = net->addFriend(code, "ab12", "Ann");
    net.reset();
    ex.runUntilIdle();
    return f;
  }
};

TEST_F(FriendAddTest, TheAnswerIsTrueOnlyForALiteralTrue) {
  auto f = add("qx-zz99");
  auto& relay = fake.last();
  const bj::object first = relay.sent.at(0);
  EXPECT_EQ(first.at("t"), "friend_add");
  EXPECT_EQ(first.at("friendCode"), "ZZ99");
  EXPECT_EQ(first.at("fromCode"), "AB12");
  EXPECT_EQ(first.at("token"), "tok-secret");
  relay.deliver({{"t", "friend_add_result"}, {"ok", "true"}, {"name", "Zed"}});
  // This answer comes too late: the one before it has settled the request, and its ok is the text
  // "true", which counts as false.
  relay.deliver({{"t", "friend_add_result"}, {"ok", true}, {"name", "Second"}});
  ex.runUntilIdle();
  ASSERT_TRUE(f.isReady());
  EXPECT_FALSE(f.get().ok);
  EXPECT_EQ(f.get().name, "Zed");
  // The answer carried no friendCode, so this is the code asked for, normalised from qx-zz99.
  EXPECT_EQ(f.get().friendCode, "ZZ99");
  EXPECT_EQ(relay.disconnects, 1);

  auto g = add();
  // The transport is looked up again because each add gets its own, and relay still refers to the
  // first.
  fake.last().deliver({{"t", "friend_add_result"}, {"ok", true}, {"friendCode", "qx-zz99"}});
  ex.runUntilIdle();
  EXPECT_TRUE(g.get().ok);
  EXPECT_EQ(g.get().friendCode, "ZZ99");
}

TEST_F(FriendAddTest, EachFailureHasItsText) {
  EXPECT_EQ(add("abc").get().message, "Friend code must be 4 letters");

  auto closed = add();
  fake.last().dropByPeer();
  ex.runUntilIdle();
  EXPECT_EQ(closed.get().message, "Disconnected");

  auto silent = add();
  ex.advanceMs(10000);
  EXPECT_EQ(silent.get().message, "Timed out waiting for friend");

  auto refused = add();
  fake.last().deliver({{"t", "error"}, {"message", "unauthorized"}});
  ex.runUntilIdle();
  EXPECT_EQ(refused.get().message, "unauthorized");
  EXPECT_EQ(fake.revoked, 1);

  auto bare = add();
  fake.last().deliver({{"t", "error"}});
  ex.runUntilIdle();
  EXPECT_EQ(bare.get().message, "Relay error");

  host = "relay.example";
  // One failing transport is enough for this host: a second attempt would get a working one from
  // the empty queue and leave the request waiting.
  fake.queued.push_back(std::make_shared<fake_relay::FakeRelayTransport>());
  fake.queued.back()->failConnectWith = "refused";
  EXPECT_EQ(add().get().message, "Could not reach relay at relay.example");

  fake.token.reset();
  EXPECT_EQ(add().get().message, "Log in to add friends via relay");
}

// The login's token comes after the FriendNet that asked for it is gone:
// the request still goes out with it and gets its answer.
TEST_F(FriendAddTest, ARequestOutlivesItsFriendNet) {
  // While this completer is open, add() has already destroyed the FriendNet and run the executor
  // dry. Whatever the request needs once the token arrives, such as the host and both codes, must
  // therefore be held by the request itself.
  engine::Completer<std::optional<std::string>> later;
  fake.tokenLater = later.future();
  auto f = add();
  EXPECT_TRUE(fake.made.empty()) << "no relay before the token";
  later.complete(std::string("tok-late"));
  ex.runUntilIdle();
  ASSERT_FALSE(fake.made.empty());
  EXPECT_EQ(fake.last().sent.at(0).at("token"), "tok-late");
  fake.last().deliver({{"t", "friend_add_result"}, {"ok", true}, {"name", "Zed"}});
  ex.runUntilIdle();
  ASSERT_TRUE(f.isReady());
  EXPECT_TRUE(f.get().ok);
  EXPECT_EQ(f.get().name, "Zed");
}

}  // namespace presence_service_test
