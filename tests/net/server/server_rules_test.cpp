// The server's small rule sets: session tokens, protocol and content
// versions, the login queue, leases, batch numbering and traffic limits.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "imports/content_versions.h"
#include "platform/crypto/crypto.h"
#include "sim/server/account_auth.h"
#include "sim/server/character_lease_store.h"
#include "sim/server/login_queue.h"
#include "sim/server/replication_delta.h"
#include "sim/server/sim_traffic_policy.h"

namespace server_rules_test {

namespace bj = boost::json;
using namespace vorthune;

// A fixed clock, so that expiry can be tested to the exact second.
constexpr int64_t kNow = 1'800'000'000;

// A token signed with `secret` over claims written by hand.
std::string signedToken(const std::string& secret, const bj::object& claims) {
  const std::string payload = auth_text::base64UrlEncode(bj::serialize(claims));
  // The MAC covers the encoded payload text, not the JSON, so the signature belongs to exactly the
  // characters that stand before the full stop.
  const auto mac = engine::crypto::hmacSha256(engine::crypto::toBytes(secret), engine::crypto::toBytes(payload));
  return payload + "." + auth_text::base64UrlEncode(engine::crypto::toString(mac));
}

// Acceptable as it stands, with a life of 110 seconds around kNow. The refusal cases each start
// from a fresh copy and spoil it, so a change here reaches all of them.
bj::object v2Claims() {
  return {{"ver", 2},      {"sub", "acc-1"}, {"accountId", "acc-1"},
          {"sid", "s-1"},  {"sv", 1},        {"iss", "vorthune-game-account"},
          {"aud", "vorthune-game-client"},   {"iat", kNow - 10}, {"exp", kNow + 100}};
}

TEST(AccountAuthTest, IssuedTokensValidateAndCarryTheTrimmedAccount) {
  AccountAuth auth("secret-1", [] { return kNow; });
  const std::string token = auth.issueToken("  acc-7 ", "coop-abc");
  auto claims = auth.validateClaims(token);
  ASSERT_TRUE(claims);
  EXPECT_EQ(claims->accountId, "acc-7");
  EXPECT_EQ(claims->subject, "acc-7");
  EXPECT_EQ(claims->sessionId, "coop-abc");
  // Issued tokens live 604,800 seconds, which is seven days.
  EXPECT_EQ(claims->expiresAt, kNow + 604800);
  // Another world's secret does not accept it.
  AccountAuth other("secret-2", [] { return kNow; });
  EXPECT_FALSE(other.validateClaims(token));
  // Valid through its last second, not after.
  AccountAuth later("secret-1", [] { return kNow + 604800; });
  EXPECT_TRUE(later.validateClaims(token));
  AccountAuth expired("secret-1", [] { return kNow + 604801; });
  EXPECT_FALSE(expired.validateClaims(token));
}

TEST(AccountAuthTest, TamperedOrUnacceptableTokensAreRefused) {
  AccountAuth auth("secret-1", [] { return kNow; });
  const std::string good = auth.issueToken("acc-1", "s-1");
  std::string flipped = good;
  // Picks a letter that differs from the one already there, so the token can't stay the same by
  // chance.
  flipped.back() = flipped.back() == 'A' ? 'B' : 'A';
  // Splits payload from signature; the cases below cut the token here to drop the signature or to
  // slip padding in before the full stop.
  const size_t dot = good.find('.');
  bj::object iatAfterExp = v2Claims();
  // Puts iat at kNow + 200 while exp stays at kNow + 100.
  iatAfterExp["iat"] = kNow + 200;
  bj::object noSid = v2Claims();
  noSid.erase("sid");
  bj::object otherSubject = v2Claims();
  // accountId stays acc-1, so the two claims name different accounts.
  otherSubject["sub"] = "acc-2";
  bj::object wrongType = v2Claims();
  wrongType["exp"] = "soon";
  // What a faulty signer or a leaked secret makes: issued in the future, or
  // living longer than the service issues tokens.
  bj::object fromTheFuture = v2Claims();
  // The expiry lies ahead as well, so a check of exp alone would let this one through.
  fromTheFuture["iat"] = kNow + 1'000'000;
  fromTheFuture["exp"] = kNow + 2'000'000;
  bj::object aMonth = v2Claims();
  aMonth["iat"] = kNow;
  // 2,592,000 seconds, against the 604,800 of an issued token.
  aMonth["exp"] = kNow + 30 * 86400;
  bj::object longerThanIssued = v2Claims();
  // Neither end looks wrong alone: iat is in the past and exp only ten seconds away. The life
  // between them is 604,810 seconds, ten more than the service gives.
  longerThanIssued["iat"] = kNow - 604800;
  longerThanIssued["exp"] = kNow + 10;
  const struct {
    const char* what;
    std::string token;
  } cases[] = {
      {"a third part", good + ".x"},
      {"no full stop", good.substr(0, dot)},
      {"padding added to the payload", good.substr(0, dot) + "=" + good.substr(dot)},
      {"one signature character changed", flipped},
      {"iat after exp", signedToken("secret-1", iatAfterExp)},
      {"a v2 token without sid", signedToken("secret-1", noSid)},
      {"a subject of another account", signedToken("secret-1", otherSubject)},
      {"a mistyped exp", signedToken("secret-1", wrongType)},
      {"iat far in the future", signedToken("secret-1", fromTheFuture)},
      {"exp thirty days out", signedToken("secret-1", aMonth)},
      {"a life longer than issued", signedToken("secret-1", longerThanIssued)},
      {"a version 1 token thirty days out",
       signedToken("secret-1", {{"accountId", "acc-1"}, {"exp", kNow + 30 * 86400}})},
      {"empty", ""},
  };
  for (const auto& c : cases) EXPECT_FALSE(auth.validateClaims(c.token)) << c.what;
  // The unspoiled claims pass, which shows that the hand-signed cases above failed for their
  // claims and not for the way signedToken builds them.
  EXPECT_TRUE(auth.validateClaims(signedToken("secret-1", v2Claims())));
  // A version 1 token needs only its account and expiry.
  EXPECT_TRUE(auth.validateClaims(signedToken("secret-1", {{"accountId", "acc-1"}, {"exp", kNow + 5}})));
  // A signer whose clock runs a little ahead is still believed.
  bj::object skewed = v2Claims();
  // Both ends move by the allowed skew, so the life is still exactly 604,800 seconds and only the
  // early iat is being tried.
  skewed["iat"] = kNow + AccountAuth::kClockSkewSeconds;
  skewed["exp"] = kNow + AccountAuth::kClockSkewSeconds + 604800;
  EXPECT_TRUE(auth.validateClaims(signedToken("secret-1", skewed)));
}

// A sheet's seal passes only for the sheet, account and character it was
// made for, under the secret that made it; it never passes as a token.
TEST(AccountAuthTest, ASheetSealBindsItsSheetAccountAndCharacter) {
  AccountAuth auth("secret-1", [] { return kNow; });
  const std::string sheet = R"({"gold":10,"sheetRevision":3})";
  const std::string seal = auth.sheetSeal("acc-1", "chr-1", sheet);
  EXPECT_TRUE(auth.sheetSealed("acc-1", "chr-1", sheet, seal));
  const struct {
    const char* what;
    const char* account;
    const char* character;
    std::string sheet;
    std::string seal;
  } refused[] = {
      {"another sheet", "acc-1", "chr-1", R"({"gold":999999,"sheetRevision":3})", seal},
      {"the same sheet written otherwise", "acc-1", "chr-1", R"({"gold": 10, "sheetRevision": 3})", seal},
      {"another character", "acc-1", "chr-2", sheet, seal},
      {"another account", "acc-2", "chr-1", sheet, seal},
      {"another secret", "acc-1", "chr-1", sheet, AccountAuth("secret-2").sheetSeal("acc-1", "chr-1", sheet)},
      {"no seal", "acc-1", "chr-1", sheet, ""},
  };
  // The seal is over the text itself: the same values with added spaces count as another sheet.
  for (const auto& r : refused) EXPECT_FALSE(auth.sheetSealed(r.account, r.character, r.sheet, r.seal)) << r.what;
  const std::string token = auth.issueToken("acc-1", "s-1");
  // The seal takes the place of the signature on an otherwise valid token made under the same
  // secret, and must not pass there.
  EXPECT_FALSE(auth.validateClaims(token.substr(0, token.find('.')) + "." + seal));
}

TEST(AccountAuthTest, RejectionTextsEndWithTheRefusal) {
  // Case and outer spaces don't matter and text may come before the refusal, but text after it, as
  // in "invalid token, retry", makes it something else.
  EXPECT_TRUE(SimAuthMessages::isRejection("  Invalid Token "));
  EXPECT_TRUE(SimAuthMessages::isRejection("error: signed in on another device or session expired"));
  EXPECT_FALSE(SimAuthMessages::isRejection("invalid token, retry"));
  EXPECT_FALSE(SimAuthMessages::isRejection("world is full"));
}

TEST(AccountAuthTest, RandomTextUsesOnlyLettersAndDigits) {
  const std::string s = auth_text::randomAlphanumeric(200);
  EXPECT_EQ(s.size(), 200u);
  // std::isalnum is undefined for a negative char, hence the cast.
  for (char ch : s) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch))) << ch;
  // Two draws of 48 characters would agree only by a negligible chance, so equal texts mean the
  // generator repeats itself.
  EXPECT_NE(auth_text::randomAlphanumeric(48), auth_text::randomAlphanumeric(48));
}

TEST(CompatibilityTest, HelloVersionsAndConfigVersions) {
  const struct {
    const char* json;
    bool update;
  } hellos[] = {{"1", false}, {"2", false}, {"1.0", false}, {"0", true},   {"1.5", true},
                {"-1", true}, {"\"1\"", true}, {"null", true}, {"1e300", true}};
  // Parsing from text keeps the JSON kinds apart: 1 is an integer, 1.0 a double and "1" a string.
  // Whole numbers from 1 up pass in either number form, while 1e300 is whole but far beyond any
  // 64-bit integer.
  for (const auto& h : hellos) {
    bj::value v = bj::parse(h.json);
    EXPECT_EQ(ClientSimVersion::requiresStoreUpdate(&v), h.update) << h.json;
  }
  // A null pointer stands for a hello without the field, as distinct from the JSON null in the
  // table.
  EXPECT_TRUE(ClientSimVersion::requiresStoreUpdate(nullptr));
  const struct {
    const char* doc;
    int64_t version;
  } configs[] = {{R"({"configVersion":3.0})", 3}, {R"({"configVersion":"3"})", 0}, {R"({"configVersion":3.5})", 0},
                 {R"({"configVersion":-3})", 0},  {R"({"configVersion":7})", 7},  {R"([1])", 0}};
  // What isn't a whole, non-negative number inside an object reads as 0, so a bad version doesn't
  // throw.
  for (const auto& c : configs) EXPECT_EQ(LoadedContentVersions::read(bj::parse(c.doc)), c.version) << c.doc;
  // The noted versions are static and outlive a test, so they are cleared before use and again at
  // the end.
  LoadedContentVersions::reset();
  LoadedContentVersions::noteItems(bj::parse(R"({"configVersion":4})"));
  LoadedContentVersions::noteArmorItems(bj::parse(R"({"configVersion":7})"));
  // Items and armor items feed one field: 4 and then 7 were noted, and it reads 7.
  EXPECT_EQ(LoadedContentVersions::snapshot().items, 7);
  LoadedContentVersions::reset();
}

TEST(LoginQueueTest, FirstComeFirstServedWithExpiry) {
  LoginQueue q;
  // The second argument is the number of free places, the third the time in milliseconds. Someone
  // admitted at once never enters the queue.
  EXPECT_EQ(q.request("A", 2, 0).outcome, LoginQueueOutcome::admitted);
  EXPECT_EQ(q.size(), 0u);
  ASSERT_EQ(q.request("A", 0, 0).outcome, LoginQueueOutcome::queued);
  auto b = q.request("B", 0, 1000);
  EXPECT_EQ(b.status->queuePosition, 2);
  // One place is free, but A and B wait ahead, so C is queued third and doesn't jump in.
  auto c = q.request("C", 1, 2000);
  ASSERT_EQ(c.outcome, LoginQueueOutcome::queued);
  EXPECT_EQ(c.status->queuePosition, 3);
  EXPECT_EQ(c.status->queueLength, 3);
  // A is at the front, so the single free place is A's, and those behind move up by one.
  EXPECT_EQ(q.request("A", 1, 3000).outcome, LoginQueueOutcome::admitted);
  auto b2 = q.request("B", 0, 4000);
  EXPECT_EQ(b2.status->queuePosition, 1);
  EXPECT_EQ(b2.status->queueLength, 2);
  // C last asked at 2000: exactly 45 s later it stays, 46 s later it is gone.
  q.request("B", 0, 47000);
  EXPECT_EQ(q.size(), 2u);
  // B's own requests renew B each time, so only C, silent since 2000, drops out.
  q.request("B", 0, 48000);
  EXPECT_EQ(q.size(), 1u);
  // putFront moves without duplicating.
  q.request("D", 0, 48000);
  q.request("E", 0, 48000);
  // The queue is B, D, E before this; E moves to the front and the length stays 3.
  EXPECT_EQ(q.putFront("E", 48000).queuePosition, 1);
  EXPECT_EQ(q.size(), 3u);
  EXPECT_TRUE(q.remove("E"));
  EXPECT_FALSE(q.remove("E"));
}

TEST(LoginQueueTest, AFullQueueRejectsNewcomersOnly) {
  LoginQueue q;
  // No place is free, so all 500 wait and fill the queue.
  for (int i = 0; i < 500; ++i) q.request("a" + std::to_string(i), 0, 0);
  EXPECT_EQ(q.request("new", 0, 0).outcome, LoginQueueOutcome::rejected);
  // Asking again keeps the old position, even in a full queue.
  EXPECT_EQ(q.request("a499", 0, 0).status->queuePosition, 500);
  auto frame = bj::object{{"code", "login_queued"}, {"queuePosition", 3}, {"retryAfterMs", 200}};
  auto s = LoginQueueStatus::tryFromWire(frame);
  ASSERT_TRUE(s);
  // The wait is held between 1,000 and 60,000 ms: 200 is raised here and 120,000 is lowered below.
  EXPECT_EQ(s->retryAfterMs, 1000);
  // The frame has no queueLength, so the position, 3, serves as the length.
  EXPECT_EQ(s->queueLength, 3);
  frame["retryAfterMs"] = 120000;
  EXPECT_EQ(LoginQueueStatus::tryFromWire(frame)->retryAfterMs, 60000);
  EXPECT_FALSE(LoginQueueStatus::tryFromWire(bj::object{{"code", "other"}}));
}

TEST(ShardAllowlistTest, BlankIdsAreNeverAllowed) {
  EXPECT_FALSE(ShardAllowlist().allows("  "));
  // Without a list any id that isn't blank is allowed; with one, the id is trimmed and must be on
  // it.
  EXPECT_TRUE(ShardAllowlist().allows("any"));
  ShardAllowlist only({"coop"});
  EXPECT_TRUE(only.allows(" coop "));
  EXPECT_FALSE(only.allows("world-1"));
}

TEST(CharacterLeaseTest, FencingTokensProtectTheNewHolder) {
  int64_t now = 1000;
  // The store reads `now` by reference, so setting the variable moves its clock.
  MemoryCharacterLeaseStore store([&] { return now; });
  auto a = store.acquire("acc", "c1", "x", "s", 90000);
  EXPECT_EQ(a.fencingToken, 1);
  now = 2000;
  auto again = store.acquire("acc", "c1", "x", "s", 90000);
  // The same holder asking again keeps its token and only gains time: 2,000 + 90,000 = 92,000.
  EXPECT_EQ(again.fencingToken, 1);
  EXPECT_EQ(again.expiresAtMs, 92000);
  try {
    store.acquire("acc", "c1", "y", "s", 90000);
    FAIL() << "a live lease was taken";
  } catch (const CharacterLeaseException& e) {
    EXPECT_EQ(e.code(), 409);
    EXPECT_EQ(e.message(), "lease held by another shard");
  }
  // Forcing the takeover raises the token to 2, which makes `a`, still carrying 1, stale for both
  // renewing and releasing.
  auto forced = store.acquire("acc", "c1", "y", "s", 90000, true);
  EXPECT_EQ(forced.fencingToken, 2);
  for (auto op : {0, 1}) {
    try {
      if (op == 0) store.renew(a, 90000);
      else store.release(a);
      FAIL() << "a stale lease was honoured";
    } catch (const CharacterLeaseException& e) {
      EXPECT_EQ(e.code(), 409);
      EXPECT_EQ(e.message(), "stale fencing token");
    }
  }
  // The forced lease ran out at 92,000. Its token is still the newest, so the refusal is 401 for
  // expiry and not 409 for a stale token.
  now = 200000;  // expired
  try {
    store.renew(forced, 90000);
    FAIL();
  } catch (const CharacterLeaseException& e) {
    EXPECT_EQ(e.code(), 401);
  }
  // The count goes on from 2 after an expiry, so an old holder's token can't match a later lease.
  EXPECT_EQ(store.acquire("acc", "c1", "z", "s", 90000).fencingToken, 3);  // expired: no force needed
  // Releasing with the stored copy removes the lease, so the renewal below finds nothing and gets
  // 404.
  store.release(*store.stored("c1"));
  try {
    store.renew(forced, 90000);
    FAIL();
  } catch (const CharacterLeaseException& e) {
    EXPECT_EQ(e.code(), 404);
  }
  // Releasing a lease that is already gone is quiet, unlike renewing it.
  EXPECT_NO_THROW(store.release(forced));
}

// One whole text to log.
std::vector<LoggedText> loggedText(std::string text) {
  // The view must point into the shared string, not the parameter: the text is moved first and
  // viewed afterwards, and the owner travels along to keep it alive.
  auto owner = std::make_shared<const std::string>(std::move(text));
  return {{owner, *owner}};
}

TEST(ReplicationBatchLogTest, KeepsTheNewest512) {
  ReplicationBatchLog log;
  // An append with a count of 0 takes no new number: it returns 0, and the next one, with a count
  // of 1, returns 1.
  EXPECT_EQ(log.append(loggedText("{}"), 0), 0);
  for (int i = 1; i <= 600; ++i) ASSERT_EQ(log.append(loggedText(std::to_string(i)), 1), i);
  ASSERT_FALSE(log.recordsAfter(0).empty());
  // Of the numbers up to 600 the newest 512 stay, so the oldest is 600 - 512 + 1 = 89.
  EXPECT_EQ(log.recordsAfter(0).front()->toBatchSeq, 89);
  // The edge lies between 88 and 89, and 0 doesn't count as exhausted although it is older than
  // both.
  EXPECT_TRUE(log.replayExhausted(88));
  EXPECT_FALSE(log.replayExhausted(89));
  EXPECT_FALSE(log.replayExhausted(0));
  // Past the wrap the records still come oldest first, each with its body.
  const auto after = log.recordsAfter(89);
  // 90 to 600 inclusive makes 511 records.
  ASSERT_EQ(after.size(), 511u);
  for (size_t i = 0; i < after.size(); ++i) {
    ASSERT_EQ(after[i]->toBatchSeq, int64_t(90 + i));
    std::string text;
    after[i]->appendEventsTo(text);
    ASSERT_EQ(text, std::to_string(90 + i));
  }
  EXPECT_TRUE(log.recordsAfter(600).empty());
}

TEST(ReplicationBatchLogTest, KeepsStretchesOfASharedTextAliveAndInOrder) {
  // A receiver's share of a floor's steps without its own: the stretches
  // before and after it, and a body of its own after them.
  ReplicationBatchLog log;
  // Watches the text without owning it, so it shows whether the log still does.
  std::weak_ptr<const std::string> watched;
  {
    // This owner and the parts end with the block, which leaves the log as the only holder.
    auto floor = std::make_shared<const std::string>(R"({"a":1},{"b":2},{"c":3})");
    watched = floor;
    const std::string_view all = *floor;
    // Each object is seven characters long and followed by a comma, so they start at 0, 8 and 16.
    // Taking the first seven and everything from 16 leaves out the middle object, and the log puts
    // the commas between stretches itself.
    const std::vector<LoggedText> parts{{floor, all.substr(0, 7)}, {floor, all.substr(16)}, loggedText("{}")[0]};
    // Three events still make one batch, so the first number is 1.
    ASSERT_EQ(log.append(parts, 3), 1);
  }
  std::string text;
  log.recordsAfter(0).front()->appendEventsTo(text);
  EXPECT_EQ(text, R"({"a":1},{"c":3},{})");
  EXPECT_FALSE(watched.expired());  // the log holds the shared text
  // Once the ring laps the record, the text is let go.
  for (int i = 0; i < int(ReplicationBatchLog::kCapacity); ++i) (void)log.append(loggedText("{}"), 1);
  EXPECT_TRUE(watched.expired());
}

TEST(ReplicationBatchConsumerTest, Decisions) {
  using D = ReplicationBatchDecision;
  ReplicationBatchConsumer c;
  c.absorbBaseline(5);
  EXPECT_EQ(c.decide(5), D::duplicate);
  EXPECT_EQ(c.decide(4), D::stale);
  EXPECT_EQ(c.decide(7), D::gap);
  // decide() only judges and moves nothing: 6 is still next after 7 was called a gap. The position
  // changes through markApplied and absorbBaseline.
  EXPECT_EQ(c.decide(6), D::apply);
  // With a baseline, a batch without a number is stale; after a reset the same batch is legacy.
  EXPECT_EQ(c.decide(std::nullopt), D::stale);
  c.reset();
  EXPECT_EQ(c.decide(std::nullopt), D::legacy);
  c.reset();
  // With no baseline there is nothing to compare with, so any first number applies.
  EXPECT_EQ(c.decide(42), D::apply);
  c.markApplied(42);
  EXPECT_EQ(c.decide(44), D::gap);
  c.markApplied(12);
  c.absorbBaseline(10);
  // Neither the lower mark, 12, nor the lower baseline, 10, takes the position back from 42.
  EXPECT_EQ(c.baselineSeq(), 42);
}

TEST(SimTrafficPolicyTest, IntervalsAndPoseRepeats) {
  // The arguments are interval, last time and now: 1500 - 1000 is exactly 500, which is enough.
  // Without a last time the request goes through.
  EXPECT_TRUE(SimTrafficPolicy::maySpendRequest(500, 1000, 1500));
  EXPECT_FALSE(SimTrafficPolicy::maySpendRequest(500, 1000, 1499));
  EXPECT_TRUE(SimTrafficPolicy::maySpendRequest(500, std::nullopt, 0));
  const bj::object interest{{"t", "sim_floor_interest"}, {"floorId", 5}};
  // Asking for the floor one is already on waits 5,000 ms, for another floor only 500.
  EXPECT_EQ(SimTrafficPolicy::snapshotRequestIntervalFor(interest, 5), 5000);
  EXPECT_EQ(SimTrafficPolicy::snapshotRequestIntervalFor(interest, 6), 500);
  EXPECT_EQ(simSnapshotRequestKind(bj::object{{"t", "sim_refresh"}}), "refresh:manual_refresh");
  EXPECT_EQ(simSnapshotRequestKind(bj::object{{"t", "sim_refresh"}, {"snapshotReason", "teleport"}}), "refresh:teleport");
  // A reason the game never sends is one kind, whatever its text.
  for (const char* other : {"r1", "r2", "", "Teleport"}) {
    EXPECT_EQ(simSnapshotRequestKind(bj::object{{"t", "sim_refresh"}, {"snapshotReason", other}}), "refresh:other");
  }
  // The same pose is held back after 900 ms and passes after 1,000; a changed pose passes after
  // only 100.
  EXPECT_FALSE(SimTrafficPolicy::shouldRelayPose(1000, std::string("p"), 1900, "p"));
  EXPECT_TRUE(SimTrafficPolicy::shouldRelayPose(1000, std::string("p"), 2000, "p"));
  EXPECT_TRUE(SimTrafficPolicy::shouldRelayPose(1000, std::string("p"), 1100, "q"));
}

TEST(SimTrafficMeterTest, AHeavyWindowIsReportedOnceItCloses) {
  SimTrafficMeter m(0);
  for (int i = 0; i < 3000; ++i) m.noteInbound("sim_pose", 100);
  // The window is 60,000 ms from the start given to the constructor, so even a heavy one stays
  // silent 100 ms early.
  EXPECT_FALSE(m.rollWindow(59900));
  auto summary = m.rollWindow(60000);
  ASSERT_TRUE(summary);
  EXPECT_NE(summary->find("top=sim_pose:3000"), std::string::npos) << *summary;
  // Reporting a window also starts the counts afresh.
  EXPECT_EQ(m.messages(), 0);
  m.noteInbound("sim_intent", 10);
  EXPECT_FALSE(m.rollWindow(120000));  // a quiet window says nothing
  // Kinds are the client's to name: past the bound they count as "other".
  for (int i = 0; i < 10000; ++i) m.noteInbound("junk" + std::to_string(i), 1);
  // junk0 came first and has a counter of its own, so these 3,000 don't go to "other".
  for (int i = 0; i < 3000; ++i) m.noteInbound("junk0", 1);
  // The extra one is the shared "other" counter.
  EXPECT_EQ(m.kinds(), SimTrafficMeter::kMaxKinds + 1);
  summary = m.rollWindow(180000);
  ASSERT_TRUE(summary);
  // Of the 10,000 names the first 32 keep their own counters, leaving 9,968 for "other", which
  // beats the 3,001 of junk0.
  EXPECT_NE(summary->find("top=other:9968"), std::string::npos) << *summary;
}

}  // namespace server_rules_test
