/*
 * Checks the arithmetic of zoom, layout scale, world window and camera culling against fixed
 * numbers, mostly for a 1920x1080 screen. A zoom percentage becomes a base, the base and the scale
 * become a zoom, and in server play the zoom sizes a centred window. GameCamera is then given that
 * window's size and must cap its visible rect and place its screen window to match.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "components/game/world/game_camera.h"
#include "components/game/world/game_world_view.h"

using namespace vorthune;
using engine::e2d::Rect;
using engine::e2d::Vector2;

TEST(GameWorldView, ServerPlayLetterboxesTwelveTilesAtFullHd) {
  Vector2 screen{1920, 1080};
  double scale = 1;
  // vision is 3 divided by the resulting zoom: 200 % gives zoom 6 and 3 / 6 = 0.5, while 60 %
  // gives 3 * 0.6 = 1.8, right on the floor.
  struct Case {
    double percent;
    double zoom;
    double vision;
  };
  // 25 % would be 0.75 but server play keeps at least 1.8.
  for (Case c : {Case{100, 3, 1}, Case{25, 1.8, 3 / 1.8}, Case{60, 1.8, 3 / 1.8}, Case{200, 6, 0.5}}) {
    SCOPED_TRACE(c.percent);
    double zoom = resolveGameWorldZoom(screen, true, &scale, viewZoomBase(c.percent));
    EXPECT_DOUBLE_EQ(zoom, c.zoom);
    EXPECT_DOUBLE_EQ(visionScaleFor(true, c.percent), c.vision);
  }
  // A 576 pixel square centred on the screen: (1920 - 576) / 2 = 672 and (1080 - 576) / 2 = 252.
  Rect w = resolveGameWorldWindow(screen, true, 1, 3);
  EXPECT_EQ(w, Rect::fromLTRB(672, 252, 1248, 828));
  // Outside server play, and for a zoom that is not above 0, the whole screen.
  EXPECT_EQ(resolveGameWorldWindow(screen, false, 1, 3), Rect::fromLTWH(0, 0, 1920, 1080));
  EXPECT_EQ(resolveGameWorldWindow(screen, true, 1, 0), Rect::fromLTWH(0, 0, 1920, 1080));
  // A side as large as the screen leaves no letterbox.
  EXPECT_EQ(resolveGameWorldWindow({800, 600}, true, 1, 6), Rect::fromLTWH(0, 0, 800, 600));
  EXPECT_DOUBLE_EQ(visionScaleFor(false, 25), 1);
}

TEST(GameWorldView, LayoutScaleFollowsTheScreen) {
  EXPECT_DOUBLE_EQ(GameWorldViewLayout::fromSize({1920, 1080}).scale, 1);
  EXPECT_DOUBLE_EQ(GameWorldViewLayout::fromSize({3840, 2160}).scale, 2);
  EXPECT_DOUBLE_EQ(GameWorldViewLayout::fromSize({1280, 720}).scale, 1);  // small screens never shrink
  EXPECT_DOUBLE_EQ(GameWorldViewLayout::fromSize({0, 720}).scale, 1);
  double p = viewZoomBase(100);
  EXPECT_DOUBLE_EQ(resolveGameWorldZoom({3840, 2160}, false, nullptr, p), 6);
  // A given scale replaces the one taken from the screen: 3 * 1.5 = 4.5, where the 3840x2160
  // screen alone gives 3 * 2 = 6.
  double given = 1.5;
  EXPECT_DOUBLE_EQ(resolveGameWorldZoom({3840, 2160}, false, &given, p), 4.5);
}

TEST(GameCamera, CapsTheVisibleRectToTheWorldWindow) {
  Rect r = Rect::fromLTWH(0, 0, 640, 360);
  EXPECT_EQ(capVisibleWorldRect(r, std::nullopt, 3), r);
  EXPECT_EQ(capVisibleWorldRect(r, Vector2{576, 576}, 0), r);  // zoom 0 caps nothing
  EXPECT_EQ(capVisibleWorldRect(r, Vector2{576, 576}, -1), r);
  EXPECT_EQ(capVisibleWorldRect(r, Vector2{4000, 4000}, 1), r);
  // 576 screen pixels at zoom 3 show 576 / 3 = 192 world units, so the rect keeps 96 on each side
  // of its centre: 320 - 96 = 224 and 180 - 96 = 84.
  Rect capped = capVisibleWorldRect(Rect::fromLTWH(0, 0, 640, 360), Vector2{576, 576}, 3);
  EXPECT_EQ(capped, Rect::fromLTRB(224, 84, 416, 276));  // 192x192 around (320, 180)

  GameCamera cam;
  cam.viewport.size = {1920, 1080};
  cam.viewfinder.position = {500, 400};
  cam.setZoom(3);
  // The qualified call takes the base class's rect, which the window does not cap, as the
  // yardstick for the case without one.
  Rect full = cam.Camera::visibleWorldRect();
  EXPECT_EQ(cam.visibleWorldRect(), full);
  EXPECT_FALSE(cam.screenWindow());
  cam.worldWindowSize = Vector2{576, 576};
  Rect v = cam.visibleWorldRect();
  EXPECT_DOUBLE_EQ(v.width(), 192);
  EXPECT_DOUBLE_EQ(v.height(), 192);
  EXPECT_DOUBLE_EQ(v.center().x, 500);
  EXPECT_DOUBLE_EQ(v.center().y, 400);
  EXPECT_EQ(*cam.screenWindow(), Rect::fromLTRB(672, 252, 1248, 828));
}

TEST(GameCamera, ViewOverlapExcludesTouchingEdges) {
  struct Case {
    Rect r;
    bool overlaps;
  };
  const Case cases[] = {
      {Rect::fromLTRB(-10, 10, 0, 20), false},  // right edge on the view's left
      {Rect::fromLTRB(-10, 10, 1, 20), true},
      {Rect::fromLTRB(100, 10, 110, 20), false},  // left edge on the view's right
      {Rect::fromLTRB(99, 10, 110, 20), true},
      {Rect::fromLTRB(10, -10, 20, 0), false},
      {Rect::fromLTRB(10, 50, 20, 60), false},  // top on the bottom edge
      {Rect::fromLTRB(-5, -5, 200, 200), true},  // covers the view
  };
  for (const Case& c : cases) {
    EXPECT_EQ(aabbOverlapsView(c.r, 0, 0, 100, 50), c.overlaps) << c.r.left << "," << c.r.top;
  }
}
