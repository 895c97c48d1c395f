/*
 * Supplies the market screens with plain data: categories and labels, filtered and sorted browse
 * rows, an order book per item, price quotes, input checks, time labels and links to the player's
 * bag. A MarketplaceItemKey ties these together, as summaries, offers and bag items are all
 * matched through it. The item catalogue and the summaries feed the browse rows, while single
 * offers feed the order book and the fill check. The functions keep no state between calls, so a
 * caller passes in fresh offers, gold and time on each call. A check answers with a message for
 * the player, or with nothing when the input passes.
 */
#include "components/ui/marketplace/market_model.h"

#include "components/ui/inventory/item_cells.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "components/catalogs/item_import.h"
#include "components/game/items/client_bag.h"
#include "components/game/items/weapon.h"
#include "sim/shops/marketplace_authority.h"
#include "utils/currency_format.h"

namespace vorthune {

const char* marketCategoryLabel(MarketCategory c) {
  switch (c) {
    case MarketCategory::all: return "All Goods";
    case MarketCategory::vyreCoins: return "Vyre Coins";
    case MarketCategory::weapons: return "Weapons";
    case MarketCategory::ammunition: return "Ammunition";
    case MarketCategory::armor: return "Armor";
    case MarketCategory::jewelry: return "Jewelry";
    case MarketCategory::potions: return "Potions";
    case MarketCategory::runes: return "Runes";
    case MarketCategory::gems: return "Gems & Jewels";
    case MarketCategory::materials: return "Materials";
  }
  // Reached only for a value outside the enum. With no default in the switch, a compiler that
  // warns about unhandled enum values can point out a new category that lacks a label.
  return "";
}

const char* marketSortLabel(MarketSort s) {
  switch (s) {
    case MarketSort::alphabetical: return "Name";
    case MarketSort::bestSell: return "Lowest price";
    case MarketSort::bestBuy: return "Highest bid";
    case MarketSort::volume: return "Most traded";
  }
  return "";
}

// Several kinds share one category: helmets, trousers and boots count as armor, necklaces and
// rings as jewelry. A missing kind, and a kind without a case of its own, ends up in materials, so
// an item always has some category to be found under.
MarketCategory marketCategoryForItem(std::optional<ItemKind> kind) {
  if (!kind) return MarketCategory::materials;
  switch (*kind) {
    case ItemKind::weapon: return MarketCategory::weapons;
    case ItemKind::ammo: return MarketCategory::ammunition;
    case ItemKind::armor:
    case ItemKind::helmet:
    case ItemKind::trousers:
    case ItemKind::boots: return MarketCategory::armor;
    case ItemKind::necklace:
    case ItemKind::ring: return MarketCategory::jewelry;
    case ItemKind::healing: return MarketCategory::potions;
    case ItemKind::rune: return MarketCategory::runes;
    // Scrolls are filed under gems, whose label reads "Gems & Jewels".
    case ItemKind::scroll: return MarketCategory::gems;
    default: return MarketCategory::materials;
  }
}

// An id the catalogue does not know gives a null pointer, which is passed on as a missing kind and
// so becomes materials.
MarketCategory MarketItemVisuals::categoryFor(int64_t itemClassId) {
  const ItemData* d = ItemImport::byId(itemClassId);
  return marketCategoryForItem(d ? std::optional<ItemKind>(d->row.kind) : std::nullopt);
}

// Coins must be caught before the lookup, because they are a commodity of their own and not found
// by item class.
MarketCategory marketCategoryForKey(const MarketplaceItemKey& key) {
  if (key.kind == MarketplaceCommodityKind::vyreCoins) return MarketCategory::vyreCoins;
  return MarketItemVisuals::categoryFor(key.itemClassId);
}

// Lists the item classes the browse tab can offer in their plain form. Gold, chests, unique items
// and those with a sprite under "world/" are left out first, and isMarketableItem has the last
// word. The coin is not in this list; buildMarketBrowseRows adds it.
std::vector<MarketCatalogEntry> MarketItemVisuals::catalog() {
  std::vector<MarketCatalogEntry> out;
  for (const auto& [id, d] : ItemImport::importedItems()) {
    if (d.row.kind == ItemKind::gold || d.row.kind == ItemKind::chest || d.row.unique) continue;
    if (d.row.spriteAsset && d.row.spriteAsset->starts_with("world/")) continue;
    // The arguments are enhance level, class id, material tier, an order that differs from
    // MarketplaceItemKey::item. The zeros ask about the item without enhancement or material.
    if (!isMarketableItem(0, id, 0)) continue;
    out.push_back({id});
  }
  return out;
}

// ---------------------------------------------------------------- rows

namespace {

// Works byte by byte. The cast matters because tolower is undefined for a negative value, which a
// plain char can hold for bytes above 127.
std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// Text made only of blanks becomes empty, so a search box holding just spaces counts as no search.
std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// A single non-default property is enough: an item at enhance level 0 and tier 0 with an element
// is already a variant. Coins never are.
bool isVariant(const MarketplaceItemKey& k) {
  return k.kind == MarketplaceCommodityKind::item && (k.enhanceLevel != 0 || k.materialTier != 0 || !k.element().empty());
}

}  // namespace

// Works in three steps: index the summaries by key, build one row per coin, catalogue item and
// variant that passes the filters, then sort. Plain summaries are reached only through the
// catalogue, so one whose class id is not listed there yields no row, whereas a variant brings its
// own. The pointers used inside refer to the caller's summaries and do not outlive the call.
std::vector<MarketBrowseRow> buildMarketBrowseRows(const std::vector<MarketCatalogEntry>& catalogue,
                                                   MarketCategory category, bool activeOnly,
                                                   const std::string& search, MarketSort sort,
                                                   const std::vector<MarketplaceCatalogSummary>& summaries) {
  // Every keystroke runs this over the whole catalogue and every summary, so
  // it keeps to flat arrays: no map node per summary, and the order is found
  // over indices rather than by moving rows.
  const std::string query = lowered(trimmed(search));

  // The first summary of a key speaks for it. Plain keys are found by class
  // id, the coin apart; a variant is a row of its own, once.
  const MarketplaceCatalogSummary* coinSummary = nullptr;
  std::vector<std::pair<int64_t, const MarketplaceCatalogSummary*>> plain;
  std::vector<const MarketplaceCatalogSummary*> variants;
  variants.reserve(summaries.size());
  for (const auto& s : summaries) {
    if (s.key.kind == MarketplaceCommodityKind::vyreCoins) {
      if (!coinSummary && s.key == MarketplaceItemKey::vyreCoins()) coinSummary = &s;
    } else if (isVariant(s.key)) {
      variants.push_back(&s);
    } else {
      plain.emplace_back(s.key.itemClassId, &s);
    }
  }
  // Stable, so the first of equal class ids stays first.
  std::stable_sort(plain.begin(), plain.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // lower_bound lands on the first entry with the class id, which the stable sort made the
  // earliest summary. Asked for an id between two entries it lands on the next larger one, hence
  // the equality check.
  const auto plainSummary = [&plain](int64_t classId) -> const MarketplaceCatalogSummary* {
    auto it = std::lower_bound(plain.begin(), plain.end(), classId,
                               [](const auto& e, int64_t id) { return e.first < id; });
    return it != plain.end() && it->first == classId ? it->second : nullptr;
  };
  // Repeated variant keys: the later ones go (sorted apart, so the list
  // keeps the order the summaries came in).
  {
    // Kind is not compared because only item variants get here. Equal keys must end up side by
    // side, so a property added to the key has to be added here too, or the neighbour comparison
    // below can miss repeats.
    const auto keyLess = [](const MarketplaceCatalogSummary* a, const MarketplaceCatalogSummary* b) {
      const MarketplaceItemKey &x = a->key, &y = b->key;
      if (x.itemClassId != y.itemClassId) return x.itemClassId < y.itemClassId;
      if (x.enhanceLevel != y.enhanceLevel) return x.enhanceLevel < y.enhanceLevel;
      if (x.materialTier != y.materialTier) return x.materialTier < y.materialTier;
      if (x.element() != y.element()) return x.element() < y.element();
      // All pointers lead into the same vector, so the lower address is the earlier summary. This
      // puts the one to keep at the front of its group.
      return a < b;  // the summaries' own order
    };
    std::vector<const MarketplaceCatalogSummary*> byKey = variants;
    std::sort(byKey.begin(), byKey.end(), keyLess);
    // This first pass only looks, so the usual case without repeats skips the extra list and the
    // erase.
    bool repeats = false;
    for (size_t i = 1; i < byKey.size(); ++i)
      if (byKey[i]->key == byKey[i - 1]->key) {
        repeats = true;
        break;
      }
    if (repeats) {
      // Collects all but the first of each group. For summaries A, B, A the sorted list is A, A,
      // B; the second A goes into later, and variants is left as A, B.
      std::vector<const MarketplaceCatalogSummary*> later;
      for (size_t i = 1; i < byKey.size(); ++i)
        if (byKey[i]->key == byKey[i - 1]->key) later.push_back(byKey[i]);
      // The pointers were gathered in key order, but binary_search needs them in address order.
      std::sort(later.begin(), later.end());
      std::erase_if(variants, [&later](const MarketplaceCatalogSummary* s) {
        return std::binary_search(later.begin(), later.end(), s);
      });
    }
  }

  // The row with its lower-case name, kept for the order.
  struct Kept {
    MarketBrowseRow row;
    std::string lower;
    bool coin;
  };
  std::vector<Kept> kept;
  // An upper bound, since each call of consider adds one row at most.
  kept.reserve(1 + catalogue.size() + variants.size());
  // Filters from cheap to dear: category and activity are settled before the name is looked up and
  // lowered. A missing summary counts as zero supply and demand, and leaves the row's price fields
  // as they were constructed.
  const auto consider = [&](const MarketplaceItemKey& key, MarketCategory cat, const MarketplaceCatalogSummary* s) {
    if (category != MarketCategory::all && category != cat) return;
    const bool coin = key.kind == MarketplaceCommodityKind::vyreCoins;
    const int64_t supply = s ? s->sellQuantity : 0, demand = s ? s->buyQuantity : 0;
    // A search overrides activeOnly, so typing a name also finds goods nobody trades at the
    // moment. The coin stays visible without offers as well, provided the category lets it
    // through.
    if (query.empty() && activeOnly && !coin && supply + demand <= 0) return;
    std::string name = MarketItemVisuals::name(key);
    std::string lower = lowered(name);
    // A match anywhere in the name counts: "word" finds "Sword".
    if (!query.empty() && lower.find(query) == std::string::npos) return;
    MarketBrowseRow r;
    r.key = key;
    r.name = std::move(name);
    r.category = cat;
    if (s) {
      r.highestBid = s->highestBuyPrice;
      r.lowestAsk = s->lowestSellPrice;
      r.supply = supply;
      r.demand = demand;
    }
    kept.push_back({std::move(r), std::move(lower), coin});
  };
  consider(MarketplaceItemKey::vyreCoins(), MarketCategory::vyreCoins, coinSummary);
  for (const MarketCatalogEntry& e : catalogue)
    consider(MarketplaceItemKey::item(e.itemClassId), MarketItemVisuals::categoryFor(e.itemClassId),
             plainSummary(e.itemClassId));
  for (const MarketplaceCatalogSummary* s : variants) consider(s->key, marketCategoryForKey(s->key), s);

  // Also the tie-break for the other sort modes. The coin leads, then rows with offers, then the
  // lower-cased name; in the price and volume sorts the coin has no priority until the figures are
  // equal.
  const auto nameOrder = [](const Kept& a, const Kept& b) {
    if (a.coin != b.coin) return a.coin;
    if (a.row.hasOffers() != b.row.hasOffers()) return a.row.hasOffers();
    return a.lower < b.lower;
  };
  // Rows with no price go last in both price sorts, so an absent ask is not mistaken for a cheap
  // one. With asks of 12, none and 7 the order is 7, 12, none. Each comparison must treat both
  // arguments alike, as the sort requires a consistent strict order.
  const auto before = [&](const Kept& a, const Kept& b) {
    switch (sort) {
      case MarketSort::alphabetical: break;
      case MarketSort::bestSell:
        if (a.row.lowestAsk.has_value() != b.row.lowestAsk.has_value()) return a.row.lowestAsk.has_value();
        if (a.row.lowestAsk && *a.row.lowestAsk != *b.row.lowestAsk) return *a.row.lowestAsk < *b.row.lowestAsk;
        break;
      case MarketSort::bestBuy:
        if (a.row.highestBid.has_value() != b.row.highestBid.has_value()) return a.row.highestBid.has_value();
        if (a.row.highestBid && *a.row.highestBid != *b.row.highestBid) return *a.row.highestBid > *b.row.highestBid;
        break;
      case MarketSort::volume:
        if (a.row.supply + a.row.demand != b.row.supply + b.row.demand)
          return a.row.supply + a.row.demand > b.row.supply + b.row.demand;
        break;
    }
    return nameOrder(a, b);
  };
  std::vector<uint32_t> order(kept.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
  // Rows equal in all respects stay in the order they were considered: coin, catalogue, variants.
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return before(kept[a], kept[b]); });
  std::vector<MarketBrowseRow> out;
  out.reserve(kept.size());
  // Moving is possible only now, because the comparisons read the rows. Each index occurs once, so
  // no row is taken twice.
  for (uint32_t i : order) out.push_back(std::move(kept[i].row));
  return out;
}

// Counts summaries with something on offer, not single offers or units: a summary with 5 for sale
// and 3 wanted adds one to its category and one to the total. Categories with nothing on offer are
// absent from the map, so look them up with find or a default.
std::map<MarketCategory, int64_t> marketCategoryOfferCounts(const std::vector<MarketplaceCatalogSummary>& summaries) {
  std::map<MarketCategory, int64_t> counts;
  for (const auto& s : summaries) {
    if (s.sellQuantity + s.buyQuantity < 1) continue;
    ++counts[marketCategoryForKey(s.key)];
    ++counts[MarketCategory::all];
  }
  return counts;
}

// ---------------------------------------------------------------- book and quote

MarketOrderBook MarketOrderBook::forKey(const std::vector<MarketplaceOffer>& offers, const MarketplaceItemKey& key) {
  MarketOrderBook b;
  for (const MarketplaceOffer& o : offers) {
    if (o.status != MarketplaceOfferStatus::active || o.remainingQuantity <= 0 || !(o.key == key)) continue;
    (o.side == MarketplaceSide::sell ? b.asks : b.bids).push_back(o);
  }
  std::stable_sort(b.asks.begin(), b.asks.end(), [](const MarketplaceOffer& x, const MarketplaceOffer& y) {
    if (x.unitPriceGold != y.unitPriceGold) return x.unitPriceGold < y.unitPriceGold;
    return x.createdAt < y.createdAt;
  });
  std::stable_sort(b.bids.begin(), b.bids.end(), [](const MarketplaceOffer& x, const MarketplaceOffer& y) {
    if (x.unitPriceGold != y.unitPriceGold) return x.unitPriceGold > y.unitPriceGold;
    return x.createdAt < y.createdAt;
  });
  return b;
}

// Reads only the front element, so it depends on the order forKey established; highestBid does the
// same. An empty side gives no value, which keeps it apart from a price of zero.
std::optional<int64_t> MarketOrderBook::lowestAsk() const {
  return asks.empty() ? std::nullopt : std::optional<int64_t>(asks.front().unitPriceGold);
}
std::optional<int64_t> MarketOrderBook::highestBid() const {
  return bids.empty() ? std::nullopt : std::optional<int64_t>(bids.front().unitPriceGold);
}
// Sums what remains open, so the part of an offer already traded is not counted.
int64_t MarketOrderBook::supply() const {
  int64_t n = 0;
  for (const auto& o : asks) n += o.remainingQuantity;
  return n;
}
int64_t MarketOrderBook::demand() const {
  int64_t n = 0;
  for (const auto& o : bids) n += o.remainingQuantity;
  return n;
}

// The range checks come before the multiplication, which keeps the product within 64 bits.
// Anything out of range yields a quote with no total, and callers must test for that before
// reading it.
MarketTradeQuote MarketTradeQuote::of(int64_t quantity, int64_t unitPrice) {
  if (quantity < 1 || quantity > MarketplaceLimits::kMaxQuantity || unitPrice < 1 ||
      unitPrice > MarketplaceLimits::kMaxUnitPrice)
    return {};
  return {quantity * unitPrice};  // at most 10^15
}
// A quote without a total reports a fee of 0, so callers who need to tell an invalid quote from a
// free one must look at total.
int64_t MarketTradeQuote::fee() const { return total ? MarketplaceLimits::feeFor(*total) : 0; }
int64_t MarketTradeQuote::sellerProceeds() const { return MarketplaceRules::sellerProceeds(total.value_or(0)); }
int64_t MarketplaceRules::sellerProceeds(int64_t total) { return total - MarketplaceLimits::feeFor(total); }

// ---------------------------------------------------------------- checks

namespace {

// Words the shortage to suit the goods, as coins are not kept in the bag. Shared by both checks
// below.
std::string shortOf(const MarketplaceItemKey& key, int64_t owned) {
  if (key.kind == MarketplaceCommodityKind::vyreCoins) return "You only have " + formatExactCurrency(owned) + " Vyre Coins";
  return "You only have " + std::to_string(owned) + " in your bag";
}

}  // namespace

// Returns the first problem found, so the order decides what the player reads: full slots come
// before any complaint about the input. usedSlots is the count for the chosen side alone. owned
// matters only when selling and gold only when buying.
std::optional<std::string> validateMarketOffer(MarketplaceSide side, const MarketplaceItemKey& key, int64_t quantity,
                                               int64_t unitPrice, int64_t owned, int64_t gold, int64_t usedSlots) {
  const bool sell = side == MarketplaceSide::sell;
  if (usedSlots >= MarketplaceLimits::kMaxActivePerSide)
    return "All " + std::to_string(MarketplaceLimits::kMaxActivePerSide) + " " + (sell ? "sell" : "buy") +
           " offer slots are in use";
  if (quantity < 1) return "Enter an amount";
  if (quantity > MarketplaceLimits::kMaxQuantity)
    return "At most " + formatExactCurrency(MarketplaceLimits::kMaxQuantity) + " per offer";
  if (unitPrice < 1) return "Set a price per unit";
  if (unitPrice > MarketplaceLimits::kMaxUnitPrice) return "Price is too high";
  if (sell && owned < quantity) return shortOf(key, owned);
  // Both bounded above, so the product fits.
  if (!sell && gold < quantity * unitPrice) return "Not enough gold to reserve this offer";
  return std::nullopt;
}

// The side is that of the offer being answered, so the roles are reversed: against a sell offer
// the player pays gold, against a buy offer the player hands over goods.
std::optional<std::string> validateMarketFill(int64_t gold, const MarketplaceOffer& offer, int64_t owned,
                                              int64_t quantity) {
  if (quantity < 1) return "Enter an amount";
  if (quantity > offer.remainingQuantity) return "Only " + std::to_string(offer.remainingQuantity) + " available";
  const MarketTradeQuote q = MarketTradeQuote::of(quantity, offer.unitPriceGold);
  // The quantity is already at least 1 here, but the quote can still reject an amount or price
  // beyond the limits, and the gold check must not read an absent total.
  if (!q.total) return "Total value is too high";
  if (offer.side == MarketplaceSide::sell && gold < *q.total) return "Not enough gold";
  if (offer.side == MarketplaceSide::buy && owned < quantity) return shortOf(offer.key, owned);
  return std::nullopt;
}

// ---------------------------------------------------------------- times

std::string marketTimeLeftLabel(int64_t expiresAtMicros, int64_t nowMicros) {
  // Shows the two largest units, rounded down. 90 minutes become "1h 30m" and 49 hours become "2d
  // 1h".
  const int64_t d = expiresAtMicros - nowMicros;
  if (d < 1) return "Expired";
  const int64_t days = d / 86400000000LL, hours = d / 3600000000LL, minutes = d / 60000000LL;
  if (days >= 1) return std::to_string(days) + "d " + std::to_string(hours % 24) + "h";
  if (hours >= 1) return std::to_string(hours) + "h " + std::to_string(minutes % 60) + "m";
  // Under a minute still reads "1m", so "0m" never appears; "Expired" is kept for offers whose
  // time has run out.
  return std::to_string(std::max<int64_t>(1, minutes)) + "m";
}

double marketLifetimeFraction(int64_t expiresAtMicros, int64_t nowMicros) {
  // 604800 is the number of seconds in seven days. Half that time left gives 0.5, an expired offer
  // 0, and an offer with more than a week to go stays at 1.
  const int64_t seconds = expiresAtMicros / 1000000 - nowMicros / 1000000;
  return std::clamp(double(seconds) / 604800.0, 0.0, 1.0);
}

std::string marketParcelDateLabel(int64_t micros) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Integer division rounds toward zero, so times before 1970 need one second less to round down:
  // -1 microsecond becomes second -1 and not 0.
  const std::time_t t = std::time_t(micros / 1000000 - (micros % 1000000 < 0 ? 1 : 0));
  std::tm tm{};
  // Uses the time zone of the machine, so the same parcel can show another hour or day elsewhere.
  // The clamp on the month below keeps the table index in range.
  localtime_r(&t, &tm);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d %s %02d:%02d", tm.tm_mday, kMonths[std::clamp(tm.tm_mon, 0, 11)], tm.tm_hour,
                tm.tm_min);
  return buf;
}

// ---------------------------------------------------------------- bag items

namespace {

// Gives no value both for an item that is not a weapon and for a weapon without an element, so the
// two are treated alike in keys.
std::optional<std::string> weaponElementOf(const Item& item) {
  const auto* w = dynamic_cast<const Weapon*>(&item);
  if (!w || !w->attackElement) return std::nullopt;
  return std::string(damage_element::name(*w->attackElement));
}

// Class, enhance level, material tier and element must all agree, so a key for the plain item does
// not match an enhanced copy in the bag. These are the fields marketplaceKeyForBagItem puts into a
// key; the two have to change together.
bool itemMatches(const MarketplaceItemKey& key, const Item& item) {
  if (key.kind != MarketplaceCommodityKind::item) return false;
  if (item.classID() != key.itemClassId || item.enhanceLevel != key.enhanceLevel ||
      item.materialTier != key.materialTier)
    return false;
  return weaponElementOf(item).value_or("") == key.element();
}

}  // namespace

MarketplaceItemKey marketplaceKeyForBagItem(const Item& item) {
  return MarketplaceItemKey::item(item.classID(), weaponElementOf(item), item.enhanceLevel, item.materialTier);
}

bool marketplaceCanListBagItem(const Item& item) {
  return isMarketableItem(item.enhanceLevel, item.classID(), item.materialTier);
}

MarketplaceItemKey marketplaceKeyForRow(const HeadlessInventoryEntry& row) {
  return MarketplaceItemKey::item(row.itemClassId, row.attackElement, row.enhanceLevel, row.materialTier);
}

// Gives the first matching slot, or -1 for coins, a null bag or no match. The pointer is tested in
// each slot because a slot can be empty.
int64_t MarketItemVisuals::firstBagIndex(const MarketplaceItemKey& key, const Inventory* bag) {
  if (!bag || key.kind != MarketplaceCommodityKind::item) return -1;
  for (int64_t i = 0; i < bag->len(); ++i)
    if (ItemPtr it = bag->at(i); it && itemMatches(key, *it)) return i;
  return -1;
}

// Adds up stacks over the whole bag, so 20 in one slot and 5 in another count as 25. Coins come
// straight from the argument and need no bag.
int64_t MarketItemVisuals::ownedCount(const MarketplaceItemKey& key, const Inventory* bag, int64_t vyreCoins) {
  if (key.kind == MarketplaceCommodityKind::vyreCoins) return vyreCoins;
  if (!bag) return 0;
  int64_t n = 0;
  for (int64_t i = 0; i < bag->len(); ++i)
    if (ItemPtr it = bag->at(i); it && itemMatches(key, *it)) n += it->count();
  return n;
}

// ---------------------------------------------------------------- visuals


std::string MarketItemVisuals::name(const MarketplaceItemKey& key) {
  if (key.kind == MarketplaceCommodityKind::vyreCoins) return "Vyre Coins";
  // Material and element are not passed on, so variants that differ only in those share a name;
  // tags supplies labels that set them apart.
  return ItemDisplay::nameForId(key.itemClassId, key.enhanceLevel);
}

// The first rule that applies wins: an element colour hides the enhancement glow, so an enhanced
// item with a coloured element shows its element. A colour of 0 from the lookup means there is
// none.
std::optional<uint32_t> MarketItemVisuals::glow(const MarketplaceItemKey& key) {
  if (key.kind == MarketplaceCommodityKind::vyreCoins) return 0xFFF08A4B;
  if (const uint32_t c = inventory_ui::wandElementColour(lowered(key.element()))) return c;
  if (key.enhanceLevel >= 1) return 0xFFD4A84B;
  return std::nullopt;
}

std::vector<MarketItemVisuals::Tag> MarketItemVisuals::tags(const MarketplaceItemKey& key) {
  std::vector<Tag> out;
  if (key.kind == MarketplaceCommodityKind::vyreCoins) return out;
  // Material comes before element, so the order of the tags is fixed. Tier 0 gets no label.
  if (key.materialTier > 0) out.push_back({0xFFA8885C, ItemDisplay::materialLabelForId(key.itemClassId, key.materialTier)});
  const std::string e = lowered(key.element());
  // An element without a colour gets no tag. The name is lowered for the lookup and then
  // capitalised for display, so "FIRE" would be shown as "Fire".
  if (const uint32_t c = inventory_ui::wandElementColour(e)) {
    std::string label = e;
    label[0] = char(std::toupper(static_cast<unsigned char>(label[0])));
    out.push_back({c, label});
  }
  return out;
}

}  // namespace vorthune
