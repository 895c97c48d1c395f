// The per-frame walks of the game layer over a world of a few thousand
// components: the update traversal, the render traversal (transforms and
// sprite draws into a 1280x720 image) and the hitbox broad phase.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/engine2d/game.h"
#include "platform/engine2d/hitbox.h"
#include "platform/engine2d/sprite.h"
#include "platform/gfx/canvas.h"
#include "platform/runtime/executor.h"

using namespace engine::e2d;
using engine::gfx::Canvas;
using engine::gfx::Image;

namespace {

class Mover : public PositionComponent {
 public:
  using PositionComponent::PositionComponent;
  void update(double dt) override { position.x += dt; }
};

Image sheet() {
  Image img = Image::create(64, 16);
  Canvas c(img);
  for (int i = 0; i < 4; ++i) {
    c.drawRect(Rect::fromLTWH(16 * i, 0, 16, 16),
               engine::gfx::Paint::fill(engine::gfx::Color::fromARGB(255, 60 * i, 200 - 40 * i, 90)));
  }
  return img;
}

// `layers` children of the world, each holding `perLayer` actors with one
// child (a sprite or a hitbox) apiece: 1 + layers * (1 + 2 * perLayer) components.
struct Scene {
  engine::VirtualExecutor executor;
  std::shared_ptr<Game> game = std::make_shared<Game>();
  Image target = Image::create(1280, 720);

  Scene(int layers, int perLayer, bool sprites, bool hitboxes) {
    Image img = sheet();
    auto& world = game->world();
    for (int l = 0; l < layers; ++l) {
      auto layer = std::make_shared<Component>(l % 7);
      world.add(layer);
      for (int i = 0; i < perLayer; ++i) {
        int n = l * perLayer + i;
        auto actor = std::make_shared<Mover>(Vector2{double((n * 37) % 1600), double((n * 53) % 1200)},
                                             Vector2{16, 16}, Anchor::topLeft(), i % 5);
        layer->add(actor);
        if (sprites) {
          actor->add(std::make_shared<SpriteComponent>(Sprite(img, Rect::fromLTWH(16 * (n % 4), 0, 16, 16))));
        }
        if (hitboxes) {
          actor->add(std::make_shared<RectangleHitbox>(Vector2{}, Vector2{16, 16}, Anchor::topLeft(),
                                                       i % 3 == 0 ? CollisionType::active : CollisionType::passive));
        }
      }
    }
    game->attach({1280, 720});
    executor.runUntilIdle();
    game->processLifecycleEvents();
    game->camera().setZoom(1);
    game->camera().moveTo({800, 600});
  }
};

void BM_UpdateTraversal(benchmark::State& state) {
  Scene s(int(state.range(0)), 60, true, false);
  for (auto _ : state) s.game->tick(1.0 / 60);
  state.SetItemsProcessed(state.iterations() * state.range(0) * 121);
}
BENCHMARK(BM_UpdateTraversal)->Arg(10)->Arg(40);

void BM_RenderTraversalSprites(benchmark::State& state) {
  Scene s(int(state.range(0)), 60, true, false);
  Canvas canvas(s.target);
  for (auto _ : state) {
    s.game->renderTree(canvas);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 121);
}
BENCHMARK(BM_RenderTraversalSprites)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);

// Same tree with nothing to draw: the cost of the walk and its transforms.
void BM_RenderTraversalEmpty(benchmark::State& state) {
  Scene s(int(state.range(0)), 60, false, false);
  Canvas canvas(s.target);
  for (auto _ : state) s.game->renderTree(canvas);
  state.SetItemsProcessed(state.iterations() * state.range(0) * 61);
}
BENCHMARK(BM_RenderTraversalEmpty)->Arg(40)->Unit(benchmark::kMicrosecond);

void BM_BroadPhase(benchmark::State& state) {
  Scene s(int(state.range(0)), 60, false, true);
  auto& cd = s.game->world().collisionDetection();
  size_t pairs = 0;
  for (auto _ : state) pairs = cd.run().size();
  state.counters["boxes"] = double(cd.size());
  state.counters["pairs"] = double(pairs);
  state.SetItemsProcessed(state.iterations() * int64_t(cd.size()));
}
BENCHMARK(BM_BroadPhase)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace
