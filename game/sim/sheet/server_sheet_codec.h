#pragma once
// The character sheet: the JSON form of a character on a server, and the one
// codec between it and the world's actor. Sheets are outside input (co-op
// guests bring their own): numbers are clamped before they are converted,
// derived values ("maxHitPoints", "maxMana") are never trusted, and the
// admin right is never read from a sheet.
#include <boost/json/object.hpp>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/codec/wire_time.h"
#include "core/ordered_map.h"

namespace vorthune {

class HeadlessActor;
struct HeadlessInventoryEntry;

// A key read as a number, text or array held another JSON type.
struct SheetTypeError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// A sheet's key: absent or null gives none. `number` takes an integer or a
// real (clamped) and throws SheetTypeError for another type.
namespace sheet_codec_detail {
const boost::json::value* present(const boost::json::object& sheet, const char* key);
std::optional<int64_t> number(const boost::json::object& sheet, const char* key);
}  // namespace sheet_codec_detail

struct ServerSheetCodec {
  static constexpr int64_t kDefaultFloorId = 101;
  static constexpr int64_t kDefaultTileX = 101;
  static constexpr int64_t kDefaultTileY = 107;

  static boost::json::object sheetFromActor(const HeadlessActor& actor);
  // Throws SheetTypeError for a mistyped key; everything else is read
  // defensively with its default.
  static HeadlessActor actorFromSheet(const std::string& actorId, const std::string& name,
                                      const boost::json::object& sheet,
                                      const std::optional<std::string>& accountId = std::nullopt);
  // The actor written over a stored sheet, keeping keys it does not own
  // ("accountId", "name", "sheetRevision", "skillResetRequest").
  static void mergeActorIntoSheet(boost::json::object& stored, const HeadlessActor& actor);
  // Removes derived keys and puts combat skills in canonical form.
  static void normalizeSheet(boost::json::object& sheet);
  // Old combat skill maps: renamed keys ("physicalDamage", "energy") take
  // their present names, unknown keys go, and a plain number (skill points,
  // five to a level) becomes {"xp": n} of its whole levels. The input stays.
  static boost::json::object migrateLegacyCombatSkills(const boost::json::object& skills);
  static boost::json::object leaderboardStatsFor(const HeadlessActor& actor);

  // Sockets and crystals beyond an item's socket count move to the bag, else
  // to the account stash through `stash` (a copy the caller owns and stores
  // when the answer is true). False, and the sheet untouched, when nothing
  // moved; a mistyped sheet throws SheetTypeError like `actorFromSheet`.
  // Both migrations write the whole bag back: give them the account id the
  // actor will join with, or its bindings are keyed as if it had none.
  static bool migrateCrystalSlots(boost::json::object& sheet, const std::string& actorId, const std::string& name,
                                  const std::function<bool(const HeadlessInventoryEntry&)>* stash,
                                  const std::optional<std::string>& accountId = std::nullopt);
  // The sheet of a new character made from one a player sent: only what a
  // player chooses at creation (the look and "startingWeaponIndex") is kept;
  // level, gold, bag, place and the rest start as the rules start them.
  static boost::json::object newCharacterSheet(const boost::json::object& sent);
  // A character the account service made and no world has played yet holds
  // only its look and "startingWeaponIndex": it gets the same starting weapon
  // (and arrows) as a new solo hero. The key goes in either case; a sheet
  // that already wears or carries anything keeps what it has.
  static bool migrateStartingKit(boost::json::object& sheet, const std::string& actorId, const std::string& name,
                                 const std::optional<std::string>& accountId = std::nullopt);
  // Wands that roll their element but were saved without one get it now.
  static bool migrateMissingWandInfusions(boost::json::object& sheet, const std::string& actorId,
                                          const std::string& name,
                                          const std::optional<std::string>& accountId = std::nullopt);

 private:
  static void writeMigrated(boost::json::object& sheet, const HeadlessActor& actor);
};

// Passive id -> the time the passive is ready again.
struct PassiveCooldownSave {
  using ReadyTimes = InsertionOrderedMap<std::string, codec::WireTime>;
  static boost::json::object encode(const ReadyTimes& times);
  static ReadyTimes decode(const boost::json::value* value);
  // Keeps the later time per passive.
  static void mergeLater(ReadyTimes& target, const ReadyTimes& source);
};

}  // namespace vorthune
