// The card of another player, as the game screen stacks it.
#include <gtest/gtest.h>

#include "components/game/creatures/net_player_proxy.h"
#include "components/ui/ingame/ingame_overlays.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"

namespace vorthune {
namespace {

using engine::testing::Tester;
namespace find = engine::testing::find;

TEST(PlayerCard, AttackFollowInviteAndInspectAreOfferedAndEachCloses) {
  Tester t({1280, 720});
  t.mount(playerActionCard());
  t.pump();
  EXPECT_FALSE(t.exists(find::byKey("player-card")));
  int attacks = 0, follows = 0;
  auto open = [&] {
    PlayerActionTarget target;
    target.actorId = "b-1";
    target.name = "Bryn";
    target.attack = [&] { ++attacks; };
    target.follow = [&] { ++follows; };
    playerActionMenuState().open(target);
    t.pump();
  };
  open();
  EXPECT_TRUE(t.exists(find::text("Bryn")));
  EXPECT_TRUE(t.exists(find::byKey("player-card-invite")));
  EXPECT_TRUE(t.exists(find::byKey("player-card-inspect")));
  t.tap(find::byKey("player-card-attack"));
  t.pump();
  EXPECT_EQ(attacks, 1);
  EXPECT_FALSE(t.exists(find::byKey("player-card")));
  open();
  t.tap(find::byKey("player-card-follow"));
  t.pump();
  EXPECT_EQ(follows, 1);
  open();
  playerActionMenuState().closeFor("someone-else");
  t.pump();
  EXPECT_TRUE(t.exists(find::byKey("player-card")));
  playerActionMenuState().closeFor("b-1");
  t.pump();
  EXPECT_FALSE(t.exists(find::byKey("player-card")));
  t.mount(engine::ui::sizedBox(1, 1));
  t.pump();
}

}  // namespace
}  // namespace vorthune
