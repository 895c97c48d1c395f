/*
 * Collects contributions per boss while fights run, then decides from such a record who shares in
 * the loot. The ledger and the rules are joined by the caller, who takes a record out and passes
 * it to the eligibility test. Times are compared with the clock value passed in, so recording and
 * judging must use the same clock.
 */
#include "sim/items/boss_loot_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vorthune::items {

int64_t BossLootRules::thresholdFor(int64_t maxHp) {
  // Rounded up and at least 1: 1010 hit points give 31, and 0 still gives 1.
  return std::max<int64_t>(1, int64_t(std::ceil(double(maxHp) * 3 / 100)));
}

std::set<std::string> BossLootRules::eligibleActors(int64_t maxHp,
                                                    const InsertionOrderedMap<std::string, BossContribution>& c,
                                                    const OnBossFloor& onBossFloor, const PartyOf& partyOf,
                                                    const std::optional<std::string>& summonerId, double now) {
  std::set<std::string> out;
  const int64_t threshold = thresholdFor(maxHp);
  for (const auto& [id, mine] : c) {
    // Party damage cannot carry a member who contributed nothing.
    if (mine.damage < 1) continue;
    std::vector<std::string> group{id};
    if (partyOf) {
      for (const std::string& m : partyOf(id))
        if (std::find(group.begin(), group.end(), m) == group.end()) group.push_back(m);
    }
    int64_t sum = 0;
    for (const std::string& m : group)
      if (const BossContribution* x = c.find(m)) sum += x->damage;
    // With 1000 hit points the threshold is 30: partners with 20 and 10 both pass, a lone actor
    // with 20 does not.
    if (sum < threshold) continue;
    // Death waives the floor and recency tests, but not the threshold. Without a floor test, only
    // the dead qualify here.
    if (mine.died ||
        ((onBossFloor && onBossFloor(id)) && now - mine.lastContributionAt <= kRecentContributionSeconds)) {
      out.insert(id);
    }
  }
  // Added without any contribution or threshold.
  if (summonerId && !summonerId->empty()) out.insert(*summonerId);
  return out;
}

void BossContributionLedger::record(int64_t boss, const std::string& actorId, int64_t amount, double now) {
  if (boss <= 0 || actorId.empty() || amount <= 0) return;
  BossFightRecord* fight = _byBoss.find(boss);
  if (!fight) fight = &_byBoss.set(boss, {});
  BossContribution& mine = (*fight)[actorId];
  // Saturating: a long fight cannot overflow the sum.
  mine.damage = mine.damage > INT64_MAX - amount ? INT64_MAX : mine.damage + amount;
  mine.lastContributionAt = now;
}

// Marks the actor in every open fight they have contributed to; it creates no entry, so a death
// before the first contribution leaves no mark.
void BossContributionLedger::noteActorDeath(const std::string& actorId) {
  for (auto [boss, fight] : _byBoss) {
    if (BossContribution* mine = fight.find(actorId)) mine->died = true;
  }
}

BossFightRecord BossContributionLedger::take(int64_t boss) {
  std::optional<BossFightRecord> taken = _byBoss.take(boss);
  return taken ? std::move(*taken) : BossFightRecord{};
}

std::vector<int64_t> BossContributionLedger::bossEntityIds() const {
  std::vector<int64_t> out;
  out.reserve(_byBoss.size());
  for (const auto& [boss, fight] : _byBoss) out.push_back(boss);
  return out;
}

bool BossLootChest::isEmpty() const {
  // A share can be present but empty, so the entries themselves are checked.
  for (const auto& [actorId, share] : contents)
    if (!share.empty()) return false;
  return true;
}

int64_t BossLootChest::itemCountFor(const std::string& actorId) const {
  const auto* share = contents.find(actorId);
  // Counts piles, not the units in them.
  return share ? int64_t(share->size()) : 0;
}

std::optional<LootDrop> BossLootRules::summonerTrophy(const std::vector<LootTableRow>& rows) {
  for (const LootTableRow& r : rows) {
    // The first guaranteed row wins and yields its minimum count, so table order matters and no
    // roll is needed.
    if (r.itemId >= 1 && r.chance >= 1.0) return LootDrop{r.itemId, r.minCount, 0};
  }
  return std::nullopt;
}

std::optional<int64_t> BossLootRules::summonerTokenItemId(const std::vector<int64_t>& offering) {
  // Four or more offered items yield the last one; three or fewer yield none.
  if (offering.size() > 3) return offering.back();
  return std::nullopt;
}

std::string BossLootRules::summonLine(const std::string& name, const std::string& place) {
  return name + " stirs " + place;
}

}  // namespace vorthune::items
