// The hero behind the simulation bridge: the simulation's answers reach it
// through its one adapter and it never settles them itself.
#include <gtest/gtest.h>

#include "client/player/hero_rig.h"
#include "client/sim_bridge/bridge_fakes.h"
#include "components/game/player/character_bridge_port.h"
#include "components/game/items/item_factory.h"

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

namespace {

// Rings wear in the world only: the hero shows the world's clock after every
// step and loses the ring by the world's equipment event.
TEST(CharacterBridge, TheWorldWearsATimedRingOnceAndTheHeroShowsItsClock) {
  ItemImport::reset();
  ItemImport::ingestJsonString(R"({"items":[{"id":9101,"name":"Ring of Haste","kind":"ring","wearDurationSeconds":600}]})",
                               false);
  BridgedHero h;
  h.r.hero->equipment.slots[4] = ItemFactory::create(9101, false);
  const int64_t steps0 = h.bridge->world().stepsRun();
  for (int i = 0; i < 200; ++i) {
    h.r.hero->update(0.05);
    h.bridge->tick(0.05);
  }
  const int64_t steps = h.bridge->world().stepsRun() - steps0;
  ASSERT_GT(steps, 0);
  ASSERT_TRUE(h.r.hero->equipment.at(4));
  ASSERT_TRUE(h.r.hero->equipment.at(4)->wearRemainingSeconds);
  EXPECT_NEAR(*h.r.hero->equipment.at(4)->wearRemainingSeconds, 600 - 0.05 * double(steps), 1e-6)
      << "counted by the world alone, once per step";

  // A second and a bit left: the world uses it up and says so.
  h.r.hero->equipment.at(4)->wearRemainingSeconds = 1.01;
  for (int i = 0; i < 40 && h.r.hero->equipment.at(4); ++i) {
    h.r.hero->update(0.05);
    h.bridge->tick(0.05);
  }
  EXPECT_FALSE(h.r.hero->equipment.at(4));
  ItemImport::reset();
}

}  // namespace
