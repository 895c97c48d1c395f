#include "sim/world_sales.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "imports/item_balance.h"
#include "imports/shop_import.h"
#include "sim/items/equip_authority.h"
#include "sim/protocol/event_economy.h"

namespace vorthune::shop_sell {

namespace {

constexpr int64_t kSoulGem = 8504, kBlessedGem = 8505;

bool shopSellIsGem(int64_t classId) { return classId == kSoulGem || classId == kBlessedGem; }

bool shopSellIsGearKind(ItemKind k) {
  switch (k) {
    case ItemKind::weapon:
    case ItemKind::armor:
    case ItemKind::helmet:
    case ItemKind::trousers:
    case ItemKind::boots:
    case ItemKind::ring:
    case ItemKind::necklace: return true;
    default: return false;
  }
}

// The fixed worth of a few classes; everything else is worth what the
// vendors' own prices say.
int64_t shopSellFixedUnitValue(int64_t classId) {
  switch (classId) {
    case kSoulGem:
    case kBlessedGem: return 500;
    case 8533: return 5000;
    case 8536: return 1000;
    case 9324: return 12;
    case 9330: return 25;
    default: return 0;
  }
}

int64_t shopSellFixedJewelleryValue(int64_t classId) {
  switch (classId) {
    case 9329: return 20000;
    case 9674: return 50000;
    case 522:
    case 526: return 50;
    default: return 0;
  }
}

// The worth of an item beyond the vendors' prices. A gear item without a
// fixed value is worth its vendor prices alone here; a class without a
// balance entry is worth nothing.
int64_t shopSellOwnValue(int64_t classId) {
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(classId);
  if (!e) return 0;
  if (!shopSellIsGearKind(e->kind)) return shopSellFixedUnitValue(classId);
  return shopSellFixedJewelleryValue(classId);
}

int64_t shopSellClampedGold(double v) {
  if (!std::isfinite(v) || v <= 0) return 0;
  if (v >= double(std::numeric_limits<int64_t>::max() / 2)) return std::numeric_limits<int64_t>::max() / 2;
  return int64_t(v);
}

}  // namespace

std::optional<double> cheapestGoldUnitPrice(int64_t classId) {
  std::optional<double> best;
  for (const auto& [id, vendor] : ShopBalanceData::vendors()) {
    (void)id;
    const ShopOffer* offer = vendor.offersByItem.find(classId);
    if (!offer) continue;
    // A free offer in any currency makes the item worth nothing to a vendor.
    if (offer->price < 1) return 0.0;
    if (offer->currency != ShopCurrency::gold) continue;
    const double unit = double(offer->price) / double(std::max<int64_t>(offer->count, 1));
    if (!best || unit < *best) best = unit;
  }
  return best;
}

int64_t quarterOfShopPrice(int64_t classId) {
  const std::optional<double> unit = cheapestGoldUnitPrice(classId);
  if (!unit || !(*unit > 0)) return 0;
  return std::max<int64_t>(1, shopSellClampedGold(std::round(*unit * 0.25)));
}

int64_t capToShopPrice(int64_t classId, int64_t gold) {
  const std::optional<double> unit = cheapestGoldUnitPrice(classId);
  if (!unit) return gold;
  const int64_t cap = *unit >= 2 ? shopSellClampedGold(std::floor(*unit / 2)) : shopSellClampedGold(std::floor(*unit));
  return std::min(gold, cap);
}

std::optional<int64_t> groupBuyPrice(int64_t group) {
  std::optional<int64_t> price;
  // One table for every vendor: a later rule for the group overwrites.
  for (const auto& [id, vendor] : ShopBalanceData::vendors()) {
    (void)id;
    for (const ShopGroupPriceRule& rule : vendor.buyGroups)
      if (rule.itemGroup == group) price = rule.price;
  }
  return price;
}

int64_t enhanceBonus(int64_t level) {
  if (level <= 0) return 0;
  if (level <= 9) return 500 * level;
  const int64_t exponent = level - 9;
  if (exponent > 40) return std::numeric_limits<int64_t>::max() / 2;  // never wraps
  return 4500 * (int64_t(1) << exponent);
}

int64_t groupOf(int64_t classId) {
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(classId);
  return e ? e->group : 0;
}

bool sellsAsUnit(int64_t classId) { return shopSellIsGem(classId) || items::headlessStackableItem(classId); }

int64_t unitPrice(int64_t classId, int64_t group) {
  if (shopSellIsGem(classId)) return 500;
  int64_t value = shopSellFixedUnitValue(classId);
  if (group >= 1)
    if (const std::optional<int64_t> g = groupBuyPrice(group); g && *g > 0) value = std::max(value, *g);
  value = std::max(value, quarterOfShopPrice(classId));
  if (value <= 0) value = std::max<int64_t>(0, groupBuyPrice(0).value_or(0));
  return capToShopPrice(classId, value);
}

int64_t itemPrice(const WholeItem& item) {
  if (shopSellIsGem(item.classId)) return 500;
  int64_t value = shopSellOwnValue(item.classId);
  if (item.group >= 1)
    if (const std::optional<int64_t> g = groupBuyPrice(item.group); g && *g > 0)
      value = std::max(value, *g + enhanceBonus(item.enhanceLevel));
  value = std::max(value, quarterOfShopPrice(item.classId));
  if (value <= 0) value = std::max<int64_t>(0, groupBuyPrice(0).value_or(0));
  // A plain item never fetches more than half the vendor's own price.
  const bool plain = item.enhanceLevel < 1 && !item.hasShards && !item.crafted;
  return plain ? capToShopPrice(item.classId, value) : value;
}

WholeItem wholeItemOf(const HeadlessInventoryEntry& row) {
  return {row.itemClassId, groupOf(row.itemClassId), row.enhanceLevel, !row.appliedShardClassIds.empty(),
          row.craft.has_value()};
}

std::optional<int64_t> sellOneUnit(items::Bag& bag, int64_t index) {
  if (index < 0 || index >= int64_t(bag.size())) return std::nullopt;
  HeadlessInventoryEntry& row = bag[size_t(index)];
  if (sellsAsUnit(row.itemClassId)) {
    const int64_t price = unitPrice(row.itemClassId, groupOf(row.itemClassId));
    if (price < 1 || row.count < 1) return std::nullopt;
    if (row.count <= 1)
      bag.erase(bag.begin() + index);
    else
      --row.count;
    return price;
  }
  const int64_t price = itemPrice(wholeItemOf(row));
  if (price < 1) return std::nullopt;
  bag.erase(bag.begin() + index);
  return price;
}

SimEvents applySellInventorySlot(const SellInventorySlotIntent& intent, const SellActorLookup& actorOf) {
  std::optional<items::ItemActorRef> actor = actorOf ? actorOf(intent.actorId) : std::nullopt;
  if (!actor) return {};
  items::Bag& bag = actor->inventory;
  int64_t index = items::InventoryRowLookup::resolve(bag, intent.inventoryIndex, intent.itemInstanceId,
                                                      intent.itemClassId);
  if (index < 0) return {};
  const int64_t classId = bag[size_t(index)].itemClassId;
  int64_t total = 0;
  while (true) {
    const std::optional<int64_t> gold = sellOneUnit(bag, index);
    if (!gold) break;
    total = std::min(total + *gold, std::numeric_limits<int64_t>::max() / 2);
    // A gem goes one at a time even when all are asked for, and a class
    // that does not stack was one whole row.
    if (!intent.sellAll || shopSellIsGem(classId) || !sellsAsUnit(classId)) break;
    if (index < int64_t(bag.size()) && bag[size_t(index)].itemClassId == classId) continue;
    auto next = std::find_if(bag.begin(), bag.end(), [&](const HeadlessInventoryEntry& r) {
      return r.itemClassId == classId;
    });
    if (next == bag.end()) break;
    index = int64_t(next - bag.begin());
  }
  if (total <= 0) return {};
  ShopSellEvent sale;
  sale.actorId = intent.actorId;
  sale.goldGained = total;
  sale.inventoryIndex = intent.inventoryIndex;
  return {makeEvent(std::move(sale)), makeEvent(items::EquipAuthority::equipmentChangedEvent(intent.actorId, *actor))};
}

}  // namespace vorthune::shop_sell
