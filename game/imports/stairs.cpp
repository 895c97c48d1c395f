/*
 * Works out stair tiles, arrival sides, landing cells and pad positions, and decides whether a
 * level gate lets someone through. The functions keep no state, so results depend on the arguments
 * alone. Facing names pass through StairFacing::parse, which makes a missing or unknown name a
 * usable facing. Gate lookups supply the level and flag that passageRejection turns into a reason
 * string, and passageFlagFromRejection reads the flag back out of it.
 */
#include "imports/stairs.h"

#include <algorithm>
#include <boost/json/value.hpp>
#include <charconv>
#include <stdexcept>

#include "core/json.h"

namespace vorthune {

std::string_view StairFacing::name() const {
  // Indexed by the enum value, like the picture tables below, so the order must stay north, east,
  // south, west. parse() matches against these same words.
  static constexpr std::string_view kNames[4] = {"north", "east", "south", "west"};
  return kNames[_v];
}

std::string_view StairFacing::upPicture() const {
  static constexpr std::string_view kPics[4] = {"world/stairs_up_north.png", "world/stairs_up_east.png",
                                                "world/stairs_up_south.png", "world/stairs_up.png"};
  return kPics[_v];
}

std::string_view StairFacing::downPicture() const {
  static constexpr std::string_view kPics[4] = {"world/stairs_down_north.png", "world/stairs_down_east.png",
                                                "world/stairs_down_south.png", "world/stairs_down.png"};
  return kPics[_v];
}

StairFacing StairFacing::parse(std::optional<std::string_view> name) {
  if (name) {
    // The match is exact and case-sensitive: "North" falls through to west.
    for (Value v : kAll)
      if (StairFacing(v).name() == *name) return StairFacing(v);
  }
  return west;
}

std::optional<int64_t> stairGidForDirection(std::string_view direction, std::optional<std::string_view> facingName) {
  if (direction == "down") return StairFacing::parse(facingName).downGid();
  if (direction == "up") return StairFacing::parse(facingName).upGid();
  return std::nullopt;
}

StairFacing stairArrivalSide(bool goingUp, std::optional<std::string_view> destinationFacing,
                             std::optional<std::string_view> linkFacing) {
  // Going up uses the link's facing first, unreversed; going down prefers the destination's and
  // reverses it, so "north" gives south. With neither name, up gives west and down gives east. A
  // name that is present but unknown counts as west and does not fall back to the other one.
  if (goingUp) return StairFacing::parse(linkFacing ? linkFacing : destinationFacing);
  return StairFacing::parse(destinationFacing ? destinationFacing : linkFacing).opposite();
}

TileXY stairAdjacentLanding(const TileTest& passable, int64_t x, int64_t y, StairFacing arrival) {
  // The arrival side wins over the fixed order. For a stair at (5,5) and east, (6,5) is tried
  // first, then (5,4), (6,5), (5,6), (4,5), then the diagonals.
  if (passable(x + arrival.dx(), y + arrival.dy())) return {x + arrival.dx(), y + arrival.dy()};
  static constexpr TileXY kOrthogonal[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  static constexpr TileXY kDiagonal[4] = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  for (TileXY d : kOrthogonal)
    if (passable(x + d.x, y + d.y)) return {x + d.x, y + d.y};
  for (TileXY d : kDiagonal)
    if (passable(x + d.x, y + d.y)) return {x + d.x, y + d.y};
  // Nothing around is passable: the stair's own cell is returned without being tested.
  return {x, y};
}

std::vector<TileXY> stairPadCells(int64_t cx, int64_t cy) {
  std::vector<TileXY> out;
  out.reserve(9);
  // Row by row from the top left, so the centre is element 4 of 9.
  for (int64_t dy = -1; dy <= 1; ++dy)
    for (int64_t dx = -1; dx <= 1; ++dx) out.push_back({cx + dx, cy + dy});
  return out;
}

TileXY fitStairPadCenter(int64_t cx, int64_t cy, int64_t size) {
  constexpr int64_t kMargin = 9;
  // std::clamp needs its low bound not above its high one. Size 18 would give 9..8, so it returns
  // the middle, (9,9); size 19 leaves just 9. A negative size gives (0,0).
  if (size - 10 < kMargin) {
    const int64_t mid = std::max<int64_t>(size, 0) / 2;
    return {mid, mid};
  }
  return {std::clamp(cx, kMargin, size - 10), std::clamp(cy, kMargin, size - 10)};
}

namespace {
// With several gates on one cell the first in the list decides. The pointer is into the caller's
// vector.
const LevelGate* firstGateAt(const std::vector<LevelGate>& gates, int64_t x, int64_t y) {
  for (const LevelGate& g : gates)
    if (g.x == x && g.y == y) return &g;
  return nullptr;
}
}  // namespace

std::optional<int64_t> LevelGateRules::requiredLevelAt(const std::vector<LevelGate>& gates, int64_t x, int64_t y) {
  const LevelGate* g = firstGateAt(gates, x, y);
  if (!g || g->requiredLevel < 1) return std::nullopt;
  return g->requiredLevel;
}

std::optional<std::string> LevelGateRules::requiredFlagAt(const std::vector<LevelGate>& gates, int64_t x, int64_t y) {
  const LevelGate* g = firstGateAt(gates, x, y);
  return g ? g->requiresFlag : std::nullopt;
}

std::optional<std::string> LevelGateRules::passageRejection(int64_t level,
                                                            const std::function<bool(const std::string&)>& hasFlag,
                                                            std::optional<int64_t> requiredLevel,
                                                            const std::optional<std::string>& requiredFlag) {
  if (!requiredFlag) return std::nullopt;
  // The level is checked before the flag: at level 5 of 10 the answer is "level_required:10" even
  // if the flag is missing too.
  if (requiredLevel && level < *requiredLevel) return rejectionReason(*requiredLevel);
  // An empty hasFlag counts as not holding the flag, and testing it first avoids calling an empty
  // function.
  if (!hasFlag || !hasFlag(*requiredFlag)) return passageSealedReason(*requiredFlag);
  return std::nullopt;
}

std::string LevelGateRules::rejectionReason(int64_t requiredLevel) {
  return "level_required:" + std::to_string(requiredLevel);
}

std::string LevelGateRules::passageSealedReason(std::string_view flag) { return "passage_sealed:" + std::string(flag); }

std::optional<std::string> LevelGateRules::passageFlagFromRejection(std::string_view reason) {
  constexpr std::string_view kPrefix = "passage_sealed:";
  if (!reason.starts_with(kPrefix)) return std::nullopt;
  // A bare prefix yields an empty string, not none; a "level_required:" reason yields none.
  return std::string(reason.substr(kPrefix.size()));
}

}  // namespace vorthune
