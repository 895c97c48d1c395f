// The hero pulled by an enemy, the hop's frame cap, its lasting spells on
// the action bar, and its channels: the blood aura, life drain, consume
// soul and the revive channel, with and without a simulation.
#include <gtest/gtest.h>

#include "client/player/hero_rig.h"
#include "client/replication/replication_fixture.h"
#include "components/game/creatures/remote_player_sim.h"
#include "components/game/animation/enemy_pull_slide.h"
#include "components/game/spells/remote_follow_fx.h"
#include "net/client/net_spell_fx.h"
#include "core/spell_ids.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "dungeon/tile_ids.h"
#include "components/catalogs/dungeon_floors.h"

using namespace vorthune;
using namespace vorthune::hero_test;

namespace vorthune::hero_test {
namespace {

// ---- pulled by an enemy --------------------------------------------------------------------

TEST(CharacterEnemyPull, TheTileChangesAtOnceAndTheBodySlidesThereStunned) {
  HeroRig r(4, 4);
  r.hero->applyEnemyPull(4, 4, 7, 4);
  EXPECT_EQ(r.tile(), GridPosition::fromXY(7, 4)) << "the simulation already put the hero there";
  EXPECT_EQ(r.hero->position, GridPosition::fromXY(4, 4).absPos()) << "the body starts on the old tile";
  // The stun lasts as long as the slide, so the hero cannot act while its body is still short of
  // the tile it already occupies.
  EXPECT_NEAR(r.hero->stunSeconds(), EnemyPullSlideEffect::kDuration, 1e-9);
  auto slide = r.hero->pullSlide();
  ASSERT_NE(slide, nullptr);
  EXPECT_EQ(slide->parent(), r.f.creatures.get()) << "the slide runs among the creature manager's effects";
  // 0.175 s is half of the 0.35 s slide. The motion is linear, so the body is midway between the
  // two tiles.
  slide->update(0.175);
  EXPECT_NEAR(r.hero->position.x, (GridPosition::fromXY(4, 4).absPos().x + GridPosition::fromXY(7, 4).absPos().x) / 2,
              1e-6);
  // This brings the total to 0.375 s, past the end of the slide. The exact comparison holds only
  // if progress stops at the end tile and does not overshoot.
  slide->update(0.2);
  EXPECT_EQ(r.hero->position, GridPosition::fromXY(7, 4).absPos());

  // A second pull while one slides replaces it: two would fight over the body.
  r.hero->applyEnemyPull(7, 4, 9, 4);
  // Kept so that its parent can be looked at after the third pull has taken its place; a null
  // parent shows it was detached from the creature manager.
  auto second = r.hero->pullSlide();
  r.hero->applyEnemyPull(9, 4, 9, 6);
  EXPECT_EQ(second->parent(), nullptr);
  EXPECT_NE(r.hero->pullSlide(), second);
  EXPECT_EQ(r.tile(), GridPosition::fromXY(9, 6));
}

TEST(CharacterEnemyPull, AnEffectTheWorldDoesNotShowLeavesTheHeroOnTheEndTile) {
  HeroRig r(4, 4);
  // With the app reported hidden, no slide carries the body over, so applyEnemyPull has to leave
  // it on the end tile itself. No update runs before the check.
  r.f.creatureWorld->on.appHidden = [] { return true; };
  r.hero->applyEnemyPull(4, 4, 7, 4);
  EXPECT_EQ(r.hero->position, GridPosition::fromXY(7, 4).absPos());
}

TEST(CharacterEnemyPull, TheSlideEffectOnItsOwn) {
  using V2 = engine::e2d::Vector2;
  HeroRig r(4, 4);
  // 48 pixels apart, which is three tiles of 16.
  const V2 from{64, 64}, to{112, 64};
  {  // start and end alike: the body stays and the slide ends on time
    r.hero->position = from;
    // The distance is zero here. The exact comparisons below would also fail on a NaN position,
    // such as a division by that distance would give.
    EnemyPullSlideEffect same(from, r.hero, from);
    same.update(0.2);
    EXPECT_EQ(r.hero->position, from);
    same.update(0.2);
    EXPECT_EQ(r.hero->position, from);
    EXPECT_GE(same.elapsed(), EnemyPullSlideEffect::kDuration);
  }
  {  // a hero that dies on the way stays where it fell
    r.hero->position = from;
    EnemyPullSlideEffect slide(from, r.hero, to);
    // 0.0875 s is a quarter of 0.35 s, so the body has covered 48 / 4 = 12 pixels and stands at 64
    // + 12 = 76.
    slide.update(0.0875);
    const V2 fell = r.hero->position;
    EXPECT_NEAR(fell.x, 76, 1e-9);
    // Only the hit points are cleared, without beginDeath. The next update is long enough to
    // finish the slide, so a body that still moved would end at 112.
    r.hero->hitPoints = 0;
    slide.update(0.3);
    EXPECT_EQ(r.hero->position, fell);
  }
  {  // a hero gone from the world is never touched
    // The null creature makes update return before it counts any time, which is why elapsed stays
    // at 0 after 0.1 s.
    auto gone = std::make_shared<EnemyPullSlideEffect>(from, std::shared_ptr<Creature>(), to);
    gone->update(0.1);
    EXPECT_EQ(gone->elapsed(), 0);
  }
}

// A long frame of 0.5 s advances the hop by 0.14 s only, and a negative one by nothing. Values
// from 0 to 0.14 pass through unchanged.
TEST(GroundSlamHop, FrameTimeIsCappedBothWays) {
  struct Case {
    double dt, advanced;
  };
  for (const Case& c : {Case{0.5, 0.14}, Case{0.14, 0.14}, Case{0.016, 0.016}, Case{0, 0}, Case{-0.2, 0}})
    EXPECT_DOUBLE_EQ(GroundSlamPresentation::cappedTickDt(c.dt), c.advanced) << c.dt;
}

// ---- lasting spells on the action bar -------------------------------------------------------

TEST(CharacterLastingSpells, EachStateAnswersForItsOwnSpell) {
  // Nothing has been cast on a new hero, so each listed spell must answer false before any state
  // is set.
  HeroRig r(4, 4);
  using namespace spell_ids;
  for (int64_t id : {kMagicShield, kStalk, kDenyDeath, kPerseverance, kStoneSkin, kExtraction, kDoubleHit, kFinalTrap,
                     kBloodAura, kHaste, kStrongHaste})
    EXPECT_FALSE(r.hero->isEotActive(id)) << id;
  r.hero->magicShieldActive = true;
  r.hero->finalTrapActive = true;
  // One field names the haste that runs, so the strong and the plain haste cannot both be active.
  r.hero->hasteSpellId = kStrongHaste;
  EXPECT_TRUE(r.hero->isEotActive(kMagicShield));
  EXPECT_TRUE(r.hero->isEotActive(kFinalTrap));
  EXPECT_TRUE(r.hero->isEotActive(kStrongHaste));
  EXPECT_FALSE(r.hero->isEotActive(kHaste)) << "strong haste runs, the plain one does not";
  EXPECT_FALSE(r.hero->isEotActive(kStalk));
}

}  // namespace
}  // namespace vorthune::hero_test

namespace vorthune::hero_test {
namespace {

// ---- blood aura ------------------------------------------------------------------------------

TEST(CharacterBloodAura, PulsesOnWholeSecondsInASquareAndHealsFromWhatItDealt) {
  HeroRig r(10, 10);
  r.f.world->clientRuntime = nullptr;  // a detached world settles its own hits
  // The large pool keeps the monster alive through the pulses, so the damage dealt can be read as
  // the hit points it lacks.
  auto corner = creature_test::makeMonster(*r.f.creatures, r.f.world.get(), 15, 15, 100000);
  auto beyond = creature_test::makeMonster(*r.f.creatures, r.f.world.get(), 15, 10, 100000);
  r.f.creatures->addCreature(corner);
  r.f.creatures->addCreature(beyond);
  // Half the size difference lines up the centres, which leaves them exactly 80 pixels, or five
  // tiles, apart on each axis. The straight distance is about 113 pixels, so a circle of five
  // tiles would miss this monster and a square does not.
  corner->position = r.hero->position + engine::e2d::Vector2{80, 80} + (r.hero->size - corner->size) / 2;
  // 81.6 / 16 is 5.1 tiles, just over the edge, with no offset on the other axis.
  beyond->position = r.hero->position + engine::e2d::Vector2{81.6, 0} + (r.hero->size - beyond->size) / 2;
  // One hit point leaves room to heal; at full health the drink would not show.
  r.hero->hitPoints = 1;

  r.hero->applyBloodAura(5, 20);
  EXPECT_TRUE(r.hero->isEotActive(spell_ids::kBloodAura));
  r.hero->update(1.0);
  // The first pulse is measured instead of written down, so the test holds for other damage values
  // as long as the pulses are equal.
  const int64_t perPulse = 100000 - corner->hitPoints;
  ASSERT_GT(perPulse, 0) << "five tiles off on both axes is inside the square";
  EXPECT_GT(r.hero->hitPoints, 1) << "the hero drinks a share of what it dealt";
  // Nineteen more updates make 20 s in all. Pulses fall at 1 to 19 s, and at 20 s the aura has run
  // out before it could deal another.
  for (int i = 1; i < 20; ++i) r.hero->update(1.0);
  EXPECT_EQ(100000 - corner->hitPoints, 19 * perPulse) << "a 20 s aura pulses 19 times";
  EXPECT_EQ(beyond->hitPoints, 100000) << "5.1 tiles off on one axis is outside";
  EXPECT_FALSE(r.hero->isEotActive(spell_ids::kBloodAura));
  EXPECT_EQ(r.hero->bloodAuraRemainingSeconds, 0);
}

TEST(CharacterBloodAura, WithASimulationItOnlyCountsDownAndDeathEndsIt) {
  HeroRig r(10, 10);
  // One tile from the hero, so a pulse dealt on this side would surely reach it.
  auto rat = creature_test::makeMonster(*r.f.creatures, r.f.world.get(), 11, 10, 500);
  r.f.creatures->addCreature(rat);
  r.hero->applyBloodAura(5, 20);
  r.hero->update(1.0);
  r.hero->update(1.0);
  EXPECT_EQ(rat->hitPoints, 500) << "the simulation deals the pulses";
  EXPECT_NEAR(r.hero->bloodAuraRemainingSeconds, 18, 1e-9);
  // The aura still has 18 s left, so the zero below comes from the death and not from time running
  // out.
  r.hero->beginDeath(nullptr);
  r.hero->update(0.016);
  EXPECT_EQ(r.hero->bloodAuraRemainingSeconds, 0);
}

}  // namespace
}  // namespace vorthune::hero_test

namespace vorthune::hero_test {
namespace {

// ---- life drain and consume soul -------------------------------------------------------------

struct ChannelRig : HeroRig {
  // The rat stands next to the hero, within reach of both channels. The full mana keeps a drain
  // from ending for want of it unless a test lowers it.
  ChannelRig() : HeroRig(10, 10) {
    rat = creature_test::makeMonster(*f.creatures, f.world.get(), 11, 10, 100000);
    f.creatures->addCreature(rat);
    hero->mana = hero->maxMana = 1000;
  }
  std::shared_ptr<Monster> rat;
};

TEST(CharacterLifeDrain, ADetachedDrainPulsesNineTimesAndDrinksThenEnds) {
  ChannelRig r;
  r.f.world->clientRuntime = nullptr;
  r.hero->hitPoints = 1;
  r.hero->startLifeDrain(*r.rat);
  EXPECT_EQ(r.hero->lifeDrainTarget(), r.rat.get());
  EXPECT_TRUE(r.hero->isLifeDrainTarget(*r.rat));
  r.hero->update(1.0);
  const int64_t perPulse = 100000 - r.rat->hitPoints;
  ASSERT_GT(perPulse, 0);
  // Runs on to 12 s, two past the end, so a pulse at 10 s or later would show up in the total.
  for (int i = 1; i < 12; ++i) r.hero->update(1.0);
  EXPECT_EQ(r.hero->lifeDrainTarget(), nullptr) << "ten seconds end it";
  EXPECT_EQ(100000 - r.rat->hitPoints, 9 * perPulse) << "nine pulses, at 1 to 9 s";
  EXPECT_GT(r.hero->hitPoints, 1);
}

TEST(CharacterLifeDrain, WhatEndsADrain) {
  // The act is applied after the drain has started, so each case tests what stops a running drain
  // and not what refuses a new one.
  struct Case {
    const char* what;
    std::function<void(ChannelRig&)> act;
  };
  const Case cases[] = {
      {"a stun", [](ChannelRig& r) { r.hero->applyStun(5); }},
      {"the victim out of range", [](ChannelRig& r) { r.rat->position.x += 16 * 20; }},
      {"the victim dead", [](ChannelRig& r) { r.rat->hitPoints = 0; }},
      {"a detached world out of mana",
       [](ChannelRig& r) {
         r.f.world->clientRuntime = nullptr;
         // Not zero but too little for a pulse, which falls due in the one second update that
         // follows.
         r.hero->mana = 4;
       }},
  };
  for (const Case& c : cases) {
    ChannelRig r;
    r.hero->startLifeDrain(*r.rat);
    c.act(r);
    r.hero->update(1.0);
    EXPECT_EQ(r.hero->lifeDrainTarget(), nullptr) << c.what;
  }
  ChannelRig r;  // with a simulation nothing is paid or dealt here
  r.hero->startLifeDrain(*r.rat);
  // Two seconds, in which a detached world would have dealt two pulses and taken mana for them.
  r.hero->update(1.0);
  r.hero->update(1.0);
  EXPECT_EQ(r.hero->lifeDrainTarget(), r.rat.get());
  EXPECT_EQ(r.rat->hitPoints, 100000);
  EXPECT_EQ(r.hero->mana, 1000);
}

TEST(CharacterConsumeSoul, HoldsItsVictimUntilTheHeroMovesOrTheVictimFalls) {
  ChannelRig r;
  r.hero->startConsumeSoul(*r.rat);
  r.hero->update(0.5);
  EXPECT_TRUE(r.hero->isChannellingConsumeSoul());
  EXPECT_NEAR(r.hero->consumeSoulElapsed, 0.5, 1e-9);
  // The victim falls between two updates; the hero notices on its next one, however short.
  r.rat->hitPoints = 0;
  r.hero->update(0.016);
  EXPECT_FALSE(r.hero->isChannellingConsumeSoul());

  ChannelRig walk;
  walk.hero->startConsumeSoul(*walk.rat);
  // The tap only gives the order to walk. The channel breaks in the update that follows.
  walk.hero->onTap(GridPosition::fromXY(14, 14).absPos());
  walk.hero->update(0.1);
  EXPECT_FALSE(walk.hero->isChannellingConsumeSoul()) << "walking away breaks it";
}

}  // namespace
}  // namespace vorthune::hero_test

namespace vorthune::hero_test {
namespace {

// ---- the revive channel ----------------------------------------------------------------------

// Records the channel ends the hero hands to the spell layer.
struct ChannelEnds : CharacterSpellPort {
  // Both parts are kept because either can identify the target: online the creature may be null
  // and the actor id stands alone.
  struct End {
    Creature* target;
    std::optional<std::string> actorId;
  };
  std::vector<End> ends;
  void finishReviveChannel(Character&, Creature* target, const std::optional<std::string>& actorId) override {
    ends.push_back({target, actorId});
  }
};

// Adds a fallen remote player two tiles from the hero, and records what the hero relays and which
// channels it finishes.
struct ReviveRig : ChannelRig {
  ReviveRig() {
    f.world->clientRuntime = nullptr;
    fallen = std::make_shared<RemotePlayerSim>(f.creatures.get(), "p-2",
                                               repltest::remotePose("p-2", 12 * 16, 160, 1, 0, 300), f.world.get());
    f.creatures->addCreature(fallen);
    RemoteFollowFx::_resetForTests();  // no throttle left from another test
    // The hero keeps a pointer to a member of this rig and the relay callback captures the rig
    // itself, so a rig must stay where it was built and not be copied or moved.
    hero->ports.spells = &spells;
    world.on.relaySpellFx = [this](const NetSpellFx& fx) { relayed.push_back(fx); };
  }
  std::vector<std::string> relayedKinds() const {
    std::vector<std::string> out;
    for (const NetSpellFx& fx : relayed) out.push_back(fx.kind);
    return out;
  }
  std::shared_ptr<RemotePlayerSim> fallen;
  ChannelEnds spells;
  std::vector<NetSpellFx> relayed;
};

TEST(CharacterReviveChannel, StartingOneStopsLifeDrainAndItsEndHandsOverTheTarget) {
  ReviveRig r;
  r.hero->startLifeDrain(*r.rat);
  ASSERT_EQ(r.hero->lifeDrainTarget(), r.rat.get());
  r.hero->startSpellChannel(r.fallen.get(), std::string("p-2"), 10);
  EXPECT_EQ(r.hero->lifeDrainTarget(), nullptr) << "a spell channel stops life drain";
  EXPECT_EQ(r.hero->channelSpellId, spell_ids::kRevive);
  EXPECT_EQ(r.hero->channelTarget(), r.fallen.get());
  ASSERT_FALSE(r.relayed.empty());
  EXPECT_EQ(r.relayed.back().kind, "revive_channel");

  // Nine of the ten seconds pass without a finish; the tenth update below brings the remainder to
  // zero and hands the target over.
  for (int i = 0; i < 9; ++i) r.hero->update(1.0);
  EXPECT_TRUE(r.spells.ends.empty());
  EXPECT_NEAR(r.hero->channelRemainingSeconds, 1, 1e-9);
  r.hero->update(1.0);
  ASSERT_EQ(r.spells.ends.size(), 1u);
  EXPECT_EQ(r.spells.ends[0].target, r.fallen.get());
  EXPECT_EQ(r.spells.ends[0].actorId, "p-2");
  EXPECT_EQ(r.hero->channelSpellId, std::nullopt);
  EXPECT_EQ(r.hero->channelTargetActorId, std::nullopt);
  EXPECT_EQ(r.relayedKinds(),
            (std::vector<std::string>{"life_drain", "life_drain", "revive_channel", "revive_channel"}))
      << "drain start and end, channel start and end";
  // The radius field carries the channel's seconds here: 10 at the start and 0 at an end, which
  // tells the two messages of the same kind apart.
  EXPECT_DOUBLE_EQ(r.relayed[2].radius, 10) << "the channel is relayed for its seconds";
  r.hero->update(1.0);
  EXPECT_EQ(r.spells.ends.size(), 1u) << "finishes once";
}

TEST(CharacterReviveChannel, WhatBreaksItBeforeItFinishes) {
  struct Case {
    const char* what;
    std::function<void(ReviveRig&)> act;
  };
  const Case cases[] = {
      {"a step of one tile", [](ReviveRig& r) { r.hero->onTap(GridPosition::fromXY(10, 11).absPos()); }},
      {"a stun", [](ReviveRig& r) { r.hero->applyStun(5); }},
      {"the target raised by someone else", [](ReviveRig& r) { r.fallen->reviveFromDenyDeath(); }},
      {"the target out of range", [](ReviveRig& r) { r.fallen->position.x += 16 * 20; }},
      {"the hero's death", [](ReviveRig& r) { r.hero->beginDeath(nullptr); }},
      {"online, no actor id",
       [](ReviveRig& r) {
         r.world.on.remoteSessionConnected = [] { return true; };
         // The creature is still there as a target, yet online it does not keep the channel going
         // without its actor id.
         r.hero->channelTargetActorId = std::string();
       }},
  };
  for (const Case& c : cases) {
    ReviveRig r;
    r.hero->startSpellChannel(r.fallen.get(), std::string("p-2"), 10);
    c.act(r);
    // Only 0.2 s of the 10 s channel pass, so it cannot have run out by itself; the act must have
    // ended it.
    r.hero->update(0.1);
    r.hero->update(0.1);
    EXPECT_EQ(r.hero->channelSpellId, std::nullopt) << c.what;
    EXPECT_TRUE(r.spells.ends.empty()) << c.what;
    EXPECT_EQ(r.relayedKinds().back(), "revive_channel") << c.what;
    EXPECT_EQ(r.relayed.back().radius, 0) << c.what << ": an end carries no seconds";
  }

  // Online the simulation holds the target: its actor id alone keeps it.
  ReviveRig online;
  online.world.on.remoteSessionConnected = [] { return true; };
  online.hero->startSpellChannel(nullptr, std::string("p-9"), 1);
  online.hero->update(1.0);
  ASSERT_EQ(online.spells.ends.size(), 1u);
  EXPECT_EQ(online.spells.ends[0].target, nullptr);
  EXPECT_EQ(online.spells.ends[0].actorId, "p-9");
}

TEST(CharacterReviveChannel, ARevivedHeroStandsOnItsDeathTileWithFullVitals) {
  ReviveRig r;
  r.hero->reviveFromDenyDeath();
  EXPECT_FALSE(r.hero->dead()) << "a living hero is left alone";
  r.hero->applyBloodAura(3, 20);
  r.hero->beginDeath(nullptr);
  // Lowered after the death, so the full mana below can only come from the revival.
  r.hero->mana = 3;
  r.place(14, 14);  // the body slid meanwhile
  r.hero->reviveFromDenyDeath();
  EXPECT_FALSE(r.hero->dead());
  EXPECT_FALSE(r.hero->deniableDeath());
  EXPECT_EQ(r.hero->hitPoints, r.hero->maxHitPoints);
  EXPECT_EQ(r.hero->mana, r.hero->maxMana);
  // The hero died on tile 10, 10 and goes back there, not to 14, 14 where its body was put.
  EXPECT_EQ(r.tile(), GridPosition::fromXY(10, 10));
  // No update ran since the death, so the aura is cleared by the death or the revival itself and
  // does not wait for the next tick.
  EXPECT_EQ(r.hero->bloodAuraRemainingSeconds, 0);
}

}  // namespace
}  // namespace vorthune::hero_test
