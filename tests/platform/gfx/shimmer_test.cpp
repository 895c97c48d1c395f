// The heat shimmer filter: a layer's rows slide sideways, never farther
// than the strength's share of the amplitude, never up or down, keep their
// coverage, and move with time; at no strength the layer is untouched.
#include "gfx_test_util.h"

#include "platform/gfx/paint.h"

namespace {

using namespace gfxtest;

constexpr int kSide = 96;

// Columns of 4 px, their grey stepping 0, 40, 80, ... so each column says
// where it came from; `rows` paints rows of one grey instead.
Image picture(const std::shared_ptr<const ImageFilter>& filter, bool rows = false) {
  Image img = Image::create(kSide, kSide);
  Canvas c(img);
  Paint lp;
  lp.imageFilter = filter;
  c.saveLayer(std::nullopt, lp);
  for (int i = 0; i < kSide / 4; ++i) {
    const uint32_t g = uint32_t(i * 40 % 256);
    const Rect band = rows ? Rect::fromLTWH(0, i * 4, kSide, 4) : Rect::fromLTWH(i * 4, 0, 4, kSide);
    c.drawRect(band, Paint::fill(Color(0xFF000000u | g << 16 | g << 8 | g)));
  }
  c.restore();
  return img;
}

int grey(const Image& img, int x, int y) { return px(img, x, y).g; }

TEST(Shimmer, RowsSlideSidewaysWithinTheReachAndKeepTheirCover) {
  const Image plain = picture(nullptr);
  struct Case {
    double strength, amplitude;
  };
  for (Case c : {Case{1, 3}, {0.5, 6}, {1, 1.5}}) {
    const double reach = c.strength * c.amplitude;
    const Image moved = picture(ImageFilter::shimmer(1.3, c.strength, c.amplitude, 20));
    int changed = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        ASSERT_EQ(px(moved, x, y).a, 255) << x << "," << y;
        const int g = grey(moved, x, y);
        if (g != grey(plain, x, y)) ++changed;
        // The value lies between the plain row's values within the reach.
        int lo = 255, hi = 0;
        const int r = int(std::ceil(reach)) + 1;
        for (int dx = -r; dx <= r; ++dx) {
          const int v = grey(plain, std::clamp(x + dx, 0, kSide - 1), y);
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
        ASSERT_GE(g, lo - 1) << x << "," << y << " strength " << c.strength;
        ASSERT_LE(g, hi + 1) << x << "," << y << " strength " << c.strength;
      }
    EXPECT_GT(changed, kSide * kSide / 8) << "the rows moved at strength " << c.strength;
  }
}

TEST(Shimmer, NothingMovesUpOrDownOrWithoutStrengthAndTimeMovesTheWaves) {
  // Rows of one grey: a sideways slide leaves them as they are.
  const Image rows = picture(nullptr, true);
  const Image rowsMoved = picture(ImageFilter::shimmer(2, 1, 4, 16), true);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) ASSERT_EQ(grey(rowsMoved, x, y), grey(rows, x, y)) << x << "," << y;
  // No strength: untouched.
  const Image plain = picture(nullptr);
  const Image still = picture(ImageFilter::shimmer(2, 0, 4, 16));
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) ASSERT_EQ(grey(still, x, y), grey(plain, x, y)) << x << "," << y;
  // The same moment twice is the same picture; another moment is not.
  const Image a = picture(ImageFilter::shimmer(2, 1, 4, 16)), b = picture(ImageFilter::shimmer(2, 1, 4, 16));
  const Image later = picture(ImageFilter::shimmer(2.25, 1, 4, 16));
  int same = 0, moved = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      same += grey(a, x, y) == grey(b, x, y);
      moved += grey(a, x, y) != grey(later, x, y);
    }
  EXPECT_EQ(same, kSide * kSide);
  EXPECT_GT(moved, kSide * kSide / 8);
}

TEST(Shimmer, BadNumbersAreTamed) {
  auto f = ImageFilter::shimmer(std::nan(""), 7, -3, 0);
  EXPECT_EQ(f->kind, ImageFilter::Kind::shimmer);
  EXPECT_EQ(f->time, 0);
  EXPECT_EQ(f->strength, 1);
  EXPECT_EQ(f->amplitude, 0);
  EXPECT_EQ(f->wavelength, 1);
  const Image plain = picture(nullptr);
  const Image tame = picture(f);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) ASSERT_EQ(grey(tame, x, y), grey(plain, x, y));
}

}  // namespace
