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
#include "platform/ui/gestures.h"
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

// A black first box (a modal's dimming scrim) at any opacity lays nothing
// on the frame just cleared to black, so its fill may be left out; a box of
// any other colour, or with a border, must still be painted, and so must
// what lies in and over it. Behind a zero padding the same box is painted
// the plain way: the pixels must not tell them apart.
TEST(FrameClear, ABlackFirstBoxPaintsAsIfItWereDrawn) {
  const auto box = [](Color c, double border) {
    BoxDecoration d;
    d.color = c;
    if (border > 0) d.border = {Color(0xFFD4A84B), border};
    return decoratedBox(d, center(sizedBox(40, 30, coloredBox(Color(0x80E0C040)))));
  };
  struct Case {
    std::string name;
    Color color;
    double border;
  };
  const std::vector<Case> cases = {
      {"clear black", Color(0x00000000), 0}, {"half black", Color(0x80000000), 0},
      {"scrim black", Color(0xCC000000), 0}, {"opaque black", Color(0xFF000000), 0},
      {"dark blue", Color(0xCC000010), 0},   {"black with a border", Color(0xCC000000), 1.5},
  };
  const auto tree = [](V first) {
    return stack({positionedFill(offstage(false, gestureDetector(std::move(first), GestureCallbacks{}))),
                  positioned({10, 10, NAN, NAN, 60, 40}, coloredBox(Color(0xFF2060A0)))});
  };
  for (const Case& c : cases) {
    Tester plain{Size{200, 120}};
    plain.mount(tree(padding(EdgeInsets::all(0), box(c.color, c.border))));
    Tester first{Size{200, 120}};
    first.mount(tree(box(c.color, c.border)));
    Tester over{Size{200, 120}};
    over.mount(coloredBox(Color(0xFFE02020)));
    over.mount(tree(box(c.color, c.border)));
    EXPECT_EQ(differingPixels(first.frameImage(), plain.frameImage()), 0) << c.name;
    EXPECT_EQ(differingPixels(over.frameImage(), plain.frameImage()), 0) << c.name;
  }
}

}  // namespace
