// The canvas's own scanline fills against the general path: every shape kind
// they take, at many sizes, sub-pixel positions, opacities and rotations both
// ways, over a busy background, must agree within two levels a channel where
// they sample as it does, and within its sampling (a fifteenth of the fill's
// alpha more) where they cover convex shapes and rings by area; and what they
// decline (shaped clips, filters, other modes) still draws.
#include <gtest/gtest.h>

#include "fast_fill_rig.h"

using namespace engine::gfx;

namespace fast_fill_test_detail {

TEST(FastFill, EveryShapeKindAgreesWithTheGeneralPath) {
  const Kind kinds[] = {Kind::disc,        Kind::ellipse,    Kind::ring,        Kind::rotatedRect, Kind::roundedRect,
                        Kind::radialDisc, Kind::radialFaded, Kind::star, Kind::plusDisc, Kind::line};
  const double radii[] = {0.6, 1.7, 4.3, 11.2, 23.9};
  const double subPixel[] = {0, 0.25, 0.5, 0.77};
  const int alphas[] = {255, 181, 71, 9};
  struct Turn { double angle, scale; };
  const Turn turns[] = {{0, 1}, {0.31, 1}, {-1.13, 3}, {2.6, 2.4}};
  for (Kind kind : kinds)
    for (double r : radii)
      for (double f : subPixel)
        for (int alpha : alphas)
          for (const Turn& t : turns) {
            const Compared got = compare([&](Canvas& c) {
              c.translate(kSide / 2 + f, kSide / 2 + f / 3);
              c.rotate(t.angle);
              c.scale(t.scale);
              drawShape(c, kind, r, alpha);
            });
            ASSERT_LE(got.maxDiff, byArea(kind) ? areaTolerance(inkAlpha(kind, alpha)) : 2) << name(kind) << " r " << r << " at +" << f << " alpha " << alpha
                                      << " turn " << t.angle << " x" << t.scale;
          }
}

// How many draws the fast fills took while `draw` ran.

TEST(FastFill, KeepsToTheClipRegionAndLayer) {
  struct Case {
    const char* what;
    bool fast;  // the fast fills take it
    std::function<void(Canvas&)> draw;
  };
  const Paint blue = Paint::fill(Color(0xC02060F0));
  const std::vector<Case> cases = {
      {"whole-pixel clip through the disc", true, [&](Canvas& c) {
         c.clipRect(Rect::fromLTRB(40, 50, 90, 80));
         c.drawCircle({44.3, 52.6}, 8.3, blue);
       }},
      {"clip of two rectangles", true, [&](Canvas& c) {
         Path clip;
         clip.addRect(Rect::fromLTRB(20, 20, 70, 60));
         clip.addRect(Rect::fromLTRB(50, 40, 130, 120));
         c.clipPath(clip, false);
         c.drawCircle({66.3, 58.6}, 9, blue);
         c.drawCircle({71.8, 63.2}, 9, blue);
       }},
      {"translucent layer", true, [&](Canvas& c) {
         c.saveLayer(Rect::fromLTRB(10.5, 10, 120, 130), Paint::fill(Color(0x80FFFFFF)));
         c.drawCircle({60.4, 70.2}, 8, blue);
         c.restore();
       }},
      {"past the canvas edge", true, [&](Canvas& c) { c.drawCircle({2.6, 147.2}, 7.5, blue); }},
      {"skewed", true, [&](Canvas& c) { c.translate(70, 70); c.skew(0.4, 0.1); c.drawCircle({0, 0}, 6, blue); }},
      {"large disc", true, [&](Canvas& c) { c.drawCircle({60.2, 60.7}, 51.3, blue); }},
      {"straight-edged path", true, [&](Canvas& c) {
         Path p;
         p.moveTo(50, 50);
         p.lineTo(60, 52);
         p.lineTo(54, 60);
         p.close();
         c.drawPath(p, blue);
       }},
      {"butt-ended line", true, [&](Canvas& c) {
         c.scale(3);
         c.drawLine({10.3, 12.1}, {40.2, 31.7}, Paint::stroke(Color(0xB0F04020), 2.2));
       }},
      {"round-capped line", true, [&](Canvas& c) {
         Paint p = Paint::stroke(Color(0xB0F04020), 2.2);
         p.strokeCap = StrokeCap::round;
         c.drawLine({10.3, 12.1}, {80.2, 41.7}, p);
       }},
      {"ring", true, [&](Canvas& c) { c.drawCircle({70, 70}, 6, Paint::stroke(Color(0xFF20F060), 2)); }},
      {"rectangle on the axes", true, [&](Canvas& c) {
         Path p;
         p.addRect(Rect::fromLTRB(20.3, 30.6, 70.2, 41.9));
         c.drawPath(p, blue);
       }},
      // Declined: the general path draws these.
      {"line on an axis", false, [&](Canvas& c) { c.drawLine({10.3, 12.1}, {80.2, 12.1}, Paint::stroke(Color(0xB0F04020), 2.2)); }},
      {"dashed line", false, [&](Canvas& c) {
         Paint p = Paint::stroke(Color(0xB0F04020), 2.2);
         p.dashes = {4, 3};
         c.drawLine({10.3, 12.1}, {80.2, 41.7}, p);
       }},
      {"rectangle outline on the axes", false, [&](Canvas& c) {
         Path p;
         p.addRect(Rect::fromLTRB(20.3, 30.6, 70.2, 41.9));
         c.drawPath(p, Paint::stroke(Color(0xB0F04020), 1.3));
       }},
      {"round clip", false, [&](Canvas& c) {
         c.clipRRect(RRect::fromRectXY(Rect::fromLTRB(10, 10, 100, 100), 30, 30));
         c.drawCircle({20, 20}, 8, blue);
       }},
      {"blurred", false, [&](Canvas& c) { Paint p = blue; p.maskFilter = MaskFilter::blur(3); c.drawCircle({60, 60}, 8, p); }},
      {"multiply", false, [&](Canvas& c) { Paint p = blue; p.blendMode = BlendMode::multiply; c.drawCircle({60, 60}, 8, p); }},
      {"not smoothed", false, [&](Canvas& c) { Paint p = blue; p.antiAlias = false; c.drawCircle({60, 60}, 8, p); }},
      {"disc far wider than any view", false, [&](Canvas& c) { c.drawCircle({75.3, 9040.6}, 9000, blue); }},
  };
  for (const Case& k : cases) {
    const Compared got = compare(k.draw);
    // The blue shapes are convex, covered by area; the lines are sampled.
    EXPECT_LE(got.maxDiff, areaTaken(k.draw) > 0 ? areaTolerance(blue.color.alpha()) : 2) << k.what;
    EXPECT_GT(got.changed, 0) << k.what;
    EXPECT_EQ(taken(k.draw) > 0, k.fast) << k.what;
  }
}

// Both paths cover a rectangle on the axes by its exact area, so off whole
// pixels, scaled or mirrored, they agree within rounding, not only within
// the sampling of other shapes' edges.
TEST(FastFill, RectanglesOnTheAxesAgreeWithTheGeneralPathWithinRounding) {
  struct Case {
    Rect r;
    double sx, sy;
  };
  const Case cases[] = {
      {Rect::fromLTRB(20.3, 30.6, 70.2, 41.9), 1, 1},  // a bar
      {Rect::fromLTRB(40.45, 40.2, 40.9, 43.7), 1, 1},  // narrower than a pixel
      {Rect::fromLTRB(10.17, 12.8, 14.05, 13.1), 3, 3},  // a spark's arm at the map's zoom
      {Rect::fromLTRB(-30.2, 20.3, -12.6, 29.9), -2, 1.5},  // mirrored
  };
  for (const Case& k : cases)
    for (int alpha : {255, 140, 23})
      for (BlendMode mode : {BlendMode::srcOver, BlendMode::plus}) {
        const auto draw = [&](Canvas& c) {
          c.translate(70, 0);
          c.scale(k.sx, k.sy);
          Paint p = Paint::fill(Color(0xFF3A9BE0).withAlpha(alpha));
          p.blendMode = mode;
          c.drawRect(k.r, p);
        };
        const std::string at = "rect " + std::to_string(k.r.left) + " x" + std::to_string(k.sx) + " alpha " +
                               std::to_string(alpha) + (mode == BlendMode::plus ? " plus" : "");
        ASSERT_GT(areaTaken(draw), 0) << at;
        const Compared got = compare(draw);
        EXPECT_GT(got.changed, 0) << at;
        EXPECT_LE(got.maxDiff, 2) << at;
      }
}

// Flashes laid one after another over the whole frame: one add of their
// summed colour leaves the same pixels to the bit, saturated or not.
TEST(FastFill, TwoAddsOnWholePixelsAreOneAddOfTheirSum) {
  const std::pair<Color, Color> pairs[] = {
      {Color(0x2EFF2A1A), Color(0x6BDDE6FF)},  // two flashes part way through
      {Color(0xFFFF2A1A), Color(0xC0DDE6FF)},  // alpha and red saturate
      {Color(0x01102030), Color(0x02FFFFFF)},  // the faintest
      {Color(0x80FFFFFF), Color(0x00FF0000)},  // one of them clear
      {Color(0x9A3A9BE0), Color(0x7F00FF00)},
  };
  for (const auto& [a, b] : pairs)
    for (double scale : {1.0, 2.0}) {
      SCOPED_TRACE(testing::Message() << std::hex << a.value << " + " << b.value << " at x" << scale);
      const Rect r = Rect::fromLTWH(6, 9, 60, 50);
      Paint p = Paint::fill(a);
      p.blendMode = BlendMode::plus;
      const Drawn twice = drawWith(true, [&](Canvas& c) {
        c.scale(scale);
        c.drawRect(r, p);
        p.color = b;
        c.drawRect(r, p);
      });
      p.color = plusFillsColor(a, b);
      const Drawn once = drawWith(true, [&](Canvas& c) {
        c.scale(scale);
        c.drawRect(r, p);
      });
      int differing = 0, changed = 0;
      for (size_t i = 0; i < once.pixels.size(); ++i) {
        differing += once.pixels[i] != twice.pixels[i];
        changed += once.pixels[i] != background()[i];
      }
      EXPECT_EQ(differing, 0);
      EXPECT_GT(changed, 1000);
    }
}

TEST(FastFill, RecordedShapesPlayBackTheSame) {
  // A picture records the calls; played back they take the fast fills.
  PictureRecorder rec;
  {
    Canvas& c = rec.beginRecording();
    c.drawCircle({40.3, 50.6}, 6, Paint::fill(Color(0x9000A0FF)));
    c.drawRRect(RRect::fromRectXY(Rect::fromLTRB(60.2, 20.1, 72.7, 28.9), 1.2, 1.2), Paint::fill(Color(0xFFE04020)));
  }
  const Picture pic = rec.endRecording();
  const auto draw = [&](Canvas& c) { c.drawPicture(pic); };
  const Compared got = compare(draw);
  EXPECT_LE(got.maxDiff, areaTolerance(255));
  EXPECT_GT(got.changed, 100);
  EXPECT_EQ(taken(draw), 2);
}

TEST(FastFill, BrokenShapesDrawNothing) {
  const Paint p = Paint::fill(Color(0xFF000000));
  for (double bad : {double(NAN), double(INFINITY), 1e12}) {
    const Compared got = compare([&](Canvas& c) {
      c.drawCircle({bad, 40}, 10, p);
      c.drawCircle({40, 40}, bad, p);
      Path path;
      path.moveTo(0, 0);
      path.lineTo(bad, 30);
      path.lineTo(30, 30);
      path.close();
      c.drawPath(path, p);
    });
    EXPECT_EQ(got.maxDiff, 0) << bad;
  }
}

// Area cover is exact only where the winding is 0 or 1 everywhere: convex
// contours, and a convex contour inside another that runs the other way.
// Anything else must stay with the sub-rows, which follow the fill rule.
TEST(FastFill, CoversByAreaOnlyShapesWhoseWindingStaysOne) {
  auto polygon = [](Path& p, Offset c, double r, int sides, double turn, bool reverse) {
    for (int i = 0; i <= sides; ++i) {
      const double a = turn + (reverse ? -1 : 1) * 2 * M_PI * i / sides;
      const Offset q{c.x + r * std::cos(a), c.y + r * std::sin(a)};
      i == 0 ? p.moveTo(q.x, q.y) : p.lineTo(q.x, q.y);
    }
    p.close();
  };
  auto ring = [](Path& p, Offset c, double outer, double inner, Offset innerShift, bool sameWay) {
    p.addOval(Rect::fromCircle(c, outer));
    p.arcTo(Rect::fromCircle(c + innerShift, inner), 0, sameWay ? 2 * M_PI : -2 * M_PI, true);
    p.close();
  };
  struct Case {
    const char* what;
    bool byArea;
    std::function<void(Path&)> build;
    PathFillType rule = PathFillType::nonZero;
  };
  const std::vector<Case> cases = {
      {"hexagon", true, [&](Path& p) { polygon(p, {70.3, 66.8}, 23.4, 6, 0.2, false); }},
      {"triangle, the other way round", true, [&](Path& p) { polygon(p, {70.3, 66.8}, 31.1, 3, 1.1, true); }},
      {"thin sliver", true, [&](Path& p) { p.addPolygon({{20.2, 30.1}, {120.7, 34.6}, {20.9, 31.3}}, true); }},
      {"ring", true, [&](Path& p) { ring(p, {74.6, 71.2}, 30.3, 24.1, {0, 0}, false); }},
      {"ring, even-odd", true, [&](Path& p) { ring(p, {74.6, 71.2}, 30.3, 24.1, {0, 0}, false); },
       PathFillType::evenOdd},
      {"ring off centre", true, [&](Path& p) { ring(p, {74.6, 71.2}, 30.3, 12.1, {9.3, -6.2}, false); }},
      // Declined: the sub-rows take them.
      {"inner circle poking out", false, [&](Path& p) { ring(p, {74.6, 71.2}, 30.3, 12.1, {22.2, 3.1}, false); }},
      {"inner circle the same way round", false, [&](Path& p) { ring(p, {74.6, 71.2}, 30.3, 24.1, {0, 0}, true); }},
      {"two discs apart", false, [&](Path& p) {
         p.addCircle({40.2, 50.3}, 12.2);
         p.addCircle({100.6, 90.1}, 17.4);
       }},
      {"bow tie", false, [&](Path& p) { p.addPolygon({{30.1, 30.3}, {110.2, 100.4}, {110.6, 30.2}, {30.7, 100.8}}, true); }},
      {"pentagram", false, [&](Path& p) {
         for (int i = 0; i <= 5; ++i) {
           const double a = 4 * M_PI * i / 5;
           i == 0 ? p.moveTo(75 + 40 * std::cos(a), 75 + 40 * std::sin(a)) : p.lineTo(75 + 40 * std::cos(a), 75 + 40 * std::sin(a));
         }
         p.close();
       }},
      {"concave arrow", false, [&](Path& p) { p.addPolygon({{30.2, 40.1}, {110.3, 75.2}, {30.4, 110.6}, {60.9, 75.3}}, true); }},
  };
  for (const Case& k : cases)
    for (int alpha : {255, 140}) {
      const auto draw = [&](Canvas& c) {
        Path p;
        k.build(p);
        p.fillType = k.rule;
        c.drawPath(p, Paint::fill(Color(0xFFE0A040).withAlpha(alpha)));
      };
      EXPECT_EQ(areaTaken(draw) > 0, k.byArea) << k.what;
      const Compared got = compare(draw);
      EXPECT_GT(got.changed, 50) << k.what;
      EXPECT_LE(got.maxDiff, k.byArea ? areaTolerance(alpha) : 2) << k.what << " alpha " << alpha;
    }
}

// Strokes whose outline is a convex shape or ring are covered by area, at
// every size, width, position and opacity, turned or not.
TEST(FastFill, ConvexStrokesAgreeWithTheGeneralPath) {
  auto polygon = [](Path& p, double r, int sides, double squash) {
    for (int i = 0; i < sides; ++i) {
      const double a = 0.3 + 2 * M_PI * i / sides;
      i == 0 ? p.moveTo(r * std::cos(a), squash * r * std::sin(a)) : p.lineTo(r * std::cos(a), squash * r * std::sin(a));
    }
    p.close();
  };
  struct Case {
    const char* what;
    std::function<void(Canvas&, double r, double w, Paint&)> draw;
  };
  const std::vector<Case> cases = {
      {"circle", [](Canvas& c, double r, double w, Paint& p) { c.drawCircle({0, 0}, r, p); (void)w; }},
      {"oval", [](Canvas& c, double r, double w, Paint& p) { c.drawOval(Rect::fromCenter({0, 0}, 2 * r, 2 * r + 0.8 * w), p); }},
      {"hexagon, miter", [&](Canvas& c, double r, double, Paint& p) {
         Path path;
         polygon(path, r, 6, 1);
         c.drawPath(path, p);
       }},
      {"diamond, bevel", [&](Canvas& c, double r, double, Paint& p) {
         Path path;
         polygon(path, r, 4, 0.6);
         p.strokeJoin = StrokeJoin::bevel;
         c.drawPath(path, p);
       }},
      {"triangle, miter", [&](Canvas& c, double r, double, Paint& p) {
         Path path;
         polygon(path, r, 3, 1);
         c.drawPath(path, p);
       }},
      {"line, round ends", [](Canvas& c, double r, double, Paint& p) {
         p.strokeCap = StrokeCap::round;
         c.drawLine({-r, -0.4 * r}, {r, 0.3 * r}, p);
       }},
      {"line, square ends", [](Canvas& c, double r, double, Paint& p) {
         p.strokeCap = StrokeCap::square;
         c.drawLine({-r, -0.4 * r}, {r, 0.3 * r}, p);
       }},
  };
  // 0.5 is the thinnest oval ring taken without proving its sides apart.
  for (const Case& k : cases)
    for (double r : {4.6, 9.7, 26.1})
      for (double w : {0.5, 0.9, 2.5})
        for (double f : {0.0, 0.37, 0.81})
          for (int alpha : {255, 120, 17})
            for (double turn : {0.0, 0.71}) {
              const auto draw = [&](Canvas& c) {
                c.translate(kSide / 2 + f, kSide / 2 + f / 2);
                c.rotate(turn);
                Paint p = Paint::fill(Color(0xFF3A9BE0).withAlpha(alpha));
                p.style = PaintingStyle::stroke;
                p.strokeWidth = w;
                k.draw(c, r, w, p);
              };
              const std::string at = std::string(k.what) + " r " + std::to_string(r) + " w " + std::to_string(w) +
                                     " +" + std::to_string(f) + " alpha " + std::to_string(alpha) +
                                     " turn " + std::to_string(turn);
              ASSERT_GT(areaTaken(draw), 0) << at;
              const Compared got = compare(draw);
              ASSERT_GT(got.changed, 0) << at;
              EXPECT_LE(got.maxDiff, areaTolerance(alpha)) << at;
            }
}

// Strokes whose outline is no convex shape or ring keep the general path.
TEST(FastFill, OtherStrokesAreNotCoveredByArea) {
  auto square = [](Path& p) { p.addPolygon({{40.3, 50.2}, {100.6, 40.7}, {110.1, 100.4}, {50.8, 110.9}}, true); };
  struct Case {
    const char* what;
    std::function<void(Canvas&, Paint&, Path&)> make;
  };
  const std::vector<Case> cases = {
      {"small ring", [](Canvas& c, Paint& p, Path&) { c.drawCircle({75.2, 74.6}, 3.1, p); }},
      {"circle narrower than its stroke", [](Canvas& c, Paint& p, Path&) {
         p.strokeWidth = 30;
         c.drawCircle({75.2, 74.6}, 12.5, p);
       }},
      {"flat oval", [](Canvas& c, Paint& p, Path&) { c.drawOval(Rect::fromCenter({75.2, 74.6}, 80.3, 40.6), p); }},
      {"dashed circle", [](Canvas&, Paint& p, Path& path) {
         p.dashes = {4, 3};
         path.addCircle({75.2, 74.6}, 30.3);
       }},
      {"concave polygon", [](Canvas&, Paint&, Path& path) {
         path.addPolygon({{30.2, 40.1}, {110.3, 75.2}, {30.4, 110.6}, {60.9, 75.3}}, true);
       }},
      {"round joins", [&](Canvas&, Paint& p, Path& path) {
         p.strokeJoin = StrokeJoin::round;
         square(path);
       }},
      {"open polygon", [](Canvas&, Paint&, Path& path) {
         path.addPolygon({{40.3, 50.2}, {100.6, 40.7}, {110.1, 100.4}}, false);
       }},
      {"miter past the limit", [](Canvas&, Paint& p, Path& path) {
         p.strokeMiterLimit = 1.5;
         path.addPolygon({{40.3, 50.2}, {110.6, 60.7}, {45.1, 70.4}}, true);
       }},
      {"stroke wider than the polygon", [&](Canvas&, Paint& p, Path& path) {
         p.strokeWidth = 90;
         square(path);
       }},
      {"stroke as wide as a thin triangle", [](Canvas&, Paint& p, Path& path) {
         p.strokeWidth = 12;
         p.strokeMiterLimit = 10;
         path.addPolygon({{30.3, 60.2}, {120.6, 66.7}, {35.1, 70.4}}, true);
       }},
  };
  for (const Case& k : cases) {
    const auto draw = [&](Canvas& c) {
      Paint p = Paint::fill(Color(0xFFE0A040).withAlpha(200));
      p.style = PaintingStyle::stroke;
      p.strokeWidth = 3;
      Path path;
      k.make(c, p, path);
      if (!path.isEmpty()) c.drawPath(path, p);
    };
    EXPECT_EQ(areaTaken(draw), 0) << k.what;
    const Compared got = compare(draw);
    EXPECT_GT(got.changed, 50) << k.what;
    EXPECT_LE(got.maxDiff, 2) << k.what;
  }
}

// Over a clear background the alpha channel is the coverage: the area cover
// has no lean of its own, in total it covers what the sub-rows cover.
TEST(FastFill, AreaCoverKeepsTheGeneralPathsTotalCoverage) {
  auto total = [](bool fast, const std::function<void(Canvas&)>& draw, int& edge) {
    Image img = Image::create(kSide, kSide);
    engine::gfx::detail::fastFillsEnabled() = fast;
    {
      Canvas c(img);
      draw(c);
    }
    engine::gfx::detail::fastFillsEnabled() = true;
    double sum = 0;
    edge = 0;
    for (uint32_t px : premultipliedPixels(img)) {
      sum += px >> 24;
      edge += (px >> 24) != 0 && (px >> 24) != 255;
    }
    return sum / 255;
  };
  const Paint white = Paint::fill(Color(0xFFFFFFFF));
  for (double r : {0.6, 4.3, 11.2, 23.9, 40.5})
    for (double f : {0.0, 0.25, 0.77})
      for (double turn : {0.0, 0.31, 2.6}) {
        const std::function<void(Canvas&)> shapes[] = {
            [&](Canvas& c) { c.drawCircle({0, 0}, r, white); },
            [&](Canvas& c) { c.drawOval(Rect::fromCenter({0, 0}, 2 * r, 1.3 * r), white); },
            [&](Canvas& c) {
              Path ring;
              ring.addOval(Rect::fromCircle({0, 0}, r + 1.5));
              ring.arcTo(Rect::fromCircle({0, 0}, std::max(0.1, r - 1.5)), 0, -2 * M_PI, true);
              ring.close();
              c.drawPath(ring, white);
            },
        };
        for (const auto& shape : shapes) {
          const auto draw = [&](Canvas& c) {
            c.translate(kSide / 2 + f, kSide / 2 + f / 3);
            c.rotate(turn);
            shape(c);
          };
          int edge = 0;
          const double area = total(true, draw, edge), general = total(false, draw, edge);
          // Sampling errors cancel along an edge: a third of a pixel and a
          // fifth of one for every hundred edge pixels at most (an edge a
          // half sub-row off would be more than three pixels).
          EXPECT_LE(std::abs(area - general), 0.3 + edge / 500.0) << "r " << r << " at +" << f << " turn " << turn;
        }
      }
}

// Area cover flattens curves in equal steps where halving would take them
// all alike, and halves them where it would stop short on some pieces: at
// sizes where a disc's or an oval's quarters halve unevenly the pixels, and
// the coverage in all, are still those of the general path's polygon.
TEST(FastFill, CurvesThatHalveUnevenlyKeepTheGeneralPathsCorners) {
  struct Case {
    double rx, ry, turn;
  };
  const Case cases[] = {{57.36, 57.36, 0},   {57.36, 57.36, 2.6}, {66.04, 66.04, 4.139}, {65.47, 65.47, 4.885},
                        {4.3, 2.795, 0},     {4.3, 2.795, 0.31},  {40.5, 12.2, 1.1},     {23.9, 7.1, 0},
                        {71.7, 71.7, -1.13}, {2.8, 2.8, 0}};
  const Paint white = Paint::fill(Color(0xFFFFFFFF));
  for (const Case& k : cases) {
    const auto draw = [&](Canvas& c) {
      c.translate(kSide / 2 + 0.37, kSide / 2 - 0.19);
      c.rotate(k.turn);
      c.drawOval(Rect::fromCenter({0, 0}, 2 * k.rx, 2 * k.ry), white);
    };
    ASSERT_GT(areaTaken(draw), 0) << k.rx << " x " << k.ry;
    // Over a clear background the alpha channel is the coverage.
    auto alphas = [&](bool fast) {
      Image img = Image::create(kSide, kSide);
      engine::gfx::detail::fastFillsEnabled() = fast;
      {
        Canvas c(img);
        draw(c);
      }
      engine::gfx::detail::fastFillsEnabled() = true;
      return premultipliedPixels(img);
    };
    const std::vector<uint32_t> fast = alphas(true), general = alphas(false);
    double area = 0, generalArea = 0;
    int worst = 0, edge = 0;
    for (size_t i = 0; i < fast.size(); ++i) {
      const int a = int(fast[i] >> 24), b = int(general[i] >> 24);
      worst = std::max(worst, std::abs(a - b));
      area += a / 255.0;
      generalArea += b / 255.0;
      edge += b != 0 && b != 255;
    }
    EXPECT_LE(worst, areaTolerance(255)) << k.rx << " x " << k.ry << " turn " << k.turn;
    EXPECT_LE(std::abs(area - generalArea), 0.3 + edge / 500.0) << k.rx << " x " << k.ry << " turn " << k.turn;
  }
}

// A kept picture is often drawn under another clip than the screen's: what
// the area cover puts in a pixel must not hang on where the clip cuts the shape.
TEST(FastFill, AreaCoverOfAPixelDoesNotHangOnTheClip) {
  const Paint green = Paint::fill(Color(0xD040E070));
  const Rect clips[] = {Rect::fromLTRB(0, 0, kSide, kSide), Rect::fromLTRB(71, 0, kSide, kSide),
                        Rect::fromLTRB(0, 68, 80, kSide), Rect::fromLTRB(66, 66, 74, 77)};
  for (double r : {1.7, 6.4, 19.3})
    for (double f : {0.0, 0.37, 0.81}) {
      const auto shape = [&](Canvas& c) {
        c.drawCircle({70 + f, 71 + f / 2}, r, green);
        c.drawOval(Rect::fromCenter({69.6 - f, 70.2}, 2.2 * r, 1.4 * r), green);
      };
      const Drawn whole = drawWith(true, shape);
      for (const Rect& clip : clips) {
        const Drawn cut = drawWith(true, [&](Canvas& c) {
          c.clipRect(clip);
          shape(c);
        });
        int differing = 0;
        for (int y = int(clip.top); y < int(clip.bottom); ++y)
          for (int x = int(clip.left); x < int(clip.right); ++x)
            differing += whole.pixels[size_t(y) * kSide + x] != cut.pixels[size_t(y) * kSide + x];
        EXPECT_EQ(differing, 0) << "r " << r << " at +" << f << " clip " << clip.left << "," << clip.top;
      }
    }
}

// How many draws were ovals covered from their equation.

}  // namespace fast_fill_test_detail
