#pragma once
// The account services of one shard's world that are built: the personal
// shop and the Zorer Iziru call against the account stash store, the gamble
// rolls against the account's ledger, the account stash requests, and the
// coin balance a joining character gets, and, given a market store and the
// sheet store, the auction house, and given a trade store, face-to-face
// trades between the shard's players.
//
// One per world (a restarted shard builds a new one over its new world);
// the stash store is shared by every shard of the process.
#include <functional>
#include <memory>

#include "net/account/account_wallet.h"
#include "net/actor_lock_table.h"
#include "net/gamble_coordinator.h"
#include "net/marketplace_coordinator.h"
#include "net/night_reign_purchase_coordinator.h"
#include "net/server/shard_services.h"
#include "net/shop_purchase_coordinator.h"
#include "net/stash_coordinator.h"
#include "net/trade_coordinator.h"
#include "net/world_night_reign_schedule.h"

namespace vorthune {

class AccountStashStore;
class CharacterSheetStore;
class HeadlessDungeonState;
class MarketplaceStore;
class TradeTransactionStore;

class ShardEconomyServices final : public UnavailableShardServices, private TradeParties {
 public:
  struct Options {
    std::function<int64_t()> nowMs;             // none: the UTC wall clock
    NightReignShopSchedule* schedule = nullptr;  // none: the world's own event
    // The server's account-wide ledger the rolls are claimed on, shared by
    // every shard of the process; none: gambling stays with the world step.
    std::shared_ptr<GambleRollLedger> gambleLedger;
    // The process's market and the sheets it settles gold and bags in;
    // either none: market requests are answered with nothing.
    MarketplaceStore* market = nullptr;
    CharacterSheetStore* sheets = nullptr;
    // Where finished trades are written (with `sheets`); none: no trades.
    TradeTransactionStore* trades = nullptr;
  };
  ShardEconomyServices(HeadlessDungeonState& world, AccountStashStore& stashes, Options options);

  engine::Future<int64_t> loadVyreCoins(const std::string& accountId) override;
  engine::Future<SimEvents> stash(const ShardCaller& caller, const SimIntentPtr& intent) override;
  engine::Future<SimEvents> personalShop(const ShardCaller& caller, const SimIntentPtr& intent) override;
  bool gambleHandles(const SimIntent& intent) const override;
  engine::Future<SimEvents> gamble(const ShardCaller& caller, const SimIntentPtr& intent) override;
  engine::Future<SimEvents> nightReignPurchase(const ShardCaller& caller, const SimIntentPtr& intent) override;
  engine::Future<SimEvents> marketplace(const ShardCaller& caller, const SimIntentPtr& intent,
                                        std::function<engine::Future<bool>()> checkpoint) override;
  void attachShard(ShardPresence& presence) override;
  engine::Future<SimEvents> trade(const ShardCaller& caller, const SimIntentPtr& intent) override;
  SimEvents cancelTradesOf(const std::string& actorId) override;
  bool tradeCommitting(const std::string& actorId) const override;
  engine::Future<std::optional<AccountStashSnapshot>> loadStash(const std::string& accountId) override;
  engine::Future<void> commitCrystalReturn(const std::string& accountId, const std::string& characterId,
                                           int64_t version, const std::vector<HeadlessInventoryEntry>& bag,
                                           const AccountStashSnapshot& next) override;

 private:
  AccountStashStore& _stashes;
  ActorLockTable _locks;
  WorldNightReignShopSchedule _worldSchedule;
  ShopPurchaseCoordinator _shop;
  NightReignPurchaseCoordinator _nightReign;
  StashCoordinator _stash;
  std::shared_ptr<GambleRollLedger> _gambleLedger;
  GambleCoordinator _gamble;
  std::unique_ptr<MarketplaceCoordinator> _market;
  HeadlessDungeonState& _world;
  CharacterSheetStore* _sheets;
  TradeTransactionStore* _tradeStore;
  std::function<int64_t()> _nowMs;
  ShardPresence* _presence = nullptr;        // the shard, once attached
  std::unique_ptr<TradeCoordinator> _trade;  // once the shard is attached

  // The trade's players are the shard's live ones.
  std::optional<TradeParticipant> participant(const std::string& actorId) const override;
  std::optional<std::string> sessionToken(const std::string& characterId) const override;
  engine::Future<bool> checkpoint(const std::string& actorId) override;
};

}  // namespace vorthune
