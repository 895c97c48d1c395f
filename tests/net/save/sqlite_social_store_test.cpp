/*
 * Drives the friends database through sends, answers, removals and reopens, on a temporary file
 * with a clock the tests move by hand. An action either goes through or throws a refusal, and the
 * tests compare its exact text, which also shows which check ran first. Client ids guard against
 * replays per account, while request ids name the request to answer. The last test needs no file
 * and covers how a snapshot is written as JSON.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "save/sqlite_social_store.h"

using namespace vorthune;
namespace fs = std::filesystem;

namespace sqlite_social_store_test {

struct SocialStoreTest : ::testing::Test {
  void SetUp() override {
    char pattern[] = "/tmp/vorthune-social-XXXXXX";
    dir = fs::path(mkdtemp(pattern));
    path = (dir / "social.db").string();
    open();
  }
  void TearDown() override {
    // The database is closed before its directory is deleted.
    file.reset();
    fs::remove_all(dir);
  }
  void open() {
    // The old connection goes first, so the new one never shares the file with it and sees only
    // what was saved.
    file.reset();
    file = std::make_unique<SqliteSocialFile>(path, [this] { return now; });
  }
  // The refusal text of an action, or "" when it went through.
  template <class F>
  std::string refusal(F&& action) {
    // Only store refusals become text; any other exception escapes and fails the test.
    try {
      action();
      return "";
    } catch (const SocialStoreException& e) {
      return e.what();
    }
  }
  FriendRequest send(const std::string& cid, const std::string& from, const std::string& to, const std::string& id) {
    return file->sendRequest(cid, from, "Name " + from, id, to, "Name " + to);
  }
  fs::path dir;
  std::string path;
  // Milliseconds, read through the callback at each use, so adding to it moves time for an open
  // file.
  int64_t now = 1'700'000'000'000;
  std::unique_ptr<SqliteSocialFile> file;
};

TEST_F(SocialStoreTest, PendingRequestsBlockBothWaysAndReplaysAreRefused) {
  EXPECT_EQ(refusal([&] { send("c1", "A", "A", "r0"); }), "Cannot friend yourself");
  EXPECT_EQ(refusal([&] { send("c1", "", "B", "r0"); }), "Missing account");
  // c1 goes through although two sends with it were refused above: a refused send does not use up
  // its client id.
  EXPECT_EQ(refusal([&] { send("c1", "A", "B", "r1"); }), "");
  // Another target and request id do not help, since A has already spent c1.
  EXPECT_EQ(refusal([&] { send("c1", "A", "C", "r2"); }), "duplicate client request");
  EXPECT_EQ(refusal([&] { send("c2", "A", "B", "r3"); }), "Request already pending");
  EXPECT_EQ(refusal([&] { send("c1", "B", "A", "r4"); }), "They already sent you a request");  // A's ids are A's
  const SocialSnapshot b = file->load("B");
  ASSERT_EQ(b.incoming.size(), 1u);
  EXPECT_EQ(b.pendingIncomingCount(), 1);
  EXPECT_EQ(b.incoming[0].id, "r1");
  EXPECT_EQ(file->load("A").outgoing.size(), 1u);
}

TEST_F(SocialStoreTest, AnAcceptMakesFriendsOnBothSidesThatSurviveARestart) {
  send("c1", "A", "B", "r1");
  send("c2", "A", "C", "r2");
  // Moves the clock so that the answer's time differs from the time of sending.
  now += 5000;
  // A sent r1, and only the account it was sent to may answer it.
  EXPECT_EQ(refusal([&] { file->respondRequest(true, "A", "c3", "r1"); }), "Not your request");
  EXPECT_EQ(refusal([&] { file->respondRequest(true, "B", "c3", "nope"); }), "request not found");
  const FriendRequest settled = file->respondRequest(true, "B", "c3", "r1");
  EXPECT_EQ(settled.status, FriendRequestStatus::accepted);
  EXPECT_EQ(settled.respondedAtMs, now);
  // c4 is a fresh client id, so the refusal comes from the request's status and not from the
  // replay check.
  EXPECT_EQ(refusal([&] { file->respondRequest(true, "B", "c4", "r1"); }), "Request is no longer pending");
  file->respondRequest(false, "C", "c1", "r2");
  open();  // a restart of the server
  const SocialSnapshot a = file->load("A");
  ASSERT_EQ(a.friends.size(), 1u);
  EXPECT_EQ(a.friends[0].accountId, "B");
  EXPECT_EQ(a.friends[0].displayName, "Name B");
  EXPECT_EQ(a.friends[0].addedAtMs, now);
  ASSERT_EQ(file->load("B").friends.size(), 1u);
  EXPECT_EQ(a.outgoing[0].status, FriendRequestStatus::accepted);
  EXPECT_EQ(a.outgoing[1].status, FriendRequestStatus::declined);
  EXPECT_EQ(refusal([&] { send("c9", "B", "A", "r5"); }), "Already friends");
  // After a decline a new request may go out, with a new id.
  EXPECT_EQ(refusal([&] { send("c9", "A", "C", "r6"); }), "");
  // Removed from B's side, though A sent the request; the friendship ends for both.
  file->removeFriend("B", "A");
  EXPECT_TRUE(file->load("A").friends.empty());
  EXPECT_TRUE(file->load("B").friends.empty());
}

TEST_F(SocialStoreTest, SendsAreRateLimitedAndOldKeysAndSettledRequestsPruned) {
  // The clock stands still here, so all these sends fall into one window and fill it exactly.
  for (int64_t i = 0; i < SqliteSocialFile::kSendsPerWindow; ++i) {
    send("k" + std::to_string(i), "A", "T" + std::to_string(i), "r" + std::to_string(i));
  }
  EXPECT_EQ(refusal([&] { send("kx", "A", "Tx", "rx"); }), "Too many friend requests. Try again later.");
  now += SqliteSocialFile::kSendWindowMs + 1;
  EXPECT_EQ(refusal([&] { send("kx", "A", "Tx", "rx"); }), "");
  // Settle more than are kept: the oldest settled requests go, pending stay.
  for (int64_t i = 0; i < SqliteSocialFile::kSettledKept + 5; ++i) {
    const std::string id = "s" + std::to_string(i), from = "F" + std::to_string(i);
    // One millisecond per round gives each settled request its own time, so which are oldest is
    // well defined.
    now += 1;
    // Each round has a new sender, so the shared client id x is no replay and no sender nears the
    // rate limit.
    send("x", from, "A", id);
    file->respondRequest(false, "A", "d" + std::to_string(i), id);
  }
  const SocialSnapshot a = file->load("A");
  int64_t settled = 0;
  for (const auto* list : {&a.incoming, &a.outgoing})
    for (const auto& r : *list) settled += r.status != FriendRequestStatus::pending;
  // Five more were settled than are kept, and those five are gone.
  EXPECT_EQ(settled, SqliteSocialFile::kSettledKept);
  // A's sends were never answered, so the full window plus the one to Tx all remain.
  EXPECT_EQ(a.outgoing.size(), static_cast<size_t>(SqliteSocialFile::kSendsPerWindow + 1));
  // The oldest replay keys were let go; the latest is kept.
  EXPECT_EQ(refusal([&] { file->respondRequest(false, "A", "k0", "gone"); }), "request not found");
  const std::string last = "d" + std::to_string(SqliteSocialFile::kSettledKept + 4);
  EXPECT_EQ(refusal([&] { file->respondRequest(false, "A", last, "gone"); }), "duplicate client request");
}

TEST(SocialSnapshotTest, OnlineIdsAreWrittenSortedAndOnlyWhenThere) {
  SocialSnapshot s;
  EXPECT_FALSE(s.toJson().contains("onlineAccountIds"));
  // Sorting goes by character code, so the capital C comes before a and b.
  s.onlineAccountIds = {"b", "a", "C"};
  const boost::json::object written = s.toJson();
  const auto& online = written.at("onlineAccountIds").as_array();
  ASSERT_EQ(online.size(), 3u);
  EXPECT_EQ(online[0].as_string(), "C");
  EXPECT_EQ(online[1].as_string(), "a");
  EXPECT_EQ(online[2].as_string(), "b");
  // Matching is case-sensitive, and text that is not recognised reads as pending.
  EXPECT_EQ(friendRequestStatusFromWire("ACCEPTED"), FriendRequestStatus::pending);
}

}  // namespace sqlite_social_store_test
