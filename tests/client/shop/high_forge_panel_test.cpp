// The high forge panel, headless: the satchel feeding the crucible and its
// twelve places, the refusals' toasts, the kindling that waits for the
// forge's answer, and the answer's card.
#include <gtest/gtest.h>

#include "client/shop/shop_panel_world.h"
#include "components/catalogs/item_import.h"
#include "components/ui/ingame/high_forge_stand_in.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/shop/occultist_panel.h"
#include "platform/testing/tester.h"
#include "sim/forge/forge_crafting.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/intent_shop.h"

namespace vorthune::high_forge_panel_test {
namespace {

using namespace items_test;
namespace find = engine::testing::find;

constexpr int64_t kCopper = 10021;

// The form of id the bag gives a settled item.
std::string idOf(int64_t n) {
  const std::string digits = std::to_string(n);
  return "itm_" + std::string(32 - digits.size(), '0') + digits;
}

struct ForgeWorld : shop_test::PanelWorld {
  // Row 0: a sword; row 1: `ore` Copper Ore (none at 0); then `swords`
  // more swords. The catalogue holds a first-group sword for the ore to forge.
  explicit ForgeWorld(int swords = 0, int64_t ore = 5) {
    ItemImport::ingestJsonString(R"({"items":[
      {"id":10021,"name":"Copper Ore","kind":"generic","stackSize":1000},
      {"id":500,"name":"Iron Sword","kind":"weapon","damage":10,"weaponFamily":"sword","group":1},
      {"id":600,"name":"Sword Pattern","kind":"scroll","forgeRecipe":{"type":"base","group":1,"class":"sword"}}]})",
                                 false);
    highForgeDraft() = {};
    OccultistForgeNews::clear();
    add(weapon(kSword));
    if (ore > 0) add(item(kCopper, ore));
    for (int i = 0; i < swords; ++i) add(weapon(kSword));
    bindHero();
    highForgeOverlayStateManager().open();
    t.mount(highForgePanelView([this](SimIntentPtr i) { sent.push_back(i); }, [] {}));
    t.pump();
  }
  ~ForgeWorld() {
    unmount();
    highForgeDraft() = {};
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
  std::string count() { return t.textOf(find::byKey("forge-crucible-count")); }
};

TEST(HighForgePanelTest, SatchelTapsFillTheCrucibleAndItsTapsReturn) {
  ForgeWorld f;
  EXPECT_EQ(f.count(), "0 / 12");
  EXPECT_FALSE(f.t.exists(find::byKey("forge-toast")));
  f.shot("high_forge_empty.png");

  f.tap("forge-satchel-0");
  EXPECT_EQ(f.count(), "1 / 12");
  for (int i = 0; i < 6; ++i) f.tap("forge-satchel-1");
  EXPECT_EQ(f.count(), "2 / 12");
  ASSERT_TRUE(f.t.exists(find::byKey("forge-toast")));
  EXPECT_EQ(f.t.textOf(find::byKey("forge-toast")), "All 5 are already in the crucible");
  EXPECT_EQ(highForgeDraft().offering.countOf(idOf(1)), 5) << "six taps on a stack of five hold five";
  f.shot("high_forge_offered.png");

  f.tap("forge-crucible-0");  // the sword comes back out
  EXPECT_EQ(f.count(), "1 / 12");
  EXPECT_FALSE(f.t.exists(find::byKey("forge-toast")));
  EXPECT_EQ(highForgeDraft().offering.ids(), std::vector<std::string>{idOf(1)});
  f.tap("forge-crucible-0");  // one ore back
  EXPECT_EQ(highForgeDraft().offering.countOf(idOf(1)), 4);
}

TEST(HighForgePanelTest, AThirteenthItemIsRefusedAndALeavingItemIsPruned) {
  ForgeWorld f(11);  // thirteen rows
  for (int i = 0; i < 13; ++i) f.tap("forge-satchel-" + std::to_string(i));
  EXPECT_EQ(f.count(), "12 / 12");
  EXPECT_EQ(f.t.textOf(find::byKey("forge-toast")), "The crucible can hold no more");

  f.hero.bag.items[0].reset();  // the sword leaves the bag
  equipmentStateManager().notifier.notify();
  f.t.pump();  // the notice goes out after this frame; the next one prunes
  f.t.pump();
  EXPECT_EQ(f.count(), "11 / 12");
  EXPECT_FALSE(highForgeDraft().offering.contains(idOf(0)));
}

TEST(HighForgePanelTest, KindlingWaitsForTheForgeAndShowsOnlyItsAnswer) {
  ForgeWorld f(0, 0);
  // The first-group sword's whole cost (its ore first), each material a
  // stack of its own from row 1 on.
  const ForgeCost cost = ForgeCrafting::baseCraftCost(*ForgeCraftClass::byKey("sword"), 1, std::nullopt, 500);
  std::vector<std::string> ids;
  std::vector<int64_t> counts;
  for (const auto& [id, n] : cost.materials) {
    ItemImport::ingestJsonString(R"({"items":[{"id":)" + std::to_string(id) +
                                     R"(,"name":"Material","kind":"generic","stackSize":1000}]})",
                                 false);
    ids.push_back(idOf(f.hero.bag.len()));
    counts.push_back(n);
    f.add(item(id, n));
  }
  ASSERT_EQ(ids.size(), cost.materials.size());
  ASSERT_TRUE(cost.materials.find(kCopper)) << "the first group forges of copper";
  equipmentStateManager().notifier.notify();
  f.t.pump();
  f.t.pump();

  f.tap("forge-kindle");  // nothing offered: the button does nothing
  EXPECT_TRUE(f.sent.empty());
  f.tap("forge-satchel-1");  // one ore is short of any forging
  f.tap("forge-kindle");
  EXPECT_TRUE(f.sent.empty());
  EXPECT_EQ(f.t.textOf(find::byKey("forge-toast")), "The flame needs a tier mineral.");
  EXPECT_FALSE(f.t.exists(find::byKey("forge-pending")));
  f.tap("forge-crucible-0");

  for (size_t r = 0; r < ids.size(); ++r)
    for (int64_t i = 0; i < counts[r]; ++i) f.tap("forge-satchel-" + std::to_string(1 + r));
  EXPECT_EQ(f.count(), std::to_string(ids.size()) + " / 12");
  f.tap("forge-kindle");
  ASSERT_EQ(f.sent.size(), 1u);
  const auto* cook = intentAs<HolyForgeCookIntent>(*f.sent[0]);
  ASSERT_TRUE(cook);
  EXPECT_EQ(cook->itemInstanceIds, ids) << "only what the crucible holds is sent";
  EXPECT_EQ(cook->counts, counts);
  EXPECT_FALSE(cook->expectedGoldCost) << "the forge prices its own work";
  EXPECT_TRUE(f.t.exists(find::byKey("forge-pending")));
  EXPECT_FALSE(f.t.exists(find::byKey("forge-outcome")));
  f.shot("high_forge_pending.png");

  f.tap("forge-kindle");  // waiting: no second kindling, no offering edits
  f.tap("forge-satchel-1");
  EXPECT_EQ(f.sent.size(), 1u);
  f.tap("forge-crucible-0");
  EXPECT_EQ(highForgeDraft().offering.countOf(ids[0]), counts[0]);

  ForgeCraftResultEvent answer;
  answer.action = "forge";
  answer.success = false;
  answer.reason = "forge_failed";
  applyHighForgeResult(answer);
  f.t.pump();
  EXPECT_FALSE(f.t.exists(find::byKey("forge-pending")));
  ASSERT_TRUE(f.t.exists(find::byKey("forge-outcome")));
  EXPECT_EQ(f.t.textOf(find::byKey("forge-outcome")), *highForgeOverlayStateManager().lastCraftMessage);
  f.shot("high_forge_outcome.png");
}

TEST(HighForgePanelTest, TheCodexShowsWhatIsLearnedAndTheCrucibleWhatItForgesInto) {
  ForgeWorld f;
  EXPECT_EQ(f.t.textOf(find::byKey("forge-craft-classes")), "No patterns learned.");
  f.tap("forge-tab-codex");
  EXPECT_FALSE(f.t.exists(find::byKey("forge-crucible-count")));
  const auto& classes = ForgeCraftClass::all();
  const std::string last = std::string(classes.back().key);
  EXPECT_TRUE(f.t.exists(find::byKey("forge-codex-" + last + "-8"))) << "every class, groups 1..8";
  EXPECT_FALSE(f.t.exists(find::byKey("forge-codex-" + last + "-9")));
  EXPECT_EQ(f.t.textOf(find::byKey("forge-codex-sword-1")), "-");

  OccultistForgeNews::reportCodex({600});  // the first-group sword pattern
  highForgeOverlayStateManager().notifyCodex();
  highForgeOverlayStateManager().notifyListeners();
  f.t.pump();
  EXPECT_EQ(f.t.textOf(find::byKey("forge-codex-sword-1")), "T1");
  EXPECT_EQ(f.t.textOf(find::byKey("forge-codex-sword-2")), "-");
  f.shot("high_forge_codex.png");

  f.tap("forge-tab-crucible");
  EXPECT_EQ(f.t.textOf(find::byKey("forge-craft-classes")),
            "Forge into: " + std::string(ForgeCraftClass::byKey("sword")->label));
  EXPECT_EQ(f.count(), "0 / 12");
}

}  // namespace
}  // namespace vorthune::high_forge_panel_test
