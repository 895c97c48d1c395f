// The periodic effects tick: bleeding and burning on players and monsters,
// the PvP cut, a departed source, and the order of a kill's events.
#include <gtest/gtest.h>

#include "core/spell_ids.h"
#include "sim/progression/character_progress.h"
#include "sim/spells/scorching_earth.h"
#include "spell_fixture.h"

namespace vorthune::spell_test {
namespace {

class DotTick : public SpellWorld {
 protected:
  std::vector<int64_t> tickDamage(SimEvents events) {
    std::vector<int64_t> d;
    for (const auto& e : all<EntityDamagedEvent>(events)) d.push_back(e->damageDealt);
    return d;
  }
  // Ticks `seconds` in 0.05 s steps; the damage of every bleeding tick.
  std::vector<int64_t> run(double seconds) {
    std::vector<int64_t> d;
    for (int i = 0; i < int(std::lround(seconds / 0.05)); ++i) {
      for (int64_t x : tickDamage(DotAuthority::tickAll(w, ports, 0.05))) d.push_back(x);
    }
    return d;
  }
  void bleed(int64_t entityId, int64_t total, double seconds) {
    HeadlessMonsterSnapshot& m = *w.monster(entityId);
    m.bleedingRemainingDamage += total;
    m.bleedingRemainingSeconds = seconds;
    m.bleedingTicksDelivered = 0;
    m.bleedingSourceActorId = "src";
  }
};

TEST_F(DotTick, ABleedOfSevenDealsTwoTwoOneOneOne) {
  const int64_t m = monster(5, 2, 1000);
  bleed(m, 7, 11);
  EXPECT_EQ(run(11), (std::vector<int64_t>{2, 2, 1, 1, 1}));
  EXPECT_EQ(w.monster(m)->bleedingRemainingSeconds, 0);
  const int64_t short_ = monster(6, 2, 1000);
  bleed(short_, 7, 5);
  EXPECT_EQ(run(6), (std::vector<int64_t>{2, 2}));
}

TEST_F(DotTick, ARebleedAddsToWhatIsOwedAndRestarts) {
  const int64_t m = monster(5, 2, 1000);
  bleed(m, 10, 11);
  EXPECT_EQ(run(4), (std::vector<int64_t>{2, 2}));
  DotAuthority::startBleedingMonster(w, m, 10, "src", 11);  // a hit of 10 bleeds 5
  EXPECT_EQ(w.monster(m)->bleedingRemainingDamage, 11);
  EXPECT_EQ(run(2), (std::vector<int64_t>{3}));
}

TEST_F(DotTick, ALongStepDealsOneTickAndCarriesTheRest) {
  const int64_t m = monster(5, 2, 1000);
  bleed(m, 10, 11);
  EXPECT_EQ(tickDamage(DotAuthority::tickAll(w, ports, 3.0)), (std::vector<int64_t>{2}));
  EXPECT_NEAR(w.monster(m)->bleedingTickAccum, 1.0, 1e-9);
}

TEST_F(DotTick, AMonsterKilledByBurningReportsDamageSnapshotKill) {
  const int64_t m = monster(5, 2, 5);
  CombatAuthority::startBurningMonster(*w.monster(m), 10, "src", 4, 4.0, 1.0);
  SimEvents out;
  for (int i = 0; i < 20 && out.empty(); ++i) out = DotAuthority::tickAll(w, ports, 0.05);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0]->kind(), SimEventKind::entityDamaged);
  EXPECT_EQ(out[1]->kind(), SimEventKind::entitySnapshot);
  EXPECT_EQ(out[2]->kind(), SimEventKind::entityKilled);
  EXPECT_EQ(first<EntityKilledEvent>(out)->actorId, "src");
  EXPECT_EQ(w.monster(m)->burningRemainingSeconds, 0);
}

TEST_F(DotTick, PlayerBurnsTakeThePvpCutAndStopWithTheirSource) {
  HeadlessActor& src = player("src", 2, 2);
  src.experience = CharacterProgress::experienceForLevel(30);
  HeadlessActor& victim = player("victim", 3, 2);
  victim.hp = victim.maxHp = 1000;
  CombatAuthority::startBurningActor(actor("victim"), 40, "src", 3, 3.0, 1.0);
  std::vector<int64_t> dealt;
  for (int i = 0; i < 20; ++i) {
    for (const auto& e : all<ActorDamagedEvent>(DotAuthority::tickAll(w, ports, 0.05))) dealt.push_back(e->damageDealt);
  }
  EXPECT_EQ(dealt, (std::vector<int64_t>{27})) << "40 at the PvP share of 67 %";
  w.removeActor("src");
  for (int i = 0; i < 60; ++i) EXPECT_TRUE(all<ActorDamagedEvent>(DotAuthority::tickAll(w, ports, 0.05)).empty());
  EXPECT_EQ(actor("victim").burnRemaining, 0) << "the ticks still count down";
}

TEST_F(DotTick, ZonesTickTheirNumbersAndSpareADepartedOwnersVictims) {
  EXPECT_EQ(ScorchingEarth::damagePerTickForSpell(9055, 20), 45);
  EXPECT_EQ(ScorchingEarth::damagePerTickForSpell(9056, 20), 10);
  EXPECT_EQ(ScorchingEarth::damagePerTickForSpell(9061, 20), 41);
  EXPECT_EQ(ScorchingEarth::damagePerTickForSpell(9011, 20), 20);
  EXPECT_EQ(ScorchingEarth::manaDrainRestoreForTick(100, 500), 20);
  EXPECT_EQ(ScorchingEarth::manaDrainRestoreForTick(100, 10), 1);
  HeadlessActor& owner = player("owner", 2, 2);
  owner.pvpEnabled = true;
  HeadlessActor& victim = player("victim", 6, 3);
  victim.hp = victim.maxHp = 10000;
  const int64_t m = monster(6, 2, 10000);
  ScorchingEarth::applyZone(w, 6, 2, 30, "fire", kFloor, 10, false, 0, 1, "owner", 9055);
  std::vector<int64_t> monsterTicks;
  int playerTicks = 0;
  for (int i = 0; i < 110; ++i) {
    const SimEvents out = DotAuthority::tickAll(w, ports, 0.05);
    for (const auto& e : all<EntityDamagedEvent>(out)) monsterTicks.push_back(e->damageDealt);
    playerTicks += int(all<ActorDamagedEvent>(out).size());
  }
  EXPECT_EQ(monsterTicks.size(), 5u) << "one a second";
  EXPECT_GT(playerTicks, 0);
  EXPECT_GT(w.monster(m)->stunRemainingSeconds, 0) << "the fifth tick stuns";
  // The owner leaves: the zone still burns monsters but no player.
  ScorchingEarth::applyZone(w, 6, 2, 30, "fire", kFloor, 10, false, 0, 1, "owner", 9055);
  w.removeActor("owner");
  int monsterAfter = 0, playerAfter = 0;
  for (int i = 0; i < 60; ++i) {
    const SimEvents out = DotAuthority::tickAll(w, ports, 0.05);
    monsterAfter += int(all<EntityDamagedEvent>(out).size());
    playerAfter += int(all<ActorDamagedEvent>(out).size());
  }
  EXPECT_GT(monsterAfter, 0);
  EXPECT_EQ(playerAfter, 0);
}

TEST_F(DotTick, CrowdControlTimersRunDown) {
  HeadlessActor& a = player("a", 2, 2);
  a.slowRemaining = 0.1;
  a.slowFactor = 0.5;
  a.stunnedSeconds = 0.3;
  const int64_t m = monster(5, 2);
  w.monster(m)->stunRemainingSeconds = 0.1;
  w.monster(m)->confusionLocked = true;
  DotAuthority::tickAll(w, ports, 0.1);
  EXPECT_EQ(actor("a").slowRemaining, 0);
  EXPECT_EQ(actor("a").slowFactor, 1.0);
  EXPECT_NEAR(actor("a").stunnedSeconds, 0.2, 1e-9);
  EXPECT_FALSE(w.monster(m)->confusionLocked);
}

}  // namespace
}  // namespace vorthune::spell_test
