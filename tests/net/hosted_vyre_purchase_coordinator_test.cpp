// Coin purchases on a hosted world: priced against the account's wallet,
// paid there before anything is bought, refunded when the cart no longer
// applies, never granted twice for one request; and the Zorer Iziru call.
#include "net/hosted_vyre_purchase_coordinator.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <deque>

#include "imports/item_balance.h"
#include "imports/shop_import.h"
#include "net/night_reign_schedule_fake.h"
#include "platform/runtime/executor.h"
#include "sim/dungeon_state/world_fixture.h"
#include "sim/items/bag_rules.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/intent_shop.h"

namespace vorthune {
namespace hosted_vyre_test {

// Sends carts and calls to the coordinator against a fake wallet that keeps a balance and its
// spends by request id. A cart is priced, paid for, priced again and then granted or refunded.
// Tests disturb that path through the failure queue, the `duringSpend` hook or the `signedIn`
// switch, then compare the event, the wallet's coins and the wings in the bag. The wallet is
// looked up through a function, so a test can replace it or take it away while the coordinator
// lives.
constexpr int64_t kWings = 7706;

// A wallet of the account service: a balance, the spends it has made by
// request id (a known id is replayed), and scripted failures.
struct FakeWallet final : AccountVyreWallet {
  int64_t coins = 1000;
  std::map<std::string, int64_t> spent;
  std::deque<std::string> spendFailures;  // codes, one per spend call
  int spends = 0, refunds = 0, loads = 0;
  std::function<void()> duringSpend;
  // A service that still replays a spend after refunding it (else the
  // refunded request, spent again, is charged anew).
  bool replaysRefunded = false;

  engine::Future<AccountVyreWalletState> load() override {
    ++loads;
    return engine::Future<AccountVyreWalletState>::value({coins});
  }
  // Scripted failures come first and charge nothing, though they count as spends. A known id is
  // looked up before the balance is compared, so a resend is replayed even when the coins left
  // would not pay for it again. From 1000, a spend of 300 answers {700, 300, false}, and the same
  // id again {700, 300, true}.
  engine::Future<AccountVyreSpendReceipt> spendForShop(int64_t amount, boost::json::object, std::string id) override {
    ++spends;
    if (!spendFailures.empty()) {
      const std::string code = spendFailures.front();
      spendFailures.pop_front();
      return engine::Future<AccountVyreSpendReceipt>::error(
          std::make_exception_ptr(AccountVyreWalletException(code, coins)));
    }
    if (spent.contains(id)) return engine::Future<AccountVyreSpendReceipt>::value({coins, spent[id], true});
    if (amount > coins)
      return engine::Future<AccountVyreSpendReceipt>::error(
          std::make_exception_ptr(AccountVyreWalletException("insufficient_vyre_coins", coins)));
    coins -= amount;
    spent[id] = amount;
    // Runs when the coins are gone but the receipt is not yet out, so a change made here falls
    // between the first pricing and the second.
    if (duringSpend) duringSpend();
    return engine::Future<AccountVyreSpendReceipt>::value({coins, amount, false});
  }
  engine::Future<AccountVyreSpendReceipt> refundShop(std::string id) override {
    ++refunds;
    coins += spent[id];
    // With 300 spent and refunded the balance is 1000 again. Once the id is erased, a resend is
    // charged down to 700; if it is kept, the resend is replayed and the 1000 stays.
    if (!replaysRefunded) spent.erase(id);
    return engine::Future<AccountVyreSpendReceipt>::value({coins, 0, false});
  }
};

struct HostedVyreTest : ::testing::Test {
  engine::VirtualExecutor ex;
  test::WorldFixture world;
  std::shared_ptr<FakeWallet> wallet = std::make_shared<FakeWallet>();
  bool signedIn = true;
  test::NightReignScheduleFake schedule;
  // Built from the world, the wallet lookup and the schedule's address, so it has to stay declared
  // below them.
  HostedVyrePurchaseCoordinator coordinator{
      *world.w, [this]() -> std::shared_ptr<AccountVyreWallet> { return signedIn ? wallet : nullptr; }, &schedule};

  HostedVyreTest() {
    // The item and shop tables are shared by the whole process, so they are cleared here and again
    // in the destructor to keep this price list out of other tests.
    ItemBalanceData::byId().clear();
    ItemBalanceData::ingestDecoded(boost::json::parse(R"({"items":[{"id":7706,"name":"wi","kind":"wings"}]})"));
    ShopBalanceData::loadFromDecoded(boost::json::parse(R"({"vendors":{"personal":{"offers":[
      {"itemId":7706,"price":300}]}}})"));
    world.floor(100, 130);
    world.add("a", 100, 50, 50);
  }
  ~HostedVyreTest() override {
    ShopBalanceData::reset();
    ItemBalanceData::byId().clear();
  }
  HeadlessActor& actor() { return world.actor("a"); }
  int64_t wings() { return items::InventoryRowLookup::heldUnits(actor().inventory, kWings); }
  // Suits both carts and calls. An answer without events becomes null, which the helpers below
  // read as "not a refusal" and no balance.
  SimEventPtr run(SimIntentPtr intent) {
    auto f = coordinator.handle(std::move(intent));
    ex.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    const auto events = f.get();
    EXPECT_EQ(events.size(), 1u);
    return events.empty() ? nullptr : events[0];
  }
  SimEventPtr cart(const std::string& requestId = "buy-1") {
    ShopBuyCartIntent c;
    c.actorId = "a";
    c.vendorId = "personal";
    c.requestId = requestId;
    c.quantities = {{kWings, 1}};
    return run(makeIntent(c));
  }
  static std::string reasonOf(const SimEventPtr& e) {
    auto r = e ? eventAs<ShopPurchaseRejectedEvent>(e) : nullptr;
    return r ? r->reason : "not a refusal";
  }
  static std::optional<int64_t> walletOf(const SimEventPtr& e) {
    auto r = e ? eventAs<ShopPurchaseRejectedEvent>(e) : nullptr;
    return r ? r->currencyAfter : std::nullopt;
  }
};

TEST_F(HostedVyreTest, APaidCartBuysOnceAndAResendIsADuplicate) {
  const SimEventPtr first = cart();
  auto bought = eventAs<ShopPurchaseEvent>(first);
  ASSERT_TRUE(bought) << reasonOf(first);
  EXPECT_EQ(bought->currencySpent, 300);
  EXPECT_EQ(bought->currencyAfter, 700);
  EXPECT_EQ(bought->requestId, "buy-1");
  EXPECT_EQ(wings(), 1) << "committed to the world before the next intent";
  EXPECT_EQ(actor().vyreCoins, 700);
  // The default id makes this the same request as the first, so the 700 it reports has to be the
  // balance after one charge.
  const SimEventPtr again = cart();
  EXPECT_EQ(reasonOf(again), "duplicate_request");
  EXPECT_EQ(walletOf(again), 700);
  EXPECT_EQ(wings(), 1) << "not granted twice";
  EXPECT_EQ(wallet->coins, 700);
}

TEST_F(HostedVyreTest, RefusalsBeforeTheSpendSpendNothing) {
  struct Case {
    const char* what;
    // Gets the fixture as an argument, so the table's lambdas need no capture and each case can
    // bend just the part it is about.
    std::function<void(HostedVyreTest&)> tune;
    const char* requestId;
    const char* reason;
    std::optional<int64_t> balance;
  };
  const Case cases[] = {
      {"blank request id", [](HostedVyreTest&) {}, "   ", "invalid_purchase_request", std::nullopt},
      {"signed out", [](HostedVyreTest& t) { t.signedIn = false; }, "buy-1", "account_required", std::nullopt},
      {"short of coins", [](HostedVyreTest& t) { t.wallet->coins = 250; }, "buy-1", "insufficient_vyre_coins", 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes what the case before changed. The id buy-1 can serve twice because none of these
    // cases gets as far as a spend.
    signedIn = true;
    wallet->coins = 1000;
    wallet->spends = 0;
    c.tune(*this);
    const SimEventPtr answer = cart(c.requestId);
    EXPECT_EQ(reasonOf(answer), c.reason);
    EXPECT_EQ(walletOf(answer), c.balance);
    EXPECT_EQ(wallet->spends, 0);
    EXPECT_EQ(wings(), 0);
  }
}

TEST_F(HostedVyreTest, ALostConnectionIsTriedOnceMore) {
  // The first spend fails without charging and the second goes through: two spend calls, one
  // charge of 300 and one pair of wings.
  wallet->spendFailures = {"account_service_unavailable"};
  EXPECT_TRUE(eventAs<ShopPurchaseEvent>(cart("buy-1")));
  EXPECT_EQ(wallet->spends, 2);
  EXPECT_EQ(wings(), 1);
  // Both tries of buy-2 fail, so the 700 left by buy-1 must not change.
  wallet->spendFailures = {"account_service_unavailable", "account_service_unavailable"};
  EXPECT_EQ(reasonOf(cart("buy-2")), "account_service_unavailable");
  EXPECT_EQ(wings(), 1);
  EXPECT_EQ(wallet->coins, 700);
}

// The bag filled while the coins were spent: the second pricing refuses,
// the coins come back and nothing is bought.
TEST_F(HostedVyreTest, ACartThatNoLongerFitsIsRefunded) {
  // The bag is empty at the first pricing and overfull at the second. The filler is another item
  // id, so `wings()` still counts just what was bought. The coins go from 1000 to 700 and back to
  // 1000.
  wallet->duringSpend = [this] {
    for (int i = 0; i < 200; ++i) actor().inventory.push_back(HeadlessInventoryEntry::instantiate(kWings + 1, {}));
  };
  const SimEventPtr answer = cart();
  EXPECT_EQ(reasonOf(answer), "inventory_full");
  EXPECT_EQ(walletOf(answer), 1000);
  EXPECT_EQ(wallet->refunds, 1);
  EXPECT_EQ(wallet->coins, 1000);
  EXPECT_EQ(wings(), 0);
}

// The refunded cart sent again under its request id once the bag has room:
// whichever way the service answers the second spend, the wings cost their
// coins or are not given. A replay of the refunded spend pays for nothing.
TEST_F(HostedVyreTest, ARefundedCartSentAgainIsNeverBoughtForNothing) {
  struct Case {
    const char* what;
    const char* requestId;
    bool replaysRefunded;
    std::string answer;
    int64_t coins, wings;
  };
  for (const Case& c :
       {Case{"a service that charges it anew", "buy-7", false, "bought", 700, 1},
        Case{"a service that replays the refunded spend", "buy-8", true, "duplicate_request", 1000, 0}}) {
    SCOPED_TRACE(c.what);
    // A new wallet for each case, so neither the coins nor the known ids of the first reach the
    // second.
    auto w = std::make_shared<FakeWallet>();
    w->replaysRefunded = c.replaysRefunded;
    wallet = w;
    // The first case ends with a pair of wings in the bag, which would otherwise be counted in the
    // second.
    actor().inventory.clear();
    w->duringSpend = [this] {
      for (int i = 0; i < 200; ++i) actor().inventory.push_back(HeadlessInventoryEntry::instantiate(kWings + 1, {}));
    };
    ASSERT_EQ(reasonOf(cart(c.requestId)), "inventory_full");
    ASSERT_EQ(w->coins, 1000);
    // Switched off before the resend, or the bag would fill up again and the cart would be refused
    // for want of room.
    w->duringSpend = nullptr;
    actor().inventory.clear();
    const SimEventPtr again = cart(c.requestId);
    EXPECT_EQ(eventAs<ShopPurchaseEvent>(again) ? "bought" : reasonOf(again), c.answer);
    // Coins and goods have to balance in both cases: 700 coins with one pair worth 300, or 1000
    // coins with none.
    EXPECT_EQ(w->coins, c.coins);
    EXPECT_EQ(wings(), c.wings);
  }
}

TEST_F(HostedVyreTest, TwoZorerIziruCallsTogetherBuyOne) {
  BuyNightReignIntent call;
  call.actorId = "a";
  call.requestId = "call-1";
  // Both calls are started before the executor runs, so the second arrives while the first is
  // still unpaid. They carry different ids, so the schedule has to stop the second and not the
  // check for repeats.
  auto first = coordinator.handle(makeIntent(call));
  call.requestId = "call-2";
  auto second = coordinator.handle(makeIntent(call));
  ex.runUntilIdle();
  ASSERT_TRUE(first.isReady() && second.isReady());
  auto paid = eventAs<ShopPurchaseEvent>(first.get().at(0));
  ASSERT_TRUE(paid);
  EXPECT_EQ(paid->vendorId, "night_reign");
  EXPECT_EQ(paid->currencySpent, 1000);
  EXPECT_EQ(paid->currencyAfter, 0);
  EXPECT_TRUE(schedule.startsAt);
  EXPECT_EQ(reasonOf(second.get().at(0)), "night_reign_scheduled");
  EXPECT_EQ(wallet->spends, 1) << "the second spent nothing";
  // A failed spend gives the reservation back.
  schedule = {};
  // One coin short on a cleared schedule, so the refusal is about the price and not about the call
  // bought above.
  wallet->coins = 999;
  call.requestId = "call-3";
  EXPECT_EQ(reasonOf(run(makeIntent(call))), "insufficient_vyre_coins");
  EXPECT_FALSE(schedule.pending);
  EXPECT_FALSE(schedule.startsAt);
}

}  // namespace hosted_vyre_test
}  // namespace vorthune
