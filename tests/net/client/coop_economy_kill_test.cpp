// A co-op world killed while its two players trade, sell, buy and stash:
// the host's program (its world on one SQLite file) and a guest meet in a
// relay room, each plays through its own session's link, and every intent
// travels as wire JSON. A child process plays a round and is killed at a
// seeded point: at a row the world file writes, at a player's local save
// being written, or before an intent leaves a player. Both players then
// start the world again from their saves, as the program does, and nothing
// may have been lost or made.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/json.h"
#include "core/rng.h"
#include "net/client/coop_session.h"
#include "net/client/relay_loop.h"
#include "net/save/economy_ledger.h"
#include "net/server/sim_server.h"
#include "net/server/sim_shard.h"
#include "save/server_character_mapper.h"
#include "save/sqlite_account_stash_store.h"
#include "save/sqlite_marketplace_store.h"
#include "save/sqlite_sheet_store.h"
#include "sim/items/item_catalogue_fixture.h"
#include "sim/protocol/intent_quest.h"
#include "sim/protocol/intent_trade.h"
#include "sim/protocol/sim_intent_wire.h"
#include "sim/world/headless_dungeon_state.h"

namespace coop_economy_kill_test {

using namespace vorthune;
namespace bj = boost::json;
namespace fs = std::filesystem;

constexpr int kDied = 86;
constexpr int64_t kTown = 101, kPotion = 1004;
constexpr int64_t kStashX = 103, kStashY = 100;  // beside both players
constexpr int64_t kStartGold = 1000, kStartPotions = 40;

// Where a child may be killed: the n-th row the world file writes (inside
// its transaction), the n-th local save written, the n-th intent sent.
enum Point { fileRow, localSave, intentSent, kPoints };
std::array<std::atomic<int64_t>, kPoints> gLeft;

void pass(Point p) {
  if (gLeft[p].fetch_sub(1) == 1) _exit(kDied);
}
void dieAtRow(sqlite3_context*, int, sqlite3_value**) { pass(fileRow); }

// The town floor with the Auctioneer boxed in on its tile (100, 100), so
// that it never roams out of the players' reach, and a stash chest.
CoopWorldContent stashTown() {
  constexpr int kSide = 160;
  bj::array ground, obstacles, overlay;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      ground.emplace_back(1);
      const bool beside = std::max(std::abs(x - 100), std::abs(y - 100)) == 1 && !(x == 99 && y == 100);
      obstacles.emplace_back(beside ? 1 : 0);
      overlay.emplace_back(x == kStashX && y == kStashY ? 6109 : 0);
    }
  const std::string map = bj::serialize(bj::object{
      {"width", kSide},
      {"height", kSide},
      {"layers", bj::array{bj::object{{"class", "ground"}, {"data", ground}},
                           bj::object{{"class", "obstacles"}, {"data", obstacles}},
                           bj::object{{"class", "overlay"}, {"data", overlay}}}}});
  return CoopWorldContent::fromFiles(
      R"({"floors":[{"id":101,"map":"maps/town.json","zones":"maps/town_zones.json"}]})",
      {{"maps/town.json", map},
       {"maps/town_zones.json", R"({"spawns":[],"signs":[],"offerAltairs":[],"summonAltairs":[]})"}});
}

struct Player {
  std::string name, id;
  int64_t x = 0, y = 0;
  relay_loop::LoopRelayServices services;
  RelayFriendRequestHandlers friendRequests;
  std::unique_ptr<CoopSession> session;
  std::shared_ptr<RelayTransport> transport;
  std::string actor() const { return "chr-" + id; }
};

// Both players' programs keep their saves in the test's folder; the host's
// world is one file there.
class CoopEconomyKillTest : public items::test::ItemCatalogueTest, public CoopSessionClient {
 protected:
  engine::VirtualExecutor ex;
  fs::path dir;
  int64_t nowMs = 1'800'000'000'000;
  int64_t burned = 0;  // by the market's fees, as the last restart found

  void SetUp() override {
    ItemCatalogueTest::SetUp();
    char pattern[] = "/tmp/vorthune-coop-kill-XXXXXX";
    dir = fs::path(mkdtemp(pattern));
    for (auto& left : gLeft) left = -1;
  }
  void TearDown() override {
    fs::remove_all(dir);
    ItemCatalogueTest::TearDown();
  }
  std::string worldFile() const { return (dir / "world.sqlite").string(); }
  std::string worldFile(const CharacterSave&) override { return worldFile(); }
  engine::Future<CoopWorldContent> loadContent() override {
    return engine::Future<CoopWorldContent>::value(stashTown());
  }
  fs::path savePath(const std::string& id) const { return dir / (id + ".save.json"); }

  void settle(int ms) {
    for (int t = 0; t < ms; t += 10) {
      ex.advanceMs(10);
      ex.runUntilIdle();
    }
  }

  // A player's own save as its program keeps it: read at every start,
  // replaced whole (a rename) whenever the world reports the sheet.
  CharacterSave loadSave(const Player& p) {
    std::ifstream in(savePath(p.id));
    if (!in) {
      CharacterSave s = CharacterSave::createNew(p.name, {});
      s.id = p.id;
      s.world.floorId = kTown;
      s.world.gold = kStartGold;
      s.world.appendBagRow(kPotion);
      s.world.inventoryCounts.back() = kStartPotions;
      return s;
    }
    std::stringstream text;
    text << in.rdbuf();
    CharacterSave s = CharacterSave::fromJson(json::parse(text.str())->as_object());
    return s;
  }
  engine::Future<void> writeSave(const CharacterSave& s) override {
    pass(localSave);
    const fs::path path = savePath(s.id), part = path.string() + ".part";
    {
      std::ofstream out(part, std::ios::trunc);
      out << bj::serialize(s.toJson());
    }
    fs::rename(part, path);
    return engine::Future<void>::value();
  }

  // Both players in the host's world, welcomed and ready.
  struct Room {
    relay_loop::RelayLoop loop;
    Player host{"Hana", "hana", 102, 100}, guest{"Gil", "gil", 103, 101};
  };
  void makeSession(Room& room, Player& p) {
    p.services = room.loop.servicesWithToken(std::string("good-token"));
    p.session = std::make_unique<CoopSession>(p.services, p.friendRequests, this,
                                              CoopSession::Options{.nowMs = [this] { return nowMs; }});
  }
  void enter(Player& p, const CoopLogin& login) {
    auto connected = (*login.connector)("ignored", engine::milliseconds(8000));
    settle(100);
    ASSERT_TRUE(connected.isReady() && !connected.hasError()) << p.name << " has no link";
    p.transport = connected.get().transport;
    p.transport->onMessage([](const bj::object&) {});
    p.transport->send(relay_loop::coopHello(login));
    settle(100);
    p.transport->send({{"t", "sim_ready"}});
    settle(100);
  }
  void start(Room& room) {
    makeSession(room, room.host);
    makeSession(room, room.guest);
    auto opened = room.host.session->openRoom("Hana", "127.0.0.1", CoopRole::host, "KILL");
    settle(200);
    ASSERT_TRUE(opened.isReady() && opened.get() == std::nullopt);
    auto joined = room.guest.session->openRoom("Gil", "127.0.0.1", CoopRole::guest, "KILL");
    settle(200);
    ASSERT_TRUE(joined.isReady() && joined.get() == std::nullopt);
    for (Player* p : {&room.host, &room.guest}) {
      CharacterSave save = loadSave(*p);
      save.world.gridX = p->x;
      save.world.gridY = p->y;
      auto login = p == &room.host ? p->session->startHost(save) : p->session->startGuest(save);
      settle(200);
      ASSERT_TRUE(login.isReady() && !login.hasError()) << p->name << " could not start";
      enter(*p, login.get());
    }
  }
  void leave(Room& room) {
    for (Player* p : {&room.guest, &room.host}) {
      auto left = p->session->leave();
      settle(300);
    }
  }
  HeadlessDungeonState& world(Room& room) { return room.host.session->hostedWorld->server().shard()->world(); }
  const HeadlessActor* actor(Room& room, const Player& p) { return world(room).actorState(p.actor()); }

  // `intent` from `p` as its client sends it, answered before the next.
  template <class I>
  void send(Player& p, I intent, const std::string& requestId) {
    intent.actorId = p.actor();
    intent.requestId = requestId;
    pass(intentSent);
    p.transport->send({{"t", "sim_intent"}, {"intent", simIntentToJson(intent)}});
    settle(120);
  }
  template <class I>
  void atStash(Player& p, I intent, const std::string& requestId) {
    intent.floorId = kTown;
    intent.tileX = kStashX;
    intent.tileY = kStashY;
    send(p, std::move(intent), requestId);
  }

  // One round: the two talk to the Auctioneer, trade a potion for gold face
  // to face, each lists potions and the other buys one, both collect their
  // parcels, and one of them stashes a row and gold (and every third round
  // takes some back). Who gives and who stashes turns with the round.
  void playRound(Room& room, int round) {
    int n = 0;
    auto id = [&] { return "r" + std::to_string(round) + "-" + std::to_string(++n); };
    Player& giver = round % 2 ? room.guest : room.host;
    Player& taker = round % 2 ? room.host : room.guest;
    InteractNpcIntent talk;
    talk.npcId = "auctioneer";
    for (Player* p : {&room.host, &room.guest}) send(*p, talk, id());

    RequestTradeIntent ask;
    ask.targetActorId = taker.actor();
    send(giver, ask, id());
    send(taker, AcceptTradeIntent{}, id());
    if (const HeadlessActor* a = actor(room, giver); a && !a->inventory.empty() && a->inventory[0].itemInstanceId) {
      UpdateTradeOfferIntent offer;
      offer.expectedRevision = 0;
      offer.items = {TradeOfferLine{.itemInstanceId = *a->inventory[0].itemInstanceId, .quantity = 1 + round % 2}};
      send(giver, offer, id());
    }
    UpdateTradeOfferIntent pay;
    pay.expectedRevision = 1;
    pay.gold = 5;
    send(taker, pay, id());
    send(giver, ConfirmTradeIntent{}, id());
    send(taker, ConfirmTradeIntent{}, id());
    send(giver, CancelTradeIntent{}, id());  // ends a trade that did not commit

    for (auto [seller, buyer] : {std::pair{&giver, &taker}, std::pair{&taker, &giver}}) {
      if (const HeadlessActor* a = actor(room, *seller); a && !a->inventory.empty()) {
        CreateMarketplaceSellOfferIntent list;
        list.itemClassId = kPotion;
        list.quantity = 2;
        list.unitPriceGold = 40;
        send(*seller, list, id());
      }
      for (const auto& [offerId, offer] : room.host.session->hostedWorld->accounts().marketplace().listed())
        if (offer.ownerAccountId == CoopAccountService::accountIdFor(seller->id)) {
          FillMarketplaceOfferIntent fill;
          fill.offerId = offerId;
          fill.quantity = 1;
          send(*buyer, fill, id());
          break;
        }
    }
    for (Player* p : {&room.host, &room.guest}) send(*p, CollectMarketplaceInboxIntent{}, id());

    Player& stasher = round % 3 == 1 ? room.host : room.guest;
    if (const HeadlessActor* a = actor(room, stasher); a && !a->inventory.empty()) {
      StashDepositIntent deposit;
      deposit.inventoryIndex = 0;
      deposit.stashSlot = round % 5;
      atStash(stasher, deposit, id());
    }
    StashGoldDepositIntent gold;
    gold.amount = 15;
    atStash(stasher, gold, id());
    if (round % 3 == 0) {
      StashWithdrawIntent back;
      back.stashSlot = (round + 2) % 5;
      atStash(stasher, back, id());
      StashGoldWithdrawIntent coins;
      coins.amount = 40;
      atStash(stasher, coins, id());
    }
  }

  // Runs a round in a child killed at `point`'s `nth` pass (none: it plays
  // the round out and leaves). The child's exit status.
  int playKilled(int round, std::optional<std::pair<Point, int64_t>> kill) {
    const pid_t child = fork();
    if (child == 0) {
      Room room;
      start(room);
      if (::testing::Test::HasFailure()) _exit(3);
      room.host.session->hostedWorld->accounts().sheets().file()->runNow([](SqliteSheetFile& f) {
        sqlite3_create_function(f.handle(), "die", 0, SQLITE_UTF8, nullptr, dieAtRow, nullptr, nullptr);
        int t = 0;
        for (const char* table : {"character_sheets", "account_stashes", "stash_requests", "stash_character_rows",
                                  "market_offers", "market_parcels", "market_requests", "market_meta",
                                  "trade_transactions"})
          for (const char* op : {"INSERT", "UPDATE", "DELETE"}) {
            const std::string sql = "CREATE TEMP TRIGGER IF NOT EXISTS kill_" + std::to_string(++t) + " BEFORE " +
                                    op + " ON main." + table + " BEGIN SELECT die(); END";
            (void)sqlite3_exec(f.handle(), sql.c_str(), nullptr, nullptr, nullptr);
          }
      });
      if (kill) gLeft[kill->first] = kill->second;
      playRound(room, round);
      leave(room);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The world after a restart: both players start it from their saves and
  // leave it in order; then what its file holds.
  economy_ledger::Totals restartAndCount() {
    {
      Room room;
      start(room);
      leave(room);
    }
    CoopCharacterSheetStore sheets(worldFile(), nullptr);
    SqliteAccountStashStore stashes(sheets, worldFile() + ".stash");
    SqliteMarketplaceStore market(sheets, stashes, worldFile() + ".market", [this] { return nowMs * 1000; });
    std::vector<bj::object> stored;
    std::vector<AccountStashSnapshot> kept;
    for (const char* id : {"hana", "gil"}) {
      if (auto s = sheets.stored(id)) stored.push_back(*s);
      auto f = stashes.load(CoopAccountService::accountIdFor(id));
      ex.runUntilIdle();
      kept.push_back(f.get());
    }
    economy_ledger::Totals t = economy_ledger::count(kPotion, stored, kept, market.stored());
    burned = market.stored().goldBurned;
    ex.runUntilIdle();
    return t;
  }
};

TEST_F(CoopEconomyKillTest, AHostKilledAtAnyPointNeitherLosesNorMakesAnything) {
  constexpr int kRounds = 120;
  // The passes a round makes of each point (about): kills land among them.
  constexpr std::array<int64_t, kPoints> kReach{60, 12, 24};
  Rng rng(76);
  int killed = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::optional<std::pair<Point, int64_t>> kill;
    if (round % 10 != 9) {
      const Point p = Point(rng.nextInt(kPoints));
      kill = std::pair{p, 1 + rng.nextInt(kReach[p])};
    }
    SCOPED_TRACE(kill ? "killed at pass " + std::to_string(kill->second) + " of point " + std::to_string(kill->first)
                      : std::string("not killed"));
    const int status = playKilled(round, kill);
    ASSERT_TRUE(status == kDied || status == 0) << "the round failed on its own: " << status;
    killed += status == kDied;
    nowMs += 60'000;
    const economy_ledger::Totals held = restartAndCount();
    ASSERT_TRUE(held.twice.empty()) << held.twice.front() << " is stored twice";
    ASSERT_EQ(held.gold, 2 * kStartGold);
    ASSERT_EQ(held.items, 2 * kStartPotions);
  }
  EXPECT_GT(killed, kRounds / 2);
  // Between the kills the round's work went through.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(worldFile().c_str(), &db), SQLITE_OK);
  EXPECT_GT(burned, 0) << "no fill went through";
  for (const char* table : {"trade_transactions", "stash_requests"}) {
    sqlite3_stmt* q = nullptr;
    int64_t rows = 0;
    sqlite3_prepare_v2(db, (std::string("SELECT COUNT(*) FROM ") + table).c_str(), -1, &q, nullptr);
    if (q && sqlite3_step(q) == SQLITE_ROW) rows = sqlite3_column_int64(q, 0);
    sqlite3_finalize(q);
    EXPECT_GT(rows, 0) << table;
  }
  sqlite3_close(db);
}

}  // namespace coop_economy_kill_test
