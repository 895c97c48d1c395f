// Hit counters, charges and cooldowns of unique abilities.
#include <gtest/gtest.h>

#include "sim/combat/combat_state.h"
#include "sim/progression/unique_proc_state.h"

namespace vorthune {
namespace {

TEST(UniqueProcStateTest, EveryThirdHitFiresAndZeroRestarts) {
  CombatWorldState combat;  // the one home of the every-N-th counters
  std::vector<bool> fired;
  for (int i = 0; i < 6; ++i) fired.push_back(combat.registerEveryNth("p", "thunderclap", 3));
  EXPECT_EQ(fired, (std::vector<bool>{false, false, true, false, false, true}));
  combat.registerEveryNth("p", "thunderclap", 3);
  EXPECT_FALSE(combat.registerEveryNth("p", "thunderclap", 0));
  EXPECT_FALSE(combat.registerEveryNth("p", "thunderclap", 2));  // counting from 0 again

  UniqueAccessoryProcState s;
  std::vector<bool> kindle;
  for (int i = 0; i < 6; ++i) kindle.push_back(s.registerKindleHit("p", 3));
  EXPECT_EQ(kindle, fired);
  EXPECT_TRUE(s.registerKindleHit("p", 1));
}

TEST(UniqueProcStateTest, StaticRechargesAndLeaversLoseTheirStateButNotTheirCooldowns) {
  UniqueAccessoryProcState s;
  EXPECT_TRUE(s.consumeStaticCharge("p", 3));
  EXPECT_FALSE(s.consumeStaticCharge("p", 3));
  auto everyone = [](const std::string&) { return true; };
  s.tick(everyone, 0);
  EXPECT_FALSE(s.staticCharged("p"));
  s.tick(everyone, 3);
  EXPECT_TRUE(s.staticCharged("p"));

  s.armLastStand("acct", "p", 4, 60);
  s.armRebirth("acct", 90);
  s.rememberDeadeyeTarget("p", uniqueMonsterTargetKey(7));
  s.registerKindleHit("p", 5);
  s.tick([](const std::string&) { return false; }, 1);  // p left the world
  EXPECT_DOUBLE_EQ(s.lastStandBuffRemaining("p"), 0);
  EXPECT_TRUE(s.isNewDeadeyeTarget("p", "m:7"));
  EXPECT_FALSE(s.registerKindleHit("p", 2)) << "the kindle count restarted";
  EXPECT_DOUBLE_EQ(s.lastStandCooldownRemaining("acct"), 59);
  EXPECT_DOUBLE_EQ(s.rebirthCooldownRemaining("acct"), 89);
  s.raiseRebirthCooldown("acct", 30);
  EXPECT_DOUBLE_EQ(s.rebirthCooldownRemaining("acct"), 89);
}

TEST(UniqueProcStateTest, PassiveKeysAndLabels) {
  EXPECT_EQ(unique_passive_cooldown::tryParse("mana_rebound"), UniquePassiveCooldown::manaRebound);
  EXPECT_FALSE(unique_passive_cooldown::tryParse("static_charge"));
  EXPECT_FALSE(unique_passive_cooldown::persistent(UniquePassiveCooldown::staticCharge));
  EXPECT_EQ(momentumHudLabel(0, 50), "");
  EXPECT_EQ(momentumHudLabel(10, 249.6), "x10 +250%");
  EXPECT_EQ(uniqueActorTargetKey("p"), "a:p");
}

}  // namespace
}  // namespace vorthune
