// The salvage batch end to end on the client: which requests a pick makes,
// how answers fill the batch or its wait runs out, and the panel's tiles
// (tap, hold, a hold that moves), its intents and its summary, and the
// bag's picking grid it shares with the sell and market panes, headless.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "client/shop/shop_panel_world.h"
#include "client/items/picking_grid_checks.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/inventory/item_cells.h"
#include "components/ui/top_overlay_state.h"
#include "components/ui/shop/salvage_panel.h"
#include "platform/testing/tester.h"
#include "platform/ui/focus.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "sim/protocol/intent_shop.h"
#include "sim/salvage.h"

namespace vorthune::salvage_panel_test {
namespace {

using namespace items_test;
using engine::testing::Tester;
namespace find = engine::testing::find;
using salvage::SalvageBatchRequest;
using salvage::SalvageSelectionRecord;

// The ids of the two stackable gems in these batches. The literal ids 7101 and 7102 stand for
// single pieces, which carry an instance id where the gem rows have nullopt.
constexpr int64_t kBlessed = 8504, kSoul = 8505;

// A pick reads as row, class, instance id, units picked and units in the stack; a request as row,
// class, instance id and whether the whole stack goes. Requests come out by falling row, whatever
// the order of the picks.
TEST(SalvageBatchTest, HighestRowFirstWholeStacksAndOneRequestPerClassTakenWhole) {
  struct Case {
    const char* name;
    std::vector<SalvageSelectionRecord> picks;
    std::vector<SalvageBatchRequest> sent;
  };
  const Case cases[] = {
      {"rows 2 and 7: row 7 first",
       {{2, 7101, "a", 1, 1}, {7, 7102, "b", 1, 1}},
       {{7, 7102, "b", false}, {2, 7101, "a", false}}},
      {"1 of 4 is one unit, 4 of 4 the stack",
       {{0, kSoul, std::nullopt, 1, 4}, {3, kBlessed, std::nullopt, 4, 4}},
       {{3, kBlessed, std::nullopt, true}, {0, kSoul, std::nullopt, false}}},
      {"a single item never goes whole", {{5, 7101, "c", 1, 1}}, {{5, 7101, "c", false}}},
      {"two rows of one stack taken whole: one request",
       {{1, kSoul, std::nullopt, 5, 5}, {4, kSoul, std::nullopt, 3, 3}, {6, kSoul, std::nullopt, 1, 2}},
       {{4, kSoul, std::nullopt, true}}},
  };
  // In the last case rows 1 and 4 are picked whole and row 6 only 1 of 2. One whole request for
  // the class stands for the three rows, and it names row 4, the highest row picked whole, not row
  // 6.
  for (const Case& c : cases) EXPECT_EQ(salvage::salvageBatchRequests(c.picks), c.sent) << c.name;
}

// The number given to beginBatch is how many answers are due, not how many units. Each answer
// carries its own unit count, gold, grants and outcome, and the summary appears with the last one
// due.
TEST(SalvageBatchTest, ABatchEndsOnItsLastAnswerOrAfterItsWait) {
  SalvageOverlayStateManager s;
  int notified = 0;
  s.addListener([&] { ++notified; });
  s.beginBatch("b1", 3);
  // One answer for five units: it adds five entries to itemClassIds and its 25 grants, but uses up
  // only one of the three answers due.
  s.reportBatchItem("b1", 5, 0, std::vector<int64_t>(25, 290), kSoul, true);
  s.reportBatchItem("other", 1, 99, {}, 7101, true);  // not this batch: counts nothing
  // An answer without a batch id is credited to the batch now running. It brings the answers to
  // two of three, so no summary may exist yet.
  s.reportBatchItem(std::nullopt, 7, 0, {}, kBlessed, false, std::string("potion_cap"));
  EXPECT_FALSE(s.completedSummary);
  // A successful answer with a count of 0 still stands for one item: succeededCount ends at 5 + 1
  // = 6 and 7101 is listed once.
  s.reportBatchItem("b1", 0, 600, {}, 7101, true);
  ASSERT_TRUE(s.completedSummary);
  const SalvageBatchSummary& sum = *s.completedSummary;
  // One id per unit that succeeded, in the order of the answers. The refused kBlessed units are
  // absent here and show up only in failedCount and failureReasons.
  EXPECT_EQ(sum.itemClassIds, (std::vector<int64_t>{kSoul, kSoul, kSoul, kSoul, kSoul, 7101}));
  EXPECT_EQ(sum.grantClassIds.size(), 25u);
  EXPECT_EQ(sum.succeededCount, 6);
  EXPECT_EQ(sum.failedCount, 7);
  EXPECT_EQ(sum.goldGained, 600);
  EXPECT_EQ(sum.unanswered, 0);
  // Reasons are tallied in units, so one refusal of seven units gives 7, not 1.
  EXPECT_EQ(sum.failureReasons, (std::vector<std::pair<std::string, int64_t>>{{"potion_cap", 7}}));
  EXPECT_GE(notified, 2);

  // Starting the next batch drops the finished summary of b1. The check after the b1 expiry relies
  // on that, as clearCompletedBatch has not been called yet.
  s.beginBatch("b2", 3);
  s.reportBatchItem("b2", 1, 10, {}, 7101, true);
  s.expireBatch("b1");
  EXPECT_FALSE(s.completedSummary) << "only the held batch expires";
  s.expireBatch("b2");
  ASSERT_TRUE(s.completedSummary);
  // Three answers were due and one came before the wait ran out, which leaves 3 - 1 = 2.
  EXPECT_EQ(s.completedSummary->unanswered, 2);
  s.reportBatchItem("b2", 1, 10, {}, 7101, true);
  EXPECT_EQ(s.completedSummary->goldGained, 10) << "a late answer changes nothing";
  s.clearCompletedBatch();
  EXPECT_FALSE(s.batchId);
}

// ---- the panel ------------------------------------------------------------------------------

struct SalvageWorld : shop_test::PanelWorld {
  // The order of adding fixes the slots that the tests tap: sword in 0, twelve kBlessed in 1,
  // potions in 2, second sword in 3. The shared salvage state gets its world and is opened before
  // the panel is mounted on it.
  SalvageWorld() {
    addGems();
    hero.bag.addItem(weapon(kSword));
    hero.bag.addItem(item(kBlessed, 12));
    hero.bag.addItem(item(kPotion, 3));  // the goblin does not take potions
    hero.bag.addItem(weapon(kSwordB));
    bindHero();
    m = std::make_unique<TopOverlayStateManager>(&game);
    // Submitted intents are only recorded. No answer comes by itself, so a test reports the
    // answers by hand or lets the wait run out.
    trade->onSubmit = [this](const SimIntentPtr& i) { sent.push_back(i); };
    // The fixed time makes batch ids predictable: it is the middle part of "salvage-42-3", whose
    // last part is the number of requests sent.
    trade->now = 42;
    salvageOverlayStateManager().world = trade;
    salvageOverlayStateManager().open("salvage_goblin");
    m->open(GamePanel::salvage);
    t.mount(engine::ui::make<engine::ui::Navigator>(
        [this](engine::ui::BuildContext&) { return engine::ui::V(engine::ui::make<SalvagePanel>(*m)); }));
    t.pump();
  }
  // The panel goes first, while its world is still in place. The salvage state is shared and
  // outlives this fixture, so its world pointer has to be cleared.
  ~SalvageWorld() {
    unmount();
    salvageOverlayStateManager().world = nullptr;
  }
  // Keeps the order of submission, which the row checks depend on. The pointers refer to intents
  // owned by sent and are valid as long as sent holds them.
  std::vector<const SalvageItemIntent*> intents() const {
    std::vector<const SalvageItemIntent*> out;
    for (const auto& i : sent)
      if (const auto* s = intentAs<SalvageItemIntent>(*i)) out.push_back(s);
    return out;
  }
};

TEST(SalvagePanelTest, TapPicksOneHoldTakesTheStackAndAMovedHoldIsNeither) {
  SalvageWorld f;
  EXPECT_TRUE(f.t.exists(find::text("Tap one from a stack. Hold 0.375 seconds for the whole stack.")));
  f.t.tap(find::byKey("salvage-slot-1"));
  f.t.pump();
  EXPECT_TRUE(f.t.exists(find::text("1/12")));
  EXPECT_TRUE(f.t.exists(find::text("1 selected")));

  const auto at = f.t.centerOf(find::byKey("salvage-slot-1"));
  f.t.pointerDown(at);
  // 400 ms is just past the 375 ms hold time, so the hold fires while the pointer is still down.
  // The 25 ms steps let it fire between frames, before the release.
  f.t.pumpFor(engine::milliseconds(400), engine::milliseconds(25));
  f.t.pointerUp(at);
  f.t.pump();
  // The hold lands on a stack that already has one unit picked. It replaces the 1 of 12 with the
  // full 12 rather than adding to it or clearing it.
  EXPECT_FALSE(f.t.exists(find::text("1/12")));
  EXPECT_TRUE(f.t.exists(find::text("12 selected"))) << "held: the whole stack, and the release did not toggle it off";

  f.t.tap(find::byKey("salvage-slot-1"));  // a tap drops a whole pick too
  f.t.pump();
  EXPECT_TRUE(f.t.exists(find::text("Select items to salvage")));

  const auto sword = f.t.centerOf(find::byKey("salvage-slot-0"));
  f.t.pointerDown(sword);
  // The move comes at 150 ms, before a hold could fire. The further 400 ms bring the press to 550
  // ms, so a hold that had survived the move would show up as a pick.
  f.t.pumpFor(engine::milliseconds(150), engine::milliseconds(25));
  f.t.pointerMove({sword.x + 25, sword.y});
  f.t.pumpFor(engine::milliseconds(400), engine::milliseconds(25));
  f.t.pointerUp({sword.x + 25, sword.y});
  f.t.pump();
  EXPECT_TRUE(f.t.exists(find::text("Select items to salvage"))) << "a moved hold neither holds nor taps";

  f.t.tap(find::byKey("salvage-slot-2"));  // a potion: not taken
  f.t.pump();
  EXPECT_TRUE(f.t.exists(find::text("Select items to salvage")));
}

TEST(SalvagePanelTest, MarkAllSendsOneBatchAndTheSummaryNamesWhatWasTakenAndRefused) {
  SalvageWorld f;
  f.t.tap(find::byKey("salvage-mark-all"));
  f.t.pump();
  // One sword, twelve kBlessed and the other sword make 14 units. The three potions are left out
  // of the mark.
  EXPECT_TRUE(f.t.exists(find::text("Salvage 14 items")));
  f.shot("salvage_marked.png");
  f.t.tap(find::byKey("salvage-go"));
  f.t.pump();
  const auto sent = f.intents();
  // The 14 units go out as three requests, for rows 3, 1 and 0. Only the gem stack has salvageAll
  // set.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0]->inventoryIndex, 3);
  EXPECT_EQ(sent[1]->inventoryIndex, 1);
  EXPECT_TRUE(sent[1]->salvageAll);
  EXPECT_EQ(sent[2]->inventoryIndex, 0);
  EXPECT_EQ(sent[0]->batchId, "salvage-42-3");
  EXPECT_TRUE(f.t.exists(find::text("Salvaging selected items\u2026")));

  SalvageOverlayStateManager& s = salvageOverlayStateManager();
  // The summary counts the units reported here, not the 14 marked: 1 + 2 succeeded and 2 were
  // refused, hence "3 of 5". The third answer ends the batch, as three requests were sent.
  s.reportBatchItem("salvage-42-3", 1, 300, {}, kSwordB, true);
  s.reportBatchItem("salvage-42-3", 2, 0, {}, kBlessed, false, std::string("bag_full"));
  s.reportBatchItem("salvage-42-3", 2, 0, {}, kSword, true);
  f.t.pump();
  ASSERT_TRUE(f.t.exists(find::byKey("salvage-summary")));
  EXPECT_EQ(f.t.textOf(find::byKey("salvage-summary-count")), "3 of 5 items processed");
  EXPECT_EQ(f.t.textOf(find::byKey("salvage-summary-failed")),
            "2 items could not be salvaged. Your bag has no room for the potions.");
  f.shot("salvage_summary.png");
  // Collecting closes the summary and leaves nothing selected, so the panel is ready for another
  // batch.
  f.t.tap(find::byKey("salvage-summary-collect"));
  f.t.pump();
  EXPECT_FALSE(f.t.exists(find::byKey("salvage-summary")));
  EXPECT_TRUE(f.t.exists(find::text("Select items to salvage")));
}

TEST(SalvagePanelTest, AnswersThatNeverComeEndTheBatchAfterEightSeconds) {
  SalvageWorld f;
  items_test::expectPickingGridCells(f.t, "salvage-grid", "salvage-slot-");
  f.t.tap(find::byKey("salvage-slot-0"));
  f.t.tap(find::byKey("salvage-slot-3"));
  f.t.tap(find::byKey("salvage-go"));
  f.t.pump();
  // Slots 0 and 3 made a batch of two requests. Answering one of them leaves exactly one for the
  // unanswered line.
  salvageOverlayStateManager().reportBatchItem("salvage-42-2", 1, 300, {}, kSwordB, true);
  // Passes the eight seconds by one 100 ms step, so the expiry has fired and its frame is drawn.
  f.t.pumpFor(engine::milliseconds(8100), engine::milliseconds(100));
  ASSERT_TRUE(f.t.exists(find::byKey("salvage-summary-unanswered")));
  EXPECT_EQ(f.t.textOf(find::byKey("salvage-summary-unanswered")),
            "1 item got no answer from the goblin. Check your bag.");
}

// The picking grid of the salvage, sell and market panes: 2 to 10 columns
// of about 100, square cells 8 apart, a cell per place of the bag, and only
// the rows in view built.
TEST(InventorySelectionGridTest, ColumnsCellsAndOnlyTheRowsInView) {
  struct Case {
    double width;
    engine::ui::EdgeInsets insets;
    int columns;
  };
  // The limits fit a step of 100 with the last gap left off: 592 + 8 = 600 gives six columns,
  // while 591 falls one short. Width 100 is raised to 2 and 3000 held at 10. Side insets of 20
  // leave 480 of 520, enough for four.
  for (const Case& c : {Case{520, {}, 5}, Case{591, {}, 5}, Case{592, {}, 6}, Case{100, {}, 2}, Case{3000, {}, 10},
                        Case{520, engine::ui::EdgeInsets::symmetric(20, 0), 4}})
    EXPECT_EQ(inventory_ui::inventorySelectionColumns(c.width, c.insets), c.columns) << c.width;

  ItemCatalogueFixture catalogue;
  Tester t({520, 220});
  Inventory bag(25);
  bag.addItem(item(kRing));
  bag.addItem(item(kPotion, 2));
  // Records which places the builder was called for and whether each held an item. A place that
  // was never built has no entry at all.
  std::map<int64_t, bool> built;
  t.mount(inventory_ui::inventorySelectionGrid(
      bag, [&](engine::ui::BuildContext&, int64_t i, const ItemPtr& it) -> engine::ui::V {
        built[i] = bool(it);
        return engine::ui::keyed("pick-" + std::to_string(i), it ? engine::ui::coloredBox(engine::ui::Color(0xFF806040))
                                                                 : inventory_ui::emptyInventorySelectionTile(0.5));
      }));
  t.pump();
  // Five columns have four gaps of 8 between them: (520 - 32) / 5 = 97.6 per cell. With its gap a
  // row takes 105.6, so the 220 high view reaches just into the third of five rows.
  const double side = (520 - 4 * 8) / 5.0;
  const auto first = t.rectOf(find::byKey("pick-0")), next = t.rectOf(find::byKey("pick-1"));
  EXPECT_NEAR(first.width(), side, 1e-9);
  EXPECT_NEAR(first.height(), side, 1e-9);
  EXPECT_NEAR(next.left - first.right, 8, 1e-9);
  // With five columns, place 5 is the first cell of the second row, so this measures the gap
  // between rows.
  EXPECT_NEAR(t.rectOf(find::byKey("pick-5")).top - first.bottom, 8, 1e-9);
  EXPECT_TRUE(built.at(0) && built.at(1));
  EXPECT_FALSE(built.at(2)) << "a free place gets none";
  // Place 24 lies in the fifth row, which starts at 4 * 105.6 = 422.4, far below the view of 220.
  EXPECT_FALSE(built.count(24)) << "the last row is out of view";
  EXPECT_LT(built.size(), 25u);
}

}  // namespace
}  // namespace vorthune::salvage_panel_test
