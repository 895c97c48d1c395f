// The high forge panel, headless: the satchel feeding the crucible and its
// twelve places, the refusals' toasts, the kindling that waits for the
// forge's answer, and the answer's card.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/ingame/ingame_test_support.h"
#include "client/shop/high_forge_world.h"
#include "components/catalogs/item_import.h"
#include "components/ui/forge/high_forge_craft_tab.h"
#include "components/ui/forge/high_forge_stand_in.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/forge/occultist_panel.h"
#include "platform/testing/tester.h"
#include "sim/forge/forge_crafting.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/intent_shop.h"

namespace vorthune::high_forge_panel_test {
namespace {

using namespace items_test;
namespace find = engine::testing::find;

TEST(HighForgePanelTest, SatchelTapsFillTheCrucibleAndItsTapsReturn) {
  ForgeWorld f;
  EXPECT_EQ(f.count(), "0 / 12");
  EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-toast")));
  f.shot("high_forge_empty.png");

  f.tap("holy-forge-bag-0");
  EXPECT_EQ(f.count(), "1 / 12");
  for (int i = 0; i < 6; ++i) f.tap("holy-forge-bag-1");
  EXPECT_EQ(f.count(), "2 / 12");
  ASSERT_TRUE(f.t.exists(find::byKey("holy-forge-toast")));
  EXPECT_EQ(f.t.textOf(find::byKey("holy-forge-toast")), "All 5 are already in the crucible");
  EXPECT_EQ(highForgeDraft().offering.countOf(idOf(1)), 5) << "six taps on a stack of five hold five";
  f.shot("high_forge_offered.png");

  f.tap("holy-forge-slot-0");  // the sword comes back out
  EXPECT_EQ(f.count(), "1 / 12");
  EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-toast")));
  EXPECT_EQ(highForgeDraft().offering.ids(), std::vector<std::string>{idOf(1)});
  f.tap("holy-forge-slot-0");  // one ore back
  EXPECT_EQ(highForgeDraft().offering.countOf(idOf(1)), 4);
}

TEST(HighForgePanelTest, AThirteenthItemIsRefusedAndALeavingItemIsPruned) {
  ForgeWorld f(11);  // thirteen rows
  for (int i = 0; i < 13; ++i) f.tap("holy-forge-bag-" + std::to_string(i));
  EXPECT_EQ(f.count(), "12 / 12");
  EXPECT_EQ(f.t.textOf(find::byKey("holy-forge-toast")), "The crucible can hold no more");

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
  OccultistForgeNews::reportCodex({600});  // the sword's pattern
  f.hero.goldCount = 1000;
  f.redraw();

  f.tap("holy-forge-kindle");  // nothing offered: the button does nothing
  EXPECT_TRUE(f.sent.empty());
  f.tap("holy-forge-bag-1");  // one ore is short of the sword
  ASSERT_TRUE(f.t.exists(find::byKey("forge-craft-block")));
  EXPECT_EQ(f.t.textOf(find::byKey("holy-forge-recipe-title")), "Sword");
  f.tap("holy-forge-kindle");
  EXPECT_TRUE(f.sent.empty()) << "a blocked forging does not kindle";
  EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-pending")));
  f.tap("holy-forge-slot-0");

  for (size_t r = 0; r < ids.size(); ++r)
    for (int64_t i = 0; i < counts[r]; ++i) f.tap("holy-forge-bag-" + std::to_string(1 + r));
  EXPECT_EQ(f.count(), std::to_string(ids.size()) + " / 12");
  f.tap("holy-forge-kindle");
  ASSERT_EQ(f.sent.size(), 1u);
  const auto* cook = intentAs<HolyForgeCookIntent>(*f.sent[0]);
  ASSERT_TRUE(cook);
  EXPECT_EQ(cook->itemInstanceIds, ids) << "only what the crucible holds is sent";
  EXPECT_EQ(cook->counts, counts);
  EXPECT_FALSE(cook->expectedGoldCost) << "the forge prices its own work";
  EXPECT_TRUE(f.t.exists(find::byKey("holy-forge-pending")));
  EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-outcome-message")));
  f.shot("high_forge_pending.png");

  f.tap("holy-forge-kindle");  // waiting: no second kindling, no offering edits
  f.tap("holy-forge-bag-1");
  EXPECT_EQ(f.sent.size(), 1u);
  f.tap("holy-forge-slot-0");
  EXPECT_EQ(highForgeDraft().offering.countOf(ids[0]), counts[0]);

  ForgeCraftResultEvent answer;
  answer.action = "craft";
  answer.success = false;
  answer.reason = "forge_failed";
  applyHighForgeResult(answer);
  f.t.pump();
  EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-pending")));
  ASSERT_TRUE(f.t.exists(find::byKey("holy-forge-outcome-message")));
  EXPECT_EQ(f.t.textOf(find::byKey("holy-forge-outcome-message")), *highForgeOverlayStateManager().lastCraftMessage);
  f.shot("high_forge_outcome.png");
}

TEST(HighForgePanelTest, AHolyForgeAnswerEmptiesTheCrucibleAndShowsItself) {
  ForgeWorld f;
  f.tap("holy-forge-bag-0");
  f.tap("holy-forge-bag-1");
  ASSERT_EQ(f.count(), "2 / 12");
  applyHolyForgeOutcome({true, "Iron Sword forged to +10!", 500, 10});
  f.t.pump();
  EXPECT_EQ(f.count(), "0 / 12") << "the rite's answer empties the crucible, kept items and all";
  ASSERT_TRUE(f.t.exists(find::byKey("holy-forge-outcome-message")));
  EXPECT_EQ(f.t.textOf(find::byKey("holy-forge-outcome-message")), "Iron Sword forged to +10!");
  EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-toast")));
  EXPECT_EQ(highForgeOverlayStateManager().lastOutcome->message, "Iron Sword forged to +10!");
}

TEST(HighForgePanelTest, TheCodexShowsWhatIsLearnedAndTheCrucibleWhatItForgesInto) {
  ForgeWorld f;
  f.tap("forge-tab-craft");
  EXPECT_EQ(f.t.textOf(find::byKey("forge-craft-classes")), "No patterns learned.");
  f.tap("forge-tab-codex");
  EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-capacity")));
  const std::string sword = "forge-codex-cell-" + std::to_string(ForgeCrafting::basePatternsOf("sword", 1).front());
  f.tap(sword);
  EXPECT_EQ(f.t.textOf(find::byKey("forge-codex-learned")), "Not learned");

  OccultistForgeNews::reportCodex({600});  // the first-group sword pattern
  highForgeOverlayStateManager().notifyCodex();
  highForgeOverlayStateManager().notifyListeners();
  f.t.pump();
  EXPECT_EQ(f.t.textOf(find::byKey("forge-codex-learned")), "Learned") << "the codex news redraws the card";
  f.shot("high_forge_codex.png");

  f.tap("forge-tab-craft");
  EXPECT_EQ(f.t.textOf(find::byKey("forge-craft-classes")), "Forge into:");
  EXPECT_EQ(f.t.textOf(find::byKey("forge-craft-class-sword")), ForgeCraftClass::byKey("sword")->label);
  f.tap("forge-tab-crucible");
  EXPECT_EQ(f.count(), "0 / 12");
}

// The game's panel opens on the Craft tab, whichever tab it was left on.
TEST(HighForgePanelTest, ThePanelOpensOnTheCraftTab) {
  ForgeWorld f;
  f.tap("forge-tab-codex");
  f.unmount();
  f.t.mount(engine::ui::make<engine::ui::Navigator>([&f](engine::ui::BuildContext&) {
    return highForgePanelView([&f](SimIntentPtr i) { f.sent.push_back(i); }, [] {});
  }));
  f.t.pump();
  EXPECT_TRUE(f.t.exists(find::text("Pick what to forge. The forge gathers it.")));
  EXPECT_TRUE(f.t.exists(find::byKey("holy-forge-craft")));
  EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-capacity")));
}

// The offering lives only while the panel shows it: closed and opened
// again, the crucible is empty and the panel idle, with no card and no
// toast, whether it was idle, showing a forging's answer, or waiting on a
// forging whose answer (with ore over the cost to leave behind) lands
// while it is closed. The forge's serials are the overlay's and stay.
TEST(HighForgePanelTest, ClosingThePanelLosesItsOffering) {
  enum class Answer { none, whileOpen, whileClosed };
  struct Case {
    const char* what;
    bool kindled;
    Answer answer;
  };
  for (const Case& c : {Case{"idle", false, Answer::none}, Case{"kindled, answered while open", true, Answer::whileOpen},
                        Case{"kindled, answered while closed", true, Answer::whileClosed}}) {
    SCOPED_TRACE(c.what);
    ForgeWorld f(0, 0);
    f.offerSwordCost(3);
    ASSERT_NE(f.count(), "0 / 12");
    if (c.kindled) {
      f.tap("holy-forge-kindle");
      ASSERT_EQ(f.sent.size(), 1u);
    }
    if (c.answer == Answer::whileOpen) {
      f.answer(false, "forge_failed");
      f.t.pump();
      ASSERT_TRUE(f.t.exists(find::byKey("holy-forge-outcome-message")));
    }
    const int64_t outcomes = highForgeOverlayStateManager().outcomeSerial;
    f.unmount();
    if (c.answer == Answer::whileClosed) {
      f.answer(false, "forge_failed");
      f.t.pump();
    }
    f.mountPanel([&f](SimIntentPtr i) { f.sent.push_back(i); });
    EXPECT_EQ(f.count(), "0 / 12");
    EXPECT_TRUE(highForgeDraft().offering.ids().empty());
    EXPECT_EQ(highForgeOverlayStateManager().outcomeSerial, outcomes);
    EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-pending")));
    EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-outcome-message")));
    EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-toast")));
    // What was offered is back in the satchel: a tap offers it anew.
    f.tap("holy-forge-bag-0");
    EXPECT_EQ(f.count(), "1 / 12");
  }
}

// The forge's answer may never come (a dropped link, a lost shard): the
// panel gives up waiting with the offering as it was, and an answer that
// comes after all still shows and still takes what it burned.
TEST(HighForgePanelTest, AnUnansweredKindlingTimesOutAndALateAnswerStillLands) {
  ForgeWorld f(0, 0);
  const std::vector<std::string> ids = f.offerSwordCost(3);
  f.tap("holy-forge-kindle");
  ASSERT_EQ(f.sent.size(), 1u);
  ASSERT_TRUE(f.t.exists(find::byKey("holy-forge-pending")));

  EXPECT_EQ(f.t.textOf(find::byKey("holy-forge-forging-stage")), forgingStageCaption(0));
  f.t.pumpFor(HighForgeDraft::kForging, engine::milliseconds(250));
  EXPECT_EQ(f.t.textOf(find::byKey("holy-forge-forging-stage")), forgingStageCaption(1))
      << "the caption follows the forging to its end";
  f.t.pumpFor(HighForgeDraft::kAnswerTimeout - HighForgeDraft::kForging - engine::milliseconds(250),
              engine::milliseconds(250));
  EXPECT_TRUE(f.t.exists(find::byKey("holy-forge-pending"))) << "the timed forging's answer is still in its time";
  f.t.pumpFor(engine::milliseconds(500), engine::milliseconds(250));
  EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-pending")));
  ASSERT_TRUE(f.t.exists(find::byKey("holy-forge-toast")));
  EXPECT_EQ(f.t.textOf(find::byKey("holy-forge-toast")), "The forge did not answer. Nothing was taken. Try again in a moment.");
  EXPECT_EQ(highForgeDraft().offering.ids(), ids) << "nothing was taken back out";
  f.tap("holy-forge-slot-0");  // edits work again
  EXPECT_EQ(highForgeDraft().offering.countOf(ids[0]), f.hero.bag.items[1]->count() - 1);

  f.answer(false, "forge_failed");
  f.t.pump();
  ASSERT_TRUE(f.t.exists(find::byKey("holy-forge-outcome-message")));
  EXPECT_EQ(f.t.textOf(find::byKey("holy-forge-outcome-message")), *highForgeOverlayStateManager().lastCraftMessage);
  EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-toast")));
  EXPECT_EQ(highForgeDraft().offering.ids(), std::vector<std::string>{ids[0]})
      << "the late answer burned the offering but for the ore over the cost";
}

// What the flame does to the crucible, by answer: a forging, won or lost,
// leaves only what the plan did not need; a refusal before the flame leaves
// every offered item and says why.
// The forging sounds while it waits, once at the kindling and again every
// chime; the answer ends it with its own sound.
TEST(HighForgePanelTest, TheAnswerDecidesWhatStaysInTheCrucible) {
  struct Case {
    const char* name;
    bool success;
    std::optional<std::string> reason;
    bool burned;
    const char* sound;
  };
  for (const Case& c : {Case{"failed in the flame", false, "forge_failed", true, "forge/enhance_fail"},
                        Case{"forged", true, std::nullopt, true, "forge/cooling"},
                        Case{"refused", false, "not_at_forge", false, "ui/error"}}) {
    SCOPED_TRACE(c.name);
    ForgeWorld f(0, 0);
    const std::vector<std::string> ids = f.offerSwordCost(3);
    ingametest::RecordedSounds sounds;
    f.tap("holy-forge-kindle");
    ASSERT_EQ(f.sent.size(), 1u);
    const auto forgings = [&] { return std::count(sounds.cues->begin(), sounds.cues->end(), "forge/forging"); };
    EXPECT_EQ(forgings(), 1);
    f.t.pumpFor(HighForgeDraft::kChime, engine::milliseconds(200));
    EXPECT_EQ(forgings(), 2) << "the chime repeats while the forging waits";
    f.answer(c.success, c.reason);
    f.t.pump();
    ASSERT_FALSE(sounds.cues->empty());
    EXPECT_EQ(sounds.cues->back(), c.sound);
    f.t.pumpFor(HighForgeDraft::kChime, engine::milliseconds(200));
    EXPECT_EQ(forgings(), 2) << "an answered forging is silent";
    EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-pending")));
    const std::string message = *highForgeOverlayStateManager().lastCraftMessage;
    if (c.burned) {
      EXPECT_EQ(highForgeDraft().offering.ids(), std::vector<std::string>{ids[0]});
      EXPECT_EQ(highForgeDraft().offering.countOf(ids[0]), 3) << "the ore over the cost stays";
      EXPECT_EQ(f.t.textOf(find::byKey("holy-forge-outcome-message")), message);
      EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-toast")));
    } else {
      EXPECT_EQ(highForgeDraft().offering.ids(), ids) << "nothing was taken";
      EXPECT_EQ(f.t.textOf(find::byKey("holy-forge-toast")), message);
      EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-outcome-message")));
    }
    // A second answer of the same kindling changes nothing more.
    const auto kept = highForgeDraft().offering.ids();
    f.answer(false, "forge_failed");
    f.t.pump();
    EXPECT_EQ(highForgeDraft().offering.ids(), kept);
  }
}

TEST(HighForgePanelTest, TheForgingCaptionChangesAtItsThresholds) {
  const std::string melts = "The offering melts in the flame...", rings = "Hammer rings on glowing metal...",
                    rises = "The fire rises. A shape is taking hold...", decides = "White heat. The forge decides...";
  const std::vector<std::pair<double, std::string>> cases{{0.0, melts},    {0.2999, melts}, {0.3, rings},
                                                          {0.6499, rings}, {0.65, rises},   {0.9199, rises},
                                                          {0.92, decides}, {1.0, decides}};
  for (const auto& [t, caption] : cases) EXPECT_EQ(forgingStageCaption(t), caption) << "t=" << t;
}

// The class chips: one per learned class, the body armours folded into one
// chip that picks the first of them; a picked chip decides the class the
// crucible forges, where the offering would have forged another.
TEST(HighForgePanelTest, AClassChipPicksWhatTheCrucibleForges) {
  ForgeWorld f(0, 0);
  ItemImport::ingestJsonString(R"({"items":[
    {"id":501,"name":"Iron Axe","kind":"weapon","damage":10,"weaponFamily":"axe","group":1},
    {"id":601,"name":"Axe Pattern","kind":"scroll","forgeRecipe":{"type":"base","group":1,"class":"axe"}},
    {"id":602,"name":"Heavy Pattern","kind":"scroll","forgeRecipe":{"type":"base","group":1,"class":"heavy"}},
    {"id":603,"name":"Light Pattern","kind":"scroll","forgeRecipe":{"type":"base","group":2,"class":"light"}}]})",
                               false);
  const std::vector<ForgeClassChip> chips = forgeClassChips({600, 601, 602, 603});
  std::vector<std::string> keys, picks;
  for (const auto& c : chips) {
    keys.push_back(c.key);
    picks.push_back(c.picks);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"sword", "axe", "body"}));
  EXPECT_EQ(picks, (std::vector<std::string>{"sword", "axe", "light"})) << "the first body armour in class order";
  EXPECT_EQ(chips.back().label, "Body Armor");
  EXPECT_EQ(forgeChipKeyOf("heavy"), "body");

  const ForgeCost sword = ForgeCrafting::baseCraftCost(*ForgeCraftClass::byKey("sword"), 1, std::nullopt, 500);
  ASSERT_EQ(ForgeCrafting::baseCraftCost(*ForgeCraftClass::byKey("axe"), 1, std::nullopt, 501), sword)
      << "one offering forges either";
  OccultistForgeNews::reportCodex({600, 601});
  highForgeOverlayStateManager().notifyCodex();
  f.redraw();
  EXPECT_FALSE(f.t.exists(find::byKey("forge-power-ring"))) << "an empty crucible stirs nothing";
  f.offerSwordCost();
  EXPECT_TRUE(f.t.exists(find::byKey("forge-craft-class-sword")));
  ASSERT_TRUE(f.t.exists(find::byKey("forge-power-ring")));
  EXPECT_EQ(f.t.textOf(find::byKey("holy-forge-recipe-title")), ForgeCraftClass::byKey("sword")->label);
  f.t.pumpFor(engine::milliseconds(300));  // the forging's card has grown in under the basin
  f.tap("forge-craft-class-axe");
  EXPECT_EQ(highForgeDraft().classKey, "axe");
  EXPECT_EQ(f.t.textOf(find::byKey("holy-forge-recipe-title")), ForgeCraftClass::byKey("axe")->label);
  f.shot("high_forge_class_chips.png");
  f.tap("holy-forge-kindle");
  ASSERT_EQ(f.sent.size(), 1u);
  const auto* cook = intentAs<HolyForgeCookIntent>(*f.sent[0]);
  ASSERT_TRUE(cook && cook->craft);
  EXPECT_EQ(cook->craft->classKey, "axe") << "the sword, first in class order, would have been forged unpicked";
}

// Patterns of the Craft tab's fixtures: swords of the first and third gear
// groups (item groups 1 and 4) and a second-group helmet (item group 3),
// taken in after the world's own catalogue.
constexpr int64_t kSwordT3Pattern = 604, kHelmetT2Pattern = 605;
void ingestCraftPatterns() {
  ItemImport::ingestJsonString(R"({"items":[
    {"id":604,"name":"Sword Pattern III","kind":"scroll","forgeRecipe":{"type":"base","group":4,"class":"sword"}},
    {"id":605,"name":"Helmet Pattern II","kind":"scroll","forgeRecipe":{"type":"base","group":3,"class":"helmet"}}]})",
                               false);
}

// The amount steps by one between 1 and 10; at either end its step is
// off, and a draft outside the range is shown (and kept) clamped. Only the
// draft changes: nothing goes to the forge.
TEST(HighForgePanelTest, TheAmountStepsWithinOneToTen) {
  struct Case {
    int64_t start;
    const char* tapped;
    int64_t after;
  };
  for (const Case& c : {Case{1, "forge-craft-amount-minus", 1}, Case{1, "forge-craft-amount-plus", 2},
                        Case{2, "forge-craft-amount-minus", 1}, Case{9, "forge-craft-amount-plus", 10},
                        Case{10, "forge-craft-amount-plus", 10}, Case{10, "forge-craft-amount-minus", 9},
                        Case{0, "forge-craft-amount-minus", 1}, Case{11, "forge-craft-amount-plus", 10},
                        Case{11, "forge-craft-amount-minus", 9}}) {
    SCOPED_TRACE(std::to_string(c.start) + " " + c.tapped);
    ForgeWorld f;
    highForgeDraft().amount = c.start;
    f.craft({600}, "sword");
    EXPECT_EQ(f.text("forge-craft-amount"), std::to_string(std::clamp<int64_t>(c.start, 1, 10)));
    EXPECT_EQ(highForgeDraft().amount, std::clamp<int64_t>(c.start, 1, 10)) << "the draft keeps the clamped amount";
    f.tap(c.tapped);
    EXPECT_EQ(highForgeDraft().amount, c.after);
    EXPECT_EQ(f.text("forge-craft-amount"), std::to_string(c.after));
    EXPECT_TRUE(f.sent.empty());
  }
}

TEST(HighForgePanelTest, TheCraftTabShowsNoPickersBeforeAClassIsPicked) {
  ForgeWorld f;
  f.tap("forge-tab-craft");
  EXPECT_EQ(f.text("forge-craft-classes"), "No patterns learned.");
  EXPECT_FALSE(f.t.exists(find::byKey("forge-craft-pickers")));
  f.tap("holy-forge-kindle");
  EXPECT_TRUE(f.sent.empty()) << "nothing kindles before a class is picked";
  OccultistForgeNews::reportCodex({600});
  highForgeOverlayStateManager().notifyCodex();
  f.redraw();
  EXPECT_EQ(f.text("forge-craft-classes"), "Forge into:");
  EXPECT_FALSE(f.t.exists(find::byKey("forge-craft-pickers")));
  f.tap("forge-craft-class-sword");
  EXPECT_TRUE(f.t.exists(find::byKey("forge-craft-pickers")));
  f.shot("high_forge_craft.png");
}

// One tier chip per learned group, named by the class's material; a
// draft tier that is not learned falls to the highest learned one, and a
// new tier drops the picked base item and look.
TEST(HighForgePanelTest, TheTierChipsOfferOnlyLearnedGroups) {
  {
    ForgeWorld f;
    ingestCraftPatterns();
    highForgeDraft().group = 2;  // not learned for swords
    f.craft({600, kSwordT3Pattern, kHelmetT2Pattern}, "sword");
    EXPECT_EQ(highForgeDraft().group, 3) << "the highest learned group";
    EXPECT_EQ(f.text("forge-craft-tier-1"), "T1 Wooden");
    EXPECT_EQ(f.text("forge-craft-tier-3"), "T3 Copper");
    EXPECT_FALSE(f.t.exists(find::byKey("forge-craft-tier-2")));
    highForgeDraft().templateClassId = 500;
    highForgeDraft().lookClassId = 77;
    f.tap("forge-craft-tier-3");  // the tier in force: nothing changes
    EXPECT_EQ(highForgeDraft().templateClassId, 500);
    f.tap("forge-craft-tier-1");
    EXPECT_EQ(highForgeDraft().group, 1);
    EXPECT_EQ(highForgeDraft().templateClassId, 0);
    EXPECT_EQ(highForgeDraft().lookClassId, 0);
    f.tap("forge-craft-class-helmet");
    EXPECT_EQ(highForgeDraft().group, 2) << "the helmet's only learned group";
    EXPECT_EQ(f.text("forge-craft-tier-2"), "T2 Iron") << "armour names its own material";
    EXPECT_FALSE(f.t.exists(find::byKey("forge-craft-tier-1")));
    EXPECT_TRUE(f.sent.empty());
  }
  // Jewellery names the armours' materials.
  EXPECT_EQ(forgeTierLabel(*ForgeCraftClass::byKey("sword"), 8), "T8 Emerald");
  EXPECT_EQ(forgeTierLabel(*ForgeCraftClass::byKey("ring"), 8), "T8 Adamantine");
}

// A wand takes one of the elements that have a rune, in the element order;
// a draft element without a rune gives way to the first that has one, and
// another class keeps the wand's choice for when the wand comes back.
TEST(HighForgePanelTest, TheElementChipsOfferTheRunesElements) {
  ForgeWorld f;
  ItemImport::ingestJsonString(R"({"items":[
    {"id":606,"name":"Wand Pattern","kind":"scroll","forgeRecipe":{"type":"base","group":1,"class":"wand"}},
    {"id":8606,"name":"Death Rune","kind":"rune","attackElement":"death"},
    {"id":8602,"name":"Fire Rune","kind":"rune","attackElement":"fire"},
    {"id":8612,"name":"Great Fire Rune","kind":"rune","attackElement":"fire"}]})",
                               false);
  highForgeDraft().element = "blood";  // no blood rune in this catalogue
  f.craft({600, 606}, "wand");
  EXPECT_EQ(highForgeDraft().element, "fire");
  EXPECT_EQ(f.text("forge-craft-element-fire"), "Fire");
  EXPECT_EQ(f.text("forge-craft-element-death"), "Death");
  EXPECT_FALSE(f.t.exists(find::byKey("forge-craft-element-blood")));
  EXPECT_FALSE(f.t.exists(find::byKey("forge-craft-element-physical")));
  EXPECT_LT(f.t.rectOf(find::byKey("forge-craft-element-fire")).left,
            f.t.rectOf(find::byKey("forge-craft-element-death")).left)
      << "fire comes before death";
  f.shot("high_forge_craft_wand.png");

  f.tap("forge-craft-element-death");
  EXPECT_EQ(highForgeDraft().element, "death");
  f.tap("forge-craft-class-sword");
  EXPECT_FALSE(f.t.exists(find::byKey("forge-craft-elements"))) << "a sword takes no element";
  EXPECT_EQ(highForgeDraft().element, "death");
  f.tap("forge-craft-class-wand");
  EXPECT_EQ(highForgeDraft().element, "death");
  EXPECT_TRUE(f.sent.empty());
}

// The base items of the class's tier are offered; one not offered (a stale
// pick) gives way to the first, and a tap picks, also once picked.
TEST(HighForgePanelTest, TheBaseItemChipsPickFromTheTiersTemplates) {
  ForgeWorld f;
  ItemImport::ingestJsonString(
      R"({"items":[{"id":502,"name":"Bronze Sword","kind":"weapon","damage":10,"weaponFamily":"sword","group":1}]})",
      false);
  const std::vector<int64_t> templates = ForgeCrafting::templatesFor(*ForgeCraftClass::byKey("sword"), 1);
  ASSERT_EQ(templates, (std::vector<int64_t>{500, 502}));
  f.craft({600}, "sword");
  EXPECT_EQ(f.text("forge-look-500"), "Iron Sword");
  EXPECT_EQ(f.text("forge-look-502"), "Bronze Sword");
  EXPECT_EQ(highForgeDraft().templateClassId, 0) << "unpicked, the forge picks";
  EXPECT_EQ(ForgeCraftSelection::resolve(highForgeDraft(), OccultistForgeNews::codex()).templateClassId, 500);
  f.tap("forge-look-502");
  EXPECT_EQ(highForgeDraft().templateClassId, 502);
  EXPECT_EQ(ForgeCraftSelection::resolve(highForgeDraft(), OccultistForgeNews::codex()).templateClassId, 502);
  f.tap("forge-look-502");
  EXPECT_EQ(highForgeDraft().templateClassId, 502);
  highForgeDraft().templateClassId = 77;  // no sword of this tier
  EXPECT_EQ(ForgeCraftSelection::resolve(highForgeDraft(), OccultistForgeNews::codex()).templateClassId, 500);
  f.shot("high_forge_craft_base_items.png");
  EXPECT_TRUE(f.sent.empty());
}

// The name field keeps at most 32 characters, survives the redraws of
// other picks and sends nothing.
TEST(HighForgePanelTest, TheNameFieldKeepsAShortNameAcrossPicks) {
  ForgeWorld f;
  ingestCraftPatterns();
  f.craft({600, kSwordT3Pattern}, "sword");
  EXPECT_EQ(highForgeDraft().name->text(), "Sword") << "no sword of the third group: the class suggests the name";
  f.t.enterText(find::byKey("forge-craft-name"), std::string(40, 'a'));
  f.t.pump();
  EXPECT_EQ(highForgeDraft().name->text(), std::string(32, 'a'));
  f.t.enterText(find::byKey("forge-craft-name"), "Ashbringer");
  f.t.pump();
  f.tap("forge-craft-tier-1");
  f.tap("forge-craft-amount-plus");
  EXPECT_EQ(highForgeDraft().name->text(), "Ashbringer");
  EXPECT_EQ(f.t.textOf(find::byKey("forge-craft-name")), "Ashbringer");
  EXPECT_TRUE(f.sent.empty());
}

// While a kindling waits for the forge's answer its card replaces the
// craft card, so no pick can change what was sent.
TEST(HighForgePanelTest, ThePickersHoldWhileAKindlingWaits) {
  ForgeWorld f;
  ingestCraftPatterns();
  f.craft({600, kSwordT3Pattern, kHelmetT2Pattern}, "sword");
  ASSERT_TRUE(f.t.exists(find::byKey("forge-craft-amount-plus")));
  highForgeDraft().pending = true;
  f.redraw();
  // The waiting card stands in the craft card's place: nothing to pick.
  EXPECT_EQ(f.text("holy-forge-pending"), "The forge roars. Your offering is in the flame...");
  for (const char* chip : {"forge-craft-amount-plus", "forge-craft-tier-1", "forge-craft-class-helmet"})
    EXPECT_FALSE(f.t.exists(find::byKey(chip))) << chip;
  EXPECT_EQ(f.text("holy-forge-kindle"), "Forging...");
  highForgeDraft().pending = false;
}

}  // namespace
}  // namespace vorthune::high_forge_panel_test
