#pragma once
// Ward rings: bands of glyphs on one floor that wild monsters may not step on
// and that a knockback or pull may not carry a monster across. The grid is
// built once; the walk test is a bounds test plus one byte per ring.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/tile_geometry.h"

namespace vorthune {

class WardRing {
 public:
  WardRing(int64_t floorId, int64_t minTileX, int64_t minTileY, int64_t maxTileX, int64_t maxTileY,
           double cornerRadius);
  int64_t floorId() const { return _floorId; }
  int64_t width() const { return _maxX - _minX + 1; }
  int64_t height() const { return _maxY - _minY + 1; }
  // 0 outside the ring (and outside the box), 1 inside, 2 glyph.
  int _at(int64_t x, int64_t y) const;
  bool _insideShape(double x, double y) const;
  // The glyph tiles, rows top to bottom, columns left to right.
  const std::vector<TileXY>& cells() const { return _cells; }
  // A point on the outline through the outermost tile centres, walked
  // clockwise from the top edge; any distance wraps.
  std::pair<double, double> pointAt(double distance) const;
  double outlineLength() const;

 private:
  int64_t _floorId, _minX, _minY, _maxX, _maxY;
  double _r;
  std::vector<uint8_t> _grid;
  std::vector<TileXY> _cells;
};

struct WardGlyphs {
  // The shipped rings, which every world holds.
  static const std::vector<WardRing>& all();
  // The shipped rings of one floor, in the order of `all`; empty for most floors.
  static std::vector<const WardRing*> onFloor(int64_t floorId);
  // The tests below ask the rings a world holds.
  static bool blocksMonster(const std::vector<WardRing>& rings, int64_t floorId, int64_t x, int64_t y);
  // Whether a ring lies on the floor: blocksMonster is false everywhere else.
  static bool anyOnFloor(const std::vector<WardRing>& rings, int64_t floorId);
  static bool blocksMonsterJump(const std::vector<WardRing>& rings, int64_t floorId, int64_t fromX, int64_t fromY,
                                int64_t toX, int64_t toY);
};

}  // namespace vorthune
