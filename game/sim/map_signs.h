#pragma once
// Readable signs of a floor: read once when a player steps next to one (and
// again after stepping away and back), or on a tap from beside it.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/protocol/world_outcomes.h"

namespace vorthune {

enum class SignFacing { north, south, east, west };

struct SignFacings {
  static std::optional<SignFacing> parse(std::string_view json);
};

struct MapSign {
  int64_t x = 0;
  int64_t y = 0;
  std::string message;
  SignFacing facing = SignFacing::north;
  std::optional<std::string> lore;
  std::optional<std::string> altarText;  // the recipe text of the altar it names

  // The message when it is not blank, else the altar's text, else empty.
  std::string text() const;
};

// The recipe text of the altar at a tile of a zone document (offering altar
// first, then summoning altar), or none.
using AltarSignLookup = std::function<std::optional<std::string>(const boost::json::value& zone, int64_t x, int64_t y)>;

// Without a lookup, the altar recipes of the zone document itself.
std::vector<MapSign> parseMapSigns(const boost::json::value& zoneDocument, const AltarSignLookup& altarAt = {});

struct SignFacingRules {
  static bool isPlayerAdjacent(int64_t signX, int64_t signY, int64_t playerX, int64_t playerY);
};

struct SignAuthority {
  static std::string signKey(int64_t floorId, int64_t x, int64_t y);

  static std::optional<SignReadNotice> readOnTap(const std::string& actorId, int64_t tappedX, int64_t tappedY,
                                                 const std::vector<MapSign>& signs, int64_t actorX, int64_t actorY);
  static std::optional<std::string> refreshLastSignKey(int64_t floorId, const std::optional<std::string>& lastKey,
                                                       const std::vector<MapSign>& signs, int64_t actorX,
                                                       int64_t actorY);
  static std::optional<SignReadNotice> readIfApproaching(const std::string& actorId, int64_t floorId,
                                                         const std::optional<std::string>& lastKey,
                                                         const std::vector<MapSign>& signs, int64_t actorX,
                                                         int64_t actorY);
  static std::optional<std::string> lastSignKeyAfterStep(const std::string& actorId, int64_t floorId,
                                                         const std::optional<std::string>& lastKey,
                                                         WorldOutcomes& events, const std::vector<MapSign>& signs,
                                                         int64_t actorX, int64_t actorY);
};

}  // namespace vorthune
