// The occultist's temper views headless: the refusals they foresee, which
// gear each tab lists, the price rows and the intents, and which view the
// panel's flags choose.
#include <gtest/gtest.h>

#include "client/shop/shop_panel_world.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/shop/occultist_panel.h"
#include "platform/testing/tester.h"
#include "platform/ui/focus.h"
#include "platform/ui/navigator.h"
#include "sim/items/item_row.h"
#include "sim/protocol/intent_shop.h"

namespace vorthune::occultist_panel_test {
namespace {

using namespace items_test;
using engine::testing::Tester;
namespace find = engine::testing::find;

// The refusals and prices are the world's temper desk (tested with it);
// the panel adds its own lines.
TEST(TemperRulesTest, ThePanelsOwnLines) {
  EXPECT_EQ(temperBlockText(TemperBlock::missingGems), "You need 13 Blessed Gems and 11 Soul Gems.");
  EXPECT_EQ(temperOddsLine({.enhanceLevel = 19, .chance = 0.6, .failureLevel = 18}),
            "+19 \u2192 +20: 60% to succeed; on failure it falls to +18.");
}

struct TemperWorld : shop_test::PanelWorld {
  TemperWorld() {
    addGems();
    hero.goldCount = 99999;
    for (int64_t level : {8, 9, 20}) hero.bag.addItem(named(weapon(kSheetSword), level, "s" + std::to_string(level)));
    hero.bag.addItem(item(kBlessedGem8504(), 12));
    hero.bag.addItem(item(8505, 30));
    hero.gear.slots[2] = named(item(kHelmet), 3, "helm");
    bindHero();
    occultistOverlayStateManager().submit = [this](const SimIntentPtr& i) { sent.push_back(i); };
    t.mount(engine::ui::make<engine::ui::Navigator>(
        [](engine::ui::BuildContext&) { return engine::ui::V(engine::ui::make<ForgeTemperView>()); }));
    t.pump();
  }
  ~TemperWorld() {
    unmount();
    occultistOverlayStateManager().submit = nullptr;
  }
  static int64_t kBlessedGem8504() { return 8504; }
  // Ids the simulation accepts, each naming its item.
  std::string id(const std::string& tag) {
    auto& s = ids[tag];
    if (s.empty()) s = items::ItemInstanceIds::generate();
    return s;
  }
  ItemPtr named(ItemPtr i, int64_t level, const std::string& tag) {
    i->enhanceLevel = level;
    i->instanceId = id(tag);
    return i;
  }
  std::map<std::string, std::string> ids;
};

TEST(TemperViewTest, EachTabListsItsLevelsAndTheNineTabForeseesMissingGems) {
  TemperWorld f;
  EXPECT_TRUE(f.t.exists(find::byKey("forge-temper-item-" + f.id("s8"))));
  EXPECT_TRUE(f.t.exists(find::byKey("forge-temper-item-" + f.id("helm"))));
  EXPECT_TRUE(f.t.exists(find::text("+3 \u2192 +9 \u00b7 equipped")));
  EXPECT_FALSE(f.t.exists(find::byKey("forge-temper-item-" + f.id("s9"))));
  EXPECT_FALSE(f.t.exists(find::byKey("forge-temper-item-" + f.id("s20"))));
  EXPECT_TRUE(f.t.exists(find::textContaining("For 13 Blessed Gems, 11 Soul Gems and gold")));

  f.t.tap(find::byKey("forge-temper-item-" + f.id("s8")));
  f.t.pump();
  EXPECT_EQ(f.t.textOf(find::byKey("forge-temper-refusal")), "You need 13 Blessed Gems and 11 Soul Gems.");
  EXPECT_TRUE(f.t.exists(find::text("1 more"))) << "the Blessed Gem row is one short";
  f.t.tap(find::byKey("forge-temper-button"));
  f.t.pump();
  EXPECT_TRUE(f.sent.empty()) << "a foreseen refusal sends nothing";

  f.hero.bag.addItem(item(8504, 1));
  equipmentStateManager().notifyUI();
  f.t.pump();
  f.t.pump();  // the bag's notice comes after the frame
  EXPECT_FALSE(f.t.exists(find::byKey("forge-temper-refusal")))
      << (f.t.exists(find::byKey("forge-temper-refusal")) ? f.t.textOf(find::byKey("forge-temper-refusal")) : "");
  f.t.tap(find::byKey("forge-temper-button"));
  f.t.pump();
  ASSERT_EQ(f.sent.size(), 1u);
  EXPECT_EQ(intentAs<TemperIntent>(*f.sent[0])->itemInstanceId, f.id("s8"));

  f.t.tap(find::byKey("temper-tab-rise"));
  f.t.pump();
  EXPECT_TRUE(f.t.exists(find::byKey("forge-rise-item-" + f.id("s9"))));
  EXPECT_FALSE(f.t.exists(find::byKey("forge-rise-item-" + f.id("s8"))));
  EXPECT_FALSE(f.t.exists(find::byKey("forge-rise-item-" + f.id("s20"))));
  f.t.tap(find::byKey("forge-rise-item-" + f.id("s9")));
  f.t.pump();
  EXPECT_EQ(f.t.textOf(find::byKey("forge-rise-odds")), "+9 \u2192 +10: 90% to succeed; on failure it falls to +8.");
  f.t.tap(find::byKey("forge-rise-button"));
  f.t.pump();
  ASSERT_EQ(f.sent.size(), 2u);
  EXPECT_EQ(intentAs<TemperUpIntent>(*f.sent[1])->itemInstanceId, f.id("s9"));

  f.t.tap(find::byKey("temper-tab-nine"));
  f.t.pump();
  EXPECT_FALSE(f.t.exists(find::byKey("forge-temper-button"))) << "the other tab starts with nothing picked";
}

TEST(OccultistPanelTest, TemperWinsOverUnbindAndAPlainOpenInfuses) {
  ingametest::resetInGameStates();
  engine::ui::FocusNode game{"game"};
  TopOverlayStateManager m(&game);
  OccultistOverlayStateManager& s = occultistOverlayStateManager();
  m.open(GamePanel::occultist);
  const auto shows = [&](const char* key) {
    Tester t;
    t.mount(occultistOverlayPanel(m));
    t.pump();
    const bool found = t.exists(find::byKey(key));
    t.mount(engine::ui::emptyBox());
    t.pump();
    return found;
  };
  s.open("Hrolf Vyrehand", true, true);
  EXPECT_TRUE(shows("occultist-temper"));
  s.open("Morwen", false);
  EXPECT_TRUE(shows("occultist-infuse")) << "each open sets both flags anew";
  EXPECT_EQ(s.title, "Morwen");
  s.open("", false, true);
  EXPECT_TRUE(shows("occultist-unbind"));
  EXPECT_EQ(s.title, "Occultist");
  m.close(GamePanel::occultist);
  EXPECT_EQ(occultistOverlayPanel(m), nullptr);
}

}  // namespace
}  // namespace vorthune::occultist_panel_test
