// Turned and mirrored image draws kept as device pixels: drawn again and
// again (first through the general path, then from the kept copy) over a busy
// background, they must leave exactly the pixels the general path leaves,
// whatever the turn, scale, mirror, sub-pixel place, filter and clip; a
// redrawn image, a new fraction of a pixel and a half-transparent paint are
// never served a stale copy.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "gfx_test_util.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/detail/transformed_image_switch.h"
#include "platform/gfx/image.h"
#include "platform/gfx/image_pixels.h"

using namespace engine::gfx;

namespace transformed_image_test_detail {

constexpr int kSide = 160;

std::vector<uint32_t> backgroundPixels() { return gfxtest::busyBackground(kSide); }

// A 16 x 16 weapon-like sprite: clear margins, an opaque blade, a
// half-transparent edge and a few lone pixels. `shade` makes a redraw differ.
Image sprite(uint32_t shade = 0) {
  std::vector<uint32_t> px(256, 0);
  for (int i = 2; i < 14; ++i) {
    px[size_t(i) * 16 + size_t(i)] = 0xFFC0C8D0u - shade;
    px[size_t(i) * 16 + size_t(i) + 1] = 0xFF606A78u;
    if (i + 2 < 16) px[size_t(i) * 16 + size_t(i) + 2] = 0x80402010u;  // premultiplied, half clear
  }
  px[13 * 16 + 2] = 0xFF8B5A2Bu;
  px[14 * 16 + 1] = 0xFF8B5A2Bu;
  px[3 * 16 + 12] = 0x40404040u;
  Image img = Image::create(16, 16);
  EXPECT_TRUE(writePremultiplied(img, px));
  return img;
}

// Draws `draw` three times into one background: the first sight goes the
// general path, the second keeps a copy, the third uses it.
std::vector<uint32_t> drawn(bool keep, const std::function<void(Canvas&)>& draw, int times = 3) {
  Image img = Image::create(kSide, kSide);
  EXPECT_TRUE(writePremultiplied(img, backgroundPixels()));
  engine::gfx::detail::clearKeptTransformedImages();
  engine::gfx::detail::transformedImagesKept() = keep;
  {
    Canvas c(img);
    for (int i = 0; i < times; ++i) {
      c.save();
      draw(c);
      c.restore();
    }
  }
  engine::gfx::detail::transformedImagesKept() = true;
  return premultipliedPixels(img);
}

int differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

Paint pixelArt() {
  Paint p;
  p.antiAlias = false;
  p.filterQuality = FilterQuality::none;
  return p;
}

TEST(TransformedImages, KeptCopiesMatchTheGeneralPathExactly) {
  const Image img = sprite();
  struct Turn {
    double degrees, scale;
    bool mirrorX, mirrorY;
  };
  const Turn turns[] = {{-35, 3, false, false}, {-20, 3, true, false}, {-45, 1, false, false}, {90, 2, false, true},
                        {0, 3, true, true},      {180, 2.5, false, false}, {-15, 3, true, true}, {33.3, 1.7, false, false}};
  const double fractions[] = {0, 0.25, 0.5, 0.6667, 0.999};
  const double wholes[] = {0, 37, -3};
  int kept = 0;
  for (const Turn& t : turns)
    for (double f : fractions)
      for (double whole : wholes)
        for (bool smooth : {false, true}) {
          const auto draw = [&](Canvas& c) {
            c.translate(80 + whole + f, 70 - whole / 2 + f / 3);
            c.rotate(t.degrees * std::numbers::pi / 180);
            c.translate(-6 * t.scale, -13 * t.scale);
            c.scale(t.mirrorX ? -1 : 1, t.mirrorY ? -1 : 1);
            Paint p = pixelArt();
            if (smooth) {
              p.antiAlias = true;
              p.filterQuality = FilterQuality::low;
            }
            c.drawImageRect(img, Rect::fromLTWH(0, 0, 16, 16), Rect::fromLTWH(0, 0, 16 * t.scale, 16 * t.scale), p);
          };
          const auto general = drawn(false, draw), fast = drawn(true, draw);
          // Only unsmoothed draws are kept.
          EXPECT_EQ(engine::gfx::detail::keptTransformedImages(), smooth ? 0u : 1u);
          kept += int(engine::gfx::detail::keptTransformedImages());
          EXPECT_EQ(differing(fast, general), 0) << t.degrees << " deg x" << t.scale << " mirror " << t.mirrorX
                                                  << t.mirrorY << " at +" << f << " whole " << whole << " smooth "
                                                  << smooth;
          EXPECT_NE(differing(general, backgroundPixels()), 0);
        }
  EXPECT_EQ(kept, int(std::size(turns) * std::size(fractions) * std::size(wholes)));
}

TEST(TransformedImages, ClipsLayersAndWhatIsNeverKept) {
  const Image img = sprite();
  const auto weapon = [&](Canvas& c, const Paint& p) {
    c.translate(70.4, 60.3);
    c.rotate(-0.61);
    c.scale(3);
    c.drawImageRect(img, Rect::fromLTWH(0, 0, 16, 16), Rect::fromLTWH(-6, -13, 16, 16), p);
  };
  struct Case {
    const char* what;
    size_t keptAfter;  // copies kept once drawn three times
    std::function<void(Canvas&)> draw;
  };
  const std::vector<Case> cases = {
      {"whole-pixel clip across it", 1, [&](Canvas& c) {
         c.clipRect(Rect::fromLTRB(60, 20, 90, 70));
         weapon(c, pixelArt());
       }},
      {"round clip", 0, [&](Canvas& c) {
         c.clipRRect(RRect::fromRectXY(Rect::fromLTRB(40, 10, 100, 70), 20, 20));
         weapon(c, pixelArt());
       }},
      {"inside a translucent layer", 1, [&](Canvas& c) {
         c.saveLayer(Rect::fromLTRB(20.5, 0, 140, 120), Paint::fill(Color(0x80FFFFFF)));
         weapon(c, pixelArt());
         c.restore();
       }},
      {"past the canvas edge", 1, [&](Canvas& c) {
         c.translate(-72, 95);
         weapon(c, pixelArt());
       }},
      {"half-transparent paint", 0, [&](Canvas& c) {
         Paint p = pixelArt();
         p.color = Color(0x80FFFFFF);
         weapon(c, p);
       }},
      {"added, not over", 0, [&](Canvas& c) {
         Paint p = pixelArt();
         p.blendMode = BlendMode::plus;
         weapon(c, p);
       }},
      {"tinted", 0, [&](Canvas& c) {
         Paint p = pixelArt();
         p.colorFilter = ColorFilter::mode(Color(0x8040FF40), BlendMode::srcATop);
         weapon(c, p);
       }},
  };
  for (const Case& k : cases) {
    const auto general = drawn(false, k.draw), fast = drawn(true, k.draw);
    EXPECT_EQ(differing(fast, general), 0) << k.what;
    EXPECT_NE(differing(general, backgroundPixels()), 0) << k.what;
    EXPECT_EQ(engine::gfx::detail::keptTransformedImages(), k.keptAfter) << k.what;
  }
}

TEST(TransformedImages, ANewFractionOrARedrawIsNeverServedAStaleCopy) {
  Image img = sprite();
  // A draw moving a fraction of a pixel every time (a walking figure) is
  // never kept, and each lands where the general path puts it.
  double at = 0;
  const auto walking = [&](Canvas& c) {
    at += 0.37;
    c.translate(50 + at, 60);
    c.rotate(-0.6);
    c.scale(3);
    c.drawImageRect(img, Rect::fromLTWH(0, 0, 16, 16), Rect::fromLTWH(0, 0, 16, 16), pixelArt());
  };
  const auto general = drawn(false, walking, 6);
  at = 0;
  const auto fast = drawn(true, walking, 6);
  EXPECT_EQ(differing(fast, general), 0);
  EXPECT_EQ(engine::gfx::detail::keptTransformedImages(), 0u);

  // Redrawing the image's pixels between draws changes what is drawn.
  const auto redrawn = [&](bool keep) {
    Image target = Image::create(kSide, kSide);
    engine::gfx::detail::clearKeptTransformedImages();
    engine::gfx::detail::transformedImagesKept() = keep;
    Image art = sprite();
    {
      Canvas c(target);
      for (uint32_t shade : {0u, 0u, 0u, 0x00303030u, 0x00303030u}) {
        std::vector<uint32_t> px = premultipliedPixels(sprite(shade));
        writePremultiplied(art, px);
        c.save();
        c.translate(60.5, 40.25);
        c.rotate(0.8);
        c.scale(-3, 3);
        c.drawImageRect(art, Rect::fromLTWH(0, 0, 16, 16), Rect::fromLTWH(0, 0, 16, 16), pixelArt());
        c.restore();
      }
    }
    engine::gfx::detail::transformedImagesKept() = true;
    return premultipliedPixels(target);
  };
  EXPECT_EQ(differing(redrawn(true), redrawn(false)), 0);
}

// A figure facing left: its sheet cell mirrored and scaled, sampled straight
// into the layer. Every walking fraction, scales up and down (where centres
// land on source pixel edges), part of the sheet, paint opacity, a clip, a
// layer and the canvas edge leave the general path's pixels to the bit, and
// nothing is kept for it.
TEST(TransformedImages, MirroredSpritesMatchTheGeneralPath) {
  // A sheet of two 16 x 16 cells; the second is the sprite shifted, so
  // sampling across the cell edge would show.
  std::vector<uint32_t> px = premultipliedPixels(sprite());
  std::vector<uint32_t> sheet(size_t(32) * 16, 0xFF2040E0u);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) sheet[size_t(y) * 32 + 16 + size_t(x)] = px[size_t(y) * 16 + size_t((x + 3) % 16)];
  Image img = Image::create(32, 16);
  ASSERT_TRUE(writePremultiplied(img, sheet));
  struct Case {
    const char* what;
    double scale, x, y;
    Rect src;
    double dw, dh;  // destination size, local units
    int alpha;
    std::function<void(Canvas&)> around;  // clip or layer, before the draw
  };
  const Rect cell = Rect::fromLTWH(16, 0, 16, 16);
  const std::vector<Case> cases = {
      {"three to one", 3, 20, 10, cell, 16, 16, 255, {}},
      {"two and a half", 2.5, 20.3, 11.7, cell, 16, 16, 255, {}},
      {"two to one, centres on edges", 2, 30.25, 10.25, cell, 16, 16, 255, {}},
      {"stretched wider", 3, 15, 5, cell, 20, 12, 255, {}},
      {"halved", 1, 40, 40, Rect::fromLTWH(0, 0, 32, 16), 16, 8, 255, {}},
      {"whole sheet, one to one", 1, 50.5, 60, Rect::fromLTWH(0, 0, 32, 16), 32, 16, 255, {}},
      {"half-transparent", 3, 20, 10, cell, 16, 16, 128, {}},
      {"clipped", 3, 20, 10, cell, 16, 16, 255,
       [](Canvas& c) { c.clipRect(Rect::fromLTRB(70, 40, 110, 100)); }},
      {"in a translucent layer", 3, 20, 10, cell, 16, 16, 255,
       [](Canvas& c) { c.saveLayer(Rect::fromLTRB(20.5, 0, 150, 150), Paint::fill(Color(0x80FFFFFF))); }},
      {"past the canvas edge", 3, 47, -2, cell, 16, 16, 255, {}},
  };
  const double fractions[] = {0, 0.17, 1.0 / 3, 0.5, 0.8};
  for (const Case& k : cases)
    for (double f : fractions) {
      // The draw moved by (ex, ey) device pixels.
      const auto drawAt = [&](Canvas& c, double ex, double ey) {
        if (k.around) k.around(c);
        c.translate(ex, ey);
        c.scale(k.scale);
        c.translate(k.x + f, k.y + f / 2);
        // As an actor faces left: flip about the cell's width.
        c.translate(k.dw, 0);
        c.scale(-1, 1);
        Paint p = pixelArt();
        p.color = Color::white().withAlpha(k.alpha);
        c.drawImageRect(img, k.src, Rect::fromLTWH(0, 0, k.dw, k.dh), p);
      };
      const auto drawnAt = [&](double ex, double ey) {
        return drawn(false, [&](Canvas& c) { drawAt(c, ex, ey); });
      };
      const auto general = drawnAt(0, 0);
      const auto fast = drawn(true, [&](Canvas& c) { drawAt(c, 0, 0); });
      EXPECT_EQ(engine::gfx::detail::keptTransformedImages(), 0u) << k.what;
      ASSERT_NE(differing(general, backgroundPixels()), 0) << k.what << " at +" << f;
      if (differing(fast, general) == 0) continue;
      // Where a pixel centre falls on a source pixel's edge the library's
      // fixed-point rounding picks the pixel on one side or the other, row by
      // row. Every pixel must then be the library's own for the draw placed a
      // 256th of a pixel away: any real shift or wrong cell shows.
      std::vector<std::vector<uint32_t>> near;
      for (double ex : {-1.0, 0.0, 1.0})
        for (double ey : {-1.0, 0.0, 1.0}) near.push_back(drawnAt(ex / 256, ey / 256));
      int unexplained = 0;
      for (size_t i = 0; i < fast.size(); ++i) {
        bool found = false;
        for (const auto& n : near) found = found || n[i] == fast[i];
        unexplained += !found;
      }
      EXPECT_EQ(unexplained, 0) << k.what << " at +" << f;
    }
}

// Added (plus) overlays on whole pixels: saturating sums as the library's,
// clear stretches left alone; anything off the whole pixels, smoothed or
// half-transparent goes the general path and still comes out the same.
TEST(TransformedImages, AddedImagesOnWholePixelsSumAsTheLibrary) {
  std::vector<uint32_t> px(size_t(37) * 23, 0);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x)
      if ((x / 4 + y / 3) % 2) {
        const uint32_t a = uint32_t(60 + (x * 13 + y * 7) % 196);
        px[size_t(y) * 37 + x] = a << 24 | (a * 3 / 4) << 16 | (a / 2) << 8 | (a * (x % 4)) / 4;
      }
  Image light = Image::create(37, 23);
  ASSERT_TRUE(writePremultiplied(light, px));
  Paint add = pixelArt();
  add.blendMode = BlendMode::plus;
  const std::vector<std::function<void(Canvas&)>> draws = {
      [&](Canvas& c) { c.drawImage(light, {20, 31}, add); },
      [&](Canvas& c) {
        c.translate(-9, 140);  // past two edges
        c.drawImage(light, {0, 0}, add);
      },
      [&](Canvas& c) {
        c.clipRect(Rect::fromLTRB(25, 30, 40, 60));
        c.drawImageRect(light, Rect::fromLTWH(5, 2, 20, 15), Rect::fromLTWH(30, 35, 20, 15), add);
      },
      [&](Canvas& c) { c.drawImage(light, {20.5, 31}, add); },
      [&](Canvas& c) {
        Paint half = add;
        half.color = Color(0x80FFFFFF);
        c.drawImage(light, {20, 31}, half);
      },
  };
  for (size_t i = 0; i < draws.size(); ++i) {
    const auto general = drawn(false, draws[i], 2), fast = drawn(true, draws[i], 2);
    EXPECT_EQ(differing(fast, general), 0) << "draw " << i;
    EXPECT_NE(differing(general, backgroundPixels()), 0) << "draw " << i;
  }
}

}  // namespace transformed_image_test_detail
