#pragma once
// A mounted, switched-on lighting layer hosting glows over a 320 x 320
// view, stepped at 60 frames a second, with a game to mount followed
// components in; and a context over a small pool for effects stepped alone.
#include <gtest/gtest.h>

#include <memory>

#include "client/lighting/lit_world_recorder.h"
#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/glow_fx.h"
#include "components/game/sfx/enhanced/glow/glow_particles.h"
#include "components/game/sfx/sfx.h"
#include "platform/engine2d/game.h"
#include "platform/engine2d/position_component.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/runtime/executor.h"
#include "sim/content/bundle_support.h"
#include "client/lighting/sfx_view_of.h"

namespace vorthune {

struct GlowHostFixture {
  GlowHostFixture() {
    std::string error;
    auto moods = BiomeLightMoods::parse(content_test::readRepoFile(BiomeLightMoods::kBundleKey).value_or(""), &error);
    EXPECT_NE(moods, nullptr) << error;
    LitWorldAnswers p;
    p.view = [this] { return view; };
    p.enabled = [this] { return on; };
    layer = std::make_shared<EnhancedLightingLayer>(sfx, litWorld(std::move(p)), moods);
    layer->onMount();
    game->attach({320, 320});
    pump();
    frame();  // active from its first update on
  }
  ~GlowHostFixture() {
    layer->onRemove();
    game->detach();
  }
  void pump() {
    ex.runUntilIdle();
    game->tick(0);
    ex.runUntilIdle();
    game->processLifecycleEvents();
  }
  // One frame: the layer's update and its draw.
  void frame(double dt = 1.0 / 60) {
    layer->update(dt);
    engine::gfx::Canvas c(image);
    layer->render(c);
  }
  // A component mounted in the game, as a projectile would be.
  std::shared_ptr<engine::e2d::PositionComponent> projectile(engine::e2d::Vector2 at) {
    auto p = std::make_shared<engine::e2d::PositionComponent>(at, engine::e2d::Vector2{4, 4});
    game->world().add(p);
    pump();
    return p;
  }

  engine::gfx::Rect view = engine::gfx::Rect::fromLTWH(0, 0, 320, 320);
  bool on = true;
  SfxViewOf sfxView{view};
  Sfx sfx{&sfxView};
  std::shared_ptr<EnhancedLightingLayer> layer;
  engine::VirtualExecutor ex;
  std::shared_ptr<engine::e2d::Game> game = std::make_shared<engine::e2d::Game>();
  engine::gfx::Image image = engine::gfx::Image::create(320, 320);
};

// Effects stepped by hand over their own pool.
struct GlowStepper {
  explicit GlowStepper(size_t capacity = 768) : pool(capacity) {}
  GlowFxContext context() { return {&pool, &random, level}; }
  void step(GlowFx& fx, double dt) {
    fx.update(context(), dt);
    pool.update(dt, -1e6, -1e6, 1e6, 1e6);
    time += dt;
  }
  size_t additive(GlowFx& fx) {
    batch.clear();
    fx.collectAdditive(batch, time);
    return batch.size();
  }
  GlowParticleField pool;
  Rng random{7};
  int level = 3;
  double time = 0;
  GlowBatch batch;
};

}  // namespace vorthune
