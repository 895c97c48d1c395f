#pragma once
// What an item card says about a forge item: the footnote under a pattern, a
// rite, a forge material, a tier mineral or a piece that keeps the bag, and
// the notes a rite's lines are built from. Pure; English source texts.
#include <cstdint>
#include <optional>
#include <string>

namespace vorthune {

// The card's footnote; none for an item the forge has nothing to say about.
std::optional<std::string> forgeItemFootnote(int64_t itemId);
// "Tier mineral. In the Holy Forge crucible it forges ..."; none for others.
std::optional<std::string> forgeMineralFootnote(int64_t itemId);
// Where a rite comes from: the Holy Forge (a pact, a Necromancer's rite) or
// the unique its power is taken from.
std::string forgeRiteSourceName(int64_t recipeId);
// "An Offensive rite of Vyre Watch: goes on crafted weapons of tier 2 or higher."
std::string forgeRiteFitsNote(int64_t recipeId);

}  // namespace vorthune
