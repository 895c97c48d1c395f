#pragma once
// The Craft tab's world: a hero who knows the first-group sword pattern,
// the sword and its materials in the catalogue, the high forge panel shown
// on its Craft tab with the sword picked.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/shop/shop_panel_world.h"
#include "components/catalogs/item_import.h"
#include "components/ui/forge/high_forge_stand_in.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/forge/occultist_panel.h"
#include "platform/testing/tester.h"
#include "platform/ui/navigator.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/intent_shop.h"

namespace vorthune::high_forge_craft_test {

using namespace items_test;
namespace find = engine::testing::find;

constexpr int64_t kCopper = 10021, kTimber = 10001, kSandstone = 10004, kFrost = 10007;
constexpr int64_t kSword = 500, kPattern = 600;

using shop_test::idOf;

// A hero who knows the first-group sword pattern, with `gold` and the bag
// rows given (class id, count), each row a settled item unless its id is
// taken away. The catalogue holds the sword and its materials.
struct CraftWorld : shop_test::PanelWorld {
  CraftWorld(int64_t gold, const std::vector<std::pair<int64_t, int64_t>>& rows) {
    ItemImport::ingestJsonString(R"({"items":[
      {"id":10021,"name":"Copper Ore","kind":"generic","stackSize":1000},
      {"id":10001,"name":"Timber","kind":"generic","stackSize":1000},
      {"id":10004,"name":"Sandstone","kind":"generic","stackSize":1000},
      {"id":10007,"name":"Frost Flake","kind":"generic","stackSize":1000},
      {"id":500,"name":"Iron Sword","kind":"weapon","damage":10,"weaponFamily":"sword","group":1},
      {"id":600,"name":"Sword Pattern","kind":"scroll","forgeRecipe":{"type":"base","group":1,"class":"sword"}}]})",
                                 false);
    highForgeDraft().reset();
    OccultistForgeNews::clear();
    hero.goldCount = gold;
    for (const auto& [id, n] : rows) {
      ItemPtr it = id == kSword ? weapon(kSword) : item(id, n);
      it->instanceId = idOf(hero.bag.len());
      hero.bag.items.push_back(it);  // a row of its own, as a bag can hold two stacks of one kind
    }
    bindHero();
    OccultistForgeNews::reportCodex({kPattern});
    highForgeOverlayStateManager().open();
    // Tall enough that the whole Craft tab shows without a scroll.
    t.resize({1280, 1400});
    mountPanel();
    tap("forge-tab-craft");
    tap("forge-craft-class-sword");
  }
  // Under a navigator, as in the game: the codex cells' tooltips need one.
  void mountPanel() {
    t.mount(engine::ui::make<engine::ui::Navigator>([this](engine::ui::BuildContext&) {
      return highForgePanelView([this](SimIntentPtr i) { sent.push_back(i); }, [] {}, [this] { return reachable; });
    }));
    t.pump();
  }
  ~CraftWorld() {
    unmount();
    highForgeDraft().reset();
    OccultistForgeNews::clear();
  }
  void tap(const std::string& key) {
    t.tap(find::byKey(key));
    t.pump();
  }
  std::string text(const std::string& key) { return t.textOf(find::byKey(key)); }
  // Whether the world takes the panel's intents.
  bool reachable = true;
  bool has(const std::string& key) { return t.exists(find::byKey(key)); }
  void redraw() {
    equipmentStateManager().notifier.notify();
    t.pump();
    t.pump();
  }
  const HolyForgeCookIntent* cook() const {
    return sent.size() == 1 ? intentAs<HolyForgeCookIntent>(*sent[0]) : nullptr;
  }
  static void answer(bool success, std::optional<std::string> reason) {
    ForgeCraftResultEvent e;
    e.action = "craft";
    e.success = success;
    e.reason = std::move(reason);
    e.itemClassId = success ? kSword : 0;
    applyHighForgeResult(e);
  }
};

// One group-1 sword: 250 gold, 7 ore and 7 each of three land materials.
inline const std::vector<std::pair<int64_t, int64_t>> kOneSword = {{kCopper, 7}, {kTimber, 7}, {kSandstone, 7}, {kFrost, 7}};

}  // namespace vorthune::high_forge_craft_test
