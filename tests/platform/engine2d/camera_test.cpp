#include <gtest/gtest.h>

#include "e2d_support.h"

using namespace e2dtest;

namespace {
void expectNear(Vector2 a, Vector2 b, double eps = 1e-9) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
}
}  // namespace

TEST(Camera, ScreenToWorldRoundTripsAtEveryZoom) {
  Camera cam;
  cam.viewport.size = {1280, 720};
  cam.viewfinder.position = {160, 160};
  const Vector2 points[] = {{0, 0}, {640, 360}, {1279.5, 719.25}, {-20, 900}};
  for (double zoom : {0.25, 1.0, 1.8, 3.0, 4.5}) {
    SCOPED_TRACE(zoom);
    cam.setZoom(zoom);
    // The viewport centre shows the viewfinder's position.
    expectNear(cam.screenToWorld({640, 360}), {160, 160});
    expectNear(cam.worldToScreen({160, 160}), {640, 360});
    // One world unit is `zoom` pixels.
    expectNear(cam.worldToScreen({161, 160}) - cam.worldToScreen({160, 160}), {zoom, 0});
    for (Vector2 s : points) expectNear(cam.worldToScreen(cam.screenToWorld(s)), s, 1e-9);
    // The visible rectangle is the screen mapped into the world.
    Rect r = cam.visibleWorldRect();
    expectNear({r.left, r.top}, cam.screenToWorld({0, 0}));
    expectNear({r.right, r.bottom}, cam.screenToWorld({1280, 720}));
    EXPECT_NEAR(r.width(), 1280 / zoom, 1e-9);
  }
}

TEST(Camera, AViewportOffsetInTheViewShiftsTheMapping) {
  Camera cam;
  cam.viewport = {{100, 50}, {400, 300}};
  cam.viewfinder.position = {0, 0};
  cam.setZoom(2);
  expectNear(cam.worldToScreen({0, 0}), {300, 200});
  expectNear(cam.screenToWorld({100, 50}), {-100, -75});
  Rect r = cam.visibleWorldRect();
  EXPECT_EQ(r, Rect::fromLTRB(-100, -75, 100, 75));
}

TEST(Camera, ZoomNotAboveZeroNeverDividesByZero) {
  Camera cam;
  cam.viewport.size = {800, 600};
  cam.viewfinder.position = {5, 7};
  for (double z : {0.0, -1.0, double(NAN)}) {
    cam.setZoom(z);
    Rect r = cam.visibleWorldRect();
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(cam.screenToWorld({10, 10}), Vector2(5, 7));
  }
}

TEST(Camera, FollowCentresTheVisibleRectOnTheTargetAfterTheWorldMovesIt) {
  struct Walker : PositionComponent {
    Vector2 velocity{30, -12};
    void update(double dt) override { position += velocity * dt; }
  };
  Harness h(nullptr, {1280, 720});
  auto w = std::make_shared<Walker>();
  w->position = {1616, 1712};
  w->size = {16, 16};
  h.game->world().add(w);
  h.game->camera().setZoom(3);
  h.game->camera().follow(w);
  for (int i = 0; i < 5; ++i) {
    h.frame(0.1);
    // Same frame: the world updated the walker, then the camera followed.
    expectNear(centerOf(h.game->camera().visibleWorldRect()), w->position, 1e-9);
  }
  Rect r = h.game->camera().visibleWorldRect();
  EXPECT_NEAR(r.width(), 1280 / 3.0, 1e-9);
  EXPECT_NEAR(r.height(), 720 / 3.0, 1e-9);
  expectNear(h.game->camera().worldToScreen(w->position), {640, 360});
}

TEST(Camera, LimitedFollowSpeedAndMoveTo) {
  Camera cam;
  cam.viewport.size = {100, 100};
  auto target = std::make_shared<PositionComponent>(Vector2{100, 0});
  cam.follow(target, 40);
  cam.update(1.0);
  expectNear(cam.viewfinder.position, {40, 0});
  cam.update(1.0);
  cam.update(1.0);
  expectNear(cam.viewfinder.position, {100, 0});  // lands exactly, no overshoot

  // Horizontal-only follow keeps y.
  cam.viewfinder.position = {0, 50};
  target->position = {10, 10};
  cam.follow(target, Camera::kUnlimitedSpeed, /*horizontalOnly=*/true);
  cam.update(0.016);
  expectNear(cam.viewfinder.position, {10, 50});

  // moveTo stops following; at once by default, else at its speed.
  cam.moveTo({160, 160});
  EXPECT_FALSE(cam.isFollowing());
  expectNear(cam.viewfinder.position, {160, 160});
  target->position = {999, 999};
  cam.update(0.016);
  expectNear(cam.viewfinder.position, {160, 160});
  cam.moveTo({160, 260}, 50);
  cam.update(1.0);
  expectNear(cam.viewfinder.position, {160, 210});
  cam.update(5.0);
  expectNear(cam.viewfinder.position, {160, 260});
}

TEST(Camera, PostProcessGetsTheViewportAndCanRenderTheWorldAnywhere) {
  using engine::gfx::Canvas;
  using engine::gfx::Color;
  using engine::gfx::Image;
  struct Square : PositionComponent {
    Square() : PositionComponent({0, 0}, {10, 10}) {}
    void render(Canvas& c) override { c.drawRect(Rect::fromLTWH(0, 0, 10, 10), engine::gfx::Paint::fill(Color(0xFFFF0000))); }
  };
  // Draws the world twice: into its own image, then shifted onto the screen.
  struct Twice : PostProcess {
    std::vector<double> updates;
    Vector2 size;
    Image offscreen;
    void update(double dt) override { updates.push_back(dt); }
    void postProcess(Vector2 s, Canvas& canvas) override {
      size = s;
      offscreen = Image::create(int(s.x), int(s.y));
      {
        Canvas c(offscreen);
        renderSubtree(c);
      }
      canvas.save();
      canvas.translate(40, 0);
      renderSubtree(canvas);
      canvas.restore();
    }
  };
  Harness h(nullptr, {100, 80});
  h.game->world().add(std::make_shared<Square>());
  auto fx = std::make_shared<Twice>();
  h.game->camera().setPostProcess(fx);
  h.game->camera().setZoom(2);
  h.game->camera().moveTo({5, 5});  // square centred in the viewport
  h.frame(0.02);
  h.render();
  EXPECT_EQ(fx->updates, std::vector<double>({0.02}));
  EXPECT_EQ(fx->size, Vector2(100, 80));
  // The square covers (40..60, 30..50) of the viewport at zoom 2.
  EXPECT_EQ(fx->offscreen.pixel(50, 40), Color(0xFFFF0000));
  EXPECT_EQ(fx->offscreen.pixel(35, 40).alpha(), 0);
  EXPECT_EQ(h.image.pixel(90, 40), Color(0xFFFF0000));  // shifted copy
  EXPECT_EQ(h.image.pixel(50, 40).alpha(), 0);          // the hook replaced the plain draw
}
