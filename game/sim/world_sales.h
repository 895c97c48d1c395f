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
// The cheapest Vyre coin price of one unit over every vendor's offer; none
// when no vendor sells the class for coins.
std::optional<double> cheapestVyreCoinUnitPrice(int64_t classId);
// A quarter of that price, at least 1 when there is one (0 without).
int64_t quarterOfShopPrice(int64_t classId);
// A vendor never pays more than half of its own cheapest gold price.
int64_t capToShopPrice(int64_t classId, int64_t gold);
// The least a vendor pays for an item of a group (the last rule read wins).
std::optional<int64_t> groupBuyPrice(int64_t group);
// 500 per level to 9, then 4500 doubling from level 10.
int64_t enhanceBonus(int64_t enhanceLevel);
// The least a vendor pays for pets and wings: their coin price times 125
// (plus the enhance bonus of wings); 0 for every other item.
int64_t vyreShopSellGold(int64_t classId, int64_t enhanceLevel);

// The intrinsic worth of an item: what it is made of and what was invested
// in it, by the salvage yields (sim/salvage.h).
struct ItemSellValue {
  // One unit of a class.
  static int64_t unit(int64_t classId);
  // One whole item; `group` none reads the class's own group.
  static int64_t item(int64_t classId, const std::vector<int64_t>& appliedShardClassIds = {},
                      const std::optional<std::string>& attackElement = std::nullopt,
                      const std::optional<items::CraftedItemData>& craft = std::nullopt, int64_t enhanceLevel = 0,
                      std::optional<int64_t> group = std::nullopt);
};

// What a vendor pays for one unit of a class that sells by the unit. The
// client without a simulation prices its bag by these same functions.
int64_t unitPrice(int64_t classId, int64_t group);
// What a vendor pays for one whole row.
struct WholeItem {
  int64_t classId = 0;
  int64_t group = 0;
  int64_t enhanceLevel = 0;
  std::vector<int64_t> appliedShardClassIds;
  std::optional<std::string> attackElement;
  std::optional<items::CraftedItemData> craft;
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
