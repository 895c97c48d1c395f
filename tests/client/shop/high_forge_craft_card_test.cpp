// The high forge's craft card and the Craft tab around it, headless: the
// header's strength and title, the wand's element, the footer's purse and
// kindle button, the refusal while the world is unreachable, and the codex's
// tooltips, element rows and rite tiles; the same card on the crucible.
#include <gtest/gtest.h>

#include "client/shop/high_forge_craft_world.h"
#include "components/ui/character/character_rites_tab.h"
#include "components/ui/forge/high_forge_codex.h"
#include "components/ui/forge/high_forge_craft_card.h"
#include "components/ui/rite_texts.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "sim/forge/forge_texts.h"

namespace vorthune::high_forge_craft_test {
namespace {

constexpr int64_t kFireRune = 8602, kIceRune = 8604, kWandPattern = 606;

void addRunesAndWand() {
  ItemImport::ingestJsonString(R"({"items":[
    {"id":606,"name":"Wand Pattern","kind":"scroll","forgeRecipe":{"type":"base","group":1,"class":"wand"}},
    {"id":8602,"name":"Fire Rune","kind":"rune","attackElement":"fire","stackSize":1000},
    {"id":8604,"name":"Ice Rune","kind":"rune","attackElement":"ice","stackSize":1000}]})",
                               false);
}

// The glow of the card's frame: none unless the forging can go ahead.
bool frameGlows(CraftWorld& f) {
  const auto* keyed = dynamic_cast<const engine::ui::KeyedSubtree*>(&f.t.find(find::byKey("forging")).view());
  const auto* box = keyed ? dynamic_cast<const engine::ui::DecoratedBox*>(keyed->child.get()) : nullptr;
  EXPECT_TRUE(box) << "the card's frame is a decorated box";
  return box && !box->decoration.shadows.empty();
}

// The header names the class in force and what the flame makes of its
// materials; without a pattern it is a bare "Forging" over a cold ring.
TEST(HighForgeCraftCardTest, TheHeaderNamesTheForgingAndItsStrength) {
  CraftWorld f(250, kOneSword);
  EXPECT_EQ(f.text("holy-forge-craft"), "FORGE");
  ASSERT_TRUE(f.has("forge-power-ring"));
  EXPECT_EQ(f.text("holy-forge-recipe-title"), "Sword");
  EXPECT_EQ(f.text("forge-power-line"), "Wooden tier. The runes burn steady.")
      << "the Craft tab gathers the whole cost, so the runes burn full";
  EXPECT_TRUE(frameGlows(f)) << "the bag pays for the sword";
  f.shot("high_forge_craft_header.png");

  // Short of the ore, the plan is blocked: the frame goes dark and the
  // kindle button is disabled.
  highForgeDraft().amount = 2;
  f.redraw();
  ASSERT_TRUE(f.has("forge-craft-block"));
  EXPECT_FALSE(frameGlows(f));
  f.tap("holy-forge-kindle");
  EXPECT_TRUE(f.sent.empty());

  OccultistForgeNews::reportCodex({});
  highForgeDraft().classKey.reset();
  highForgeOverlayStateManager().notifyCodex();
  f.redraw();
  EXPECT_EQ(f.text("holy-forge-recipe-title"), "Forging");
  EXPECT_EQ(f.text("forge-power-line"), "The flame needs a tier mineral.");
  EXPECT_EQ(f.text("forge-craft-classes"), "No patterns learned.");
  EXPECT_FALSE(f.has("forge-craft-pickers"));
  EXPECT_FALSE(frameGlows(f));
}

// What the flame says of an offering: why it names no tier, or the tier's
// material (weapon or armour names) and whether the materials suffice.
TEST(HighForgeCraftCardTest, ThePowerLineReadsTheOffering) {
  using C = ForgeCraftCategory;
  struct Case {
    ForgePower power;
    const char* line;
  };
  for (const Case& c : {
           Case{{0, 0, 1.0, C::weapon}, "The flame needs a tier mineral."},
           Case{{0, 2, 1.0, C::weapon}, "These minerals are of different tiers."},
           Case{{0, 1, 1.0, C::armor}, "This mineral does not forge this gear."},
           Case{{3, 1, 0.5, C::weapon}, "Copper tier. The flame needs more material to shape it."},
           Case{{3, 1, 1.0, C::armor}, "Brass tier. The runes burn steady."},
           Case{{8, 1, 1.0, C::jewelry}, "Adamantine tier. The runes burn steady."},
       }) {
    EXPECT_EQ(c.power.line(), c.line);
  }
  const ForgeCraftClass& helmet = *ForgeCraftClass::byKey("helmet");
  EXPECT_EQ(ForgePower::of(helmet, {}, {}).category, C::armor) << "the class names the material";
}

// A wand's element shows under its base items once the plan names it, and
// follows the element chips.
TEST(HighForgeCraftCardTest, AWandNamesItsElement) {
  CraftWorld f(250, kOneSword);
  EXPECT_FALSE(f.has("forge-craft-element-hint")) << "a sword takes no element";
  addRunesAndWand();
  OccultistForgeNews::reportCodex({kPattern, kWandPattern});
  highForgeOverlayStateManager().notifyCodex();
  f.redraw();
  f.tap("forge-craft-class-wand");
  EXPECT_EQ(f.text("forge-craft-element-hint"), "Element: Fire");
  f.tap("forge-craft-element-ice");
  EXPECT_EQ(f.text("forge-craft-element-hint"), "Element: Ice");
  EXPECT_TRUE(f.sent.empty());
}

// While the world takes no intents a kindling sends nothing and does not
// wait; it says why, and the next edit of the draft clears the notice.
TEST(HighForgeCraftCardTest, AnUnreachableForgeSendsNothingAndSaysSo) {
  CraftWorld f(250, kOneSword);
  f.reachable = false;
  f.tap("holy-forge-kindle");
  EXPECT_TRUE(f.sent.empty());
  EXPECT_EQ(f.text("holy-forge-toast"), "The forge cannot be reached right now");
  EXPECT_FALSE(highForgeDraft().pending);
  EXPECT_EQ(f.text("holy-forge-kindle"), "Kindle the Forge");
  f.tap("forge-craft-amount-plus");
  EXPECT_FALSE(f.has("holy-forge-toast")) << "an edit of the draft clears the notice";

  // The crucible's kindling alike.
  f.tap("forge-tab-crucible");
  for (int64_t row = 0; row < int64_t(kOneSword.size()); ++row)
    EXPECT_FALSE(highForgeDraft().offering.offerStack(f.hero.bag, row));
  f.redraw();
  f.tap("holy-forge-kindle");
  EXPECT_TRUE(f.sent.empty());
  EXPECT_EQ(f.text("holy-forge-toast"), "The forge cannot be reached right now");
  EXPECT_FALSE(highForgeDraft().pending);

  f.reachable = true;
  f.tap("forge-tab-craft");
  highForgeDraft().amount = 1;
  f.redraw();
  f.tap("holy-forge-kindle");
  EXPECT_EQ(f.sent.size(), 1u);
  EXPECT_TRUE(highForgeDraft().pending);
}

// The crucible's forge materials get the real card: the class their
// mineral forges (the learned one, none picked), its base items, name and
// odds, without the Craft tab's tier and amount pickers or cost; a short
// offering says why it cannot go ahead and does not kindle, a whole one
// kindles what the card shows.
TEST(HighForgeCraftCardTest, TheCrucibleShowsTheCardOfWhatItsMaterialsForge) {
  CraftWorld f(250, kOneSword);
  highForgeDraft().classKey.reset();
  f.tap("forge-tab-crucible");
  for (int64_t row = 0; row < 3; ++row) EXPECT_FALSE(highForgeDraft().offering.offerStack(f.hero.bag, row));
  f.redraw();
  EXPECT_EQ(f.text("holy-forge-recipe-title"), "Sword");
  ASSERT_TRUE(f.has("forge-craft-block"));
  EXPECT_NE(f.text("forge-craft-block").find("Not enough material for a Sword."), std::string::npos);
  f.tap("holy-forge-kindle");
  EXPECT_TRUE(f.sent.empty()) << "a blocked forging does not kindle";

  EXPECT_FALSE(highForgeDraft().offering.offerStack(f.hero.bag, 3));
  f.redraw();
  EXPECT_FALSE(f.has("forge-craft-block"));
  for (const char* key : {"forge-craft-odds", "forge-craft-name", "forge-look-500", "forge-power-ring"})
    EXPECT_TRUE(f.has(key)) << key;
  for (const char* key : {"forge-craft-amount-plus", "forge-craft-tier-1", "forge-craft-cost"})
    EXPECT_FALSE(f.has(key)) << key;
  EXPECT_EQ(f.text("forge-power-line"), "Wooden tier. The runes burn steady.");
  f.shot("high_forge_crucible_card.png");
  f.tap("holy-forge-kindle");
  const HolyForgeCookIntent* cook = f.cook();
  ASSERT_TRUE(cook && cook->craft);
  EXPECT_EQ(*cook->craft, (ForgeCraftChoice{1, "sword", kSword, "Iron Sword", 0}));
  EXPECT_EQ(cook->inventoryIndices, (std::vector<int64_t>{0, 1, 2, 3}));
  EXPECT_EQ(cook->counts, (std::vector<int64_t>{7, 7, 7, 7}));
  EXPECT_EQ(highForgeDraft().classKey, std::nullopt) << "the card's class was the forge's suggestion";
}

// The purse: exact digits below 10,000, a compact form from there.
TEST(HighForgeCraftCardTest, ThePurseShowsTheGold) {
  for (auto [gold, text] : {std::pair<int64_t, const char*>{0, "0"}, {9999, "9999"}, {10000, "10k"}, {12345, "12.3k"}})
    EXPECT_EQ(forgePurseText(gold), text) << gold;
  CraftWorld f(12345, kOneSword);
  EXPECT_EQ(f.text("holy-forge-purse"), "PURSE");
  EXPECT_TRUE(f.t.exists(find::text("12.3k")));
  EXPECT_TRUE(f.has("holy-forge-footer"));
  EXPECT_FALSE(f.has("holy-forge-empty")) << "the Craft tab's footer has no Empty button";
}

// From 420 px the footer is one row; narrower, the kindle button takes a
// line of its own at the right. The Empty button shows when asked, inert
// without an action.
TEST(HighForgeCraftCardTest, TheFooterWrapsTheKindleButtonWhenNarrow) {
  engine::testing::Tester t;
  int kindled = 0;
  const auto mount = [&](double width) {
    t.mount(engine::ui::align(engine::ui::Alignment::topLeft(),
                              engine::ui::sizedBox(width, 200,
                                                   engine::ui::align(engine::ui::Alignment::topLeft(),
                                                                     forgeFooterView({.gold = 9999,
                                                                                      .showEmpty = true,
                                                                                      .kindle = [&] { ++kindled; }})))));
    t.pump();
  };
  for (double width : {ForgeFooter::kOneRowWidth, ForgeFooter::kOneRowWidth - 1}) {
    SCOPED_TRACE(width);
    mount(width);
    const auto purse = t.rectOf(find::byKey("holy-forge-purse"));
    const auto kindle = t.rectOf(find::byKey("holy-forge-kindle"));
    const bool oneRow = width >= ForgeFooter::kOneRowWidth;
    EXPECT_EQ(kindle.top < purse.bottom, oneRow);
    EXPECT_NEAR(kindle.right, width, 0.5) << "the kindle button stands at the right";
    EXPECT_TRUE(t.exists(find::byKey("holy-forge-empty")));
    t.tap(find::byKey("holy-forge-empty"));
    t.tap(find::byKey("holy-forge-kindle"));
  }
  EXPECT_EQ(kindled, 2);
}

// The codex cells tell by tooltip which pattern they are and whether it is
// learned.
TEST(HighForgeCraftCardTest, ACodexCellsTooltipNamesThePattern) {
  CraftWorld f(250, kOneSword);
  f.tap("forge-tab-codex");
  const int64_t sword = ForgeCrafting::basePatternsOf("sword", 1).front();
  f.t.hover(f.t.centerOf(find::byKey("forge-codex-cell-" + std::to_string(sword))));
  f.t.pump(engine::milliseconds(1200));
  EXPECT_TRUE(f.t.exists(find::text(ForgeTexts::itemName(sword) + "\nLearned")));
  f.t.hover({2, 2});
  f.t.pump();
}

// A wand's pattern card lists its element materials: each row shows the
// element the satchel holds most of (the first on a tie), red while short.
// Other classes take no element.
TEST(HighForgeCraftCardTest, AWandPatternListsItsElementMaterials) {
  CraftWorld f(250, {});
  addRunesAndWand();
  for (auto [id, n] : {std::pair<int64_t, int64_t>{kIceRune, 3}, {kFireRune, 1}}) {
    ItemPtr it = item(id, n);
    it->instanceId = idOf(f.hero.bag.len());
    f.hero.bag.items.push_back(it);
  }
  const ForgeCraftClass& wand = *ForgeCraftClass::byKey("wand");
  const auto rows = forgeElementRows(wand, 1);
  ASSERT_EQ(rows.size(), 1u) << "a first-group wand asks for runes only";
  EXPECT_EQ(rows[0].label, "Runes of one element");
  EXPECT_EQ(rows[0].itemIds, (std::vector<int64_t>{kFireRune, kIceRune})) << "in the element order";
  EXPECT_TRUE(forgeElementRows(*ForgeCraftClass::byKey("sword"), 1).empty());
  const auto top = forgeElementRows(wand, 8);
  ASSERT_EQ(top.size(), 2u) << "a high wand asks for crystal shards too";
  EXPECT_EQ(top[1].itemIds.size(), 2u) << "one shard per element with a rune";

  const auto holdingsOf = [](std::vector<std::pair<int64_t, int64_t>> rows) {
    ForgeCraftHoldings h;
    for (size_t i = 0; i < rows.size(); ++i) h.bag.push_back({int64_t(i), rows[i].first, rows[i].second, idOf(i)});
    return h;
  };
  struct Case {
    const char* what;
    std::vector<std::pair<int64_t, int64_t>> bag;
    int64_t picked;
  };
  for (const Case& c : {Case{"none held: the first", {}, kFireRune},
                        Case{"a tie: the first", {{kIceRune, 2}, {kFireRune, 2}}, kFireRune},
                        Case{"more ice", {{kFireRune, 2}, {kIceRune, 1}, {kIceRune, 2}}, kIceRune}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(forgeElementHeldMost(rows[0], holdingsOf(c.bag)), c.picked);
  }

  OccultistForgeNews::reportCodex({kPattern, kWandPattern});
  highForgeOverlayStateManager().notifyCodex();
  f.tap("forge-tab-codex");
  f.tap("forge-codex-cell-" + std::to_string(ForgeCrafting::basePatternsOf("wand", 1).front()));
  ASSERT_TRUE(f.has("forge-codex-element-cost"));
  EXPECT_TRUE(f.has("forge-codex-element-icon-" + std::to_string(kIceRune)));
  EXPECT_EQ(f.text("forge-codex-element-count-0"), "3 / " + std::to_string(rows[0].count));
  f.shot("high_forge_codex_wand.png");
  f.tap("forge-codex-cell-" + std::to_string(ForgeCrafting::basePatternsOf("sword", 1).front()));
  EXPECT_FALSE(f.has("forge-codex-element-cost")) << "a sword takes no element";
}

// A learned rite's tile: its name and tier, then its effect and land, the
// effect kept whole however narrow the tile.
TEST(HighForgeCraftCardTest, ARiteTileKeepsItsTextsWhole) {
  shop_test::PanelWorld w;
  ItemImport::ingestJsonString(R"({"items":[
    {"id":9801,"name":"Rite: Splitshot","kind":"scroll",
     "forgeRecipe":{"type":"passive","group":1,"rite":"splitshot","land":"kemet"}},
    {"id":9800,"name":"Rite: Relentless","kind":"scroll","forgeRecipe":{"type":"passive","group":1,"rite":"relentless"}}]})",
                               false);
  EXPECT_EQ(forgeRiteLandName(9801), "Kemet");
  EXPECT_EQ(forgeRiteLandName(9800), "Vyre Watch") << "a rite without a land is the mainland's";
  const std::string description = forgeRiteDescription(9800);
  ASSERT_EQ(description,
            "Momentum: +4% damage per consecutive hit on the same target (max 10 stacks); Does not stack: only the "
            "strongest equipped Momentum counts")
      << "the rite's lines, joined";
  w.t.mount(engine::ui::align(engine::ui::Alignment::topLeft(), engine::ui::sizedBox(180, 400, forgeKnownRiteTile(9800))));
  w.t.pump();
  EXPECT_EQ(w.t.textOf(find::byKey("forge-known-rite-title")), "Relentless (exclusive) (tier 1)")
      << "a momentum rite stacks with no other";
  // The game font draws the middle dot as a dash.
  EXPECT_EQ(w.t.textOf(find::byKey("forge-known-rite-subtitle")), description + " - Vyre Watch rite");
  EXPECT_GT(w.t.rectOf(find::byKey("forge-known-rite-subtitle")).height(), 3 * 11.0)
      << "the effect wraps over as many lines as it needs";
  w.shot("high_forge_rite_tile.png");
}

// The codex grid keeps its group columns readable: in a view narrower than
// the sixteen rows of eight groups need, the grid scrolls sideways (a drag or
// a sideways wheel; a plain wheel scrolls the tab), and a cell brought into
// view still picks its pattern. A wide view shows the whole grid at once.
TEST(HighForgeCraftCardTest, TheCodexGridScrollsSidewaysInANarrowView) {
  // The tab's controller outlives the tree that listens to it.
  engine::ui::ScrollController outer;
  shop_test::PanelWorld w;
  // Recipe group 11 is gear group 8, the grid's last column.
  ItemImport::ingestJsonString(R"({"items":[
    {"id":600,"name":"Sword Pattern","kind":"scroll","forgeRecipe":{"type":"base","group":1,"class":"sword"}},
    {"id":611,"name":"Sword Pattern XI","kind":"scroll","forgeRecipe":{"type":"base","group":11,"class":"sword"}}]})",
                               false);
  ASSERT_EQ(ForgeCrafting::patternGearGroup(611), 8);
  const std::string last = "forge-codex-cell-611";
  std::vector<int64_t> picks;
  const auto mountAt = [&](double width) {
    w.t.resize({width, 300});
    w.t.mount(engine::ui::make<engine::ui::Navigator>([&](engine::ui::BuildContext&) {
      return engine::ui::scrollView(forgeCodexView({600}, {}, std::nullopt, [&](int64_t id) { picks.push_back(id); }),
                                    &outer);
    }));
    w.t.pump();
  };

  mountAt(1000);
  const engine::ui::Rect wide = w.t.rectOf(find::byKey("forge-codex-grid"));
  EXPECT_DOUBLE_EQ(wide.width(), 1000) << "a wide view shows the whole grid";
  EXPECT_LE(w.t.rectOf(find::byKey(last)).right, 1000);

  mountAt(360);
  const engine::ui::Rect strip = w.t.rectOf(find::byKey("forge-codex-grid-scroll"));
  const engine::ui::Rect grid = w.t.rectOf(find::byKey("forge-codex-grid"));
  EXPECT_DOUBLE_EQ(strip.width(), 360);
  EXPECT_GT(grid.width(), strip.width()) << "the group columns keep their width and the grid runs past the view";
  EXPECT_GT(w.t.rectOf(find::byKey(last)).left, strip.right) << "the last group starts out of view";
  const double rowY = w.t.centerOf(find::byKey("forge-codex-row-sword")).y;

  // A plain wheel over the strip scrolls the tab, not the grid.
  w.t.scrollAt({200, rowY}, 30);
  EXPECT_DOUBLE_EQ(outer.offset(), 30);
  EXPECT_DOUBLE_EQ(w.t.rectOf(find::byKey("forge-codex-grid")).left, grid.left);
  outer.jumpTo(0);
  w.t.pump();

  // A drag to the left and a sideways wheel bring the last group in.
  w.t.dragFrom({250, rowY}, {-40, 0});
  EXPECT_NEAR(w.t.rectOf(find::byKey("forge-codex-grid")).left, grid.left - 40, 1e-6);
  w.t.scrollAt({200, rowY}, 0, 1000);
  EXPECT_DOUBLE_EQ(w.t.rectOf(find::byKey("forge-codex-grid")).right, strip.right) << "scrolled to the end, no further";
  const engine::ui::Rect shown = w.t.rectOf(find::byKey(last));
  EXPECT_GE(shown.left, strip.left);
  EXPECT_LE(shown.right, strip.right);
  EXPECT_TRUE(picks.empty()) << "scrolling picks nothing";

  w.t.tap(find::byKey(last));
  EXPECT_EQ(picks, (std::vector<int64_t>{611}));
  w.shot("high_forge_codex_narrow.png");
}

}  // namespace
}  // namespace vorthune::high_forge_craft_test
