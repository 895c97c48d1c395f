// What accepted casts and monster casts look like, and the monster casts of
// a detached world.
#include <gtest/gtest.h>

#include "components/game/spells/spell_casts.h"
#include "components/game/sfx/fields/scorching_earth_field.h"
#include "components/game/spells/spell_presentation.h"
#include "imports/monster_services.h"
#include "sim/protocol/event_combat.h"
#include "spell_fixture.h"

using namespace vorthune;
using namespace vorthune::spell_test;

namespace {

TEST(SpellPresentation, EffectKindsAndTheAreaBallSet) {
  resetSpellState();
  EXPECT_EQ(Spells::authoritativeSpellVfxKind(9018), "heavy_death_missile");
  EXPECT_EQ(Spells::authoritativeSpellVfxKind(9019), "heavy_missile");
  EXPECT_EQ(Spells::authoritativeSpellVfxKind(9044), "blood_missile");
  EXPECT_EQ(Spells::authoritativeSpellVfxKind(9030), "inferno_wave");
  EXPECT_EQ(Spells::authoritativeSpellVfxKind(9031), "stance_magicShield");
  EXPECT_EQ(Spells::authoritativeSpellVfxKind(9071), "flourish_conjureMagicWall");
  EXPECT_EQ(Spells::authoritativeSpellVfxKind(9055), std::nullopt);
  // The ids are gathered in the order builtIn() yields them and compared as a whole vector, so a
  // missing ball, an extra one or a changed iteration order fails the check.
  std::vector<int64_t> balls;
  for (const auto& [id, spell] : Spells::builtIn())
    if (Spells::isAreaBall(id)) balls.push_back(id);
  EXPECT_EQ(balls, (std::vector<int64_t>{9003, 9020, 9021, 9022, 9023, 9024, 9025, 9043}));
}

TEST(SpellPresentation, MonsterCastLookPrefersArrowThenConeThenWaveChainAndRadius) {
  struct Case {
    bool arrow, cone;
    int64_t spell;
    double radius;
    MonsterRangedFxKind expected;
  };
  using K = MonsterRangedFxKind;
  // Rows come in near pairs that switch one input at a time. Spell 9008 with radius 48 is an arrow
  // when both flags are set, a cone once the arrow flag is off, and a chain only when both are
  // off. Spell 9003 turns from areaBall to heavyMissile when its radius drops from 48 to 0, while
  // 9026 is a wave even at radius 0.
  for (const Case c : {Case{true, true, 9008, 48, K::arrow}, Case{false, true, 9008, 48, K::cone},
                       Case{false, false, 9008, 48, K::chainLightning}, Case{false, false, 9003, 48, K::areaBall},
                       Case{false, false, 9003, 0, K::heavyMissile}, Case{false, false, 9030, 48, K::wave},
                       Case{false, false, 9026, 0, K::wave}, Case{false, true, 9028, 0, K::cone}}) {
    MonsterRangedCastEvent e;
    e.isArrow = c.arrow;
    e.isCone = c.cone;
    e.spellId = c.spell;
    e.radiusWorld = c.radius;
    EXPECT_EQ(Spells::monsterRangedFxKindFor(e), c.expected) << c.spell << " " << c.radius;
  }
}

TEST(SpellPresentation, StealthCastsShowOnlyTheStartAndGroundFieldsNeedATile) {
  // One event is changed step by step, so the order of the lines matters. With buffActive false,
  // 9032 is silent but 9002 still plays; refusing that same 9002 cast then silences it.
  SpellCastEvent e;
  e.accepted = true;
  e.spellId = 9032;
  EXPECT_FALSE(stealthEndedCastPlaysVfx(e));
  e.buffActive = true;
  EXPECT_TRUE(stealthEndedCastPlaysVfx(e));
  e.spellId = 9002;
  e.buffActive = false;
  EXPECT_TRUE(stealthEndedCastPlaysVfx(e));
  e.accepted = false;
  EXPECT_FALSE(stealthEndedCastPlaysVfx(e));
  EXPECT_TRUE(shouldSpawnScorchingEarthFromAcceptedCast(true, 9061, 3, 4));
  // Same acceptance and tile as the line above, so the spell id alone decides.
  EXPECT_FALSE(shouldSpawnScorchingEarthFromAcceptedCast(true, 9069, 3, 4));
  EXPECT_FALSE(shouldSpawnScorchingEarthFromAcceptedCast(true, 9055, 3, std::nullopt));
  EXPECT_TRUE(shouldSpawnScorchingEarthTickBurst(5, 9056));
  // A zero first argument stops the burst for the id that passed with 5.
  EXPECT_FALSE(shouldSpawnScorchingEarthTickBurst(0, 9056));
}

TEST_F(SpellFixture, AHerosChainJumpsToAnyCreatureButTheHero) {
  auto ratNearHero = monster(5, 6);
  auto first = monster(7, 5);
  const auto byHero = Spells::_buildLightningChain(*hero, *first, 4, 4);
  // Must be an ASSERT, as the next check indexes byHero[0].
  ASSERT_GE(byHero.size(), 2u);
  EXPECT_EQ(byHero[0], first.get());
  EXPECT_EQ(std::count(byHero.begin(), byHero.end(), static_cast<Creature*>(hero.get())), 0);
}

}  // namespace
