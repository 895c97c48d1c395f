// The hero behind the simulation bridge: the simulation's answers reach it
// through its one adapter and it never settles them itself.
#include <gtest/gtest.h>

#include "client/player/hero_rig.h"
#include "client/sim_bridge/bridge_fakes.h"
#include "components/game/player/character_bridge_port.h"

using namespace vorthune;
using namespace vorthune::hero_test;
using bridge_test::ev;

namespace {

struct BridgedHero {
  HeroRig r;
  CharacterBridgePort port{*r.hero};
  bridge_test::BridgeRig rig{&port};
  GameWorldSimBridge* bridge;
  BridgedHero() : bridge(&rig.b()) { rig.floor = 7; }
};

TEST(CharacterBridge, ARefusedStepSnapsTheHeroBackAndReplans) {
  BridgedHero h;
  ASSERT_TRUE(h.r.hero->clickMoveTo(GridPosition::fromXY(15, 10)));
  for (int i = 0; i < 200 && h.r.moveStarts().size() < 2; ++i) h.r.hero->update(1.0 / 60);
  h.bridge->applyEvents({ev(MoveRejectedEvent{
      .actorId = "local", .floorId = 7, .tileX = 10, .tileY = 10, .reason = "blocked", .moveSeq = 1})});
  EXPECT_EQ(h.r.tile(), GridPosition::fromXY(10, 10));
  ASSERT_TRUE(h.r.hero->activeClickRoute());
  EXPECT_TRUE(h.r.hero->activeClickRoute()->isRejectedTile(11, 10));
}

TEST(CharacterBridge, DamageFromTheSimulationIsShownNotRecomputed) {
  BridgedHero h;
  h.r.hero->applyMagicShield();
  ActorDamagedEvent hit;
  hit.actorId = "local";
  hit.damageDealt = 25;
  hit.hp = 75;
  hit.maxHp = 100;
  hit.mana = 20;
  hit.maxMana = 50;
  h.bridge->applyEvents({ev(hit)});
  EXPECT_EQ(h.r.hero->hitPoints, 75);
  EXPECT_EQ(h.r.hero->mana, 20);
  EXPECT_FALSE(h.r.hero->damageNumbers.empty());
}

}  // namespace

namespace {

TEST(CharacterBridge, QuestEventsFillTheHerosLogAndRewardsPayIt) {
  BridgedHero h;
  h.bridge->applyEvents({ev(QuestAcceptedEvent{.actorId = "local", .questId = "rats"})});
  ASSERT_TRUE(h.r.hero->questLog.find("rats"));
  h.bridge->applyEvents({ev(QuestProgressEvent{.actorId = "local", .questId = "rats", .kills = 3, .count = 5})});
  EXPECT_EQ(h.r.hero->questLog.size(), 1u);
  EXPECT_NE(*h.r.hero->questLog.find("rats"), QuestProgressEntry{}) << "the kills are kept";
  h.bridge->applyEvents({ev(QuestRewardEvent{.actorId = "local", .questId = "rats", .gainedGold = 25})});
  EXPECT_EQ(h.r.hero->gold, 25);
  h.bridge->applyEvents({ev(QuestAcceptedEvent{.actorId = "vp-2", .questId = "wolves"})});
  EXPECT_FALSE(h.r.hero->questLog.find("wolves")) << "another actor's quest is not ours";
}

}  // namespace
