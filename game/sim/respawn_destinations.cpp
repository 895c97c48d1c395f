/*
 * Turns story flags, a land or a dungeon class into the floor and tile where a character
 * reappears. The two instance lookups ask the NPC directory for the activity's NPC first and use
 * the caller's fallback or city floor when it has no spot to offer. No state is kept between
 * calls, so a result depends on the arguments and the land tables.
 */
#include "sim/respawn_destinations.h"

#include "sim/residence.h"
#include "sim/waygate_authority.h"

namespace vorthune {

namespace {
// The id must be one that Lands knows, since the lookup result is dereferenced directly; the
// callers here pass fixed ids.
int64_t surfaceOf(std::string_view landId) { return Lands::floorIdFor(*Lands::byId(landId)); }
}  // namespace

RespawnDestination RespawnDestinationAuthority::kemetVillageCentre() { return {surfaceOf("kemet"), 100, 100}; }
RespawnDestination RespawnDestinationAuthority::niflheimVillageCentre() { return {surfaceOf("niflheim"), 104, 103}; }
RespawnDestination RespawnDestinationAuthority::vyreWatchHarbour() { return {surfaceOf("mainland"), 60, 112}; }

std::optional<RespawnDestination> RespawnDestinationAuthority::villageCentre(const Land& land) {
  if (land.id == "kemet") return kemetVillageCentre();
  if (land.id == "niflheim") return niflheimVillageCentre();
  return std::nullopt;
}

RespawnDestination RespawnDestinationAuthority::home(const StoryFlags& flags) {
  return WaygateAuthority::landHome(Residence::landOf(flags));
}

RespawnDestination RespawnDestinationAuthority::instanceReturn(const std::string& classId,
                                                               const RespawnDestination& fallback,
                                                               const StoryNpcDirectory& npcs) {
  auto npcId = npcs.activityNpcForDungeonClass(classId);
  // A class whose activity NPC is zezavu is treated like one without an NPC.
  if (!npcId || npcId->empty() || *npcId == "zezavu") return fallback;
  auto spot = npcs.npc(*npcId);
  if (!spot) return fallback;
  return {spot->floorId, spot->approachX, spot->approachY};
}

RespawnDestination RespawnDestinationAuthority::instanceLootReturn(const std::string& classId, int64_t cityFloorId,
                                                                   const StoryNpcDirectory& npcs) {
  const Land* land = nullptr;
  bool fromNpc = false;
  if (auto npcId = npcs.activityNpcForDungeonClass(classId); npcId && !npcId->empty()) {
    if (auto spot = npcs.npc(*npcId)) {
      land = Lands::landOf(spot->floorId);
      // Set even if the NPC's floor belongs to no land: the city floor is asked only when no NPC
      // spot was found.
      fromNpc = true;
    }
  }
  if (!fromNpc) land = Lands::landOf(cityFloorId);
  if (land) {
    if (auto centre = villageCentre(*land)) return *centre;
  }
  return mainlandDefault();
}

RespawnDestination RespawnDestinationAuthority::teleportReturn(const Land* land,
                                                               const RespawnDestination& destination) {
  // Only an exact match of floor and both coordinates can be redirected; one tile off and the
  // destination stays.
  if (destination != mainlandDefault()) return destination;
  if (!land || *land == Lands::mainland()) return destination;
  // A mainland resident abroad sails home from the harbour.
  return vyreWatchHarbour();
}

}  // namespace vorthune
