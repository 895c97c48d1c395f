// The engine's own smoothed image blit against the drawing library's: baked
// labels and images opaque to their edges, at many sub-pixel places, near
// and far scales and paint alphas, over a busy background, within two levels
// a channel; draws it does not take still come out as the library's.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gfx_test_util.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/gfx/image_pixels.h"
#include "platform/gfx/smooth_image_blit.h"

using namespace engine::gfx;

namespace smooth_image_blit_test_detail {

constexpr int kSide = 120;

std::vector<uint32_t> busyBackground() { return gfxtest::busyBackground(kSide); }

// A label as the gain numbers bake it (glyph-like strokes, a clear margin),
// or an image opaque up to its edges (which goes to the library).
Image pattern(int w, int h, bool margin) {
  std::vector<uint32_t> px(size_t(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (margin && (x < 3 || y < 3 || x >= w - 3 || y >= h - 3)) continue;
      const uint32_t a = (x + 2 * y) % 5 == 0 ? 0 : (x * y) % 3 == 0 ? 255 : uint32_t(40 + (x * 31 + y * 17) % 216);
      auto ch = [a](uint32_t v) { return v % (a + 1); };
      px[size_t(y) * w + x] = a << 24 | ch(uint32_t(x * 40)) << 16 | ch(uint32_t(y * 60)) << 8 | ch(uint32_t(x + y));
    }
  Image img = Image::create(w, h);
  EXPECT_TRUE(writePremultiplied(img, px));
  return img;
}

std::vector<uint32_t> drawnWith(bool own, const std::function<void(Canvas&)>& draw) {
  Image target = Image::create(kSide, kSide);
  EXPECT_TRUE(writePremultiplied(target, busyBackground()));
  engine::gfx::detail::smoothImageBlitsEnabled() = own;
  {
    Canvas c(target);
    draw(c);
  }
  engine::gfx::detail::smoothImageBlitsEnabled() = true;
  return premultipliedPixels(target);
}

struct Compared {
  int maxDiff = 0, changed = 0;
};
Compared compare(const std::function<void(Canvas&)>& draw) {
  const auto a = drawnWith(true, draw), b = drawnWith(false, draw), bg = busyBackground();
  Compared out;
  for (size_t i = 0; i < a.size(); ++i) {
    for (int s = 0; s < 32; s += 8)
      out.maxDiff = std::max(out.maxDiff, std::abs(int((a[i] >> s) & 255) - int((b[i] >> s) & 255)));
    out.changed += b[i] != bg[i];
  }
  return out;
}

Paint smooth(int alpha) {
  Paint p;
  p.filterQuality = FilterQuality::low;
  p.color = Color::white().withAlpha(alpha);
  return p;
}

TEST(SmoothImageBlit, AgreesWithTheLibraryWithinTwoLevels) {
  const Image label = pattern(25, 16, true), edged = pattern(14, 11, false);
  // The device scale over the image's own: a label baked at 3 for a zoom of
  // 3 is drawn a little off 1:1 (its size is rounded up to whole pixels);
  // grown to 2.5 or shrunk to 0.6 it goes to the library.
  const double scales[] = {1, 0.97, 1.04, 0.82, 2.5, 0.6};
  const double places[] = {0, 0.13, 0.5, 0.71, 0.999};
  const int alphas[] = {255, 254, 128, 17};
  for (const Image* img : {&label, &edged})
    for (double k : scales)
      for (double fx : places)
        for (double fy : {0.0, 0.37, 0.85})
          for (int alpha : alphas) {
            const Compared got = compare([&](Canvas& c) {
              c.scale(3);
              drawImageSmooth(c, *img, Rect::fromLTWH(10 + fx / 3, 12 + fy / 3, img->width() * k / 3,
                                                      img->height() * k / 3),
                              smooth(alpha));
            });
            ASSERT_LE(got.maxDiff, 2) << (img == &label ? "label" : "edged") << " x" << k << " at +" << fx << ",+"
                                      << fy << " alpha " << alpha;
            ASSERT_GT(got.changed, 0);
          }
}

TEST(SmoothImageBlit, ClipsLayersAndDrawsItDoesNotTake) {
  const Image img = pattern(30, 20, false);
  const Rect dst = Rect::fromLTWH(20.4, 30.7, 31, 21);
  struct Case {
    const char* what;
    std::function<void(Canvas&)> draw;
  };
  const std::vector<Case> cases = {
      {"whole-pixel clip across it", [&](Canvas& c) {
         c.clipRect(Rect::fromLTRB(30, 20, 45, 45));
         drawImageSmooth(c, img, dst, smooth(200));
       }},
      {"round clip", [&](Canvas& c) {
         c.clipRRect(RRect::fromRectXY(Rect::fromLTRB(15, 25, 50, 50), 9, 9));
         drawImageSmooth(c, img, dst, smooth(200));
       }},
      {"inside a translucent layer", [&](Canvas& c) {
         c.saveLayer(Rect::fromLTRB(10.5, 10, 100, 100), Paint::fill(Color(0x80FFFFFF)));
         drawImageSmooth(c, img, dst, smooth(255));
         c.restore();
       }},
      {"past the canvas edge", [&](Canvas& c) { drawImageSmooth(c, img, dst.shift({-30, 80}), smooth(160)); }},
      {"turned", [&](Canvas& c) {
         c.translate(50, 40);
         c.rotate(0.4);
         drawImageSmooth(c, img, Rect::fromLTWH(-15, -10, 30, 20), smooth(255));
       }},
      {"unsmoothed", [&](Canvas& c) {
         Paint p = smooth(255);
         p.filterQuality = FilterQuality::none;
         drawImageSmooth(c, img, dst, p);
       }},
      {"added", [&](Canvas& c) {
         Paint p = smooth(255);
         p.blendMode = BlendMode::plus;
         drawImageSmooth(c, img, dst, p);
       }},
  };
  for (const Case& k : cases) {
    const Compared got = compare(k.draw);
    EXPECT_LE(got.maxDiff, 2) << k.what;
    EXPECT_GT(got.changed, 0) << k.what;
  }
}

}  // namespace smooth_image_blit_test_detail
