#pragma once
// The world of the shop and forge panel benchmarks: Ulf's shop of 60 offers,
// an open floor and a bag of 105 rows (weapons, rings, potions, arrows and
// mail at +0 to +3), bound to the equipment state, and a 1280x720 tester.
#include <memory>
#include <string>

#include "../../tests/client/items/item_catalogue_fixture.h"
#include "bench_bag_holder.h"
#include "frame_timing.h"
#include "components/catalogs/item_import.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/item_factory.h"
#include "components/game/items/weapon.h"
#include "components/ui/top_overlay_state.h"
#include "imports/shop_import.h"
#include "platform/testing/tester.h"
#include "platform/ui/focus.h"
#include "platform/ui/navigator.h"

namespace vorthune::bench {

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
  // Mounts `panel()` afresh and draws its first frame, once an iteration.
  // Tearing down the panel before it belongs to closing, not to the first
  // paint (the quest and social benchmarks leave it out too): it is timed
  // apart, as the `teardown_ms` counter, so that its cost stays in sight.
  template <class State, class Make>
  void firstPaints(State& state, Make&& panel) {
    double teardown = 0;
    for (auto _ : state) {
      state.PauseTiming();
      const double t0 = bench_frame_timing::threadMs();
      t.mount(engine::ui::emptyBox());
      t.pump();
      teardown += bench_frame_timing::threadMs() - t0;
      state.ResumeTiming();
      mount(panel());
    }
    if (state.iterations() > 0) state.counters["teardown_ms"] = teardown / double(state.iterations());
  }
  BenchBagHolder holder;
  engine::ui::FocusNode focus{"game"};
  std::unique_ptr<TopOverlayStateManager> manager;
  engine::testing::Tester t;
};

}  // namespace vorthune::bench
