// Which unique abilities are in force, how they scale damage, and bindings.
#include "sim/character_build/unique_item_rules.h"
#include "sim/character_build/build_fixture.h"
#include "sim/forge/rite_gear.h"
#include "sim/protocol/crafted_item_data.h"
#include "sim/step/world_rule_sets.h"

namespace vorthune::build_test {
namespace {

// Shipped uniques: two cleaving weapons, a third of the second one's tier
// (one shared record) that the catalogue here makes a bow, and two static
// rings.
constexpr int64_t kCleaver = 8752;       // +50 % attack speed, 3.3 % life steal, 60 % cleave
constexpr int64_t kGreatCleaver = 9678;  // +60 % attack speed, 4 % life steal, 80 % cleave
constexpr int64_t kCleaverBow = 9680;    // the same record as the great cleaver
constexpr int64_t kStaticRing = 9673;    // chains to 2 for 50 %, recharge unnamed
constexpr int64_t kStormRing = 9708;     // chains to 3 for 70 %, recharges in 3 s

class UniqueRulesTest : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    ItemBalanceData::ingestDecoded(*json::parse(R"({"items": [
      {"id": 8752, "name": "Cleaver", "kind": "weapon", "damage": 40, "weaponFamily": "axe", "unique": true},
      {"id": 9678, "name": "Great Cleaver", "kind": "weapon", "damage": 60, "weaponFamily": "axe", "unique": true},
      {"id": 9680, "name": "Cleaver Bow", "kind": "weapon", "damage": 30, "usesAmmo": true, "twoHanded": true,
       "unique": true}
    ]})"));
  }
};

TEST_F(UniqueRulesTest, StackingFamiliesAddAndOthersTakeTheStrongest) {
  HeadlessActor& a = player();
  a.equipment[1] = item(kCleaver);
  a.equipment[3] = item(kGreatCleaver);
  EXPECT_DOUBLE_EQ(UniqueItemRules::attackSpeedPercentForActor(a), 110);
  const HitUniqueValues hit = UniqueItemRules::hitValuesForActor(a);
  EXPECT_NEAR(hit.lifeStealPercent, 7.3, 1e-9);
  EXPECT_DOUBLE_EQ(hit.cleavePercent, 80);
  EXPECT_DOUBLE_EQ(UniqueItemRules::cleaveDamagePercentForActor(a), 80);

  // A bow in the main hand and nothing else: no melee weapon, no Cleave.
  a.equipment.erase(3);
  a.equipment[1] = item(kCleaverBow);
  EXPECT_DOUBLE_EQ(UniqueItemRules::cleaveDamagePercentForActor(a), 0);
}

TEST_F(UniqueRulesTest, MultiNumberEffectsComeFromOneAbility) {
  HeadlessActor& a = player();
  a.equipment[4] = item(kStaticRing);
  a.equipment[5] = item(kStormRing);
  const HitUniqueValues hit = UniqueItemRules::hitValuesForActor(a);
  EXPECT_EQ(hit.staticChainTargets, 3);
  EXPECT_DOUBLE_EQ(hit.staticDamagePercent, 70);
  EXPECT_DOUBLE_EQ(hit.staticRechargeSeconds, 3);
  HeadlessActor& bare = player("q");
  EXPECT_EQ(UniqueItemRules::voidMarkMarksForActor(bare), 5);
  EXPECT_DOUBLE_EQ(UniqueItemRules::lastStandForActor(bare).cooldownSeconds, 60);
  EXPECT_DOUBLE_EQ(UniqueItemRules::lastStandForActor(bare).hpFraction, 0.3);
}

TEST_F(UniqueRulesTest, CraftedItemsBringTheirRitesNotTheTableAbility) {
  const int64_t frenzy = rite_gear::RiteGear::recipeOf("hallowedFrenzy");  // +38 % attack speed
  HeadlessActor& a = player();
  HeadlessInventoryEntry sword = item(kCleaver);
  sword.craft = items::CraftedItemData{"Forged", {frenzy}, 0, 100, 0, std::nullopt};
  a.equipment[1] = sword;
  EXPECT_DOUBLE_EQ(UniqueItemRules::attackSpeedPercentForActor(a), 0) << "no such recipe yet, and not the unique's";
  const rite_gear::RiteGear recipes;
  EXPECT_DOUBLE_EQ(UniqueItemRules::attackSpeedPercentForActor(a), 38);
}

// Ring records are memoised per world: the same world gets the same record
// back, a second world in the process builds its own, and one world going
// away leaves the other's records intact.
TEST(UniqueRingRecords, EachWorldKeepsItsOwnRecords) {
  constexpr int64_t kRing = -606000;  // attack speed +60%
  auto world = std::make_unique<WorldRuleSets>();
  const items::RingAbility* first = nullptr;
  AbilityRef firstAbility;
  {
    WorldRulesInForce inForce(world.get());
    first = items::CraftedRingAttributes::lookup(kRing);
    firstAbility = UniqueItemRules::ringAttributeAbility(kRing);
    ASSERT_TRUE(first && firstAbility);
    EXPECT_EQ(items::CraftedRingAttributes::lookup(kRing), first);
    EXPECT_EQ(UniqueItemRules::ringAttributeAbility(kRing), firstAbility);
  }
  {
    auto other = std::make_unique<WorldRuleSets>();
    WorldRulesInForce inForce(other.get());
    const items::RingAbility* second = items::CraftedRingAttributes::lookup(kRing);
    AbilityRef secondAbility = UniqueItemRules::ringAttributeAbility(kRing);
    ASSERT_TRUE(second && secondAbility);
    EXPECT_NE(second, first);
    EXPECT_NE(secondAbility, firstAbility);
    EXPECT_EQ(second->lines, first->lines);
    EXPECT_DOUBLE_EQ(secondAbility->attackSpeedPercent, 60);
  }
  // Neither world's records are the thread's own either.
  EXPECT_NE(items::CraftedRingAttributes::lookup(kRing), first);
  WorldRulesInForce inForce(world.get());
  EXPECT_EQ(items::CraftedRingAttributes::lookup(kRing), first);
  EXPECT_EQ(first->text, "+60% attack speed");
  EXPECT_EQ(UniqueItemRules::ringAttributeAbility(kRing), firstAbility);
}

TEST(UniqueScalingTest, ScalingRules) {
  EXPECT_EQ(UniqueItemRules::scaleDamageReceived(1, 0, 90), 1);
  EXPECT_EQ(UniqueItemRules::scaleDamageReceived(0, 0, 90), 0);
  EXPECT_EQ(UniqueItemRules::scaleDamageReceived(-5, 10, 0), -5);
  EXPECT_EQ(UniqueItemRules::scaleDamageReceived(100, -20, 200), 8);  // absorb held to 90
  EXPECT_EQ(UniqueItemRules::scaleDamageDealt(100, 10, 10), 121);
  EXPECT_EQ(UniqueItemRules::scaleByHealingReceivedPercent(100, -150), 0);
}

TEST_F(UniqueRulesTest, AccountKeyAndBindings) {
  HeadlessActor& a = player();
  a.accountId = "   ";
  EXPECT_EQ(UniqueItemRules::accountKey(a), std::string(items::kNameKeyPrefix) + "Ann");
  a.accountId = "  acct-1 ";
  EXPECT_EQ(UniqueItemRules::accountKey(a), "acct-1");

  HeadlessInventoryEntry recipe = item(404);
  UniqueItemRules::ensureBinding(recipe, a);
  EXPECT_EQ(recipe.boundPlayerName, "acct-1");
  HeadlessInventoryEntry foreign = item(404);
  foreign.boundPlayerName = "acct-2";
  UniqueItemRules::ensureBinding(foreign, a);
  EXPECT_EQ(foreign.boundPlayerName, "acct-2");
  EXPECT_FALSE(UniqueItemRules::actorOwnsBinding(a, foreign));
  HeadlessInventoryEntry sword = item(100);
  sword.boundPlayerName = "acct-2";
  EXPECT_TRUE(UniqueItemRules::actorOwnsBinding(a, sword));
  EXPECT_FALSE(UniqueItemRules::bindingOf(sword));
  UniqueItemRules::ensureBinding(sword, a);
  EXPECT_FALSE(sword.boundPlayerName);
  EXPECT_TRUE(UniqueItemRules::actorOwnsBinding(a, item(404)));

  HeadlessInventoryEntry crafted = item(100);
  crafted.craft = items::CraftedItemData{"Forged", {77}, 0, 100, 0, std::nullopt};
  EXPECT_TRUE(UniqueItemRules::canDrop(crafted));
  EXPECT_FALSE(UniqueItemRules::canListOnMarketplace(crafted));
  EXPECT_FALSE(UniqueItemRules::canDrop(recipe));
  EXPECT_FALSE(UniqueItemRules::canListOnMarketplace(recipe));
}

TEST_F(UniqueRulesTest, MeleeWeaponClassTest) {
  EXPECT_TRUE(UniqueItemRules::isMeleeWeaponClass(100));
  EXPECT_FALSE(UniqueItemRules::isMeleeWeaponClass(102));  // wand
  EXPECT_FALSE(UniqueItemRules::isMeleeWeaponClass(103));  // ammunition
  EXPECT_FALSE(UniqueItemRules::isMeleeWeaponClass(9999));
  EXPECT_FALSE(UniqueItemRules::isMeleeWeaponClass(300));
}

}  // namespace
}  // namespace vorthune::build_test
