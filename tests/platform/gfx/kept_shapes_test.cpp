// Curved fills and strokes laid from Cairo's kept coverage against the same
// draws through Cairo each time: to the bit, over a background of every
// alpha, for rounded boxes and ovals at many widths, radii, colours and
// sub-pixel offsets, moved whole pixels from where they were kept, inside
// layers, under fractional and shaped clips (where a shape the clip's edge
// could cut goes to Cairo), and neither kept when drawn once nor reused for
// a shape a fraction of a pixel apart. Under whole-pixel clips and regions a
// cut shape is laid from its own cover inside them: the pixels of the shape
// drawn whole.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/detail/kept_shapes.h"
#include "platform/gfx/image.h"
#include "platform/gfx/image_pixels.h"
#include "platform/gfx/path.h"
#include "gfx_test_util.h"

namespace kept_shapes_test_detail {

using namespace engine::gfx;
namespace detail = engine::gfx::detail;

constexpr int kSide = 160;

std::vector<uint32_t> background() { return gfxtest::bandedBackground(kSide); }

struct Drawn {
  std::vector<uint32_t> pixels;
  long hits = 0, misses = 0;
};

Drawn drawWith(bool kept, const std::function<void(Canvas&)>& draw) {
  Image img = Image::create(kSide, kSide);
  EXPECT_TRUE(writePremultiplied(img, background()));
  detail::keptShapesEnabled() = kept;
  const long hits = detail::keptShapeHits(), misses = detail::keptShapeMisses();
  {
    Canvas c(img);
    draw(c);
  }
  detail::keptShapesEnabled() = true;
  return {premultipliedPixels(img), detail::keptShapeHits() - hits, detail::keptShapeMisses() - misses};
}

// Draws with and without the kept shapes; the same pixels. Returns the kept run.
Drawn expectSame(const std::function<void(Canvas&)>& draw) {
  const Drawn on = drawWith(true, draw), off = drawWith(false, draw);
  EXPECT_EQ(gfxtest::firstDifference(on.pixels, off.pixels, kSide), "");
  EXPECT_EQ(off.hits + off.misses, 0);
  return on;
}

Paint strokeOf(uint32_t argb, double width) {
  Paint p = Paint::stroke(Color(argb), width);
  p.antiAlias = true;
  return p;
}

Paint fillOf(uint32_t argb) {
  Paint p;
  p.color = Color(argb);
  p.antiAlias = true;
  return p;
}

TEST(KeptShapes, RoundedBoxesMatchCairoToTheBit) {
  struct Case {
    double radius, width, fx, fy;
    uint32_t color;
  };
  const Case cases[] = {
      {4, 1, 0, 0, 0xFF6B5340},     {4, 1, 0.9, 0.37, 0xCCD4A84B}, {6, 1.5, 0.1, 0.5, 0xD9FFD98A},
      {2, 2.5, 0.5, 0.25, 0x40B8431B}, {12, 1, 0.33, 0.66, 0xFFFFFFFF}, {8, 3, 0.999, 0.01, 0x80203040},
      {3.5, 0.75, 0.26, 0.74, 0xFF000000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "radius " << k.radius << " width " << k.width << " at +" << k.fx << ",+"
                                      << k.fy);
    // Each box kept where it is drawn the second time, laid again at the
    // others, two of them in a layer, whose surface stands elsewhere on the
    // device. The first shape on a surface Cairo may take for clear (the
    // canvas, the new layer, the layer cleared) is Cairo's own.
    auto boxes = [&](Canvas& c) {
      const Offset at[] = {{10, 10}, {52, 10}, {10, 52}, {96, 66}, {96, 110}, {100, 118}};
      for (size_t i = 0; i < 6; ++i) {
        if (i == 3) c.saveLayer(Rect::fromLTWH(84, 56, 76, 104), Paint{});
        if (i == 5) c.drawColor(Color(0), BlendMode::clear);
        const Rect r = Rect::fromLTWH(at[i].x + k.fx, at[i].y + k.fy, 30.5, 26);
        c.drawRRect(RRect::fromRectXY(r, k.radius, k.radius), strokeOf(k.color, k.width));
        if (i == 5) c.restore();
      }
    };
    const Drawn d = expectSame(boxes);
    EXPECT_LE(d.misses, 1);
    EXPECT_GE(d.hits, 1);
  }
}

TEST(KeptShapes, ShapesUnderCutClipsMatchCairo) {
  // A column at a fraction of a pixel (a scroll view beside another) cuts
  // only its edges: tiles inside it are kept, those its edge crosses and
  // those under a rounded clip go to Cairo; over a region of whole pixels
  // too (a repaint of damaged rectangles), and nested twice.
  struct Case {
    const char* name;
    std::function<void(Canvas&)> clip;
  };
  const Case clips[] = {
      {"fractional column", [](Canvas& c) { c.clipRect(Rect{12.4, 8.7, 121.9, 141.3}); }},
      {"nested fractions",
       [](Canvas& c) {
         c.clipRect(Rect{3.25, 2.5, 150.5, 150.75});
         c.clipRect(Rect{12.4, 8.7, 121.9, 141.3});
       }},
      {"region then fraction",
       [](Canvas& c) {
         Path region;
         region.addRect(Rect{0, 0, 80, 160});
         region.addRect(Rect{80, 40, 160, 120});
         c.clipPath(region, false);
         c.clipRect(Rect{12.4, 8.7, 121.9, 141.3});
       }},
      {"fraction then whole pixels",
       [](Canvas& c) {
         c.clipRect(Rect{12.4, 8.7, 121.9, 141.3});
         c.clipRect(Rect{20, 20, 100, 130});
       }},
      {"rounded", [](Canvas& c) { c.clipRRect(RRect::fromRectXY(Rect{12.4, 8.7, 121.9, 141.3}, 10, 10)); }},
  };
  for (const Case& k : clips) {
    SCOPED_TRACE(k.name);
    auto tiles = [&](Canvas& c) {
      c.save();
      k.clip(c);
      c.translate(0.4, 0.3);
      for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
          const Rect r = Rect::fromLTWH(10 + col * 30, 6 + row * 36, 27, 30);
          c.drawRRect(RRect::fromRectXY(r, 4, 4), fillOf(row % 2 ? 0xFF181310 : 0x40B8431B));
          c.drawRRect(RRect::fromRectXY(r.deflate(0.5), 3.5, 3.5), strokeOf(0xFF6B5340, 1));
          c.drawCircle(r.center(), 6.3, strokeOf(0xB0FF8A3D, 1.5));
        }
      c.restore();
    };
    const Drawn d = expectSame(tiles);
    if (std::string(k.name) == "rounded") EXPECT_EQ(d.hits + d.misses, 0);
    else EXPECT_GT(d.hits, 0);
  }
}

// A frame repainted in parts (a window's damage: one rectangle, or a region
// of them) must give inside them the pixels of the frame painted whole. A
// kept shape such a clip cuts is laid from its own cover inside it: Cairo's
// cover of the curve under the cutting clip was a level off in places (a
// panel's rounded border, at the first row of its corner).
TEST(KeptShapes, AShapeCutByWholePixelClipsGetsThePixelsOfItsWholeDraw) {
  constexpr int kW = 1000, kH = 720;
  auto panel = [](Canvas& c) {
    c.drawRect(Rect{0, 0, double(kW), double(kH)}, fillOf(0xFF17120E));
    c.drawRRect(RRect::fromRectXY(Rect::fromLTRB(601, 157, 977, 700), 8, 8), fillOf(0xFF1F1814));
    c.drawRRect(RRect::fromRectXY(Rect::fromLTRB(601.5, 157.5, 976.5, 699.5), 7.5, 7.5), strokeOf(0xFF6B5340, 1));
    c.drawRRect(RRect::fromRectXY(Rect::fromLTRB(820.25, 600.5, 960.5, 690.75), 5, 5), strokeOf(0xCCD4A84B, 1.5));
  };
  auto drawn = [&](const std::vector<Rect>& areas) {
    Image img = Image::create(kW, kH);
    Canvas c(img);
    if (!areas.empty()) {
      Path clip;
      for (const Rect& a : areas) clip.addRect(a);
      c.clipPath(clip, false);
    }
    // Twice, so that the shapes are kept when the clip cuts nothing too.
    panel(c);
    panel(c);
    return img;
  };
  const Image whole = drawn({});
  struct Case {
    const char* name;
    std::vector<Rect> areas;
  };
  const Case cases[] = {
      {"one rectangle", {Rect::fromLTRB(960, 680, 1000, 720)}},
      {"a region", {Rect::fromLTRB(960, 680, 1000, 720), Rect::fromLTRB(0, 0, 10, 10)}},
      {"a region across the curves", {Rect::fromLTRB(900, 600, 973, 695), Rect::fromLTRB(973, 695, 1000, 720),
                                      Rect::fromLTRB(590, 150, 700, 170)}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Image parts = drawn(k.areas);
    int inside = 0, differ = 0;
    std::string first;
    for (const Rect& a : k.areas)
      for (int y = int(a.top); y < int(a.bottom); ++y)
        for (int x = int(a.left); x < int(a.right); ++x) {
          ++inside;
          if (whole.premultipliedPixel(x, y) == parts.premultipliedPixel(x, y)) continue;
          if (!differ++) first = std::to_string(x) + "," + std::to_string(y);
        }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(differ, 0) << "first at " << first;
    // Nothing laid outside the clip.
    EXPECT_EQ(parts.premultipliedPixel(500, 400), 0u);
  }
}

TEST(KeptShapes, TurnedAndScaledShapesMatchCairo) {
  // The pen and the flattening follow the transform: kept per transform.
  auto turned = [](Canvas& c) {
    c.clipRect(Rect{0.5, 0.5, 159.5, 159.5});
    for (int i = 0; i < 3; ++i) {
      c.save();
      c.translate(40 + 50 * i, 80);
      if (i == 1) c.rotate(0.3);
      if (i == 2) c.scale(1.5, 0.8);
      c.drawRRect(RRect::fromRectXY(Rect::fromLTWH(-20, -15, 40, 30), 7, 7), strokeOf(0xE0306090, 2));
      c.drawOval(Rect::fromLTWH(-12, -9, 24, 18), fillOf(0x9070E030));
      c.restore();
    }
  };
  expectSame(turned);
}

TEST(KeptShapes, AShapeDrawnOnceOrAFractionApartIsNotKept) {
  auto apart = [](Canvas& c) {
    const Paint p = strokeOf(0xFF6B5340, 1);
    const auto box = [&](double x, double y, double h, const Paint& with) {
      c.drawRRect(RRect::fromRectXY(Rect::fromLTWH(x, y, 40, h), 4, 4), with);
    };
    // Kept at its third draw (the first is the canvas's first shape)...
    box(10, 10, 30, p);
    box(70, 10, 30, p);
    box(10, 55, 30, p);
    // ...and not laid for these: a quarter pixel over, half a pixel
    // taller, a quarter wider stroke, each drawn once.
    box(70.25, 55, 30, p);
    box(10, 100, 30.5, p);
    box(70, 100, 30, strokeOf(0xFF6B5340, 1.25));
  };
  const Drawn d = expectSame(apart);
  EXPECT_EQ(d.misses, 1);
  EXPECT_EQ(d.hits, 0);
}

}  // namespace kept_shapes_test_detail
