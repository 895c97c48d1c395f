#pragma once
// The port members of headless_rule_ports.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "sim/world/headless_rule_ports.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(HeadlessRulePorts, (),
                      (sharedFateRedirectPercent, sharedFateTakenPercent, damageToManaBonusPercent,
                       rebirthCooldownSeconds, rebirthHealPercent, rebirthImmunitySeconds, hpRegenSpeedPercent,
                       manaRegenSpeedPercent, necklaceRegenPercent, vitals, death, notePlayerStrike, creditOutfitStat))

}  // namespace vorthune
