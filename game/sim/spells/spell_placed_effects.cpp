#include "sim/spells/spell_placed_effects.h"

#include "sim/world/headless_dungeon_state.h"

namespace vorthune::spell_placed {

std::optional<Tile> leapTargetTile(const CastSpellIntent&, CombatAuthorityPortsBase&) { return std::nullopt; }
std::optional<Tile> resolveLeapLanding(const CastSpellIntent&, CombatAuthorityPortsBase&, const Tile&) {
  return std::nullopt;
}
SimEvents leap(const CastSpellIntent&, CombatAuthorityPortsBase&, HeadlessActor&, const Tile&) { return {}; }
SimEvents leapStrike(const CastSpellIntent&, CombatAuthorityPortsBase&) { return {}; }
SimEvents knockback(const CastSpellIntent&, CombatAuthorityPortsBase&, HeadlessActor&, bool) { return {}; }
SimEventPtr challengeWithPull(HeadlessActor&, HeadlessDungeonState&) { return nullptr; }
void beginStalkFocus(HeadlessActor& caster) { caster.stalk = true; }
void endStalkFocus(HeadlessActor& caster, bool) { caster.stalk = false; }
SimEvents smokeBomb(const CastSpellIntent&, CombatAuthorityPortsBase&, HeadlessActor&) { return {}; }
void raiseThicket(const CastSpellIntent&, CombatAuthorityPortsBase&, HeadlessActor&) {}
void layThorns(const CastSpellIntent&, CombatAuthorityPortsBase&, HeadlessActor&) {}
void layGroundField(const CastSpellIntent&, CombatAuthorityPortsBase&, HeadlessActor&) {}
void raiseMagicWall(const CastSpellIntent&, CombatAuthorityPortsBase&, HeadlessActor&) {}
std::optional<std::string> preValidateConjure(const CastSpellIntent&, const HeadlessActor&) { return std::nullopt; }
SimEvents conjureAmmo(const CastSpellIntent&, HeadlessActor&, HeadlessDungeonState&) { return {}; }

}  // namespace vorthune::spell_placed
