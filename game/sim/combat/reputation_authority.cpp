/*
 * Stores when a player last attacked or killed another, and derives the standing from those times
 * whenever it is asked for. The credit functions check the pair first and then stamp through
 * noteAttack or noteKill, which share one helper that writes the actor and returns the matching
 * event. Protection from attack and the equipment drop read the same stamps, so a stamp affects
 * both from the next question on.
 */
#include "sim/combat/reputation_authority.h"

#include "sim/protocol/events.h"
#include "sim/social/leaderboard.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

bool ReputationAuthority::isOpenWorldPlayerPair(const HeadlessDungeonState& world, const std::string& killerId,
                                                const std::string& victimId, const ArenaTest& inArena) {
  if (!world.isOpenWorldPlayerPair(killerId, victimId)) return false;
  // An empty test means no arena runs, and it must be checked first because calling an empty
  // std::function throws.
  if (inArena && (inArena(world, killerId) || inArena(world, victimId))) return false;
  return !world.asleepInAutoHunt(victimId);
}

PlayerReputation ReputationAuthority::statusOf(const HeadlessActor& actor, codec::WireTime now) {
  return ReputationTiming::statusAt(actor.lastPlayerAttackAt, actor.lastPlayerKillAt, now);
}

namespace {

std::vector<SimEventPtr> reputationStamp(HeadlessDungeonState& world, const std::string& actorId, bool kill) {
  HeadlessActor* a = world.actorState(actorId);
  if (!a) return {};
  // One clock reading serves the stamps, the weekly credit and the standing, so the event agrees
  // with what was stored.
  const codec::WireTime now = codec::WireTime::fromEpochMs(world.utcNowMs());
  // A kill also counts as an attack, so it moves both times.
  a->lastPlayerAttackAt = now;
  if (kill) {
    a->lastPlayerKillAt = now;
    a->pvpWeeklyKills = PvpWeeklyKillsRules::credit(a->pvpWeeklyKills, now.epochMicros);
  }
  ReputationChangedEvent e;
  e.actorId = actorId;
  // The standing is worked out after the stamps are written, so the event carries the new one.
  e.reputation = std::string(playerReputationWire(ReputationAuthority::statusOf(*a, now)));
  e.lastPlayerAttackAt = a->lastPlayerAttackAt;
  e.lastPlayerKillAt = a->lastPlayerKillAt;
  e.pvpWeeklyKills = a->pvpWeeklyKills;
  return {makeEvent(std::move(e))};
}

}  // namespace

bool ReputationAuthority::protectsFromOpenWorldPvp(const HeadlessDungeonState& world, const std::string& targetId,
                                                   const ArenaTest& inArena) {
  const HeadlessActor* t = world.actorState(targetId);
  if (!t || world.virtualPlayerIds.contains(targetId)) return false;
  if (inArena && inArena(world, targetId)) return false;
  // A sleeping player loses the protection of peace here, yet isOpenWorldPlayerPair also refuses a
  // sleeping victim, so attacking one earns no stamp.
  if (world.asleepInAutoHunt(targetId)) return false;
  return statusOf(*t, codec::WireTime::fromEpochMs(world.utcNowMs())) == PlayerReputation::peaceful;
}

std::vector<SimEventPtr> ReputationAuthority::noteAttack(HeadlessDungeonState& world, const std::string& actorId) {
  return reputationStamp(world, actorId, false);
}

std::vector<SimEventPtr> ReputationAuthority::noteKill(HeadlessDungeonState& world, const std::string& actorId) {
  return reputationStamp(world, actorId, true);
}

std::vector<SimEventPtr> ReputationAuthority::creditOpenWorldHit(HeadlessDungeonState& world,
                                                                 const std::string& attackerId, bool killed,
                                                                 const std::string& targetId,
                                                                 const ArenaTest& inArena) {
  if (!isOpenWorldPlayerPair(world, attackerId, targetId, inArena)) return {};
  // A killing hit goes through noteKill alone, which sets the attack time too, so it yields one
  // event and not two.
  return killed ? noteKill(world, attackerId) : noteAttack(world, attackerId);
}

std::vector<SimEventPtr> ReputationAuthority::creditOpenWorldAttackAttempt(HeadlessDungeonState& world,
                                                                           const std::string& attackerId,
                                                                           const std::string& targetId,
                                                                           const ArenaTest& inArena) {
  if (!isOpenWorldPlayerPair(world, attackerId, targetId, inArena)) return {};
  // The attempt counts only against a target whose peace shields it; a hit that lands on other
  // players is credited by creditOpenWorldHit.
  if (!protectsFromOpenWorldPvp(world, targetId, inArena)) return {};
  const HeadlessActor* a = world.actorState(attackerId);
  // An attacker who is no longer peaceful gets no new stamp, so repeated attempts do not push its
  // attack time forward.
  if (!a || statusOf(*a, codec::WireTime::fromEpochMs(world.utcNowMs())) != PlayerReputation::peaceful) return {};
  return noteAttack(world, attackerId);
}

bool ReputationAuthority::shouldDropHostileEquipment(const std::optional<std::string>& killerId,
                                                     const HeadlessActor& victim, const HeadlessDungeonState& world,
                                                     const ArenaTest& inArena) {
  // A death with no killer named costs no equipment.
  if (!killerId || killerId->empty()) return false;
  if (!isOpenWorldPlayerPair(world, *killerId, victim.id, inArena)) return false;
  // The victim's standing rests on its own stamps, which crediting the killer does not touch.
  return statusOf(victim, codec::WireTime::fromEpochMs(world.utcNowMs())) == PlayerReputation::hostile;
}

}  // namespace vorthune
