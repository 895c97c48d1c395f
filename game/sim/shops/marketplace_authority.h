#pragma once
// The rules of the auction house: listing goods and gold in escrow, filling,
// cancelling and expiring offers, parcels and their collection, and the
// snapshot every accepted request answers with. The authority changes its
// market state and the acting player's record in place; a refusal changes
// neither (what the request's expiry pass did stays). Solo play keeps one
// authority for the life of the world; a shard builds one per request over
// the part of the stored market the request may change, and reads the other
// active offers, for the snapshot only, from the store's listing.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/codec/wire_time.h"
#include "core/ordered_map.h"
#include "sim/protocol/event.h"
#include "sim/protocol/intent.h"
#include "sim/protocol/intent_trade.h"
#include "sim/protocol/marketplace_records.h"

namespace vorthune {

class HeadlessActor;
class HeadlessDungeonState;

// Offers by id, in listing order.
using MarketplaceOffers = InsertionOrderedMap<std::string, MarketplaceOffer>;

struct MarketplaceIds {
  static std::string offer();  // "mkt_" and 32 hex digits, from the secure source
  static std::string inbox();  // "ibx_" and 32 hex digits
};

struct MarketplaceLimits {
  static constexpr int64_t kMaxQuantity = 10000;
  static constexpr int64_t kMaxUnitPrice = 100000000000;
  static constexpr int64_t kMaxActivePerSide = 20;
  static constexpr int64_t kFeePercent = 3;
  static constexpr int64_t kMaxGold = 9007199254740991;  // 2^53 - 1
  static constexpr int64_t kMaxVyreCoins = 2147483647;   // 2^31 - 1
  // Replies of accepted requests are kept this long, then a resent id is new.
  static constexpr int64_t kReplyMemoryMicros = int64_t(600) * 1000000;
  // A fee of 3 % of the total, toward zero; nothing on a total of 0 or less.
  static int64_t feeFor(int64_t total) { return total <= 0 ? 0 : total * kFeePercent / 100; }
};

// Goods that may be offered: a known class that is no gold, coin or unique
// class, at a level and tier of 0 or more.
bool isMarketableItem(int64_t enhanceLevel, int64_t itemClassId, int64_t materialTier);

inline bool isMarketplaceIntentKind(SimIntentKind k) {
  switch (k) {
    case SimIntentKind::browseMarketplace:
    case SimIntentKind::createMarketplaceSellOffer:
    case SimIntentKind::createMarketplaceBuyOffer:
    case SimIntentKind::fillMarketplaceOffer:
    case SimIntentKind::cancelMarketplaceOffer:
    case SimIntentKind::collectMarketplaceInbox:
      return true;
    default:
      return false;
  }
}

class MarketplaceAuthority {
 public:
  using SimEvents = std::vector<SimEventPtr>;
  using Clock = std::function<codec::WireTime()>;

  // `now` defaults to the system clock. `listed` none: `state` holds every
  // offer. Else `state` holds the offers the request may change, and the
  // snapshot shows those over the listed ones; a listed offer whose time is
  // up is not shown (the request that holds it expires it).
  explicit MarketplaceAuthority(MarketplaceState& state, Clock now = {}, const MarketplaceOffers* listed = nullptr);

  // `ownerId` empty: the intent's actor owns what the request makes.
  SimEvents apply(const MarketplaceIntent& intent, HeadlessDungeonState& world, const std::string& accountId = {},
                  const std::string& ownerId = {});
  void expireDueOffers(codec::WireTime now);
  // Drops offers that finished more than a lifetime ago (solo worlds, which
  // otherwise keep every offer they ever saw).
  void pruneFinishedOffers(codec::WireTime now);

  MarketplaceState& state() { return _state; }

 private:
  using Bag = std::vector<HeadlessInventoryEntry>;
  SimEvents _createSell(const CreateMarketplaceSellOfferIntent& intent, HeadlessActor& actor, const std::string& owner,
                        const std::string& accountId);
  SimEvents _createBuy(const CreateMarketplaceBuyOfferIntent& intent, HeadlessActor& actor, const std::string& owner,
                       const std::string& accountId);
  SimEvents _fill(const FillMarketplaceOfferIntent& intent, HeadlessActor& actor, const std::string& owner,
                  const std::string& accountId);
  SimEvents _cancel(const CancelMarketplaceOfferIntent& intent, HeadlessActor& actor, const std::string& owner);
  SimEvents _collect(const CollectMarketplaceInboxIntent& intent, HeadlessActor& actor, const std::string& owner);
  void _returnEscrowToInbox(MarketplaceOffer& offer, codec::WireTime at, const std::string& reason);
  void _addInbox(int64_t vyreCoins, int64_t gold, const Bag& rows, codec::WireTime at, const std::string& accountId,
                 const std::string& ownerId, const std::string& reason);
  int64_t _activeCount(const std::string& owner, MarketplaceSide side) const;
  bool _canFitEntries(const HeadlessActor& actor, const Bag& rows) const;

  SimEvents _reject(const MarketplaceIntent& intent, const std::string& code) const;
  SimEvents _success(const MarketplaceIntent& intent, HeadlessActor& actor, const std::string& owner,
                     bool bagChanged) const;
  std::shared_ptr<const SimEvent> _snapshot(const std::string& actorId, const HeadlessActor& actor,
                                            const std::string& owner) const;
  codec::WireTime _now() const;
  void _forgetOldReplies(codec::WireTime now);
  template <class Visit>
  void _forEachActive(const Visit& visit) const;

  MarketplaceState& _state;
  Clock _clock;
  const MarketplaceOffers* _listed;
  codec::WireTime _requestAt;  // the time of the request being answered
  struct Reply {
    codec::WireTime at;
    SimEvents events;
  };
  InsertionOrderedMap<std::string, Reply> _replies;
};

// Bag rows of the market's rules, shared with the coordinators' checks.
namespace marketplace_rows {
using Bag = std::vector<HeadlessInventoryEntry>;
// A class stacks in a bag when it is no unique and the shop rule stacks it.
bool stacks(int64_t classId);
// Takes `quantity` units of `key` from the bag's end, listable rows first;
// none (bag untouched) when the matching rows hold too few. `unlistable`
// is set when the units could only be made up with rows the market refuses.
std::optional<Bag> takeMatching(Bag& bag, const MarketplaceItemKey& key, int64_t quantity, bool& unlistable);
// Takes units from the last rows first; a part split off gets a new id.
std::optional<Bag> takeQuantity(Bag& rows, int64_t quantity);
}  // namespace marketplace_rows

}  // namespace vorthune
