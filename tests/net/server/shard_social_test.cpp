#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "net/server/shard_fixture.h"
#include "save/sqlite_social_store.h"

namespace fs = std::filesystem;

namespace shard_social_test {

using namespace shard_fixture;

class ShardSocialTest : public ShardFixture {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vorthune-shard-social-XXXXXX";
    dir = fs::path(mkdtemp(pattern));
    social = std::make_unique<SqliteSocialStore>((dir / "social.db").string(), [this] { return nowMs; });
    SimShardConfig c = config();
    c.social = social.get();
    shard = SimShard::create(std::move(c));
    server = std::make_unique<SimServer>(auth, shard);
  }
  void TearDown() override {
    server.reset();
    shard.reset();
    social.reset();
    fs::remove_all(dir);
  }
  // The last "sim_social" frame of a client.
  static bj::object lastSocial(const Client& c) {
    auto frames = c.inbox->ofType("sim_social");
    return frames.empty() ? bj::object{} : frames.back();
  }
  static bj::object request(const char* action, bj::object fields) {
    fields["t"] = "sim_social_request";
    fields["action"] = action;
    return fields;
  }
  // "a" and "b" joined, friends, and gone again.
  void befriendAB() {
    Client a = join("a");
    Client b = join("b");
    a.send(request("send", {{"targetActorId", "chr-b"}, {"clientRequestId", "q1"}}));
    ex.runUntilIdle();
    const std::string requestId(lastSocial(a).at("requestId").as_string());
    b.send(request("accept", {{"requestId", requestId}, {"clientRequestId", "q2"}}));
    ex.runUntilIdle();
    ASSERT_EQ(lastSocial(b).at("social").at("friends").as_array().size(), 1u);
  }
  fs::path dir;
  std::unique_ptr<SqliteSocialStore> social;
};

TEST_F(ShardSocialTest, ARequestIsAnsweredPushedAndAccepted) {
  Client a = join("a");
  Client b = join("b");
  // The target's account is the server's to find; a claimed one is refused.
  a.send(request("send", {{"targetActorId", "chr-b"}, {"targetAccountId", "acc-x"}, {"clientRequestId", "q1"}}));
  ex.runUntilIdle();
  EXPECT_EQ(lastSocial(a).at("message").as_string(), "targetAccountId is server-derived");
  a.send(request("send", {{"targetActorId", "chr-nobody"}, {"clientRequestId", "q1"}}));
  ex.runUntilIdle();
  EXPECT_EQ(lastSocial(a).at("message").as_string(), "target not online");
  a.send(request("send", {{"targetActorId", "chr-b"}, {"clientRequestId", "q1"}}));
  ex.runUntilIdle();
  const bj::object sent = lastSocial(a);
  ASSERT_EQ(sent.at("kind").as_string(), "result");
  const std::string requestId(sent.at("requestId").as_string());
  EXPECT_EQ(requestId.size(), 16u);
  const bj::object pushed = lastSocial(b);
  ASSERT_EQ(pushed.at("kind").as_string(), "push");
  EXPECT_EQ(pushed.at("social").at("incoming").as_array().size(), 1u);
  b.send(request("accept", {{"requestId", requestId}, {"accountId", "acc-a"}, {"clientRequestId", "q2"}}));
  ex.runUntilIdle();
  EXPECT_EQ(lastSocial(b).at("message").as_string(), "forged account rejected");
  b.send(request("accept", {{"requestId", requestId}, {"clientRequestId", "q2"}}));
  ex.runUntilIdle();
  const bj::object accepted = lastSocial(b);
  ASSERT_EQ(accepted.at("kind").as_string(), "result");
  const auto& friends = accepted.at("social").at("friends").as_array();
  ASSERT_EQ(friends.size(), 1u);
  EXPECT_EQ(friends[0].at("accountId").as_string(), "acc-a");
  // Both are connected: each sees the other online.
  EXPECT_EQ(accepted.at("social").at("onlineAccountIds").as_array().size(), 1u);
  EXPECT_EQ(lastSocial(a).at("social").at("friends").as_array().size(), 1u);
}

TEST_F(ShardSocialTest, RefusalsRemovalAndAReplayedRequest) {
  Client a = join("a");
  Client b = join("b");
  auto answer = [&](Client& c, const char* action, bj::object fields) {
    c.send(request(action, std::move(fields)));
    ex.runUntilIdle();
    const bj::object last = lastSocial(c);
    return std::string(last.at("kind").as_string() == "error" ? last.at("message").as_string() : "ok");
  };
  EXPECT_EQ(answer(a, "befriend", {{"clientRequestId", "q0"}}), "unknown social action");
  EXPECT_EQ(answer(a, "send", {{"targetActorId", "chr-b"}}), "clientRequestId required");
  EXPECT_EQ(answer(a, "accept", {{"clientRequestId", "q0"}}), "requestId required");
  EXPECT_EQ(answer(a, "remove", {{"targetAccountId", "acc-b"}, {"clientRequestId", "q0"}}), "not friends");
  ASSERT_EQ(answer(a, "send", {{"targetActorId", "chr-b"}, {"clientRequestId", "q1"}}), "ok");
  const std::string requestId(lastSocial(a).at("requestId").as_string());
  // The same client message again is refused, and so is a second request.
  EXPECT_NE(answer(a, "send", {{"targetActorId", "chr-b"}, {"clientRequestId", "q1"}}), "ok");
  EXPECT_EQ(answer(a, "send", {{"targetActorId", "chr-b"}, {"clientRequestId", "q2"}}), "Request already pending");
  EXPECT_EQ(answer(b, "send", {{"targetActorId", "chr-a"}, {"clientRequestId", "q1"}}),
            "They already sent you a request");
  ASSERT_EQ(answer(b, "decline", {{"requestId", requestId}, {"clientRequestId", "q3"}}), "ok");
  EXPECT_TRUE(lastSocial(b).at("social").at("friends").as_array().empty());
  EXPECT_EQ(lastSocial(a).at("kind").as_string(), "push");  // the sender learns of it
  const auto pushed = lastSocial(a);  // kept whole: the list below is read from it
  const auto& outgoing = pushed.at("social").at("outgoing").as_array();
  ASSERT_EQ(outgoing.size(), 1u);  // kept, settled
  EXPECT_EQ(outgoing[0].at("status").as_string(), "declined");

  ASSERT_EQ(answer(a, "send", {{"targetActorId", "chr-b"}, {"clientRequestId", "q4"}}), "ok");
  const std::string second(lastSocial(a).at("requestId").as_string());
  ASSERT_EQ(answer(b, "accept", {{"requestId", second}, {"clientRequestId", "q5"}}), "ok");
  ASSERT_EQ(answer(a, "remove", {{"targetAccountId", "acc-b"}, {"clientRequestId", "q6"}}), "ok");
  EXPECT_TRUE(lastSocial(a).at("social").at("friends").as_array().empty());
  EXPECT_TRUE(lastSocial(b).at("social").at("friends").as_array().empty());  // pushed to the other side
}

TEST_F(ShardSocialTest, FriendsSurviveARestartOfTheStore) {
  befriendAB();
  social.reset();  // the server stops; its file stays
  SqliteSocialFile reopened((dir / "social.db").string());
  const SocialSnapshot kept = reopened.load("acc-a");
  ASSERT_EQ(kept.friends.size(), 1u);
  EXPECT_EQ(kept.friends[0].accountId, "acc-b");
}

// The restarted world asks the same server who is online: a friend who
// comes back is pushed to the other as online.
TEST_F(ShardSocialTest, FriendsSeeEachOtherOnlineInARestartedWorld) {
  befriendAB();
  auto restarted = server->restartShards();
  ex.runUntilIdle();
  restarted.get();
  ASSERT_NE(server->shard(), shard);
  shard = server->shard();
  Client a = join("a");
  Client b = join("b");
  const bj::object pushed = lastSocial(a);
  ASSERT_EQ(pushed.at("kind").as_string(), "push");
  const auto& online = pushed.at("social").at("onlineAccountIds").as_array();
  ASSERT_EQ(online.size(), 1u);
  EXPECT_EQ(online[0].as_string(), "acc-b");
}

// A shard started with no store of the server's keeps friend lists of its
// own: the friend actions answer with their refusals and results, never the
// catch-all failure.
using ShardWithoutSocialStoreTest = ShardFixture;

TEST_F(ShardWithoutSocialStoreTest, FriendActionsAnswerWithTheirOwnTexts) {
  Client a = join("a");
  Client b = join("b");
  int n = 0;
  auto answer = [&](Client& c, const char* action, bj::object fields) {
    fields["t"] = "sim_social_request";
    fields["action"] = action;
    fields["clientRequestId"] = "q" + std::to_string(++n);
    c.send(fields);
    ex.runUntilIdle();
    auto frames = c.inbox->ofType("sim_social");
    if (frames.empty()) return std::string("no answer");
    const bj::object& last = frames.back();
    if (last.at("kind").as_string() != "error") return std::string("ok");
    return std::string(last.at("message").as_string());
  };
  EXPECT_EQ(answer(a, "send", {{"targetActorId", "chr-a"}}), "Cannot friend yourself");
  EXPECT_EQ(answer(a, "send", {{"targetActorId", "chr-nobody"}}), "target not online");
  ASSERT_EQ(answer(a, "send", {{"targetActorId", "chr-b"}}), "ok");
  const std::string requestId(a.inbox->ofType("sim_social").back().at("requestId").as_string());
  EXPECT_EQ(answer(a, "send", {{"targetActorId", "chr-b"}}), "Request already pending");
  EXPECT_EQ(answer(b, "send", {{"targetActorId", "chr-a"}}), "They already sent you a request");
  EXPECT_EQ(answer(b, "accept", {{"requestId", "nope"}}), "request not found");
  ASSERT_EQ(answer(b, "accept", {{"requestId", requestId}}), "ok");
  EXPECT_EQ(answer(b, "decline", {{"requestId", requestId}}), "Request is no longer pending");
  EXPECT_EQ(answer(a, "send", {{"targetActorId", "chr-b"}}), "Already friends");
  ASSERT_EQ(answer(a, "remove", {{"targetAccountId", "acc-b"}}), "ok");
  EXPECT_EQ(answer(a, "remove", {{"targetAccountId", "acc-b"}}), "not friends");
}

}  // namespace shard_social_test
