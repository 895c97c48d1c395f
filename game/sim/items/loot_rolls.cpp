/*
 * Turns a creature's loot table and strength into item stacks and coin piles, and recognises coins
 * in drops, ground piles and saved bags. A kill's items go through rollMonsterItemDrops, which
 * rolls the table, filters it and then appends the gems; coins come separately from
 * rollGoldPileAmounts, which ends in decomposeGoldValue. Both item paths meet in scaledChance and
 * rollDropCopies. No state is kept between calls, but the draw functions advance the caller's
 * stream, so the number and order of draws are part of the behaviour: moving a roll changes the
 * results for the same stream.
 */
#include "sim/items/loot_rolls.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "imports/catalog_json.h"
#include "imports/item_balance.h"
#include "imports/monster_services.h"
#include "sim/items/gear_tiers.h"
#include "sim/items/forge_gems.h"

namespace vorthune::items {
namespace {
// The result is an expected number of copies and may exceed 1: chance 0.2 at rate 3 with bonus 50
// gives 0.2 * 3 * 1.5 = 0.9. The negated test also turns NaN into 0.
double scaledChance(double chance, int64_t rate, int64_t bonus) {
  if (!(chance > 0)) return 0;
  double c = chance * double(sanitizeRateMultiplier(rate));
  // The clamp keeps this factor between 0.01 and 101, so a penalty shrinks a chance but cannot
  // make it negative.
  if (bonus != 0) c *= double(std::clamp<int64_t>(bonus, -99, 10000) + 100) / 100.0;
  return c;
}
// A draw outside 0..n-1 is pulled to the nearer end, so callers can index with the result once n
// is at least 1. For n of 0 or less the answer is 0 and no draw is used.
int64_t boundedIndex(const IndexDraw& index, int64_t n) {
  if (n <= 0) return 0;
  return std::clamp<int64_t>(index(n), 0, n - 1);
}
bool rowIsUnique(const LootTableRow& r) {
  if (r.uniqueGroup >= 1) return true;
  const auto* e = ItemBalanceData::entryFor(r.itemId);
  return e && e->unique;
}
}  // namespace


int64_t sanitizeRateMultiplier(int64_t m) { return m > 0 ? m : 1; }

// The draw comes before the chance is looked at, so a row with no chance still uses one number and
// later rows keep their place in the stream.
int64_t rollDropCopies(const UnitDraw& unit, double chance) {
  double r = unit();
  if (!(chance > 0)) return 0;
  // Huge or non-finite chances cap at 100 copies before any conversion.
  if (!(chance < 100)) return 100;
  // The whole part is certain and the fraction is the chance of one more: 2.3 gives 3 copies when
  // r is below 0.3, otherwise 2.
  double f = std::floor(chance);
  int64_t copies = int64_t(f) + (r < chance - f ? 1 : 0);
  return std::min<int64_t>(copies, 100);
}

double overflowDropChance(int64_t rateMultiplier, int64_t bonusPercent, double baseChance) {
  return scaledChance(baseChance, rateMultiplier, bonusPercent);
}

// Each row takes one unit draw. Each copy then takes an index draw for its amount if the row has a
// range, and another for its class if it names a non-empty group. Copies stay separate stacks,
// even of the same class.
std::vector<LootDrop> rollLootDrops(const std::vector<LootTableRow>& rows, const UnitDraw& unit, int64_t bonusPercent,
                                    int64_t rateMultiplier, const GroupLookup& groups, const IndexDraw& index) {
  std::vector<LootDrop> out;
  for (const auto& row : rows) {
    int64_t copies = rollDropCopies(unit, scaledChance(row.chance, rateMultiplier, bonusPercent));
    // Capped after the roll, so a high rate cannot multiply a unique item and the row still uses
    // its draw.
    if (copies > 1 && rowIsUnique(row)) copies = 1;
    for (int64_t c = 0; c < copies; ++c) {
      int64_t amount = row.minCount;
      if (row.maxCount > row.minCount) {
        // The span is bounded so a hostile row cannot overflow it.
        int64_t span = std::min<int64_t>(row.maxCount - row.minCount, std::numeric_limits<int32_t>::max()) + 1;
        amount = row.minCount + boundedIndex(index, span);
      }
      if (amount < 1) continue;
      int64_t classId = 0;
      // A unique group wins over an item group, and either wins over the fixed item id. An empty
      // pool drops just this copy.
      if (row.uniqueGroup >= 1 || row.itemGroup > 0) {
        bool unique = row.uniqueGroup >= 1;
        auto pool = item_groups::itemIdsInGroupPool(unique ? row.uniqueGroup : row.itemGroup, groups, unique);
        if (pool.empty()) continue;
        classId = pool[size_t(boundedIndex(index, int64_t(pool.size())))];
      } else {
        classId = row.itemId;
        if (classId < 1) continue;
      }
      int64_t tier = GearTiers::hasTiers(classId) ? GearTiers::tierOfGroup(GearTiers::groupOf(classId)) : 0;
      out.push_back({classId, amount, tier});
    }
  }
  return out;
}

std::vector<LootDrop> rollUniversalJewelDrops(const UnitDraw& unit, int64_t bonusPercent, int64_t rateMultiplier,
                                              std::optional<int64_t> group) {
  // Higher creature groups raise the gem chance in steps at 4, 7 and 15. Group 7 at rate 10
  // without a bonus gives 1.5 * 0.008 * 10 = 0.12 for each gem.
  double factor = 1.0;
  if (group && *group >= 15) {
    factor = 2.0;
  } else if (group && *group >= 7) {
    factor = 1.5;
  } else if (group && *group >= 4) {
    factor = 1.25;
  }
  double chance = overflowDropChance(rateMultiplier, bonusPercent, factor * 0.008);
  // The two gems share a chance but roll independently, and both draws are made whatever the first
  // one gives.
  int64_t soul = rollDropCopies(unit, chance);
  int64_t blessed = rollDropCopies(unit, chance);
  std::vector<LootDrop> out;
  if (soul > 0) out.push_back({forge_gems::kSoulGem, soul, 0});
  if (blessed > 0) out.push_back({forge_gems::kBlessedGem, blessed, 0});
  return out;
}

std::vector<LootDrop> withoutForgeOnlyGear(std::vector<LootDrop> drops) {
  std::erase_if(drops, [](const LootDrop& d) { return monster_gear_loot_policy::isForgeOnlyItem(d.itemClassId); });
  return drops;
}

std::vector<LootDrop> rollMonsterItemDrops(const std::vector<LootTableRow>& rows, const UnitDraw& unit,
                                           int64_t rateMultiplier, const GroupLookup& groups,
                                           std::optional<int64_t> creatureGroup, const IndexDraw& index,
                                           int64_t dropRateBonusPercent) {
  // The filter works on finished stacks, so removed gear has already used its draws. The gems are
  // appended afterwards and do not pass through it.
  auto drops = withoutForgeOnlyGear(rollLootDrops(rows, unit, dropRateBonusPercent, rateMultiplier, groups, index));
  auto gems = rollUniversalJewelDrops(unit, dropRateBonusPercent, rateMultiplier, creatureGroup);
  drops.insert(drops.end(), gems.begin(), gems.end());
  return drops;
}

int64_t monsterGoldStrength(int64_t experience, int64_t maxHp) {
  double x = 0.2 * double(experience) + 0.15 * double(maxHp);
  // Above 5000 the strength grows with the square root: 20000 becomes 10000. Both formulas give
  // 5000 at the border, so there is no jump.
  if (x > 5000) return catalog::roundHalfAway(std::sqrt(x / 5000.0) * 5000.0);
  return std::max<int64_t>(1, catalog::roundHalfAway(x));
}

int64_t rollGoldAmount(int64_t experience, int64_t maxHp, const IndexDraw& index) {
  int64_t s = monsterGoldStrength(experience, maxHp);
  // Spreads the strength by about a third either way. For 480, d is 160, the draw covers 0..320,
  // the strength lands in 320..640 and the result in 7..13 after dividing by 48. The clamp needs s
  // to be at least 1, which monsterGoldStrength ensures.
  int64_t d = std::clamp<int64_t>(int64_t(std::ceil(double(s) / 3.0)), 1, s);
  s = s + boundedIndex(index, 2 * d + 1) - d;
  return std::max<int64_t>(1, catalog::roundHalfAway(double(std::max<int64_t>(s, 1)) / 48.0));
}

// Two straight lines that meet at group 10: 1.0 at group 1, 6.85 at 10 and 9.5 from 19 on. Group 4
// gives 1 + 3 * 0.65 = 2.95.
double goldMultiplierForMonsterGroup(std::optional<int64_t> group) {
  if (!group || *group <= 1) return 1.0;
  double g = double(std::clamp<int64_t>(*group, 1, 19));
  if (g <= 10) return 1.0 + (g - 1) * 5.85 / 9.0;
  return 6.85 + (g - 10) * (9.5 - 6.85) / 9.0;
}

std::vector<CurrencyDrop> rollGoldPileAmounts(int64_t rateMultiplier, int64_t experience, int64_t maxHp,
                                              std::optional<int64_t> creatureGroup, const UnitDraw& unit,
                                              const IndexDraw& index, int64_t bonus) {
  // Two kills in three leave no coins, and those use no index draw.
  if (unit() >= 1.0 / 3.0) return {};
  int64_t amount = rollGoldAmount(experience, maxHp, index);
  double v = double(catalog::roundHalfAway(double(amount) * goldMultiplierForMonsterGroup(creatureGroup))) *
             double(sanitizeRateMultiplier(rateMultiplier));
  // Converting a double beyond the int64_t range is undefined, so the value is capped before the
  // cast.
  int64_t value = v >= 9e18 ? int64_t(9e18) : int64_t(v);
  if (value >= 1 && bonus != 0) {
    // A penalty cannot erase a pile that was rolled: 20 at -99 would round to 0 and is kept at 1.
    value = std::max<int64_t>(
        1, catalog::roundHalfAway(double(value) * double(std::clamp<int64_t>(bonus, -99, 10000) + 100) / 100.0));
  }
  return decomposeGoldValue(value);
}

// Works from the largest metal down, at most 100 coins to a pile. 1020304 becomes 100 and 2
// crystal, 3 platinum and 4 gold. Only crystal can need several piles, since less than 10000
// remains after it.
std::vector<CurrencyDrop> decomposeGoldValue(int64_t value) {
  std::vector<CurrencyDrop> out;
  if (value < 1) return out;
  while (value >= 10000) {
    int64_t n = std::clamp<int64_t>(value / 10000, 1, 100);
    out.push_back({CurrencyMetal::crystal, n});
    value -= n * 10000;
  }
  while (value >= 100) {
    int64_t n = std::clamp<int64_t>(value / 100, 1, 100);
    out.push_back({CurrencyMetal::platinum, n});
    value -= n * 100;
  }
  while (value > 0) {
    int64_t n = std::clamp<int64_t>(value, 1, 100);
    out.push_back({CurrencyMetal::gold, n});
    value -= n;
  }
  return out;
}

PartitionedLootDrops partitionCurrencyLootDrops(const std::vector<LootDrop>& drops) {
  PartitionedLootDrops p;
  for (const auto& d : drops) {
    auto metal = coinMetalOf(d.itemClassId);
    if (!metal) {
      p.itemDrops.push_back(d);
      continue;
    }
    // A stack of 250 coins becomes piles of 100, 100 and 50; a count below 1 leaves none.
    for (int64_t left = d.count; left > 0;) {
      int64_t n = std::min<int64_t>(100, left);
      p.currencyDrops.push_back({*metal, n});
      left -= n;
    }
  }
  return p;
}

bool groundLootIsCurrency(bool currencyFlag, int64_t classId) { return currencyFlag || isCoinItemClass(classId); }

// A pile flagged as currency whose class has no metal matches nothing, not even its own class.
bool isSameCurrencyMetalLoot(bool currencyA, int64_t classA, bool currencyB, int64_t classB) {
  if (!groundLootIsCurrency(currencyA, classA) || !groundLootIsCurrency(currencyB, classB)) return false;
  auto a = coinMetalOf(classA);
  auto b = coinMetalOf(classB);
  return a && b && *a == *b;
}

// A label survives a pile being replaced only on the same floor and tile, by the same class or by
// coins of the same metal.
bool groundLootHologramStaysAttached(int64_t oldFloor, bool oldCurrency, int64_t oldClass, int64_t oldX, int64_t oldY,
                                     int64_t newFloor, bool newCurrency, int64_t newClass, int64_t newX, int64_t newY) {
  if (oldFloor != newFloor || oldX != newX || oldY != newY) return false;
  return oldClass == newClass || isSameCurrencyMetalLoot(oldCurrency, oldClass, newCurrency, newClass);
}

SweptInventoryRows sweepCurrencyFromInventoryRows(
    const std::vector<int64_t>& itemIds, const std::vector<int64_t>& counts, const std::vector<int64_t>& wearSeconds,
    const std::vector<int64_t>& upgradeLevels, const std::vector<int64_t>& materialTiers,
    const std::vector<int64_t>& enhanceLevels, const std::vector<std::optional<std::string>>& attackElements,
    const std::vector<std::vector<int64_t>>& appliedShards) {
  SweptInventoryRows s;
  // Columns may be shorter than the id column; a missing cell takes the given default, such as
  // count 1 or wear -1.
  auto at = [](const auto& col, size_t i, auto def) { return i < col.size() ? col[i] : def; };
  for (size_t i = 0; i < itemIds.size(); ++i) {
    int64_t id = itemIds[i];
    if (auto m = coinMetalOf(id)) {
      int64_t count = at(counts, i, int64_t(1));
      // Saturate: an old save's hostile count must not overflow the balance.
      long double worth = (long double)count * (long double)coinUnitGold(*m);
      long double sum = (long double)s.gold + worth;
      s.gold = sum >= 9.2e18L ? std::numeric_limits<int64_t>::max()
                              : (sum <= -9.2e18L ? std::numeric_limits<int64_t>::min() : int64_t(sum));
      continue;
    }
    // Every output column gets one entry per kept row, so the columns stay aligned after coins are
    // taken out. A new column has to be pushed here too.
    s.inventoryItemIds.push_back(id);
    s.inventoryCounts.push_back(at(counts, i, int64_t(1)));
    s.inventoryWearSeconds.push_back(at(wearSeconds, i, int64_t(-1)));
    s.inventoryUpgradeLevels.push_back(at(upgradeLevels, i, int64_t(0)));
    s.inventoryMaterialTiers.push_back(at(materialTiers, i, int64_t(0)));
    s.inventoryEnhanceLevels.push_back(at(enhanceLevels, i, int64_t(0)));
    s.inventoryAttackElements.push_back(at(attackElements, i, std::optional<std::string>()));
    s.inventoryAppliedShardClassIds.push_back(at(appliedShards, i, std::vector<int64_t>()));
  }
  return s;
}

std::vector<std::optional<int64_t>> sweepCurrencyFromHotbar(const std::vector<std::optional<int64_t>>& hotbar) {
  auto out = hotbar;
  for (auto& id : out) {
    // The slot is emptied, not removed, so the other hotbar entries keep their positions.
    if (id && isCoinItemClass(*id)) id.reset();
  }
  return out;
}

}  // namespace vorthune::items
