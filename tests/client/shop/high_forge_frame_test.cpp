// The high forge's frame, headless: the two columns of the Crucible tab and
// how they fold on a narrow screen, the basin's grid at its slot side, the
// revelation card shown whole above the footer, drag and drop between
// satchel and crucible with the amount dialogs, the flame that runs only
// while something lit breathes, and the forging's fire scene.
#include <gtest/gtest.h>

#include <cmath>

#include "client/shop/high_forge_world.h"
#include "components/ui/ingame/game_screen_layout.h"
#include "components/ui/forge/crucible_omens.h"
#include "components/ui/forge/forge_forging_effect.h"
#include "components/ui/forge/high_forge_columns.h"

namespace vorthune::high_forge_panel_test {
namespace {

using engine::ui::Offset;
using engine::ui::Rect;

// Drags the element at `from` onto the centre of `to` and lets go.
void dragForgeItem(engine::testing::Tester& t, const std::string& from, const std::string& to) {
  const Offset a = t.centerOf(find::byKey(from)), b = t.centerOf(find::byKey(to));
  t.dragFrom(a, Offset{b.x - a.x, b.y - a.y});
  t.pump();
  t.pump();
}

bool withinAPixel(double a, double b) { return std::abs(a - b) <= 1.0; }

TEST(HighForgeFrameTest, TheColumnsStandSideBySideAndFoldOnANarrowScreen) {
  ForgeWorld f;
  EXPECT_TRUE(f.t.exists(find::text("Offer what you will. The flame decides.")));
  const Rect crucible = f.t.rectOf(find::byKey("holy-forge-crucible"));
  const Rect satchel = f.t.rectOf(find::byKey("holy-forge-satchel"));
  EXPECT_LT(crucible.right, satchel.left) << "the crucible stands left of the satchel";
  EXPECT_TRUE(withinAPixel((crucible.right - crucible.left) / (satchel.right - satchel.left), 11.0 / 9.0));
  // Three rows of four square slots, 8 apart, filled row by row; in the
  // 680 px frame they yield to the card under them, never past 72.
  const Rect s0 = f.t.rectOf(find::byKey("holy-forge-slot-0")), s1 = f.t.rectOf(find::byKey("holy-forge-slot-1")),
             s4 = f.t.rectOf(find::byKey("holy-forge-slot-4"));
  EXPECT_LE(s0.right - s0.left, 72);
  EXPECT_GE(s0.right - s0.left, 32);
  EXPECT_TRUE(withinAPixel(s0.right - s0.left, s0.bottom - s0.top));
  EXPECT_TRUE(withinAPixel(s1.right - s1.left, s0.right - s0.left));
  EXPECT_TRUE(withinAPixel(s1.left - s0.right, 8));
  EXPECT_TRUE(withinAPixel(s4.top - s0.bottom, 8));
  EXPECT_TRUE(withinAPixel(s4.left, s0.left));
  EXPECT_TRUE(f.t.exists(find::byKey("holy-forge-slot-11")));
  EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-slot-12")));
  // The bag's free rows show as empty cells: 25 in all for two items.
  EXPECT_TRUE(f.t.exists(find::byKey("holy-forge-bag-24")));
  EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-bag-25")));
  f.shot("high_forge_frame.png");

  // A phone-narrow screen: the crucible over the satchel, the slots shrunk
  // to what the basin leaves and the grid centred in it.
  f.t.resize({360, 720});
  f.t.pump();
  const Rect top = f.t.rectOf(find::byKey("holy-forge-crucible")), below = f.t.rectOf(find::byKey("holy-forge-satchel"));
  EXPECT_LT(top.bottom, below.top);
  const Rect n0 = f.t.rectOf(find::byKey("holy-forge-slot-0")), n3 = f.t.rectOf(find::byKey("holy-forge-slot-3"));
  const Rect basin = f.t.rectOf(find::byKey("holy-forge-basin"));
  const double side = n0.right - n0.left;
  EXPECT_LT(side, s0.right - s0.left);
  EXPECT_GT(side, 0);
  EXPECT_TRUE(withinAPixel(n0.left - basin.left, basin.right - n3.right)) << "the grid stays centred";
  EXPECT_LE(n3.right, basin.right);
  f.shot("high_forge_narrow.png");
}

TEST(HighForgeFrameTest, SatchelColumnsFollowTheWidth) {
  for (const auto& [width, cols] : std::vector<std::pair<double, int>>{{300, 4}, {100, 3}, {1000, 10}, {90, 3}})
    EXPECT_EQ(ForgeSatchelColumn::columnsFor(width), cols) << width;
}

// The place the game gives the panel in a 1280 x 720 window: between the
// two docked panes (the bag in one) and under the top bar.
engine::ui::Size dockedPanelSize() {
  constexpr double kTopBar = 94;  // as the running game lays its top bar out
  GameScreenLayoutInputs in;
  in.size = {1280, 720};
  in.topBarHeight = kTopBar;
  in.bottomHudInset = bottomHudInsetFor(1, 0);
  const GameScreenLayout l = GameScreenLayout::resolve(in);
  EXPECT_TRUE(l.leftPaneRect && l.rightPaneRect);
  const double left = l.leftPaneRect ? l.leftPaneRect->right : 0;
  const double right = l.rightPaneRect ? 1280 - l.rightPaneRect->left : 0;
  return {1280 - left - right, 720 - kTopBar};
}

// A matched rite's whole card (title, cost, chance and what it consumes)
// and the whole grid show above the footer without a scroll: in the
// 980 x 680 frame of a free 1280 x 720 screen, and in the game's docked
// place, where the columns stack and the card stands beside the basin
// while the satchel keeps a row of tiles.
TEST(HighForgeFrameTest, TheRevelationCardShowsWholeAboveTheKindleButton) {
  const engine::ui::Size docked = dockedPanelSize();
  EXPECT_LT(docked.width, 760) << "docked, the tab stacks its columns";
  struct Case {
    const char* name;
    engine::ui::Size size;
    bool stacked;
  };
  for (const Case& c : {Case{"free screen", {1280, 720}, false}, Case{"docked", docked, true}}) {
    SCOPED_TRACE(c.name);
    ForgeWorld f(0, 0);
    f.t.resize(c.size);
    f.offerTempering();
    ASSERT_TRUE(f.t.exists(find::byKey("holy-forge-revelation")));
    const Rect kindle = f.t.rectOf(find::byKey("holy-forge-kindle"));
    const Rect column = f.t.rectOf(find::byKey("holy-forge-crucible"));
    const Rect satchel = f.t.rectOf(find::byKey("holy-forge-satchel"));
    EXPECT_EQ(column.bottom < satchel.top, c.stacked);
    for (const char* part : {"holy-forge-revelation", "holy-forge-cost", "holy-forge-chance", "holy-forge-consumption",
                             "holy-forge-failure-line", "holy-forge-slot-0", "holy-forge-slot-11"}) {
      const Rect r = f.t.rectOf(find::byKey(part));
      EXPECT_LT(r.bottom, kindle.top) << part;
      EXPECT_GE(r.top, column.top) << part;
    }
    const Rect slot = f.t.rectOf(find::byKey("holy-forge-slot-0"));
    EXPECT_GE(slot.right - slot.left, 48) << "the slots stay large enough to read";
    const Rect tile = f.t.rectOf(find::byKey("holy-forge-bag-0"));
    EXPECT_LE(tile.bottom, satchel.bottom) << "a row of the satchel shows";
    f.shot(c.stacked ? "high_forge_revelation_docked.png" : "high_forge_revelation.png");
  }
}

// A kindled rite has no fire scene: its waiting card breathes with the
// flame until the forge answers, and the answer's card shows what the
// rite made of the item, in the emptied crucible's place.
TEST(HighForgeFrameTest, AKindledRiteWaitsOnItsCardForTheAnswer) {
  ForgeWorld f(0, 0);
  f.offerTempering();
  f.tap("holy-forge-kindle");
  ASSERT_EQ(f.sent.size(), 1u);
  EXPECT_TRUE(intentAs<HolyForgeCookIntent>(*f.sent[0]));
  EXPECT_EQ(f.text("holy-forge-pending"), "The forge roars. Your offering is in the flame...");
  EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-forging-effect")));
  const int painted = f.t.framesPainted();
  f.t.pumpFor(engine::milliseconds(200));
  EXPECT_GT(f.t.framesPainted(), painted + 5) << "the waiting card breathes";
  f.shot("high_forge_rite_pending.png");

  applyHolyForgeOutcome({true, "Oath Mail tempered to +13", 700, 13});
  f.t.pump();
  EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-pending")));
  EXPECT_EQ(f.count(), "0 / 12");
  EXPECT_TRUE(f.t.exists(find::byKey("holy-forge-outcome-art-700")));
  EXPECT_EQ(f.text("holy-forge-outcome-message"), "Oath Mail tempered to +13");
  EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-toast")));
}

// A stack dragged onto the basin asks how many, with what the forge wants;
// an entry dragged back asks how many return; a single item acts as a tap;
// a slot dragged onto the basin, or anything while kindled, does nothing.
TEST(HighForgeFrameTest, DragsBetweenSatchelAndCrucibleAskForAnAmount) {
  ForgeWorld f(0, 0);
  const std::vector<std::string> ids = f.offerSwordCost(3);
  const int64_t ore = f.hero.bag.items[1]->count();
  highForgeDraft().offering.empty();
  f.redraw();

  dragForgeItem(f.t, "holy-forge-bag-1", "holy-forge-basin");
  ASSERT_TRUE(f.t.exists(find::byKey("amount-slider-dialog")));
  EXPECT_EQ(f.t.textOf(find::byKey("amount-slider-value")), std::to_string(ore) + " / " + std::to_string(ore))
      << "no rite asks for ore: the whole stack is offered";
  f.tap("amount-slider-minus");
  f.tap("amount-slider-confirm");
  EXPECT_FALSE(f.t.exists(find::byKey("amount-slider-dialog")));
  EXPECT_EQ(highForgeDraft().offering.countOf(ids[0]), ore - 1);
  EXPECT_EQ(f.text("holy-forge-capacity"), "1 / 12");

  // Back: the "Return" dialog starts at what is offered; one goes back.
  dragForgeItem(f.t, "holy-forge-slot-0", "holy-forge-satchel");
  ASSERT_TRUE(f.t.exists(find::byKey("amount-slider-dialog")));
  EXPECT_TRUE(f.t.exists(find::text("Return to the satchel")));
  f.tap("amount-slider-minus");
  for (int64_t n = ore - 1; n > 2; --n) f.tap("amount-slider-minus");
  EXPECT_EQ(f.t.textOf(find::byKey("amount-slider-value")), "1 / " + std::to_string(ore - 1));
  f.tap("amount-slider-confirm");
  EXPECT_EQ(highForgeDraft().offering.countOf(ids[0]), ore - 2);
  // Cancelled, nothing changes; all of it back removes the entry.
  dragForgeItem(f.t, "holy-forge-slot-0", "holy-forge-satchel");
  f.tap("amount-slider-cancel");
  EXPECT_EQ(highForgeDraft().offering.countOf(ids[0]), ore - 2);
  dragForgeItem(f.t, "holy-forge-slot-0", "holy-forge-satchel");
  f.tap("amount-slider-confirm");
  EXPECT_FALSE(highForgeDraft().offering.contains(ids[0]));

  // The sword is a single item: dropped, it goes in as a tap would, and
  // dropped again it comes back out. A slot dragged onto the basin stays.
  dragForgeItem(f.t, "holy-forge-bag-0", "holy-forge-basin");
  EXPECT_FALSE(f.t.exists(find::byKey("amount-slider-dialog")));
  EXPECT_EQ(highForgeDraft().offering.ids(), std::vector<std::string>{idOf(0)});
  dragForgeItem(f.t, "holy-forge-slot-0", "holy-forge-basin");
  EXPECT_EQ(highForgeDraft().offering.ids(), std::vector<std::string>{idOf(0)});
  EXPECT_FALSE(f.t.exists(find::byKey("amount-slider-dialog")));
  dragForgeItem(f.t, "holy-forge-bag-0", "holy-forge-basin");
  EXPECT_TRUE(highForgeDraft().offering.ids().empty());

  // Kindled: the basin takes no drop and the satchel no return.
  for (int64_t r = 1; r <= int64_t(ids.size()); ++r) EXPECT_FALSE(highForgeDraft().offering.offerStack(f.hero.bag, r));
  f.redraw();
  f.tap("holy-forge-kindle");
  ASSERT_EQ(f.sent.size(), 1u);
  const auto before = highForgeDraft().offering.ids();
  dragForgeItem(f.t, "holy-forge-bag-0", "holy-forge-basin");
  dragForgeItem(f.t, "holy-forge-slot-0", "holy-forge-satchel");
  EXPECT_FALSE(f.t.exists(find::byKey("amount-slider-dialog")));
  EXPECT_EQ(highForgeDraft().offering.ids(), before);
}

TEST(HighForgeFrameTest, DropRulesRefuseWhatTheyMust) {
  const std::vector<CrucibleEntry> none;
  struct Case {
    const char* name;
    ForgeDragPayload payload;
    bool pending, crucible, satchel;
  };
  for (const Case& c : {Case{"a bag stack", {10021, false, "x"}, false, true, false},
                        Case{"a crucible entry", {10021, true, "x"}, false, false, true},
                        Case{"a bag stack while kindled", {10021, false, "x"}, true, false, false},
                        Case{"an entry while kindled", {10021, true, "x"}, true, false, false}}) {
    EXPECT_EQ(crucibleAcceptsDrag(c.payload, c.pending, none), c.crucible) << c.name;
    EXPECT_EQ(satchelAcceptsDrag(c.payload, c.pending), c.satchel) << c.name;
  }
}

// The pulse costs nothing where nothing is lit: a cold crucible and the
// codex settle; a lit basin keeps breathing while it shows.
TEST(HighForgeFrameTest, TheFlameRunsOnlyWhileSomethingLitShows) {
  ForgeWorld f(0, 0);
  EXPECT_LT(f.t.pumpAndSettle(), 5) << "a cold crucible asks for no frames";
  f.t.pump(engine::milliseconds(16));
  EXPECT_FALSE(f.t.lastFramePainted());

  OccultistForgeNews::reportCodex({600});  // the sword pattern: the offering forges it
  highForgeOverlayStateManager().notifyCodex();
  f.offerSwordCost();
  ASSERT_TRUE(f.t.exists(find::byKey("forge-power-ring"))) << "a forging lights the basin";
  const int painted = f.t.framesPainted();
  f.t.pumpFor(engine::milliseconds(200));
  EXPECT_GT(f.t.framesPainted(), painted + 5) << "the lit basin breathes";

  f.tap("forge-tab-codex");
  EXPECT_LT(f.t.pumpAndSettle(), 5) << "the codex has no flame";
  f.tap("forge-tab-crucible");
  const int back = f.t.framesPainted();
  f.t.pumpFor(engine::milliseconds(200));
  EXPECT_GT(f.t.framesPainted(), back + 5);
}

TEST(HighForgeFrameTest, TheFireSceneGrowsWithTheForging) {
  EXPECT_EQ(ForgeForgingEffect::sparkCount(0), 10u);
  EXPECT_EQ(ForgeForgingEffect::sparkCount(0.5), 27u);
  EXPECT_EQ(ForgeForgingEffect::sparkCount(1), 44u);
  EXPECT_DOUBLE_EQ(ForgeForgingEffect::flashOpacity(0.9), 0);
  EXPECT_NEAR(ForgeForgingEffect::flashOpacity(1), 0.4, 1e-12);
  EXPECT_DOUBLE_EQ(ForgeForgingEffect::childOpacity(0), 0.55);
  EXPECT_DOUBLE_EQ(ForgeForgingEffect::childOpacity(1), 1.0);

  ForgeWorld f(0, 0);
  f.offerSwordCost();
  f.tap("holy-forge-kindle");
  ASSERT_EQ(f.sent.size(), 1u);
  ASSERT_TRUE(f.t.exists(find::byKey("holy-forge-forging-effect")));
  f.t.pumpFor(engine::milliseconds(800));
  EXPECT_EQ(f.text("holy-forge-forging-stage"), forgingStageCaption(0.8 / 1.75));
  f.shot("high_forge_forging.png");
  // A tab switch builds the scene anew where the forging stands.
  f.tap("forge-tab-codex");
  f.tap("forge-tab-crucible");
  EXPECT_EQ(f.text("holy-forge-forging-stage"), forgingStageCaption(0.8 / 1.75));
}

TEST(HighForgeFrameTest, AForgeWithoutAWayToTheWorldSendsNothing) {
  ForgeWorld f(0, 0);
  f.unmount();
  f.mountPanel({});
  f.offerSwordCost();
  f.tap("holy-forge-kindle");
  EXPECT_TRUE(f.sent.empty());
  EXPECT_FALSE(highForgeDraft().pending);
  EXPECT_EQ(f.text("holy-forge-toast"), "The forge cannot be reached right now");
}

}  // namespace
}  // namespace vorthune::high_forge_panel_test
