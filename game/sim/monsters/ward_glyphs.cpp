/*
 * Rasterises a rounded rectangle into a byte grid once, then answers monster movement tests by
 * looking up tiles in it. The same shape also yields a continuous outline that can be walked by
 * distance. Blocking tests take the list of rings to ask, while the built-in list is a shared
 * static.
 */
#include "sim/monsters/ward_glyphs.h"

#include <algorithm>
#include <cmath>


namespace vorthune {

// The maximum tiles are inclusive, so 134 to 176 is 43 tiles wide. A tile belongs to the shape if
// its centre does, and it is a glyph if any of its eight neighbours does not; counting diagonals
// leaves no gap at the corners.
WardRing::WardRing(int64_t floorId, int64_t minTileX, int64_t minTileY, int64_t maxTileX, int64_t maxTileY,
                   double cornerRadius)
    : _floorId(floorId), _minX(minTileX), _minY(minTileY), _maxX(maxTileX), _maxY(maxTileY), _r(cornerRadius) {
  const int64_t w = width(), h = height();
  _grid.assign(size_t(w * h), 0);
  auto centreInside = [&](int64_t x, int64_t y) { return _insideShape(double(x) + 0.5, double(y) + 0.5); };
  for (int64_t y = _minY; y <= _maxY; ++y) {
    for (int64_t x = _minX; x <= _maxX; ++x) {
      if (!centreInside(x, y)) continue;
      bool edge = false;
      for (int64_t dy = -1; dy <= 1 && !edge; ++dy) {
        for (int64_t dx = -1; dx <= 1 && !edge; ++dx) {
          const int64_t nx = x + dx, ny = y + dy;
          edge = nx < _minX || nx > _maxX || ny < _minY || ny > _maxY || !centreInside(nx, ny);
        }
      }
      _grid[size_t((y - _minY) * w + (x - _minX))] = edge ? 2 : 1;
      if (edge) _cells.push_back({x, y});
    }
  }
}

int WardRing::_at(int64_t x, int64_t y) const {
  if (x < _minX || x > _maxX || y < _minY || y > _maxY) return 0;
  return _grid[size_t((y - _minY) * width() + (x - _minX))];
}

// Clamps the point to the rectangle shrunk by _r on each side and asks whether it lies within _r
// of the result, which rounds only the corners. Both sides must be at least 2 * _r long for
// std::clamp to be valid. With the box from (134, 84) and radius 5, tile (134, 84) is out (4.5² +
// 4.5² = 40.5 > 25) and (135, 85) is in (24.5).
bool WardRing::_insideShape(double x, double y) const {
  if (x < double(_minX) || x > double(_maxX + 1) || y < double(_minY) || y > double(_maxY + 1)) return false;
  const double cx = std::clamp(x, double(_minX) + _r, double(_maxX + 1) - _r);
  const double cy = std::clamp(y, double(_minY) + _r, double(_maxY + 1) - _r);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= _r * _r;
}

// The outline runs half a tile inside the box, so the four quarter arcs have radius _r - 0.5. For
// a 43 by 43 box with radius 5 that is 4 * 33 + 2π * 4.5, about 160.3.
double WardRing::outlineLength() const {
  const double sx = double(_maxX + 1) - _r - (double(_minX) + _r);
  const double sy = double(_maxY + 1) - _r - (double(_minY) + _r);
  return 2 * sx + 2 * sy + 2 * M_PI * (_r - 0.5);
}

std::pair<double, double> WardRing::pointAt(double s) const {
  const double len = outlineLength();
  s = std::fmod(s, len);
  // fmod keeps the sign of its input, so a negative distance is brought back into the range by one
  // length.
  if (s < 0) s += len;
  const double left = double(_minX) + _r, right = double(_maxX + 1) - _r;
  const double top = double(_minY) + _r, bottom = double(_maxY + 1) - _r;
  const double sx = right - left, sy = bottom - top, rr = _r - 0.5, arc = rr * M_PI / 2;
  // y grows downward, so a growing angle turns clockwise: -π/2 is the top of the circle and 0 its
  // right side.
  auto onArc = [&](double cx, double cy, double a0, double d) {
    const double a = a0 + d / rr;
    return std::pair<double, double>{cx + rr * std::cos(a), cy + rr * std::sin(a)};
  };
  if (s < sx) return {left + s, double(_minY) + 0.5};
  s -= sx;
  if (s < arc) return onArc(right, top, -M_PI / 2, s);
  s -= arc;
  if (s < sy) return {double(_maxX) + 0.5, top + s};
  s -= sy;
  if (s < arc) return onArc(right, bottom, 0, s);
  s -= arc;
  if (s < sx) return {right - s, double(_maxY) + 0.5};
  s -= sx;
  if (s < arc) return onArc(left, bottom, M_PI / 2, s);
  s -= arc;
  if (s < sy) return {double(_minX) + 0.5, bottom - s};
  s -= sy;
  // The min absorbs rounding left over from the subtractions, so the walk cannot run past its
  // starting point.
  return onArc(left, top, M_PI, std::min(s, arc));
}

const std::vector<WardRing>& WardGlyphs::all() {
  // Lanternfall, on the surface of Hallowmere (land index 3).
  static const std::vector<WardRing> rings{WardRing(3 * 100 + 100, 134, 84, 176, 126, 5)};
  return rings;
}

// The pointers refer to the static list and stay valid for the rest of the program's normal run.
std::vector<const WardRing*> WardGlyphs::onFloor(int64_t floorId) {
  std::vector<const WardRing*> out;
  for (const WardRing& r : all())
    if (r.floorId() == floorId) out.push_back(&r);
  return out;
}

bool WardGlyphs::anyOnFloor(const std::vector<WardRing>& rings, int64_t floorId) {
  for (const WardRing& r : rings)
    if (r.floorId() == floorId) return true;
  return false;
}

bool WardGlyphs::blocksMonster(const std::vector<WardRing>& rings, int64_t floorId, int64_t x, int64_t y) {
  for (const WardRing& r : rings) {
    if (r.floorId() == floorId && r._at(x, y) == 2) return true;
  }
  return false;
}

bool WardGlyphs::blocksMonsterJump(const std::vector<WardRing>& rings, int64_t floorId, int64_t fromX, int64_t fromY,
                                   int64_t toX, int64_t toY) {
  for (const WardRing& r : rings) {
    if (r.floorId() != floorId) continue;
    const int a = r._at(fromX, fromY), b = r._at(toX, toY);
    if (b == 2) return true;
    // Inside and outside may not be exchanged in either direction. A monster already on a glyph
    // (2) may be moved outside, since neither end is 1, but not inside.
    if ((a == 1) != (b == 1)) return true;
  }
  return false;
}

}  // namespace vorthune
