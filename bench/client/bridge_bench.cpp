// Solo play's bridge per frame: a world of 200 registered monsters and a
// 40-item bag. A frame with a step due runs the sync, one world step and the
// event application; one without a step only offers the frame time. Also the
// application of 100 fight events over 200 creatures (found by id, not by
// scanning), and the ground loot layer drawing 200 visible piles at 1280x720.
// Budgets: 1 ms, 20 us, 0.2 ms and 0.5 ms.
#include <benchmark/benchmark.h>

#include "../../tests/client/sim_bridge/bridge_fakes.h"
#include "components/game/ground_loot/ground_loot_layer.h"
#include "components/game/items/item_factory.h"
#include "platform/gfx/canvas.h"
#include "core/cached_floor_map.h"
#include "sim/protocol/events.h"
#include "imports/tile_collision.h"

using namespace vorthune;
using namespace vorthune::bridge_test;

namespace {

LayerMatrix benchFilled(int64_t side, int64_t value) {
  LayerMatrix m(side, side);
  for (int64_t y = 0; y < side; ++y)
    for (int64_t x = 0; x < side; ++x) m.set(x, y, value);
  return m;
}

struct BusySoloWorld : BridgeRig {
  TileCollision table;
  BusySoloWorld() {
    LayerMap layers{{"ground", benchFilled(120, 1)}, {"obstacles", benchFilled(120, 0)}};
    b().world().ensureFloorMap(floor, CachedFloorMap(120, 120, layers), {}, &table);
    for (int64_t i = 0; i < 200; ++i) creatures.add(1000 + i, floor, double(16 * (5 + i % 100)), double(16 * (5 + i / 100 * 40)));
    character.bag.capacity = 40;
    for (int64_t i = 0; i < 40; ++i) character.bag.addItem(ItemFactory::create(700 + i, false));
    character.x = 16 * 50;
    character.y = 16 * 20;
    for (int i = 0; i < 20; ++i) b().tick(0.05);  // registration and first drains settle
  }
};

void BM_BridgeFrameWithStep(benchmark::State& state) {
  BusySoloWorld w;
  for (auto _ : state) w.b().tick(0.05);
  state.counters["monsters"] = static_cast<double>(w.b().world().monsterCount());
}
BENCHMARK(BM_BridgeFrameWithStep)->Unit(benchmark::kMicrosecond);

void BM_BridgeFrameWithoutStep(benchmark::State& state) {
  BusySoloWorld w;
  for (auto _ : state) w.b().tick(0.0);
}
BENCHMARK(BM_BridgeFrameWithoutStep)->Unit(benchmark::kMicrosecond);

void BM_ApplyFightEvents(benchmark::State& state) {
  BusySoloWorld w;
  std::vector<SimEventPtr> events;
  for (int64_t i = 0; i < 100; ++i) {
    EntityDamagedEvent e;
    e.entityId = 1000 + (i * 7) % 200;
    e.damageDealt = 1;
    e.statusKind = "slow";
    e.statusSeconds = 1;
    events.push_back(makeEvent(e));
  }
  for (auto _ : state) {
    w.b().applyEvents(events);
    for (auto& m : w.creatures.monsters) m->cc.clear();
  }
}
BENCHMARK(BM_ApplyFightEvents)->Unit(benchmark::kMicrosecond);

void BM_GroundLootLayer200Piles(benchmark::State& state) {
  GroundLootLayer layer;
  std::vector<std::shared_ptr<GoldPile>> piles;
  engine::gfx::Image coin = engine::gfx::Image::create(16, 16);
  for (int64_t i = 0; i < 200; ++i) {
    auto pile = ItemFactory::createCurrencyPile(5, CurrencyMetal::gold, {}, std::nullopt, true);
    pile->setGroundImage(coin);
    layer.attach(pile, 2 + (i % 20) * 4, 2 + (i / 20) * 4);
    piles.push_back(pile);
  }
  layer.visibleWorldRect = [] { return engine::gfx::Rect{0, 0, 1280, 720}; };
  engine::gfx::Image target = engine::gfx::Image::create(1280, 720);
  engine::gfx::Canvas canvas(target);
  for (auto _ : state) {
    layer.update(1.0 / 60);
    layer.render(canvas);
  }
}
BENCHMARK(BM_GroundLootLayer200Piles)->Unit(benchmark::kMicrosecond);

}  // namespace
