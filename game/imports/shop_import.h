#pragma once
// NPC vendors ("assets/import/shops.json"): one vendor record with its
// offers (sell groups expanded over the item balance table) and the prices it
// pays, read by one reader into the simulation's shop balance and the
// client's vendor list.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ordered_map.h"
#include "imports/async.h"
#include "imports/catalog_json.h"
#include "imports/catalog_loader.h"

namespace vorthune {

enum class ShopVendor { personal, ulf };
enum class ShopCurrency { gold, vyreCoins };

struct ShopOffer {
  int64_t itemId = 0;
  int64_t price = 0;
  int64_t count = 1;
  ShopCurrency currency = ShopCurrency::gold;
  std::optional<std::vector<std::string>> lands;  // none: every land
};

struct ShopGroupPriceRule {
  int64_t itemGroup = 0;
  int64_t price = 0;
};

// One vendor of the document. `offers` lists the written offers in order,
// then the items its sell groups add; `offersByItem` holds the same offers by
// item (a later offer of an item replaces the earlier one); `buyGroups` are
// the prices the vendor pays per item group.
struct ShopVendorDef {
  std::string title;
  bool categories = false;
  std::vector<ShopOffer> offers;
  InsertionOrderedMap<int64_t, ShopOffer> offersByItem;
  std::vector<ShopGroupPriceRule> buyGroups;
  bool usesSellGroups = false;

  // The simulation skips what it cannot read (nullopt for a vendor that is
  // not an object); the client refuses it with a CatalogFormatError.
  static std::optional<ShopVendorDef> fromJson(const std::string& id, const boost::json::value& vendor,
                                               catalog::RowReader side);
};

class ShopBalanceData {
 public:
  // Replaces every vendor, or throws a CatalogFormatError (a value of the
  // wrong kind) and keeps the vendors it had.
  static void loadFromDecoded(const boost::json::value& doc);
  static InsertionOrderedMap<std::string, ShopVendorDef> parseVendors(const boost::json::value& doc,
                                                                      catalog::RowReader side);
  // Only a stacking item may come many to one purchase.
  static bool offerMayHoldMany(int64_t itemId);
  static const ShopVendorDef* vendor(std::string_view id);
  static const InsertionOrderedMap<std::string, ShopVendorDef>& vendors() { return _vendors(); }
  static std::vector<ShopGroupPriceRule> parseGroupPriceRules(const boost::json::value* v);
  static std::optional<std::vector<std::string>> parseLands(const boost::json::value* v);
  // No lands: sold everywhere; otherwise only in a known land of the list.
  static bool landsAllow(const std::optional<std::vector<std::string>>& lands, const std::optional<std::string>& landId);
  // Adds every item of each rule's group that is not offered yet (price of the rule, count 1, gold).
  static void mergeSellGroupOffers(InsertionOrderedMap<int64_t, ShopOffer>& offers,
                                   const std::vector<ShopGroupPriceRule>& rules);
  static void reset() { _vendors().clear(); }

 private:
  static InsertionOrderedMap<std::string, ShopVendorDef>& _vendors();
};

class ShopImport {
 public:
  static constexpr const char* path = "assets/import/shops.json";
  static Async<void> load();  // failures are not passed on
  // Replaces every vendor; a bad document throws and leaves the vendors read so far.
  static void loadFromJsonString(std::string_view text);
  static const ShopVendorDef* forVendor(ShopVendor v);
  static const InsertionOrderedMap<std::string, ShopVendorDef>& vendors() { return _vendors(); }
  static bool isLoaded() { return _guard().loaded(); }
  static const std::string& lastError() { return _guard().lastError(); }
  static void reset();

 private:
  static Async<void> _loadFromBundle();
  static CatalogLoadGuard& _guard();
  static InsertionOrderedMap<std::string, ShopVendorDef>& _vendors();
  static inline bool _usesSellGroups = false;
};

struct HeldWeaponPose {
  double handX = 8, handY = 21;
  double gripX = 6, gripY = 13;
  double rotationDegrees = 0;
  bool mirrorHorizontal = false, mirrorVertical = false;
  bool operator==(const HeldWeaponPose&) const = default;
};
struct HeldWeaponClassPose {
  HeldWeaponPose mainHand;
  HeldWeaponPose offHand;
  bool operator==(const HeldWeaponClassPose&) const = default;
};

class HeldWeaponHoldImport {
 public:
  static constexpr const char* path = "assets/import/held_weapon_holds.json";
  static Async<void> load();  // failures reach every waiter
  static HeldWeaponClassPose forFamily(std::optional<std::string_view> family);
  static HeldWeaponClassPose builtInDefault();
  static InsertionOrderedMap<std::string, HeldWeaponClassPose> parseDocument(const boost::json::value& doc);
  static bool isLoaded() { return _guard().loaded(); }
  static void reset();

 private:
  static Async<void> _loadFromBundle();
  static CatalogLoadGuard& _guard();
  static InsertionOrderedMap<std::string, HeldWeaponClassPose>& _holds();
};

}  // namespace vorthune
