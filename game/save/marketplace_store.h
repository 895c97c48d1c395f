#pragma once
// The auction house of a server process or co-op world: one market shared by
// every shard, and the keys of the requests committed to it. A request works
// on a copy (`load`) and hands back only its changes (`commit`); the store
// checks them against what it holds now, and applies them together with the
// account's new coin balance (stash store) and the character's new gold and
// bag (sheet store), or nothing.
//
// Every test comes before the first write: the offers' expected quantities,
// the parcels' owners, the stash version and the sheet revision. Commits of
// one store run one at a time. `MemoryMarketplaceStore` keeps the market in
// memory; `SqliteMarketplaceStore` (sqlite_marketplace_store.h) on disk.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/json/object.hpp>

#include "platform/runtime/future.h"
#include "save/character_sheet_store.h"
#include "save/coded_store_error.h"
#include "sim/protocol/marketplace_records.h"
#include "sim/shops/marketplace_authority.h"  // MarketplaceOffers

namespace vorthune {

class AccountStashStore;
class CharacterSheetStore;

class MarketplaceStoreException : public CodedStoreError {
 public:
  MarketplaceStoreException(std::string message, std::optional<int> code = std::nullopt)
      : CodedStoreError("MarketplaceStoreException", std::move(message), code) {}
  static MarketplaceStoreException conflict() { return MarketplaceStoreException("revision conflict", 409); }
};

struct MarketplaceOfferMutation {
  MarketplaceOffer offer;
  std::optional<int64_t> expectedRemainingQuantity;  // none: an offer the request created
};

struct MarketplaceCommitRequest {
  std::string accountId, characterId, requestId;
  std::optional<int64_t> expectedSheetRevision;
  std::optional<int64_t> expectedStashVersion;
  std::optional<std::vector<boost::json::object>> inventory;  // sheet rows
  std::optional<int64_t> gold;
  std::optional<int64_t> vyreCoins;
  std::vector<MarketplaceOfferMutation> offerMutations;
  std::vector<MarketplaceInboxEntry> inboxUpserts;
  std::vector<std::string> removedInboxIds;
  int64_t goldBurnedDelta = 0;
};

struct MarketplaceCommitResult {
  bool replayed = false;
};

// What one request may change besides the character's own offers and
// parcels: the offer it names and the offers due to expire by `now`.
struct MarketplaceLoadScope {
  std::string offerId;
  codec::WireTime now;
};

// The market part of a commit, decided over a stored state: `check` throws
// MarketplaceStoreException and changes nothing; `apply` then cannot fail.
struct MarketplaceCommitRule {
  static std::string requestKey(const std::string& accountId, const std::string& requestId) {
    return accountId + ":" + requestId;
  }
  static void checkMalformed(const MarketplaceCommitRequest& r);
  static void check(const MarketplaceState& stored, const MarketplaceCommitRequest& r);
  static void apply(MarketplaceState& stored, const MarketplaceCommitRequest& r);
  // The state a request of a character works on, out of the active offers
  // (`listed`) and the stored parcels: the character's own active offers and
  // parcels, and the offers of the scope. The rules read the other active
  // offers from `listed` (see MarketplaceAuthority).
  static MarketplaceState loadFor(const MarketplaceOffers& listed, const MarketplaceState& stored,
                                  const std::string& characterId, const MarketplaceLoadScope& scope);
};

class MarketplaceStore {
 public:
  virtual ~MarketplaceStore() = default;
  virtual engine::Future<MarketplaceState> load(const std::string& characterId, const MarketplaceLoadScope& scope) = 0;
  // Every active offer, in listing order; changed only by commits.
  virtual const MarketplaceOffers& listed() const = 0;
  virtual engine::Future<bool> isRequestCommitted(const std::string& accountId, const std::string& requestId) = 0;
  virtual engine::Future<MarketplaceCommitResult> commit(MarketplaceCommitRequest request) = 0;
};

// The commit flow both stores share; a store keeps its market in `_state`
// and makes a commit durable in `persist`, which may throw (then the stash
// and the sheet are put back and the state stays as it was).
class MarketplaceStoreBase : public MarketplaceStore {
 public:
  MarketplaceStoreBase(CharacterSheetStore& sheets, AccountStashStore& stashes);
  engine::Future<MarketplaceState> load(const std::string& characterId, const MarketplaceLoadScope& scope) override;
  const MarketplaceOffers& listed() const override { return _listed; }
  engine::Future<bool> isRequestCommitted(const std::string& accountId, const std::string& requestId) override;
  engine::Future<MarketplaceCommitResult> commit(MarketplaceCommitRequest request) override;

  const MarketplaceState& stored() const { return _state; }

 protected:
  virtual void persist(const MarketplaceCommitRequest& request, const std::string& key) = 0;
  // A store kept beside the sheets and the stashes writes a commit's coins,
  // its sheet (`sheet`, when it changes one) and its market rows in one
  // transaction here, nothing when it fails; the others write them one by
  // one (stash, sheet, `persist`), putting back what a later failure undid.
  virtual bool joined() const { return false; }
  virtual engine::Future<void> persistJoined(const MarketplaceCommitRequest&, const std::string&,
                                             std::optional<CharacterSheetStore::Write>) {
    return engine::Future<void>::value();
  }
  // Builds the active offers' index after `_state` was read whole.
  void reindexListed();
  MarketplaceState _state;
  // The active offers of `_state`, kept beside it so that a request reads
  // them without a scan of every finished offer.
  MarketplaceOffers _listed;
  std::set<std::string> _committed;

 private:
  engine::Future<MarketplaceCommitResult> _commitInLine(MarketplaceCommitRequest request,
                                                        engine::Future<void> previous,
                                                        std::shared_ptr<engine::Completer<void>> gate);
  engine::Future<MarketplaceCommitResult> _commitNow(MarketplaceCommitRequest request);
  // The committed request in memory, once it is durable.
  void _applyCommitted(const MarketplaceCommitRequest& request, const std::string& key);
  CharacterSheetStore& _sheets;
  AccountStashStore& _stashes;
  engine::Future<void> _tail;
};

class MemoryMarketplaceStore final : public MarketplaceStoreBase {
 public:
  using MarketplaceStoreBase::MarketplaceStoreBase;

 protected:
  void persist(const MarketplaceCommitRequest&, const std::string&) override {}
};

}  // namespace vorthune
