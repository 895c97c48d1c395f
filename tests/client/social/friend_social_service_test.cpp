// The friends service: account friend actions go to the server only while
// connected, their texts, the relay requests and their answers, and how a
// snapshot (good or broken) reaches the device's own list.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <boost/json.hpp>
#include <filesystem>

#include "client/social/friend_doors_fake.h"
#include "components/ui/social/friend_social_service.h"
#include "platform/runtime/executor.h"
#include "platform/store/preferences.h"

using namespace vorthune;
namespace fs = std::filesystem;

namespace friend_social_service_test {

// Each test gets its own preferences file, repository and service, with a fake in place of the
// server and relay. The reference members are short names for fields of doors, so setting
// serverAnswer here changes what the fake answers next. They have to stay below doors, because
// members are initialised in the order they are declared.
struct FriendServiceFixture : ::testing::Test {
  engine::VirtualExecutor ex;
  fs::path dir;
  std::unique_ptr<engine::Preferences> prefs;
  std::unique_ptr<FriendsRepository> repo;
  std::unique_ptr<FriendSocialService> service;
  socialtest::FakeFriendDoors doors;
  bool& online = doors.online;
  std::optional<std::string>& serverAnswer = doors.serverAnswer;  // the error the server gives, none: done
  std::optional<std::string>& relayAnswer = doors.relayAnswer;
  FriendAddResult& addAnswer = doors.addAnswer;
  std::vector<socialtest::FakeFriendDoors::Sent>& sent = doors.sent;
  std::vector<std::pair<bool, std::string>>& relayAnswers = doors.relayAnswers;

  void SetUp() override {
    // mkdtemp writes the folder's real name over the X's, so the pattern has to be a writable
    // array and not a string literal.
    char pattern[] = "/tmp/vorthune-friend-service-XXXXXX";
    dir = fs::path(mkdtemp(pattern));
    prefs = std::make_unique<engine::Preferences>(dir / "preferences.json");
    size_t letter = 0;
    // The lambda counts in its own copy of letter, so every test starts again from letter 0. Each
    // later object is built over the one before it: preferences, then repository, then service.
    repo = std::make_unique<FriendsRepository>(*prefs, [letter]() mutable { return letter++; },
                                               [] { return int64_t(7); });
    service = std::make_unique<FriendSocialService>(*repo, doors);
  }
  void TearDown() override {
    // Destroyed in the reverse of the order they were made, since the service uses the repository
    // and the repository uses the preferences. Without these resets the members would outlive this
    // function, and so also the folder removed at its end.
    service.reset();
    repo.reset();
    prefs.reset();
    fs::remove_all(dir);
  }
  // Runs all queued work and then reads the answer; nullopt means done, a text is the error. The
  // future must be settled once the executor is idle, so an answer the test completes later cannot
  // go through here. The check is an EXPECT because a gtest ASSERT cannot be used in a function
  // that returns a value.
  std::optional<std::string> run(engine::Future<std::optional<std::string>> f) {
    ex.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    return f.get();
  }
  static FriendRequest requestFrom(std::string id, std::string name) {
    FriendRequest r;
    r.id = std::move(id);
    // Reads name before the last assignment moves it away; the other way round the account id
    // would lose its name part. "Ann" gives "acc-Ann".
    r.fromAccountId = "acc-" + name;
    r.toAccountId = "acc-me";
    r.fromDisplayName = std::move(name);
    return r;
  }
};

TEST_F(FriendServiceFixture, AccountActionsNeedTheServerAndSayWhatHappened) {
  online = false;
  // Offline, each action has its own refusal text, and nothing may reach the door, not even to be
  // sent later.
  EXPECT_EQ(run(service->acceptRequest(requestFrom("r1", "Ann"))), "Reconnect to accept MMO requests");
  EXPECT_EQ(run(service->declineRequest(requestFrom("r1", "Ann"))), "Reconnect to decline MMO requests");
  EXPECT_EQ(run(service->sendToActorId("chr-b", "Bo")), "Connect to the sim server to send friend requests");
  EXPECT_TRUE(sent.empty());

  online = true;
  EXPECT_EQ(run(service->acceptRequest(requestFrom("r1", "Ann"))), std::nullopt);
  // A success speaks through notice and a failure through message, so each check also looks at the
  // other one.
  EXPECT_EQ(service->notice, "Added Ann");
  EXPECT_FALSE(service->message);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].action, "accept");
  EXPECT_EQ(sent[0].target.requestId, "r1");

  EXPECT_EQ(run(service->sendToActorId("chr-b", "Bo")), std::nullopt);
  EXPECT_EQ(service->notice, "Friend request sent to Bo");
  EXPECT_EQ(sent.back().target.targetActorId, "chr-b");
  EXPECT_FALSE(sent.back().target.targetAccountId) << "the server finds the account";
  // The fake hands out "c0", "c1" and so on, so two equal ids would mean that one was used again.
  EXPECT_NE(sent[0].clientRequestId, sent.back().clientRequestId);

  serverAnswer = "Request already pending";
  EXPECT_EQ(run(service->sendToActorId("chr-b", "Bo")), "Request already pending");
  EXPECT_EQ(service->message, "Request already pending");
  EXPECT_FALSE(service->notice) << "the old notice is cleared before sending";
}

TEST_F(FriendServiceFixture, RemovingGoesToTheServerOnlyForAnOnlineAccountFriend) {
  repo->addVerifiedFriend("Cy", "CYCY");
  // addVerifiedFriend returns only an error text, so the id it made for the entry is read back
  // from the list.
  const std::string codeId = repo->friends().front().id;
  EXPECT_EQ(run(service->removeFriend(SocialFriend{codeId, "Cy", "CYCY", 7, SocialFriendSource::relay})), std::nullopt);
  EXPECT_TRUE(repo->friends().empty());
  EXPECT_TRUE(sent.empty()) << "a friend by code is this device's alone";

  SocialSnapshot snap;
  snap.friends.push_back({"acc-ann", "Ann", "", 5, SocialFriendSource::mmo});
  service->applyMmoSnapshot(snap);
  ASSERT_EQ(repo->friends().size(), 1u);
  online = false;
  EXPECT_EQ(run(service->removeFriend(snap.friends[0])), std::nullopt);
  EXPECT_TRUE(repo->friends().empty()) << "offline: the local entry only";
  EXPECT_TRUE(sent.empty());
  // Taken in while the door still says offline: only sending depends on the connection, not
  // applying a snapshot.
  service->applyMmoSnapshot(snap);
  EXPECT_EQ(repo->friends().size(), 1u) << "the server's next snapshot brings it back";

  online = true;
  (void)run(service->removeFriend(snap.friends[0]));
  // Ann was removed twice, but only the online removal is here, so the offline one was not queued
  // and sent on reconnecting.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].action, "remove");
  EXPECT_EQ(sent[0].target.targetAccountId, "acc-ann");
}

TEST_F(FriendServiceFixture, RelayRequestsAreListedOnceAndAnsweredThroughThePresence) {
  service->ingestRelayRequest("DDEE", "Dee", "q1");
  // An exact repeat of the same request, as a relay might deliver it twice; it must neither add a
  // row nor raise the count.
  service->ingestRelayRequest("DDEE", "Dee", "q1");
  ASSERT_EQ(service->relayRequests.size(), 1u);
  EXPECT_EQ(service->notice, "Dee sent a friend request");
  EXPECT_EQ(service->pendingIncomingCount(), 1);

  relayAnswer = "Relay not connected";
  EXPECT_EQ(run(service->acceptRelay(service->relayRequests[0])), "Relay not connected");
  EXPECT_EQ(service->relayRequests.size(), 1u) << "a failed answer keeps the request";

  relayAnswer.reset();
  EXPECT_EQ(run(service->acceptRelay(service->relayRequests[0])), std::nullopt);
  EXPECT_TRUE(service->relayRequests.empty());
  EXPECT_EQ(service->notice, "Added Dee");
  // Accepting also writes the friend to the device's list under the code that came with the
  // request; no server snapshot is involved.
  ASSERT_EQ(repo->friends().size(), 1u);
  EXPECT_EQ(repo->friends()[0].friendCode, "DDEE");
  // The fake records an answer before it returns its error, so the failed attempt is in
  // relayAnswers too and back() is the latest one.
  EXPECT_EQ(relayAnswers.back(), (std::pair<bool, std::string>{true, "q1"}));

  service->ingestRelayRequest("FFGG", "Fay", "q2");
  relayAnswer = "Relay not connected";
  // Index 0 is Fay's request only because accepting Dee's took it out of the list.
  EXPECT_EQ(run(service->declineRelay(service->relayRequests[0])), "Relay not connected");
  EXPECT_TRUE(service->relayRequests.empty()) << "a decline drops the request in any case";
}

TEST_F(FriendServiceFixture, AddingByCodeNamesTheFriendAsTheRelayOrThePlayerSays) {
  EXPECT_EQ(run(service->sendByFriendCode("ab", "MINE", "Me", "")), "Friend code must be 4 letters");
  addAnswer = {.ok = false};
  // The answer is the relay's refusal and not the text about 4 letters, so "qx-hh jj" passed the
  // code check: the prefix, the inner space and the small letters do not count against it.
  EXPECT_EQ(run(service->sendByFriendCode("qx-hh jj", "MINE", "Me", "")), "Friend not found or offline");
  addAnswer = {.ok = true, .name = std::string("  "), .friendCode = std::nullopt};
  // The nickname loses its outer spaces as well: " Harry " is announced as "Harry".
  EXPECT_EQ(run(service->sendByFriendCode("hhjj", "MINE", "Me", " Harry ")), std::nullopt);
  EXPECT_EQ(service->notice, "Added Harry") << "a blank relay name gives the nickname";
  addAnswer = {.ok = true, .name = std::nullopt, .friendCode = std::string("KKLL")};
  EXPECT_EQ(run(service->sendByFriendCode("kkll", "MINE", "Me", "")), std::nullopt);
  EXPECT_EQ(service->notice, "Added KKLL") << "no names at all give the code";
  // The relay would still answer ok here; the refusal comes from KKLL being on the list since the
  // add before.
  EXPECT_EQ(run(service->sendByFriendCode("kkll", "MINE", "Me", "")), "Already on your friends list");
}

TEST_F(FriendServiceFixture, SnapshotsFeedTheListAndABrokenOneChangesNothing) {
  const auto good = boost::json::parse(R"({"incoming":[{"id":"r1","fromAccountId":"acc-b","toAccountId":"acc-me",
      "fromDisplayName":"Bo","status":"pending"}],"outgoing":[],
      "friends":[{"accountId":"acc-ann","displayName":"alice","source":"mmo"}],"onlineAccountIds":["acc-ann"]})");
  service->applyMmoSnapshot(good.as_object());
  EXPECT_EQ(service->pendingIncomingCount(), 1);
  EXPECT_TRUE(service->social.isOnline("acc-ann"));
  ASSERT_EQ(repo->friends().size(), 1u);
  // Outer spaces and letter case are ignored, so "  ALICE " finds "alice". The ASSERT guards the
  // next line, which dereferences the result.
  ASSERT_TRUE(service->friendMatchingName("  ALICE "));
  EXPECT_EQ(service->friendMatchingName("  ALICE ")->accountId, "acc-ann");
  // A name of spaces only is empty once trimmed and must match nobody.
  EXPECT_FALSE(service->friendMatchingName("   "));

  // A request without its addressee cannot be read: the whole snapshot is refused.
  const auto broken = boost::json::parse(R"({"incoming":[{"id":"r2","fromAccountId":"acc-c"}],"friends":[]})");
  service->applyMmoSnapshot(broken.as_object());
  // The broken snapshot carries an empty friends list. Had it been applied up to the bad request
  // or past it, Ann would be gone from both places, so these two sizes show that reading finishes
  // before anything is changed.
  EXPECT_EQ(service->social.friends.size(), 1u);
  EXPECT_EQ(repo->friends().size(), 1u) << "the local list keeps its account friends";
  ASSERT_TRUE(service->message);
}

TEST(SocialSnapshotReading, RowsDefaultsAndRefusals) {
  const auto read = [](const char* text) {
    return SocialSnapshot::fromJson(boost::json::parse(text).as_object());
  };
  // Entries that are not objects are skipped; strings only in the online set.
  const SocialSnapshot s = read(R"({"incoming":[1,"x",{"id":"r","fromAccountId":"a","toAccountId":"b",
      "status":"ACCEPTED","createdAtMs":12.9}],"friends":[{"id":"acc-1"}],"onlineAccountIds":["a",7,null]})");
  ASSERT_EQ(s.incoming.size(), 1u);
  EXPECT_EQ(s.incoming[0].status, FriendRequestStatus::pending) << "the match is exact";
  // A time with a fraction is cut, 12.9 to 12. The device's own entries are stricter: FriendEntry
  // refuses 1.5.
  EXPECT_EQ(s.incoming[0].createdAtMs, 12);
  EXPECT_FALSE(s.incoming[0].respondedAtMs);
  ASSERT_EQ(s.friends.size(), 1u);
  EXPECT_EQ(s.friends[0].accountId, "acc-1") << "\"id\" stands in for the account id";
  EXPECT_EQ(s.friends[0].source, SocialFriendSource::mmo);
  EXPECT_EQ(s.onlineAccountIds, (std::set<std::string>{"a"}));
  // An empty friend code is left out of the JSON instead of being written as an empty string.
  EXPECT_FALSE(s.friends[0].toJson().contains("friendCode"));

  // A list of the wrong type throws, while a wrong entry inside a list, like the 1 and "x" above,
  // is only skipped. Inside an object, a member of the wrong type or a missing account id throws
  // again.
  EXPECT_THROW(read(R"({"incoming":"x"})"), SocialJsonTypeError);
  EXPECT_THROW(read(R"({"friends":[{"displayName":5}]})"), SocialJsonTypeError);
  EXPECT_THROW(read(R"({"outgoing":[{"id":"r","fromAccountId":"a"}]})"), SocialJsonTypeError);

  // What the server writes reads back the same.
  SocialSnapshot full = s;
  // The request is declined on purpose: pending is what an unreadable status falls back to, so a
  // pending one would still compare equal if the status were lost on the way.
  full.outgoing.push_back(FriendRequest{"q", "b", "a", "B", "A", "", FriendRequestStatus::declined, 3, 4});
  EXPECT_EQ(read(boost::json::serialize(full.toJson()).c_str()), full);
}

}  // namespace friend_social_service_test
