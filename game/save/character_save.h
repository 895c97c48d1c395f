#pragma once
// One player character as the program holds it: identity, look and world
// state. A plain value owned by whoever loaded or made it; a holder that
// changes it stores it through the save repository.
#include <boost/json/object.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/codec/wire_time.h"
#include "save/character_world_state.h"
#include "sim/game_difficulty.h"
#include "sim/protocol/event_records.h"

namespace vorthune {

// A stored save record of the wrong shape (missing id, bad time, ...).
struct CharacterSaveFormatError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// The fixed look of a reserved character name, else `fallback`.
CharacterPieceAppearance lookForCharacterName(std::string_view name, const CharacterPieceAppearance& fallback = {});

struct CharacterSave {
  std::string id;
  std::string name;
  int64_t spriteId = 45;
  CharacterPieceAppearance appearance;
  codec::WireTime createdAt;
  codec::WireTime lastPlayedAt;
  CharacterWorldState world;
  // The co-op world whose sheet this save last took, at that sheet's
  // revision: a world holding a newer one (its host died before the save
  // caught up) plays on from its own copy, which its stash and market match.
  struct CoopMirror {
    std::string worldId;
    int64_t sheetRevision = 0;
    bool operator==(const CoopMirror&) const = default;
  };
  std::optional<CoopMirror> coopMirror;

  struct NewOptions {
    CharacterPieceAppearance appearance;
    GameDifficulty difficulty = GameDifficulty::normal;
    int64_t dropRateMultiplier = 1;
    int64_t startingWeaponIndex = 0;
    int64_t xpMultiplier = 1;
  };
  // `now` is the creation instant (UTC); it makes the id.
  static CharacterSave createNew(std::string_view name, const NewOptions& options, codec::WireTime now);
  static CharacterSave createNew(std::string_view name, const NewOptions& options);

  // Throws CharacterSaveFormatError or WorldStateTypeError; never half-reads.
  static CharacterSave fromJson(const boost::json::object& json);
  boost::json::object toJson() const;

  // Replaces a look the outfit progress does not own; true when it did.
  bool normalizeOutfits();
  // The look normalizeOutfits leaves, the save untouched.
  CharacterPieceAppearance normalizedAppearance() const;

  // "<ms since epoch>_<microsecond part 0..999>".
  static std::string localIdFor(codec::WireTime t);
};

// The current time, UTC, to the microsecond.
codec::WireTime wallClockNow();

}  // namespace vorthune
