// The unique class tables as the build rules and the attack rules read them.
#include <algorithm>

#include "sim/character_build/build_fixture.h"
#include "sim/character_build/build_rule_hooks.h"
#include "sim/character_build/unique_ability_tables.h"
#include "sim/combat/combat_state.h"
#include "sim/world/headless_rule_ports.h"

namespace vorthune::build_test {
namespace unique_ability_tables_test {

namespace uat = unique_ability_tables;

// Two refs are equal when they name the same record. An EXPECT_EQ between lookups therefore shows
// that the ids share one record, not just that their numbers happen to agree.
TEST(UniqueAbilityTables, LookupsShareRecordsAndKeepTheTablesApart) {
  const AbilityRef voidBlade = uat::weapon(8711);
  ASSERT_TRUE(voidBlade);
  EXPECT_EQ(uat::weapon(8980), voidBlade);
  EXPECT_EQ(uat::weapon(9044), voidBlade);
  // The refs above are one record, so checking the numbers once covers 8711, 8980 and 9044
  // together.
  EXPECT_DOUBLE_EQ(voidBlade->attackSpeedPercent, 25);
  EXPECT_DOUBLE_EQ(voidBlade->lifeStealPercent, 3.3);
  EXPECT_DOUBLE_EQ(voidBlade->voidMarkDetonationPercent, 75);
  EXPECT_EQ(voidBlade->voidMarkMarks, 0);  // the rules' default of 5 applies

  // A range shares one record across its ids and ends where it says.
  EXPECT_EQ(uat::weapon(9675), uat::weapon(9677));
  EXPECT_NE(uat::weapon(9677), uat::weapon(9678));
  EXPECT_EQ(uat::weapon(11228)->ricochetTargets, 6);

  // The tables never overlap; an id in neither (armour, 0, negative) is none.
  EXPECT_FALSE(uat::accessory(8711));
  EXPECT_FALSE(uat::weapon(9659));
  // 9674 comes right after 9673, an accessory id, and 11229 right after 11228, a weapon id. A
  // range that runs one id too far would show up here.
  for (int64_t id : {int64_t{0}, int64_t{-1}, int64_t{200}, int64_t{9674}, int64_t{11229}}) {
    EXPECT_FALSE(uat::weapon(id)) << id;
    EXPECT_FALSE(uat::accessory(id)) << id;
    EXPECT_FALSE(UniqueItemRules::abilityFor(id)) << id;
  }
  // abilityFor asks both tables under one call and hands back the table's own record: 9673 is
  // answered by the accessories, 8752 by the weapons.
  EXPECT_EQ(UniqueItemRules::abilityFor(9673), uat::accessory(9673));
  EXPECT_EQ(UniqueItemRules::abilityFor(8752), uat::weapon(8752));
}

TEST(UniqueAbilityTables, RowsCarryTheirNumbersAndOnlyOneBleedsBlood) {
  // The member pointer lets one loop check a different field for each id. It fits only fields of
  // type double, so hit counts and the element are checked after the loop.
  struct Row {
    int64_t id;
    double UniqueWeaponAbility::*field;
    double value;
  };
  // Signs matter: 8768 raises the damage received by 20 percent while 9750 lowers it by 5. A new
  // row needs only an id, a field and a number.
  const Row rows[] = {
      {9115, &UniqueWeaponAbility::damageBleedPercent, 65},
      {8768, &UniqueWeaponAbility::damageReceivedPercent, 20},
      {9750, &UniqueWeaponAbility::damageReceivedPercent, -5},
      {9219, &UniqueWeaponAbility::momentumDamagePercentPerStack, 5},
      {9689, &UniqueWeaponAbility::echoDamagePercent, 60},
      {11224, &UniqueWeaponAbility::shockwaveStunSeconds, 2.5},
      {9701, &UniqueWeaponAbility::thunderclapDamagePercent, 130},
      {9736, &UniqueWeaponAbility::lastStandDamageReductionPercent, 75},
      {11240, &UniqueWeaponAbility::staticRechargeSeconds, 1},
  };
  for (const Row& r : rows) {
    const AbilityRef a = UniqueItemRules::abilityFor(r.id);
    // Stops the test before an empty ref is dereferenced, and the streamed id tells which row was
    // not found.
    ASSERT_TRUE(a) << r.id;
    EXPECT_DOUBLE_EQ((*a).*(r.field), r.value) << r.id;
  }
  EXPECT_EQ(uat::weapon(9681)->kindleEveryHits, 1);  // every wand shot ignites
  EXPECT_EQ(uat::accessory(9701)->thunderclapEveryHits, 4);

  EXPECT_EQ(uat::weapon(8780)->groundSlamBonusElement, "blood");
  EXPECT_DOUBLE_EQ(uat::weapon(8780)->groundSlamBonusDamagePercent, 15);
  // Walks the whole id span through both tables and passes over ids without a record. Apart from
  // the ids on the skip line, every record found must say "physical", so a new row with another
  // element has to be added there.
  for (int64_t id = 8700; id <= 11250; ++id) {
    if (id == 8780 || id == 9012 || id == 9041) continue;
    for (const AbilityRef& a : {uat::weapon(id), uat::accessory(id)}) {
      if (a) {
        EXPECT_EQ(a->groundSlamBonusElement, "physical") << id;
      }
    }
  }
}

TEST(UniqueAbilityTables, CardLinesFollowThePatternsOrTheWrittenText) {
  const AbilityRef execute = uat::weapon(9683);
  // front() on an empty vector is undefined, so the test has to stop here if there are no lines.
  ASSERT_FALSE(execute->lines.empty());
  EXPECT_EQ(execute->lines.front(), "+45% attack speed");
  // The attack speed line must come first, but this one may stand anywhere. The match is on the
  // full text, so a changed number or word fails it.
  EXPECT_NE(std::find(execute->lines.begin(), execute->lines.end(),
                      "Soul Mark: every 4th hit detonates 90% of the stored damage as death damage within 2 tiles"),
            execute->lines.end());
  const AbilityRef shock = uat::weapon(9678);
  // With a stun of exactly 1 the text reads "1 second", in the singular.
  EXPECT_NE(std::find(shock->lines.begin(), shock->lines.end(),
                      "Shockwave: every 4th swing stuns your target and adjacent enemies for 1 second"),
            shock->lines.end());
  const AbilityRef rebirth = uat::accessory(9670);
  // Ten minutes here and in the summary is the same cooldown that the hooks report as 600 seconds
  // in the last test.
  EXPECT_EQ(rebirth->lines.back(), "10 minute cooldown (kept across relogs)");
  EXPECT_EQ(rebirth->summary, "Rebirth: survive a killing blow at 1 HP with 2s immunity (10 min cooldown)");
  for (int64_t id : {int64_t{9697}, int64_t{11239}}) {
    EXPECT_FALSE(uat::accessory(id)->summary.empty()) << id;
  }
}

// Real class ids in the catalogue: the tables feed every rule that asks.
class UniqueTablesInPlayTest : public BuildTest {
 protected:
  // The JSON holds no ability numbers, only ids marked unique. Whatever the tests below read as an
  // ability therefore comes from the tables by id.
  void SetUp() override {
    BuildTest::SetUp();
    ItemBalanceData::ingestDecoded(*json::parse(R"({"items": [
      {"id": 8711, "name": "Void Blade", "kind": "weapon", "damage": 30, "weaponFamily": "sword", "unique": true},
      {"id": 8752, "name": "Cleaver", "kind": "weapon", "damage": 30, "weaponFamily": "axe", "unique": true},
      {"id": 9678, "name": "Quake Axe", "kind": "weapon", "damage": 30, "weaponFamily": "axe", "unique": true},
      {"id": 9670, "name": "Phoenix Ring", "kind": "ring", "unique": true},
      {"id": 9115, "name": "Thorn Sword", "kind": "weapon", "damage": 30, "weaponFamily": "sword", "unique": true}
    ]})"));
  }
};

TEST_F(UniqueTablesInPlayTest, StackingAttackSpeedAndTheStrongestCleave) {
  HeadlessActor& a = player();
  a.equipment[1] = item(8711);
  a.equipment[3] = item(8752);
  // Attack speed adds up over the worn weapons: 25 from 8711 and 50 from 8752 make 75.
  EXPECT_DOUBLE_EQ(UniqueItemRules::attackSpeedPercentForActor(a), 75);
  a.equipment[1] = item(9678);
  // Cleave takes the strongest instead of the sum: 9678 brings 80 and 8752 brings 60, so the
  // answer is 80 and not 140.
  EXPECT_DOUBLE_EQ(UniqueItemRules::cleaveDamagePercentForActor(a), 80);

  // The combat code's view of the same gear: the hook must give the number the build rules gave
  // just above.
  const CombatUniqueRules& hooks = BuildRuleHooks::wornUniques();
  EXPECT_DOUBLE_EQ(hooks.cleaveDamagePercent(a), 80);
  const auto shock = hooks.shockwave(a);
  ASSERT_TRUE(shock);
  EXPECT_EQ(shock->everyHits, 4);
  EXPECT_DOUBLE_EQ(shock->seconds, 1);
  // Neither worn weapon has a thunderclap, so the hook answers with an empty value, not with
  // zeros.
  EXPECT_FALSE(hooks.thunderclap(a));
  a.equipment[1] = item(9115);
  EXPECT_DOUBLE_EQ(hooks.damageBleedPercent(a), 65);
}

TEST_F(UniqueTablesInPlayTest, RebirthRingUsesTheDefaultsItLeavesOpen) {
  HeadlessActor& a = player();
  a.equipment[4] = item(9670);
  HeadlessRulePorts rules;
  // install fills the ports, so the calls below go the way the world's own rules would ask,
  // through the worn ring.
  BuildRuleHooks::install(rules);
  EXPECT_DOUBLE_EQ(rules.rebirthCooldownSeconds(a), 600);
  EXPECT_DOUBLE_EQ(rules.rebirthHealPercent(a), 0);  // 1 HP
  EXPECT_DOUBLE_EQ(rules.rebirthImmunitySeconds(a), 2);
}

}  // namespace unique_ability_tables_test
}  // namespace vorthune::build_test
