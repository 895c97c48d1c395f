#pragma once
// What a vendor pays for a bag row, and the sale itself. The simulation
// prices and removes what is sold; a client without a simulation prices its
// own bag by the same functions, so the two never disagree on a price.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/items/bag_rules.h"
#include "sim/protocol/event.h"
#include "sim/protocol/intent_shop.h"

namespace vorthune {
using SimEvents = std::vector<SimEventPtr>;
}  // namespace vorthune

namespace vorthune::shop_sell {

// The cheapest gold price of one unit over every vendor's offer of the
// class (an offer sells `count` units); 0 when any vendor gives it away,
// none when no vendor sells it for gold.
std::optional<double> cheapestGoldUnitPrice(int64_t classId);
// A quarter of that price, at least 1 when there is one (0 without).
int64_t quarterOfShopPrice(int64_t classId);
// A vendor never pays more than half of its own cheapest gold price.
int64_t capToShopPrice(int64_t classId, int64_t gold);
// The least a vendor pays for an item of a group (the last rule read wins).
std::optional<int64_t> groupBuyPrice(int64_t group);
// 500 per level to 9, then 4500 doubling from level 10.
int64_t enhanceBonus(int64_t enhanceLevel);

// The price of one unit of a class that sells by the unit.
int64_t unitPrice(int64_t classId, int64_t group);
// The price of one whole row.
struct WholeItem {
  int64_t classId = 0;
  int64_t group = 0;
  int64_t enhanceLevel = 0;
  bool hasShards = false;
  bool crafted = false;
};
int64_t itemPrice(const WholeItem& item);
WholeItem wholeItemOf(const HeadlessInventoryEntry& row);

// Enhancement gems and every stacking class sell one unit at a time.
bool sellsAsUnit(int64_t classId);
// The balance group of a class (0 without an entry).
int64_t groupOf(int64_t classId);

// Sells one unit, or the whole row, of `bag[index]`; the gold it brings, or
// none when nothing could be sold (then the bag is unchanged).
std::optional<int64_t> sellOneUnit(items::Bag& bag, int64_t index);

// The sale of a `SellInventorySlotIntent`: a `ShopSellEvent` with the gold
// and the actor's `EquipmentChangedEvent` with its new bag; nothing at all
// when nothing was sold. The gold is credited where the host applies the
// sale event.
using SellActorLookup = std::function<std::optional<items::ItemActorRef>(const std::string& actorId)>;
SimEvents applySellInventorySlot(const SellInventorySlotIntent& intent, const SellActorLookup& actorOf);

}  // namespace vorthune::shop_sell
