#pragma once
// The tile coordinate of the client world. One tile is 16 x 16 world pixels;
// pixels and tiles convert only through these operations.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine2d/vector2.h"

namespace vorthune {

class GridPosition {
 public:
  static constexpr double kTile = 16.0;

  GridPosition() = default;
  static GridPosition fromXY(int64_t x, int64_t y) { return GridPosition(float(x), float(y)); }
  // Truncates toward zero: -8 px is column 0, -17 px is column -1.
  static GridPosition fromAbs(double px, double py) {
    return fromXY(int64_t(px / kTile), int64_t(py / kTile));
  }
  static engine::e2d::Vector2 tileSize() { return {kTile, kTile}; }

  int64_t x() const { return int64_t(_x); }
  int64_t y() const { return int64_t(_y); }
  double ax() const { return double(x()) * kTile; }
  double ay() const { return double(y()) * kTile; }
  engine::e2d::Vector2 absPos() const { return {ax(), ay()}; }

  GridPosition operator-(const GridPosition& o) const { return fromXY(x() - o.x(), y() - o.y()); }
  bool operator==(const GridPosition& o) const { return x() == o.x() && y() == o.y(); }
  size_t hashCode() const {
    return std::hash<int64_t>()(x()) * 1000003u ^ std::hash<int64_t>()(y());
  }
  std::string toString() const { return "GridPosition(" + std::to_string(x()) + ", " + std::to_string(y()) + ")"; }

 private:
  GridPosition(float x, float y) : _x(x), _y(y) {}
  // Stored as two floats, read back by truncation.
  float _x = 0, _y = 0;
};

}  // namespace vorthune

template <>
struct std::hash<vorthune::GridPosition> {
  size_t operator()(const vorthune::GridPosition& p) const noexcept { return p.hashCode(); }
};
