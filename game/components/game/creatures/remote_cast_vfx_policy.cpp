/*
 * Chooses, event by event, between drawing a remote effect here and leaving it to its owner. The
 * choice rests on a set of actors that noteRelayedFx fills and nothing here empties, so an actor's
 * events can be drawn until its first relayed effect is noted.
 */
#include "components/game/creatures/remote_cast_vfx_policy.h"

#include "components/game/spells/spell_presentation.h"

namespace vorthune {

void RemoteCastVfxPolicy::noteRelayedFx(const std::optional<std::string>& actorId) {
  if (actorId && !actorId->empty()) _relaying.add(*actorId);
}

bool RemoteCastVfxPolicy::drawsFromAuthority(const SpellCastEvent& cast, const std::string& localActorId) const {
  if (cast.actorId.empty() || cast.actorId == localActorId) return false;
  if (!stealthEndedCastPlaysVfx(cast)) return false;
  // Tested before the relay set, so an id starting with "vp-" is drawn even if it was noted as
  // relaying.
  if (cast.actorId.rfind("vp-", 0) == 0) return true;  // a server bot
  return !relaysOwnFx(cast.actorId);
}

std::optional<std::string> RemoteCastVfxPolicy::authorityShotFxKind(const EntityDamagedEvent& hit,
                                                                   const std::string& localActorId) const {
  if (!hit.sourceActorId || hit.sourceActorId->empty() || *hit.sourceActorId == localActorId ||
      relaysOwnFx(*hit.sourceActorId))
    return std::nullopt;
  if (hit.shotKind == "wand") return "wand_" + hit.element;
  if (hit.shotKind == "ranged") return std::string("arrow");
  return std::nullopt;
}

}  // namespace vorthune
