/*
 * Turns the account service's characters and the co-op world's sheets into CharacterSave values,
 * and saves back into sheets. The world state is decoded by CharacterWorldState::fromJson, while
 * the look is read separately from "appearance". The list kSaveLocalSheetKeys works in both
 * directions: its keys are stripped from a sheet bound for a world and ignored in one coming back.
 * The last functions build the sheet of a new character and place it in its home land.
 */
#include "save/server_character_mapper.h"

#include <boost/json.hpp>
#include <set>

#include "save/save_migrations.h"
#include "sim/character_build/outfit_wardrobe.h"
#include "sim/residence.h"

namespace vorthune {

namespace {

bool isSaveLocalKey(std::string_view key) {
  for (const char* k : kSaveLocalSheetKeys)
    if (key == k) return true;
  return false;
}

// An "appearance" that is missing or no object gives the fallback instead of an error.
CharacterPieceAppearance sheetLookOr(const boost::json::object& sheet, const CharacterPieceAppearance& fallback) {
  const boost::json::value* look = sheet.if_contains("appearance");
  return look && look->is_object() ? CharacterPieceAppearance::fromJsonOrDefault(look, "a world sheet") : fallback;
}

}  // namespace

CharacterSave characterSaveFromServer(const ServerCharacterSummary& summary, codec::WireTime now) {
  const boost::json::object sheet = summary.sheet;
  CharacterSave save;
  save.id = summary.id;
  save.name = summary.name;
  save.createdAt = summary.createdAt;
  save.lastPlayedAt = now;
  save.appearance = sheetLookOr(sheet, lookForCharacterName(summary.name));
  save.world = CharacterWorldState::fromJson(sheet);
  save.spriteId = save.appearance.spriteId();
  save.normalizeOutfits();
  return save;
}

boost::json::object sheetFromCharacterSave(const CharacterSave& save) {
  boost::json::object sheet = save.world.toJson();
  sheet.erase("appearance");
  sheet["appearance"] = save.appearance.toJson();
  return sheet;
}

boost::json::object worldSheetFromCharacterSave(const CharacterSave& save) {
  boost::json::object sheet = sheetFromCharacterSave(save);
  sheet.erase("activeInstance");
  for (const char* key : kSaveLocalSheetKeys) sheet.erase(key);
  return sheet;
}

CharacterSave applyWorldSheetToSave(const CharacterSave& save, const boost::json::object& sheet, codec::WireTime now) {
  const boost::json::object local = save.world.toJson();
  boost::json::object merged;
  // Local keys in the incoming sheet are dropped, then filled from the save: if the sheet says
  // hitPoints 40 and the save 75, 75 is kept. A local key the save lacks stays absent, whatever
  // the sheet held.
  for (const auto& [key, value] : sheet)
    if (!isSaveLocalKey(key)) merged[key] = value;
  for (const char* key : kSaveLocalSheetKeys)
    if (const boost::json::value* v = local.if_contains(key)) merged[key] = *v;
  CharacterSave out;
  out.id = save.id;
  out.name = save.name;
  out.createdAt = save.createdAt;
  out.lastPlayedAt = now;
  out.world = CharacterWorldState::fromJson(merged);
  out.appearance = sheetLookOr(sheet, save.appearance);
  out.spriteId = out.appearance.spriteId();
  return out;
}

CharacterPieceAppearance CreateCharacterDraft::appearance() const {
  return OutfitWardrobe::starterAppearance(sex).withLookOf(look);
}

boost::json::object multiplayerCreateSheet(const CreateCharacterDraft& draft) {
  CharacterPieceAppearance look = draft.appearance();
  if (look == CharacterPieceAppearance{}) look = lookForCharacterName(draft.name, look);
  boost::json::object sheet;
  sheet["appearance"] = look.toJson();
  // An index outside 0 to 11 is sent as 0: 11 stays 11, while 12 and -1 become 0.
  sheet["startingWeaponIndex"] =
      draft.weaponIndex >= 0 && draft.weaponIndex <= 11 ? draft.weaponIndex : 0;
  return sheet;
}

bool applyStartingResidence(CharacterSave& save, std::string_view landId) {
  CharacterWorldState& world = save.world;
  const auto start = ResidenceAuthority::newCharacterStart(storyFlagsFromJson(world.storyFlags), landId, world.level());
  // Refused before anything is written, so the save is unchanged on false.
  if (!start) return false;
  for (const std::string& flag : start->flags) world.storyFlags[flag] = true;
  // Without a destination the flags are still set and the character stays where it was.
  if (start->destination) {
    world.floorId = start->destination->floorId;
    world.gridX = start->destination->x;
    world.gridY = start->destination->y;
  }
  return true;
}

}  // namespace vorthune
