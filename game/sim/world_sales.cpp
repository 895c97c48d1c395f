/*
 * Prices bag rows for sale to a vendor and carries the sale out. applySellInventorySlot finds the
 * actor and the row, then calls sellOneUnit, which takes a price from unitPrice or itemPrice
 * before it touches the bag. Both start from the item's salvage worth, raise it to what vendor
 * prices suggest and may cap it against the shop's own offer. Sums in the worth calculation
 * saturate instead of wrapping. No gold is credited here: the total leaves in the sale event,
 * followed by an equipment event.
 */
#include "sim/world_sales.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "imports/item_balance.h"
#include "imports/shop_import.h"
#include "sim/items/elemental_shard_catalog.h"
#include "sim/items/gear_tiers.h"
#include "sim/salvage.h"
#include "sim/items/equip_authority.h"
#include "sim/protocol/event_economy.h"
#include "sim/items/forge_gems.h"

namespace vorthune::shop_sell {

namespace {

using forge_gems::kBlessedGem;
using forge_gems::kSoulGem;

bool shopSellIsGem(int64_t classId) { return classId == kSoulGem || classId == kBlessedGem; }


// The fixed worth of one unit of a few classes.
int64_t shopSellFixedUnitValue(int64_t classId) {
  // Zero means the class has no fixed worth.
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

// The monster collectibles whose worth is fixed here.
int64_t shopSellCollectibleValue(int64_t classId) {
  // These figures are not final; shopSellUnit passes them through monsterCollectibleGold.
  switch (classId) {
    case 9638: case 9643: case 9644: case 9645: return 30000;
    case 9763: return 40000;
    case 9640: case 9641: case 9642: case 9649: case 9764: case 9765: case 9766: case 9767:
    case 9774: case 9775: case 9776: case 11328: case 11329: case 11330: case 11331: case 11332: return 50000;
    default: return 0;
  }
}

// A hit here settles the worth in shopSellItem at once, so shards, crafting and enhancement add
// nothing to that worth.
std::optional<int64_t> shopSellJewelleryValue(int64_t classId) {
  switch (classId) {
    case 9329: return 20000;
    case 9639:
    case 9650: return salvage::salvageGoldForGroup(6) / 2;
    case 9674: return 50000;
    case 522:
    case 526: return 50;
    default: return std::nullopt;
  }
}

// Vyre coin prices of the pets and wings no offer prices in coins.
std::optional<int64_t> shopSellFixedVyrePrice(int64_t classId) {
  // These are coins, not gold. vyreShopSellGold pays 125 gold a coin, so 5000 becomes 625000.
  switch (classId) {
    case 11475: return 5000;
    case 11476: return 6000;
    case 11477: return 8000;
    case 12364: case 12365: case 12366: case 12367: return 7500;
    case 12368: case 12369: case 12370: case 12371: return 15000;
    case 12372: case 12373: case 12374: case 12375: return 30000;
    default: return std::nullopt;
  }
}

// Expects a regular shard id; for a cluster shard the caller subtracts 18 first.
int64_t shopSellShardTierBonus(int64_t regularId) {
  switch (ElementalShardCatalog::tierIndexForRegularId(regularId)) {
    case 0: return 500;
    case 1: return 1000;
    case 2: return 1500;
    default: return 0;
  }
}

int64_t shopSellAdd(int64_t a, int64_t b) {
  constexpr int64_t kCeiling = std::numeric_limits<int64_t>::max() / 4;
  // Compares before adding, so the sum never overflows. The ceiling is a quarter of the int64
  // range, which leaves room to add two capped values.
  if (b > 0 && a > kCeiling - b) return kCeiling;
  return a + b;
}

int64_t shopSellTimes(int64_t a, int64_t b) {
  constexpr int64_t kCeiling = std::numeric_limits<int64_t>::max() / 4;
  if (a <= 0 || b <= 0) return 0;
  // Dividing the ceiling first shows whether the product would pass it without computing it. A
  // zero or negative factor counts as nothing.
  return a > kCeiling / b ? kCeiling : a * b;
}

// A forge mineral is worth its share of the gold of the lowest item group
// of its tier; a mineral of both sets takes the smaller share.
int64_t shopSellMineralGold(int64_t classId) {
  // Being optional, it tells "in neither set so far" apart from a worth of 0.
  std::optional<int64_t> first;
  for (items::GearMineralSet set : {items::GearMineralSet::weapon, items::GearMineralSet::armor}) {
    const int64_t tier = items::GearTiers::groupOfMineral(set, classId);
    // A tier below 1 means the mineral does not belong to this set.
    if (tier < 1) continue;
    const std::vector<int64_t> groups = items::GearTiers::progressionGroupsOf(tier);
    const int64_t gold = groups.empty() ? 0 : salvage::salvageGoldForGroup(groups.front());
    // With group gold of 1000 and 5 units, one mineral is worth 1000 / 10 = 100.
    const int64_t value = gold / (2 * items::GearTiers::mineralUnits(tier));
    // A worth of 0 from the weapon set gives way to the armor set's value even when that is
    // larger; otherwise the smaller one wins.
    if (!first) {
      first = value;
    } else if (*first == 0 || value < *first) {
      first = value;
    }
  }
  return first.value_or(0);
}

// Asks as if the item were unique; shopSellItem asks again with the entry's real flag and gives 0
// if the kind is then refused.
bool shopSellIsGearKind(ItemKind k) { return salvage::salvageGearKindAccepted(k, true); }

// Sigil recipes may name each other; a chain this deep is a broken catalogue.
constexpr int kShopSellMaxDepth = 8;

// Declared ahead because shopSellItem and shopSellUnit call each other; the depth passed along
// bounds that recursion.
int64_t shopSellUnit(int64_t classId, int depth);

int64_t shopSellItem(int64_t classId, const std::vector<int64_t>& shards, const std::optional<std::string>& element,
                     const std::optional<items::CraftedItemData>& craft, int64_t enhanceLevel,
                     std::optional<int64_t> groupArg, int depth) {
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(classId);
  // Only a catalogued item that is not gear leaves here. A class without an entry goes on and is
  // valued by the group and investments it was given.
  if (e && !shopSellIsGearKind(e->kind)) return shopSellUnit(classId, depth);
  if (const std::optional<int64_t> fixed = shopSellJewelleryValue(classId)) return *fixed;
  const bool unique = e && e->unique;
  if (e && !salvage::salvageGearKindAccepted(e->kind, unique)) return 0;
  // The caller's group wins over the catalogue's, even when it is 0.
  const int64_t group = groupArg ? *groupArg : e ? e->group : 0;
  const salvage::ItemInvestment refund =
      salvage::SalvageInvestment::of(shards, element, craft, enhanceLevel, classId).refund();
  const salvage::GemExpectation gems = salvage::salvageGemRefundExpectation(enhanceLevel);
  int64_t value = salvage::salvageGoldForGroup(group, unique);
  value = shopSellAdd(value, refund.gold);
  // Each expected gem count is floored on its own: 2.7 and 1.4 make 3 gems, worth 1500.
  value = shopSellAdd(value, (int64_t(std::floor(gems.soulGems)) + int64_t(std::floor(gems.blessedGems))) * 500);
  if (unique) value = shopSellAdd(value, shopSellTimes(std::max<int64_t>(group, 1), 1000));
  // A unique of group 4 gains 4000 from the line above and 600 here. A unique of group 0 still
  // gains 1000 above and nothing here.
  if (group > 0) value = shopSellAdd(value, shopSellTimes(group, 150));
  for (const auto& [material, count] : refund.items)
    if (count > 0) value = shopSellAdd(value, shopSellTimes(shopSellUnit(material, depth + 1), count));
  // A catalogued item that comes to nothing is still worth 50, an unknown one 0.
  if (value < 1) return e ? 50 : 0;
  return value;
}

// The checks run from the most specific to the most general and the first match decides, so their
// order matters for a class that fits several.
int64_t shopSellUnit(int64_t classId, int depth) {
  // Past the limit a branch adds 0, which ends recipes that lead back to themselves.
  if (depth > kShopSellMaxDepth) return 0;
  switch (classId) {
    case kSoulGem:
    case kBlessedGem:
    case 8533:
    case 8536: return shopSellFixedUnitValue(classId);
    default: break;
  }
  if (ElementalShardCatalog::isSalvageableShardId(classId))
    return salvage::salvageGoldForRegularShard(classId) + shopSellShardTierBonus(classId);
  if (ElementalShardCatalog::isSalvageableShardId(classId - 18))  // the cluster shards
    return salvage::salvageGoldForRegularShard(classId - 18) + shopSellShardTierBonus(classId - 18);
  if (salvage::isOfferAltairSalvageItem(classId)) return salvage::salvageGoldForOfferAltairItem(classId);
  if (const int64_t v = shopSellCollectibleValue(classId); v > 0) return salvage::monsterCollectibleGold(double(v));
  if (classId == 9324 || classId == 9330) return shopSellFixedUnitValue(classId);
  if (items::GearTiers::isMineral(classId)) return shopSellMineralGold(classId);
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(classId);
  if (!e) return 0;
  // Only gear kinds go to shopSellItem, which sends only non-gear back, so the two cannot bounce
  // one item between them.
  if (!e->sigilRecipe) return shopSellIsGearKind(e->kind) ? shopSellItem(classId, {}, {}, {}, 0, {}, depth + 1) : 0;
  int64_t sum = 0;
  for (const auto& [input, count] : e->sigilRecipe->inputs)
    sum = shopSellAdd(sum, shopSellTimes(shopSellUnit(input, depth + 1), count));
  // A recipe is worth half its inputs: two at 500 and one at 1000 sum to 2000 and give 1000.
  return sum / 2;
}

int64_t shopSellClampedGold(double v) {
  if (!std::isfinite(v) || v <= 0) return 0;
  // Converting a double beyond the int64 range is undefined, so large values stop at half the
  // range. What is left loses its fraction.
  if (v >= double(std::numeric_limits<int64_t>::max() / 2)) return std::numeric_limits<int64_t>::max() / 2;
  return int64_t(v);
}

}  // namespace

// No value means that no vendor offers the item for gold, while 0 means that some vendor gives it
// away; capToShopPrice treats the two differently.
std::optional<double> cheapestGoldUnitPrice(int64_t classId) {
  std::optional<double> best;
  for (const auto& [id, vendor] : ShopBalanceData::vendors()) {
    (void)id;
    const ShopOffer* offer = vendor.offersByItem.find(classId);
    if (!offer) continue;
    // A free offer in any currency makes the item worth nothing to a vendor.
    if (offer->price < 1) return 0.0;
    if (offer->currency != ShopCurrency::gold) continue;
    // Offers are compared per piece: 100 gold for 20 pieces is 5 each. A count below 1 is read as
    // 1.
    const double unit = double(offer->price) / double(std::max<int64_t>(offer->count, 1));
    if (!best || unit < *best) best = unit;
  }
  return best;
}

std::optional<double> cheapestVyreCoinUnitPrice(int64_t classId) {
  std::optional<double> best;
  for (const auto& [id, vendor] : ShopBalanceData::vendors()) {
    (void)id;
    const ShopOffer* offer = vendor.offersByItem.find(classId);
    // A price of zero gets no special treatment here; vyreShopSellGold turns down a result that is
    // not positive.
    if (!offer || offer->currency != ShopCurrency::vyreCoins) continue;
    const double unit = double(offer->price) / double(std::max<int64_t>(offer->count, 1));
    if (!best || unit < *best) best = unit;
  }
  return best;
}

int64_t vyreShopSellGold(int64_t classId, int64_t enhanceLevel) {
  const std::optional<ItemKind> kind = ItemBalanceData::kindFor(classId);
  if (!kind || (*kind != ItemKind::pet && *kind != ItemKind::wings)) return 0;
  std::optional<double> coins = cheapestVyreCoinUnitPrice(classId);
  // The fixed table is asked only when no vendor offers the item for coins.
  if (!coins)
    if (const std::optional<int64_t> fixed = shopSellFixedVyrePrice(classId)) coins = double(*fixed);
  if (!coins || !(*coins > 0)) return 0;
  // Enhancement adds gold for wings only; a pet's level is ignored.
  const int64_t bonus = *kind == ItemKind::wings ? enhanceBonus(enhanceLevel) : 0;
  return shopSellAdd(bonus, shopSellClampedGold(std::round(*coins * 125)));
}

int64_t ItemSellValue::unit(int64_t classId) { return shopSellUnit(classId, 0); }

int64_t ItemSellValue::item(int64_t classId, const std::vector<int64_t>& shards,
                            const std::optional<std::string>& element,
                            const std::optional<items::CraftedItemData>& craft, int64_t enhanceLevel,
                            std::optional<int64_t> group) {
  return shopSellItem(classId, shards, element, craft, enhanceLevel, group, 0);
}

int64_t quarterOfShopPrice(int64_t classId) {
  const std::optional<double> unit = cheapestGoldUnitPrice(classId);
  if (!unit || !(*unit > 0)) return 0;
  // A price of 10 gives 2.5, rounded to 3; a price of 1 rounds to 0 and is lifted to 1.
  return std::max<int64_t>(1, shopSellClampedGold(std::round(*unit * 0.25)));
}

int64_t capToShopPrice(int64_t classId, int64_t gold) {
  const std::optional<double> unit = cheapestGoldUnitPrice(classId);
  if (!unit) return gold;
  // From 2 up the cap is half the price, so 5 allows 2. Below that halving would leave nothing, so
  // the price itself is floored: 1.5 allows 1 and a free item 0.
  const int64_t cap = *unit >= 2 ? shopSellClampedGold(std::floor(*unit / 2)) : shopSellClampedGold(std::floor(*unit));
  return std::min(gold, cap);
}

// Group 0 serves both price functions as the last resort for items that come to nothing otherwise.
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

// Grows by 500 a level up to 4500 at level 9, then doubles: 9000 at 10 and 18000 at 11.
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

// Decides both how sellOneUnit prices a row and whether a sell-all request may go on past the
// first sale.
bool sellsAsUnit(int64_t classId) { return shopSellIsGem(classId) || items::headlessStackableItem(classId); }

int64_t unitPrice(int64_t classId, int64_t group) {
  if (shopSellIsGem(classId)) return 500;
  int64_t value = ItemSellValue::unit(classId);
  if (group >= 1)
    if (const std::optional<int64_t> g = groupBuyPrice(group); g && *g > 0) value = std::max(value, *g);
  value = std::max(value, quarterOfShopPrice(classId));
  // The fallback runs before the cap, so it too is held to the vendor's price. With a worth of 30,
  // a group price of 40 and a shop price of 60, the value rises to 40 and is capped at 30.
  if (value <= 0) value = std::max<int64_t>(0, groupBuyPrice(0).value_or(0));
  return capToShopPrice(classId, value);
}

int64_t itemPrice(const WholeItem& item) {
  if (shopSellIsGem(item.classId)) return 500;
  int64_t value = ItemSellValue::item(item.classId, item.appliedShardClassIds, item.attackElement, item.craft,
                                      item.enhanceLevel, item.group);
  // The group price covers a bare item, so the enhancement is added before comparing: 2000 at
  // level 10 becomes 11000.
  if (item.group >= 1)
    if (const std::optional<int64_t> g = groupBuyPrice(item.group); g && *g > 0)
      value = std::max(value, shopSellAdd(*g, enhanceBonus(item.enhanceLevel)));
  value = std::max({value, quarterOfShopPrice(item.classId), vyreShopSellGold(item.classId, item.enhanceLevel)});
  if (value <= 0) value = std::max<int64_t>(0, groupBuyPrice(0).value_or(0));
  // A plain item never fetches more than half the vendor's own price.
  const bool plain = item.enhanceLevel < 1 && item.appliedShardClassIds.empty() && !item.craft;
  // An attack element alone does not lift the cap; enhancement, shards or crafting do.
  return plain ? capToShopPrice(item.classId, value) : value;
}

WholeItem wholeItemOf(const HeadlessInventoryEntry& row) {
  // Filled by position, so the order must match the fields of WholeItem. The group comes from the
  // catalogue, not from the row.
  return {row.itemClassId, groupOf(row.itemClassId), row.enhanceLevel, row.appliedShardClassIds, row.attackElement,
          row.craft};
}

// Returns the gold for what it removed, or nothing with the bag left as it was.
std::optional<int64_t> sellOneUnit(items::Bag& bag, int64_t index) {
  if (index < 0 || index >= int64_t(bag.size())) return std::nullopt;
  HeadlessInventoryEntry& row = bag[size_t(index)];
  if (sellsAsUnit(row.itemClassId)) {
    // Priced before the bag changes, because erasing a row invalidates the reference to it.
    const int64_t price = unitPrice(row.itemClassId, groupOf(row.itemClassId));
    if (price < 1 || row.count < 1) return std::nullopt;
    if (row.count <= 1)
      bag.erase(bag.begin() + index);
    else
      --row.count;
    return price;
  }
  // A row that does not sell by the unit goes whole for one price, whatever its count.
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
  // Copied out because the sale may erase the row, and the loop still needs the class.
  const int64_t classId = bag[size_t(index)].itemClassId;
  int64_t total = 0;
  while (true) {
    const std::optional<int64_t> gold = sellOneUnit(bag, index);
    // Stopping here keeps the gold already earned by earlier passes.
    if (!gold) break;
    total = std::min(total + *gold, std::numeric_limits<int64_t>::max() / 2);
    // A gem goes one at a time even when all are asked for, and a class
    // that does not stack was one whole row.
    if (!intent.sellAll || shopSellIsGem(classId) || !sellsAsUnit(classId)) break;
    // After a row is used up, the same index may hold another class. With rows A, B, A and single
    // counts, selling index 0 leaves B there, and the search below finds the second A at index 1.
    // Every pass removes a unit, so the loop ends.
    if (index < int64_t(bag.size()) && bag[size_t(index)].itemClassId == classId) continue;
    auto next = std::find_if(bag.begin(), bag.end(), [&](const HeadlessInventoryEntry& r) {
      return r.itemClassId == classId;
    });
    if (next == bag.end()) break;
    index = int64_t(next - bag.begin());
  }
  // Each sale brings at least 1 gold, so a zero total means that nothing left the bag and no event
  // is due.
  if (total <= 0) return {};
  ShopSellEvent sale;
  sale.actorId = intent.actorId;
  sale.goldGained = total;
  // Reports the index the request named, which may differ from the row that was resolved and sold.
  sale.inventoryIndex = intent.inventoryIndex;
  return {makeEvent(std::move(sale)), makeEvent(items::EquipAuthority::equipmentChangedEvent(intent.actorId, *actor))};
}

}  // namespace vorthune::shop_sell
