#pragma once
// The port members of effect_spell_fx.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/game/spells/effect_spell_fx.h"

namespace vorthune {

// Its hook only: the effects are no aggregate, so a new hook is added here by hand.
BOOST_DESCRIBE_STRUCT(EffectSpellFx, (), (waveCaster))

}  // namespace vorthune
