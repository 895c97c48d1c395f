// Atlas sprites and vertex meshes.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gfx/canvas.h"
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
