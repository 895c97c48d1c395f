#pragma once
// Spells the tests name, each as its current definition.
#include "components/game/spells/spells.h"

namespace vorthune::Spells {

inline const SpellDef& lightHealing() { return _spell(9001); }
inline const SpellDef& hailstorm() { return _spell(9012); }
inline const SpellDef& magicShield() { return _spell(9031); }
inline const SpellDef& nightDash() { return _spell(9032); }
inline const SpellDef& stalk() { return _spell(9033); }

}  // namespace vorthune::Spells
