#pragma once
// Buying from the NPC vendors: a cart names a vendor and item class ids with
// a number of purchases each; the simulation prices it from the shop tables
// (imports/shop_import.h), checks reach, land, wand elements, money, bag room
// and the potion caps, and answers with exactly one event. It changes nothing
// itself; the world step commits a purchase before the next intent runs, so
// nothing else can happen between the pricing and the commit.
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "core/ordered_map.h"
#include "sim/items/bag_rules.h"
#include "sim/protocol/event.h"
#include "sim/protocol/intent_shop.h"

namespace vorthune {

class HeadlessDungeonState;
struct ShopAuthorityPorts;
using SimEvents = std::vector<SimEventPtr>;

// item class id -> number of purchases, in cart order.
using ShopCart = InsertionOrderedMap<int64_t, int64_t>;

struct ShopAuthority {
  static constexpr int64_t kMaxPurchasesPerItem = 99;
  static constexpr int64_t kMaxCartTotal = 2147483647;

  // Exactly one event: a `ShopPurchaseEvent` or a `ShopPurchaseRejectedEvent`.
  static SimEvents applyShopBuyCart(const ShopBuyCartIntent& intent, HeadlessDungeonState& world,
                                    const ShopAuthorityPorts& ports);
  // The coordinators' form: the cart is priced against the account's coin
  // balance; the world's stored balance is left as it was.
  static SimEvents applyShopBuyCartWithVyreCoins(const ShopBuyCartIntent& intent, int64_t coinBalance,
                                                 HeadlessDungeonState& world, const ShopAuthorityPorts& ports);

  // The total price, or none when the cart is not valid for the vendor.
  static std::optional<int64_t> cartTotalCost(const ShopCart& cart, const std::string& vendorId);
  static bool isStackableItem(int64_t classId) { return items::headlessStackableItem(classId); }

  static ShopCart cartOf(const ShopBuyCartIntent& intent);
  static SimEventPtr reject(const ShopBuyCartIntent& intent, const std::string& reason);
};

// A refused coin purchase of `actorId` carries the wallet balance, so the
// client can show it; other events pass unchanged.
SimEvents attachVyreWalletToRejections(const SimEvents& events, const std::string& actorId, int64_t coinBalance,
                                       const std::optional<std::string>& requestId);

}  // namespace vorthune
