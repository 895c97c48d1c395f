#pragma once
// The taunt marks of challenges this screen did not cast itself. The
// simulation holds every taunt; these only show it.
#include <cstdint>

#include "platform/engine2d/vector2.h"

namespace vorthune {

class CreatureManager;
class SpellCaster;
struct SpellCastEvent;

namespace Spells {

// The monsters within `radiusTiles` (Chebyshev) of `centre` that stand in
// the scene on the floor the effects go to show the mark for `seconds`;
// parked monsters of other floors at the same pixels do not. The count marked.
int64_t markTauntedMonstersAround(CreatureManager& creatures, engine::e2d::Vector2 centre, double radiusTiles,
                                  double seconds);
// Another caster's accepted challenge (a virtual player's): the challenge's
// radius and seconds around the caster's centre.
int64_t markTauntsOfAcceptedChallenge(CreatureManager& creatures, const SpellCastEvent& e,
                                      engine::e2d::Vector2 casterCentre);
// The simulation's own taunt: an enemy pull whose skill also challenges is
// answered with an accepted challenge (buff kind "challenge") for the hero,
// whose monsters around it then show the mark for its seconds, over the
// pull's radius with the hero's skills.
int64_t markTauntsFromAcceptedChallenge(SpellCaster& character, const SpellCastEvent& e);

}  // namespace Spells
}  // namespace vorthune
