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
#include "sim/protocol/intent_social.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune::bridge_test {
namespace {

// The JSON strings in CoinRig spell this id out by hand, so a new value here has to go into both
// of them as well.
constexpr int64_t kWings = 7706;

// Every call answers with a future that is already filled. A spend lowers the balance without a
// look at the funds or the request id, so `spends` counts calls and not distinct purchases.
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
  // A refund reports the balance as it stands and puts nothing back, so a purchase that was paid
  // and then refunded would still show the lower balance.
  engine::Future<AccountVyreSpendReceipt> refundShop(std::string) override {
    return engine::Future<AccountVyreSpendReceipt>::value({coins, 0, false});
  }
};

// The item and shop tables are shared by the whole program. The rig loads one item and one offer
// into them and takes both out again, so that later tests don't find them.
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
    // Only this rig's row is erased, while the shop data is reset whole: item rows loaded by
    // others stay.
    ItemBalanceData::byId().erase(kWings);
  }
  void buy(const std::string& requestId) {
    ShopBuyCartIntent c;
    c.actorId = "local";
    c.vendorId = "personal";
    c.requestId = requestId;
    c.quantities = {{kWings, 1}};
    b().submitAndApply(makeIntent(c));
    // Runs what the purchase left queued, so that the checks after buy() see its end and not a
    // payment under way.
    ex.runUntilIdle();
  }
  // The -1 tells a missing actor from one without wings, so an expected 0 also proves that the
  // hero is in the world.
  int64_t wingsInWorld() {
    const HeadlessActor* a = b().world().state().actorState("local");
    return a ? items::InventoryRowLookup::heldUnits(a->inventory, kWings) : -1;
  }
};

// One pair of wings at 300 takes the wallet from 1000 to 700. The world's inventory and the hero's
// bag are checked apart, since the goods must arrive in both.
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

// "/grantvyre" in a world this program hosts goes to the account service;
// a grant to the admin's own account shows the new balance at once.
TEST(BridgeAdminVyreGrant, TheCommandReachesTheAccountServiceAndOwnCoinsShow) {
  BridgeRig r;
  r.account.id = "acc-me";
  r.account.admin = true;
  std::vector<AdminVyreGrant::Request> asked;
  std::string target = "acc-me";
  // The fake answers within the call and captures by reference, so a later change of `target`
  // decides whose account the next receipt names. 50 coins give a receipt with a balance of 550.
  r.account.grant = [&](const AdminVyreGrant::Request& q, AdminVyreGrant::Done done) {
    asked.push_back(q);
    done(AdminVyreGrantReceipt{target, q.characterName, q.amount, 500 + q.amount}, nullptr);
  };
  r.b().tick(0.05);
  auto say = [&](const char* text) {
    ChatIntent c;
    c.actorId = "local";
    c.text = text;
    r.b().submitAndApply(makeIntent(c));
  };
  say("  /GRANTVYRE Hero 50");
  ASSERT_EQ(asked.size(), 1u) << "the command in capitals";
  EXPECT_EQ(asked[0].characterName, "Hero");
  EXPECT_EQ(r.character.coins, 550);
  // The next receipt carries a balance of 505 for another account. Had it been applied to the
  // hero, the 550 below would have changed.
  target = "acc-other";
  say("/grantvyre Someone 5");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(r.character.coins, 550) << "another account's coins are not ours";
  say("/grantvyres Hero 5");
  EXPECT_EQ(asked.size(), 2u) << "a longer first word is no grant";
  // Without the service the grant is refused, never applied.
  r.account.grant = nullptr;
  say("/grantvyre Hero 5");
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(r.character.coins, 550);
}

}  // namespace
}  // namespace vorthune::bridge_test
