#pragma once
// Stairs (gids, facings, landings, pads) and level gates.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_ids.h"
#include "core/cached_floor_map.h"
#include "core/tile_geometry.h"

namespace vorthune {

class StairFacing {
 public:
  enum Value { north, east, south, west };

  constexpr StairFacing(Value v = west) : _v(v) {}
  constexpr Value value() const { return _v; }
  constexpr operator Value() const { return _v; }

  constexpr int64_t dx() const { return _v == east ? 1 : (_v == west ? -1 : 0); }
  constexpr int64_t dy() const { return _v == south ? 1 : (_v == north ? -1 : 0); }
  constexpr int64_t upGid() const { return kUp[_v]; }
  constexpr int64_t downGid() const { return kDown[_v]; }
  std::string_view name() const;
  constexpr StairFacing opposite() const {
    return _v == north ? south : _v == south ? north : _v == east ? west : east;
  }
  // "world/stairs_up_north.png" and so on; west is the classic pair.
  std::string_view upPicture() const;
  std::string_view downPicture() const;

  static constexpr Value kAll[4] = {north, east, south, west};
  // Anything but the four names (none included) is west.
  static StairFacing parse(std::optional<std::string_view> name);

 private:
  static constexpr int64_t kUp[4] = {stair_ids::kUpNorth, stair_ids::kUpEast, stair_ids::kUpSouth,
                                     stair_ids::kUpWest};
  static constexpr int64_t kDown[4] = {stair_ids::kDownNorth, stair_ids::kDownEast, stair_ids::kDownSouth,
                                       stair_ids::kDownWest};
  Value _v;
};

// "down" or "up"; none for any other direction.
std::optional<int64_t> stairGidForDirection(std::string_view direction, std::optional<std::string_view> facingName);
using TileTest = std::function<bool(int64_t x, int64_t y)>;

// Which side of the destination stair a traveller arrives on.
StairFacing stairArrivalSide(bool goingUp, std::optional<std::string_view> destinationFacing,
                             std::optional<std::string_view> linkFacing);
TileXY stairAdjacentLanding(const TileTest& passable, int64_t x, int64_t y, StairFacing arrival = StairFacing::east);
std::vector<TileXY> stairPadCells(int64_t cx, int64_t cy);
// Both axes clamped to 9..size-10; a size below 19 (no valid centre) gives
// the middle of the map.
TileXY fitStairPadCenter(int64_t cx, int64_t cy, int64_t size);

struct LevelGate {
  int64_t x = 0;
  int64_t y = 0;
  int64_t requiredLevel = 0;  // below 1: no level requirement
  std::optional<std::string> requiresFlag;
  friend bool operator==(const LevelGate&, const LevelGate&) = default;
};

struct LevelGateRules {
  static std::optional<int64_t> requiredLevelAt(const std::vector<LevelGate>& gates, int64_t x, int64_t y);
  static std::optional<std::string> requiredFlagAt(const std::vector<LevelGate>& gates, int64_t x, int64_t y);
  static std::optional<std::string> passageRejection(int64_t level,
                                                     const std::function<bool(const std::string&)>& hasFlag,
                                                     std::optional<int64_t> requiredLevel,
                                                     const std::optional<std::string>& requiredFlag);
  static std::string rejectionReason(int64_t requiredLevel);
  static std::string passageSealedReason(std::string_view flag);
  static std::optional<std::string> passageFlagFromRejection(std::string_view reason);
};

}  // namespace vorthune
