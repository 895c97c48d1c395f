// A test screen of shapes, layers, sprites and text, written to a PNG in the
// build folder so that a person can look at it; checks a few landmarks.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gfx/canvas.h"
#include "platform/gfx/text.h"
#include "gfx_test_util.h"

namespace {

using namespace engine::gfx;

// Paints one picture from back to front, so each step relies on what is already under it: shadow,
// panel, border, then text, and a black strip before the additive sprites. The canvas lives in an
// inner scope that ends before the image is written out and read. Only the star is checked by
// pixel; the rest is there to be looked at in the PNG.
TEST(TestScreen, RendersAndWritesPng) {
  Image img = Image::create(640, 360);
  Image atlas = gfxtest::whiteAtlas();
  {
    Canvas c(img);
    Paint sky;
    sky.shader = Shader::linearGradient({0, 0}, {0, 360}, {0xFF101830, 0xFF402018});
    c.drawRect(Rect::fromLTWH(0, 0, 640, 360), sky);
    // Rounded panel with a soft shadow.
    Paint shadow = Paint::fill(0xA0000000);
    shadow.maskFilter = MaskFilter::blur(6);
    c.drawRRect(RRect::fromRectXY(Rect::fromLTWH(28, 28, 260, 140), 12, 12), shadow);
    c.drawRRect(RRect::fromRectXY(Rect::fromLTWH(20, 20, 260, 140), 12, 12), Paint::fill(0xFF2A2F3A));
    Paint border = Paint::stroke(0xFFD4A84B, 2);
    c.drawRRect(RRect::fromRectXY(Rect::fromLTWH(20, 20, 260, 140), 12, 12), border);
    TextStyle title;
    title.fontFamilies = {"Ancient", "DejaVu Sans"};
    title.fontSize = 36;
    title.fontWeight = 700;
    title.letterSpacing = 4;
    title.color = Color(0xFFFFB04A);
    title.shadows = std::vector<TextShadow>{{0xFFFF5C28, {0, 0}, 12}};
    TextLayout t("VORTHUNE", title, ParagraphStyle{TextAlign::center});
    // The width is that of the panel and the text is painted at the panel's left edge, so centring
    // in the layout centres the title on the panel.
    t.layout(260);
    t.paint(c, {20, 40});
    TextStyle body;
    body.fontFamilies = {"DejaVu Sans"};
    body.fontSize = 13;
    body.color = Color(0xFFE8E0D0);
    ParagraphStyle para;
    para.maxLines = 2;
    para.ellipsis = "\u2026";
    TextLayout b("Explore, craft and solve mysteries in a world of lands, towns and islands stacked above and below.",
                 body, para);
    b.layout(230);
    b.paint(c, {35, 100});
    // Outlined number.
    TextStyle num;
    num.fontFamilies = {"DejaVu Sans"};
    num.fontSize = 28;
    num.fontWeight = 700;
    num.italic = true;
    // Both styles are copies of one, so the two texts differ only in their foreground paint. The
    // outline is painted first and the fill goes over it at the same place, leaving the outer part
    // of the stroke visible.
    TextStyle outline = num;
    Paint st = Paint::stroke(0xFF000000, 5);
    st.strokeJoin = StrokeJoin::round;
    outline.foreground = st;
    TextStyle fill = num;
    Paint grad;
    grad.shader = Shader::linearGradient({0, 200}, {0, 236}, {0xFFFFE08A, 0xFFD32F45, 0xFF801020});
    fill.foreground = grad;
    TextLayout(std::string("-150K"), outline).paint(c, {30, 200});
    TextLayout(std::string("-150K"), fill).paint(c, {30, 200});
    // Paths: a star with an even-odd hole, a dashed arc.
    Path star;
    for (int i = 0; i < 5; ++i) {
      // Each step turns 144 degrees from the top point (420, 30), passing over one tip of the
      // five. The edges therefore cross and wind twice around the middle, which the even-odd rule
      // leaves empty.
      double a = -M_PI / 2 + i * 4 * M_PI / 5;
      double x = 420 + 60 * std::cos(a), y = 90 + 60 * std::sin(a);
      if (i == 0) star.moveTo(x, y); else star.lineTo(x, y);
    }
    star.close();
    star.fillType = PathFillType::evenOdd;
    c.drawPath(star, Paint::fill(0xFF7AD8FF));
    Paint dash = Paint::stroke(0xFFA8D060, 4);
    dash.dashes = {10, 6};
    dash.strokeCap = StrokeCap::round;
    c.drawArc(Rect::fromCircle({560, 90}, 45), 0, 1.6 * M_PI, false, dash);
    // Additive glow sprites on a dark strip, with a bloom layer.
    c.drawRect(Rect::fromLTWH(320, 180, 300, 160), Paint::fill(0xFF000000));
    std::vector<RSTransform> ts;
    std::vector<Rect> srcs;
    std::vector<Color> cols;
    for (int i = 0; i < 40; ++i) {
      // Scales run from 0.5 to 1.7, so a 16 px sprite reaches at most 13.6 px from its centre.
      // With centres at x 340 to 599 and y 200 to 319, all sprites stay inside the black strip.
      ts.push_back(RSTransform::fromComponents(0, 0.5 + (i % 5) * 0.3, 8, 8, 340 + (i * 37) % 260, 200 + (i * 53) % 120));
      srcs.push_back(Rect::fromLTWH(16, 0, 16, 16));
      cols.push_back(i % 2 ? Color(0xFFFF6A14) : Color(0xFF50B4FF));
    }
    Paint add;
    add.blendMode = BlendMode::plus;
    add.filterQuality = FilterQuality::low;
    Paint bloom;
    bloom.blendMode = BlendMode::plus;
    bloom.imageFilter = ImageFilter::blur(7, 7);
    // The blur and the plus blend apply to the layer as a whole when restore puts it back. The
    // same sprites are then drawn again without blur, so sharp shapes sit on their own glow.
    c.saveLayer(Rect::fromLTWH(320, 180, 300, 160), bloom);
    c.drawAtlas(atlas, ts, srcs, cols, BlendMode::modulate, nullptr, add);
    c.restore();
    c.drawAtlas(atlas, ts, srcs, cols, BlendMode::modulate, nullptr, add);
    // A light mesh tint.
    Vertices v;
    v.positions = {20, 260, 300, 260, 20, 350, 300, 350};
    v.colors = {0x60FF0000, 0x6000FF00, 0x600000FF, 0x60FFFFFF};
    // The two triangles share the edge between corners 1 and 2 and together fill the rectangle.
    v.indices = {0, 1, 2, 1, 3, 2};
    Paint plus;
    plus.blendMode = BlendMode::plus;
    c.drawVertices(v, BlendMode::dst, plus);
  }
  const std::string out = std::string(VORTHUNE_BUILD_DIR) + "/gfx_test_screen.png";
  ASSERT_TRUE(img.writePng(out));
  // The star's centre is the even-odd hole: the dark sky shows through.
  auto hole = gfxtest::px(img, 420, 95);
  EXPECT_LT(hole.b, 100);
  // This is 10 px below the top tip, where the arm is only about 6 px wide, so moving the star
  // means moving this point too.
  auto arm = gfxtest::px(img, 420, 40);
  EXPECT_GT(arm.b, 200);
}

}  // namespace
