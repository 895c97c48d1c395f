// The forged rites in fights: gear forged with a rite recipe, worn by a
// player of a world whose rules are in force, and the hits, heals and steps
// of that world.
#include <gtest/gtest.h>

#include "../combat/combat_fixture.h"
#include "rite_gear.h"
#include "sim/character_build/forge_rite_procs.h"
#include "sim/combat/death_consequences.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/experience_rules.h"
#include "sim/character_build/unique_passive_cooldowns.h"
#include "sim/forge/forge_rites.h"
#include "sim/protocol/event_combat.h"
#include "sim/step/world_rule_sets.h"
#include "sim/step/world_step_rules.h"
#include "sim/listed_party.h"

namespace vorthune {
namespace {

using combat_test::CombatWorld;
using combat_test::kFloor;

using rite_gear::kArmor;
using rite_gear::RiteGear;

// Tests reach the rites in two ways: through the world, whose hits and heals call the installed
// hooks, and through procs(), which calls single rules directly. Both work on the same
// ForgeRiteProcs state, so a cut applied by a direct call shows in a later heal by the world.
class RiteFight : public CombatWorld {
 protected:
  // The order matters: the forge port is cleared before the gear is set up, and the hooks are
  // installed before the rule sets are put in force. TearDown goes backwards and clears the port
  // again, because it is shared beyond this fixture and would otherwise carry over into the next
  // test.
  void SetUp() override {
    CombatWorld::SetUp();
    BuildForgePort::current() = {};
    gear.emplace();
    built.installRuleHooks(w, ports);
    inForce.emplace(&built.ruleSets());
  }
  void TearDown() override {
    inForce.reset();
    gear.reset();
    BuildForgePort::current() = {};
    CombatWorld::TearDown();
  }
  static int64_t recipeOf(std::string_view key) { return RiteGear::recipeOf(key); }
  // Slot 2 is the default, and the tests that take a piece off erase that same slot.
  static void wear(HeadlessActor& a, const std::vector<std::string_view>& keys, int64_t slot = 2) {
    RiteGear::wear(a, keys, slot);
  }
  // Each fighter gets an account of its own, so cooldowns kept per account are not shared by
  // accident; the Bulwark test overrides this on purpose.
  HeadlessActor& fighter(const std::string& id, int64_t x, int64_t y, int64_t hp = 1000) {
    HeadlessActor& a = player(id, x, y);
    a.hp = a.maxHp = hp;
    a.accountId = "acct-" + id;
    return a;
  }
  // Taking the events empties the world's queue, including reports of other rites, which are
  // thrown away here. Two rites can therefore not be read one after the other from the same hit,
  // and a call whose result is ignored serves to clear the queue.
  std::vector<std::shared_ptr<const RiteStackStatusEvent>> statuses(const std::string& rite) {
    std::vector<std::shared_ptr<const RiteStackStatusEvent>> out;
    for (const auto& e : w.takePendingUniqueProcEvents())
      if (auto s = eventAs<RiteStackStatusEvent>(e); s && s->rite == rite) out.push_back(s);
    return out;
  }
  ForgeRiteProcs& procs() { return forgeRules().rites(); }
  // The cast is unchecked: it holds only as long as the forge family installed by SetUp is a
  // StepForgeRulesFromForge.
  StepForgeRulesFromForge& forgeRules() {
    return *static_cast<StepForgeRulesFromForge*>(built.families().forge);
  }
  // Steps of 0.05 s; sums of them drift from round figures, so tests wait
  // one step past a boundary they mean to cross.
  void step(double seconds) {
    // Rounding guards the count: 60.05 / 0.05 may come out slightly under 1201, and truncating
    // would lose the very step that crosses the boundary. Only the forge rules are ticked here,
    // not a full world step.
    const int64_t n = int64_t(std::llround(seconds / 0.05));
    for (int64_t i = 0; i < n; ++i) forgeRules().tickForgings(w, 0.05);
  }

  std::optional<RiteGear> gear;
  BuiltWorldStepRules built;
  // Made from a pointer to the rule sets inside built, so it is declared after built and reset
  // first in TearDown.
  std::optional<WorldRulesInForce> inForce;
};

// The fifth hit costs nothing and reports 0 stacks, so the count is already reset when the report
// goes out. A full count of 5 is never shown.
TEST_F(RiteFight, BlockCountsHitsAndStopsEveryFifth) {
  HeadlessActor& a = fighter("a", 2, 2);
  wear(a, {"hollowShieldwall"});
  std::vector<int64_t> reported, lost;
  for (int i = 0; i < 5; ++i) {
    const int64_t before = actor("a").hp;
    w.applyActorHit("a", 10);
    lost.push_back(before - actor("a").hp);
    auto s = statuses("block");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0]->maxStacks, 5);
    EXPECT_EQ(s[0]->remainingSeconds, 10);
    reported.push_back(s[0]->stacks);
  }
  EXPECT_EQ(reported, (std::vector<int64_t>{1, 2, 3, 4, 0}));
  EXPECT_EQ(lost, (std::vector<int64_t>{10, 10, 10, 10, 0}));

  // A stronger Block put on over a count already past its N blocks the next hit.
  HeadlessActor& b = fighter("b", 4, 2);
  // Six hits under the weaker rite leave a count above the five that hollowShieldwall asks for.
  // Blocking only at exactly five would miss this case.
  wear(b, {"shieldwall"});
  for (int i = 0; i < 6; ++i) w.applyActorHit("b", 10);
  wear(actor("b"), {"hollowShieldwall"});
  const int64_t before = actor("b").hp;
  w.applyActorHit("b", 10);
  EXPECT_EQ(actor("b").hp, before);
  statuses("block");  // b's reports, read
  // Taking the rite off drops the count.
  actor("a").equipment.erase(2);
  w.applyActorHit("a", 10);
  EXPECT_TRUE(statuses("block").empty());
}

// The rites worn are gathered once and kept per actor: a piece forged anew
// in place, moved to another slot or taken off counts from the next hit, in
// the same step.
TEST_F(RiteFight, AChangeOfWornRitesCountsFromTheNextHit) {
  HeadlessActor& a = fighter("a", 2, 2);
  wear(a, {"hollowShieldwall"});
  // -1 stands for "no block report", which keeps it apart from 0, the count shown by a blocked
  // hit.
  const auto blockShown = [&] {
    w.applyActorHit("a", 10);
    const auto s = statuses("block");
    return s.empty() ? int64_t(-1) : s[0]->stacks;
  };
  EXPECT_EQ(blockShown(), 1);
  EXPECT_EQ(blockShown(), 2);
  // The recipe list is overwritten inside the worn piece, with no call that announces the change;
  // the kept rites have to notice it by themselves.
  actor("a").equipment[2].craft->passives = {recipeOf("hollowWard")};
  EXPECT_EQ(blockShown(), -1) << "forged anew without the block";
  actor("a").equipment.erase(2);
  wear(actor("a"), {"hollowShieldwall"}, 8);
  EXPECT_EQ(blockShown(), 1) << "worn in another slot, counted afresh";
  // Here the slot's entry stays and only its item and craft are cleared, the other way a piece can
  // come off besides erasing the slot.
  actor("a").equipment[8].itemClassId = 0;
  actor("a").equipment[8].craft.reset();
  EXPECT_EQ(blockShown(), -1);
}

TEST_F(RiteFight, BulwarkBelowThirtyFivePercentOncePerAccount) {
  HeadlessActor& a = fighter("a", 2, 2, 1000);
  wear(a, {"cinderBulwark"});
  // The threshold is strict: 350 of 1000 does nothing, 349 raises the shield.
  w.applyActorHit("a", 650);  // exactly 350 left: 35 %
  EXPECT_EQ(actor("a").overhealShield, 0);
  w.applyActorHit("a", 1);
  EXPECT_EQ(actor("a").overhealShield, 150) << "15 % of max HP";

  // A second character of the same account shares the cooldown.
  HeadlessActor& b = fighter("b", 5, 2, 1000);
  // The blanks around the id must not make it another account: b drops to 300 of 1000, far below
  // the threshold, and still gets nothing because a has used the cooldown.
  b.accountId = " acct-a ";
  wear(b, {"cinderBulwark"});
  w.applyActorHit("b", 700);
  EXPECT_EQ(actor("b").overhealShield, 0);
  step(60.05);
  // b was already below 35 % before this hit, so being below is enough; the hit need not be the
  // one that crosses the line.
  w.applyActorHit("b", 1);
  EXPECT_EQ(actor("b").overhealShield, 150) << "the cooldown ran out";
}

TEST_F(RiteFight, ManaReboundWhenTheShieldBreaks) {
  // 15 % of 300 is 45. For 3 the share would be 0.45, which is raised to 1, but a maximum of 0
  // gives 0.
  EXPECT_EQ(ForgeRiteProcs::manaReboundAmountFor(300, 15), 45);
  EXPECT_EQ(ForgeRiteProcs::manaReboundAmountFor(3, 15), 1);
  EXPECT_EQ(ForgeRiteProcs::manaReboundAmountFor(0, 15), 0);
  HeadlessActor& a = fighter("a", 2, 2, 1000);
  // The 10 mana cannot pay for a hit of 50, so the shield breaks at zero mana and the 45 are what
  // the rite returned.
  a.mana = 10;
  a.maxMana = 300;
  a.magicShieldActive = true;
  wear(a, {"cinderRebound"});
  w.applyActorHit("a", 50);
  EXPECT_FALSE(actor("a").magicShieldActive);
  EXPECT_EQ(actor("a").mana, 45);
  EXPECT_TRUE(actor("a").passiveCooldownReadyAt.contains("mana_rebound")) << "its cooldown outlasts a logout";
  // Broken again during the cooldown: nothing comes back.
  actor("a").magicShieldActive = true;
  actor("a").mana = 5;
  w.applyActorHit("a", 50);
  EXPECT_EQ(actor("a").mana, 0);
}

// A saved Mana Rebound ready time runs on as the rite's own cooldown: the
// shield broken before it passes restores nothing, and after it does.
TEST_F(RiteFight, ASavedManaReboundCooldownRunsOnAfterARestart) {
  // A fixed clock value is handed to the restore, so the saved time is 20 s away whatever the
  // machine's clock says.
  constexpr int64_t now = 1'800'000'000'000;
  HeadlessActor& a = fighter("a", 2, 2, 1000);
  a.mana = 10;
  a.maxMana = 300;
  wear(a, {"cinderRebound"});
  a.passiveCooldownReadyAt.set("mana_rebound", codec::WireTime::fromEpochMs(now + 20'000));
  // Restoring turns the saved wall-clock time into a running cooldown of 20 s. The total of 60 s
  // told to the player comes from the worn rite, since the saved entry holds nothing but the ready
  // time.
  const auto restored = UniquePassiveCooldowns::restoreSaved(w, a, now);
  EXPECT_FALSE(restored.droppedAny);
  EXPECT_TRUE(actor("a").passiveCooldownReadyAt.contains("mana_rebound"));
  const auto events = UniquePassiveCooldowns::activeEventsFor(w, a);
  ASSERT_EQ(events.size(), 1u);
  const auto& told = static_cast<const UniquePassiveCooldownEvent&>(*events[0]);
  EXPECT_EQ(told.passive, "mana_rebound");
  EXPECT_DOUBLE_EQ(told.remainingSeconds, 20);
  EXPECT_DOUBLE_EQ(told.totalSeconds, 60) << "drawn against the worn rite's cooldown";

  actor("a").magicShieldActive = true;
  w.applyActorHit("a", 50);
  EXPECT_FALSE(actor("a").magicShieldActive);
  EXPECT_EQ(actor("a").mana, 0) << "the restored cooldown holds the rebound off";
  step(20.05);
  // The break cleared the shield flag and emptied the mana, so both are set again before the
  // second break is tried.
  actor("a").magicShieldActive = true;
  actor("a").mana = 10;
  w.applyActorHit("a", 50);
  EXPECT_EQ(actor("a").mana, 45) << "ready once the saved time passed";
}

TEST_F(RiteFight, DuelistsOathAloneAndInACrowd) {
  HeadlessActor& a = fighter("a", 2, 2);
  wear(a, {"duelistsOath"});
  fighter("b", 3, 2);
  // b is the opponent and does not count as a crowd: alone with b, 100 becomes 115, and any
  // further player near enough turns it into 85.
  auto oath = [&] { return ForgeRiteProcs::applyDuelistsOath(w, actor("a"), 100, "b"); };
  EXPECT_EQ(oath(), 115);
  fighter("c", 8, 2);  // 6 tiles
  EXPECT_EQ(oath(), 85);
  // In a crowd the cut would take 1 down to 0.85; a hit of 1 stays 1.
  EXPECT_EQ(ForgeRiteProcs::applyDuelistsOath(w, actor("a"), 1, "b"), 1);
  struct Away {
    const char* what;
    std::function<void(HeadlessActor&)> move;
  };
  // Each row breaks one condition for counting c. The first marks the range: 9 * 16 is tile 9,
  // seven tiles from a, while the six tiles above still counted.
  const Away aways[] = {
      {"7 tiles", [](HeadlessActor& c) { c.worldX = 9 * 16; }},
      {"other floor", [](HeadlessActor& c) { c.floorId = kFloor + 1; }},
      {"dead", [](HeadlessActor& c) { c.hp = 0; }},
      {"no PvP", [](HeadlessActor& c) { c.pvpEnabled = false; }},
  };
  for (const Away& x : aways) {
    HeadlessActor& c = actor("c");
    // c is put back after each row, so the next one again starts from a crowd and differs in one
    // thing only.
    const HeadlessActor saved = c;
    x.move(c);
    EXPECT_EQ(oath(), 115) << x.what;
    actor("c") = saved;
  }
  test::ListedParty party(std::vector<std::string>{"a", "c"});
  w.parties = &party;
  EXPECT_EQ(oath(), 115) << "a party member is no crowd";
}

TEST_F(RiteFight, SpellMirrorReflectsPartOfAPlayerSpell) {
  HeadlessActor& b = fighter("b", 3, 2);
  wear(b, {"spellMirror"});
  fighter("a", 2, 2);
  // A hit of 1 cannot be split and does not start the cooldown, as the next call still reflects.
  EXPECT_EQ(procs().spellMirrorSplit(w, 1, actor("b")), (std::pair<int64_t, int64_t>{1, 0}));
  // The first number is what the wearer takes, the second what goes back. They add up to the hit,
  // and the odd point of 101 goes to the caster: 50 and 51.
  EXPECT_EQ(procs().spellMirrorSplit(w, 101, actor("b")), (std::pair<int64_t, int64_t>{50, 51}));
  EXPECT_EQ(procs().spellMirrorSplit(w, 101, actor("b")), (std::pair<int64_t, int64_t>{101, 0})) << "cooling down";
  step(12.05);
  EXPECT_EQ(procs().spellMirrorSplit(w, 2, actor("b")), (std::pair<int64_t, int64_t>{1, 1}));

  const auto events = ForgeRiteProcs::reflectSpell(w, 51, "a", "fire", "b");
  ASSERT_EQ(events.size(), 1u);
  auto hit = eventAs<ActorDamagedEvent>(events[0]);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->actorId, "a");
  EXPECT_EQ(hit->damageDealt, 51);
  EXPECT_EQ(hit->sourceActorId, "b");
  EXPECT_EQ(hit->element, "fire");
  EXPECT_TRUE(ForgeRiteProcs::reflectSpell(w, 51, "b", "fire", "b").empty()) << "never onto the owner";
  actor("a").hp = 0;
  EXPECT_TRUE(ForgeRiteProcs::reflectSpell(w, 51, "a", "fire", "b").empty()) << "nor a dead caster";
}

TEST_F(RiteFight, ManaBurnTakesWhatTheTargetHas) {
  HeadlessActor& a = fighter("a", 2, 2);
  wear(a, {"manaBurn"});
  HeadlessActor& b = fighter("b", 3, 2);
  b.mana = 4;
  // The result is the mana really taken, not what the hit could have burned: 4 from a target with
  // 4, then 0 from an empty one.
  EXPECT_EQ(procs().burnMana(w, actor("a"), 50, actor("b"), nullptr), 4);
  EXPECT_EQ(actor("b").mana, 0);
  EXPECT_EQ(procs().burnMana(w, actor("a"), 50, actor("b"), nullptr), 0);
}

TEST_F(RiteFight, VengeanceStoresFiveSecondsOfDamageForTheNextHit) {
  HeadlessActor& a = fighter("a", 2, 2, 1000);
  wear(a, {"vengeance"});
  w.applyActorHit("a", 100);
  w.applyActorHit("a", 50);
  // 30 % of the damage taken is stored: 100 + 50 gives 45. Releasing returns the sum, empties the
  // store and reports a value of 0, so that the display ends.
  EXPECT_EQ(procs().storedVengeance("a"), 45);
  auto shown = statuses("vengeance");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back()->value, 45);
  EXPECT_EQ(procs().releaseVengeance(w, actor("a")), 45);
  EXPECT_EQ(procs().storedVengeance("a"), 0);
  auto ended = statuses("vengeance");
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0]->value, 0);

  // Capped at a quarter of max HP, and each part expires on its own.
  actor("a").hp = actor("a").maxHp = 200;
  // The quarter is applied on release, not on storing: 60 are held although a quarter of 200 is
  // 50. The first part is 5.5 s old after both waits and gone, the second only 2.5 s and kept.
  procs().storeVengeance(w, actor("a"), 100);  // 30
  step(3);
  procs().storeVengeance(w, actor("a"), 100);  // 30 more, 60 in all
  EXPECT_EQ(procs().storedVengeance("a"), 60);
  step(2.5);
  EXPECT_EQ(procs().storedVengeance("a"), 30) << "the first part aged out";
  EXPECT_EQ(procs().releaseVengeance(w, actor("a")), 30);
  procs().storeVengeance(w, actor("a"), 1000);
  EXPECT_EQ(procs().releaseVengeance(w, actor("a")), 50) << "a quarter of 200";
}

// The one shipped hex cuts 30 % for 4 s, so a second wearer's hit renews the
// cut rather than outbidding it.
TEST_F(RiteFight, WitherRenewsItsCutAndCutsHealing) {
  fighter("a", 2, 2);
  fighter("b", 3, 2, 1000);
  wear(actor("a"), {"hexOfWithering"});
  fighter("s", 5, 2);
  wear(actor("s"), {"hexOfWithering"});

  // The second application comes with 1 s left on the first. The time goes back to 4 s, and the
  // percent stays at 30 and does not add up to 60.
  procs().applyWither(w, actor("s"), "b");
  step(3);
  procs().applyWither(w, actor("a"), "b");
  EXPECT_EQ(procs().witherPercent("b"), 30);
  EXPECT_NEAR(procs().witherRemaining("b"), 4, 1e-9) << "another wearer renews the time";
  auto shown = statuses("wither");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1]->actorId, "b");
  EXPECT_EQ(shown[1]->value, 30);
  step(4.05);
  EXPECT_EQ(procs().witherPercent("b"), 0);

  procs().applyWither(w, actor("a"), "b");
  step(3);
  procs().applyWither(w, actor("a"), "b");
  EXPECT_EQ(procs().witherRemaining("b"), 4) << "an equal percent renews the time";
  // b is cut but wears no hex, so the rule must look at the attacker's gear, not at the state of
  // either fighter.
  procs().applyWither(w, actor("b"), "a");
  EXPECT_EQ(procs().witherPercent("a"), 0) << "no hex worn, no cut";
  actor("b").hp = 500;
  // healActor returns the new HP: 500 plus the 70 left of 100.
  EXPECT_EQ(w.healActor("b", 100), 570) << "30 % less healing";
}

TEST_F(RiteFight, DroughtCutsPlayersAndMonstersHarder) {
  // What is left is rounded to the nearest whole: 3 cut by 45 % leaves 1.65, so 2, while 1 cut by
  // 99 % leaves 0.01, so 0.
  const std::tuple<int64_t, double, int64_t> cuts[] = {{100, 45, 55}, {3, 45, 2}, {1, 99, 0},
                                                       {0, 45, 0},    {10, 0, 10}, {10, 100, 0}};
  for (const auto& [amount, pct, left] : cuts) EXPECT_EQ(riteCutAmountFor(amount, pct), left) << amount << " " << pct;

  HeadlessActor& a = fighter("a", 2, 2);
  wear(a, {"drought"});
  fighter("b", 3, 2);
  const int64_t m = monster(4, 2);
  procs().applyDrought(w, actor("a"), "b");
  procs().applyDroughtToMonster(actor("a"), m);
  EXPECT_EQ(procs().droughtPercent("b"), 45);
  // Monsters get one and a half times the player's cut: 45 becomes 67.5.
  EXPECT_EQ(procs().monsterDroughtPercent(m), 67.5);
  auto shown = statuses("drought");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->actorId, "b");
  EXPECT_EQ(shown[0]->remainingSeconds, 2);

  // Two droughts would add up to 90 for a player and more for a monster; both stop at 75.
  wear(actor("a"), {"drought", "drought"});
  procs().applyDrought(w, actor("a"), "b");
  procs().applyDroughtToMonster(actor("a"), m);
  EXPECT_EQ(procs().droughtPercent("b"), 75) << "the family's cap";
  EXPECT_EQ(procs().monsterDroughtPercent(m), 75);
  // A player who leaves loses the cut at the next step.
  w.removeActor("b");
  step(0.05);
  EXPECT_EQ(procs().droughtPercent("b"), 0);
  // With the step before, 2.05 s have passed since the cut was applied, just past its 2 s.
  step(2);
  EXPECT_EQ(procs().monsterDroughtPercent(m), 0);
}

TEST_F(RiteFight, WellAndDroughtOnManaRegenerationAndMonsterHeals) {
  // Each run starts from zero mana and cleared remainders, with slot 2 emptied. Otherwise a
  // fraction left by one run, or its rite, would show up in the next gain and spoil the
  // comparison.
  auto regenGain = [&](std::vector<std::string_view> rites) {
    HeadlessActor& a = actor("a");
    a.equipment.erase(2);
    if (!rites.empty()) wear(a, rites);
    a.mana = 0;
    a.manaRegenAccumulator = a.manaRegenFraction = 0;
    w.tickSpellBuffs(4.0);
    return actor("a").mana;
  };
  HeadlessActor& a = fighter("a", 2, 2, 1000);
  a.hp = 500;
  a.maxMana = 1000;
  const int64_t plain = regenGain({});
  EXPECT_EQ(regenGain({"soulwell"}), plain + 50) << "5 % of max mana a tick";
  fighter("x", 4, 2);
  wear(actor("x"), {"drought"});
  procs().applyDrought(w, actor("x"), "a");
  // The cut falls on the whole gain, the well's 50 included, and is rounded once. Cutting the two
  // parts separately could differ by a point.
  EXPECT_EQ(regenGain({"soulwell"}), riteCutAmountFor(plain + 50, 45));

  const int64_t m = monster(6, 2, 1000);
  w.monster(m)->hp = 100;
  procs().applyDroughtToMonster(actor("x"), m);
  // 32.5 of the 100 remain and round up to 33, on top of the 100 HP the monster had.
  EXPECT_EQ(w.healMonster(m, 100), 133) << "67.5 % of 100 cut";
}

TEST_F(RiteFight, TemperingStacksRaiseResistancesUntilFifteenIdleSeconds) {
  HeadlessActor& a = fighter("a", 2, 2, 100000);
  wear(a, {"pyreTempering"});
  // One resistance below the cap of 75, one above it and the physical one, to show three outcomes
  // of the same stacks. The large HP keeps the many hits from killing the actor.
  a.resistances.fireResistancePercent = 50;
  a.resistances.iceResistancePercent = 80;
  a.physicalResistancePercent = 10;
  for (int i = 0; i < 10; ++i) w.applyActorHit("a", 1);
  EXPECT_EQ(actor("a").resistances.fireResistancePercent, 60);
  EXPECT_EQ(actor("a").resistances.iceResistancePercent, 80) << "above the cap stays";
  EXPECT_EQ(actor("a").physicalResistancePercent, 20);
  auto shown = statuses("tempering");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back()->stacks, 10);
  EXPECT_EQ(shown.back()->maxStacks, 35);
  EXPECT_EQ(shown.back()->value, 10);
  // Thirty stacks would bring 50 to 80, and the cap holds it at 75.
  for (int i = 0; i < 20; ++i) w.applyActorHit("a", 1);
  EXPECT_EQ(actor("a").resistances.fireResistancePercent, 75);

  // Switching to a 40-stack rite at 30 stacks: 31 stacks of 0.5.
  wear(actor("a"), {"cinderTempering"});
  // The 15.5 are added to the base of 50, not to the 75 in force a moment ago. The raised value
  // must never be taken for the base, or stacks would pile up with each hit.
  w.applyActorHit("a", 1);
  EXPECT_EQ(actor("a").resistances.fireResistancePercent, 65.5);

  step(14.9);
  EXPECT_EQ(actor("a").resistances.fireResistancePercent, 65.5) << "the stacks last 15 s";
  // 14.9 s and 0.15 s together pass the 15 s since the last hit.
  step(0.15);
  EXPECT_EQ(actor("a").resistances.fireResistancePercent, 50) << "the base comes back";
  EXPECT_EQ(actor("a").physicalResistancePercent, 10);
}

TEST_F(RiteFight, TemperingCapsItsStacksAndSurvivesASheetRebuild) {
  HeadlessActor& a = fighter("a", 2, 2, 100000);
  wear(a, {"cinderTempering"});
  for (int i = 0; i < 40; ++i) w.applyActorHit("a", 1);
  const double capped = actor("a").resistances.fireResistancePercent;
  w.applyActorHit("a", 1);
  EXPECT_EQ(actor("a").resistances.fireResistancePercent, capped) << "40 stacks at most";
  EXPECT_EQ(ForgeRiteProcs::temperingPercent(UniqueItemRules::worn(actor("a")).list(), 40), 20);
  // A rebuilt sheet writes fresh values; the stacks go on top of them.
  actor("a").resistances.fireResistancePercent = 30;
  procs().onSheetRebuilt(w, actor("a"));
  EXPECT_EQ(actor("a").resistances.fireResistancePercent, 50);
  actor("a").equipment.erase(2);
  procs().onSheetRebuilt(w, actor("a"));
  const auto shown = statuses("tempering");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back()->stacks, 0) << "the stacks are gone with the rite";
}

TEST_F(RiteFight, WardAbsorbsUpToItsCapacityAndRefillsAfterAPause) {
  HeadlessActor& a = fighter("a", 2, 2, 500);
  wear(a, {"hollowWard"});  // 20 %, refill 6 s: capacity 100
  std::vector<int64_t> passed, shown;
  // Capacity runs 100, 70, 20, 0. The last hit of 40 meets only 20, so the other 20 pass through.
  for (int64_t d : {30, 50, 40}) {
    passed.push_back(procs().absorbWithWard(w, actor("a"), d));
    for (auto& s : statuses("ward")) shown.push_back(int64_t(s->value));
  }
  EXPECT_EQ(passed, (std::vector<int64_t>{0, 0, 20}));
  EXPECT_EQ(shown, (std::vector<int64_t>{70, 20, 0}));
  step(5);
  // A hit on the empty ward must not restart the pause: 5 s and 1.05 s add up to just over the 6 s
  // refill, so the next hit finds it full.
  EXPECT_EQ(procs().absorbWithWard(w, actor("a"), 10), 10) << "empty: the hit passes and the pause runs on";
  step(1.05);
  EXPECT_EQ(procs().absorbWithWard(w, actor("a"), 60), 0) << "refilled";
  // Taken off: the entry goes on the next hit, a re-equipped ward is full.
  actor("a").equipment.erase(2);
  // This hit without the ward is what drops its entry. Without that, the ward put on again would
  // hold the 40 left over and could not absorb 100.
  EXPECT_EQ(procs().absorbWithWard(w, actor("a"), 10), 10);
  wear(actor("a"), {"hollowWard"});
  EXPECT_EQ(procs().absorbWithWard(w, actor("a"), 100), 0);
}

TEST_F(RiteFight, MightAndConduitAddToOutgoingHits) {
  HeadlessActor& a = fighter("a", 2, 2, 1000);
  a.maxMana = 500;
  wear(a, {"gravebornMight", "hollowheartMight"}, 2);
  wear(a, {"hollowConduit"}, 8);
  // 12 % of 1000 max HP adds 120 to the 10. Of the two mights on the piece only the stronger
  // counts; they are not summed.
  EXPECT_EQ(ForgeRiteProcs::applyOutgoing(actor("a"), true, 10, false, 1.0, false), 130) << "only 12 % counts";
  // The last flag halves the added part and leaves the hit itself alone: 10 + 60. The scale of 0.5
  // on the next line does the same.
  EXPECT_EQ(ForgeRiteProcs::applyOutgoing(actor("a"), true, 10, false, 1.0, true), 70);
  EXPECT_EQ(ForgeRiteProcs::applyOutgoing(actor("a"), true, 10, false, 0.5, false), 70);
  // The conduit draws on max mana: 40 from 500, which is 8 %.
  EXPECT_EQ(ForgeRiteProcs::applyOutgoing(actor("a"), false, 10, true, 1.0, false), 50);
  EXPECT_EQ(ForgeRiteProcs::applyOutgoing(actor("a"), false, 10, false, 1.0, false), 10);
}

TEST_F(RiteFight, BlockRiteStopsAPlayersSwingInTheRealAttack) {
  fighter("a", 2, 2);
  actor("a").equipment[1] = {};
  equip(actor("a"), 1, combat_test::kSword);
  // Enough HP to survive all five swings, whose damage is not fixed here; the first four are
  // therefore only checked to be above zero.
  HeadlessActor& b = fighter("b", 3, 2, 100000);
  wear(b, {"hollowShieldwall"});
  std::vector<int64_t> lost;
  for (int i = 0; i < 5; ++i) {
    const int64_t before = actor("b").hp;
    nextSwing();
    hitPlayer("a", "b");
    lost.push_back(before - actor("b").hp);
  }
  for (int i = 0; i < 4; ++i) EXPECT_GT(lost[size_t(i)], 0) << i;
  EXPECT_EQ(lost[4], 0) << "the fifth swing is blocked";
}

TEST_F(RiteFight, StealCapsLimitLifeStealInAWindow) {
  HeadlessActor& a = fighter("a", 2, 2, 1000);
  a.hp = 100;
  const CombatNeighbours* caps = ports.combatState()->neighbours;
  ASSERT_TRUE(caps);
  // The cap is 50 for 1000 max HP, and the call books what it grants, so asking again in the same
  // window yields 0.
  EXPECT_EQ(caps->capLifeGain(actor("a"), 80), 50);
  EXPECT_EQ(caps->capLifeGain(actor("a"), 80), 0);
  // 49.5 of 50 used leaves half a point, and the room is rounded down to whole points.
  actor("a").lifeStolenInWindow = 49.5;
  EXPECT_EQ(caps->capLifeGain(actor("a"), 10), 0) << "half a point of room is none";
}

// The mana a hit restores is capped as its life is, and the attack rules'
// counters reach the attacker as the rite of their name (others as none).
TEST_F(RiteFight, TheWorldCapsStolenManaAndShowsTheAttackCounters) {
  HeadlessActor& a = fighter("a", 2, 2, 1000);
  a.maxMana = 1000;
  const CombatNeighbours* world = ports.combatState()->neighbours;
  ASSERT_TRUE(world);
  EXPECT_EQ(world->allowMana(actor("a"), 80), 50);
  EXPECT_EQ(world->allowMana(actor("a"), 80), 0) << "the window is spent";
  // The ghost is never added to the world, so no window is kept for it and the full 80 pass.
  const HeadlessActor ghost("ghost", kFloor, 0, 0);
  EXPECT_EQ(world->allowMana(ghost, 80), 80) << "no record: nothing to cap";
  // Clears the queue, so the single report expected below can come only from the notification.
  statuses("kindle");
  world->notifyRiteStacks(w, "a", "kindle", 2, 4, 10);
  const auto kindle = statuses("kindle");
  ASSERT_EQ(kindle.size(), 1u);
  EXPECT_EQ(kindle[0]->stacks, 2);
  world->notifyRiteStacks(w, "a", "no such rite", 2, 4, 10);
  EXPECT_TRUE(w.takePendingUniqueProcEvents().empty());
}

TEST_F(RiteFight, FacetRecipeForgesPartOfItsUnique) {
  // The source is a shipped unique ring: +40 % attack speed, 1.7 % life
  // steal, +18 % damage dealt.
  constexpr int64_t kSource = 9700;
  ItemBalanceEntry e;
  e.id = 9900400;
  e.kind = ItemKind::scroll;
  e.forgeRecipe =
      ForgeRecipeDef{ForgeRecipeType::passive, 1, std::nullopt, kSource, std::nullopt, "attackSpeed", std::nullopt};
  ItemBalanceData::byId().set(e.id, e);
  const AbilityRef a = UniqueItemRules::passiveAbilityFor(9900400);
  ASSERT_TRUE(a);
  // 16 is 0.4 of the ring's 40. Only the chosen facet is carried over, so the ring's damage bonus
  // stays out.
  EXPECT_EQ(a->attackSpeedPercent, 16) << "forged at 0.4 of the unique's";
  EXPECT_EQ(a->damageDealtPercent, 0);
  // Compares pointers: the second call must return the very same ability. The cached one must
  // still give way once the catalogue entry is set again, as the next lines check.
  EXPECT_EQ(UniqueItemRules::passiveAbilityFor(9900400), a) << "built once";
  // A catalogue that changes the recipe is seen.
  e.forgeRecipe->facet = "damageDealt";
  ItemBalanceData::byId().set(e.id, e);
  // The damage facet comes over in full, 18 of 18; the factor of 0.4 is not applied to it.
  EXPECT_EQ(UniqueItemRules::passiveAbilityFor(9900400)->damageDealtPercent, 18);
  e.forgeRecipe->facet = "thorns";
  ItemBalanceData::byId().set(e.id, e);
  EXPECT_EQ(UniqueItemRules::passiveAbilityFor(9900400), nullptr) << "a facet the unique lacks";
  EXPECT_EQ(UniqueItemRules::passiveAbilityFor(kArmor), nullptr) << "not a recipe";
  // The catalogue outlives this test, so the made-up recipe is taken out again.
  ItemBalanceData::byId().erase(e.id);
}

// Steadfast shortens a player's stuns and freezes; Unbreakable lengthens the
// protection a player's stun or any freeze arms, as the world's own stun and
// freeze rules apply them.
TEST_F(RiteFight, SteadfastAndUnbreakableShapeStunsAndFreezesOnAPlayer) {
  struct Case {
    std::vector<std::string_view> rites;
    double lasts;       // of a 2 s stun or freeze
    double protected_;  // seconds of protection after it
  };
  // Protection is read right after the stun lands and covers the stun itself: 2 + 4 = 6 without
  // rites, 2 + 7 = 9 with Unbreakable. Steadfast takes 15 % off the stun, so its rows are shorter
  // by the same 0.3 s in both columns.
  const Case cases[] = {
      {{}, 2, 6},
      {{"steadfast"}, 1.7, 5.7},
      {{"unbreakable"}, 2, 9},
      {{"steadfast", "unbreakable"}, 1.7, 8.7},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    // Stun and freeze get separate fresh actors in each case, because the protection armed by one
    // would affect the other.
    const std::string stunned = "s" + std::to_string(n), frozen = "f" + std::to_string(n);
    wear(fighter(stunned, 2 + n, 2), c.rites);
    wear(fighter(frozen, 2 + n, 4), c.rites);
    ++n;
    ASSERT_TRUE(w.applyIncomingStunToActor(stunned, 2, false, true));
    EXPECT_DOUBLE_EQ(actor(stunned).stunnedSeconds, c.lasts);
    EXPECT_DOUBLE_EQ(actor(stunned).stunProtectionRemaining, c.protected_);
    EXPECT_DOUBLE_EQ(w.applyIncomingFreezeToActor(frozen, 2), c.lasts);
    EXPECT_DOUBLE_EQ(actor(frozen).stunProtectionRemaining, c.protected_);
  }
}

// What a death costs a reborn player wearing Soul Anchor or Death Ward, and
// what a killer of many rebirths gets of it, through the world's death rules.
TEST_F(RiteFight, SoulAnchorAndDeathWardLimitWhatADeathCosts) {
  using D = DeathConsequencesAuthority;
  const int64_t exp = CharacterProgress::experienceForLevel(400) + 12345;
  // A check on the test's own numbers: if the level cap did not lower the loss at this experience,
  // the Death Ward rows would pass without proving anything.
  ASSERT_LT(D::xpLossForExperience(exp, 0, 1), D::xpLossForExperience(exp, 0, 0)) << "the ward's cap bites here";
  struct Case {
    std::vector<std::string_view> rites;
    int64_t reduction, levelsCap;
  };
  const Case cases[] = {
      {{}, 0, 0}, {{"flameSoulAnchor"}, 1, 0}, {{"deathlessWard"}, 0, 1}, {{"flameSoulAnchor", "deathlessWard"}, 1, 1}};
  // One killer serves all cases, so its experience is read anew before each death and only the
  // gain is compared.
  HeadlessActor& killer = fighter("k", 10, 6, 100000);
  killer.rebirths = 20;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    const std::string id = "d" + std::to_string(n);
    HeadlessActor& a = fighter(id, 2 + n, 2, 100);
    ++n;
    wear(a, c.rites);
    a.rebirths = 1;
    a.experience = exp;
    const int64_t before = actor("k").experience;
    ActorHitOptions by;
    by.sourceActorId = "k";
    // 1000 against 100 HP is a sure kill, and naming the source is what lets the killer be
    // credited.
    w.applyActorHit(id, 1000, by);
    const int64_t lost = D::xpLossForExperience(exp, c.reduction, c.levelsCap);
    EXPECT_EQ(actor(id).experience, exp - lost);
    // The killer's share follows from what the victim really lost, after its rites, and only then
    // passes through the rule for 20 rebirths. A rite that lowers the loss lowers the gain as
    // well.
    EXPECT_EQ(actor("k").experience - before, GrandRebirthRules::applyToExperience(D::killerXpForLoss(lost), 20));
  }
}

}  // namespace
}  // namespace vorthune
