// Shapes replayed from the area cover's kept rows against the same shapes
// covered afresh: to the bit, at many corner radii, sizes and sub-pixel
// offsets, moved whole pixels from where they were kept, through clips, and
// never taken for a shape a fraction of a pixel apart; a shape drawn once
// is not kept.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/image.h"
#include "platform/gfx/image_pixels.h"

namespace coverage_cache_test_detail {

using namespace engine::gfx;
namespace detail = engine::gfx::detail;

constexpr int kSide = 96;

// A background that varies in every channel, so a level's difference in
// coverage shows in the blend.
std::vector<uint32_t> background() {
  std::vector<uint32_t> v(size_t(kSide) * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const uint32_t a = 120 + uint32_t(x * 5 + y * 3) % 136;
      v[size_t(y) * kSide + x] = (a << 24) | ((uint32_t(x * 7) % (a + 1)) << 16) | ((uint32_t(y * 11) % (a + 1)) << 8) |
                                 (uint32_t(x + y) % (a + 1));
    }
  return v;
}

std::vector<uint32_t> drawWith(bool cached, const std::function<void(Canvas&)>& draw) {
  Image img = Image::create(kSide, kSide);
  EXPECT_TRUE(writePremultiplied(img, background()));
  detail::coverageCacheEnabled() = cached;
  {
    Canvas c(img);
    draw(c);
  }
  detail::coverageCacheEnabled() = true;
  return premultipliedPixels(img);
}

Paint fill(uint32_t argb) {
  Paint p;
  p.color = Color(argb);
  p.antiAlias = true;
  return p;
}

// The first pixel two images differ at, or -1.
int firstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return int(i);
  return -1;
}


TEST(CoverageCache, ReplayedBoxesMatchFreshCoverToTheBit) {
  struct Case {
    double radius, w, h, fx, fy, scale;
  };
  const Case cases[] = {
      {1.5, 20, 9, 0, 0, 1},       {3, 30, 12, 0.25, 0.5, 1},   {4.25, 41.5, 17, 0.7, 0.125, 1},
      {6, 12, 12, 0.5, 0.5, 1},    {8, 50, 20, 0.999, 0.01, 1}, {12.5, 60, 25, 0.33, 0.66, 1},
      {5, 10, 10, 0.4, 0.9, 1},    {3, 30, 12, 0.26, 0.5, 1},   {4, 22, 10, 0.1, 0.3, 1.5},
      {2.5, 18.25, 7.75, 0, 0, 1.25},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "radius " << k.radius << " size " << k.w << "x" << k.h << " at +" << k.fx
                                      << ",+" << k.fy << " scale " << k.scale);
    // Kept at the first box, replayed at the others: whole pixels apart on
    // the device, one partly off the canvas's right and bottom edges.
    auto boxes = [&](Canvas& c) {
      c.scale(k.scale);
      const Paint p = fill(0xC83070E0);
      const double dx[] = {2, 9, 31, kSide / k.scale - k.w / 2};
      const double dy[] = {3, 27, 5, kSide / k.scale - k.h / 2};
      for (int i = 0; i < 4; ++i) {
        const double x = std::floor(dx[i] * k.scale) / k.scale + k.fx;
        const double y = std::floor(dy[i] * k.scale) / k.scale + k.fy;
        c.drawRRect(RRect::fromRectXY(Rect{x, y, x + k.w, y + k.h}, k.radius, k.radius), p);
      }
    };
    const long before = detail::coverageCacheHits();
    const auto kept = drawWith(true, boxes);
    const long hits = detail::coverageCacheHits() - before;
    const auto fresh = drawWith(false, boxes);
    EXPECT_EQ(firstDifference(kept, fresh), -1);
    // The unscaled boxes land whole pixels apart: the first is covered
    // afresh, the second kept (a shape is kept once it comes again), the
    // rest replayed; a scale moves them by a fraction its grid may round.
    if (k.scale == 1) {
      EXPECT_EQ(hits, 2);
    }
  }
}

TEST(CoverageCache, ReplayKeepsToTheClipAndTheShapesOwnPlace) {
  const RRect box = RRect::fromRectXY(Rect{4.3, 5.6, 40.3, 25.6}, 7, 7);
  auto draw = [&](Canvas& c) {
    const Paint p = fill(0xFF20A040);
    c.drawRRect(box, p);
    c.drawRRect(box, p);  // kept here, seen before
    c.save();
    c.clipRect(Rect{50, 30, 61, 41});  // through one corner of the box moved
    c.drawRRect(box.shift({44, 26}), p);
    c.restore();
    // A fraction apart: a shape of its own, not the one kept.
    c.drawRRect(box.shift({10.5, 50.25}), p);
    // Partly above the device origin: covered afresh every time.
    c.drawRRect(box.shift({50, -10}), p);
    c.drawRRect(box.shift({50, -10}), p);
    c.drawRRect(box.shift({50, -10}), p);
  };
  const long before = detail::coverageCacheHits();
  const auto kept = drawWith(true, draw);
  EXPECT_EQ(detail::coverageCacheHits() - before, 1);
  EXPECT_EQ(firstDifference(kept, drawWith(false, draw)), -1);
}

}  // namespace coverage_cache_test_detail
