// The shop and salvage panels at 1280x720, headless: Ulf's shop with 60
// offers painted the first time and switched from Buy to Sell, the salvage
// panel over a bag of 105 rows, and the sell view's prices of 105 items.
// A paint is the frame the window draws (Tester::pump), as in
// inventory_panel_bench.cpp: a second, fresh render of the image would
// count every paint twice.
#include <benchmark/benchmark.h>

#include <string>

#include "components/catalogs/item_import.h"
#include "../../tests/client/items/item_catalogue_fixture.h"
#include "bench_bag_holder.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/item_factory.h"
#include "components/game/items/weapon.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/top_overlay_state.h"
#include "components/ui/shop/salvage_panel.h"
#include "components/ui/shop/shop_panel.h"
#include "components/ui/shop/shop_sell_view.h"
#include "imports/shop_import.h"
#include "platform/testing/tester.h"
#include "platform/ui/focus.h"
#include "platform/ui/navigator.h"

namespace {

using namespace vorthune;
using engine::testing::Tester;

struct ShopBench : items_test::OpenFloorFixture {
  ShopBench() {
    ItemImport::reset();
    std::string items = R"({"items":[
      {"id":7101,"name":"Sword","kind":"weapon","damage":10},
      {"id":7202,"name":"Mail","kind":"armor","armorSubclass":"armor","armor":7},
      {"id":7301,"name":"Ring","kind":"ring","armor":1},
      {"id":7401,"name":"Health Potion","kind":"healing","healHp":50},
      {"id":7402,"name":"Arrow","kind":"ammo","damage":2,"stackSize":100})";
    std::string offers;
    for (int i = 0; i < 60; ++i) {
      const int id = 20000 + i;
      items += ",{\"id\":" + std::to_string(id) + ",\"name\":\"Good " + std::to_string(i) +
               "\",\"kind\":\"weapon\",\"damage\":" + std::to_string(5 + i) + "}";
      offers += std::string(i ? "," : "") + "{\"itemId\":" + std::to_string(id) + ",\"price\":" +
                std::to_string(10 + 7 * i) + "}";
    }
    items += "]}";
    ItemImport::ingestJsonString(items, false);
    ShopImport::reset();
    ShopImport::loadFromJsonString(R"({"vendors":{"ulf":{"title":"Ulf","categories":true,"offers":[)" + offers +
                                   "]}}}");
    buildFloor();
    const int64_t kinds[] = {7101, 7301, 7401, 7402, 7202};
    for (int i = 0; i < 105; ++i) {
      const int64_t id = kinds[i % 5];
      ItemPtr it = id == 7101 ? std::make_shared<Weapon>(id, 10, false, engine::e2d::Vector2{}, nullptr, Weapon::Options{})
                              : ItemFactory::create(id, false, {.count = 1 + i % 3, .enhanceLevel = i % 4});
      holder.bag.items.push_back(it);
    }
    equipmentStateManager().initState(*world, holder);
    manager = std::make_unique<TopOverlayStateManager>(&focus);
  }
  ~ShopBench() {
    t.mount(engine::ui::emptyBox());
    t.pump();
    equipmentStateManager().clear();
    ShopImport::reset();
    ItemImport::reset();
  }
  void mount(engine::ui::V panel) {
    t.mount(engine::ui::make<engine::ui::Navigator>([panel](engine::ui::BuildContext&) { return panel; }));
    t.pump();
  }
  bench::BenchBagHolder holder;
  engine::ui::FocusNode focus{"game"};
  std::unique_ptr<TopOverlayStateManager> manager;
  Tester t;
};

// Mounting the shop and drawing its first frame.
void BM_ShopFirstPaint(benchmark::State& state) {
  ShopBench b;
  shopOverlayStateManager().open(std::nullopt, "Ulf");
  b.manager->openShop(ShopVendor::ulf);
  for (auto _ : state) {
    b.t.mount(engine::ui::emptyBox());
    b.t.pump();
    b.mount(engine::ui::make<ShopPanel>(*b.manager));
  }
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
  for (auto _ : state) {
    b.t.mount(engine::ui::emptyBox());
    b.t.pump();
    b.mount(engine::ui::make<SalvagePanel>(*b.manager));
  }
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
