#include "sim/salvage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "sim/character_build/elemental_shards.h"

namespace vorthune::salvage {

namespace {

constexpr int64_t kSalvageGoldCeiling = std::numeric_limits<int64_t>::max() / 4;

int64_t salvageSaturatingAdd(int64_t a, int64_t b) { return a > kSalvageGoldCeiling - b ? kSalvageGoldCeiling : a + b; }

int64_t salvageSaturatingMul(int64_t a, int64_t b) {
  if (a <= 0 || b <= 0) return 0;
  return a > kSalvageGoldCeiling / b ? kSalvageGoldCeiling : a * b;
}

bool salvageIsOfferAltarTableId(int64_t classId, int64_t* gold) {
  struct Row {
    int64_t id, gold;
  };
  static constexpr Row kRows[] = {{9636, 15000}, {9637, 50000}, {9646, 40000}, {9647, 40000},
                                  {9648, 50000}, {9651, 40000}, {9652, 40000}, {9653, 50000},
                                  {9654, 50000}, {9655, 1500},  {9656, 50000}};
  for (const Row& r : kRows)
    if (r.id == classId) {
      *gold = r.gold;
      return true;
    }
  return false;
}

bool salvageIsFixedCollectible(int64_t classId) {
  static constexpr int64_t kIds[] = {9638, 9643, 9644, 9645, 9763, 9640, 9641, 9642, 9649,  9764,  9765,  9766,
                                     9767, 9774, 9775, 9776, 11328, 11329, 11330, 11331, 11332};
  return std::find(std::begin(kIds), std::end(kIds), classId) != std::end(kIds);
}

void salvageAddItem(ItemInvestment& inv, int64_t classId, int64_t count) {
  if (count > 0) inv.items[classId] = salvageSaturatingAdd(inv.items[classId], count);
}

}  // namespace

bool salvageGearKindAccepted(ItemKind kind, bool unique) {
  switch (kind) {
    case ItemKind::weapon:
    case ItemKind::armor:
    case ItemKind::helmet:
    case ItemKind::trousers:
    case ItemKind::boots: return true;
    case ItemKind::ring:
    case ItemKind::necklace: return unique;
    default: return false;
  }
}

int64_t salvageGoldForGroup(int64_t group, bool unique) {
  static constexpr std::array<int64_t, 10> kGold{100, 200, 600, 2500, 5000, 10000, 15000, 30000, 60000, 120000};
  if (group <= 0) return 0;
  int64_t gold = kGold[size_t(std::min<int64_t>(group, 10) - 1)];
  for (int64_t g = 11; g <= group && gold < kSalvageGoldCeiling; ++g) gold = salvageSaturatingMul(gold, 2);
  return unique ? salvageSaturatingMul(gold, 20) : gold;
}

GemExpectation expectedEnhanceGemsToLevel(int64_t enhanceLevel) {
  const int64_t level = std::clamp<int64_t>(enhanceLevel, 0, 7);
  if (level == 7) return {6.538461538461538, 1.5384615384615383};
  return {double(level), 0};
}

GemExpectation salvageGemRefundExpectation(int64_t enhanceLevel) {
  const GemExpectation e = expectedEnhanceGemsToLevel(enhanceLevel);
  return {e.blessed / 2, e.soul / 2};
}

int64_t salvageGoldForRegularShard(int64_t classId) {
  if (!ElementalShardCatalog::isSalvageableShardId(classId)) return 0;
  switch (ElementalShardCatalog::tierIndexForRegularId(classId)) {
    case 0: return 30000;
    case 1: return 100000;
    case 2: return 300000;
    default: return 0;
  }
}

bool isMonsterCollectible(int64_t classId) {
  return salvageIsFixedCollectible(classId) || (classId >= 9780 && classId <= 9829) ||
         (classId >= 11300 && classId <= 11321);
}

int64_t monsterCollectibleGold(double value) {
  if (!std::isfinite(value) || value <= 0) return 0;
  if (value >= double(kSalvageGoldCeiling)) return kSalvageGoldCeiling;
  return int64_t(std::llround(value));
}

int64_t salvageGoldForOfferAltairItem(int64_t classId) {
  int64_t gold = 0;
  if (!salvageIsOfferAltarTableId(classId, &gold)) {
    const ItemBalanceEntry* e = ItemBalanceData::entryFor(classId);
    gold = e ? e->salvageGold : 0;
  }
  return isMonsterCollectible(classId) ? monsterCollectibleGold(double(gold)) : gold;
}

bool isOfferAltairSalvageItem(int64_t classId) { return salvageGoldForOfferAltairItem(classId) > 0; }

int64_t temperGoldPerStep(int64_t group) {
  static constexpr std::array<int64_t, 12> kStep{2000, 2000, 2800, 3800, 5300, 7200,
                                                 10000, 13800, 19000, 26300, 36200, 50000};
  return kStep[size_t(std::clamp<int64_t>(std::max<int64_t>(group, 1), 1, 11))];
}

ItemInvestment ItemInvestment::refund() const {
  ItemInvestment half;
  half.gold = gold / 2;
  for (const auto& [id, count] : items)
    if (count / 2 >= 1) half.items[id] = count / 2;
  return half;
}

ItemInvestment SalvageInvestment::of(const std::vector<int64_t>& sockets, const std::optional<std::string>&,
                                     const std::optional<items::CraftedItemData>&, int64_t enhanceLevel,
                                     int64_t classId) {
  ItemInvestment inv;
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(classId);
  if (!e) return inv;
  const int64_t b = std::max<int64_t>(e->group, 1);
  // Tempering: step i took the item from +i to +(i + 1); only steps 9..19 count.
  for (int64_t i = 9; i < enhanceLevel && i < 20; ++i) {
    inv.gold = salvageSaturatingAdd(inv.gold, salvageSaturatingMul(salvageSaturatingMul(temperGoldPerStep(e->group), b), i));
    const int64_t d = (i * b + 3) / 4;
    if (e->unique) {
      salvageAddItem(inv, kBlessedGem, d);
      salvageAddItem(inv, kSoulGem, d);
    } else {
      salvageAddItem(inv, kBlessedGem, d - d / 2);
      salvageAddItem(inv, kSoulGem, d / 2);
    }
  }
  for (size_t k = 0; k < sockets.size(); ++k) {
    if (e->unique) salvageAddItem(inv, kSoulShard, salvageSaturatingMul(b, int64_t(k + 1)));
    const int64_t shard = sockets[k];
    if (!ElementalShardCatalog::isSalvageableShardId(shard)) continue;
    inv.gold = salvageSaturatingAdd(
        inv.gold, ElementalShardCatalog::applyGoldCostForGroupAndShardTier(
                      e->group, ElementalShardCatalog::tierIndexForRegularId(shard)));
    salvageAddItem(inv, shard, 1);
  }
  return inv;
}

}  // namespace vorthune::salvage
