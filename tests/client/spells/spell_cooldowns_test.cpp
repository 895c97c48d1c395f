// The client's cooldowns: predictions and the simulation's answers, the
// offensive lockout, the all-spell cooldown, the ready sound and the bar's
// refresh throttle.
#include <gtest/gtest.h>

#include "support/named_spells.h"
#include "spell_fixture.h"

using namespace vorthune;
using namespace vorthune::spell_test;

namespace {

// Two heavy missiles with a damage profile, so the balance data counts them
// as offensive; light healing stays support.
constexpr const char* kOffensiveBalance = R"({"spells": [
    {"id": 9002, "manaCost": 8, "cooldownSeconds": 2, "power": {"damageMinX": 1}},
    {"id": 9014, "manaCost": 8, "cooldownSeconds": 2, "power": {"damageMinX": 1}},
    {"id": 9001, "manaCost": 20, "cooldownSeconds": 2, "power": {"healBase": 15}}]})";

TEST_F(SpellFixture, FirstAcceptanceOfTwoPendingCastsKeepsThePrediction) {
  const SpellDef& hmm = Spells::heavyMagicMissile();
  Spells::_startProvisionalCooldown(*hero, hmm);
  Spells::_startProvisionalCooldown(*hero, hmm);
  EXPECT_EQ(Spells::provisionalCooldowns().pending(9002), 2);
  Spells::noteCastAccepted(9002, 0);
  EXPECT_TRUE(Spells::isOnCooldown(9002));
  Spells::noteCastAccepted(9002, 0);
  EXPECT_FALSE(Spells::isOnCooldown(9002));
  // An answer with nothing pending changes nothing.
  Spells::noteCastAccepted(9002, 0);
  EXPECT_EQ(Spells::provisionalCooldowns().pending(9002), 0);
}

TEST_F(SpellFixture, RefusalsKeepTheGuessOnlyForRealCooldownsAndSafeZones) {
  struct Case {
    const char* reason;
    bool keeps;
  };
  for (const Case c : {Case{"cooldown", true}, Case{"safe_zone", true}, Case{"mana", false}, Case{"range", false}}) {
    SCOPED_TRACE(c.reason);
    Spells::_cooldowns() = Spells::CooldownState{};
    Spells::_startProvisionalCooldown(*hero, Spells::heavyMagicMissile());
    Spells::noteCastRejected(9002, c.reason, hero->ui);
    EXPECT_EQ(Spells::isOnCooldown(9002), c.keeps);
  }
}

TEST_F(SpellFixture, TheSimulationsSecondsReplaceThePredictionAndMarkTheReadyPing) {
  Spells::_startProvisionalCooldown(*hero, Spells::heavyMagicMissile());
  Spells::noteCastAccepted(9002, 12);
  Spells::applyAuthoritativeCooldown(9002, 12, hero->ui, 0);
  EXPECT_DOUBLE_EQ(Spells::cooldownRemaining(9002), 12);
  Spells::tick(11.9, hero->ui);
  EXPECT_TRUE(hero->sounds.empty());
  Spells::tick(0.2, hero->ui);
  EXPECT_EQ(hero->sounds, (std::vector<std::string>{"ui/hotbar_ready"}));
}

TEST_F(SpellFixture, ReadyPingPlaysForTenSecondsAndNotForLessOrForAGuess) {
  struct Case {
    double seconds;
    bool local;
    bool pings;
  };
  for (const Case c : {Case{10, true, true}, Case{9.9, true, false}, Case{15, false, false}}) {
    SCOPED_TRACE(c.seconds);
    Spells::_cooldowns() = Spells::CooldownState{};
    hero->sounds.clear();
    SpellDef::Changes ch;
    ch.cooldownSeconds = c.seconds;
    const SpellDef spell = Spells::_spell(9005).copyWith(ch);
    if (c.local)
      Spells::_startCooldown(*hero, spell);
    else
      Spells::_startProvisionalCooldown(*hero, spell);
    Spells::tick(c.seconds + 0.05, hero->ui);
    EXPECT_FALSE(Spells::isOnCooldown(9005));
    EXPECT_EQ(hero->sounds.size(), c.pings ? 1u : 0u);
  }
}

TEST_F(SpellFixture, OffensiveLockoutBlocksOtherOffensiveSpellsButNotItsAnchorOrSupport) {
  SpellBalanceData::loadFromJsonString(kOffensiveBalance);
  Spells::applyBalanceImports();
  hero->cooldownCut = 50;  // the lockout shrinks with the offensive multiplier
  SpellDef::Changes ch;
  ch.cooldownSeconds = 0.5;
  Spells::_startCooldown(*hero, Spells::_spell(9002).copyWith(ch));
  EXPECT_DOUBLE_EQ(Spells::cooldownRemaining(9002), 0.25);
  EXPECT_DOUBLE_EQ(Spells::cooldownRemaining(9014), 1.0);
  EXPECT_DOUBLE_EQ(Spells::cooldownTotal(9014, *hero), 1.0);
  EXPECT_FALSE(Spells::isOnCooldown(9001));
  Spells::tick(1.0, hero->ui);
  EXPECT_FALSE(Spells::isOnCooldown(9014));
  EXPECT_FALSE(Spells::_cooldowns().offensiveGroupSpellId);
}

TEST_F(SpellFixture, AllSpellCooldownOnlyRaisesShorterCooldowns) {
  Spells::applyAuthoritativeCooldown(9002, 5, hero->ui);
  Spells::applyAuthoritativeCooldown(9014, 1, hero->ui);
  Spells::applyAuthoritativeAllSpellCooldown(3, hero->ui);
  EXPECT_DOUBLE_EQ(Spells::cooldownRemaining(9002), 5);
  EXPECT_DOUBLE_EQ(Spells::cooldownRemaining(9014), 3);
  EXPECT_DOUBLE_EQ(Spells::cooldownRemaining(9072), 3);
  Spells::resetAllCooldowns(hero->ui);
  EXPECT_FALSE(Spells::isOnCooldown(9002));
}

TEST_F(SpellFixture, BarRefreshesEveryTenthOfASecondAndAtOnceWhenACooldownEnds) {
  Spells::applyAuthoritativeCooldown(9002, 1.0, hero->ui);
  hero->actionBarRefreshes = 0;
  // Steps of 1/32 s: exact, and four of them pass 0.1 s.
  for (int i = 0; i < 12; ++i) Spells::tick(0.03125, hero->ui);
  EXPECT_EQ(hero->actionBarRefreshes, 3);
  Spells::tick(0.75, hero->ui);  // the cooldown ends: at once
  EXPECT_EQ(hero->actionBarRefreshes, 4);
  // The frame tick walks only running cooldowns: an ended one leaves none.
  EXPECT_TRUE(Spells::_cooldowns().cooldownLeft.empty());
  Spells::tick(0.05, hero->ui);  // nothing runs: no refresh at all
  EXPECT_EQ(hero->actionBarRefreshes, 4);
}

TEST_F(SpellFixture, StealthSpellsPredictNothingAndGroundSlamUsesTheSlamRule) {
  Spells::_startProvisionalCooldown(*hero, Spells::nightDash());
  EXPECT_FALSE(Spells::isOnCooldown(9032));
  Spells::startCooldownAfterStealthEnded(*hero, 9032);
  EXPECT_DOUBLE_EQ(Spells::cooldownRemaining(9032), 12);
  Spells::startCooldownAfterStealthEnded(*hero, 9002);  // not a stealth spell
  EXPECT_FALSE(Spells::isOnCooldown(9002));

  hero->classId = "brawler";
  SpellDef::Changes ch;
  ch.cooldownSeconds = 1.0;
  Spells::_startProvisionalCooldown(*hero, Spells::groundSlam().copyWith(ch));
  // The brawler's slam keeps the tank floor of the balance data (1.75 s).
  EXPECT_DOUBLE_EQ(Spells::cooldownRemaining(9050), 1.75);
}

}  // namespace
