// The occultist's temper views headless: the refusals they foresee, which
// gear each tab lists, the price rows and the intents, and which view the
// panel's flags choose.
#include <gtest/gtest.h>

#include "client/ingame/ingame_test_support.h"
#include "client/items/item_catalogue_fixture.h"
#include "client/sim_bridge/bridge_fakes.h"
#include "components/game/items/equipment_state_manager.h"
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

TEST(TemperRulesTest, RefusalsInTheirOrderAndTheRiseTexts) {
  temperDeskPort() = {};
  temperDeskPort().goldFor = [](int64_t) { return int64_t(5000); };
  ItemCatalogueFixture items;
  struct Case {
    const char* name;
    int64_t soul, level, gold, classId, blessed;
    std::optional<TemperBlock> block;
  };
  const Case nine[] = {
      {"a ring takes no temper", 99, 3, 99999, kRing, 99, TemperBlock::notGear},
      {"+9 already", 99, 9, 99999, kSword, 99, TemperBlock::alreadyTempered},
      {"12 Blessed and 30 Soul", 30, 8, 99999, kSword, 12, TemperBlock::missingGems},
      {"gems but no gold", 11, 8, 4999, kSword, 13, TemperBlock::notEnoughGold},
      {"all there", 11, 0, 5000, kSword, 13, std::nullopt},
  };
  for (const Case& c : nine)
    EXPECT_EQ(temperNineBlock(c.soul, c.level, c.gold, c.classId, true, c.blessed), c.block) << c.name;
  EXPECT_EQ(temperBlockText(TemperBlock::missingGems), "You need 13 Blessed Gems and 11 Soul Gems.");

  const TemperRise plain{.level = 12, .unique = false, .gems = 6, .gold = 100, .chance = 0.8, .fallLevel = 11};
  TemperRise unique = plain;
  unique.unique = true;
  EXPECT_EQ(temperRiseBlock(1, 12, 100, kSword, true, 5, plain), std::nullopt) << "any mix of the two gems";
  EXPECT_EQ(temperRiseBlock(0, 12, 100, kSword, true, 12, unique), TemperBlock::missingGems) << "each kind counts";
  EXPECT_EQ(temperRiseBlock(6, 8, 100, kSword, true, 6, plain), TemperBlock::tooLow);
  EXPECT_EQ(temperRiseBlock(6, 20, 100, kSword, true, 6, std::nullopt), TemperBlock::maxLevel);
  EXPECT_EQ(temperRiseNeedMessage(unique), "You need 6 Soul Gems and 6 Blessed Gems.");
  EXPECT_EQ(temperRiseNeedMessage(plain), "You need 6 gems (Soul or Blessed).");
  EXPECT_EQ(temperOddsLine({.level = 19, .chance = 0.6, .fallLevel = 18}),
            "+19 \u2192 +20: 60% to succeed; on failure it falls to +18.");
  temperDeskPort() = {};
}

struct TemperHero : bridge_test::FakeCharacter {
  void onEquipmentChange() override {}
};

struct TemperWorld : ItemCatalogueFixture, OpenFloorFixture {
  TemperWorld() {
    ingametest::resetInGameStates();
    ItemImport::ingestJsonString(R"({"items":[
      {"id":8504,"name":"Blessed Gem","kind":"scroll","blessedEnhance":true},
      {"id":8505,"name":"Soul Gem","kind":"scroll","blessedEnhance":true}]})",
                                 false);
    temperDeskPort() = {};
    temperDeskPort().goldFor = [](int64_t) { return int64_t(5000); };
    temperDeskPort().riseFor = [](int64_t, int64_t level) -> std::optional<TemperRise> {
      if (level < 9 || level >= 20) return std::nullopt;
      return TemperRise{.level = level, .gems = 4, .gold = 900, .chance = 0.9, .fallLevel = level - 1};
    };
    buildFloor();
    hero.bag = vorthune::Inventory(25);
    hero.goldCount = 99999;
    for (int64_t level : {8, 9, 20}) hero.bag.addItem(named(weapon(kSword), level, "s" + std::to_string(level)));
    hero.bag.addItem(item(kBlessedGem8504(), 12));
    hero.bag.addItem(item(8505, 30));
    hero.gear.slots[2] = named(item(kHelmet), 3, "helm");
    equipmentStateManager().initState(*world, hero);
    occultistOverlayStateManager().submit = [this](const SimIntentPtr& i) { sent.push_back(i); };
    t.mount(engine::ui::make<engine::ui::Navigator>(
        [](engine::ui::BuildContext&) { return engine::ui::V(engine::ui::make<ForgeTemperView>()); }));
    t.pump();
  }
  ~TemperWorld() {
    t.mount(engine::ui::emptyBox());
    t.pump();
    occultistOverlayStateManager().submit = nullptr;
    equipmentStateManager().clear();
    temperDeskPort() = {};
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
  TemperHero hero;
  std::vector<SimIntentPtr> sent;
  Tester t;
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
