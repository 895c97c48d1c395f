// The character panel during the doll step: a pointer released anywhere on
// it closes it and finishes the step once; the panel's own taps still work,
// and without the step a release closes nothing.
#include <gtest/gtest.h>

#include "client/ingame/hero_intent_recorder.h"
#include "sim/protocol/intent_movement.h"
#include "components/ui/doll_tutorial/doll_spotlight.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/top_overlay.h"
#include "components/ui/top_overlay_state.h"
#include "ingame_test_support.h"
#include "platform/testing/tester.h"
#include "platform/ui/focus.h"
#include "platform/ui/gestures.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;
namespace ui = engine::ui;

namespace {

struct DollPanelFixture : ::testing::Test {
  // The node outlives the tester, whose tree holds it to the end.
  ui::FocusNode game{"game"};
  Tester t{{800, 600}};
  std::unique_ptr<TopOverlayStateManager> m;
  int tabTaps = 0;
  HeroIntentRecorder door;
  int hero = 1;

  DollPanelFixture() {
    ingametest::resetInGameStates();
    dollTutorialState().resetForTest();
    dollTutorialState().world = &door;
    m = std::make_unique<TopOverlayStateManager>(&game);
    // A stand-in character window: a tab button on a plain body.
    setHudPanelView(GamePanel::character, [this](ui::BuildContext&, std::function<void()>) {
      return ui::coloredBox(engine::gfx::Color(0xFF2A2019),
                            ui::center(ui::keyed("stats-tab", ui::onTap(ui::sizedBox(80, 30, ui::coloredBox(
                                                                                               engine::gfx::Color(0xFFD4A84B))),
                                                                     [this] { ++tabTaps; }))));
    });
    t.mount(ui::make<ui::Focus>(
        ui::listenableBuilder(m.get(),
                              [this](ui::BuildContext& c) -> ui::V {
                                if (!m->isOpen(GamePanel::character)) return ui::emptyBox();
                                return gamePanelView(c, *m, GamePanel::character);
                              }),
        &game));
    t.pump();
  }
  ~DollPanelFixture() override {
    t.mount(ui::sizedBox(1, 1));
    t.pump();
    setHudPanelView(GamePanel::character, nullptr);
    dollTutorialState().world = nullptr;
    dollTutorialState().resetForTest();
    m->dispose();
    ingametest::resetInGameStates();
  }
  bool panelShown() { return t.exists(find::byKey("panel-character")); }
};

}  // namespace

TEST_F(DollPanelFixture, AReleaseAnywhereClosesThePanelAndFinishesTheStepOnce) {
  dollTutorialState().sync(&hero, DollTutorialPhase::showProficiency);
  t.pump();
  ASSERT_TRUE(m->isOpen(GamePanel::character));
  ASSERT_TRUE(panelShown());

  // A tap on the tab: the tab's own tap runs, and the release closes.
  t.tap(find::byKey("stats-tab"));
  EXPECT_EQ(tabTaps, 1);
  EXPECT_FALSE(m->isOpen(GamePanel::character));
  EXPECT_FALSE(panelShown());
  EXPECT_EQ(door.count<DollTutorialDoneIntent>(), 1);
  EXPECT_FALSE(dollTutorialState().active());
  EXPECT_EQ(dollTutorialState().finishedFor(), &hero);

  // Without the step the panel stays for taps on it and on bare body.
  m->open(GamePanel::character);
  t.pump();
  t.tap(find::byKey("stats-tab"));
  t.tapAt({20, 20});
  EXPECT_EQ(tabTaps, 2);
  EXPECT_TRUE(m->isOpen(GamePanel::character));
  EXPECT_EQ(door.count<DollTutorialDoneIntent>(), 1);
}

TEST_F(DollPanelFixture, ADragOverThePanelClosesItToo) {
  dollTutorialState().sync(&hero, DollTutorialPhase::showProficiency);
  t.pump();
  ASSERT_TRUE(panelShown());
  t.dragFrom({40, 40}, {0, 300});
  EXPECT_FALSE(m->isOpen(GamePanel::character));
  EXPECT_EQ(door.count<DollTutorialDoneIntent>(), 1);
  EXPECT_EQ(tabTaps, 0);
}
