// The timed chips on screen: their timers redraw a chip only when what it
// shows changed, so a HUD with nothing counting down paints no frame.
#include <gtest/gtest.h>

#include "components/ui/ingame/status_chips.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/text.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

struct ChipsReaderScope {
  HudStatusReadout readout;
  std::function<HudStatusReadout()> saved = hudStatusReader();
  ChipsReaderScope() {
    hudStatusReader() = [this] { return readout; };
  }
  ~ChipsReaderScope() { hudStatusReader() = saved; }
};

// Painted frames over a second of 100 ms frames.
int paintedOverASecond(Tester& t) {
  int painted = 0;
  for (int i = 0; i < 10; ++i) {
    t.pump(engine::milliseconds(100));
    painted += t.lastFramePainted() ? 1 : 0;
  }
  return painted;
}

}  // namespace

TEST(StatusChipsTimer, RedrawsOnlyWhenWhatItShowsChanges) {
  ChipsReaderScope scope;
  Tester t({400, 120});
  t.mount(engine::ui::align(engine::ui::Alignment::topLeft(),
                            engine::ui::row({fightStatusHud(), crowdControlHud(false), activeBuffHud(false), ammoHud()})));
  t.pump();
  EXPECT_FALSE(t.exists(find::byKey("fight-status-chip")));
  // Nothing running: the timers fire, nothing is built or painted.
  EXPECT_EQ(paintedOverASecond(t), 0);

  // A fight starts: the chip appears.
  scope.readout.fightStatusSeconds = 50;
  t.pump(engine::milliseconds(100));
  EXPECT_TRUE(t.exists(find::byKey("fight-status-chip")));
  EXPECT_TRUE(t.lastFramePainted());
  // The same reading stays put.
  EXPECT_EQ(paintedOverASecond(t), 0);
  // A sweep that moves is drawn on each tick.
  for (int i = 0; i < 3; ++i) {
    scope.readout.fightStatusSeconds -= 0.1;
    t.pump(engine::milliseconds(100));
    EXPECT_TRUE(t.lastFramePainted()) << i;
  }

  // A stun label counts in whole seconds: 2.9 and 2.2 both read "3s".
  scope.readout.stunSeconds = 2.9;
  t.pump(engine::milliseconds(100));
  EXPECT_TRUE(t.exists(find::byKey("effect-chip-stun")));
  EXPECT_TRUE(t.exists(find::text("3s")));
  scope.readout.stunSeconds = 2.2;
  EXPECT_EQ(paintedOverASecond(t), 0);
  scope.readout.stunSeconds = 1.9;
  t.pump(engine::milliseconds(100));
  EXPECT_TRUE(t.exists(find::text("2s")));

  // Ammunition counts change the chip on its one-second timer.
  scope.readout.ammoCount = 40;
  t.pump(engine::milliseconds(1000));
  EXPECT_TRUE(t.exists(find::text("40")));
  scope.readout.ammoCount = 39;
  t.pump(engine::milliseconds(1000));
  EXPECT_TRUE(t.exists(find::text("39")));

  // Everything over: the chips go and the screen is still again.
  scope.readout = HudStatusReadout{};
  t.pump(engine::milliseconds(1000));
  EXPECT_FALSE(t.exists(find::byKey("fight-status-chip")));
  EXPECT_FALSE(t.exists(find::byKey("effect-chip-stun")));
  EXPECT_FALSE(t.exists(find::byKey("ammo-chip")));
  EXPECT_EQ(paintedOverASecond(t), 0);
}

// A group with nothing to show takes no room in the row, trailing gap and all,
// so the chips after it do not shift.
TEST(StatusChipsTimer, AnEmptyGroupTakesNoSpace) {
  ChipsReaderScope scope;
  Tester t({400, 120});
  namespace ui = engine::ui;
  t.mount(ui::align(ui::Alignment::topLeft(),
                    ui::row({ui::keyed("cc", crowdControlHud(true)), ui::keyed("buffs", activeBuffHud(true)),
                             ui::keyed("fight", fightStatusHud()), ui::keyed("combat", combatStatusHud(true)),
                             ui::keyed("ammo", ammoHud())})));
  t.pump();
  for (const char* key : {"cc", "buffs", "fight", "combat", "ammo"}) {
    const auto r = t.rectOf(find::byKey(key));
    EXPECT_EQ(r.width(), 0) << key;
    EXPECT_EQ(r.height(), 0) << key;
  }
  scope.readout.stunSeconds = 2;
  t.pump(engine::milliseconds(100));
  const auto cc = t.rectOf(find::byKey("cc"));
  const auto stun = t.rectOf(find::byKey("effect-chip-stun"));
  EXPECT_EQ(cc.width(), stun.width() + 8) << "one chip and the trailing gap";
  EXPECT_EQ(t.rectOf(find::byKey("buffs")).width(), 0);
}

// The task row: a chip per accepted kill quest, counted as it rises, kept
// at its count until the hand-in, and no room at all without one.
TEST(StatusChipsTimer, TaskChipsFollowTheQuestLog) {
  ChipsReaderScope scope;
  Tester t({400, 120});
  namespace ui = engine::ui;
  t.mount(ui::align(ui::Alignment::topLeft(), ui::row({ui::keyed("tasks", taskProgressHud(true))})));
  t.pump();
  EXPECT_EQ(t.rectOf(find::byKey("tasks")).width(), 0);
  scope.readout.questChips = {{"rat_scavenger", 0, 5}, {"cave_bat", 2, 3}};
  t.pump(engine::milliseconds(250));
  EXPECT_TRUE(t.exists(find::text("0/5")));
  EXPECT_TRUE(t.exists(find::text("2/3")));
  EXPECT_EQ(paintedOverASecond(t), 0) << "the same counts draw nothing";
  scope.readout.questChips = {{"rat_scavenger", 5, 5}};
  t.pump(engine::milliseconds(250));
  EXPECT_TRUE(t.exists(find::text("5/5")));
  EXPECT_FALSE(t.exists(find::byKey("task-chip-1")));
  scope.readout.questChips.clear();
  t.pump(engine::milliseconds(250));
  EXPECT_FALSE(t.exists(find::byKey("task-chip-0")));
  EXPECT_EQ(t.rectOf(find::byKey("tasks")).width(), 0);
}

// A chip is an icon and its value on the world itself (no box), the value
// small, light and shadowed; a group wraps from the right edge, 4 pixels
// between its lines; a row whose groups show nothing is only its trailing
// element.
TEST(StatusChipsLook, PlainChipsWrapFromTheRightAndEmptyGroupsVanish) {
  ChipsReaderScope scope;
  namespace ui = engine::ui;
  {
    Tester t({400, 120});
    t.mount(ui::align(ui::Alignment::topLeft(),
                      hudStatusChip(hudStatusIcon("bolt", engine::gfx::Color(0xFFFFD54A)), "3s")));
    t.pump();
    const auto& label = dynamic_cast<const ui::Text&>(t.find(find::text("3s")).view());
    EXPECT_EQ(label.options.style.color, engine::gfx::Color(0xFFD8CDB8));
    EXPECT_EQ(label.options.style.fontSize, 10.0);
    ASSERT_TRUE(label.options.style.shadows);
    EXPECT_EQ(label.options.style.shadows->at(0).color, engine::gfx::Color(0xAA000000));
    EXPECT_EQ(t.count(find::byType<ui::DecoratedBox>()), 0u) << "no box behind the chip";
    EXPECT_EQ(t.rectOf(find::text("3s")).left, 16 + 3) << "the 16-pixel icon, then a gap of 3";
  }
  {
    // Three chips in a group as wide as two of them: two lines, flush right.
    Tester t({400, 120});
    t.mount(ui::align(ui::Alignment::topLeft(), ui::keyed("one", hudStatusChip(std::nullopt, "10s"))));
    t.pump();
    const double w = t.rectOf(find::byKey("one")).width();
    EXPECT_EQ(t.rectOf(find::byKey("one")).height(), 10) << "a missing picture keeps its 10 by 10";
    std::vector<ui::V> chips;
    for (const char* k : {"a", "b", "c"}) chips.push_back(ui::keyed(k, hudStatusChip(std::nullopt, "10s")));
    t.mount(ui::align(ui::Alignment::topLeft(),
                      ui::sizedBox(2 * w + 8 + 1, 100, hudStatusGroup(std::move(chips), 8, false))));
    t.pump();
    const auto a = t.rectOf(find::byKey("a")), b = t.rectOf(find::byKey("b")), c = t.rectOf(find::byKey("c"));
    EXPECT_EQ(a.top, b.top);
    EXPECT_NEAR(b.left - a.right, 8, 1e-6);
    EXPECT_GT(c.top, a.bottom) << "the third wraps";
    EXPECT_NEAR(c.right, b.right, 1e-6) << "aligned to the right edge";
  }
  {
    Tester t({400, 200});
    t.mount(ui::align(
        ui::Alignment::topRight(),
        ui::keyed("row", hudStatusRow(hudStatusRowChildren(), ui::keyed("map", ui::sizedBox(120, 120)), 1.5))));
    t.pump();
    EXPECT_EQ(t.rectOf(find::byKey("row")).width(), 120) << "nothing to show: the minimap alone";
    scope.readout.stunSeconds = 2;
    t.pump(engine::milliseconds(100));
    EXPECT_GT(t.rectOf(find::byKey("row")).width(), 120);
    EXPECT_LT(t.rectOf(find::byKey("effect-chip-stun")).right, t.rectOf(find::byKey("map")).left);
  }
}
