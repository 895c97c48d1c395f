// A whole frame is cleared before it is painted unless its first box is one
// opaque colour over all of it. Whatever the first box is, nothing of the
// frame before may show through: a frame painted over an old one must be the
// frame painted on fresh pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/gfx_test_util.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"

namespace {

using gfxtest::differingPixels;
using namespace engine::ui;
using engine::testing::Tester;

V rounded(Color c, double radius) {
  BoxDecoration d;
  d.color = c;
  d.borderRadius = radius;
  return decoratedBox(d);
}

TEST(FrameClear, NoPixelOfTheLastFrameShowsUnderAnyFirstBox) {
  const Color veil(0x99000000);
  struct Case {
    std::string name;
    std::function<V()> view;
  };
  const std::vector<Case> cases = {
      {"opaque cover under a veil",
       [&] { return stack({positionedFill(coloredBox(Color(0xFF203020))), positionedFill(coloredBox(veil))}); }},
      {"translucent first box", [&] { return stack({positionedFill(coloredBox(Color(0x8020A020)))}); }},
      {"rounded corners", [&] { return stack({positionedFill(rounded(Color(0xFF2020A0), 24))}); }},
      {"inset by ten", [&] { return stack({positioned({10, 10, 0, 0, NAN, NAN}, coloredBox(Color(0xFF2020A0)))}); }},
      {"smaller than the frame", [&] { return stack({positioned({0, 0, NAN, NAN, 100, 100}, coloredBox(Color(0xFF2020A0)))}); }},
      {"opaque box at half opacity", [&] { return stack({positionedFill(opacity(0.5, coloredBox(Color(0xFF2020A0))))}); }},
      {"opaque box under a half-opacity root", [&] { return opacity(0.5, coloredBox(Color(0xFF2020A0))); }},
      {"opaque box beside an empty stack", [&] { return stack({positionedFill(stack({})), positionedFill(coloredBox(veil))}); }},
  };
  for (const Case& c : cases) {
    Tester fresh{Size{200, 120}};
    fresh.mount(c.view());
    Tester over{Size{200, 120}};
    over.mount(coloredBox(Color(0xFFE02020)));
    over.mount(c.view());
    EXPECT_EQ(gfxtest::differingPixels(over.frameImage(), fresh.frameImage()), 0) << c.name;
  }
}

}  // namespace
