#pragma once
// The open-world standing of a player as the world's rules read it: who
// counts as an open-world pair, and when a death costs a hostile player a
// piece of equipment (the death rules' `shouldDropHostileEquipment`).
#include <functional>
#include <optional>
#include <string>

#include "sim/player_reputation.h"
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
  // A player killer, an open-world pair, and the victim hostile now.
  static bool shouldDropHostileEquipment(const std::optional<std::string>& killerId, const HeadlessActor& victim,
                                         const HeadlessDungeonState& world, const ArenaTest& inArena = {});
};

}  // namespace vorthune
