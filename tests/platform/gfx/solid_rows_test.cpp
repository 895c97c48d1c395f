// A solid colour laid over a row eight pixels a step must give the pixels of
// the one-pixel loop exactly, over any destination: the wide run serves the
// whole-screen veils of modals, where one wrong rounding shows as a band.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/detail/pixels.h"
#include "platform/gfx/detail/solid_runs.h"
#include "platform/gfx/image.h"
#include "platform/gfx/image_pixels.h"

namespace {

using namespace engine::gfx;

// Destination pixels of every kind: premultiplied ones from a fixed
// generator, with clear, opaque white and opaque black mixed in.
std::vector<uint32_t> mixedPixels(size_t n, uint32_t seed) {
  std::vector<uint32_t> out(n);
  uint32_t s = seed;
  for (size_t i = 0; i < n; ++i) {
    s = s * 1664525u + 1013904223u;
    const uint32_t a = s >> 24;
    const auto ch = [a](uint32_t v) { return a == 0 ? 0 : v % (a + 1); };
    uint32_t p = a << 24 | ch(s >> 16 & 0xFF) << 16 | ch(s >> 8 & 0xFF) << 8 | ch(s * 7 >> 3 & 0xFF);
    if (i % 11 == 3) p = 0;
    if (i % 13 == 5) p = 0xFFFFFFFFu;
    if (i % 17 == 7) p = 0xFF000000u;
    out[i] = p;
  }
  return out;
}

std::vector<uint32_t> overOnePixelAtATime(std::vector<uint32_t> row, uint32_t solid) {
  for (uint32_t& d : row) d = engine::gfx::detail::srcOverPixel(solid, d);
  return row;
}

int differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// Every alpha of a few colours, over runs of lengths on both sides of the
// wide loop's threshold and its eight-pixel steps, starting at odd offsets.
TEST(SolidRows, AWideRunGivesTheOnePixelLoopsPixels) {
  for (const uint32_t rgb : {0x000000u, 0xE04010u, 0x0180FEu, 0xFFFFFFu})
    for (uint32_t a = 1; a < 255; a += 3)
      for (const int n : {1, 7, 15, 16, 17, 23, 64, 333, 1280}) {
        const Color c((a << 24) | rgb);
        const uint32_t solid = engine::gfx::detail::cairoPremultiplied(c);
        const std::vector<uint32_t> base = mixedPixels(size_t(n) + 3, a * 131 + uint32_t(n));
        std::vector<uint32_t> run = base;
        engine::gfx::detail::solidRun(run.data() + 3, n, solid, 255, false);
        const std::vector<uint32_t> want = overOnePixelAtATime(base, solid);
        std::vector<uint32_t> expect = base;
        std::copy(want.begin() + 3, want.end(), expect.begin() + 3);
        EXPECT_EQ(differing(run, expect), 0) << std::hex << "colour " << c.value << std::dec << " length " << n;
        if (engine::gfx::detail::hasWideRegisters()) {
          std::vector<uint32_t> wide = base;
          engine::gfx::detail::overSolidRowWide(wide.data() + 3, nullptr, n, 0, n, 255, solid);
          EXPECT_EQ(differing(wide, expect), 0) << "wide loop, length " << n;
        }
      }
}

// The whole-screen backdrop a modal lays down: a translucent rectangle over
// a mixed screen and under a clip that cuts it, drawn by the canvas, gives
// the one-pixel loop's pixels inside and leaves every pixel outside.
TEST(SolidRows, AScreenWideVeilBlendsEveryPixelAsOnePixelAtATime) {
  constexpr int w = 300, h = 40;
  const std::vector<uint32_t> base = mixedPixels(size_t(w) * h, 99);
  for (const uint32_t argb : {0x99000000u, 0x40D4A84Bu, 0x01FFFFFFu, 0xFE102030u}) {
    Image img = Image::create(w, h);
    ASSERT_TRUE(writePremultiplied(img, base));
    {
      Canvas cv(img);
      cv.clipRect(Rect::fromLTRB(5, 2, 290, 37));
      cv.drawRect(Rect::fromLTWH(0, 0, w, h), Paint::fill(Color(argb)));
    }
    const std::vector<uint32_t> got = premultipliedPixels(img);
    const uint32_t solid = engine::gfx::detail::cairoPremultiplied(Color(argb));
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t i = size_t(y) * w + size_t(x);
        const bool inside = x >= 5 && x < 290 && y >= 2 && y < 37;
        wrong += got[i] != (inside ? engine::gfx::detail::srcOverPixel(solid, base[i]) : base[i]);
      }
    EXPECT_EQ(wrong, 0) << std::hex << "veil " << argb;
  }
}

// A kept raster blitted one to one blends its row eight pixels a step: over
// mixed destinations, with clear sources whose colour is not premultiplied
// (they must keep the destination), opaque ones and runs of each.
TEST(SolidRows, AWideImageRowGivesTheOnePixelRulesPixels) {
  for (const int n : {1, 7, 8, 9, 16, 31, 300}) {
    std::vector<uint32_t> src = mixedPixels(size_t(n), uint32_t(n) * 7 + 1);
    for (size_t i = 0; i < src.size(); ++i) {
      if (i % 5 == 1) src[i] = 0x00FF8040u;  // clear, colour left in
      if (i % 19 < 8 && n > 100) src[i] = 0xFF102030u;  // an opaque run
    }
    const std::vector<uint32_t> base = mixedPixels(size_t(n), 4242);
    std::vector<uint32_t> want = base;
    for (size_t i = 0; i < want.size(); ++i) {
      const uint32_t a = src[i] >> 24;
      if (a == 255) want[i] = src[i];
      else if (a) want[i] = engine::gfx::detail::srcOverPixel(src[i], want[i]);
    }
    if (!engine::gfx::detail::hasWideRegisters()) GTEST_SKIP() << "no wide registers";
    std::vector<uint32_t> got = base;
    engine::gfx::detail::overRowWide(got.data(), src.data(), n);
    EXPECT_EQ(differing(got, want), 0) << "length " << n;
  }
}

}  // namespace
