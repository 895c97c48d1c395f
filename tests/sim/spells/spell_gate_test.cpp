// The cast gate's order, the switch-off rule, cooldowns with the offensive
// lockout, the mana cost with its surcharges, and class access.
#include <gtest/gtest.h>

#include "core/spell_ids.h"
#include "sim/progression/character_progress.h"
#include "sim/spells/spell_access.h"
#include "sim/spells/spell_power_mana.h"
#include "spell_fixture.h"

namespace vorthune::spell_test {
namespace {

// Puts the gate's three outcomes into one string: "off" for a switch-off, empty for an accepted
// cast, otherwise the reason. The actor is passed as const, so asking costs nothing and a test can
// ask again after changing a single field.
class SpellGate : public SpellWorld {
 protected:
  std::string gate(const HeadlessActor& a, int64_t spellId) {
    const SpellCastGateResult r = SpellCastGate::validate(a, false, spellId);
    // Asked before acceptance, since a switch-off would otherwise be lost among the plain results.
    if (r.toggleOff) return "off";
    return r.accepted ? "" : r.reason;
  }
};

TEST_F(SpellGate, RefusesInItsFixedOrder) {
  struct Case {
    const char* name;
    int64_t hp;
    double stun;
    int64_t floor;
    const char* classId;
    int64_t spellId;
    int64_t mana;
    const char* reason;
  };
  // The first two rows break two rules at once, and the reason shows which is checked first: hp 0
  // with a stun gives "dead", a stun with an unknown id gives "stunned". The other rows come in
  // pairs or break one rule, such as 9 mana against a cost of 10, where exactly 10 is enough.
  const Case cases[] = {
      {"dead beats stunned", 0, 3, kFloor, "iceMage", 9012, 500, "dead"},
      {"stunned beats unknown", 50, 3, kFloor, "iceMage", 9999, 500, "stunned"},
      {"no catalogue row", 50, 0, kFloor, "iceMage", 9999, 500, "unknown"},
      {"light spell in the darkness", 50, 0, 104, "iceMage", 9007, 500, "night_reign_darkness"},
      {"light spell elsewhere", 50, 0, kFloor, "iceMage", 9007, 500, ""},
      {"another class's spell", 50, 0, kFloor, "fireMage", 9012, 500, "class"},
      {"tree node missing", 50, 0, kFloor, "natureMage", 9037, 500, "skill"},
      {"short of mana", 50, 0, kFloor, "fireMage", 9001, 9, "mana"},
      {"exactly the cost", 50, 0, kFloor, "fireMage", 9001, 10, ""},
  };
  for (const Case& c : cases) {
    // A new actor for each row, outside any world, so no stun or death carries over.
    HeadlessActor a("x", c.floor, 32, 32);
    a.hp = c.hp;
    a.stunnedSeconds = c.stun;
    a.hunterClassId = c.classId;
    a.mana = c.mana;
    a.maxMana = 500;
    EXPECT_EQ(gate(a, c.spellId), c.reason) << c.name;
  }
}

// The shield is up, the mana is 0 and 4 seconds of cooldown remain. The level is checked before
// the switch-off, so the first answer is "level"; after that the running shield skips both
// cooldown and mana.
TEST_F(SpellGate, ASwitchOffNeedsTheLevelButNeitherCooldownNorMana) {
  HeadlessActor a("x", kFloor, 32, 32);
  a.hunterClassId = "iceMage";
  a.magicShieldActive = true;
  a.mana = 0;
  a.spellCooldowns.set(spell_ids::kMagicShield, 4.0);
  EXPECT_EQ(gate(a, spell_ids::kMagicShield), "level");
  // Level 5 is exactly the unlock level in the shield's row.
  a.experience = CharacterProgress::experienceForLevel(5);
  EXPECT_EQ(gate(a, spell_ids::kMagicShield), "off");
  a.magicShieldActive = false;
  // With the shield down this is an ordinary cast. Both cooldown and mana would refuse it, and the
  // cooldown is named first.
  EXPECT_EQ(gate(a, spell_ids::kMagicShield), "cooldown");
}

TEST_F(SpellGate, StrongHasteWhileHasteRunsIsANewCast) {
  // Replaces the shared catalogue, which has no rows for the two haste spells; the fixture clears
  // it afterwards.
  SpellBalanceData::loadFromJsonString(R"({"spells": [{"id": 9005}, {"id": 9006}]})");
  HeadlessActor a("x", kFloor, 32, 32);
  a.hunterClassId = "fireMage";
  // The actor remembers which haste is running. Casting that same id switches it off, any other id
  // counts as a new cast.
  a.hasteSpellId = spell_ids::kHaste;
  EXPECT_EQ(gate(a, spell_ids::kHaste), "off");
  EXPECT_EQ(gate(a, spell_ids::kStrongHaste), "");
}

TEST_F(SpellGate, AnOffensiveCastLocksTheOtherOffensiveSpellsForTwoSeconds) {
  HeadlessActor a("x", kFloor, 32, 32);
  a.hunterClassId = "iceMage";
  a.mana = a.maxMana = 500;
  SpellCastGate::applyPayment(a, 9012, 0);
  EXPECT_DOUBLE_EQ(a.offensiveCooldownRemaining, 2.0);
  // The id is kept beside the timer so that the gate can let this one spell past the lockout.
  EXPECT_EQ(a.offensiveCooldownSpellId, 9012);
  EXPECT_DOUBLE_EQ(*a.spellCooldowns.find(9012), 2.0);  // the catalogue's default
  // Removes the spell's own cooldown, leaving the lockout as the one timer under test.
  a.spellCooldowns.erase(9012);
  EXPECT_EQ(gate(a, 9012), "") << "the lockout's own spell follows its own cooldown";
  EXPECT_EQ(gate(a, spell_ids::kIceWave), "cooldown") << "another ice spell is locked out";
  EXPECT_EQ(gate(a, spell_ids::kLightHealing), "") << "heals pass";
}

TEST_F(SpellGate, CooldownTickAndTheAllSpellCooldown) {
  HeadlessActor a("x", kFloor, 32, 32);
  a.spellCooldowns.set(9012, 0.4);
  a.spellCooldowns.set(9013, 0.6);
  a.spellCooldowns.set(9001, 5.0);
  // An entry that runs out is erased, not kept at zero: 0.4 less 0.5 is gone, while 0.6 leaves
  // 0.1.
  SpellCastGate::tickSpellCooldowns(a, 0.5);
  EXPECT_EQ(a.spellCooldowns.find(9012), nullptr);
  EXPECT_NEAR(*a.spellCooldowns.find(9013), 0.1, 1e-9);
  // Raises each cooldown to at least 3 seconds and shortens none: 0.1 becomes 3, 4.5 stays.
  SpellCastGate::applyAllSpellCooldown(a, 3.0);
  EXPECT_DOUBLE_EQ(*a.spellCooldowns.find(9001), 4.5);
  EXPECT_DOUBLE_EQ(*a.spellCooldowns.find(9013), 3.0);
  EXPECT_DOUBLE_EQ(*a.spellCooldowns.find(9031), 3.0) << "spells without an entry get one";
}

TEST_F(SpellGate, GroundSlamKeepsTheBrawlersFloor) {
  // The brawler's 0.875 is 1.75 times 0.5. The swordsman gets 1.0 times 0.5 from the same
  // arguments, so the last one counts for the brawler alone.
  EXPECT_DOUBLE_EQ(combat_math::authoritativeGroundSlamCooldownSeconds("brawler", 1.0, 0.5, 1.75), 0.875);
  EXPECT_DOUBLE_EQ(combat_math::authoritativeGroundSlamCooldownSeconds("swordsman", 1.0, 0.5, 1.75), 0.5);
}

TEST(SpellPowerMana, LevelCostAndSurcharges) {
  SpellBalanceData::loadFromJsonString(R"({"spells": [
    {"id": 9012, "manaCost": 20, "manaCostPerLevel": 0.5, "unlockLevel": 1, "areaRadius": 2,
     "power": {"flatDamageMin": 1, "flatDamageMax": 1}},
    {"id": 9001, "manaCost": 10, "power": {"healBase": 5}}]})");
  EXPECT_EQ(SpellPowerMana::castBaseForLevel(9012, 20, 10), 25);
  EXPECT_EQ(SpellPowerMana::castBaseForLevel(9012, 20, 1), 20);
  // Without a manaCostPerLevel the cost stays at 10 even at level 40.
  EXPECT_EQ(SpellPowerMana::castBaseForLevel(9001, 10, 40), 10);
  auto ability = [](UniqueWeaponAbility a) { return std::make_shared<const UniqueWeaponAbility>(std::move(a)); };
  struct Case {
    const char* name;
    std::vector<AbilityRef> abilities;
    int64_t spellId, cost, expected;
  };
  // A cooldown cut costs four times its percentage: two cuts of 30 make 60, capped at 50, so 200 %
  // is added and 25 becomes 75. Echo adds its own percentage, so 10 % on 25 is 27.5 and is charged
  // as 28. The cooldown surcharge also falls on the heal 9001, the echo surcharge does not.
  const Case cases[] = {
      {"two 30 % cooldown cuts cap at 50: x3", {ability({.cooldownReductionPercent = 30}),
                                                ability({.cooldownReductionPercent = 30})}, 9001, 25, 75},
      {"10 % on 25 rounds up", {ability({.echoChancePercent = 10})}, 9012, 25, 28},
      {"echo counts the largest only", {ability({.echoChancePercent = 15}), ability({.echoChancePercent = 20})},
       9012, 100, 120},
      {"echo spares heals", {ability({.echoChancePercent = 20})}, 9001, 100, 100},
      {"static charge needs its damage", {ability({.staticChainTargets = 2})}, 9012, 100, 100},
      {"static charge of 2 targets", {ability({.staticChainTargets = 2, .staticDamagePercent = 60})}, 9012, 100,
       140},
      {"a free spell stays free", {ability({.cooldownReductionPercent = 30})}, 9001, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SpellPowerMana::scale(c.spellId, c.cost, c.abilities), c.expected) << c.name;
  // The text follows the same factors: 5 times 4 gives 20 % on all spells, and 10 times 4 gives 40
  // % on offensive ones.
  EXPECT_EQ(SpellPowerMana::surchargeLines({.cooldownReductionPercent = 5, .spellDamagePercent = 10}),
            (std::vector<std::string>{"+20% mana cost of all spells", "+40% mana cost of offensive spells"}));
  EXPECT_EQ(SpellPowerMana::surchargeLines({.echoChancePercent = 0.3}),
            (std::vector<std::string>{"+0.3% mana cost of offensive spells"}));
  // No fixture stands behind this test, so it has to clear the static table itself or its two rows
  // would reach the next one.
  SpellBalanceData::reset();
}

TEST(SpellAccess, ClassesElementsAndFixedSets) {
  struct Case {
    const char* classId;
    int64_t spellId;
    bool visible;
  };
  // Several spells appear with two classes, one that sees them and one that does not: 9026 is open
  // to the deathMage but closed to the necromancer, 9003 open to the fireMaulerWarrior but closed
  // to the sorcerer. Even the class "none" sees 9001.
  const Case cases[] = {
      {"none", 9001, true},        {"none", 9005, false},       {"archer", 9005, true},
      {"necromancer", 9004, true}, {"necromancer", 9026, false}, {"deathMage", 9026, true},
      {"deathMage", 9024, true},   {"fireMage", 9039, false},   {"swordsman", 9041, false},
      {"fireMaulerWarrior", 9003, true},        {"sorcerer", 9003, false},   {"sorcerer", 9047, true},
      {"brawler", 9050, true},     {"archer", 9050, false},     {"stalker", 9072, true},
      {"vampire", 9017, true},     {"archer", 9057, false},     {"iceMage", 9063, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SpellAccess::spellVisibleForClassId(c.classId, c.spellId), c.visible) << c.classId << " " << c.spellId;
  }
  // A missing class id is a case of its own and hides the spell, here 9003.
  EXPECT_FALSE(SpellAccess::spellVisibleForClassId(std::nullopt, 9001 + 2));
  EXPECT_EQ(SpellAccess::elementForSpellId(9001), "physical");
  EXPECT_EQ(SpellAccess::elementForSpellId(9056), "death");
  EXPECT_TRUE(ToggleSpells::isToggle(9041));
  EXPECT_FALSE(ToggleSpells::isToggle(9032));
  EXPECT_TRUE(SpellAccess::startsCooldownAfterEffectEnds(9072));
  EXPECT_TRUE(RuneSpells::isMagicWallRune(8607));
  EXPECT_FALSE(RuneSpells::isSpellRune(8606));
}

}  // namespace
}  // namespace vorthune::spell_test
