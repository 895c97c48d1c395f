// Atlas sprites and vertex meshes.
#include <gtest/gtest.h>

#include <functional>

#include <cmath>

#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/detail/pixels.h"
#include "platform/gfx/detail/sprite_rows.h"
#include "platform/gfx/detail/transformed_image_switch.h"
#include "platform/gfx/image_pixels.h"
#include "gfx_test_util.h"

namespace gfxtest {
Image whiteAtlas() {
  Image img = Image::create(32, 16);
  Canvas cv(img);
  cv.drawRect(Rect::fromLTWH(0, 0, 16, 16), Paint::fill(0xFFFFFFFF));
  Paint p;
  p.shader = Shader::radialGradient({24, 8}, 8, {0xFFFFFFFF, 0x00FFFFFF});
  cv.drawRect(Rect::fromLTWH(16, 0, 16, 16), p);
  return img;
}
}  // namespace gfxtest

namespace {

using namespace engine::gfx;
using gfxtest::near;
using gfxtest::px;

TEST(Atlas, ModulatedWhiteSpriteEqualsTheColour) {
  Image atlas = gfxtest::whiteAtlas();
  const Color colours[] = {0xFF3366CC, 0x80FF0000, 0xFFFFFFFF, 0x20102030};
  for (Color col : colours) {
    // Axis-aligned (own blit) and rotated (through Cairo) sprites agree.
    for (double rot : {0.0, M_PI / 2, 0.3}) {
      SCOPED_TRACE(testing::Message() << std::hex << col.value << " rot " << rot);
      Image img = Image::create(40, 40);
      {
        Canvas cv(img);
        RSTransform t = RSTransform::fromComponents(rot, 2, 8, 8, 20, 20);
        Rect src = Rect::fromLTWH(0, 0, 16, 16);
        Color c = col;
        cv.drawAtlas(atlas, {&t, 1}, {&src, 1}, {&c, 1}, BlendMode::modulate, nullptr, Paint{});
      }
      uint32_t pm = col.premultiplied();
      EXPECT_TRUE(near(px(img, 20, 20), {int(pm >> 24), int(pm >> 16 & 255), int(pm >> 8 & 255), int(pm & 255)}, 1));
      EXPECT_EQ(px(img, 1, 1).a, 0);
    }
  }
}

TEST(Atlas, AdditiveBatchAddsUpAndHonoursClipAndCull) {
  Image atlas = gfxtest::whiteAtlas();
  Image img = gfxtest::solid(40, 40, 0xFF000000);
  {
    Canvas cv(img);
    cv.clipRect(Rect::fromLTWH(0, 0, 20, 40));
    std::vector<RSTransform> ts(2, RSTransform::fromComponents(0, 1, 0, 0, 4, 4));
    std::vector<Rect> srcs(2, Rect::fromLTWH(0, 0, 16, 16));
    std::vector<Color> cols = {0xFF400000, 0xFF004000};
    Paint add;
    add.blendMode = BlendMode::plus;
    cv.drawAtlas(atlas, ts, srcs, cols, BlendMode::modulate, nullptr, add);
    // A cull rect outside the view draws nothing.
    Rect cull = Rect::fromLTWH(100, 100, 10, 10);
    cv.drawAtlas(atlas, ts, srcs, cols, BlendMode::modulate, &cull, add);
  }
  EXPECT_TRUE(near(px(img, 10, 10), {255, 0x40, 0x40, 0}, 0));
  EXPECT_TRUE(near(px(img, 19, 10), {255, 0x40, 0x40, 0}, 0));
  EXPECT_TRUE(near(px(img, 20, 10), {255, 0, 0, 0}, 0));  // clipped
  EXPECT_TRUE(near(px(img, 3, 10), {255, 0, 0, 0}, 0));
}

// A sprite drawn at another size is scaled once into a cell of its own,
// the paint writing every pixel of it: a solid white cell scaled up or
// down, smoothed or not, tints every pixel it covers with exactly the
// colour (a pixel the scaling left unset would hold whatever the heap had
// there), and leaves the rest as it was.
TEST(Atlas, ScaledCellsCoverEveryPixelOfTheirSize) {
  const Image atlas = gfxtest::whiteAtlas();
  struct Case {
    double scale;
    FilterQuality quality;
  };
  for (const Case k : {Case{2.5, FilterQuality::low}, Case{0.6875, FilterQuality::low}, Case{3, FilterQuality::none},
                       Case{1.75, FilterQuality::high}}) {
    SCOPED_TRACE(testing::Message() << "scale " << k.scale << " quality " << int(k.quality));
    Image img = gfxtest::solid(64, 64, 0xFF000000);
    {
      Canvas cv(img);
      std::vector<RSTransform> ts = {RSTransform::fromComponents(0, k.scale, 0, 0, 6, 5)};
      std::vector<Rect> srcs = {Rect::fromLTWH(0, 0, 16, 16)};
      std::vector<Color> cols = {0xFF402010};
      Paint add;
      add.blendMode = BlendMode::plus;
      add.filterQuality = k.quality;
      cv.drawAtlas(atlas, ts, srcs, cols, BlendMode::modulate, nullptr, add);
    }
    const int side = int(std::lround(16 * k.scale));
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const bool inside = x >= 6 && x < 6 + side && y >= 5 && y < 5 + side;
        wrong += !near(px(img, x, y), inside ? gfxtest::Px{255, 0x40, 0x20, 0x10} : gfxtest::Px{255, 0, 0, 0}, 0);
      }
    EXPECT_EQ(wrong, 0);
  }
}

// Sprites at their own size, faded by a grey tint (white at some alpha,
// modulating) or by the paint, over a busy background: the same pixels as
// drawing each cell on its own through the general path, in the batch's
// order. A change to the atlas shows in the next batch at once.
TEST(Atlas, FadedSpritesAtTheirOwnSizeDrawAsTheirCells) {
  constexpr int kSide = 64;
  Image atlas = Image::create(32, 16);
  {
    Canvas cv(atlas);
    cv.drawCircle({8.3, 8.6}, 5.7, Paint::fill(Color(0xFFB8F7FF)));
    cv.drawRect(Rect::fromLTWH(16, 0, 3, 3), Paint::fill(Color(0xFF2A6BFF)));
  }
  const Rect dot = Rect::fromLTWH(0, 0, 16, 16), square = Rect::fromLTWH(16, 0, 3, 3);
  struct Piece {
    Rect cell;
    double x, y;
    int alpha;
  };
  // Overlapping pieces: their order shows.
  const std::vector<Piece> pieces = {{dot, 3, 5, 120}, {square, 9, 9, 200}, {dot, 7, 6, 255},
                                     {square, 30, 41, 17}, {dot, 40, 30, 66}, {square, 44, 37, 255}};
  auto start = [&] {
    Image img = Image::create(kSide, kSide);
    EXPECT_TRUE(writePremultiplied(img, gfxtest::busyBackground(kSide)));
    return img;
  };
  auto oneByOne = [&](const Image& from, double scale) {
    Image img = start();
    engine::gfx::detail::fastBlitsEnabled() = false;
    {
      Canvas cv(img);
      cv.scale(scale);
      for (const Piece& k : pieces) {
        Paint p;
        p.color = Color::white().withAlpha(k.alpha);
        cv.drawImageRect(from, k.cell, Rect::fromLTWH(k.x / scale, k.y / scale, k.cell.width() / scale, k.cell.height() / scale), p);
      }
    }
    engine::gfx::detail::fastBlitsEnabled() = true;
    return img;
  };
  auto batched = [&](Image& img, const Image& from, double scale, bool tinted) {
    std::vector<RSTransform> places;
    std::vector<Rect> cells;
    std::vector<Color> tints;
    for (const Piece& k : pieces) {
      places.push_back({1 / scale, 0, k.x / scale, k.y / scale});
      cells.push_back(k.cell);
      tints.push_back(Color::white().withAlpha(k.alpha));
    }
    Canvas cv(img);
    cv.scale(scale);
    if (tinted) {
      cv.drawAtlas(from, places, cells, tints, BlendMode::modulate, nullptr, Paint{});
      return;
    }
    // Without tints the paint fades all of them alike.
    for (size_t i = 0; i < pieces.size(); ++i) {
      Paint p;
      p.color = Color::white().withAlpha(pieces[i].alpha);
      cv.drawAtlas(from, {&places[i], 1}, {&cells[i], 1}, {}, BlendMode::modulate, nullptr, p);
    }
  };
  for (double scale : {1.0, 3.0})
    for (bool tinted : {true, false}) {
      SCOPED_TRACE(testing::Message() << "x" << scale << (tinted ? " tinted" : " by the paint"));
      Image img = start();
      batched(img, atlas, scale, tinted);
      EXPECT_LE(gfxtest::maxDiff(img, oneByOne(atlas, scale)), 1);
    }
  // The dot's cell drawn anew in the same atlas: the next batch shows it,
  // not a kept copy.
  Image before = start();
  batched(before, atlas, 1, true);
  {
    Canvas cv(atlas);
    cv.drawRect(Rect::fromLTWH(2, 2, 9, 5), Paint::fill(Color(0xFF40E020)));
  }
  Image after = start();
  batched(after, atlas, 1, true);
  EXPECT_LE(gfxtest::maxDiff(after, oneByOne(atlas, 1)), 1);
  EXPECT_GT(gfxtest::maxDiff(after, before), 100);
}

// Turned, mirrored and fractionally scaled cells (streaks, sparks) are
// sampled in our own loop (wide steps where it can, the same words as one
// at a time): over a busy background, added and laid over,
// tinted or faded by the paint, smoothed or not, they make the library's
// pixels within 2 levels but on the crossed edges of an opaque cell (under
// 1 % of the pixels here, within 16 levels: two roundings of coverage); a colour
// mode other than modulate, or a blend of another kind, keeps the library.
TEST(Atlas, TurnedSpritesDrawAsTheLibraryDoes) {
  constexpr int kSide = 96;
  Image atlas = Image::create(64, 32);
  {
    Canvas cv(atlas);
    Paint soft;
    soft.shader = Shader::radialGradient({16, 16}, 16, {0xFFFFFFFF, 0x80FFE0A0, 0x00FFFFFF}, {0, 0.5, 1});
    cv.drawRect(Rect::fromLTWH(0, 0, 32, 32), soft);
    // Opaque to its edges: the cell's own border shows.
    cv.drawRect(Rect::fromLTWH(32, 8, 32, 16), Paint::fill(Color(0xFF3080F0)));
    cv.drawRect(Rect::fromLTWH(40, 12, 16, 8), Paint::fill(Color(0xC0F0F040)));
  }
  const Rect soft = Rect::fromLTWH(0, 0, 32, 32), bar = Rect::fromLTWH(32, 8, 32, 16);
  std::vector<RSTransform> places;
  std::vector<Rect> cells;
  std::vector<Color> tints;
  for (int i = 0; i < 14; ++i) {
    const double angle = 0.37 * i + (i % 3 == 0 ? 0 : 0.11), scale = 0.35 + 0.19 * (i % 6);
    places.push_back(RSTransform::fromComponents(angle, scale, 16, 8, 8 + (i * 29) % 80, 6 + (i * 41) % 84));
    cells.push_back(i % 2 ? soft : bar);
    tints.push_back(Color(i % 3 ? 0xFFFFC060 : 0x9040A0FF));
  }
  // A mirror and a fraction of a pixel off the axes.
  places.push_back({-1.3, 0, 70, 20});
  cells.push_back(bar);
  tints.push_back(Color(0xFFFFFFFF));
  places.push_back({0.7, 0, 10.4, 60.3});
  cells.push_back(soft);
  tints.push_back(Color(0xC0FFFFFF));
  // Over the last row and column: the wide loop's last step of a row ends
  // at the image's end, its lanes past it neither read nor written.
  places.push_back(RSTransform::fromComponents(0.6, 0.9, 16, 16, kSide - 3, kSide - 2));
  cells.push_back(soft);
  tints.push_back(Color(0xFFFFFFFF));
  auto draw = [&](bool sampled, BlendMode pass, bool tinted, bool smooth, BlendMode colours) {
    Image img = Image::create(kSide, kSide);
    EXPECT_TRUE(writePremultiplied(img, gfxtest::busyBackground(kSide)));
    engine::gfx::detail::turnedSpritesSampled() = sampled;
    {
      Canvas cv(img);
      cv.scale(1.25);
      Paint p;
      p.blendMode = pass;
      p.filterQuality = smooth ? FilterQuality::low : FilterQuality::none;
      if (!tinted) p.color = Color::white().withAlpha(150);
      cv.drawAtlas(atlas, places, cells, tinted ? std::span<const Color>(tints) : std::span<const Color>(), colours,
                   nullptr, p);
    }
    engine::gfx::detail::turnedSpritesSampled() = true;
    return img;
  };
  for (BlendMode pass : {BlendMode::plus, BlendMode::srcOver})
    for (bool tinted : {true, false})
      for (bool smooth : {true, false}) {
        SCOPED_TRACE(testing::Message() << (pass == BlendMode::plus ? "plus" : "over") << (tinted ? " tinted" : "")
                                        << (smooth ? " smooth" : " nearest"));
        const Image ours = draw(true, pass, tinted, smooth, BlendMode::modulate);
        const Image library = draw(false, pass, tinted, smooth, BlendMode::modulate);
        // Four pixels a step or one at a time: the same words.
        engine::gfx::detail::turnedSpritesWide() = false;
        const Image onePixel = draw(true, pass, tinted, smooth, BlendMode::modulate);
        engine::gfx::detail::turnedSpritesWide() = true;
        EXPECT_EQ(gfxtest::maxDiff(ours, onePixel), 0);
        // Interior pixels within the rounding of the two samplings; the
        // edges of the opaque cell within what two coverage roundings make.
        int off = 0;
        for (int y = 0; y < kSide; ++y)
          for (int x = 0; x < kSide; ++x) {
            const uint32_t a = ours.premultipliedPixel(x, y), b = library.premultipliedPixel(x, y);
            int m = 0;
            for (int sh = 0; sh < 32; sh += 8) m = std::max(m, std::abs(int((a >> sh) & 255) - int((b >> sh) & 255)));
            off += m > 2;
          }
        EXPECT_LE(off, kSide * kSide / 100);
        EXPECT_LE(gfxtest::maxDiff(ours, library), 16);
        Image background = Image::create(kSide, kSide);
        EXPECT_TRUE(writePremultiplied(background, gfxtest::busyBackground(kSide)));
        EXPECT_GT(gfxtest::maxDiff(ours, background), 60);  // the sprites show
      }
  // Another colour mode: the library draws it, as before.
  EXPECT_EQ(gfxtest::maxDiff(draw(true, BlendMode::plus, true, true, BlendMode::srcIn),
                             draw(false, BlendMode::plus, true, true, BlendMode::srcIn)),
            0);
}

// Premultiplied pixels of every kind, the same run for a seed: clear,
// opaque, white at some alpha, translucent with any channels up to alpha.
struct RandomPixels {
  uint64_t seed;
  uint32_t next() {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return uint32_t(seed >> 11);
  }
  uint32_t pixel() {
    const uint32_t r = next(), pick = r & 7;
    const uint32_t a = pick == 0 ? 0 : pick == 1 ? 255 : (r >> 3) & 255;
    auto ch = [&](uint32_t v) { return pick == 2 ? a : a == 0 ? 0 : v % (a + 1); };
    return (a << 24) | (ch(next()) << 16) | (ch(next()) << 8) | ch(next());
  }
};

// Dark glows multiply whole sprites through a copy of the general blend
// with the mode fixed: over premultiplied pixels of every kind (clear,
// opaque, translucent, extreme channels) it gives the very same words.
TEST(Atlas, MultiplyBlendMatchesTheGeneralOne) {
  RandomPixels dice{0x2545F4914F6CDD1Dull};
  int mismatches = 0;
  for (int i = 0; i < 200000; ++i) {
    const uint32_t src = dice.pixel(), dst = dice.pixel();
    if (engine::gfx::detail::multiplyPixel(src, dst) != engine::gfx::detail::blendPixel(BlendMode::multiply, src, dst))
      ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);
}

// A white row's alphas, a byte a pixel, as a kept white cell holds them.
std::vector<uint8_t> alphasOf(const uint32_t* row, int n) {
  std::vector<uint8_t> a(size_t(n) + 1);
  for (int x = 0; x < n; ++x) a[size_t(x)] = uint8_t(row[x] >> 24);
  return a;
}

// Tinted sprites laid over, cut out of, multiplied into or added to a layer eight
// pixels a step give the words of the one-pixel loop: rows of every length
// about the step (the tail), clear runs and lone clear pixels among others,
// white cells and coloured ones, over destinations of every kind.
TEST(Atlas, WideTintedSpriteRowsMatchTheOnePixelLoop) {
  if (!engine::gfx::detail::hasWideRegisters()) GTEST_SKIP() << "no wide registers";
  using Row = std::function<void(uint32_t*, const uint32_t*, int, uint32_t, bool)>;
  namespace d = engine::gfx::detail;
  struct Kind {
    const char* name;
    Row one, wide;
    bool whiteOnly = false;
  };
  const Kind kinds[] = {
      {"over", [](auto... a) { d::tintedSpriteRow(BlendMode::srcOver, a...); },
       [](auto... a) { d::tintedSpriteRowWide(BlendMode::srcOver, a...); }},
      {"cut out", [](auto... a) { d::tintedSpriteRow(BlendMode::dstOut, a...); },
       [](auto... a) { d::tintedSpriteRowWide(BlendMode::dstOut, a...); }},
      {"multiplied", [](auto... a) { d::multipliedSpriteRow(a...); },
       [](auto... a) { d::multipliedSpriteRowWide(a...); }},
      {"added", [](uint32_t* dp, const uint32_t* sp, int n, uint32_t c, bool) { d::modulatePlusRow(dp, sp, n, c); },
       [](uint32_t* dp, const uint32_t* sp, int n, uint32_t c, bool) { d::modulatePlusRowWide(dp, sp, n, c); }},
      // A white cell added from its alphas alone, one at a time, eight and
      // sixteen a step, against its white pixels.
      {"added from alphas, one at a time",
       [](uint32_t* dp, const uint32_t* sp, int n, uint32_t c, bool) { d::modulatePlusRow(dp, sp, n, c); },
       [](uint32_t* dp, const uint32_t* sp, int n, uint32_t c, bool) {
         d::modulatePlusAlphaRow(dp, alphasOf(sp, n).data(), n, c);
       },
       true},
      {"added from alphas, eight a step",
       [](uint32_t* dp, const uint32_t* sp, int n, uint32_t c, bool) { d::modulatePlusRow(dp, sp, n, c); },
       [](uint32_t* dp, const uint32_t* sp, int n, uint32_t c, bool) {
         d::modulatePlusAlphaRowWide(dp, alphasOf(sp, n).data(), n, c);
       },
       true},
      {"multiplied from alphas, sixteen a step",
       [](uint32_t* dp, const uint32_t* sp, int n, uint32_t c, bool) { d::multipliedSpriteRow(dp, sp, n, c, true); },
       [](uint32_t* dp, const uint32_t* sp, int n, uint32_t c, bool) {
         if (d::hasWiderRegisters()) d::multipliedAlphaRowWider(dp, alphasOf(sp, n).data(), sp, n, c);
         else d::multipliedSpriteRowWide(dp, sp, n, c, true);
       },
       true},
      {"added from alphas, sixteen a step",
       [](uint32_t* dp, const uint32_t* sp, int n, uint32_t c, bool) { d::modulatePlusRow(dp, sp, n, c); },
       [](uint32_t* dp, const uint32_t* sp, int n, uint32_t c, bool) {
         if (d::hasWiderRegisters()) d::modulatePlusAlphaRowWider(dp, alphasOf(sp, n).data(), n, c);
         else d::modulatePlusRow(dp, sp, n, c);
       },
       true},
  };
  RandomPixels dice{0x9E3779B97F4A7C15ull};
  auto pixel = [&](bool white) {
    const uint32_t p = dice.pixel();
    return white ? (p >> 24) * 0x01010101u : p;
  };
  int mismatches = 0, cases = 0;
  for (const Kind& kind : kinds)
    for (bool white : {true, false})
      for (int n = 0; n <= 37; ++n)
        for (int round = 0; round < 200; ++round) {
          if (kind.whiteOnly && !white) continue;
          std::vector<uint32_t> src(size_t(n) + 1), dst(size_t(n) + 1);
          // Some rows clear for a whole step of eight or sixteen.
          const int gap = round % 5 == 0 ? 8 : round % 5 == 1 ? 16 : 0;
          for (int x = 0; x < n; ++x) src[size_t(x)] = x >= n % 3 && x < n % 3 + gap ? 0 : pixel(white);
          for (int x = 0; x <= n; ++x) dst[size_t(x)] = pixel(false);
          // Clear destinations and clear tints too (a multiply divides by
          // both alphas).
          if (round % 11 == 0 && n > 0) dst[0] = 0;
          // Opaque rows (a dark glow over the scene), now and then with one
          // translucent pixel among them.
          if (round % 4 == 3)
            for (int x = 0; x <= n; ++x) dst[size_t(x)] |= x == n / 2 && round % 8 == 7 ? 0 : 0xFF000000u;
          const uint32_t color = round % 7 == 0 ? 0xFFFFFFFFu : round % 13 == 0 ? 0u : pixel(false);
          std::vector<uint32_t> one = dst, wide = dst;
          kind.one(one.data(), src.data(), n, color, white);
          kind.wide(wide.data(), src.data(), n, color, white);
          ++cases;
          if (one != wide) {
            ++mismatches;
            ADD_FAILURE() << kind.name << (white ? " white" : " coloured") << " n " << n << " colour " << std::hex
                          << color;
            if (mismatches > 5) return;
          }
        }
  EXPECT_EQ(mismatches, 0) << "of " << cases;
}

// The wide multiply works in whole numbers where the one-pixel loop works in
// floats: every alpha with every channel of the source, over destinations of
// every kind (clear, opaque, translucent, a channel above its alpha), and the
// same the other way about, give the loop's words.
TEST(Atlas, WideMultiplyMatchesTheFloatsOverEveryAlphaAndChannel) {
  if (!engine::gfx::detail::hasWideRegisters()) GTEST_SKIP() << "no wide registers";
  namespace d = engine::gfx::detail;
  const uint32_t others[] = {0,          0x01010101, 0x80402010, 0xFF000000, 0xFFFFFFFF,
                             0x7F7F0000, 0x30201008, 0xFE01FE80, 0x02020000, 0x00FF8001};
  int mismatches = 0;
  for (const uint32_t other : others)
    for (const bool sweepSource : {true, false}) {
      std::vector<uint32_t> swept, fixed;
      for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c < 256; ++c) {
          swept.push_back((a << 24) | (c << 16) | ((255 - c) << 8) | ((a + c) & 255));
          fixed.push_back(other);
        }
      const std::vector<uint32_t>& src = sweepSource ? swept : fixed;
      std::vector<uint32_t> one = sweepSource ? fixed : swept, wide = one;
      // An opaque white tint leaves the source as it is.
      d::multipliedSpriteRow(one.data(), src.data(), int(src.size()), 0xFFFFFFFFu, false);
      d::multipliedSpriteRowWide(wide.data(), src.data(), int(src.size()), 0xFFFFFFFFu, false);
      for (size_t i = 0; i < one.size(); ++i)
        if (one[i] != wide[i] && ++mismatches <= 5)
          ADD_FAILURE() << std::hex << "source " << src[i] << " destination " << (sweepSource ? other : swept[i])
                        << ": " << one[i] << " against " << wide[i];
    }
  EXPECT_EQ(mismatches, 0);
}

// A tinted batch cuts light out of a dark layer: the opaque cell takes the
// tint's alpha off every pixel, the soft one less towards its rim, and the
// pixels beside the cells stay.
TEST(Atlas, TintedSpritesCutOutOfALayer) {
  Image atlas = gfxtest::whiteAtlas();
  Image img = gfxtest::solid(48, 24, 0xFF000000);
  {
    Canvas cv(img);
    std::vector<RSTransform> ts = {RSTransform::fromComponents(0, 1, 0, 0, 2, 4),
                                   RSTransform::fromComponents(0, 1, 0, 0, 24, 4)};
    std::vector<Rect> srcs = {Rect::fromLTWH(0, 0, 16, 16), Rect::fromLTWH(16, 0, 16, 16)};
    std::vector<Color> cols = {0x80FFFFFF, 0xFFFFFFFF};
    Paint cut;
    cut.blendMode = BlendMode::dstOut;
    cv.drawAtlas(atlas, ts, srcs, cols, BlendMode::modulate, nullptr, cut);
  }
  EXPECT_TRUE(near(px(img, 10, 12), {127, 0, 0, 0}, 1));
  EXPECT_TRUE(near(px(img, 17, 19), {127, 0, 0, 0}, 1));
  EXPECT_LE(px(img, 32, 12).a, 40);  // the soft cell's centre, nearly clear
  EXPECT_GT(px(img, 25, 5).a, 200);  // its clear corner
  EXPECT_EQ(px(img, 1, 12).a, 255);
  EXPECT_EQ(px(img, 20, 2).a, 255);
}

// Whether a cell is white is kept per atlas generation: a cell drawn anew
// in another colour is tinted as its pixels are in the next batch.
TEST(Atlas, ARepaintedCellIsTintedAsItsNewPixels) {
  Image atlas = gfxtest::whiteAtlas();
  auto draw = [&] {
    Image img = gfxtest::solid(24, 24, 0xFF000000);
    Canvas cv(img);
    RSTransform t = RSTransform::fromComponents(0, 1, 0, 0, 4, 4);
    Rect src = Rect::fromLTWH(0, 0, 16, 16);
    Color c = 0xC0FF8040;
    cv.drawAtlas(atlas, {&t, 1}, {&src, 1}, {&c, 1}, BlendMode::modulate, nullptr, Paint{});
    return img;
  };
  const Image white = draw();
  EXPECT_TRUE(near(px(white, 10, 10), {255, 0xC0, 0x60, 0x30}, 1));
  {
    Canvas cv(atlas);
    cv.drawRect(Rect::fromLTWH(0, 0, 16, 16), Paint::fill(0xFF00FF00));
  }
  const Image green = draw();
  EXPECT_TRUE(near(px(green, 10, 10), {255, 0, 0x60, 0}, 1));
}

// Scaled cells are walked by their rows' inked runs, and white ones added
// from their alphas: soft cells and rings large and small (a ring's hollow
// middle splits its rows in two), a cell that is not white, cut by the
// image's edges and by a clip through the runs, added, laid over, cut out,
// multiplied or faded by the paint, give the very words of every row
// walked whole through its pixels.
TEST(Atlas, ScaledCellsWalkedByTheirInkGiveTheWholeRowsWords) {
  constexpr int kW = 220, kH = 220;
  Image atlas = Image::create(96, 32);
  {
    Canvas cv(atlas);
    Paint soft, ring, tinted;
    soft.shader = Shader::radialGradient({16, 16}, 16, {0xFFFFFFFF, 0x30FFFFFF, 0x00FFFFFF}, {0, 0.65, 1});
    cv.drawRect(Rect::fromLTWH(0, 0, 32, 32), soft);
    ring.shader =
        Shader::radialGradient({48, 16}, 16, {0x00FFFFFF, 0x00FFFFFF, 0xFFFFFFFF, 0x00FFFFFF}, {0, 0.5, 0.78, 1});
    cv.drawRect(Rect::fromLTWH(32, 0, 32, 32), ring);
    tinted.shader = Shader::radialGradient({80, 16}, 14, {0xFFFFC060, 0x8040A0FF, 0x00000000}, {0, 0.6, 1});
    cv.drawRect(Rect::fromLTWH(64, 0, 32, 32), tinted);
  }
  const Rect cells[] = {Rect::fromLTWH(0, 0, 32, 32), Rect::fromLTWH(32, 0, 32, 32), Rect::fromLTWH(64, 0, 32, 32)};
  std::vector<RSTransform> places;
  std::vector<Rect> sources;
  std::vector<Color> tints;
  double scales[] = {0.7, 1.9, 3.1, 4.55, 6.4, 2.35};
  for (int i = 0; i < 18; ++i) {
    const double scale = scales[i % 6];
    places.push_back(
        RSTransform::fromComponents(0, scale, 16, 16, -30 + (i * 53) % (kW + 40), -25 + (i * 37) % (kH + 30)));
    sources.push_back(cells[i % 3]);
    tints.push_back(Color(i % 4 == 0 ? 0xFFFFFFFF : i % 4 == 1 ? 0xC0FF8040 : i % 4 == 2 ? 0x6040C0FF : 0xFF203040));
  }
  auto draw = [&](bool ink, BlendMode pass, bool tinted, bool clipped) {
    Image img = Image::create(kW, kH);
    EXPECT_TRUE(writePremultiplied(img, gfxtest::busyBackground(kW)));
    engine::gfx::detail::spriteInkKept() = ink;
    {
      Canvas cv(img);
      if (clipped) cv.clipRect(Rect::fromLTRB(37, 21, 181, 133));
      Paint p;
      p.blendMode = pass;
      p.filterQuality = FilterQuality::low;
      if (!tinted) p.color = Color::white().withAlpha(150);
      cv.drawAtlas(atlas, places, sources, tinted ? std::span<const Color>(tints) : std::span<const Color>(),
                   BlendMode::modulate, nullptr, p);
    }
    engine::gfx::detail::spriteInkKept() = true;
    return img;
  };
  for (BlendMode pass : {BlendMode::plus, BlendMode::srcOver, BlendMode::dstOut, BlendMode::multiply})
    for (bool tinted : {true, false})
      for (bool clipped : {false, true}) {
        SCOPED_TRACE(testing::Message() << "pass " << int(pass) << (tinted ? " tinted" : "")
                                        << (clipped ? " clipped" : ""));
        const Image byInk = draw(true, pass, tinted, clipped);
        EXPECT_EQ(gfxtest::maxDiff(byInk, draw(false, pass, tinted, clipped)), 0);
        Image background = Image::create(kW, kH);
        EXPECT_TRUE(writePremultiplied(background, gfxtest::busyBackground(kW)));
        EXPECT_GT(gfxtest::maxDiff(byInk, background), 40);  // the sprites show
      }
  // A cell's first draw (scaled afresh, not yet walked for its ink) and its
  // next give the same words, at a size no draw above has kept.
  for (BlendMode pass : {BlendMode::plus, BlendMode::srcOver, BlendMode::dstOut, BlendMode::multiply}) {
    SCOPED_TRACE(testing::Message() << "fresh cells, pass " << int(pass));
    for (double& scale : scales) scale += 0.21;
    places.clear();
    for (int i = 0; i < 18; ++i)
      places.push_back(RSTransform::fromComponents(0, scales[i % 6], 16, 16, -30 + (i * 53) % (kW + 40),
                                                   -25 + (i * 37) % (kH + 30)));
    const Image first = draw(true, pass, true, false);
    EXPECT_EQ(gfxtest::maxDiff(first, draw(true, pass, true, false)), 0);
  }
}

// A batch whose scaled cells pass the kept cells' bound in bytes (three of
// 2,000 pixels a side) draws what it has placed before it asks for more, so
// that no cell it still holds is dropped: the pixels of each sprite drawn
// in a batch of its own, in order.
TEST(Atlas, ABatchPastTheKeptCellsBoundDrawsInOrder) {
  const Image atlas = gfxtest::whiteAtlas();
  std::vector<RSTransform> places;
  std::vector<Rect> sources;
  std::vector<Color> tints;
  const double scales[] = {125.1, 0.9, 126.3, 2.2, 127.6, 1.4};
  for (int i = 0; i < 6; ++i) {
    places.push_back(RSTransform::fromComponents(0, scales[i], 8, 8, 20 + 3 * i, 24 - 2 * i));
    sources.push_back(Rect::fromLTWH(16, 0, 16, 16));
    tints.push_back(Color(i % 2 ? 0xC040A0FF : 0x90FFC060));
  }
  const auto canvasOf = [&](auto draw) {
    Image img = Image::create(48, 48);
    EXPECT_TRUE(writePremultiplied(img, gfxtest::busyBackground(48)));
    Canvas cv(img);
    Paint p;
    p.filterQuality = FilterQuality::low;
    draw(cv, p);
    return img;
  };
  const Image batched = canvasOf([&](Canvas& cv, const Paint& p) {
    cv.drawAtlas(atlas, places, sources, tints, BlendMode::modulate, nullptr, p);
  });
  const Image oneByOne = canvasOf([&](Canvas& cv, const Paint& p) {
    for (size_t i = 0; i < places.size(); ++i)
      cv.drawAtlas(atlas, {&places[i], 1}, {&sources[i], 1}, {&tints[i], 1}, BlendMode::modulate, nullptr, p);
  });
  EXPECT_EQ(gfxtest::maxDiff(batched, oneByOne), 0);
}

// A floor change drops the kept cells: the next batch makes them again and
// draws the same pixels as the batch that made them and the one that found
// them kept and surveyed.
TEST(Atlas, DroppedKeptCellsDrawTheSameAgain) {
  const Image atlas = gfxtest::whiteAtlas();
  std::vector<RSTransform> places;
  std::vector<Rect> sources;
  std::vector<Color> tints;
  for (int i = 0; i < 4; ++i) {
    places.push_back(RSTransform::fromComponents(0, 1.5 + 0.75 * i, 8, 8, 12 + 6 * i, 20 - 3 * i));
    sources.push_back(Rect::fromLTWH(16 * (i % 2), 0, 16, 16));
    tints.push_back(Color(i % 2 ? 0xC040A0FF : 0x90FFC060));
  }
  const auto draw = [&] {
    Image img = Image::create(48, 48);
    EXPECT_TRUE(writePremultiplied(img, gfxtest::busyBackground(48)));
    Canvas cv(img);
    Paint p;
    p.blendMode = BlendMode::plus;
    p.filterQuality = FilterQuality::low;
    cv.drawAtlas(atlas, places, sources, tints, BlendMode::modulate, nullptr, p);
    return img;
  };
  const Image made = draw();
  const Image kept = draw();
  Canvas::dropKeptSprites();
  const Image madeAgain = draw();
  EXPECT_EQ(gfxtest::maxDiff(made, kept), 0);
  EXPECT_EQ(gfxtest::maxDiff(made, madeAgain), 0);
}

TEST(Vertices, GridHasNoSeamsAndCutsHoles) {
  // Two triangles of one flat additive colour: the shared diagonal must not
  // be counted twice.
  Vertices v;
  v.positions = {4, 4, 28, 4, 4, 28, 28, 28};
  v.colors = {0xFF202020, 0xFF202020, 0xFF202020, 0xFF202020};
  v.indices = {0, 1, 2, 1, 3, 2};
  Image img = gfxtest::solid(32, 32, 0xFF000000);
  {
    Canvas cv(img);
    Paint add;
    add.blendMode = BlendMode::plus;
    cv.drawVertices(v, BlendMode::dst, add);
  }
  for (int y = 4; y < 28; ++y)
    for (int x = 4; x < 28; ++x) ASSERT_TRUE(near(px(img, x, y), {255, 0x20, 0x20, 0x20}, 0)) << x << "," << y;
  EXPECT_EQ(px(img, 2, 2).r, 0);
  // Interpolated colours: a vertical ramp from transparent to white cuts a
  // graded hole into a dark layer with destination-out.
  Vertices ramp;
  ramp.positions = {0, 0, 32, 0, 0, 32, 32, 32};
  ramp.colors = {0x00FFFFFF, 0x00FFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  ramp.indices = {0, 1, 2, 1, 3, 2, 9, 9, 9};  // a bad triangle is skipped
  Image dark = gfxtest::solid(32, 32, 0xFF000000);
  {
    Canvas cv(dark);
    Paint hole;
    hole.blendMode = BlendMode::dstOut;
    cv.drawVertices(ramp, BlendMode::dst, hole);
  }
  EXPECT_GT(px(dark, 16, 1).a, 240);
  EXPECT_LT(px(dark, 16, 30).a, 15);
  EXPECT_NEAR(px(dark, 16, 16).a, 127, 6);
}

}  // namespace
