// The Auction House panel at 1280x720, headless, over the bundle's whole
// item catalogue and a snapshot of 3,000 summaries: its first paint (build,
// layout, paint), one search keystroke's rows and visible ledger rows, and
// a frame without change (which must not allocate).
#include <benchmark/benchmark.h>

#include <string>

#include "../common/allocation_counter.h"
#include "../../tests/client/shop/trade_world_recorder.h"
#include "assets/tile_set.h"
#include "bench_bag_holder.h"
#include "components/catalogs/item_import.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/game_map.h"
#include "components/game/map/world_manager.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/marketplace/marketplace_panel.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/testing/tester.h"
#include "platform/ui/navigator.h"
#include "sim/protocol/event_economy.h"

namespace {

using namespace vorthune;
using engine::testing::Tester;

struct AuctionBench {
  AuctionBench() {
    ItemImport::reset();
    engine::AssetBundle& bundle = engine::AssetBundle::root();
    if (bundle.exists("assets/import/items.json"))
      ItemImport::ingestJsonString(bundle.readString("assets/import/items.json"), false);
    catalogue = MarketItemVisuals::catalog();
    // 3,000 keys: every class of the catalogue at enhance levels and tiers.
    MarketplaceSnapshotEvent snap;
    snap.actorId = "local";
    for (int i = 0; !catalogue.empty() && int(snap.summaries.size()) < 3000; ++i) {
      const int64_t id = catalogue[size_t(i) % catalogue.size()].itemClassId;
      const int64_t level = i / int64_t(catalogue.size());
      snap.summaries.push_back({MarketplaceItemKey::item(id, std::nullopt, level % 20, level / 20), 100 + i % 97,
                                i % 3 ? std::optional<int64_t>(50 + i % 41) : std::nullopt, 1 + i % 7, i % 5});
    }
    summaries = snap.summaries;
    marketplaceOverlayStateManager().applyEvent(snap);
    // A house that takes every request and answers none.
    house->onSubmit = [](const SimIntentPtr&) {};
    marketplaceOverlayStateManager().world = house;
    LayerMap l;
    for (const char* n : {"ground", "obstacles", "items", "overlay"}) l.emplace(n, LayerMatrix(12, 12));
    map = std::make_unique<GameMap>(std::make_shared<TileSet>(SpriteSheet{}));
    runtime.materializeFromCached(CachedFloorMap(12, 12, l), nullptr, map->tileSet(),
                                  std::make_shared<const TileCollision>());
    map->bindRuntime(runtime);
    world = std::make_unique<WorldManager>(*map, &sfx, nullptr);
    equipmentStateManager().initState(*world, holder);
    t.resize({1280, 720});
  }
  ~AuctionBench() {
    t.mount(engine::ui::emptyBox());
    t.pump();
    marketplaceOverlayStateManager().world = nullptr;
    equipmentStateManager().clear();
    ItemImport::reset();
  }
  void mountPanel() {
    t.mount(engine::ui::make<engine::ui::Navigator>(
        [](engine::ui::BuildContext&) { return engine::ui::V(engine::ui::make<MarketplacePanel>([] {})); }));
    t.pump();
  }
  ClientFloorRuntime runtime{{1, "m"}};
  LightSources sfx;
  std::unique_ptr<GameMap> map;
  std::unique_ptr<WorldManager> world;
  bench::BenchBagHolder holder;
  std::vector<MarketCatalogEntry> catalogue;
  std::vector<MarketplaceCatalogSummary> summaries;
  std::shared_ptr<shop_test::TradeRecorder> house = std::make_shared<shop_test::TradeRecorder>();
  Tester t;
};

// Mounting the panel on the Market tab and drawing its first frame: the
// build, the layout and the frame's paint of the whole panel, as the window
// draws it. Taking the panel down again is not timed, and no second paint
// into an image of its own is either.
void BM_AuctionHouseFirstPaint(benchmark::State& state) {
  AuctionBench b;
  for (auto _ : state) {
    b.mountPanel();
    benchmark::DoNotOptimize(b.t.frameImage());
    state.PauseTiming();
    b.t.mount(engine::ui::emptyBox());
    b.t.pump();
    state.ResumeTiming();
  }
  state.counters["catalogue"] = double(b.catalogue.size());
  state.counters["summaries"] = double(b.summaries.size());
}
BENCHMARK(BM_AuctionHouseFirstPaint)->Unit(benchmark::kMillisecond);

// One keystroke of the search: the rows filtered and sorted, and the
// ledger rows that fit the visible height built.
void BM_AuctionHouseSearchKeystroke(benchmark::State& state) {
  AuctionBench b;
  const std::string queries[] = {"s", "sw", "swo", "swor", "sword", "swor", "swo", "sw"};
  size_t i = 0, rows = 0;
  for (auto _ : state) {
    const auto r = buildMarketBrowseRows(b.catalogue, MarketCategory::all, true, queries[i++ % 8],
                                         MarketSort::bestSell, b.summaries);
    rows = r.size();
    benchmark::DoNotOptimize(r.data());
  }
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_AuctionHouseSearchKeystroke)->Unit(benchmark::kMicrosecond);

// The same keystroke typed into the panel's search box and drawn.
void BM_AuctionHouseSearchKeystrokeDrawn(benchmark::State& state) {
  AuctionBench b;
  b.mountPanel();
  const std::string queries[] = {"s", "sw", "swo", "swor", "sword", "swor", "swo", "sw"};
  size_t i = 0;
  for (auto _ : state) {
    b.t.enterText(engine::testing::find::byKey("market-search"), queries[i++ % 8]);
    b.t.pump();
    benchmark::DoNotOptimize(b.t.renderImage());
  }
}
BENCHMARK(BM_AuctionHouseSearchKeystrokeDrawn)->Unit(benchmark::kMillisecond);

// Frames with nothing changed: nothing built, nothing allocated. The
// balance bar's Vyre coin turns every 120 ms, and the frames that draw its
// next picture are counted apart from the still ones.
void BM_AuctionHouseIdleFrame(benchmark::State& state) {
  AuctionBench b;
  b.mountPanel();
  b.t.pump(engine::milliseconds(16));
  int64_t allocations = 0, frames = 0, stillAllocations = 0, stillFrames = 0;
  for (auto _ : state) {
    const int64_t before = benchAllocationCount();
    b.t.pump(engine::milliseconds(16));
    const int64_t made = benchAllocationCount() - before;
    allocations += made;
    ++frames;
    if (!b.t.lastFramePainted()) {
      stillAllocations += made;
      ++stillFrames;
    }
  }
  state.counters["allocations_per_frame"] = frames ? double(allocations) / double(frames) : 0;
  state.counters["allocations_per_still_frame"] = stillFrames ? double(stillAllocations) / double(stillFrames) : 0;
  state.counters["painted_share"] = frames ? double(frames - stillFrames) / double(frames) : 0;
}
BENCHMARK(BM_AuctionHouseIdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
