// The world server's core, driven as its listeners drive it: messages in
// and out, over a real SQLite sheet file and the account service's secret,
// on a virtual clock.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "../tools/fakes/account_service_fake.h"
#include "../tools/world_server.h"
#include "net/server/shard_fixture.h"
#include "net/world_server/world_server_process.h"
#include "save/character_save.h"
#include "save/sqlite_sheet_store.h"
#include "sim/items/item_row.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/skill_tree_rules.h"
#include "sim/sheet/server_sheet_codec.h"
#include "sim/world/headless_actor.h"
#include "sim/world/headless_dungeon_state.h"

namespace {

namespace bj = boost::json;
namespace fs = std::filesystem;
using namespace vorthune;
using namespace vorthune::world_server;

constexpr const char* kSecret = "operator-secret-0123456789-long-enough-to-sign";

// A client's end of one connection without a socket. What the server sends is parsed into the
// inbox, and the transport's close callback sets closedByServer. What the client says goes through
// line(), which hands the serialized object straight to receiveMessage, so a test must run the
// executor before it looks for an answer.
struct Peer {
  shard_fixture::Inbox inbox;
  bool closedByServer = false;
  std::shared_ptr<Connection> conn;
  void line(const bj::object& m) { conn->receiveMessage(bj::serialize(m)); }
};

// Runs a WorldServer in process on a virtual executor, with a sheet file in a directory of its
// own. Options are read when startServer builds the server, so a test sets them, and stores its
// sheets, before that call. Timers follow ex while the server's wall clock follows nowMs;
// advance() moves both together, and a test that writes nowMs alone changes the date without
// firing a timer.
class WorldServerTest : public ::testing::Test {
 protected:
  engine::VirtualExecutor ex;
  // Milliseconds since the epoch; token times are in seconds, so this start is 1'800'000'000 for
  // the signer. Tests that use the account fake replace it with the real time, because the fake's
  // tokens are issued on the real clock and could look expired or too early here.
  int64_t nowMs = 1'800'000'000'000;
  fs::path dir;
  Options options;
  std::unique_ptr<WorldServer> server;
  // Holds a strong reference to each peer until the fixture goes. The transport callbacks hold
  // weak ones, so without this a peer the test has let go of would silently lose its messages and
  // its close.
  std::vector<std::shared_ptr<Peer>> peers;

  void SetUp() override {
    std::random_device rd;
    // A random suffix keeps repeated or parallel runs from opening each other's sheet file.
    dir = fs::path(::testing::TempDir()) / ("world-server-" + std::to_string(rd()));
    fs::create_directories(dir);
    options.worlds = {WorldSpec{"world-1", "", 4}, WorldSpec{"world-2", "", 4}};
    options.sheetFile = (dir / "sheets.sqlite").string();
    options.secretFile = (dir / "secret").string();
  }
  void TearDown() override {
    // The server goes first because it has the sheet file open inside the directory removed next.
    // The error code overload keeps a failed removal from throwing out of the teardown.
    stopServer();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // A sheet on file before the server opens it, as an operator's earlier
  // run (or the registration of the character) left it.
  void storeSheet(const std::string& characterId, int64_t gridX = 101) {
    // The owner is derived as "acc-" plus the character id, and tokenFor signs for the same
    // account, so "c1" belongs to "acc-c1" in both. Change one and the other must follow, or a
    // join no longer finds the row. The file object closes at the end of the function, before a
    // server opens the file.
    SqliteSheetFile file(options.sheetFile);
    file.put("acc-" + characterId, characterId,
             bj::object{{"sheetRevision", 1}, {"name", "Hero " + characterId}, {"floorId", 101}, {"gridX", gridX},
                        {"gridY", 107}, {"gold", 10}});
  }
  // Through the running server's store (the file is its own while it runs).
  std::optional<bj::object> storedSheet(const std::string& characterId) {
    // With no server running the file is opened directly. Otherwise the load is queued on the
    // executor, which has to run before the result is read.
    if (!server) return SqliteSheetFile(options.sheetFile).load("acc-" + characterId, characterId);
    auto f = server->sim().shard()->config().sheets->loadAsService("acc-" + characterId, characterId);
    ex.runUntilIdle();
    return f.get();
  }
  void startServer() {
    // The clock reads nowMs afresh at each call, so a test that changes it is seen by the running
    // server at once.
    server = std::make_unique<WorldServer>(options, kSecret, [this] { return nowMs; });
    server->start();
  }
  void stopServer() {
    // Makes the call harmless when nothing runs: tests stop the server themselves and TearDown
    // calls this again.
    if (!server) return;
    auto stopped = server->stop();
    // Stopping saves characters and closes connections as work on the executor, so it has to run
    // before the future is read. The get() also passes on a failure of the stop, and the server is
    // destroyed only after that.
    ex.runUntilIdle();
    stopped.get();
    server.reset();
  }
  std::shared_ptr<Peer> connect(const std::string& world = {}) {
    auto peer = std::make_shared<Peer>();
    // The callbacks are handed to the connection, which the peer owns. A strong pointer in them
    // could make a cycle that keeps both alive. The peer exists before accept is called, so a
    // message sent during accept already has an inbox to land in.
    std::weak_ptr<Peer> weak = peer;
    peer->conn = server->accept(
        Transport{[weak](const std::string& text) {
                    if (auto p = weak.lock()) p->inbox.messages.push_back(bj::parse(text).as_object());
                  },
                  [weak] {
                    if (auto p = weak.lock()) p->closedByServer = true;
                  }},
        world);
    peers.push_back(peer);
    return peer;
  }
  std::string tokenFor(const std::string& characterId, const std::string& secret = kSecret) {
    // Signs as the account service would, with the test's clock turned from milliseconds to
    // seconds. Another secret gives a token of the same form and claims whose signature the server
    // must refuse.
    AccountAuth signer(secret, [this] { return nowMs / 1000; });
    return signer.issueToken("acc-" + characterId, "s-" + characterId);
  }
  // A missing token means a valid one for the character, while an empty string is sent as it is.
  // That difference is what lets a test send a blank token.
  bj::object hello(const std::string& characterId, std::optional<std::string> token = std::nullopt) {
    return bj::object{{"t", "sim_hello"},
                      {"clientSimVersion", 1},
                      {"name", "Hero"},
                      {"token", token ? *token : tokenFor(characterId)},
                      {"characterId", characterId},
                      {"clientPlatform", "linux"}};
  }
  // Says hello, lets the server load the sheet and answer, then reports ready. It does not check
  // that the login succeeded, so a test that depends on the welcome has to look for it in the
  // inbox.
  std::shared_ptr<Peer> join(const std::string& characterId, const std::string& world = {}) {
    auto p = connect(world);
    p->line(hello(characterId));
    ex.runUntilIdle();
    p->line(bj::object{{"t", "sim_ready"}});
    ex.runUntilIdle();
    return p;
  }
  // Moves in steps of 50 ms and rounds up: advance(120) takes three steps and passes 150 ms. The
  // wall clock moves before the executor in each step, so a timer that fires sees the new time,
  // and running to idle lets its follow-up work finish before time moves on.
  void advance(int64_t ms) {
    for (int64_t done = 0; done < ms; done += 50) {
      nowMs += 50;
      ex.advanceMs(50);
      ex.runUntilIdle();
    }
  }
};

TEST_F(WorldServerTest, AHelloIsWelcomedOnTheFirstWorldAndAHeartbeatGetsABatch) {
  storeSheet("c1");
  startServer();
  auto p = connect();
  p->line(hello("c1"));
  ex.runUntilIdle();
  auto welcome = p->inbox.ofType("sim_welcome");
  ASSERT_EQ(welcome.size(), 1u) << (p->inbox.errors().empty() ? "" : p->inbox.errors().front());
  EXPECT_EQ(welcome.front().at("shardId").as_string(), "world-1");
  // The hello says "Hero" and the stored sheet says "Hero c1", so this shows that the name comes
  // from the sheet and not from the client.
  EXPECT_EQ(welcome.front().at("name").as_string(), "Hero c1");
  EXPECT_EQ(p->inbox.ofType("sim_snapshot").size(), 1u);

  p->line(bj::object{{"t", "sim_ready"}});
  p->line(bj::object{{"t", "sim_intent"}, {"intent", bj::object{{"type", "heartbeat"}}}});
  ex.runUntilIdle();
  auto batches = p->inbox.ofType("sim_events");
  ASSERT_FALSE(batches.empty());
  EXPECT_EQ(batches.back().at("events").as_array().back().as_object().at("type").as_string(), "heartbeat_ack");
  advance(200);
  // A lower bound, since the test is about the world ticking at all and not about the exact count
  // in 200 ms.
  EXPECT_GE(server->sim().registry().shardFor("world-1")->tick(), 3);
}

TEST_F(WorldServerTest, StopSavesEveryCharacterAndARestartPlaysOnFromThatSheet) {
  storeSheet("c1");
  startServer();
  auto p = join("c1", "world-2");
  auto world = server->sim().registry().shardFor("world-2");
  // Tiles are 16 units wide and the 8 puts the actor in the middle: tile 140 is 16 * 140 + 8 =
  // 2248. The stored sheet has gridX 101, so a 140 read back later can come only from the save
  // made by the stop.
  world->world().upsertActorPose("chr-c1", 101, 16 * 140 + 8, 16 * 107 + 8);
  stopServer();
  EXPECT_TRUE(p->closedByServer);
  auto saved = storedSheet("c1");
  ASSERT_TRUE(saved);
  // The sheet was stored at revision 1, so 2 means the stop wrote it exactly once.
  EXPECT_EQ(saved->at("sheetRevision").as_int64(), 2);
  EXPECT_EQ(saved->at("gridX").as_int64(), 140);

  startServer();
  auto again = join("c1", "world-2");
  ASSERT_EQ(again->inbox.ofType("sim_welcome").size(), 1u);
  const auto* actor = server->sim().registry().shardFor("world-2")->world().actorState("chr-c1");
  ASSERT_NE(actor, nullptr);
  // Within one tile, as the sheet keeps the tile and not the exact position inside it.
  EXPECT_NEAR(actor->worldX, 16 * 140 + 8, 16);
}

TEST_F(WorldServerTest, TokensNotSignedWithTheServiceSecretAreRefused) {
  storeSheet("c1");
  startServer();
  const std::string genuine = tokenFor("c1");
  // A token is its payload, a dot and its signature. Cutting at the dot gives the cases below a
  // genuine payload, so their refusal rests on the signature alone.
  const std::string payload = genuine.substr(0, genuine.find('.'));
  struct Case {
    const char* what;
    std::string token;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"another secret", tokenFor("c1", "some-other-secret"), "invalid token"},
      {"a forged signature", payload + ".AAAA", "invalid token"},
      {"no signature", payload, "invalid token"},
      {"blank", "", "token required"},
  };
  for (const auto& k : cases) {
    // Each case gets a new connection, so that its error list can be compared whole: one refusal,
    // and nothing left from the case before.
    auto p = connect();
    p->line(hello("c1", k.token));
    ex.runUntilIdle();
    EXPECT_EQ(p->inbox.errors(), std::vector<std::string>{k.message}) << k.what;
    EXPECT_TRUE(p->inbox.ofType("sim_welcome").empty()) << k.what;
  }
  // An expired token: a week and a second later.
  const std::string old = tokenFor("c1");
  // Moves the date without running the executor's clock, so the token ages and no timer fires. The
  // old token was signed before this line; one signed after it would be valid again.
  nowMs += (AccountTokenClaims::kLifetimeSeconds + 1) * 1000;
  auto late = connect();
  late->line(hello("c1", old));
  ex.runUntilIdle();
  EXPECT_EQ(late->inbox.errors(), std::vector<std::string>{"invalid token"});
  // None of the refusals above, late or forged, may leave a connection registered for the account.
  EXPECT_EQ(server->sim().connectionForAccount("acc-c1"), nullptr);
}

TEST_F(WorldServerTest, MessagesThatAreNotOneObjectDeliverNothingAndTheLinkStays) {
  storeSheet("c1");
  startServer();
  auto player = join("c1");
  const size_t before = player->inbox.messages.size();
  // In turn: no text, valid JSON that is not an object, two objects in one message, and a word cut
  // short. The third matters because a lenient parser would take the first object and ignore the
  // rest.
  for (const char* text : {"", "[1,2]", "{\"t\":\"sim_ready\"}{\"t\":\"sim_ready\"}", "nul"}) {
    player->conn->receiveMessage(text);
  }
  // One byte over the limit, so the boundary itself is tested.
  player->conn->receiveMessage(std::string(SimServer::kMaxMessageBytes + 1, ' '));
  ex.runUntilIdle();
  EXPECT_EQ(player->inbox.messages.size(), before);
  EXPECT_FALSE(player->conn->isClosed());
  // Silence alone could also mean a dead link. An answered heartbeat shows that the connection
  // still reads messages after the bad ones.
  player->line(bj::object{{"t", "sim_intent"}, {"intent", bj::object{{"type", "heartbeat"}}}});
  ex.runUntilIdle();
  EXPECT_GT(player->inbox.messages.size(), before);
}

TEST_F(WorldServerTest, DroppedAndStalledConnectionsFollowTheirTestBehaviours) {
  storeSheet("c1");
  storeSheet("c2");
  options.dropAfterMs = 1000;
  startServer();
  auto dropped = join("c1");
  // 900 ms lies before the drop at 1000 ms, and the 150 ms that follow bring the total to 1050 ms,
  // just past it.
  advance(900);
  EXPECT_FALSE(dropped->closedByServer);
  advance(150);
  EXPECT_TRUE(dropped->closedByServer);
  // The character waits in the world for its player to come back.
  auto left = server->sim().connectionForAccount("acc-c1");
  ASSERT_NE(left, nullptr);
  EXPECT_FALSE(left->attached);
  stopServer();

  // Zero switches the drop off, so that the second server shows the stall by itself. The new
  // values take effect because startServer builds a new server from them.
  options.dropAfterMs = 0;
  options.stallAfterMs = 500;
  startServer();
  auto stalled = join("c2");
  ASSERT_EQ(stalled->inbox.ofType("sim_welcome").size(), 1u);
  // Eleven steps of 50 ms pass the stall at 500 ms. The count is taken after that, so the
  // comparison below covers both the heartbeat's answer and anything the world would send unasked:
  // a stalled link stays open but says nothing.
  advance(550);
  const size_t before = stalled->inbox.messages.size();
  stalled->line(bj::object{{"t", "sim_intent"}, {"intent", bj::object{{"type", "heartbeat"}}}});
  ex.runUntilIdle();
  EXPECT_EQ(stalled->inbox.messages.size(), before);
  EXPECT_FALSE(stalled->closedByServer);
}

TEST_F(WorldServerTest, ARestartGivesANewEpochAndAMigrateReachesEveryPlayer) {
  storeSheet("c1");
  storeSheet("c2");
  options.restartAfterMs = 1000;
  options.migrateAfterMs = 400;
  startServer();
  auto one = join("c1", "world-1");
  auto two = join("c2", "world-2");
  const std::string epoch(one->inbox.ofType("sim_welcome").front().at("simEpoch").as_string());
  // 450 ms is past the migrate at 400 ms and before the restart at 1000 ms; the further 600 ms
  // make 1050 ms and pass the restart. Both notices must arrive while the players are still
  // connected.
  advance(450);
  EXPECT_EQ(one->inbox.ofType("sim_world_migrate").size(), 1u);
  EXPECT_EQ(two->inbox.ofType("sim_world_migrate").size(), 1u);
  advance(600);
  EXPECT_TRUE(one->closedByServer);
  EXPECT_TRUE(two->closedByServer);
  // The restart happened inside the same WorldServer object, so this reads through the running
  // server. Revision 2 shows that the restart saved the character once, as a stop does.
  EXPECT_EQ(storedSheet("c1")->at("sheetRevision").as_int64(), 2);
  auto back = join("c1", "world-1");
  auto welcome = back->inbox.ofType("sim_welcome");
  ASSERT_EQ(welcome.size(), 1u);
  EXPECT_NE(welcome.front().at("simEpoch").as_string(), epoch);
}

TEST_F(WorldServerTest, AFilledWorldQueuesItsPlayersAndTheOthersStillAdmit) {
  storeSheet("c1");
  options.fullWorlds = {"world-2"};
  startServer();
  auto queued = connect("world-2");
  queued->line(hello("c1"));
  ex.runUntilIdle();
  auto errors = queued->inbox.ofType("sim_error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors.front().at("code").as_string(), "login_queued");
  // The world is full at its capacity of 4 although no player has joined it.
  EXPECT_EQ(server->sim().registry().shardFor("world-2")->occupiedPlaces(), 4);
  // The same character that was turned away from world-2 gets into world-1 at once, so a queued
  // login must not hold its account.
  EXPECT_EQ(join("c1", "world-1")->inbox.ofType("sim_welcome").size(), 1u);
}

TEST_F(WorldServerTest, ACharacterNewToTheFileTakesItsFirstSheetFromTheAccountService) {
  fakes::LoopbackServerOptions plain;
  plain.tls = false;
  fakes::AccountServiceFake service(plain);
  service.signTokensWith(kSecret);
  const std::string accountId = service.addAccount("annabel", "pw-secret-8d2e");
  const std::string token = service.issueToken(accountId);
  // Taken after the token was issued, so that the token is neither expired nor from the future for
  // the server.
  nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
              std::chrono::system_clock::now().time_since_epoch()).count();
  options.accountOrigin = service.origin();
  startServer();
  // Pumps the virtual clock (the HTTP client polls on it) while the fake
  // answers on its own thread; real time bounds the wait, never the result.
  auto settle = [&](const std::shared_ptr<Peer>& p) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Ends at the first message of any kind, so an error ends the wait as a welcome does. It works
    // only for a peer whose inbox is still empty, which is why each login below uses a new one. On
    // a timeout the inbox stays empty and the checks after it fail.
    while (p->inbox.messages.empty() && std::chrono::steady_clock::now() < until) {
      ex.advanceMs(2);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ex.runUntilIdle();
  };
  const std::string listed =
      R"({"characters":[{"id":"chr-7","name":"Mira","createdAt":"2026-01-02T03:04:05Z",)"
      R"("sheet":{"appearance":{},"startingWeaponIndex":3}}]})";
  service.queue({"GET", "/characters", {200, {}, listed}});
  auto first = connect();
  first->line(hello("chr-7", token));
  settle(first);
  auto welcome = first->inbox.ofType("sim_welcome");
  ASSERT_EQ(welcome.size(), 1u) << (first->inbox.errors().empty() ? "no answer" : first->inbox.errors().front());
  EXPECT_EQ(welcome.front().at("name").as_string(), "Mira");
  const auto asked = service.seen();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().path(), "/characters");
  // The player's own token is passed on, so the service decides whose characters it lists.
  EXPECT_EQ(asked.back().header("Authorization"), "Bearer " + token);
  // On file from now on, owned by the token's account.
  auto onFile = server->sim().shard()->config().sheets->loadAsService(accountId, "chr-7");
  ex.runUntilIdle();
  ASSERT_TRUE(onFile.get());
  // The choice made at creation became the hero's weapon on the first join.
  EXPECT_FALSE(onFile.get()->contains("startingWeaponIndex")) << boost::json::serialize(*onFile.get());
  const auto* equipment = onFile.get()->if_contains("equipment");
  ASSERT_TRUE(equipment && equipment->is_object() && !equipment->as_object().empty())
      << boost::json::serialize(*onFile.get());
  // A character the service does not list for this token is not found.
  service.queue({"GET", "/characters", {200, {}, R"({"characters":[]})"}});
  auto stranger = connect();
  stranger->line(hello("chr-8", token));
  settle(stranger);
  EXPECT_EQ(stranger->inbox.errors(), std::vector<std::string>{"character not found"});
  // A service that fails is unavailable, not an empty character list.
  service.queue({"GET", "/characters", {500, {}, "{}"}});
  auto unlucky = connect();
  unlucky->line(hello("chr-9", token));
  settle(unlucky);
  EXPECT_EQ(unlucky->inbox.errors(), std::vector<std::string>{"account service unavailable"});
}

// A player can write what the account service keeps for his character, so
// a first sheet is taken whole only under a world server's seal; any other
// enters as a new character with the look it chose.
TEST_F(WorldServerTest, AFirstSheetFromTheServiceIsANewCharacterUnlessAWorldServerSealedIt) {
  fakes::LoopbackServerOptions plain;
  plain.tls = false;
  fakes::AccountServiceFake service(plain);
  service.signTokensWith(kSecret);
  nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
              .count();
  options.accountOrigin = service.origin();
  // The players of all five cases stay in the world until the test ends. With the fixture's
  // capacity of 4 the fifth would be queued, and that is the one case whose sheet is kept.
  options.worlds = {WorldSpec{"world-1", "", 8}};
  startServer();
  const bj::object look = lookForCharacterName("Forger").toJson();
  // Each value stands apart from what a new character gets, such as gold 999999 against 0, so a
  // sheet that slipped through would show in the checks below.
  const bj::object forged{
      {"gold", 999999},      {"levelXp2", 90'000'000},
      {"floorId", 100},      {"gridX", 5},
      {"gridY", 5},          {"appearance", look},
      {"sheetRevision", 40}, {"inventory", bj::array{bj::object{{"itemClassId", 8505}, {"count", 500}}}}};
  AccountAuth sealer(kSecret), stranger("a-secret-of-someone-else-0123456789");
  const std::string forgedText = bj::serialize(forged);
  struct Case {
    const char* what;
    // An empty result means no seal, and the entry then carries neither of the two seal fields.
    std::function<std::string(const std::string& account, const std::string& character)> seal;
    bool kept;
  };
  const Case cases[] = {
      {"no seal", [](auto&, auto&) { return std::string(); }, false},
      {"a seal of another character",
       [&](const std::string& account, auto&) { return sealer.sheetSeal(account, "chr-other", forgedText); }, false},
      {"a seal of another account",
       [&](auto&, const std::string& character) { return sealer.sheetSeal("acc-other", character, forgedText); },
       false},
      {"a seal of another secret",
       [&](const std::string& account, const std::string& character) {
         return stranger.sheetSeal(account, character, forgedText);
       },
       false},
      {"the world server's seal",
       [&](const std::string& account, const std::string& character) {
         return sealer.sheetSeal(account, character, forgedText);
       },
       true},
  };
  int n = 0;
  for (const Case& k : cases) {
    const std::string accountId = service.addAccount("player" + std::to_string(++n), "pw-secret-8d2e");
    const std::string characterId = "chr-f" + std::to_string(n);
    bj::object entry{{"id", characterId}, {"name", "Forger"}, {"sheet", forged}};
    if (const std::string seal = k.seal(accountId, characterId); !seal.empty()) {
      // The seal covers the account, the character and this exact text, so the sheet travels as a
      // string. Here it must be the same serialization as forgedText; a different key order or
      // spacing would break a genuine seal.
      entry["sealedSheet"] = bj::serialize(forged);
      entry["sheetSeal"] = seal;
    }
    service.queue({"GET", "/characters", {200, {}, bj::serialize(bj::object{{"characters", bj::array{entry}}})}});
    auto p = connect();
    p->line(hello(characterId, service.issueToken(accountId)));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (p->inbox.messages.empty() && std::chrono::steady_clock::now() < until) {
      ex.advanceMs(2);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ex.runUntilIdle();
    ASSERT_EQ(p->inbox.ofType("sim_welcome").size(), 1u)
        << k.what << (p->inbox.errors().empty() ? "" : ": " + p->inbox.errors().front());
    // The actor's id is "chr-" plus the character id, whatever that id looks like: "chr-f1" plays
    // as "chr-chr-f1".
    const auto* actor = server->sim().shard()->world().actorState("chr-" + characterId);
    ASSERT_NE(actor, nullptr) << k.what;
    EXPECT_EQ(actor->gold, k.kept ? 999999 : 0) << k.what;
    if (!k.kept) {
      EXPECT_EQ(actor->floorId, ServerSheetCodec::kDefaultFloorId) << k.what;
    }
    const bool rubies = std::any_of(actor->inventory.begin(), actor->inventory.end(),
                                    [](const HeadlessInventoryEntry& e) { return e.itemClassId == 8505; });
    EXPECT_EQ(rubies, k.kept) << k.what;
    EXPECT_EQ(actor->experience > 0, k.kept) << k.what;
    // A sealed sheet keeps its revision, so the service takes the next one.
    auto onFile = server->sim().shard()->config().sheets->loadAsService(accountId, characterId);
    ex.runUntilIdle();
    ASSERT_TRUE(onFile.get());
    if (k.kept) {
      // At least 40, because a save after the join may already have raised it. The unsealed sheet
      // claims 40 too, but its character starts again from 0.
      EXPECT_GE(items::sheetRevisionFrom(*onFile.get()), 40) << k.what;
    } else {
      EXPECT_EQ(items::sheetRevisionFrom(*onFile.get()), 0) << k.what;
      EXPECT_EQ(onFile.get()->at("appearance"), bj::value(look)) << k.what;  // the look the player chose
    }
  }
}

// A stored sheet that does not read is the character's fault, told as such
// (not as an account service away), and the row stays as it was.
TEST_F(WorldServerTest, AnUnreadableSheetRowIsToldAsSuchAndKept) {
  storeSheet("c1");
  storeSheet("c2");
  {
    // Edits the row behind the store's back, before the server opens the file. storeSheet has
    // already created the table. The result of the update is not looked at here; the row read at
    // the end of the test shows that the text, which lacks its closing brace, was in place.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(options.sheetFile.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "UPDATE character_sheets SET sheet = '{\"gold\": 1' WHERE character_id = 'c1'", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
  }
  startServer();
  auto broken = connect();
  broken->line(hello("c1"));
  ex.runUntilIdle();
  EXPECT_EQ(broken->inbox.errors(), std::vector<std::string>{"character sheet unreadable"});
  EXPECT_TRUE(broken->inbox.fatal("character sheet unreadable"));
  EXPECT_EQ(join("c2")->inbox.ofType("sim_welcome").size(), 1u) << "one bad row closes no world";
  // Reading after the stop matters: a save made while stopping would have replaced the row by
  // then.
  stopServer();
  EXPECT_EQ(
      vorthune::test::sqliteRows(options.sheetFile, "SELECT sheet FROM character_sheets WHERE character_id = 'c1'"),
      std::vector<std::string>{"{\"gold\": 1"});
}

// A Rebirth saved as running ten minutes more goes on running when the
// character joins: the login tells the HUD of it, and the killing blow that
// a fresh Rebirth would turn aside kills. Its twin saved nothing: its
// Rebirth fires.
TEST_F(WorldServerTest, ASavedPassiveCooldownRunsOnAtTheJoinAndIsTold) {
  SkillPointMap points;
  const SkillPathPlan plan = SkillTreeRules::planPath("fireMage", 60, "phoenix_ward", points, 0, 1);
  // A plan with no points would leave both mages without the skill, and the test would prove
  // nothing. Each step of the route then gets one point, and phoenix_ward gets its own after them.
  ASSERT_GT(plan.points, 0);
  for (const std::string& step : plan.route) points.add(step, 1);
  points.add("phoenix_ward", 1);
  bj::object skills;
  for (const auto& [node, n] : points) skills[node] = n;
  const codec::WireTime readyAt = codec::WireTime::fromEpochMs(nowMs + 600'000);
  for (const char* id : {"c1", "c2"}) {
    bj::object sheet{{"sheetRevision", 1},    {"name", std::string("Mage ") + id},
                     {"floorId", 101},        {"gridX", 101},
                     {"gridY", 107},          {"hunterClassId", "fireMage"},
                     {"skillPoints", skills}, {"experience", CharacterProgress::experienceForLevel(60)}};
    // The two sheets differ in nothing but their names and this entry, so a different fate below
    // can come only from the saved cooldown.
    if (std::string(id) == "c1") {
      InsertionOrderedMap<std::string, UtcTime> saved;
      saved.set("rebirth", readyAt);
      sheet["passiveCooldownReadyAt"] = PassiveCooldownSave::encode(saved);
    }
    SqliteSheetFile(options.sheetFile).put(std::string("acc-") + id, id, sheet);
  }
  startServer();
  auto saved = join("c1"), fresh = join("c2");
  // Collects the cooldown events from all batches a peer has received, so both the count and the
  // absence can be checked.
  auto told = [](const Peer& p) {
    std::vector<bj::object> out;
    for (const auto& b : p.inbox.ofType("sim_events"))
      for (const auto& e : b.at("events").as_array())
        if (e.as_object().at("type").as_string() == "unique_passive_cooldown") out.push_back(e.as_object());
    return out;
  };
  const auto events = told(*saved);
  ASSERT_EQ(events.size(), 1u) << "the login tells the running cooldown";
  EXPECT_EQ(events[0].at("passive").as_string(), "rebirth");
  EXPECT_NEAR(events[0].at("remainingSeconds").to_number<double>(), 600, 1);
  EXPECT_NEAR(events[0].at("totalSeconds").to_number<double>(), 600, 1) << "longer than the gear's six minutes";
  EXPECT_TRUE(told(*fresh).empty()) << "nothing runs for the twin";

  HeadlessDungeonState& world = server->sim().registry().shardFor("world-1")->world();
  for (const char* id : {"chr-c1", "chr-c2"}) ASSERT_TRUE(world.actorState(id)) << id;
  // The same blow hits both. That the first mage dies of it also proves that it is deadly, without
  // which the second one's survival would mean nothing.
  world.applyActorHit("chr-c1", 1'000'000);
  world.applyActorHit("chr-c2", 1'000'000);
  EXPECT_EQ(world.actorState("chr-c1")->hp, 0) << "the saved cooldown holds the Rebirth back";
  EXPECT_GT(world.actorState("chr-c2")->hp, 0) << "a ready Rebirth turns the blow aside";
}

TEST_F(WorldServerTest, ADamagedSheetFileStopsTheStartAndIsLeftAsItWas) {
  {
    std::ofstream out(options.sheetFile, std::ios::binary);
    out << "SQLite format 3" << std::string(1, '\0') << std::string(4000, '\x5a');
  }
  // SQLite's 16 byte file header string and 4000 bytes of filler make 4016. The header looks right
  // and the rest does not, so the file is taken for a database and then found damaged. The equal
  // size at the end shows that the failed start did not replace it with a new one.
  const auto before = fs::file_size(options.sheetFile);
  try {
    startServer();
    FAIL() << "a damaged file opened";
  } catch (const SheetStoreException& e) {
    EXPECT_EQ(e.statusCode(), 500);
    EXPECT_NE(e.message().find(options.sheetFile), std::string::npos) << e.message();
  }
  EXPECT_EQ(fs::file_size(options.sheetFile), before);
}

// --- flags and the secret file ----------------------------------------------------

TEST(WorldServerFlagsTest, DefaultsAndPerWorldSettings) {
  // Settings are matched to worlds by id and not by position: world-2 gets the capacity and
  // world-1 the release, and world-1 keeps the default capacity of 70.
  const auto o = parseFlags({"--secret-file", "s", "--worlds", "world-1,world-2", "--capacity", "world-2=4",
                             "--release", "world-1=1.8.18", "--tcp-port", "0"});
  ASSERT_EQ(o.worlds.size(), 2u);
  EXPECT_EQ(o.worlds[0].release, "1.8.18");
  EXPECT_EQ(o.worlds[0].capacity, 70);
  EXPECT_EQ(o.worlds[1].capacity, 4);
  EXPECT_EQ(o.address, "127.0.0.1");
  EXPECT_EQ(o.tcpPort, 0);
  EXPECT_EQ(o.wsPort, 8791);
  EXPECT_EQ(o.tlsPort, 8792);
  EXPECT_FALSE(o.anyTestBehaviour());
  EXPECT_TRUE(parseFlags({"--secret-file", "s", "--test-only-fill-world", "world-1"}).anyTestBehaviour());
  EXPECT_TRUE(parseFlags({"--secret-file", "s", "--test-only-hold-arena"}).holdArena);
  EXPECT_TRUE(parseFlags({"--secret-file", "s", "--test-only-hold-arena"}).anyTestBehaviour());
  EXPECT_TRUE(parseFlags({"--secret-file", "s", "--test-only-hunts-asleep-at-once"}).huntsAsleepAtOnce);
  EXPECT_TRUE(parseFlags({"--secret-file", "s", "--test-only-hunts-asleep-at-once"}).anyTestBehaviour());
}

TEST(WorldServerFlagsTest, BadFlagsNameWhatIsWrong) {
  // Each list of arguments is paired with the whole message it must produce. Port 65536 is a
  // number out of range, while "-1" is refused earlier as not being a whole number, so the two
  // messages differ.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "--secret-file is required"},
      {{"--secret-file", "s", "--worlds", ","}, "--worlds lists no world"},
      {{"--secret-file", "s", "--worlds", "world-1,world-1"}, "--worlds lists world-1 twice"},
      {{"--secret-file", "s", "--worlds", "world 1"}, "--worlds: not a world id: world 1"},
      {{"--secret-file", "s", "--capacity", "world-9=3"}, "--capacity names a world not in --worlds: world-9"},
      {{"--secret-file", "s", "--capacity", "world-1=0"}, "--capacity must lie in 1..100000"},
      {{"--secret-file", "s", "--tcp-port", "65536"}, "--tcp-port must lie in 0..65535"},
      {{"--secret-file", "s", "--tcp-port", "-1"}, "--tcp-port needs a whole number"},
      {{"--secret-file", "s", "--cert", "c.pem"}, "--cert and --key go together"},
      {{"--secret-file"}, "--secret-file needs a value"},
      {{"--secret-file", "s", "--postgres"}, "--postgres needs a value"},
      {{"--secret-file", "s", "--drop"}, "unknown flag: --drop"},
      // A secret never goes on the command line.
      {{"--secret", "hunter2"}, "unknown flag: --secret"},
  };
  for (const auto& [args, message] : cases) {
    try {
      (void)parseFlags(args);
      ADD_FAILURE() << "accepted: " << message;
    } catch (const FlagError& e) {
      // The comparison is exact, so it also shows that the value given after "--secret" is not
      // repeated. That case has no "--secret-file" either, so an unknown flag is reported before a
      // missing one.
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

TEST(AccountSecretFileTest, ReadsTheTrimmedSecretAndNeverShowsIt) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("secret-" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  auto write = [&](const std::string& name, const std::string& text,
                   fs::perms mode = fs::perms::owner_read | fs::perms::owner_write) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // anyone reads it. The mode is set afterwards because a file made read-only first could not be
    // written.
    std::ofstream(dir / name, std::ios::binary) << text;
    fs::permissions(dir / name, mode);
    return (dir / name).string();
  };
  // 33 bytes, just over the minimum of 32, so the spaces and line end added around it below must
  // be trimmed and not counted.
  const std::string value = "s3cret-value-0123456789abcdef0123";
  EXPECT_EQ(AccountAuth::secretFromFile(write("ok", "  " + value + "\r\n")), value);
  EXPECT_EQ(AccountAuth::secretFromFile(write("read-only", value, fs::perms::owner_read)), value);
  // The order of the checks shows here. "kkkk-secret" has 11 bytes and is too short as well, yet
  // an open mode is what gets reported. Text that is blank after trimming is called empty and not
  // short, and the short case has 31 bytes, one under the minimum.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {(dir / "missing").string(), "cannot read the secret file"},
      {write("world-readable", "kkkk-secret", fs::perms(0644)), "is open to other users (chmod 600"},
      {write("group-readable", "kkkk-secret", fs::perms(0640)), "is open to other users"},
      {write("empty", " \n\n"), "is empty"},
      {write("one character", "k\n"), "holds fewer than 32 bytes"},
      {write("short", std::string(AccountAuth::kMinSecretBytes - 1, 'k')), "holds fewer than 32 bytes"},
      {write("large", std::string(AccountAuth::kMaxSecretFileBytes, 'k') + "tail-of-secret"), "is too large"},
  };
  for (const auto& [path, words] : bad) {
    try {
      (void)AccountAuth::secretFromFile(path);
      ADD_FAILURE() << path;
    } catch (const std::runtime_error& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find(words), std::string::npos) << text;
      EXPECT_NE(text.find(path), std::string::npos) << text;
      // The longer bad secrets contain this run of letters so that a leak can be spotted. The word
      // "secret" would not do, as it is part of the path that the message has to name.
      EXPECT_EQ(text.find("kkkk"), std::string::npos) << "the secret leaked";
    }
  }
  fs::remove_all(dir);
}

}  // namespace
