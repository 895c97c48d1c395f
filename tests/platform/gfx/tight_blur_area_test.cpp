// A blurred stroked text pass works on a scratch area shrunk to its ink; its
// pixels must be exactly those of the generous area, also when the blur runs
// at half or quarter resolution (the shrink keeps that grid).
#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/image_pixels.h"
#include "platform/gfx/text.h"

namespace tight_blur_area_test_detail {

using namespace engine::gfx;

std::vector<uint32_t> draw(double scale, Offset at, double width, double sigma, bool tight) {
  Canvas::setTightFilterAreas(tight);
  Image img = Image::create(260, 120);
  {
    Canvas c(img);
    c.scale(scale);
    Paint p = Paint::stroke(Color(0xC0FF9628), width);
    p.strokeJoin = StrokeJoin::round;
    p.maskFilter = MaskFilter::blur(sigma);
    TextStyle st;
    st.fontSize = 14;
    st.fontWeight = 700;
    st.foreground = p;
    TextLayout text("8,472!", st);
    text.layout();
    text.paintWith(c, at, p);
  }
  Canvas::setTightFilterAreas(true);
  return premultipliedPixels(img);
}

TEST(TightBlurArea, StrokedTextSamePixelsAsTheGenerousArea) {
  struct Case {
    double scale, width, sigma;
    Offset at;
  } cases[] = {
      {3, 1.6, 0.1, {4.3, 5.1}},    // full resolution, box passes of radius 0 skipped
      {3, 1.6, 0.3, {5.17, 6.4}},   // full resolution
      {3, 3.3, 1.6, {6.71, 5.33}},  // half resolution
      {3, 3.3, 1.6, {7.05, 4.9}},   // half resolution, the other grid parity
      {3, 2.0, 3.0, {9.4, 8.2}},    // quarter resolution
      {1.5, 0.5, 1.1, {11.3, 9.7}}, // a hairline-thin stroke
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << k.scale << " sigma " << k.sigma << " at " << k.at.x);
    const auto wide = draw(k.scale, k.at, k.width, k.sigma, false);
    const auto narrow = draw(k.scale, k.at, k.width, k.sigma, true);
    size_t inked = 0;
    for (uint32_t v : wide) inked += v >> 24 != 0;
    EXPECT_GT(inked, 200u);
    EXPECT_EQ(wide, narrow);
  }
}

}  // namespace tight_blur_area_test_detail
