// The occultist's views headless: the temper views' refusals, which gear
// each tab lists, the price rows and the intents; the infuse and unbind
// views' picks, refusals and intents; and which view the panel's flags
// choose.
#include <gtest/gtest.h>

#include "client/shop/shop_panel_world.h"
#include "components/catalogs/item_import.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/forge/occultist_panel.h"
#include "platform/testing/tester.h"
#include "platform/ui/focus.h"
#include "platform/ui/navigator.h"
#include "sim/items/item_row.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/intent_shop.h"

namespace vorthune::occultist_panel_test {
namespace {

using namespace items_test;
using engine::testing::Tester;
namespace find = engine::testing::find;

// The refusals and prices are the world's temper desk (tested with it);
// the panel adds its own lines.
TEST(TemperRulesTest, ThePanelsOwnLines) {
  EXPECT_EQ(temperBlockText(TemperBlock::missingGems), "You need 13 Soul Gems and 11 Blessed Gems.");
  EXPECT_EQ(temperOddsLine({.enhanceLevel = 19, .chance = 0.6, .failureLevel = 18}),
            "+19 \u2192 +20: 60% to succeed; on failure it falls to +18.");
}

struct TemperWorld : shop_test::PanelWorld {
  TemperWorld() {
    addGems();
    hero.goldCount = 99999;
    for (int64_t level : {8, 9, 20}) hero.bag.addItem(named(weapon(kSheetSword), level, "s" + std::to_string(level)));
    hero.bag.addItem(item(kSoulGem8504(), 12));
    hero.bag.addItem(item(8505, 30));
    hero.gear.slots[2] = named(item(kHelmet), 3, "helm");
    bindHero();
    trade->onSubmit = [this](const SimIntentPtr& i) { sent.push_back(i); };
    occultistOverlayStateManager().world = trade;
    t.mount(engine::ui::make<engine::ui::Navigator>(
        [](engine::ui::BuildContext&) { return engine::ui::V(engine::ui::make<ForgeTemperView>()); }));
    t.pump();
  }
  ~TemperWorld() {
    unmount();
    occultistOverlayStateManager().world = nullptr;
  }
  static int64_t kSoulGem8504() { return 8504; }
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
  EXPECT_TRUE(f.t.exists(find::textContaining("For 13 Soul Gems, 11 Blessed Gems and gold")));

  f.t.tap(find::byKey("forge-temper-item-" + f.id("s8")));
  f.t.pump();
  EXPECT_EQ(f.t.textOf(find::byKey("forge-temper-refusal")), "You need 13 Soul Gems and 11 Blessed Gems.");
  EXPECT_TRUE(f.t.exists(find::text("1 more"))) << "the Soul Gem row is one short";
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

// The world's answer shows under the button of the item it is about, and
// the picked item stays picked after it (at +9 it refuses a second temper).
TEST(TemperViewTest, TheAnswerShowsUnderItsOwnItem) {
  TemperWorld f;
  f.hero.bag.addItem(item(8504, 1));
  f.t.tap(find::byKey("forge-temper-item-" + f.id("s8")));
  f.t.pump();
  EXPECT_FALSE(f.t.exists(find::byKey("forge-temper-result"))) << "nothing before an answer";
  ForgeCraftResultEvent other;
  other.action = "temper";
  other.success = true;
  other.itemInstanceId = f.id("helm");
  OccultistForgeNews::reportResult(other);
  f.t.pump();
  f.t.pump();
  EXPECT_FALSE(f.t.exists(find::byKey("forge-temper-result"))) << "another item's answer";
  ForgeCraftResultEvent refused = other;
  refused.success = false;
  refused.reason = "notEnoughGold";
  refused.itemInstanceId = f.id("s8");
  OccultistForgeNews::reportResult(refused);
  f.t.pump();
  f.t.pump();
  ASSERT_TRUE(f.t.exists(find::byKey("forge-temper-result")));
  EXPECT_EQ(f.t.textOf(find::byKey("forge-temper-result")), "Not enough gold.");

  // A raise's answer in the other tab: its refusal, and an enhancement the
  // high forge recorded for the item's class.
  f.t.tap(find::byKey("temper-tab-rise"));
  f.t.pump();
  f.t.tap(find::byKey("forge-rise-item-" + f.id("s9")));
  f.t.pump();
  EXPECT_FALSE(f.t.exists(find::byKey("forge-rise-result")));
  highForgeOverlayStateManager().reportOutcome({true, "Sheet Sword rose to +10.", kSheetSword, 10});
  OccultistForgeNews::reportResult(other);  // redraws the view
  f.t.pump();
  f.t.pump();
  ASSERT_TRUE(f.t.exists(find::byKey("forge-rise-result")));
  EXPECT_EQ(f.t.textOf(find::byKey("forge-rise-result")), "Sheet Sword rose to +10.");
  OccultistForgeNews::clear();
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

// A crafted sword (9501) with its unique base (9504), a crafted ring, and
// two rites: one of Vyre Watch, one of Kemet.
constexpr const char* kRiteItems = R"({"items":[
  {"id":9501,"name":"Steel Sword","kind":"weapon","damage":14,"weaponFamily":"sword","group":2},
  {"id":9504,"name":"Ember Fang","kind":"weapon","damage":16,"weaponFamily":"sword","group":2,"unique":true},
  {"id":8536,"name":"Soul Shard","kind":"generic","stackSize":1000},
  {"id":10014,"name":"Kemet Essence","kind":"generic","stackSize":1000},
  {"id":10017,"name":"Niflheim Essence","kind":"generic","stackSize":1000},
  {"id":9800,"name":"Rite: Relentless","kind":"scroll","forgeRecipe":{"type":"passive","group":1,"rite":"relentless"}},
  {"id":9801,"name":"Rite: Splitshot","kind":"scroll",
   "forgeRecipe":{"type":"passive","group":1,"rite":"splitshot","land":"kemet"}}]})";

struct RiteWorld : shop_test::PanelWorld {
  explicit RiteWorld(int64_t gold) {
    ItemImport::ingestJsonString(kRiteItems, false);
    hero.goldCount = gold;
    OccultistForgeNews::reportCodex({9800, 9801});
    hero.bag.addItem(crafted("sword", {}));
    hero.bag.addItem(crafted("ranked", {9800}));
    hero.bag.addItem(item(8536, 5));
    hero.bag.addItem(item(10014, 3));
    hero.bag.addItem(item(10017, 3));
    hero.gear.slots[0] = crafted("worn", {9800});
    bindHero();
    trade->onSubmit = [this](const SimIntentPtr& i) { sent.push_back(i); };
    occultistOverlayStateManager().world = trade;
  }
  ~RiteWorld() {
    unmount();
    occultistOverlayStateManager().world = nullptr;
    OccultistForgeNews::clear();
  }
  template <class View>
  void mount() {
    t.mount(engine::ui::make<engine::ui::Navigator>(
        [](engine::ui::BuildContext&) { return engine::ui::V(engine::ui::make<View>()); }));
    t.pump();
  }
  ItemPtr crafted(const std::string& tag, std::vector<int64_t> rites) {
    ItemPtr i = item(9501);
    items::CraftedItemData d;
    d.name = "Ember Edge";
    d.passives = std::move(rites);
    i->setCraft(d);
    i->instanceId = id(tag);
    return i;
  }
  std::string id(const std::string& tag) {
    auto& s = ids[tag];
    if (s.empty()) s = items::ItemInstanceIds::generate();
    return s;
  }
  void tapAndPump(const std::string& key) {
    t.tap(find::byKey(key));
    t.pump();
  }
  std::map<std::string, std::string> ids;
};

TEST(ForgeRiteLandsTest, TheTabFollowsTheRitesOfTheItem) {
  ItemImport::ingestJsonString(kRiteItems, false);
  EXPECT_EQ(forgeRitesOfLand({9800, 9801}, "mainland"), (std::vector<int64_t>{9800}));
  EXPECT_EQ(forgeLandTabFor({9801}, "mainland"), "kemet");
  EXPECT_EQ(forgeLandTabFor({9800, 9801}, "kemet"), "kemet");
  EXPECT_EQ(forgeLandTabFor({}, "niflheim"), "niflheim");
}

// A crafted item's line counts its rites against what it holds; gear with
// tiers names the material it was forged at first.
TEST(InfuseViewTest, ACraftedItemsLineNamesItsTierAndItsRites) {
  ItemImport::ingestJsonString(kRiteItems, false);
  ItemImport::ingestJsonString(R"({"items":[{"id":9700,"name":"Scale Vest","kind":"armor","armor":5,
    "armorSubclass":"armor","group":3}]})",
                               false);
  items::CraftedItemData rites;
  rites.passives = {9800};
  ItemPtr vest = item(9700);
  vest->setCraft(rites);
  vest->materialTier = 2;
  EXPECT_EQ(forgeInfuseItemSubtitle(*vest), "Brass \u00B7 1 / 3 rites");
  ItemPtr wand = item(9800);
  EXPECT_EQ(forgeInfuseItemSubtitle(*wand), "0 / " + std::to_string(ForgeCrafting::maxPassivesFor(9800)) + " rites")
      << "no tiers, no material";
}

TEST(InfuseViewTest, PickingTheItemRiteAndLookSendsOneIntent) {
  RiteWorld f(5000);
  f.mount<ForgeInfuseView>();
  EXPECT_TRUE(f.t.exists(find::byKey("forge-infuse-item-" + f.id("worn")))) << "equipped crafted gear is listed";
  EXPECT_TRUE(f.t.exists(find::textContaining("Pick a crafted item.")));
  f.tapAndPump("forge-infuse-item-" + f.id("sword"));
  // Relentless belongs on the sword too, so Vyre Watch keeps the tab.
  EXPECT_TRUE(f.t.exists(find::byKey("forge-rite-9800")));
  EXPECT_FALSE(f.t.exists(find::byKey("forge-rite-9801")));
  f.tapAndPump("forge-infuse-land-kemet");
  ASSERT_TRUE(f.t.exists(find::byKey("forge-rite-9801")));
  f.tapAndPump("forge-rite-9801");
  // The first rite asks for the unique base, picked for the player.
  EXPECT_TRUE(f.t.exists(find::byKey("forge-infuse-look-9504")));
  EXPECT_TRUE(f.t.exists(find::text("Unique look (sets the unique stats):")));
  EXPECT_FALSE(f.t.exists(find::byKey("forge-infuse-refusal")))
      << f.t.textOf(find::byKey("forge-infuse-refusal"));
  f.shot("occultist_infuse.png");
  f.tapAndPump("forge-infuse-button");
  ASSERT_EQ(f.sent.size(), 1u);
  const auto* in = intentAs<ForgeInfuseIntent>(*f.sent[0]);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->itemInstanceId, f.id("sword"));
  EXPECT_EQ(in->recipeItemId, 9801);
  EXPECT_EQ(in->uniqueTemplateClassId, 9504);

  // The answer about this item and rite shows under the button.
  ForgeCraftResultEvent done;
  done.actorId = "local";
  done.action = "infuse";
  done.success = true;
  done.recipeItemId = 9801;
  done.itemInstanceId = f.id("sword");
  done.name = "Ember Edge";
  OccultistForgeNews::reportResult(done);
  f.t.pump();
  EXPECT_EQ(f.t.textOf(find::byKey("forge-infuse-result")), "Ember Edge takes the rite Splitshot");

  // Another character enters: its own saved codex, no answer of the one before.
  OccultistForgeNews::startCharacter({9800});
  f.t.pump();
  EXPECT_FALSE(f.t.exists(find::byKey("forge-infuse-result")));
  EXPECT_EQ(OccultistForgeNews::codex(), (Codex{9800}));
}

// The filter narrows the land's rites by name or effect; one that matches
// nothing says so with the filter trimmed, and its cross empties it again.
TEST(InfuseViewTest, TheRiteFilterNarrowsTheLandsRitesAndClears) {
  RiteWorld f(5000);
  f.mount<ForgeInfuseView>();
  EXPECT_FALSE(f.t.exists(find::byKey("forge-infuse-rite-filter"))) << "no item, no rites to filter";
  f.tapAndPump("forge-infuse-item-" + f.id("sword"));
  ASSERT_TRUE(f.t.exists(find::byKey("forge-infuse-rite-filter")));
  EXPECT_FALSE(f.t.exists(find::byKey("forge-infuse-rite-filter-clear"))) << "nothing to clear yet";
  f.t.enterText(find::byKey("forge-infuse-rite-filter"), "  MOMENTUM ");
  f.t.pump();
  EXPECT_TRUE(f.t.exists(find::byKey("forge-rite-9800"))) << "its effect line names momentum";
  f.t.enterText(find::byKey("forge-infuse-rite-filter"), " thorns ");
  f.t.pump();
  EXPECT_FALSE(f.t.exists(find::byKey("forge-rite-9800")));
  EXPECT_EQ(f.t.textOf(find::byKey("forge-infuse-rite-no-match")), "No learned rite matches \"thorns\".");
  f.tapAndPump("forge-infuse-rite-filter-clear");
  EXPECT_TRUE(f.t.exists(find::byKey("forge-rite-9800")));
  EXPECT_FALSE(f.t.exists(find::byKey("forge-infuse-rite-no-match")));
}

TEST(InfuseViewTest, ForeseenRefusalsDisableTheButton) {
  RiteWorld f(4499);
  f.mount<ForgeInfuseView>();
  f.tapAndPump("forge-infuse-item-" + f.id("ranked"));
  // The rite the item carries is listed dimmed with its reason.
  EXPECT_TRUE(f.t.exists(find::text("The item already has that rite")));
  f.tapAndPump("forge-infuse-land-kemet");
  f.tapAndPump("forge-rite-9801");
  EXPECT_FALSE(f.t.exists(find::byKey("forge-infuse-look-9504"))) << "only a first rite picks a base";
  EXPECT_EQ(f.t.textOf(find::byKey("forge-infuse-refusal")), "Not enough gold");
  f.tapAndPump("forge-infuse-button");
  EXPECT_TRUE(f.sent.empty());
}

TEST(UnbindViewTest, ListsBagGearWithRitesAndBurnsThePickedOne) {
  RiteWorld f(10'000'000);
  f.mount<ForgeUnbindView>();
  EXPECT_TRUE(f.t.exists(find::byKey("forge-unbind-item-" + f.id("ranked"))));
  EXPECT_FALSE(f.t.exists(find::byKey("forge-unbind-item-" + f.id("sword")))) << "no rite to burn";
  EXPECT_FALSE(f.t.exists(find::byKey("forge-unbind-item-" + f.id("worn")))) << "equipped gear stays out";
  f.tapAndPump("forge-unbind-item-" + f.id("ranked"));
  f.tapAndPump("forge-unbind-button");
  EXPECT_TRUE(f.sent.empty()) << "no rite picked yet";
  f.tapAndPump("forge-unbind-rite-9800");
  f.shot("occultist_unbind.png");
  f.tapAndPump("forge-unbind-button");
  ASSERT_EQ(f.sent.size(), 1u);
  const auto* in = intentAs<RiteUnbindIntent>(*f.sent[0]);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->itemInstanceId, f.id("ranked"));
  EXPECT_EQ(in->recipeItemId, 9800);
}

}  // namespace
}  // namespace vorthune::occultist_panel_test
