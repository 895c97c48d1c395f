// Spells of a level-40 hero in the solo world as the game composes it: the
// cast leaves the action road for the world, which steps and answers.
// Fire Pillar stuns a victim already burning and leaves an unburnt one
// free; a rune missile fired with no world to answer still carries its
// element's damage.
#include "solo_run.h"

#include "sim/client_runtime.h"
#include "components/game/animation/blood_aura.h"
#include "components/game/animation/buff_effects.h"
#include "components/game/animation/channel_effects.h"
#include "components/game/animation/spell_burst.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/item.h"
#include "components/game/items/item_factory.h"
#include "components/ui/ingame/game_controls_mount.h"
#include "components/game/sfx/transient_light.h"
#include "components/game/animation/chain_lightning.h"
#include "components/game/animation/death_wave.h"
#include "components/game/animation/frost_effects.h"
#include "components/game/animation/spell_projectiles.h"
#include "components/game/animation/status_marks.h"
#include "components/game/map/map_layer.h"
#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/sfx/enhanced/glow/ice_arrow_glow.h"
#include "components/game/sfx/enhanced/glow/nature_field_glow.h"
#include "components/game/sfx/enhanced/glow/orbit_aura_glow.h"
#include "components/game/sfx/fields/scorching_earth_field.h"
#include "components/game/sfx/fields/spell_field.h"
#include "components/game/sfx/fields/vine_trap_field.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spells.h"
#include "components/game/spells/cast_reject_text.h"
#include "imports/spell_balance.h"
#include "sim/spells/spell_cast_gate.h"
#include "sim/spells/spell_power_mana.h"
#include "sim/combat/combat_math.h"
#include "sim/combat/entity_combat_authority.h"
#include "sim/combat/world_combat_ports.h"
#include "sim/combat/spell_damage_authority.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/skill_tree_rules.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/intent_items.h"
#include "sim/spells/summon_capture_flag.h"
#include "sim/world/headless_actor.h"

namespace solo_spell_effects_test {
using namespace solo_world_test;

constexpr int64_t kTrainingDoll = 1267;

struct SpellRun {
  SoloRun r;
  explicit SpellRun(const char* hunterClass, int64_t level = 40) : r(save(level)) {
    if (!r.bundle) return;
    Character& hero = r.hero();
    hero.hunterClassId = hunterClass;
    if (HeadlessActor* a = actor()) {
      a->hunterClassId = hunterClass;
      a->mana = a->maxMana;
    }
    hero.mana = hero.maxMana;
    r.frames(2);
  }
  static WorldSaveStart save(int64_t level) {
    WorldSaveStart s;
    s.experience = CharacterProgress::experienceForLevel(level);
    return s;
  }
  HeadlessDungeonState& world() { return r.solo().bridge()->world().state(); }
  HeadlessActor* actor() { return world().actorState(r.solo().bridge()->actorIdForLocal()); }
  Monster* doll() {
    if (!r.until([&] { return !r.liveMonsters().empty(); }, 240)) return nullptr;
    for (Monster* m : r.liveMonsters())
      if (m->netEntityId && m->creatureId == kTrainingDoll) return m;
    return nullptr;
  }
  HeadlessMonsterSnapshot* inWorld(const Monster& m) { return world().monster(*m.netEntityId); }
  // The doll with the hero three tiles west of it.
  Monster* facedDoll() {
    Monster* d = doll();
    if (!d) return nullptr;
    r.solo().placeCharacterAt(d->gridPosition.x() - 3, d->gridPosition.y());
    r.frames(2);
    return d;
  }
  // The tree's points up to `node` (its way there included), on the hero
  // and on its record in the world; false when the level does not reach it.
  bool learn(const char* hunterClass, int64_t level, const char* node) {
    SkillPointMap points;
    const SkillPathPlan plan = SkillTreeRules::planPath(hunterClass, level, node, points, 0, 1);
    if (plan.points <= 0) return false;
    for (const std::string& step : plan.route) points.add(step, 1);
    points.add(node, 1);
    r.hero().skillPoints = points;
    if (HeadlessActor* a = actor()) a->skillPoints = points;
    return true;
  }
  // The live effects of a kind the creature manager placed.
  template <class Fx>
  std::vector<Fx*> placed() {
    CreatureManager& creatures = *r.solo().creatureManager();
    std::vector<Fx*> out;
    for (const engine::e2d::Component* layer :
         {static_cast<engine::e2d::Component*>(&creatures), creatures.combatFxLayer})
      if (layer)
        for (const auto& c : layer->children())
          if (auto* fx = dynamic_cast<Fx*>(c.get()); fx && !fx->isRemoving()) out.push_back(fx);
    return out;
  }
  static Vector2 tileCentre(const Monster& m) {
    return {(double(m.gridPosition.x()) + 0.5) * 16, (double(m.gridPosition.y()) + 0.5) * 16};
  }
};

// The pillar strikes its tile 0.3 s after the cast: the burning doll is
// stunned for the pillar's 3 s, and one that does not burn is not, though
// the same strike hits it.
TEST(SoloSpellEffects, FirePillarStunsTheBurningDollAndNotAnUnburntOne) {
  SpellRun f("fireMage");
  if (!f.r.bundle) GTEST_SKIP() << "no drawn bundle";
  Monster* doll = f.facedDoll();
  if (!doll) GTEST_SKIP() << "no Training Doll on the start floor";
  const Vector2 aim = SpellRun::tileCentre(*doll);
  auto strike = [&](bool burning) {
    HeadlessMonsterSnapshot* m = f.inWorld(*doll);
    EXPECT_TRUE(m);
    if (!m) return -1.0;
    m->stunRemainingSeconds = 0;
    m->burning = burning ? BurningTimer::started(1, "someone", 30, 30, 10) : BurningTimer{};
    m->hp = m->maxHp;
    const int64_t hpBefore = m->hp;
    CharacterSpells& spells = *f.r.solo().spells();
    EXPECT_TRUE(Spells::cast(spell_ids::kFirePillar, spells)) << "the pillar is armed";
    EXPECT_TRUE(Spells::tryGroundCast(spells, aim)) << "the pillar is cast";
    f.r.frames(30);  // the strike comes 0.3 s on
    m = f.inWorld(*doll);
    EXPECT_TRUE(m && m->hp < hpBefore) << "the strike hit the doll";
    return m ? m->stunRemainingSeconds : -1.0;
  };
  EXPECT_EQ(strike(false), 0) << "no stun without a burn";
  f.r.frames(11 * 60);  // the pillar's cooldown
  f.r.hero().mana = f.r.hero().maxMana;
  const double stunned = strike(true);
  EXPECT_GT(stunned, 2.0) << "burning: stunned";
  EXPECT_LE(stunned, 3.0);
}

// The hero's price of a cast is the world's: a ring that cuts cooldowns and
// adds spell damage doubles what the pillar costs at the mage's level. The
// bar's cost, the pre-check's refusal one mana short and the world's own
// gate agree, and a cast with just enough leaves the world's mage empty.
TEST(SoloSpellEffects, TheHerosCastPriceIsTheOneTheWorldCharges) {
  constexpr int64_t kCooldownRing = 9662;  // 20 % cooldown cut, 5 % spell damage
  SpellRun f("fireMage");
  if (!f.r.bundle) GTEST_SKIP() << "no drawn bundle";
  Monster* doll = f.facedDoll();
  if (!doll) GTEST_SKIP() << "no Training Doll on the start floor";
  Character& hero = f.r.hero();
  hero.equipment.slots[4] = ItemFactory::create(kCooldownRing, false);
  hero.onEquipmentChange();
  f.r.frames(6);  // a world step writes the hero's gear to its record
  HeadlessActor* a = f.actor();
  ASSERT_TRUE(a);
  ASSERT_TRUE(a->equipment.contains(4)) << "the world's mage wears the ring";
  const SpellDef* pillar = Spells::def(spell_ids::kFirePillar);
  const SpellBalanceEntry* entry = SpellBalanceData::entryFor(spell_ids::kFirePillar);
  ASSERT_TRUE(pillar && entry);
  CharacterSpells& spells = *f.r.solo().spells();
  const int64_t shown = Spells::manaCostFor(&spells, *pillar);
  const int64_t level = CharacterProgress::levelFromExperience(a->experience);
  EXPECT_EQ(shown, 2 * SpellPowerMana::castBaseForLevel(spell_ids::kFirePillar, entry->manaCost, level))
      << "4 x 20 % on all spells and 4 x 5 % on offensive ones";
  EXPECT_EQ(shown,
            SpellCastGate::castCostForActor(spell_ids::kFirePillar, entry->manaCost, *a, f.world().spells.uniques));

  const auto holding = [&](int64_t mana) {
    hero.mana = mana;
    a->mana = mana;
  };
  holding(shown - 1);
  EXPECT_EQ(Spells::castRefusal(spells, *pillar), "Not enough mana (" + std::to_string(shown) + " needed)");
  EXPECT_EQ(SpellCastGate::validate(*a, false, spell_ids::kFirePillar, false, f.world().spells.uniques).reason, "mana");
  holding(shown);
  EXPECT_EQ(Spells::castRefusal(spells, *pillar), std::nullopt);
  ASSERT_TRUE(Spells::cast(spell_ids::kFirePillar, spells)) << "the pillar is armed";
  ASSERT_TRUE(Spells::tryGroundCast(spells, SpellRun::tileCentre(*doll))) << "the pillar is cast";
  EXPECT_EQ(f.actor()->mana, 0) << "the world took what the bar showed";
}

// The hero's own hailstorm, cast for real: it lands on the doll and
// freezes it, and the frozen doll wears its frost aura.
TEST(SoloSpellEffects, TheHerosHailstormFreezesTheDollInItsFrost) {
  SpellRun f("iceMage");
  if (!f.r.bundle) GTEST_SKIP() << "no drawn bundle";
  Monster* doll = f.facedDoll();
  if (!doll) GTEST_SKIP() << "no Training Doll on the start floor";
  CharacterSpells& spells = *f.r.solo().spells();
  ASSERT_TRUE(Spells::cast(spell_ids::kHailstorm, spells)) << "the storm is armed";
  ASSERT_TRUE(Spells::tryGroundCast(spells, SpellRun::tileCentre(*doll))) << "the storm is cast";
  ASSERT_TRUE(f.r.until([&] { return doll->isFrozen(); }, 120)) << "the storm never froze the doll";
  EXPECT_TRUE(FrostAuraEffect::runningOn(*doll));
  EXPECT_FALSE(f.r.hero().isFrozen());
}

// Scorching earth cast for real on the doll: the field burns its 10 s
// with its glow drawn, then goes while its glow is drawn once more (the
// glow reads the field's fade only while the field lives); a second cast
// after the cooldown lays a new field.
TEST(SoloSpellEffects, ScorchingEarthBurnsItsTimeAndLeavesNothingThatReadsIt) {
  SpellRun f("fireMage");
  if (!f.r.bundle) GTEST_SKIP() << "no drawn bundle";
  Monster* doll = f.facedDoll();
  if (!doll) GTEST_SKIP() << "no Training Doll on the start floor";
  const Vector2 aim = SpellRun::tileCentre(*doll);
  auto fields = [&] {
    int n = 0;
    for (const auto& c : f.r.solo().creatureManager()->children())
      if (auto* fx = dynamic_cast<ScorchingEarthField*>(c.get()); fx && !fx->isRemoving()) ++n;
    return n;
  };
  auto cast = [&] {
    f.r.hero().mana = f.r.hero().maxMana;
    if (HeadlessActor* a = f.actor()) a->mana = a->maxMana;
    CharacterSpells& spells = *f.r.solo().spells();
    const bool armed = Spells::cast(spell_ids::kScorchingEarth, spells);
    EXPECT_TRUE(armed) << "the field is armed";
    if (armed) {
      EXPECT_TRUE(Spells::tryGroundCast(spells, aim)) << "the field is cast";
    }
  };
  cast();
  ASSERT_TRUE(f.r.until([&] { return fields() == 1; }, 60)) << "the world's answer lays the field";
  f.r.frames(60);
  f.r.shot("solo_scorching_earth");
  EXPECT_EQ(fields(), 1);
  // Past its 10 s: the field goes; the frames after it draw its last glow.
  EXPECT_TRUE(f.r.until([&] { return fields() == 0; }, 11 * 60)) << "the field ends";
  for (int i = 0; i < 3; ++i) {
    f.r.frames(1);
    f.r.shot("solo_scorching_earth_after");
  }
  f.r.frames(60);
  cast();
  EXPECT_TRUE(f.r.until([&] { return fields() == 1; }, 60)) << "a second cast lays a new field";
}

// A dry floor's sea-floor pockets are the murk's places: murky sea-floor
// cells written into the ground come back as one world rectangle each run.
TEST(SoloSpellEffects, ADryFloorsSeaFloorPocketsAreItsMurkRegions) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  EXPECT_TRUE(r.solo().underwaterMurkRegions().empty()) << "the Heights have no sea floor";
  std::shared_ptr<MapLayer> ground = r.solo().gameMap()->getMapLayer("ground");
  ASSERT_TRUE(ground);
  for (int64_t x = 10; x < 13; ++x)
    for (int64_t y = 20; y < 22; ++y) ground->writeAt(x, y, 3906);
  const std::vector<engine::gfx::Rect> murk = r.solo().underwaterMurkRegions();
  ASSERT_EQ(murk.size(), 1u);
  EXPECT_EQ(murk[0], engine::gfx::Rect::fromLTWH(10 * 16, 20 * 16, 3 * 16, 2 * 16));
}

// A monster's breath from the world opens its cone on the floor on view,
// from the monster toward its aim, and is gone after its 0.55 s.
TEST(SoloSpellEffects, AMonstersBreathOpensItsConeOnTheFloorOnView) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  const Vector2 hero = r.hero().position + r.hero().size / 2;
  MonsterRangedCastEvent e;
  e.entityId = 77;
  e.spellId = 9014;
  e.floorId = r.solo().floorId();
  e.fromWorldX = hero.x + 64;
  e.fromWorldY = hero.y;
  e.toWorldX = hero.x;
  e.toWorldY = hero.y;
  e.isCone = true;
  e.dirX = -1;
  e.coneRangeTiles = 5;
  e.coneHalfAngleRadians = 0.5;
  r.solo().bridge()->applyEvents({makeEvent(e)});
  auto cones = [&] {
    int n = 0;
    CreatureManager& m = *r.solo().creatureManager();
    for (const engine::e2d::Component* layer : {static_cast<engine::e2d::Component*>(&m), m.combatFxLayer})
      if (layer)
        for (const auto& c : layer->children())
          if (auto* fx = dynamic_cast<DragonBreathConeEffect*>(c.get()); fx && !fx->isRemoving()) ++n;
    return n;
  };
  r.frames(1);
  EXPECT_EQ(cones(), 1);
  r.frames(12);
  r.shot("solo_breath_cone");
  r.frames(30);
  EXPECT_EQ(cones(), 0);
}

// A monster's death wave the world reports runs out from the monster as
// the players' waves do, and the hero three tiles off wears its shards
// when the front arrives; the world deals the hit, the drawing takes none.
TEST(SoloSpellEffects, AMonstersReportedDeathWaveRunsFromItAndShardsTheHero) {
  SpellRun f("fireMage");
  if (!f.r.bundle) GTEST_SKIP() << "no drawn bundle";
  Monster* doll = f.facedDoll();
  if (!doll) GTEST_SKIP() << "no Training Doll on the start floor";
  const int64_t hp = f.r.hero().hitPoints;
  const int64_t mana = f.r.hero().mana;
  MonsterRangedCastEvent e;
  e.entityId = *doll->netEntityId;
  e.spellId = 9026;
  e.floorId = f.r.solo().floorId();
  e.fromWorldX = e.toWorldX = doll->position.x + 8;
  e.fromWorldY = e.toWorldY = doll->position.y + 8;
  e.radiusWorld = 48;  // the spell's radius comes along, as for a ball
  f.r.solo().bridge()->applyEvents({makeEvent(e)});
  f.r.frames(1);
  EXPECT_EQ(f.placed<DeathWaveEffect>().size(), 1u);
  EXPECT_TRUE(f.placed<DeathWaveImpactEffect>().empty());
  for (int i = 0; i < 120 && f.placed<DeathWaveImpactEffect>().empty(); ++i) f.r.frames(1);
  EXPECT_EQ(f.placed<DeathWaveImpactEffect>().size(), 1u) << "the hero's shards";
  EXPECT_GE(f.r.hero().hitPoints, hp);
  EXPECT_GE(f.r.hero().mana, mana);
}

// The ward switched on: the hero wears its activation ring and plate, with
// its violet burst and its light.
TEST(SoloSpellEffects, DenyDeathSwitchedOnShowsItsActivationBurstAndLight) {
  SpellRun f("necromancer");
  if (!f.r.bundle) GTEST_SKIP() << "no drawn bundle";
  // Out of the town's shelter, at the meadow's doll.
  if (!f.facedDoll()) GTEST_SKIP() << "no Training Doll on the start floor";
  ASSERT_TRUE(Spells::cast(spell_ids::kDenyDeath, *f.r.solo().spells()));
  ASSERT_TRUE(f.r.until([&] { return f.r.hero().denyDeathActive; }, 120)) << "the world never switched it on";
  ASSERT_TRUE(f.r.until([&] { return !f.placed<DenyDeathActivateEffect>().empty(); }, 120))
      << "no activation on the hero";
  EXPECT_EQ(f.placed<DenyDeathActivateEffect>().size(), 1u);
  EXPECT_EQ(f.placed<SpellBurstEffect>().size(), 1u);
  EXPECT_FALSE(f.placed<TransientLight>().empty());
  f.r.frames(120);
  EXPECT_TRUE(f.placed<DenyDeathActivateEffect>().empty()) << "gone after its 1.05 s";
}

// A fire rune used from the bag on the doll fires its missile and blooms
// once on the hero.
TEST(SoloSpellEffects, ARuneUsedFromTheBagBloomsOnTheHero) {
  SpellRun f("necromancer");
  if (!f.r.bundle) GTEST_SKIP() << "no drawn bundle";
  Monster* doll = f.facedDoll();
  if (!doll) GTEST_SKIP() << "no Training Doll on the start floor";
  GameControlsMount controls(f.r.solo(), noKeysHeld());
  // The rune cooldown is the process's: the next test starts it idle.
  struct IdleRunes {
    ~IdleRunes() { runeCooldown() = ItemCooldown{}; }
  } idle;
  f.r.hero().setTarget(doll);
  constexpr int64_t kFireRune = 8601;
  ItemFactory::Options three;
  three.count = 3;
  Character& hero = f.r.hero();
  hero.inventory.addItem(ItemFactory::create(kFireRune, false, three));
  int64_t at = -1;
  for (size_t i = 0; i < hero.inventory.items.size(); ++i)
    if (hero.inventory.items[i] && hero.inventory.items[i]->classID() == kFireRune) at = int64_t(i);
  ASSERT_GE(at, 0);
  ASSERT_TRUE(equipmentStateManager().useInventoryItem(at));
  f.r.frames(1);
  EXPECT_EQ(f.placed<PotionEffect>().size(), 1u) << "the rune's bloom on its user";
  EXPECT_GT(runeCooldown().remaining, 0);
}

// A bot's casts the world accepts are drawn here as the world reports
// them, from the combat figure its arrival made: its chain lightning forms
// its chain from the doll it was aimed at, and its hailstorm freezes the
// doll under it for 6 s, frost and all.
TEST(SoloSpellEffects, ABotsChainAndHailstormPlayFromTheWorldsReport) {
  SpellRun f("fireMage");
  if (!f.r.bundle) GTEST_SKIP() << "no drawn bundle";
  Monster* doll = f.facedDoll();
  if (!doll) GTEST_SKIP() << "no Training Doll on the start floor";
  SpawnVirtualPlayerIntent spawn;
  spawn.actorId = "local";
  spawn.classId = "tank";
  f.r.solo().runtime()->submitIntent(makeIntent(std::move(spawn)));
  const HeadlessDungeonState& world = f.world();
  ASSERT_TRUE(f.r.until([&] { return world.virtualPlayerIds.size() == 1; }, 60));
  const std::string bot = world.virtualPlayerIds.values().front();
  CreatureManager& creatures = *f.r.solo().creatureManager();
  auto botHere = [&] {
    for (const auto& m : creatures.members())
      if (m->kind() == CreatureKind::remotePlayerSim && m->remoteActorId() == bot) return true;
    return false;
  };
  ASSERT_TRUE(f.r.until(botHere, 120)) << "the bot's figure never came";
  auto cast = [&](int64_t spellId) {
    SpellCastEvent e;
    e.actorId = bot;
    e.spellId = spellId;
    e.accepted = true;
    e.floorId = f.r.solo().floorId();
    e.toTileX = doll->gridPosition.x();
    e.toTileY = doll->gridPosition.y();
    f.r.solo().bridge()->applyEvents({makeEvent(e)});
  };
  cast(9008);
  f.r.frames(1);
  const auto bolts = f.placed<ChainLightningEffect>();
  ASSERT_EQ(bolts.size(), 1u);
  const Vector2 dollCentre = doll->position + doll->size * 0.5;
  ASSERT_FALSE(bolts[0]->bolts().empty());
  ASSERT_FALSE(bolts[0]->bolts().front().empty());
  EXPECT_NEAR(bolts[0]->bolts().front().back().x, dollCentre.x, 1) << "the chain's first hop ends on the doll";
  f.r.frames(30);

  cast(9012);
  ASSERT_TRUE(f.r.until([&] { return doll->isFrozen(); }, 120)) << "the storm never froze the doll";
  EXPECT_TRUE(FrostAuraEffect::runningOn(*doll)) << "the frozen doll wears its frost";
  EXPECT_FALSE(f.r.hero().isFrozen());
  f.r.frames(4 * 60);
  EXPECT_TRUE(doll->isFrozen()) << "still frozen at 4 s";
}

// A necromancer's conjured summon stays the hero's on the client through a
// burning tick, a wild monster's bites and a push off a door tile: each
// snapshot the world sends of it names its owner, and the client takes it.
TEST(SoloSpellEffects, AConjuredSummonStaysTheHerosThroughTicksBitesAndAPush) {
  SpellRun f("necromancer");
  if (!f.r.bundle) GTEST_SKIP() << "no drawn bundle";
  Monster* rat = nullptr;
  f.r.until(
      [&] {
        for (Monster* m : f.r.liveMonsters())
          if (m->netEntityId && m->creatureId != kTrainingDoll) rat = m;
        return rat != nullptr;
      },
      240);
  if (!rat) GTEST_SKIP() << "no wild monster on the start floor";
  const int64_t ratId = *rat->netEntityId;
  Character& hero = f.r.hero();
  for (StoryFlags* flags : {&hero.storyFlags, &f.actor()->storyFlags}) flags->setTrue(kFirstCaptureStoryFlag);
  hero.records.capturedSummonCreatureId = rat->creatureId;
  f.actor()->capturedSummonCreatureId = rat->creatureId;
  ASSERT_TRUE(Spells::cast(spell_ids::kConjureSummon, *f.r.solo().spells())) << "the summon is conjured";
  Monster* summon = nullptr;
  ASSERT_TRUE(f.r.until(
      [&] {
        for (Monster* m : f.r.liveMonsters())
          if (m->isOwnedSummon()) summon = m;
        return summon != nullptr;
      },
      120))
      << "the world's summon shows on the client";
  const int64_t id = *summon->netEntityId;
  EXPECT_EQ(hero.activeSummonEntityId, id);
  const std::string owner = f.r.solo().bridge()->actorIdForLocal();
  auto stillTheHeros = [&](const char* after) {
    EXPECT_EQ(summon->stats.disposition.ownerActorId, owner) << after;
    EXPECT_TRUE(summon->isOwnedSummon()) << after;
    EXPECT_TRUE(f.r.solo().creatureManager()->isLocalOwnedSummon(*summon)) << after;
  };
  stillTheHeros("its arrival");

  // A burning tick of the world's own step.
  const int64_t hpBefore = summon->hitPoints;
  f.inWorld(*summon)->burning = BurningTimer::started(3, "someone", 2, 2, 1);
  f.r.frames(75);
  EXPECT_LT(summon->hitPoints, hpBefore) << "the tick reached the client";
  stillTheHeros("a burning tick");

  // Bites of the wild monster, as the world reports them to the client.
  HeadlessDungeonState& world = f.world();
  HeadlessWorldCombatPorts ports{world};
  Rng rng(7);
  for (int bite = 0; bite < 2; ++bite) {
    HeadlessMonsterSnapshot* wild = world.monster(ratId);
    HeadlessMonsterSnapshot* own = world.monster(id);
    ASSERT_TRUE(wild && own);
    wild->attackCooldown = 0;
    wild->worldX = own->worldX + 16;
    wild->worldY = own->worldY;
    SimEvents out;
    ASSERT_TRUE(EntityCombatAuthority::appendMeleeAttack("", ports, rng, *wild, *own, &world, out));
    f.r.solo().bridge()->applyEvents(out);
    f.r.frames(1);
    stillTheHeros("a bite");
  }
  EXPECT_EQ(summon->hitPoints, world.monster(id)->hp) << "the bites reached the client";

  // A push off a door tile moves it to the next tile.
  const HeadlessMonsterSnapshot& before = *world.monster(id);
  const TileXY from{before.tileX(), before.tileY()};
  f.r.solo().bridge()->applyEvents(
      world.pushMonstersOffDoorTile(before.floorId, from.x, from.y, hero.gridPosition.x(), hero.gridPosition.y()));
  const TileXY to{world.monster(id)->tileX(), world.monster(id)->tileY()};
  ASSERT_TRUE(to.x != from.x || to.y != from.y) << "the world pushed it";
  stillTheHeros("a push");
  EXPECT_TRUE(f.r.until([&] { return summon->position.x == to.x * 16 && summon->position.y == to.y * 16; }, 30))
      << "the client walks it where the world pushed it";
  f.r.frames(30);
  stillTheHeros("the steps after the push");
}

// Stone skin is no spell of its own: a swordsman whose tree reaches the
// Stoneform keystone turns to stone with his Perseverance: the world holds
// the skin, the hero walks at a tenth of his pace and wears the stone shell
// until the stance ends.
TEST(SoloSpellEffects, StoneformTurnsThePerseveranceToStone) {
  SpellRun f("swordsman", 400);
  if (!f.r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(f.learn("swordsman", 400, "stoneform"));
  Character& hero = f.r.hero();
  HeadlessActor* a = f.actor();
  ASSERT_TRUE(a);
  // Out of the town's shelter, at the meadow's doll.
  if (!f.facedDoll()) GTEST_SKIP() << "no Training Doll on the start floor";
  auto shells = [&] {
    int n = 0;
    for (OrbitAuraEffect* fx : f.placed<OrbitAuraEffect>())
      n += fx->style() == OrbitAuraStyle::stoneShell && fx->_alive();
    return n;
  };
  const double pace = hero.walkSpeed;
  CharacterSpells& spells = *f.r.solo().spells();

  ASSERT_TRUE(Spells::cast(spell_ids::kPerseverance, spells)) << "the stance is cast";
  ASSERT_TRUE(f.r.until([&] { return hero.stoneSkinActive; }, 120)) << "the stance never turned the hero to stone";
  EXPECT_TRUE(a->stoneSkinActive) << "the world holds the stone skin";
  EXPECT_NEAR(hero.walkSpeed, pace * 0.1, pace * 0.02);
  f.r.frames(2);
  EXPECT_EQ(shells(), 1) << "one stone shell round the hero";

  // The stance switched off takes the stone with it.
  ASSERT_TRUE(Spells::cast(spell_ids::kPerseverance, spells)) << "the stance is switched off";
  ASSERT_TRUE(f.r.until([&] { return !hero.stoneSkinActive; }, 120)) << "the stone outlived the stance";
  EXPECT_FALSE(a->stoneSkinActive);
  EXPECT_NEAR(hero.walkSpeed, pace, pace * 0.02);
  f.r.frames(2);
  EXPECT_EQ(shells(), 0) << "the shell went with the skin";
}

// Force of Nature cast for real on the doll: one vine field, and one glow
// that draws it, a spire for each vine tile.
TEST(SoloSpellEffects, ForceOfNatureLaysOneVineFieldWithOneGlow) {
  SpellRun f("natureMage", 60);
  if (!f.r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(f.learn("natureMage", 60, "force_of_nature"));
  Monster* doll = f.facedDoll();
  if (!doll) GTEST_SKIP() << "no Training Doll on the start floor";
  const EnhancedLightingLayer* layer = spell_field::lightingLayer();
  if (!layer || !spell_field::glowLayer()) GTEST_SKIP() << "no enhanced lighting";
  auto fields = [&] { return f.placed<VineTrapField>(); };
  auto glows = [&] {
    std::vector<const NatureFieldGlowFx*> out;
    for (const auto& g : layer->glowFx())
      if (auto* n = dynamic_cast<const NatureFieldGlowFx*>(g.get()); n && !n->done()) out.push_back(n);
    return out;
  };
  CharacterSpells& spells = *f.r.solo().spells();
  // The doll targeted first, as Space does: the seed flies at once.
  f.r.hero().setTarget(doll);
  ASSERT_TRUE(Spells::cast(spell_ids::kForceOfNature, spells)) << "the vines are cast";
  ASSERT_TRUE(f.r.until([&] { return !fields().empty(); }, 120)) << "the seed never grew a field";
  f.r.frames(60);
  EXPECT_EQ(fields().size(), 1u);
  EXPECT_EQ(glows().size(), 1u);
}

// A frozen pack struck all at once (a hailstorm's crowd under a party's
// blows): every shatter glows on the world's lighting, the newest of them
// whole and the rest without their rays, so a crowd's streaks stay bounded.
TEST(SoloSpellEffects, AFrozenPackShattersWithItsNewestGlowsWhole) {
  SpellRun f("iceMage");
  if (!f.r.bundle) GTEST_SKIP() << "no drawn bundle";
  const EnhancedLightingLayer* layer = spell_field::lightingLayer();
  if (!layer || !spell_field::glowLayer()) GTEST_SKIP() << "no enhanced lighting";
  CreatureManager& creatures = *f.r.solo().creatureManager();
  const CreatureData* rat = CreatureImport::byId(1001);
  ASSERT_TRUE(rat);
  const int64_t x = f.r.hero().gridPosition.x(), y = f.r.hero().gridPosition.y();
  const size_t pack = IceShatterGlowFx::kCrowd.whole + 4;
  std::vector<std::shared_ptr<Monster>> rats;
  for (size_t i = 0; i < pack; ++i) {
    rats.push_back(
        Monster::fromData(*rat, &creatures, f.r.solo().worldManager(), x - 3 + int64_t(i % 6), y + 2 + int64_t(i / 6)));
    rats.back()->simFloorId(f.r.solo().floorId());
    creatures.addCreature(rats.back());
  }
  f.r.frames(1);
  // Frozen and struck in one breath, as a storm's pack under a party's blows.
  for (auto& m : rats) {
    m->applyFreeze(4);
    m->presentIceShatterOnDamageHit();
  }
  f.r.frames(2);
  f.r.shot("solo_frozen_pack_shatters");  // a drawn frame ranks the crowd
  std::vector<const IceShatterGlowFx*> shatters;
  for (const auto& g : layer->glowFx())
    if (auto* s = dynamic_cast<const IceShatterGlowFx*>(g.get()); s && !s->done()) shatters.push_back(s);
  ASSERT_EQ(shatters.size(), pack);
  size_t whole = 0;
  for (const auto* s : shatters) whole += s->detail() == GlowDetail::whole;
  EXPECT_EQ(whole, IceShatterGlowFx::kCrowd.whole);
  EXPECT_EQ(shatters.back()->detail(), GlowDetail::whole) << "the newest is whole";
  EXPECT_EQ(shatters.front()->detail(), GlowDetail::light);
  // The pack's frost glows on the lighting too, none falling back to its
  // canvas picture, within the auras' own budget.
  size_t auras = 0, wholeAuras = 0;
  for (const auto& g : layer->glowFx())
    if (auto* a = dynamic_cast<const OrbitAuraGlowFx*>(g.get());
        a && !a->done() && a->plan().style() == OrbitAuraStyle::frostShell) {
      ++auras;
      wholeAuras += a->detail() == GlowDetail::whole;
    }
  EXPECT_EQ(auras, pack);
  EXPECT_EQ(wholeAuras, OrbitAuraGlowFx::kCrowd.whole);
  for (const auto& m : rats) {
    const auto aura = FrostAuraEffect::runningOn(*m);
    ASSERT_NE(aura, nullptr);
    EXPECT_TRUE(aura->glowShown());
  }
}

}  // namespace solo_spell_effects_test
