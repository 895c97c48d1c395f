#include "components/ui/controls/automation_views.h"
#include "client/controls/auto_hunt_recorders.h"

#include <gtest/gtest.h>

#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;
namespace ui = engine::ui;

TEST(AutomationToggle, FirstTapOpensTheSettingsAndSaveStartsTheBot) {
  ui::ChangeNotifier controller;  // outlives the tree that listens to it
  Tester t({1280, 900});
  bool running = false, prompted = false;
  int starts = 0;
  auto dialog = std::make_shared<DialogWorldRecorder>();
  std::optional<AutoHuntSettings>& stored = dialog->stored;
  ui::BuildContext* ctx = nullptr;
  ToggleAnswers tp;
  tp.running = [&] { return running; };
  tp.start = [&] {
    ++starts;
    running = true;
    controller.notifyListeners();
  };
  tp.stop = [&] {
    running = false;
    controller.notifyListeners();
  };
  tp.takeFirstSetupPrompt = [&] {
    const bool first = !prompted && !stored;
    prompted = true;
    return engine::Future<bool>::value(first);
  };
  tp.openSettings = [&] { return openAutoHuntSettingsDialog(*ctx, dialog); };
  t.mount(ui::make<ui::Navigator>([&](ui::BuildContext& c) {
    ctx = &c;
    return ui::center(autoHuntToggle(&controller, std::make_shared<AutoHuntToggleRecorder>(tp)));
  }));
  t.pump();
  t.tap(find::byKey("auto-hunt-toggle"));
  t.pumpAndSettle();
  ASSERT_TRUE(t.exists(find::byKey("auto-hunt-save")));
  EXPECT_EQ(starts, 0);
  t.scrollAt(t.centerOf(find::byKey("auto-hunt-range")), 5000);  // Save sits at the foot
  t.pump();
  t.tap(find::byKey("auto-hunt-save"));
  t.pumpAndSettle();
  EXPECT_FALSE(t.exists(find::byKey("auto-hunt-save")));
  EXPECT_EQ(starts, 1);
  ASSERT_TRUE(stored);
  // Running: a tap pauses; a long press opens the settings and never starts or stops.
  t.tap(find::byKey("auto-hunt-toggle"));
  t.pump();
  EXPECT_FALSE(running);
  t.longPress(find::byKey("auto-hunt-toggle"));
  t.pumpAndSettle();
  EXPECT_TRUE(t.exists(find::byKey("auto-hunt-save")));
  t.tap(find::byKey("auto-hunt-close"));
  t.pumpAndSettle();
  EXPECT_FALSE(running);
  EXPECT_EQ(starts, 1);
}

// Closing without Save throws the working copy away; the exp/h switch was
// stored the moment it flipped and stays.
TEST(AutomationToggle, ClosingDiscardsTheDraftButKeepsExpPerHour) {
  Tester t({1280, 900});
  auto dialog = std::make_shared<DialogWorldRecorder>();
  dialog->stored.emplace().targetRangeTiles = 4;
  ui::BuildContext* ctx = nullptr;
  t.mount(ui::make<ui::Navigator>([&](ui::BuildContext& c) {
    ctx = &c;
    return ui::sizedBox(10, 10);
  }));
  t.pump();
  std::optional<std::optional<AutoHuntSettings>> result;
  auto opened = openAutoHuntSettingsDialog(*ctx, dialog);
  opened.onComplete([&] { result = opened.get(); });
  t.pumpAndSettle();
  ASSERT_TRUE(t.exists(find::text("4 tiles")));
  // The range slider to its left end: the draft reads 1 tile.
  const auto range = t.rectOf(find::byKey("auto-hunt-range"));
  t.tapAt({range.left + 1, range.bottom - 6});
  t.pump();
  ASSERT_TRUE(t.exists(find::text("1 tiles")));
  // The exp/h switch sits at its row's right end, near the dialog's foot.
  t.scrollAt(t.centerOf(find::byKey("auto-hunt-range")), 5000);
  t.pump();
  const auto expRow = t.rectOf(find::byKey("auto-hunt-show-exp-per-hour"));
  t.tapAt({expRow.right - 12, (expRow.top + expRow.bottom) / 2});
  t.pump();
  EXPECT_TRUE(dialog->exp);
  t.tap(find::byKey("auto-hunt-close"));
  t.pumpAndSettle();
  EXPECT_FALSE(t.exists(find::byKey("auto-hunt-save")));
  ASSERT_TRUE(result);
  EXPECT_FALSE(*result);
  EXPECT_EQ(dialog->saves, 0);
  EXPECT_EQ(dialog->stored->targetRangeTiles, 4);
  EXPECT_TRUE(dialog->exp);
  // The next opening starts again from what is stored.
  openAutoHuntSettingsDialog(*ctx, dialog);
  t.pumpAndSettle();
  EXPECT_TRUE(t.exists(find::text("4 tiles")));
  EXPECT_FALSE(t.exists(find::text("1 tiles")));
}

// A hunter who knows spells gets lists of them in the dialog; the dialog's
// builder holds those lists, and closing or saving must let go of them
// once (they were freed twice, which tore the heap of the running game).
TEST(AutomationToggle, ADialogOfferingSpellsClosesAndSavesCleanly) {
  Tester t({1280, 900});
  auto dialog = std::make_shared<DialogWorldRecorder>();
  // Heal Friend fills the healing, party-healing and keep-active lists.
  dialog->spells = {9035, 9001};
  ui::BuildContext* ctx = nullptr;
  t.mount(ui::make<ui::Navigator>([&](ui::BuildContext& c) {
    ctx = &c;
    return ui::sizedBox(10, 10);
  }));
  t.pump();
  for (const char* button : {"auto-hunt-close", "auto-hunt-save"}) {
    SCOPED_TRACE(button);
    std::optional<std::optional<AutoHuntSettings>> result;
    auto opened = openAutoHuntSettingsDialog(*ctx, dialog);
    opened.onComplete([&] { result = opened.get(); });
    t.pumpAndSettle();
    t.scrollAt(t.centerOf(find::byKey("auto-hunt-range")), 5000);
    t.pump();
    t.tap(find::byKey(button));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("auto-hunt-save")));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->has_value(), std::string(button) == "auto-hunt-save");
  }
  EXPECT_TRUE(dialog->stored);
}
