// The canvas's own scanline fills against the general path: every shape kind
// they take, at many sizes, sub-pixel positions, opacities and rotations both
// ways, over a busy background, must agree within two levels a channel; and
// what they decline (shaped clips, filters, other modes) still draws.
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
            ASSERT_LE(got.maxDiff, 2) << name(kind) << " r " << r << " at +" << f << " alpha " << alpha
                                      << " turn " << t.angle << " x" << t.scale;
          }
}

// How many draws the fast fills took while `draw` ran.
long taken(const std::function<void(Canvas&)>& draw) {
  const long before = engine::gfx::detail::fastFillsTaken();
  drawWith(true, draw);
  return engine::gfx::detail::fastFillsTaken() - before;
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
      // Declined: the general path draws these.
      {"line on an axis", false, [&](Canvas& c) { c.drawLine({10.3, 12.1}, {80.2, 12.1}, Paint::stroke(Color(0xB0F04020), 2.2)); }},
      {"round-capped line", false, [&](Canvas& c) {
         Paint p = Paint::stroke(Color(0xB0F04020), 2.2);
         p.strokeCap = StrokeCap::round;
         c.drawLine({10.3, 12.1}, {80.2, 41.7}, p);
       }},
      {"dashed line", false, [&](Canvas& c) {
         Paint p = Paint::stroke(Color(0xB0F04020), 2.2);
         p.dashes = {4, 3};
         c.drawLine({10.3, 12.1}, {80.2, 41.7}, p);
       }},
      {"rectangle on the axes", false, [&](Canvas& c) {
         Path p;
         p.addRect(Rect::fromLTRB(20.3, 30.6, 70.2, 41.9));
         c.drawPath(p, blue);
       }},
      {"ring", false, [&](Canvas& c) { c.drawCircle({70, 70}, 6, Paint::stroke(Color(0xFF20F060), 2)); }},
      {"round clip", false, [&](Canvas& c) {
         c.clipRRect(RRect::fromRectXY(Rect::fromLTRB(10, 10, 100, 100), 30, 30));
         c.drawCircle({20, 20}, 8, blue);
       }},
      {"blurred", false, [&](Canvas& c) { Paint p = blue; p.maskFilter = MaskFilter::blur(3); c.drawCircle({60, 60}, 8, p); }},
      {"multiply", false, [&](Canvas& c) { Paint p = blue; p.blendMode = BlendMode::multiply; c.drawCircle({60, 60}, 8, p); }},
      {"not smoothed", false, [&](Canvas& c) { Paint p = blue; p.antiAlias = false; c.drawCircle({60, 60}, 8, p); }},
  };
  for (const Case& k : cases) {
    const Compared got = compare(k.draw);
    EXPECT_LE(got.maxDiff, 2) << k.what;
    EXPECT_GT(got.changed, 0) << k.what;
    EXPECT_EQ(taken(k.draw) > 0, k.fast) << k.what;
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
  EXPECT_LE(got.maxDiff, 2);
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

}  // namespace fast_fill_test_detail
