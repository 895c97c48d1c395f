#pragma once
// Small per-monster records the world model keeps beside the monsters: who
// dealt how much damage to each, shots in flight, and heal runtimes.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/ordered_map.h"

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

struct MonsterHealRuntime {
  double cooldownSeconds = 0;
  int64_t healSpellIndex = 0;
  bool flag = false;
};

}  // namespace vorthune
