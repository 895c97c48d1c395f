#pragma once
// What the client's shop views show: a vendor's offers in a land and a
// category, cheapest first; one line describing an offer and its count
// label; the largest number of purchases a player may pick now; what a
// vendor pays for an item. The views never decide a purchase: the prices it
// pays are the simulation's own functions (sim/world_sales.h), and the buy
// limits mirror the simulation's refusals so that a picked cart passes.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "imports/shop_import.h"
#include "sim/protocol/crafted_item_data.h"

namespace vorthune {

struct ItemData;
class Item;
class SimEvent;

enum class ShopCategory { all, potions, gems, weapons, bows, armor, rings, ammo, runes };

// Whether the category takes an offer of this item (none: no client
// definition, which only `all` takes).
bool shopCategoryMatches(ShopCategory category, const ItemData* item);

struct ShopCatalog {
  static bool vendorUsesCategories(ShopVendor vendor);
  // Sold in that land (none: only the offers sold everywhere), by price
  // then item id.
  static std::vector<ShopOffer> offersForVendor(ShopVendor vendor, const std::optional<std::string>& landId);
  static std::vector<ShopOffer> offersFor(ShopVendor vendor, ShopCategory category,
                                          const std::optional<std::string>& landId);
  static std::string vendorTitle(ShopVendor vendor);

  static int64_t itemGroupOf(int64_t classId);
  static int64_t buybackPrice(int64_t classId, const std::vector<int64_t>& appliedShardClassIds,
                              const std::optional<std::string>& attackElement,
                              const std::optional<items::CraftedItemData>& craft, int64_t enhanceLevel);
  static int64_t buybackPriceOf(const Item& item);
  static int64_t buybackUnitPrice(int64_t classId);
};

// One line about an offer, or none (no definition, or nothing to say).
std::optional<std::string> shopOfferDescription(const ItemData* item);
// "x5", "1 charge", "3 charges"; none for a single unit of anything but a rune.
std::optional<std::string> shopOfferCountLabel(int64_t units, const ItemData* item);

// The most purchases of an offer the player may pick now: by money (at most
// 99), by the potion cap of its kind and by free bag slots when known.
// `bagRows` are (count, item class id) of the bag's rows.
// The player's line for a shop answer: what was bought and paid, or why
// the vendor refused; "" for any other event.
std::string shopAnswerLine(const SimEvent& event);

int64_t maxBuyQuantity(int64_t balance, const std::vector<std::pair<int64_t, int64_t>>& bagRows,
                       std::optional<int64_t> freeSlots, int64_t classId, int64_t unitsPerPurchase,
                       int64_t pricePerPurchase);

}  // namespace vorthune
