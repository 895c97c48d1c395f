#pragma once
// Auction house requests of the characters on a server or co-op shard. Each
// request is checked, put in line behind the account's earlier requests and
// under the character's actor lock, aligned with the character's stored
// sheet and the account's coin balance, decided by the market rules over a
// fresh copy of the stored market, and committed as one change set. The
// world goes on meanwhile, so a failed commit takes back only what the rules
// did to the character (by differences), never what the world did.
//
// Answers of accepted requests are kept for 600 s per account, character and
// request id; after that the store's committed keys answer a resent id with
// a fresh snapshot. Refusals are never kept. Offers that a refused request
// expired are committed under a key of their own, so the refused id stays
// free for a later try.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "net/account_purchase_chain.h"
#include "platform/runtime/future.h"
#include "sim/protocol/event.h"
#include "sim/protocol/intent.h"

namespace vorthune {

class AccountStashStore;
class CharacterSheetStore;
class HeadlessDungeonState;
class MarketplaceStore;

class MarketplaceCoordinator {
 public:
  using SimEvents = std::vector<SimEventPtr>;
  using Checkpoint = std::function<engine::Future<bool>()>;
  // Keys of the commits that store the expiries of refused requests; client
  // ids of that form are refused.
  static constexpr std::string_view kExpiryPrefix = "#expire#";
  // A request still waiting on a store after this long is answered as a
  // failure and commits nothing (the lock table has let its actor go).
  static constexpr int64_t kCommitDeadlineMs = 30000;

  // `nowMs` none: the UTC wall clock (it also stamps offers and parcels).
  MarketplaceCoordinator(ActorLockTable& locks, HeadlessDungeonState& world, MarketplaceStore& market,
                         CharacterSheetStore& sheets, AccountStashStore& stashes,
                         std::function<int64_t()> nowMs = {});

  engine::Future<SimEvents> handle(const std::string& accountId, const std::string& actorId,
                                   const std::string& characterId, const SimIntentPtr& intent,
                                   Checkpoint checkpoint, const std::string& token);

 private:
  engine::Future<SimEvents> _handleUnlocked(std::string accountId, std::string actorId, std::string characterId,
                                            std::string replayKey, SimIntentPtr intent, Checkpoint checkpoint,
                                            std::string token);
  engine::Future<SimEvents> _durableReplaySnapshot(std::string accountId, std::string actorId,
                                                   std::string characterId, std::string requestId,
                                                   std::string token);

  HeadlessDungeonState& _world;
  MarketplaceStore& _market;
  CharacterSheetStore& _sheets;
  AccountStashStore& _stashes;
  AccountPurchaseChain _chain;
};

}  // namespace vorthune
