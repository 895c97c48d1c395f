/*
 * Works out what an item gives when salvaged and words the result for the player. Gold comes from
 * tables by group, shard tier or class id, while materials are lists of grants whose random part
 * runs entirely through the caller's roll function. A separate path adds up what tempering and
 * sockets cost an item, so that half can be handed back. The last part turns the rows a player
 * picked into an ordered batch of requests. Sums and products of gold and counts mostly pass
 * through two capped helpers, so they stop at a ceiling instead of wrapping.
 */
#include "sim/salvage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "sim/items/elemental_shard_catalog.h"

namespace vorthune::salvage {

namespace {

// A quarter of the int64 range, so adding two capped amounts still fits without overflow.
constexpr int64_t kSalvageGoldCeiling = std::numeric_limits<int64_t>::max() / 4;

// Compares against the ceiling minus b before adding, so the sum itself is never formed when it
// would pass the cap. Meant for amounts of zero or more.
int64_t salvageSaturatingAdd(int64_t a, int64_t b) { return a > kSalvageGoldCeiling - b ? kSalvageGoldCeiling : a + b; }

// A factor of zero or less gives 0, which also keeps the division below from dividing by zero.
// Dividing the ceiling first tells whether the product would pass it without computing that
// product.
int64_t salvageSaturatingMul(int64_t a, int64_t b) {
  if (a <= 0 || b <= 0) return 0;
  return a > kSalvageGoldCeiling / b ? kSalvageGoldCeiling : a * b;
}

// Writes the gold only on a hit; on a miss the caller's value is left as it was.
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

// Collectibles with scattered ids; the two contiguous id ranges are tested in
// isMonsterCollectible, and none of these ids falls inside them.
bool salvageIsFixedCollectible(int64_t classId) {
  static constexpr int64_t kIds[] = {9638, 9643, 9644, 9645, 9763, 9640, 9641, 9642, 9649,  9764,  9765,  9766,
                                     9767, 9774, 9775, 9776, 11328, 11329, 11330, 11331, 11332};
  return std::find(std::begin(kIds), std::end(kIds), classId) != std::end(kIds);
}

void salvageAddItem(ItemInvestment& inv, int64_t classId, int64_t count) {
  // A count of zero or less must not touch the map, because indexing it would create an entry with
  // count 0 and make two otherwise equal investments compare unequal.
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
  // Group 12 starts from the group 10 value: 120000, then 240000 for 11 and 480000 for 12, or
  // 9600000 when unique. The test against the ceiling ends the loop early, so a huge group does
  // not run one pass per group.
  for (int64_t g = 11; g <= group && gold < kSalvageGoldCeiling; ++g) gold = salvageSaturatingMul(gold, 2);
  return unique ? salvageSaturatingMul(gold, 20) : gold;
}

GemExpectation expectedEnhanceGemsToLevel(int64_t enhanceLevel) {
  const int64_t level = std::clamp<int64_t>(enhanceLevel, 0, 7);
  // Up to level 6 the expectation is one Soul Gem a level. Level 7 has its own entry, and anything
  // higher is clamped to it.
  if (level == 7) return {6.538461538461538, 1.5384615384615383};
  return {double(level), 0};
}

GemExpectation salvageGemRefundExpectation(int64_t enhanceLevel) {
  const GemExpectation e = expectedEnhanceGemsToLevel(enhanceLevel);
  return {e.soulGems / 2, e.blessedGems / 2};
}

int64_t salvageGoldForRegularShard(int64_t classId) {
  if (!ElementalShardCatalog::isSalvageableShardId(classId)) return 0;
  // The tier is read only once the id is known to be a salvageable shard; a tier outside 0..2 is
  // worth nothing.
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
  // NaN, infinities and amounts beyond the ceiling are handled before llround, whose result is
  // unspecified for values that do not fit. Halves round up here: 2.5 becomes 3, and 0.4 becomes
  // 0.
  if (!std::isfinite(value) || value <= 0) return 0;
  if (value >= double(kSalvageGoldCeiling)) return kSalvageGoldCeiling;
  return int64_t(std::llround(value));
}

int64_t salvageGoldForOfferAltairItem(int64_t classId) {
  int64_t gold = 0;
  // The fixed table wins over the catalogue, so a catalogue change does not move the price of an
  // id listed there.
  if (!salvageIsOfferAltarTableId(classId, &gold)) {
    const ItemBalanceEntry* e = ItemBalanceData::entryFor(classId);
    gold = e ? e->salvageGold : 0;
  }
  return isMonsterCollectible(classId) ? monsterCollectibleGold(double(gold)) : gold;
}

// Being accepted is defined by being worth gold: a class whose amount comes out as 0 is refused.
bool isOfferAltairSalvageItem(int64_t classId) { return salvageGoldForOfferAltairItem(classId) > 0; }

int64_t temperGoldPerStep(int64_t group) {
  static constexpr std::array<int64_t, 12> kStep{2000, 2000, 2800, 3800, 5300, 7200,
                                                 10000, 13800, 19000, 26300, 36200, 50000};
  // The group is the index itself, not the group minus one: group 1 reads the second entry (2000),
  // group 3 reads 3800 and group 11 the last, 50000.
  return kStep[size_t(std::clamp<int64_t>(std::max<int64_t>(group, 1), 1, 11))];
}

ItemInvestment ItemInvestment::refund() const {
  ItemInvestment half;
  half.gold = gold / 2;
  // Each material is halved on its own. One socketed shard of a class therefore refunds nothing,
  // while two of the same class refund one.
  for (const auto& [id, count] : items)
    if (count / 2 >= 1) half.items[id] = count / 2;
  return half;
}

// The two unnamed parameters have no effect on the result. A class without a catalogue entry gives
// an empty investment.
ItemInvestment SalvageInvestment::of(const std::vector<int64_t>& sockets, const std::optional<std::string>&,
                                     const std::optional<items::CraftedItemData>&, int64_t enhanceLevel,
                                     int64_t classId) {
  ItemInvestment inv;
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(classId);
  if (!e) return inv;
  // Groups below 1 are charged as group 1, so a tempered item never costs nothing.
  const int64_t b = std::max<int64_t>(e->group, 1);
  // Tempering: step i took the item from +i to +(i + 1); only steps 9..19 count.
  for (int64_t i = 9; i < enhanceLevel && i < 20; ++i) {
    // The gold of a step is the group's price times the group times the step number. A group 4
    // item at +11 has steps 9 and 10: 5300 * 4 * 9 + 5300 * 4 * 10 = 402800.
    inv.gold =
        salvageSaturatingAdd(inv.gold, salvageSaturatingMul(salvageSaturatingMul(temperGoldPerStep(e->group), b), i));
    // A quarter of step times group, rounded up. Group 3 at step 9 gives (27 + 3) / 4 = 7 gems. A
    // unique item is charged 7 of both kinds; any other splits them, the odd one going to Soul
    // Gems: 4 and 3.
    const int64_t d = (i * b + 3) / 4;
    if (e->unique) {
      salvageAddItem(inv, kSoulGem, d);
      salvageAddItem(inv, kBlessedGem, d);
    } else {
      salvageAddItem(inv, kSoulGem, d - d / 2);
      salvageAddItem(inv, kBlessedGem, d / 2);
    }
  }
  for (size_t k = 0; k < sockets.size(); ++k) {
    // Charged for each socket, filled or not, and rising with its position: three sockets on a
    // group 2 unique cost 2 + 4 + 6 = 12 Soul Shards. It must stay ahead of the shard test, which
    // skips the rest of the pass.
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

// ---- yields -------------------------------------------------------------

namespace {
SalvageGrant salvageRandomJewel(const SalvageRoll& roll) { return {roll(2) == 0 ? kSoulGem : kBlessedGem, 1}; }
}  // namespace

std::vector<SalvageGrant> outputsForGroup(int64_t group, const SalvageRoll& roll) {
  std::vector<SalvageGrant> out;
  if (group <= 0) return out;
  // Group 4 has 120 points: one sure jewel and a 20 in 100 chance of another. Group 10 has exactly
  // 300, so three jewels and no chance roll.
  const int64_t points = salvageSaturatingMul(group, 30);
  for (int64_t i = 0; i < points / 100; ++i) out.push_back(salvageRandomJewel(roll));
  const int64_t rest = points % 100;
  // The chance is rolled after the sure jewels and only when a remainder exists. Changing that
  // order would give different grants for the same sequence of rolls.
  if (rest > 0 && roll(100) < rest) out.push_back(salvageRandomJewel(roll));
  return out;
}

std::vector<SalvageGrant> salvageSoulShardGrants(int64_t group, bool unique) {
  if (!unique) return {};
  return {{kSoulShard, std::max<int64_t>(group, 1)}};
}

std::vector<SalvageGrant> salvageGemRefunds(int64_t enhanceLevel, int64_t group, const SalvageRoll& roll,
                                            bool unique) {
  std::vector<SalvageGrant> out;
  // Fractions of a gem are dropped, not rolled for: +5 expects 2.5 Soul Gems and gives 2, and +1
  // gives none. These gems use no rolls, so the roll sequence depends on the group alone.
  const GemExpectation gems = salvageGemRefundExpectation(enhanceLevel);
  for (int64_t i = 0; i < int64_t(std::floor(gems.soulGems)); ++i) out.push_back({kSoulGem, 1});
  for (int64_t i = 0; i < int64_t(std::floor(gems.blessedGems)); ++i) out.push_back({kBlessedGem, 1});
  for (SalvageGrant& g : outputsForGroup(group, roll)) out.push_back(g);
  for (SalvageGrant& g : salvageSoulShardGrants(group, unique)) out.push_back(g);
  return out;
}

std::vector<SalvageGrant> salvageRegularShardJewels(int64_t classId, const SalvageRoll& roll) {
  if (!ElementalShardCatalog::isSalvageableShardId(classId)) return {};
  const int64_t tier = ElementalShardCatalog::tierIndexForRegularId(classId);
  if (tier < 0 || tier > 2) return {};
  std::vector<SalvageGrant> out;
  // The bound is inclusive, so tier 0 still gives one jewel.
  for (int64_t i = 0; i <= tier; ++i) out.push_back(salvageRandomJewel(roll));
  return out;
}

bool isSalvageableJewel(int64_t classId) { return classId == kSoulGem || classId == kBlessedGem; }

std::vector<SalvageGrant> salvageJewelPotionGrants(int64_t classId, int64_t count) {
  if (count <= 0 || !isSalvageableJewel(classId)) return {};
  return {{classId == kSoulGem ? kGreaterManaPotion : kGreaterHealthPotion, salvageSaturatingMul(count, 5)}};
}

std::string salvageMaterialName(int64_t classId, int64_t count) {
  const bool one = count == 1;
  switch (classId) {
    case kGreaterHealthPotion: return one ? "Greater Health Potion" : "Greater Health Potions";
    case kGreaterManaPotion: return one ? "Greater Mana Potion" : "Greater Mana Potions";
    case kSoulShard: return one ? "Soul Shard" : "Soul Shards";
    case kBlessedGem: return "Blessed Gem";
    case kSoulGem: return "Soul Gem";
    default: break;
  }
  // Classes without a fixed name take the catalogue name, which has no plural form; an unnamed or
  // unknown class still reads as a word.
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(classId);
  return e && !e->name.empty() ? e->name : "material";
}

std::optional<std::string> salvageJewelSelectionSummary(const std::vector<std::pair<int64_t, int64_t>>& selection) {
  // A vector rather than a map keeps the potions in the order they first appear. Picks of 2 and 1
  // units of the same gem merge into a single entry of 15 potions.
  std::vector<std::pair<int64_t, int64_t>> totals;
  for (const auto& [classId, units] : selection) {
    if (units <= 0 || !isSalvageableJewel(classId)) continue;
    for (const SalvageGrant& g : salvageJewelPotionGrants(classId, units)) {
      auto it = std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return t.first == g.classId; });
      if (it == totals.end()) {
        totals.emplace_back(g.classId, g.count);
      } else {
        it->second = salvageSaturatingAdd(it->second, g.count);
      }
    }
  }
  if (totals.empty()) return std::nullopt;
  std::string out;
  for (const auto& [classId, count] : totals)
    out += (out.empty() ? "" : ", ") + std::to_string(count) + " " + salvageMaterialName(classId, count);
  return out;
}

bool isUnworthySalvage(int64_t gold, const std::vector<SalvageGrant>& grants, int64_t group) {
  // Groups outside 1..3 are never unworthy; with no gold and no grants they get the plain message
  // about no materials.
  return grants.empty() && gold <= 0 && group >= 1 && group <= 3;
}

std::string salvageSuccessMessage(int64_t group, const std::vector<SalvageGrant>& grants, int64_t gold) {
  if (grants.empty()) {
    if (isUnworthySalvage(gold, grants, group)) return "Unworthy, I chewed it up for sport.";
    if (gold < 1) return "Salvaged \u2014 no materials";
    return "Salvaged for " + std::to_string(gold) + " gold";
  }
  // Grants often arrive as many single units, so equal classes are added up first and the player
  // reads one figure per material, in order of first appearance.
  std::vector<SalvageGrant> summed;
  for (const SalvageGrant& g : grants) {
    auto it = std::find_if(summed.begin(), summed.end(), [&](const SalvageGrant& s) { return s.classId == g.classId; });
    if (it == summed.end()) {
      summed.push_back(g);
    } else {
      it->count = salvageSaturatingAdd(it->count, g.count);
    }
  }
  std::string list;
  for (const SalvageGrant& g : summed)
    list += (list.empty() ? "" : ", ") + std::to_string(g.count) + " " + salvageMaterialName(g.classId, g.count);
  return gold < 1 ? "Salvaged for " + list : "Salvaged for " + std::to_string(gold) + " gold and " + list;
}

SalvageClientResult salvageClientResult(int64_t goldGained, const std::vector<int64_t>& grantClassIds, int64_t group,
                                        bool success) {
  if (!success) return {false, "Salvage failed"};
  std::vector<SalvageGrant> grants;
  // The ids carry no counts: a class granted three times is listed three times, and the message
  // adds them up again.
  for (int64_t id : grantClassIds) grants.push_back({id, 1});
  // The unworthy case returns the flag without a text, so the caller has to supply its own
  // reaction.
  if (isUnworthySalvage(goldGained, grants, group)) return {true, std::nullopt};
  return {false, salvageSuccessMessage(group, grants, goldGained)};
}

}  // namespace vorthune::salvage

namespace vorthune::salvage {

std::vector<SalvageBatchRequest> salvageBatchRequests(std::vector<SalvageSelectionRecord> records) {
  // The stable sort keeps rows with the same index in the order they were picked.
  std::stable_sort(records.begin(), records.end(),
                   [](const SalvageSelectionRecord& a, const SalvageSelectionRecord& b) { return a.index > b.index; });
  // A single item is never a whole stack, even when fully selected; it goes out as an ordinary
  // request.
  const auto whole = [](const SalvageSelectionRecord& r) { return r.stackCount > 1 && r.selected >= r.stackCount; };
  // Collected in a pass of its own, because a partly picked row may come before the whole stack of
  // its class. With row 5 holding 1 of 3 and row 2 holding 4 of 4 of one class, row 5 must already
  // be dropped when it is reached, leaving only the request for row 2.
  std::vector<int64_t> takenWhole;
  for (const SalvageSelectionRecord& r : records)
    if (whole(r) && std::find(takenWhole.begin(), takenWhole.end(), r.itemClassId) == takenWhole.end())
      takenWhole.push_back(r.itemClassId);
  std::vector<SalvageBatchRequest> out;
  std::vector<int64_t> sent;
  for (const SalvageSelectionRecord& r : records) {
    const bool classWhole = std::find(takenWhole.begin(), takenWhole.end(), r.itemClassId) != takenWhole.end();
    if (classWhole) {
      // One whole-stack request takes every row of its class.
      if (!whole(r) || std::find(sent.begin(), sent.end(), r.itemClassId) != sent.end()) continue;
      sent.push_back(r.itemClassId);
    }
    out.push_back({r.index, r.itemClassId, r.itemInstanceId, whole(r)});
  }
  return out;
}

std::string salvageStackHoldLabel() { return "0.375 seconds"; }

}  // namespace vorthune::salvage
