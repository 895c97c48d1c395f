// Which pixels of a kept image a paint changed: the bounds of those that
// differ in each area, and through a filter (a glow's bright pass) only of
// those whose filtered values differ.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/pixel_changes.h"

namespace pixel_changes_test {

using namespace engine::gfx;

// Keeps pixels of 0.6 and below, brighter ones scaled above it.
ColorFilter brightPass() {
  std::array<float, 20> m{};
  const float k = 2.5f, t = 0.6f;
  for (int i = 0; i < 3; ++i) {
    m[size_t(i * 5 + i)] = k;
    m[size_t(i * 5 + 4)] = -t * k * 255;
  }
  m[18] = 1;
  return ColorFilter::matrix(m);
}

TEST(PixelChanges, BoundsOfWhatAPaintChangedAreaByArea) {
  struct Case {
    const char* what;
    Rect square;
    Color color;
    bool filtered;
    std::vector<IRect> want;
  };
  const std::vector<IRect> areas = {{0, 0, 40, 40}, {50, 10, 30, 30}, {70, 70, 40, 40}};
  const Case cases[] = {
      {"a square in the first area", Rect::fromLTWH(5, 6, 4, 3), Color(0xFF606060), false, {{5, 6, 4, 3}}},
      {"across two areas", Rect::fromLTWH(36, 20, 20, 4), Color(0xFF606060), false, {{36, 20, 4, 4}, {50, 20, 6, 4}}},
      {"outside every area", Rect::fromLTWH(42, 0, 4, 4), Color(0xFF606060), false, {}},
      {"a dim square through the bright pass", Rect::fromLTWH(5, 6, 4, 3), Color(0xFF606060), true, {}},
      {"a bright square through it", Rect::fromLTWH(55, 12, 5, 5), Color(0xFFF0F0F0), true, {{55, 12, 5, 5}}},
      {"an area past the image is cut to it", Rect::fromLTWH(90, 75, 20, 5), Color(0xFFF0F0F0), false,
       {{90, 75, 10, 5}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Image img = Image::create(100, 90);
    {
      Canvas c(img);
      c.drawColor(Color(0xFF303030), BlendMode::src);
    }
    std::vector<uint32_t> before;
    copyAreas(img, areas, before);
    {
      Canvas c(img);
      c.drawRect(k.square, Paint::fill(k.color));
    }
    const ColorFilter filter = brightPass();
    std::vector<IRect> got;
    changedBounds(img, areas, before, k.filtered ? &filter : nullptr, got);
    EXPECT_EQ(got, k.want);
    // Both answers of one walk are the two single answers.
    std::vector<IRect> raw, through, changed, filtered;
    changedBounds(img, areas, before, nullptr, raw);
    changedBounds(img, areas, before, &filter, through);
    changedBounds(img, areas, before, filter, changed, filtered);
    EXPECT_EQ(changed, raw);
    EXPECT_EQ(filtered, through);
  }
}

}  // namespace pixel_changes_test
