#pragma once
// Where a player last died: a map marker for 20 minutes of wall-clock time
// that survives logout. A newer death replaces it.
#include <functional>
#include <optional>

#include "sim/combat/death_consequences.h"
#include "sim/protocol/event_combat.h"

namespace vorthune {

struct DeathMarkerAuthority {
  static constexpr int64_t kMarkerMs = 1'200'000;

  static SimEvents recordDeath(HeadlessDungeonState& world, HeadlessActor& actor, const DeathRules& rules);
  // Drops an expired marker; the active one goes to the greeted client.
  static SimEvents loginEvents(HeadlessActor& actor, int64_t nowEpochMs);
  static std::optional<DeathMarker> activeOrNull(const std::optional<DeathMarker>& marker, int64_t nowEpochMs);
};

// Gives the world model the neighbours its deaths ask (a world without them
// writes no marker and costs nothing); `rules` must outlive the world.
void installDeathRules(HeadlessDungeonState& world, const DeathRules& rules);

}  // namespace vorthune
