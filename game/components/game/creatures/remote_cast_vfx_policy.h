#pragma once
// Whether the client draws another player's casts and ranged hits from the
// authority's events or leaves them to the effects that player relays, so
// that nothing is drawn twice. Once a player's own effects have arrived
// relayed, that player's casts are theirs to draw; server bots never relay.
#include <optional>
#include <string>

#include "core/ordered_map.h"
#include "sim/protocol/event_combat.h"

namespace vorthune {

class RemoteCastVfxPolicy {
 public:
  // The caster of a relayed effect, when it names one.
  void noteRelayedFx(const std::optional<std::string>& actorId);
  bool relaysOwnFx(const std::string& actorId) const { return _relaying.contains(actorId); }
  bool drawsFromAuthority(const SpellCastEvent& cast, const std::string& localActorId) const;
  // "wand_<element>" or "arrow" for a remote player's shot, else none.
  std::optional<std::string> authorityShotFxKind(const EntityDamagedEvent& hit, const std::string& localActorId) const;

 private:
  InsertionOrderedSet<std::string> _relaying;
};

}  // namespace vorthune
