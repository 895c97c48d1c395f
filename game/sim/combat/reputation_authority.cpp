#include "sim/combat/reputation_authority.h"

#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

bool ReputationAuthority::isOpenWorldPlayerPair(const HeadlessDungeonState& world, const std::string& killerId,
                                                const std::string& victimId, const ArenaTest& inArena) {
  if (!world.isOpenWorldPlayerPair(killerId, victimId)) return false;
  if (inArena && (inArena(world, killerId) || inArena(world, victimId))) return false;
  return !(world.isAsleepInAutoHunt && world.isAsleepInAutoHunt(victimId));
}

PlayerReputation ReputationAuthority::statusOf(const HeadlessActor& actor, codec::WireTime now) {
  return ReputationTiming::statusAt(actor.lastPlayerAttackAt, actor.lastPlayerKillAt, now);
}

bool ReputationAuthority::shouldDropHostileEquipment(const std::optional<std::string>& killerId,
                                                     const HeadlessActor& victim, const HeadlessDungeonState& world,
                                                     const ArenaTest& inArena) {
  if (!killerId || killerId->empty()) return false;
  if (!isOpenWorldPlayerPair(world, *killerId, victim.id, inArena)) return false;
  return statusOf(victim, codec::WireTime::fromEpochMs(world.utcNowMs())) == PlayerReputation::hostile;
}

}  // namespace vorthune
