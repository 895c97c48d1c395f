#pragma once
// Stash requests of the characters on a server or co-op shard. Each request
// is checked, put in line behind the account's earlier stash requests and
// under the character's actor lock (so trades, shop carts and market orders
// on the same character wait), decided by the stash rules on copies,
// committed to the account stash store, and only then installed in the live
// world.
//
// The commit waits on the store while the world goes on, so the character's
// bag or gold may change in between (a loot pick-up, a potion drunk). The
// proposal is therefore decided once more over the live character: when it
// still puts the stash where the commit did, its bag and gold are installed;
// when it does not, the commit is undone in a second commit and the request
// answers `mergeFailed`. No item or coin is copied or lost either way.
//
// Answers of successful requests are remembered for 600 s per account,
// character and request id, so another character of the account that sends
// the same id gets its own answer, never the first one's.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "net/account_purchase_chain.h"
#include "platform/runtime/future.h"
#include "sim/protocol/event.h"
#include "sim/protocol/intent.h"
#include "sim/shops/stash_authority.h"

namespace vorthune {

class AccountStashStore;
class CharacterSheetStore;
class HeadlessDungeonState;

class StashCoordinator {
 public:
  using SimEvents = std::vector<SimEventPtr>;
  // The request id of the commit that undoes a request's own commit; client
  // ids of that form are refused, so none can stand in for an undo.
  static constexpr std::string_view kUndoPrefix = "#undo#";

  // `gidAt` none: the world's stash tiles. `nowMs` none: the UTC wall clock.
  // `sheets`, when given, holds the characters' stored sheets: each commit
  // writes the bag and gold it leaves into the sheet with the stash (in one
  // transaction where the store keeps its stashes beside the sheets), so a
  // host that stops between the two neither copies nor loses an item.
  StashCoordinator(ActorLockTable& locks, HeadlessDungeonState& world, AccountStashStore& store,
                   StashAuthority::TileGid gidAt = {}, std::function<int64_t()> nowMs = {},
                   CharacterSheetStore* sheets = nullptr);

  // A "stash_updated" first (with "equipment_changed" after an item move),
  // or one "stash_error".
  engine::Future<SimEvents> handle(const std::string& accountId, const std::string& actorId,
                                   const std::string& characterId, const SimIntentPtr& intent);

 private:
  engine::Future<SimEvents> _handleUnlocked(std::string accountId, std::string actorId, std::string characterId,
                                            std::string key, SimIntentPtr intent);
  engine::Future<bool> _undo(std::string accountId, std::string characterId, std::string requestId,
                             std::vector<boost::json::object> rows, std::optional<int64_t> gold,
                             AccountStashSnapshot loaded, AccountStashSnapshot committed);
  SimEvents _updated(const std::string& actorId, const AccountStashSnapshot& stash, bool withGold,
                     bool itemsMoved) const;

  HeadlessDungeonState& _world;
  AccountStashStore& _store;
  CharacterSheetStore* _sheets;
  StashAuthority::TileGid _gidAt;
  AccountPurchaseChain _chain;
};

}  // namespace vorthune
