#pragma once
// The effects that move or place things: leaps, knockback, the challenge,
// stalk focus, ground fields, walls, thickets and thorns, the smoke bomb and
// conjured ammunition. Internal to sim/spells/.
#include <optional>
#include <string>

#include "sim/spells/spell_authority.h"

namespace vorthune::spell_placed {

using Tile = SpellAuthority::Tile;

// Leap.
std::optional<Tile> leapTargetTile(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports);
std::optional<Tile> resolveLeapLanding(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports,
                                       const Tile& target);
SimEvents leap(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, HeadlessActor& caster,
               const Tile& landing);
SimEvents leapStrike(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports);

// Knockback: Enemy Pull (push false), Enemy Push, Ground Slam's pull.
SimEvents knockback(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, HeadlessActor& caster, bool push);
// Enemy Pull's challenge when the caster's tree has it; none otherwise.
SimEventPtr challengeWithPull(HeadlessActor& caster, HeadlessDungeonState& state);

// Stalk: focus builds while the stalker keeps exactly three tiles from its
// mark, up to +300 %, and lingers four seconds after the stalk ends.
void beginStalkFocus(HeadlessActor& caster);
void endStalkFocus(HeadlessActor& caster, bool died);
// While stalking, the mark follows the stalker's target (the focus stays);
// a cleared target clears the mark.
void adoptStalkFocusMark(HeadlessActor& stalker);
void clearStalkFocusMark(HeadlessActor& stalker);
double accumulateStalkFocusBonus(bool onRing, double bonus, double gain);
void tickStalkFocus(HeadlessActor& stalker, const HeadlessDungeonState& state, double dt);

// Placed effects.
SimEvents smokeBomb(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, HeadlessActor& caster);
void raiseThicket(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, HeadlessActor& caster);
void layThorns(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, HeadlessActor& caster);
void layGroundField(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, HeadlessActor& caster);
void raiseMagicWall(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, HeadlessActor& caster);

// Conjured ammunition and runes: a reason code when the bag has no room.
std::optional<std::string> preValidateConjure(const CastSpellIntent& intent, const HeadlessActor& caster,
                                              const HeadlessDungeonState& state);
SimEvents conjureAmmo(const CastSpellIntent& intent, HeadlessActor& caster, HeadlessDungeonState& state);

}  // namespace vorthune::spell_placed
