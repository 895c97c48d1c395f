// The canvas's own scanline fills against the general path: every shape kind
// they take, at many sizes, sub-pixel positions, opacities and rotations both
// ways, over a busy background, must agree within two levels a channel where
// they sample as it does, and within its sampling (a fifteenth of the fill's
// alpha more) where they cover convex shapes and rings by area; and what they
// decline (shaped clips, filters, other modes) still draws.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/image.h"
#include "platform/gfx/image_pixels.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/solid_fills.h"

using namespace engine::gfx;

namespace fast_fill_test_detail {

constexpr int kSide = 150;

// Premultiplied words that vary in every channel, some transparent.
const std::vector<uint32_t>& background() {
  static const std::vector<uint32_t> px = [] {
    std::vector<uint32_t> v(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const uint32_t a = (x / 9 + y / 7) % 3 == 0 ? 0 : uint32_t(90 + (x * 7 + y * 3) % 166);
        auto ch = [a](uint32_t v) { return v % (a + 1); };
        v[size_t(y) * kSide + x] = (a << 24) | (ch(uint32_t(x * 5 + y)) << 16) | (ch(uint32_t(y * 11)) << 8) |
                                   ch(uint32_t(x * 3 + y * 2));
      }
    return v;
  }();
  return px;
}

struct Drawn {
  std::vector<uint32_t> pixels;
};

Drawn drawWith(bool fast, const std::function<void(Canvas&)>& draw) {
  Image img = Image::create(kSide, kSide);
  EXPECT_TRUE(writePremultiplied(img, background()));
  engine::gfx::detail::fastFillsEnabled() = fast;
  {
    Canvas c(img);
    draw(c);
  }
  engine::gfx::detail::fastFillsEnabled() = true;
  return {premultipliedPixels(img)};
}

// How far a fill covered by area may be from the general path: its 15
// sub-rows a pixel put an edge up to a fifteenth of a pixel from where the
// area has it, so a channel may differ by that part of the fill's alpha,
// plus two levels of rounding.
int areaTolerance(int alpha) { return 2 + alpha / 15; }

// Largest channel difference, and how many pixels the draw changed at all.
struct Compared {
  int maxDiff = 0;
  int changed = 0;
};
Compared compare(const std::function<void(Canvas&)>& draw) {
  const Drawn a = drawWith(true, draw), b = drawWith(false, draw);
  Compared out;
  const auto& bg = background();
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    for (int s = 0; s < 32; s += 8)
      out.maxDiff = std::max(out.maxDiff, std::abs(int((a.pixels[i] >> s) & 255) - int((b.pixels[i] >> s) & 255)));
    out.changed += b.pixels[i] != bg[i];
  }
  return out;
}

enum class Kind { disc, ellipse, ring, rotatedRect, roundedRect, radialDisc, radialFaded, star, plusDisc, line };
// The convex fills and rings, which the fast fills cover by area.
bool byArea(Kind k) { return k != Kind::star && k != Kind::line; }
// The most alpha a shape drawn by drawShape puts down.
int inkAlpha(Kind k, int alpha) {
  if (k == Kind::radialDisc) return std::max(alpha, 0xB0);
  if (k == Kind::radialFaded) return alpha * std::max(alpha, 0xB0) / 255;
  return alpha;
}
const char* name(Kind k) {
  switch (k) {
    case Kind::disc: return "disc";
    case Kind::ellipse: return "ellipse";
    case Kind::ring: return "ring";
    case Kind::rotatedRect: return "rotatedRect";
    case Kind::roundedRect: return "roundedRect";
    case Kind::radialDisc: return "radialDisc";
    case Kind::radialFaded: return "radialFaded";
    case Kind::star: return "star";
    case Kind::plusDisc: return "plusDisc";
    case Kind::line: return "line";
  }
  return "?";
}

void drawShape(Canvas& c, Kind kind, double r, int alpha) {
  Paint p = Paint::fill(Color(0xFF3A9BE0).withAlpha(alpha));
  switch (kind) {
    case Kind::disc:
      c.drawCircle({0, 0}, r, p);
      break;
    case Kind::ellipse:
      c.drawOval(Rect::fromCenter({0, 0}, 2 * r, 1.3 * r), p);
      break;
    case Kind::ring:
      p.style = PaintingStyle::stroke;
      p.strokeWidth = std::max(0.8, 0.3 * r);
      c.drawCircle({0, 0}, r, p);
      break;
    case Kind::rotatedRect:
      c.drawRect(Rect::fromCenter({0, 0}, 2 * r, 1.2 * r), p);
      break;
    case Kind::roundedRect:
      c.drawRRect(RRect::fromRectXY(Rect::fromCenter({0, 0}, 2 * r, 1.2 * r), 1.2, 1.2), p);
      break;
    case Kind::radialDisc:
    case Kind::radialFaded:
      p.color = Color::white().withAlpha(kind == Kind::radialFaded ? alpha : 255);
      p.shader = Shader::radialGradient({0.2 * r, 0}, r,
                                        {Color(0xFFFFE8F5).withAlpha(alpha), Color(0xB0FF5EAC), Color(0x006C0048)},
                                        {0, 0.4, 1});
      c.drawCircle({0, 0}, r, p);
      break;
    case Kind::star: {
      Path path;
      for (int i = 0; i < 10; ++i) {
        const double a = i * M_PI / 5, rr = i % 2 ? 0.45 * r : r;
        i == 0 ? path.moveTo(rr * std::cos(a), rr * std::sin(a)) : path.lineTo(rr * std::cos(a), rr * std::sin(a));
      }
      path.close();
      c.drawPath(path, p);
      break;
    }
    case Kind::plusDisc:
      p.blendMode = BlendMode::plus;
      c.drawCircle({0, 0}, r, p);
      break;
    case Kind::line:
      p.style = PaintingStyle::stroke;
      p.strokeWidth = 0.6 + 0.25 * r;
      c.drawLine({-r, -0.4 * r}, {r, 0.3 * r}, p);
      break;
  }
}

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
long taken(const std::function<void(Canvas&)>& draw) {
  const long before = engine::gfx::detail::fastFillsTaken();
  drawWith(true, draw);
  return engine::gfx::detail::fastFillsTaken() - before;
}

// How many of them were covered by area.
long areaTaken(const std::function<void(Canvas&)>& draw) {
  const long before = engine::gfx::detail::areaFillsTaken();
  drawWith(true, draw);
  return engine::gfx::detail::areaFillsTaken() - before;
}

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

// How far an oval covered from its equation may be from the general path:
// as the area cover, and more, since the polygon the general path covers
// stands off the oval of its area by up to two thirds of its sag at the
// corners (0.05 px); measured, a level or two past the area cover's.
int ovalTolerance(int alpha) { return areaTolerance(alpha) + alpha / 85; }

// How many draws were ovals covered from their equation.
long ovalTaken(const std::function<void(Canvas&)>& draw) {
  const long before = engine::gfx::detail::ovalFillsTaken();
  drawWith(true, draw);
  return engine::gfx::detail::ovalFillsTaken() - before;
}

// A ring as effects build it: an oval and a smaller one about the same
// centre wound back.
void ringPath(Path& p, Offset c, double rx, double ry, double width, bool sameWay = false) {
  p.addOval(Rect::fromCenter(c, 2 * rx + width, 2 * ry + width));
  p.arcTo(Rect::fromCenter(c, 2 * rx - width, 2 * ry - width), 0, sameWay ? 2 * M_PI : -2 * M_PI, true);
  p.close();
}

// Total alpha over a clear background, by the fast fills and by the
// general path, and how many pixels the general path left partly covered.
struct Totals {
  double fast = 0, general = 0;
  int edge = 0;
};
Totals totals(const std::function<void(Canvas&)>& draw) {
  Totals t;
  for (bool fast : {true, false}) {
    Image img = Image::create(kSide, kSide);
    engine::gfx::detail::fastFillsEnabled() = fast;
    {
      Canvas c(img);
      draw(c);
    }
    engine::gfx::detail::fastFillsEnabled() = true;
    for (uint32_t px : premultipliedPixels(img)) {
      (fast ? t.fast : t.general) += (px >> 24) / 255.0;
      if (!fast) t.edge += (px >> 24) != 0 && (px >> 24) != 255;
    }
  }
  return t;
}

// Discs, ovals and rings on the axes, at sizes from the smallest the
// equation takes to wider than the canvas, off whole pixels, scaled and
// mirrored: each pixel within the area cover's tolerance of the general
// path, and the coverage in all that of its polygon.
TEST(FastFill, OvalsOnTheAxesAgreeWithTheGeneralPath) {
  struct Shape {
    const char* what;
    std::function<void(Canvas&, double r, Paint&)> draw;
  };
  const std::vector<Shape> shapes = {
      {"disc", [](Canvas& c, double r, Paint& p) { c.drawCircle({0, 0}, r, p); }},
      {"oval", [](Canvas& c, double r, Paint& p) { c.drawOval(Rect::fromCenter({0, 0}, 2 * r, 1.4 * r), p); }},
      {"tall oval", [](Canvas& c, double r, Paint& p) { c.drawOval(Rect::fromCenter({0, 0}, 1.1 * r, 2 * r), p); }},
      {"ring path", [](Canvas& c, double r, Paint& p) {
         Path path;
         ringPath(path, {0, 0}, r, r, std::max(0.5, 0.2 * r));
         c.drawPath(path, p);
       }},
      {"thin oval ring", [](Canvas& c, double r, Paint& p) {
         Path path;
         ringPath(path, {0, 0}, r, 0.8 * r, 0.35);
         c.drawPath(path, p);
       }},
      {"stroked circle", [](Canvas& c, double r, Paint& p) {
         p.style = PaintingStyle::stroke;
         p.strokeWidth = std::max(0.4, 0.25 * r);
         c.drawCircle({0, 0}, r, p);
       }},
      {"radial glow", [](Canvas& c, double r, Paint& p) {
         p.color = Color::white();
         p.shader = Shader::radialGradient({0.2 * r, 0}, r, {Color(0xFFFFE8F5), Color(0xB0FF5EAC), Color(0x006C0048)},
                                           {0, 0.4, 1});
         c.drawCircle({0, 0}, r, p);
       }},
      {"added disc", [](Canvas& c, double r, Paint& p) {
         p.blendMode = BlendMode::plus;
         c.drawCircle({0, 0}, r, p);
       }},
  };
  struct Scale { double x, y; };
  const Scale scales[] = {{1, 1}, {3, 3}, {-2, 1.5}};
  long oval = 0;
  for (const Shape& k : shapes)
    for (double r : {2.3, 5.1, 13.7, 31.9})
      for (const Scale& sc : scales)
        for (double f : {0.0, 0.31, 0.62})
          for (int alpha : {255, 97}) {
            // A stroke is held against the general stroker's own polygon,
            // which strays from the ring's two ovals at the zoom (as the
            // polygon cover's outline does): it is drawn unscaled only.
            const bool stroke = k.what == std::string("stroked circle");
            if (stroke && sc.x != 1) continue;
            const auto draw = [&](Canvas& c) {
              c.translate(kSide / 2 + f, kSide / 2 + f / 3);
              c.scale(sc.x, sc.y);
              Paint p = Paint::fill(Color(0xFF3A9BE0).withAlpha(alpha));
              k.draw(c, r, p);
            };
            const std::string at = std::string(k.what) + " r " + std::to_string(r) + " x" + std::to_string(sc.x) +
                                   "," + std::to_string(sc.y) + " +" + std::to_string(f) + " alpha " +
                                   std::to_string(alpha);
            const long byEquation = ovalTaken(draw);
            oval += byEquation;
            const Compared got = compare(draw);
            ASSERT_GT(got.changed, 0) << at;
            const int ink = k.what == std::string("radial glow") ? 255 : alpha;
            EXPECT_LE(got.maxDiff, byEquation > 0 ? ovalTolerance(ink) : areaTaken(draw) > 0 ? areaTolerance(ink) : 2)
                << at;
            // The total over the whole oval: where the canvas cuts it, what
            // is left need not hold the polygon's area to the hundredth.
            const bool whole = std::max(std::abs(sc.x), std::abs(sc.y)) * r * 1.5 < kSide / 2;
            if (alpha == 255 && whole && !stroke && k.what != std::string("radial glow") &&
                k.what != std::string("added disc")) {
              const Totals t = totals(draw);
              EXPECT_LE(std::abs(t.fast - t.general), 0.3 + t.edge / 500.0) << at;
            }
          }
  EXPECT_GT(oval, 0);
}

// The equation takes ovals on the axes that curve no tighter than its
// smallest radius, and concentric rings whose hole the rule keeps; the
// rest keep the polygon, and either way the pixels agree.
TEST(FastFill, OvalCoverTakesOnlyOvalsItCanCover) {
  const double least = engine::gfx::detail::kOvalCoverMinRadius;
  struct Case {
    const char* what;
    bool oval;
    std::function<void(Canvas&, Paint&)> draw;
  };
  const std::vector<Case> cases = {
      {"disc just past the smallest radius", true, [&](Canvas& c, Paint& p) { c.drawCircle({70.3, 70.1}, least + 0.06, p); }},
      {"disc just short of it", false, [&](Canvas& c, Paint& p) { c.drawCircle({70.3, 70.1}, least - 0.06, p); }},
      {"disc at three times the zoom", true, [&](Canvas& c, Paint& p) {
         c.scale(3);
         c.drawCircle({23.4, 23.1}, (least + 0.2) / 3, p);
       }},
      // Its long axis's ends curve tighter than the smallest radius.
      {"long thin oval", false, [&](Canvas& c, Paint& p) { c.drawOval(Rect::fromCenter({70.2, 70.4}, 60, 8), p); }},
      {"long oval that halves unevenly", false, [&](Canvas& c, Paint& p) {
         c.drawOval(Rect::fromCenter({70.37, 70.81}, 47.8, 14.2), p);
       }},
      {"disc that halves unevenly", true, [&](Canvas& c, Paint& p) { c.drawCircle({75.37, 74.81}, 57.36, p); }},
      {"disc just inside the widest", true, [&](Canvas& c, Paint& p) {
         c.drawCircle({75.37, 74.81}, engine::gfx::detail::kOvalCoverMaxRadius - 0.1, p);
       }},
      {"disc just past the widest", false, [&](Canvas& c, Paint& p) {
         c.drawCircle({75.37, 74.81}, engine::gfx::detail::kOvalCoverMaxRadius + 0.1, p);
       }},
      {"turned", false, [&](Canvas& c, Paint& p) {
         c.translate(70, 70);
         c.rotate(0.2);
         c.drawOval(Rect::fromCenter({0, 0}, 30, 20), p);
       }},
      {"skewed", false, [&](Canvas& c, Paint& p) {
         c.translate(70, 70);
         c.skew(0.3, 0);
         c.drawCircle({0, 0}, 12, p);
       }},
      {"ring", true, [&](Canvas& c, Paint& p) {
         Path path;
         ringPath(path, {70.4, 69.7}, 20, 20, 3);
         c.drawPath(path, p);
       }},
      {"ring whose hole is too small", false, [&](Canvas& c, Paint& p) {
         Path path;
         ringPath(path, {70.4, 69.7}, 2.5, 2.5, 2.6);
         c.drawPath(path, p);
       }},
      {"ring off centre", false, [&](Canvas& c, Paint& p) {
         Path path;
         path.addCircle({70.4, 69.7}, 20);
         path.arcTo(Rect::fromCircle({72.4, 69.7}, 12), 0, -2 * M_PI, true);
         path.close();
         c.drawPath(path, p);
       }},
      // By the non-zero rule the inner oval wound the same way fills in.
      {"inner oval wound the same way", false, [&](Canvas& c, Paint& p) {
         Path path;
         ringPath(path, {70.4, 69.7}, 20, 20, 3, true);
         c.drawPath(path, p);
       }},
      {"inner oval wound the same way, even-odd", true, [&](Canvas& c, Paint& p) {
         Path path;
         ringPath(path, {70.4, 69.7}, 20, 20, 3, true);
         path.fillType = PathFillType::evenOdd;
         c.drawPath(path, p);
       }},
      {"three ovals", false, [&](Canvas& c, Paint& p) {
         Path path;
         ringPath(path, {70.4, 69.7}, 20, 20, 3);
         path.addCircle({70.4, 69.7}, 5);
         c.drawPath(path, p);
       }},
      {"stroked oval", true, [&](Canvas& c, Paint& p) {
         p.style = PaintingStyle::stroke;
         p.strokeWidth = 2.5;
         c.drawOval(Rect::fromCenter({70.4, 69.7}, 24, 20), p);
       }},
  };
  for (const Case& k : cases) {
    const auto draw = [&](Canvas& c) {
      Paint p = Paint::fill(Color(0xFFE0A040).withAlpha(230));
      k.draw(c, p);
    };
    EXPECT_EQ(ovalTaken(draw) > 0, k.oval) << k.what;
    const Compared got = compare(draw);
    EXPECT_GT(got.changed, 0) << k.what;
    EXPECT_LE(got.maxDiff, k.oval ? ovalTolerance(230) : areaTaken(draw) > 0 ? areaTolerance(230) : 2) << k.what;
  }
}

// Clips through the oval, ovals partly or wholly off the canvas, one far
// larger than the canvas, and shapes that are not finite: the same as the
// general path, nothing outside the clip, and nothing at all for bad input.
TEST(FastFill, OvalCoverKeepsToClipsTheCanvasAndFiniteInput) {
  struct Case {
    const char* what;
    bool draws;
    std::function<void(Canvas&, Paint&)> draw;
  };
  const double bad[] = {double(NAN), double(INFINITY)};
  const std::vector<Case> cases = {
      {"clip through a disc", true, [](Canvas& c, Paint& p) {
         c.clipRect(Rect::fromLTRB(61, 55, 79, 200));
         c.drawCircle({70.3, 60.2}, 14.6, p);
       }},
      {"clip through a ring", true, [](Canvas& c, Paint& p) {
         c.clipRect(Rect::fromLTRB(0, 64, 71, 90));
         Path path;
         ringPath(path, {70.3, 60.2}, 24.6, 20.1, 4);
         c.drawPath(path, p);
       }},
      {"clip inside the hole", false, [](Canvas& c, Paint& p) {
         c.clipRect(Rect::fromLTRB(60, 55, 80, 65));
         Path path;
         ringPath(path, {70.3, 60.2}, 24.6, 24.6, 4);
         c.drawPath(path, p);
       }},
      {"over the canvas's corner", true, [](Canvas& c, Paint& p) { c.drawCircle({-3.4, 2.2}, 19.7, p); }},
      {"wholly off the canvas", false, [](Canvas& c, Paint& p) { c.drawCircle({-40.4, 80.2}, 19.7, p); }},
      {"larger than the canvas", true, [](Canvas& c, Paint& p) { c.drawCircle({75.3, 120.6}, 110, p); }},
      {"far larger than the canvas", true, [](Canvas& c, Paint& p) { c.drawCircle({75.3, 4040.6}, 4000, p); }},
      {"at the zoom, over the edge", true, [](Canvas& c, Paint& p) {
         c.scale(3);
         c.drawOval(Rect::fromCenter({48.1, 20.3}, 14, 9), p);
       }},
      {"centre not finite", false, [&](Canvas& c, Paint& p) {
         for (double v : bad) c.drawCircle({v, 40}, 10, p);
       }},
      {"radius not finite", false, [&](Canvas& c, Paint& p) {
         for (double v : bad) c.drawOval(Rect::fromCenter({40, 40}, v, 10), p);
       }},
      {"ring not finite", false, [&](Canvas& c, Paint& p) {
         for (double v : bad) {
           Path path;
           ringPath(path, {40, 40}, 10, v, 2);
           c.drawPath(path, p);
         }
       }},
      {"stroke of an oval not finite", false, [&](Canvas& c, Paint& p) {
         p.style = PaintingStyle::stroke;
         p.strokeWidth = 2;
         for (double v : bad) c.drawCircle({40, v}, 10, p);
       }},
      {"zoom not finite", false, [&](Canvas& c, Paint& p) {
         c.scale(bad[0]);
         c.drawCircle({40, 40}, 10, p);
       }},
  };
  for (const Case& k : cases) {
    const auto draw = [&](Canvas& c) {
      Paint p = Paint::fill(Color(0xC02060F0));
      k.draw(c, p);
    };
    const Compared got = compare(draw);
    EXPECT_EQ(got.changed > 0, k.draws) << k.what;
    EXPECT_LE(got.maxDiff, ovalTolerance(0xC0)) << k.what;
  }
}

// The wide kernel takes the portable one's steps in the same order: the
// pixels are the same to the bit.
TEST(FastFill, OvalCoverKernelsAgreeToTheBit) {
  const auto draw = [](Canvas& c) {
    c.drawCircle({40.3, 50.7}, 17.2, Paint::fill(Color(0xA0E04020)));
    c.drawOval(Rect::fromCenter({90.6, 80.1}, 70.3, 40.9), Paint::fill(Color(0x70F0F020)));
    Path path;
    ringPath(path, {75.2, 75.9}, 50.3, 44.8, 2.6);
    c.drawPath(path, Paint::fill(Color(0xFF2060F0)));
    c.scale(3);
    c.drawCircle({12.1, 38.4}, 3.3, Paint::stroke(Color(0xFF20F060), 1.1));
  };
  ASSERT_GE(ovalTaken(draw), 3);
  bool& wide = engine::gfx::detail::ovalWideKernelEnabled();
  wide = false;
  const Drawn portable = drawWith(true, draw);
  wide = true;
  const Drawn fast = drawWith(true, draw);
  EXPECT_EQ(portable.pixels, fast.pixels);
}

}  // namespace fast_fill_test_detail

namespace fast_fill_test_detail {

// A spell burst's look: three discs and a ring about one centre.
std::vector<Canvas::RadialBand> burstBands(double ring, int alpha) {
  const double w = std::max(1.5, 0.1 * ring);
  return {{0, ring, Color(0xFF2A6BFF).withAlpha(alpha * 28 / 100)},
          {0, 0.72 * ring, Color(0xFF2A6BFF).withAlpha(alpha * 22 / 100)},
          {0, 0.42 * ring, Color(0xFFB8F7FF).withAlpha(alpha / 2)},
          {ring - w / 2, ring + w / 2, Color(0xFFB8F7FF).withAlpha(alpha * 65 / 100)}};
}

// The bands as that many fills, each through the general path.
void bandsOneByOne(Canvas& c, Offset at, const std::vector<Canvas::RadialBand>& bands) {
  for (const auto& b : bands) {
    Paint p = Paint::fill(b.color);
    if (b.inner <= 0) {
      c.drawCircle(at, b.outer, p);
      continue;
    }
    Path ring;
    ring.addOval(Rect::fromCircle(at, b.outer));
    ring.addOval(Rect::fromCircle(at, b.inner));
    ring.fillType = PathFillType::evenOdd;
    c.drawPath(ring, p);
  }
}

}  // namespace fast_fill_test_detail

// Bands laid in one pass against the same bands as fills one by one, at
// sizes from a few pixels to past the canvas, off whole pixels, zoomed and
// mirrored: within two levels a band of the fast fills (each rounds its own
// layer, the pass rounds once) and within the oval cover's tolerance of the
// general path, and alike in total.
TEST(FastFill, RadialBandsInOnePassAgreeWithTheirFillsOneByOne) {
  using namespace fast_fill_test_detail;
  for (double ring : {3.0, 9.5, 24.2, 41.0})
    for (double zoom : {1.0, 3.0, -2.0})
      for (double f : {0.0, 0.31, 0.62})
        for (int alpha : {255, 120}) {
          const auto bands = burstBands(ring, alpha);
          const Offset at{f, f / 3};
          auto oneByOne = [&](Canvas& c) {
            c.translate(kSide / 2, kSide / 2);
            c.scale(zoom);
            bandsOneByOne(c, at, bands);
          };
          auto onePass = [&](Canvas& c) {
            c.translate(kSide / 2, kSide / 2);
            c.scale(zoom);
            c.drawRadialBands(at, bands);
          };
          const std::string where = "ring " + std::to_string(ring) + " zoom " + std::to_string(zoom) + " +" +
                                    std::to_string(f) + " alpha " + std::to_string(alpha);
          // One pass where every edge is in the oval cover's range.
          const double w = std::max(1.5, 0.1 * ring), s = std::abs(zoom);
          if (0.42 * ring * s >= 1.5 && (ring + w / 2) * s <= 128) {
            EXPECT_EQ(ovalTaken(onePass), 1) << where;
          }
          const Drawn pass = drawWith(true, onePass), fills = drawWith(true, oneByOne),
                      general = drawWith(false, oneByOne);
          int toFills = 0, toGeneral = 0;
          for (size_t i = 0; i < pass.pixels.size(); ++i)
            for (int s = 0; s < 32; s += 8) {
              const int v = int((pass.pixels[i] >> s) & 255);
              toFills = std::max(toFills, std::abs(v - int((fills.pixels[i] >> s) & 255)));
              toGeneral = std::max(toGeneral, std::abs(v - int((general.pixels[i] >> s) & 255)));
            }
          EXPECT_LE(toFills, 2 * int(bands.size())) << where;
          EXPECT_LE(toGeneral, ovalTolerance(alpha)) << where;
          const Totals t = totals(onePass), g = totals(oneByOne);
          EXPECT_NEAR(t.fast, g.general, 0.01 * g.general + 2) << where;
        }
}

// Clipped by a rectangle or a region, the pass changes only the clip's
// pixels, and those as it draws them unclipped; turned, skewed or too
// small for the pass, the bands are the fills one by one to the bit.
TEST(FastFill, RadialBandsKeepToTheClipAndFallBackToTheirFills) {
  using namespace fast_fill_test_detail;
  const auto bands = burstBands(30.5, 230);
  auto draw = [&](Canvas& c) { c.drawRadialBands({0.3, 0.2}, bands); };
  const Drawn whole = drawWith(true, [&](Canvas& c) {
    c.translate(kSide / 2, kSide / 2);
    draw(c);
  });
  const Rect clips[] = {Rect::fromLTWH(40, 50, 37, 29), Rect::fromLTWH(75, 0, 75, 150)};
  for (bool region : {false, true})
    for (const Rect& clip : clips) {
      // A region: the clip's two halves with a gap of four pixels between.
      const double mid = std::floor(clip.left + clip.width() / 2);
      const Rect halves[] = {Rect::fromLTRB(clip.left, clip.top, mid - 2, clip.bottom),
                             Rect::fromLTRB(mid + 2, clip.top, clip.right, clip.bottom)};
      auto clipped = [&](Canvas& c) {
        if (region) {
          Path two;
          for (const Rect& h : halves) two.addRect(h);
          c.clipPath(two, false);
        } else {
          c.clipRect(clip, ClipOp::intersect, false);
        }
        c.translate(kSide / 2, kSide / 2);
        draw(c);
      };
      EXPECT_EQ(ovalTaken(clipped), 1) << "clip " << clip.left << "," << clip.top << (region ? " in halves" : "");
      const Drawn cut = drawWith(true, clipped);
      int wrong = 0;
      const auto& bg = background();
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
          auto inside = [&](const Rect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
          const bool in = region ? inside(halves[0]) || inside(halves[1]) : inside(clip);
          const size_t i = size_t(y) * kSide + x;
          wrong += cut.pixels[i] != (in ? whole.pixels[i] : bg[i]);
        }
      EXPECT_EQ(wrong, 0) << "clip " << clip.left << "," << clip.top << (region ? " in halves" : "");
    }
  struct Odd {
    const char* what;
    std::function<void(Canvas&)> transform;
    std::vector<Canvas::RadialBand> bands;
  };
  const std::vector<Odd> odd = {
      {"turned", [](Canvas& c) { c.rotate(0.3); }, bands},
      {"stretched", [](Canvas& c) { c.scale(2, 1); }, bands},
      {"tiny", [](Canvas& c) { c.scale(0.1); }, bands},
  };
  for (const Odd& o : odd) {
    auto pass = [&](Canvas& c) {
      c.translate(kSide / 2, kSide / 2);
      o.transform(c);
      c.drawRadialBands({0.3, 0.2}, o.bands);
    };
    auto fills = [&](Canvas& c) {
      c.translate(kSide / 2, kSide / 2);
      o.transform(c);
      bandsOneByOne(c, {0.3, 0.2}, o.bands);
    };
    EXPECT_EQ(drawWith(true, pass).pixels, drawWith(true, fills).pixels) << o.what;
  }
}
