/*
 * Converts between regular shard ids and their element and tier, puts shards into socket lists and
 * prices the work. Ids run three per element in the order of one table, so both directions are
 * arithmetic on that table. The price is a power of a tier-dependent base with the item group as
 * exponent, held to a cap from group 5 upwards.
 */
#include "sim/items/elemental_shard_catalog.h"

#include <algorithm>
#include <cmath>

namespace vorthune {

namespace {

// This order is part of the id layout, so moving an element changes what existing ids mean. Id
// 9604 has offset 4, which is fire (4 / 3 = 1) at tier index 1 (4 % 3).
constexpr DamageElement kShardElementOrder[] = {DamageElement::blood,     DamageElement::fire,  DamageElement::ice,
                                                DamageElement::lightning, DamageElement::earth, DamageElement::death};

}  // namespace

std::optional<DamageElement> ElementalShardCatalog::elementForRegularId(int64_t id) {
  if (!isSalvageableShardId(id)) return std::nullopt;
  return kShardElementOrder[(id - kFirstRegularId) / 3];
}

int64_t ElementalShardCatalog::tierIndexForRegularId(int64_t id) {
  return isSalvageableShardId(id) ? (id - kFirstRegularId) % 3 : -1;
}

std::optional<int64_t> ElementalShardCatalog::regularIdFor(DamageElement element, int64_t tier) {
  if (tier < 0 || tier > 2) return std::nullopt;
  for (int64_t p = 0; p < 6; ++p) {
    if (kShardElementOrder[p] == element) return kFirstRegularId + 3 * p + tier;
  }
  return std::nullopt;
}

bool ElementalShardCatalog::targetKindAcceptsShards(ItemKind kind) {
  return kind == ItemKind::weapon || itemKindIsArmourPiece(kind);
}

// Fills the first empty socket, or lengthens the list when there is none; no slot limit is checked
// here.
std::vector<int64_t> ElementalShardCatalog::withShardSocketed(const std::vector<int64_t>& sockets, int64_t shardId) {
  std::vector<int64_t> out = sockets;
  auto it = std::find(out.begin(), out.end(), kEmptySocketId);
  if (it != out.end()) {
    *it = shardId;
  } else {
    out.push_back(shardId);
  }
  return out;
}

std::optional<int64_t> ElementalShardCatalog::socketCostCapForGroup(int64_t group) {
  switch (group) {
    case 5: return 150'000;
    case 6: return 250'000;
    case 7: return 400'000;
    case 8: return 600'000;
    case 9: return 1'000'000;
    default: break;
  }
  if (group < 10) return std::nullopt;
  // Past some eighty groups the cap would overflow once multiplied by the
  // tier factor; it stops growing there.
  constexpr int64_t kCeiling = 100'000'000'000'000'000;
  int64_t cap = 1'000'000;
  // Each group past 9 multiplies the cap by one and a half: 1,500,000 for group 10 and 2,250,000
  // for group 11.
  for (int64_t g = 10; g <= group && cap < kCeiling; ++g) cap = std::min(cap * 3 / 2, kCeiling);
  return cap;
}

int64_t ElementalShardCatalog::applyGoldCostForGroupAndShardTier(int64_t groupIn, int64_t tier) {
  const int64_t group = std::max<int64_t>(groupIn, 0);
  const auto cap = socketCostCapForGroup(group);
  const int64_t factor = tier == 1 ? 3 : tier == 2 ? 8 : 1;
  std::optional<int64_t> capped;
  if (cap) capped = *cap * factor;
  // Groups above 9 take the cap directly, because the power below would soon overflow.
  if (capped && group > 9) return *capped;
  const int64_t base = tier == 1 ? 15 : tier == 2 ? 20 : 10;
  int64_t cost = 1;
  for (int64_t i = 0; i < group; ++i) cost *= base;  // groups up to 9 here: at most 20^9
  cost += 10;
  // Group 5 at tier 0 costs 100,010, under its cap of 150,000. At tier 2 the power gives
  // 3,200,010, so the cap of 1,200,000 applies.
  if (capped && cost >= *capped) return *capped;
  return cost;
}

int64_t ElementalShardCatalog::applyGoldCostForRegularShard(int64_t shardId, int64_t group) {
  if (!isSalvageableShardId(shardId)) return 0;
  return applyGoldCostForGroupAndShardTier(group, tierIndexForRegularId(shardId));
}

double ElementalShardCatalog::iceSlowFactorForPercent(double percent) {
  // A slow of 30 percent gives 0.7, and anything from 100 up stops at 0 instead of turning
  // negative.
  if (percent > 0 || std::isnan(percent)) return std::clamp(1 - percent / 100, 0.0, 1.0);
  return 1;
}

}  // namespace vorthune
