#pragma once
// Internal: a small scanline filler for the shapes effects draw every frame.
// It builds the polygon the general filler would (device points on a 1/256
// grid, curves halved until their control points lie within 0.1 px of the
// chord) and covers it the same way: 15 sub-rows a pixel sampled at their
// centres with exact horizontal coverage, or, for a row that no edge starts
// or ends in, trapezoids whose column crossings fall on whole sub-rows, with
// the general filler's own integer steps, so its pixels agree with the
// general path's within a level or two.
// Convex shapes, and a convex ring (one convex contour inside another that
// runs the other way), can instead be covered exactly: each pixel takes the
// area of the same polygon inside it, with no sub-rows. Only the rows a
// vertex falls in differ from the general filler's, by its sampling (at
// most a thirtieth of a pixel's coverage), at a small part of the cost.
#include <cstdint>
#include <vector>

#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/path.h"

namespace engine::gfx::detail {

class CoverageRaster {
 public:
  void reset();
  // Appends every contour of `p` under `m`, each closed as a fill closes
  // it. False, with the raster left unusable until reset, when a point is
  // not finite or lies too far out for the grid. `direct` flattens a curve
  // in equal steps straight from its polynomial, at a fraction of the cost
  // of halving, wherever bounds on its pieces show that halving would take
  // the same steps, and halves it elsewhere: the corners are halving's but
  // for rounding, a 1/256 pixel. Area cover takes them; the sub-row filler,
  // held to a level or two of the general filler, wants its own polygon.
  bool addPath(const Path& p, const Matrix& m, bool direct = false);
  // Appends the outline of a stroke of `p` under `m`, `halfWidth` local
  // units each side of the line, as the general stroker builds it: the
  // offset rounded to the device polygon's own grid, filled by the non-zero
  // rule. Takes one straight segment with butt ends that no axis holds (`p`
  // a move and a line); false, with nothing added, for any other.
  bool addStroke(const Path& p, const Matrix& m, double halfWidth);
  // The device pixels any coverage can touch.
  DevRect bounds() const;
  bool empty() const { return _sloped == 0; }
  // Some contour had a curve in it.
  bool curved() const { return _curved; }
  // Every edge was horizontal or vertical.
  bool rectilinear() const { return _rectilinear; }
  // The polygon is one convex contour, or a convex ring, so renderExact
  // covers it as render would by either rule.
  bool exactShape() const;

  // Pixels [x0, x1) of a row that all take one coverage, `level`, and
  // whose alphas are not written out.
  struct Gap {
    int x0 = 0, x1 = 0;
    uint8_t level = 0;
  };

  // As render, with each pixel's coverage the exact area of the polygon in
  // it, and the widest stretch of one coverage (a disc's inside) passed as
  // a gap. Only for an exactShape.
  template <class RowFn>
  void renderExact(const DevRect& clip, RowFn&& row);

  // Calls row(y, x0, cov, n, gap) for every device row of `clip` with
  // coverage, where cov[0 .. n) are the alphas (0..255) of pixels x0 ..
  // x0 + n, but for those in the gap, which all take its level.
  template <class RowFn>
  void render(const DevRect& clip, bool evenOdd, RowFn&& row);

  struct Point { int32_t x = 0, y = 0; };  // 24.8 fixed device units
  // The depth (2^depth equal steps) at which addPath's `direct` flattening
  // takes the cubic a b c d, or -1 where it halves it.
  static int equalStepDepth(Point a, Point b, Point c, Point d);
  // The signed area, in fixed units squared, of the fan about (ox, oy) over
  // the corners that addPath's `direct` flattening leaves of a b c d, and
  // whether it halved the curve rather than stepping along it.
  static double flattenedFanArea(Point a, Point b, Point c, Point d, double ox, double oy, bool& halved);

 private:
  struct Edge {
    int32_t x1, y1, x2, y2;  // upper and lower end, 1/256 px
    int32_t g1, g2;          // the sub-rows it crosses, [g1, g2)
    int dir;
  };
  struct Active {
    int64_t x, rem, quo, step, dy;
    int g2, dir;
    void advance(int rows) {
      if (rows == 1) {
        x += quo;
        rem += step;
        if (rem >= dy) {
          ++x;
          rem -= dy;
        }
        return;
      }
      // step < dy, so rem + rows * step stays far inside 64 bits.
      const int64_t r = rem + rows * step;
      x += rows * quo + r / dy;
      rem = r % dy;
    }
  };
  struct RowEnd { Active top, bottom; };  // an edge at this row's first sample and the next's
  void activate(int32_t k);
  bool fullRow(int y, const DevRect& clip, int& x0, int& n);
  void lineTo(Point q);
  void closeContour();
  void curveTo(Point a, Point b, Point c, Point d);
  void curveToDirect(Point a, Point b, Point c, Point d);
  // Calls corner(q) with each inner corner of a b c d in 2^depth equal steps.
  template <class Corner>
  static void equalSteps(Point a, Point b, Point c, Point d, int depth, Corner&& corner);
  void addEdge(Point p, Point q);

  std::vector<Edge> _edges;  // made by beginRender
  size_t _sloped = 0;        // edges neither horizontal nor empty
  bool _strokeOutline = false;
  std::vector<Point> _contour;
  // Every contour's vertices in order, and where each contour ends.
  std::vector<Point> _outline;
  std::vector<uint32_t> _outlineEnds;
  Point _last;
  bool _broken = false;
  bool _curved = false;
  bool _rectilinear = true;
  int32_t _minX = 0, _maxX = 0, _minY = 0, _maxY = 0;

  std::vector<Active> _active;
  // An edge as renderExact walks it, downward: its ends' y (fixed), its x
  // at the upper one in pixels from the area's left, and its run in pixels
  // per fixed unit down.
  struct ChainEdge {
    int32_t y1, y2;
    double x1, dxdy;
  };
  // A run of edges down one side of a convex contour, [at, end) of
  // _chainEdges with `at` the first not yet passed, and the sign (over
  // 256) of the area it adds.
  struct Chain {
    uint32_t at, end;
    float dir;
  };
  std::vector<ChainEdge> _chainEdges;
  Chain _chains[4];
  int _chainCount = 0;
  int _exactWidth = 0;
  std::vector<std::pair<int64_t, int>> _crossings;
  std::vector<int32_t> _area, _cover;
  std::vector<uint8_t> _alpha;
  std::vector<RowEnd> _rowEnds;
  std::vector<float> _acc;  // exact coverage, per cell, to be summed along the row
  size_t _next = 0;
  int32_t _firstEnd = INT32_MAX;  // the soonest g2 among the active edges
  int _areaX0 = 0;

 public:
  // Cursor of render(): shared by the template below.
  bool beginRender(const DevRect& clip);
  bool rowAlphas(int y, const DevRect& clip, bool evenOdd, int& x0, int& n);
  const uint8_t* alphas() const { return _alpha.data(); }
  bool beginExact(const DevRect& clip);
  bool exactRowAlphas(int y, const DevRect& clip, int& x0, int& n, Gap& gap);
};

template <class RowFn>
void CoverageRaster::render(const DevRect& clip, bool evenOdd, RowFn&& row) {
  if (!beginRender(clip)) return;
  const DevRect b = bounds().intersect(clip);
  for (int y = b.y0; y < b.y1; ++y) {
    int x0 = 0, n = 0;
    if (rowAlphas(y, clip, evenOdd, x0, n)) row(y, x0, alphas(), n, Gap{x0, x0, 0});
  }
}

template <class RowFn>
void CoverageRaster::renderExact(const DevRect& clip, RowFn&& row) {
  if (!beginExact(clip)) return;
  const DevRect b = bounds().intersect(clip);
  for (int y = b.y0; y < b.y1; ++y) {
    int x0 = 0, n = 0;
    Gap gap;
    if (exactRowAlphas(y, clip, x0, n, gap)) row(y, x0, alphas(), n, gap);
  }
}

}  // namespace engine::gfx::detail
