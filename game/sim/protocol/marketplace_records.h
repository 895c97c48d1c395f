#pragma once
// The values of the auction house: what an offer trades (its key), the offers
// themselves, the parcels of a player's market inbox, one key's order book and
// the whole market. Rows held in escrow or in parcels keep every field of the
// bag row they came from in memory and in the stores; only the client's wire
// form carries fewer.
#include <boost/json/fwd.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/codec/wire_time.h"
#include "core/ordered_map.h"
#include "sim/protocol/intent_records.h"  // MarketplaceCommodityKind
#include "sim/protocol/inventory_entry.h"

namespace vorthune {

enum class MarketplaceSide : uint8_t { buy, sell };
enum class MarketplaceOfferStatus : uint8_t { active, filled, cancelled, expired };
std::string_view marketplaceSideName(MarketplaceSide s);
std::string_view marketplaceOfferStatusName(MarketplaceOfferStatus s);

inline constexpr int64_t kMarketplaceOfferLifetimeMicros = int64_t(604800) * 1000000;

struct MarketplaceItemKey {
  MarketplaceCommodityKind kind = MarketplaceCommodityKind::item;
  int64_t itemClassId = 0;
  int64_t enhanceLevel = 0;
  int64_t materialTier = 0;
  std::optional<std::string> attackElement;

  static MarketplaceItemKey item(int64_t classId, std::optional<std::string> element = std::nullopt,
                                 int64_t enhanceLevel = 0, int64_t materialTier = 0);
  static const MarketplaceItemKey& vyreCoins();
  // Goods of this key: the class, enhance level, tier and element (absent as
  // ""), nothing else of the row. The coin key matches no row.
  bool matchesEntry(const HeadlessInventoryEntry& row) const;
  std::string_view element() const { return attackElement ? std::string_view(*attackElement) : std::string_view(); }
  friend bool operator==(const MarketplaceItemKey& a, const MarketplaceItemKey& b) {
    return a.kind == b.kind && a.itemClassId == b.itemClassId && a.enhanceLevel == b.enhanceLevel &&
           a.materialTier == b.materialTier && a.element() == b.element();
  }

  boost::json::object toJson() const;
  // Throws codec::WireError for a present value of the wrong JSON type.
  static MarketplaceItemKey fromJson(const boost::json::object& o);
};
struct MarketplaceItemKeyHash {
  size_t operator()(const MarketplaceItemKey& k) const;
};

// Escrow and parcel rows on the client's wire: instance id, class, count,
// enhance level, tier, element and shards; no wear, binding or craft.
boost::json::object marketplaceEscrowRowToJson(const HeadlessInventoryEntry& row);
// Rows below class 1 or count 1 and non-objects are dropped; a non-list is empty.
std::vector<HeadlessInventoryEntry> marketplaceEscrowRowsFromJson(const boost::json::value* v);

struct MarketplaceOffer {
  std::string id;
  std::string ownerId;
  std::string ownerAccountId;
  MarketplaceSide side = MarketplaceSide::sell;
  MarketplaceItemKey key;
  int64_t unitPriceGold = 0;
  int64_t remainingQuantity = 0;
  int64_t originalQuantity = 0;
  MarketplaceOfferStatus status = MarketplaceOfferStatus::active;
  std::vector<HeadlessInventoryEntry> escrowItems;
  int64_t escrowGold = 0;
  int64_t escrowVyreCoins = 0;
  codec::WireTime createdAt;
  codec::WireTime expiresAt;

  friend bool operator==(const MarketplaceOffer&, const MarketplaceOffer&) = default;
  MarketplaceOffer copy() const { return *this; }
  MarketplaceOffer clientOwnerCopy() const;
  MarketplaceOffer publicCopy() const;
  bool holdsEscrow() const { return escrowGold != 0 || escrowVyreCoins != 0 || !escrowItems.empty(); }

  boost::json::object toJson() const;         // the full form
  boost::json::object toCatalogJson() const;  // the public view: no owner, no escrow
  static MarketplaceOffer fromJson(const boost::json::object& o);
  // The event codec's hooks: own offers travel without "ownerAccountId".
  boost::json::value toWire() const;
  static std::optional<MarketplaceOffer> fromWire(const boost::json::value* v);
};

struct MarketplaceInboxEntry {
  std::string id;
  std::string ownerId;
  std::string ownerAccountId;
  int64_t gold = 0;
  int64_t vyreCoins = 0;
  std::vector<HeadlessInventoryEntry> items;
  codec::WireTime createdAt;
  std::string reason;

  friend bool operator==(const MarketplaceInboxEntry&, const MarketplaceInboxEntry&) = default;
  bool isEmpty() const { return gold <= 0 && vyreCoins <= 0 && items.empty(); }
  MarketplaceInboxEntry copy() const { return *this; }
  MarketplaceInboxEntry clientCopy() const;

  boost::json::object toJson() const;
  static MarketplaceInboxEntry fromJson(const boost::json::object& o);
  boost::json::value toWire() const;  // without "ownerAccountId"
  static std::optional<MarketplaceInboxEntry> fromWire(const boost::json::value* v);
};

struct MarketplaceCatalogSummary {
  MarketplaceItemKey key;
  std::optional<int64_t> lowestSellPrice;
  std::optional<int64_t> highestBuyPrice;
  int64_t sellQuantity = 0;
  int64_t buyQuantity = 0;

  friend bool operator==(const MarketplaceCatalogSummary&, const MarketplaceCatalogSummary&) = default;
  boost::json::object toJson() const;
  static MarketplaceCatalogSummary fromJson(const boost::json::object& o);
  boost::json::value toWire() const;
  static std::optional<MarketplaceCatalogSummary> fromWire(const boost::json::value* v);
};

struct MarketplaceState {
  InsertionOrderedMap<std::string, MarketplaceOffer> offers;  // never shrinks: finished offers stay
  InsertionOrderedMap<std::string, MarketplaceInboxEntry> inbox;
  int64_t goldBurned = 0;
  MarketplaceState copy() const { return *this; }
};

}  // namespace vorthune
