// The pixel-row shadow under bodies: its row widths, where its rows land in
// pixels, and the placement under a body whose sprite is wider than its box.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "components/game/sfx/ground_shadow.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"

namespace vorthune {
namespace {

using engine::gfx::Canvas;
using engine::gfx::Image;

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

uint8_t alphaAt(const Image& img, int x, int y) { return uint8_t(img.premultipliedPixel(x, y) >> 24); }

TEST(GroundShadowRows, EllipseRowsKeepTheParityOfTheWidth) {
  const struct {
    double width;
    std::vector<int> rows;
  } cases[] = {
      {12, {10, 12}},
      {20, {14, 20, 20, 14}},
      {32, {18, 28, 32, 32, 28, 18}},
      {3, {1, 3}},
      {19.6, {14, 20, 20, 14}},  // rounded first
  };
  for (const auto& c : cases) EXPECT_EQ(GroundShadow::rowWidths(c.width), c.rows) << c.width;
  for (int w = 3; w <= 80; ++w) {
    const std::vector<int> rows = GroundShadow::rowWidths(w);
    EXPECT_EQ(int(rows.size()), GroundShadow::rowsFor(w));
    for (int r : rows) {
      EXPECT_EQ(r % 2, w % 2) << w;  // all rows centre on one pixel column
      EXPECT_TRUE(r >= 1 && r <= w) << w;
    }
  }
}

TEST(GroundShadowPaint, RowsSnapToWholePixelsAboveTheBaseline) {
  Image img = Image::create(40, 40);
  {
    Canvas c(img);
    GroundShadow::paint(c, 0.5, 31.6, 16, 20);
  }
  // Rows 28 and 31 span x 9..22, rows 29 and 30 span x 6..25; nothing else.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool outer = (y == 28 || y == 31) && x >= 9 && x < 23;
      const bool middle = (y == 29 || y == 30) && x >= 6 && x < 26;
      ASSERT_EQ(alphaAt(img, x, y), outer || middle ? 128 : 0) << x << "," << y;
    }

  // No alpha, no width, or a broken value draws nothing; alpha above 1 is 1.
  for (const auto& [alpha, base, centre, width] :
       {std::tuple{0.0, 20.0, 16.0, 20.0}, {0.5, 20.0, 16.0, 0.0}, {kNotANumber, 20.0, 16.0, 20.0}, {0.5, 20.0, 16.0, kNotANumber},
        {0.5, kNotANumber, 16.0, 20.0}, {0.5, 20.0, kNotANumber, 20.0}, {-1.0, 20.0, 16.0, 20.0}}) {
    Image blank = Image::create(40, 40);
    Canvas c(blank);
    GroundShadow::paint(c, alpha, base, centre, width);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(alphaAt(blank, x, y), 0) << alpha << " " << width;
  }
  Image full = Image::create(40, 40);
  {
    Canvas c(full);
    GroundShadow::paint(c, 3, 20, 16, 20);
  }
  EXPECT_EQ(alphaAt(full, 16, 20), 255);
}

// A 32-pixel body with a 64-pixel sprite reaching 32 pixels to the left of
// its box: the shadow is 48 wide, centred on the box's left edge, its last
// row on the box's bottom at alpha 0.4 times the opacity.
TEST(GroundShadowPaint, UnderAWideBodyCentresOnTheSprite) {
  for (const auto& [opacity, alpha] : {std::pair{1.0, 102}, {0.5, 51}, {2.0, 102}, {kNotANumber, 0}, {0.0, 0}}) {
    Image img = Image::create(96, 48);
    {
      Canvas c(img);
      c.translate(48, 0);
      GroundShadow::paintUnderBody(c, 32, 64, opacity);
    }
    int minX = 96, maxX = -1, minY = 48, maxY = -1;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 96; ++x) {
        const uint8_t a = alphaAt(img, x, y);
        if (!a) continue;
        ASSERT_EQ(a, alpha) << opacity << " at " << x << "," << y;
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
    if (alpha == 0) {
      EXPECT_EQ(maxX, -1) << opacity;
      continue;
    }
    EXPECT_EQ(minX, 48 - 24);
    EXPECT_EQ(maxX, 48 + 23);
    EXPECT_EQ(maxY, 32);
    EXPECT_EQ(maxY - minY + 1, GroundShadow::rowsFor(48));
  }
  // A sprite no wider than its box is centred on the box.
  Image img = Image::create(32, 32);
  {
    Canvas c(img);
    GroundShadow::paintUnderBody(c, 16, 16);
  }
  EXPECT_EQ(alphaAt(img, 8, 16), 102);
  EXPECT_EQ(alphaAt(img, 2, 16), 102);   // 12 wide: 2..13
  EXPECT_EQ(alphaAt(img, 1, 16), 0);
  EXPECT_EQ(alphaAt(img, 8, 15), 102);   // two rows
  EXPECT_EQ(alphaAt(img, 8, 14), 0);
}

}  // namespace
}  // namespace vorthune
