#pragma once
// Which looks a character may put on: a single-set look of a full outfit it
// owns. The client asks before it sends a new look; the world step asks the
// same rule again when a look arrives in an intent.
#include <set>
#include <string>

#include "sim/protocol/character_piece_catalog.h"

namespace vorthune {

// The outfit ids a character has earned (the outfit achievements).
struct OutfitProgress {
  std::set<std::string> ownedOutfits;
};

struct OutfitWardrobe {
  static bool canWear(const OutfitProgress& progress, const CharacterPieceAppearance& look) {
    const CharacterPieceSet* outfit = look.fixedOutfit();
    if (!outfit) return false;
    const std::string id(outfit->id);
    return look.bodyId == id && look.faceId == id && look.hairId == id && progress.ownedOutfits.count(id) != 0;
  }
};

}  // namespace vorthune
