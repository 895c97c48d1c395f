#pragma once
// The auction house panel's pure model: categories, the catalogue of goods,
// the ledger rows with their filter and order, one key's order book, the
// quote with its fee, the checks that explain a refusal before it is sent,
// time-left labels and the bridge from bag items to market keys. Nothing
// here holds state; the marketplace authority decides every request again.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "imports/item_services.h"
#include "sim/protocol/marketplace_records.h"

namespace vorthune {

class Item;
class Inventory;

enum class MarketCategory { all, vyreCoins, weapons, ammunition, armor, jewelry, potions, runes, gems, materials };
inline constexpr int kMarketCategoryCount = 10;
const char* marketCategoryLabel(MarketCategory c);

enum class MarketSort { alphabetical, bestSell, bestBuy, volume };
const char* marketSortLabel(MarketSort s);

struct MarketCatalogEntry {
  int64_t itemClassId = 0;
};

struct MarketBrowseRow {
  MarketplaceItemKey key;
  std::string name;
  MarketCategory category = MarketCategory::materials;
  std::optional<int64_t> highestBid, lowestAsk;
  int64_t supply = 0, demand = 0;
  bool hasOffers() const { return supply + demand >= 1; }
};

struct MarketOrderBook {
  std::vector<MarketplaceOffer> asks, bids;
  static MarketOrderBook forKey(const std::vector<MarketplaceOffer>& offers, const MarketplaceItemKey& key);
  std::optional<int64_t> lowestAsk() const;
  std::optional<int64_t> highestBid() const;
  int64_t supply() const;
  int64_t demand() const;
};

struct MarketTradeQuote {
  std::optional<int64_t> total;
  // None outside 1..10,000 units or 1..100,000,000,000 gold a unit.
  static MarketTradeQuote of(int64_t quantity, int64_t unitPrice);
  int64_t fee() const;
  int64_t sellerProceeds() const;
};

struct MarketplaceRules {
  static int64_t sellerProceeds(int64_t total);
};

MarketCategory marketCategoryForItem(std::optional<ItemKind> kind);
MarketCategory marketCategoryForKey(const MarketplaceItemKey& key);

std::vector<MarketBrowseRow> buildMarketBrowseRows(const std::vector<MarketCatalogEntry>& catalogue,
                                                   MarketCategory category, bool activeOnly,
                                                   const std::string& search, MarketSort sort,
                                                   const std::vector<MarketplaceCatalogSummary>& summaries);
std::map<MarketCategory, int64_t> marketCategoryOfferCounts(const std::vector<MarketplaceCatalogSummary>& summaries);

std::optional<std::string> validateMarketOffer(MarketplaceSide side, const MarketplaceItemKey& key, int64_t quantity,
                                               int64_t unitPrice, int64_t owned, int64_t gold, int64_t usedSlots);
std::optional<std::string> validateMarketFill(int64_t gold, const MarketplaceOffer& offer, int64_t owned,
                                              int64_t quantity);

// Both in microseconds since the epoch.
std::string marketTimeLeftLabel(int64_t expiresAtMicros, int64_t nowMicros);
double marketLifetimeFraction(int64_t expiresAtMicros, int64_t nowMicros);
// "5 Mar 09:07" in the device's local time.
std::string marketParcelDateLabel(int64_t micros);

MarketplaceItemKey marketplaceKeyForBagItem(const Item& item);
bool marketplaceCanListBagItem(const Item& item);
// A bag row's goods (a parcel's row).
MarketplaceItemKey marketplaceKeyForRow(const HeadlessInventoryEntry& row);

// The visual identity of goods; the bag and coin reads take the local
// character's bag and balance as given.
struct MarketItemVisuals {
  static MarketCategory categoryFor(int64_t itemClassId);
  static std::vector<MarketCatalogEntry> catalog();
  static int64_t firstBagIndex(const MarketplaceItemKey& key, const Inventory* bag);
  static int64_t ownedCount(const MarketplaceItemKey& key, const Inventory* bag, int64_t vyreCoins);
  static std::string name(const MarketplaceItemKey& key);
  static std::optional<uint32_t> glow(const MarketplaceItemKey& key);
  struct Tag {
    uint32_t colour = 0;
    std::string label;
    bool operator==(const Tag&) const = default;
  };
  static std::vector<Tag> tags(const MarketplaceItemKey& key);
};

// Colours shared by the panel's parts.
namespace market_colours {
inline constexpr uint32_t kGold = 0xFFD4A84B;
inline constexpr uint32_t kSell = 0xFFF08A4B;
inline constexpr uint32_t kBuy = 0xFF6FBF73;
inline constexpr uint32_t kRed = 0xFFE05A4F;
inline constexpr uint32_t kMuted = 0xFF8A7A66;
inline constexpr uint32_t kInk = 0xFFEDE3D0;
inline constexpr uint32_t kVyre = 0xFFF08A4B;
}  // namespace market_colours

}  // namespace vorthune
