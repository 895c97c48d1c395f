// Triangle meshes: coverage by the top-left rule with no seam and no pixel
// drawn twice, and colours interpolated across each triangle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gfx_test_util.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/gfx/image_pixels.h"

namespace {

using namespace engine::gfx;
using gfxtest::px;

struct Pt {
  double x, y;
};

// Which side of the line a->b the point lies on (positive: left, in y-down
// screen terms clockwise); exact for the coordinates used here (multiples of
// 1/64 against pixel centres).
double side(Pt a, Pt b, Pt p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Adds 1 to every pixel each triangle covers, so a seam shows as 0 inside
// the shape and a doubly drawn pixel as 2.
Image countCoverage(int size, const std::vector<float>& positions, const std::vector<uint16_t>& indices,
                    Offset shift = {0, 0}, double zoom = 1) {
  Image img = gfxtest::solid(size, size, 0x00000000);
  Vertices v;
  v.positions = positions;
  v.colors.assign(positions.size() / 2, 0x01010101);
  v.indices = indices;
  Canvas c(img);
  c.translate(shift.x, shift.y);
  c.scale(zoom);
  Paint add;
  add.blendMode = BlendMode::plus;
  c.drawVertices(v, BlendMode::dst, add);
  return img;
}

// A convex polygon fanned from a point inside it, alternate triangles wound
// the other way round: every pixel centre strictly inside the polygon
// (including those on the fan's inner edges) is drawn exactly once, every
// one strictly outside never, one on the outline at most once.
TEST(Vertices, AFanCoversItsPolygonOncePerPixel) {
  struct Case {
    const char* name;
    Pt centre;
    std::vector<Pt> outline;  // convex, in order
  };
  const std::vector<Case> cases = {
      // Edges through pixel centres and along rows and columns.
      {"octagon on half pixels", {20.5, 20.5}, {{8.5, 2.5}, {32.5, 2.5}, {38.5, 8.5}, {38.5, 32.5},
                                                {32.5, 38.5}, {8.5, 38.5}, {2.5, 32.5}, {2.5, 8.5}}},
      // Fractional corners, steep and shallow edges, a long thin wedge.
      {"odd corners", {17.328125, 21.90625}, {{3.015625, 1.25}, {39.984375, 6.703125}, {37.5, 38.109375},
                                              {19.0, 39.953125}, {1.171875, 27.5}}},
      {"sliver wedge", {30.03125, 20.0}, {{0.5, 19.984375}, {39.5, 18.5}, {39.5, 21.53125}}},
  };
  for (const Case& k : cases) {
    std::vector<float> pos = {float(k.centre.x), float(k.centre.y)};
    for (const Pt& p : k.outline) pos.insert(pos.end(), {float(p.x), float(p.y)});
    std::vector<uint16_t> idx;
    const uint16_t n = uint16_t(k.outline.size());
    for (uint16_t i = 0; i < n; ++i) {
      const uint16_t a = uint16_t(1 + i), b = uint16_t(1 + (i + 1) % n);
      if (i % 2) idx.insert(idx.end(), {0, a, b});
      else idx.insert(idx.end(), {0, b, a});
    }
    const Image img = countCoverage(41, pos, idx);
    int inside = 0;
    for (int y = 0; y < 41; ++y)
      for (int x = 0; x < 41; ++x) {
        const Pt c{x + 0.5, y + 0.5};
        double least = 1e9, most = -1e9;
        for (uint16_t i = 0; i < n; ++i) {
          const double s = side(k.outline[i], k.outline[(i + 1) % n], c);
          least = std::min(least, s), most = std::max(most, s);
        }
        // The outline's winding is either way: inside means one sign throughout.
        const bool strictlyIn = least > 0 || most < 0, strictlyOut = least < 0 && most > 0;
        const int got = px(img, x, y).a;
        if (strictlyIn) {
          ++inside;
          EXPECT_EQ(got, 1) << k.name << " at " << x << "," << y;
        } else if (strictlyOut) {
          EXPECT_EQ(got, 0) << k.name << " at " << x << "," << y;
        } else {
          EXPECT_LE(got, 1) << k.name << " at " << x << "," << y;
        }
      }
    EXPECT_GT(inside, 20) << k.name;
  }
}

// A light mesh's grid under a fractional camera: cells of 7.3 units at a
// zoom of 1.5 from an offset of 0.37, so corners fall anywhere in a pixel.
// No pixel of the covered rectangle is missed or drawn twice.
TEST(Vertices, AGridUnderAFractionalCameraHasNoSeams) {
  constexpr int kCells = 6;
  constexpr double kStep = 7.3;
  std::vector<float> pos;
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) pos.insert(pos.end(), {float(i * kStep), float(j * kStep)});
  std::vector<uint16_t> idx;
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      const uint16_t a = uint16_t(j * (kCells + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + kCells + 1),
                     d = uint16_t(c + 1);
      idx.insert(idx.end(), {a, b, c, b, d, c});
    }
  const Image img = countCoverage(72, pos, idx, {0.37, 0.61}, 1.5);
  const double lo = 0.37, hi = 0.37 + 1.5 * kCells * kStep, top = 0.61, bottom = 0.61 + 1.5 * kCells * kStep;
  for (int y = 0; y < 72; ++y)
    for (int x = 0; x < 72; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      const int got = px(img, x, y).a;
      // Clear of the outline by more than the vertices' snapping.
      if (cx > lo + 0.01 && cx < hi - 0.01 && cy > top + 0.01 && cy < bottom - 0.01) {
        ASSERT_EQ(got, 1) << x << "," << y;
      } else if (cx < lo - 0.01 || cx > hi + 0.01 || cy < top - 0.01 || cy > bottom + 0.01) {
        ASSERT_EQ(got, 0) << x << "," << y;
      }
    }
}

// Every covered pixel shows the colour of the triangle's plane at its
// centre (premultiplied, within a level), near the origin and with corners
// far off the canvas; corners so far out that a cast to a pixel index would
// overflow still fill what they cover.
TEST(Vertices, ColoursFollowTheTrianglesPlane) {
  struct Case {
    const char* name;
    Pt p[3];
    uint32_t c[3];
  };
  const std::vector<Case> cases = {
      {"on the canvas", {{3.25, 2.5}, {60.75, 10.125}, {20.5, 61.875}}, {0xFFFF0000, 0x8000FF00, 0x400000FF}},
      {"corners far out", {{-1.5e6, -2.0e6}, {3.0e6, 10}, {-1.0e6, 3.0e6}}, {0xFF20C040, 0x10FFFFFF, 0xC0800000}},
      {"wound the other way", {{60.75, 10.125}, {3.25, 2.5}, {20.5, 61.875}}, {0xFFFFFFFF, 0xFF000000, 0x80FF8000}},
  };
  for (const Case& k : cases) {
    Image img = gfxtest::solid(64, 64, 0x00000000);
    Vertices v;
    for (const Pt& p : k.p) v.positions.insert(v.positions.end(), {float(p.x), float(p.y)});
    v.colors = {k.c[0], k.c[1], k.c[2]};
    {
      Canvas c(img);
      c.drawVertices(v, BlendMode::dst, Paint{});
    }
    // The float positions the canvas saw.
    Pt q[3];
    for (int i = 0; i < 3; ++i) q[i] = {double(v.positions[2 * i]), double(v.positions[2 * i + 1])};
    const double area = side(q[0], q[1], q[2]);
    int covered = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const Pt c{x + 0.5, y + 0.5};
        const double w0 = side(q[1], q[2], c) / area, w1 = side(q[2], q[0], c) / area, w2 = side(q[0], q[1], c) / area;
        const gfxtest::Px got = px(img, x, y);
        if (std::min({w0, w1, w2}) < -1e-6) {
          ASSERT_EQ(got.a, 0) << k.name << " outside at " << x << "," << y;
          continue;
        }
        if (std::min({w0, w1, w2}) < 1e-6) continue;  // on an edge: either way
        ++covered;
        const auto at = [&](int shift) {
          double s = 0;
          const double w[3] = {w0, w1, w2};
          for (int i = 0; i < 3; ++i) {
            const uint32_t pm = Color(k.c[i]).premultiplied();
            s += w[i] * double((pm >> shift) & 0xFF);
          }
          return int(std::lround(s));
        };
        ASSERT_TRUE(gfxtest::near(got, {at(24), at(16), at(8), at(0)}, 1)) << k.name << " at " << x << "," << y;
      }
    EXPECT_GT(covered, 1000) << k.name;
  }
  // Corners a million times the canvas away: a flat fill of all of it.
  Image whole = countCoverage(32, {0, 0, 1e12f, 0, 0, 1e12f}, {0, 1, 2});
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(px(whole, x, y).a, 1) << x << "," << y;
}

// Rows are blended four pixels at a time, row ends one by one. Over a
// background that shows any rounding, each mode lays the same pixels as
// when every row is cut to one pixel by a one-column clip: exactly for a
// flat colour, within a level for interpolated ones (each column's start
// colour is evaluated afresh).
TEST(Vertices, FourPixelStepsBlendAsSinglePixels) {
  constexpr int kSide = 48;
  const std::vector<uint32_t> busy = gfxtest::busyBackground(kSide);
  const auto draw = [&](BlendMode mode, const std::vector<uint32_t>& colours, bool columns) {
    Image img = Image::create(kSide, kSide);
    EXPECT_TRUE(writePremultiplied(img, busy));
    Vertices v;
    v.positions = {1.25f, 2.5f, 46.75f, 6.125f, 9.5f, 45.875f, 46.75f, 6.125f, 40.5f, 44.25f, 9.5f, 45.875f};
    v.colors = colours;
    Paint p;
    p.blendMode = mode;
    Canvas c(img);
    if (!columns) {
      c.drawVertices(v, BlendMode::dst, p);
      return img;
    }
    for (int x = 0; x < kSide; ++x) {
      c.save();
      c.clipRect(Rect::fromLTWH(x, 0, 1, kSide));
      c.drawVertices(v, BlendMode::dst, p);
      c.restore();
    }
    return img;
  };
  const std::vector<uint32_t> flat(6, 0xA0C04020), ramp = {0xFFFF0000, 0x8000FF00, 0x200000FF,
                                                           0x8000FF00, 0xE0FFFFFF, 0x200000FF};
  for (const BlendMode mode :
       {BlendMode::plus, BlendMode::srcOver, BlendMode::dstOut, BlendMode::screen, BlendMode::multiply}) {
    EXPECT_EQ(gfxtest::differingPixels(draw(mode, flat, false), draw(mode, flat, true)), 0) << int(mode);
    EXPECT_LE(gfxtest::maxDiff(draw(mode, ramp, false), draw(mode, ramp, true)), 1) << int(mode);
  }
}

}  // namespace
