// Outlines and shader fills of text drawn from kept glyph masks must give
// the pixels of the general path (stroking or filling the whole layout's
// outline) within a few levels on edge pixels, and a second draw at the
// same sub-pixel phase must reuse them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx_test_util.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/detail/glyph_mask_switch.h"
#include "platform/gfx/text.h"

namespace text_glyph_masks_test_detail {

using namespace engine::gfx;
using engine::gfx::detail::glyphMaskPassesTaken;
using engine::gfx::detail::glyphMasksEnabled;
using engine::gfx::detail::glyphMasksRendered;

struct Pass {
  const char* name;
  Paint paint;
};

Paint roundStroke(Color c, double width) {
  Paint p = Paint::stroke(c, width);
  p.strokeJoin = StrokeJoin::round;
  return p;
}

std::vector<Pass> passes() {
  Paint shadow = roundStroke(Color(0x73000000), 1.64);
  shadow.maskFilter = MaskFilter::blur(0.32);
  Paint glow = roundStroke(Color(0xCCFF9628), 3.3);
  glow.maskFilter = MaskFilter::blur(1.6);
  Paint miter = Paint::stroke(Color(0xFF102030), 1.2);
  miter.strokeJoin = StrokeJoin::miter;
  miter.strokeMiterLimit = 3;
  Paint fill;
  fill.shader = Shader::linearGradient({10, 0}, {10, 8}, {Color(0xFFFFE0A0), Color(0xFFD32F45), Color(0xFF601020)});
  return {{"shadow", shadow}, {"glow", glow}, {"outline", roundStroke(Color::black(), 1.64)},
          {"miter", miter},   {"fill", fill}};
}

struct Case {
  const char* text;
  double fontSize, scale, x, y;
  bool italic;
};

TextStyle style(const Case& k) {
  TextStyle st;
  st.fontFamilies = {"DejaVu Sans"};
  st.fontWeight = 700;
  st.italic = k.italic;
  st.letterSpacing = 0.35;
  st.height = 1.0;
  st.fontSize = k.fontSize;
  return st;
}

Image draw(const TextLayout& layout, const Case& k, const Paint& p, bool masks) {
  glyphMasksEnabled() = masks;
  Image img = Image::create(int(std::ceil((layout.width() + 2 * k.fontSize) * k.scale)) + 8,
                            int(std::ceil((layout.height() + 2 * k.fontSize) * k.scale)) + 8);
  {
    Canvas c(img);
    c.scale(k.scale);
    layout.paintWith(c, {k.x, k.y}, p);
  }
  glyphMasksEnabled() = true;
  return img;
}

TEST(TextGlyphMasks, PassesMatchTheGeneralPathAndAreKept) {
  // Labels at the scales they are baked at, fractional origins, a sign and
  // a suffix, a second line, and plain upright text with kerned pairs.
  const Case cases[] = {{"1234", 6.3, 3, 3.15, 3.15, true},    {"9999K", 7.875, 3, 7.9, 8.6, true},
                        {"-150K", 6.3, 2.25, 3.4, 3.7, true},  {"+42", 6.3 * 1.8, 1.75, 5.0, 5.5, true},
                        {"808\n1", 6.3, 2.5, 3.3, 3.3, true}, {"Av Wo!", 9, 2, 4.4, 4.1, false}};
  for (const Case& k : cases) {
    TextLayout layout(k.text, style(k));
    layout.layout();
    for (const Pass& pass : passes()) {
      SCOPED_TRACE(testing::Message() << k.text << " " << pass.name << " at scale " << k.scale);
      const Image general = draw(layout, k, pass.paint, false);
      const long before = glyphMaskPassesTaken();
      const Image masked = draw(layout, k, pass.paint, true);
      EXPECT_EQ(glyphMaskPassesTaken(), before + 1);
      EXPECT_GT(gfxtest::coveredPixels(general), 100);
      // Each mask is covered on its own, so a row that the general path
      // samples in sub-rows for another glyph's sake may be covered
      // exactly here: edge pixels move by a few levels, no more.
      const auto d = gfxtest::pixelDifference(general, masked, 2);
      EXPECT_LE(d.largest, 16);
      EXPECT_LE(d.beyond * 25, d.inked);
      const long kept = glyphMasksRendered();
      EXPECT_TRUE(gfxtest::samePixels(draw(layout, k, pass.paint, true), masked));
      EXPECT_EQ(glyphMasksRendered(), kept);  // the second draw rendered nothing
    }
  }
}

TEST(TextGlyphMasks, TextItCannotTakeGoesTheGeneralWay) {
  struct Refused {
    const char* why;
    std::string text;
    double strokeWidth;
    bool underline;
  };
  // A stroke that reaches past a glyph's neighbours, an underline (drawn
  // by the renderer as a rectangle) and text too long to keep per glyph.
  const Refused cases[] = {{"wide stroke", "11111111", 20, false},
                           {"underline", "1234", 1.64, true},
                           {"long", std::string(80, '7'), 1.64, false}};
  for (const Refused& r : cases) {
    SCOPED_TRACE(r.why);
    const Case k{"", 6.3, 3, 3.3, 3.3, true};
    TextStyle st = style(k);
    st.underline = r.underline;
    TextLayout layout(r.text, st);
    layout.layout();
    const Paint p = roundStroke(Color::black(), r.strokeWidth);
    const Image general = draw(layout, k, p, false);
    const long before = glyphMaskPassesTaken();
    const Image masked = draw(layout, k, p, true);
    EXPECT_EQ(glyphMaskPassesTaken(), before);
    EXPECT_TRUE(gfxtest::samePixels(general, masked));
  }
}

}  // namespace text_glyph_masks_test_detail
