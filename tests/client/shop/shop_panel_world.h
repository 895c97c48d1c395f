#pragma once
// The world of the shop, salvage and temper panel tests: the item catalogue,
// an open floor, a hero with an empty bag of 25, the in-game states reset, a
// trade world and a tester. A test fills the bag, then binds the hero; the
// panel it mounted goes before the hero's bag is let go.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/ingame/ingame_test_support.h"
#include "client/items/item_catalogue_fixture.h"
#include "client/shop/trade_world_recorder.h"
#include "client/sim_bridge/bridge_fakes.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/ui/top_overlay_state.h"
#include "platform/testing/tester.h"
#include "platform/ui/focus.h"
#include "platform/ui/layout.h"
#include "sim/protocol/intent.h"

namespace vorthune::shop_test {

// The form of id the bag gives a settled item.
inline std::string idOf(int64_t n) {
  const std::string digits = std::to_string(n);
  return "itm_" + std::string(32 - digits.size(), '0') + digits;
}

struct PanelHero : bridge_test::FakeCharacter {
  void onEquipmentChange() override {}
};

struct PanelWorld : items_test::ItemCatalogueFixture, items_test::OpenFloorFixture {
  PanelWorld() {
    ingametest::resetInGameStates();
    buildFloor();
    hero.bag = vorthune::Inventory(25);
  }
  ~PanelWorld() {
    unmount();
    equipmentStateManager().clear();
  }
  // The Blessed and Soul Gems that the goblin and the occultist count.
  static void addGems() {
    ItemImport::ingestJsonString(R"({"items":[
      {"id":8504,"name":"Soul Gem","kind":"scroll","blessedEnhance":true},
      {"id":8505,"name":"Blessed Gem","kind":"scroll","blessedEnhance":true}]})",
                                 false);
  }
  void bindHero() { equipmentStateManager().initState(*world, hero); }
  // The game screen drops a closed panel so.
  void unmount() {
    t.mount(engine::ui::emptyBox());
    t.pump();
  }
  void shot(const char* name) {
    const std::filesystem::path dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots" / "shop";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(t.screenshot((dir / name).string())) << name;
  }

  engine::ui::FocusNode game{"game"};
  PanelHero hero;
  std::unique_ptr<TopOverlayStateManager> m;
  std::vector<SimIntentPtr> sent;
  // The world the panels trade in, once a test hands it to their state.
  std::shared_ptr<TradeRecorder> trade = std::make_shared<TradeRecorder>();
  engine::testing::Tester t;
};

}  // namespace vorthune::shop_test
