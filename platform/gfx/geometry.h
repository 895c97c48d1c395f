#pragma once
// Plain geometry values shared by the canvas, paths, pictures and text.
#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::gfx {

struct Offset {
  double x = 0, y = 0;
  constexpr Offset() = default;
  constexpr Offset(double x_, double y_) : x(x_), y(y_) {}
  constexpr Offset operator+(Offset o) const { return {x + o.x, y + o.y}; }
  constexpr Offset operator-(Offset o) const { return {x - o.x, y - o.y}; }
  constexpr Offset operator*(double s) const { return {x * s, y * s}; }
  constexpr Offset operator-() const { return {-x, -y}; }
  constexpr bool operator==(const Offset&) const = default;
  double distance() const { return std::hypot(x, y); }
};
using Point = Offset;

struct Size {
  double width = 0, height = 0;
  constexpr bool operator==(const Size&) const = default;
  constexpr bool isEmpty() const { return !(width > 0 && height > 0); }
};

// Left, top, right, bottom; right and bottom are exclusive edges.
struct Rect {
  double left = 0, top = 0, right = 0, bottom = 0;
  constexpr bool operator==(const Rect&) const = default;

  static constexpr Rect fromLTRB(double l, double t, double r, double b) { return {l, t, r, b}; }
  static constexpr Rect fromLTWH(double l, double t, double w, double h) { return {l, t, l + w, t + h}; }
  static Rect fromCircle(Offset c, double r) { return {c.x - r, c.y - r, c.x + r, c.y + r}; }
  static Rect fromCenter(Offset c, double w, double h) { return {c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2}; }
  static constexpr Rect largest() {
    return {-1e9, -1e9, 1e9, 1e9};
  }

  constexpr double width() const { return right - left; }
  constexpr double height() const { return bottom - top; }
  constexpr Size size() const { return {width(), height()}; }
  constexpr Offset topLeft() const { return {left, top}; }
  constexpr Offset center() const { return {(left + right) / 2, (top + bottom) / 2}; }
  constexpr bool isEmpty() const { return !(right > left && bottom > top); }
  constexpr bool contains(Offset p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  constexpr Rect shift(Offset o) const { return {left + o.x, top + o.y, right + o.x, bottom + o.y}; }
  constexpr Rect inflate(double d) const { return {left - d, top - d, right + d, bottom + d}; }
  constexpr Rect deflate(double d) const { return inflate(-d); }
  Rect intersect(const Rect& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  }
  Rect expandToInclude(const Rect& o) const {
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
  }
  bool overlaps(const Rect& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};

struct Radius {
  double x = 0, y = 0;
  static constexpr Radius circular(double r) { return {r, r}; }
  constexpr bool operator==(const Radius&) const = default;
};

// A rectangle with elliptical corners.
struct RRect {
  Rect rect;
  Radius topLeft, topRight, bottomRight, bottomLeft;
  static RRect fromRectXY(const Rect& r, double rx, double ry) {
    Radius c{rx, ry};
    return {r, c, c, c, c};
  }
  static RRect fromRectAndRadius(const Rect& r, Radius c) { return {r, c, c, c, c}; }
  RRect shift(Offset o) const { RRect c = *this; c.rect = rect.shift(o); return c; }
  RRect inflate(double d) const;
};

// A 2D affine transform: x' = a*x + c*y + e, y' = b*x + d*y + f.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  constexpr bool operator==(const Matrix&) const = default;

  static constexpr Matrix identity() { return {}; }
  static constexpr Matrix translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
  static constexpr Matrix scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Matrix rotation(double radians) {
    double cs = std::cos(radians), sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
  }
  // this applied after `o` (o first, then this).
  constexpr Matrix operator*(const Matrix& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.e + c * o.f + e, b * o.e + d * o.f + f};
  }
  constexpr Offset apply(Offset p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  constexpr Offset applyVector(Offset v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  constexpr double determinant() const { return a * d - b * c; }
  bool invert(Matrix& out) const {
    double det = determinant();
    if (!(std::abs(det) > 1e-300)) return false;
    double id = 1 / det;
    out = {d * id, -b * id, -c * id, a * id, (c * f - d * e) * id, (b * e - a * f) * id};
    return true;
  }
  // The axis-aligned bounds of a transformed rectangle.
  Rect mapRect(const Rect& r) const;
  // True when the transform keeps axis-aligned rectangles axis-aligned with
  // positive orientation (scale and translate only).
  bool isScaleTranslate() const { return b == 0 && c == 0 && a > 0 && d > 0; }
};

// A rotation-scale transform for atlas sprites: (scos, ssin) is the scaled
// rotation, (tx, ty) where the source rect's origin lands.
struct RSTransform {
  double scos = 1, ssin = 0, tx = 0, ty = 0;
  // Rotates by `rotation` and scales by `scale` around `anchor` (in source
  // rect coordinates), which lands on (translateX, translateY).
  static RSTransform fromComponents(double rotation, double scale, double anchorX, double anchorY,
                                    double translateX, double translateY) {
    double sc = std::cos(rotation) * scale, ss = std::sin(rotation) * scale;
    return {sc, ss, translateX - sc * anchorX + ss * anchorY, translateY - ss * anchorX - sc * anchorY};
  }
  constexpr Matrix toMatrix() const { return {scos, ssin, -ssin, scos, tx, ty}; }
};

}  // namespace engine::gfx
