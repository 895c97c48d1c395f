// Gradient fills laid from a kept copy against the same fills through Cairo
// each time: to the bit, over a background of every alpha, for radial and
// linear gradients, opaque and translucent, at sub-pixel offsets, drawn
// again over their own pixels, under whole-pixel, two-box and fractional
// clips (also cutting the fill's edges), and inside a layer whose bounds
// cut it; a fill under a rounded clip, or across the boxes of a region, or
// drawn once, keeps nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/detail/kept_shapes.h"
#include "platform/gfx/image.h"
#include "platform/gfx/image_pixels.h"
#include "platform/gfx/path.h"
#include "gfx_test_util.h"

namespace kept_gradients_test_detail {

using namespace engine::gfx;
namespace detail = engine::gfx::detail;

constexpr int kSide = 220;

std::vector<uint32_t> background() { return gfxtest::bandedBackground(kSide); }

struct Drawn {
  std::vector<uint32_t> pixels;
  long hits = 0, misses = 0;
};

Drawn drawWith(bool kept, const std::function<void(Canvas&)>& draw) {
  Image img = Image::create(kSide, kSide);
  EXPECT_TRUE(writePremultiplied(img, background()));
  detail::keptShapesEnabled() = kept;
  // Cairo's fills, not the canvas's own, on both sides.
  detail::fastFillsEnabled() = false;
  const long hits = detail::keptGradientHits(), misses = detail::keptGradientMisses();
  {
    Canvas c(img);
    // Something drawn first, straight into the pixels: the surface is no
    // longer one Cairo may take for clear.
    c.drawRect(Rect::fromLTWH(0, 0, 4, 4), Paint::fill(Color(0xFF102030)));
    draw(c);
  }
  detail::keptShapesEnabled() = true;
  detail::fastFillsEnabled() = true;
  return {premultipliedPixels(img), detail::keptGradientHits() - hits, detail::keptGradientMisses() - misses};
}

Drawn expectSame(const std::function<void(Canvas&)>& draw) {
  const Drawn on = drawWith(true, draw), off = drawWith(false, draw);
  EXPECT_EQ(gfxtest::firstDifference(on.pixels, off.pixels, kSide), "");
  EXPECT_EQ(off.hits + off.misses, 0);
  return on;
}

Paint floorOf(const Rect& r, bool radial, bool opaque) {
  Paint p;
  p.antiAlias = true;
  const uint32_t a = opaque ? 0xFF000000 : 0x9E000000;
  const std::vector<Color> colors{Color(a | 0xB8431B), Color(0xFF3A1E10), Color(a | 0x120D0A)};
  p.shader = radial ? Shader::radialGradient({r.left + r.width() / 2, r.top + r.height() * 1.2},
                                             1.2 * std::max(r.width(), r.height()), colors, {0, 0.5, 1})
                    : Shader::linearGradient({r.left, r.top}, {r.right, r.bottom}, colors);
  return p;
}

struct Case {
  const char* name;
  bool radial, opaque;
  double fx, fy;
};

const Case kCases[] = {
    {"radial opaque", true, true, 0, 0},          {"radial opaque off the grid", true, true, 0.37, 0.81},
    {"radial opaque, half way", true, true, 0.5, 0.5}, {"linear opaque off the grid", false, true, 0.07, 0.62},
    {"radial translucent", true, false, 0.5, 0.25}, {"linear opaque", false, true, 0.91, 0.13},
    {"linear translucent", false, false, 0.26, 0.74},
};

// Each fill drawn three times at one place (kept the second time, laid
// from the copy the third), over the pixels its first draws left.
void thrice(Canvas& c, const RRect& r, const Paint& p) {
  for (int i = 0; i < 3; ++i) c.drawRRect(r, p);
}

TEST(KeptGradients, FillsMatchCairoToTheBitUnderEveryKindOfClip) {
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    const Rect r = Rect::fromLTWH(20 + k.fx, 14 + k.fy, 150.5, 61);
    const RRect shape = RRect::fromRectXY(r, 12, 12);
    const Paint p = floorOf(r, k.radial, k.opaque);
    struct Clip {
      const char* name;
      bool kept, cuts;
      std::function<void(Canvas&)> apply;
    };
    const Clip clips[] = {
        {"none", true, false, [](Canvas&) {}},
        {"whole pixels", true, false, [](Canvas& c) { c.clipRect(Rect::fromLTWH(10, 10, 200, 100)); }},
        {"fractional, clear of the fill", true, false, [r](Canvas& c) { c.clipRect(Rect{r.left - 2.6, 0, r.right + 2.35, 200.4}); }},
        // The column a fill stretches across, a fraction of a pixel in:
        // its edges cut the fill's sides; then a box that cuts every side.
        {"fractional, cutting", true, true, [r](Canvas& c) { c.clipRect(Rect{r.left + 0.6, 0, r.right - 0.35, 200.4}); }},
        {"fractional, cutting all round", true, true,
         [r](Canvas& c) { c.clipRect(Rect{r.left + 0.6, r.top + 0.3, r.right - 0.35, r.bottom - 0.8}); }},
        {"two boxes, in one", true, false,
         [](Canvas& c) {
           Path two;
           two.addRect(Rect::fromLTWH(0, 0, 200, 100));
           two.addRect(Rect::fromLTWH(0, 120, 100, 30));
           c.clipPath(two, false);
         }},
        {"two boxes, across", false, true,
         [](Canvas& c) {
           Path two;
           two.addRect(Rect::fromLTWH(0, 0, 90, 220));
           two.addRect(Rect::fromLTWH(120, 30, 100, 30));
           c.clipPath(two, false);
         }},
    };
    for (const Clip& clip : clips) {
      SCOPED_TRACE(clip.name);
      const Drawn d = expectSame([&](Canvas& c) {
        c.save();
        clip.apply(c);
        thrice(c, shape, p);
        c.restore();
      });
      // A cut fill is kept for a radial gradient's opaque colours only.
      const bool kept = clip.kept && (!clip.cuts || (k.opaque && k.radial));
      EXPECT_EQ(d.misses, kept ? 1 : 0);
      EXPECT_EQ(d.hits, kept ? 1 : 0);
    }
    // In a layer, whose surface stands elsewhere on the device, under a
    // clip that cuts the fill.
    const Drawn layered = expectSame([&](Canvas& c) {
      c.translate(0, 100);
      c.saveLayer(Rect::fromLTWH(10.5, 5, 200, 100), Paint{});
      c.drawRect(Rect::fromLTWH(40, 10, 8, 8), Paint::fill(Color(0x80FFFFFF)));
      c.clipRect(Rect{r.left + 0.45, r.top - 3, r.right - 0.7, r.bottom + 3});
      thrice(c, shape, p);
      c.restore();
    });
    EXPECT_EQ(layered.hits, k.opaque && k.radial ? 1 : 0);
  }
}

TEST(KeptGradients, ARoundedClipOrAFillDrawnOnceKeepsNothing) {
  const Rect r = Rect::fromLTWH(30.25, 40.5, 120, 70);
  const Paint p = floorOf(r, true, true);
  const Drawn rounded = expectSame([&](Canvas& c) {
    c.clipRRect(RRect::fromRectXY(Rect::fromLTWH(25, 35, 130, 80), 9, 9));
    thrice(c, RRect::fromRectXY(r, 12, 12), p);
  });
  EXPECT_EQ(rounded.hits + rounded.misses, 0);
  // Each a new place: nothing seen twice.
  const Drawn once = expectSame([&](Canvas& c) {
    for (int i = 0; i < 3; ++i) c.drawRRect(RRect::fromRectXY(r.shift({i * 7.0 + 0.123, i * 3.0}), 12, 12), p);
  });
  EXPECT_EQ(once.hits + once.misses, 0);
}

}  // namespace kept_gradients_test_detail
