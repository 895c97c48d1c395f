#pragma once
// The effect steps of accepted casts, one function per spell family. The
// cast road dispatches to them; the queued-impact tick calls some again.
// Internal to sim/spells/.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/spells/spell_authority.h"
#include "sim/spells/spell_world_state.h"

namespace vorthune::spell_effects {

using Tile = SpellAuthority::Tile;

// Heals and revive.
SimEvents healSelf(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, HeadlessActor& caster);
SimEvents healTarget(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, HeadlessActor& caster);
SimEvents breathOfForest(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, HeadlessActor& caster);
SimEvents revive(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports);
int64_t lightHealAmount(int64_t level, int64_t spellId);
int64_t friendHealAmount(CombatAuthorityPortsBase& ports, const std::string& casterId, int64_t level);

// Haste and the chain spells.
void applyHasteEot(const CastSpellIntent& intent, HeadlessActor& caster);
void attackChain(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports);

// Queue producers.
void queueRainOfArrowsImpacts(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports);
void queueArrowSpellImpact(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports);
void queuePortalCollapse(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports);
// Rain of Arrows' first victim: the named monster alive, else the named
// player with hp above 0.
struct Victim {
  std::optional<int64_t> entityId;
  std::optional<std::string> actorId;
  int64_t floorId = 0;
  double worldX = 0, worldY = 0;
};
std::optional<Victim> rainOfArrowsPrimary(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports);

// The queue of the ports' world (none: nothing is queued).
GroundSlamAuthority* impactQueue(CombatAuthorityPortsBase& ports);

}  // namespace vorthune::spell_effects
