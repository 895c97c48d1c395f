#pragma once
// Layout geometry of the element kit: box constraints, insets and alignments
// over the engine's offsets, sizes, rectangles and transforms.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/gfx/geometry.h"

namespace engine::ui {

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

using gfx::Matrix;
using gfx::Offset;
using gfx::Rect;
using gfx::Size;

// Constraints go down the tree, sizes come back up.
struct Constraints {
  double minWidth = 0, maxWidth = kInfinity, minHeight = 0, maxHeight = kInfinity;

  static constexpr Constraints tight(Size s) { return {s.width, s.width, s.height, s.height}; }
  static constexpr Constraints loose(Size s) { return {0, s.width, 0, s.height}; }
  static Constraints tightFor(double width = NAN, double height = NAN) {
    Constraints c;
    if (!std::isnan(width)) c.minWidth = c.maxWidth = width;
    if (!std::isnan(height)) c.minHeight = c.maxHeight = height;
    return c;
  }
  constexpr Constraints loosen() const { return {0, maxWidth, 0, maxHeight}; }
  constexpr bool isTight() const { return minWidth >= maxWidth && minHeight >= maxHeight; }
  bool hasBoundedWidth() const { return std::isfinite(maxWidth); }
  bool hasBoundedHeight() const { return std::isfinite(maxHeight); }
  Size constrain(Size s) const {
    return {std::clamp(s.width, minWidth, std::max(minWidth, maxWidth)),
            std::clamp(s.height, minHeight, std::max(minHeight, maxHeight))};
  }
  double constrainWidth(double w) const { return std::clamp(w, minWidth, std::max(minWidth, maxWidth)); }
  double constrainHeight(double h) const { return std::clamp(h, minHeight, std::max(minHeight, maxHeight)); }
  // The largest size the constraints allow (the smallest when unbounded).
  Size biggest() const {
    return {std::isfinite(maxWidth) ? maxWidth : minWidth, std::isfinite(maxHeight) ? maxHeight : minHeight};
  }
  constexpr Size smallest() const { return {minWidth, minHeight}; }
  // These constraints, kept inside `outer`.
  Constraints enforce(const Constraints& outer) const {
    auto cw = [&](double v) { return std::clamp(v, outer.minWidth, std::max(outer.minWidth, outer.maxWidth)); };
    auto ch = [&](double v) { return std::clamp(v, outer.minHeight, std::max(outer.minHeight, outer.maxHeight)); };
    return {cw(minWidth), cw(maxWidth), ch(minHeight), ch(maxHeight)};
  }
  Constraints deflate(double horizontal, double vertical) const {
    double minW = std::max(0.0, minWidth - horizontal), minH = std::max(0.0, minHeight - vertical);
    return {minW, std::max(minW, maxWidth - horizontal), minH, std::max(minH, maxHeight - vertical)};
  }
  constexpr bool operator==(const Constraints&) const = default;
};

struct EdgeInsets {
  double left = 0, top = 0, right = 0, bottom = 0;
  static constexpr EdgeInsets all(double v) { return {v, v, v, v}; }
  static constexpr EdgeInsets symmetric(double horizontal, double vertical) {
    return {horizontal, vertical, horizontal, vertical};
  }
  static constexpr EdgeInsets only(double l = 0, double t = 0, double r = 0, double b = 0) { return {l, t, r, b}; }
  constexpr double horizontal() const { return left + right; }
  constexpr double vertical() const { return top + bottom; }
  constexpr bool operator==(const EdgeInsets&) const = default;
};

// -1..1 on each axis: (-1,-1) top left, (0,0) centre, (1,1) bottom right.
struct Alignment {
  double x = 0, y = 0;
  static constexpr Alignment topLeft() { return {-1, -1}; }
  static constexpr Alignment topCenter() { return {0, -1}; }
  static constexpr Alignment topRight() { return {1, -1}; }
  static constexpr Alignment centerLeft() { return {-1, 0}; }
  static constexpr Alignment center() { return {0, 0}; }
  static constexpr Alignment centerRight() { return {1, 0}; }
  static constexpr Alignment bottomLeft() { return {-1, 1}; }
  static constexpr Alignment bottomCenter() { return {0, 1}; }
  static constexpr Alignment bottomRight() { return {1, 1}; }
  // Where a child of size `inner` goes inside `outer`.
  constexpr Offset along(Size outer, Size inner) const {
    return {(outer.width - inner.width) * (x + 1) / 2, (outer.height - inner.height) * (y + 1) / 2};
  }
  constexpr bool operator==(const Alignment&) const = default;
};

inline constexpr bool contains(Size s, Offset p) { return p.x >= 0 && p.y >= 0 && p.x < s.width && p.y < s.height; }
inline constexpr Offset centerOf(Size s) { return {s.width / 2, s.height / 2}; }

// The inverse, or a transform that maps everything to the origin when there
// is none (a box scaled to nothing cannot be hit).
inline Matrix inverse(const Matrix& m) {
  Matrix out;
  if (!m.invert(out)) return {0, 0, 0, 0, 0, 0};
  return out;
}

}  // namespace engine::ui
