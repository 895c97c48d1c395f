// Which unique abilities are in force, how they scale damage, and bindings.
#include "sim/character_build/unique_item_rules.h"
#include "sim/character_build/build_fixture.h"
#include "sim/protocol/crafted_item_data.h"
#include "sim/step/world_rule_sets.h"

namespace vorthune::build_test {
namespace {

class UniqueRulesTest : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    table[100] = std::make_shared<const UniqueWeaponAbility>(
        UniqueWeaponAbility{.attackSpeedPercent = 25, .lifeStealPercent = 3.3, .cleaveDamagePercent = 60});
    table[101] = std::make_shared<const UniqueWeaponAbility>(
        UniqueWeaponAbility{.attackSpeedPercent = 50, .lifeStealPercent = 3.3, .cleaveDamagePercent = 80});
    table[103] = table[101];
    table[300] = std::make_shared<const UniqueWeaponAbility>(
        UniqueWeaponAbility{.staticChainTargets = 2, .staticDamagePercent = 50, .staticRechargeSeconds = 5});
    table[301] = std::make_shared<const UniqueWeaponAbility>(
        UniqueWeaponAbility{.staticChainTargets = 3, .staticDamagePercent = 70, .staticRechargeSeconds = 3});
    BuildForgePort::current().weaponAbility = [this](int64_t id) { return id < 300 ? find(id) : nullptr; };
    BuildForgePort::current().accessoryAbility = [this](int64_t id) { return id >= 300 ? find(id) : nullptr; };
  }
  AbilityRef find(int64_t id) const {
    auto it = table.find(id);
    return it == table.end() ? nullptr : it->second;
  }
  std::map<int64_t, AbilityRef> table;
};

TEST_F(UniqueRulesTest, StackingFamiliesAddAndOthersTakeTheStrongest) {
  HeadlessActor& a = player();
  a.equipment[1] = item(100);
  a.equipment[3] = item(101);
  EXPECT_DOUBLE_EQ(UniqueItemRules::attackSpeedPercentForActor(a), 75);
  const HitUniqueValues hit = UniqueItemRules::hitValuesForActor(a);
  EXPECT_NEAR(hit.lifeStealPercent, 6.6, 1e-9);
  EXPECT_DOUBLE_EQ(hit.cleavePercent, 80);
  EXPECT_DOUBLE_EQ(UniqueItemRules::cleaveDamagePercentForActor(a), 80);

  // A bow in the main hand and nothing else: no melee weapon, no Cleave.
  a.equipment.erase(3);
  a.equipment[1] = item(103);
  EXPECT_DOUBLE_EQ(UniqueItemRules::cleaveDamagePercentForActor(a), 0);
}

TEST_F(UniqueRulesTest, MultiNumberEffectsComeFromOneAbility) {
  HeadlessActor& a = player();
  a.equipment[4] = item(300);
  a.equipment[5] = item(301);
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
  HeadlessActor& a = player();
  HeadlessInventoryEntry sword = item(100);
  sword.craft = items::CraftedItemData{"Forged", {77}, 0, 100, 0, std::nullopt};
  a.equipment[1] = sword;
  EXPECT_DOUBLE_EQ(UniqueItemRules::attackSpeedPercentForActor(a), 0);
  BuildForgePort::current().passiveAbility = [](int64_t id) -> AbilityRef {
    if (id != 77) return nullptr;
    return std::make_shared<const UniqueWeaponAbility>(UniqueWeaponAbility{.attackSpeedPercent = 12});
  };
  EXPECT_DOUBLE_EQ(UniqueItemRules::attackSpeedPercentForActor(a), 12);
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
