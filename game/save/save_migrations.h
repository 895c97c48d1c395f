#pragma once
// Upgrades of saves written by older versions: crystals sitting in sockets an
// item no longer has (moved to the bag, else to the solo stash, else left on
// the item: a crystal is never lost). Legacy combat skill maps are upgraded
// by the sheet codec (ServerSheetCodec::migrateLegacyCombatSkills).
#include <boost/json/object.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "save/character_save.h"
#include "sim/protocol/story_flags.h"

namespace vorthune {

// True when a crystal list of the save changed; the save is changed in place
// and the caller stores it.
bool migrateCrystalSlotsInSave(CharacterSave& save);

// The typed story flags of a saved flag map (values that are no flag skipped).
StoryFlags storyFlagsFromJson(const boost::json::object& flags);
// The save form of the flags, in their order; a number that is not finite is left out.
boost::json::object storyFlagsToJson(const StoryFlags& flags);

}  // namespace vorthune
