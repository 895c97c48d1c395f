#pragma once
// Who earns a share of a boss's chest: contributors whose party reached 3 %
// of the boss's hit points, alive on its floor with a contribution in the
// last minute or dead in the fight, and the summoner; the summoner's trophy
// and token; the summon notice. Also the fight record kept per boss and the
// chest a slain boss leaves with one share per player.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "sim/items/ground_loot_snapshot.h"
#include "sim/items/loot_rolls.h"

namespace vorthune::items {

// One actor in one boss fight: damage dealt plus support given.
struct BossContribution {
  int64_t damage = 0;
  double lastContributionAt = 0;  // world clock of the latest contribution
  bool died = false;              // died during the fight; never cleared
  bool operator==(const BossContribution&) const = default;
};
using BossFightRecord = InsertionOrderedMap<std::string, BossContribution>;

class BossContributionLedger {
 public:
  // Ignored for a boss id below 1, an empty actor id or an amount below 1.
  void record(int64_t bossEntityId, const std::string& actorId, int64_t amount, double now);
  void noteActorDeath(const std::string& actorId);
  // The boss's record, removed from the ledger (empty when there is none).
  BossFightRecord take(int64_t bossEntityId);
  void clear(int64_t bossEntityId) { _byBoss.erase(bossEntityId); }
  std::vector<int64_t> bossEntityIds() const;
  bool isEmpty() const { return _byBoss.empty(); }
  const BossFightRecord* recordOf(int64_t bossEntityId) const { return _byBoss.find(bossEntityId); }

 private:
  InsertionOrderedMap<int64_t, BossFightRecord> _byBoss;
};

// What a slain boss leaves: one share of piles per eligible player.
struct BossLootChest {
  static constexpr double kLifetimeSeconds = 120;
  static constexpr double kWarnSeconds = 30;
  static constexpr int64_t kOpenReachTiles = 2;

  std::string key;  // "C<n>"
  int64_t floorId = 0, tileX = 0, tileY = 0;
  int64_t creatureId = 0;
  double expiresAtSeconds = 0;
  InsertionOrderedMap<std::string, std::vector<GroundLootSnapshot>> contents;
  InsertionOrderedSet<std::string> informedActorIds;
  bool warned = false;

  bool isEmpty() const;
  int64_t itemCountFor(const std::string& actorId) const;
};

struct BossLootRules {
  using OnBossFloor = std::function<bool(const std::string& actorId)>;
  using PartyOf = std::function<std::vector<std::string>(const std::string& actorId)>;
  static constexpr double kRecentContributionSeconds = 60;
  static constexpr int64_t kContributionReachTiles = 10;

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
