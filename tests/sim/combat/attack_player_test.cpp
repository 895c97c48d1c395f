#include "combat_fixture.h"

using namespace vorthune;
using namespace vorthune::combat_test;

namespace {

using AttackPlayerTest = CombatWorld;

TEST_F(AttackPlayerTest, WhoMayHitWhom) {
  player("a", 20, 3);
  auto a = [this] { return &actor("a"); };
  player("b", 21, 3);
  auto b = [this] { return &actor("b"); };
  b()->pvpEnabled = false;
  EXPECT_TRUE(hitPlayer("a", "a").empty());
  // Only the attacker's switch counts.
  EXPECT_FALSE(hitPlayer("a", "b").empty());
  EXPECT_TRUE(hitPlayer("b", "a").empty());
  // A non-PvP tile protects both ways...
  b()->pvpEnabled = true;
  b()->worldX = 23 * 16;
  nextSwing();
  EXPECT_TRUE(hitPlayer("a", "b").empty());
  EXPECT_TRUE(hitPlayer("b", "a").empty());
  // ...a stair tile on that ground does not.
  b()->worldY = 5 * 16;
  a()->worldX = 22 * 16;
  a()->worldY = 4 * 16;
  EXPECT_FALSE(hitPlayer("a", "b").empty());
  EXPECT_FALSE(hitPlayer("b", "a").empty());
}

TEST_F(AttackPlayerTest, ArenaTeamsAndPeacefulTargets) {
  player("a", 1, 3);
  player("b", 2, 3);
  auto b = [this] { return &actor("b"); };
  giveNeighbours().pvpPairAllowed = [](const HeadlessDungeonState&, const std::string&, const std::string&) {
    return false;  // the same arena team
  };
  AttackActorIntent i;
  i.actorId = "a";
  i.targetActorId = "b";
  EXPECT_TRUE(PvpCombatAuthority::applyAttack(true, i, ports, &w).empty());
  EXPECT_EQ(b()->hp, 100);
  giveNeighbours().pvpPairAllowed = nullptr;
  // A peaceful open-world target (one who never fought) is never hit: the
  // attempt is noted.
  b()->lastPlayerAttackAt.reset();
  int attempts = 0;
  giveNeighbours().creditOpenWorldAttackAttempt = [&](HeadlessDungeonState&, const std::string&, const std::string&) {
    ++attempts;
    return SimEvents{};
  };
  EXPECT_TRUE(PvpCombatAuthority::applyAttack(true, i, ports, &w).empty());
  EXPECT_EQ(attempts, 1);
  nextSwing();
  EXPECT_TRUE(hitPlayer("a", "b").empty());  // the spell rules' direct path notes it too
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(b()->hp, 100);
}

TEST_F(AttackPlayerTest, SwingIntervalHoldsBasicAttacksNotSpells) {
  player("a", 1, 3);
  auto a = [this] { return &actor("a"); };
  player("b", 2, 3);
  auto b = [this] { return &actor("b"); };
  b()->hp = b()->maxHp = 10000;
  EXPECT_FALSE(hitPlayer("a", "b").empty());
  EXPECT_TRUE(hitPlayer("a", "b").empty());
  AttackFlags paid;
  paid.fromPaidSpell = true;
  EXPECT_FALSE(hitPlayer("a", "b", "spell", paid, 9099).empty());
  a()->stunnedSeconds = 2;
  nextSwing();
  EXPECT_TRUE(hitPlayer("a", "b").empty());
  EXPECT_TRUE(hitPlayer("a", "b", "spell", paid, 9099).empty());
}

// The archer's Sidestep negates over a quarter of the hits it takes: among a
// volley, a negated arrow still costs its arrow and arms the fight, and
// reports a hit of nothing.
TEST_F(AttackPlayerTest, ANegatedHitStillPaysAndReportsZero) {
  player("a", 1, 3);
  auto a = [this] { return &actor("a"); };
  player("b", 5, 3);
  auto b = [this] { return &actor("b"); };
  b()->hp = b()->maxHp = 100000;
  b()->hunterClassId = "archer";
  b()->skillPoints.set("sidestep", 1);
  equip(*a(), 1, kBow);
  equip(*a(), 6, kArrow, 40);
  int64_t landed = 0;
  for (int shot = 0; shot < 40; ++shot) {
    nextSwing();
    const int64_t hp = b()->hp, arrows = a()->equipment.at(6).count;
    const SimEvents events = hitPlayer("a", "b", "ranged");
    auto d = first<ActorDamagedEvent>(events);
    ASSERT_TRUE(d) << "shot " << shot;
    if (d->damageDealt > 0) {
      ++landed;
      continue;
    }
    EXPECT_EQ(d->damageDealt, 0);
    EXPECT_EQ(b()->hp, hp);
    EXPECT_TRUE(first<EquipmentChangedEvent>(events));
    EXPECT_EQ(a()->equipment.at(6).count, arrows - 1);
    EXPECT_TRUE(first<FightStatusEvent>(events));
    EXPECT_GE(a()->fightStatusRemaining, 120);
    return;
  }
  FAIL() << "none of 40 arrows was negated (" << landed << " landed)";
}

TEST_F(AttackPlayerTest, ThornsNeverKillAndReflectAtMost45PercentInPvp) {
  player("a", 1, 3);
  auto a = [this] { return &actor("a"); };
  player("b", 2, 3);
  auto b = [this] { return &actor("b"); };
  b()->hp = b()->maxHp = 10000;
  giveUniques().thornsPercent = [](const HeadlessActor& who) { return who.id == "b" ? 60.0 : 0.0; };
  // A strong weapon, so even the weakest roll leaves something to reflect.
  CombatSheetSnapshot sheet;
  sheet.actorId = "a";
  sheet.totalDamage = 200;
  sheet.equippedWeaponDamage = 200;
  w.setCombatSheet("a", sheet);
  EXPECT_EQ(ThornsMath::pvpPercent(0, 60), 45);
  EXPECT_EQ(ThornsMath::label(60, 45), "60% (PvP 45%)");
  EXPECT_EQ(ThornsMath::label(12.5, 12.5), "12.5%");
  const SimEvents events = hitPlayer("a", "b");
  const auto damaged = all<ActorDamagedEvent>(events);
  ASSERT_EQ(damaged.size(), 2u);
  const int64_t lost = 10000 - b()->hp;
  EXPECT_EQ(damaged[1]->actorId, "a");
  EXPECT_EQ(damaged[1]->damageDealt, combat_math::applyPvpDamageReduction(ThornsReflect::_reflected(lost, 45)));
  a()->hp = 1;
  nextSwing();
  hitPlayer("a", "b");
  EXPECT_EQ(a()->hp, 1);
}

}  // namespace
