// A blur wide enough to run at a half or a quarter of the pixels comes back
// through our own rows of the library's bilinear sample: the pixels must be
// those the library lays, to the byte, for layers and blurred shapes, added
// or laid over, at odd places and sizes, under a plain clip, a region and a
// shaped clip (which keeps the library's path).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/image_pixels.h"
#include "platform/gfx/path.h"
#include "gfx_test_util.h"

namespace upscaled_composite_test_detail {

using namespace engine::gfx;

constexpr int kSide = 160;

enum class Clip { none, rect, region, shaped };

struct Case {
  const char* name;
  BlendMode mode;
  double sigma;  // 5: worked at a half; 9 and more: at a quarter
  Rect bounds;
  Clip clip;
  bool shape;  // a blurred shape (mask filter) in place of a blurred layer
};

std::vector<uint32_t> draw(const Case& k, bool ours, long& direct) {
  engine::gfx::detail::fastBlitsEnabled() = ours;
  const long before = engine::gfx::detail::directCompositesTaken();
  Image img = Image::create(kSide, kSide);
  // A busy destination: added and laid-over pixels both read it.
  EXPECT_TRUE(writePremultiplied(img, gfxtest::busyBackground(kSide)));
  {
    Canvas c(img);
    switch (k.clip) {
      case Clip::none: break;
      case Clip::rect: c.clipRect(Rect::fromLTRB(21, 17, 139, 97)); break;
      case Clip::region: {
        Path p;
        p.addRect(Rect::fromLTRB(9, 11, 71, 60));
        p.addRect(Rect::fromLTRB(88, 40, 160, 120));
        c.clipPath(p, false);
        break;
      }
      case Clip::shaped: {
        Path p;
        p.addOval(Rect::fromLTRB(13, 9, 151, 117));
        c.clipPath(p, true);
        break;
      }
    }
    Paint glow = Paint::fill(Color(0xFFE0A040));
    if (k.shape) {
      glow.blendMode = k.mode;
      glow.maskFilter = MaskFilter::blur(k.sigma);
      c.drawCircle({k.bounds.left + 31.3, k.bounds.top + 27.6}, 19.2, glow);
      c.drawRect(Rect::fromLTWH(k.bounds.left + 50.5, k.bounds.top + 8.25, 17, 41), glow);
    } else {
      Paint layer;
      layer.blendMode = k.mode;
      layer.imageFilter = ImageFilter::blur(k.sigma, k.sigma);
      c.saveLayer(k.bounds, layer);
      c.drawCircle({k.bounds.left + 31.3, k.bounds.top + 27.6}, 19.2, glow);
      Paint half = Paint::fill(Color(0x8030C0FF));
      c.drawRect(Rect::fromLTWH(k.bounds.left + 50.5, k.bounds.top + 8.25, 17, 41), half);
      c.drawRect(Rect::fromLTWH(k.bounds.left + 3, k.bounds.top + 3, 1, 1), Paint::fill(Color(0xFFFFFFFF)));
      c.restore();
    }
  }
  engine::gfx::detail::fastBlitsEnabled() = true;
  direct = engine::gfx::detail::directCompositesTaken() - before;
  return premultipliedPixels(img);
}

TEST(UpscaledComposite, GivesTheLibrarysPixelsToTheByte) {
  const Case cases[] = {
      {"added, half", BlendMode::plus, 5, Rect::fromLTWH(30.4, 20.7, 91, 77), Clip::none, false},
      {"added, quarter", BlendMode::plus, 9, Rect::fromLTWH(17.2, 13.9, 97, 83), Clip::none, false},
      {"laid over, half", BlendMode::srcOver, 5, Rect::fromLTWH(30.4, 20.7, 91, 77), Clip::none, false},
      {"laid over, quarter", BlendMode::srcOver, 11, Rect::fromLTWH(25, 19, 90, 70), Clip::none, false},
      {"odd place, odd size", BlendMode::plus, 5, Rect::fromLTWH(41.7, 33.1, 63.3, 51.9), Clip::none, false},
      {"over the canvas's edge", BlendMode::plus, 9, Rect::fromLTWH(-20.5, -11, 90, 80), Clip::none, false},
      {"a plain clip", BlendMode::plus, 5, Rect::fromLTWH(30.4, 20.7, 91, 77), Clip::rect, false},
      {"a region", BlendMode::srcOver, 9, Rect::fromLTWH(20, 15, 110, 90), Clip::region, false},
      {"a shaped clip", BlendMode::plus, 5, Rect::fromLTWH(30.4, 20.7, 91, 77), Clip::shaped, false},
      {"a blurred shape, half", BlendMode::srcOver, 5, Rect::fromLTWH(33.3, 29.1, 80, 60), Clip::none, true},
      {"a blurred shape, quarter, added", BlendMode::plus, 9, Rect::fromLTWH(33.3, 29.1, 80, 60), Clip::rect, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    long directOurs = 0, directLibrary = 0;
    const std::vector<uint32_t> ours = draw(k, true, directOurs);
    const std::vector<uint32_t> library = draw(k, false, directLibrary);
    EXPECT_EQ(directLibrary, 0);
    // Our rows lay it wherever the clip is plain or a region.
    if (k.clip != Clip::shaped) {
      EXPECT_GT(directOurs, 0);
    }
    EXPECT_EQ(gfxtest::firstDifference(ours, library, kSide), "");
  }
}

// A layer with nothing in it, or one its clip hides, lays nothing.
TEST(UpscaledComposite, AnEmptyOrHiddenLayerLaysNothing) {
  for (bool hidden : {false, true}) {
    Image img = Image::create(64, 48);
    {
      Canvas c(img);
      c.drawColor(Color(0xFF203040));
      if (hidden) c.clipRect(Rect::fromLTWH(60, 44, 4, 4));
      Paint layer;
      layer.blendMode = BlendMode::plus;
      layer.imageFilter = ImageFilter::blur(9, 9);
      c.saveLayer(Rect::fromLTWH(0, 0, 30, 30), layer);
      if (hidden) c.drawRect(Rect::fromLTWH(2, 2, 10, 10), Paint::fill(Color(0xFFFFFFFF)));
      c.restore();
    }
    const std::vector<uint32_t> px = premultipliedPixels(img);
    for (uint32_t v : px) ASSERT_EQ(v, 0xFF203040u) << (hidden ? "hidden" : "empty");
  }
}

}  // namespace upscaled_composite_test_detail
