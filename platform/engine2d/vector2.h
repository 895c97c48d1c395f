/*
 * Value arithmetic on pairs of doubles, plus box fractions that turn into a vector, so that
 * multiplying them by a size gives an offset inside the box.
 */
#pragma once
// The 2D vector of the game world: positions, sizes, scales and deltas.
#include <cmath>

namespace engine::e2d {

struct Vector2 {
  double x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(double x_, double y_) : x(x_), y(y_) {}
  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 all(double v) { return {v, v}; }

  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(double s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(double s) const { return {x / s, y / s}; }
  // Component-wise product and quotient (scales, anchors).
  constexpr Vector2 operator*(Vector2 o) const { return {x * o.x, y * o.y}; }
  // A zero divisor isn't checked: it makes that component infinite or NaN, which isFinite()
  // reports.
  constexpr Vector2 operator/(Vector2 o) const { return {x / o.x, y / o.y}; }
  constexpr Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  constexpr Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr Vector2& operator*=(double s) { x *= s; y *= s; return *this; }
  // Exact, with no tolerance: sums that differ by rounding are unequal, and a NaN component makes
  // a vector unequal even to itself.
  constexpr bool operator==(const Vector2&) const = default;

  // hypot avoids overflow in the squares: (3e200, 4e200) gives 5e200, where length2() is infinite.
  double length() const { return std::hypot(x, y); }
  constexpr double length2() const { return x * x + y * y; }
  double distanceTo(Vector2 o) const { return (*this - o).length(); }
  constexpr double dot(Vector2 o) const { return x * o.x + y * o.y; }
  // The unit vector in the same direction; zero stays zero.
  Vector2 normalized() const {
    double l = length();
    // A NaN length fails this test too and gives zero; (3, 4) gives (0.6, 0.8).
    return l > 0 ? Vector2{x / l, y / l} : Vector2{};
  }
  bool isFinite() const { return std::isfinite(x) && std::isfinite(y); }
};

constexpr Vector2 operator*(double s, Vector2 v) { return v * s; }

// Where in its box a component's position sits, as fractions of its size.
struct Anchor {
  // y grows downward, from 0 at the top to 1 at the bottom; values outside 0 to 1 aren't rejected.
  double x = 0, y = 0;
  constexpr bool operator==(const Anchor&) const = default;
  // Times a size of (40, 20), center() gives the offset (20, 10).
  constexpr Vector2 toVector() const { return {x, y}; }
  static constexpr Anchor topLeft() { return {0, 0}; }
  static constexpr Anchor topCenter() { return {0.5, 0}; }
  static constexpr Anchor topRight() { return {1, 0}; }
  static constexpr Anchor centerLeft() { return {0, 0.5}; }
  static constexpr Anchor center() { return {0.5, 0.5}; }
  static constexpr Anchor centerRight() { return {1, 0.5}; }
  static constexpr Anchor bottomLeft() { return {0, 1}; }
  static constexpr Anchor bottomCenter() { return {0.5, 1}; }
  static constexpr Anchor bottomRight() { return {1, 1}; }
};

}  // namespace engine::e2d
