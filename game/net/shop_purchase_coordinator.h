#pragma once
// Personal-shop carts on a server shard, paid in the account's Vyre coins.
// The coins live in the account stash store, so a purchase is: price the
// cart against the stored balance, commit the coin change and the new bag in
// one versioned transaction (a stash changed meanwhile is tried once more),
// and only then change the live world.
//
// The commit waits on the store, and the world goes on meanwhile: a loot
// pick-up or a sale may change the bag. So the bought lines are priced once
// more against the live bag right after the commit, with no wait between,
// and added to it; a cart that no longer fits (or costs something else)
// gives the coins back in a second commit and answers the refusal. Nothing
// bought or sold in between is lost or copied.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "net/account_purchase_chain.h"
#include "platform/runtime/future.h"
#include "sim/protocol/event.h"
#include "sim/protocol/intent_shop.h"

namespace vorthune {

class AccountStashStore;
class CharacterSheetStore;
class HeadlessDungeonState;
struct AccountStashSnapshot;
struct StashCommitResult;
struct VyreCoinCommitMetadata;
struct HeadlessInventoryEntry;

namespace coin_purchase {
// The character-sheet rows of a bag, as the store keeps them.
std::vector<boost::json::object> sheetRows(const std::vector<HeadlessInventoryEntry>& bag);
// A stash commit whose bag `rows` and `gold` (when given) also go into the
// character's stored sheet in the same commit, when `sheets` holds one
// (AccountStashStore::commitWithSheet): a host that stops after the commit
// keeps what it paid and what it got together. Fails with
// StashStoreException (a stale or unreadable sheet too: 409, else 500).
engine::Future<StashCommitResult> commitWithStoredSheet(AccountStashStore& store, CharacterSheetStore* sheets,
                                                        std::string accountId, std::string characterId,
                                                        int64_t version, std::vector<boost::json::object> rows,
                                                        std::string requestId, AccountStashSnapshot next,
                                                        std::optional<VyreCoinCommitMetadata> coins,
                                                        std::optional<int64_t> gold);
}  // namespace coin_purchase

class ShopPurchaseCoordinator {
 public:
  using SimEvents = std::vector<SimEventPtr>;
  // `sheets`: the characters' stored sheets, written with each commit.
  ShopPurchaseCoordinator(ActorLockTable& locks, HeadlessDungeonState& world, AccountStashStore& store,
                          std::function<int64_t()> nowMs = {}, CharacterSheetStore* sheets = nullptr);

  // Exactly one event: the purchase or its refusal.
  engine::Future<SimEvents> handle(const std::string& accountId, const std::string& actorId,
                                   const std::string& characterId, const ShopBuyCartIntent& intent);

 private:
  engine::Future<SimEvents> _handleUnlocked(std::string accountId, std::string actorId, std::string characterId,
                                            std::string key, ShopBuyCartIntent intent, bool retryOnConflict);
  engine::Future<SimEvents> _refund(std::string accountId, std::string characterId, ShopBuyCartIntent intent,
                                    int64_t coins, std::string reason);

  HeadlessDungeonState& _world;
  AccountStashStore& _store;
  CharacterSheetStore* _sheets;
  AccountPurchaseChain _chain;
};

}  // namespace vorthune
