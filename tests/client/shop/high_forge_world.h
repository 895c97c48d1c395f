#pragma once
// The world of the high forge panel tests: a hero whose bag holds a sword
// and a stack of Copper Ore (and more swords when asked), every item
// settled under an id of its row, the panel mounted and open.
#include <gtest/gtest.h>

#include "client/shop/shop_panel_world.h"
#include "components/catalogs/item_import.h"
#include "components/ui/forge/high_forge_craft_tab.h"
#include "components/ui/forge/high_forge_stand_in.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/forge/occultist_panel.h"
#include "platform/testing/tester.h"
#include "platform/ui/navigator.h"
#include "sim/forge/forge_crafting.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/intent_shop.h"

namespace vorthune::high_forge_panel_test {

using namespace items_test;
namespace find = engine::testing::find;

inline constexpr int64_t kCopper = 10021;

using shop_test::idOf;

struct ForgeWorld : shop_test::PanelWorld {
  // Row 0: a sword; row 1: `ore` Copper Ore (none at 0); then `swords`
  // more swords. The catalogue holds a first-group sword for the ore to forge.
  explicit ForgeWorld(int swords = 0, int64_t ore = 5) {
    ItemImport::ingestJsonString(R"({"items":[
      {"id":10021,"name":"Copper Ore","kind":"generic","stackSize":1000},
      {"id":500,"name":"Iron Sword","kind":"weapon","damage":10,"weaponFamily":"sword","group":1},
      {"id":600,"name":"Sword Pattern","kind":"scroll","forgeRecipe":{"type":"base","group":1,"class":"sword"}}]})",
                                 false);
    highForgeDraft().reset();
    OccultistForgeNews::clear();
    add(weapon(kSword));
    if (ore > 0) add(item(kCopper, ore));
    for (int i = 0; i < swords; ++i) add(weapon(kSword));
    bindHero();
    highForgeOverlayStateManager().open();
    mountPanel([this](SimIntentPtr i) { sent.push_back(i); });
    t.pump();
  }
  // Under a navigator, which the amount dialogs open in; on the Crucible
  // tab, which most of these tests work in.
  void mountPanel(HighForgeSubmit submit, HighForgeDraft::Tab tab = HighForgeDraft::Tab::crucible) {
    t.mount(engine::ui::make<engine::ui::Navigator>(
        [submit, tab](engine::ui::BuildContext&) { return highForgePanelView(submit, [] {}, {}, tab); }));
    t.pump();
  }
  ~ForgeWorld() {
    unmount();
    highForgeDraft().reset();
    OccultistForgeNews::clear();
  }
  void add(ItemPtr it) {
    it->instanceId = idOf(hero.bag.len());
    hero.bag.addItem(it);
  }
  void tap(const std::string& key) {
    t.tap(find::byKey(key));
    t.pump();
  }
  std::string count() { return t.textOf(find::byKey("holy-forge-capacity")); }
  void redraw() {
    equipmentStateManager().notifier.notify();
    t.pump();
    t.pump();
  }
  // The first-group sword's whole cost after the bag's rows, each material
  // a stack of its own, the ore `extraOre` over; every stack offered
  // whole, the sword's pattern learned and its gold in the purse, so the
  // crucible forges it. The offered ids in row order.
  std::vector<std::string> offerSwordCost(int64_t extraOre = 0) {
    std::vector<int64_t> codex(OccultistForgeNews::codex().begin(), OccultistForgeNews::codex().end());
    if (!OccultistForgeNews::codex().count(600)) codex.push_back(600);
    OccultistForgeNews::reportCodex(codex);
    hero.goldCount = std::max<int64_t>(hero.goldCount, 1000);
    const ForgeCost cost = ForgeCrafting::baseCraftCost(*ForgeCraftClass::byKey("sword"), 1, std::nullopt, 500);
    EXPECT_EQ(cost.materials.begin().key(), kCopper) << "the ore comes first";
    std::vector<std::string> ids;
    for (const auto& [id, n] : cost.materials) {
      ItemImport::ingestJsonString(R"({"items":[{"id":)" + std::to_string(id) +
                                       R"(,"name":"Material","kind":"generic","stackSize":1000}]})",
                                   false);
      ids.push_back(idOf(hero.bag.len()));
      add(item(id, id == kCopper ? n + extraOre : n));
      EXPECT_FALSE(highForgeDraft().offering.offerStack(hero.bag, hero.bag.len() - 1));
    }
    redraw();
    return ids;
  }
  // A unique +12 mail and nine of each temper gem, all offered, and the
  // purse to pay: the crucible reveals a tempering, ready to kindle.
  void offerTempering() {
    ItemImport::ingestJsonString(R"({"items":[
        {"id":8504,"name":"Soul Gem","kind":"generic","stackSize":100},
        {"id":8505,"name":"Blessed Gem","kind":"generic","stackSize":100},
        {"id":700,"name":"Oath Mail","kind":"armor","group":3,"unique":true,"armorSubclass":"armor"}]})",
                                 false);
    ItemPtr mail = item(700);
    mail->enhanceLevel = 12;
    const int64_t first = hero.bag.len();
    add(mail);
    add(item(8504, 9));
    add(item(8505, 9));
    hero.goldCount = 1000000;
    for (int64_t row = first; row < first + 3; ++row) EXPECT_FALSE(highForgeDraft().offering.offerStack(hero.bag, row));
    redraw();
  }
  // Learns the patterns and shows the Craft tab with `classKey` picked.
  void craft(const std::vector<int64_t>& patterns, const std::string& classKey) {
    OccultistForgeNews::reportCodex(patterns);
    highForgeOverlayStateManager().notifyCodex();
    redraw();
    tap("forge-tab-craft");
    tap("forge-craft-class-" + std::string(forgeChipKeyOf(classKey)));
  }
  std::string text(const std::string& key) { return t.textOf(find::byKey(key)); }
  static void answer(bool success, std::optional<std::string> reason) {
    ForgeCraftResultEvent e;
    e.action = "craft";
    e.success = success;
    e.reason = std::move(reason);
    e.itemClassId = success ? 500 : 0;
    applyHighForgeResult(e);
  }
};


}  // namespace vorthune::high_forge_panel_test
