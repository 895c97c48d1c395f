// One layout painted with several paints must give exactly the pixels of a
// layout made for each paint: a label baked in passes lays its text out once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx_test_util.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image_pixels.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/text.h"

namespace text_paint_with_test_detail {

using namespace engine::gfx;

TextStyle styled(const Paint& p) {
  TextStyle st;
  st.fontSize = 19;
  st.fontWeight = 700;
  st.italic = true;
  st.letterSpacing = 0.35;
  st.foreground = p;
  // A style's shadows are the plain paint's; painting with another paint leaves them out.
  st.shadows = std::vector<TextShadow>{TextShadow{Color(0xFF00FF00), {3, 3}, 2}};
  return st;
}

std::vector<Paint> passes() {
  Paint shadow = Paint::stroke(Color(0x73000000), 5);
  shadow.strokeJoin = StrokeJoin::round;
  shadow.maskFilter = MaskFilter::blur(1);
  Paint outline = Paint::stroke(Color::black(), 5);
  outline.strokeJoin = StrokeJoin::round;
  Paint fill;
  fill.shader = Shader::linearGradient({30, 0}, {30, 24}, {Color(0xFFFFE0A0), Color(0xFFD32F45)});
  return {shadow, outline, fill};
}

std::vector<uint32_t> bake(bool oneLayout, bool recorded) {
  Image img = Image::create(140, 60);
  const std::vector<Paint> ps = passes();
  TextLayout shared("12,345!", styled(ps[1]));
  shared.layout();
  auto draw = [&](Canvas& c) {
    c.scale(1.5);
    for (size_t i = 0; i < ps.size(); ++i) {
      const Offset at{4.0 + 0.5 * double(i), 6};
      if (oneLayout) {
        shared.paintWith(c, at, ps[i]);
      } else {
        TextStyle st = styled(ps[i]);
        st.shadows.reset();
        TextLayout own("12,345!", st);
        own.layout();
        own.paint(c, at);
      }
    }
  };
  {
    Canvas c(img);
    if (recorded) {
      PictureRecorder rec;
      draw(rec.beginRecording());
      c.drawPicture(rec.endRecording());
    } else {
      draw(c);
    }
  }
  return premultipliedPixels(img);
}

TEST(TextPaintWith, OneLayoutPaintsEveryPassExactly) {
  for (bool recorded : {false, true}) {
    const auto own = bake(false, recorded), shared = bake(true, recorded);
    EXPECT_EQ(own, shared) << (recorded ? "recorded" : "direct");
    size_t inked = 0;
    for (uint32_t p : shared) inked += p != 0;
    EXPECT_GT(inked, 300u);
  }
}

}  // namespace text_paint_with_test_detail
