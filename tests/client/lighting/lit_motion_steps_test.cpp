// What a still view of the enhanced layer draws anew: the motes, the
// washes and the weather's drops move on the mood clock's motion steps, and
// what drifts with lights of its own is moved on the same steps.
#include <gtest/gtest.h>

#include <memory>

#include "client/lighting/lit_floor.h"
#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/sfx/light_effect.h"
#include "platform/engine2d/position_component.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"

namespace vorthune {
namespace {

using engine::gfx::Canvas;
using engine::gfx::Image;
using engine::gfx::Rect;
using lit_floor::digestOf;
using lit_floor::LitFloor;

// The weather's particles: once the rain has fallen a while its streaks are
// drawn (brighter, bluer pixels than the darkened scene). Under a still view
// the drops move on the motion steps, twenty a second, so the frames between
// draw what the last one drew; under a moving view every frame moves them.
TEST(EnhancedLighting, RainStreaksMoveOnTheMotionStepsUnderAStillView) {
  LitFloor f;
  f.view = Rect::fromLTWH(0, 0, 320, 320);
  f.layer->setFloorMood({std::nullopt, std::nullopt, 101, false, false, false});
  f.raining = true;
  for (int i = 0; i < 90; ++i) f.layer->update(1.0 / 60);
  EXPECT_GT(f.layer->particles().countOf(MoodParticle::rain), 20u);
  Image img = Image::create(320, 320);
  Canvas c(img);
  c.drawColor(engine::gfx::Color(0xFF404040));
  f.layer->render(c);
  EXPECT_GT(f.layer->weather().streaksLastFrame(), 20u);
  int bright = 0;
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 320; ++x) {
      const auto p = img.pixel(x, y);
      bright += p.blue() > 0x60 && p.blue() > p.red();
    }
  EXPECT_GT(bright, 40) << "streak pixels";
  const auto changesOver = [&](int frames, bool moving) {
    int changed = 0;
    uint64_t last = digestOf(*f.layer, f.view);
    for (int i = 0; i < frames; ++i) {
      if (moving) f.view = f.view.shift({1, 0});
      const size_t drops = f.layer->particles().countOf(MoodParticle::rain);
      const double step = f.layer->state().motionStep();
      f.layer->update(1.0 / 60);
      const uint64_t now = digestOf(*f.layer, f.view);
      changed += now != last;
      last = now;
      // Between steps nothing moved: not a drop fell nor was one added.
      if (!moving && f.layer->state().motionStep() == step) {
        EXPECT_EQ(f.layer->particles().countOf(MoodParticle::rain), drops);
      }
    }
    return changed;
  };
  const int still = changesOver(60, false);
  EXPECT_GE(still, 19);
  EXPECT_LE(still, 21);
  EXPECT_EQ(changesOver(10, true), 10);
  EXPECT_GT(f.layer->weather().streaksLastFrame(), 20u) << "the drops still fall after a moving view";
}

// With nothing moving (a dry floor by day, its fireflies asleep) the layer
// draws the same frame again almost always: the pulse's faint wash changes
// only when its alpha byte does.
TEST(EnhancedLighting, AStillDayFloorDrawsTheSameFrameAgain) {
  LitFloor f;
  f.layer->setFloorMood({std::nullopt, std::nullopt, 101, false, false, false});
  ASSERT_EQ(f.layer->mood()->id, "surface");
  f.layer->update(1.0 / 60);
  int same = 0;
  uint64_t last = digestOf(*f.layer, f.view);
  for (int i = 0; i < 120; ++i) {
    f.layer->update(1.0 / 60);
    const uint64_t now = digestOf(*f.layer, f.view);
    same += now == last;
    last = now;
  }
  EXPECT_EQ(f.layer->particles().count(), 0u);
  EXPECT_GE(same, 110);
}

// Under a still view the sands' drifting dust steps 20 times a second and
// the scorch's washes and veils 4 times, on the dust's steps, so most frames
// draw what the last one drew; rain falls on the same steps.
TEST(EnhancedLighting, AStillViewDrawsAnewOnlyOnTheStepsOfItsMotesAndWashes) {
  LitFloor f;
  f.view = Rect::fromLTWH(0, 0, 320, 320);
  f.layer->setFloorMood({std::nullopt, std::nullopt, 200, false, false, false});
  ASSERT_EQ(f.layer->mood()->id, "kemet_sands");
  f.layer->watchdog.level = 3;
  for (int i = 0; i < 600; ++i) f.layer->update(1.0 / 60);  // the dust comes out
  ASSERT_GT(f.layer->particles().countOf(MoodParticle::dust), 0u);
  const auto changesOver = [&](int frames) {
    int changes = 0;
    uint64_t last = digestOf(*f.layer, f.view);
    for (int i = 0; i < frames; ++i) {
      f.layer->update(1.0 / 60);
      const uint64_t now = digestOf(*f.layer, f.view);
      changes += now != last;
      last = now;
    }
    return changes;
  };
  const int still = changesOver(120);
  EXPECT_GT(still, 0);
  EXPECT_LE(still, 40 + 1);
  f.raining = true;
  const int rain = changesOver(30);
  EXPECT_GT(rain, 0);
  EXPECT_LE(rain, 10 + 1);
}

// What drifts with a light of its own (the night wisps) is moved on the
// motes' steps, by the seconds between them, before the grid reads its
// light: a still view draws anew on the steps alone, light and all. From a
// moving view it moves every frame.
TEST(EnhancedLighting, WhatDriftsWithItsLightMovesOnTheStepsBeforeTheGridReadsIt) {
  LitFloor f;
  auto anchor =
      std::make_shared<engine::e2d::PositionComponent>(engine::e2d::Vector2(40, 8), engine::e2d::Vector2(16, 16));
  f.sfx.registerLightSource(std::make_shared<LightEffect>(anchor, 2, 0xFFFFC080, true));
  int drifts = 0;
  double seconds = 0;
  f.drift = [&](double s) {
    ++drifts;
    seconds += s;
    anchor->position.y += 4;
  };
  for (int i = 0; i < 30; ++i) f.layer->update(1.0 / 60);
  drifts = 0;
  seconds = 0;
  int changes = 0;
  uint64_t last = digestOf(*f.layer, f.view);
  for (int i = 0; i < 60; ++i) {
    f.layer->update(1.0 / 60);
    const uint64_t now = digestOf(*f.layer, f.view);
    changes += now != last;
    last = now;
  }
  EXPECT_GE(drifts, 19);
  EXPECT_LE(drifts, 21);
  EXPECT_NEAR(seconds, 1.0, 1.5 / 60);
  EXPECT_GT(changes, 0);
  EXPECT_LE(changes, drifts) << "a light moved after the grid read it shows a frame late, between the steps";
  drifts = 0;
  for (int i = 0; i < 10; ++i) {
    f.view = f.view.shift({1, 0});
    f.layer->update(1.0 / 60);
  }
  EXPECT_EQ(drifts, 10);
}

}  // namespace
}  // namespace vorthune
