#pragma once
// How the game names a forge rite wherever it shows one: the codex, the
// character's Rites tab and the item card. Translated texts.
#include <cstdint>
#include <string>

#include "sim/forge/forge_crafting.h"

namespace vorthune {

// The categories are the forge's (`RiteCategory`); these are their texts.
const char* riteCategoryName(RiteCategory c);         // "offensive"
const char* riteCategoryLabel(RiteCategory c);        // "Offensive"
const char* riteCategoryDescription(RiteCategory c);  // "weapons"

// A rite's name (" (exclusive)" for a rite of an exclusive family), its
// effect and its land.
std::string forgeRiteTitle(int64_t riteId);
std::string forgeRiteDescription(int64_t riteId);
std::string forgeRiteLandName(int64_t riteId);

}  // namespace vorthune
