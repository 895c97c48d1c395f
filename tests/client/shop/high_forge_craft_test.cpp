// The high forge's Craft tab, headless: the plan it reads from the bag and
// the purse, the cost readout and odds, the suggested name, and the
// kindling that gathers the cost from the bag and waits for the answer.
#include <gtest/gtest.h>

#include "client/shop/high_forge_craft_world.h"
#include "components/catalogs/item_import.h"
#include "components/ui/forge/high_forge_codex.h"
#include "components/ui/forge/high_forge_craft_skins.h"
#include "components/ui/forge/high_forge_craft_tab.h"
#include "components/ui/forge/high_forge_stand_in.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/forge/occultist_panel.h"
#include "platform/testing/tester.h"
#include "platform/ui/kit.h"
#include "sim/forge/forge_crafting.h"
#include "sim/forge/forge_skins.h"
#include "sim/forge/forge_texts.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/intent_shop.h"

namespace vorthune::high_forge_craft_test {
namespace {

using namespace items_test;
namespace find = engine::testing::find;

// The kindle button gathers the plan's whole cost from the bag, earlier
// rows first and a class over several rows, sends it with the craft
// choice and shows nothing but the waiting caption until the answer.
TEST(HighForgeCraftTest, KindlingGathersTheCostFromTheBagAndWaitsForTheAnswer) {
  // Row 0 the sword (no ingredient), the ore over rows 1 and 5, a spare
  // timber stack at row 6 that the first one makes unneeded.
  CraftWorld f(300, {{kSword, 1}, {kCopper, 4}, {kTimber, 9}, {kSandstone, 7}, {kFrost, 7}, {kCopper, 5}, {kTimber, 3}});
  EXPECT_FALSE(f.has("forge-craft-block"));
  EXPECT_EQ(f.text("forge-craft-odds"), "Success chance: 50%");
  EXPECT_EQ(f.text("forge-look-stat-500"), "Atk 8-12") << "a forging rolls 80 to 120 % of the base item's attack";
  EXPECT_FALSE(f.has("holy-forge-pending"));
  EXPECT_FALSE(f.has("holy-forge-outcome-message"));
  f.shot("high_forge_craft_ready.png");

  f.tap("holy-forge-kindle");
  const HolyForgeCookIntent* cook = f.cook();
  ASSERT_TRUE(cook);
  EXPECT_EQ(cook->inventoryIndices, (std::vector<int64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(cook->itemInstanceIds, (std::vector<std::string>{idOf(1), idOf(2), idOf(3), idOf(4), idOf(5)}));
  EXPECT_EQ(cook->counts, (std::vector<int64_t>{4, 7, 7, 7, 3}));
  ASSERT_TRUE(cook->craft);
  EXPECT_EQ(*cook->craft, (ForgeCraftChoice{1, "sword", kSword, "Iron Sword", 0}));
  EXPECT_FALSE(cook->expectedGoldCost) << "the forge prices its own work";
  EXPECT_TRUE(f.has("holy-forge-pending"));
  EXPECT_FALSE(f.has("holy-forge-outcome-message"));
  EXPECT_EQ(f.text("holy-forge-kindle"), "Forging...");
  f.shot("high_forge_craft_pending.png");

  EXPECT_TRUE(f.has("holy-forge-forging-effect")) << "the fire scene stands in the card's place";
  EXPECT_FALSE(f.has("forging"));
  f.tap("holy-forge-kindle");  // waiting: no second kindling
  EXPECT_EQ(f.sent.size(), 1u);

  CraftWorld::answer(true, std::nullopt);
  f.t.pump();
  EXPECT_FALSE(f.has("holy-forge-pending"));
  ASSERT_TRUE(f.has("holy-forge-outcome-message"));
  EXPECT_EQ(f.text("holy-forge-outcome-message"), *highForgeOverlayStateManager().lastCraftMessage);
  EXPECT_TRUE(f.has("holy-forge-outcome-art-500")) << "the answer's card shows the forged sword";
  EXPECT_LT(f.t.rectOf(find::byKey("outcome")).bottom, f.t.rectOf(find::byKey("forging")).top)
      << "the card to forge the next one stands under the answer";
  EXPECT_TRUE(highForgeDraft().offering.ids().empty()) << "the Craft tab leaves nothing in the crucible";
  f.shot("high_forge_craft_forged.png");
}

// A refusal shows its reason and leaves the tab ready to kindle again.
TEST(HighForgeCraftTest, ARefusalShowsItsReasonAndTheTabKindlesAgain) {
  CraftWorld f(250, kOneSword);
  f.tap("holy-forge-kindle");
  ASSERT_TRUE(f.cook());
  CraftWorld::answer(false, "not_at_forge");
  f.t.pump();
  EXPECT_FALSE(f.has("holy-forge-pending"));
  EXPECT_FALSE(f.has("holy-forge-outcome-message"));
  EXPECT_EQ(f.text("holy-forge-toast"), *highForgeOverlayStateManager().lastCraftMessage);
  f.tap("holy-forge-kindle");
  EXPECT_EQ(f.sent.size(), 2u);
}

// The readout holds the bag and purse against the whole amount: gold is
// checked before materials, a short material is named with what is
// missing, and a blocked plan offers no kindling.
TEST(HighForgeCraftTest, TheCostReadoutHoldsTheBagAgainstTheWholeAmount) {
  struct Case {
    const char* what;
    int64_t gold;
    std::vector<std::pair<int64_t, int64_t>> bag;
    int64_t amount;
    const char* goldHint;
    const char* oreCount;
    std::optional<std::string> block;  // none: ready to kindle
  };
  const std::vector<Case> cases = {
      {"all there", 250, kOneSword, 1, "(you have 250)", "7 / 7", std::nullopt},
      {"one gold short", 249, kOneSword, 1, "(you have 249, 1 more needed)", "7 / 7", "Not enough gold"},
      {"gold before materials", 100, {{kCopper, 2}}, 1, "(you have 100, 150 more needed)", "2 / 7", "Not enough gold"},
      {"two items ask double", 500, kOneSword, 2, "(you have 500)", "7 / 14", "Not enough material for a Sword."},
      {"no ore at all", 250, {{kTimber, 7}, {kSandstone, 7}, {kFrost, 7}}, 1, "(you have 250)", "0 / 7",
       "Not enough material for a Sword."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CraftWorld f(c.gold, c.bag);
    highForgeDraft().amount = c.amount;
    f.redraw();
    EXPECT_EQ(f.text("forge-cost-gold-hint"), c.goldHint);
    EXPECT_EQ(f.text("forge-cost-count-" + std::to_string(kCopper)), c.oreCount);
    EXPECT_EQ(f.has("forge-craft-block"), c.block.has_value());
    if (c.block) {
      EXPECT_EQ(f.text("forge-craft-block").rfind(*c.block, 0), 0u) << f.text("forge-craft-block");
      f.tap("holy-forge-kindle");
      EXPECT_TRUE(f.sent.empty()) << "a blocked plan kindles nothing";
    }
    if (std::string(c.what) == "two items ask double") {
      EXPECT_EQ(f.text("forge-missing-" + std::to_string(kCopper)), "7 more");
      EXPECT_NE(f.text("forge-craft-block").find("Copper Ore: 7 more needed"), std::string::npos);
      f.shot("high_forge_craft_short.png");
    }
  }
}

// An item the bag has not settled yet (no instance id) is not sent.
TEST(HighForgeCraftTest, AnUnsettledItemIsNotSent) {
  CraftWorld f(250, kOneSword);
  f.hero.bag.items[2]->instanceId.reset();
  f.redraw();
  f.tap("holy-forge-kindle");
  EXPECT_TRUE(f.sent.empty());
  EXPECT_EQ(f.text("holy-forge-toast"), "That item is still settling into your satchel");
  EXPECT_FALSE(f.has("holy-forge-pending"));
}

// The name follows the base item while it shows the suggestion, stays once
// typed, and a forging that succeeds starts the next from the suggestion.
TEST(HighForgeCraftTest, TheSuggestedNameFollowsTheChoicesUntilTyped) {
  CraftWorld f(250, kOneSword);
  ItemImport::ingestJsonString(
      R"({"items":[{"id":502,"name":"Bronze Sword","kind":"weapon","damage":10,"weaponFamily":"sword","group":1}]})",
      false);
  f.t.resize({1280, 1400});  // the whole card in view, the name field among it
  f.redraw();
  EXPECT_EQ(highForgeDraft().name->text(), "Iron Sword");
  f.tap("forge-look-502");
  EXPECT_EQ(highForgeDraft().name->text(), "Bronze Sword");
  // The field lies under the fold of the tab's scroll: scroll to it, type,
  // and scroll back to the look chips.
  const double below = f.t.centerOf(find::byKey("forge-craft-name")).y - 700;
  if (below > 0) f.t.scrollAt({640, 700}, below);
  f.t.pump();
  f.t.enterText(find::byKey("forge-craft-name"), "Ashbringer");
  f.t.pump();
  if (below > 0) f.t.scrollAt({640, 700}, -below);
  f.t.pump();
  f.tap("forge-look-500");
  EXPECT_EQ(highForgeDraft().name->text(), "Ashbringer");
  f.tap("holy-forge-kindle");
  ASSERT_TRUE(f.cook());
  EXPECT_EQ(f.cook()->craft->name, "Ashbringer");
  CraftWorld::answer(true, std::nullopt);
  f.t.pump();
  f.t.pump();
  EXPECT_EQ(highForgeDraft().name->text(), "Iron Sword");
}

// The Craft tab's choices live as long as the panel: closed after a class,
// a base item and a typed name were picked, the forge opens again with none
// of them, on its Craft tab, the name field empty until a class is picked.
// The card's ring is named for the blind with the tier it shows.
TEST(HighForgeCraftTest, TheCraftChoicesGoWithThePanel) {
  CraftWorld f(250, kOneSword);
  ItemImport::ingestJsonString(
      R"({"items":[{"id":502,"name":"Bronze Sword","kind":"weapon","damage":10,"weaponFamily":"sword","group":1}]})",
      false);
  f.redraw();
  // The card's strength ring, as the blind hear it: the sword's first tier.
  const auto ring = find::text("Forge strength");
  ASSERT_TRUE(f.t.exists(ring));
  EXPECT_EQ(dynamic_cast<const engine::ui::Semantics&>(f.t.find(ring).view()).value, "1 of 8");
  f.tap("forge-look-502");
  highForgeDraft().name->setText("Ashbringer");
  highForgeDraft().amount = 3;
  f.tap("forge-tab-codex");
  ASSERT_EQ(highForgeDraft().classKey, std::optional<std::string>("sword"));

  f.unmount();
  EXPECT_EQ(highForgeDraft().classKey, std::nullopt);
  EXPECT_EQ(highForgeDraft().templateClassId, 0);
  EXPECT_EQ(highForgeDraft().lookClassId, 0);
  EXPECT_EQ(highForgeDraft().amount, 1);
  EXPECT_EQ(highForgeDraft().name->text(), "");

  f.mountPanel();
  EXPECT_TRUE(f.has("forge-craft-class-sword"));
  EXPECT_FALSE(f.has("forge-look-502")) << "no class is picked, so no base item shows";
  EXPECT_FALSE(f.has("forge-craft-name"));
  f.tap("forge-craft-class-sword");
  EXPECT_EQ(highForgeDraft().name->text(), "Iron Sword") << "the name starts from the suggestion again";
}

// The satchel fit the planner is given: the cost is taken from the last
// rows first, a stack used up frees its row, gold is not counted.
TEST(HighForgeCraftTest, TheSatchelFitFreesTheRowsTheCostUsesUp) {
  const auto holdings = [](int64_t capacity, std::vector<std::pair<int64_t, int64_t>> rows) {
    ForgeCraftHoldings h;
    h.capacity = capacity;
    for (size_t i = 0; i < rows.size(); ++i) h.bag.push_back({int64_t(i), rows[i].first, rows[i].second, idOf(i)});
    return h;
  };
  ForgeCost ore;
  ore.gold = 1'000'000;
  ore.materials.set(kCopper, 7);
  struct Case {
    const char* what;
    ForgeCraftHoldings h;
    int64_t rows;
    bool fits;
  };
  for (const Case& c : {Case{"full, nothing used up", holdings(2, {{kCopper, 8}, {kTimber, 1}}), 1, false},
                        Case{"full, the stack used up", holdings(2, {{kCopper, 7}, {kTimber, 1}}), 1, true},
                        Case{"the later stack goes first", holdings(2, {{kCopper, 9}, {kCopper, 7}}), 1, true},
                        Case{"the later stack only in part", holdings(2, {{kCopper, 7}, {kCopper, 9}}), 1, false},
                        Case{"two new rows", holdings(3, {{kCopper, 7}, {kTimber, 1}}), 2, true},
                        Case{"three new rows", holdings(3, {{kCopper, 7}, {kTimber, 1}}), 3, false}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.h.fitsRows(ore, c.rows), c.fits);
  }
}

// Weight classes: a helmet tier whose base items come in two classes
// offers both and shows the base items of the one in force; the body
// armours stand under one chip whose weight chips pick the learned class.
TEST(HighForgeCraftTest, TheWeightChipsPickAClassOfBaseItems) {
  CraftWorld f(250, kOneSword);
  ItemImport::ingestJsonString(R"({"items":[
    {"id":700,"name":"Cloth Hood","kind":"helmet","group":1,"armorSubclass":"light","armor":1},
    {"id":701,"name":"Iron Helm","kind":"helmet","group":1,"armorSubclass":"heavy","armor":3},
    {"id":610,"name":"Helmet Pattern","kind":"scroll","forgeRecipe":{"type":"base","group":1,"class":"helmet"}},
    {"id":611,"name":"Heavy Armor Pattern","kind":"scroll","forgeRecipe":{"type":"base","group":1,"class":"heavy"}},
    {"id":612,"name":"Light Armor Pattern","kind":"scroll","forgeRecipe":{"type":"base","group":1,"class":"light"}}]})",
                               false);
  const auto helmets = ForgeCrafting::templatesFor(*ForgeCraftClass::byKey("helmet"), 1);
  ASSERT_NE(std::find(helmets.begin(), helmets.end(), 701), helmets.end());
  OccultistForgeNews::reportCodex({kPattern, 610, 611});
  highForgeOverlayStateManager().notifyCodex();
  f.redraw();
  f.tap("forge-craft-class-helmet");
  ASSERT_TRUE(f.has("forge-craft-subclass-light"));
  ASSERT_TRUE(f.has("forge-craft-subclass-heavy"));
  EXPECT_EQ(f.text("forge-craft-subclass-heavy"), "Heavy");
  f.tap("forge-craft-subclass-heavy");
  EXPECT_EQ(highForgeDraft().templateClassId, 701) << "the first heavy base item";
  EXPECT_TRUE(f.has("forge-look-701"));
  EXPECT_FALSE(f.has("forge-look-700")) << "only the heavy base items";
  f.shot("high_forge_craft_weights.png");

  // Only the heavy body armour is learned: one "Body Armor" chip, the
  // other weights shown but inert.
  EXPECT_FALSE(f.has("forge-craft-class-heavy"));
  f.tap("forge-craft-class-body");
  EXPECT_EQ(highForgeDraft().classKey, "heavy");
  EXPECT_EQ(f.text("forge-craft-subclass-armor"), "Medium");
  f.tap("forge-craft-subclass-light");
  EXPECT_EQ(highForgeDraft().classKey, "heavy") << "no light armour pattern learned";
  OccultistForgeNews::reportCodex({kPattern, 610, 611, 612});
  highForgeOverlayStateManager().notifyCodex();
  f.redraw();
  f.tap("forge-craft-subclass-light");
  EXPECT_EQ(highForgeDraft().classKey, "light");
  EXPECT_TRUE(f.sent.empty());
}

// The skin section: a tile per look of the base item's line, the looks
// past the unlocked ones locked and inert; the base look is stored as 0.
TEST(HighForgeCraftTest, TheSkinTilesOfferOnlyUnlockedLooks) {
  CraftWorld f(250, kOneSword);
  ItemImport::ingestJsonString(R"({"items":[
    {"id":502,"name":"Bronze Sword","kind":"weapon","damage":11,"weaponFamily":"sword","group":1,"spriteId":9502},
    {"id":503,"name":"Steel Sword","kind":"weapon","damage":12,"weaponFamily":"sword","group":1,"spriteId":9503}]})",
                               false);
  const ForgeSkinLine* line = ForgeSkins::lineFor(kSword);
  ASSERT_TRUE(line);
  ASSERT_GE(line->arts.size(), 3u) << "three looks in the first group's sword line";
  ForgeCraftSelection s;
  s.craftClass = ForgeCraftClass::byKey("sword");
  s.group = 1;
  s.templateClassId = kSword;
  ForgeCraftHoldings h;
  h.skins = {ForgeSkins::keyOf(1, line->arts[1])};  // the second look unlocked
  std::vector<int64_t> picked;
  const auto mount = [&](int64_t look) {
    auto v = forgeCraftSkinPicker(s, look, h, [&](int64_t l) { picked.push_back(l); });
    ASSERT_TRUE(v);
    f.t.mount(*v);
    f.t.pump();
  };
  mount(0);
  const std::string base = "forge-skin-" + std::to_string(line->arts[0]);
  const std::string second = "forge-skin-" + std::to_string(line->arts[1]);
  const std::string third = "forge-skin-" + std::to_string(line->arts[2]);
  EXPECT_NE(f.text("forge-skin-caption").find(ForgeTexts::itemName(line->arts[0])), std::string::npos)
      << "look 0 shows the base look";
  EXPECT_FALSE(f.has("forge-skin-cost")) << "a common look costs nothing more";
  EXPECT_EQ(f.t.count(find::byKey("forge-skin-lock")), line->arts.size() - 2) << "every look past the second is locked";
  EXPECT_DOUBLE_EQ(f.t.rectOf(find::byKey(base)).width(), 40) << "32 and the frame";
  f.t.tap(find::byKey(third));
  f.t.tap(find::byKey(second));
  f.t.tap(find::byKey(base));
  EXPECT_EQ(picked, (std::vector<int64_t>{line->arts[1], 0})) << "the locked third look does nothing";
  mount(line->arts[1]);
  EXPECT_NE(f.text("forge-skin-caption").find(ForgeTexts::itemName(line->arts[1])), std::string::npos);
  EXPECT_EQ(f.text("forge-skin-cost").rfind("Skin cost: ", 0), 0u) << "a rarer look costs more";

  // One look alone is no choice; no base item, no section.
  s.templateClassId = 0;
  EXPECT_FALSE(forgeCraftSkinPicker(s, 0, h, [](int64_t) {}));
}

// The codex: every class a row, groups 1..8 a column, a cell per base
// pattern; a tap opens the pattern's card with its cost against the bag, a
// second tap or another tab closes it.
TEST(HighForgeCraftTest, TheCodexGridOpensAPatternsCardAndCloses) {
  CraftWorld f(250, {{kCopper, 3}});
  f.tap("forge-tab-codex");
  for (const auto& c : ForgeCraftClass::all()) EXPECT_TRUE(f.has("forge-codex-row-" + std::string(c.key))) << c.key;
  EXPECT_TRUE(f.has("forge-codex-grid-group-8"));
  EXPECT_FALSE(f.has("forge-codex-grid-group-9"));
  const auto swords = ForgeCrafting::basePatternsOf("sword", 1);
  ASSERT_FALSE(swords.empty());
  EXPECT_EQ(f.text("forge-codex-heading"), "PATTERNS  " + std::to_string(swords.size()) + " / " +
                                               std::to_string(ForgeCrafting::baseRecipeIds().size()))
      << "a known pattern counts its siblings of the class and group";
  EXPECT_FALSE(f.has("forge-codex-ingredients"));

  const std::string sword = "forge-codex-cell-" + std::to_string(swords.front());
  f.tap(sword);
  ASSERT_TRUE(f.has("forge-codex-ingredients"));
  EXPECT_LE(f.t.rectOf(find::byKey("forge-codex-ingredients")).width(), 420) << "the card keeps to its width";
  EXPECT_EQ(f.text("forge-codex-learned"), "Learned");
  EXPECT_EQ(f.text("forge-cost-count-" + std::to_string(kCopper)), "3 / 7");
  EXPECT_FALSE(f.has("forge-missing-" + std::to_string(kCopper))) << "the codex card names no shortfall";
  f.shot("high_forge_codex_card.png");
  f.tap(sword);
  EXPECT_FALSE(f.has("forge-codex-ingredients"));

  ItemImport::ingestJsonString(
      R"({"items":[{"id":620,"name":"Axe Pattern","kind":"scroll","forgeRecipe":{"type":"base","group":1,"class":"axe"}}]})",
      false);
  f.redraw();
  const auto axes = ForgeCrafting::basePatternsOf("axe", 1);
  ASSERT_FALSE(axes.empty());
  f.tap("forge-codex-cell-" + std::to_string(axes.front()));
  EXPECT_EQ(f.text("forge-codex-learned"), "Not learned");
  f.tap("forge-tab-craft");
  f.tap("forge-tab-codex");
  EXPECT_FALSE(f.has("forge-codex-ingredients")) << "a tab change closes the card";
  EXPECT_TRUE(f.sent.empty());
}

}  // namespace
}  // namespace vorthune::high_forge_craft_test
