// The warriors' tree skills against the catalogue the game ships: the cast
// gate refuses a spell without a balance row as "unknown", so a skill the
// tree grants but the shipped catalogue leaves out never happens in play
// (the leap would wait for an answer that is always no).
#include <gtest/gtest.h>

#include "core/spell_ids.h"
#include "sim/content/bundle_support.h"
#include "sim/progression/character_progress.h"
#include "sim/spells/summon_capture_flag.h"
#include "imports/creature_balance.h"
#include "sim/spells/final_trap.h"
#include "spell_fixture.h"

namespace vorthune::spell_test {
namespace {

using namespace spell_ids;

class ShippedSpellRows : public SpellWorld {
 protected:
  void SetUp() override {
    SpellWorld::SetUp();
    const auto text = content_test::readRepoFile("assets/import/spells.json");
    ASSERT_TRUE(text) << "no shipped spell catalogue";
    SpellBalanceData::loadFromJsonString(*text);
  }
  // A level-40 swordsman with the skill's tree node, full of mana.
  HeadlessActor& warrior(const char* node) {
    HeadlessActor& a = caster("w", "swordsman");
    a.experience = CharacterProgress::experienceForLevel(40);
    a.skillPoints.set(node, 1);
    return a;
  }
};

// The numbers of the client's built-in table, which the rows must repeat:
// the client copies them from the row into what the action bar shows.
TEST_F(ShippedSpellRows, TheRowsRepeatTheBuiltInNumbers) {
  struct Case {
    int64_t spell, mana, range, radius, unlock;
    double cooldown;
  };
  for (const Case& c : {Case{kLeap, 50, 5, 0, 5, 7}, Case{kGroundSlam, 100, 0, 2, 5, 1},
                        Case{kEnemyPull, 30, 0, 4, 5, 2}, Case{kConjureSummon, 5, 7, 0, 3, 60},
                        Case{kConsumeSoul, 5, 4, 0, 3, 14}}) {
    SCOPED_TRACE(c.spell);
    const SpellBalanceEntry* row = SpellBalanceData::entryFor(c.spell);
    ASSERT_NE(row, nullptr) << "the world would refuse it as unknown";
    EXPECT_EQ(row->manaCost, c.mana);
    EXPECT_EQ(row->range, c.range);
    EXPECT_EQ(row->areaRadius, c.radius);
    EXPECT_DOUBLE_EQ(row->cooldownSeconds, c.cooldown);
    EXPECT_EQ(row->unlockLevel, c.unlock);
  }
}

TEST_F(ShippedSpellRows, TheWarriorsTreeSkillsAreAccepted) {
  for (const auto& [spell, node] : {std::pair{kLeap, "leap"}, std::pair{kGroundSlam, "ground_slam"},
                                    std::pair{kEnemyPull, "enemy_pull"}}) {
    SCOPED_TRACE(spell);
    w.removeActor("w");
    warrior(node);
    CastSpellIntent i = cast("w", spell);
    if (spell == kLeap) i.entityId = monster(5, 2, 100000);
    EXPECT_EQ(reasonOf(apply(i)), "");
  }
}

// Consume Soul takes the soul that opens Conjure Summon, which then calls
// the captured creature up.
TEST_F(ShippedSpellRows, ANecromancerWithACapturedSoulMayConjureIt) {
  // The captured creature must be one the catalogue knows.
  const auto creatures = content_test::readRepoFile("assets/import/creatures.json");
  ASSERT_TRUE(creatures);
  CreatureBalanceData::loadFromDecoded(boost::json::parse(*creatures));
  HeadlessActor& n = caster("n", "necromancer");
  n.experience = CharacterProgress::experienceForLevel(40);
  n.capturedSummonCreatureId = 1148;
  n.storyFlags.setTrue(kFirstCaptureStoryFlag);
  EXPECT_EQ(reasonOf(apply(cast("n", kConjureSummon))), "");
  CreatureBalanceData::loadFromDecoded(boost::json::parse(R"({"creatures":[]})"));
}

TEST_F(ShippedSpellRows, ALeapAtARatThreeTilesOffLandsBesideIt) {
  warrior("leap");
  CastSpellIntent i = cast("w", kLeap);
  i.entityId = monster(5, 2, 100000);
  const SimEvents out = apply(i);
  ASSERT_EQ(reasonOf(out), "");
  const auto accepted = first<SpellCastEvent>(out);
  ASSERT_TRUE(accepted->toTileX && accepted->toTileY);
  EXPECT_EQ(*accepted->toTileX, 4) << "the tile beside the target nearest the caster";
  EXPECT_EQ(*accepted->toTileY, 2);
  EXPECT_EQ(actor("w").tileX(), 4);
}

// Fire Pillar ships with its row, so a fire mage's pillar is cast at all;
// its strike 0.3 s on stuns the burning rat for the row's 3 s and leaves
// the unburnt one beside it free, though both are hit.
TEST_F(ShippedSpellRows, FirePillarStunsOnlyTheBurningVictimOfItsStrike) {
  HeadlessActor& mage = caster("m", "fireMage");
  mage.experience = CharacterProgress::experienceForLevel(40);
  const int64_t burning = monster(5, 2, 100000), unburnt = monster(6, 2, 100000);
  w.monster(burning)->burning = BurningTimer::started(1, "someone", 30, 30, 10);
  CastSpellIntent i = cast("m", kFirePillar);
  i.centerTileX = 5;
  i.centerTileY = 2;
  ASSERT_EQ(reasonOf(apply(i)), "");
  for (int k = 0; k < 8; ++k) step(0.05);
  EXPECT_LT(w.monster(burning)->hp, 100000);
  EXPECT_LT(w.monster(unburnt)->hp, 100000) << "the same strike hit it";
  EXPECT_NEAR(w.monster(burning)->stunRemainingSeconds, FirePillar::stunSeconds(), 0.11);
  EXPECT_DOUBLE_EQ(FirePillar::stunSeconds(), 3);
  EXPECT_EQ(w.monster(unburnt)->stunRemainingSeconds, 0);
  // The pillar's record never takes its row's kind, and only a burn asks for it.
  EXPECT_FALSE(CombatAuthority::_catalogueCrowdControlForSpell(kFirePillar, false));
  const auto cc = CombatAuthority::_catalogueCrowdControlForSpell(kFirePillar, true);
  ASSERT_TRUE(cc);
  EXPECT_EQ(cc->kind, "stun");
  EXPECT_EQ(cc->chancePercent, 100);
}

}  // namespace
}  // namespace vorthune::spell_test
