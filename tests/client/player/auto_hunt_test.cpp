// The auto-hunt bot: a scripted brain's orders carried out on the hero, and
// the hand-over of a running hunt to the world server.
#include <gtest/gtest.h>

#include "client/creatures/creature_fixture.h"
#include "client/player/hero_rig.h"
#include "components/game/player/auto_hunt_controller.h"

using namespace vorthune;
using namespace vorthune::hero_test;

namespace {

struct ScriptedBrain : AutoHuntBrainPort {
  std::vector<AutoHuntAction> next;
  int64_t asked = 0;
  std::vector<AutoHuntAction> decide(const Character&, const AutoHuntSettings&, AutoHuntRun&) override {
    ++asked;
    return next;
  }
};

struct HuntRig {
  HeroRig r;
  ScriptedBrain brain;
  AutoHuntController hunt{[this] { return r.hero.get(); }, brain};
};

TEST(AutoHunt, TheBrainIsAskedEveryFifthOfASecondAndItsWalksAreCarriedOut) {
  HuntRig h;
  h.brain.next = {AutoHuntWalkTo{7, 14, 10, 0}};
  h.hunt.start();
  ASSERT_TRUE(h.hunt.running());
  h.r.f.ex.advanceMs(1000);
  EXPECT_EQ(h.brain.asked, 5);
  ASSERT_TRUE(h.r.hero->moveQueue.isNotEmpty());
  EXPECT_EQ(h.r.hero->moveQueue.last(), GridPosition::fromXY(14, 10));
  h.r.hero->beginDeath(nullptr);
  h.r.f.ex.advanceMs(200);
  EXPECT_FALSE(h.hunt.running()) << "a dead hero stops the hunt";
}

std::shared_ptr<Monster> rat(HeroRig& r, int64_t entityId, int64_t x, int64_t y, int64_t hp = 50) {
  auto m = creature_test::makeMonster(*r.f.creatures, r.f.world.get(), x, y, hp);
  m->simFloorId(r.floorId);
  m->netEntityId = entityId;
  r.f.creatures->addCreature(m);
  m->position = {double(x * 16), double(y * 16)};
  m->gridPosition = GridPosition::fromXY(x, y);
  m->notifySpatialPositionChanged();
  return m;
}

TEST(AutoHunt, TheSharedBrainTargetsTheNearestRatAndWalksToIt) {
  HeroRig r;
  CharacterAutoHuntBrain brain;
  AutoHuntController hunt{[&r] { return r.hero.get(); }, brain};
  auto far = rat(r, 41, 15, 10);
  auto near = rat(r, 42, 10, 13);
  auto beyond = rat(r, 43, 18, 18);  // 8 tiles: not seen
  const CharacterAutoHuntView view(*r.hero, 0);
  ASSERT_EQ(view.monsters().size(), 2u);
  hunt.start();
  r.f.ex.advanceMs(200);
  EXPECT_EQ(r.hero->target(), near.get());
  ASSERT_TRUE(r.hero->moveQueue.isNotEmpty());
  EXPECT_LE(std::abs(r.hero->moveQueue.last().y() - 13), 1);
  // Once the rat is gone the next one is taken.
  near->hitPoints = 0;
  r.f.ex.advanceMs(400);
  EXPECT_EQ(r.hero->target(), far.get());
  hunt.stop();
}

TEST(AutoHunt, HandOverAnswers) {
  {
    HuntRig h;
    h.r.f.world->clientRuntime = nullptr;
    auto f = h.hunt.handOverToWorld();
    h.r.f.ex.runReady();
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), "The bot can only stay online on a server world.");
  }
  {
    HuntRig h;
    h.hunt.start();
    auto f = h.hunt.handOverToWorld();
    const auto sent = h.r.f.intentsOf<StartOfflineAutoHuntIntent>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->actorId, "local");
    ASSERT_TRUE(sent[0]->base);
    EXPECT_EQ(sent[0]->base->tileX, 10);
    EXPECT_EQ(sent[0]->base->floorId, 7);
    h.r.f.ex.advanceMs(7900);
    EXPECT_FALSE(f.isReady());
    EXPECT_EQ(h.brain.asked, 0) << "the ticks pause while the world decides";
    h.r.f.ex.advanceMs(200);
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), "The world did not answer. Try again.");
    EXPECT_TRUE(h.hunt.running()) << "the local hunt goes on";
    EXPECT_FALSE(h.hunt.handingOver());
    h.hunt.completeHandOver(std::nullopt);  // too late: nothing changes
    h.r.f.ex.runReady();
    EXPECT_TRUE(h.hunt.running());
  }
  {
    HuntRig h;
    h.hunt.start();
    auto f = h.hunt.handOverToWorld();
    h.r.f.ex.advanceMs(500);
    h.hunt.completeHandOver(std::nullopt);
    h.r.f.ex.runReady();
    ASSERT_TRUE(f.isReady());
    EXPECT_FALSE(f.get());
    EXPECT_FALSE(h.hunt.running()) << "the world hunts now";
  }
}

}  // namespace
