// Sheets, stashes and the market of a hosted world in its one SQLite file: a
// commit that touches several of them lands in one transaction, so a host
// killed in the middle of it leaves every one as it was; a stash request
// writes the bag and gold it leaves into the sheet with the stash; the
// separate stash and market files of older worlds are moved in once.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <filesystem>
#include <functional>
#include <memory>

#include "imports/item_balance.h"
#include "imports/shop_import.h"
#include "net/marketplace_coordinator.h"
#include "net/save/economy_ledger.h"
#include "net/shop_purchase_coordinator.h"
#include "net/stash_coordinator.h"
#include "platform/runtime/executor.h"
#include "save/account_stash_store.h"
#include "save/character_sheet_store.h"
#include "save/sqlite_account_stash_store.h"
#include "save/sqlite_marketplace_store.h"
#include "save/sqlite_sheet_store.h"
#include "save/trade_transaction_store.h"
#include "sim/dungeon_state/world_fixture.h"
#include "sim/items/item_catalogue_fixture.h"
#include "sim/items/inventory_sync.h"
#include "sim/items/item_row.h"
#include "sim/quests/npc_authority.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/intents.h"

namespace vorthune {
namespace world_file_economy_test {

namespace fs = std::filesystem;
namespace bj = boost::json;

constexpr int kDied = 86;
constexpr int64_t kHeights = 101;  // the Auctioneer's floor

// The row write die() ends the process at (1: the first it is called at).
int gDieAt = 1;
// Ends the process on the spot at the gDieAt-th call, as a host killed by
// the system would.
void dieNow(sqlite3_context*, int, sqlite3_value**) {
  static int calls = 0;
  if (++calls >= gDieAt) _exit(kDied);
}

struct WorldFileTest : items::test::ItemCatalogueTest {
  engine::VirtualExecutor ex;
  fs::path dir;
  std::unique_ptr<CoopCharacterSheetStore> sheets;
  std::unique_ptr<SqliteAccountStashStore> stashes;
  std::unique_ptr<SqliteMarketplaceStore> market;
  int64_t nowUs = int64_t(1'800'000'000) * 1'000'000;

  void SetUp() override {
    ItemCatalogueTest::SetUp();
    char pattern[] = "/tmp/vorthune-world-file-XXXXXX";
    dir = fs::path(mkdtemp(pattern));
  }
  void TearDown() override {
    close();
    fs::remove_all(dir);
  }
  std::string path() const { return (dir / "world.sqlite").string(); }
  void open() {
    close();
    sheets = std::make_unique<CoopCharacterSheetStore>(path(), nullptr);
    stashes = std::make_unique<SqliteAccountStashStore>(*sheets, path() + ".stash");
    market = std::make_unique<SqliteMarketplaceStore>(*sheets, *stashes, path() + ".market", [this] { return nowUs; });
  }
  void close() {
    ex.runUntilIdle();
    market.reset();
    stashes.reset();
    sheets.reset();
  }
  template <class T>
  T await(engine::Future<T> f) {
    ex.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    return f.get();
  }

  // A buyer with 1000 gold and 500 coins (stash version 2) at sheet revision 1.
  void seedBuyer() {
    sheets->seed("acc-b", "chr-b", bj::object{{"sheetRevision", 1}, {"gold", 1000}, {"inventory", bj::array{}}});
    await(sheets->flushed());
    await(stashes->replaceVyreCoins("acc-b", 500, std::nullopt));
  }
  // The buyer's fill: 200 gold and 100 coins paid, a potion row in the bag,
  // a new offer and a parcel in the market, 6 gold burned.
  MarketplaceCommitRequest fill() const {
    MarketplaceCommitRequest r{.accountId = "acc-b", .characterId = "chr-b", .requestId = "fill-1"};
    r.expectedSheetRevision = 1;
    r.expectedStashVersion = 2;
    r.inventory = std::vector<bj::object>{
        bj::object{{"itemInstanceId", "itm_00000000000000000000000000000007"}, {"itemClassId", 1004}, {"count", 5}}};
    r.gold = 800;
    r.vyreCoins = 400;
    HeadlessInventoryEntry row{.itemInstanceId = "itm_00000000000000000000000000000009", .itemClassId = 1004,
                               .count = 3};
    r.offerMutations = {{MarketplaceOffer{.id = "mkt_b", .ownerId = "chr-b", .ownerAccountId = "acc-b",
                                          .key = MarketplaceItemKey::item(1004), .unitPriceGold = 40,
                                          .remainingQuantity = 3, .originalQuantity = 3, .escrowItems = {row},
                                          .createdAt = codec::WireTime{1}, .expiresAt = codec::WireTime{2}},
                         std::nullopt}};
    r.inboxUpserts = {MarketplaceInboxEntry{.id = "ibx_b", .ownerId = "chr-b", .ownerAccountId = "acc-b",
                                            .gold = 194, .reason = "sale_proceeds"}};
    r.goldBurnedDelta = 6;
    return r;
  }
  // The code a store refused with (-1: it went through).
  template <class T>
  std::optional<int> refusalCode(engine::Future<T> f) {
    ex.runUntilIdle();
    try {
      f.get();
      return -1;
    } catch (const CodedStoreError& e) {
      return e.code();
    }
  }
  // A shard's stash requests over this world's stores, the stash tile at
  // (102, 100) of the Heights; the sheets are those the commits write into.
  std::unique_ptr<StashCoordinator> stashCoordinator(ActorLockTable& locks, test::WorldFixture& world,
                                                     CharacterSheetStore* sheetStore, std::function<int64_t()> clock) {
    return std::make_unique<StashCoordinator>(
        locks, *world.w, *stashes,
        [](int64_t f, int64_t x, int64_t y) -> int64_t {
          return f == kHeights && x == 102 && y == 100 ? StashAuthority::kStashGid : 0;
        },
        std::move(clock), sheetStore);
  }
  // `intent` sent by `who` from beside that tile.
  template <class I>
  static std::shared_ptr<I> atStash(std::shared_ptr<I> intent, const std::string& who, const std::string& id) {
    intent->actorId = who;
    intent->floorId = kHeights;
    intent->tileX = 102;
    intent->tileY = 100;
    intent->requestId = id;
    return intent;
  }
  bj::object sheet(const std::string& character = "chr-b") { return *sheets->stored(character); }
  AccountStashSnapshot stash(const std::string& account = "acc-b") { return await(stashes->load(account)); }

  // Runs `work` in a child process whose stores share this world's file and
  // which dies at the `dieAt`-th row the `triggers` fire on (SQL triggers
  // calling die()): the kill lands inside a transaction, after the writes
  // before that row. Answers the child's exit status.
  int killedInside(const std::vector<std::string>& triggers, int dieAt, const std::function<void()>& work) {
    close();
    const pid_t child = fork();
    if (child == 0) {
      gDieAt = dieAt;
      open();
      sheets->file()->runNow([&](SqliteSheetFile& f) {
        sqlite3_create_function(f.handle(), "die", 0, SQLITE_UTF8, nullptr, dieNow, nullptr, nullptr);
        int n = 0;
        for (const std::string& trigger : triggers) {
          const std::string sql =
              "CREATE TEMP TRIGGER kill_" + std::to_string(++n) + " " + trigger + " BEGIN SELECT die(); END";
          if (sqlite3_exec(f.handle(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) _exit(2);
        }
      });
      work();
      ex.runUntilIdle();
      _exit(0);  // not killed: the trigger never fired
    }
    int status = 0;
    waitpid(child, &status, 0);
    open();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int killedInside(const std::string& trigger, const std::function<void()>& work) {
    return killedInside(std::vector<std::string>{trigger}, 1, work);
  }
};

TEST_F(WorldFileTest, AFillLandsInSheetStashAndMarketOfTheOneFile) {
  open();
  seedBuyer();
  await(market->commit(fill()));
  open();
  EXPECT_EQ(items::sheetRevisionFrom(sheet()), 2);
  EXPECT_EQ(sheet().at("gold").as_int64(), 800);
  EXPECT_EQ(sheet().at("inventory").as_array().size(), 1u);
  EXPECT_EQ(stash_fields::vyreCoins(stash()), 400);
  EXPECT_TRUE(market->stored().offers.contains("mkt_b"));
  EXPECT_EQ(market->stored().inbox.find("ibx_b")->gold, 194);
  EXPECT_EQ(market->stored().goldBurned, 6);
  EXPECT_TRUE(await(market->isRequestCommitted("acc-b", "fill-1")));
  EXPECT_FALSE(fs::exists(path() + ".stash"));
  EXPECT_FALSE(fs::exists(path() + ".market"));
}

TEST_F(WorldFileTest, AHostKilledInsideAFillLeavesSheetStashAndMarketAsTheyWere) {
  // Killed after the coins and the market rows were written (at the sheet),
  // and after the coins alone (at the market's first row).
  for (const std::string trigger :
       {"BEFORE UPDATE ON main.character_sheets", "BEFORE INSERT ON main.market_offers"}) {
    SCOPED_TRACE(trigger);
    close();
    fs::remove_all(dir);
    fs::create_directories(dir);
    open();
    seedBuyer();
    ASSERT_EQ(killedInside(trigger, [&] { (void)market->commit(fill()); }), kDied);
    EXPECT_EQ(items::sheetRevisionFrom(sheet()), 1);
    EXPECT_EQ(sheet().at("gold").as_int64(), 1000);
    EXPECT_EQ(stash_fields::vyreCoins(stash()), 500);
    EXPECT_EQ(stash_fields::version(stash()), 2);
    EXPECT_TRUE(market->stored().offers.empty());
    EXPECT_EQ(market->stored().goldBurned, 0);
    EXPECT_FALSE(await(market->isRequestCommitted("acc-b", "fill-1")));
    // The same fill then goes through whole.
    await(market->commit(fill()));
    EXPECT_EQ(stash_fields::vyreCoins(stash()), 400);
    EXPECT_EQ(sheet().at("gold").as_int64(), 800);
  }
}

TEST_F(WorldFileTest, AStaleSheetRefusesTheWholeFill) {
  open();
  seedBuyer();
  MarketplaceCommitRequest r = fill();
  r.expectedSheetRevision = 0;
  EXPECT_EQ(refusalCode(market->commit(r)), 409);
  EXPECT_EQ(stash_fields::vyreCoins(stash()), 500);
  EXPECT_EQ(items::sheetRevisionFrom(sheet()), 1);
  EXPECT_TRUE(market->stored().offers.empty());
}

// --- stash commits with the sheet ------------------------------------------------

AccountStashSnapshot stashAt(int64_t version, int64_t gold) {
  return stash_fields::with(emptyAccountStash(), version, gold, 500);  // the coins as seeded
}
CharacterSheetStore::Write sheetWrite(int64_t expected, int64_t gold) {
  return {"acc-b", "chr-b", expected,
          bj::object{{"sheetRevision", expected + 1}, {"gold", gold}, {"inventory", bj::array{}}}};
}

TEST_F(WorldFileTest, AStashCommitWritesTheSheetWithItOrNeither) {
  auto commitStash = [&](int64_t expected, const std::string& id, const AccountStashSnapshot& next, int64_t gold,
                         CharacterSheetStore::Write sheet) {
    return stashes->commitWithSheet("acc-b", "chr-b", expected, {}, id, next, std::nullopt, gold, std::move(sheet));
  };
  open();
  seedBuyer();
  // Both, and a replay writes no sheet again.
  StashCommitResult done = await(commitStash(2, "dep-1", stashAt(3, 300), 700, sheetWrite(1, 700)));
  EXPECT_FALSE(done.replayed);
  EXPECT_EQ(stash_fields::gold(stash()), 300);
  EXPECT_EQ(sheet().at("gold").as_int64(), 700);
  StashCommitResult again = await(commitStash(3, "dep-1", stashAt(4, 0), 0, sheetWrite(2, 5)));
  EXPECT_TRUE(again.replayed);
  EXPECT_EQ(sheet().at("gold").as_int64(), 700);
  EXPECT_EQ(items::sheetRevisionFrom(sheet()), 2);
  // A stale sheet: 409, and the stash is not written either.
  EXPECT_EQ(refusalCode(commitStash(3, "dep-2", stashAt(4, 900), 100, sheetWrite(1, 100))), 409);
  EXPECT_EQ(stash_fields::gold(stash()), 300);
  EXPECT_EQ(stash_fields::version(stash()), 3);

  // Killed at the sheet, after the stash rows: neither is written.
  ASSERT_EQ(killedInside("BEFORE UPDATE ON main.character_sheets",
                         [&] { (void)commitStash(3, "dep-3", stashAt(4, 0), 1000, sheetWrite(2, 1000)); }),
            kDied);
  EXPECT_EQ(stash_fields::gold(stash()), 300);
  EXPECT_EQ(stash_fields::version(stash()), 3);
  EXPECT_EQ(sheet().at("gold").as_int64(), 700);
}

// A deposit at the stash tile through the shard's coordinator: the potions
// leave the stored sheet's bag in the commit that puts them in the stash.
TEST_F(WorldFileTest, ADepositTakesThePotionsOutOfTheStoredSheet) {
  constexpr int64_t kPotion = 1004;
  open();
  test::WorldFixture world;
  world.floor(kHeights, 120);
  world.add("a", kHeights, 101, 100, HeadlessActorOptions{.accountId = "acc-b"});
  world.actor("a").inventory = {HeadlessInventoryEntry::instantiate(kPotion, {.count = 5})};
  bj::array bag;
  for (const auto& row : world.actor("a").inventory) bag.push_back(items::inventoryEntryToSheet(row));
  sheets->seed("acc-b", "chr-b", bj::object{{"sheetRevision", 4}, {"gold", 10}, {"inventory", bag}});
  await(sheets->flushed());
  ActorLockTable locks;
  auto coordinator = stashCoordinator(locks, world, sheets.get(), [] { return int64_t(1'800'000'000'000); });
  auto d = atStash(std::make_shared<StashDepositIntent>(), "a", "dep-1");
  d->inventoryIndex = 0;
  d->tabId = 0;
  d->stashSlot = 0;
  const auto events = await(coordinator->handle("acc-b", "a", "chr-b", d));
  ASSERT_FALSE(events.empty());
  ASSERT_TRUE(eventAs<StashUpdatedEvent>(events[0]));
  open();
  EXPECT_EQ(items::sheetRevisionFrom(sheet()), 5);
  EXPECT_TRUE(sheet().at("inventory").as_array().empty()) << "the potions left the stored bag";
  EXPECT_EQ(sheet().at("gold").as_int64(), 10);
  int64_t stored = 0;
  const AccountStashSnapshot after = stash();
  for (const auto& tab : after.object.object().at("tabs").as_array())
    for (const auto& slot : tab.as_object().at("slots").as_array())
      if (auto e = HeadlessInventoryEntry::fromWire(&slot); e && e->itemClassId == kPotion) stored += e->count;
  EXPECT_EQ(stored, 5);
}

// A personal-shop cart: the coins it costs and the wings it buys land in the
// one commit, or (killed inside it) neither does.
TEST_F(WorldFileTest, ACoinPurchasePaysAndFillsTheStoredBagInOneCommit) {
  constexpr int64_t kWings = 7706;
  ItemBalanceData::byId().clear();
  ItemBalanceData::ingestDecoded(bj::parse(R"({"items":[{"id":7706,"name":"wi","kind":"wings"}]})"));
  ShopBalanceData::loadFromDecoded(bj::parse(R"({"vendors":{"personal":{"offers":[{"itemId":7706,"price":300}]}}})"));
  test::WorldFixture world;
  world.floor(100, 130);
  world.add("a", 100, 50, 50, HeadlessActorOptions{.accountId = "acc-b"});
  ActorLockTable locks;
  ShopBuyCartIntent cart;
  cart.actorId = "a";
  cart.vendorId = "personal";
  cart.requestId = "buy-1";
  cart.quantities = {{kWings, 1}};
  auto buy = [&] {
    ShopPurchaseCoordinator shop(locks, *world.w, *stashes, [] { return int64_t(1'800'000'000'000); }, sheets.get());
    return await(shop.handle("acc-b", "a", "chr-b", cart));
  };
  auto storedWings = [&] {
    int64_t n = 0;
    const bj::object stored = sheet();
    for (const auto& row : stored.at("inventory").as_array())
      if (row.as_object().at("itemClassId").to_number<int64_t>() == kWings) ++n;
    return n;
  };
  open();
  seedBuyer();
  ASSERT_EQ(killedInside("BEFORE UPDATE ON main.character_sheets", [&] { (void)buy(); }), kDied);
  EXPECT_EQ(stash_fields::vyreCoins(stash()), 500);
  EXPECT_EQ(storedWings(), 0);
  const auto events = buy();
  ASSERT_EQ(events.size(), 1u);
  ASSERT_TRUE(eventAs<ShopPurchaseEvent>(events[0]));
  open();
  EXPECT_EQ(stash_fields::vyreCoins(stash()), 200);
  EXPECT_EQ(storedWings(), 1);
  EXPECT_EQ(items::sheetRevisionFrom(sheet()), 2);
  ShopBalanceData::reset();
  ItemBalanceData::byId().clear();
}

// --- a host killed over and over ----------------------------------------------

// Two players at the Auctioneer beside the stash: A hands B a potion for
// gold face to face, each lists potions and the other buys some, both
// collect their parcels, B stashes a row and some gold and takes a row
// back, round after round. Each round's host is killed at another row
// write; after every restart each item instance exists once, the potions are
// all there and the gold of sheets, stashes, escrow, parcels and the burned
// total sums to the start.
TEST_F(WorldFileTest, AHostKilledAtEveryWriteNeitherLosesNorMakesAnything) {
  constexpr int64_t kPotion = 1004, kStartGold = 2000, kStartPotions = 40;
  constexpr int kRounds = 200, kKillPoints = 16;
  open();
  for (const char* who : {"a", "b"}) {
    bj::object sheet{{"sheetRevision", 1}, {"gold", 1000}};
    std::vector<HeadlessInventoryEntry> bag;
    if (std::string(who) == "a") bag.push_back(HeadlessInventoryEntry::instantiate(kPotion, {.count = kStartPotions}));
    sheet["inventory"] = items::inventoryToSheet(bag);
    sheets->seed(std::string("acc-") + who, std::string("chr-") + who, sheet);
  }
  await(sheets->flushed());
  { SheetTradeTransactionStore ledger(*sheets); }  // its table, for the kill trigger on it

  int64_t nowMs = 1'800'000'000'000;
  // Face to face first, into the stored sheets (the players below start
  // from them): a hands b one potion and b pays 5 gold, one transaction.
  auto tradeRound = [&](int round) {
    const bj::object fromA = sheet("chr-a"), fromB = sheet("chr-b");
    const std::vector<HeadlessInventoryEntry> bagA = items::inventoryFromSheet(fromA);
    if (bagA.empty() || !bagA.front().itemInstanceId || fromB.at("gold").to_number<int64_t>() < 5) return;
    const TradeTransactionStore::Side a{
        "acc-a", "chr-a", fromA.at("sheetRevision").to_number<int64_t>(),
        TradeSideOffer{.items = {TradeOfferLine{.itemInstanceId = *bagA.front().itemInstanceId, .quantity = 1}}}};
    const TradeTransactionStore::Side b{"acc-b", "chr-b", fromB.at("sheetRevision").to_number<int64_t>(),
                                        TradeSideOffer{.gold = 5}};
    SheetTradeTransactionStore trades(*sheets);
    (void)refusalCode(trades.commitTransaction(a, b, "trd_" + std::to_string(round) + ":n:1"));
  };
  auto playRound = [&](int round) {
    tradeRound(round);
    test::WorldFixture world;
    world.floor(kHeights, 120);
    NpcAuthority::ensureCatalogRegistered(*world.w);
    for (const char* who : {"a", "b"}) {
      HeadlessActor& a = world.add(who, kHeights, 101, 100,
                                   HeadlessActorOptions{.accountId = std::string("acc-") + who});
      a.npcAccessRemaining.set("auctioneer", 1e9);
      const bj::object stored = sheet(std::string("chr-") + who);
      a.gold = stored.at("gold").to_number<int64_t>();
      a.inventory = items::inventoryFromSheet(stored);
    }
    ActorLockTable locks;
    auto clock = [&] { return nowMs; };
    MarketplaceCoordinator marketplace(locks, *world.w, *market, *sheets, *stashes, clock);
    auto stashing = stashCoordinator(locks, world, sheets.get(), clock);
    int n = 0;
    auto id = [&] { return "r" + std::to_string(round) + "-" + std::to_string(++n); };
    auto trade = [&](const std::string& who, auto intent) {
      intent->actorId = who;
      intent->requestId = id();
      (void)await(marketplace.handle("acc-" + who, who, "chr-" + who, intent,
                                     [] { return engine::Future<bool>::value(true); }, "token-" + who));
    };
    auto stashAt = [&](const std::string& who, auto intent) {
      (void)await(stashing->handle("acc-" + who, who, "chr-" + who, atStash(intent, who, id())));
    };
    // Each sells to the other, so the potions keep going round.
    auto sellAndBuy = [&](const std::string& seller, const std::string& buyer) {
      if (!world.actor(seller).inventory.empty()) {
        auto list = std::make_shared<CreateMarketplaceSellOfferIntent>();
        list->itemClassId = kPotion;
        list->quantity = 2;
        list->unitPriceGold = 40;
        trade(seller, list);
      }
      for (const auto& [offerId, offer] : market->listed())
        if (offer.ownerId == "chr-" + seller) {
          auto fill = std::make_shared<FillMarketplaceOfferIntent>();
          fill->offerId = offerId;
          fill->quantity = 1;
          trade(buyer, fill);
          break;
        }
    };
    auto marketOps = [&] {
      sellAndBuy("a", "b");
      sellAndBuy("b", "a");
      trade("a", std::make_shared<CollectMarketplaceInboxIntent>());
      trade("b", std::make_shared<CollectMarketplaceInboxIntent>());
    };
    auto stashOps = [&] {
      if (!world.actor("b").inventory.empty()) {
        auto deposit = std::make_shared<StashDepositIntent>();
        deposit->inventoryIndex = 0;
        deposit->stashSlot = round % 5;
        stashAt("b", deposit);
      }
      auto gold = std::make_shared<StashGoldDepositIntent>();
      gold->amount = 15;
      stashAt("b", gold);
      if (round % 3 == 0) {
        auto withdraw = std::make_shared<StashWithdrawIntent>();
        withdraw->stashSlot = (round + 2) % 5;
        stashAt("b", withdraw);
        auto back = std::make_shared<StashGoldWithdrawIntent>();
        back->amount = 40;
        stashAt("b", back);
      }
    };
    // Odd rounds stash first, so the kills land in either.
    if (round % 2) {
      stashOps();
      marketOps();
    } else {
      marketOps();
      stashOps();
    }
  };

  const std::vector<std::string> writes{
      "BEFORE UPDATE ON main.character_sheets", "BEFORE INSERT ON main.account_stashes",
      "BEFORE UPDATE ON main.account_stashes", "BEFORE INSERT ON main.market_offers",
      "BEFORE UPDATE ON main.market_offers",   "BEFORE INSERT ON main.market_parcels",
      "BEFORE DELETE ON main.market_parcels",  "BEFORE INSERT ON main.market_requests",
      "BEFORE INSERT ON main.trade_transactions"};
  int killed = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Every tenth round runs to its end; the others die at another write.
    const int dieAt = round % 10 == 9 ? 1'000'000 : 1 + (round * 7) % kKillPoints;
    const int status = killedInside(writes, dieAt, [&] { playRound(round); });
    ASSERT_TRUE(status == kDied || status == 0) << status;
    killed += status == kDied;
    nowMs += 60'000;

    const economy_ledger::Totals held = economy_ledger::count(
        kPotion, {sheet("chr-a"), sheet("chr-b")}, {stash("acc-a"), stash("acc-b")}, market->stored());
    EXPECT_TRUE(held.twice.empty()) << held.twice.front() << " exists twice";
    ASSERT_EQ(held.gold, kStartGold);
    ASSERT_EQ(held.items, kStartPotions);
  }
  EXPECT_GT(killed, kRounds / 2) << "most rounds were killed inside a commit";
  EXPECT_GT(market->stored().goldBurned, 0) << "fills went through between the kills";
  EXPECT_GT(stash_fields::gold(stash("acc-b")), 0) << "gold reached the stash between the kills";
  EXPECT_GT(sheet("chr-a").at("sheetRevision").as_int64(), 1);
  int64_t trades = 0;
  sheets->file()->runNow([&](SqliteSheetFile& f) {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(f.handle(), "SELECT COUNT(*) FROM trade_transactions", -1, &q, nullptr);
    if (q && sqlite3_step(q) == SQLITE_ROW) trades = sqlite3_column_int64(q, 0);
    sqlite3_finalize(q);
  });
  EXPECT_GT(trades, 0) << "trades went through between the kills";
}

// The character's checkpoint lands between the stash request's sheet load
// and its commit: the request reads the sheet again and goes through.
TEST_F(WorldFileTest, ACheckpointBetweenTheSheetLoadAndTheCommitIsReadAgain) {
  struct CheckpointAfterFirstLoad final : CharacterSheetStore {
    CoopCharacterSheetStore& inner;
    bool pending = true;
    explicit CheckpointAfterFirstLoad(CoopCharacterSheetStore& s) : inner(s) {}
    engine::Future<std::optional<Sheet>> loadAsService(const std::string& a, const std::string& c) override {
      return inner.loadAsService(a, c).then([this, a, c](const std::optional<Sheet>& sheet) {
        if (pending && sheet) {
          pending = false;
          Sheet saved = *sheet;
          saved["sheetRevision"] = items::sheetRevisionFrom(*sheet) + 1;
          (void)inner.save(a, c, items::sheetRevisionFrom(*sheet), saved);
        }
        return sheet;
      });
    }
    engine::Future<void> save(const std::string& a, const std::string& c, int64_t r, const Sheet& s) override {
      return inner.save(a, c, r, s);
    }
    engine::Future<bool> saveJoined(std::vector<Write> w, std::function<bool()> f) override {
      return inner.saveJoined(std::move(w), std::move(f));
    }
    SqliteCharacterSheetStore* file() override { return inner.file(); }
  };
  open();
  seedBuyer();
  CheckpointAfterFirstLoad racing(*sheets);
  test::WorldFixture world;
  world.floor(kHeights, 120);
  world.add("a", kHeights, 101, 100, HeadlessActorOptions{.accountId = "acc-b"}).gold = 1000;
  ActorLockTable locks;
  auto coordinator = stashCoordinator(locks, world, &racing, [] { return int64_t(1'800'000'000'000); });
  auto gold = atStash(std::make_shared<StashGoldDepositIntent>(), "a", "g-1");
  gold->amount = 300;
  const auto events = await(coordinator->handle("acc-b", "a", "chr-b", gold));
  ASSERT_EQ(events.size(), 1u);
  ASSERT_TRUE(eventAs<StashUpdatedEvent>(events[0])) << "answered with a stash error";
  EXPECT_FALSE(racing.pending) << "the checkpoint landed";
  EXPECT_EQ(items::sheetRevisionFrom(sheet()), 3) << "the checkpoint's revision, then the request's";
  EXPECT_EQ(sheet().at("gold").as_int64(), 700);
  EXPECT_EQ(stash_fields::gold(stash()), 300);
}

// --- older worlds ------------------------------------------------------------------

// A trade's transaction is kept with its two sheets: a resend after the host
// restarted is answered as the replay, with the result of the commit, and
// moves nothing twice (forgotten, it would meet stale revisions: a 409).
TEST_F(WorldFileTest, ATradeCommittedBeforeARestartIsAnsweredAsItsReplay) {
  open();
  sheets->seed("acc-a", "chr-a", bj::object{{"sheetRevision", 1}, {"gold", 100}, {"inventory", bj::array{}}});
  sheets->seed("acc-b", "chr-b", bj::object{{"sheetRevision", 1}, {"gold", 0}, {"inventory", bj::array{}}});
  await(sheets->flushed());
  const TradeTransactionStore::Side a{"acc-a", "chr-a", 1, TradeSideOffer{.gold = 40}};
  const TradeTransactionStore::Side b{"acc-b", "chr-b", 1, TradeSideOffer{}};
  auto trades = std::make_unique<SheetTradeTransactionStore>(*sheets);
  const TradeCommitResult first = await(trades->commitTransaction(a, b, "trd_1:n7:3"));
  ASSERT_FALSE(first.replayed);
  EXPECT_EQ(sheet("chr-b").at("gold").as_int64(), 40);

  trades.reset();
  open();  // the host restarted
  trades = std::make_unique<SheetTradeTransactionStore>(*sheets);
  const TradeCommitResult again = await(trades->commitTransaction(a, b, "trd_1:n7:3"));
  EXPECT_TRUE(again.replayed);
  EXPECT_EQ(again.partnerSheet, first.partnerSheet);
  EXPECT_EQ(again.initiatorRevision, first.initiatorRevision);
  EXPECT_EQ(sheet("chr-a").at("gold").as_int64(), 60) << "nothing moved twice";
  EXPECT_EQ(sheet("chr-b").at("sheetRevision").as_int64(), 2);
  // The id answers only its own two characters.
  const TradeTransactionStore::Side other{"acc-b", "chr-b", 2, TradeSideOffer{}};
  EXPECT_EQ(refusalCode(trades->commitTransaction(other, a, "trd_1:n7:3")), 409);
  trades.reset();
}

TEST_F(WorldFileTest, TheStashAndMarketFilesOfAnOlderWorldAreMovedInOnce) {
  {
    MemoryCharacterSheetStore memorySheets;
    SqliteAccountStashStore oldStashes(path() + ".stash");
    SqliteMarketplaceStore oldMarket(path() + ".market", memorySheets, oldStashes, [this] { return nowUs; });
    await(oldStashes.replaceVyreCoins("acc-b", 777, std::nullopt));
    MarketplaceCommitRequest r = fill();
    r.expectedSheetRevision.reset();
    r.expectedStashVersion.reset();
    r.inventory.reset();
    r.gold.reset();
    r.vyreCoins.reset();
    await(oldMarket.commit(r));
    ex.runUntilIdle();
    await(oldStashes.commitTransaction("acc-b", "chr-b", 2, {}, "dep-1",
                                       stash_fields::with(emptyAccountStash(), 3, 0, 777), std::nullopt,
                                       std::nullopt));
  }
  {
    // The stash file of a version that kept its keys without a date.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((path() + ".stash").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "ALTER TABLE stash_requests DROP COLUMN committed_at", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    open();
    EXPECT_EQ(stash_fields::vyreCoins(stash()), 777);
    EXPECT_TRUE(market->stored().offers.contains("mkt_b"));
    EXPECT_EQ(market->stored().goldBurned, 6);
    EXPECT_TRUE(await(market->isRequestCommitted("acc-b", "fill-1")));
    EXPECT_FALSE(fs::exists(path() + ".stash"));
    EXPECT_TRUE(fs::exists(path() + ".stash.moved")) << "the old file is kept";
    EXPECT_TRUE(fs::exists(path() + ".market.moved"));
    const StashCommitResult again =
        await(stashes->commitTransaction("acc-b", "chr-b", 3, {}, "dep-1",
                                         stash_fields::with(emptyAccountStash(), 4, 0, 777), std::nullopt,
                                         std::nullopt));
    EXPECT_TRUE(again.replayed) << "the old file's key came along";
  }
}

}  // namespace world_file_economy_test
}  // namespace vorthune
