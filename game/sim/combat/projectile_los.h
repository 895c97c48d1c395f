#pragma once
// The grid geometry of everything that flies or is aimed: the walk of a
// straight segment across tiles with its corner rule, the clear-line test,
// the tile where a blocked projectile comes down, projectile stepping, flight
// times and cone sectors. Pure and shared with the client; the walk is lazy
// and allocates nothing, so the clear tests cost one blocking lookup a tile.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "core/tile_geometry.h"

namespace vorthune::projectile_los {

// The map's tile pair: walks, blockers and impacts name the tiles the rest
// of the world model keys by.
using vorthune::TileXY;

// One tile entered by a segment; the sides are set together, only on a
// diagonal step through a tile corner (sideA beside it in x, sideB in y).
struct SegmentStep {
  std::optional<TileXY> sideA;
  std::optional<TileXY> sideB;
  int64_t x = 0;
  int64_t y = 0;
  friend bool operator==(const SegmentStep&, const SegmentStep&) = default;
};

// Walks from the centre of the start tile to the centre of the target tile,
// the start excluded and the target last. `visit` returns false to stop.
//
// Spans of up to kExactWalkSpan tiles a side walk in integers: the steps
// compare (2i+1)|dy| with (2j+1)|dx|, the same order the crossing times
// (i+1/2)/|dx| and (j+1/2)/|dy| have, so the tiles are those of the walk in
// doubles below (whose error stays far under its 1e-9 tie margin there).
inline constexpr int64_t kExactWalkSpan = 4096;

template <class Visit>
void walkSegmentInDoubles(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Visit&& visit);

template <class Visit>
void walkSegment(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Visit&& visit) {
  if (x0 == x1 && y0 == y1) return;
  {
    const int64_t ax = x1 >= x0 ? x1 - x0 : x0 - x1, ay = y1 >= y0 ? y1 - y0 : y0 - y1;
    if (ax <= kExactWalkSpan && ay <= kExactWalkSpan) {
      const int64_t stepX = x1 >= x0 ? 1 : -1, stepY = y1 >= y0 ? 1 : -1;
      int64_t x = x0, y = y0;
      // (2i+1)|dy| and (2j+1)|dx| after i steps in x and j in y; a straight
      // line never steps across (its other crossing time is infinite).
      int64_t ex = ay, ey = ax;
      while (x != x1 || y != y1) {
        SegmentStep s;
        if (ax == 0 || (ay != 0 && ey < ex)) {
          y += stepY;
          ey += 2 * ax;
        } else if (ay == 0 || ex < ey) {
          x += stepX;
          ex += 2 * ay;
        } else {
          s.sideA = TileXY{x + stepX, y};
          s.sideB = TileXY{x, y + stepY};
          x += stepX;
          ex += 2 * ay;
          y += stepY;
          ey += 2 * ax;
        }
        s.x = x;
        s.y = y;
        if (!visit(s)) return;
      }
      return;
    }
  }
  walkSegmentInDoubles(x0, y0, x1, y1, visit);
}

// The walk by crossing times in doubles, for any span.
template <class Visit>
void walkSegmentInDoubles(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Visit&& visit) {
  if (x0 == x1 && y0 == y1) return;
  const double dx = double(x1 - x0), dy = double(y1 - y0);
  const double ax = std::fabs(dx), ay = std::fabs(dy);
  if (ax < 1e-12 && ay < 1e-12) return;
  const int64_t stepX = dx >= 0 ? 1 : -1, stepY = dy >= 0 ? 1 : -1;
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double tDeltaX = ax >= 1e-12 ? 1 / ax : inf, tDeltaY = ay >= 1e-12 ? 1 / ay : inf;
  double tMaxX = ax >= 1e-12 ? 0.5 / ax : inf, tMaxY = ay >= 1e-12 ? 0.5 / ay : inf;
  int64_t x = x0, y = y0;
  while (x != x1 || y != y1) {
    SegmentStep s;
    if (tMaxX < tMaxY - 1e-9) {
      x += stepX;
      tMaxX += tDeltaX;
    } else if (tMaxY < tMaxX - 1e-9) {
      y += stepY;
      tMaxY += tDeltaY;
    } else {
      s.sideA = TileXY{x + stepX, y};
      s.sideB = TileXY{x, y + stepY};
      x += stepX;
      tMaxX += tDeltaX;
      y += stepY;
      tMaxY += tDeltaY;
    }
    s.x = x;
    s.y = y;
    if (!visit(s)) return;
    // Past the target on either axis means the walk missed it (never with
    // exact arithmetic); stop rather than run on.
    if ((x - x1) * stepX > 0 || (y - y1) * stepY > 0) return;
  }
}

// The tiles the walk touches: per step the two corner sides (when set), then
// the entered tile; duplicates are kept. `visit` returns false to stop.
template <class Visit>
void forEachSegmentTile(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Visit&& visit) {
  walkSegment(x0, y0, x1, y1, [&](const SegmentStep& s) {
    if (s.sideA && !visit(*s.sideA)) return false;
    if (s.sideB && !visit(*s.sideB)) return false;
    return static_cast<bool>(visit(TileXY{s.x, s.y}));
  });
}

// A diagonal squeeze between two blocking tiles stops at sideA; one side
// alone does not. The entered tile is tested only when asked.
template <class Blocks>
std::optional<TileXY> stepBlocker(const SegmentStep& s, Blocks&& blocks, bool testEntered) {
  if (s.sideA && s.sideB && blocks(s.sideA->x, s.sideA->y) && blocks(s.sideB->x, s.sideB->y)) return s.sideA;
  if (testEntered && blocks(s.x, s.y)) return TileXY{s.x, s.y};
  return std::nullopt;
}

// The first blocking tile; the start is never tested and the target only
// by the corner rule.
template <class Blocks>
std::optional<TileXY> firstSegmentBlocker(Blocks&& blocks, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  std::optional<TileXY> hit;
  walkSegment(x0, y0, x1, y1, [&](const SegmentStep& s) {
    hit = stepBlocker(s, blocks, !(s.x == x1 && s.y == y1));
    return !hit;
  });
  return hit;
}

template <class Blocks>
bool segmentClear(Blocks&& blocks, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  if (x0 == x1 && y0 == y1) return true;
  return !firstSegmentBlocker(blocks, x0, y0, x1, y1);
}

// Where a projectile aimed at the target comes down: the last tile entered
// before a blocker (the start when the first step is blocked), else the target.
template <class Blocks>
TileXY resolveProjectileImpactTile(Blocks&& blocks, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  if (x0 == x1 && y0 == y1) return {x1, y1};
  std::optional<TileXY> last;
  std::optional<TileXY> result;
  walkSegment(x0, y0, x1, y1, [&](const SegmentStep& s) {
    if (stepBlocker(s, blocks, true)) {
      result = last ? *last : TileXY{x0, y0};
      return false;
    }
    if (s.x == x1 && s.y == y1) {
      result = TileXY{x1, y1};
      return false;
    }
    last = TileXY{s.x, s.y};
    return true;
  });
  return result ? *result : TileXY{x1, y1};
}

using BlockTest = std::function<bool(int64_t x, int64_t y)>;
std::optional<double> wallHitDistanceWorld(const BlockTest& blocks, double fromX, double fromY, double toX, double toY);
std::optional<std::pair<double, double>> stepTowardClear(const BlockTest& blocks, double targetX, double targetY,
                                                         double x, double y, double maxStep);
double projectileFlightSeconds(double fromX, double fromY, double toX, double toY, double startOffset, double speed);
double arrowFlightSeconds(double fromX, double fromY, double toX, double toY);

inline constexpr double kConeHalfAngleRadians = 0.96;
bool isInConeSector(double dirX, double dirY, int64_t ox, int64_t oy, int64_t range, int64_t tx, int64_t ty);
bool worldAabbOverlapsConeSector(double dirX, double dirY, int64_t ox, int64_t oy, int64_t range, double minX,
                                 double minY, double maxX, double maxY);

}  // namespace vorthune::projectile_los
