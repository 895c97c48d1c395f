// The combat sheet and the defence numbers worn gear gives.
#include "imports/item_services.h"
#include "sim/character_build/combat_sheet_authority.h"
#include "sim/character_build/elemental_shards.h"
#include "sim/character_build/gear_defense.h"
#include "sim/protocol/event_combat.h"
#include "sim/character_build/build_fixture.h"

namespace vorthune::build_test {
namespace {

using BuildSheetTest = BuildTest;

TEST_F(BuildSheetTest, TotalDamageByHandsLevelAndWeapons) {
  struct Case {
    const char* name;
    int64_t level;
    std::vector<std::pair<int64_t, int64_t>> worn;  // slot, class
    int64_t total;
    int64_t weapon;
  } cases[] = {
      {"bare hands at 1", 1, {}, 5, 0},
      {"bare hands at 37", 37, {}, 12, 0},
      {"sword, dagger and ring at 20", 20, {{1, 100}, {3, 101}, {4, 300}}, 67, 55},
      {"wand at 50 with bonus 4", 50, {{1, 102}, {4, 301}}, 34, 30},
      {"bow with arrows ignores the dagger", 10, {{1, 103}, {3, 101}, {6, 104}}, 12 + 20 + 7, 32},
      {"a weapon of damage 0 adds nothing at +20", 10, {{1, 106}}, 7, 0},
  };
  for (const Case& c : cases) {
    HeadlessActor& a = player(c.name, c.level);
    for (auto [slot, cls] : c.worn) a.equipment[slot] = item(cls, 1, cls == 106 ? 20 : 0);
    const CombatSheetSnapshot s = CombatSheetAuthority::rebuild(a);
    EXPECT_EQ(s.totalDamage, c.total) << c.name;
    EXPECT_EQ(s.equippedWeaponDamage, c.weapon) << c.name;
  }
}

TEST_F(BuildSheetTest, SheetDamageScalesOnlyForSheetWeaponsAndRingsSetMultiplier) {
  HeadlessActor& a = player("p", 5);
  a.equipment[1] = item(105, 1, 5);  // sheet weapon: scaled
  a.equipment[4] = item(300);
  a.equipment[5] = item(301);
  const CombatSheetSnapshot s = CombatSheetAuthority::rebuild(a);
  EXPECT_EQ(s.equippedWeaponDamage, weapon_upgrade::scaledStat(40, 5, 3));
  EXPECT_EQ(s.expMultiplier, 3);
  EXPECT_EQ(s.equippedDamageBonus, 7);
  EXPECT_EQ(CombatSheetAuthority::ringExpMultiplierFor(player("q")), 1);
}

TEST_F(BuildSheetTest, DefaultSheetGivesTheBareHandedDamageOfTheLevel) {
  player("p", 1);
  player("q", 37);
  EXPECT_EQ(world.combatSheet("p").totalDamage, 5);
  EXPECT_EQ(world.combatSheet("q").totalDamage, 12);
  EXPECT_EQ(CombatSheetSnapshot::defaultFor("x", 0).totalDamage, 5);
}

TEST_F(BuildSheetTest, IncomingResistancesNeverPassSeventyFive) {
  HeadlessActor& a = player();
  a.hunterClassId = "swordsman";
  HeadlessInventoryEntry mail = item(200);
  mail.appliedShardClassIds = {9608, 9608, 9608, 9605, 9605, 9605};
  a.equipment[2] = mail;
  a.equipment[4] = item(302);
  a.equipment[5] = item(302);
  CombatSheetAuthority::applyToActor(a, world);
  EXPECT_DOUBLE_EQ(a.resistances.iceResistancePercent, 75);
  EXPECT_DOUBLE_EQ(a.resistances.fireResistancePercent, 75);
  EXPECT_DOUBLE_EQ(a.resistances.bloodResistancePercent, 75);  // rings alone: 80
  EXPECT_LE(a.resistances.physicalDefensePercent, 75);
}

TEST_F(BuildSheetTest, ArmourTheClassMayNotWearIsStrippedBeforeItCounts) {
  HeadlessActor& a = player();
  a.hunterClassId = "fireMage";
  a.equipment[2] = item(203);  // unique medium armour: 4 HP, armour 7
  a.equipment[8] = item(204);
  CombatSheetAuthority::applyToActor(a, world);
  EXPECT_FALSE(a.equipment.contains(2));
  EXPECT_FALSE(a.equipment.contains(8));
  EXPECT_EQ(a.armor, 0);
  EXPECT_EQ(a.maxHp, CharacterProgress::maxHitPointsFor(1, a.hunterClassId, a.skillPoints));
  EXPECT_EQ(a.inventory.size(), 2u);
  EXPECT_EQ(world.combatSheet("p").totalDamage, 5);
}

TEST_F(BuildSheetTest, CombatStateEventCarriesTheRebuiltNumbers) {
  HeadlessActor& a = player("p", 20);
  a.equipment[1] = item(100);
  a.hunterClassId = "swordsman";
  a.equipment[2] = item(202);
  const CombatStateEvent e = CombatSheetAuthority::combatStateEventFor(a, &world);
  EXPECT_EQ(e.totalDamage, 49);
  EXPECT_EQ(e.armor, 9);
  EXPECT_EQ(e.level, 20);
  EXPECT_EQ(e.proficiencyProgress.size(), 14u);
  EXPECT_EQ(e.elementProficiency.size(), 6u);
}

TEST(GearRulesTest, ScaledStat) {
  struct Case {
    int64_t base, level, step, expected;
  } cases[] = {{10, 1, 0, 12}, {10, 5, 0, 20}, {100, 10, 5, 168}, {100, 20, 5, 522}, {50, 0, 3, 50},
               {100, 25, 5, 522}, {0, 5, 0, 0}, {9000, 20, 5, 9999}};
  for (const Case& c : cases) {
    EXPECT_EQ(weapon_upgrade::scaledStat(c.base, c.level, c.step), c.expected) << c.base << " +" << c.level;
  }
}

TEST(GearRulesTest, VitalBonusesAndHpCapMoves) {
  using G = GearVitals;
  EXPECT_EQ(EquippedDefense::vitalBonusFor(7, ItemKind::armor, ArmorSubclass::armor, true), std::make_pair(4L, 4L));
  EXPECT_EQ(EquippedDefense::vitalBonusFor(7, ItemKind::armor, ArmorSubclass::light, true), std::make_pair(0L, 7L));
  EXPECT_EQ(EquippedDefense::vitalBonusFor(7, ItemKind::ring, std::nullopt, true), std::make_pair(7L, 0L));
  EXPECT_EQ(EquippedDefense::vitalBonusFor(7, ItemKind::ring, std::nullopt, false), std::make_pair(0L, 0L));
  items::CraftedItemData plainCraft{"x", {}, 0, 100, 0, std::nullopt};
  EXPECT_FALSE(EquippedDefense::isUniqueGear(true, &plainCraft));

  EXPECT_EQ(G::raisedHp(150, 200, 260), std::make_pair(210L, 260L));
  EXPECT_EQ(G::raisedHp(230, 260, 200), std::make_pair(200L, 200L));
  EXPECT_EQ(G::raisedHp(150, 260, 200), std::make_pair(150L, 200L));
  EXPECT_EQ(G::raisedHp(0, 200, 260), std::make_pair(0L, 260L));
}

TEST(GearRulesTest, NecklaceAndSpeed) {
  EXPECT_DOUBLE_EQ(necklace_regen::percentFor(10, 5), 9.17);
  EXPECT_DOUBLE_EQ(necklace_regen::percentFor(0, 2), 1.0);
  EXPECT_DOUBLE_EQ(necklace_regen::percentFor(20, 11), 36.0);
  items::CraftedItemData rolled{"x", {}, 0, 90, 0, std::nullopt};
  EXPECT_DOUBLE_EQ(NecklaceRegen::rolled(&rolled, necklace_regen::percentFor(10, 5)), 8.25);
  EXPECT_EQ(NecklaceRegen::label(8.25), "+8.25% HP & MP/tick");
  EXPECT_EQ(NecklaceRegen::label(12.0), "+12% HP & MP/tick");
  EXPECT_DOUBLE_EQ(GearSpeed::bonusFor(3, 25, ItemKind::boots, 9, 0), 27);
  EXPECT_DOUBLE_EQ(GearSpeed::bonusFor(5, 0, ItemKind::helmet, 0, 0), 0);
  EXPECT_DOUBLE_EQ(GearSpeed::bonusFor(5, 0, ItemKind::helmet, 0, 60), 5);
  EXPECT_EQ(GearSpeed::label(12), "12");
  EXPECT_EQ(GearSpeed::label(12.5), "12.5");
}

TEST_F(BuildSheetTest, MageInMediumArmourCountsItPhysicallyOnly) {
  HeadlessActor& a = player();
  a.hunterClassId = "fireMage";
  a.equipment[2] = item(203);
  EXPECT_EQ(EquippedDefense::physicalArmor(a), 7);
  EXPECT_EQ(EquippedDefense::elementalResistanceArmor(a), 0);
  EXPECT_EQ(EquippedDefense::maxManaBonusFromGear(a), 0);
  a.equipment[2] = item(201);  // light: resistance only
  EXPECT_EQ(EquippedDefense::physicalArmor(a), 0);
  EXPECT_EQ(EquippedDefense::elementalResistanceArmor(a), 7);
  EXPECT_EQ(EquippedDefense::maxManaBonusFromGear(a), 7);
}

TEST(ShardRulesTest, CatalogueAndSockets) {
  using C = ElementalShardCatalog;
  EXPECT_EQ(C::regularIdFor(DamageElement::ice, 2), 9608);
  EXPECT_FALSE(C::regularIdFor(DamageElement::physical, 0));
  EXPECT_FALSE(C::elementForRegularId(9599));
  EXPECT_EQ(C::tierIndexForRegularId(9618), -1);
  EXPECT_EQ(C::withShardSocketed({9599, 9603, 9599}, 9612), (std::vector<int64_t>{9612, 9603, 9599}));
  EXPECT_EQ(C::withShardSocketed({9603}, 9612), (std::vector<int64_t>{9603, 9612}));
  EXPECT_EQ(C::applyGoldCostForGroupAndShardTier(3, 1), 3385);
  EXPECT_EQ(C::applyGoldCostForGroupAndShardTier(10, 1), 4'500'000);
  EXPECT_EQ(C::applyGoldCostForGroupAndShardTier(5, 0), 100'010);
  EXPECT_EQ(C::applyGoldCostForGroupAndShardTier(6, 0), 250'000);
  EXPECT_EQ(C::applyGoldCostForGroupAndShardTier(5, 2), 1'200'000);
  EXPECT_GT(C::applyGoldCostForGroupAndShardTier(1'000'000, 2), 0);  // a huge group neither overflows nor hangs
  EXPECT_EQ(C::applyGoldCostForRegularShard(403, 5), 0);
}

TEST_F(BuildSheetTest, WeaponShardsBySlotAndIceSlowTakesTheLarger) {
  HeadlessActor& a = player();
  HeadlessInventoryEntry main = item(100), second = item(101);
  main.appliedShardClassIds = {9607, 9605, 9605};  // ice 1, fire 2 twice
  second.appliedShardClassIds = {9606};            // ice 0
  a.equipment[1] = main;
  a.equipment[3] = second;
  const WeaponShardBonuses all = ShardEffects::allWeaponShardBonuses(a);
  EXPECT_DOUBLE_EQ(all.slowPercent, 10);  // the larger of 5 and 10, not 15
  EXPECT_DOUBLE_EQ(all.damagePercent, 20);
  EXPECT_DOUBLE_EQ(ShardEffects::weaponBonusesForActor(a, "melee_right").damagePercent, 0);
  EXPECT_DOUBLE_EQ(ShardEffects::weaponBonusesForActor(a, "melee_right").slowPercent, 10);
  EXPECT_EQ(ShardEffects::weaponBonusesForActor(a, "spell"), WeaponShardBonuses{});
}

TEST_F(BuildSheetTest, StunAndCertainSlowDrawOneNumber) {
  HeadlessActor& attacker = player("a");
  HeadlessInventoryEntry w = item(100);
  w.appliedShardClassIds = {9611, 9608};  // lightning 2 (20 %), ice 2 (chance 100)
  attacker.equipment[1] = w;
  player("v");
  Rng rng(7);
  Rng expected = rng;
  const double first = expected.nextDouble();
  const ShardAutoAttackProcResult r =
      ShardCombatProcs::tryApplyOnAutoAttack("melee", "a", rng, std::string("v"), std::nullopt, world);
  EXPECT_EQ(rng.nextDouble(), expected.nextDouble()) << "exactly one draw";
  ASSERT_TRUE(r.procKind);
  EXPECT_EQ(*r.procKind, first * 100 < 20 ? "stun" : "shard_ice_slow");
  EXPECT_DOUBLE_EQ(r.slowSeconds, 2);
  EXPECT_DOUBLE_EQ(r.slowFactor, 0.8);
}

}  // namespace
}  // namespace vorthune::build_test
