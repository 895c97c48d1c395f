/*
 * Turns a floor id and a few flags into the plain values that other layers read. classifyFloor
 * comes first: its FloorKind feeds the mood query, the lighting inputs and the critter flags,
 * while the remaining functions take simple arguments. No state is kept between calls, so results
 * depend on the arguments and, for hauntedFloor, on the land lookup.
 */
#include "components/game/ambient/floor_atmosphere.h"

#include "sim/lands.h"

namespace vorthune {

FloorKind classifyFloor(const FloorKindInputs& in) {
  FloorKind k;
  k.eventFloor = in.floorId == kEventCaveFloorId;
  k.underground = in.floorId < 0;
  k.underwater = in.underwaterLightingFlag || in.inUnderwaterFogInstance;
  k.haunted = in.hauntedLand;
  // The event floor has a positive id, so the underground test alone would let it count as
  // surface.
  k.surface = !k.underground && !k.underwater && !k.eventFloor;
  k.caveDark = k.underground || k.eventFloor;
  return k;
}

bool hauntsLand(std::string_view landId) { return landId == "hallowmere" || landId == "haunted_arena"; }

bool hauntedFloor(int64_t floorId) {
  const Land* land = Lands::landOf(floorId);
  return land && hauntsLand(land->id);
}

MoodFloorQuery floorMoodQuery(int64_t floorId, const FloorKind& kind, const std::optional<std::string>& instanceClassId,
                              const std::optional<std::string>& instanceTileTheme) {
  MoodFloorQuery q;
  q.floorId = floorId;
  q.nightReign = kind.eventFloor;
  q.underground = kind.underground;
  q.underwater = kind.underwater;
  if (kind.haunted) q.biomeId = "hallowmere";
  // The theme counts only together with a class id and then replaces "hallowmere"; an instance
  // without a theme on a haunted floor keeps it.
  if (instanceClassId) {
    q.dungeonClassId = instanceClassId;
    if (instanceTileTheme) q.biomeId = instanceTileTheme;
  }
  return q;
}

DaylightTone daylightToneFor(bool haunted) { return haunted ? DaylightTone::haunted() : DaylightTone::normal(); }

uint32_t nightOverlayColourFor(bool haunted) { return haunted ? 0xFF07221Cu : 0xFF0A1833u; }

NightOverlayTarget nightOverlayTarget(int64_t floorId, bool underwater, double nightFactor, bool snapAsked) {
  if (floorId >= 0 && floorId != kEventCaveFloorId && !underwater) return {0.92 * nightFactor, snapAsked};
  return {0, true};
}

FloorLightingInputs floorLightingInputs(const FloorKind& kind) {
  FloorLightingInputs out;
  if (kind.underwater) {
    out.darkness = 0;
    out.ambientTint = 0xFF5EC4D4u;
    out.ambientTintAlpha = 0.3;
    out.underwaterShadow = true;
    return out;
  }
  out.darkness = kind.caveDark ? 1.0 : 0.0;
  out.murkRegions = true;
  return out;
}

CritterFlags critterFlagsFor(const FloorKind& kind) {
  return {!(kind.eventFloor || kind.underwater), kind.surface, kind.underground};
}

double lowHealthLevel(bool dying, double hitPoints, double maxHitPoints) {
  if (dying || maxHitPoints <= 0 || hitPoints <= 0) return 0;
  // The guard above has ruled out a zero maximum, so the division holds. With 10 of 100 points, r
  // is 0.1 and the level (1 - 0.4) * 0.65 + 0.35 = 0.74.
  double r = hitPoints / maxHitPoints;
  if (r >= 0.25) return 0;
  return (1 - r / 0.25) * 0.65 + 0.35;
}

bool lowerFloorsIsolated(bool currentRegistered, int64_t currentFloorId, bool currentUnderwater) {
  return currentRegistered && (currentFloorId < 0 || currentUnderwater);
}

}  // namespace vorthune
