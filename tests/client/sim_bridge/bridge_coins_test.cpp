// Coin purchases of a world this program hosts: signed in, a personal cart
// is paid through the account's wallet and lands in the bag; signed out it
// stays with the world step, which knows no account coins.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "client/sim_bridge/bridge_fakes.h"
#include "imports/item_balance.h"
#include "imports/shop_import.h"
#include "net/account/account_wallet.h"
#include "platform/runtime/executor.h"
#include "sim/items/bag_rules.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/intent_shop.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune::bridge_test {
namespace {

constexpr int64_t kWings = 7706;

struct Wallet final : AccountVyreWallet {
  int64_t coins = 1000;
  int spends = 0;
  engine::Future<AccountVyreWalletState> load() override {
    return engine::Future<AccountVyreWalletState>::value({coins});
  }
  engine::Future<AccountVyreSpendReceipt> spendForShop(int64_t amount, boost::json::object, std::string) override {
    ++spends;
    coins -= amount;
    return engine::Future<AccountVyreSpendReceipt>::value({coins, amount, false});
  }
  engine::Future<AccountVyreSpendReceipt> refundShop(std::string) override {
    return engine::Future<AccountVyreSpendReceipt>::value({coins, 0, false});
  }
};

struct CoinRig : BridgeRig {
  engine::VirtualExecutor ex;
  std::shared_ptr<Wallet> wallet = std::make_shared<Wallet>();
  CoinRig() {
    ItemBalanceData::ingestDecoded(boost::json::parse(R"({"items":[{"id":7706,"name":"wi","kind":"wings"}]})"));
    ShopBalanceData::loadFromDecoded(
        boost::json::parse(R"({"vendors":{"personal":{"offers":[{"itemId":7706,"price":300}]}}})"));
    account.wallet = wallet;
  }
  ~CoinRig() {
    ShopBalanceData::reset();
    ItemBalanceData::byId().erase(kWings);
  }
  void buy(const std::string& requestId) {
    ShopBuyCartIntent c;
    c.actorId = "local";
    c.vendorId = "personal";
    c.requestId = requestId;
    c.quantities = {{kWings, 1}};
    b().submitAndApply(makeIntent(c));
    ex.runUntilIdle();
  }
  int64_t wingsInWorld() {
    const HeadlessActor* a = b().world().state().actorState("local");
    return a ? items::InventoryRowLookup::heldUnits(a->inventory, kWings) : -1;
  }
};

TEST(BridgeCoins, SignedInACartIsPaidThroughTheAccountsWallet) {
  CoinRig r;
  r.account.signedInFlag = true;
  r.account.id = "acc-1";
  r.buy("r1");
  EXPECT_EQ(r.wallet->spends, 1);
  EXPECT_EQ(r.wallet->coins, 700);
  EXPECT_EQ(r.character.coins, 700) << "the hero shows the wallet's balance";
  EXPECT_EQ(r.wingsInWorld(), 1);
  EXPECT_EQ(r.character.bag.len(), 1) << "the bought wings in the hero's bag";
}

TEST(BridgeCoins, SignedOutTheCartStaysWithTheWorldStep) {
  CoinRig r;
  r.buy("r1");
  EXPECT_EQ(r.wallet->spends, 0);
  EXPECT_EQ(r.wingsInWorld(), 0) << "no account coins to pay with";
}

}  // namespace
}  // namespace vorthune::bridge_test
