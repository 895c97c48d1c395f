// The local cast road: the gate, launch mode, paying and locking, the cast
// intent and the simulation's answers.
#include "sim/combat/spell_damage_authority.h"
#include <gtest/gtest.h>

#include "components/game/spells/cast_reject_text.h"
#include "components/game/items/item.h"
#include "components/game/spells/spell_casts.h"
#include "sim/protocol/event_combat.h"
#include "spell_fixture.h"

using namespace vorthune;
using namespace vorthune::spell_test;

namespace {

// Presses spells on a hero whose output is recorded and reads back what each press left: mana,
// cooldowns, the armed spell, relayed effects and sent intents. Without recordIntents() a cast
// pays on the spot, and heals and bleeding apply locally. With it the intent goes out and the mana
// stays until applySpellCastEvent() brings the simulation's answer. Cooldowns and launch mode are
// reached through static calls and shared by successive casts, so tests that press several times
// reset them in between.
TEST_F(SpellFixture, StunnedOnlyTheHealsPassTheGate) {
  hero->enableAll = true;
  auto rat = monster(6, 5);
  struct Case {
    int64_t id;
    bool passes;
  };
  for (const Case c : {Case{9001, true}, Case{9034, true}, Case{9035, true}, Case{9037, true}, Case{9002, false},
                       Case{9004, false}, Case{9005, false}, Case{9031, false}}) {
    SCOPED_TRACE(c.id);
    // An earlier round's cooldown or armed spell must not decide this one, so both are cleared
    // before the stun is tested.
    Spells::_cooldowns() = Spells::CooldownState{};
    Spells::_resetLaunchMode();
    // Below the maximum of 100, because light healing is also refused at full health and that
    // would hide the effect of the stun.
    hero->hitPoints = 40;
    hero->applyStun(5);  // light healing clears it again
    hero->setTarget(rat.get());
    EXPECT_EQ(Spells::cast(c.id, *hero), c.passes);
  }
}

TEST_F(SpellFixture, WithoutASubmitterTheCastPaysAtOnceAndSendsNothing) {
  auto rat = monster(7, 5);
  // The rat can be named in an intent, so the empty list below is due to the absent submitter and
  // not to an unnamed target.
  rat->netEntityId = 31;
  hero->setTarget(rat.get());
  ASSERT_TRUE(Spells::cast(9002, *hero));
  EXPECT_EQ(hero->heroMana, 1000 - 8);
  EXPECT_DOUBLE_EQ(Spells::cooldownRemaining(9002), 2);
  EXPECT_TRUE(f->intents.empty());
  ASSERT_EQ(hero->relayed.size(), 1u);
  EXPECT_EQ(hero->relayed[0].kind, "hmm");
  // On cooldown now: the second press is refused and takes nothing.
  EXPECT_FALSE(Spells::cast(9002, *hero));
  EXPECT_EQ(hero->heroMana, 1000 - 8);
}

TEST_F(SpellFixture, WithASubmitterTheIntentNamesTheVictimAndTheManaWaits) {
  // Recording puts a submitter in place, which moves the cast onto the path that waits for an
  // answer.
  f->recordIntents();
  f->creatureWorld->on.sessionActorId = [] { return std::optional<std::string>("actor-7"); };
  hero->classId = "fireMage";
  auto rat = monster(7, 6);
  rat->netEntityId = 31;
  hero->setTarget(rat.get());
  ASSERT_TRUE(Spells::cast(9014, *hero));
  EXPECT_EQ(hero->heroMana, 1000);  // the simulation takes it
  // The cooldown already runs, but is marked as a guess until the simulation confirms or corrects
  // it.
  EXPECT_TRUE(Spells::provisionalCooldowns().guessed(9014));
  ASSERT_EQ(casts().size(), 1u);
  const CastSpellIntent& onRat = *casts()[0];
  EXPECT_EQ(onRat.actorId, "local");
  // A monster is named by its entity id and leaves the target actor empty. The heal further down
  // does the reverse.
  EXPECT_EQ(onRat.entityId, 31);
  EXPECT_FALSE(onRat.targetActorId);
  EXPECT_EQ(onRat.centerTileX, 7);
  EXPECT_EQ(onRat.centerTileY, 6);
  EXPECT_EQ(onRat.element, "fire");

  // A heal on oneself carries the session's actor id.
  hero->enableAll = true;
  hero->hitPoints = 50;
  ASSERT_TRUE(Spells::castHealOnAlly(*hero, 9034, *hero));
  ASSERT_EQ(casts().size(), 2u);
  EXPECT_EQ(casts()[1]->targetActorId, "actor-7");
  EXPECT_FALSE(casts()[1]->entityId);
  EXPECT_EQ(hero->hitPoints, 50);  // the simulation heals
}

TEST_F(SpellFixture, PressingAnArmedSpellDisarmsItAndAnotherSpellReplacesIt) {
  hero->enableAll = true;
  ASSERT_TRUE(Spells::cast(9002, *hero));  // no target: armed
  EXPECT_EQ(Spells::launchSpellId(), 9002);
  // Disarming returns true just as arming does, so the result does not tell whether anything was
  // cast. The armed id and the mana do.
  EXPECT_TRUE(Spells::cast(9002, *hero));
  EXPECT_FALSE(Spells::launchSpellId());
  EXPECT_EQ(hero->heroMana, 1000);
  ASSERT_TRUE(Spells::cast(9002, *hero));
  ASSERT_TRUE(Spells::cast(9044, *hero));  // the blood missile takes its place
  EXPECT_EQ(Spells::launchSpellId(), 9044);
  // Tapping a target fires the armed spell and disarms.
  auto rat = monster(6, 5);
  hero->setTarget(rat.get());
  ASSERT_TRUE(Spells::tryLaunchOnTarget(*hero));
  EXPECT_FALSE(Spells::launchSpellId());
  // The shot uses up the target as well as the launch mode.
  EXPECT_EQ(hero->target(), nullptr);
  // A single payment of 8 for the shot: arming, disarming and replacing cost nothing.
  EXPECT_EQ(hero->heroMana, 1000 - 8);
  EXPECT_GT(rat->bleedingSeconds(), 0);
}

TEST_F(SpellFixture, GroundTapOutOfRangeIsSwallowedAndKeepsTheSpellArmed) {
  ASSERT_TRUE(Spells::cast(9002, *hero));
  // True means the tap was taken, not that a spell was cast. Column 15 is ten tiles from the hero
  // in column 5, so the spell stays armed for another try.
  EXPECT_TRUE(Spells::tryGroundCast(*hero, {16.0 * 15, 16.0 * 5}));
  EXPECT_EQ(Spells::launchSpellId(), 9002);
  EXPECT_EQ(hero->heroMana, 1000);
  // In range: cast and disarmed.
  EXPECT_TRUE(Spells::tryGroundCast(*hero, {16.0 * 9, 16.0 * 5}));
  EXPECT_FALSE(Spells::launchSpellId());
  EXPECT_EQ(hero->heroMana, 1000 - 8);
  // A spell channel swallows the tap before anything else.
  hero->channel = 9010;
  // Nothing is armed at this point, so it is the channel that takes the tap.
  EXPECT_TRUE(Spells::tryGroundCast(*hero, {0, 0}));
}

TEST_F(SpellFixture, SwitchingAToggleOffSendsWithoutPaymentExceptDenyDeath) {
  f->recordIntents();
  hero->enableAll = true;
  // Both toggles are set directly, so the casts below are the ones that switch them off and no
  // earlier payment or cooldown is in play.
  hero->toggles = {9031, 9038};
  ASSERT_TRUE(Spells::cast(9031, *hero));
  EXPECT_FALSE(hero->toggleActive(9031));
  EXPECT_FALSE(Spells::isOnCooldown(9031));
  ASSERT_TRUE(Spells::cast(9038, *hero));
  EXPECT_FALSE(hero->toggleActive(9038));
  // Unlike 9031, this spell goes on cooldown even when it is switched off. Both still send an
  // intent.
  EXPECT_TRUE(Spells::isOnCooldown(9038));
  EXPECT_EQ(casts().size(), 2u);
}

TEST_F(SpellFixture, RefusedToggleFollowsTheSimulationsBuffFlagAndShowsTheText) {
  hero->enableAll = true;
  SpellCastEvent e;
  e.actorId = "local";
  e.spellId = 9031;
  e.accepted = false;
  e.reason = "mana";
  e.mana = 5000;
  e.maxMana = 1200;
  e.buffKind = "magic_shield";
  // The cast is refused and yet the shield is reported as up. The hero's toggle follows this flag,
  // not the accepted one.
  e.buffActive = true;
  Spells::applySpellCastEvent(*hero, e);
  EXPECT_TRUE(hero->toggleActive(9031));
  // The new maximum has to be in place before the mana is clamped, so that 5000 is cut to the 1200
  // of this same answer and not to the old maximum.
  EXPECT_EQ(hero->heroMaxMana, 1200);
  EXPECT_EQ(hero->heroMana, 1200);  // clamped to the maximum
  ASSERT_EQ(hero->banners.size(), 1u);
  EXPECT_EQ(hero->banners[0], "Not enough mana for Magic Shield");
  ASSERT_EQ(hero->debugLines.size(), 1u);
  // rfind with position 0 can match only at the start, so this is a prefix check and the text
  // after cd=0.00 is left open. The 1200 shows that the line is built after the vitals are
  // applied.
  EXPECT_EQ(hero->debugLines[0].rfind("[VYRE-DIAG] cast refused spell=9031 by=sim:mana mana=1200/100 cd=0.00", 0), 0u);
}

TEST_F(SpellFixture, AcceptedAnswerSetsVitalsAndTheAuthoritativeCooldown) {
  // A guessed cooldown is already running when the answer arrives. The 1.5 s from the answer must
  // replace it, not add to it.
  Spells::_startProvisionalCooldown(*hero, Spells::heavyMagicMissile());
  SpellCastEvent e;
  e.spellId = 9002;
  e.accepted = true;
  e.mana = 400;
  e.hp = 250;  // above the maximum: clamped
  e.cooldownRemainingSeconds = 1.5;
  e.offensiveGroupCooldownRemainingSeconds = 2;
  Spells::applySpellCastEvent(*hero, e);
  EXPECT_EQ(hero->heroMana, 400);
  EXPECT_EQ(hero->hitPoints, 100);
  EXPECT_DOUBLE_EQ(Spells::cooldownRemaining(9002), 1.5);
  // The group cooldown keeps the id of the spell that started it, here the one answered.
  EXPECT_EQ(Spells::_cooldowns().offensiveGroupSpellId, 9002);
}

// An accepted answer leaves the buff as the world has it, whatever the
// hero predicted: a toggle on or off, a haste started or ended, a blood
// aura for the world's seconds.
TEST_F(SpellFixture, AcceptedAnswersLeaveTheBuffAsTheWorldHasIt) {
  // The answers share the same vitals and are all accepted, so only the spell and its buff fields
  // differ between calls.
  auto answer = [&](int64_t spell, const char* kind, bool on, double seconds = 0) {
    SpellCastEvent e;
    e.actorId = "local";
    e.spellId = spell;
    e.accepted = true;
    e.mana = 500;
    e.hp = 100;
    e.buffKind = kind;
    e.buffActive = on;
    e.buffSeconds = seconds;
    Spells::applySpellCastEvent(*hero, e);
  };
  answer(9031, "magic_shield", true);
  EXPECT_TRUE(hero->toggleActive(9031)) << "the shield the world put up";
  answer(9031, "magic_shield", false);
  EXPECT_FALSE(hero->toggleActive(9031)) << "the shield the world took down";
  answer(9005, "haste", true);
  // Haste is a single optional spell id, not a flag per spell. 9006 therefore overwrites 9005, and
  // ending 9006 leaves no haste at all: the earlier one does not come back.
  EXPECT_EQ(hero->haste, std::optional<int64_t>(9005));
  answer(9006, "strong_haste", true);
  EXPECT_EQ(hero->haste, std::optional<int64_t>(9006)) << "the stronger haste replaces the other";
  answer(9006, "strong_haste", false);
  EXPECT_FALSE(hero->haste);
  answer(9045, "blood_aura", true, 8);
  EXPECT_DOUBLE_EQ(hero->auraSeconds, 8);
  answer(9002, "", false);
  EXPECT_FALSE(hero->toggleActive(9002)) << "a cast without a buff changes none";
}

TEST_F(SpellFixture, LightHealingAtFullHealthTakesNothingAndHealsByTheFormulaOtherwise) {
  hero->heroLevel = 10;
  EXPECT_FALSE(Spells::cast(9001, *hero));
  EXPECT_EQ(hero->heroMana, 1000);
  EXPECT_EQ(Spells::lightHealingAmount(10), 50);
  // Leaves room for the whole heal: 20 + 50 = 70 stays under the maximum of 100, so the cap does
  // not hide the amount.
  hero->hitPoints = 20;
  ASSERT_TRUE(Spells::cast(9001, *hero));
  EXPECT_EQ(hero->healed, 50);
  EXPECT_EQ(hero->hitPoints, 70);
  EXPECT_EQ(hero->heroMana, 1000 - 20);
  ASSERT_EQ(hero->relayed.size(), 1u);
  EXPECT_EQ(hero->relayed[0].kind, "exura");
}

TEST_F(SpellFixture, FriendHealingArmsWithoutATargetAndNeedsMissingHealth) {
  hero->enableAll = true;
  ASSERT_TRUE(Spells::cast(9034, *hero));
  EXPECT_EQ(Spells::launchSpellId(), 9034);
  Spells::clearLaunchMode(*hero);
  auto ally = monster(6, 5, 80);  // a summon at full health
  EXPECT_FALSE(Spells::castHealOnAlly(*hero, 9034, *ally));
  // Missing health is no condition for 9035, which accepts the same ally at full health. The
  // refusal just before left nothing behind that could block it.
  EXPECT_TRUE(Spells::castHealOnAlly(*hero, 9035, *ally));
}

TEST_F(SpellFixture, MissilesWithoutATargetArmButSuddenDeathAndRockRefuse) {
  hero->enableAll = true;
  struct Case {
    int64_t id;
    bool arms;
  };
  for (const Case c : {Case{9002, true}, Case{9044, true}, Case{9046, true}, Case{9004, false}, Case{9013, false}}) {
    SCOPED_TRACE(c.id);
    Spells::_resetLaunchMode();
    // Arming counts as success, so the result and the armed state must agree in each case.
    EXPECT_EQ(Spells::cast(c.id, *hero), c.arms);
    EXPECT_EQ(Spells::launchSpellId().has_value(), c.arms);
  }
  EXPECT_EQ(hero->heroMana, 1000);
  // A target one tile past the range is refused and nothing is paid.
  auto far = monster(5 + 8, 5);
  // With a target set, the refusal can no longer come from its absence. The distance is eight
  // tiles.
  hero->setTarget(far.get());
  Spells::_resetLaunchMode();
  EXPECT_FALSE(Spells::cast(9004, *hero));
  EXPECT_EQ(hero->heroMana, 1000);
}

TEST_F(SpellFixture, HeavyDeathMissileRelaysTheBoltOnATargetAndTheMissileOnTheGround) {
  hero->enableAll = true;
  auto rat = monster(7, 5);
  hero->setTarget(rat.get());
  ASSERT_TRUE(Spells::cast(9018, *hero));
  ASSERT_TRUE(Spells::cast(9018, *hero) == false);  // on cooldown
  // The first cast left a cooldown that would refuse the second one.
  Spells::_cooldowns() = Spells::CooldownState{};
  // With a target the spell fires at once. Without one it arms and waits for the ground tap.
  hero->setTarget(nullptr);
  ASSERT_TRUE(Spells::cast(9018, *hero));
  ASSERT_TRUE(Spells::tryGroundCast(*hero, {16.0 * 8, 16.0 * 8}));
  ASSERT_EQ(hero->relayed.size(), 2u);
  EXPECT_EQ(hero->relayed[0].kind, "hdm");
  EXPECT_EQ(hero->relayed[1].kind, "hmm_death");
  // The relayed end is the tapped point itself: 16 * 8 = 128.
  EXPECT_DOUBLE_EQ(hero->relayed[1].toX, 128);
}

TEST_F(SpellFixture, GroundAimedBloodMissileBleedsTheNearerLivingCreatureOnly) {
  hero->enableAll = true;
  auto nearer = monster(0, 0), farther = monster(0, 0);
  // Both are moved off the tile grid. Measured from their positions, this one is 2 px from the tap
  // at x = 146 and the other, at 134, is 12 px away.
  nearer->position = {16.0 * 9 + 4, 16.0 * 5};
  farther->position = {16.0 * 9 - 10, 16.0 * 5};
  // The positions were written directly, so the spatial lookup has to be told, or it could still
  // hold both at tile (0, 0).
  nearer->notifySpatialPositionChanged();
  farther->notifySpatialPositionChanged();
  ASSERT_TRUE(Spells::cast(9044, *hero));
  ASSERT_TRUE(Spells::tryGroundCast(*hero, {16.0 * 9 + 2, 16.0 * 5}));
  EXPECT_GT(nearer->bleedingSeconds(), 0);
  EXPECT_EQ(farther->bleedingSeconds(), 0);
  EXPECT_EQ(hero->bleedingSeconds(), 0);
  EXPECT_EQ(hero->relayed.back().kind, "hmm_blood");
}

TEST_F(SpellFixture, RuneMissileStartsTheSharedRuneCooldownAndIsRefusedWhileItRuns) {
  // The rune cooldown is shared and outlives a single test, so it is cleared here and again at the
  // end to keep tests independent of their order.
  runeCooldown() = ItemCooldown{};
  auto rat = monster(7, 5);
  ASSERT_TRUE(Spells::fireHeavyMissileFromRune(*hero, *rat, "ice"));
  EXPECT_DOUBLE_EQ(runeCooldown().remaining, 2.0);
  // The missile, then the rune's bloom on its user.
  ASSERT_EQ(hero->relayed.size(), 2u);
  EXPECT_EQ(hero->relayed[0].kind, "hmm_ice");
  EXPECT_EQ(hero->relayed[1].kind, "rune_ice");
  EXPECT_FALSE(Spells::fireHeavyMissileFromRune(*hero, *rat, "ice"));
  // Runs the cooldown out, so the next refusal comes from the eight tiles of distance and not from
  // the wait.
  runeCooldown().tick(2.0);
  auto far = monster(5 + 8, 5);
  EXPECT_FALSE(Spells::fireHeavyMissileFromRune(*hero, *far, "ice"));
  EXPECT_EQ(hero->heroMana, 1000);  // a rune costs no mana
  runeCooldown() = ItemCooldown{};
}

// With no world to answer, a rune's missile hits here with its element's
// heavy missile roll, scaled as runes are (never the 0 of an empty value),
// and the local values of the spells follow their own rows.
TEST_F(SpellFixture, ARuneMissileWithoutAWorldHitsWithItsElementsRoll) {
  runeCooldown() = ItemCooldown{};
  // A large pool, so the hit shows as a plain drop in hit points and not as a death.
  auto rat = monster(7, 5, 100000);
  const int64_t before = rat->hitPoints;
  ASSERT_TRUE(Spells::fireHeavyMissileFromRune(*hero, *rat, "fire"));
  EXPECT_LT(rat->hitPoints, before) << "the rune hit for something";
  runeCooldown() = ItemCooldown{};
  EXPECT_EQ(SpellDamageAuthority::heavyMissileSpellIdForElement("fire"), 9014);
  // Fire has a heavy missile of its own, while storm maps to 9002, the plain heavy magic missile.
  EXPECT_EQ(SpellDamageAuthority::heavyMissileSpellIdForElement("storm"), 9002);
  // A low and a high level. The checks are bounds rather than exact values: at least 1, so no
  // formula collapses to zero, and for the waves at most 9999 even at level 300.
  for (int64_t level : {40, 300}) {
    SCOPED_TRACE(level);
    EXPECT_GE(Spells::hmmDamage(level), 1);
    EXPECT_GE(SpellDamageAuthority::baseDamageForSpell(9013, level), 1);  // rock throw
    for (auto wave : {Spells::infernoRippleDamage, Spells::flashWaveDamage, Spells::iceWaveDamage}) {
      const int64_t d = wave(level);
      EXPECT_GE(d, 1);
      EXPECT_LE(d, 9999);
    }
  }
}

}  // namespace

namespace {

// The player's rock is relayed on the floor this client presents, whatever
// floor the hero's body names, and its landing never stuns.
TEST_F(SpellFixture, ThePlayersRockFliesOnTheShownFloorAndNeverStuns) {
  hero->enableAll = true;
  // Nothing else in this test names floor 4, so finding it on the relayed rock shows that the
  // floor was read from this callback.
  f->creatureWorld->on.viewFloorId = [] { return std::optional<int64_t>(4); };
  auto rat = monster(7, 5);
  // Rock throw refuses to cast without a target and does not arm, so one is set first.
  hero->setTarget(rat.get());
  ASSERT_TRUE(Spells::cast(9013, *hero));
  ASSERT_EQ(hero->relayed.size(), 1u);
  EXPECT_EQ(hero->relayed[0].kind, "rock_throw");
  EXPECT_EQ(hero->relayed[0].floorId, 4);
  EXPECT_FALSE(rat->isStunned());
  EXPECT_FALSE(rat->isConfused());
  EXPECT_EQ(rat->hitPoints, 50) << "the simulation resolves the hit";
}

}  // namespace
