#pragma once
// Who earns a share of a boss's chest: contributors whose party reached 3 %
// of the boss's hit points, alive on its floor with a contribution in the
// last minute or dead in the fight, and the summoner; the summoner's trophy
// and token; the summon notice.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "sim/items/loot_rolls.h"

namespace vorthune::items {

struct BossContribution {
  int64_t amount = 0;
  double lastAtWorldSeconds = 0;
  bool died = false;
};

struct BossLootRules {
  using OnBossFloor = std::function<bool(const std::string& actorId)>;
  using PartyOf = std::function<std::vector<std::string>(const std::string& actorId)>;
  static constexpr double kRecentContributionSeconds = 60;

  static int64_t thresholdFor(int64_t bossMaxHp);
  static std::set<std::string> eligibleActors(int64_t bossMaxHp,
                                              const InsertionOrderedMap<std::string, BossContribution>& contributions,
                                              const OnBossFloor& onBossFloor, const PartyOf& partyOf,
                                              const std::optional<std::string>& summonerId, double now);
  static std::optional<LootDrop> summonerTrophy(const std::vector<LootTableRow>& rows);
  static std::optional<int64_t> summonerTokenItemId(const std::vector<int64_t>& offeringItemIds);
  static std::string summonLine(const std::string& monsterName, const std::string& place);
};

}  // namespace vorthune::items
