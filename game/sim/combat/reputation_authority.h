#pragma once
// The open-world standing of a player as the world's rules read it: who
// counts as an open-world pair, and when a death costs a hostile player a
// piece of equipment (the death rules' `shouldDropHostileEquipment`).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/player_reputation.h"
#include "sim/protocol/event.h"
#include "sim/world/world_state_fwd.h"

namespace vorthune {

struct ReputationAuthority {
  // Whether an actor is in an arena match (none: no arena runs).
  using ArenaTest = std::function<bool(const HeadlessDungeonState&, const std::string& actorId)>;

  // Two distinct players present in the world, neither a virtual player nor
  // in an arena match, and `victimId` not asleep in offline hunting.
  static bool isOpenWorldPlayerPair(const HeadlessDungeonState& world, const std::string& killerId,
                                    const std::string& victimId, const ArenaTest& inArena = {});
  static PlayerReputation statusOf(const HeadlessActor& actor, codec::WireTime now);
  // A present peaceful player, no bot, not in an arena match nor asleep:
  // open-world attacks on it do not land.
  static bool protectsFromOpenWorldPvp(const HeadlessDungeonState& world, const std::string& targetId,
                                       const ArenaTest& inArena = {});
  // Stamps on the world's UTC clock; one reputation event each.
  static std::vector<SimEventPtr> noteAttack(HeadlessDungeonState& world, const std::string& actorId);
  static std::vector<SimEventPtr> noteKill(HeadlessDungeonState& world, const std::string& actorId);
  // A landed open-world hit or kill stamps the attacker.
  static std::vector<SimEventPtr> creditOpenWorldHit(HeadlessDungeonState& world, const std::string& attackerId,
                                                     bool killed, const std::string& targetId,
                                                     const ArenaTest& inArena = {});
  // A peaceful attacker who tried a protected player loses its own peace.
  static std::vector<SimEventPtr> creditOpenWorldAttackAttempt(HeadlessDungeonState& world,
                                                               const std::string& attackerId,
                                                               const std::string& targetId,
                                                               const ArenaTest& inArena = {});
  // A player killer, an open-world pair, and the victim hostile now.
  static bool shouldDropHostileEquipment(const std::optional<std::string>& killerId, const HeadlessActor& victim,
                                         const HeadlessDungeonState& world, const ArenaTest& inArena = {});
};

}  // namespace vorthune
