// The cast road: switch-offs, the road's checks in their order, payment,
// the heals, the mended range tests and the refusal event's fields.
#include <gtest/gtest.h>

#include "core/spell_ids.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/progression/unique_weapon_ability.h"
#include "sim/progression/character_progress.h"
#include "spell_fixture.h"

namespace vorthune::spell_test {
namespace {

using namespace spell_ids;

// Follows a cast from the intent to its answer: the reason a refusal gives and what it leaves
// untouched, what an accepted cast costs, and what toggles, heals and a revive change on their
// target. The tests place actors in the world, send the intent through apply() and read the
// returned events and the state left on the actors. Time moves only when step() is called, so a
// test clears cooldowns itself where they would block its next cast.
class CastRoad : public SpellWorld {};

TEST_F(CastRoad, AnUnknownCasterIsDeadWithNeutralVitals) {
  // No actor of this name was added, so the answer cannot take its vitals from one.
  const SimEvents out = apply(cast("ghost", kLightHealing));
  ASSERT_EQ(out.size(), 1u);
  auto e = first<SpellCastEvent>(out);
  EXPECT_FALSE(e->accepted);
  EXPECT_EQ(e->reason, "dead");
  EXPECT_EQ(e->hp, 0);
  // The maximum is 1 rather than 0, so health as a share of it is still defined.
  EXPECT_EQ(e->maxHp, 1);
  EXPECT_EQ(e->mana, 0);
  EXPECT_EQ(e->floorId, 0);
}

TEST_F(CastRoad, ASecondCastSwitchesAToggleOffForFree) {
  HeadlessActor& a = caster("mage", "iceMage");
  a.experience = CharacterProgress::experienceForLevel(5);
  // The shield is set by hand, without a cast, so no mana has been spent and no cooldown is
  // running beforehand.
  a.magicShieldActive = true;
  const SimEvents out = apply(cast("mage", kMagicShield));
  ASSERT_EQ(out.size(), 1u);
  auto e = first<SpellCastEvent>(out);
  // Switching off also counts as an accepted cast; buffActive tells the two directions apart.
  EXPECT_TRUE(e->accepted);
  EXPECT_EQ(e->buffKind, "magic_shield");
  EXPECT_FALSE(e->buffActive);
  EXPECT_EQ(actor("mage").mana, 500);
  // A null result means that the spell has no cooldown entry at all, which is why the next cast
  // can follow at once.
  EXPECT_EQ(actor("mage").spellCooldowns.find(kMagicShield), nullptr);
  EXPECT_FALSE(actor("mage").magicShieldActive);
  // Casting it on again pays and starts the cooldown.
  const SimEvents on = apply(cast("mage", kMagicShield));
  EXPECT_TRUE(first<SpellCastEvent>(on)->buffActive);
  // The free switch-off left 500, and switching on costs 30.
  EXPECT_EQ(actor("mage").mana, 470);
  EXPECT_DOUBLE_EQ(*actor("mage").spellCooldowns.find(kMagicShield), 5.0);
}

TEST_F(CastRoad, SwitchingStalkOffStartsItsCooldown) {
  HeadlessActor& a = caster("s", "stalker");
  a.stalk = true;
  const SimEvents out = apply(cast("s", kStalk));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FALSE(actor("s").stalk);
  // Unlike the shield above, this toggle pays its 3 s of waiting when it ends.
  EXPECT_DOUBLE_EQ(*actor("s").spellCooldowns.find(kStalk), 3.0);
}

TEST_F(CastRoad, RefusalsOfTheRoadKeepManaAndCooldowns) {
  caster("nature", "natureMage");
  actor("nature").skillPoints.set("revive", 1);
  actor("nature").skillPoints.set("breath_of_the_forest", 1);
  caster("archer", "archer", 23, 2);  // on the non-PvP column
  caster("vamp", "vampire");
  caster("ice", "iceMage");
  caster("energy", "energyMage");
  HeadlessActor& far = player("far", 20, 2);
  // Wounded but living: a heal would have something to do, and a revive must be refused.
  far.hp = 40;
  const int64_t near = monster(4, 2), distant = monster(12, 2), dead = monster(5, 2);
  // The monster stays in the world with its id, so the refusal comes from its death and not from
  // an unknown target.
  w.monster(dead)->alive = false;
  struct Case {
    const char* name;
    CastSpellIntent intent;
    const char* reason;
  };
  // Leaves both targets optional, so a case can name a monster, a player or neither.
  auto with = [&](const char* who, int64_t spell, std::optional<int64_t> entity, std::optional<std::string> target) {
    CastSpellIntent i = cast(who, spell);
    i.entityId = entity;
    i.targetActorId = target;
    return i;
  };
  // The order of the checks shows where two reasons apply at once. The player named for the revive
  // is alive and also 18 tiles away, and the answer must be the first of these.
  const Case cases[] = {
      {"revive of the living comes before range", with("nature", kRevive, {}, "far"), "alive"},
      {"enemy push in a safe zone, even without a target", with("archer", kEnemyPush, {}, {}), "safe_zone"},
      {"friend healing out of range", with("nature", kFriendHealing, {}, "far"), "range"},
      {"breath of the forest out of range", with("nature", kBreathOfForest, {}, "far"), "range"},
      {"life drain beyond its range", with("vamp", kLifeDrain, distant, {}), "range"},
      {"an area spell aimed at a distant monster", with("ice", kHailstorm, distant, {}), "range"},
      {"an area spell aimed at a distant player", with("ice", kHailstorm, {}, "far"), "range"},
      {"an area spell aimed at a dead monster", with("ice", kHailstorm, dead, {}), "no_target"},
      {"a chain aimed at a distant monster", with("energy", kChainLightning, distant, {}), "range"},
      {"a chain aimed at a distant player", with("energy", kChainLightning, {}, "far"), "range"},
      {"a chain aimed at a dead monster", with("energy", kChainLightning, dead, {}), "no_target"},
  };
  // The cases share their casters. This works only because a refusal changes neither mana nor
  // cooldowns; one that did would spoil the cases after it.
  for (const Case& c : cases) {
    const int64_t manaBefore = actor(c.intent.actorId).mana;
    const SimEvents out = apply(c.intent);
    // A refusal is a single event, with no damage or healing beside it.
    EXPECT_EQ(out.size(), 1u) << c.name;
    EXPECT_EQ(reasonOf(out), c.reason) << c.name;
    EXPECT_EQ(actor(c.intent.actorId).mana, manaBefore) << c.name;
    EXPECT_TRUE(actor(c.intent.actorId).spellCooldowns.empty()) << c.name;
  }
  // A refusal after the target step still remembers the named monster.
  apply(with("vamp", kLifeDrain, distant, {}));
  EXPECT_EQ(actor("vamp").targetEntityId, distant);
  // The same two casters succeed on a living monster close by, so the refusals above came from the
  // aim and not from the casters.
  EXPECT_EQ(reasonOf(apply(with("ice", kHailstorm, near, {}))), "");
  EXPECT_EQ(reasonOf(apply(with("energy", kChainLightning, near, {}))), "");
}

TEST_F(CastRoad, AnAreaSpellAtAMonsterOnAnotherFloorIsOutOfRange) {
  caster("ice", "iceMage");
  HeadlessDungeonState::MonsterSpawn s;
  // By its coordinates the monster is one tile from the caster; the floor alone puts it out of
  // range.
  s.floorId = kFloor + 1;
  s.tileX = 3;
  s.tileY = 2;
  s.hp = 100;
  const int64_t elsewhere = w.spawnMonster(s);
  CastSpellIntent i = cast("ice", kHailstorm);
  i.entityId = elsewhere;
  EXPECT_EQ(reasonOf(apply(i)), "range");
  EXPECT_EQ(actor("ice").mana, 500);
}

TEST_F(CastRoad, FriendHealingWithoutATargetHealsTheCaster) {
  HeadlessActor& a = caster("nature", "natureMage");
  a.hp = 10;
  const SimEvents out = apply(cast("nature", kFriendHealing));
  ASSERT_EQ(reasonOf(out), "");
  auto healed = first<ActorHealedEvent>(out);
  ASSERT_TRUE(healed);
  EXPECT_EQ(healed->actorId, "nature");
  // Light Healing's numbers (20 + 1 per level) times the multiplier 3.
  EXPECT_EQ(actor("nature").hp, 10 + 63);
  // At level 1 the heal is (20 + 1) x 3 = 63 on top of 10. The event carries the new health, not
  // the amount healed.
  EXPECT_EQ(healed->hp, 73);
  EXPECT_TRUE(healed->clearCrowdControl);
}

// Breath of the Forest on a friend out of its reach is refused before it
// is paid and starts nothing; on one in reach it runs its 10 s, and a
// second cast starts it over instead of adding to it.
TEST_F(CastRoad, BreathOfTheForestOutOfReachStartsNothingAndARecastStartsOver) {
  caster("druid", "natureMage", 2, 2).skillPoints.set("breath_of_the_forest", 1);
  player("far", 12, 2);
  player("near", 5, 2);
  // Clears only the cooldowns, so the mana checked after the refusal is what the cast itself left.
  auto breathOn = [&](const std::string& target) {
    actor("druid").spellCooldowns.clear();
    CastSpellIntent i = cast("druid", kBreathOfForest);
    i.targetActorId = target;
    return apply(i);
  };
  const int64_t manaBefore = actor("druid").mana;
  SimEvents out = breathOn("far");
  EXPECT_EQ(reasonOf(out), "range");
  // The missing heal event shows that the refusal came before any effect, not just before the
  // payment.
  EXPECT_FALSE(first<ActorHealedEvent>(out));
  EXPECT_EQ(actor("far").breathOfForestRemaining, 0);
  EXPECT_EQ(actor("druid").mana, manaBefore) << "a refusal costs nothing";

  out = breathOn("near");
  ASSERT_TRUE(first<ActorHealedEvent>(out));
  EXPECT_DOUBLE_EQ(actor("near").breathOfForestRemaining, 10);
  for (int i = 0; i < 60; ++i) step();  // 3 s
  // The tolerance absorbs the rounding of sixty subtractions of 0.05.
  EXPECT_NEAR(actor("near").breathOfForestRemaining, 7, 1e-6);
  breathOn("near");
  EXPECT_DOUBLE_EQ(actor("near").breathOfForestRemaining, 10) << "started over, not 17";
  // A fraction left over from the first run would bring the first tick of the new one too early.
  EXPECT_EQ(actor("near").breathOfForestTickAccumulator, 0);
  EXPECT_EQ(actor("near").breathOfForestCasterId, "druid");
}

// Friend Healing and Breath of the Forest lift the monsters' effects over
// time off their target, with its slow; Light Healing lifts nothing. A
// worn unique's healing done scales a heal before the tree does.
TEST_F(CastRoad, HealsCleanseMonsterEffectsOverTimeAndWornHealingDoneScales) {
  MonsterDotState dot;
  dot.monsterId = 1;
  // Equal bounds make the damage fixed, and 5 s at one tick a second give the number of ticks.
  dot.spellId = 7;
  dot.damageMin = dot.damageMax = 3;
  dot.tickInterval = 1;
  dot.totalTicks = MonsterDotState::ticksFor(5, 1);
  caster("nature", "natureMage");
  player("friend", 3, 2);
  HeadlessActor& healer = actor("nature");  // both added: it stays where it is
  healer.skillPoints.set("breath_of_the_forest", 1);
  struct Case {
    int64_t spellId;
    const char* target;
    bool cleansed;
  };
  for (Case c :
       {Case{kLightHealing, "nature", false}, {kFriendHealing, "friend", true}, {kBreathOfForest, "friend", true}}) {
    SCOPED_TRACE(c.spellId);
    HeadlessActor& t = actor(c.target);
    // The effect and the slow are put on again for each case, because a cleansing heal in the case
    // before has removed them.
    w.monsterDots.apply(c.target, dot);
    t.slowRemaining = 4;
    t.slowFactor = 0.5;
    healer.spellCooldowns.clear();
    // Refilled so that the costs of earlier cases cannot turn a later one into a refusal.
    healer.mana = healer.maxMana;
    CastSpellIntent i = cast("nature", c.spellId);
    // Light Healing is cast without a target and falls on the caster. The std::string makes this
    // compare the text, not two pointers.
    if (std::string(c.target) != "nature") i.targetActorId = c.target;
    ASSERT_EQ(reasonOf(apply(i)), "");
    EXPECT_EQ(w.monsterDots.dotsOn(c.target).empty(), c.cleansed);
    EXPECT_EQ(t.slowRemaining == 0, c.cleansed);
    // Removes what Light Healing left in place, so no effect over time stays behind for the rest
    // of the test.
    w.monsterDots.forgetActor(c.target);
  }

  // Light Healing's heal, then the same with a worn +45 % (a shipped ring).
  healer.hp = 10;
  // Runs once on the spot and returns the health gained, counted from the 10 set just before.
  const int64_t plain = [&] {
    healer.spellCooldowns.clear();
    apply(cast("nature", kLightHealing));
    return healer.hp - 10;
  }();
  // A heal of 0 would also match 0 x 1.45, so the comparison below needs a real gain.
  ASSERT_GT(plain, 0);
  constexpr int64_t kMendingRing = 11237;
  HeadlessInventoryEntry ring;
  ring.itemClassId = kMendingRing;
  ring.count = 1;
  healer.equipment[4] = ring;
  // Back to the same starting health, so that the two gains can be compared.
  healer.hp = 10;
  healer.spellCooldowns.clear();
  apply(cast("nature", kLightHealing));
  // The scaled heal is rounded to the nearest whole point: a plain 21 would become 30.45 and heal
  // 30.
  EXPECT_EQ(healer.hp - 10, std::llround(double(plain) * 1.45));
}

TEST_F(CastRoad, ReviveRefillsManaAndCancelsTheRespawn) {
  caster("nature", "natureMage");
  actor("nature").skillPoints.set("revive", 1);
  HeadlessActor& dead = player("dead", 4, 2);
  dead.hp = 0;
  dead.mana = 0;
  // A respawn countdown and a stun are both still running, so the revive has something to clear.
  dead.deathRevivalRemaining = 12;
  dead.stunnedSeconds = 2;
  CastSpellIntent i = cast("nature", kRevive);
  i.targetActorId = "dead";
  const SimEvents out = apply(i);
  ASSERT_EQ(reasonOf(out), "");
  auto revived = first<ActorRevivedEvent>(out);
  ASSERT_TRUE(revived);
  const HeadlessActor& d = actor("dead");
  EXPECT_EQ(d.hp, d.maxHp);
  EXPECT_EQ(d.mana, d.maxMana);
  // Without this, a maximum of 0 would let the check above pass with no mana restored.
  EXPECT_GT(d.mana, 0);
  EXPECT_EQ(d.deathRevivalRemaining, 0);
  EXPECT_EQ(d.stunnedSeconds, 0);
  // The player rises on the tile where it fell, not beside the caster.
  EXPECT_EQ(revived->tileX, 4);
  EXPECT_EQ(revived->mana, d.maxMana);
}

TEST_F(CastRoad, TheAcceptedEventShowsTheStateAfterPayment) {
  caster("ice", "iceMage");
  const int64_t m = monster(4, 2);
  CastSpellIntent i = cast("ice", kHailstorm);
  i.entityId = m;
  const SimEvents out = apply(i);
  auto e = first<SpellCastEvent>(out);
  ASSERT_TRUE(e && e->accepted);
  EXPECT_EQ(e->mana, 500);  // the catalogue row costs nothing
  // The full 2 s are already in the answer, so the cooldown was started before the event was
  // filled in.
  EXPECT_DOUBLE_EQ(e->cooldownRemainingSeconds, 2.0);
  // The spell also starts the cooldown shared by offensive spells, reported in a field of its own.
  EXPECT_DOUBLE_EQ(e->offensiveGroupCooldownRemainingSeconds, 2.0);
  // The cast named a monster and no tile; the event gives the tile on which that monster stands.
  EXPECT_EQ(e->toTileX, 4);
  EXPECT_EQ(e->toTileY, 2);
  // The damage arrives in the same batch of events as the answer, without a step in between.
  EXPECT_FALSE(all<EntityDamagedEvent>(out).empty());
}

}  // namespace
}  // namespace vorthune::spell_test
