#pragma once
// The early call of the Zorer Iziru on a server shard, paid with 1000 of the
// account's Vyre coins from the stash store. The call is reserved on the
// world's schedule while the coins are committed (so a second player cannot
// buy it meanwhile), scheduled 300 s on only after the commit went through,
// and the reservation is given back on every other way out.
#include <cstdint>
#include <functional>
#include <string>

#include "net/account_purchase_chain.h"
#include "net/night_reign_shop_schedule.h"
#include "platform/runtime/future.h"
#include "sim/protocol/event.h"
#include "sim/protocol/intent_shop.h"

namespace vorthune {

class AccountStashStore;
class HeadlessDungeonState;

class NightReignPurchaseCoordinator {
 public:
  using SimEvents = std::vector<SimEventPtr>;
  static constexpr int64_t kPrice = 1000;
  // `schedule` none: the world has no Zorer Iziru to call
  // ("night_reign_unavailable", as the world step answers).
  NightReignPurchaseCoordinator(ActorLockTable& locks, HeadlessDungeonState& world, AccountStashStore& store,
                                NightReignShopSchedule* schedule, std::function<int64_t()> nowMs = {});

  // Exactly one event: the purchase or its refusal.
  engine::Future<SimEvents> handle(const std::string& accountId, const std::string& actorId,
                                   const std::string& characterId, const BuyNightReignIntent& intent);

 private:
  engine::Future<SimEvents> _handleUnlocked(std::string accountId, std::string actorId, std::string characterId,
                                            std::string key, BuyNightReignIntent intent, bool retryOnConflict);

  HeadlessDungeonState& _world;
  AccountStashStore& _store;
  NightReignShopSchedule* _schedule;
  AccountPurchaseChain _chain;
};

}  // namespace vorthune
