/*
 * Works out which floors can show through beneath a given one and whether see-through tiles touch
 * a rectangle, and decides when an overlay tile is drawn behind actors. Stacks run from the
 * highest floor to the lowest, so the floors below are the entries after the current one. A floor
 * missing from the given stack falls back to the persistent floors of its own land.
 */
#include "sim/lower_floors.h"

#include <algorithm>
#include <cmath>

#include "dungeon/tile_ids.h"
#include "sim/lands.h"
#include "core/tile_geometry.h"

namespace vorthune {

namespace {

bool inSeeThroughSet(int64_t g) {
  switch (g) {
    case 2: case 3: case 228: case 230: case 257: case 258: case 323: case 324: return true;
    default: return false;
  }
}

bool contains(const std::vector<int64_t>& v, int64_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }

}  // namespace

// An empty cell, with a gid below 1, also lets the view through.
bool LowerFloors::isSeeThroughObstacle(int64_t gid) { return gid < 1 || inSeeThroughSet(gid); }

// Relies on the stack's order and compares no altitudes; a floor that is not in the stack has
// nothing below it.
std::vector<int64_t> LowerFloors::floorIdsBelow(int64_t floorId, const std::vector<int64_t>& stack) {
  auto it = std::find(stack.begin(), stack.end(), floorId);
  if (it == stack.end()) return {};
  return std::vector<int64_t>(it + 1, stack.end());
}

std::vector<int64_t> LowerFloors::seeThroughLowerFloorIds(int64_t floorId, const std::vector<int64_t>& stack,
                                                          const std::vector<int64_t>& persistentIds) {
  auto below = floorIdsBelow(floorId, seeThroughStackIds(floorId, stack, persistentIds));
  // The cut keeps the front of the list, which holds the floors nearest beneath the current one.
  if (below.size() > static_cast<size_t>(kMaxLowerFloors)) below.resize(static_cast<size_t>(kMaxLowerFloors));
  return below;
}

std::vector<int64_t> LowerFloors::seeThroughStackIds(int64_t floorId, const std::vector<int64_t>& stack,
                                                     const std::vector<int64_t>& persistentIds) {
  if (contains(stack, floorId)) return stack;
  return persistentStackForLandOf(floorId, persistentIds);
}

std::vector<int64_t> LowerFloors::persistentStackForLandOf(int64_t floorId, const std::vector<int64_t>& persistentIds) {
  const Land* land = Lands::landOf(floorId);
  // A floor outside the lands has nothing to filter by, so the whole persistent list is returned.
  if (!land) return persistentIds;
  std::vector<int64_t> out;
  for (int64_t id : persistentIds) {
    const Land* l = Lands::landOf(id);
    if (l && *l == *land) out.push_back(id);
  }
  return out;
}

// Ids below -999 stay as they are, and floors of a land use their altitude. Other ids under the
// base are lifted by it: with base 100, floor 50 sorts as 150, while 250 is unchanged.
int64_t LowerFloors::persistentFloorAltitude(int64_t floorId, int64_t base) {
  if (floorId < -999) return floorId;
  if (auto a = Lands::altitudeOf(floorId)) return *a;
  if (floorId < base) return floorId + base;
  return floorId;
}

// The stable sort keeps floors of equal altitude in their incoming order.
std::vector<int64_t> LowerFloors::sortPersistentStackDescending(std::vector<int64_t> ids, int64_t base) {
  std::stable_sort(ids.begin(), ids.end(), [base](int64_t a, int64_t b) {
    return persistentFloorAltitude(a, base) > persistentFloorAltitude(b, base);
  });
  return ids;
}

std::vector<int64_t> LowerFloors::persistentStackIdsFromRegistry(const std::vector<int64_t>& floorIds) {
  std::vector<int64_t> ids;
  for (int64_t id : floorIds)
    if (id >= -999) ids.push_back(id);
  return sortPersistentStackDescending(std::move(ids), 100);
}

bool LowerFloors::seeThroughTilesOverlapRect(const std::set<std::pair<int64_t, int64_t>>& tiles, double bottom,
                                             double left, double right, double top) {
  // y grows downwards, so bottom must exceed top. The negated comparisons also turn away NaN
  // edges.
  if (tiles.empty() || !(left < right) || !(bottom > top)) return false;
  const double size = static_cast<double>(kTileSize);
  // The small subtraction keeps an edge lying exactly on a tile border out of the next tile: a
  // right edge of one tile size gives column 0, not 1.
  const double c0 = std::floor(left / size), c1 = std::floor((right - 0.000001) / size);
  const double r0 = std::floor(top / size), r1 = std::floor((bottom - 0.000001) / size);
  // Infinite edges must be stopped here, before the casts to integers below.
  if (!std::isfinite(c0) || !std::isfinite(c1) || !std::isfinite(r0) || !std::isfinite(r1)) return false;
  // A huge rectangle from bad input is answered from the set, not by a scan.
  if ((c1 - c0 + 1) * (r1 - r0 + 1) > static_cast<double>(tiles.size())) {
    for (const auto& [x, y] : tiles) {
      const double fx = static_cast<double>(x), fy = static_cast<double>(y);
      if (fx >= c0 && fx <= c1 && fy >= r0 && fy <= r1) return true;
    }
    return false;
  }
  // The scan visits at most as many cells as the set has tiles, because larger rectangles were
  // answered above.
  for (auto row = static_cast<int64_t>(r0); row <= static_cast<int64_t>(r1); ++row)
    for (auto col = static_cast<int64_t>(c0); col <= static_cast<int64_t>(c1); ++col)
      if (tiles.count({col, row})) return true;
  return false;
}

// The first rule that applies wins: the holy forge is behind whatever the table says, then the
// table's own order counts, and walkable decor is asked about only when the table has no entry.
bool WorldYSort::overlayDrawsBehindActors(int64_t gid, const TileCollision& table) {
  if (gid < 1) return false;
  if (OutdoorTiles::isHolyForgeGid(gid)) return true;
  if (auto order = table.drawForGid(gid)) return *order == TileDrawOrder::behind;
  return OutdoorTiles::isWalkableDecor(gid);
}

}  // namespace vorthune
