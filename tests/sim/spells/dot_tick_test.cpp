// The periodic effects tick: bleeding and burning on players and monsters,
// the PvP cut, a departed source, and the order of a kill's events; then the
// effects that keep working after their cast: the channelled drains, the
// blood aura, thorns and thickets, the challenge of Enemy Pull, the proc
// states and the corpse clearing at respawn.
#include <gtest/gtest.h>

#include "core/spell_ids.h"
#include "sim/items/bag_rules.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/skill_loadout.h"
#include "sim/spells/final_trap.h"
#include "sim/spells/monster_spell_hooks.h"
#include "sim/spells/scorching_earth.h"
#include "sim/spells/spell_placed_effects.h"
#include "sim/spells/spell_tuning.h"
#include "sim/step/world_step_rules.h"
#include "spell_fixture.h"

namespace vorthune::spell_test {
namespace {

// Fixture for effects set straight on a target or the floor without a cast, so the expected
// numbers follow from the values a test writes down. Time moves only through
// DotAuthority::tickAll.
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
    // Rounded, not cut: a quotient of two doubles can land just under the whole number (0.3 / 0.1
    // gives 2.9999999999999996), and a lost step could lose the last tick.
    for (int i = 0; i < int(std::lround(seconds / 0.05)); ++i) {
      for (int64_t x : tickDamage(DotAuthority::tickAll(w, ports, 0.05))) d.push_back(x);
    }
    return d;
  }
  // Adds to the damage owed but overwrites the time left and the tick count, so a second call on a
  // bleeding monster restarts the schedule with the old debt included. tickAccumulator is left as
  // it is.
  void bleed(int64_t entityId, int64_t total, double seconds) {
    HeadlessMonsterSnapshot& m = *w.monster(entityId);
    m.bleeding.remainingDamage += total;
    m.bleeding.remainingSeconds = seconds;
    m.bleeding.ticksDelivered = 0;
    m.bleeding.sourceActorId = "src";
  }
};

// A bleed ticks every 2 s, so 11 s hold five ticks. The numbers are those of paying what is owed
// over the ticks left, rounded up: 7/5 gives 2, 5/4 gives 2, then 3/3, 2/2 and 1/1 give 1.
TEST_F(DotTick, ABleedOfSevenDealsTwoTwoOneOneOne) {
  const int64_t m = monster(5, 2, 1000);
  bleed(m, 7, 11);
  EXPECT_EQ(run(11), (std::vector<int64_t>{2, 2, 1, 1, 1}));
  EXPECT_EQ(w.monster(m)->bleeding.remainingSeconds, 0);
  const int64_t short_ = monster(6, 2, 1000);
  // Five seconds hold ticks at 2 s and 4 s only. The shares are no larger than in the long bleed,
  // so the last 3 points lapse with it.
  bleed(short_, 7, 5);
  EXPECT_EQ(run(6), (std::vector<int64_t>{2, 2}));
}

TEST_F(DotTick, ARebleedAddsToWhatIsOwedAndRestarts) {
  const int64_t m = monster(5, 2, 1000);
  bleed(m, 10, 11);
  EXPECT_EQ(run(4), (std::vector<int64_t>{2, 2}));
  // Two ticks of 2 leave 6 of the 10; the new bleed adds 5 and makes 11. With five ticks ahead
  // again the next one pays 11/5 rounded up, 3. Had the tick count not restarted, three ticks
  // would be left and 11/3 would give 4.
  DotAuthority::startBleedingMonster(w, m, 10, "src", 11);  // a hit of 10 bleeds 5
  EXPECT_EQ(w.monster(m)->bleeding.remainingDamage, 11);
  EXPECT_EQ(run(2), (std::vector<int64_t>{3}));
}

TEST_F(DotTick, ALongStepDealsOneTickAndCarriesTheRest) {
  const int64_t m = monster(5, 2, 1000);
  bleed(m, 10, 11);
  // The step of 3 s passes the 2 s interval once and leaves 1 s in the accumulator, which counts
  // towards the next tick.
  EXPECT_EQ(tickDamage(DotAuthority::tickAll(w, ports, 3.0)), (std::vector<int64_t>{2}));
  EXPECT_NEAR(w.monster(m)->bleeding.tickAccumulator, 1.0, 1e-9);
}

TEST_F(DotTick, AMonsterKilledByBurningReportsDamageSnapshotKill) {
  const int64_t m = monster(5, 2, 5);
  CombatAuthority::startBurningMonster(*w.monster(m), 10, "src", 4, 4.0, 1.0);
  SimEvents out;
  // Stops at the first step that reports something, so out holds the events of that step alone and
  // their order can be checked by index. Twenty steps make the 1 s to the first tick.
  for (int i = 0; i < 20 && out.empty(); ++i) out = DotAuthority::tickAll(w, ports, 0.05);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0]->kind(), SimEventKind::entityDamaged);
  EXPECT_EQ(out[1]->kind(), SimEventKind::entitySnapshot);
  EXPECT_EQ(out[2]->kind(), SimEventKind::entityKilled);
  EXPECT_EQ(first<EntityKilledEvent>(out)->actorId, "src");
  EXPECT_EQ(w.monster(m)->burning.remainingSeconds, 0);
}

TEST_F(DotTick, PlayerBurnsTakeThePvpCutAndStopWithTheirSource) {
  HeadlessActor& src = player("src", 2, 2);
  src.experience = CharacterProgress::experienceForLevel(30);
  HeadlessActor& victim = player("victim", 3, 2);
  victim.hp = victim.maxHp = 1000;
  CombatAuthority::startBurningActor(actor("victim"), 40, "src", 3, 3.0, 1.0);
  std::vector<int64_t> dealt;
  // Twenty steps are 1 s and one tick: 40 x 0.67 = 26.8, reported as 27.
  for (int i = 0; i < 20; ++i) {
    for (const auto& e : all<ActorDamagedEvent>(DotAuthority::tickAll(w, ports, 0.05))) dealt.push_back(e->damageDealt);
  }
  EXPECT_EQ(dealt, (std::vector<int64_t>{27})) << "40 at the PvP share of 67 %";
  // With the source gone the burn deals nothing more, yet its clock goes on: 1 s before and 3 s
  // after cover its whole 3 s.
  w.removeActor("src");
  for (int i = 0; i < 60; ++i) EXPECT_TRUE(all<ActorDamagedEvent>(DotAuthority::tickAll(w, ports, 0.05)).empty());
  EXPECT_EQ(actor("victim").burning.remainingSeconds, 0) << "the ticks still count down";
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
  // 110 steps are 5.5 s: past the fifth tick, short of the sixth, and near enough to the fifth to
  // find its stun still running.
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
  // One step of 0.1 s uses up the slow and the monster's stun and leaves 0.2 s of the player's 0.3
  // s stun. An ended slow must also put its factor back to 1.0, and an ended stun must release
  // confusionLocked, or the effect would outlast its timer.
  DotAuthority::tickAll(w, ports, 0.1);
  EXPECT_EQ(actor("a").slowRemaining, 0);
  EXPECT_EQ(actor("a").slowFactor, 1.0);
  EXPECT_NEAR(actor("a").stunnedSeconds, 0.2, 1e-9);
  EXPECT_FALSE(w.monster(m)->confusionLocked);
}

}  // namespace
}  // namespace vorthune::spell_test

namespace vorthune::spell_test {
namespace {

using namespace spell_ids;

// Balance rows for the tests below. A spell without a row falls back on built-in numbers, as the 5
// mana of a Consume Soul tick do.
inline constexpr const char* kOverTimeCatalogue = R"({"spells": [
  {"id": 9002, "manaCost": 5, "range": 7, "power": {"flatDamageMin": 10, "flatDamageMax": 10}},
  {"id": 9010, "manaPerSecond": 2, "range": 5, "power": {"flatDamageMin": 10, "flatDamageMax": 10}},
  {"id": 9011, "areaRadius": 2, "range": 7, "buffDurationSeconds": 10, "tickIntervalSeconds": 1,
   "power": {"flatDamageMin": 10, "flatDamageMax": 10}},
  {"id": 9036, "areaRadius": 1, "range": 7, "buffDurationSeconds": 6},
  {"id": 9039, "buffDurationSeconds": 4},
  {"id": 9045, "areaRadius": 5, "buffDurationSeconds": 15, "power": {"weaponDamageMultiplier": 1}},
  {"id": 9051, "areaRadius": 5},
  {"id": 9072, "areaRadius": 0, "buffDurationSeconds": 30}
]})";

// Fixture for channels, auras and placed effects that go on after the cast. Unlike the run of
// DotTick, its run gives back the events themselves, joined in the order of the steps.
class OverTime : public SpellWorld {
 protected:
  void SetUp() override {
    SpellWorld::SetUp();
    SpellBalanceData::loadFromJsonString(kOverTimeCatalogue);
  }
  // Runs the effects over time for `seconds` in steps of `dt`.
  SimEvents run(double seconds, double dt = 0.05) {
    SimEvents out;
    for (int i = 0; i < int(std::lround(seconds / dt)); ++i) {
      SimEvents more = DotAuthority::tickAll(w, ports, dt);
      out.insert(out.end(), more.begin(), more.end());
    }
    return out;
  }
  template <class T, class F>
  static size_t count(const SimEvents& events, F&& keep) {
    size_t n = 0;
    for (const auto& e : all<T>(events)) n += keep(*e) ? 1 : 0;
    return n;
  }
};

// --- Life Drain ------------------------------------------------------------

TEST_F(OverTime, ALifeDrainTicksEverySecondAndEndsAtItsLimitBeforeThatTick) {
  HeadlessActor& c = caster("vamp", "vampire", 2, 2);
  c.hp = c.maxHp = 100;  // at full health: no heal events
  const int64_t m = monster(5, 2, 100000);
  c.lifeDrainTargetEntityId = m;
  std::vector<double> at;
  // 220 steps are 11 s, one more than the drain lasts, so a tenth tick would show up. i starts at
  // 1 because a step's events belong to the time at its end.
  for (int i = 1; i <= 220; ++i) {
    const SimEvents out = DotAuthority::tickAll(w, ports, 0.05);
    if (count<EntityDamagedEvent>(out, [&](const EntityDamagedEvent& e) { return e.entityId == m; })) {
      at.push_back(i * 0.05);
    }
    EXPECT_EQ(first<ActorHealedEvent>(out), nullptr);
  }
  ASSERT_EQ(at.size(), 9u) << "ticks at 1 .. 9 s, none at 10 s";
  EXPECT_NEAR(at.front(), 1.0, 1e-9);
  EXPECT_NEAR(at.back(), 9.0, 1e-9);
  EXPECT_FALSE(actor("vamp").lifeDrainTargetEntityId);
  EXPECT_EQ(actor("vamp").mana, 500 - 9 * 2);
}

TEST_F(OverTime, ALifeDrainHealsTheNominalAmountAndStopsWhenManaRunsOut) {
  HeadlessActor& c = caster("vamp", "vampire", 2, 2);
  c.hp = 10;
  c.maxHp = 1000;
  c.mana = 3;  // one tick of 2, then too little
  const int64_t m = monster(5, 2, 100000);
  c.lifeDrainTargetEntityId = m;
  // 3 s would hold three ticks. The first takes the mana from 3 to 1; the second cannot pay its 2,
  // so the channel ends without a hit and without taking the last point.
  const SimEvents out = run(3.0);
  const auto hits = all<EntityDamagedEvent>(out);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0]->element, "blood");
  const auto heal = first<ActorHealedEvent>(out);
  ASSERT_TRUE(heal);
  EXPECT_EQ(heal->spellId, kLifeDrain);
  EXPECT_EQ(actor("vamp").hp, 10 + hits[0]->damageDealt) << "the monster has no defence: nominal = dealt";
  EXPECT_FALSE(actor("vamp").lifeDrainTargetEntityId);
  EXPECT_EQ(actor("vamp").mana, 1);
}

TEST_F(OverTime, ALifeDrainOnAShieldedPlayerEndsWithoutAnEventButSpendsTheMana) {
  caster("vamp", "vampire", 2, 2);
  HeadlessActor& v = player("mage", 4, 2);
  v.mana = v.maxMana = 100000;
  v.magicShieldActive = true;
  actor("vamp").lifeDrainTargetActorId = "mage";
  const SimEvents out = run(1.0);
  EXPECT_TRUE(all<ActorDamagedEvent>(out).empty());
  EXPECT_FALSE(actor("vamp").lifeDrainTargetActorId);
  EXPECT_EQ(actor("vamp").mana, 498);
}

TEST_F(OverTime, ALifeDrainEndsWhenItsLineOfEffectIsBlocked) {
  caster("vamp", "vampire", 3, 1);
  const int64_t m = monster(6, 1, 100000);  // the wall at (4, 1) stands between
  actor("vamp").lifeDrainTargetEntityId = m;
  // By 1 s the first tick would have fallen. A blocked line closes the channel for good instead of
  // skipping that one tick.
  EXPECT_TRUE(all<EntityDamagedEvent>(run(1.0)).empty());
  EXPECT_FALSE(actor("vamp").lifeDrainTargetEntityId);
}

// --- Consume Soul ----------------------------------------------------------

class ConsumeSoul : public OverTime {
 protected:
  // Needs the caster "necro" in the world already. The monster is turned on the caster because the
  // channel ends once its target is after someone else.
  int64_t victim(int64_t hp) {
    const int64_t m = monster(4, 3, hp);
    w.monster(m)->targetActorId = "necro";
    actor("necro").consumeSoulTargetEntityId = m;
    return m;
  }
};

TEST_F(ConsumeSoul, TwoTicksFallInALongStepAndTheRestCarries) {
  caster("necro", "necromancer", 2, 2);
  const int64_t m = victim(1000000);
  // Called for one actor alone, without the other effects of tickAll. Unlike a bleed, which deals
  // one tick in a 3 s step, this channel catches up: 2.5 s give two ticks and carry 0.5 s.
  const SimEvents out = DotAuthority::_tickConsumeSoul(w, ports, actor("necro"), 2.5);
  EXPECT_EQ(count<EntityDamagedEvent>(out, [&](const EntityDamagedEvent& e) {
              return e.entityId == m && e.spellId == kConsumeSoul && e.element == "death";
            }),
            2u);
  EXPECT_NEAR(actor("necro").consumeSoulTickAccumulator, 0.5, 1e-9);
  EXPECT_EQ(actor("necro").mana, 490) << "5 a tick without a balance row";
}

TEST_F(ConsumeSoul, EndsWithoutATickWhenTheMonsterTurnsToAnotherPlayer) {
  caster("necro", "necromancer", 2, 2);
  const int64_t m = victim(1000000);
  // Two ticks are due in the 2 s step, but the monster's new target is seen first, so there is no
  // damage and no mana is spent.
  w.monster(m)->targetActorId = "someone";
  EXPECT_TRUE(DotAuthority::_tickConsumeSoul(w, ports, actor("necro"), 2.0).empty());
  EXPECT_FALSE(actor("necro").consumeSoulTargetEntityId);
  EXPECT_EQ(actor("necro").mana, 500);
}

TEST_F(ConsumeSoul, ASoleKillerCapturesOtherwiseTheKillIsReported) {
  caster("necro", "necromancer", 2, 2);
  const int64_t alone = victim(1);
  const SimEvents captured = DotAuthority::_tickConsumeSoul(w, ports, actor("necro"), 1.0);
  EXPECT_EQ(first<EntityKilledEvent>(captured), nullptr);
  ASSERT_TRUE(first<CapturedSummonUpdatedEvent>(captured));
  EXPECT_EQ(w.monster(alone), nullptr) << "the captured monster leaves the world";
  EXPECT_FALSE(actor("necro").consumeSoulTargetEntityId);

  const int64_t shared = victim(2);
  // One of the monster's 2 points is credited to "helper", and its hit points are set to match.
  // The shared credit is what turns the capture into an ordinary kill.
  w.monsterHitCredit.record(shared, "helper", 1);
  w.monster(shared)->hp = 1;
  const SimEvents killed = DotAuthority::_tickConsumeSoul(w, ports, actor("necro"), 1.0);
  const auto kill = first<EntityKilledEvent>(killed);
  ASSERT_TRUE(kill);
  EXPECT_EQ(kill->actorId, "necro");
  EXPECT_EQ(first<CapturedSummonUpdatedEvent>(killed), nullptr);
}

// --- Blood Aura ------------------------------------------------------------

TEST_F(OverTime, ABloodAuraPulsesFifteenTimesAndDropsALatePulse) {
  struct Case {
    double seconds;
    size_t pulses;
  };
  // At 15.0 s the last pulse and the end of the aura fall together and the pulse still counts. At
  // 14.9 s the aura is over 0.1 s before the fifteenth pulse, which is dropped and not made up.
  for (const Case c : {Case{15.0, 15}, Case{14.9, 14}}) {
    HeadlessActor& v = caster("v", "vampire", 6, 0);
    v.bloodAuraRemaining = c.seconds;
    v.bloodAuraTickAccumulator = 0;
    // Offset (5, 5) from the caster at (6, 0): inside a square of reach 5, but about 7.07 away and
    // so outside a circle of that radius. The other monster is 6 tiles off and beyond both.
    const int64_t inside = monster(11, 5, 1000000);  // (5, 5): the square's corner
    const int64_t outside = monster(12, 0, 1000000);
    const SimEvents out = run(16.0);
    EXPECT_EQ(count<EntityDamagedEvent>(out, [&](const EntityDamagedEvent& e) { return e.entityId == inside; }),
              c.pulses)
        << c.seconds;
    EXPECT_EQ(count<EntityDamagedEvent>(out, [&](const EntityDamagedEvent& e) { return e.entityId == outside; }),
              0u);
    EXPECT_EQ(actor("v").bloodAuraTickAccumulator, 0);
    w.unregisterMonster(inside);
    w.unregisterMonster(outside);
  }
}

TEST_F(OverTime, ABloodAuraHealsAQuarterAndSparesMonstersFromProtectedGround) {
  HeadlessActor& v = caster("v", "vampire", 20, 2);
  v.hp = 10;
  v.maxHp = 100000;
  v.bloodAuraRemaining = 1.0;
  const int64_t m = monster(21, 2, 1000000);
  const SimEvents out = run(1.0);
  const auto hit = first<EntityDamagedEvent>(out);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->entityId, m);
  EXPECT_EQ(hit->spellId, kBloodAura);
  EXPECT_EQ(actor("v").hp, 10 + BloodAura::healForDamage(hit->damageDealt));
  EXPECT_EQ(first<ActorHealedEvent>(out)->spellId, kBloodAura);

  HeadlessActor& safe = caster("safe", "vampire", 23, 2);  // non-PvP ground
  safe.bloodAuraRemaining = 1.0;
  // The first aura must be off: its caster at (20, 2) is within 5 tiles of the monster at (22, 3)
  // and would hit it, hiding that the caster on protected ground does not.
  actor("v").bloodAuraRemaining = 0;
  const int64_t near = monster(22, 3, 1000000);
  EXPECT_EQ(count<EntityDamagedEvent>(run(1.0), [&](const EntityDamagedEvent& e) { return e.entityId == near; }),
            0u);
}

// --- Thorns and Wild Growth -------------------------------------------------

class Thorns : public OverTime {
 protected:
  // Calls the placing step directly and not through apply, so no cast has to be accepted first.
  // The caster must already be in the world.
  void lay(const std::string& casterId, int64_t x, int64_t y) {
    CastSpellIntent i = cast(casterId, kForceOfNature);
    i.centerTileX = x;
    i.centerTileY = y;
    spell_placed::layThorns(i, ports, actor(casterId));
  }
  const ThornsOverlayTile* at(int64_t x, int64_t y) { return w.spells.thorns.find(FloorTile{kFloor, x, y}); }
};

TEST_F(Thorns, AreLaidOnlyInLineOfEffectAndALongerCastReplaces) {
  caster("druid", "natureMage", 1, 4);
  lay("druid", 2, 1);
  EXPECT_TRUE(at(3, 1));
  EXPECT_FALSE(at(4, 1)) << "the wall itself";
  EXPECT_FALSE(at(5, 1)) << "behind the wall from the centre";
  EXPECT_TRUE(at(0, 3));
  ASSERT_TRUE(at(2, 1));
  EXPECT_EQ(at(2, 1)->ownerActorId, "druid");
  EXPECT_GT(at(2, 1)->damage, 0);

  // A shorter new cast leaves the old thorns; a longer one replaces them.
  w.spells.thorns.find(FloorTile{kFloor, 2, 1})->remainingSeconds = 20;
  // The new cast's time lies between 5 s and 20 s, so one cast shows both outcomes: the tile with
  // 20 s left keeps its owner, the one with 5 s changes hands.
  w.spells.thorns.find(FloorTile{kFloor, 3, 1})->remainingSeconds = 5;
  caster("other", "natureMage", 1, 3);
  lay("other", 2, 1);
  EXPECT_EQ(at(2, 1)->ownerActorId, "druid");
  EXPECT_EQ(at(3, 1)->ownerActorId, "other");
}

TEST_F(Thorns, TheStackingSlowGrowsToASnareAndResetsOffTheThorns) {
  HeadlessActor& d = caster("druid", "natureMage", 10, 0);
  d.skillPoints.set("strangling_vines", 1);
  ASSERT_TRUE(d.skills()->forceOfNatureStackingSlow());
  lay("druid", 10, 3);
  const int64_t m = monster(10, 3, 1000000);
  std::vector<double> factors;
  // Four pulses one second apart, each adding 0.2 to the slow: factors 0.8, 0.6, 0.4 and 0.2. The
  // fifth stack brings the snare, read while its full 2 s are left.
  for (int pulse = 0; pulse < 4; ++pulse) {
    run(1.0);
    factors.push_back(w.monster(m)->slowFactor);
  }
  for (size_t i = 0; i < factors.size(); ++i) EXPECT_NEAR(factors[i], 1 - 0.2 * double(i + 1), 1e-9) << i;
  run(1.0);
  EXPECT_EQ(w.monster(m)->thornsStackCount, 5);
  EXPECT_DOUBLE_EQ(w.monster(m)->snareRemainingSeconds, 2.0);
  // Only the tile under the monster is cleared. A pulse that finds no thorns there sets the stacks
  // back to 0 at once, not one by one.
  w.spells.thorns.erase(FloorTile{kFloor, 10, 3});
  run(1.0);
  EXPECT_EQ(w.monster(m)->thornsStackCount, 0);
}

TEST_F(Thorns, TheOwnerGainsGroveSpeedAndAnEnemyPlayerIsHurt) {
  caster("druid", "natureMage", 10, 2).skillPoints.set("grove_stride_1", 1);
  const double percent = actor("druid").skills()->forceOfNatureMoveSpeedPercent();
  ASSERT_GT(percent, 0);
  player("foe", 11, 2);
  lay("druid", 10, 2);
  // One second is one pulse, hence a single hit on the foe. The owner stands on the centre tile
  // and takes no damage, only the speed.
  const SimEvents out = run(1.0);
  EXPECT_DOUBLE_EQ(actor("druid").groveSpeedBonus, percent);
  EXPECT_GT(actor("druid").groveSpeedRemaining, 0);
  const auto hurt = all<ActorDamagedEvent>(out);
  ASSERT_EQ(hurt.size(), 1u);
  EXPECT_EQ(hurt[0]->actorId, "foe");
  EXPECT_EQ(hurt[0]->element, "earth");
  EXPECT_FALSE(hurt[0]->sourceActorId);
  // The buff tick lets the grove speed run out.
  for (int i = 0; i < 40; ++i) w.tickSpellBuffs(0.05);
  EXPECT_EQ(actor("druid").groveSpeedBonus, 0);
}

TEST_F(Thorns, WildGrowthBlocksWalkingRootsMonstersAndOnlyALongerOneExtends) {
  caster("druid", "natureMage", 10, 0);
  CastSpellIntent i = cast("druid", kWildGrowth);
  i.centerTileX = 4;
  i.centerTileY = 2;
  // Radius 1 around (4, 2) is a square: (3, 1) and (5, 3) are corners of it, (6, 2) is two tiles
  // off.
  spell_placed::raiseThicket(i, ports, actor("druid"));
  EXPECT_FALSE(w.canWalkTile(kFloor, 5, 3));
  EXPECT_TRUE(w.monsterRootedAt(kFloor, 3, 1));
  EXPECT_FALSE(w.monsterRootedAt(kFloor, 4, 1)) << "the wall tile is not statically walkable";
  EXPECT_FALSE(w.monsterRootedAt(kFloor, 6, 2)) << "outside the radius";
  MonsterSpellSeamFromSpells seam;
  EXPECT_TRUE(seam.onWildGrowth(w, kFloor, 5, 3));
  // Given 30 s by hand, more than the 6 s of a new thicket, so the second cast must leave this
  // tile alone. Setting the time blindly would shorten it.
  w.monsterRootOverlays.set(FloorTile{kFloor, 5, 3}, 30.0);
  spell_placed::raiseThicket(i, ports, actor("druid"));
  EXPECT_DOUBLE_EQ(*w.monsterRootOverlays.find(FloorTile{kFloor, 5, 3}), 30.0);
  // 121 steps are 6.05 s, one step past the 6 s, so rounding in the sum of the steps cannot keep a
  // thicket alive. Once the root ends the tile can be walked on again.
  for (int n = 0; n < 121; ++n) w.tickSpellOverlays(0.05);
  EXPECT_FALSE(w.monsterRootedAt(kFloor, 3, 1));
  EXPECT_TRUE(w.canWalkTile(kFloor, 3, 1));
  EXPECT_TRUE(w.monsterRootedAt(kFloor, 5, 3));
}

// --- Challenge, final trap charging, procs, corpses ------------------------

TEST_F(OverTime, EnemyPullChallengesOnlyWithItsNodeAndReportsAfterThePull) {
  HeadlessActor& b = caster("tank", "brawler", 10, 3);
  b.skillPoints.set("enemy_pull", 1);
  const int64_t m = monster(13, 3);
  SimEvents out = apply(cast("tank", kEnemyPull));
  ASSERT_EQ(reasonOf(out), "");
  EXPECT_EQ(count<SpellCastEvent>(out, [](const SpellCastEvent& e) { return e.spellId == kChallenge; }), 0u);
  EXPECT_FALSE(actor("tank").challengeActive);

  actor("tank").skillPoints.set("warcry", 1);
  // Cooldowns from the first cast must not refuse the second, which has to succeed for the
  // challenge to show.
  actor("tank").spellCooldowns.clear();
  actor("tank").offensiveCooldownRemaining = 0;
  w.monster(m)->worldX = 14 * 16;
  w.monster(m)->stunRemainingSeconds = 0;  // the first pull's crowd control
  out = apply(cast("tank", kEnemyPull));
  ASSERT_EQ(reasonOf(out), "");
  ASSERT_FALSE(out.empty());
  const auto last = eventAs<SpellCastEvent>(out.back());
  ASSERT_TRUE(last) << "the challenge's event comes after the pull's";
  EXPECT_EQ(last->spellId, kChallenge);
  EXPECT_EQ(last->buffKind, "challenge");
  EXPECT_DOUBLE_EQ(last->buffSeconds, 4.0);
  EXPECT_TRUE(actor("tank").challengeActive);
  EXPECT_EQ(ChallengeTaunt::forcedTarget(w, *w.monster(m)), "tank");
}

TEST_F(OverTime, ARangedHitOnAPlayerChargesTheTrapAMeleeHitDoesNot) {
  caster("hunter", "archer", 2, 2);
  equip(actor("hunter"), 1, kBow);
  equip(actor("hunter"), items::kAmmoSlot, kArrow, 50);
  caster("knight", "swordsman", 10, 2);
  equip(actor("knight"), 1, kSword);
  FinalTrapAuthority::place(w, actor("hunter"), cast("hunter", kFinalTrap));
  player("victim", 5, 2).hp = 100000;
  actor("victim").maxHp = 100000;
  const SimEvents out = hitPlayer("hunter", "victim", "ranged");
  ASSERT_TRUE(first<ActorDamagedEvent>(out));
  const auto status = first<FinalTrapStatusEvent>(out);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->charges, 1);
  // Charges are kept per target under a key that carries its kind: "actor:" stands before the
  // player's id.
  EXPECT_EQ(*w.spells.finalTraps.find("hunter")->charges.find("actor:victim"), 1);

  // The knight gets a trap of his own; without one the missing status event would say nothing
  // about melee hits.
  FinalTrapAuthority::place(w, actor("knight"), cast("knight", kFinalTrap));
  actor("victim").worldX = 11 * 16;
  const SimEvents melee = hitPlayer("knight", "victim", "melee");
  ASSERT_TRUE(first<ActorDamagedEvent>(melee));
  EXPECT_EQ(first<FinalTrapStatusEvent>(melee), nullptr);
}

TEST_F(OverTime, ProcStatesFollowTheirTargetsAndStealWindowsDrain) {
  HeadlessActor& a = player("thief", 2, 2);
  a.maxHp = 1000;
  a.lifeStolenInWindow = 50;
  const int64_t dead = monster(5, 2, 10), live = monster(6, 2);
  CombatWorldState& combat = *ports.combatState();
  combat.monsterVoidMarks[dead].set("thief", UniqueVoidMarkState{2, 40, 0});
  combat.monsterVoidMarks[live].set("thief", UniqueVoidMarkState{2, 40, 0});
  combat.actorVoidMarks["gone"].set("thief", UniqueVoidMarkState{1, 5, 0});
  // Killed after it was marked, so its mark must go although the same mark on the live monster
  // stays. The third mark goes because "gone" is no actor in the world.
  w.applyMonsterDamage(dead, 10);
  // 0.2 s at 5 % of 1000 a second drain 10 of the 50 stolen. The step is short enough to leave the
  // live monster's mark in place.
  DotAuthority::_tickUniqueWeaponProcs(w, ports, 0.2);
  EXPECT_FALSE(combat.monsterVoidMarks.find(dead));
  EXPECT_TRUE(combat.monsterVoidMarks.find(live));
  EXPECT_FALSE(combat.actorVoidMarks.find("gone"));
  EXPECT_NEAR(actor("thief").lifeStolenInWindow, 40, 1e-9) << "5 % of 1000 a second";
  DotAuthority::_tickUniqueWeaponProcs(w, ports, 6.0);
  EXPECT_FALSE(combat.monsterVoidMarks.find(live)) << "six idle seconds expire a mark";
}

TEST_F(OverTime, ARespawnClearsTheCorpsesTimedStatesButKeepsTheStun) {
  HeadlessActor& a = caster("dead", "vampire", 2, 2);
  // The states are set by hand to values other than their cleared ones, so a check for zero or
  // false below proves that the respawn changed them.
  a.hp = 0;
  a.bleeding.remainingSeconds = 5;
  a.bleeding.remainingDamage = 7;
  a.burning.remainingSeconds = 3;
  a.freezeRemainingSeconds = 2;
  a.bloodAuraRemaining = 9;
  a.lifeDrainTargetEntityId = 4;
  a.consumeSoulTargetEntityId = 4;
  a.hasteSpellId = kHaste;
  a.stalk = true;
  a.stalkFocusBonus = 1.2;
  a.denyDeathActive = a.perseveranceActive = a.stoneSkinActive = a.challengeActive = true;
  a.stunnedSeconds = 1.5;
  a.magicShieldActive = true;
  RespawnIntent r;
  r.actorId = "dead";
  w.applyRespawn(r);
  const HeadlessActor& b = actor("dead");
  EXPECT_EQ(b.bleeding.remainingSeconds, 0);
  EXPECT_EQ(b.bleeding.remainingDamage, 0);
  EXPECT_EQ(b.burning.remainingSeconds, 0);
  EXPECT_EQ(b.freezeRemainingSeconds, 0);
  EXPECT_EQ(b.bloodAuraRemaining, 0);
  EXPECT_FALSE(b.lifeDrainTargetEntityId);
  EXPECT_FALSE(b.hasteSpellId);
  EXPECT_FALSE(b.stalk);
  EXPECT_EQ(b.stalkFocusBonus, 0);
  EXPECT_FALSE(b.denyDeathActive || b.perseveranceActive || b.stoneSkinActive || b.challengeActive);
  EXPECT_TRUE(b.consumeSoulTargetEntityId) << "the soul consume channel stays";
  // What survives is part of the rule too: the stun goes on with its 1.5 s and the shield stays
  // up, so a respawn that reset the whole actor would fail here.
  EXPECT_DOUBLE_EQ(b.stunnedSeconds, 1.5);
  EXPECT_TRUE(b.magicShieldActive);
}

}  // namespace
}  // namespace vorthune::spell_test
