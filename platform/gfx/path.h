#pragma once
// Vector paths and their metrics (length, position at a distance, pieces).
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gfx/geometry.h"

namespace engine::gfx {

enum class PathFillType { nonZero, evenOdd };

class Path {
 public:
  enum class Verb : uint8_t { move, line, quad, cubic, close };

  PathFillType fillType = PathFillType::nonZero;

  void moveTo(double x, double y);
  void lineTo(double x, double y);
  void relativeMoveTo(double dx, double dy);
  void relativeLineTo(double dx, double dy);
  void quadraticBezierTo(double x1, double y1, double x2, double y2);
  void cubicTo(double x1, double y1, double x2, double y2, double x3, double y3);
  // An elliptical arc inside `oval` from `startAngle` sweeping `sweepAngle`
  // (radians, clockwise in screen space); joins with a line unless forceMoveTo.
  void arcTo(const Rect& oval, double startAngle, double sweepAngle, bool forceMoveTo);
  // Circular arc from the current point to `end` (SVG-style, one radius).
  void arcToPoint(Offset end, double radius, bool largeArc = false, bool clockwise = true);
  void close();

  void addRect(const Rect& r);
  void addRRect(const RRect& r);
  void addOval(const Rect& r);
  void addCircle(Offset c, double r) { addOval(Rect::fromCircle(c, r)); }
  void addArc(const Rect& oval, double startAngle, double sweepAngle);
  void addPolygon(const std::vector<Offset>& points, bool close);
  void addPath(const Path& other, Offset offset = {});

  void reset();
  bool isEmpty() const { return _verbs.empty(); }
  Path shift(Offset o) const;
  Path transform(const Matrix& m) const;
  // Bounds of all points (control points included).
  Rect getBounds() const;
  // Point inside by the fill type (curves flattened).
  bool contains(Offset p) const;

  const std::vector<Verb>& verbs() const { return _verbs; }
  const std::vector<Offset>& points() const { return _points; }

  // Curves flattened to polylines, one per contour.
  struct Contour { std::vector<Offset> points; bool closed = false; };
  std::vector<Contour> flatten(double tolerance = 0.05) const;

 private:
  void ensureMove();
  std::vector<Verb> _verbs;
  std::vector<Offset> _points;
  Offset _start, _last;
  bool _open = false;  // a contour has been started since the last move/close
};

struct Tangent {
  Offset position;
  Offset vector;  // unit direction
  double angle() const;  // radians of the direction, counter-clockwise from +x as on screen flipped
};

// One contour of a path, measured along its flattened form.
class PathMetric {
 public:
  double length() const { return _total; }
  bool isClosed() const { return _closed; }
  int contourIndex() const { return _index; }
  // Position and direction at a distance along the contour (clamped to 0..length).
  std::optional<Tangent> getTangentForOffset(double distance) const;
  // The piece of the contour between two distances.
  Path extractPath(double start, double end, bool startWithMoveTo = true) const;

 private:
  friend std::vector<PathMetric> computeMetrics(const Path&, double);
  std::vector<Offset> _pts;
  std::vector<double> _cum;  // distance at each point
  double _total = 0;
  bool _closed = false;
  int _index = 0;
};

std::vector<PathMetric> computeMetrics(const Path& path, double tolerance = 0.01);

}  // namespace engine::gfx
