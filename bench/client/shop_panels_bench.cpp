// The shop and salvage panels at 1280x720, headless: Ulf's shop with 60
// offers painted the first time and switched from Buy to Sell, the salvage
// panel over a bag of 105 rows, and the sell view's prices of 105 items.
// A paint is the frame the window draws (Tester::pump), as in
// inventory_panel_bench.cpp: a second, fresh render of the image would
// count every paint twice.
#include <benchmark/benchmark.h>

#include "shop_bench_world.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/top_overlay_state.h"
#include "components/ui/shop/salvage_panel.h"
#include "components/ui/shop/shop_panel.h"
#include "components/ui/shop/shop_sell_view.h"

namespace {

using namespace vorthune;
using bench::ShopBench;

// Mounting the shop and drawing its first frame.
void BM_ShopFirstPaint(benchmark::State& state) {
  ShopBench b;
  shopOverlayStateManager().open(std::nullopt, "Ulf");
  b.manager->openShop(ShopVendor::ulf);
  b.firstPaints(state, [&b] { return engine::ui::make<ShopPanel>(*b.manager); });
}
BENCHMARK(BM_ShopFirstPaint)->Unit(benchmark::kMillisecond);

// Buy to Sell (the bag's 105 rows priced) and back, each drawn.
void BM_ShopTabSwitch(benchmark::State& state) {
  ShopBench b;
  shopOverlayStateManager().open(std::nullopt, "Ulf");
  b.manager->openShop(ShopVendor::ulf);
  b.mount(engine::ui::make<ShopPanel>(*b.manager));
  bool sell = false;
  for (auto _ : state) {
    sell = !sell;
    b.manager->setShopPane(sell ? ShopPane::sell : ShopPane::buy);
    b.t.pump();
  }
}
BENCHMARK(BM_ShopTabSwitch)->Unit(benchmark::kMillisecond);

// The salvage panel over 105 rows, mounted and drawn.
void BM_SalvageFirstPaint(benchmark::State& state) {
  ShopBench b;
  salvageOverlayStateManager().open("salvage_goblin");
  b.manager->open(GamePanel::salvage);
  b.firstPaints(state, [&b] { return engine::ui::make<SalvagePanel>(*b.manager); });
}
BENCHMARK(BM_SalvageFirstPaint)->Unit(benchmark::kMillisecond);

// What the vendor pays for each of 105 bag rows.
void BM_SellViewPricing(benchmark::State& state) {
  ShopBench b;
  for (auto _ : state) {
    int64_t sum = 0;
    for (const ItemPtr& i : b.holder.bag.items) sum += ulfSellPrice(*i);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_SellViewPricing)->Unit(benchmark::kMicrosecond);

}  // namespace
