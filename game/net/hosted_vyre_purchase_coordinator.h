#pragma once
// Purchases paid in Vyre Coins on a world this program hosts: a personal
// shop cart, and the early call of the Zorer Iziru. The account service's
// wallet holds the coins: the cart is priced against its balance, the
// coins are spent there, and only a spend that went through buys anything;
// a purchase that no longer applies at the price paid is refunded. The
// purchase is committed to the world right after its second pricing, with
// no wait between, so nothing the world does meanwhile is lost or copied.
//
// Purchases run one after another in arrival order; a failed one does not
// block the next.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "net/account/account_wallet.h"
#include "net/night_reign_shop_schedule.h"
#include "platform/runtime/future.h"
#include "sim/protocol/event.h"
#include "sim/protocol/intent.h"

namespace vorthune {

class HeadlessDungeonState;
struct ShopBuyCartIntent;
struct BuyNightReignIntent;

class HostedVyrePurchaseCoordinator {
 public:
  using SimEvents = std::vector<SimEventPtr>;
  using WalletProvider = std::function<std::shared_ptr<AccountVyreWallet>()>;
  static constexpr int64_t kNightReignPrice = 1000;

  // `schedule` none: no Zorer Iziru call can be bought here.
  HostedVyrePurchaseCoordinator(HeadlessDungeonState& world, WalletProvider wallet,
                                NightReignShopSchedule* schedule = nullptr);

  // One event (a purchase or a refusal); none for an intent it does not take.
  engine::Future<SimEvents> handle(SimIntentPtr intent);

 private:
  engine::Future<SimEvents> _queued(engine::Future<void> previous, std::shared_ptr<engine::Completer<void>> done,
                                    SimIntentPtr intent);
  engine::Future<SimEvents> _handleUnlocked(SimIntentPtr intent);
  engine::Future<SimEvents> _buyCart(const ShopBuyCartIntent& intent, std::shared_ptr<AccountVyreWallet> wallet);
  engine::Future<SimEvents> _buyNightReign(const BuyNightReignIntent& intent,
                                           std::shared_ptr<AccountVyreWallet> wallet);
  engine::Future<AccountVyreSpendReceipt> _spendWithOneRetry(std::shared_ptr<AccountVyreWallet> wallet,
                                                             int64_t amount, boost::json::object details,
                                                             std::string requestId);
  static SimEventPtr _rejected(const std::string& requestId, const std::string& actorId, const std::string& reason,
                               std::optional<int64_t> vyreCoins = std::nullopt);

  HeadlessDungeonState& _world;
  WalletProvider _wallet;
  NightReignShopSchedule* _schedule;
  engine::Future<void> _tail = engine::Future<void>::value();
  std::set<std::string> _completed;
  // Requests whose coins went back: a replay of their spend pays for nothing.
  std::set<std::string> _refunded;
};

}  // namespace vorthune
