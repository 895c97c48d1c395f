/*
 * Carries the header's tile walk over to world coordinates, where a tile is 16 units wide.
 * Positions are floored to tiles for the blocking lookups, and the answers come back as distances
 * or new positions. The cone tests work on whole tiles, and a world box is tested through the
 * tiles it covers.
 */
#include "sim/combat/projectile_los.h"

#include <algorithm>

namespace vorthune::projectile_los {

namespace {
// Flooring, unlike a plain cast, puts -1 in tile -1 and not in tile 0.
int64_t floorTile(double world) { return int64_t(std::floor(world / 16)); }
}  // namespace

std::optional<double> wallHitDistanceWorld(const BlockTest& blocks, double fromX, double fromY, double toX,
                                           double toY) {
  if (std::hypot(toX - fromX, toY - fromY) < 0.001) return std::nullopt;
  const auto hit = firstSegmentBlocker(blocks, floorTile(fromX), floorTile(fromY), floorTile(toX), floorTile(toY));
  if (!hit) return std::nullopt;
  // The distance runs to the blocker's centre, not its edge: from (8, 8) to a blocker at tile (3,
  // 0) it is 48.
  return std::hypot((double(hit->x) + 0.5) * 16 - fromX, (double(hit->y) + 0.5) * 16 - fromY);
}

std::optional<std::pair<double, double>> stepTowardClear(const BlockTest& blocks, double targetX, double targetY,
                                                         double x, double y, double maxStep) {
  const double d = std::hypot(targetX - x, targetY - y);
  if (d < 0.001) return std::pair{x, y};
  const double step = std::min(maxStep, d);
  const double nx = x + (targetX - x) / d * step, ny = y + (targetY - y) / d * step;
  const bool newTile = floorTile(nx) != floorTile(x) || floorTile(ny) != floorTile(y);
  // The segment walk does not test its target tile except at corners, so a newly entered tile has
  // to be tested here.
  if (newTile && blocks(floorTile(nx), floorTile(ny))) return std::nullopt;
  if (const auto hit = wallHitDistanceWorld(blocks, x, y, nx, ny); hit && step >= *hit) return std::nullopt;
  return std::pair{nx, ny};
}

double projectileFlightSeconds(double fromX, double fromY, double toX, double toY, double startOffset, double speed) {
  if (!(speed > 0)) return 0;
  return std::max(std::hypot(toX - fromX, toY - fromY) - startOffset, 0.0) / speed;
}

double arrowFlightSeconds(double fromX, double fromY, double toX, double toY) {
  // A shot over 250 units takes (250 - 10) / 240 = 1 second, and one under 10 units takes none.
  return projectileFlightSeconds(fromX, fromY, toX, toY, 10, 240);
}

bool isInConeSector(double dirX, double dirY, int64_t ox, int64_t oy, int64_t range, int64_t tx, int64_t ty) {
  if (tx == ox && ty == oy) return false;
  const double dx = double(tx - ox), dy = double(ty - oy);
  if (std::max(std::fabs(dx), std::fabs(dy)) > double(range)) return false;
  if (dx * dirX + dy * dirY <= 0) return false;
  const double len = std::sqrt(dx * dx + dy * dy);
  if (len < 1e-6) return false;
  // The direction must have unit length, since only the offset is normalised here. Facing (1, 0),
  // offset (3, 3) at 45 degrees is inside and (1, 2) at about 63 is outside.
  return (dx / len) * dirX + (dy / len) * dirY >= std::cos(kConeHalfAngleRadians) - 1e-9;
}

bool worldAabbOverlapsConeSector(double dirX, double dirY, int64_t ox, int64_t oy, int64_t range, double minX,
                                 double minY, double maxX, double maxY) {
  const int64_t x0 = floorTile(minX), y0 = floorTile(minY);
  // A box ending exactly at 32 does not reach tile 2, and max keeps an empty box at one tile.
  const int64_t x1 = std::max(x0, floorTile(maxX - 1e-9)), y1 = std::max(y0, floorTile(maxY - 1e-9));
  for (int64_t y = y0; y <= y1; ++y) {
    for (int64_t x = x0; x <= x1; ++x) {
      if (isInConeSector(dirX, dirY, ox, oy, range, x, y)) return true;
    }
  }
  return false;
}

}  // namespace vorthune::projectile_los
