#pragma once
// The home land chosen right after a character is made: the residence rules
// decide whether the land may be chosen and where the character then starts.
#include <string_view>

#include "save/character_save.h"

namespace vorthune {

// True when the save changed (flags set, perhaps moved to the land's home);
// a land the rules refuse leaves the save exactly as it was.
bool applyStartingResidence(CharacterSave& save, std::string_view landId);

}  // namespace vorthune
