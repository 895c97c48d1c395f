// JSON forms of the auction house's values.
#include "sim/protocol/marketplace_records.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "core/codec/wire_error.h"
#include "core/numbers.h"

namespace vorthune {

namespace {
using boost::json::array;
using boost::json::object;
using boost::json::value;

// A missing key and an explicit null count as the same thing for the readers below. They call this
// before touching the pointer, since if_contains gives null for a missing key.
bool absent(const value* v) { return !v || v->is_null(); }

// Boost.JSON holds a number as int64, uint64 or double, so each kind is handled. Its parser picks
// uint64 only for integers above the int64 range, such as 9223372036854775808, and those go
// through clampToInt. A bool or a string throws rather than turning into 0.
int64_t numberAt(const object& o, std::string_view key, int64_t fallback = 0) {
  const value* v = o.if_contains(key);
  if (absent(v)) return fallback;
  if (v->is_int64()) return v->get_int64();
  if (v->is_uint64()) return clampToInt(v->get_uint64());
  if (v->is_double()) return truncateToInt(v->get_double());
  throw codec::WireError(key, "a number");
}
// Missing, null and "" all come back as the empty string. Where that difference matters,
// optionalStringAt is the one to use.
std::string stringAt(const object& o, std::string_view key) {
  const value* v = o.if_contains(key);
  if (absent(v)) return {};
  if (!v->is_string()) throw codec::WireError(key, "a string");
  return std::string(v->get_string());
}
std::optional<std::string> optionalStringAt(const object& o, std::string_view key) {
  const value* v = o.if_contains(key);
  if (absent(v)) return std::nullopt;
  if (!v->is_string()) throw codec::WireError(key, "a string");
  return std::string(v->get_string());
}
// More lenient than the other readers: a value of the wrong type or a text that does not parse
// gives the default time instead of throwing, so a bad timestamp does not cost the whole record.
codec::WireTime timeAt(const object& o, std::string_view key) {
  const value* v = o.if_contains(key);
  if (absent(v) || !v->is_string()) return {};
  return codec::readWireTime(v->get_string()).value_or(codec::WireTime{});
}
// The position of a name in the array is the enum's value: "sell" sits at index 1 of kSideNames
// and becomes MarketplaceSide(1), which is sell. The match is exact, so "Sell" gives nullopt, as a
// missing key does, and the caller picks the default. A value that is not a string throws.
template <class E, size_t N>
std::optional<E> enumAt(const object& o, std::string_view key, const std::string_view (&names)[N]) {
  const value* v = o.if_contains(key);
  if (absent(v)) return std::nullopt;
  if (!v->is_string()) throw codec::WireError(key, "a string");
  for (size_t i = 0; i < N; ++i)
    if (v->get_string() == names[i]) return E(i);
  return std::nullopt;
}
// These arrays serve both writing (enum to index) and reading (index to enum), so their order must
// follow the enumerators. Swapping two entries would still compile, but records already stored
// would read back with another meaning.
constexpr std::string_view kSideNames[] = {"buy", "sell"};
constexpr std::string_view kStatusNames[] = {"active", "filled", "cancelled", "expired"};
constexpr std::string_view kKindNames[] = {"item", "vyreCoins"};

// Escrow rows go to the stores whole (wear, binding and craft included) and
// to clients in the short form.
array rowsToJson(const std::vector<HeadlessInventoryEntry>& rows, bool full) {
  array out;
  out.reserve(rows.size());
  for (const HeadlessInventoryEntry& r : rows) {
    if (full) out.push_back(r.toWire());
    else out.push_back(marketplaceEscrowRowToJson(r));
  }
  return out;
}
}  // namespace

// The index is not range-checked, so the argument must be one of the declared enumerators.
std::string_view marketplaceSideName(MarketplaceSide s) { return kSideNames[size_t(s)]; }
std::string_view marketplaceOfferStatusName(MarketplaceOfferStatus s) { return kStatusNames[size_t(s)]; }

// ---- keys ------------------------------------------------------------------------

MarketplaceItemKey MarketplaceItemKey::item(int64_t classId, std::optional<std::string> element, int64_t enhanceLevel,
                                            int64_t materialTier) {
  // The field order differs from the parameter order: the element is the second parameter but the
  // last field. item(5, "fire", 2, 1) fills class 5, enhance level 2, tier 1 and then the element.
  return MarketplaceItemKey{MarketplaceCommodityKind::item, classId, enhanceLevel, materialTier, std::move(element)};
}
// One shared constant that lives as long as the program, so callers may hold the reference. Its
// numbers are all zero; a coin key built with a nonzero class would not compare equal to it.
const MarketplaceItemKey& MarketplaceItemKey::vyreCoins() {
  static const MarketplaceItemKey kKey{MarketplaceCommodityKind::vyreCoins, 0, 0, 0, std::nullopt};
  return kKey;
}
bool MarketplaceItemKey::matchesEntry(const HeadlessInventoryEntry& row) const {
  if (kind != MarketplaceCommodityKind::item) return false;
  // Both sides are reduced to a view with absent as "", so a row without an element matches a key
  // whose element is unset or empty.
  const std::string_view rowElement = row.attackElement ? std::string_view(*row.attackElement) : std::string_view();
  return row.itemClassId == itemClassId && row.enhanceLevel == enhanceLevel && row.materialTier == materialTier &&
         rowElement == element();
}
// Hashes the fields that operator== compares, and takes the element through element() so that an
// unset and an empty one, which compare equal, also hash equal. A field added here but not to
// operator== would let equal keys land in different buckets.
size_t MarketplaceItemKeyHash::operator()(const MarketplaceItemKey& k) const {
  size_t h = std::hash<int>()(int(k.kind));
  // Each step depends on the hash so far, so the order of the fields counts: level 1 with tier 0
  // is mixed differently from level 0 with tier 1.
  auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<int64_t>()(k.itemClassId));
  mix(std::hash<int64_t>()(k.enhanceLevel));
  mix(std::hash<int64_t>()(k.materialTier));
  mix(std::hash<std::string_view>()(k.element()));
  return h;
}
object MarketplaceItemKey::toJson() const {
  object o;
  o["kind"] = kKindNames[size_t(kind)];
  o["itemClassId"] = itemClassId;
  o["enhanceLevel"] = enhanceLevel;
  o["materialTier"] = materialTier;
  // Left out when unset, so an unset element and an empty one stay distinct through a round trip,
  // although they compare equal.
  if (attackElement) o["attackElement"] = *attackElement;
  return o;
}
// An empty object gives the default key: kind item, class 0, no element.
MarketplaceItemKey MarketplaceItemKey::fromJson(const object& o) {
  MarketplaceItemKey k;
  k.kind = enumAt<MarketplaceCommodityKind>(o, "kind", kKindNames).value_or(MarketplaceCommodityKind::item);
  k.itemClassId = numberAt(o, "itemClassId");
  k.enhanceLevel = numberAt(o, "enhanceLevel");
  k.materialTier = numberAt(o, "materialTier");
  k.attackElement = optionalStringAt(o, "attackElement");
  return k;
}

// ---- rows ------------------------------------------------------------------------

object marketplaceEscrowRowToJson(const HeadlessInventoryEntry& row) {
  object o;
  if (row.itemInstanceId) o["itemInstanceId"] = *row.itemInstanceId;
  o["itemClassId"] = row.itemClassId;
  o["count"] = row.count;
  o["enhanceLevel"] = row.enhanceLevel;
  o["materialTier"] = row.materialTier;
  if (row.attackElement) o["attackElement"] = *row.attackElement;
  // An empty shard list is left out altogether, so a plain row carries no such key.
  if (!row.appliedShardClassIds.empty()) {
    array shards;
    for (int64_t s : row.appliedShardClassIds) shards.push_back(s);
    o["appliedShardClassIds"] = std::move(shards);
  }
  return o;
}
std::vector<HeadlessInventoryEntry> marketplaceEscrowRowsFromJson(const value* v) {
  std::vector<HeadlessInventoryEntry> out;
  if (!v || !v->is_array()) return out;
  for (const value& e : v->get_array()) {
    if (!e.is_object()) continue;
    // The full row reader: the short form is a part of it.
    std::optional<HeadlessInventoryEntry> row = HeadlessInventoryEntry::fromWire(&e);
    // The check runs after the full reader, so it sees the parsed values: a row of class 7 with
    // count 0 is dropped while its neighbours are kept.
    if (!row || row->itemClassId < 1 || row->count < 1) continue;
    out.push_back(std::move(*row));
  }
  return out;
}

// ---- offers ----------------------------------------------------------------------

MarketplaceOffer MarketplaceOffer::clientOwnerCopy() const {
  // Only the account id is removed; the owner id and the escrow stay, because the owner may see
  // them.
  MarketplaceOffer c = *this;
  c.ownerAccountId.clear();
  return c;
}
// Starts from a blank offer and copies the public fields one by one, so both owner ids and the
// escrow keep their empty defaults. A field added to the struct stays out of the public copy until
// it is listed here.
MarketplaceOffer MarketplaceOffer::publicCopy() const {
  MarketplaceOffer c;
  c.id = id;
  c.side = side;
  c.key = key;
  c.unitPriceGold = unitPriceGold;
  c.remainingQuantity = remainingQuantity;
  c.originalQuantity = originalQuantity;
  c.status = status;
  c.createdAt = createdAt;
  c.expiresAt = expiresAt;
  return c;
}

namespace {
// Shared by both forms of an offer. toJson passes true for both flags to keep the account id and
// whole rows; toWire passes false for both.
object offerJson(const MarketplaceOffer& f, bool withAccount, bool fullRows) {
  object o;
  o.reserve(14);
  o["id"] = f.id;
  o["ownerId"] = f.ownerId;
  if (withAccount) o["ownerAccountId"] = f.ownerAccountId;
  o["side"] = marketplaceSideName(f.side);
  o["key"] = f.key.toJson();
  o["unitPriceGold"] = f.unitPriceGold;
  o["remainingQuantity"] = f.remainingQuantity;
  o["originalQuantity"] = f.originalQuantity;
  o["status"] = marketplaceOfferStatusName(f.status);
  o["escrowItems"] = rowsToJson(f.escrowItems, fullRows);
  o["escrowGold"] = f.escrowGold;
  o["escrowVyreCoins"] = f.escrowVyreCoins;
  o["createdAt"] = codec::formatWireTime(f.createdAt);
  o["expiresAt"] = codec::formatWireTime(f.expiresAt);
  return o;
}
}  // namespace

object MarketplaceOffer::toJson() const { return offerJson(*this, true, true); }
// Writes the same nine fields that publicCopy keeps, so the two lists should change together.
object MarketplaceOffer::toCatalogJson() const {
  object o;
  o.reserve(9);
  o["id"] = id;
  o["side"] = marketplaceSideName(side);
  o["key"] = key.toJson();
  o["unitPriceGold"] = unitPriceGold;
  o["remainingQuantity"] = remainingQuantity;
  o["originalQuantity"] = originalQuantity;
  o["status"] = marketplaceOfferStatusName(status);
  o["createdAt"] = codec::formatWireTime(createdAt);
  o["expiresAt"] = codec::formatWireTime(expiresAt);
  return o;
}
// Reads the full form as well as the wire form: keys that the shorter one lacks fall back to empty
// or zero. A mistyped number or string throws codec::WireError from the helpers.
MarketplaceOffer MarketplaceOffer::fromJson(const object& o) {
  MarketplaceOffer f;
  f.id = stringAt(o, "id");
  f.ownerId = stringAt(o, "ownerId");
  f.ownerAccountId = stringAt(o, "ownerAccountId");
  f.side = enumAt<MarketplaceSide>(o, "side", kSideNames).value_or(MarketplaceSide::sell);
  const value* key = o.if_contains("key");
  // A "key" that is missing or not an object gives the default key and does not throw.
  f.key = key && key->is_object() ? MarketplaceItemKey::fromJson(key->get_object()) : MarketplaceItemKey{};
  f.unitPriceGold = numberAt(o, "unitPriceGold");
  f.remainingQuantity = numberAt(o, "remainingQuantity");
  f.originalQuantity = numberAt(o, "originalQuantity");
  f.status = enumAt<MarketplaceOfferStatus>(o, "status", kStatusNames).value_or(MarketplaceOfferStatus::active);
  f.escrowItems = marketplaceEscrowRowsFromJson(o.if_contains("escrowItems"));
  f.escrowGold = numberAt(o, "escrowGold");
  f.escrowVyreCoins = numberAt(o, "escrowVyreCoins");
  f.createdAt = timeAt(o, "createdAt");
  f.expiresAt = timeAt(o, "expiresAt");
  return f;
}
value MarketplaceOffer::toWire() const { return offerJson(*this, false, false); }
std::optional<MarketplaceOffer> MarketplaceOffer::fromWire(const value* v) {
  if (!v || !v->is_object()) return std::nullopt;
  MarketplaceOffer f = fromJson(v->get_object());
  // Cleared even if the sender included the key, so an account id never enters through the wire
  // form.
  f.ownerAccountId.clear();
  return f;
}

// ---- parcels ---------------------------------------------------------------------

MarketplaceInboxEntry MarketplaceInboxEntry::clientCopy() const {
  MarketplaceInboxEntry c = *this;
  c.ownerAccountId.clear();
  return c;
}
namespace {
// Works like offerJson: the full form for toJson, the short one for toWire.
object parcelJson(const MarketplaceInboxEntry& p, bool withAccount, bool fullRows) {
  object o;
  o.reserve(8);
  o["id"] = p.id;
  o["ownerId"] = p.ownerId;
  if (withAccount) o["ownerAccountId"] = p.ownerAccountId;
  o["gold"] = p.gold;
  o["vyreCoins"] = p.vyreCoins;
  o["items"] = rowsToJson(p.items, fullRows);
  o["createdAt"] = codec::formatWireTime(p.createdAt);
  o["reason"] = p.reason;
  return o;
}
}  // namespace
object MarketplaceInboxEntry::toJson() const { return parcelJson(*this, true, true); }
MarketplaceInboxEntry MarketplaceInboxEntry::fromJson(const object& o) {
  MarketplaceInboxEntry p;
  p.id = stringAt(o, "id");
  p.ownerId = stringAt(o, "ownerId");
  p.ownerAccountId = stringAt(o, "ownerAccountId");
  p.gold = numberAt(o, "gold");
  p.vyreCoins = numberAt(o, "vyreCoins");
  p.items = marketplaceEscrowRowsFromJson(o.if_contains("items"));
  p.createdAt = timeAt(o, "createdAt");
  p.reason = stringAt(o, "reason");
  return p;
}
value MarketplaceInboxEntry::toWire() const { return parcelJson(*this, false, false); }
std::optional<MarketplaceInboxEntry> MarketplaceInboxEntry::fromWire(const value* v) {
  if (!v || !v->is_object()) return std::nullopt;
  MarketplaceInboxEntry p = fromJson(v->get_object());
  // As for offers, an account id found in the wire form is discarded.
  p.ownerAccountId.clear();
  return p;
}

// ---- summaries -------------------------------------------------------------------

object MarketplaceCatalogSummary::toJson() const {
  object o;
  o["key"] = key.toJson();
  // A missing price means that there is none, which differs from a price of 0, so the key is
  // written only when the value is set.
  if (lowestSellPrice) o["lowestSellPrice"] = *lowestSellPrice;
  if (highestBuyPrice) o["highestBuyPrice"] = *highestBuyPrice;
  o["sellQuantity"] = sellQuantity;
  o["buyQuantity"] = buyQuantity;
  return o;
}
MarketplaceCatalogSummary MarketplaceCatalogSummary::fromJson(const object& o) {
  MarketplaceCatalogSummary s;
  const value* key = o.if_contains("key");
  s.key = key && key->is_object() ? MarketplaceItemKey::fromJson(key->get_object()) : MarketplaceItemKey{};
  // The test is needed because numberAt turns a missing key into 0; without it a summary with no
  // sell price would read back as one with a lowest price of 0.
  if (!absent(o.if_contains("lowestSellPrice"))) s.lowestSellPrice = numberAt(o, "lowestSellPrice");
  if (!absent(o.if_contains("highestBuyPrice"))) s.highestBuyPrice = numberAt(o, "highestBuyPrice");
  s.sellQuantity = numberAt(o, "sellQuantity");
  s.buyQuantity = numberAt(o, "buyQuantity");
  return s;
}
value MarketplaceCatalogSummary::toWire() const { return toJson(); }
std::optional<MarketplaceCatalogSummary> MarketplaceCatalogSummary::fromWire(const value* v) {
  if (!v || !v->is_object()) return std::nullopt;
  return fromJson(v->get_object());
}

}  // namespace vorthune
