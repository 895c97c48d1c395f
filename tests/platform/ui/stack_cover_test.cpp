// A flat fill under a stack's first child (a modal's scrim) is painted only
// around the inside of a later child's opaque box, and a box's flat fill
// only around the opaque box its child paints first (a page's backdrop
// under a full-window stage). Every pixel must be the one the whole fill
// under the box gives: round corners, a border, a shadow, half pixels, a
// scale and boxes between the two all show.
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

using namespace engine::ui;
using engine::testing::Tester;

BoxDecoration panelFrame() {
  BoxDecoration d;
  d.color = Color(0xFF17120E);
  d.border = BorderSide{Color(0xFFD4A84B), 1.5};
  d.borderRadius = 12;
  d.shadows = {BoxShadow{Color(0x99000000), {0, 6}, 18, 0}};
  return d;
}

V panelAt(PositionedSpec at, BoxDecoration d) {
  return positioned(at, decoratedBox(std::move(d), padding(EdgeInsets::all(8), coloredBox(Color(0xFF3050A0)))));
}

TEST(StackCover, AScrimCutAroundAnOpaquePanelPaintsThePixelsOfTheWholeScrim) {
  const Color scrim(0xCC000000);
  const PositionedSpec middle{40, 30, NAN, NAN, 160, 90};
  BoxDecoration gradient = panelFrame();
  gradient.gradient = Gradient{};
  gradient.gradient->colors = {Color(0xFF402010), Color(0xFF104020)};
  BoxDecoration square = panelFrame();
  square.borderRadius = 0;
  BoxDecoration translucent = panelFrame();
  translucent.color = Color(0xF017120E);
  struct Case {
    std::string name;
    // The stack's first child and the children over it.
    V first;
    std::vector<V> over;
    std::function<V(V)> around = [](V v) { return v; };
  };
  const std::vector<Case> cases = {
      {"round bordered panel", positionedFill(coloredBox(scrim)), {panelAt(middle, panelFrame())}},
      {"panel on half pixels", positionedFill(coloredBox(scrim)), {panelAt({40.5, 30.25, NAN, NAN, 160.5, 90.75}, panelFrame())}},
      {"opaque gradient", positionedFill(coloredBox(scrim)), {panelAt(middle, gradient)}},
      {"square corners", positionedFill(coloredBox(scrim)), {panelAt(middle, square)}},
      {"translucent panel", positionedFill(coloredBox(scrim)), {panelAt(middle, translucent)}},
      {"scrim on half pixels", positioned({0.5, 0.5, 0.5, 0.5, NAN, NAN}, coloredBox(scrim)), {panelAt(middle, panelFrame())}},
      {"panel past the scrim's edge", positioned({0, 0, NAN, NAN, 100, 100}, coloredBox(scrim)),
       {panelAt(middle, panelFrame())}},
      {"a box between them", positionedFill(coloredBox(scrim)),
       {positioned({20, 20, NAN, NAN, 80, 60}, coloredBox(Color(0x8040E040))), panelAt(middle, panelFrame())}},
      {"opaque scrim", positionedFill(coloredBox(Color(0xFF101010))), {panelAt(middle, panelFrame())}},
      {"scaled by 1.5", positionedFill(coloredBox(scrim)), {panelAt(middle, panelFrame())},
       [](V v) { return scale(1.5, v, Alignment::topLeft()); }},
      {"turned", positionedFill(coloredBox(scrim)), {panelAt(middle, panelFrame())},
       [](V v) { return rotate(0.2, v); }},
  };
  for (const Case& c : cases) {
    // The reference paints the scrim in a stack of its own, where no later
    // sibling covers it.
    std::vector<V> cut{c.first}, whole{positionedFill(stack({c.first}, {Alignment::topLeft(), StackFit::expand}))};
    for (const V& v : c.over) {
      cut.push_back(v);
      whole.push_back(v);
    }
    const auto scene = [&](std::vector<V> kids) {
      return stack({positionedFill(coloredBox(Color(0xFFE0C040))), positionedFill(c.around(stack(std::move(kids))))},
                   {Alignment::topLeft(), StackFit::expand});
    };
    Tester a{Size{240, 160}};
    a.mount(scene(cut));
    Tester b{Size{240, 160}};
    b.mount(scene(whole));
    EXPECT_EQ(gfxtest::differingPixels(a.frameImage(), b.frameImage()), 0) << c.name;
  }
}

TEST(StackCover, AFillUnderTheOpaqueBoxItsChildPaintsFirstPaintsThePixelsOfTheWholeFill) {
  const Color black(0xFF000000), dark(0xFF050404);
  const PositionedSpec middle{40, 30, NAN, NAN, 160, 90};
  const auto stage = [&](Color under) {
    return stack({positionedFill(coloredBox(under)), panelAt(middle, panelFrame())},
                 {Alignment::topLeft(), StackFit::expand});
  };
  struct Case {
    std::string name;
    Color page;
    V child;
    std::function<V(V)> around = [](V v) { return v; };
  };
  const std::vector<Case> cases = {
      {"opaque stage", black, stage(dark)},
      {"translucent page over it", Color(0x80402010), stage(dark)},
      {"translucent stage", black, stage(Color(0xC0050404))},
      {"stage on half pixels", black, padding(EdgeInsets::all(10.5), stage(dark))},
      {"stage past the page's edge", black,
       stack({positioned({-20, -10, NAN, NAN, 300, 120}, coloredBox(dark)), panelAt(middle, panelFrame())})},
      {"round stage", black, decoratedBox(panelFrame(), stage(dark))},
      {"scaled by 1.5", black, stage(dark), [](V v) { return scale(1.5, v, Alignment::topLeft()); }},
      {"turned", black, stage(dark), [](V v) { return rotate(0.2, v); }},
  };
  for (const Case& c : cases) {
    // The reference puts a boundary between the page and its child, which
    // the walk to the first painted box does not pass.
    const auto scene = [&](V child) {
      return stack({positionedFill(coloredBox(Color(0xFFE0C040))), positionedFill(c.around(coloredBox(c.page, child)))},
                   {Alignment::topLeft(), StackFit::expand});
    };
    Tester a{Size{240, 160}};
    a.mount(scene(c.child));
    Tester b{Size{240, 160}};
    b.mount(scene(repaintBoundary(c.child)));
    EXPECT_EQ(gfxtest::differingPixels(a.frameImage(), b.frameImage()), 0) << c.name;
  }
}

}  // namespace
