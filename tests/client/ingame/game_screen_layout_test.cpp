/*
 * Pins the screen geometry as pure arithmetic, with no interface mounted. Most tests fill a
 * GameScreenLayoutInputs, often by way of soloInputs, pass it to GameScreenLayout::resolve and
 * compare the resulting rectangles with hand-worked pixels. Stage, world window and panes are in
 * screen coordinates, while localWorldWindow, the threat zoom and the padding bars count from the
 * stage's own corner. The remaining tests cover the design frame, the zoom floor and the threshold
 * for reporting a new top bar height.
 */
#include <gtest/gtest.h>

#include "components/game/world/game_world_view.h"
#include "components/ui/ingame/game_screen_layout.h"

using namespace vorthune;

namespace {

// The baseline is solo play at zoom 3 with a 6 px bottom inset, which is why docked stages on a
// 1080 px screen end at 1074. Tests override single fields afterwards, so changing a default here
// shifts the expected numbers in several of them.
GameScreenLayoutInputs soloInputs(Size size, bool panes = true, double topBar = 40) {
  GameScreenLayoutInputs in;
  in.size = size;
  in.sidePanes = panes;
  in.topBarHeight = topBar;
  in.bottomSafeInset = 6;
  in.bottomHudInset = bottomHudInsetFor(1, 0);
  in.zoom = 3;
  return in;
}

TEST(GameWorldFrame, DesignFrameFitsEveryScreenShape) {
  struct Case {
    Size screen;
    Rect frame;
    double scale;
  };
  // The last two screens have almost the same shape but resolve differently: 2560 x 1080 keeps
  // scale 1 and centres a 1920 px frame with (2560 - 1920) / 2 = 320 px margins, while 2400 x 1000
  // is filled edge to edge at 2400 / 1920 = 1.25.
  const Case cases[] = {
      {{1280, 720}, Rect::fromLTWH(0, 0, 1280, 720), 1},
      {{3840, 2160}, Rect::fromLTWH(0, 0, 3840, 2160), 2},
      {{2560, 1080}, Rect::fromLTWH(320, 0, 1920, 1080), 1},
      {{2400, 1000}, Rect::fromLTWH(0, 0, 2400, 1000), 1.25},
  };
  for (const auto& c : cases) {
    auto f = GameWorldViewLayout::fromSize({c.screen.width, c.screen.height});
    EXPECT_EQ(f.rect, c.frame) << c.screen.width << "x" << c.screen.height;
    EXPECT_DOUBLE_EQ(f.scale, c.scale) << c.screen.width << "x" << c.screen.height;
  }
}

TEST(GameWorldFrame, ServerPlayZoomFloorIsTheDoubleProduct) {
  // Exactly the value the settings store's 60 % minimum gives, not 1.8.
  EXPECT_EQ(kServerPlayMinZoom, 1.7999999999999998);
  // Half of zoom 3 is 1.5, which server play raises to the floor and solo play keeps. The
  // comparison must stay exact, since EXPECT_DOUBLE_EQ would also accept the neighbouring double
  // 1.8.
  EXPECT_EQ(gameScreenZoom(50, true), 0.6 * 3);
  EXPECT_EQ(gameScreenZoom(50, false), 1.5);
  EXPECT_EQ(resolveGameWorldZoom({1920, 1080}, true, nullptr, 1.5), 0.6 * 3);
}

TEST(GameScreenLayout, SoloWideScreenDocksBothPanesBesideTheStage) {
  auto l = GameScreenLayout::resolve(soloInputs({1920, 1080}));
  EXPECT_EQ(l.stageRect, Rect::fromLTRB(360, 0, 1560, 1074));
  EXPECT_EQ(l.worldWindow, l.stageRect);
  EXPECT_DOUBLE_EQ(l.worldScale, 1);
  // Both panes are optional, so the ASSERT has to stop the test before they are dereferenced.
  ASSERT_TRUE(l.leftPaneRect && l.rightPaneRect);
  // Panes start below the 40 px top bar, whereas the stage runs up behind it to 0.
  EXPECT_EQ(*l.leftPaneRect, Rect::fromLTRB(0, 40, 360, 1074));
  EXPECT_EQ(*l.rightPaneRect, Rect::fromLTRB(1560, 40, 1920, 1074));
  EXPECT_FALSE(l.worldLifted);
  EXPECT_DOUBLE_EQ(l.hudRightInset(), 360);
  EXPECT_EQ(l.localWorldWindow(), Rect::fromLTWH(0, 0, 1200, 1074));
}

TEST(GameScreenLayout, UltraWideUsesTheFrameMarginsAsPanes) {
  auto l = GameScreenLayout::resolve(soloInputs({2560, 1080}));
  EXPECT_EQ(l.stageRect, Rect::fromLTWH(320, 0, 1920, 1080));
  ASSERT_TRUE(l.leftPaneRect && l.rightPaneRect);
  EXPECT_DOUBLE_EQ(l.leftPaneRect->width(), 320);
  EXPECT_DOUBLE_EQ(l.rightPaneRect->width(), 320);
}

TEST(GameScreenLayout, PanesOffGivesNoDockAndNoPanes) {
  for (Size s : {Size{1920, 1080}, Size{2560, 1080}}) {
    auto l = GameScreenLayout::resolve(soloInputs(s, false));
    EXPECT_FALSE(l.leftPaneRect);
    EXPECT_FALSE(l.rightPaneRect);
    // The design frame leaves no room below it for the bottom HUD block.
    EXPECT_FALSE(l.worldLifted);
  }
  // A tall screen lifts the world above the bottom HUD block (146.8 px),
  // centred in the band under the 40 px top bar.
  auto tall = GameScreenLayout::resolve(soloInputs({1920, 1400}, false));
  EXPECT_TRUE(tall.worldLifted);
  // Works out as 1293.2 / 2 - 540 = 106.6, so the 1080 px stage ends at 1186.6, above the HUD
  // block's upper edge at 1253.2.
  EXPECT_DOUBLE_EQ(tall.stageRect.top, (40 + 1400 - 146.8) / 2 - 540);
  EXPECT_DOUBLE_EQ(tall.stageRect.height(), 1080);
  EXPECT_EQ(tall.worldWindow, tall.stageRect);
}

TEST(GameScreenLayout, ServerPlayGrowsTheSquareWindowToTheFreeHeight) {
  GameScreenLayoutInputs in = soloInputs({1920, 1080}, true, 0);
  in.online = true;
  in.zoom = gameScreenZoom(100, true);
  // Keeps zoom times visionScale at 3.
  in.visionScale = 3 / in.zoom;
  auto l = GameScreenLayout::resolve(in);
  EXPECT_TRUE(l.onlineWindow);
  EXPECT_EQ(l.stageRect, Rect::fromLTRB(0, 0, 1920, 1074));
  // The square's side is the free height, 1080 - 6 = 1074, and centring it leaves (1920 - 1074) /
  // 2 = 423 px on each side, which the panes take over.
  EXPECT_EQ(l.worldWindow, Rect::fromLTWH(423, 0, 1074, 1074));
  EXPECT_DOUBLE_EQ(l.worldScale, 1074.0 / 576);
  ASSERT_TRUE(l.leftPaneRect && l.rightPaneRect);
  EXPECT_DOUBLE_EQ(l.leftPaneRect->width(), 423);
  EXPECT_DOUBLE_EQ(l.rightPaneRect->width(), 423);
}

TEST(GameScreenLayout, TouchAndDegenerateInputsNeverLiftOrDock) {
  GameScreenLayoutInputs touch = soloInputs({2560, 1440});
  touch.mobile = true;
  // Mobile wins over online: even the server window is not used on touch.
  touch.online = true;
  auto l = GameScreenLayout::resolve(touch);
  EXPECT_FALSE(l.leftPaneRect || l.rightPaneRect || l.worldLifted || l.onlineWindow);
  for (auto in : {soloInputs({0, 1080}), soloInputs({1920, -1})}) {
    auto d = GameScreenLayout::resolve(in);
    EXPECT_FALSE(d.leftPaneRect || d.rightPaneRect || d.worldLifted);
  }
  auto zeroZoom = soloInputs({1920, 1080});
  zeroZoom.zoom = 0;
  EXPECT_FALSE(GameScreenLayout::resolve(zeroZoom).leftPaneRect);
}

TEST(GameScreenLayout, RightInsetIsZeroWithoutARightPane) {
  GameScreenLayout l;
  l.screenSize = {1920, 1080};
  // Leaves 420 px free on the right, yet the inset stays 0 because it depends on a right pane
  // being present, not on the gap.
  l.worldWindow = Rect::fromLTRB(100, 0, 1500, 1080);
  EXPECT_EQ(l.hudRightInset(), 0);
}

TEST(WorldWindowPadding, MarginsOfHalfAPixelOrLessGetNoBar) {
  Size stage{1000, 600};
  // The margins are 0.5, 0.4, 0.5 and 0 px; a bar needs strictly more than half a pixel.
  auto bars = worldWindowPaddingRects(stage, Rect::fromLTRB(0.5, 0.4, 999.5, 600));
  EXPECT_TRUE(bars.empty());
  bars = worldWindowPaddingRects(stage, Rect::fromLTRB(0.6, 10, 999, 590));
  ASSERT_EQ(bars.size(), 4u);
  // The order is left, right, top, bottom. Side bars take the full height and the other two only
  // span between them, so no corner is covered twice.
  EXPECT_EQ(bars[0], Rect::fromLTRB(0, 0, 0.6, 600));
  EXPECT_EQ(bars[1], Rect::fromLTRB(999, 0, 1000, 600));
  EXPECT_EQ(bars[2], Rect::fromLTRB(0.6, 0, 999, 10));
  EXPECT_EQ(bars[3], Rect::fromLTRB(0.6, 590, 999, 600));
  // A window without width yields no bars at all, rather than bars over the whole stage.
  EXPECT_TRUE(worldWindowPaddingRects(stage, Rect::fromLTRB(10, 10, 10, 20)).empty());
  EXPECT_EQ(letterboxPanelRects({2560, 1080}, Rect::fromLTWH(320, 0, 1920, 1080)).size(), 2u);
  EXPECT_TRUE(letterboxPanelRects({1920, 1080}, Rect::fromLTWH(0.5, 0, 1919.5, 1080)).empty());
}

TEST(WorldWindowPadding, ThreatZoomShrinksOnlyTheServerWindow) {
  GameScreenLayoutInputs in = soloInputs({1920, 1080}, false, 0);
  in.online = true;
  in.zoom = 3;
  in.visionScale = 1;
  auto l = GameScreenLayout::resolve(in);
  EXPECT_EQ(resolveThreatZoomedWorldWindow(l, true, 1, 3), l.localWorldWindow());
  Rect shrunk = resolveThreatZoomedWorldWindow(l, true, 0.9, 3);
  // 1074 * 0.9 = 966.6 is floored to 966, and the smaller window stays centred on the stage.
  EXPECT_DOUBLE_EQ(shrunk.width(), std::floor(1074 * 0.9));
  EXPECT_NEAR(shrunk.center().x, l.stageRect.width() / 2, 0.5);
  auto solo = GameScreenLayout::resolve(soloInputs({1920, 1080}));
  // Solo play ignores the 0.5 factor, so its window still fills the stage and needs no padding.
  EXPECT_TRUE(worldWindowPaddingRects(solo.stageRect.size(), resolveThreatZoomedWorldWindow(solo, false, 0.5, 3)).empty());
}

TEST(TopBarHeight, OnlyChangesAboveHalfAPixelAreReported) {
  engine::ui::ValueNotifier<double> holder(40);
  int told = 0;
  holder.addListener([&] { ++told; });
  // A rejected height is not stored, so the next one is again measured against 40: 40.6 differs by
  // 0.6 and passes.
  EXPECT_FALSE(reportTopBarHeight(holder, 40.4));
  EXPECT_EQ(holder.value(), 40);
  EXPECT_TRUE(reportTopBarHeight(holder, 40.6));
  EXPECT_EQ(holder.value(), 40.6);
  // NaN is refused without calling the listener, which leaves the count at one.
  EXPECT_FALSE(reportTopBarHeight(holder, std::nan("")));
  EXPECT_EQ(told, 1);
}

}  // namespace
