// Canvas pixel probes: blend modes, fills, clips, images, layers and filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/embed/app_root.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/picture.h"
#include "gfx_test_util.h"

namespace {

using namespace engine::gfx;
using gfxtest::near;
using gfxtest::Px;
using gfxtest::px;

// Paints small scenes into in-memory images or a raw buffer and checks single pixels, or sums and
// differences over the whole image, against values that can be worked out by hand. The blend table
// is run twice, once as a plain draw and once through a layer, so both routes must agree with the
// same numbers. One shared scene is painted directly, through a recorded picture and through a
// colour-filtered layer, so a change to it affects both the picture test and the identity filter
// test. Expected pixels are premultiplied, in a, r, g, b order.
struct BlendCase {
  const char* name;
  BlendMode mode;
  Color dst, src;
  double want[4];  // premultiplied a, r, g, b in 0..1
};

// Expected values worked out by hand from the compositing formulas.
// A: half-transparent red over opaque (0.4, 0.6, 0.8); B: opaque green over
// half-transparent (0.4, 0.6, 0.8).
constexpr Color kDstA = 0xFF6699CC, kSrcA = 0x80FF0000;
constexpr Color kDstB = 0x806699CC, kSrcB = 0xFF00FF00;

// Red in srcOverA is 0.5 * 1 + 0.5 * 0.4 = 0.7. In plusB the destination's green is premultiplied
// first, 0.5 * 0.6 = 0.3, and 0.3 + 1 clamps to 1. For softLightA a source red of 1 over 0.4 gives
// sqrt(0.4) = 0.63246, and half of that plus half of 0.4 is 0.51623.
const BlendCase kBlendCases[] = {
    {"srcOverA", BlendMode::srcOver, kDstA, kSrcA, {1, 0.7, 0.3, 0.4}},
    {"srcOverB", BlendMode::srcOver, kDstB, kSrcB, {1, 0, 1, 0}},
    {"plusA", BlendMode::plus, kDstA, kSrcA, {1, 0.9, 0.6, 0.8}},
    {"plusB", BlendMode::plus, kDstB, kSrcB, {1, 0.2, 1, 0.4}},
    {"multiplyA", BlendMode::multiply, kDstA, kSrcA, {1, 0.4, 0.3, 0.4}},
    {"multiplyB", BlendMode::multiply, kDstB, kSrcB, {1, 0, 0.8, 0}},
    {"screenA", BlendMode::screen, kDstA, kSrcA, {1, 0.7, 0.6, 0.8}},
    {"screenB", BlendMode::screen, kDstB, kSrcB, {1, 0.2, 1, 0.4}},
    {"softLightA", BlendMode::softLight, kDstA, kSrcA, {1, 0.51623, 0.48, 0.72}},
    {"softLightB", BlendMode::softLight, kDstB, kSrcB, {1, 0.08, 0.887298, 0.32}},
    {"dstOutA", BlendMode::dstOut, kDstA, kSrcA, {0.5, 0.2, 0.3, 0.4}},
    {"dstOutB", BlendMode::dstOut, kDstB, kSrcB, {0, 0, 0, 0}},
    {"dstInA", BlendMode::dstIn, kDstA, kSrcA, {0.5, 0.2, 0.3, 0.4}},
    {"dstInB", BlendMode::dstIn, kDstB, kSrcB, {0.5, 0.2, 0.3, 0.4}},
    {"srcATopA", BlendMode::srcATop, kDstA, kSrcA, {1, 0.7, 0.3, 0.4}},
    {"srcATopB", BlendMode::srcATop, kDstB, kSrcB, {0.5, 0, 0.5, 0}},
    {"modulateA", BlendMode::modulate, kDstA, kSrcA, {0.5, 0.2, 0, 0}},
    {"modulateB", BlendMode::modulate, kDstB, kSrcB, {0.5, 0, 0.3, 0}},
};

// Rounds to the nearest byte: 0.5 becomes 127.5 and then 128, which is the 0x80 alpha of the
// inputs.
Px wantPx(const double w[4]) {
  auto b = [](double v) { return int(std::lround(v * 255)); };
  return {b(w[0]), b(w[1]), b(w[2]), b(w[3])};
}

TEST(CanvasBlend, EachModeOnKnownColours) {
  for (const auto& c : kBlendCases) {
    SCOPED_TRACE(c.name);
    // As a shape draw, and as a layer composited with the mode.
    for (int viaLayer = 0; viaLayer < 2; ++viaLayer) {
      Image img = gfxtest::solid(8, 8, c.dst);
      {
        Canvas cv(img);
        Paint p = Paint::fill(c.src);
        p.blendMode = c.mode;
        if (viaLayer) {
          Paint lp;
          lp.blendMode = c.mode;
          // The layer's bounds match the rect. A larger layer would bring transparent source
          // pixels to the corner probe, and dstIn or modulate would then erase the destination
          // there.
          cv.saveLayer(Rect::fromLTWH(2, 2, 4, 4), lp);
          // The mode sits on the layer's paint alone, so it is applied once, when restore()
          // composites the layer.
          cv.drawRect(Rect::fromLTWH(2, 2, 4, 4), Paint::fill(c.src));
          cv.restore();
        } else {
          cv.drawRect(Rect::fromLTWH(2, 2, 4, 4), p);
        }
      }
      // The table treats 0x80 as 0.5 but it is 128/255, a little more, so exact bytes can be off
      // by one: dstOutA leaves an alpha of 127 where the table gives 128. The tolerance of 2
      // absorbs this.
      EXPECT_TRUE(near(px(img, 3, 3), wantPx(c.want), 2)) << (viaLayer ? "layer" : "draw");
      // Outside the drawn rect the destination stays as it was, for every mode.
      EXPECT_TRUE(near(px(img, 0, 0), {c.dst.alpha(), int(c.dst.premultiplied() >> 16 & 255),
                                       int(c.dst.premultiplied() >> 8 & 255), int(c.dst.premultiplied() & 255)},
                       0));
    }
  }
}

// With both rects wound the same way, a point in the inner one has winding number 2. That is even,
// so evenOdd leaves it empty, but it is not zero, so nonZero fills it. The point (5, 5) has
// winding number 1 and is filled under both rules.
TEST(CanvasFill, EvenOddHoleStaysEmpty) {
  for (auto rule : {PathFillType::evenOdd, PathFillType::nonZero}) {
    Image img = Image::create(40, 40);
    Canvas cv(img);
    Path p;
    p.addRect(Rect::fromLTWH(0, 0, 40, 40));
    p.addRect(Rect::fromLTWH(10, 10, 20, 20));  // same direction as the outer one
    p.fillType = rule;
    cv.drawPath(p, Paint::fill(0xFF0000FF));
    Image probe = img;
    EXPECT_EQ(px(probe, 5, 5).a, 255);
    EXPECT_EQ(px(probe, 20, 20).a, rule == PathFillType::evenOdd ? 0 : 255);
  }
  // The same hole as a clip.
  Image img = Image::create(40, 40);
  {
    Canvas cv(img);
    Path p;
    p.addOval(Rect::fromLTWH(0, 0, 40, 40));
    p.addOval(Rect::fromLTWH(10, 10, 20, 20));
    p.fillType = PathFillType::evenOdd;
    cv.clipPath(p);
    // This paints everywhere the clip allows, so the image shows the clip's own shape. (20, 20)
    // lies in both ovals and is cut out, while (20, 5) is about 15 from the centre, between the
    // radii 10 and 20.
    cv.drawColor(0xFFFFFFFF);
  }
  EXPECT_EQ(px(img, 20, 20).a, 0);
  EXPECT_EQ(px(img, 20, 5).a, 255);
}

// Only the red cell is the source, yet blue texels lie right beside it. A smoothing filter that
// sampled freely near source x = 4 would mix texel 3 with texel 4 and tint the last columns.
TEST(CanvasImage, SourceRectNeverBleedsTheNeighbourCell) {
  // Two 4x4 cells: red | blue.
  Image atlas = Image::create(8, 4);
  {
    Canvas cv(atlas);
    cv.drawRect(Rect::fromLTWH(0, 0, 4, 4), Paint::fill(0xFFFF0000));
    cv.drawRect(Rect::fromLTWH(4, 0, 4, 4), Paint::fill(0xFF0000FF));
  }
  struct Case { FilterQuality q; Rect dst; bool aa; };
  const Case cases[] = {
      {FilterQuality::none, Rect::fromLTWH(0.3, 0.7, 37.1, 37.3), false},
      {FilterQuality::none, Rect::fromLTWH(-0.17, -0.17, 16.34, 16.34), false},  // a tile with bleed margin
      {FilterQuality::low, Rect::fromLTWH(0.3, 0.7, 37.1, 37.3), true},
      {FilterQuality::medium, Rect::fromLTWH(1, 1, 3, 3), true},
  };
  for (const auto& c : cases) {
    Image img = Image::create(40, 40);
    {
      Canvas cv(img);
      cv.scale(1.0);
      Paint p;
      p.filterQuality = c.q;
      p.antiAlias = c.aa;
      cv.drawImageRect(atlas, Rect::fromLTWH(0, 0, 4, 4), c.dst, p);
    }
    // Pixels that were not drawn also have no blue, so a blank image would pass the check below.
    // Counting full reds proves that the cell was drawn.
    int reds = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        Px q = px(img, x, y);
        ASSERT_EQ(q.b, 0) << "blue at " << x << "," << y;
        reds += q.r == 255;
      }
    EXPECT_GT(reds, 0);
  }
}

// A scene touching most of the canvas: recorded and drawn directly must match.
void drawScene(Canvas& c, const Image& sprite) {
  // An opaque ground keeps the finished scene opaque, so a colour matrix run over it has no
  // rounding from dividing by alpha and multiplying back.
  c.drawColor(0xFF202830);
  c.save();
  c.translate(10, 5);
  c.rotate(0.1);
  Paint grad;
  grad.shader = Shader::linearGradient({0, 0}, {80, 0}, {0xFFFF0000, 0xFF0000FF});
  c.drawRRect(RRect::fromRectXY(Rect::fromLTWH(0, 0, 80, 30), 6, 6), grad);
  c.restore();
  Paint radial;
  radial.shader = Shader::radialGradient({60, 60}, 20, {0xFFFFFFFF, 0x00FFFFFF});
  radial.blendMode = BlendMode::plus;
  c.drawCircle({60, 60}, 20, radial);
  Path p;
  p.moveTo(10, 90);
  p.quadraticBezierTo(30, 60, 50, 90);
  p.cubicTo(60, 100, 70, 80, 90, 95);
  Paint st = Paint::stroke(0xFFFFD000, 3);
  st.strokeCap = StrokeCap::round;
  st.dashes = {6, 3};
  c.drawPath(p, st);
  c.save();
  // The rect below runs from x = 20 to 60 and this clip ends at 50, so the blurred layer is cut
  // through the shape and not just through its faint edge.
  c.clipRect(Rect::fromLTWH(0, 0, 50, 120));
  Paint lp;
  lp.imageFilter = ImageFilter::blur(2, 2);
  c.saveLayer(std::nullopt, lp);
  c.drawRect(Rect::fromLTWH(20, 100, 40, 10), Paint::fill(0xFF00FF80));
  // The first restore blurs and composites the layer, still under the clip. The second drops the
  // clip, which would otherwise hide the sprites and triangle further right.
  c.restore();
  c.restore();
  Paint tint;
  tint.colorFilter = ColorFilter::mode(0xFF40FF40, BlendMode::modulate);
  c.drawImageRect(sprite, Rect::fromLTWH(0, 0, 16, 16), Rect::fromLTWH(90, 10, 24, 24), tint);
  RSTransform ts[] = {RSTransform::fromComponents(0, 1, 8, 8, 100, 70), RSTransform::fromComponents(0.7, 0.8, 8, 8, 80, 110)};
  // The three arrays run in parallel: entry i of each gives one sprite's placement, source cell
  // and tint, so they must stay the same length.
  Rect srcs[] = {Rect::fromLTWH(16, 0, 16, 16), Rect::fromLTWH(0, 0, 16, 16)};
  Color cols[] = {0xFFFF8000, 0x8000C0FF};
  Paint add;
  add.blendMode = BlendMode::plus;
  c.drawAtlas(sprite, ts, srcs, cols, BlendMode::modulate, nullptr, add);
  Vertices v;
  // Positions are flat x, y pairs, so these six numbers make three corners, with one colour for
  // each.
  v.positions = {100, 100, 120, 100, 110, 120};
  v.colors = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  c.drawVertices(v, BlendMode::dst, Paint{});
}

TEST(Picture, RasterisedPictureEqualsDrawingDirectly) {
  Image sprite = gfxtest::whiteAtlas();
  Image direct = Image::create(128, 128);
  {
    Canvas cv(direct);
    drawScene(cv, sprite);
  }
  PictureRecorder rec;
  // The canvas belongs to the recorder and is drawn on before endRecording() hands over the
  // picture.
  Canvas& rc = rec.beginRecording(Rect::fromLTWH(0, 0, 128, 128));
  drawScene(rc, sprite);
  Picture pic = rec.endRecording();
  EXPECT_GT(pic.opCount(), 10u);
  Image viaPicture = pic.toImageSync(128, 128);
  EXPECT_TRUE(gfxtest::samePixels(direct, viaPicture)) << "max diff " << gfxtest::maxDiff(direct, viaPicture);
  // Replayed under a transform it lands where the transform says.
  Image shifted = Image::create(128, 128);
  {
    Canvas cv(shifted);
    cv.translate(3, 0);
    cv.drawPicture(pic);
    EXPECT_EQ(cv.getSaveCount(), 1);  // the picture's own saves stay inside it
  }
  // A shift by 3 whole pixels needs no resampling, so the pixel at x = 63 must equal the direct
  // one at 60 exactly.
  EXPECT_EQ(shifted.premultipliedPixel(63, 60), direct.premultipliedPixel(60, 60));
}

TEST(ColorFilterTest, IdentityMatrixChangesNothing) {
  Image sprite = gfxtest::whiteAtlas();
  Image plain = Image::create(128, 128);
  {
    Canvas cv(plain);
    drawScene(cv, sprite);
  }
  Image filtered = Image::create(128, 128);
  {
    Canvas cv(filtered);
    Paint lp;
    lp.colorFilter = ColorFilter::matrix(ColorFilter::identityMatrix());
    // The whole scene is painted into this layer first, and the filter then runs once over the
    // result at restore().
    cv.saveLayer(std::nullopt, lp);
    drawScene(cv, sprite);
    cv.restore();
  }
  EXPECT_TRUE(gfxtest::samePixels(plain, filtered));
}

TEST(ColorFilterTest, MatrixRowsMoveChannels) {
  struct Case {
    const char* name;
    // Four rows of five give the new r, g, b and a. The first four columns weigh the old channels
    // and the fifth adds an offset on the 0 to 255 scale.
    std::array<float, 20> m;
    Color in;
    // The matrix works on straight colour and the result is then premultiplied by the new alpha.
    // For gradeHalf, red 128 * 1.1 - 8 is about 133, and 133 * 128 / 255 gives 67. Applying the
    // matrix to the premultiplied 64 would give about 62.
    Px want;
  };
  const Case cases[] = {
      // Red into blue, alpha kept.
      {"swap", {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 0xFFFF0000, {255, 0, 0, 255}},
      // Keep colour, alpha times 0.25 (the soft-light layer).
      {"alpha", {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0.25f, 0}, 0xFF80FF40, {64, 32, 64, 16}},
      // Constant colour, alpha from the red channel (the cinder masks).
      {"mask", {0, 0, 0, 0, 255, 0, 0, 0, 0, 160, 0, 0, 0, 0, 60, 0.5f, 0, 0, 0, 0}, 0xFFFF0000, {128, 128, 80, 30}},
      // A colour grade with offsets, on an opaque and on a translucent pixel.
      {"gradeOpaque", {1.1f, 0, 0, 0, -8, 0, 1, 0, 0, 0, 0, 0, 0.9f, 0, 6, 0, 0, 0, 1, 0}, 0xFF806040, {255, 133, 96, 64}},
      {"gradeHalf", {1.1f, 0, 0, 0, -8, 0, 1, 0, 0, 0, 0, 0, 0.9f, 0, 6, 0, 0, 0, 1, 0}, 0x80806040, {128, 67, 48, 32}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image img = Image::create(4, 4);
    {
      Canvas cv(img);
      Paint p = Paint::fill(c.in);
      p.colorFilter = ColorFilter::matrix(c.m);
      cv.drawRect(Rect::fromLTWH(0, 0, 4, 4), p);
    }
    EXPECT_TRUE(near(px(img, 1, 1), c.want, 1));
  }
}

TEST(Blur, KeepsTotalAlphaAndLeavesFarPixels) {
  for (double sigma : {1.5, 5.0, 12.0}) {  // full, half and quarter resolution
    SCOPED_TRACE(sigma);
    Image img = Image::create(300, 300);
    {
      Canvas cv(img);
      cv.drawRect(Rect::fromLTWH(1, 1, 1, 1), Paint::fill(0xFFFF0000));  // far away
      Paint lp;
      lp.imageFilter = ImageFilter::blur(sigma, sigma);
      // The bounds leave 30 pixels around the square, which is 2.5 times the widest sigma, so
      // hardly any of the blur falls outside them and the alpha total still holds.
      cv.saveLayer(Rect::fromLTWH(100, 100, 100, 100), lp);
      cv.drawRect(Rect::fromLTWH(130, 130, 40, 40), Paint::fill(0xFFFFFFFF));
      cv.restore();
    }
    const double before = 40.0 * 40 * 255;
    // The lone red pixel adds 255 to the image's alpha sum, so it is taken off before the
    // comparison with the square.
    const double after = double(gfxtest::alphaSum(img)) - 255;
    EXPECT_NEAR(after / before, 1.0, 0.01);
    EXPECT_EQ(img.premultipliedPixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(img.premultipliedPixel(2, 1), 0u);
    // It did spread: the edge of the square is no longer hard.
    EXPECT_LT(px(img, 131, 150).a, 250);
    // Column 128 lies outside the square, which starts at 130. Without a blur it would be 0 and
    // column 131 would be 255.
    EXPECT_GT(px(img, 128, 150).a, 0);
  }
  // A blur mask on a shape (glows): same mass, softer edge.
  Image hard = Image::create(120, 120), soft = Image::create(120, 120);
  {
    Canvas cv(hard);
    cv.drawCircle({60, 60}, 20, Paint::fill(0xFFFFFFFF));
  }
  {
    Canvas cv(soft);
    Paint p = Paint::fill(0xFFFFFFFF);
    p.maskFilter = MaskFilter::blur(4);
    cv.drawCircle({60, 60}, 20, p);
  }
  EXPECT_NEAR(double(gfxtest::alphaSum(soft)) / double(gfxtest::alphaSum(hard)), 1.0, 0.01);
  // Row 84 is about 4.5 pixels beyond the circle's radius of 20, so only the blurred version can
  // reach it.
  EXPECT_GT(px(soft, 60, 84).a, 0);
  EXPECT_EQ(px(hard, 60, 84).a, 0);
}

// Box shadows keep their blurred pixels between frames. A kept shadow must
// look like the one drawn fresh through a path, wherever it lands (whole and
// part pixels, scaled, under a clip), and a second frame must draw the same.
TEST(Filters, KeptBoxShadowsMatchFreshOnes) {
  struct Case {
    const char* name;
    double scale, x, y, radius, sigma;
    uint32_t color;
    bool clip;
  };
  const Case cases[] = {
      {"whole pixels", 1, 30, 20, 6, 4, 0x80000000, false},
      {"part pixels", 1, 30.4, 20.7, 6, 4, 0xFF2040A0, false},
      {"scaled, wide blur", 3, 10, 8, 2, 5, 0x66000000, false},
      {"square, small blur", 2, 15, 12, 0, 1.5, 0xFFFFFFFF, false},
      {"clipped through its middle", 1, 30, 20, 6, 4, 0xC0000000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RRect box = RRect::fromRectXY(Rect::fromLTWH(c.x, c.y, 50, 30), c.radius, c.radius);
    Paint p = Paint::fill(Color(c.color));
    p.maskFilter = MaskFilter::blur(c.sigma);
    // Going through a path gives the fresh reference, while drawRRect takes the kept route. The
    // shift is in whole image pixels.
    auto paint = [&](bool viaPath, int shift) {
      Image img = gfxtest::solid(200, 140, 0xFFF0F0F0);
      Canvas cv(img);
      // The clip is set before the transform, so it is in image pixels and does not move with the
      // shift.
      if (c.clip && !viaPath) cv.clipRect(Rect::fromLTWH(0, 0, 60 * c.scale, 140));
      // Translating before scaling keeps the shift at one image pixel. In the other order, the
      // case with scale 3 would move by 3.
      cv.translate(shift, 0);
      cv.scale(c.scale, c.scale);
      if (viaPath) {
        Path path;
        path.addRRect(box);
        cv.drawPath(path, p);
      } else {
        cv.drawRRect(box, p);
      }
      return img;
    };
    // The fresh one is drawn unclipped: under a clip the kept shadow must
    // still be the whole shadow, cut at the clip's edge.
    const Image fresh = paint(true, 0);
    const int clipRight = c.clip ? int(60 * c.scale) : 200;
    const Image first = paint(false, 0), second = paint(false, 0);
    const Image moved = paint(false, 1);
    int worst = 0;
    for (int y = 0; y < 140; ++y) {
      for (int x = 0; x < 200; ++x) {
        ASSERT_EQ(first.premultipliedPixel(x, y), second.premultipliedPixel(x, y)) << x << "," << y;
        // Right of the clip the background must be untouched to the bit, and the fresh shadow,
        // which is not clipped, has nothing to compare there.
        if (x >= clipRight) {
          ASSERT_EQ(first.premultipliedPixel(x, y), 0xFFF0F0F0u) << x << "," << y;
          continue;
        }
        const Px a = px(fresh, x, y), b = px(first, x, y);
        worst = std::max({worst, std::abs(a.a - b.a), std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        // One whole pixel further on, the kept shadow is the same pixels moved.
        if (x > 0 && !c.clip) {
          ASSERT_EQ(moved.premultipliedPixel(x, y), first.premultipliedPixel(x - 1, y)) << x << "," << y;
        }
      }
    }
    EXPECT_LE(worst, 2);
  }
}

TEST(Layers, AlphaClipAndNesting) {
  Image img = gfxtest::solid(20, 20, 0xFF000000);
  {
    Canvas cv(img);
    cv.clipRect(Rect::fromLTWH(0, 0, 10, 20));
    Paint half;
    // Only the alpha matters for compositing the layer, so black here does not darken it: white at
    // 128/255 over black gives 128.
    half.color = Color(0x80000000);
    cv.saveLayer(std::nullopt, half);
    cv.drawColor(0xFFFFFFFF);
    cv.save();
    cv.clipRRect(RRect::fromRectXY(Rect::fromLTWH(0, 0, 6, 6), 2, 2), false);
    // Replaces the white inside the small rounded clip before the layer is composited, so (3, 3)
    // ends as red at half strength, with no white showing through.
    cv.drawColor(0xFFFF0000);
    cv.restore();
    cv.restore();
    EXPECT_EQ(cv.getSaveCount(), 1);
    cv.restore();  // an extra restore is ignored
  }
  EXPECT_TRUE(near(px(img, 8, 8), {255, 128, 128, 128}, 1));
  EXPECT_TRUE(near(px(img, 3, 3), {255, 128, 0, 0}, 1));
  EXPECT_TRUE(near(px(img, 15, 8), {255, 0, 0, 0}, 0));  // outside the clip
}

TEST(CanvasTarget, DrawsIntoTheWindowBuffer) {
  std::vector<uint8_t> buf(16 * 4 * 10, 0);
  engine::PixelTarget t;
  t.data = buf.data();
  t.width = 10;
  t.height = 4;
  // In bytes: a row of 10 pixels takes 40, which leaves 24 of padding.
  t.stride = 64;  // wider than the row
  {
    Canvas cv(t);
    cv.drawRect(Rect::fromLTWH(0, 0, 2, 2), Paint::fill(0xFF102030));
  }
  uint32_t p;
  std::memcpy(&p, buf.data(), 4);
  EXPECT_EQ(p, 0xFF102030u);
  // One stride down and 4 bytes along is pixel (1, 1), the last corner of the 2 x 2 rect. Code
  // that stepped rows by width would miss it.
  std::memcpy(&p, buf.data() + 64 + 4, 4);
  EXPECT_EQ(p, 0xFF102030u);
  std::memcpy(&p, buf.data() + 64 * 2, 4);
  EXPECT_EQ(p, 0u);
  engine::PixelTarget bad = t;
  // Ten bytes cannot hold a row of 40, so the constructor must throw.
  bad.stride = 10;
  EXPECT_THROW(Canvas{bad}, std::invalid_argument);
}

TEST(CanvasTransform, MatrixReadsBack) {
  PictureRecorder rec;
  Canvas& c = rec.beginRecording();
  c.scale(3);
  c.translate(2, 0);
  c.rotate(M_PI / 2);
  Matrix m = c.getTransform();
  // After a quarter turn a is near 0 and b near 3, so the scale can only be read from the length
  // of both. The offset e is 6 because the translation by 2 comes after the scale by 3.
  EXPECT_NEAR(std::hypot(m.a, m.b), 3, 1e-9);
  EXPECT_NEAR(m.e, 6, 1e-9);
  c.scale(-1, 1);  // mirroring keeps the length of the x axis
  EXPECT_NEAR(std::hypot(c.getTransform().a, c.getTransform().b), 3, 1e-9);
}

}  // namespace
