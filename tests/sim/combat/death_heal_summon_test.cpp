#include "combat_fixture.h"

#include "sim/combat/death_consequences.h"
#include "sim/combat/death_marker.h"
#include "sim/combat/entity_combat_authority.h"
#include "sim/combat/healing_authority.h"
#include "sim/items/ground_loot.h"

using namespace vorthune;
using namespace vorthune::combat_test;

namespace {

using DeathTest = CombatWorld;
using D = DeathConsequencesAuthority;

TEST(DeathNumbersTest, ExperiencePurseAndKillerShare) {
  struct Case {
    int64_t exp, reduction, loss;
  } cases[] = {{1000, 0, 40}, {1000, 1, 30}, {1000, 4, 0}, {1000, 9, 0}, {0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(D::xpLossForExperience(c.exp, c.reduction, 0), c.loss) << c.reduction;
  EXPECT_EQ(D::goldDropForPurse(9), 0);
  EXPECT_EQ(D::goldDropForPurse(15), 1);
  EXPECT_EQ(D::killerXpForLoss(7), 2);
  EXPECT_EQ(D::killerXpForLoss(0), 0);
  // A large total never overflows the percent.
  EXPECT_EQ(D::xpLossForExperience(INT64_MAX, 0, 0), INT64_MAX / 100 * 4 + (INT64_MAX % 100) * 4 / 100);
}

TEST_F(DeathTest, NeverRebornLosesNothing) {
  player("v", 2, 2);
  auto v = [this] { return &actor("v"); };
  v()->experience = 1000;
  v()->gold = 500;
  v()->inventory.push_back(HeadlessInventoryEntry{.itemClassId = kSword});
  EXPECT_TRUE(D::applyNormalPlayerDeath(w, *v(), std::nullopt).empty());
  EXPECT_EQ(v()->gold, 500);
  EXPECT_EQ(v()->inventory.size(), 1u);
}

TEST_F(DeathTest, ARebornPlayerPaysExperienceGoldAndBag) {
  player("v", 2, 2);
  auto v = [this] { return &actor("v"); };
  player("k", 3, 2);
  auto k = [this] { return &actor("k"); };
  v()->rebirths = 1;
  v()->experience = 1000;
  v()->gold = 15;
  v()->inventory.push_back(HeadlessInventoryEntry{.itemClassId = kSword});
  v()->inventory.push_back(HeadlessInventoryEntry{.itemClassId = kKeepsake});
  const int64_t killerBefore = k()->experience;
  const SimEvents events = D::applyNormalPlayerDeath(w, *v(), std::string("k"));
  auto lost = first<ExperienceLostEvent>(events);
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->xpLost, 40);
  EXPECT_EQ(v()->experience, 960);
  EXPECT_GT(k()->experience, killerBefore);
  auto gold = first<GoldDroppedOnDeathEvent>(events);
  ASSERT_TRUE(gold);
  EXPECT_EQ(gold->goldDropped, 1);
  EXPECT_EQ(v()->gold, 14);
  ASSERT_EQ(v()->inventory.size(), 1u);
  EXPECT_EQ(v()->inventory[0].itemClassId, kKeepsake);
  EXPECT_TRUE(first<EquipmentChangedEvent>(events));
  EXPECT_EQ(w.lootOnFloor(kFloor).size(), 2u);  // the sword and the coin
}

TEST_F(DeathTest, ANecklaceKeepsTheBagAgainstMonstersOnly) {
  player("v", 2, 2);
  auto v = [this] { return &actor("v"); };
  player("k", 3, 2);
  v()->rebirths = 1;
  v()->inventory.push_back(HeadlessInventoryEntry{.itemClassId = kSword});
  equip(*v(), 0, kNecklace);
  D::applyNormalPlayerDeath(w, *v(), std::nullopt);
  EXPECT_EQ(v()->inventory.size(), 1u);
  EXPECT_FALSE(v()->equipment.contains(0));  // spent
  equip(*v(), 0, kNecklace);
  D::applyNormalPlayerDeath(w, *v(), std::string("k"));
  EXPECT_TRUE(v()->inventory.empty());
}

TEST_F(DeathTest, ATwoHandedWeaponIsOneCandidate) {
  player("v", 2, 2);
  auto v = [this] { return &actor("v"); };
  equip(*v(), 1, kAxe2h);
  v()->equipment[3] = v()->equipment[1];
  equip(*v(), 2, kSword);  // any weapon, armour piece, helmet, trousers or boots counts
  const auto candidates = D::eligibleHostileDrops(*v());
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0].first, 1);
  D::_unequipDropped(*v(), 1, candidates[0].second);
  EXPECT_FALSE(v()->equipment.contains(1));
  EXPECT_FALSE(v()->equipment.contains(3));
}

using HealingTest = CombatWorld;

TEST_F(HealingTest, AFullPlayerKeepsThePotion) {
  player("a", 2, 2);
  auto a = [this] { return &actor("a"); };
  a()->inventory.push_back(HeadlessInventoryEntry{.itemClassId = kPotion, .count = 2});
  Rng rng(1);
  UseHealingItemIntent i;
  i.actorId = "a";
  i.itemClassId = kPotion;
  EXPECT_TRUE(HealingAuthority::applyUseHealingItem(i, w, rng).empty());
  EXPECT_EQ(a()->inventory[0].count, 2);
  a()->hp = 30;
  const SimEvents events = HealingAuthority::applyUseHealingItem(i, w, rng);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(a()->hp, 80);
  EXPECT_EQ(a()->inventory[0].count, 1);
  EXPECT_EQ(first<ActorHealedEvent>(events)->itemClassId, kPotion);
  // A sword is no healing item; a dead player drinks nothing.
  i.itemClassId = kSword;
  EXPECT_TRUE(HealingAuthority::applyUseHealingItem(i, w, rng).empty());
  i.itemClassId = kPotion;
  a()->hp = 0;
  EXPECT_TRUE(HealingAuthority::applyUseHealingItem(i, w, rng).empty());
  EXPECT_EQ(HealingAuthority::_roll(rng, 50, 40, 40), 50);
}

using SummonFightTest = CombatWorld;

TEST_F(SummonFightTest, MeleeReachAndKillCredit) {
  player("o", 8, 4);
  HeadlessDungeonState::MonsterSpawn s;
  s.floorId = kFloor;
  s.tileX = 1;
  s.tileY = 1;
  s.hp = 100;
  s.damage = 50;
  s.disposition = {std::string("o"), std::string("wolf"), std::nullopt};
  const int64_t summon = w.spawnMonster(s);
  const int64_t diagonal = monster(2, 2, 1);
  const int64_t far = monster(3, 3);
  Rng rng(3);
  HeadlessMonsterSnapshot& wolf = *w.monster(summon);
  EXPECT_TRUE(EntityCombatAuthority::applyMeleeAttack("o", ports, rng, wolf, *w.monster(far), &w).empty());
  EXPECT_EQ(wolf.attackCooldown, 0);
  const SimEvents events = EntityCombatAuthority::applyMeleeAttack("o", ports, rng, wolf, *w.monster(diagonal), &w);
  auto kill = first<EntityKilledEvent>(events);
  ASSERT_TRUE(kill);
  EXPECT_EQ(kill->actorId, "o");
  EXPECT_EQ(wolf.attackCooldown, 3);
  // Two hostile monsters never fight each other.
  EXPECT_TRUE(EntityCombatAuthority::applyMeleeAttack("", ports, rng, *w.monster(far), *w.monster(far), &w).empty());
}

// A landed swing reports, in order, the damage, the defender as its record
// stands after the hit and the attacker; each side's record is its own, also
// when the defender hits back and after other monsters joined the table.
TEST_F(SummonFightTest, ASwingReportsBothRecordsAsTheyStandAfterTheHit) {
  player("o", 8, 4);
  HeadlessDungeonState::MonsterSpawn s;
  s.floorId = kFloor;
  s.tileX = 1;
  s.tileY = 1;
  s.hp = 500;
  s.damage = 30;
  s.disposition = {std::string("o"), std::string("wolf"), std::nullopt};
  const int64_t summon = w.spawnMonster(s);
  const int64_t wild = monster(2, 1, 400);
  Rng rng(11);
  for (int round = 0; round < 3; ++round) {
    for (auto [from, to] : {std::pair{summon, wild}, std::pair{wild, summon}}) {
      const int64_t hpBefore = w.monster(to)->hp;
      SimEvents events;
      ASSERT_TRUE(EntityCombatAuthority::appendMeleeAttack("o", ports, rng, *w.monster(from), *w.monster(to), &w,
                                                           events));
      ASSERT_EQ(events.size(), 3u);
      ASSERT_EQ(events[0]->kind(), SimEventKind::entityDamaged);
      const auto& damaged = static_cast<const EntityDamagedEvent&>(*events[0]);
      const auto& defender = static_cast<const EntitySnapshotEvent&>(*events[1]);
      const auto& attacker = static_cast<const EntitySnapshotEvent&>(*events[2]);
      EXPECT_EQ(damaged.entityId, to);
      EXPECT_EQ(damaged.element, "physical");
      EXPECT_GE(damaged.damageDealt, 1);
      EXPECT_EQ(defender.entityId, to);
      EXPECT_EQ(defender.hp, hpBefore - damaged.damageDealt);
      EXPECT_EQ(defender.hp, w.monster(to)->hp);
      EXPECT_EQ(attacker.entityId, from);
      EXPECT_EQ(attacker.hp, w.monster(from)->hp);
      EXPECT_EQ(attacker.disposition.ownerActorId, w.monster(from)->disposition.ownerActorId);
    }
    monster(10 + round, 4);  // the table grows between rounds
  }
}

}  // namespace

namespace {

using DeathMarkerTest = vorthune::combat_test::CombatWorld;

TEST_F(DeathMarkerTest, ALethalHitLeavesAMarkerUntilItExpires) {
  installDeathRules(w);
  player("v", 3, 2);
  auto v = [this] { return &actor("v"); };
  v()->rebirths = 1;
  v()->gold = 100;
  ASSERT_TRUE(w.applyActorHit("v", 1000));
  const SimEvents events = w.takePendingDeathEvents();
  auto marker = first<DeathMarkerEvent>(events);
  ASSERT_TRUE(marker);
  ASSERT_TRUE(v()->deathMarker);
  EXPECT_EQ(v()->deathMarker->tileX, 3);
  EXPECT_EQ(v()->gold, 90);
  const int64_t expires = v()->deathMarker->expiresAtEpochMs;
  EXPECT_EQ(DeathMarkerAuthority::loginEvents(*v(), expires - 1).size(), 1u);
  EXPECT_TRUE(DeathMarkerAuthority::loginEvents(*v(), expires).empty());  // expiry equal to now: gone
  EXPECT_FALSE(v()->deathMarker);
}

}  // namespace
