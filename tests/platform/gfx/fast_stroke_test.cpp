// Strokes taken as fills of the area they cover, against the general
// stroke: every shape they take, at many sizes, widths, sub-pixel
// positions, opacities and turns, over a busy background, within the fast
// fill's two levels a channel; and what they leave to the general path
// (curves, round joins and caps, dashes, hairlines, folds) still draws it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/image.h"
#include "platform/gfx/image_pixels.h"

using namespace engine::gfx;

namespace fast_stroke_test_detail {

// Each comparison draws the same strokes twice over the same ground, once with the fast fills
// switched on and once with them off, and sets the two images against each other. The switch and
// the count of fills taken are shared by all canvases, so compareStroke reads the count only
// around the fast draw, and drawnWith turns the switch back on after each draw. The first test
// sweeps shapes and sizes and asks only that the pixels agree; the second also asks which path
// took each stroke.
constexpr int kSide = 150;

// Built once and shared, since each comparison needs it for two draws and again to count changed
// pixels. The colours are premultiplied, so a blend that treats them as straight alpha would show.
const std::vector<uint32_t>& busyGround() {
  static const std::vector<uint32_t> px = [] {
    std::vector<uint32_t> v(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        // Patches of 7 by 9 pixels, a third of them fully clear, the rest with alpha from 80 to
        // 255. At x 60, y 20 the sum is 8 + 2 = 10, not a multiple of 3, so alpha is 80 + 440 %
        // 176 = 168.
        const uint32_t a = (x / 7 + y / 9) % 3 == 0 ? 0 : uint32_t(80 + (x * 5 + y * 7) % 176);
        // Keeps each channel at or below its alpha, as premultiplied pixels must be: with alpha
        // 168 a red of 200 becomes 200 % 169 = 31. Where alpha is 0 the divisor is 1 and the
        // channel is 0.
        auto ch = [a](uint32_t v) { return v % (a + 1); };
        v[size_t(y) * kSide + x] =
            (a << 24) | (ch(uint32_t(x * 3 + y)) << 16) | (ch(uint32_t(y * 13)) << 8) | ch(uint32_t(x * 7 + y * 2));
      }
    return v;
  }();
  return px;
}

// Starts from a new image each time, so the second draw of a pair never lands on the first one's
// pixels.
std::vector<uint32_t> drawnWith(bool fast, const std::function<void(Canvas&)>& draw) {
  Image img = Image::create(kSide, kSide);
  EXPECT_TRUE(writePremultiplied(img, busyGround()));
  engine::gfx::detail::fastFillsEnabled() = fast;
  {
    // The canvas ends with this block, before the pixels are read back.
    Canvas c(img);
    draw(c);
  }
  engine::gfx::detail::fastFillsEnabled() = true;
  return premultipliedPixels(img);
}

struct StrokeCompared {
  int maxDiff = 0;
  // Pixels the general stroke altered. Without this count two images with nothing drawn would pass
  // as equal.
  int changed = 0;
  long taken = 0;  // draws the fast fills took
};
StrokeCompared compareStroke(const std::function<void(Canvas&)>& draw) {
  // The count keeps growing over the whole run, so only its rise across the fast draw means
  // anything.
  const long before = engine::gfx::detail::fastFillsTaken();
  const auto a = drawnWith(true, draw);
  StrokeCompared out;
  out.taken = engine::gfx::detail::fastFillsTaken() - before;
  const auto b = drawnWith(false, draw);
  for (size_t i = 0; i < a.size(); ++i) {
    // The shifts 0, 8, 16 and 24 take the channels one by one, alpha included: 0x80402010 against
    // 0x80422010 gives a difference of 2.
    for (int s = 0; s < 32; s += 8)
      out.maxDiff = std::max(out.maxDiff, std::abs(int((a[i] >> s) & 255) - int((b[i] >> s) & 255)));
    out.changed += b[i] != busyGround()[i];
  }
  return out;
}

enum class Shape { diamond, triangle, hexagon, sliver, line, squareCapLine, bevelDiamond, repeatedPoints };
const char* shapeName(Shape s) {
  switch (s) {
    case Shape::diamond: return "diamond";
    case Shape::triangle: return "triangle";
    case Shape::hexagon: return "hexagon";
    case Shape::sliver: return "sliver";
    case Shape::line: return "line";
    case Shape::squareCapLine: return "squareCapLine";
    case Shape::bevelDiamond: return "bevelDiamond";
    case Shape::repeatedPoints: return "repeatedPoints";
  }
  return "?";
}

// Draws around the origin and leaves the place, turn and scale to the canvas's transform. The two
// line shapes go through drawLine and return; the others build one closed contour for the drawPath
// at the end.
void strokeShape(Canvas& c, Shape shape, double r, double width, int alpha) {
  Paint p = Paint::stroke(Color(0xFFE07A3A).withAlpha(alpha), width);
  Path path;
  switch (shape) {
    case Shape::diamond:
    case Shape::bevelDiamond:
      // Tall as the frost crystals: the top and bottom joins are sharp.
      path.moveTo(0, -1.6 * r);
      path.lineTo(r, 0);
      path.lineTo(0, 1.6 * r);
      path.lineTo(-r, 0);
      path.close();
      if (shape == Shape::bevelDiamond) p.strokeJoin = StrokeJoin::bevel;
      break;
    case Shape::triangle:
      path.moveTo(-r, 0.7 * r);
      path.lineTo(0.9 * r, 0.5 * r);
      path.lineTo(0.1 * r, -r);
      path.close();
      break;
    case Shape::hexagon:
      for (int i = 0; i < 6; ++i) {
        // The 0.2 radians keep every edge off the axes while the canvas is not turned.
        const double a = i * M_PI / 3 + 0.2;
        i == 0 ? path.moveTo(r * std::cos(a), r * std::sin(a)) : path.lineTo(r * std::cos(a), r * std::sin(a));
      }
      path.close();
      break;
    case Shape::sliver:
      // Joins sharper than the miter limit: bevelled.
      path.moveTo(-r, 0);
      // The left point is only about 11.4 degrees wide, so a mitre there would be about 10 times
      // as long as the stroke is wide.
      path.lineTo(r, -0.2 * r);
      path.lineTo(r, 0.2 * r);
      path.close();
      break;
    case Shape::line:
      c.drawLine({-r, -0.3 * r}, {r, 0.45 * r}, p);
      return;
    case Shape::squareCapLine:
      p.strokeCap = StrokeCap::square;
      c.drawLine({-0.4 * r, r}, {0.7 * r, -r}, p);
      return;
    case Shape::repeatedPoints:
      // The closing point written out again and a point twice.
      path.moveTo(-r, -r);
      path.lineTo(r, -0.8 * r);
      path.lineTo(r, -0.8 * r);
      path.lineTo(0.2 * r, r);
      // Already back at the start, so close() adds an edge of no length, as does the point given
      // twice above.
      path.lineTo(-r, -r);
      path.close();
      break;
  }
  c.drawPath(path, p);
}

// Ninety pairs of shape, size and width, each at 3 positions, 3 opacities and 4 turns: 3240
// comparisons.
TEST(FastStroke, EveryShapeAgreesWithTheGeneralStroke) {
  const Shape shapes[] = {Shape::diamond, Shape::triangle,      Shape::hexagon,      Shape::sliver,
                          Shape::line,    Shape::squareCapLine, Shape::bevelDiamond, Shape::repeatedPoints};
  const double radii[] = {1.1, 2.6, 7.3, 21.5};
  const double widths[] = {0.6, 1.1, 2.4};
  const double subPixel[] = {0, 0.3, 0.71};
  const int alphas[] = {255, 160, 23};
  struct Turn {
    double angle, scale;
  };
  const Turn turns[] = {{0, 1}, {0.37, 1}, {-1.2, 3}, {2.5, 2.2}};
  for (Shape shape : shapes)
    for (double r : radii)
      for (double w : widths) {
        // Drops only radius 1.1 with width 2.4, for the closed shapes. Lines have no inside to
        // fold, so they keep that pair.
        if (shape != Shape::line && shape != Shape::squareCapLine && w > r) continue;  // folds: see below
        for (double f : subPixel)
          for (int alpha : alphas)
            for (const Turn& t : turns) {
              const StrokeCompared got = compareStroke([&](Canvas& c) {
                // Set before the turn and the scale, so the offset stays in device pixels: 0.3
                // puts the centre at 75.3, 75.15 whatever the scale. The scale widens the stroke
                // too, 2.4 at 3 being 7.2 pixels, and the tallest diamond, reaching 103.2 from the
                // centre, runs past the image's edge.
                c.translate(kSide / 2 + f, kSide / 2 + f / 2);
                c.rotate(t.angle);
                c.scale(t.scale);
                strokeShape(c, shape, r, w, alpha);
              });
              ASSERT_LE(got.maxDiff, 2) << shapeName(shape) << " r " << r << " width " << w << " at +" << f
                                        << " alpha " << alpha << " turn " << t.angle << " x" << t.scale;
              ASSERT_GT(got.changed, 0) << shapeName(shape) << " r " << r << ": it drew";
            }
      }
}

TEST(FastStroke, TakesPolygonRingsAndLeavesTheRestToTheGeneralStroke) {
  struct Case {
    const char* what;
    bool fast;
    std::function<void(Canvas&)> draw;
  };
  const Paint thin = Paint::stroke(Color(0xD02080F0), 1.3);
  // Adds a contour to the path it is given and does not clear it, which is how the case with two
  // contours gets its first.
  auto diamond = [](Path& p, double r) {
    p.moveTo(70, 70 - 1.6 * r);
    p.lineTo(70 + r, 70);
    p.lineTo(70, 70 + 1.6 * r);
    p.lineTo(70 - r, 70);
    p.close();
  };
  const std::vector<Case> cases = {
      {"mitred diamond", true, [&](Canvas& c) {
         Path p;
         diamond(p, 9.3);
         c.drawPath(p, thin);
       }},
      {"turned line", true, [&](Canvas& c) { c.drawLine({20.3, 30.1}, {110.6, 71.4}, thin); }},
      {"round join", false, [&](Canvas& c) {
         Path p;
         diamond(p, 9.3);
         Paint q = thin;
         q.strokeJoin = StrokeJoin::round;
         c.drawPath(p, q);
       }},
      {"round cap", false, [&](Canvas& c) {
         Paint q = thin;
         q.strokeCap = StrokeCap::round;
         c.drawLine({20.3, 30.1}, {110.6, 71.4}, q);
       }},
      {"dashed", false, [&](Canvas& c) {
         Paint q = thin;
         q.dashes = {3, 2};
         c.drawLine({20.3, 30.1}, {110.6, 71.4}, q);
       }},
      {"hairline", false, [&](Canvas& c) { c.drawLine({20.3, 30.1}, {110.6, 71.4}, Paint::stroke(Color(0xFF2080F0), 0)); }},
      {"circle", false, [&](Canvas& c) { c.drawCircle({70.2, 60.7}, 20.3, thin); }},
      {"open polyline", false, [&](Canvas& c) {
         Path p;
         p.moveTo(20, 20);
         p.lineTo(90, 40);
         p.lineTo(40, 110);
         c.drawPath(p, thin);
       }},
      {"not convex", false, [&](Canvas& c) {
         Path p;
         p.moveTo(20, 20);
         p.lineTo(120, 30);
         // The one corner that turns the other way, which makes the outline concave.
         p.lineTo(60, 50);
         p.lineTo(50, 120);
         p.close();
         c.drawPath(p, thin);
       }},
      {"width past the inside: it would fold", false, [&](Canvas& c) {
         Path p;
         // The edges lie about 2.5 from the centre and half the width is 3.5, so the inner outline
         // would pass the centre. At 9.3 with the thin paint it is 0.65 against about 7.9.
         diamond(p, 3);
         c.drawPath(p, Paint::stroke(Color(0xD02080F0), 7));
       }},
      {"two contours", false, [&](Canvas& c) {
         Path p;
         diamond(p, 9.3);
         p.moveTo(10, 10);
         p.lineTo(30, 12);
         p.lineTo(20, 30);
         p.close();
         c.drawPath(p, thin);
       }},
      {"square on the axes", false, [&](Canvas& c) { c.drawRect(Rect::fromLTWH(30.5, 40.25, 50, 30), thin); }},
      {"zero length", false, [&](Canvas& c) {
         Paint q = thin;
         q.strokeCap = StrokeCap::square;
         c.drawLine({50.3, 50.3}, {50.3, 50.3}, q);
       }},
  };
  for (const auto& k : cases) {
    const StrokeCompared got = compareStroke(k.draw);
    // Checks the choice of path itself. Pixels alone can't tell, since a stroke left to the
    // general path agrees with itself.
    EXPECT_EQ(got.taken > 0, k.fast) << k.what;
    EXPECT_LE(got.maxDiff, 2) << k.what;
  }
}

}  // namespace fast_stroke_test_detail
