#pragma once
// A character is either a local save or a sheet on the account service (and
// the co-op world keeps its own copy of each guest's sheet). These turn one
// form into the other so that pages and sessions handle every character as
// a CharacterSave; the starting residence places a brand-new character in
// the home land its player picked.
#include <boost/json/object.hpp>
#include <cstdint>
#include <string>
#include <string_view>

#include "save/character_save.h"
#include "save/server_character_summary.h"
#include "sim/game_difficulty.h"
#include "sim/protocol/character_piece_catalog.h"
#include "sim/protocol/event_records.h"

namespace vorthune {

// The sheet keys that belong to the local save and never come from a co-op world.
inline constexpr const char* kSaveLocalSheetKeys[] = {
    "playTimeSeconds", "storyChapter", "celebratedSpellUnlockIds", "cityMapRev", "monsterWorld", "xpMultiplier",
    "dropRateMultiplier", "difficulty", "equipmentSlotSchemaVersion", "hitPoints",
    "takenChestItems", "soloMarket"};

// The create dialog's result: what a new character is made from, solo or on
// a server (a server is sent only the look and the weapon).
struct CreateCharacterDraft {
  std::string name;  // normalised by the name rules
  CharacterSex sex = CharacterSex::male;
  CharacterPieceAppearance look;
  int64_t weaponIndex = 0;
  int64_t xpRate = 1;
  int64_t dropRate = 1;
  GameDifficulty difficulty = GameDifficulty::normal;
  // The sex's starter outfit with the draft's colours and styles.
  CharacterPieceAppearance appearance() const;
};

// Throws the world state's decoding errors for a malformed sheet.
CharacterSave characterSaveFromServer(const ServerCharacterSummary& summary, codec::WireTime now);
boost::json::object sheetFromCharacterSave(const CharacterSave& save);
// Without "activeInstance" and the save-local keys.
boost::json::object worldSheetFromCharacterSave(const CharacterSave& save);
// The co-op world's sheet with the save's own local keys kept; `save` is unchanged.
CharacterSave applyWorldSheetToSave(const CharacterSave& save, const boost::json::object& sheet, codec::WireTime now);
// {"appearance", "startingWeaponIndex"}; the draft's rates and difficulty are not sent.
boost::json::object multiplayerCreateSheet(const CreateCharacterDraft& draft);
// True when the land was a valid start for this character and the save changed.
bool applyStartingResidence(CharacterSave& save, std::string_view landId);

}  // namespace vorthune
