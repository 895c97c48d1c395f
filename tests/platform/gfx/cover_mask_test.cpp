// A kept cover laid in one colour against the library's own draw of the
// image it stands for (the colour times each cover byte): over a busy
// target, at every size the row steps split, partly off the target, in a
// layer and under a region clip, the pixels must be the same to the bit;
// draws it declines still come out through the caller.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/cover_mask.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/detail/pixels.h"
#include "platform/gfx/image.h"
#include "platform/gfx/image_pixels.h"
#include "gfx_test_util.h"
#include "platform/gfx/path.h"
#include "platform/gfx/picture.h"

using namespace engine::gfx;

namespace cover_mask_test_detail {

constexpr int kSide = 96;

// Covers with clear runs (a round shape's corners), full ones and every
// level between.
CoverMask busyCover(int w, int h, bool mirrored, int seed) {
  CoverMask m;
  m.width = w;
  m.height = h;
  m.mirrored = mirrored;
  const int rows = mirrored ? (h + 1) / 2 : h;
  m.bytes.resize(size_t(w) * size_t(rows));
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < w; ++x) {
      const int k = x * 13 + y * 7 + seed;
      m.bytes[size_t(y) * size_t(w) + size_t(x)] = uint8_t((x / 9 + y) % 3 == 0 ? 0 : k % 5 == 0 ? 255 : k % 256);
    }
  return m;
}

// The image the cover stands for: the colour (premultiplied) times each
// cover byte, as the library would be given it.
Image coloured(const CoverMask& m, Color colour) {
  std::vector<uint32_t> px(size_t(m.width) * size_t(m.height));
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x)
      px[size_t(y) * size_t(m.width) + size_t(x)] = detail::scalePixel(colour.premultiplied(), m.row(y)[x]);
  Image img = Image::create(m.width, m.height);
  EXPECT_TRUE(writePremultiplied(img, px));
  return img;
}

struct Case {
  int w, h;
  bool mirrored;
  int x, y;
  BlendMode mode;
  uint32_t colour;
};

Image target() {
  Image img = Image::create(kSide, kSide);
  EXPECT_TRUE(writePremultiplied(img, gfxtest::bandedBackground(kSide)));
  return img;
}

TEST(CoverMask, LaysThePixelsOfTheLibrarysDrawOfItsImage) {
  const Case cases[] = {
      {1, 1, false, 10, 10, BlendMode::dstOut, 0xFFFFFFFF},
      {7, 3, false, 5, 40, BlendMode::dstOut, 0x8CFFFFFF},
      {37, 19, false, 20, 20, BlendMode::dstOut, 0x07FFFFFF},
      {64, 64, true, 16, 8, BlendMode::dstOut, 0xEBFFFFFF},
      {33, 33, true, -12, 70, BlendMode::dstOut, 0xFFFFFFFF},  // off the left and bottom
      {8, 9, false, 3, 3, BlendMode::srcOver, 0xFF4812FF},
      {41, 17, false, 70, -5, BlendMode::srcOver, 0x82328CFF},  // off the right and top
      {64, 64, true, 16, 16, BlendMode::srcOver, 0xC88CD2FF},
      {15, 15, true, 50, 50, BlendMode::srcOver, 0x10FFFFFF},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " at " << k.x << "," << k.y << " mode " << int(k.mode)
                                    << " colour " << std::hex << k.colour);
    const CoverMask mask = busyCover(k.w, k.h, k.mirrored, k.x + k.w);
    // In a layer of its own too (over a fill, so that a hole shows).
    for (bool layered : {false, true}) {
      const auto drawn = [&](bool covers) {
        Image img = target();
        Canvas c(img);
        if (layered) {
          c.saveLayer(Rect::fromLTWH(0, 0, kSide, kSide), Paint{});
          c.drawColor(Color(0xC0203040), BlendMode::src);
        }
        if (covers) {
          EXPECT_TRUE(layCoverMask(c, mask, k.x, k.y, Color(k.colour), k.mode));
        } else {
          detail::fastBlitsEnabled() = false;
          Paint p;
          p.blendMode = k.mode;
          c.drawImage(coloured(mask, Color(k.colour)), {double(k.x), double(k.y)}, p);
          detail::fastBlitsEnabled() = true;
        }
        if (layered) c.restore();
        return premultipliedPixels(img);
      };
      EXPECT_EQ(gfxtest::firstDifference(drawn(true), drawn(false), kSide), "") << layered;
    }
  }
}

TEST(CoverMask, TheNarrowRowGivesTheWideRowsBytes) {
  std::vector<uint32_t> base = gfxtest::busyBackground(48);
  const CoverMask mask = busyCover(48, 1, false, 5);
  for (int n = 0; n <= 40; n += 3)
    for (bool dstOut : {false, true})
      for (uint32_t colour : {0xFF204060u, 0x80402010u, 0x05050505u}) {
        std::vector<uint32_t> wide(base.begin(), base.begin() + 48), narrow = wide;
        detail::layCoverRow(wide.data(), mask.bytes.data(), n, colour, dstOut, true);
        detail::layCoverRow(narrow.data(), mask.bytes.data(), n, colour, dstOut, false);
        EXPECT_EQ(wide, narrow) << n << " " << dstOut << " " << std::hex << colour;
      }
}

TEST(CoverMask, UnderARegionClipOnlyItsRectanglesChange) {
  const CoverMask mask = busyCover(40, 40, true, 2);
  const auto drawn = [&](bool covers) {
    Image img = target();
    Canvas c(img);
    Path region;
    region.addRect(Rect::fromLTWH(0, 0, 30, 96));
    region.addRect(Rect::fromLTWH(50, 20, 20, 20));
    c.clipPath(region, false);
    if (covers) {
      EXPECT_TRUE(layCoverMask(c, mask, 10, 10, Color(0xFFFFFFFF), BlendMode::dstOut));
    } else {
      detail::fastBlitsEnabled() = false;
      Paint p;
      p.blendMode = BlendMode::dstOut;
      c.drawImage(coloured(mask, Color(0xFFFFFFFF)), {10, 10}, p);
      detail::fastBlitsEnabled() = true;
    }
    return premultipliedPixels(img);
  };
  EXPECT_EQ(gfxtest::firstDifference(drawn(true), drawn(false), kSide), "");
}

TEST(CoverMask, DeclinesWhatItCannotLay) {
  const CoverMask mask = busyCover(16, 16, false, 1);
  Image img = target();
  const std::vector<uint32_t> before = premultipliedPixels(img);
  {
    Canvas c(img);
    EXPECT_FALSE(layCoverMask(c, mask, 4, 4, Color(0xFFFFFFFF), BlendMode::plus));
    c.save();
    c.clipRRect(RRect::fromRectXY(Rect::fromLTWH(0, 0, 40, 40), 12, 12));
    EXPECT_FALSE(layCoverMask(c, mask, 4, 4, Color(0xFFFFFFFF), BlendMode::dstOut));
    c.restore();
    CoverMask short_ = mask;
    short_.bytes.resize(10);
    EXPECT_FALSE(layCoverMask(c, short_, 4, 4, Color(0xFFFFFFFF), BlendMode::dstOut));
    detail::coverMasksEnabled() = false;
    EXPECT_FALSE(layCoverMask(c, mask, 4, 4, Color(0xFFFFFFFF), BlendMode::dstOut));
    detail::coverMasksEnabled() = true;
  }
  EXPECT_EQ(premultipliedPixels(img), before);
  PictureRecorder recorder;
  EXPECT_FALSE(layCoverMask(recorder.beginRecording(), mask, 4, 4, Color(0xFFFFFFFF), BlendMode::dstOut));
  recorder.endRecording();
}

}  // namespace cover_mask_test_detail
