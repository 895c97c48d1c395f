// Canvas pixel probes of the fast paths: pixel-art blits against the
// general path, whole-pixel rectangles at every alpha, broken numbers from
// outside, and the sweep gradient's fan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/embed/app_root.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/picture.h"
#include "gfx_test_util.h"

namespace {

using namespace engine::gfx;
using gfxtest::near;
using gfxtest::Px;
using gfxtest::px;

}  // namespace

namespace {

// Pixel-art draws take a blit of their own when the clip is a plain
// rectangle; under a shaped clip they go through Cairo. Both must agree.
TEST(CanvasImage, PixelArtBlitMatchesTheGeneralPath) {
  Image tiles = Image::create(32, 16);
  {
    Canvas cv(tiles);
    for (int x = 0; x < 32; ++x)
      cv.drawRect(Rect::fromLTWH(x, 0, 1, 16), Paint::fill(Color::fromARGB(x % 3 ? 255 : 128, x * 8, 255 - x * 8, 90)));
  }
  Paint art;
  art.antiAlias = false;
  art.filterQuality = FilterQuality::none;
  const Rect dsts[] = {Rect::fromLTWH(3, 4, 48, 48), Rect::fromLTWH(-0.17, 2.2, 16.34, 16.34),
                       Rect::fromLTWH(10.5, 10.25, 33.3, 20.1)};
  for (const auto& dst : dsts) {
    Image fast = gfxtest::solid(64, 64, 0xFF101010), general = gfxtest::solid(64, 64, 0xFF101010);
    {
      Canvas cv(fast);
      cv.scale(1.0);
      cv.drawImageRect(tiles, Rect::fromLTWH(16, 0, 16, 16), dst, art);
    }
    {
      Canvas cv(general);
      Path everything;
      everything.addOval(Rect::fromLTWH(-200, -200, 500, 500));
      cv.clipPath(everything, false);
      cv.drawImageRect(tiles, Rect::fromLTWH(16, 0, 16, 16), dst, art);
    }
    int differing = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) differing += fast.premultipliedPixel(x, y) != general.premultipliedPixel(x, y);
    EXPECT_LE(differing, 2 * int(dst.width() + dst.height()) / 16) << "dst " << dst.left << "," << dst.top;
  }
}

// The pixel-art blit, pixel for pixel: a device pixel whose centre lies in
// the destination takes the nearest source pixel (scaled by the paint's
// alpha), over what is below with Cairo's rounding. Source rows that are
// opaque, clear, mixed and evenly translucent take different loops; each
// must give exactly this. Sprite rows (clear margins, an opaque run, a clear
// gap, a translucent run) are drawn only between their visible ends, and
// runs of clear or opaque pixels inside them skip the blend. Each case is
// drawn three times: a sprite scaled up from a whole pixel keeps its sampled
// rows from the second draw on, and the kept rows must give the same pixels,
// the third time under a clip the first two did not have (a region of
// bands, then a whole-pixel rectangle inside them, as a window's damage
// and a box's bounds clip a frame).
TEST(CanvasImage, PixelArtBlitIsExactOnOpaqueClearAndMixedRows) {
  constexpr int kSide = 16;
  std::vector<uint8_t> rgba(kSide * kSide * 4);
  auto spriteAlpha = [](int x, int y) {
    const int shift = y % 3;  // the runs start at other columns on each row
    if (x < 2 + shift || x >= 14) return 0;
    if (x < 7 + shift) return 255;
    if (x < 9 + shift) return 0;
    return y % 2 ? 255 : 140;
  };
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      uint8_t* q = &rgba[size_t(y * kSide + x) * 4];
      const int kind = y < 8 ? y % 4 : 4;  // opaque, clear, mixed, translucent, sprite
      const int alpha = kind == 0   ? 255
                        : kind == 1 ? 0
                        : kind == 2 ? (x % 3 == 0   ? 255
                                       : x % 3 == 1 ? 128
                                                    : 0)
                        : kind == 3 ? 66
                                    : spriteAlpha(x, y);
      q[0] = uint8_t(30 * x + 7 * y);
      q[1] = uint8_t(200 - 20 * x);
      q[2] = uint8_t(50 + 25 * y);
      q[3] = uint8_t(alpha);
    }
  rgba[size_t((4 * kSide + kSide - 1) * 4 + 3)] = 0;  // an opaque row with one clear end
  const Image src = Image::fromRgba(rgba, kSide, kSide);
  auto mul255 = [](uint32_t a, uint32_t b) {
    uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
  };
  auto over = [&](uint32_t s, uint32_t d) {
    const uint32_t ia = 255 - (s >> 24);
    if (ia == 0) return s;
    if (ia == 255) return d;
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) out |= (((s >> sh) & 255) + mul255((d >> sh) & 255, ia)) << sh;
    return out;
  };
  auto scaled = [](uint32_t p, uint32_t k) {
    const uint32_t rb = ((p & 0x00FF00FFu) * k) >> 8, ag = ((p >> 8) & 0x00FF00FFu) * k;
    return (rb & 0x00FF00FFu) | (ag & 0xFF00FF00u);
  };
  struct Case {
    Rect srcRect, dst;
    double scale;
    int alpha;
    bool regionClip;
  };
  const Case cases[] = {
      {Rect::fromLTWH(0, 0, 8, 8), Rect::fromLTWH(1, 2, 8, 8), 3, 255, false},
      {Rect::fromLTWH(0, 0, 8, 8), Rect::fromLTWH(0.49, 1.49, 8.34, 8.34), 3, 255, false},
      {Rect::fromLTWH(2, 1, 5, 6), Rect::fromLTWH(-0.3, 0.7, 10, 12), 2.5, 255, true},
      {Rect::fromLTWH(0, 0, 8, 8), Rect::fromLTWH(1, 1, 16, 8), 2, 128, false},
      {Rect::fromLTWH(0, 0, 8, 8), Rect::fromLTWH(0.49, 1.49, 8.34, 8.34), 3, 200, true},
      {Rect::fromLTWH(0, 6, 16, 10), Rect::fromLTWH(0, 0, 16, 10), 3, 255, false},
      {Rect::fromLTWH(0, 6, 16, 10), Rect::fromLTWH(0.3, 0.2, 16, 10), 2.7, 200, true},
      // Scaling down steps over source pixels, visible ones among them.
      {Rect::fromLTWH(0, 0, 16, 16), Rect::fromLTWH(0.5, 0.5, 15, 15), 1, 255, false},
      // The whole sprite from a whole pixel, clipped to two bands.
      {Rect::fromLTWH(0, 0, 16, 16), Rect::fromLTWH(1, 1, 14, 14), 3, 255, true},
  };
  for (const Case& c : cases)
    for (int pass = 0; pass < 3; ++pass) {
      const bool regionClip = c.regionClip || pass == 2;
      // A background with opaque and translucent parts to blend over.
      auto background = [] {
        Image img = Image::create(48, 48);
        Canvas cv(img);
        for (int y = 0; y < 48; y += 4)
          cv.drawRect(Rect::fromLTWH(0, y, 48, 4),
                      Paint::fill(Color::fromARGB(y % 8 ? 255 : 90, 5 * y, 100, 255 - 5 * y)));
        return img;
      };
      const Image under = background();
      Image got = background();
      {
        Canvas cv(got);
        cv.scale(c.scale);
        if (regionClip) {
          Path clip;  // two pixel-snapped bands: the blit runs once per band
          clip.addRect(Rect::fromLTRB(0, 0, 40 / c.scale, 20 / c.scale));
          clip.addRect(Rect::fromLTRB(6 / c.scale, 20 / c.scale, 44 / c.scale, 46 / c.scale));
          cv.clipPath(clip, false);
          // A box's whole-pixel bounds inside the bands: a region still.
          cv.clipRect(Rect::fromLTRB(1 / c.scale, 0, 47 / c.scale, 47 / c.scale));
        }
        Paint art;
        art.antiAlias = false;
        art.filterQuality = FilterQuality::none;
        art.color = Color::fromARGB(c.alpha, 0, 0, 0);
        cv.drawImageRect(src, c.srcRect, c.dst, art);
      }
      const Rect d =
          Rect::fromLTRB(c.dst.left * c.scale, c.dst.top * c.scale, c.dst.right * c.scale, c.dst.bottom * c.scale);
      const double kx = c.srcRect.width() / d.width(), ky = c.srcRect.height() / d.height();
      auto first = [](double v) { return int(std::ceil(v - 0.5)); };
      int mismatches = 0, drawn = 0;
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
          uint32_t want = under.premultipliedPixel(x, y);
          bool inClip = !regionClip ||
                        (x >= 1 && x < 47 && y < 47 && ((x < 40 && y < 20) || (x >= 6 && x < 44 && y >= 20 && y < 46)));
          if (inClip && x >= first(d.left) && x < first(d.right) && y >= first(d.top) && y < first(d.bottom)) {
            const int sx = std::clamp(int(std::floor(c.srcRect.left + (x + 0.5 - d.left) * kx + 1e-9)),
                                      int(c.srcRect.left), int(c.srcRect.right) - 1);
            const int sy = std::clamp(int(std::floor(c.srcRect.top + (y + 0.5 - d.top) * ky + 1e-9)),
                                      int(c.srcRect.top), int(c.srcRect.bottom) - 1);
            uint32_t p = src.premultipliedPixel(sx, sy);
            if (c.alpha != 255) p = scaled(p, uint32_t(c.alpha) + (uint32_t(c.alpha) >> 7));
            if (p >> 24) want = over(p, want);
            ++drawn;
          }
          mismatches += got.premultipliedPixel(x, y) != want;
        }
      EXPECT_GT(drawn, 200) << c.dst.left;
      EXPECT_EQ(mismatches, 0) << "dst " << c.dst.left << "," << c.dst.top << " alpha " << c.alpha << " pass " << pass;
    }
}

// Sampled rows kept for a sprite belong to its pixels and size: a redrawn
// image, or the same image at another size, draws what a new image with
// those pixels draws (its first draw, never taken from kept rows).
TEST(CanvasImage, KeptSpriteRowsFollowTheImageAndSize) {
  auto sprite = [](uint8_t shade) {
    std::vector<uint8_t> rgba(12 * 10 * 4);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12; ++x) {
        uint8_t* q = &rgba[size_t(y * 12 + x) * 4];
        q[0] = uint8_t(shade + 9 * x);
        q[1] = uint8_t(shade ^ (20 * y));
        q[2] = 77;
        q[3] = uint8_t(x < 2 || x == 6 ? 0 : (x + y) % 5 ? 255 : 150);
      }
    return Image::fromRgba(rgba, 12, 10);
  };
  Paint art;
  art.antiAlias = false;
  art.filterQuality = FilterQuality::none;
  auto draw = [&](const Image& img, double scale) {
    Image out = gfxtest::solid(48, 40, 0xFF203040);
    Canvas cv(out);
    cv.translate(2, 1);
    cv.scale(scale);
    cv.drawImageRect(img, Rect::fromLTWH(0, 0, 12, 10), Rect::fromLTWH(0, 0, 12, 10), art);
    return out;
  };
  auto same = [](const Image& a, const Image& b) {
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if (a.premultipliedPixel(x, y) != b.premultipliedPixel(x, y)) return false;
    return true;
  };
  Image img = sprite(40);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(same(draw(img, 3), draw(sprite(40), 3))) << "draw " << i;
  // Redrawn: the rows kept for the old pixels no longer serve.
  {
    Canvas cv(img);
    Paint p = Paint::fill(Color(0xFFE0C020));
    p.antiAlias = false;
    p.blendMode = BlendMode::src;
    cv.drawRect(Rect::fromLTWH(3, 2, 5, 4), p);
  }
  const std::vector<uint8_t> now = img.toRgba();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(same(draw(img, 3), draw(Image::fromRgba(now, 12, 10), 3))) << "redrawn " << i;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(same(draw(img, 2), draw(Image::fromRgba(now, 12, 10), 2))) << "resized " << i;
}

// A pixel-art draw samples the same source pixels wherever it lands and
// however it is clipped: an icon in a kept cell raster (drawn near the
// origin, then copied out) and the same icon drawn in place must agree. At
// 16 pixels over 103.2 a device pixel centre falls exactly on a source
// boundary; the mapped edges round differently at the two places, and under
// a rounded clip the draw once fell back to a sampler of its own.
TEST(CanvasImage, PixelArtSamplesTheSamePixelsWhereverItIsDrawn) {
  std::vector<uint8_t> rgba(16 * 16 * 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      uint8_t* q = &rgba[size_t(y * 16 + x) * 4];
      q[0] = uint8_t(15 * x);
      q[1] = uint8_t(255 - 15 * y);
      q[2] = uint8_t(x % 2 ? 200 : 40);
      q[3] = uint8_t(x == 0 || y == 15 ? 0 : (x + y) % 4 ? 255 : 120);
    }
  const Image icon = Image::fromRgba(rgba, 16, 16);
  Paint art;
  art.antiAlias = false;
  art.filterQuality = FilterQuality::none;
  const Rect cell = Rect::fromLTWH(0, 0, 110, 110), iconRect = Rect::fromLTRB(3, 3, 106.2, 106.2);
  for (bool rounded : {false, true}) {
    auto drawCell = [&](Canvas& cv) {
      cv.save();
      if (rounded) cv.clipRRect(RRect::fromRectXY(cell, 6, 6), true);
      cv.drawImageRect(icon, Rect::fromLTWH(0, 0, 16, 16), iconRect, art);
      cv.restore();
    };
    Image kept = gfxtest::solid(110, 110, 0xFF102030);
    {
      Canvas cv(kept);
      drawCell(cv);
    }
    Image inPlace = gfxtest::solid(700, 400, 0xFF102030);
    {
      Canvas cv(inPlace);
      cv.translate(504, 202);
      drawCell(cv);
    }
    int differing = 0;
    for (int y = 0; y < 110; ++y)
      for (int x = 0; x < 110; ++x)
        differing += kept.premultipliedPixel(x, y) != inPlace.premultipliedPixel(504 + x, 202 + y);
    EXPECT_EQ(differing, 0) << (rounded ? "rounded clip" : "no clip");
    // Device column 67 has its centre 64.5 pixels in: source column 10.
    EXPECT_EQ(kept.premultipliedPixel(67, 40), icon.premultipliedPixel(10, 5))
        << (rounded ? "rounded clip" : "no clip");
  }
}

// Opaque rectangles on whole pixels are written straight into the pixels;
// they must match what Cairo fills, smoothed or not, under a rectangle
// clip, a clip of snapped rectangles and a translated, scaled canvas.
TEST(CanvasFill, OpaqueWholePixelRectMatchesTheGeneralPath) {
  struct Case {
    Rect r;
    bool aa;
    bool regionClip;
    bool mirrored = false;  // as a reflection draws its body
  };
  const Case cases[] = {
      {Rect::fromLTWH(3, -8, 10, 24), true, false}, {Rect::fromLTWH(5, -6, 6, 6), false, false},
      {Rect::fromLTWH(-4, 2, 30, 9), true, true},   {Rect::fromLTWH(12, 12, -5, -7), true, false},
      {Rect::fromLTWH(2, 2, 0, 9), true, false},    {Rect::fromLTWH(3, -8, 10, 24), true, true, true},
  };
  for (const Case& c : cases) {
    auto draw = [&](bool shapedClip) {
      Image img = gfxtest::solid(64, 64, 0xFF203040);
      Canvas cv(img);
      if (shapedClip) {
        Path everything;  // the general path: Cairo under a shaped clip
        everything.addOval(Rect::fromLTWH(-500, -500, 1100, 1100));
        cv.clipPath(everything, false);
      }
      cv.translate(6, 9);
      cv.scale(3);
      if (c.regionClip) {
        Path clip;
        clip.addRect(Rect::fromLTRB(-2, -3, 5, 4));
        clip.addRect(Rect::fromLTRB(1, 4, 14, 16));
        cv.clipPath(clip, false);
      }
      if (c.mirrored) {
        cv.translate(0, 10);
        cv.scale(1, -1);
      }
      Paint p = Paint::fill(Color(0xFFE04040));
      p.antiAlias = c.aa;
      cv.drawRect(c.r, p);
      return img;
    };
    const Image fast = draw(false), general = draw(true);
    int differing = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) differing += fast.premultipliedPixel(x, y) != general.premultipliedPixel(x, y);
    EXPECT_EQ(differing, 0) << "rect " << c.r.left << "," << c.r.top << " aa " << c.aa;
  }
}

// Translucent rectangles on whole pixels (veils, shading bands) blend in
// place, and additive ones (sparkles) add in place; every alpha, over opaque,
// translucent and clear pixels and under a clip of snapped rectangles, must
// give Cairo's pixels exactly.
TEST(CanvasFill, TranslucentWholePixelRectMatchesTheGeneralPathAtEveryAlpha) {
  for (const BlendMode mode : {BlendMode::srcOver, BlendMode::plus})
    for (const uint32_t background : {0xFF203040u, 0x80406080u, 0x00000000u, 0xFFFFFFFFu})
      for (const uint32_t rgb : {0xE04010u, 0x7FFF00u, 0x0180FEu, 0xFFFFFFu})
        for (const bool regionClip : {false, true}) {
          auto draw = [&](bool shapedClip) {
            Image img = gfxtest::solid(160, 64, background);
            Canvas cv(img);
            if (shapedClip) {
              Path everything;
              everything.addOval(Rect::fromLTWH(-500, -500, 1100, 1100));
              cv.clipPath(everything, false);
            }
            if (regionClip) {
              Path clip;
              clip.addRect(Rect::fromLTRB(0, 0, 40, 30));
              clip.addRect(Rect::fromLTRB(20, 30, 160, 64));
              cv.clipPath(clip, false);
            }
            cv.scale(2);
            // One 2 x 2 cell per alpha, and a strip wider than one run of the blend.
            auto paint = [mode](uint32_t argb) {
              Paint p = Paint::fill(Color(argb));
              p.blendMode = mode;
              p.antiAlias = mode == BlendMode::srcOver;  // sparkles draw unsmoothed
              return p;
            };
            for (uint32_t a = 0; a < 256; ++a)
              cv.drawRect(Rect::fromLTWH((a % 16) * 2, (a / 16) * 2, 2, 2), paint((a << 24) | rgb));
            cv.drawRect(Rect::fromLTWH(0, 30, 75, 2), paint(0x42000000u | rgb));
            return img;
          };
          const Image fast = draw(false), general = draw(true);
          int differing = 0;
          for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 160; ++x)
              differing += fast.premultipliedPixel(x, y) != general.premultipliedPixel(x, y);
          EXPECT_EQ(differing, 0) << std::hex << "background " << background << " colour " << rgb << " region "
                                  << regionClip << " plus " << (mode == BlendMode::plus);
        }
}

}  // namespace

namespace {

// Broken numbers from outside (a NaN position, an infinite radius) draw
// nothing, and the canvas keeps working for the draws that follow.
TEST(CanvasRobustness, NonFiniteInputDrawsNothingAndLaterDrawsStillWork) {
  const double nan = std::nan(""), inf = INFINITY;
  Image img = Image::create(16, 16);
  {
    Canvas cv(img);
    cv.drawRect(Rect::fromLTWH(nan, 0, 4, 4), Paint::fill(0xFFFF0000));
    cv.drawCircle({2, 2}, inf, Paint::fill(0xFFFF0000));
    Path p;
    p.moveTo(0, 0);
    p.lineTo(nan, 5);
    cv.drawPath(p, Paint::stroke(0xFFFF0000, 2));
    Paint g;
    g.shader = Shader::linearGradient({0, 0}, {nan, 0}, {0xFFFF0000, 0xFF0000FF}, {0, nan});
    cv.drawRect(Rect::fromLTWH(0, 0, 16, 16), g);
    cv.save();
    cv.translate(nan, 0);
    cv.drawRect(Rect::fromLTWH(0, 0, 4, 4), Paint::fill(0xFFFF0000));
    cv.restore();
    Paint huge;
    huge.imageFilter = ImageFilter::blur(1e12, 1e12);
    cv.saveLayer(Rect::fromLTWH(0, 0, inf, 16), huge);
    cv.restore();
    cv.drawImageRect(img, Rect::fromLTWH(0, 0, 4, 4), Rect::fromLTWH(nan, nan, 4, 4), Paint{});
    cv.drawRect(Rect::fromLTWH(8, 8, 4, 4), Paint::fill(0xFF00FF00));
  }
  EXPECT_EQ(img.premultipliedPixel(9, 9), 0xFF00FF00u);
  EXPECT_EQ(img.premultipliedPixel(1, 1), 0u);
}

}  // namespace

namespace {

// An angular gradient paints every pixel it covers with the colour of that
// pixel's angle around the centre, however far the pixel lies, under a canvas
// transform and a shader matrix: the fan is built only as far as the clip.
TEST(CanvasSweepGradient, EveryCoveredPixelTakesTheColourOfItsAngle) {
  struct Case {
    const char* name;
    double canvasScale;
    Matrix shaderMatrix;
    Offset centre;
  };
  const Case cases[] = {
      {"plain, centre inside", 1, Matrix::identity(), {20, 30}},
      {"scaled canvas, centre in a corner", 4, Matrix::identity(), {0, 0}},
      {"shader scaled, centre outside", 1, Matrix::scaling(2, 2), {-10, 40}},
  };
  for (const Case& c : cases) {
    Image img = Image::create(64, 64);
    {
      Canvas cv(img);
      cv.scale(c.canvasScale);
      Paint g;
      g.shader = Shader::sweepGradient(c.centre, 0, 2 * M_PI, {Color(0xFFFF0000), Color(0xFF0000FF)}, {0, 1},
                                       TileMode::clamp, c.shaderMatrix);
      cv.drawRect(Rect::fromLTWH(-100, -100, 400, 400), g);
    }
    int unpainted = 0, wrong = 0;
    for (int y = 0; y < 64; y += 3)
      for (int x = 0; x < 64; x += 3) {
        const uint32_t p = img.premultipliedPixel(x, y);
        if ((p >> 24) != 255) {
          ++unpainted;
          continue;
        }
        // The pixel's centre in the shader's space, then its angle in 0..2pi.
        Offset at{(x + 0.5) / c.canvasScale, (y + 0.5) / c.canvasScale};
        Matrix inv;
        ASSERT_TRUE(c.shaderMatrix.invert(inv));
        at = inv.apply(at);
        double a = std::atan2(at.y - c.centre.y, at.x - c.centre.x);
        if (a < 0) a += 2 * M_PI;
        const double t = a / (2 * M_PI);
        // Near the seam the wedges blend the two ends, and a pixel at the
        // centre covers every angle: skip both.
        const Offset centreOnScreen = c.shaderMatrix.apply(c.centre);
        const double fromCentre =
            std::hypot(x + 0.5 - centreOnScreen.x * c.canvasScale, y + 0.5 - centreOnScreen.y * c.canvasScale);
        if (t < 0.02 || t > 0.98 || fromCentre < 4) continue;
        const int red = int((p >> 16) & 255), blue = int(p & 255);
        if (std::abs(red - int(std::lround(255 * (1 - t)))) > 8 || std::abs(blue - int(std::lround(255 * t))) > 8)
          ++wrong;
      }
    EXPECT_EQ(unpainted, 0) << c.name;
    EXPECT_EQ(wrong, 0) << c.name;
  }
}

}  // namespace
