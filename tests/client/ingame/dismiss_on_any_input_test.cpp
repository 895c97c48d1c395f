// The notice wrapper of the game screen's cards: the first key-down
// anywhere or a tap anywhere on it dismisses, held keys once, and the key
// is never taken from the game.
#include <gtest/gtest.h>

#include "components/ui/ingame/overlay_frame.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui_root.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;
namespace ui = engine::ui;

namespace {

TEST(DismissOnAnyInput, AHeldKeyDismissesOnceAndStillReachesTheGame) {
  Tester t({400, 300});
  int dismissed = 0, gameKeys = 0;
  // The game's own handler, added before the notice: it must still see every key.
  int game = t.root().focus().addGlobalHandler([&](const engine::KeyEvent&) {
    ++gameKeys;
    return true;
  });
  t.mount(ui::align(ui::Alignment::topLeft(),
                    ui::keyed("notice", dismissOnAnyInput([&] { ++dismissed; }, ui::sizedBox(200, 100)))));
  t.pump();
  EXPECT_TRUE(t.sendKey('w', engine::KeyPhase::Down, "w"));
  EXPECT_TRUE(t.sendKey('w', engine::KeyPhase::Repeat, "w"));
  EXPECT_TRUE(t.sendKey('w', engine::KeyPhase::Repeat, "w"));
  EXPECT_TRUE(t.sendKey('w', engine::KeyPhase::Up, "w"));
  EXPECT_EQ(dismissed, 1);
  EXPECT_EQ(gameKeys, 4);

  // A tap on its empty, unpainted area counts; one beside it does not.
  t.tapAt({100, 50});
  EXPECT_EQ(dismissed, 2);
  t.tapAt({300, 200});
  EXPECT_EQ(dismissed, 2);

  // Gone from the tree, it hears no more keys.
  t.mount(ui::sizedBox(1, 1));
  t.pump();
  t.sendKey('w');
  EXPECT_EQ(dismissed, 2);
  EXPECT_EQ(gameKeys, 5);
  t.root().focus().removeGlobalHandler(game);
}

}  // namespace
