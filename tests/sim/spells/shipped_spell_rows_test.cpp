// The warriors' tree skills against the catalogue the game ships: the cast
// gate refuses a spell without a balance row as "unknown", so a skill the
// tree grants but the shipped catalogue leaves out never happens in play
// (the leap would wait for an answer that is always no).
#include <gtest/gtest.h>

#include "core/spell_ids.h"
#include "sim/content/bundle_support.h"
#include "sim/progression/character_progress.h"
#include "sim/spells/spell_access.h"
#include "sim/spells/summon_capture_flag.h"
#include "imports/creature_balance.h"
#include "sim/spells/final_trap.h"
#include "spell_fixture.h"
#include "../step/still_solo_client.h"

namespace vorthune::spell_test {
namespace {

using namespace spell_ids;

class ShippedSpellRows : public SpellWorld {
 protected:
  void SetUp() override {
    SpellWorld::SetUp();
    ASSERT_TRUE(content_test::loadShippedSpellBalance()) << "no shipped spell catalogue";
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
  for (const Case& c :
       {Case{kLeap, 50, 5, 0, 5, 7}, Case{kGroundSlam, 100, 0, 2, 5, 1}, Case{kEnemyPull, 30, 0, 4, 5, 2},
        Case{kConjureSummon, 5, 7, 0, 3, 60}, Case{kConsumeSoul, 5, 4, 0, 3, 14}}) {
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

// Every spell a hero of some class may learn, and the spell of every spell
// rune, read from the game's own access tables: ids from 9001 up.
std::vector<int64_t> learnableSpellIds() {
  std::vector<int64_t> out;
  for (int64_t id = 9001; id < 9200; ++id) {
    bool learnable = RuneSpells::spellFor(kMagicWallRuneItem) == id;
    for (int c = int(HunterClass::none); !learnable && c <= int(HunterClass::vampire); ++c) {
      learnable = SpellAccess::spellVisibleForClassId(hunter_class::id(HunterClass(c)), id);
    }
    if (learnable) out.push_back(id);
  }
  return out;
}

TEST_F(ShippedSpellRows, EveryLearnableSpellHasARow) {
  const std::vector<int64_t> ids = learnableSpellIds();
  ASSERT_GT(ids.size(), 50u) << "the access tables lost their spells";
  std::vector<int64_t> missing;
  for (int64_t id : ids) {
    if (!SpellBalanceData::entryFor(id)) missing.push_back(id);
  }
  EXPECT_EQ(missing, std::vector<int64_t>{}) << "the world would refuse these as unknown";
}

TEST_F(ShippedSpellRows, TheWarriorsTreeSkillsAreAccepted) {
  for (const auto& [spell, node] :
       {std::pair{kLeap, "leap"}, std::pair{kGroundSlam, "ground_slam"}, std::pair{kEnemyPull, "enemy_pull"}}) {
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

// Through the world as solo play composes it: a hero of each class casts a
// spell of its own list, with the tree node where one gates it, and the
// world answers with the cast rather than "unknown".
class ShippedSpellRowsSolo : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(content_test::loadShippedSpellBalance()) << "no shipped spell catalogue"; }
  void TearDown() override { SpellBalanceData::reset(); }
};

TEST_F(ShippedSpellRowsSolo, AHeroOfEachClassCastsASpellItLearned) {
  struct Case {
    const char* classId;
    int64_t spell;
    const char* node;  // the tree node that teaches it, "" for none
  };
  for (const Case& c :
       {Case{"fireMage", kScorchingEarth, ""}, Case{"iceMage", 9020, ""}, Case{"deathMage", kMagicWall, ""},
        Case{"natureMage", kBreathOfForest, "breath_of_the_forest"}, Case{"energyMage", kMagicShield, ""},
        Case{"archer", kEnemyPush, ""}, Case{"brawler", kHaste, ""}, Case{"stalker", kNightDash, ""},
        Case{"swordsman", kGroundSlam, "ground_slam"}, Case{"axeman", kPerseverance, "perseverance"},
        Case{"necromancer", kDenyDeath, ""}, Case{"vampire", kExtraction, ""}}) {
    SCOPED_TRACE(c.classId);
    solo_test::StillClient client;
    SoloWorldHost host(client);
    host.upsertLocalPose(100, 32, 32);
    HeadlessActor* hero = host.state().actorState(SoloWorldHost::kLocalActorId);
    ASSERT_TRUE(hero);
    hero->hunterClassId = c.classId;
    hero->experience = CharacterProgress::experienceForLevel(60);
    hero->mana = hero->maxMana = 5000;
    if (*c.node) hero->skillPoints.set(c.node, 1);
    CastSpellIntent cast;
    cast.actorId = SoloWorldHost::kLocalActorId;
    cast.spellId = c.spell;
    cast.targetActorId = SoloWorldHost::kLocalActorId;
    cast.centerTileX = hero->tileX() + 1;
    cast.centerTileY = hero->tileY();
    const SimEvents out = host.submit(makeIntent(cast));
    const auto answer = first<SpellCastEvent>(out);
    ASSERT_TRUE(answer) << "no answer to the cast";
    EXPECT_TRUE(answer->accepted) << answer->reason;
  }
}

}  // namespace
}  // namespace vorthune::spell_test
