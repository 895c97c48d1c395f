#include "sim/monsters/monster_world_records.h"

#include <limits>

namespace vorthune {

void MonsterHitCredit::record(int64_t entityId, const std::string& actorId, int64_t damage) {
  if (entityId <= 0 || actorId.empty() || damage <= 0) return;
  int64_t& sum = _byMonster[entityId][actorId];
  // Long boss fights never wrap the sum.
  sum = sum > std::numeric_limits<int64_t>::max() - damage ? std::numeric_limits<int64_t>::max() : sum + damage;
}

MonsterHitCredit::DamageByActor MonsterHitCredit::takeDamageByActor(int64_t entityId) {
  auto taken = _byMonster.take(entityId);
  return taken ? std::move(*taken) : DamageByActor{};
}

}  // namespace vorthune
