#pragma once
// What a player may wear: full outfits it owns (a starter outfit and three
// more, in a male and a female version), and the preparation of a loaded
// character's outfit progress and look.
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "sim/protocol/event_payloads.h"
#include "sim/protocol/character_piece_catalog.h"
#include "sim/protocol/event_records.h"

namespace vorthune {

class HeadlessActor;

// The typed reads and raises of an outfit progress kept in its JSON form.
struct OutfitProgressRules {
  static constexpr int64_t kStatMax = int64_t(1) << 50;
  static std::optional<CharacterSex> sexOf(const OutfitProgress& p);
  static void setSex(OutfitProgress& p, CharacterSex sex);
  static int64_t stat(const OutfitProgress& p, const std::string& key);
  // Raises the stat to at least `value` (clamped to 0..2^50); nothing when already there.
  static void raiseTo(OutfitProgress& p, const std::string& key, int64_t value);
};

struct OutfitWardrobe {
  static std::set<std::string> ownedOutfitIds(std::optional<CharacterSex> sex);
  // The starter outfit of the sex with default colours and styles.
  static CharacterPieceAppearance starterAppearance(CharacterSex sex);
  static CharacterSex sexOfAppearance(const CharacterPieceAppearance& look);
  // A full outfit the progress owns, body, face and hair alike.
  static bool canWear(const OutfitProgress& p, const CharacterPieceAppearance& look);
  // Gives the progress its sex from the look when it has none; the starter
  // look of that sex with the old colours and styles when the look may not
  // stay, else none.
  static std::optional<CharacterPieceAppearance> migrateLegacy(OutfitProgress& p,
                                                               const CharacterPieceAppearance& look);
};

struct OutfitAchievementAuthority {
  // A loaded character: its look migrated, its teleport stone count raised to
  // the stones it has discovered. The replacement look, or none.
  static std::optional<CharacterPieceAppearance> prepareHydratedActor(HeadlessActor& actor);
};

}  // namespace vorthune
