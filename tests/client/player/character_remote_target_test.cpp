// Another player as the hero's target: its combat proxy may lag the figure
// the presence layer draws for it, so the hero aims at, reaches and reads
// the life of the figure once that has a pose, and falls back to the proxy
// without one.
#include <gtest/gtest.h>

#include "client/player/hero_rig.h"
#include "client/replication/replication_fixture.h"
#include "components/game/creatures/remote_player_sim.h"

namespace vorthune::hero_test {
namespace {

struct DrawnFigure final : FollowablePeer {
  bool inWorld() const override { return true; }
  bool onFloor(int64_t f) const override { return f == 7; }
  bool hasPose() const override { return posed; }
  engine::e2d::Vector2 shownPosition() const override { return {double(tile.x * 16), double(tile.y * 16)}; }
  TileXY authGridTile() const override { return poseTile; }
  int64_t shownHitPoints() const override { return hp; }
  TileXY tile{11, 10}, poseTile{11, 10};
  int64_t hp = 50;
  bool posed = true;
};

// The hero at 10,10; the other player's combat proxy at `simX`,10 and the
// figure drawn for it where the test puts it.
struct RemoteTargetRig : HeroRig {
  explicit RemoteTargetRig(int64_t simX) {
    figure = std::make_shared<DrawnFigure>();
    world.on.presenceOfPeer = [this](const std::string& peer) -> FollowablePeerPtr {
      return peer == "p-2" && shown ? figure : nullptr;
    };
    sim = std::make_shared<RemotePlayerSim>(f.creatures.get(), "p-2",
                                            repltest::remotePose("p-2", double(simX) * 16, 160, 7), f.world.get());
    f.creatures->addCreature(sim);
    hero->setTarget(sim.get());
  }
  std::shared_ptr<DrawnFigure> figure;
  std::shared_ptr<RemotePlayerSim> sim;
  bool shown = true;
};

TEST(CharacterRemoteTarget, TheDrawnFigureNearerThanTheProxyIsAimedAtAndInReach) {
  RemoteTargetRig r(16);
  ASSERT_EQ(r.hero->attackRange, 1);
  EXPECT_EQ(r.hero->combatPositionFor(*r.sim), r.figure->shownPosition());
  EXPECT_TRUE(r.hero->targetInRange()) << "the figure beside the hero";
  // Only the tile of its last pose beside the hero: still in reach.
  r.figure->tile = {14, 10};
  EXPECT_TRUE(r.hero->targetInRange());
  r.figure->poseTile = {14, 10};
  EXPECT_FALSE(r.hero->targetInRange());
  // A figure farther than the proxy is not aimed at.
  r.figure->tile = {19, 10};
  EXPECT_EQ(r.hero->combatPositionFor(*r.sim), r.sim->position);
  // With no pose yet, or no figure at all, the proxy alone counts.
  r.figure->tile = r.figure->poseTile = {11, 10};
  r.figure->posed = false;
  EXPECT_EQ(r.hero->combatPositionFor(*r.sim), r.sim->position);
  EXPECT_FALSE(r.hero->targetInRange());
  r.figure->posed = true;
  r.shown = false;
  EXPECT_FALSE(r.hero->targetInRange());
}

TEST(CharacterRemoteTarget, TheLeashAndTheLifeAreTheFiguresOnceItHasAPose) {
  // Ten tiles off: beyond the leash of eight, unless the figure stands near.
  RemoteTargetRig r(20);
  EXPECT_TRUE(r.hero->retainsTarget(*r.sim));
  r.shown = false;
  EXPECT_FALSE(r.hero->retainsTarget(*r.sim));
  r.shown = true;
  // The proxy's guess of a fall does not drop a figure that still stands;
  // the figure's fall does, in the frame's death check.
  r.sim->hitPoints = 0;
  EXPECT_TRUE(r.hero->remoteTargetAlive(*r.sim));
  r.hero->detachTargetOnDeath();
  EXPECT_EQ(r.hero->target(), r.sim.get());
  r.figure->hp = 0;
  EXPECT_FALSE(r.hero->remoteTargetAlive(*r.sim));
  EXPECT_FALSE(r.hero->retainsTarget(*r.sim));
  r.hero->detachTargetOnDeath();
  EXPECT_EQ(r.hero->target(), nullptr);
  // Without a pose the proxy's own hit points decide.
  r.figure->posed = false;
  EXPECT_FALSE(r.hero->remoteTargetAlive(*r.sim));
  r.sim->hitPoints = 40;
  EXPECT_TRUE(r.hero->remoteTargetAlive(*r.sim));
}

}  // namespace
}  // namespace vorthune::hero_test
