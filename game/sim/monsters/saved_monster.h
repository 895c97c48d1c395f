#pragma once
// The monster world a solo save carries ("monsterWorld"): live monsters,
// spawn nodes still cooling down and the floors already populated; the
// carry-over of cooldown deadlines across the time the game was closed.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ordered_map.h"

namespace vorthune {

struct SavedMonsterSnapshot {
  int64_t spriteId = 0;
  int64_t floorId = 0;
  int64_t worldX = 0, worldY = 0;
  int64_t hp = 0, maxHp = 0;
  std::optional<std::string> spawnNodeKey;
  std::optional<int64_t> spawnWorldX, spawnWorldY;
  double noTargetSeconds = 0;
  double roamIdleSeconds = 0;
  double targetSwitchRemainingSeconds = 0;
  boost::json::object toJson() const;
  // Throws codec::WireError for a missing required key or a wrong kind.
  static SavedMonsterSnapshot fromJson(const boost::json::object& o);
  bool operator==(const SavedMonsterSnapshot&) const = default;
};

struct SavedSpawnCooldown {
  std::string nodeKey;
  double remainingSeconds = 0;
  boost::json::object toJson() const;
  bool operator==(const SavedSpawnCooldown&) const = default;
};

struct SavedMonsterWorld {
  static constexpr int64_t kSpawnContentVersion = 5;
  std::vector<SavedMonsterSnapshot> live;
  std::vector<SavedSpawnCooldown> pendingRespawns;
  std::vector<int64_t> floorsCaptured;
  int64_t spawnContentVersion = 0;
  std::optional<int64_t> savedAtEpochMs;
  boost::json::object toJson() const;
  // An entry of the wrong form is skipped with a warning; the rest is read.
  static SavedMonsterWorld fromJson(const boost::json::object& o);
  bool operator==(const SavedMonsterWorld&) const = default;
};

bool isSavedMonsterWorldCompatible(const SavedMonsterWorld* world);

// Node key -> respawn deadline (epoch milliseconds).
InsertionOrderedMap<std::string, int64_t> spawnNodeRespawnDeadlines(const SavedMonsterWorld& world,
                                                                    int64_t nowEpochMs);

// What a save hands the spawn nodes: the respawn deadlines of the nodes
// still cooling down, and the hit points of the wounded monsters that lived
// at a node (its node places it again, as wounded as it was).
class SpawnNodeRespawnCarryover {
 public:
  void load(const SavedMonsterWorld& world, int64_t nowEpochMs);
  std::vector<SavedSpawnCooldown> unclaimed(int64_t nowEpochMs) const;
  std::optional<int64_t> take(const std::string& key) { return _deadlines.take(key); }
  // The saved hit points of the node's living monster, once.
  std::optional<int64_t> takeHitPoints(const std::string& key) { return _hitPoints.take(key); }
  const InsertionOrderedMap<std::string, int64_t>& deadlines() const { return _deadlines; }

 private:
  InsertionOrderedMap<std::string, int64_t> _deadlines;
  InsertionOrderedMap<std::string, int64_t> _hitPoints;
};

std::vector<SavedSpawnCooldown> mergeSpawnCooldowns(const std::vector<SavedSpawnCooldown>& first,
                                                    const std::vector<SavedSpawnCooldown>& second);

}  // namespace vorthune
