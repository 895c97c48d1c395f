// The shard's coin purchases against the account stash store: the personal
// shop and the Zorer Iziru call. Each is committed once, conflicts are tried
// once more, replays never pay twice, and the live world changes only after
// the commit went through.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <deque>

#include "imports/item_balance.h"
#include "imports/shop_import.h"
#include "net/night_reign_purchase_coordinator.h"
#include "net/world_night_reign_schedule.h"
#include "sim/quests/night_reign_rules.h"
#include "net/night_reign_schedule_fake.h"
#include "net/shop_purchase_coordinator.h"
#include "platform/runtime/executor.h"
#include "net/scripted_stash_store.h"
#include "save/account_stash_store.h"
#include "sim/dungeon_state/world_fixture.h"
#include "sim/items/bag_rules.h"
#include "sim/protocol/event_economy.h"

namespace vorthune {
namespace coin_purchase_test {

// Both coordinators run over one fixture: a test starts a handler, drains the virtual executor
// until the returned future is ready, and reads the single event that comes back. They share the
// actor locks, the world, the scripted store and the `now` clock, so time, balance or bag can be
// changed between two calls. A purchase is checked in the event, in the stored coins and on the
// live actor, because these have to agree. Store failures and changes during a commit are set on
// the store before the call that meets them.
constexpr int64_t kWings = 7706;

using test::ScriptedStore;

// The coordinators are built from the locks, the world, the store and the schedule's address, so
// those members have to stay declared above them.
struct CoinPurchaseTest : ::testing::Test {
  engine::VirtualExecutor ex;
  test::WorldFixture world;
  ActorLockTable locks;
  ScriptedStore store;
  // Milliseconds. The coordinators read it through their lambdas when they need the time, so
  // adding to it ages the requests already made.
  int64_t now = 1'800'000'000'000;
  test::NightReignScheduleFake schedule;
  ShopPurchaseCoordinator shop{locks, *world.w, store, [this] { return now; }};
  NightReignPurchaseCoordinator reign{locks, *world.w, store, &schedule, [this] { return now; }};

  CoinPurchaseTest() {
    // The fake gets the address and not the value, so its start times move with the same clock
    // that the tests advance.
    schedule.clock = &now;
    // The item and shop tables are static and outlive a test, so they are emptied here and again
    // in the destructor; otherwise one test's prices would reach the next.
    ItemBalanceData::byId().clear();
    ItemBalanceData::ingestDecoded(boost::json::parse(R"({"items":[{"id":7706,"name":"wi","kind":"wings"},
      {"id":100,"name":"sword","kind":"sword"}]})"));
    // At 300 a pair of wings, the starting 1000 coins go to 700 after one purchase and 400 after
    // two, and four pairs (1200) are too dear.
    ShopBalanceData::loadFromDecoded(boost::json::parse(R"({"vendors":{"personal":{"offers":[
      {"itemId":7706,"price":300}]}}})"));
    world.floor(100, 130);
    world.add("a", 100, 50, 50);
    world.add("b", 100, 52, 50);
    // The balance is put in the store and not on the actor; the live `vyreCoins` is expected to
    // follow once a purchase is answered.
    store.inner.replaceVyreCoins("acc", 1000, std::nullopt);
  }
  ~CoinPurchaseTest() override {
    ShopBalanceData::reset();
    ItemBalanceData::byId().clear();
  }
  HeadlessActor& actor(const std::string& id = "a") { return world.actor(id); }
  int64_t wings(const std::string& id = "a") { return items::InventoryRowLookup::heldUnits(actor(id).inventory, kWings); }
  // The EXPECT checks do not end the function, so an empty answer is still handled here: it
  // becomes null, which `reasonOf` and `walletOf` accept.
  SimEventPtr one(engine::Future<std::vector<SimEventPtr>> f) {
    ex.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    const auto events = f.get();
    EXPECT_EQ(events.size(), 1u);
    return events.empty() ? nullptr : events[0];
  }
  ShopBuyCartIntent cartOf(const std::string& requestId, const std::string& actorId = "a") {
    ShopBuyCartIntent c;
    c.actorId = actorId;
    c.vendorId = "personal";
    c.requestId = requestId;
    c.quantities = {{kWings, 1}};
    return c;
  }
  // The default id makes two plain `buy()` calls the same request. A test that wants a second
  // purchase has to pass a new id.
  SimEventPtr buy(const std::string& requestId = "buy-1", const std::string& actorId = "a",
                  const std::string& character = "c1") {
    return one(shop.handle("acc", actorId, character, cartOf(requestId, actorId)));
  }
  SimEventPtr call(const std::string& requestId = "call-1", const std::string& account = "acc") {
    return one(reign.handle(account, "a", "c1", BuyNightReignIntent{.actorId = "a", .requestId = requestId}));
  }
  // A null event or a successful purchase gives a fixed text, so a wrong outcome shows as a failed
  // string comparison and not as a null dereference.
  static std::string reasonOf(const SimEventPtr& e) {
    auto r = e ? eventAs<ShopPurchaseRejectedEvent>(e) : nullptr;
    return r ? r->reason : "not a refusal";
  }
  // Empty means either a refusal without a balance or no refusal at all, so it tells something
  // only beside a check of `reasonOf`.
  static std::optional<int64_t> walletOf(const SimEventPtr& e) {
    auto r = e ? eventAs<ShopPurchaseRejectedEvent>(e) : nullptr;
    return r ? r->currencyAfter : std::nullopt;
  }
  // Fills up with swords, so `wings()` is not disturbed. On a full bag the loop does nothing.
  void fillBag(const std::string& id = "a") {
    while (static_cast<int64_t>(actor(id).inventory.size()) < actor(id).inventorySize())
      actor(id).inventory.push_back(HeadlessInventoryEntry::instantiate(100, {}));
  }
};

TEST_F(CoinPurchaseTest, APurchaseCommitsTheDeltaThenChangesTheWorld) {
  const SimEventPtr e = buy();
  auto bought = eventAs<ShopPurchaseEvent>(e);
  ASSERT_TRUE(bought) << reasonOf(e);
  EXPECT_EQ(bought->currencySpent, 300);
  EXPECT_EQ(bought->currencyAfter, 700);
  EXPECT_EQ(bought->requestId, "buy-1");
  EXPECT_EQ(store.coins(), 700);
  EXPECT_EQ(actor().vyreCoins, 700);
  EXPECT_EQ(wings(), 1);
  // The store keeps the bag the character now carries.
  const StashCommitResult replay =
      store.inner.commitTransaction("acc", "c1", 0, {}, "buy-1", emptyAccountStash(), std::nullopt, std::nullopt).get();
  // The commit above names buy-1 again, so the store answers with the result it kept and does not
  // apply the empty stash. The inventory in that answer is therefore the bag saved by the
  // purchase.
  ASSERT_TRUE(replay.replayed && replay.inventory);
  ASSERT_EQ(replay.inventory->size(), 1u);
  EXPECT_EQ(replay.inventory->at(0).at("itemClassId").as_int64(), kWings);
}

TEST_F(CoinPurchaseTest, ConflictsAreTriedOnceMore) {
  // One code is used up per commit: the first try meets the 409, the second finds the list empty
  // and goes through, which makes two commits for one charge.
  store.commitFailures = {409};
  auto first = eventAs<ShopPurchaseEvent>(buy("r1"));
  ASSERT_TRUE(first);
  EXPECT_EQ(store.commits, 2);
  EXPECT_EQ(store.coins(), 700) << "one purchase";
  EXPECT_EQ(wings(), 1);

  // Two conflicts use up both tries. The 700 left by r1 must stand, and no wings may be added.
  store.commitFailures = {409, 409};
  const SimEventPtr twice = buy("r2");
  EXPECT_EQ(reasonOf(twice), "account_state_conflict");
  EXPECT_EQ(walletOf(twice), 700) << "the balance of the second load";
  EXPECT_EQ(store.coins(), 700);
  EXPECT_EQ(wings(), 1);

  // With a single 500 queued, a second try would go through, so the refusal shows that this
  // failure is not tried again.
  store.commitFailures = {500};
  EXPECT_EQ(reasonOf(buy("r3")), "purchase_commit_failed");
  EXPECT_EQ(wings(), 1);
}

TEST_F(CoinPurchaseTest, ARepeatIsADuplicateWithinTenMinutesAndAReplayAfter) {
  ASSERT_TRUE(eventAs<ShopPurchaseEvent>(buy()));
  // Taken after the first purchase, so that the repeats below can be shown to add neither a load
  // nor a commit.
  const int loads = store.loads, commits = store.commits;
  now += 600000;  // exactly 600 s: still remembered
  EXPECT_EQ(reasonOf(buy()), "duplicate_request");
  EXPECT_EQ(walletOf(buy()), std::nullopt);
  EXPECT_EQ(store.loads, loads) << "answered without the store";
  EXPECT_EQ(store.commits, commits);
  // One millisecond past the limit the coordinator no longer answers from memory. The store still
  // knows buy-1, so the answer is the same refusal, but this time with a balance.
  now += 1;
  actor().vyreCoins = 5;  // a stale live balance is refreshed from the store
  const SimEventPtr replayed = buy();
  EXPECT_EQ(reasonOf(replayed), "duplicate_request");
  EXPECT_EQ(walletOf(replayed), 700);
  EXPECT_EQ(actor().vyreCoins, 700);
  EXPECT_EQ(store.coins(), 700);
  EXPECT_EQ(wings(), 1) << "never bought twice";
}

TEST_F(CoinPurchaseTest, ABagFilledDuringTheCommitGetsTheCoinsBack) {
  // The bag has room when the cart is checked and is full when the wings should be added. The
  // coins go from 1000 to 700 with the commit and have to come back to 1000.
  store.duringCommit = [this] { fillBag(); };
  const SimEventPtr e = buy();
  EXPECT_EQ(reasonOf(e), "inventory_full");
  EXPECT_EQ(walletOf(e), 1000);
  EXPECT_EQ(store.coins(), 1000);
  EXPECT_EQ(actor().vyreCoins, 1000);
  EXPECT_EQ(wings(), 0);
  EXPECT_EQ(static_cast<int64_t>(actor().inventory.size()), actor().inventorySize()) << "what was picked up stays";
}

TEST_F(CoinPurchaseTest, ItemsGainedDuringTheCommitStayBesideThePurchase) {
  // The sword arrives after the purchase was worked out. Replacing the live bag with the one that
  // was committed would lose it.
  store.duringCommit = [this] { actor().inventory.push_back(HeadlessInventoryEntry::instantiate(100, {})); };
  ASSERT_TRUE(eventAs<ShopPurchaseEvent>(buy()));
  EXPECT_EQ(wings(), 1);
  EXPECT_EQ(items::InventoryRowLookup::heldUnits(actor().inventory, 100), 1);
}

TEST_F(CoinPurchaseTest, RefusalsCarryTheBalanceWhereTheyShould) {
  struct Case {
    const char* name;
    std::string account, connectionActor, character;
    ShopBuyCartIntent cart;
    const char* reason;
    std::optional<int64_t> wallet;
  };
  // The cart names actor b while the connection belongs to actor a, so nobody can buy on behalf of
  // another actor.
  ShopBuyCartIntent other = cartOf("x1", "b");
  ShopBuyCartIntent blank = cartOf("   ");
  ShopBuyCartIntent ulf = cartOf("x2");
  ulf.vendorId = "ulf";
  // An id shaped like a refund is refused as malformed, even though no buy-1 has been bought here.
  ShopBuyCartIntent refundLike = cartOf("#refund#buy-1");
  ShopBuyCartIntent many = cartOf("x3");
  many.quantities = {{kWings, 4}};  // 1200 coins
  // The first five are refused for their form and carry no balance. The last is well formed and
  // fails on price, 4 x 300 = 1200 against 1000, so it reports the coins it was measured against.
  const Case cases[] = {
      {"another actor", "acc", "a", "c1", other, "invalid_purchase_request", std::nullopt},
      {"blank id", "acc", "a", "c1", blank, "invalid_purchase_request", std::nullopt},
      {"vendor ulf", "acc", "a", "c1", ulf, "invalid_purchase_request", std::nullopt},
      {"refund id", "acc", "a", "c1", refundLike, "invalid_purchase_request", std::nullopt},
      {"no account", "", "a", "c1", cartOf("x4"), "invalid_purchase_request", std::nullopt},
      {"too dear", "acc", "a", "c1", many, "insufficient_vyre_coins", 1000},
  };
  for (const Case& c : cases) {
    const SimEventPtr e = one(shop.handle(c.account, c.connectionActor, c.character, c.cart));
    EXPECT_EQ(reasonOf(e), c.reason) << c.name;
    EXPECT_EQ(walletOf(e), c.wallet) << c.name;
  }
  EXPECT_EQ(store.coins(), 1000);
  // Done last, since every case above needs actor a in the world. A well-formed cart from a
  // missing actor gets a reason of its own.
  world.w->removeActor("a");
  EXPECT_EQ(reasonOf(buy("gone")), "unknown_actor");
}

TEST_F(CoinPurchaseTest, TwoCharactersOfOneAccountBuyOneAfterTheOther) {
  // Both handlers are started before the executor runs, so they compete for one balance from two
  // actors. Had both worked from 1000, the second could not report 400.
  auto first = shop.handle("acc", "a", "c1", cartOf("r-a", "a"));
  auto second = shop.handle("acc", "b", "c2", cartOf("r-b", "b"));
  ex.runUntilIdle();
  ASSERT_TRUE(first.isReady() && second.isReady());
  EXPECT_EQ(eventAs<ShopPurchaseEvent>(first.get()[0])->currencyAfter, 700);
  EXPECT_EQ(eventAs<ShopPurchaseEvent>(second.get()[0])->currencyAfter, 400);
  EXPECT_EQ(store.coins(), 400);
  EXPECT_EQ(wings("a") + wings("b"), 2);
}

// --- the Zorer Iziru call ----------------------------------------------------------

TEST_F(CoinPurchaseTest, TheCallCostsAThousandAndStartsFiveMinutesOn) {
  // One coin below the price, to catch a comparison that is off by one.
  store.inner.replaceVyreCoins("acc", 999, std::nullopt);
  const SimEventPtr poor = call("c-0");
  EXPECT_EQ(reasonOf(poor), "insufficient_vyre_coins");
  EXPECT_EQ(walletOf(poor), 999);
  EXPECT_FALSE(schedule.pending) << "nothing reserved";
  EXPECT_FALSE(schedule.startsAt);

  store.inner.replaceVyreCoins("acc", 1000, std::nullopt);
  const SimEventPtr e = call("c-1");
  auto paid = eventAs<ShopPurchaseEvent>(e);
  ASSERT_TRUE(paid) << reasonOf(e);
  EXPECT_EQ(paid->vendorId, "night_reign");
  EXPECT_EQ(paid->currencySpent, 1000);
  EXPECT_EQ(paid->currencyAfter, 0);
  // A call hands over no goods, so the event has no bag to show.
  EXPECT_FALSE(paid->inventory);
  EXPECT_EQ(actor().vyreCoins, 0);
  EXPECT_EQ(schedule.startsAt, now + 300000);
  EXPECT_FALSE(schedule.pending);

  // This account could pay five times over, so the refusal can come only from the call that is
  // already scheduled.
  store.inner.replaceVyreCoins("acc2", 5000, std::nullopt);
  const int loads = store.loads;
  EXPECT_EQ(reasonOf(call("c-2", "acc2")), "night_reign_scheduled");
  EXPECT_EQ(store.loads, loads) << "refused before the stash is loaded";
}

TEST_F(CoinPurchaseTest, AFailedCallCommitReleasesTheReservation) {
  store.commitFailures = {409};
  ASSERT_TRUE(eventAs<ShopPurchaseEvent>(call("c-1")));
  EXPECT_EQ(store.coins(), 0) << "one paid call";

  // Cleared by hand, or c-2 would be refused as already scheduled and never reach the failing
  // commits.
  schedule.startsAt.reset();
  store.inner.replaceVyreCoins("acc", 2000, std::nullopt);
  store.commitFailures = {409, 409};
  EXPECT_EQ(reasonOf(call("c-2")), "account_state_conflict");
  EXPECT_FALSE(schedule.pending);
  EXPECT_FALSE(schedule.startsAt);
  EXPECT_EQ(store.coins(), 2000);

  // Nothing is reserved or scheduled at this point, so the running event alone has to block the
  // call, again before any load.
  schedule.running = true;
  const int loads = store.loads;
  EXPECT_EQ(reasonOf(call("c-3")), "night_reign_running");
  EXPECT_EQ(store.loads, loads);
}

TEST_F(CoinPurchaseTest, AThrowDuringTheCallCommitReleasesTheReservation) {
  store.duringCommit = [] { throw std::runtime_error("store gone"); };
  // The future is kept here and not passed through `call`, because the helper's own `get()` would
  // rethrow before the schedule could be checked.
  auto f = reign.handle("acc", "a", "c1", BuyNightReignIntent{.actorId = "a", .requestId = "c-1"});
  ex.runUntilIdle();
  ASSERT_TRUE(f.isReady());
  EXPECT_THROW(f.get(), std::runtime_error);
  EXPECT_FALSE(schedule.pending) << "the next buyer is not blocked";
  EXPECT_FALSE(schedule.startsAt);
}

// The world's own event answers the coordinator: a bought call schedules
// the world's start five minutes on.
TEST_F(CoinPurchaseTest, TheWorldsScheduleTakesTheCall) {
  // Rounds the sample time down to the start of a period and adds one minute, so the test stands
  // at the same point of the period whatever `kPeriodMs` is.
  int64_t utc = 1'800'000'000'000 - 1'800'000'000'000 % NightReignRules::kPeriodMs + 60000;
  test::WorldFixture own([&utc] {
    HeadlessDungeonState::Options o;
    o.utcClock = [&utc] { return utc; };
    return o;
  }());
  own.floor(100, 20);
  own.add("a", 100, 5, 5);
  WorldNightReignShopSchedule worldSchedule(*own.w);
  // The coordinator's clock is `now`, while the world runs on `utc`. The expected start of utc +
  // 300000 shows that the world's own clock sets it.
  NightReignPurchaseCoordinator coordinator{locks, *own.w, store, &worldSchedule, [this] { return now; }};
  auto f = coordinator.handle("acc", "a", "c1", BuyNightReignIntent{.actorId = "a", .requestId = "w-1"});
  ex.runUntilIdle();
  ASSERT_TRUE(eventAs<ShopPurchaseEvent>(f.get()[0]));
  EXPECT_EQ(own.w->nightReign.adminStartMs, utc + 300000);
  EXPECT_FALSE(own.w->nightReign.shopReservationPending);
  EXPECT_EQ(worldSchedule.shopPurchaseBlocker(), "night_reign_scheduled");
}

TEST_F(CoinPurchaseTest, ARepeatedCallIsNeverScheduledTwice) {
  ASSERT_TRUE(eventAs<ShopPurchaseEvent>(call("c-1")));
  EXPECT_EQ(reasonOf(call("c-1")), "duplicate_request");
  now += 600001;
  schedule.startsAt.reset();  // the event came and went
  // Enough for another call, so the unchanged 1500 shows that the replay charged nothing and was
  // not merely too poor.
  store.inner.replaceVyreCoins("acc", 1500, std::nullopt);
  const SimEventPtr replayed = call("c-1");
  EXPECT_EQ(reasonOf(replayed), "duplicate_request");
  EXPECT_EQ(walletOf(replayed), 1500);
  EXPECT_FALSE(schedule.startsAt) << "not scheduled again";
  EXPECT_FALSE(schedule.pending);
  EXPECT_EQ(store.coins(), 1500);
}

}  // namespace coin_purchase_test
}  // namespace vorthune
