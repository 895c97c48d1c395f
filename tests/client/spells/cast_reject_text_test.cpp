// The banner texts of refused casts and the diagnostics line.
#include <gtest/gtest.h>

#include "support/named_spells.h"
#include "components/game/spells/cast_reject_text.h"
#include "spell_fixture.h"

using namespace vorthune;
using namespace vorthune::spell_test;

namespace {

// The spell name stays the same throughout, so the table also shows which texts leave it out:
// dead, range, line_of_sight and full_health. Two pairs share one text, no_target with
// not_targeting_caster and no_space with no_landing. A code without a text of its own is put in
// parentheses, and an empty one leaves them empty.
TEST(CastRejectText, EveryCodeHasItsTextAndUnknownCodesAreNamed) {
  struct Case {
    const char* reason;
    const char* text;
  };
  const Case cases[] = {
      {"night_reign_darkness", "Leap does not work in this darkness"},
      {"skill", "Leap is not learned in your skill tree"},
      {"dead", "Cannot cast while dead"},
      {"stunned", "Cannot cast Leap while stunned"},
      {"class", "Leap is not available to your class"},
      {"level", "Your level is too low for Leap"},
      {"locked", "Leap is not unlocked yet"},
      {"cooldown", "Leap is still on cooldown"},
      {"mana", "Not enough mana for Leap"},
      {"active", "Leap is already active"},
      {"safe_zone", "Leap cannot be cast in a safe zone"},
      {"range", "Target out of range"},
      {"line_of_sight", "Target not in line of sight"},
      {"no_target", "No valid target for Leap"},
      {"not_targeting_caster", "No valid target for Leap"},
      {"full_health", "Already at full health"},
      {"no_space", "No room to cast Leap here"},
      {"no_landing", "No room to cast Leap here"},
      {"", "Could not cast Leap ()"},
  };
  for (const Case& c : cases) EXPECT_EQ(CastRejectText::forReason(c.reason, "Leap"), c.text) << c.reason;
  EXPECT_EQ(CastRejectText::forReason("weird_code", "Light Healing"), "Could not cast Light Healing (weird_code)");
}

// Refusals pile up as the test goes on, so each new text proves that its check comes before those
// still standing: class, then stun, cooldown, mana and range. Moving a step changes what the later
// ones prove.
TEST_F(SpellFixture, PreCheckExplainsInTheOrderOfTheGate) {
  hero->enableAll = true;
  const SpellDef& hmm = Spells::heavyMagicMissile();
  EXPECT_EQ(Spells::castRefusal(*hero, hmm), "Select a target first");
  auto far = monster(5 + 8, 5);
  hero->setTarget(far.get());
  EXPECT_EQ(Spells::castRefusal(*hero, hmm), "Target out of range");
  hero->heroMana = 3;
  EXPECT_EQ(Spells::castRefusal(*hero, hmm), "Not enough mana (8 needed)");
  // The remaining 0.2 s reads as 1s, so the wait is rounded up to whole seconds. The hero still
  // has 3 mana of 8, which the cooldown text now hides.
  Spells::applyAuthoritativeCooldown(9002, 0.2, hero->ui);
  EXPECT_EQ(Spells::castRefusal(*hero, hmm), "Heavy Magic Missile ready in 1s");
  hero->applyStun(3);
  EXPECT_EQ(Spells::castRefusal(*hero, hmm), "Cannot cast Heavy Magic Missile while stunned");
  // A stunned light healing is not refused for the stun.
  EXPECT_EQ(Spells::castRefusal(*hero, Spells::lightHealing()), "Not enough mana (20 needed)");
  hero->enableAll = false;
  hero->classId = "none";
  EXPECT_EQ(Spells::castRefusal(*hero, hmm), "Heavy Magic Missile is not available to your class");
}

// With 9031 among the toggles, neither the empty mana nor the 5 s cooldown counts. Once the
// toggles are cleared the same cooldown refuses again, ahead of the mana.
TEST_F(SpellFixture, RunningToggleIsNeverRefused) {
  hero->enableAll = true;
  hero->toggles = {9031};
  hero->heroMana = 0;
  Spells::applyAuthoritativeCooldown(9031, 5, hero->ui);
  EXPECT_EQ(Spells::castRefusal(*hero, Spells::magicShield()), std::nullopt);
  hero->toggles.clear();
  EXPECT_EQ(Spells::castRefusal(*hero, Spells::magicShield()), "Magic Shield ready in 5s");
}

TEST_F(SpellFixture, DiagnosticsLineNamesEveryState) {
  hero->channel = 9010;
  Spells::_enterLaunchMode(*hero, 9002);
  EXPECT_EQ(Spells::castDiagnostics(*hero, 9002, "client"),
            "[VYRE-DIAG] cast refused spell=9002 by=client mana=1000/8 cd=0.00 stunned=false leaping=false "
            "channel=9010 soul=false dying=false safeZone=false launch=9002");
  // The id 4242 gets its line all the same, with a cost and a cooldown of zero, and the text after
  // by= is the caller's own.
  EXPECT_NE(Spells::castDiagnostics(*hero, 4242, "sim:x").find(" by=sim:x mana=1000/0 cd=0.00 "), std::string::npos);
}

}  // namespace
