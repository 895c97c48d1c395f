#pragma once
// The character sheet: the JSON form of a character on a server, and the one
// codec between it and the world's actor. Sheets are outside input (co-op
// guests bring their own): numbers are clamped before they are converted,
// derived values ("maxHitPoints", "maxMana") are never trusted, and the
// admin right is never read from a sheet.
#include <boost/json/fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/codec/wire_time.h"
#include "core/ordered_map.h"

namespace vorthune {

class HeadlessActor;

// A key read as a number, text or array held another JSON type.
struct SheetTypeError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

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
  static boost::json::object leaderboardStatsFor(const HeadlessActor& actor);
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
