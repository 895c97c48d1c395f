// The canvas's oval cover and its radial bands against the general path:
// ovals on the axes at many sizes and offsets, what the cover declines,
// clips, the canvas's edge and broken input, its kernels to the bit, and
// bands laid in one pass against the same bands as fills one by one.
#include <gtest/gtest.h>

#include "fast_fill_rig.h"

using namespace engine::gfx;

namespace fast_fill_test_detail {

TEST(FastFill, OvalsOnTheAxesAgreeWithTheGeneralPath) {
  struct Shape {
    const char* what;
    std::function<void(Canvas&, double r, Paint&)> draw;
  };
  const std::vector<Shape> shapes = {
      {"disc",
       [](Canvas& c, double r, Paint& p) {
         c.drawCircle({0, 0}, r, p);
       }},
      {"oval",
       [](Canvas& c, double r, Paint& p) {
         c.drawOval(Rect::fromCenter({0, 0}, 2 * r, 1.4 * r), p);
       }},
      {"tall oval",
       [](Canvas& c, double r, Paint& p) {
         c.drawOval(Rect::fromCenter({0, 0}, 1.1 * r, 2 * r), p);
       }},
      {"ring path",
       [](Canvas& c, double r, Paint& p) {
         Path path;
         ringPath(path, {0, 0}, r, r, std::max(0.5, 0.2 * r));
         c.drawPath(path, p);
       }},
      {"thin oval ring",
       [](Canvas& c, double r, Paint& p) {
         Path path;
         ringPath(path, {0, 0}, r, 0.8 * r, 0.35);
         c.drawPath(path, p);
       }},
      {"stroked circle",
       [](Canvas& c, double r, Paint& p) {
         p.style = PaintingStyle::stroke;
         p.strokeWidth = std::max(0.4, 0.25 * r);
         c.drawCircle({0, 0}, r, p);
       }},
      {"radial glow",
       [](Canvas& c, double r, Paint& p) {
         p.color = Color::white();
         p.shader = Shader::radialGradient({0.2 * r, 0}, r, {Color(0xFFFFE8F5), Color(0xB0FF5EAC), Color(0x006C0048)},
                                           {0, 0.4, 1});
         c.drawCircle({0, 0}, r, p);
       }},
      {"added disc",
       [](Canvas& c, double r, Paint& p) {
         p.blendMode = BlendMode::plus;
         c.drawCircle({0, 0}, r, p);
       }},
  };
  struct Scale {
    double x, y;
  };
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
            const std::string at = std::string(k.what) + " r " + std::to_string(r) + " x" + std::to_string(sc.x) + "," +
                                   std::to_string(sc.y) + " +" + std::to_string(f) + " alpha " + std::to_string(alpha);
            const long byEquation = ovalTaken(draw);
            oval += byEquation;
            const Compared got = compare(draw);
            ASSERT_GT(got.changed, 0) << at;
            const int ink = k.what == std::string("radial glow") ? 255 : alpha;
            EXPECT_LE(got.maxDiff, byEquation > 0        ? ovalTolerance(ink)
                                   : areaTaken(draw) > 0 ? areaTolerance(ink)
                                                         : 2)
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
      {"disc just past the smallest radius", true,
       [&](Canvas& c, Paint& p) {
         c.drawCircle({70.3, 70.1}, least + 0.06, p);
       }},
      {"disc just short of it", false,
       [&](Canvas& c, Paint& p) {
         c.drawCircle({70.3, 70.1}, least - 0.06, p);
       }},
      {"disc at three times the zoom", true,
       [&](Canvas& c, Paint& p) {
         c.scale(3);
         c.drawCircle({23.4, 23.1}, (least + 0.2) / 3, p);
       }},
      // Its long axis's ends curve tighter than the smallest radius.
      {"long thin oval", false,
       [&](Canvas& c, Paint& p) {
         c.drawOval(Rect::fromCenter({70.2, 70.4}, 60, 8), p);
       }},
      {"long oval that halves unevenly", false,
       [&](Canvas& c, Paint& p) {
         c.drawOval(Rect::fromCenter({70.37, 70.81}, 47.8, 14.2), p);
       }},
      {"disc that halves unevenly", true,
       [&](Canvas& c, Paint& p) {
         c.drawCircle({75.37, 74.81}, 57.36, p);
       }},
      {"disc just inside the widest", true,
       [&](Canvas& c, Paint& p) {
         c.drawCircle({75.37, 74.81}, engine::gfx::detail::kOvalCoverMaxRadius - 0.1, p);
       }},
      {"disc just past the widest", false,
       [&](Canvas& c, Paint& p) {
         c.drawCircle({75.37, 74.81}, engine::gfx::detail::kOvalCoverMaxRadius + 0.1, p);
       }},
      {"turned", false,
       [&](Canvas& c, Paint& p) {
         c.translate(70, 70);
         c.rotate(0.2);
         c.drawOval(Rect::fromCenter({0, 0}, 30, 20), p);
       }},
      {"skewed", false,
       [&](Canvas& c, Paint& p) {
         c.translate(70, 70);
         c.skew(0.3, 0);
         c.drawCircle({0, 0}, 12, p);
       }},
      {"ring", true,
       [&](Canvas& c, Paint& p) {
         Path path;
         ringPath(path, {70.4, 69.7}, 20, 20, 3);
         c.drawPath(path, p);
       }},
      {"ring whose hole is too small", false,
       [&](Canvas& c, Paint& p) {
         Path path;
         ringPath(path, {70.4, 69.7}, 2.5, 2.5, 2.6);
         c.drawPath(path, p);
       }},
      {"ring off centre", false,
       [&](Canvas& c, Paint& p) {
         Path path;
         path.addCircle({70.4, 69.7}, 20);
         path.arcTo(Rect::fromCircle({72.4, 69.7}, 12), 0, -2 * M_PI, true);
         path.close();
         c.drawPath(path, p);
       }},
      // By the non-zero rule the inner oval wound the same way fills in.
      {"inner oval wound the same way", false,
       [&](Canvas& c, Paint& p) {
         Path path;
         ringPath(path, {70.4, 69.7}, 20, 20, 3, true);
         c.drawPath(path, p);
       }},
      {"inner oval wound the same way, even-odd", true,
       [&](Canvas& c, Paint& p) {
         Path path;
         ringPath(path, {70.4, 69.7}, 20, 20, 3, true);
         path.fillType = PathFillType::evenOdd;
         c.drawPath(path, p);
       }},
      {"three ovals", false,
       [&](Canvas& c, Paint& p) {
         Path path;
         ringPath(path, {70.4, 69.7}, 20, 20, 3);
         path.addCircle({70.4, 69.7}, 5);
         c.drawPath(path, p);
       }},
      {"stroked oval", true,
       [&](Canvas& c, Paint& p) {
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
      {"clip through a disc", true,
       [](Canvas& c, Paint& p) {
         c.clipRect(Rect::fromLTRB(61, 55, 79, 200));
         c.drawCircle({70.3, 60.2}, 14.6, p);
       }},
      {"clip through a ring", true,
       [](Canvas& c, Paint& p) {
         c.clipRect(Rect::fromLTRB(0, 64, 71, 90));
         Path path;
         ringPath(path, {70.3, 60.2}, 24.6, 20.1, 4);
         c.drawPath(path, p);
       }},
      {"clip inside the hole", false,
       [](Canvas& c, Paint& p) {
         c.clipRect(Rect::fromLTRB(60, 55, 80, 65));
         Path path;
         ringPath(path, {70.3, 60.2}, 24.6, 24.6, 4);
         c.drawPath(path, p);
       }},
      {"over the canvas's corner", true,
       [](Canvas& c, Paint& p) {
         c.drawCircle({-3.4, 2.2}, 19.7, p);
       }},
      {"wholly off the canvas", false,
       [](Canvas& c, Paint& p) {
         c.drawCircle({-40.4, 80.2}, 19.7, p);
       }},
      {"larger than the canvas", true,
       [](Canvas& c, Paint& p) {
         c.drawCircle({75.3, 120.6}, 110, p);
       }},
      {"far larger than the canvas", true,
       [](Canvas& c, Paint& p) {
         c.drawCircle({75.3, 4040.6}, 4000, p);
       }},
      {"at the zoom, over the edge", true,
       [](Canvas& c, Paint& p) {
         c.scale(3);
         c.drawOval(Rect::fromCenter({48.1, 20.3}, 14, 9), p);
       }},
      {"centre not finite", false,
       [&](Canvas& c, Paint& p) {
         for (double v : bad) c.drawCircle({v, 40}, 10, p);
       }},
      {"radius not finite", false,
       [&](Canvas& c, Paint& p) {
         for (double v : bad) c.drawOval(Rect::fromCenter({40, 40}, v, 10), p);
       }},
      {"ring not finite", false,
       [&](Canvas& c, Paint& p) {
         for (double v : bad) {
           Path path;
           ringPath(path, {40, 40}, 10, v, 2);
           c.drawPath(path, p);
         }
       }},
      {"stroke of an oval not finite", false,
       [&](Canvas& c, Paint& p) {
         p.style = PaintingStyle::stroke;
         p.strokeWidth = 2;
         for (double v : bad) c.drawCircle({40, v}, 10, p);
       }},
      {"zoom not finite", false,
       [&](Canvas& c, Paint& p) {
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
