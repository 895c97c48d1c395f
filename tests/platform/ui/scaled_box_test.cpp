/*
 * Mounts small trees in a headless window to check that a scaled box converts sizes and taps
 * between its child's units and the window's, and that global key handlers run in order. Each test
 * builds its own Tester, then compares measured rectangles or what its callbacks recorded. No
 * state passes between tests.
 */
#include <gtest/gtest.h>

#include "platform/testing/tester.h"
#include "platform/ui/gestures.h"
#include "platform/ui/layout.h"
#include "platform/ui/scaled_box.h"

using namespace engine::ui;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

TEST(HudScaledBox, LaysTheChildOutInTheUnscaledRoom) {
  Tester t({800, 600});
  t.mount(align(Alignment::topLeft(),
                sizedBox(200, 100, hudScaledBox(0.5, keyed("inner", expandBox())))));
  // size() is in the child's own units, 200 / 0.5 by 100 / 0.5, while rectOf gives the window
  // rectangle after scaling.
  auto* inner = t.find(find::byKey("inner")).renderBox();
  EXPECT_EQ(inner->size(), (Size{400, 200}));
  EXPECT_EQ(t.rectOf(find::byKey("inner")), Rect::fromLTWH(0, 0, 200, 100));
}

TEST(HudScaledBox, TakesTheScaledChildSizeAndMapsTaps) {
  Tester t({800, 600});
  int taps = 0;
  t.mount(align(Alignment::topLeft(),
                hudScaledBox(2, row({sizedBox(50, 20), keyed("button", onTap(sizedBox(50, 20), [&] { ++taps; }))},
                                    {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min}))));
  // The button starts 50 into the row, so at scale 2 its left edge is 100.
  EXPECT_EQ(t.rectOf(find::byKey("button")), Rect::fromLTWH(100, 0, 100, 40));
  // Maps back to (75, 15) in the row.
  t.tapAt({150, 30});  // inside the scaled button, outside its unscaled box
  EXPECT_EQ(taps, 1);
  t.tapAt({60, 10});  // the unscaled spot belongs to the first box
  EXPECT_EQ(taps, 1);
}

TEST(HudScaledBox, WithoutAChildItTakesTheSmallestSize) {
  Tester t({800, 600});
  t.mount(align(Alignment::topLeft(), keyed("box", hudScaledBox(3, nullptr))));
  EXPECT_EQ(t.rectOf(find::byKey("box")).size(), (Size{0, 0}));
}

TEST(GlobalKeyHandlers, TheMostRecentRunsFirstAndStopsTheOthers) {
  Tester t({400, 400});
  t.mount(sizedBox(10, 10));
  std::vector<std::string> seen;
  auto& focus = t.root().focus();
  int game = focus.addGlobalHandler([&](const engine::KeyEvent&) {
    seen.push_back("game");
    return true;
  });
  int card = focus.addGlobalHandler([&](const engine::KeyEvent& e) {
    seen.push_back("card");
    return e.keyval == 0xff0d;  // Enter
  });
  // The card handler returns true, so the game handler never sees this key.
  EXPECT_TRUE(t.sendKey(0xff0d));
  EXPECT_EQ(seen, (std::vector<std::string>{"card"}));
  seen.clear();
  EXPECT_TRUE(t.sendKey('a'));
  EXPECT_EQ(seen, (std::vector<std::string>{"card", "game"}));
  // Both lambdas refer to seen, which is destroyed before t, so they are removed while it still
  // exists.
  focus.removeGlobalHandler(card);
  focus.removeGlobalHandler(game);
}

}  // namespace
