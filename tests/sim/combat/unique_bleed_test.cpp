// Unique-weapon bleeding from the class table's numbers, and the unique
// proc states the effect tick ages.
#include "combat_fixture.h"

#include "core/numbers.h"
#include "sim/character_build/build_rule_hooks.h"
#include "sim/combat/combat_state.h"
#include "sim/spells/spell_ticks.h"

using namespace vorthune;
using namespace vorthune::combat_test;

namespace unique_bleed_test {

// 9115 is the bleeding sword of the unique weapon table (65 % bleeds).
constexpr int64_t kBleedSword = 9115;

// Puts the bleeding sword into the item table before each test and takes it out afterwards. The
// table is static and outlives a test, so an entry left behind would be seen by whatever runs
// next.
class UniqueBleedTest : public CombatWorld {
 protected:
  void SetUp() override {
    CombatWorld::SetUp();
    ItemBalanceEntry e;
    e.id = kBleedSword;
    e.kind = ItemKind::weapon;
    e.weaponFamily = "sword";
    e.unique = true;
    ItemBalanceData::byId().set(kBleedSword, e);
    ports.combat.uniques = &BuildRuleHooks::wornUniques();
    BuildRuleHooks::install(w.rules);
  }
  void TearDown() override {
    ItemBalanceData::byId().erase(kBleedSword);
    CombatWorld::TearDown();
  }
  // Keeps only damage that is both of blood and marked as bleeding, so neither a direct hit nor a
  // tick on another monster can slip into the sums.
  std::vector<int64_t> bloodTicks(const SimEvents& events, int64_t entityId) {
    std::vector<int64_t> out;
    for (const auto& d : all<EntityDamagedEvent>(events))
      if (d->entityId == entityId && d->element == "blood" && d->statusKind == "bleeding") out.push_back(d->damageDealt);
    return out;
  }
};

TEST_F(UniqueBleedTest, AHitStartsTheBleedAndItDealsItsShareInFiveTicks) {
  HeadlessActor& a = player("a", 1, 3);
  equip(a, 1, kBleedSword);
  const int64_t m = monster(2, 3, 100000);
  const SimEvents hit = hitMonster("a", m);
  const auto damaged = first<EntityDamagedEvent>(hit);
  ASSERT_TRUE(damaged);
  EXPECT_EQ(damaged->statusKind, "bleeding");
  EXPECT_DOUBLE_EQ(damaged->statusSeconds, 5);
  // The debt comes from the damage the event reported, not from the weapon's numbers: a hit of 20
  // owes 13.
  const int64_t owed = roundHalfAway(double(damaged->damageDealt) * 65 / 100);
  ASSERT_TRUE(w.monsterUniqueBleeds.find(m));
  EXPECT_EQ(w.monsterUniqueBleeds.find(m)->remainingDamage, owed);

  int64_t total = 0;
  int ticks = 0;
  // Eight steps of one second outlast the five-second bleed, so a tick too many would show in the
  // count and the total.
  for (int step = 0; step < 8; ++step) {
    for (int64_t d : bloodTicks(DotAuthority::tickAll(w, ports, 1.0), m)) {
      total += d;
      ++ticks;
    }
  }
  // Five ticks at most; a small bleed skips the ticks that owe nothing.
  EXPECT_EQ(ticks, std::min<int64_t>(owed, 5));
  // The ticks must add up to the debt exactly; rounding each share may neither lose nor create
  // damage.
  EXPECT_EQ(total, owed);
  EXPECT_FALSE(w.monsterUniqueBleeds.find(m));
}

TEST_F(UniqueBleedTest, ARefreshAddsItsDamageAndRestartsTheTicks) {
  const int64_t m = monster(2, 3, 100000);
  // Zero damage and an id that no monster has are both refused with false.
  EXPECT_FALSE(DotAuthority::startUniqueWeaponBleedingMonster(w, m, 0, "a"));
  EXPECT_FALSE(DotAuthority::startUniqueWeaponBleedingMonster(w, 999999, 5, "a"));
  ASSERT_TRUE(DotAuthority::startUniqueWeaponBleedingMonster(w, m, 7, "a"));
  // A fifth of 7 is 1.4 and the tick deals 2, so a share is rounded up. That leaves 5 owed.
  EXPECT_EQ(bloodTicks(DotAuthority::tickAll(w, ports, 1.0), m), std::vector<int64_t>{2});
  ASSERT_TRUE(DotAuthority::startUniqueWeaponBleedingMonster(w, m, 6, "a"));
  const UniqueBleedingState& s = *w.monsterUniqueBleeds.find(m);
  // The refresh adds to what is still owed instead of replacing it: 7 - 2 + 6 = 11. The five ticks
  // then start again from zero.
  EXPECT_EQ(s.remainingDamage, 11);
  EXPECT_EQ(s.ticksDelivered, 0);
  EXPECT_DOUBLE_EQ(s.remainingSeconds, 5);
  // 11 over five fresh ticks is 2.2, rounded up to 3.
  EXPECT_EQ(bloodTicks(DotAuthority::tickAll(w, ports, 1.0), m), std::vector<int64_t>{3});
}

TEST_F(UniqueBleedTest, PlayersBleedUnderThePvpRuleAndNotFromADepartedSource) {
  HeadlessActor& a = player("a", 1, 3);
  a.experience = 0;
  player("b", 2, 3);
  actor("b").hp = actor("b").maxHp = 1000;
  ASSERT_TRUE(DotAuthority::startUniqueWeaponBleedingActor(w, "b", 10, "a"));
  const SimEvents opening = DotAuthority::tickAll(w, ports, 1.0);
  const auto tick = first<ActorDamagedEvent>(opening);
  ASSERT_TRUE(tick);
  EXPECT_EQ(tick->element, "blood");
  EXPECT_EQ(tick->statusKind, "bleeding");
  // A fifth of 10 is 2, and that share then passes through the PvP reduction before it reaches the
  // health bar.
  EXPECT_EQ(tick->damageDealt, combat_math::applyPvpDamageReduction(2, 1));
  EXPECT_EQ(actor("b").hp, 1000 - tick->damageDealt);

  // The source logs out: the remaining ticks pass and hurt nobody.
  w.removeActor("a");
  // Four seconds of the bleed are left and six pass. It must still age while its source is away,
  // or the entry would never be removed.
  int64_t hurt = 0;
  for (int step = 0; step < 6; ++step)
    for (const auto& d : all<ActorDamagedEvent>(DotAuthority::tickAll(w, ports, 1.0))) hurt += d->damageDealt;
  EXPECT_EQ(hurt, 0);
  EXPECT_FALSE(w.actorUniqueBleeds.find("b"));

  // A dead player's corpse keeps no bleed.
  ASSERT_TRUE(DotAuthority::startUniqueWeaponBleedingActor(w, "b", 10, "x"));
  // The bleed was accepted although no player is called "x". Clearing the corpse drops it at once,
  // without waiting for a tick.
  DotAuthority::clearActorCorpseStatus(actor("b"), w);
  EXPECT_FALSE(w.actorUniqueBleeds.find("b"));
}

TEST_F(UniqueBleedTest, MomentumResetsReportOnceFromTheEffectTick) {
  player("a", 1, 3);
  player("c", 1, 4);
  ports.combat.momentum.set("a", UniqueMomentumState{std::string("7"), 3, 0});
  // This state holds no target and no stacks, so it has nothing to report when it is dropped.
  ports.combat.momentum.set("c", UniqueMomentumState{std::nullopt, 0, 0});
  // Momentum lasts three seconds without a hit: after 2 s nothing is reported, and the next 1 s
  // completes the time.
  EXPECT_TRUE(all<MomentumStatusEvent>(DotAuthority::tickAll(w, ports, 2.0)).empty());
  const auto reset = all<MomentumStatusEvent>(DotAuthority::tickAll(w, ports, 1.0));
  ASSERT_EQ(reset.size(), 1u);
  EXPECT_EQ(reset[0]->actorId, "a");
  EXPECT_EQ(reset[0]->stacks, 0);
  EXPECT_FALSE(ports.combat.momentum.find("a"));
  EXPECT_FALSE(ports.combat.momentum.find("c"));
  // A state whose actor left goes without an event.
  ports.combat.momentum.set("gone", UniqueMomentumState{std::string("7"), 4, 0});
  // One step of 5 s is past the limit, so the state is removed, but there is no actor left to
  // tell.
  EXPECT_TRUE(all<MomentumStatusEvent>(DotAuthority::tickAll(w, ports, 5.0)).empty());
  EXPECT_FALSE(ports.combat.momentum.find("gone"));
}

}  // namespace unique_bleed_test
