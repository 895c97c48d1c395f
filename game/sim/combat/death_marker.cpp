/*
 * Stores the place of a player's death on the actor and reports it in an event, at death and again
 * at login while it is still active. The exemptions run before the old marker is overwritten, so
 * an exempt death leaves it in place.
 */
#include "sim/combat/death_marker.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

SimEvents DeathMarkerAuthority::recordDeath(HeadlessDungeonState& w, HeadlessActor& a, const DeathRules& rules) {
  if (!a.ready || w.virtualPlayerIds.contains(a.id)) return {};
  if (rules.arenaMatchActive(w, a)) return {};
  if (a.floorId == DeathConsequencesAuthority::kLosslessFloorId) return {};
  a.deathMarker = DeathMarker{a.floorId, a.tileX(), a.tileY(), w.utcNowMs() + kMarkerMs};
  DeathMarkerEvent e;
  e.actorId = a.id;
  e.marker = a.deathMarker;
  return {makeEvent(std::move(e))};
}

std::optional<DeathMarker> DeathMarkerAuthority::activeOrNull(const std::optional<DeathMarker>& m, int64_t now) {
  // The expiry moment itself already counts as expired.
  if (m && now < m->expiresAtEpochMs) return m;
  return std::nullopt;
}

SimEvents DeathMarkerAuthority::loginEvents(HeadlessActor& a, int64_t now) {
  // Written back, so an expired marker is also cleared from the actor.
  a.deathMarker = activeOrNull(a.deathMarker, now);
  if (!a.deathMarker) return {};
  DeathMarkerEvent e;
  e.actorId = a.id;
  e.marker = a.deathMarker;
  return {makeEvent(std::move(e))};
}

void installDeathRules(HeadlessDungeonState& world, const DeathRules& rules) { world.rules.death = &rules; }

}  // namespace vorthune
