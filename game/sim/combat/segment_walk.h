#pragma once
// The walk of a straight line between two tile centres, tile by tile: the
// grid traversal that shots, sight lines and gap tests share. A step that
// crosses a tile corner diagonally also names the two tiles beside the
// corner. Visitors return false to stop the walk early; nothing allocates.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "sim/tile_geometry.h"

namespace vorthune {

struct SegmentStep {
  std::optional<TileXY> sideA;  // beside the corner in the x direction (new x, old y)
  std::optional<TileXY> sideB;  // beside the corner in the y direction (old x, new y)
  int64_t x = 0;                // the tile entered
  int64_t y = 0;
};

// Visits the steps from (x0, y0) to (x1, y1): the start tile left out, the
// target tile last. Equal tiles give no step.
template <class Visit>
void forEachSegmentStep(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Visit&& visit) {
  if (x0 == x1 && y0 == y1) return;
  const double dx = static_cast<double>(x1) - static_cast<double>(x0);
  const double dy = static_cast<double>(y1) - static_cast<double>(y0);
  constexpr double kTiny = 1e-12;
  constexpr double kCorner = 1e-9;
  constexpr double kNever = std::numeric_limits<double>::infinity();
  if (std::fabs(dx) < kTiny && std::fabs(dy) < kTiny) return;
  const int64_t stepX = dx >= 0 ? 1 : -1;
  const int64_t stepY = dy >= 0 ? 1 : -1;
  const double tDeltaX = std::fabs(dx) >= kTiny ? 1 / std::fabs(dx) : kNever;
  const double tDeltaY = std::fabs(dy) >= kTiny ? 1 / std::fabs(dy) : kNever;
  double tMaxX = std::fabs(dx) >= kTiny ? 0.5 / std::fabs(dx) : kNever;
  double tMaxY = std::fabs(dy) >= kTiny ? 0.5 / std::fabs(dy) : kNever;
  int64_t x = x0, y = y0;
  while (x != x1 || y != y1) {
    SegmentStep step;
    if (tMaxX < tMaxY - kCorner) {
      x += stepX;
      tMaxX += tDeltaX;
    } else if (tMaxY < tMaxX - kCorner) {
      y += stepY;
      tMaxY += tDeltaY;
    } else {
      step.sideA = TileXY{x + stepX, y};
      step.sideB = TileXY{x, y + stepY};
      x += stepX;
      tMaxX += tDeltaX;
      y += stepY;
      tMaxY += tDeltaY;
    }
    step.x = x;
    step.y = y;
    if (!visit(static_cast<const SegmentStep&>(step))) return;
  }
}

// The tiles the walk touches: per step the two corner sides (when set), then
// the entered tile; duplicates are kept.
template <class Visit>
void forEachSegmentTile(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Visit&& visit) {
  forEachSegmentStep(x0, y0, x1, y1, [&](const SegmentStep& s) {
    if (s.sideA && !visit(*s.sideA)) return false;
    if (s.sideB && !visit(*s.sideB)) return false;
    return static_cast<bool>(visit(TileXY{s.x, s.y}));
  });
}

}  // namespace vorthune
