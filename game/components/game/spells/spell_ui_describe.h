#pragma once
// The screen-side services of spell_caster.h, described for the wiring check
// (core/port_walk.h). A member added to SpellUi goes into this list too.
#include <boost/describe/class.hpp>

#include "components/game/spells/spell_caster.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(SpellUi, (), (showBanner, notifyActionBar, playUiSound, debugPrint))

}  // namespace vorthune
