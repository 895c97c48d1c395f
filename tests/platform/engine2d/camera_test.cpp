#include <gtest/gtest.h>

#include "e2d_support.h"
#include "platform/gfx/frame_digest.h"

using namespace e2dtest;

namespace {
void expectNear(Vector2 a, Vector2 b, double eps = 1e-9) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
}
}  // namespace

namespace camera_test_detail {
// A red 10 x 10 square at the world's origin.
struct Square : PositionComponent {
  Square() : PositionComponent({0, 0}, {10, 10}) {}
  void render(engine::gfx::Canvas& c) override {
    c.drawRect(Rect::fromLTWH(0, 0, 10, 10), engine::gfx::Paint::fill(engine::gfx::Color(0xFFFF0000)));
  }
};
}  // namespace camera_test_detail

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
  h.game->world().add(std::make_shared<camera_test_detail::Square>());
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

TEST(Camera, AMoveWithinOneDevicePixelDrawsTheSameFrame) {
  using engine::gfx::Canvas;
  using engine::gfx::Color;
  Harness h(nullptr, {101, 81});  // an odd viewport: its centre falls between pixels
  h.game->world().add(std::make_shared<camera_test_detail::Square>());
  h.game->camera().setZoom(2);
  h.frame(0.02);
  // The device scale of a 1.5 display: world pixels are 3 device pixels.
  auto drawn = [&](Vector2 at, engine::gfx::Image* into) {
    h.game->camera().moveTo(at);
    engine::gfx::FrameDigest digest;
    {
      Canvas c(digest, 152, 122);
      c.scale(1.5);
      h.game->renderTree(c);
    }
    if (into) {
      Canvas c(*into);
      c.scale(1.5);
      h.game->renderTree(c);
    }
    return digest.value();
  };
  // Centre 50.5 x 1.5 = 75.75 device pixels; the origin sits at 75.75 - 3 p.
  struct Case {
    Vector2 a, b;
    bool same;
  };
  const Case cases[] = {
      {{5, 5}, {5.05, 5.05}, true},    // 75.75 - 15 = 60.75 and 60.6: both 61
      {{5, 5}, {5.1, 4.95}, false},    // 60.45 rounds to 60 across
      {{5, 5}, {5.4, 5}, false},       // a whole device pixel and more
      {{-3.2, 7.7}, {-3.22, 7.69}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.a.x << "," << k.a.y << " to " << k.b.x << "," << k.b.y);
    EXPECT_EQ(drawn(k.a, nullptr) == drawn(k.b, nullptr), k.same);
  }
  // Drawn, the square's corners sit on whole device pixels: no blended edge.
  engine::gfx::Image img = engine::gfx::Image::create(152, 122);
  drawn({5.05, 5.05}, &img);
  size_t edge = 0, red = 0;
  for (int y = 0; y < 122; ++y)
    for (int x = 0; x < 152; ++x) {
      const Color c = img.pixel(x, y);
      red += c == Color(0xFFFF0000);
      edge += c.alpha() != 0 && c.alpha() != 255;
    }
  EXPECT_EQ(edge, 0u);
  EXPECT_EQ(red, 30u * 30u);
}
