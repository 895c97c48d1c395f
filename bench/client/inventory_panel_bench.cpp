// The full bag panel at 1280x720, headless: 105 bag cells holding items
// with icons, twelve gear slots, the stats row and the category tabs. One
// benchmark rebuilds after one bag notification (the coalesced change of a
// frame), one opens it afresh (its first paint), one runs frames in which
// nothing changed and counts what they allocate, one moves a drag over the
// grid.
#include <benchmark/benchmark.h>

#include "../../tests/client/items/item_catalogue_fixture.h"
#include "bench_bag_holder.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/item_factory.h"
#include "components/game/items/weapon.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/catalogs/item_import.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"

int64_t benchAllocationCount();

namespace {

using namespace vorthune;
using engine::testing::Tester;

struct PanelBench : items_test::OpenFloorFixture {
  PanelBench() {
    ItemImport::reset();
    ItemImport::ingestJsonString(R"({"items":[
      {"id":7101,"name":"Sword","kind":"weapon","damage":10},
      {"id":7202,"name":"Mail","kind":"armor","armorSubclass":"armor","armor":7,"unique":true},
      {"id":7206,"name":"Boots","kind":"boots","armorSubclass":"light","armor":1,"group":6,"speedBonus":1},
      {"id":7301,"name":"Ring","kind":"ring","armor":1},
      {"id":7401,"name":"Health Potion","kind":"healing","healHp":50},
      {"id":7402,"name":"Arrow","kind":"ammo","damage":2,"stackSize":100}
    ]})",
                                 false);
    buildFloor();
    const int64_t kinds[] = {7101, 7301, 7401, 7402, 7202, 7206};
    for (int i = 0; i < 105; ++i) {
      const int64_t id = kinds[i % 6];
      ItemPtr it = id == 7101 ? std::make_shared<Weapon>(id, 10, false, engine::e2d::Vector2{}, nullptr, Weapon::Options{})
                              : ItemFactory::create(id, false, {.count = 1 + i % 3, .enhanceLevel = i % 4});
      holder.bag.items.push_back(it);  // distinct rows, no merging
    }
    for (int64_t s : {2, 4, 5, 6, 10}) holder.gear.slots[size_t(s)] = ItemFactory::create(kinds[s % 6], false);
    manager.initState(*world, holder);
    inventory_ui::Inventory::Options o;
    o.onClose = [] {};
    t.mount(engine::ui::make<inventory_ui::Inventory>(manager, o));
    t.pumpAndSettle();
  }
  ~PanelBench() { ItemImport::reset(); }
  bench::BenchBagHolder holder;
  EquipmentStateManager manager;
  Tester t;  // last: the mounted panel goes before the manager it listens to
};

constexpr engine::Duration kFrame{16667};

// A notification (one bag change: a potion stack's count) and the frame
// that rebuilds and paints what it changed.
void BM_InventoryPanel(benchmark::State& state) {
  PanelBench b;
  const ItemPtr& potions = b.holder.bag.items[2];
  for (auto _ : state) {
    potions->setCount(potions->count() % 7 + 1);
    b.manager.notifyUI();
    b.t.pump(kFrame);  // the post-frame notification marks the panel
    b.t.pump(kFrame);  // the rebuild and its paint
  }
}
BENCHMARK(BM_InventoryPanel)->Unit(benchmark::kMillisecond);

// The panel opened afresh over the full bag: its first build, layout and
// paint (the one the I key shows), the last one's removal untimed.
void BM_InventoryPanelFirstPaint(benchmark::State& state) {
  PanelBench b;
  inventory_ui::Inventory::Options o;
  o.onClose = [] {};
  for (auto _ : state) {
    b.t.mount(engine::ui::make<inventory_ui::Inventory>(b.manager, o));
    b.t.pump(kFrame);
    state.PauseTiming();
    b.t.mount(engine::ui::sizedBox(1, 1));
    b.t.pump(kFrame);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InventoryPanelFirstPaint)->Unit(benchmark::kMillisecond);

// Frames without a notification: nothing to rebuild.
void BM_InventoryPanelIdleFrame(benchmark::State& state) {
  PanelBench b;
  int64_t frames = 0;
  const int64_t before = benchAllocationCount();
  for (auto _ : state) {
    b.t.pump(kFrame);
    ++frames;
  }
  state.counters["allocs_per_frame"] = frames ? double(benchAllocationCount() - before) / double(frames) : 0;
}
BENCHMARK(BM_InventoryPanelIdleFrame)->Unit(benchmark::kMicrosecond);

// Frames of a drag in progress: the 56 by 56 feedback follows the pointer
// over the bag grid.
void BM_InventoryPanelDragFrame(benchmark::State& state) {
  PanelBench b;
  const engine::ui::Offset start = b.t.centerOf(engine::testing::find::byKey("bag-slot-7"));
  b.t.pointerDown(start);
  for (int i = 1; i <= 4; ++i) b.t.pointerMove({start.x + 6.0 * i, start.y + 4.0 * i});
  b.t.pump(kFrame);
  double dx = 0;
  for (auto _ : state) {
    dx = dx > 200 ? 0 : dx + 3;
    b.t.pointerMove({start.x + 24 + dx, start.y + 16});
    b.t.pump(kFrame);
  }
  b.t.pointerUp({start.x + 24 + dx, start.y + 16});
}
BENCHMARK(BM_InventoryPanelDragFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
