#pragma once
// What a shard asks of the account-level services around its world: the
// economy coordinators (stash, personal shop, gamble, Zorer Iziru purchases,
// marketplace, trade) and the social store. Each serialises its own work
// per actor and answers with the events to deliver. Until those services
// exist, `UnavailableShardServices` answers every request with nothing, so
// the world runs and no request reaches a half-built store.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/future.h"
#include "sim/protocol/event.h"
#include "sim/protocol/event_payloads.h"
#include "sim/protocol/intent.h"

namespace vorthune {

using SimEvents = std::vector<SimEventPtr>;
struct HeadlessInventoryEntry;

struct ShardCaller {
  std::string accountId, actorId, characterId, sessionToken;
};

// What a shard tells the services it built of its players (the shard
// itself answers).
class ShardPresence {
 public:
  // The caller behind a live connection of the actor; none when it has none.
  virtual std::optional<ShardCaller> liveCaller(const std::string& actorId) const = 0;
  // Saves the sheet of the actor's live connection; false when saving
  // failed or the actor has none.
  virtual engine::Future<bool> checkpointActor(const std::string& actorId) = 0;

 protected:
  ~ShardPresence() = default;
};

class ShardAccountServices {
 public:
  virtual ~ShardAccountServices() = default;
  // Called once by the shard that owns these services; they die with it.
  virtual void attachShard(ShardPresence&) {}
  // The account's Vyre coin balance (the stash snapshot's).
  virtual engine::Future<int64_t> loadVyreCoins(const std::string& accountId) = 0;
  virtual engine::Future<SimEvents> stash(const ShardCaller& caller, const SimIntentPtr& intent) = 0;
  virtual engine::Future<SimEvents> personalShop(const ShardCaller& caller, const SimIntentPtr& intent) = 0;
  virtual bool gambleHandles(const SimIntent& intent) const = 0;
  virtual engine::Future<SimEvents> gamble(const ShardCaller& caller, const SimIntentPtr& intent) = 0;
  virtual engine::Future<SimEvents> nightReignPurchase(const ShardCaller& caller, const SimIntentPtr& intent) = 0;
  // `checkpoint` saves the caller's sheet first; false when that failed.
  virtual engine::Future<SimEvents> marketplace(const ShardCaller& caller, const SimIntentPtr& intent,
                                                std::function<engine::Future<bool>()> checkpoint) = 0;
  virtual engine::Future<SimEvents> trade(const ShardCaller& caller, const SimIntentPtr& intent) = 0;
  // A trade of an actor that left ends; its events.
  virtual SimEvents cancelTradesOf(const std::string& actorId) = 0;
  // Whether a trade of the actor is being committed (its bag is being
  // written from the stored sheets).
  virtual bool tradeCommitting(const std::string& /*actorId*/) const { return false; }
  // The account stash a join plans its crystal moves on; none when the
  // world keeps no stash. Fails as the stash store does.
  virtual engine::Future<std::optional<AccountStashSnapshot>> loadStash(const std::string& /*accountId*/) {
    return engine::Future<std::optional<AccountStashSnapshot>>::value(std::nullopt);
  }
  // A join's return of bag crystals: `next` over the stash version loaded,
  // with the bag it leaves (written with the stored sheet where the store
  // allows). Fails as the stash store does.
  virtual engine::Future<void> commitCrystalReturn(const std::string& /*accountId*/, const std::string& /*characterId*/,
                                                   int64_t /*version*/,
                                                   const std::vector<HeadlessInventoryEntry>& /*bag*/,
                                                   const AccountStashSnapshot& /*next*/) {
    return engine::Future<void>::value();
  }
};

// The services a world builds derive from it and override what they have.
class UnavailableShardServices : public ShardAccountServices {
 public:
  engine::Future<int64_t> loadVyreCoins(const std::string&) override { return engine::Future<int64_t>::value(0); }
  engine::Future<SimEvents> stash(const ShardCaller&, const SimIntentPtr&) override { return none(); }
  engine::Future<SimEvents> personalShop(const ShardCaller&, const SimIntentPtr&) override { return none(); }
  bool gambleHandles(const SimIntent&) const override { return false; }
  engine::Future<SimEvents> gamble(const ShardCaller&, const SimIntentPtr&) override { return none(); }
  engine::Future<SimEvents> nightReignPurchase(const ShardCaller&, const SimIntentPtr&) override { return none(); }
  engine::Future<SimEvents> marketplace(const ShardCaller&, const SimIntentPtr&,
                                        std::function<engine::Future<bool>()>) override {
    return none();
  }
  engine::Future<SimEvents> trade(const ShardCaller&, const SimIntentPtr&) override { return none(); }
  SimEvents cancelTradesOf(const std::string&) override { return {}; }

 protected:
  static engine::Future<SimEvents> none() { return engine::Future<SimEvents>::value(SimEvents{}); }
};

}  // namespace vorthune
