#pragma once
// The status kinds that damage carries, applied to a player or a monster.
#include <optional>
#include <string>

namespace vorthune {

class CrowdControlTarget;
struct ActorDamagedEvent;
struct EntityDamagedEvent;

inline constexpr double kMinStatusSeconds = 0.1;
inline constexpr double kMaxStatusSeconds = 30;
inline constexpr double kDefaultSlowFactor = 0.85;

// One status kind; seconds below 0.1 apply nothing, longer ones are held to
// 30 s. Unknown kinds apply nothing.
void applyCreatureStatusKind(CrowdControlTarget& target, const std::string& kind, double seconds, double slowFactor,
                             bool stunAlreadyResolved = false);
// The crowd control of one hit on a player (the character or another).
void applyCrowdControlFromActorDamagedEvent(CrowdControlTarget& target, const ActorDamagedEvent& e);
// The crowd control of one hit on a monster: slows, freezes and stuns only.
void applyCrowdControlFromEntityDamagedEvent(CrowdControlTarget& monster, const EntityDamagedEvent& e);

}  // namespace vorthune
