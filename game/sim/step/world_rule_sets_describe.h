#pragma once
// The port members of world_rule_sets.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "sim/step/world_rule_sets.h"

namespace vorthune {

namespace items {
BOOST_DESCRIBE_STRUCT(ItemPorts, (), (charts, ringAbilities))
}  // namespace items
BOOST_DESCRIBE_STRUCT(BuildForgePort, (), (rites, ringAbilityRecords))
BOOST_DESCRIBE_STRUCT(BuildQuestPort, (), (quests))
BOOST_DESCRIBE_STRUCT(ForgeCraftQuestPort, (), (forge))
BOOST_DESCRIBE_STRUCT(WorldRuleSets, (), (items, forge, quest, craftQuests))

}  // namespace vorthune
