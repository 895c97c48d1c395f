// The effect factory behind the spell layer: what a cast asks for is drawn
// by the animation effects on the creature manager's floor, hits of a wave
// fire once per creature, and a dropped or missing effect still lands.
#include "components/game/spells/effect_spell_fx.h"

#include <gtest/gtest.h>

#include <cmath>

#include "client/creatures/creature_fixture.h"
#include "client/effects/effects_fixture.h"
#include "components/game/spells/remote_follow_fx.h"
#include "platform/engine2d/game.h"
#include "components/game/animation/death_wave.h"
#include "components/game/animation/spell_projectiles.h"
#include "components/game/spells/remote_spell_fx.h"
#include "components/game/animation/blood_aura.h"
#include "components/game/animation/frost_effects.h"
#include "components/game/animation/rock_impact.h"
#include "components/game/sfx/transient_light.h"
#include "components/game/animation/chain_lightning.h"
#include "components/game/animation/status_marks.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spell_presentation.h"
#include "sim/protocol/event_combat.h"
#include "components/game/spells/spells.h"
#include "imports/spell_balance.h"
#include "net/client/net_spell_fx.h"

using namespace vorthune;
using creature_test::CreatureFloor;
using engine::e2d::Vector2;

namespace {

void resetSpellStateForEffects() {
  SpellBalanceData::reset();
  Spells::resetCatalogue();
}

struct FxFloor {
  CreatureFloor f{20, 20};
  std::optional<int64_t> viewed = 1;
  bool hidden = false;
  std::unique_ptr<EffectSpellFx> owned;
  EffectSpellFx* fxp = nullptr;
  std::shared_ptr<creature_test::TestCharacter> hero;
  std::shared_ptr<engine::e2d::Game> game = std::make_shared<engine::e2d::Game>();
  FxFloor() {
    game->world().add(f.creatures);
    game->attach({640, 480});
    f.creatureWorld->on.viewFloorId = [this] { return viewed; };
    f.creatureWorld->on.appHidden = [this] { return hidden; };
    owned = std::make_unique<EffectSpellFx>(f.creatures.get(), [this]() -> std::shared_ptr<const MapLayer> {
      return f.world->getObstaclesLayer();
    });
    fxp = owned.get();
    hero = std::make_shared<creature_test::TestCharacter>(f.creatures.get(), f.world.get(), 5, 5);
    f.creatures->setCharacter(hero.get(), hero.get());
    f.creatures->addCreature(hero);
    pump(0);
  }
  ~FxFloor() { game->detach(); }
  // One frame: pending work, then the update with dt.
  void pump(double dt) {
    f.ex.runUntilIdle();
    game->tick(dt);
    f.ex.runUntilIdle();
    game->processLifecycleEvents();
  }
  // The effects of one kind now on the manager's layers.
  template <class Fx>
  std::vector<Fx*> placed() {
    std::vector<Fx*> out;
    for (const engine::e2d::Component* layer :
         {static_cast<engine::e2d::Component*>(f.creatures.get()), f.creatures->combatFxLayer})
      if (layer)
        for (const auto& c : layer->children())
          if (auto* fx = dynamic_cast<Fx*>(c.get()); fx && !fx->isRemoving()) out.push_back(fx);
    return out;
  }
  std::shared_ptr<Monster> monster(int64_t x, int64_t y) {
    auto m = creature_test::makeMonster(*f.creatures, f.world.get(), x, y);
    f.creatures->addCreature(m);
    pump(0);
    return m;
  }
};

TEST(EffectSpellFx, AMissileFliesToItsTargetAndLandsOnlyOnArrival) {
  for (ProjectileLook look : {ProjectileLook::heavyMissile, ProjectileLook::shuriken, ProjectileLook::rock}) {
    FxFloor s;
    auto rat = s.monster(10, 5);
    int landed = 0;
    Vector2 at;
    s.fxp->launchProjectile(look, "fire", {5 * 16 + 8, 5 * 16 + 8}, {10 * 16 + 8, 5 * 16 + 8}, rat.get(),
                          [&](Vector2 p) {
                            ++landed;
                            at = p;
                          });
    EXPECT_EQ(landed, 0) << int(look) << ": still in flight";
    EXPECT_EQ(s.fxp->effectsPlaced(), 1);
    // 80 px at 280 px/s: well within a second of frames.
    for (int i = 0; i < 60 && !landed; ++i) s.pump(1.0 / 60);
    EXPECT_EQ(landed, 1) << int(look);
    EXPECT_NEAR(at.x, 10 * 16 + 8, 16) << int(look);
  }
}

// A storm's missile follows its target; a target that falls in flight
// leaves the missile to land on the aim point all the same, where the
// storm then falls.
TEST(EffectSpellFx, AStormsMissileLandsOnItsAimWhenItsTargetFallsInFlight) {
  FxFloor s;
  auto rat = s.monster(10, 5);
  const Vector2 aim{10 * 16 + 8, 5 * 16 + 8};
  int landed = 0;
  Vector2 at;
  s.fxp->launchMagicMissile(0xFF9AD8FF, 300, {5 * 16 + 8, 5 * 16 + 8}, aim, rat.get(), [&](Vector2 p) {
    ++landed;
    at = p;
  });
  s.pump(1.0 / 60);
  rat->hitPoints = 0;
  s.f.creatures->removeCreature(*rat);
  for (int i = 0; i < 60 && !landed; ++i) s.pump(1.0 / 60);
  EXPECT_EQ(landed, 1) << "the storm still falls";
  EXPECT_NEAR(at.x, aim.x, 0.5);
  EXPECT_NEAR(at.y, aim.y, 0.5);
}

TEST(EffectSpellFx, AHeavyMissileHandsItsFlightToTheImpactItLandsIn) {
  struct Case {
    ProjectileLook look;
    double tiles;  // 280 px/s: 12.25 tiles fly 0.7 s, 1.75 tiles 0.1 s
    double collapseAt;
  };
  for (const Case c : {Case{ProjectileLook::heavyMissile, 12.25, 0.3}, Case{ProjectileLook::heavyMissile, 1.75, 0.8},
                       Case{ProjectileLook::deathBolt, 12.25, 0.9}}) {
    SCOPED_TRACE(c.tiles);
    FxFloor s;
    std::optional<double> collapse;
    const Vector2 from{2 * 16 + 8, 2 * 16 + 8};
    s.fxp->launchProjectile(c.look, "fire", from, {from.x + c.tiles * 16, from.y}, nullptr,
                            [&](Vector2) { collapse = Spells::_takeImpactCollapseAt(); });
    for (int i = 0; i < 120 && !collapse; ++i) s.pump(1.0 / 60);
    ASSERT_TRUE(collapse);
    EXPECT_NEAR(*collapse, c.collapseAt, 1.0 / 30);
  }
  // A landing whose impact read nothing leaves nothing for a later one.
  FxFloor s;
  bool landed = false;
  s.fxp->launchProjectile(ProjectileLook::heavyMissile, "ice", {40, 40}, {240, 40}, nullptr,
                          [&](Vector2) { landed = true; });
  for (int i = 0; i < 120 && !landed; ++i) s.pump(1.0 / 60);
  ASSERT_TRUE(landed);
  EXPECT_DOUBLE_EQ(Spells::_takeImpactCollapseAt(), 0.9);
}

TEST(EffectSpellFx, WithoutAManagerOrWhenTheEffectIsDroppedTheMissileLandsAtOnce) {
  EffectSpellFx none(nullptr, nullptr);
  int landed = 0;
  none.launchProjectile(ProjectileLook::heavyMissile, "fire", {0, 0}, {80, 0}, nullptr, [&](Vector2) { ++landed; });
  EXPECT_EQ(landed, 1);

  FxFloor s;
  s.hidden = true;  // the manager drops every effect while the app is hidden
  s.fxp->launchProjectile(ProjectileLook::rock, "earth", {0, 0}, {80, 0}, nullptr, [&](Vector2) { ++landed; });
  EXPECT_EQ(landed, 2) << "a dropped missile still lands, so the cast's rules run";
  EXPECT_EQ(s.fxp->effectsPlaced(), 0);
}

// A creature is struck once by each ray that crosses its tile, as the
// front passes it; the caster and another floor's creatures never.
TEST(EffectSpellFx, AWaveStrikesACreatureOncePerRayNeverTheCasterAndOnlyOnItsFloor) {
  FxFloor s;
  auto a = s.monster(6, 5), b = s.monster(5, 9);
  a->simFloorId(1);
  b->simFloorId(1);
  auto away = s.monster(12, 5);
  away->simFloorId(2);  // another floor's monster is never indexed
  const Vector2 origin{5 * 16 + 8, 5 * 16 + 8};
  const auto hits = s.fxp->buildWaveRays(RadialWaveLook::inferno, origin);
  std::vector<const Creature*> who;
  for (const auto& h : hits) who.push_back(h.creature);
  const auto aRays = std::count(who.begin(), who.end(), a.get()), bRays = std::count(who.begin(), who.end(), b.get());
  EXPECT_GT(aRays, 1) << "the tile next to the caster lies across several rays";
  EXPECT_GE(bRays, 1);
  EXPECT_EQ(std::count(who.begin(), who.end(), s.hero.get()), 0);
  EXPECT_EQ(std::count(who.begin(), who.end(), away.get()), 0);

  std::vector<const Creature*> struck;
  s.fxp->spawnRadialWave(RadialWaveLook::inferno, origin, hits, [&](const WaveHit& h) { struck.push_back(h.creature); });
  ASSERT_EQ(s.fxp->effectsPlaced(), 2) << "the wave and the light of its ground";
  EXPECT_TRUE(struck.empty()) << "hits fire as the front passes, not at the cast";
  for (int i = 0; i < 240 && struck.size() < hits.size(); ++i) s.pump(1.0 / 60);
  EXPECT_EQ(struck.size(), hits.size());
  EXPECT_EQ(std::count(struck.begin(), struck.end(), a.get()), aRays);
  EXPECT_EQ(std::count(struck.begin(), struck.end(), b.get()), bRays);
  EXPECT_EQ(struck.front(), a.get()) << "the nearest first";
}

TEST(EffectSpellFx, ADeathRayEndsAtItsFirstCreatureWhereOtherWavesGoOn) {
  FxFloor s;
  auto first = s.monster(8, 5), behind = s.monster(11, 5);
  first->simFloorId(1);
  behind->simFloorId(1);
  const Vector2 origin{5 * 16 + 8, 5 * 16 + 8};
  for (RadialWaveLook look : {RadialWaveLook::death, RadialWaveLook::inferno, RadialWaveLook::ice,
                              RadialWaveLook::flash}) {
    SCOPED_TRACE(int(look));
    std::vector<const Creature*> who;
    for (const auto& h : s.fxp->buildWaveRays(look, origin)) who.push_back(h.creature);
    EXPECT_GE(std::count(who.begin(), who.end(), first.get()), 1);
    if (look == RadialWaveLook::death) {
      EXPECT_EQ(std::count(who.begin(), who.end(), behind.get()), 0);
    } else {
      EXPECT_GE(std::count(who.begin(), who.end(), behind.get()), 1);
    }
  }
}

TEST(EffectSpellFx, AHealShowsItsSparksOnTheHealedCreature) {
  FxFloor s;
  s.fxp->healingEffect(*s.hero);
  EXPECT_EQ(s.fxp->effectsPlaced(), 1);
  s.fxp->playImpact("ice", false, {40, 40});
  EXPECT_EQ(s.fxp->effectsPlaced(), 2);
}

// The spot a relayed effect stays at moves while it lasts; once it has
// ended, even if something still holds it, it is not brought back.
TEST(EffectSpellFx, AnAnchorIsRenewedOnlyWhileItIsOnTheFloor) {
  FxFloor s;
  engine::e2d::Component* made = s.fxp->anchorAt({40, 40}, 1);
  ASSERT_NE(made, nullptr);
  const auto held = std::dynamic_pointer_cast<FxAnchor>(made->shared_from_this());
  ASSERT_TRUE(held);
  s.pump(0);
  s.pump(0.5);
  ASSERT_TRUE(s.fxp->renewAnchor(*made, {100, 60}, 1));
  EXPECT_EQ(held->position, Vector2(92, 52));
  s.pump(0.75);  // 1.25 s after it was made: kept by the renewal
  EXPECT_TRUE(held->isMounted());
  for (double bad : {0.0, -1.0, std::nan("")}) EXPECT_FALSE(s.fxp->renewAnchor(*made, {0, 0}, bad)) << bad;
  EXPECT_FALSE(s.fxp->renewAnchor(*made, {std::nan(""), 0}, 1));
  EXPECT_EQ(held->position, Vector2(92, 52));
  s.pump(0.3);
  ASSERT_FALSE(held->isMounted());
  EXPECT_FALSE(s.fxp->renewAnchor(*made, {100, 60}, 1));
  // Anything else is no anchor of this port's.
  EXPECT_FALSE(s.fxp->renewAnchor(*s.hero, {100, 60}, 1));
}

// Another player's relayed rage: with enhanced lighting the glow layer
// draws it round the wearer once, until it runs out; without, nothing is
// placed (the figure paints its own aura).
TEST(EffectSpellFx, ARelayedRageGlowsRoundItsWearerWhileItLasts) {
  FxFloor s;
  fx_test::CountingGlows glows;
  s.f.creatures->glows = &glows;
  int64_t nowUs = 1'000'000;
  RemoteFollowFx::setClock([&] { return nowUs; });
  auto rat = s.monster(7, 5);
  RemoteFollowFx::play(*rat, "rage", *s.fxp, false, 5, 0.6);
  RemoteFollowFx::play(*rat, "rage", *s.fxp, false, 5, 0.6);  // a resend: still one aura
  s.pump(0.016);
  ASSERT_EQ(glows.orbitStyles, std::vector<OrbitAuraStyle>{OrbitAuraStyle::rageVyres});
  ASSERT_EQ(glows.glows.size(), 1u);
  s.pump(0.016);
  EXPECT_EQ(glows.glows[0]->stops, 0);
  nowUs += 5'000'000;
  s.pump(0.016);
  s.pump(0.016);
  EXPECT_GE(glows.glows[0]->stops, 1) << "the glow outlived the rage";

  glows.on = false;
  RemoteFollowFx::play(*rat, "rage", *s.fxp, false, 5, 1);
  s.pump(0.016);
  EXPECT_EQ(glows.orbitStyles.size(), 1u);
  s.f.creatures->glows = nullptr;
  RemoteFollowFx::_resetForTests();
}

// What a landing or an impact leaves: a hailstorm's hail and its cold
// light, a monster's breath cone, stone's dust and chips, the death
// wave's shards on the creature it struck and a spell's light, each its
// own effect; numbers that are not finite place nothing.
TEST(EffectSpellFx, LandingsAndImpactsPlaceTheirOwnEffects) {
  FxFloor s;
  auto rat = s.monster(8, 5);
  s.fxp->groundField(GroundFieldLook::frost, {100, 100}, (4 + 0.5) * 16, 0.8);
  s.pump(0);
  ASSERT_EQ(s.placed<HailstormBurstEffect>().size(), 1u);
  EXPECT_EQ(s.placed<HailstormBurstEffect>()[0]->tiles(), 4);
  ASSERT_EQ(s.placed<TransientLight>().size(), 1u) << "the hail's light";
  EXPECT_EQ(s.placed<TransientLight>()[0]->light()->baseColor >> 24, 0x6Eu);

  s.fxp->breathCone("fire", {60, 60}, 5, 1, 0, 0.5);
  s.fxp->breathCone("fire", {60, 60}, 5, std::nan(""), 0, 0.5);
  s.fxp->rockImpact({70, 70}, 10, 0.42, 1);
  s.fxp->deathWaveImpact(*rat, 48);
  s.fxp->illuminate({80, 80}, 0x82786048, 0.38, 2.2);
  s.fxp->illuminate({80, 80}, 0x82786048, std::nan(""), 2.2);
  s.pump(0);
  ASSERT_EQ(s.placed<DragonBreathConeEffect>().size(), 1u);
  EXPECT_EQ(s.placed<DragonBreathConeEffect>()[0]->rangeTiles(), 5);
  EXPECT_EQ(s.placed<RockImpactEffect>().size(), 1u);
  ASSERT_EQ(s.placed<DeathWaveImpactEffect>().size(), 1u);
  EXPECT_EQ(s.placed<DeathWaveImpactEffect>()[0]->seed(), DeathWaveImpactEffect::seedFor(*rat, 48));
  EXPECT_EQ(s.placed<TransientLight>().size(), 2u);
  // Each ends by itself.
  for (int i = 0; i < 150; ++i) s.pump(1.0 / 60);
  EXPECT_TRUE(s.placed<HailstormBurstEffect>().empty());
  EXPECT_TRUE(s.placed<DragonBreathConeEffect>().empty());
  EXPECT_TRUE(s.placed<RockImpactEffect>().empty());
  EXPECT_TRUE(s.placed<TransientLight>().empty());
}

// A wave's follow-up strikes come one interval apart, three in all; a
// creature that falls after the first gets no second.
TEST(EffectSpellFx, FollowUpStrikesComeThreeTimesAndStopWhenTheirCreatureFalls) {
  for (bool falls : {false, true}) {
    SCOPED_TRACE(falls);
    FxFloor s;
    auto rat = s.monster(8, 5);
    int strikes = 0;
    s.fxp->followUpStrikes(*rat, 1, 3, [&] { ++strikes; });
    s.pump(0.5);
    EXPECT_EQ(strikes, 0);
    s.pump(0.6);
    EXPECT_EQ(strikes, 1);
    if (falls) rat->hitPoints = 0;
    for (int i = 0; i < 4; ++i) s.pump(1);
    EXPECT_EQ(strikes, falls ? 1 : 3);
  }
}

// Another player's hailstorm freezes the monsters in its square here for
// 6 s, each with its frost, and never a player.
TEST(EffectSpellFx, ARelayedHailstormFreezesTheMonstersInItsSquareNeverAPlayer) {
  FxFloor s;
  auto inside = s.monster(7, 7), edge = s.monster(3, 3), outside = s.monster(10, 5);
  for (const auto& m : {inside, edge, outside}) m->simFloorId(1);
  NetSpellFx storm;
  storm.kind = "hailstorm";
  storm.fromX = storm.toX = 5 * 16 + 8;
  storm.fromY = storm.toY = 5 * 16 + 8;
  storm.radius = 32;  // two tiles
  playRelayedSpellFx(storm, *s.fxp);
  s.pump(0);
  EXPECT_TRUE(inside->isFrozen());
  EXPECT_TRUE(edge->isFrozen()) << "the square's corner, 2.8 tiles away";
  EXPECT_FALSE(outside->isFrozen());
  EXPECT_FALSE(s.hero->isFrozen()) << "the hero stood at its centre";
  EXPECT_EQ(s.placed<FrostAuraEffect>().size(), 2u);
  EXPECT_EQ(s.placed<HailstormBurstEffect>().size(), 1u);
  for (int i = 0; i < 5 * 60; ++i) s.pump(1.0 / 60);
  EXPECT_TRUE(inside->isFrozen()) << "still at 5 s";
  for (int i = 0; i < 70; ++i) s.pump(1.0 / 60);
  EXPECT_FALSE(inside->isFrozen()) << "thawed after 6 s";
}

// A reported chain lightning forms its chain here from the creature at the
// aim; aimed at open ground it is one bolt to the point.
TEST(EffectSpellFx, AReportedChainLightningFormsItsChainAmongTheCreaturesHere) {
  FxFloor s;
  auto first = s.monster(8, 5), second = s.monster(10, 5);
  first->simFloorId(1);
  second->simFloorId(1);
  const Vector2 aim{8 * 16 + 8, 5 * 16 + 8};
  const auto chain = s.fxp->lightningChainAt(aim);
  ASSERT_GE(chain.size(), 2u);
  EXPECT_DOUBLE_EQ(chain[0].x, aim.x);
  EXPECT_DOUBLE_EQ(chain[1].x, 10 * 16 + 8);
  EXPECT_TRUE(s.fxp->lightningChainAt({15 * 16, 15 * 16}).empty()) << "no creature within 16 px";
  EXPECT_TRUE(s.fxp->lightningChainAt({5 * 16 + 8, 5 * 16 + 8}).empty()) << "the hero is never a link";
  Spells::playRemoteChainLightning(*s.fxp, {5 * 16 + 8, 5 * 16 + 8}, aim);
  s.pump(0);
  EXPECT_EQ(s.placed<ChainLightningEffect>().size(), 1u);
}

// A monster's wave the simulation reported: its rays run from the monster
// over every creature and spare it; the front leaves its shards on the
// hero as it reaches it, once, and takes no hit points (the simulation
// dealt them). A monster in its way shows nothing.
TEST(EffectSpellFx, AMonstersReportedWaveRunsOverItsOwnRaysAndMarksThePlayersItReaches) {
  resetSpellStateForEffects();
  FxFloor s;
  auto caster = s.monster(9, 5);
  auto other = s.monster(9, 8);
  for (const auto& m : {caster, other}) m->simFloorId(1);
  const int64_t hp = s.hero->hitPoints;
  MonsterRangedCastEvent e;
  e.spellId = 9026;
  e.floorId = 1;
  const Vector2 from = Spells::creatureCenter(*caster);
  e.fromWorldX = e.toWorldX = from.x;
  e.fromWorldY = e.toWorldY = from.y;
  Spells::applyMonsterRangedCastFx(e, *s.fxp, caster.get());
  s.pump(0);
  EXPECT_EQ(s.placed<DeathWaveEffect>().size(), 1u);
  EXPECT_TRUE(s.placed<DeathWaveImpactEffect>().empty()) << "shown when the front arrives";
  for (int i = 0; i < 120 && s.placed<DeathWaveImpactEffect>().empty(); ++i) s.pump(1.0 / 60);
  const auto shards = s.placed<DeathWaveImpactEffect>();
  ASSERT_EQ(shards.size(), 1u) << "once on the hero, none on the monster";
  EXPECT_EQ(s.hero->hitPoints, hp);
  EXPECT_EQ(other->hitPoints, other->maxHitPoints);
}
// Another player's stone skin and breath of the forest wear their aura
// on the wearer while they last; an end message ends it.
TEST(EffectSpellFx, ARelayedStoneSkinOrBreathWearsItsAuraWhileItLasts) {
  for (const auto& [kind, style] :
       {std::pair{"stone_skin", OrbitAuraStyle::stoneShell}, std::pair{"breath", OrbitAuraStyle::breathHelix}}) {
    SCOPED_TRACE(kind);
    FxFloor s;
    auto wearer = s.monster(7, 5);
    ASSERT_TRUE(RemoteFollowFx::play(*wearer, kind, *s.fxp, false, 5));
    s.pump(0);
    auto auras = s.placed<OrbitAuraEffect>();
    ASSERT_EQ(auras.size(), 1u);
    EXPECT_EQ(auras[0]->style(), style);
    RemoteFollowFx::play(*wearer, kind, *s.fxp, false, 0);
    for (int i = 0; i < 30; ++i) s.pump(1.0 / 60);
    EXPECT_TRUE(s.placed<OrbitAuraEffect>().empty()) << "ended by the end message";
  }
}
}  // namespace
