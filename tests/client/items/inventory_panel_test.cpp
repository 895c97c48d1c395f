// The item panels' rules (frame sizes, layouts, amounts, chips, actions,
// slot fits, drop acceptance) and the bag panel itself, headless.
#include <gtest/gtest.h>

#include "support/local_runtime.h"
#include "utils/currency_format.h"

#include <cstdlib>
#include <filesystem>

#include "client/items/bag_world_recorder.h"
#include "client/items/item_catalogue_fixture.h"
#include "client/map/map_render_scene.h"
#include "client/sim_bridge/bridge_fakes.h"
#include "components/ui/hud_widgets.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/inventory/inventory_rules.h"
#include "components/ui/inventory/item_details_view.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/picture.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "platform/ui/render_box.h"
#include "sim/items/item_ports.h"
#include "sim/protocol/intents.h"
#include "sim/quests/lore_catalog.h"
#include "sim/quests/quest_import.h"
#include "sim/client_runtime.h"

namespace vorthune::items_test {
namespace inventory_panel_test {

namespace fs = std::filesystem;
using namespace inventory_ui;
using engine::testing::Tester;
namespace find = engine::testing::find;

const fs::path kShots = fs::path(VORTHUNE_BUILD_DIR) / "screenshots" / "inventory";

// ---- frame and layout ------------------------------------------------------------------------

TEST(PanelFrameTest, SizesFollowTheScreen) {
  struct Case {
    double w, h;
    bool mobile;
    double width, height, header;
  };
  const Case cases[] = {
      {1280, 720, false, 920, 600, 56},  // available 1232 by 672: unchanged
      {900, 600, false, 852, 552, 56},   // limited by the margins of 24
      {700, 900, false, 684, 884, 48},   // compact portrait: 8 a side
      {1280, 720, true, 1268, 708, 40},  // mobile landscape: 6 a side
  };
  for (const auto& c : cases) {
    const PanelFrameLayout l = panelFrameLayout(c.w, c.h, c.mobile, 920, 600);
    EXPECT_DOUBLE_EQ(l.width, c.width) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(l.height, c.height) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(l.headerHeight, c.header) << c.w << "x" << c.h;
  }
  EXPECT_DOUBLE_EQ(panelFrameLayout(700, 900, false, 920, 600, true).headerHeight, 72);
  // Fitting its content: the asked width within the screen, at least 260
  // on a compact screen; the height is the most the content may take.
  const PanelFrameLayout fit = panelFrameLayout(1280, 720, false, 560, 600, false, true);
  EXPECT_DOUBLE_EQ(fit.width, 560);
  EXPECT_DOUBLE_EQ(fit.height, 672);
  EXPECT_DOUBLE_EQ(panelFrameLayout(700, 900, false, 200, 600, false, true).width, 260);
  EXPECT_DOUBLE_EQ(panelFrameLayout(700, 900, false, 2000, 600, false, true).width, 684);
  EXPECT_FALSE(usesPhoneLayout(640, false));
  EXPECT_TRUE(usesPhoneLayout(639, false));
  EXPECT_TRUE(usesPhoneLayout(1000, true));
}

// The frame as drawn: hugging a short body in fit-content mode, the
// two-line header on an upright phone, and no close button in a docked
// pane.
TEST(PanelFrameTest, FitContentPortraitHeaderAndDockedPanes) {
  auto frame = [](bool fit, std::optional<std::string> subtitle) {
    InventoryPanel p;
    p.title = "Settings";
    p.subtitle = std::move(subtitle);
    p.onClose = [] {};
    p.width = 560;
    p.fitContent = fit;
    p.body = engine::ui::sizedBox(NAN, 100);
    return engine::ui::make<InventoryPanel>(p);
  };
  {
    Tester t({1280, 720});
    t.mount(frame(true, std::nullopt));
    t.pump();
    const auto r = t.rectOf(find::byKey("inventory-panel"));
    EXPECT_DOUBLE_EQ(r.width(), 560);
    EXPECT_LT(r.height(), 200) << "as tall as the header and the body";
    EXPECT_TRUE(t.exists(find::byKey("inventory-close")));
  }
  {
    Tester t({480, 800});
    t.mount(frame(false, std::string("A subtitle long enough to need its own line under the title")));
    t.pump();
    ASSERT_TRUE(t.exists(find::byKey("inventory-portrait-header")));
    EXPECT_TRUE(t.exists(find::byKey("inventory-close")));
  }
  {
    Tester t({640, 420});
    t.mount(engine::ui::sizedBox(300, 400, dockedPanelContent({300, 400}, frame(false, std::nullopt))));
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("inventory-panel")));
    EXPECT_FALSE(t.exists(find::byKey("inventory-close"))) << "the pane closes it, not the panel";
  }
}

TEST(AmountTest, TypedDigitsClampToTheMaximum) {
  struct Case {
    const char* typed;
    int64_t max;
    std::optional<int64_t> amount;
  };
  const Case cases[] = {{"30", 250, 30},     {"999", 250, 250},   {"9999", 250, 250}, {"99999", 250, 250},
                        {"0", 250, 1},       {"", 250, std::nullopt}, {"2", 250, 2},   {"00012", 99999, 12},
                        {"99999999999999999999999", INT64_MAX, INT64_MAX}};
  for (const auto& c : cases) EXPECT_EQ(typedAmount(c.typed, c.max), c.amount) << c.typed;
  EXPECT_EQ(amountWithoutDialog(1), 1);
  EXPECT_EQ(amountWithoutDialog(0), std::nullopt);
}

TEST(ItemTextsTest, ChipsTimesAndEmptyCategories) {
  EXPECT_DOUBLE_EQ(statChipWidth(std::string(28, 'a'), 476), 156);
  EXPECT_DOUBLE_EQ(statChipWidth(std::string(29, 'a'), 476), 476);
  EXPECT_DOUBLE_EQ(statChipWidth("\xC3\xA9\xC3\xA9\xC3\xA9", 476), 156) << "characters are counted, not bytes";
  EXPECT_EQ(formatTimeLeft(59), "59s");
  EXPECT_EQ(formatTimeLeft(61), "1m 1s");
  EXPECT_EQ(formatTimeLeft(60.2), "1m 1s") << "rounded up";
  EXPECT_EQ(emptyCategoryText(ItemCategory::weapons), "No weapons");
  auto cat = [](int64_t i) -> std::optional<ItemCategory> {
    if (i == 1) return ItemCategory::weapons;
    return i == 3 ? std::optional(ItemCategory::armor) : std::nullopt;
  };
  EXPECT_EQ(itemCategorySlots(ItemCategory::all, cat, 4), (std::vector<int64_t>{0, 1, 2, 3}));
  EXPECT_EQ(itemCategorySlots(ItemCategory::weapons, cat, 4), (std::vector<int64_t>{1}));
  EXPECT_TRUE(itemCategorySlots(ItemCategory::materials, cat, 4).empty());
}

// ---- details card actions --------------------------------------------------------------------

std::vector<std::string> labels(const std::vector<ItemDetailAction>& a) {
  std::vector<std::string> out;
  for (const auto& x : a) out.push_back(x.label);
  return out;
}

// The shard stack is a heartborn chart while this lives: the catalogue
// names it and the bag rules bind it; the lore loaded before comes back.
struct ShardStackIsAChart {
  ShardStackIsAChart() {
    LoreCatalog::loadFromJsonString(R"({"heartborn":[{"classId":"ember_heart","ordinal":1,"name":"Ember Heart",)"
                                    R"("chartItemId":)" +
                                    std::to_string(kShardStack) + "}],\"lore\":[]}");
    items::ItemPorts::current().charts = &HeartbornCatalog::charts();
  }
  ~ShardStackIsAChart() {
    items::ItemPorts::current().charts = nullptr;
    LoreCatalog::clear();
    if (hadLore) LoreCatalog::loadFromJsonString(map_scene::readText(*map_scene::bundleRoot(), QuestImport::lorePath));
  }
  const bool hadLore = !LoreCatalog::all().empty() || !HeartbornCatalog::entries().empty();
};

TEST(ItemDetailsActionsTest, ActionsByItemAndPlace) {
  ItemCatalogueFixture catalogue;
  ShardStackIsAChart chart;
  ASSERT_TRUE(HeartbornCatalog::isChartItem(kShardStack));
  ItemDetailCallbacks all;
  all.onUnequip = all.onGemHint = all.onUse = all.onEquip = all.onBind = all.onDrop = [] {};
  ItemDetailCallbacks noUse = all;
  noUse.onUse = nullptr;
  struct Case {
    const char* name;
    ItemPtr item;
    bool equipped;
    const ItemDetailCallbacks* cb;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"worn sword", weapon(kSword), true, &all, {"Unequip", "Bind"}},
      {"sword in the bag", weapon(kSword), false, &all, {"Equip", "Bind", "Drop"}},
      {"gem: drag, then bind and drop", item(kBlessedGem), false, &all, {"Drag to item", "Bind", "Drop"}},
      {"potion", item(kPotion, 3), false, &all, {"Use", "Bind", "Drop"}},
      {"potion without a use", item(kPotion, 3), false, &noUse, {"Bind", "Drop"}},
      {"ammunition equips", item(kArrow, 5), false, &all, {"Equip", "Bind", "Drop"}},
      {"a bound chart never drops", item(kShardStack), false, &all, {"Read", "Bind"}},
      {"the tome reads", item(EquipmentStateManager::kUnlearningTomeClassId), false, &all, {"Read", "Bind", "Drop"}},
  };
  for (const auto& c : cases) EXPECT_EQ(labels(itemDetailsActions(*c.item, c.equipped, *c.cb)), c.want) << c.name;
}

// The armour lines of a card follow the piece's weight: light armour
// guards against the elements only, medium against both, heavy armour and
// jewellery against blows only; unique pieces add their vitals.
TEST(ItemDetailsStatsTest, ArmourLinesFollowTheWeight) {
  ItemCatalogueFixture catalogue;
  struct Case {
    const char* name;
    int64_t classId;
    std::vector<std::pair<std::string, std::string>> want;
  };
  const Case cases[] = {
      {"light armour 12", kLightChest, {{"Class", "Light Armor"}, {"Elemental resist", "12"}}},
      {"unique medium armour 7",
       kMediumChest,
       {{"Class", "Armor"}, {"Armor", "7"}, {"Max HP", "+4"}, {"Max mana", "+4"}, {"Elemental resist", "7"}}},
      {"unique heavy armour 7", kHeavyChest, {{"Class", "Heavy Armor"}, {"Armor", "7"}, {"Max HP", "+7"}}},
      {"plain heavy armour 7", kPlainChest, {{"Class", "Heavy Armor"}, {"Armor", "7"}}},
      {"a ring", kRing, {{"Armor", "1"}}},
      {"a necklace without armour", kNecklace, {}},
  };
  for (const auto& c : cases) {
    const ItemDetailsViewData v = ItemDetailsViewData::fromItem(*item(c.classId), false);
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& chip : v.statLines) got.emplace_back(chip.label, chip.value);
    EXPECT_EQ(got, c.want) << c.name;
  }
}

// ---- slots and drops -------------------------------------------------------------------------

TEST(SlotFitTest, IdleForTheHeldItemAndGemsNeedATarget) {
  ItemCatalogueFixture catalogue;
  Equipment e;
  auto blade = weapon(kSheetSword);
  e.slots[1] = blade;
  ItemPtr scroll = item(kEnhanceScroll);
  EXPECT_EQ(equipSlotFit(e, 1, blade.get(), nullptr), EquipSlotFit::idle);
  EXPECT_EQ(equipSlotFit(e, 1, nullptr, nullptr), EquipSlotFit::idle);
  EXPECT_EQ(equipSlotFit(e, 3, scroll.get(), nullptr), EquipSlotFit::rejects) << "a gem over an empty slot";
  EXPECT_EQ(equipSlotFit(e, 1, scroll.get(), nullptr), EquipSlotFit::accepts);
  EXPECT_EQ(equipSlotFit(e, 0, weapon(kSword).get(), nullptr), EquipSlotFit::rejects);
  e.slots[1] = weapon(kAxe2h, true);
  ASSERT_TRUE(twoHandedBlocker(e, 3));
  e.slots[1] = weapon(kSword);
  EXPECT_FALSE(twoHandedBlocker(e, 3));
}

TEST(DropAcceptanceTest, GemsFromTheBagOnlyAndNeverOntoItself) {
  ItemCatalogueFixture catalogue;
  Equipment e;
  auto blade = weapon(kSheetSword);
  e.slots[1] = blade;
  ItemPtr scroll = item(kEnhanceScroll);
  using S = InventorySource;
  struct Case {
    const char* name;
    ItemDragData p;
    DropCell c;
    bool accepted;
  };
  const Case cases[] = {
      {"gem from the bag onto the worn sword", {scroll, 0, S::inventory}, {S::equipment, 1, blade}, true},
      {"gem from a container onto the sword", {scroll, 0, S::transfer}, {S::equipment, 1, blade}, false},
      {"a cell onto itself", {scroll, 0, S::inventory}, {S::inventory, 0, scroll}, false},
      {"a sword onto the necklace slot", {weapon(kSword), 2, S::inventory}, {S::equipment, 0, nullptr}, false},
      {"a sword onto a free bag place", {weapon(kSword), 2, S::inventory}, {S::inventory, 7, nullptr}, true},
      {"a stash entry onto a slot", {nullptr, 3, S::stash}, {S::equipment, 1, blade}, false},
      {"bag to stash", {weapon(kSword), 2, S::inventory}, {S::stash, 4, nullptr}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(canAcceptItemDrop(c.p, c.c, e, nullptr), c.accepted) << c.name;
}

TEST(DropAcceptanceTest, ADropWhoseCellChangedDoesNothing) {
  ItemCatalogueFixture catalogue;
  vorthune::Inventory bag;
  Equipment e;
  ItemPtr arrows = item(kArrow, 5);
  bag.addItem(arrows);
  const ItemDragData p{arrows, 0, InventorySource::inventory};
  EXPECT_TRUE(dropCellUnchanged(p, bag, e));
  bag.items[0] = item(kArrow, 5);  // used and replaced while the question was open
  EXPECT_FALSE(dropCellUnchanged(p, bag, e));
}

// ---- the panel ------------------------------------------------------------------------------

struct PanelFixture : ItemCatalogueFixture, OpenFloorFixture {
  struct Hero : bridge_test::FakeCharacter {
    void onEquipmentChange() override {}
  };
  explicit PanelFixture(engine::ui::Size size = {1280, 720}) : t(size) {
    buildFloor();
    hero.bag.capacity = 25;
    hero.goldCount = 1234;
    hero.gear.slots[1] = weapon(kAxe2h, true);
    hero.gear.slots[2] = item(kMediumChest);
    hero.gear.slots[6] = item(kArrow, 80);
    hero.gear.slots[10] = item(kBoots, 1, 4);
    hero.bag.addItem(weapon(kSheetSword));
    hero.bag.addItem(item(kPotion, 12));
    hero.bag.addItem(item(kRing, 1, 3));
    hero.bag.addItem(item(kBlessedGem, 2));
    manager.initState(*world, hero);
    manager.ports.world = bag;
  }
  void mount(bool mobile = false) {
    inventory_ui::Inventory::Options o;
    o.onClose = [this] { ++closed; };
    o.mobileScheme = mobile;
    t.mount(engine::ui::make<inventory_ui::Inventory>(manager, o));
    t.pump();
  }
  Hero hero;
  EquipmentStateManager manager;
  std::shared_ptr<BagWorldRecorder> bag = std::make_shared<BagWorldRecorder>();
  std::vector<std::string>& banners = bag->banners;
  int closed = 0;
  Tester t;  // last: the mounted panel goes before the manager it listens to
};

TEST(InventoryPanelTest, DesktopShowsGearBagAndStats) {
  PanelFixture f;
  f.mount();
  const auto frame = f.t.rectOf(find::byKey("inventory-panel"));
  EXPECT_DOUBLE_EQ(frame.width(), 920);
  EXPECT_DOUBLE_EQ(frame.height(), 600);
  EXPECT_TRUE(f.t.exists(find::byKey("inventory-desktop-body")));
  EXPECT_TRUE(f.t.exists(find::text("4 / 25")));
  EXPECT_EQ(f.t.count(find::byKey("bag-slot-4")), 1u) << "free places follow the items";
  EXPECT_EQ(f.t.count(find::byKey("bag-slot-24")), 0u) << "only the rows in view are built";
  EXPECT_EQ(f.t.textOf(find::byKey("two-handed-tag")), "2H") << "the two-hander's ghost in the other hand";
  EXPECT_TRUE(f.t.rectOf(find::byKey("gear-slot-3")).contains(f.t.centerOf(find::byKey("two-handed-tag"))));
  EXPECT_EQ(f.t.textOf(find::byKey("stat-chip-mana")), "Mana");
  fs::create_directories(kShots);
  EXPECT_TRUE(f.t.screenshot((kShots / "inventory_desktop.png").string()));
  f.t.scrollAt(f.t.centerOf(find::byKey("bag-grid")), 2000);
  f.t.pump();
  EXPECT_EQ(f.t.count(find::byKey("bag-slot-24")), 1u) << "the last place, scrolled to";
  f.t.tap(find::byKey("inventory-close"));
  EXPECT_EQ(f.closed, 1);
}

// The stats row: hit points and mana as the HUD has them, the purse in its
// compact form, then the gear's damage and
// armour; the vitals follow the HUD without the bag changing.
TEST(InventoryPanelTest, TheStatsRowShowsVitalsPurseAndGear) {
  PanelFixture f;
  f.hero.goldCount = 12345;
  f.hero.coins = 250;
  LocalCharacterView v;
  v.hitPoints = 40;
  v.maxHitPoints = 150;
  v.mana = 20;
  v.maxMana = 50;
  f.manager.setHudCharacter(v);
  f.mount();
  EXPECT_TRUE(f.t.exists(find::text("40/150")));
  EXPECT_TRUE(f.t.exists(find::text("20/50")));
  EXPECT_TRUE(f.t.exists(find::text(formatCompactCurrency(12345))));
  EXPECT_TRUE(f.t.exists(find::text("250")));
  EXPECT_TRUE(f.t.exists(find::text("Vyre Coins")));
  EXPECT_TRUE(f.t.exists(find::text(std::to_string(f.hero.gear.equippedDamage()))));
  EXPECT_TRUE(f.t.exists(find::text(std::to_string(f.hero.gear.equippedArmor()))));
  EXPECT_FALSE(f.t.exists(find::text("Speed"))) << "gear bonuses are the details card's";
  // A hit redraws the vitals alone.
  v.hitPoints = 12;
  f.manager.setHudCharacter(v);
  f.t.pump();
  EXPECT_TRUE(f.t.exists(find::text("12/150")));
}

// On a phone held upright the row keeps the vitals and the purse; on its
// side all six stand in one row.
TEST(InventoryPanelTest, APhoneRowHoldsFourChipsUprightAndSixOnItsSide) {
  for (const bool upright : {true, false}) {
    PanelFixture f(upright ? engine::ui::Size{480, 800} : engine::ui::Size{800, 480});
    f.mount(true);
    ASSERT_TRUE(f.t.exists(find::byKey(upright ? "inventory-phone-portrait" : "inventory-phone-landscape")));
    EXPECT_TRUE(f.t.exists(find::byKey("stat-chip-vyre-coins")));
    EXPECT_EQ(f.t.exists(find::byKey("stat-chip-damage")), !upright);
    EXPECT_EQ(f.t.exists(find::byKey("stat-chip-armor")), !upright);
    if (!upright) {
      EXPECT_DOUBLE_EQ(f.t.rectOf(find::byKey("stat-chip-hp")).top, f.t.rectOf(find::byKey("stat-chip-armor")).top);
    }
  }
}

// Held upright, the gear takes only the height of its square cells (three
// across the width, at most 76) above a five-wide bag; on its side the gear
// and its figures stand left of a six-wide bag, five parts to seven.
TEST(InventoryPanelTest, APhoneLaysOutTheGearUprightAndBesideTheBagOnItsSide) {
  {
    PanelFixture f({480, 800});
    f.mount(true);
    ASSERT_TRUE(f.t.exists(find::byKey("inventory-phone-portrait")));
    ASSERT_TRUE(f.t.exists(find::byKey("gear-intrinsic-grid")));
    const auto boots = f.t.rectOf(find::byKey("gear-slot-10"));
    EXPECT_DOUBLE_EQ(boots.width(), boots.height());
    EXPECT_LE(boots.width(), 76.0);
    EXPECT_TRUE(f.t.exists(find::byKey("gear-combat-summary"))) << "the first spare cell sums up the gear";
    const auto bag0 = f.t.rectOf(find::byKey("bag-slot-0")), bag5 = f.t.rectOf(find::byKey("bag-slot-5"));
    EXPECT_GT(bag5.top, bag0.top) << "five across: the sixth cell starts the second row";
    EXPECT_GT(bag0.top, f.t.rectOf(find::byKey("stat-chip-hp")).bottom) << "the bag lies under the figures";
    fs::create_directories(kShots);
    EXPECT_TRUE(f.t.screenshot((kShots / "inventory_phone.png").string()));
  }
  {
    PanelFixture f({800, 480});
    f.mount(true);
    ASSERT_TRUE(f.t.exists(find::byKey("inventory-phone-landscape")));
    EXPECT_FALSE(f.t.exists(find::byKey("gear-intrinsic-grid")));
    const auto bag0 = f.t.rectOf(find::byKey("bag-slot-0"));
    EXPECT_DOUBLE_EQ(f.t.rectOf(find::byKey("bag-slot-5")).top, bag0.top) << "six across";
    EXPECT_GT(f.t.rectOf(find::byKey("bag-slot-6")).top, bag0.top);
    EXPECT_GT(bag0.left, f.t.rectOf(find::byKey("gear-slot-5")).right) << "the bag stands right of the gear";
    fs::create_directories(kShots);
    EXPECT_TRUE(f.t.screenshot((kShots / "inventory_phone_landscape.png").string()));
  }
}

// Inside a docked pane the screen is the pane: its size, no safe insets,
// and the bag knows it is docked and keeps to its narrow form, which leaves
// the rule line to the panel; the same bag outside a pane states it.
struct PaneProbe final : engine::ui::StatelessView {
  engine::ui::ScreenMetrics* metrics;
  bool* docked;
  PaneProbe(engine::ui::ScreenMetrics* m, bool* d) : metrics(m), docked(d) {}
  engine::ui::V build(engine::ui::BuildContext& c) const override {
    *metrics = engine::ui::ScreenMetrics::of(c);
    *docked = DockedPanel::of(c);
    return engine::ui::emptyBox();
  }
};

TEST(InventoryPanelTest, ADockedPaneIsASmallScreenOfItsOwnAndTheBagKnowsIt) {
  PanelFixture f({640, 420});
  engine::ui::ScreenMetrics inside, outside;
  bool inDocked = false, outDocked = true;
  auto bag = [&] {
    inventory_ui::Inventory::Options o;
    o.view = InventoryView::backpack;
    return engine::ui::make<inventory_ui::Inventory>(f.manager, o);
  };
  f.t.mount(engine::ui::row(
      {engine::ui::sizedBox(
           260, 400,
           dockedPanelContent({260, 400}, engine::ui::column({engine::ui::make<PaneProbe>(&inside, &inDocked),
                                                              engine::ui::expanded(bag())}))),
       engine::ui::sizedBox(
           360, 400,
           engine::ui::column({engine::ui::make<PaneProbe>(&outside, &outDocked), engine::ui::expanded(bag())}))}));
  f.t.pump();
  EXPECT_TRUE(inDocked);
  EXPECT_FALSE(outDocked);
  EXPECT_EQ(inside.size, (engine::ui::Size{260, 400}));
  EXPECT_EQ(inside.padding, engine::ui::EdgeInsets{});
  EXPECT_EQ(outside.size, (engine::ui::Size{640, 420}));
  EXPECT_EQ(f.t.count(find::text("Backpack")), 1u) << "a card inside a pane has no header";
  f.t.mount(engine::ui::emptyBox());
}

// Docked beside the world, the gear and the bag are two panes without the
// panel's frame, sharing one selection: a tap in one shows in the other.
TEST(InventoryPanelTest, DockedPanesShareTheSelection) {
  PanelFixture f({520, 420});
  InventorySelection selection;
  auto pane = [&](InventoryView v) {
    inventory_ui::Inventory::Options o;
    o.view = v;
    o.selection = &selection;
    return engine::ui::make<inventory_ui::Inventory>(f.manager, o);
  };
  auto docked = [&](double w, double h, InventoryView v) {
    return engine::ui::sizedBox(w, h, dockedPanelContent({w, h}, pane(v)));
  };
  f.t.mount(engine::ui::row(
      {docked(220, 300, InventoryView::gear), engine::ui::sizedBox(8, 0), docked(260, 400, InventoryView::backpack)}));
  f.t.pump();
  EXPECT_FALSE(f.t.exists(find::byKey("inventory-panel")));
  EXPECT_EQ(f.t.count(find::byKey("gear-slot-1")), 1u);
  EXPECT_EQ(f.t.count(find::byKey("bag-slot-3")), 1u);
  EXPECT_TRUE(f.t.exists(find::byKey("item-category-tab-all")));
  // Arm the gem in the bag pane; the picture shows the gear pane marking
  // where it may go.
  f.t.tap(find::byKey("bag-slot-3"));
  f.t.pump(engine::milliseconds(400));
  EXPECT_TRUE(selection.is(InventorySource::inventory, 3));
  fs::create_directories(kShots);
  EXPECT_TRUE(f.t.screenshot((kShots / "inventory_docked.png").string()));
  f.t.mount(engine::ui::emptyBox());
}

// While a ring from the bag is dragged the two ring slots glow and every
// other slot fades; with nothing dragged and nothing armed every tile is
// plain; a gem armed by a tap marks the worn pieces it takes and not an
// empty slot.
TEST(InventoryPanelTest, GearTilesSayWhereTheDraggedItemMayGo) {
  PanelFixture f;
  f.mount();
  auto fit = [&](int64_t slot, const char* verdict) {
    return f.t.exists(find::byKey("gear-fit-" + std::to_string(slot) + "-" + verdict));
  };
  for (int64_t slot = 0; slot < 12; ++slot) EXPECT_TRUE(fit(slot, "idle")) << slot;
  const engine::ui::Offset start = f.t.centerOf(find::byKey("bag-slot-2"));
  f.t.pointerDown(start);
  for (int i = 1; i <= 6; ++i) f.t.pointerMove({start.x + 8.0 * i, start.y + 6.0 * i});
  f.t.pump(engine::milliseconds(200));
  EXPECT_TRUE(fit(4, "accepts"));
  EXPECT_TRUE(fit(5, "accepts"));
  for (int64_t slot : {0, 1, 2, 10}) EXPECT_TRUE(fit(slot, "rejects")) << slot;
  fs::create_directories(kShots);
  EXPECT_TRUE(f.t.screenshot((kShots / "inventory_ring_dragged.png").string()));
  f.t.pointerUp({start.x + 48, start.y + 36});
  f.t.pump(engine::milliseconds(200));
  for (int64_t slot = 0; slot < 12; ++slot) EXPECT_TRUE(fit(slot, "idle")) << slot;
  f.t.tap(find::byKey("bag-slot-3"));
  f.t.pump(engine::milliseconds(400));
  const ItemPtr gem = f.hero.bag.at(3);
  ASSERT_TRUE(gem);
  for (int64_t slot = 0; slot < 12; ++slot) {
    const ItemPtr held = f.hero.gear.at(slot);
    const bool takes = held && EnhanceGemRules::accepts(*gem, *held);
    EXPECT_TRUE(fit(slot, takes ? "accepts" : "rejects")) << "the armed gem over slot " << slot;
  }
  EXPECT_TRUE(fit(0, "rejects")) << "an empty slot has nothing to enhance";
}

// The docked gear keeps the pane's slot size whatever its width; without
// one, three cells share the width up to 76.
TEST(InventoryPanelTest, TheDockedGearKeepsItsSlotSize) {
  EXPECT_DOUBLE_EQ(intrinsicGearCellSize(200, 4), 64);
  EXPECT_DOUBLE_EQ(intrinsicGearCellSize(400, 4), 76);
  EXPECT_DOUBLE_EQ(intrinsicGearCellSize(4, 4), 0);
  PanelFixture f({640, 420});
  inventory_ui::Inventory::Options o;
  o.view = InventoryView::gear;
  o.slotSize = 40;
  f.t.mount(engine::ui::sizedBox(
      300, 400, dockedPanelContent({300, 400}, engine::ui::make<inventory_ui::Inventory>(f.manager, o))));
  f.t.pump();
  for (const char* key : {"gear-slot-0", "gear-slot-10", "gear-gold-cell", "gear-combat-summary"}) {
    const auto r = f.t.rectOf(find::byKey(key));
    EXPECT_DOUBLE_EQ(r.width(), 40) << key;
    EXPECT_DOUBLE_EQ(r.height(), 40) << key;
  }
  EXPECT_FALSE(f.t.exists(find::text("Gear"))) << "no card header in a pane";
  f.t.mount(engine::ui::emptyBox());
}

TEST(InventoryPanelTest, AnEmptyCategorySaysSo) {
  PanelFixture f;
  f.mount();
  f.t.tap(find::byKey("item-category-tab-materials"));
  EXPECT_TRUE(f.t.exists(find::text("No materials")));
  f.t.tap(find::byKey("item-category-tab-weapons"));
  EXPECT_TRUE(f.t.exists(find::byKey("bag-slot-0")));
  EXPECT_FALSE(f.t.exists(find::byKey("bag-slot-1")));
}

TEST(InventoryPanelTest, DetailsCardsShowTheirActions) {
  PanelFixture f;
  f.mount();
  fs::create_directories(kShots);
  struct Case {
    const char* cell;
    const char* png;
    std::vector<const char*> actions;
    std::vector<const char*> absent;
  };
  const Case cases[] = {
      {"gear-slot-2", "details_worn_mail.png", {"item-action-Unequip", "item-action-Bind"}, {"item-action-Drop"}},
      {"bag-slot-1", "details_potion.png", {"item-action-Use", "item-action-Drop"}, {"item-action-Equip"}},
      {"bag-slot-3", "details_gem.png", {"item-action-Drag to item", "item-action-Bind"}, {"item-action-Use"}},
  };
  for (const auto& c : cases) {
    f.t.doubleTap(find::byKey(c.cell));
    f.t.pump();
    ASSERT_TRUE(f.t.exists(find::byKey("item-details-card"))) << c.cell;
    for (const char* a : c.actions) EXPECT_TRUE(f.t.exists(find::byKey(a))) << c.cell << " " << a;
    for (const char* a : c.absent) EXPECT_FALSE(f.t.exists(find::byKey(a))) << c.cell << " " << a;
    EXPECT_TRUE(f.t.screenshot((kShots / c.png).string()));
    f.t.tap(find::byKey("item-details-close"));
    f.t.pump();
    EXPECT_FALSE(f.t.exists(find::byKey("item-details-card")));
  }
  // The worn mail's card reads both armour lines of medium armour.
  f.t.doubleTap(find::byKey("gear-slot-2"));
  f.t.pump();
  EXPECT_TRUE(f.t.exists(find::byKey("item-stat-Armor")));
  EXPECT_TRUE(f.t.exists(find::byKey("item-stat-Elemental resist")));
}

TEST(InventoryPanelTest, TapsGoThroughTheManager) {
  PanelFixture f;
  std::vector<SimIntentPtr> sent;
  f.world->clientRuntime = vorthune::test::localClientRuntime([&](const SimIntentPtr& i) { sent.push_back(i); });
  f.mount();
  f.t.tap(find::byKey("bag-slot-0"));  // the sheet sword: equip
  f.t.pump(engine::milliseconds(400));  // past the double-tap window
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(intentAs<EquipItemIntent>(*sent[0]));
  EXPECT_EQ(f.hero.bag.len(), 4) << "the panel waits for the simulation";
  EXPECT_TRUE(f.banners.empty()) << "nothing is told before the world answers";
  // Tap the gem (its card opens), dismiss the card over the world, then tap
  // the worn chest: the gem stays armed and goes to the simulation.
  f.t.tap(find::byKey("bag-slot-3"));
  f.t.pump(engine::milliseconds(400));
  ASSERT_TRUE(f.t.exists(find::byKey("item-details-card")));
  f.t.tapAt({4, 4});
  f.t.pump(engine::milliseconds(400));
  EXPECT_FALSE(f.t.exists(find::byKey("item-details-card")));
  EXPECT_TRUE(f.t.exists(find::text("Drag gem onto weapon, armor or unique necklace, or tap target")));
  f.t.tap(find::byKey("gear-slot-2"));
  f.t.pump(engine::milliseconds(400));
  ASSERT_EQ(sent.size(), 2u);
  const auto* e = intentAs<EnhanceItemIntent>(*sent[1]);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->targetSlotIndex, 2);
  EXPECT_EQ(e->gemKind, "soul");
  // The world's answer to the first click comes late: the sword is worn and the bag holds one item less.
  f.hero.bag.removeItemAt(0);
  f.manager.notifyUI();
  ASSERT_EQ(f.banners.size(), 1u) << "a click that equipped says so";
  EXPECT_EQ(f.banners.back().rfind("Equipped ", 0), 0u) << f.banners.back();
  EXPECT_GT(f.banners.back().size(), std::string("Equipped ").size()) << "and names the item";
  f.manager.notifyUI();
  EXPECT_EQ(f.banners.size(), 1u) << "told once";
}

// The bag and gear cells are kept as pictures between changes. What the
// screen shows, painted frame by frame, and a whole repaint from the kept
// pictures both match a paint of the panel that draws every cell afresh.
engine::gfx::Image paintedAfresh(Tester& t) {
  const auto size = t.root().viewSize();
  engine::gfx::PictureRecorder recorder;
  {
    // A recording canvas keeps no rasters: every box paints itself.
    engine::ui::PaintContext ctx{recorder.beginRecording()};
    t.root().renderRoot()->paint(ctx, {0, 0});
  }
  const engine::gfx::Picture picture = recorder.endRecording();
  engine::gfx::Image out = engine::gfx::Image::create(int(size.width), int(size.height));
  engine::gfx::Canvas canvas(out);
  canvas.drawColor(engine::gfx::Color::black(), engine::gfx::BlendMode::src);
  picture.playback(canvas);
  return out;
}

// Pixels more than two levels apart in some channel. A kept picture may draw
// a shape under another clip than the screen does, and a shape the fast
// filler covers by area under one clip can go to the general filler under a
// shaped one, which rounds an edge pixel a level or two apart.
int64_t differingPixels(const engine::gfx::Image& a, const engine::gfx::Image& b) {
  const auto pa = a.toRgba(), pb = b.toRgba();
  if (pa.size() != pb.size()) return -1;
  int64_t differing = 0;
  for (size_t i = 0; i < pa.size(); i += 4)
    for (size_t k = 0; k < 4; ++k)
      if (std::abs(int(pa[i + k]) - int(pb[i + k])) > 2) {
        ++differing;
        break;
      }
  return differing;
}

TEST(InventoryPanelTest, KeptCellPicturesDrawTheSamePixels) {
  PanelFixture f;
  // The cells' icons are cut from the bundle's sheets, loaded here as the
  // game loads them at boot: without them no cell draws an icon, and whether
  // one did hung on which tests ran before (the map checks load them).
  struct KeepCollision {
    std::shared_ptr<const TileCollision> saved = TileCollision::instance();
    ~KeepCollision() { TileCollision::install(saved); }
  } keepCollision;
  std::shared_ptr<TileSet> art;
  if (const auto root = map_scene::bundleRoot()) art = map_scene::loadBundle(f.t.executor(), *root);
  f.mount();
  auto sameEverywhere = [&](const char* when) {
    const auto fresh = paintedAfresh(f.t);
    EXPECT_EQ(differingPixels(f.t.frameImage(), fresh), 0) << when << ": the painted frames";
    EXPECT_EQ(differingPixels(f.t.renderImage(), fresh), 0) << when << ": a whole repaint";
  };
  sameEverywhere("mounted");
  // A changed count rebuilds and redraws its cell alone: the panel around
  // it and the other cells keep their pictures.
  f.hero.bag.items[1]->setCount(7);
  f.manager.notifyUI();
  f.t.pump();  // the notification, after the frame, marks the cell
  f.t.root().buildDirty();
  f.t.root().layout();
  const auto damage = f.t.root().pendingDamage();
  EXPECT_FALSE(damage.full);
  EXPECT_FALSE(damage.rects.empty());
  const auto cell = f.t.rectOf(find::byKey("bag-slot-1"));
  for (const auto& r : damage.rects) {
    EXPECT_TRUE(r.left >= cell.left - 0.5 && r.top >= cell.top - 0.5 && r.right <= cell.right + 0.5 &&
                r.bottom <= cell.bottom + 0.5)
        << r.left << "," << r.top << " to " << r.right << "," << r.bottom << " beyond the cell";
  }
  f.t.pump();
  EXPECT_TRUE(f.t.exists(find::text("7")));
  sameEverywhere("after a count change");
  // A selected cell changes its frame.
  f.t.tap(find::byKey("bag-slot-2"));
  f.t.pump(engine::milliseconds(400));
  f.t.tapAt({4, 4});
  f.t.pump(engine::milliseconds(400));
  sameEverywhere("after a tap");
  // A drag in progress: the lifted cell fades, the feedback follows.
  const auto start = f.t.centerOf(find::byKey("bag-slot-1"));
  f.t.pointerDown(start);
  for (int i = 1; i <= 6; ++i) {
    f.t.pointerMove({start.x + 9.0 * i, start.y + 5.0 * i});
    f.t.pump(engine::milliseconds(16));
  }
  sameEverywhere("during a drag");
  f.t.pointerUp({start.x + 54, start.y + 30});
  f.t.pump();
}

}  // namespace inventory_panel_test
}  // namespace vorthune::items_test
