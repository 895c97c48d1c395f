// The co-op host: a world for four inside the program, its ticker, guest
// registration and links, stop, and a host that dies and resumes from the
// sheets it checkpointed.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <boost/json.hpp>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "core/world_sim_log.h"
#include "net/server/coop_world_fixture.h"
#include "net/server/coop_world_host.h"
#include "net/server/shard_fixture.h"
#include "imports/item_balance.h"
#include "imports/shop_import.h"
#include "save/account_stash_store.h"
#include "save/sqlite_sheet_store.h"
#include "sim/items/item_row.h"

namespace coop_host_test {

namespace bj = boost::json;
namespace fs = std::filesystem;
using namespace vorthune;
using shard_fixture::Inbox;

using coop_world_fixture::guestSheet;
using coop_world_fixture::smallWorld;

// mkdtemp writes the chosen name over the X's, so the pattern must be a writable array and not a
// pointer to a literal. Each call makes a new directory, which the calling test removes.
fs::path tempDir() {
  char pattern[] = "/tmp/vorthune-coop-XXXXXX";
  return fs::path(mkdtemp(pattern));
}

struct Player {
  std::shared_ptr<CoopClientLink> link;
  std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
  bool closed = false;
};

// Members are destroyed in reverse order: players first, then the host, then the list and the
// executor. The host can thus use the executor to its end, but not the players, which is why
// TearDown has to stop it while they still exist.
class CoopHostTest : public ::testing::Test {
 protected:
  engine::VirtualExecutor ex;
  std::vector<std::pair<std::string, bj::object>> saved;
  std::unique_ptr<CoopWorldHost> host;
  // Players outlive the host's stop in TearDown: it still writes to them.
  std::vector<std::unique_ptr<Player>> players;

  // The new host is built before the assignment frees the old one. To reopen the same world file,
  // a test must call host.reset() first, or the file is still held and the new host is refused.
  // Stopping alone keeps the old object, which is enough only when the file changes.
  void makeHost(const std::string& sheetFile = {}) {
    host = std::make_unique<CoopWorldHost>(
        smallWorld(), [this](const std::string& id, const bj::object& s) { saved.emplace_back(id, s); },
        WorldRates::defaults(), CoopWorldHost::Options{.sheetFile = sheetFile});
    host->start();
  }
  void SetUp() override { makeHost(); }
  void TearDown() override {
    // A test may already have stopped or dropped its host. Otherwise stop only begins the work,
    // and running the executor until idle finishes it.
    if (host && host->running()) {
      auto f = host->stop();
      ex.runUntilIdle();
    }
  }

  // Runs the whole entry in its required order: register for a token, connect as the owner, send
  // the hello, then send ready. The executor runs after each message so that the answer is there
  // before the next one. The function asserts nothing: a refused or queued player is returned too,
  // and the test reads its inbox.
  Player* join(const std::string& owner, const std::string& characterId, bool resume = false) {
    auto reg = host->registerCharacter(characterId, "Name " + characterId, owner, guestSheet(), resume);
    players.push_back(std::make_unique<Player>());
    Player* p = players.back().get();
    // The players are held by pointer, so this address stays valid when the vector grows; a
    // reference into a vector of plain objects would not.
    Player* raw = p;
    p->link = host->connect([raw] { raw->closed = true; }, owner, Inbox::senderTo(p->inbox));
    p->link->receive(bj::object{{"t", "sim_hello"},
                                {"clientSimVersion", 1},
                                {"name", "x"},
                                {"shardId", "world-9"},
                                {"token", reg.token},
                                {"characterId", characterId},
                                {"clientPlatform", "linux"}});
    ex.runUntilIdle();
    p->link->receive(bj::object{{"t", "sim_ready"}});
    ex.runUntilIdle();
    return p;
  }
};

// Times are in microseconds and a step is 0.05 s. The first call only sets the starting time.
// After 120 ms two steps run and 0.02 s is carried. The 2 s stall then makes 2.02 s, or 40 steps:
// ten run, thirty are dropped and the 0.02 s stays. The last 60 ms make 0.08 s, enough for one
// more step, so the total is 1 + 2 + 10 + 1 = 14.
TEST(CoopTickerTest, StepsFollowTheWallClockAndDropALongStall) {
  CoopTicker t;
  int steps = 0;
  auto step = [&] { ++steps; };
  EXPECT_EQ(t.fire(0, step), 0);
  EXPECT_EQ(t.fire(50'000, step), 1);
  EXPECT_EQ(t.fire(170'000, step), 2);  // 120 ms: two steps, 0.02 s kept
  EXPECT_NEAR(t.carried(), 0.02, 1e-9);
  EXPECT_EQ(t.fire(2'170'000, step), 10);  // 2 s: ten steps, the rest dropped
  EXPECT_LT(t.carried(), 0.05);
  EXPECT_NEAR(t.carried(), 0.02, 1e-9);
  EXPECT_EQ(t.fire(2'230'000, step), 1);  // what was kept counts towards the next step
  EXPECT_EQ(steps, 14);
}

// Each row breaks a single rule, so the message shows which check refused it. The last row passes
// the id, name and size checks and fails only when the sheet is decoded; the codec's own reason is
// appended to the message.
TEST_F(CoopHostTest, RegistrationChecksInOrder) {
  const struct {
    const char* what;
    std::string id, name, owner;
    bj::object sheet;
    const char* error;
  } cases[] = {
      {"a blank in the id", "a b", "Ann", "g1", guestSheet(), "Invalid character id"},
      {"a 65-character id", std::string(65, 'a'), "Ann", "g1", guestSheet(), "Invalid character id"},
      {"a 33-character name", "ann", std::string(33, 'n'), "g1", guestSheet(), "Invalid character name"},
      {"a blank name", "ann", "   ", "g1", guestSheet(), "Invalid character name"},
      {"a 600,000-character sheet", "ann", "Ann", "g1", bj::object{{"pad", std::string(600000, 'x')}},
       "Character sheet is too large"},
      {"a sheet the codec cannot read", "ann", "Ann", "g1", bj::object{{"gold", "lots"}},
       "Invalid character sheet: sheet key \"gold\" is not a number"},
  };
  for (const auto& k : cases) {
    try {
      host->registerCharacter(k.id, k.name, k.owner, k.sheet);
      ADD_FAILURE() << k.what << " was registered";
    } catch (const CoopRegistrationException& e) {
      EXPECT_STREQ(e.what(), k.error) << k.what;
    }
  }
  host->registerCharacter("ann", "Ann", "g1", guestSheet());
  // Registering the same pair again is allowed, as a returning guest does. The link is one to one:
  // g1 can't add a second character, and g2 can't take ann.
  EXPECT_NO_THROW(host->registerCharacter("ann", "Ann", "g1", guestSheet()));
  EXPECT_THROW(host->registerCharacter("bob", "Bob", "g1", guestSheet()), CoopRegistrationException);
  try {
    host->registerCharacter("ann", "Ann", "g2", guestSheet());
    ADD_FAILURE();
  } catch (const CoopRegistrationException& e) {
    EXPECT_STREQ(e.what(), "That character is already in this world");
  }
  // Read after the refusals, to show that neither of them disturbed the first registration.
  EXPECT_EQ(host->characterFor("g1"), "ann");
  EXPECT_EQ(host->ownerOf("ann"), "g1");
  // An owner without a registration can't get a link at all. This is std::logic_error and not a
  // registration error, so code that catches only the latter will not catch it.
  EXPECT_THROW(host->connect(nullptr, "nobody", nullptr), std::logic_error);
}

// The first copy is stored as brought, without a revision; replacing it writes revision 1. With
// resume set, the world's copy wins, so the gold stays 77 although the sheet brought says 1.
TEST_F(CoopHostTest, ReRegisteringReplacesTheSheetUnlessResuming) {
  host->registerCharacter("ann", "Ann", "g1", guestSheet());
  auto stored = host->accounts().sheets().stored("ann");
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->contains("sheetRevision"));
  bj::object richer = guestSheet();
  richer["gold"] = 77;
  host->registerCharacter("ann", "Ann", "g1", richer);
  EXPECT_EQ(host->accounts().sheets().stored("ann")->at("gold").as_int64(), 77);
  EXPECT_EQ(host->accounts().sheets().stored("ann")->at("sheetRevision").as_int64(), 1);
  richer["gold"] = 1;
  host->registerCharacter("ann", "Ann", "g1", richer, /*resume=*/true);
  EXPECT_EQ(host->accounts().sheets().stored("ann")->at("gold").as_int64(), 77);
}

TEST_F(CoopHostTest, FourPlayersJoinAndAFifthWaits) {
  join("local", "hostchar");
  for (const char* g : {"g1", "g2", "g3"}) join(g, std::string("c") + g);
  for (const auto& p : players) {
    EXPECT_EQ(p->inbox->ofType("sim_welcome").size(), 1u);
    // join asks for "world-9" in its hello, yet the welcome names "coop": a client's shard id does
    // not choose the world here.
    EXPECT_EQ(p->inbox->ofType("sim_welcome")[0].at("shardId").as_string(), "coop");
    EXPECT_TRUE(p->inbox->errors().empty());
  }
  EXPECT_EQ(host->server().shard()->connectedPlayerCount(), 4);
  // Each sees the others join.
  int joined = 0;
  for (const auto& t : players[0]->inbox->eventTypes()) joined += t == "actor_joined";
  // The first player was in the world before the other three came, so its inbox must hold exactly
  // one join for each of them.
  EXPECT_EQ(joined, 3);
  // join sends ready even after a queue answer, so this also shows that a waiting client's ready
  // message brings no second error.
  auto fifth = join("g4", "cg4");
  ASSERT_EQ(fifth->inbox->ofType("sim_error").size(), 1u);
  EXPECT_EQ(fifth->inbox->ofType("sim_error")[0].at("code").as_string(), "login_queued");
  EXPECT_EQ(fifth->inbox->ofType("sim_error")[0].at("queuePosition").as_int64(), 1);
  // The ticker steps the world on its own.
  const int64_t tick = host->server().shard()->tick();
  // Only the virtual clock moves here; nothing calls tickActiveShards. 500 ms at 50 ms a step
  // gives the ten ticks.
  ex.advanceMs(500);
  EXPECT_EQ(host->server().shard()->tick(), tick + 10);
}

TEST_F(CoopHostTest, AGuestMayOnlyPlayItsRegisteredCharacter) {
  auto reg = host->registerCharacter("ann", "Ann", "g1", guestSheet());
  host->registerCharacter("bob", "Bob", "g2", guestSheet());
  players.push_back(std::make_unique<Player>());
  Player& p = *players.back();
  p.link = host->connect([&] { p.closed = true; }, "g1", Inbox::senderTo(p.inbox));
  // 70 KiB: dropped before anything reads it.
  std::vector<std::string> lines;
  // The sink holds a reference to the local list. It is put back before any assertion, since a
  // failed ASSERT returns at once and would leave the log writing to a list that is gone.
  auto previous = WorldSimLog::setSink([&](const std::string& line) { lines.push_back(line); });
  p.link->receiveText(std::string(70 * 1024, ' '));
  WorldSimLog::setSink(previous);
  ex.runUntilIdle();
  EXPECT_TRUE(p.inbox->messages.empty());
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("oversize guest message dropped"), std::string::npos);
  // An oversize message costs the guest only that message: there is no answer, and the link stays
  // open for the next part of the test.
  EXPECT_FALSE(p.link->isClosed());
  // A hello for bob on ann's link.
  p.link->receiveText(bj::serialize(bj::object{{"t", "sim_hello"}, {"clientSimVersion", 1}, {"token", reg.token},
                                               {"characterId", "bob"}}));
  ex.runUntilIdle();
  EXPECT_TRUE(p.inbox->fatal("character not registered for this connection"));
  EXPECT_TRUE(p.link->isClosed());
  EXPECT_TRUE(p.closed);
  EXPECT_EQ(host->server().shard()->connectedPlayerCount(), 0);
}

TEST_F(CoopHostTest, StopSavesEverySheetAndTellsTheGuests) {
  join("local", "hostchar");
  auto b = join("g1", "guest");
  // Set straight in the running world, so the stored sheet can show 321 only if stop wrote the
  // live state.
  host->server().shard()->world().actorState("chr-guest")->gold = 321;
  // Joining may already have saved sheets. Clearing the list leaves only the saves made by stop,
  // so a character that stop skipped would be missed in the set below.
  saved.clear();
  auto stopped = host->stop();
  ex.runUntilIdle();
  EXPECT_FALSE(stopped.hasError());
  EXPECT_FALSE(host->running());
  std::set<std::string> ids;
  for (const auto& [id, sheet] : saved) ids.insert(id);
  EXPECT_EQ(ids, (std::set<std::string>{"hostchar", "guest"}));
  EXPECT_EQ(host->accounts().sheets().stored("guest")->at("gold").as_int64(), 321);
  EXPECT_TRUE(b->inbox->fatal("The host closed the co-op world"));
  EXPECT_TRUE(b->closed);
  // A stopped host has no server to hand out, and it takes no registrations. Its accounts stay
  // readable, which the lines around this one rely on.
  EXPECT_THROW(host->server(), std::logic_error);
  EXPECT_THROW(host->registerCharacter("x", "X", "g9", guestSheet()), CoopRegistrationException);
  // It runs again over the same stores.
  host->start();
  EXPECT_TRUE(host->accounts().sheets().stored("guest"));
}

// A player's save names the revision of this world's sheet it last took. A
// world whose copy is newer (its host died after a commit, before the save
// caught up) keeps its copy; any other brought sheet replaces it as before.
TEST_F(CoopHostTest, ASaveBehindTheWorldsCopyLeavesTheWorldsCopyInPlay) {
  const fs::path dir = tempDir();
  const std::string file = (dir / "world.sqlite").string();
  auto f = host->stop();
  ex.runUntilIdle();
  makeHost(file);
  const std::string worldId = host->accounts().worldId();
  // The save took revision r + `taken` of the sheet; the world then
  // committed revision r + 1.
  const struct {
    const char* what;
    // Added to r to give the revision the save claims: 0 means r, one behind the stored r + 1, and
    // 1 means level with it. nullopt passes no revision at all.
    std::optional<int64_t> taken;
    int64_t gold;
  } cases[] = {
      {"a save naming no revision", std::nullopt, 1},
      {"a save one commit behind", 0, 77},
      {"a save at the stored revision", 1, 1},
  };
  // Each pass begins by registering without a revision, which puts gold back to 1 whatever the
  // last case left. The revision goes on rising between passes, so r is read from the stored sheet
  // each time and never assumed.
  for (const auto& k : cases) {
    bj::object brought = guestSheet();
    brought["gold"] = 1;
    host->registerCharacter("ann", "Ann", "g1", brought);
    // Starts from a copy of the stored sheet, so only the revision and the gold differ from what
    // the world already holds. The save names r as the revision it expects to replace.
    bj::object committed = *host->accounts().sheets().stored("ann");
    const int64_t r = items::sheetRevisionFrom(committed);
    committed["sheetRevision"] = r + 1;
    committed["gold"] = 77;
    auto saved = host->accounts().sheets().save(CoopAccountService::accountIdFor("ann"), "ann", r, committed);
    ex.runUntilIdle();
    ASSERT_FALSE(saved.hasError()) << k.what;
    std::optional<int64_t> mirrored;
    if (k.taken) mirrored = r + *k.taken;
    // With the save at r and the world at r + 1, the world's 77 stays. At r + 1 the save has seen
    // the commit, so the 1 it brings counts as the newer value and replaces it.
    host->registerCharacter("ann", "Ann", "g1", brought, false, mirrored);
    EXPECT_EQ(host->accounts().sheets().stored("ann")->at("gold").as_int64(), k.gold) << k.what;
  }
  // The id is the world file's: the same after a restart, another world's elsewhere.
  auto stop = host->stop();
  ex.runUntilIdle();
  // Frees the world file before makeHost opens it again; stop alone would leave it held.
  host.reset();
  makeHost(file);
  EXPECT_EQ(host->accounts().worldId(), worldId);
  CoopWorldHost other(smallWorld(), nullptr, WorldRates::defaults());
  EXPECT_NE(other.accounts().worldId(), worldId);
  stop = host->stop();
  ex.runUntilIdle();
  host.reset();
  fs::remove_all(dir);
}

// The gold is changed only in the running world, so it can reach the file only through a
// checkpoint. The registration after the restart brings a plain guest sheet, and seeing 4242
// instead proves that the file was read.
TEST_F(CoopHostTest, AHostKilledAfterACheckpointResumesFromThatSheet) {
  const fs::path dir = tempDir();
  const std::string file = (dir / "world.sqlite").string();
  auto f = host->stop();
  ex.runUntilIdle();
  makeHost(file);
  auto p = join("local", "hero");
  host->server().shard()->world().actorState("chr-hero")->gold = 4242;
  // 200 ticks of 0.05 s are ten seconds of world time, enough for a checkpoint to fall due.
  for (int i = 0; i < 200; ++i) host->server().tickActiveShards(0.05);
  ex.runUntilIdle();
  // The checkpoint's write may still be under way after the ticks. Waiting for flushed makes sure
  // the kill comes after the write and not in the middle of it.
  auto flushed = host->accounts().sheets().flushed();
  ex.runUntilIdle();
  // Killed: no stop, nothing more written.
  (void)p;
  host.reset();
  makeHost(file);
  host->registerCharacter("hero", "Name hero", "local", guestSheet(), /*resume=*/true);
  auto stored = host->accounts().sheets().stored("hero");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->at("gold").as_int64(), 4242);
  join("local", "hero", /*resume=*/true);
  EXPECT_EQ(host->server().shard()->world().actorState("chr-hero")->gold, 4242);
  auto stop = host->stop();
  ex.runUntilIdle();
  host.reset();
  fs::remove_all(dir);
}

TEST_F(CoopHostTest, AWorldFileWithOneHostileRowOpensAndRefusesOnlyThatCharacter) {
  const fs::path dir = tempDir();
  const std::string file = (dir / "world.sqlite").string();
  {
    SqliteSheetFile seeded(file);
    bj::object ann = guestSheet();
    ann["name"] = "Ann";
    seeded.put(CoopAccountService::accountIdFor("ann"), "ann", ann);
    bj::object bob = guestSheet();
    bob["name"] = "Bob";
    bob["gold"] = "lots";
    seeded.put(CoopAccountService::accountIdFor("bob"), "bob", bob);
    seeded.put(CoopAccountService::accountIdFor("dan"), "dan", guestSheet());
  }
  {
    // Saved by an earlier build, which wrote 1e400 in a story flag as Infinity.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // Infinity is not valid JSON, so this text is put into the row with plain SQL instead of
    // through the sheet store. The UPDATE changes an existing row, which is why dan was seeded
    // first.
    EXPECT_EQ(sqlite3_exec(db,
                           "UPDATE character_sheets SET sheet = '{\"name\":\"Dan\",\"floorId\":101,\"gridX\":101,"
                           "\"gridY\":107,\"storyFlags\":{\"x\":Infinity,\"k\":2}}' WHERE character_id = 'dan'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  auto f = host->stop();
  ex.runUntilIdle();
  makeHost(file);
  ASSERT_TRUE(host->running());
  // Opening the file collects unreadable rows here instead of failing. Only bob is listed: a
  // number that can't be stored costs dan one flag, while a wrong type costs bob the whole sheet.
  const auto& refused = host->accounts().sheets().refused();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].characterId, "bob");
  EXPECT_EQ(refused[0].name, "Bob");
  // The others play, Dan without the flag that could not be stored.
  auto ann = join("local", "ann", /*resume=*/true);
  EXPECT_FALSE(ann->link->isClosed());
  EXPECT_EQ(host->server().shard()->world().actorState("chr-ann")->gold, 5);
  EXPECT_FALSE(join("g1", "dan", /*resume=*/true)->link->isClosed());
  const HeadlessActor* danActor = host->server().shard()->world().actorState("chr-dan");
  ASSERT_NE(danActor, nullptr);
  EXPECT_EQ(danActor->storyFlags.find("x"), nullptr);
  EXPECT_NE(danActor->storyFlags.find("k"), nullptr);
  // Bob is refused by name, with the reason.
  try {
    // resume is what brings up the stored row and with it the refusal. Without it the sheet
    // brought along is used, so the same call further down succeeds and clears the entry.
    host->registerCharacter("bob", "Bob", "g2", guestSheet(), /*resume=*/true);
    ADD_FAILURE() << "the hostile row was played";
  } catch (const CoopRegistrationException& e) {
    EXPECT_EQ(std::string(e.what()),
              "The saved character Bob cannot be loaded from this world: sheet key \"gold\" is not a number");
  }
  // Bringing the sheet anew replaces the row, as any registration does.
  EXPECT_NO_THROW(host->registerCharacter("bob", "Bob", "g2", guestSheet()));
  EXPECT_TRUE(host->accounts().sheets().refused().empty());
  auto stop = host->stop();
  ex.runUntilIdle();
  host.reset();
  fs::remove_all(dir);
}

TEST_F(CoopHostTest, ASecondHostOfTheSameWorldFileIsRefused) {
  const fs::path dir = tempDir();
  const std::string file = (dir / "world.sqlite").string();
  auto f = host->stop();
  ex.runUntilIdle();
  makeHost(file);
  try {
    // The refusal comes from the constructor, so no second host ever exists and start is never
    // reached. The first host must go on running untouched.
    CoopWorldHost second(smallWorld(), nullptr, WorldRates::defaults(), CoopWorldHost::Options{.sheetFile = file});
    ADD_FAILURE() << "two hosts opened one world file";
  } catch (const SheetStoreException& e) {
    EXPECT_EQ(e.statusCode(), SqliteSheetFile::kInUseStatus);
    EXPECT_EQ(e.message(), "This co-op world is already open in another host (" + file + ")");
  }
  EXPECT_TRUE(host->running());
  auto stop = host->stop();
  ex.runUntilIdle();
  host.reset();
  // Once the first host is gone the file opens again.
  EXPECT_NO_THROW(makeHost(file));
  stop = host->stop();
  ex.runUntilIdle();
  host.reset();
  fs::remove_all(dir);
}

// An in-memory JSON value can hold infinity and NaN, but JSON text can't. In an object the whole
// member is dropped; in an array the entry becomes null, because removing it would move the 1 to
// another index.
TEST_F(CoopHostTest, AGuestSheetWithNumbersJsonCannotCarryRegistersWithoutThem) {
  bj::object sheet = guestSheet();
  sheet["storyFlags"] = bj::object{{"x", std::numeric_limits<double>::infinity()},
                                   {"y", std::numeric_limits<double>::quiet_NaN()}};
  sheet["extra"] = bj::array{-std::numeric_limits<double>::infinity(), 1};
  EXPECT_NO_THROW(host->registerCharacter("eve", "Eve", "g1", sheet));
  auto stored = host->accounts().sheets().stored("eve");
  ASSERT_TRUE(stored);
  EXPECT_EQ(bj::serialize(stored->at("storyFlags")), "{}");
  EXPECT_EQ(bj::serialize(stored->at("extra")), "[null,1]");
}

// The personal shop of a co-op world: paid from the world's stash store,
// whose balance the joining character gets and which a killed host keeps.
class CoopCoinShopTest : public CoopHostTest {
 protected:
  // The item and shop tables are shared by the whole program. GoogleTest builds the fixture before
  // it calls SetUp, so they are filled before the host is made. The destructor empties them again,
  // or later tests would see this one offer of item 7706 at 300 coins.
  CoopCoinShopTest() {
    ItemBalanceData::byId().clear();
    ItemBalanceData::ingestDecoded(bj::parse(R"({"items":[{"id":7706,"name":"wi","kind":"wings"}]})"));
    ShopBalanceData::loadFromDecoded(bj::parse(R"({"vendors":{"personal":{"offers":[{"itemId":7706,"price":300}]}}})"));
  }
  ~CoopCoinShopTest() override {
    ShopBalanceData::reset();
    ItemBalanceData::byId().clear();
  }
  // Sets the balance and does not add to it. Grant before joining: the character is given its
  // coins as it enters the world. get rethrows a failed write, so a test can't go on with the
  // wrong balance.
  void grant(const std::string& characterId, int64_t coins) {
    auto f = host->accounts().stashes().replaceVyreCoins(CoopAccountService::accountIdFor(characterId), coins);
    ex.runUntilIdle();
    f.get();
  }
  int64_t stored(const std::string& characterId) {
    auto f = host->accounts().stashes().load(CoopAccountService::accountIdFor(characterId));
    ex.runUntilIdle();
    return stash_fields::vyreCoins(f.get());
  }
  // The events of one type the player received, as objects.
  static std::vector<bj::object> events(const Player& p, const std::string& type) {
    std::vector<bj::object> out;
    for (const auto& b : p.inbox->ofType("sim_events"))
      for (const auto& e : b.at("events").as_array())
        if (e.as_object().at("type").as_string() == type) out.push_back(e.as_object());
    return out;
  }
  // The first run of the executor delivers the intent, the tick lets the shard act on it, and the
  // second run completes the payment and sends the result. Reading the inbox sooner could miss the
  // purchase.
  void buy(Player& p, const std::string& actorId, const std::string& requestId) {
    p.link->receive(bj::object{{"t", "sim_intent"},
                               {"intent", bj::object{{"type", "shop_buy_cart"},
                                                     {"actorId", actorId},
                                                     {"vendorId", "personal"},
                                                     {"requestId", requestId},
                                                     {"quantities", bj::object{{"7706", 1}}}}}});
    ex.runUntilIdle();
    host->server().tickActiveShards(0.05);
    ex.runUntilIdle();
  }
};

TEST_F(CoopCoinShopTest, ACartIsPaidFromTheWorldsStashStore) {
  grant("hero", 1000);
  Player* p = join("local", "hero");
  EXPECT_EQ(host->server().shard()->world().actorState("chr-hero")->vyreCoins, 1000) << "the balance on joining";
  buy(*p, "chr-hero", "r1");
  const auto bought = events(*p, "shop_purchase");
  ASSERT_EQ(bought.size(), 1u) << p->inbox->eventTypes().size();
  EXPECT_EQ(bought[0].at("currencyAfter").as_int64(), 700);
  EXPECT_EQ(stored("hero"), 700);
  EXPECT_EQ(host->server().shard()->world().actorState("chr-hero")->vyreCoins, 700);
  // The same request id again, as a client sends when it missed the answer. It must be rejected
  // without a second charge: 1000 - 300 = 700, and still 700 afterwards.
  buy(*p, "chr-hero", "r1");
  const auto again = events(*p, "shop_purchase_rejected");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].at("reason").as_string(), "duplicate_request");
  EXPECT_EQ(stored("hero"), 700);
}

TEST_F(CoopCoinShopTest, CoinsSpentOnAWorldFileSurviveAKilledHost) {
  const fs::path dir = tempDir();
  const std::string file = (dir / "world.sqlite").string();
  auto f = host->stop();
  ex.runUntilIdle();
  makeHost(file);
  grant("hero", 1000);
  Player* p = join("local", "hero");
  buy(*p, "chr-hero", "r1");
  ASSERT_EQ(events(*p, "shop_purchase").size(), 1u);
  // The host goes right after the purchase event, with no checkpoint or flush in between. The
  // payment must therefore be in the file by the time the player is told of it.
  host.reset();  // killed: no stop
  makeHost(file);
  // Read straight from the reopened store before anyone joins, so the 700 can't come from a live
  // character.
  EXPECT_EQ(stored("hero"), 700);
  auto stop = host->stop();
  ex.runUntilIdle();
  host.reset();
  fs::remove_all(dir);
}

// Two players of one co-op world trade over the host's links: the trade
// runs on the shard, and both sheets change in one commit.
TEST_F(CoopHostTest, TwoGuestsTradeGoldAndBothSheetsChangeTogether) {
  Player* a = join("local", "ann");
  Player* b = join("guest-1", "bob");
  // Each step is settled before the next is sent, since every trade message depends on the state
  // the one before it left on the shard.
  auto send = [this](Player& p, bj::object intent) {
    p.link->receive(bj::object{{"t", "sim_intent"}, {"intent", std::move(intent)}});
    ex.runUntilIdle();
    host->server().tickActiveShards(0.05);
    ex.runUntilIdle();
  };
  auto typesOf = [](const Player& p) {
    std::vector<std::string> out;
    for (const auto& batch : p.inbox->ofType("sim_events"))
      for (const auto& e : batch.at("events").as_array()) out.emplace_back(e.as_object().at("type").as_string());
    return out;
  };
  send(*a, {{"type", "request_trade"}, {"actorId", "chr-ann"}, {"requestId", "t1"}, {"targetActorId", "chr-bob"}});
  send(*b, {{"type", "accept_trade"}, {"actorId", "chr-bob"}, {"requestId", "t2"}});
  // expectedRevision 0 names the offer as it stands when nobody has changed it yet. Both players
  // must then set ready, and both must confirm, before anything moves.
  send(*a, {{"type", "update_trade_offer"},
            {"actorId", "chr-ann"},
            {"requestId", "t3"},
            {"expectedRevision", 0},
            {"gold", 3},
            {"items", bj::array{}}});
  for (Player* p : {a, b}) {
    const std::string id = p == a ? "chr-ann" : "chr-bob";
    send(*p, {{"type", "set_trade_ready"}, {"actorId", id}, {"requestId", "r-" + id}, {"ready", true}});
  }
  send(*a, {{"type", "confirm_trade"}, {"actorId", "chr-ann"}, {"requestId", "c1"}});
  send(*b, {{"type", "confirm_trade"}, {"actorId", "chr-bob"}, {"requestId", "c2"}});
  const auto seen = typesOf(*b);
  // Stops here if the trade never finished and prints the events bob did see, which show how far
  // it got.
  ASSERT_NE(std::find(seen.begin(), seen.end(), "trade_completed"), seen.end()) << ::testing::PrintToString(seen);
  HeadlessDungeonState& world = host->server().shard()->world();
  // Each guest sheet starts with 5 gold: ann gives 3 and keeps 2, bob ends with 8.
  EXPECT_EQ(world.actorState("chr-ann")->gold, 2);
  EXPECT_EQ(world.actorState("chr-bob")->gold, 8);
  // The stored sheets are read after seven ticks, 0.35 s of world time, and without a stop, so the
  // trade's own commit must have written them.
  EXPECT_EQ(host->accounts().sheets().stored("ann")->at("gold").as_int64(), 2);
  EXPECT_EQ(host->accounts().sheets().stored("bob")->at("gold").as_int64(), 8);
}

// The host's own character spawns bots, as an admin does on a world
// server; a guest's spawn is refused. The guest's figure of the host's bot
// learns the bot's level from its join, as no pose of the bot follows.
TEST_F(CoopHostTest, TheHostSpawnsBotsAGuestMayNot) {
  Player* owner = join("local", "ann");
  Player* guest = join("guest-1", "bob");
  // Both players send the same intent apart from the actor id, so the different outcome can only
  // come from who is asking.
  auto spawn = [this](Player& p, const std::string& actorId) {
    p.link->receive(bj::object{{"t", "sim_intent"},
                               {"intent", bj::object{{"type", "spawn_virtual_player"},
                                                     {"actorId", actorId},
                                                     {"classId", "tank"},
                                                     {"level", 70},
                                                     {"weaponProficiency", 100},
                                                     {"equipmentGroup", 4}}}});
    ex.runUntilIdle();
    host->server().tickActiveShards(0.05);
    ex.runUntilIdle();
  };
  auto eventsOf = [](const Player& p, const std::string& type) {
    std::vector<bj::object> out;
    for (const auto& batch : p.inbox->ofType("sim_events"))
      for (const auto& e : batch.at("events").as_array())
        if (e.as_object().at("type").as_string() == type) out.push_back(e.as_object());
    return out;
  };
  // The guest tries first. As that spawn is refused, the last join the guest sees later must be
  // the host's bot.
  spawn(*guest, "chr-bob");
  const auto refused = eventsOf(*guest, "chat_rejected");
  ASSERT_EQ(refused.size(), 1u);
  // The refusal arrives as a chat_rejected event with a reason, and the guest stays connected to
  // watch the second half.
  EXPECT_EQ(refused[0].at("reason").as_string(), "virtual_player_not_allowed");

  spawn(*owner, "chr-ann");
  const auto joined = eventsOf(*guest, "actor_joined");
  ASSERT_FALSE(joined.empty());
  // back() is used because the guest's inbox may hold earlier joins of real players. The name is
  // made from the class asked for, "tank", and the level is the 70 from the intent.
  EXPECT_EQ(joined.back().at("name").as_string(), "[Bot] Brawler");
  EXPECT_EQ(joined.back().at("level").as_int64(), 70);
  EXPECT_TRUE(eventsOf(*owner, "chat_rejected").empty());
}

}  // namespace coop_host_test
