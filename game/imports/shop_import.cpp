/*
 * Loads the shop vendors and the held-weapon poses from bundled JSON and answers lookups on them.
 * One shop document fills two tables: the simulation's in ShopBalanceData and the client's in
 * ShopImport, both built by parseVendors with a different RowReader. Each table is parsed into a
 * local map and moved into its static only when parsing has succeeded. Sell groups are expanded
 * through ItemBalanceData during parsing, so the item data has to be in place beforehand for those
 * offers to appear. Each importer has its own load guard that tracks whether its data is loaded.
 */
#include "imports/shop_import.h"

#include <boost/json/value.hpp>
#include <algorithm>
#include <cmath>

#include "core/json.h"
#include "core/world_sim_log.h"
#include "imports/asset_source.h"
#include "imports/catalog_json.h"
#include "imports/item_balance.h"
#include "imports/item_catalog_load.h"
#include "imports/item_services.h"

namespace vorthune {

namespace bj = boost::json;

// ---- simulation shop balance

InsertionOrderedMap<std::string, ShopVendorDef>& ShopBalanceData::_vendors() {
  static InsertionOrderedMap<std::string, ShopVendorDef> v;
  return v;
}

const ShopVendorDef* ShopBalanceData::vendor(std::string_view id) { return _vendors().find(std::string(id)); }

// Lenient on both sides: rows that are not objects or have a price below 1 are skipped. A row
// without an itemGroup is read as group 0, which is accepted.
std::vector<ShopGroupPriceRule> ShopBalanceData::parseGroupPriceRules(const bj::value* v) {
  std::vector<ShopGroupPriceRule> out;
  if (!v || !v->is_array()) return out;
  for (const auto& e : v->get_array()) {
    if (!e.is_object()) continue;
    ShopGroupPriceRule r{json::getInt(e, "itemGroup", 0), json::getInt(e, "price", 0)};
    if (r.itemGroup >= 0 && r.price >= 1) out.push_back(r);
  }
  return out;
}

std::optional<std::vector<std::string>> ShopBalanceData::parseLands(const bj::value* v) {
  if (!v || !v->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& e : v->get_array()) {
    if (e.is_string() && !e.get_string().empty()) out.emplace_back(e.get_string());
  }
  // A list without one usable name is returned as no restriction, so "lands": [] sells everywhere
  // rather than nowhere.
  if (out.empty()) return std::nullopt;
  return out;
}

bool ShopBalanceData::landsAllow(const std::optional<std::vector<std::string>>& lands,
                                 const std::optional<std::string>& landId) {
  if (!lands) return true;
  // A restricted offer is refused when the land is not known.
  if (!landId) return false;
  return std::find(lands->begin(), lands->end(), *landId) != lands->end();
}

void ShopBalanceData::mergeSellGroupOffers(InsertionOrderedMap<int64_t, ShopOffer>& offers,
                                           const std::vector<ShopGroupPriceRule>& rules) {
  for (const auto& rule : rules) {
    for (int64_t id : ItemBalanceData::idsInGroup(rule.itemGroup)) {
      // Unique rows are forged or earned, never stock of a group rule.
      const ItemBalanceEntry* e = ItemBalanceData::entryFor(id);
      if (e && e->unique) continue;
      // Items already present are left alone, so a listed offer beats a group rule and an earlier
      // rule beats a later one. Listed offers must therefore be in the map before this runs. Added
      // offers are single units for gold, whoever the vendor is.
      if (!offers.contains(id)) offers.set(id, ShopOffer{id, rule.price, 1, ShopCurrency::gold, std::nullopt});
    }
  }
}

namespace {
ShopCurrency defaultCurrencyFor(std::string_view vendorId) {
  return vendorId == "personal" ? ShopCurrency::vyreCoins : ShopCurrency::gold;
}
// Anything but the two known names yields none, and the caller then uses the vendor's default
// currency.
std::optional<ShopCurrency> currencyFrom(const bj::value* v) {
  if (v && v->is_string()) {
    if (v->get_string() == "gold") return ShopCurrency::gold;
    if (v->get_string() == "vyreCoins") return ShopCurrency::vyreCoins;
  }
  return std::nullopt;
}
}  // namespace

// The two readers differ in strictness: where the client throws for a vendor or offer that is not
// an object, or an offer without an itemId, the simulation skips it.
std::optional<ShopVendorDef> ShopVendorDef::fromJson(const std::string& id, const bj::value& vendor,
                                                    catalog::RowReader side) {
  const bool client = side == catalog::RowReader::client;
  if (!vendor.is_object()) {
    if (client) throw CatalogFormatError("vendor \"" + id + "\" is not an object");
    return std::nullopt;
  }
  const auto& vo = vendor.get_object();
  ShopVendorDef def;
  std::vector<ShopOffer> listed;
  // A value of the wrong kind fails the whole document on both sides: the
  // tables are built aside and only a document read to its end replaces them.
  const auto* offers = catalog::present(vo, "offers");
  if (offers && !offers->is_array()) throw CatalogFormatError("\"offers\" must be a list");
  if (offers) {
    for (const auto& o : offers->get_array()) {
      if (!o.is_object()) {
        if (client) throw CatalogFormatError("an offer is not an object");
        continue;
      }
      const auto& oo = o.get_object();
      auto itemId = catalog::numberInt(oo, "itemId");
      if (!itemId) {
        if (client) throw CatalogFormatError("an offer has no \"itemId\"");
        continue;
      }
      ShopOffer offer{*itemId, catalog::numberInt(oo, "price", 0), catalog::numberInt(oo, "count", 1),
                      currencyFrom(oo.if_contains("currency")).value_or(defaultCurrencyFor(id)),
                      ShopBalanceData::parseLands(oo.if_contains("lands"))};
      // One purchase of an item that does not stack makes one bag row, and
      // a row sells and salvages as one item: N units in it would be paid
      // for once and lost.
      if (offer.count > 1 && !ShopBalanceData::offerMayHoldMany(offer.itemId)) {
        WorldSimLog::warn("shop \"" + id + "\" offers " + std::to_string(offer.count) + " of item " +
                          std::to_string(offer.itemId) + ", which does not stack; the offer is dropped");
        continue;
      }
      def.offersByItem.set(offer.itemId, offer);
      listed.push_back(std::move(offer));
    }
  }
  auto sellGroups = ShopBalanceData::parseGroupPriceRules(vo.if_contains("sellGroups"));
  // Recorded from the rules and not from the offers they add, so it stays true when the item table
  // is empty and the loader can notice the gap.
  def.usesSellGroups = !sellGroups.empty();
  def.buyGroups = ShopBalanceData::parseGroupPriceRules(vo.if_contains("buyGroups"));
  // The client reads the subtitle only to have its kind checked; the value is thrown away. On the
  // simulation side a title that is not a string is replaced by the vendor id.
  if (client) {
    def.title = catalog::text(vo, "title", id);
    (void)catalog::text(vo, "subtitle");
  } else if (const auto* t = catalog::present(vo, "title"); t && t->is_string()) {
    def.title = std::string(t->get_string());
  } else {
    def.title = id;
  }
  def.categories = catalog::isTrue(vo, "categories");
  // Listed offers keep their order, a later offer of an item replacing the
  // earlier one in place; the items the sell groups add follow.
  size_t before = def.offersByItem.size();
  ShopBalanceData::mergeSellGroupOffers(def.offersByItem, sellGroups);
  def.offers.clear();
  for (const ShopOffer& o : listed) {
    // The lookup cannot fail, as each listed offer was also put in the map. Listing A at 10, B at
    // 5 and A at 12 gives A at 12, then B at 5.
    const ShopOffer* kept = def.offersByItem.find(o.itemId);
    if (std::none_of(def.offers.begin(), def.offers.end(), [&](const ShopOffer& d) { return d.itemId == o.itemId; }))
      def.offers.push_back(*kept);
  }
  size_t i = 0;
  for (const auto& [itemId, offer] : def.offersByItem) {
    if (i++ >= before) def.offers.push_back(offer);
  }
  return def;
}

bool ShopBalanceData::offerMayHoldMany(int64_t itemId) { return items::headlessStackableItem(itemId); }

// Returns a new table and leaves the stored ones alone. A document without "vendors" gives an
// empty table, not an error.
InsertionOrderedMap<std::string, ShopVendorDef> ShopBalanceData::parseVendors(const bj::value& doc,
                                                                              catalog::RowReader side) {
  InsertionOrderedMap<std::string, ShopVendorDef> out;
  if (!doc.is_object()) throw CatalogFormatError(std::string(ShopImport::path) + " is not a JSON object");
  const bj::value* vendors = catalog::present(doc.get_object(), "vendors");
  if (!vendors) return out;
  if (!vendors->is_object()) throw CatalogFormatError("\"vendors\" must be an object");
  for (const auto& entry : vendors->get_object()) {
    std::string id(entry.key());
    try {
      if (auto v = ShopVendorDef::fromJson(id, entry.value(), side)) out.set(id, std::move(*v));
    } catch (const CatalogFormatError& e) {
      // Rethrown with the vendor id in front, so the message tells which entry failed.
      throw CatalogFormatError("vendor \"" + id + "\": " + e.what());
    }
  }
  return out;
}

void ShopBalanceData::loadFromDecoded(const bj::value& doc) {
  auto next = parseVendors(doc, catalog::RowReader::simulation);
  // Reached only if parsing did not throw. Pointers handed out by vendor() do not survive the
  // replacement.
  _vendors() = std::move(next);
}

// ---- client shops

CatalogLoadGuard& ShopImport::_guard() {
  static CatalogLoadGuard g;
  return g;
}
InsertionOrderedMap<std::string, ShopVendorDef>& ShopImport::_vendors() {
  static InsertionOrderedMap<std::string, ShopVendorDef> v;
  return v;
}

// Clears the simulation's table as well as the client's, so the two do not drift apart.
void ShopImport::reset() {
  _guard().reset();
  _vendors().clear();
  ShopBalanceData::reset();
  _usesSellGroups = false;
}

// Every vendor other than ulf maps to "personal". The result is null if that vendor is not in the
// table.
const ShopVendorDef* ShopImport::forVendor(ShopVendor v) {
  return _vendors().find(v == ShopVendor::ulf ? "ulf" : "personal");
}

void ShopImport::loadFromJsonString(std::string_view text) {
  _guard().setLoaded(false);
  bj::value doc = catalog::decode(text, path);
  // Both tables are read aside; a document that fails anywhere leaves the
  // shops as they were, never half of a price table.
  auto next = ShopBalanceData::parseVendors(doc, catalog::RowReader::client);
  // Placed after the client parse because it replaces the simulation table itself. Were it first,
  // a document that only the stricter client reader rejects would change one table and not the
  // other.
  ShopBalanceData::loadFromDecoded(doc);
  _usesSellGroups = false;
  for (const auto& [id, vendor] : next) _usesSellGroups = _usesSellGroups || vendor.usesSellGroups;
  _vendors() = std::move(next);
}

Async<void> ShopImport::load() {
  return _guard().load([] { return _loadFromBundle(); });
}

// Failures end here: they are logged and kept as the guard's last error, and the awaiting caller
// sees no exception. Loaded was cleared by loadFromJsonString and is set again only on the path
// where the sell groups could be expanded.
Async<void> ShopImport::_loadFromBundle() {
  try {
    std::string text = co_await CatalogAssets::current().loadString(path);
    loadFromJsonString(text);
    if (_usesSellGroups && !ItemCatalogLoad::isLoaded()) {
      // Sell groups expand over the item table; without it their offers would
      // be missing for the whole run, so the shops load again with the items.
      _guard().setLastError("sell groups need the item catalogue, which is not loaded");
      WorldSimLog::warn("shops loaded without the item catalogue; they load again with it");
    } else {
      _guard().setLoaded(true);
      _guard().setLastError({});
    }
  } catch (...) {
    std::string why = describeCurrentException();
    _guard().setLastError(why);
    WorldSimLog::error(std::string("shop catalogue load failed (") + path + ")", why);
  }
}

// ---- held-weapon holds

CatalogLoadGuard& HeldWeaponHoldImport::_guard() {
  static CatalogLoadGuard g;
  return g;
}
InsertionOrderedMap<std::string, HeldWeaponClassPose>& HeldWeaponHoldImport::_holds() {
  static InsertionOrderedMap<std::string, HeldWeaponClassPose> h;
  return h;
}
void HeldWeaponHoldImport::reset() {
  _guard().reset();
  _holds().clear();
}

// Only the off hand's hand point differs from the struct defaults.
HeldWeaponClassPose HeldWeaponHoldImport::builtInDefault() {
  HeldWeaponClassPose p;
  p.offHand.handX = 6;
  p.offHand.handY = 19;
  return p;
}

// No family, or one without an entry, gets the built-in pose, so callers have a pose even before
// loading.
HeldWeaponClassPose HeldWeaponHoldImport::forFamily(std::optional<std::string_view> family) {
  if (family) {
    if (const auto* p = _holds().find(std::string(*family))) return *p;
  }
  return builtInDefault();
}

namespace {
// Each number falls back on its own: one that is absent, of another kind or not finite takes its
// default and the rest of the pose is kept.
HeldWeaponPose poseFrom(const bj::object& o) {
  auto num = [&](std::string_view k, double def) {
    const auto* v = o.if_contains(k);
    if (!v || !catalog::isNumber(*v)) return def;
    double d = catalog::toReal(*v);
    return std::isfinite(d) ? d : def;
  };
  HeldWeaponPose p;
  p.handX = num("handX", 8);
  p.handY = num("handY", 21);
  p.gripX = num("gripX", 6);
  p.gripY = num("gripY", 13);
  p.rotationDegrees = num("rotationDegrees", 0);
  p.mirrorHorizontal = catalog::isTrue(o, "mirrorHorizontal");
  p.mirrorVertical = catalog::isTrue(o, "mirrorVertical");
  return p;
}
}  // namespace

InsertionOrderedMap<std::string, HeldWeaponClassPose> HeldWeaponHoldImport::parseDocument(const bj::value& doc) {
  InsertionOrderedMap<std::string, HeldWeaponClassPose> out;
  const auto* families = json::getObject(doc, "families");
  if (!families) return out;
  for (const auto& f : *families) {
    // Names that are not weapon families are skipped without an error.
    if (!weapon_family::fromName(f.key()) || !f.value().is_object()) continue;
    const auto& fo = f.value().get_object();
    HeldWeaponClassPose pose;
    const auto* main = fo.if_contains("mainHand");
    pose.mainHand = (main && main->is_object()) ? poseFrom(main->get_object()) : HeldWeaponPose{};
    const auto* off = fo.if_contains("offHand");
    // Must follow the main hand, because an absent off hand copies that pose and not the built-in
    // off-hand one.
    pose.offHand = (off && off->is_object()) ? poseFrom(off->get_object()) : pose.mainHand;
    out.set(std::string(f.key()), pose);
  }
  return out;
}

Async<void> HeldWeaponHoldImport::load() {
  return _guard().load([] { return _loadFromBundle(); });
}

Async<void> HeldWeaponHoldImport::_loadFromBundle() {
  try {
    std::string text = co_await CatalogAssets::current().loadString(path);
    // Parsing finishes before the assignment, so a bad document keeps the previous poses.
    _holds() = parseDocument(catalog::decode(text, path));
    _guard().setLoaded(true);
  } catch (...) {
    WorldSimLog::error(std::string("weapon hold load failed (") + path + ")", describeCurrentException());
    // Rethrown after logging, unlike the shop loader, so the failure reaches whatever awaits this
    // coroutine.
    throw;
  }
}

}  // namespace vorthune
