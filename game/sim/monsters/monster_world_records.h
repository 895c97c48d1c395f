#pragma once
// Small per-monster records the world model keeps beside the monsters: who
// dealt how much damage to each, shots in flight, and heal runtimes.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/ordered_map.h"
#include "sim/protocol/event_records.h"  // MonsterDisposition

namespace vorthune {

class MonsterHitCredit {
 public:
  using DamageByActor = InsertionOrderedMap<std::string, int64_t>;
  void record(int64_t entityId, const std::string& actorId, int64_t damage);
  DamageByActor takeDamageByActor(int64_t entityId);
  const DamageByActor* damageFor(int64_t entityId) const { return _byMonster.find(entityId); }
  bool empty() const { return _byMonster.empty(); }

 private:
  InsertionOrderedMap<int64_t, DamageByActor> _byMonster;
};

struct PendingMonsterRangedImpact {
  int64_t entityId = 0;
  std::string targetActorId;
  double secondsToImpact = 0;
  int64_t spellId = 0;
  int64_t damage = 0;
};

// One client monster handed to the world model by the in-process bridge.
struct LiveMonsterSeed {
  int64_t entityId = 0;
  int64_t floorId = 0;
  double worldX = 0, worldY = 0;
  bool alive = true;
  int64_t spriteId = 0;
  std::optional<std::string> spawnNodeKey;
  std::optional<MonsterDisposition> disposition;
  double stunSeconds = 0;
  double freezeSeconds = 0;
};

// The bridge's memory of the client monsters it registered last.
class LiveMonsterRegistrationTracker {
 public:
  struct Entry {
    int64_t floorId = 0;
    std::optional<std::string> spawnNodeKey;
    int64_t spriteId = 0;
    bool operator==(const Entry&) const = default;
  };
  using Map = std::unordered_map<int64_t, Entry>;
  void remember(const Map& map) { _last = map; }
  bool matches(const Map& map) const { return map == _last; }
  void clear() { _last.clear(); }

 private:
  Map _last;
};

struct MonsterHealRuntime {
  double cooldownSeconds = 0;
  int64_t healSpellIndex = 0;
  bool flag = false;
};

}  // namespace vorthune
