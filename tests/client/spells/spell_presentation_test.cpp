// What accepted casts and monster casts look like, and the monster casts of
// a detached world.
#include <gtest/gtest.h>

#include "components/game/spells/monster_spell_casts.h"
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
  std::vector<int64_t> balls;
  for (const auto& [id, spell] : Spells::builtIn())
    if (Spells::isAreaBall(id)) balls.push_back(id);
  EXPECT_EQ(balls, (std::vector<int64_t>{9003, 9020, 9021, 9022, 9023, 9024, 9025, 9043}));
}

TEST(SpellPresentation, MonsterCastLookPrefersArrowThenConeThenChainThenRadius) {
  struct Case {
    bool arrow, cone;
    int64_t spell;
    double radius;
    MonsterRangedFxKind expected;
  };
  using K = MonsterRangedFxKind;
  for (const Case c : {Case{true, true, 9008, 48, K::arrow}, Case{false, true, 9008, 48, K::cone},
                       Case{false, false, 9008, 48, K::chainLightning}, Case{false, false, 9003, 48, K::areaBall},
                       Case{false, false, 9003, 0, K::heavyMissile}}) {
    MonsterRangedCastEvent e;
    e.isArrow = c.arrow;
    e.isCone = c.cone;
    e.spellId = c.spell;
    e.radiusWorld = c.radius;
    EXPECT_EQ(Spells::monsterRangedFxKindFor(e), c.expected) << c.spell << " " << c.radius;
  }
}

TEST(SpellPresentation, StealthCastsShowOnlyTheStartAndGroundFieldsNeedATile) {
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
  EXPECT_FALSE(shouldSpawnScorchingEarthFromAcceptedCast(true, 9069, 3, 4));
  EXPECT_FALSE(shouldSpawnScorchingEarthFromAcceptedCast(true, 9055, 3, std::nullopt));
  EXPECT_TRUE(shouldSpawnScorchingEarthTickBurst(5, 9056));
  EXPECT_FALSE(shouldSpawnScorchingEarthTickBurst(0, 9056));
}

TEST(MonsterSpells, FamiliesDamageAndElements) {
  resetSpellState();
  MonsterRangedAttack a;
  struct Case {
    int64_t spell;
    MonsterCastFamily family;
  };
  using F = MonsterCastFamily;
  for (const Case c : {Case{9018, F::deathBolt}, Case{9004, F::heavyMissile}, Case{9015, F::heavyMissile},
                       Case{9009, F::lightning}, Case{9013, F::rock}, Case{9044, F::rock}, Case{9008, F::chain},
                       Case{9003, F::area}, Case{9026, F::wave}, Case{9030, F::wave}, Case{9001, F::none},
                       Case{9031, F::none}, Case{4242, F::none}}) {
    a.spellId = c.spell;
    EXPECT_EQ(Spells::monsterCastFamilyFor(a), c.family) << c.spell;
  }
  a.kind = MonsterRangedKind::arrow;
  EXPECT_EQ(Spells::monsterCastFamilyFor(a), F::arrow);
  a.damageMultiplier = 1.25;
  a.damageMin = 5;
  a.damageMax = 60;
  EXPECT_EQ(Spells::monsterRangedSpellDamage(30, a), 38);  // 37.5 rounds away from zero
  EXPECT_EQ(Spells::monsterRangedSpellDamage(2, a), 5);
  EXPECT_EQ(Spells::monsterRangedSpellDamage(1000, a), 60);
  EXPECT_EQ(Spells::monsterChainHopDamage(100, 4), 35);
  EXPECT_EQ(Spells::monsterChainHopDamage(1, 4), 1);
  EXPECT_EQ(Spells::hybridElementForSpell(9019), std::nullopt);  // physical missiles have none
  EXPECT_EQ(Spells::hybridElementForSpell(9029), "lightning");
  EXPECT_EQ(Spells::hybridElementForSpell(9016), "earth");
}

TEST_F(SpellFixture, DeathWaveHitDrainsHalfItsDamageFromTheLocalManaNotBelowZero) {
  auto wolf = monster(6, 5);
  hero->heroMana = 3;
  MonsterSpellPorts ports;
  ports.localCharacter = hero.get();
  Spells::_applyMonsterHybridWaveHit(*wolf, Spells::_spell(9026), *hero, 0, 9, ports);
  EXPECT_EQ(hero->heroMana, 0);
  EXPECT_EQ(hero->hitPoints, 100 - 9);  // applied here: no simulation decides
  // Monsters are never the wave's victims.
  auto other = monster(7, 5);
  Spells::_applyMonsterHybridWaveHit(*wolf, Spells::_spell(9026), *other, 0, 9, ports);
  EXPECT_EQ(other->hitPoints, 50);
}

// A monster's wave whose rays reach the hero twice: each ray drains its
// share of mana, but the hero shows one burst of shards, one frost.
struct MonsterWaveRays : NullSpellFx {
  std::vector<WaveHit> hits;
  std::vector<const Creature*> shards, frosts;
  std::vector<WaveHit> buildMonsterWaveRays(RadialWaveLook, engine::e2d::Vector2, const Creature&) override {
    return hits;
  }
  void deathWaveImpact(Creature& c, double) override { shards.push_back(&c); }
  void frostAura(Creature& c, double) override { frosts.push_back(&c); }
};

TEST_F(SpellFixture, AMonsterWaveStrikesForEachRayAndShowsOnceOnThePlayer) {
  auto wolf = monster(6, 5);
  wolf->totalDamage = 8;
  MonsterWaveRays rays;
  rays.hits = {{hero.get(), 16}, {hero.get(), 16}};
  MonsterSpellPorts ports;
  ports.fx = &rays;
  ports.localCharacter = hero.get();
  MonsterRangedAttack death;
  death.spellId = 9026;
  ASSERT_TRUE(Spells::castMonsterRangedAttack(*wolf, *hero, death, ports));
  EXPECT_EQ(hero->heroMana, 1000 - 2 * (Spells::waveHitDamage(8, 16) / 2));
  EXPECT_EQ(rays.shards, std::vector<const Creature*>{hero.get()});
  MonsterRangedAttack frost;
  frost.spellId = 9028;
  ASSERT_TRUE(Spells::castMonsterRangedAttack(*wolf, *hero, frost, ports));
  EXPECT_EQ(rays.frosts, std::vector<const Creature*>{hero.get()});
}

TEST_F(SpellFixture, MonsterChainJumpsOnlyBetweenPlayersAndAPlayersToAnyCreature) {
  auto caster = monster(2, 5);
  auto ratNearHero = monster(5, 6);
  const auto byMonster = Spells::_buildLightningChain(*caster, *hero, 4, 4);
  ASSERT_EQ(byMonster.size(), 1u);  // no second player in reach
  auto first = monster(7, 5);
  const auto byHero = Spells::_buildLightningChain(*hero, *first, 4, 4);
  ASSERT_GE(byHero.size(), 2u);
  EXPECT_EQ(byHero[0], first.get());
  EXPECT_EQ(std::count(byHero.begin(), byHero.end(), static_cast<Creature*>(hero.get())), 0);
}

TEST_F(SpellFixture, MonsterCastChecksTheCasterTheTargetAndTheRange) {
  auto caster = monster(2, 5);
  caster->totalDamage = 20;
  MonsterRangedAttack bolt;
  bolt.spellId = 9018;
  std::vector<NetSpellFx> relayed;
  MonsterSpellPorts ports;
  ports.broadcast = [&](const NetSpellFx& fx) { relayed.push_back(fx); };
  ports.localCharacter = hero.get();
  ASSERT_TRUE(Spells::castMonsterRangedAttack(*caster, *hero, bolt, ports));
  ASSERT_EQ(relayed.size(), 1u);
  EXPECT_EQ(relayed[0].kind, "hdm");
  EXPECT_EQ(hero->hitPoints, 80);
  caster->applyStun(2);
  EXPECT_FALSE(Spells::castMonsterRangedAttack(*caster, *hero, bolt, ports));
  auto far = monster(15, 5);
  EXPECT_FALSE(Spells::castMonsterRangedAttack(*far, *hero, bolt, ports));
  MonsterRangedAttack unknown;
  unknown.spellId = 4242;
  EXPECT_FALSE(Spells::castMonsterRangedAttack(*far, *hero, unknown, ports));
  EXPECT_EQ(relayed.size(), 1u);
}

}  // namespace
