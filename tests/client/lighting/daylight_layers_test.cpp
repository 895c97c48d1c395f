// The daylight layers on a small forest edge: shafts under a canopy row,
// pollen and leaves by quality level, grass waves and dapples, all gone
// at night, underground or with the option off.
#include <gtest/gtest.h>

#include <memory>

#include "client/ambient/ambient_scene_recorder.h"
#include "components/game/sfx/daylight/daylight_layers.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/frame_digest.h"
#include "platform/gfx/image.h"
#include "core/cached_floor_map.h"

namespace vorthune {
namespace {

using engine::gfx::Canvas;
using engine::gfx::Image;
using engine::gfx::Rect;

// 40 x 30 tiles: grass everywhere, a canopy row along y 5 whose edge casts
// shafts and dapples below it.
struct Forest {
  explicit Forest(bool stepped = false) : items(40, 30), ground(40, 30), overlay(40, 30) {
    for (auto& c : ground.cells()) c = 3910;
    for (int64_t x = 0; x < 40; ++x) overlay.set(x, 5, 4200);
    view = Rect::fromLTWH(1, 1, 640, 480);
    hour = 12.5;
    if (stepped) step = 0;
    scene->itemRows = &items;
    scene->groundRows = &ground;
    scene->overlayRows = &overlay;
    sky = std::make_shared<DaylightLayer>(scene);
    floor = std::make_shared<DaylightGroundLayer>(scene);
    sky->setFloor(true, DaylightTone::normal());
    floor->setFloor(true, DaylightTone::normal());
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      sky->update(1.0 / 60);
      floor->update(1.0 / 60);
    }
  }
  LayerMatrix items, ground, overlay;
  std::shared_ptr<AmbientSceneRecorder> scene = std::make_shared<AmbientSceneRecorder>();
  Rect& view = scene->shownView;
  int& level = scene->level;
  bool& on = scene->daylightOn;
  double& hour = scene->clock;
  std::optional<double>& step = scene->step;
  std::shared_ptr<DaylightLayer> sky;
  std::shared_ptr<DaylightGroundLayer> floor;
};

TEST(DaylightLayers, ShaftsFallUnderTheCanopyAndArePlacedOncePerWindow) {
  Forest f;
  f.frames(2);
  ASSERT_FALSE(f.sky->shafts().empty());
  for (const SunShaft& s : f.sky->shafts()) EXPECT_EQ(s.y, 6 * 16 - 10);
  EXPECT_FALSE(f.floor->dapples().empty());
  EXPECT_EQ(f.sky->placements(), 1);
  f.view = Rect::fromLTWH(5, 4, 640, 480);  // within the same tile window
  f.frames(1);
  EXPECT_EQ(f.sky->placements(), 1);
  // Drawn over grey, the shafts brighten the ground below the canopy edge.
  Image img = Image::create(640, 480);
  Canvas c(img);
  c.drawColor(engine::gfx::Color(0xFF606060));
  f.sky->render(c);
  const SunShaft& s = f.sky->shafts()[0];
  const auto lit = img.pixel(int(s.x), int(s.y + 0.3 * s.shaftLength));
  EXPECT_GT(lit.red(), 0x60);
  EXPECT_GT(lit.red(), lit.blue());  // warm light
}

TEST(DaylightLayers, PollenAndLeavesFollowTheLevel) {
  struct Case {
    int level;
    bool pollen, leaves;
  } cases[] = {{3, true, true}, {2, true, true}, {1, true, false}, {0, false, false}};
  for (const Case& c : cases) {
    Forest f;
    f.level = c.level;
    f.frames(600);
    const auto& p = f.sky->particles();
    EXPECT_EQ(p.countOf(MoodParticle::spore) > 0, c.pollen) << c.level;
    EXPECT_EQ(p.countOf(MoodParticle::petal) > 0, c.leaves) << c.level;
  }
}

TEST(DaylightLayers, NightUndergroundOrOffDrawNothingAndEmptyTheSky) {
  for (int variant = 0; variant < 3; ++variant) {
    Forest f;
    f.frames(120);
    ASSERT_GT(f.sky->particles().count(), 0u);
    if (variant == 0) f.hour = 2;
    if (variant == 1) {
      f.sky->setFloor(false, DaylightTone::normal());
      f.floor->setFloor(false, DaylightTone::normal());
    }
    if (variant == 2) f.on = false;
    f.frames(1);
    EXPECT_FALSE(f.sky->isActive());
    EXPECT_EQ(f.sky->particles().count(), 0u);
    EXPECT_TRUE(f.sky->shafts().empty());
    engine::gfx::FrameDigest empty, drawn;
    Canvas a(empty, 64, 64), b(drawn, 64, 64);
    f.sky->render(b);
    f.floor->render(b);
    EXPECT_EQ(empty.value(), drawn.value()) << variant;
  }
}

TEST(DaylightLayers, GrassWavesRollAndDapplesShade) {
  Forest f;
  f.frames(30);
  EXPECT_EQ(f.floor->grassCount(), 40u * 29u);  // every grass tile but the canopy row
  Image img = Image::create(640, 480);
  Canvas c(img);
  c.drawColor(engine::gfx::Color(0xFF606060));
  f.floor->render(c);
  EXPECT_GT(f.floor->grassQuadsLastFrame(), 0u);
  int brighter = 0, darker = 0;
  for (int y = 0; y < 480; y += 3)
    for (int x = 0; x < 640; x += 3) {
      const auto px = img.pixel(x, y);
      brighter += px.green() > 0x62;
      darker += px.green() < 0x5E;
    }
  EXPECT_GT(brighter, 100) << "grass waves";
  EXPECT_GT(darker, 20) << "dapples below the canopy";
  // No waves at level 0; the dapples stay.
  f.level = 0;
  f.floor->render(c);
  EXPECT_EQ(f.floor->grassQuadsLastFrame(), 0u);
  ASSERT_NE(DaylightGroundLayer::dapplePattern(), nullptr);
}

// On a stepped clock both layers hold still between steps and then move by
// all the time held; the ground's waves take the step when they are drawn,
// as they draw after the clock has moved in a frame. A view that moves to
// another tile window is followed at once.
TEST(DaylightLayers, OnASteppedClockTheyMoveOnlyWhenTheStepChanges) {
  Forest f(true);
  engine::gfx::FrameDigest sink;
  Canvas c(sink, 640, 480);
  f.frames(1);
  f.floor->render(c);
  const double sky = f.sky->time, ground = f.floor->time;
  f.frames(5);
  f.floor->render(c);
  EXPECT_EQ(f.sky->time, sky);
  EXPECT_EQ(f.floor->time, ground);
  f.step = 1;
  f.frames(1);
  EXPECT_NEAR(f.sky->time, sky + 6.0 / 60, 1e-9);
  EXPECT_EQ(f.floor->time, ground) << "not before it is drawn";
  f.floor->render(c);
  EXPECT_NEAR(f.floor->time, ground + 6.0 / 60, 1e-9);
  f.view = Rect::fromLTWH(400, 300, 640, 480);
  f.frames(1);
  EXPECT_NEAR(f.sky->time, sky + 7.0 / 60, 1e-9) << "a new window moves the sky at once";
  EXPECT_EQ(f.sky->placements(), 2);
}

}  // namespace
}  // namespace vorthune
