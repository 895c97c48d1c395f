// The hero's combat half: Space targeting, the leash, reach and the chase,
// what a swing costs with and without a simulation, incoming damage under
// shield and deny death, shortened stuns, regeneration, the vitals hold,
// progression and the gear-derived damage.
#include <gtest/gtest.h>

#include <set>

#include "audio/game_sfx.h"
#include "client/player/hero_rig.h"
#include "components/game/sfx/creature_effects.h"
#include "components/game/creatures/player_corpse.h"
#include "components/game/animation/blood_stain.h"
#include "platform/engine2d/game.h"
#include "components/game/items/item_factory.h"
#include "components/game/items/weapon.h"
#include "components/game/progress_display.h"
#include "components/game/sfx/sfx.h"
#include "dungeon/tile_ids.h"
#include "imports/item_balance.h"
#include "components/catalogs/item_import.h"
#include "imports/creature_balance.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/hunter_class.h"
#include "sim/protocol/intent_combat.h"
#include "components/game/player/character_bridge_port.h"
#include "components/game/player/character_save_port.h"
#include "core/spell_ids.h"
#include "sim/items/pets.h"
#include <boost/json.hpp>
#include "imports/shop_import.h"
#include "sim/protocol/intent_shop.h"
#include "platform/runtime/executor.h"
#include "sim/client_runtime.h"
#include "components/game/world/doll_tutorial_guide.h"

using namespace vorthune;
using namespace vorthune::hero_test;

namespace {

std::shared_ptr<Monster> addRat(HeroRig& r, double x, double y, int64_t hp = 50) {
  auto m = creature_test::makeMonster(*r.f.creatures, r.f.world.get(), 0, 0, hp);
  m->simFloorId(r.floorId);
  r.f.creatures->addCreature(m);
  m->position = {x, y};
  m->gridPosition = GridPosition::fromXY(int64_t(x / 16), int64_t(y / 16));
  m->notifySpatialPositionChanged();
  return m;
}

// One row of the item balance table for the length of a test.
struct HeroBalanceRow {
  explicit HeroBalanceRow(ItemBalanceEntry e) : id(e.id) { ItemBalanceData::byId().set(id, std::move(e)); }
  ~HeroBalanceRow() { ItemBalanceData::byId().erase(id); }
  int64_t id;
};

ItemBalanceEntry heroRingRow(int64_t id, int64_t expMultiplier, int64_t regenHpPerTick) {
  ItemBalanceEntry e;
  e.id = id;
  e.expMultiplier = expMultiplier;
  e.regenHpPerTick = regenHpPerTick;
  return e;
}

std::shared_ptr<Weapon> weapon(int64_t classId, int64_t damage, Weapon::Options o) {
  return std::make_shared<Weapon>(classId, damage, false, engine::e2d::Vector2{}, SpriteBytes{}, o);
}

// A bow of damage 10 in the main hand and a stack of arrows (a starter
// catalogue must be installed for the arrows).
void equipHeroBow(HeroRig& r, int64_t classId, int64_t range, int64_t arrowCount) {
  Weapon::Options bow;
  bow.usesAmmo = true;
  bow.range = range;
  r.hero->equipment.slots[1] = weapon(classId, 10, bow);
  ItemFactory::Options arrows;
  arrows.count = arrowCount;
  r.hero->equipment.slots[Equipment::kAmmoSlot] = ItemFactory::create(436, false, arrows);
  r.hero->onEquipmentChange();
}

// ---- targeting -----------------------------------------------------------------------------

TEST(CharacterTargeting, SpaceWalksTheTargetsNearestFirst) {
  HeroRig r(10, 10);
  const double hx = 160, hy = 160;
  auto a = addRat(r, hx + 32, hy);       // 2 tiles
  auto b = addRat(r, hx + 48, hy);       // 3 tiles, nearer by straight line
  auto c = addRat(r, hx + 48, hy + 48);  // 3 tiles
  std::vector<Creature*> picks;
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(r.press(engine::e2d::keys::space));
    picks.push_back(r.hero->target());
  }
  EXPECT_EQ(picks, (std::vector<Creature*>{a.get(), b.get(), c.get(), a.get()}));
}

// A new target is heard ("ui/target"); Space clearing it is not.
TEST(CharacterTargeting, AfterATapSpacePicksAnotherAndALoneTargetToggles) {
  struct Sink : UiSoundSink {
    std::vector<std::string> cues;
    void play(std::string_view cue) override { cues.emplace_back(cue); }
  };
  auto sink = std::make_shared<Sink>();
  GameSfx::setSink(sink);
  HeroRig r(10, 10);
  auto a = addRat(r, 160 + 32, 160), b = addRat(r, 160 + 48, 160);
  r.hero->setTarget(a.get());  // chosen by a tap
  r.hero->handleSpaceAction();
  EXPECT_EQ(r.hero->target(), b.get());
  EXPECT_EQ(sink->cues, (std::vector<std::string>{"ui/target"}));
  r.f.creatures->removeCreature(*a);
  r.hero->handleSpaceAction();
  EXPECT_EQ(r.hero->target(), nullptr) << "only the current target is left: Space clears it";
  EXPECT_EQ(sink->cues.size(), 1u);
  r.hero->handleSpaceAction();
  EXPECT_EQ(r.hero->target(), b.get());
  EXPECT_EQ(sink->cues.size(), 2u);
  GameSfx::setSink(nullptr);
}

// Space answers the fight: the rat biting the hero before a nearer one, and
// any real foe before a training doll that stands nearer still.
TEST(CharacterTargeting, SpaceTakesTheAttackerThenFoesBeforeATrainingDoll) {
  HeroRig r(10, 10);
  auto doll = std::make_shared<Monster>(Monster::Stats{}, r.f.creatures.get(), kTrainingDollCreatureId,
                                        r.f.world.get(), 0, 0);
  doll->simFloorId(r.floorId);
  r.f.creatures->addCreature(doll);
  doll->position = {160 + 16, 160};
  doll->notifySpatialPositionChanged();
  auto near = addRat(r, 160 + 48, 160);  // 3 tiles
  auto biter = addRat(r, 160, 160 + 80);  // 5 tiles, biting
  biter->setTarget(r.hero.get());
  std::vector<Creature*> picks;
  for (int i = 0; i < 3; ++i) {
    r.hero->handleSpaceAction();
    picks.push_back(r.hero->target());
  }
  EXPECT_EQ(picks, (std::vector<Creature*>{biter.get(), near.get(), doll.get()}));
  // A tap on a monster targets it, the doll's neighbour or not.
  near->onTapDown();
  EXPECT_EQ(r.hero->target(), near.get());
}

// With the quiver empty the shot says why, once, and the auto-fire stops.
TEST(CharacterAttacks, AnEmptyQuiverSaysOutOfArrowsAndStopsTheAutoFire) {
  StarterCatalogue items;
  HeroRig r(10, 10);
  equipHeroBow(r, 900005, 5, 1);
  r.hero->equipment.slots[Equipment::kAmmoSlot] = nullptr;
  r.hero->onEquipmentChange();
  auto m = addRat(r, 160 + 32, 160, 1000);
  m->netEntityId = 31;
  r.hero->setTarget(m.get());
  for (int i = 0; i < 200; ++i) r.hero->update(0.05);
  EXPECT_TRUE(r.f.intentsOf<AttackEntityIntent>().empty());
  EXPECT_EQ(std::count(r.banners.begin(), r.banners.end(), "Out of arrows"), 1);
  EXPECT_EQ(r.hero->target(), nullptr) << "the auto-fire stops";
  // Space says so too, and picks no target to shoot at.
  r.hero->handleSpaceAction();
  EXPECT_EQ(std::count(r.banners.begin(), r.banners.end(), "Out of arrows"), 2);
  EXPECT_EQ(r.hero->target(), nullptr);
}

// Behind an open panel the bow holds; closed again, it fires at the same
// target.
TEST(CharacterAttacks, TheAutoFireHoldsWhileAPanelIsOpen) {
  StarterCatalogue items;
  HeroRig r(10, 10);
  equipHeroBow(r, 900005, 5, 200);
  bool panel = true;
  r.hero->ports.panelOpen = [&] { return panel; };
  auto m = addRat(r, 160 + 48, 160, 1000);
  m->netEntityId = 31;
  r.hero->setTarget(m.get());
  for (int i = 0; i < 100; ++i) r.hero->update(0.05);
  EXPECT_TRUE(r.f.intentsOf<AttackEntityIntent>().empty());
  EXPECT_EQ(r.hero->target(), m.get());
  panel = false;
  for (int i = 0; i < 100; ++i) r.hero->update(0.05);
  EXPECT_FALSE(r.f.intentsOf<AttackEntityIntent>().empty());
}

// Walking away holds the bow, though the target is in reach and stays
// marked; standing again, or a chase by auto-follow, lets it fire.
TEST(CharacterAttacks, WalkingAwayHoldsTheAutoFire) {
  struct Case {
    const char* name;
    int64_t step;  // +1 east, towards the rat; -1 west, away
    bool follow, fires;
  } cases[] = {
      {"standing", 0, false, true},
      {"walking away", -1, false, false},
      {"walking towards", 1, false, true},
      {"walking away while auto-follow chases", -1, true, true},
  };
  for (const Case& c : cases) {
    StarterCatalogue items;
    HeroRig r(10, 10);
    equipHeroBow(r, 900005, 9, 200);
    r.autoFollow = c.follow;
    auto m = addRat(r, 16 * 16, 160, 1000);  // 6 tiles east
    m->netEntityId = 31;
    r.hero->setTarget(m.get());
    // Five seconds of a slow walk (a quarter pixel a frame) or of standing.
    for (int k = 0; k < 100; ++k) {
      r.hero->position.x += 0.25 * double(c.step);
      r.hero->update(0.05);
    }
    EXPECT_EQ(!r.f.intentsOf<AttackEntityIntent>().empty(), c.fires) << c.name;
    EXPECT_EQ(r.hero->target(), m.get()) << c.name << ": the target stays";
  }
}

TEST(CharacterTargeting, TheLeashHoldsAtEightTiles) {
  struct Case {
    double dxPixels;
    bool kept;
  } cases[] = {{8.0 * 16, true}, {8.1 * 16, false}, {-8.0 * 16, true}};
  for (const auto& c : cases) {
    HeroRig r(10, 10);
    auto m = addRat(r, 160 + c.dxPixels, 160);
    r.hero->setTarget(m.get());
    r.hero->update(1.0 / 60);
    EXPECT_EQ(r.hero->target() != nullptr, c.kept) << c.dxPixels;
  }
  // A target on another floor is dropped, and so is a dead one.
  {
    HeroRig other(10, 10);
    auto away = addRat(other, 170, 160);
    away->simFloorId(8);
    other.hero->setTarget(away.get());
    other.hero->clearTargetIfLost();
    EXPECT_EQ(other.hero->target(), nullptr);
  }
  HeroRig r(10, 10);
  auto m = addRat(r, 170, 160);
  r.hero->setTarget(m.get());
  m->hitPoints = 0;
  r.hero->clearTargetIfLost();
  EXPECT_EQ(r.hero->target(), nullptr);
}

TEST(CharacterTargeting, HpColours) {
  struct Case {
    double ratio;
    uint32_t argb;
  } cases[] = {{0.5, 0xFF32FF00}, {0.8, 0xFF32FF00}, {1.0, 0xFF32FF00}, {0.4, 0xFFFFEB00}, {0.0, 0xFF000000}};
  for (const auto& c : cases) EXPECT_EQ(interpolateHpColor(c.ratio).value, c.argb) << c.ratio;
  // Below 0.3 the bar darkens from the toolkit's red toward black.
  EXPECT_EQ(interpolateHpColor(0.2).value, 0xFFF44300u);
}

// ---- attacks -------------------------------------------------------------------------------

TEST(CharacterAttacks, ATargetExactlyAtRangeIsInReach) {
  HeroRig r(10, 10);
  r.hero->attackRange = 3;
  auto m = addRat(r, 160 + 48, 160 - 48);
  r.hero->setTarget(m.get());
  EXPECT_TRUE(r.hero->targetInRange());
  m->position.x += 0.01;
  EXPECT_FALSE(r.hero->targetInRange());
}

TEST(CharacterAttacks, TheChaseReplansAtMostEveryThirtyFiveHundredths) {
  HeroRig r(10, 10, [](LayerMap& l) {
    // Walls all round the hero: the chase plans but never walks.
    for (int64_t x = 9; x <= 11; ++x)
      for (int64_t y = 9; y <= 11; ++y)
        if (!(x == 10 && y == 10)) l["obstacles"].set(x, y, -2);
  });
  auto m = addRat(r, 160 + 5 * 16, 160);
  r.hero->setTarget(m.get());
  r.hero->update(0.1);
  EXPECT_EQ(r.hero->chaseRequests(), 0) << "auto-follow is off";
  r.autoFollow = true;
  for (int i = 0; i < 10; ++i) r.hero->update(0.1);  // one second
  EXPECT_EQ(r.hero->chaseRequests(), 3);
  m->position.x = 160 + 16;  // in reach: the countdown rests at 0
  r.hero->update(0.1);
  EXPECT_EQ(r.hero->chaseRepathSeconds, 0);
}

TEST(CharacterAttacks, WithASimulationASwingCostsNeitherManaNorArrows) {
  StarterCatalogue items;
  for (bool detached : {false, true}) {
    HeroRig r(10, 10);
    if (detached) r.f.world->clientRuntime = nullptr;
    Weapon::Options wand;
    wand.attackElement = DamageElement::fire;
    wand.manaPerShot = 5;
    wand.range = 4;
    r.hero->equipment.slots[1] = weapon(900001, 10, wand);
    r.hero->onEquipmentChange();
    auto m = addRat(r, 160 + 32, 160, 100000);
    m->netEntityId = 12;
    r.hero->setTarget(m.get());
    const int64_t manaBefore = r.hero->mana;
    r.hero->dealDamage();
    EXPECT_EQ(r.hero->mana, detached ? manaBefore - 5 : manaBefore) << detached;
    if (!detached) {
      const auto attacks = r.f.intentsOf<AttackEntityIntent>();
      ASSERT_EQ(attacks.size(), 1u);
      EXPECT_EQ(attacks[0]->entityId, 12);
    }

    equipHeroBow(r, 900002, 5, 2);
    r.hero->dealDamage();
    r.hero->dealDamage();
    const ItemPtr left = r.hero->equipment.at(Equipment::kAmmoSlot);
    if (detached) {
      EXPECT_FALSE(left) << "the last arrow empties the slot";
    } else {
      EXPECT_TRUE(left && left->count() == 2);
    }
  }
}

// The held attack keeps shooting on its own at the level's rate (20 a
// minute: one shot every 3 s), and a target that walks into reach after the
// interval has passed is shot on that very frame.
TEST(CharacterAttacks, ABowShootsOnceEveryIntervalWhileTheTargetStaysInReach) {
  StarterCatalogue items;
  HeroRig r(10, 10);
  equipHeroBow(r, 900004, 6, 200);
  ASSERT_EQ(r.hero->attacksPerMinute, 20);
  auto m = addRat(r, 160 + 8 * 16, 160, 1000000);  // out of reach
  m->netEntityId = 21;
  r.hero->setTarget(m.get());
  const double dt = 0.05;
  auto shots = [&] { return r.f.intentsOf<AttackEntityIntent>().size(); };
  for (int i = 0; i < 80; ++i) r.hero->update(dt);  // 4 s, longer than one interval
  EXPECT_EQ(shots(), 0u) << "no shot out of reach";
  m->position.x = 160 + 6 * 16;  // exactly at the bow's reach
  r.hero->update(dt);
  ASSERT_EQ(shots(), 1u) << "the timer ran on: shot at once";
  std::vector<int> shotFrames;
  for (int frame = 1; frame <= 610; ++frame) {  // 30.5 s: ten intervals of 3 s and at most a frame
    const size_t before = shots();
    r.hero->update(dt);
    if (shots() > before) shotFrames.push_back(frame);
  }
  ASSERT_EQ(shotFrames.size(), 10u);
  int last = 0;
  for (int f : shotFrames) {
    EXPECT_GE(f - last, 60) << "never faster than 3 s";
    EXPECT_LE(f - last, 61) << "never slower than 3 s and a frame";
    last = f;
  }
  for (const auto* a : r.f.intentsOf<AttackEntityIntent>()) {
    EXPECT_EQ(a->entityId, 21);
    EXPECT_EQ(a->attackKind, "ranged");
  }
  EXPECT_EQ(r.hero->equipment.at(Equipment::kAmmoSlot)->count(), 200) << "the simulation counts the arrows";
}

TEST(CharacterAttacks, ProtectedGroundAndTooLittleManaStopTheSwing) {
  HeroRig r(10, 10, [](LayerMap& l) { l["ground"].set(10, 10, WorldTiles::kNonPvp); });
  auto m = addRat(r, 160 + 16, 160);
  m->netEntityId = 3;
  r.hero->setTarget(m.get());
  r.hero->dealDamage();
  EXPECT_TRUE(r.f.intentsOf<AttackEntityIntent>().empty());
  r.place(10, 12);
  m->position = {160 + 16, 192};
  Weapon::Options wand;
  wand.attackElement = DamageElement::ice;
  wand.manaPerShot = 51;
  r.hero->equipment.slots[1] = weapon(900003, 10, wand);
  r.hero->dealDamage();  // 50 mana, 51 a shot
  EXPECT_TRUE(r.f.intentsOf<AttackEntityIntent>().empty());
}

// ---- incoming damage -----------------------------------------------------------------------

struct Detached : HeroRig {
  Detached() : HeroRig(10, 10) { f.world->clientRuntime = nullptr; }
};

TEST(CharacterDamage, TheShieldPaysFromManaFirstThenEnds) {
  Detached r;
  r.hero->mana = 30;
  r.hero->applyMagicShield();
  EXPECT_EQ(r.hero->receiveDamage(50, nullptr, DamageElement::physical), 50);
  EXPECT_EQ(r.hero->mana, 0);
  EXPECT_EQ(r.hero->hitPoints, 80);
  EXPECT_FALSE(r.hero->magicShieldActive);

  Detached rich;
  rich.hero->maxMana = rich.hero->mana = 80;
  rich.hero->applyMagicShield();
  rich.hero->receiveDamage(50, nullptr, DamageElement::physical);
  EXPECT_EQ(rich.hero->mana, 30);
  EXPECT_EQ(rich.hero->hitPoints, 100);
  EXPECT_TRUE(rich.hero->magicShieldActive);
}

TEST(CharacterDamage, DenyDeathKeepsOneHitPointThenTwoSecondsOfNothing) {
  Detached r;
  r.hero->hitPoints = 10;
  r.hero->denyDeathActive = true;
  EXPECT_EQ(r.hero->receiveDamage(40, nullptr, DamageElement::physical), 9);
  EXPECT_EQ(r.hero->hitPoints, 1);
  EXPECT_FALSE(r.hero->denyDeathActive);
  EXPECT_EQ(r.hero->receiveDamage(40, nullptr, DamageElement::physical), 0);
  r.hero->update(1.9);
  EXPECT_EQ(r.hero->receiveDamage(40, nullptr, DamageElement::physical), 0);
  r.hero->update(0.2);
  EXPECT_GT(r.hero->receiveDamage(40, nullptr, DamageElement::physical), 0);
}

TEST(CharacterDamage, WithASimulationNothingIsSettledHere) {
  HeroRig r;
  EXPECT_EQ(r.hero->receiveDamage(40, nullptr, DamageElement::physical), 0);
  EXPECT_EQ(r.hero->hitPoints, 100);
  r.hero->hitPoints = 50;
  r.frames(20);
  EXPECT_EQ(r.hero->hitPoints, 50) << "regeneration comes from the simulation";
}

TEST(CharacterDamage, StoneSkinTakesSeventyPercentOff) {
  Detached r;
  r.hero->stoneSkinActive = true;
  EXPECT_EQ(r.hero->receiveDamage(1, nullptr, DamageElement::physical), 0);
  EXPECT_EQ(r.hero->receiveDamage(20, nullptr, DamageElement::physical), 6);
}

TEST(CharacterStatuses, StunReductionNeverGoesBelowATenth) {
  struct Case {
    double percent, seconds, expected;
  } cases[] = {{0, 2, 2}, {60, 2, 0.8}, {99, 2, 0.1}, {150, 2, 0.1}};
  for (const auto& c : cases) {
    HeroRig r;
    r.hero->passiveStunDurationReductionPercent = c.percent;
    r.hero->applyStun(c.seconds);
    EXPECT_NEAR(r.hero->stunSeconds(), c.expected, 1e-9) << c.percent;
  }
}

// ---- regeneration and the hold ---------------------------------------------------------------

TEST(CharacterRegen, ATickOfFivePointEightThreeHealsSixSixSixFive) {
  Detached r;
  r.hero->maxHitPoints = 1000;
  r.hero->hitPoints = 100;
  r.hero->mana = r.hero->maxMana;
  std::vector<int64_t> heals;
  for (int tick = 0; tick < 4; ++tick) {
    const int64_t before = r.hero->hitPoints;
    r.hero->tickRegen(4.0);
    heals.push_back(r.hero->hitPoints - before);
  }
  EXPECT_EQ(heals, (std::vector<int64_t>{6, 6, 6, 5}));
  r.hero->difficulty = GameDifficulty::easy;  // four times the tick, with the carry of 1/3
  const int64_t before = r.hero->hitPoints;
  r.hero->tickRegen(4.0);
  EXPECT_EQ(r.hero->hitPoints - before, 24);
  r.hero->applyStun(10);
  r.hero->tickRegen(40.0);
  EXPECT_EQ(r.hero->hitPoints - before, 24) << "a stunned hero regenerates nothing";
}

TEST(CharacterRegen, TwoRingsOfThreeAddThreeHitPointsEveryEightSeconds) {
  const int64_t kRing = 990020;
  HeroBalanceRow ring(heroRingRow(kRing, 1, 3));
  {
    Detached r;
    r.hero->maxHitPoints = 1000;
    r.hero->hitPoints = 100;
    r.hero->equipment.slots[4] = ItemFactory::create(kRing, false);
    r.hero->equipment.slots[5] = ItemFactory::create(kRing, false);
    for (int s = 0; s < 8; ++s) r.hero->tickRegen(1.0);
    EXPECT_EQ(r.hero->hitPoints, 100 + 6 + 6 + 3) << "two natural ticks and the rings' three";
  }
}

TEST(CharacterRegen, TheVitalsHoldHidesAGainForOnePointSixSeconds) {
  HeroRig r;
  r.hero->hitPoints = 80;
  r.hero->holdVitalsGain(30, 0);
  EXPECT_EQ(r.hero->displayHitPoints(), 50);
  r.f.ex.advanceMs(1000);
  r.hero->holdVitalsGain(5, 0);  // adds up and restarts
  r.f.ex.advanceMs(1000);
  EXPECT_EQ(r.hero->displayHitPoints(), 45);
  r.f.ex.advanceMs(600);
  EXPECT_EQ(r.hero->displayHitPoints(), 80);
  r.hero->holdVitalsGain(200, 0);
  EXPECT_EQ(r.hero->displayHitPoints(), 0) << "never below 0";
  r.hero->releaseVitalsHold();
  EXPECT_EQ(r.hero->displayHitPoints(), 80);
}

// ---- progression ---------------------------------------------------------------------------

TEST(CharacterProgression, WorldRateAndTheBestRingMultiplyAGain) {
  const int64_t kRing = 990001, kPlainRing = 990002;
  HeroBalanceRow ring(heroRingRow(kRing, 3, 0));
  {
    Detached r;
    r.hero->worldXpRate = 2;
    r.hero->equipment.slots[4] = ItemFactory::create(kRing, false);
    r.hero->equipment.slots[5] = ItemFactory::create(kPlainRing, false);
    r.hero->gainExperience(10);
    EXPECT_EQ(r.hero->experience, 60);
    ASSERT_EQ(r.hero->experienceGainAnimations.size(), 1u);
    EXPECT_EQ(r.hero->experienceGainAnimations[0].amount, 60) << "the multiplied gain floats";
    // It rises a fixed step per update (about 220 of them), whatever their length.
    for (int i = 0; i < 200; ++i) r.hero->update(0.5);
    EXPECT_EQ(r.hero->experienceGainAnimations.size(), 1u);
    for (int i = 0; i < 40; ++i) r.hero->update(0.5);
    EXPECT_TRUE(r.hero->experienceGainAnimations.empty()) << "and fades";
    r.hero->worldXpRate = 50;  // clamped to 10
    EXPECT_EQ(r.hero->experienceMultiplier(), 30);
  }
}

TEST(CharacterProgression, OneGainCanRaiseTwoLevels) {
  Detached r;
  r.hero->hitPoints = 90;
  const int64_t hpBefore = r.hero->hitPoints, maxBefore = r.hero->maxHitPoints;
  r.hero->gainExperience(CharacterProgress::experienceForLevel(3));
  EXPECT_EQ(r.hero->level, 3);
  EXPECT_EQ(r.hero->levelUpAnimations.size(), 1u);
  EXPECT_EQ(r.hero->maxHitPoints, CharacterProgress::maxHitPointsFor(3));
  EXPECT_EQ(r.hero->hitPoints, hpBefore + (r.hero->maxHitPoints - maxBefore));
}

// What the hero hands to the HUD each time it looks for newly available spells.
struct AnnouncedSpells {
  std::vector<std::pair<std::vector<int64_t>, bool>> calls;
  explicit AnnouncedSpells(Character& hero) {
    hero.onNewSpellsAvailable = [this](const std::vector<int64_t>& ids, bool popups) { calls.push_back({ids, popups}); };
  }
  std::set<int64_t> all() const {
    std::set<int64_t> out;
    for (const auto& [ids, popups] : calls) out.insert(ids.begin(), ids.end());
    return out;
  }
};

// One row of the creature balance table for the length of a test.
struct CreatureRow {
  CreatureRow(int64_t id, int64_t experience, MonsterAiType ai = MonsterAiType::melee) : id(id) {
    CreatureBalanceEntry e;
    e.id = id;
    e.className = "row" + std::to_string(id);
    e.experience = experience;
    e.ai = ai;
    CreatureBalanceData::byId().set(id, std::move(e));
  }
  ~CreatureRow() { CreatureBalanceData::byId().erase(id); }
  int64_t id;
};

// A monster dying in a world the hero settles pays its killer the row's
// experience (times the world's rate); anywhere else the world pays it.
TEST(CharacterProgression, AKillInADetachedWorldPaysTheKillersExperience) {
  constexpr int64_t kWolf = 990301, kDoll = 990302, kUnknown = 990303;
  CreatureRow wolf(kWolf, 40), doll(kDoll, 40, MonsterAiType::idle);
  struct Case {
    const char* what;
    bool detached;
    int64_t creatureId;
    bool killedByHero;
    int64_t experience;
  };
  const Case cases[] = {
      {"the hero's kill, world rate 2", true, kWolf, true, 80},
      {"beside a simulation the world pays", false, kWolf, true, 0},
      {"an idle training doll gives nothing", true, kDoll, true, 0},
      {"a creature the table lacks gives nothing", true, kUnknown, true, 0},
      {"another's kill pays nobody here", true, kWolf, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeroRig r;
    if (c.detached) r.f.world->clientRuntime = nullptr;
    r.hero->worldXpRate = 2;
    Monster::Stats stats;
    stats.maxHitPoints = 10;
    auto victim = std::make_shared<Monster>(stats, r.f.creatures.get(), c.creatureId, r.f.world.get(), 12, 10);
    auto other = addRat(r, 200, 160);
    r.f.creatures->addCreature(victim);
    victim->beginDeath(c.killedByHero ? static_cast<Creature*>(r.hero.get()) : other.get());
    EXPECT_EQ(r.hero->experience, c.experience);
  }
}

// Reaching level 3 without a class gives the class the trained skills call
// for, with its card and chat line, only in a world the hero settles; a
// class already held, a gain that stops below 3 or starts at 3 gives none.
TEST(CharacterProgression, LevelThreeGivesAClassOnlyInADetachedWorld) {
  struct Case {
    const char* what;
    bool detached;
    int64_t startLevel;
    std::optional<std::string> heldClass;
    int64_t toLevel;
    bool fireTrained;
    std::optional<std::string> hunterClass;
  };
  const Case cases[] = {
      {"fire trained: a fire mage", true, 1, std::nullopt, 3, true, "fireMage"},
      {"nothing trained: a brawler", true, 2, std::nullopt, 5, false, "brawler"},
      {"beside a simulation the world decides", false, 1, std::nullopt, 3, true, std::nullopt},
      {"a class already held stays", true, 1, "archer", 3, true, "archer"},
      {"level 2 is too early", true, 1, std::nullopt, 2, true, std::nullopt},
      {"already past 3 before the gain", true, 3, std::nullopt, 4, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The lottery after the skills' pick draws from the process-wide source.
    Rng::unseeded().reseed(7);
    HeroRig r(10, 10, {}, c.startLevel);
    if (c.detached) r.f.world->clientRuntime = nullptr;
    r.hero->hunterClassId = c.heldClass;
    if (c.fireTrained) r.hero->elementProgress.setLevel(CombatSkill::fire, 4);
    std::vector<HunterClass> shown;
    r.hero->onHunterClassUnlocked = [&](HunterClass cls) { shown.push_back(cls); };
    AnnouncedSpells seen(*r.hero);
    r.hero->experience = CharacterProgress::experienceForLevel(c.startLevel);
    r.hero->gainExperience(CharacterProgress::experienceForLevel(c.toLevel) - r.hero->experience);
    ASSERT_EQ(r.hero->level, c.toLevel);
    EXPECT_EQ(r.hero->hunterClassId, c.hunterClass);
    const bool given = c.hunterClass && !c.heldClass;
    ASSERT_EQ(shown.size(), given ? 1u : 0u);
    if (given) {
      EXPECT_EQ(hunter_class::id(shown[0]), *c.hunterClass);
      // The class's spells are looked for with popups (and the level's again).
      ASSERT_EQ(seen.calls.size(), 2u);
      EXPECT_TRUE(seen.calls[0].second);
    }
  }
  // Without popups the class comes quietly; an unknown id counts as none.
  HeroRig quiet(10, 10, {}, 3);
  quiet.f.world->clientRuntime = nullptr;
  quiet.hero->hunterClassId = "nobody";
  bool told = false;
  quiet.hero->onHunterClassUnlocked = [&](HunterClass) { told = true; };
  AnnouncedSpells seen(*quiet.hero);
  quiet.hero->tryUnlockHunterClass(false);
  EXPECT_EQ(quiet.hero->hunterClassId, "brawler");
  EXPECT_FALSE(told);
  ASSERT_EQ(seen.calls.size(), 1u);
  EXPECT_FALSE(seen.calls[0].second);
}

// A classless save from level 3 on, loaded without a server, gets its class
// from its trained skills without the card; the plan decides when.
TEST(CharacterProgression, ALoadedClasslessSaveGetsItsClassQuietly) {
  for (bool flagged : {true, false}) {
    SCOPED_TRACE(flagged ? "flagged by the plan" : "not flagged");
    Rng::unseeded().reseed(7);
    HeroRig r;
    bool told = false;
    r.hero->onHunterClassUnlocked = [&](HunterClass) { told = true; };
    RestorePlan plan;
    plan.experience = CharacterProgress::experienceForLevel(4);
    ElementProgression fire;
    fire.setLevel(CombatSkill::fire, 4);
    plan.combatSkills = fire.toJson();
    plan.tryUnlockHunterClass = flagged;
    CharacterSavePort(*r.hero).restore(plan);
    EXPECT_EQ(r.hero->hunterClassId, flagged ? std::optional<std::string>("fireMage") : std::nullopt);
    EXPECT_FALSE(told);
  }
}

// A class from the simulation or a save sets the swing and the pace at once;
// in a world the hero settles its maximum hit points follow as well.
TEST(CharacterProgression, AGivenClassAppliesItsPassivesAtOnce) {
  const SkillPointMap points{{"light_feet", 1}, {"hunters_constitution", 2}};
  for (bool detached : {true, false}) {
    SCOPED_TRACE(detached ? "detached" : "simulated");
    HeroRig r(10, 10, {}, 10);
    if (detached) r.f.world->clientRuntime = nullptr;
    r.hero->skillPoints = points;
    r.hero->onEquipmentChange();
    const double paceBefore = r.hero->naturalSpeed;
    const int64_t maxBefore = r.hero->maxHitPoints;
    CharacterBridgePort(*r.hero).applyHunterClass("archer");
    EXPECT_EQ(r.hero->hunterClassId, "archer");
    EXPECT_NEAR(r.hero->naturalSpeed, paceBefore * 1.3, 1e-6) << "light feet: 30 % faster";
    EXPECT_EQ(r.hero->maxHitPoints, detached ? CharacterProgress::maxHitPointsFor(10, "archer", points) : maxBefore);
  }
}

TEST(CharacterProgression, AnAuthoritativeValueKeepsADyingHeroAtZero) {
  HeroRig r;
  r.hero->hitPoints = 0;
  r.hero->applyProgression(CharacterProgress::experienceForLevel(5));
  EXPECT_EQ(r.hero->level, 5);
  EXPECT_EQ(r.hero->hitPoints, CharacterProgress::maxHitPointsFor(5)) << "a loaded hero at 0 starts full";
  r.hero->beginDeath(nullptr);
  r.hero->hitPoints = 0;
  r.hero->applyProgression(CharacterProgress::experienceForLevel(6));
  EXPECT_EQ(r.hero->hitPoints, 0);
  r.hero->applyProgression(-5);
  EXPECT_EQ(r.hero->experience, 0);
  EXPECT_EQ(r.hero->level, 1);
}

// The top bar and the experience bar read the hero's progress from the
// process-wide holder: a gain, an authoritative total and a return to life
// each publish it, so the bar never keeps a level the hero left.
TEST(CharacterProgression, EveryChangeOfProgressReachesTheHud) {
  playerProgress().set(1, 0);
  HeroRig r;
  r.hero->gainExperience(CharacterProgress::experienceForLevel(2));
  EXPECT_EQ(playerProgress().level(), 2);
  EXPECT_EQ(playerProgress().experience(), r.hero->experience);
  const int64_t total = CharacterProgress::experienceForLevel(4) + 3;
  r.hero->applyProgression(total, false);
  EXPECT_EQ(playerProgress().level(), 4);
  EXPECT_EQ(playerProgress().experience(), total);
  // A respawn after the bar was reset elsewhere (a left world) shows the hero again.
  playerProgress().set(1, 0);
  r.hero->respawnAt(3, 3);
  EXPECT_EQ(playerProgress().level(), 4);
  EXPECT_EQ(playerProgress().experience(), total);
  // A lost level is published too.
  r.hero->applyProgression(CharacterProgress::experienceForLevel(3), false);
  EXPECT_EQ(playerProgress().level(), 3);
  playerProgress().set(1, 0);
}

TEST(CharacterProgression, EachSpellIsAnnouncedOnceAndOnlyOnALevelRise) {
  HeroRig r;
  r.hero->markAvailableSpellsCelebrated();  // what a fresh character starts with
  const std::set<int64_t> atStart = r.hero->celebratedSpellUnlockIds;
  AnnouncedSpells seen(*r.hero);

  r.hero->gainExperience(CharacterProgress::experienceForLevel(10));
  ASSERT_EQ(seen.calls.size(), 1u) << "one look per level rise, however many levels";
  EXPECT_TRUE(seen.calls[0].second) << "a kill announces";
  ASSERT_FALSE(seen.calls[0].first.empty()) << "level 10 opens spells a level-1 hero lacks";
  for (int64_t id : seen.calls[0].first) EXPECT_FALSE(atStart.count(id)) << id << " was there from the start";

  // The same level again, a loss and a gain back: nothing new, nothing twice.
  r.hero->applyProgression(r.hero->experience, true);
  r.hero->applyProgression(0, true);
  EXPECT_EQ(seen.calls.size(), 1u) << "an unchanged or lower level looks for nothing";
  r.hero->applyProgression(CharacterProgress::experienceForLevel(10), true);
  ASSERT_EQ(seen.calls.size(), 2u);
  EXPECT_TRUE(seen.calls[1].first.empty()) << "spells already announced stay announced";

  // A load applies its level without popups: the spells are marked, not shown.
  HeroRig loaded;
  AnnouncedSpells quiet(*loaded.hero);
  loaded.hero->applyProgression(CharacterProgress::experienceForLevel(10), false);
  ASSERT_EQ(quiet.calls.size(), 1u);
  EXPECT_FALSE(quiet.calls[0].second);
  EXPECT_TRUE(loaded.hero->celebratedSpellUnlockIds.count(*seen.calls[0].first.begin()));
}

TEST(CharacterStats, BaseDamageFollowsTheLevelButNotAWand) {
  struct Case {
    int64_t level, base;
  } cases[] = {{1, 5}, {4, 5}, {5, 6}, {12, 7}};
  for (const auto& c : cases) {
    HeroRig r(10, 10, {}, c.level);
    EXPECT_EQ(r.hero->totalDamage, c.base) << c.level;
    EXPECT_EQ(r.hero->attackRange, 1);
    Weapon::Options wand;
    wand.attackElement = DamageElement::death;
    wand.manaPerShot = 2;
    wand.range = 4;
    r.hero->equipment.slots[1] = weapon(900004, 12, wand);
    r.hero->onEquipmentChange();
    EXPECT_EQ(r.hero->totalDamage, r.hero->primaryWeaponItem()->effectiveDamage()) << c.level;
    EXPECT_EQ(r.hero->attackRange, 4);
  }
  // A bow without arrows strikes in melee at range 1.
  HeroRig r;
  Weapon::Options bow;
  bow.usesAmmo = true;
  bow.range = 6;
  r.hero->equipment.slots[1] = weapon(900005, 9, bow);
  r.hero->onEquipmentChange();
  EXPECT_EQ(r.hero->attackRange, 1);
  EXPECT_EQ(r.hero->totalDamage, 5);
}

}  // namespace

namespace {

// ---- death ---------------------------------------------------------------------------------

TEST(CharacterDeath, TheHeroLiesWhereItFellUntilItRespawns) {
  HeroRig r(6, 7);
  r.press(key('d'));
  int deaths = 0;
  r.hero->onDeath = [&](Creature*) { ++deaths; };
  r.hero->beginDeath(nullptr);
  EXPECT_TRUE(r.f.creatures->contains(*r.hero)) << "the hero stays in the world";
  EXPECT_EQ(r.hero->hitPoints, 0);
  EXPECT_TRUE(r.hero->deniableDeath());
  EXPECT_EQ(r.hero->deathTile(), GridPosition::fromXY(6, 7));
  EXPECT_EQ(r.hero->deathFloorId(), 7);
  EXPECT_FALSE(r.hero->heldWalkDirection());
  r.place(2, 2);
  r.hero->beginDeath(nullptr);  // a second death changes nothing
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(r.hero->deathTile(), GridPosition::fromXY(6, 7));
  EXPECT_FALSE(r.press(key('d'))) << "the dead take no keys";

  r.hero->mana = 3;
  r.hero->respawn();  // no hook: the default spot, full vitals
  EXPECT_FALSE(r.hero->dead());
  EXPECT_EQ(r.tile(), GridPosition::fromXY(10, 10));
  EXPECT_EQ(r.hero->position, GridPosition::fromXY(10, 10).absPos());
  EXPECT_EQ(r.hero->hitPoints, r.hero->maxHitPoints);
  EXPECT_EQ(r.hero->mana, r.hero->maxMana);
  EXPECT_FALSE(r.hero->deniableDeath());
}

TEST(CharacterDeath, TheArenaShowsNoBodyAndTheAuthorityRevives) {
  HeroRig r;
  EXPECT_FALSE(Character::showsDeadBodyOn(kArenaFloorId));
  EXPECT_TRUE(Character::showsDeadBodyOn(100));
  r.floorId = kArenaFloorId;
  r.hero->beginDeath(nullptr);
  r.hero->reviveFromAuthority(500, -4, 300, 0, 3, 4);
  EXPECT_FALSE(r.hero->dead());
  EXPECT_EQ(r.hero->maxHitPoints, 300);
  EXPECT_EQ(r.hero->hitPoints, 300) << "clamped to the maximum";
  EXPECT_EQ(r.hero->mana, 0);
  EXPECT_EQ(r.tile(), GridPosition::fromXY(3, 4));
  int asked = 0;
  r.hero->onRespawnRequest = [&] { ++asked; };
  r.hero->beginDeath(nullptr);
  r.hero->respawn();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(r.hero->dead()) << "the world's respawn decides";
}

TEST(CharacterDeath, TheArenaFloorLeavesNeitherCorpseNorStain) {
  auto corpse = std::make_shared<engine::gfx::Image>(engine::gfx::Image::create(16, 16));
  {
    engine::gfx::Canvas c(*corpse);
    c.drawRect(engine::gfx::Rect::fromLTWH(0, 0, 16, 16), engine::gfx::Paint::fill(engine::gfx::Color(0xFF00FF00)));
  }
  PlayerCorpse::sprite() = corpse;
  struct Case {
    int64_t floor;
    bool body;
  } cases[] = {{7, true}, {kArenaFloorId, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.floor);
    HeroRig r;
    r.floorId = c.floor;
    auto game = std::make_shared<engine::e2d::Game>();
    game->world().add(r.f.creatures);
    game->attach({320, 240});
    r.f.ex.runUntilIdle();
    game->processLifecycleEvents();
    r.hero->beginDeath(nullptr);
    r.f.ex.runUntilIdle();
    game->processLifecycleEvents();
    size_t stains = 0;
    for (const auto& child : r.f.creatures->children()) stains += dynamic_cast<BloodStain*>(child.get()) != nullptr;
    EXPECT_EQ(stains, c.body ? 1u : 0u);
    engine::gfx::Image out = engine::gfx::Image::create(16, 16);
    engine::gfx::Canvas canvas(out);
    r.hero->render(canvas);
    EXPECT_EQ(out.pixel(8, 8).value == 0xFF00FF00u, c.body) << "the corpse sprite";
    // The gains go on rising over a dying hero, corpse or none.
    r.hero->experienceGainAnimations.emplace_back(25);
    engine::gfx::Image above = engine::gfx::Image::create(64, 64);
    {
      engine::gfx::Canvas gains(above);
      gains.translate(24, 40);
      r.hero->render(gains);
    }
    int64_t inked = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 64; ++x) inked += above.pixel(x, y).value != 0;
    EXPECT_GT(inked, 0) << "the experience gain above the box";
    game->detach();
  }
  PlayerCorpse::sprite().reset();
}

// ---- money ---------------------------------------------------------------------------------

TEST(CharacterMoney, CoinsCountInBaseUnits) {
  // No loop: a crystal pile would start the coins' shared load on a loop an
  // earlier test left current, where it would wait for good.
  struct NoLoop {
    engine::Executor* previous = engine::Executor::currentOrNull();
    NoLoop() { engine::Executor::setCurrent(nullptr); }
    ~NoLoop() { engine::Executor::setCurrent(previous); }
  } noLoop;
  HeroRig r;
  r.hero->pickupCurrency(3, CurrencyMetal::platinum);
  EXPECT_EQ(r.hero->gold, 300);
  EXPECT_TRUE(r.hero->addItem(ItemFactory::create(coin_ids::kCrystal, false)));
  EXPECT_EQ(r.hero->gold, 10300);
  r.hero->pickupCurrency(0, CurrencyMetal::crystal);
  EXPECT_EQ(r.hero->gold, 10300);
  EXPECT_EQ(r.hero->goldGainAnimations.size(), 2u);
  r.hero->showJewelPickup(2, 8504);
  r.hero->showJewelPickup(2, 8000);
  ASSERT_EQ(r.hero->goldGainAnimations.size(), 3u);
  EXPECT_EQ(r.hero->goldGainAnimations.back().colors, *CurrencyPickupHudColors::forJewel(8504, 2));
  EXPECT_EQ(r.hero->gold, 10300) << "jewels are not money";
}

}  // namespace

namespace {

TEST(CharacterMoney, AQuestRewardThatBreaksThePotionLimitIsSkippedWhole) {
  const int64_t kPotion = 990010;
  HeroBalanceRow potion(ItemBalanceEntry::first(kPotion, ItemKind::healing, 0, 100, 0));
  {
    HeroRig r;
    r.hero->inventory.items.push_back(
        std::make_shared<HealingItem>(kPotion, 80, 100, 0, "Potion", false, engine::e2d::Vector2{}, SpriteBytes{}));
    QuestRewardEvent reward;
    reward.actorId = "local";
    reward.gainedExperience = 500;
    reward.gainedGold = 40;
    reward.items = {ShopPurchaseLine{.itemClassId = kPotion, .count = 30}};
    EXPECT_FALSE(r.hero->applyQuestReward(reward));
    EXPECT_EQ(r.hero->experience, 0);
    EXPECT_EQ(r.hero->gold, 0);
    EXPECT_EQ(r.hero->inventory.items.size(), 1u);

    reward.items = {ShopPurchaseLine{.itemClassId = kPotion, .count = 20}};
    EXPECT_TRUE(r.hero->applyQuestReward(reward));
    EXPECT_EQ(r.hero->experience, 500);
    EXPECT_EQ(r.hero->gold, 40);
  }
}

}  // namespace

namespace {

struct PotionShop {
  PotionShop() {
    ItemImport::reset();
    ItemImport::ingestJsonString(R"({"items":[
      {"id":990030,"name":"Health Potion","kind":"healing","healHp":50,"stackSize":100},
      {"id":990031,"name":"Club","kind":"weapon","damage":4}
    ]})",
                                 false);
  }
  ~PotionShop() {
    ItemImport::reset();
    ItemBalanceData::byId().erase(990030);
    ItemBalanceData::byId().erase(990031);
  }
  std::vector<ShopOffer> offers{{.itemId = 990030, .price = 5, .count = 10}, {.itemId = 990031, .price = 30}};
};

TEST(CharacterShop, ACartIsBoughtWholeOrNotAtAll) {
  PotionShop shop;
  {
    Detached r;
    r.hero->gold = 100;
    r.hero->inventory.capacity = 1;
    EXPECT_TRUE(r.hero->buyShopCart({{990030, 2}, {990031, 0}}, shop.offers)) << "the second unit stacks";
    ASSERT_EQ(r.hero->inventory.items.size(), 1u);
    EXPECT_EQ(r.hero->inventory.items[0]->count(), 20);
    EXPECT_EQ(r.hero->gold, 90);
    EXPECT_FALSE(r.hero->buyShopCart({{990031, 1}}, shop.offers)) << "no room for a club";
    EXPECT_FALSE(r.hero->buyShopCart({{990030, 1}, {12345, 1}}, shop.offers)) << "an unknown offer spoils the cart";
    EXPECT_FALSE(r.hero->buyShopCart({}, shop.offers));
    EXPECT_EQ(r.hero->gold, 90);
    EXPECT_EQ(r.hero->inventory.items[0]->count(), 20);
  }
  {
    Detached r;
    r.hero->gold = 1000;
    ItemFactory::Options sixty;
    sixty.count = 60;
    r.hero->inventory.addItem(ItemFactory::create(990030, false, sixty));
    EXPECT_FALSE(r.hero->buyShopCart({{990030, 5}}, shop.offers)) << "60 + 50 passes the carry limit";
    EXPECT_EQ(r.hero->gold, 1000);
    EXPECT_FALSE(r.hero->buyShopCart({{990031, int64_t(1) << 60}}, shop.offers)) << "a wrapped price buys nothing";
  }
  {
    // The vendor's answer comes from the simulation: the hero buys nothing itself.
    HeroRig r;
    r.hero->gold = 100;
    EXPECT_FALSE(r.hero->buyShopCart({{990030, 1}}, shop.offers));
    EXPECT_EQ(r.hero->gold, 100);
    EXPECT_TRUE(r.hero->inventory.items.empty());
  }
}

TEST(CharacterShop, ABagThatRefusesAUnitPartWayGetsBackWhatItHeld) {
  PotionShop shop;
  // The table calls class 990032 a healing item, but the bag holds it as
  // arrows: the checks count its unit onto that stack, the bag will not
  // merge two kinds, and the full bag refuses the unit after the potion's
  // unit already went onto its stack.
  ItemBalanceEntry row;
  row.id = 990032;
  row.kind = ItemKind::healing;
  HeroBalanceRow odd(row);
  std::vector<ShopOffer> offers = shop.offers;
  offers.push_back({.itemId = 990032, .price = 1, .count = 1});
  Detached r;
  r.hero->gold = 100;
  r.hero->inventory.capacity = 2;
  ItemFactory::Options ten;
  ten.count = 10;
  r.hero->inventory.addItem(ItemFactory::create(990030, false, ten));
  r.hero->inventory.addItem(
      std::make_shared<Ammunition>(990032, 3, 1, false, engine::e2d::Vector2{}, SpriteBytes{}));
  ASSERT_EQ(r.hero->inventory.items.size(), 2u);
  EXPECT_FALSE(r.hero->buyShopCart({{990030, 1}, {990032, 1}}, offers));
  ASSERT_EQ(r.hero->inventory.items.size(), 2u);
  EXPECT_EQ(r.hero->inventory.items[0]->count(), 10) << "the potion's unit is taken back off its stack";
  EXPECT_EQ(r.hero->inventory.items[1]->count(), 3);
  EXPECT_EQ(r.hero->gold, 100);
}

}  // namespace

namespace {

TEST(CharacterStatuses, ToggledBuffsPayTheirUpkeepOnlyInADetachedWorld) {
  {
    Detached r;
    r.hero->mana = 30;
    r.hero->applyMagicShield();
    r.hero->applyHaste(9005, 3, 0.3, 10);  // 3 + 10 % of 50 mana, once per 2 s
    r.hero->update(1.0);
    EXPECT_EQ(r.hero->mana, 30);
    r.hero->update(1.0);
    EXPECT_EQ(r.hero->mana, 30 - 2 - 8);
    r.hero->applyStalk();
    r.hero->mana = 4;
    r.hero->update(1.0);  // five a second: not enough
    EXPECT_FALSE(r.hero->stalkActive);
    EXPECT_EQ(r.hero->mana, 4) << "nothing is taken for the interval that could not be paid";
    EXPECT_TRUE(r.hero->magicShieldActive);
  }
  {
    HeroRig r;
    r.hero->applyMagicShield();
    r.hero->applyStalk();
    r.frames(5);
    EXPECT_EQ(r.hero->mana, 50) << "the simulation charges the upkeep";
    EXPECT_TRUE(r.hero->stalkActive);
    r.hero->beginDeath(nullptr);
    r.hero->update(0.1);
    EXPECT_FALSE(r.hero->stalkActive);
    EXPECT_FALSE(r.hero->magicShieldActive);
  }
}

}  // namespace

// The hero's timed statuses between the simulation's reports: stealth and
// the boost after it, stalk focus, great light and the light it leaves, and
// the reported statuses counting down and clamping; the timed gear (rings
// wearing out, the pet's hunger) with and without a simulation.



namespace {

std::shared_ptr<Monster> statusClockRat(HeroRig& r, int64_t tx, int64_t ty, int64_t hp = 50) {
  auto m = creature_test::makeMonster(*r.f.creatures, r.f.world.get(), tx, ty, hp);
  m->simFloorId(r.floorId);
  r.f.creatures->addCreature(m);
  m->position = {double(tx * 16), double(ty * 16)};
  m->gridPosition = GridPosition::fromXY(tx, ty);
  m->notifySpatialPositionChanged();
  return m;
}

void detach(HeroRig& r) { r.f.world->clientRuntime = nullptr; }

// ---- stealth ------------------------------------------------------------------------------

TEST(CharacterStatusClock, NightDashEndsIntoExactlyThreeSecondsOfShadowStep) {
  HeroRig r;
  std::vector<int64_t> cooldownsStarted;
  r.hero->onStealthEnded = [&](int64_t id) { cooldownsStarted.push_back(id); };
  auto rat = statusClockRat(r, 12, 10);
  r.hero->setTarget(rat.get());
  r.hero->applyNightDash(1);
  EXPECT_EQ(r.hero->target(), nullptr);  // the target is dropped
  EXPECT_TRUE(r.hero->isUntargetable());
  EXPECT_EQ(r.hero->stealthOpacity(), 0);
  r.frames(0.5, 0.25);
  EXPECT_DOUBLE_EQ(r.hero->nightDashRemainingSeconds, 0.5);
  EXPECT_EQ(r.hero->nightDashShadowStepSeconds, 0);
  r.frames(0.5, 0.25);
  EXPECT_EQ(r.hero->nightDashRemainingSeconds, 0);
  EXPECT_FALSE(r.hero->isUntargetable());
  EXPECT_EQ(r.hero->stealthOpacity(), 1);
  EXPECT_EQ(cooldownsStarted, std::vector<int64_t>{spell_ids::kNightDash});
  // Three seconds from the frame the dash ended, that frame included.
  EXPECT_DOUBLE_EQ(r.hero->nightDashShadowStepSeconds, 2.75);
  EXPECT_DOUBLE_EQ(r.hero->shadowStepRemainingSeconds, 2.75);
  r.frames(1, 0.25);
  EXPECT_DOUBLE_EQ(r.hero->nightDashShadowStepSeconds, 1.75);
  // A new dash cancels the boost at once; a stalk start leaves it alone.
  r.hero->applyStalk();
  EXPECT_DOUBLE_EQ(r.hero->nightDashShadowStepSeconds, 1.75);
  r.hero->applyNightDash(5);
  EXPECT_EQ(r.hero->nightDashShadowStepSeconds, 0);
  EXPECT_EQ(r.hero->shadowStepRemainingSeconds, 0);
  // An attack breaks the dash, and a broken dash also earns the boost.
  r.hero->breakNightDashOnAttack();
  EXPECT_EQ(r.hero->nightDashRemainingSeconds, 0);
  EXPECT_DOUBLE_EQ(r.hero->nightDashShadowStepSeconds, 3);
}

TEST(CharacterStatusClock, ANightDashEndedByDeathGivesNoBoost) {
  HeroRig r;
  r.hero->applyNightDash(4);
  r.hero->beginDeath(nullptr);
  r.hero->update(0.1);
  EXPECT_EQ(r.hero->nightDashRemainingSeconds, 0);
  EXPECT_EQ(r.hero->nightDashShadowStepSeconds, 0);
}

TEST(CharacterStatusClock, StalkFocusGrowsOnlyAtExactlyThreeTilesAndLingersAfter) {
  struct Case {
    int64_t targetX;
    bool grows;
  };
  for (const Case c : {Case{12, false}, Case{13, true}, Case{14, false}}) {
    SCOPED_TRACE(c.targetX);
    HeroRig r;
    auto rat = statusClockRat(r, c.targetX, 10);
    r.hero->setTarget(rat.get());
    r.hero->applyStalk();
    r.hero->stalkFocusBonus = 0.6;
    r.frames(1, 0.25);
    // 2 or 4 tiles hold the bonus where it was; they never shrink it.
    EXPECT_NEAR(r.hero->stalkFocusBonus, c.grows ? 1.2 : 0.6, 1e-9);
  }
  HeroRig r;
  auto rat = statusClockRat(r, 13, 10);
  r.hero->setTarget(rat.get());
  r.hero->applyStalk();
  r.frames(10, 0.5);
  EXPECT_DOUBLE_EQ(r.hero->stalkFocusBonus, 3);  // capped
  r.hero->stalkFocusBonus = 1.2;
  r.hero->clearStalk();
  EXPECT_DOUBLE_EQ(r.hero->stalkFocusLingerSeconds, 4);
  r.frames(3.5, 0.5);
  EXPECT_DOUBLE_EQ(r.hero->stalkFocusBonus, 1.2);
  r.frames(0.5, 0.5);
  EXPECT_EQ(r.hero->stalkFocusBonus, 0);
  EXPECT_EQ(r.hero->stalkFocusLingerSeconds, 0);
  // Ended by death, the bonus drops at once.
  r.hero->applyStalk();
  r.hero->stalkFocusBonus = 1.2;
  r.hero->beginDeath(nullptr);
  EXPECT_EQ(r.hero->stalkFocusBonus, 0);
  EXPECT_EQ(r.hero->stalkFocusLingerSeconds, 0);
}

TEST(CharacterStatusClock, WhereTheClientIsTheAuthorityTheBridgeCountsTheFocus) {
  HeroRig r;
  r.hero->ports.isSimAuthority = [] { return true; };
  auto rat = statusClockRat(r, 13, 10);
  r.hero->setTarget(rat.get());
  r.hero->applyStalk();
  r.frames(1, 0.25);
  EXPECT_EQ(r.hero->stalkFocusBonus, 0);
  r.hero->syncStalkFocusFromActor(7, -1);
  EXPECT_DOUBLE_EQ(r.hero->stalkFocusBonus, 3);
  EXPECT_EQ(r.hero->stalkFocusLingerSeconds, 0);
}

TEST(CharacterStatusClock, StoneSkinWalksAtATenthOnTopOfASlow) {
  HeroRig r;
  const double natural = r.hero->naturalSpeed;
  r.hero->applyStoneSkin();
  EXPECT_DOUBLE_EQ(r.hero->walkSpeed, natural * 0.1);
  r.hero->applySlow(5, 0.85);
  EXPECT_DOUBLE_EQ(r.hero->walkSpeed, natural * 0.85 * 0.1);
  // The authority's pace keeps both.
  CharacterBridgePort(*r.hero).applyAuthoritativeNaturalWalkSpeed(40);
  EXPECT_DOUBLE_EQ(r.hero->walkSpeed, 40 * 0.85 * 0.1);
  r.hero->clearStoneSkin();
  EXPECT_DOUBLE_EQ(r.hero->walkSpeed, 40 * 0.85);
}

// ---- great light --------------------------------------------------------------------------

TEST(CharacterStatusClock, GreatLightDimsAtHalfTimeAndLeavesTheCappedPlainLight) {
  struct Case {
    std::optional<double> cap;
    double full, dimmed, after;
  };
  for (const Case c : {Case{std::nullopt, 9, 6.75, 4}, Case{6, 6, 6, 4}, Case{3, 3, 3, 3}}) {
    SCOPED_TRACE(c.cap.value_or(-1));
    HeroRig r;
    // The light the scene draws is the hero's own, at every stage.
    const std::shared_ptr<LightEffect> light = r.hero->light();
    auto drawn = [&](double radius, uint32_t colour, double aura) {
      EXPECT_DOUBLE_EQ(light->radius, radius);
      EXPECT_EQ(light->baseColor, colour);
      EXPECT_FALSE(light->applyHue);
      EXPECT_DOUBLE_EQ(light->coreStop, r.hero->ownLight().innerStop);
      EXPECT_DOUBLE_EQ(light->intensity, r.hero->ownLight().strength);
      EXPECT_DOUBLE_EQ(light->auraLevel, aura);
    };
    drawn(4, 0xFFFFFFFFu, 0);
    r.hero->setLightRadiusCap(c.cap);
    r.hero->applyGreatLight(300, 9);
    EXPECT_DOUBLE_EQ(r.hero->ownLight().radius, c.full);
    EXPECT_EQ(r.hero->ownLight().colour, 0xFFEBE1FFu);
    drawn(c.full, 0xFFEBE1FFu, 1);
    r.frames(149, 1);
    EXPECT_DOUBLE_EQ(r.hero->ownLight().radius, c.full);
    r.frames(1, 1);  // 150 s left: the second half
    EXPECT_DOUBLE_EQ(r.hero->ownLight().radius, c.dimmed);
    EXPECT_DOUBLE_EQ(r.hero->ownLight().boost, 0.75);
    drawn(c.dimmed, 0xFFEBE1FFu, 0.75);
    r.frames(150, 1);
    EXPECT_EQ(r.hero->greatLightRemainingSeconds, 0);
    EXPECT_DOUBLE_EQ(r.hero->ownLight().radius, c.after);
    EXPECT_EQ(r.hero->ownLight().colour, 0xFFFFFFFFu);
    drawn(c.after, 0xFFFFFFFFu, 0);
  }
}

// On a dark floor the compositor cuts the hero's light out of the shadow:
// six tiles away it is dark under the plain light, lit under great light.
TEST(CharacterStatusClock, GreatLightWidensTheHoleTheHeroCutsIntoTheDark) {
  HeroRig r;
  const engine::gfx::Rect view{0, 0, 384, 384};
  Sfx sfx([view] { return view; });
  sfx.setFloorLighting(1.0);
  sfx.registerLightSource(r.hero->light());
  const double cx = r.hero->x() + 8, cy = r.hero->y() + 8;
  ASSERT_TRUE(cx + 96 < view.right && cy < view.bottom);
  auto alphaAt = [&](double dx) {
    auto image = engine::gfx::Image::create(384, 384);
    {
      engine::gfx::Canvas canvas(image);
      sfx.renderForView(canvas, view);
    }
    return image.pixel(int(cx + dx), int(cy)).value >> 24;
  };
  EXPECT_LT(alphaAt(0), 16u) << "the hero stands in its light";
  EXPECT_GE(alphaAt(96), 250u) << "six tiles off is beyond the plain light";
  r.hero->applyGreatLight(300, 9);
  EXPECT_LT(alphaAt(96), 200u) << "great light reaches six tiles";
}

// The dead cast no light: the dark closes over the fallen hero, and each way
// back to life (the authority's revival, a respawn) lights it again with
// what its light became meanwhile, through the same registered light.
TEST(CharacterDeath, TheHerosLightGoesOutAtDeathAndComesBackWithLife) {
  HeroRig r;
  const engine::gfx::Rect view{0, 0, 384, 384};
  Sfx sfx([view] { return view; });
  sfx.setFloorLighting(1.0);
  const std::shared_ptr<LightEffect> light = r.hero->light();
  sfx.registerLightSource(light);
  auto alphaAtHero = [&] {
    auto image = engine::gfx::Image::create(384, 384);
    {
      engine::gfx::Canvas canvas(image);
      sfx.renderForView(canvas, view);
    }
    return image.pixel(int(r.hero->x() + 8), int(r.hero->y() + 8)).value >> 24;
  };
  ASSERT_LT(alphaAtHero(), 16u);
  r.hero->beginDeath(nullptr);
  EXPECT_EQ(light->radius, 0);
  EXPECT_GE(alphaAtHero(), 250u) << "dark over the body";
  r.hero->setLightRadiusCap(3);  // a floor's cap met while dead stays dark
  EXPECT_EQ(light->radius, 0);
  r.hero->reviveFromAuthority(50, 0, 100, 0, r.hero->gridPosition.x(), r.hero->gridPosition.y());
  EXPECT_EQ(r.hero->light(), light) << "the registered light is kept";
  EXPECT_DOUBLE_EQ(light->radius, 3);
  EXPECT_LT(alphaAtHero(), 16u);
  r.hero->setLightRadiusCap(std::nullopt);
  r.hero->beginDeath(nullptr);
  EXPECT_EQ(light->radius, 0);
  r.hero->respawn();
  EXPECT_DOUBLE_EQ(light->radius, 4);
  EXPECT_LT(alphaAtHero(), 16u);
}

TEST(CharacterStatusClock, TheLightDiscFollowsRadiusAndGround) {
  HeroRig r;
  EXPECT_DOUBLE_EQ(r.hero->ownLight().innerStop, 0.28);
  r.hero->applyGreatLight(10, 8);
  EXPECT_DOUBLE_EQ(r.hero->ownLight().innerStop, 1.12 / 8);
  EXPECT_DOUBLE_EQ(r.hero->ownLight().strength, 1.0);
  r.hero->setBrightGround(true);
  EXPECT_DOUBLE_EQ(r.hero->ownLight().strength, 0.7);
  // The same cap again ends nothing; a new one ends great light.
  r.hero->setLightRadiusCap(std::nullopt);
  EXPECT_DOUBLE_EQ(r.hero->greatLightRemainingSeconds, 10);
  r.hero->setLightRadiusCap(12.0);
  EXPECT_EQ(r.hero->greatLightRemainingSeconds, 0);
  EXPECT_DOUBLE_EQ(r.hero->ownLight().radius, 4);
  EXPECT_DOUBLE_EQ(r.hero->ownLight().strength, 1.0);
}

// ---- reported statuses --------------------------------------------------------------------

TEST(CharacterStatusClock, ReportedStatusesClampAndCountDownThroughTheBridge) {
  HeroRig r;
  CharacterBridgePort port(*r.hero);
  port.applyCombatStatus(false, 25);
  EXPECT_DOUBLE_EQ(r.hero->combatStatusRemainingSeconds, 10);
  EXPECT_TRUE(r.hero->combatStatusShown);
  port.setFightStatusSeconds(5000);
  EXPECT_DOUBLE_EQ(r.hero->fightStatusRemainingSeconds, 900);
  port.setStunProtectionSeconds(std::nan(""));
  EXPECT_EQ(r.hero->stunProtectionRemainingSeconds, 0);
  port.setStunProtectionSeconds(40);
  EXPECT_DOUBLE_EQ(r.hero->stunProtectionRemainingSeconds, 30);
  port.applyFinalTrapStatus(true, 7, 2);
  port.applyMomentumStatus(3, 15, 1);
  r.frames(1, 0.5);
  EXPECT_DOUBLE_EQ(r.hero->combatStatusRemainingSeconds, 9);
  EXPECT_DOUBLE_EQ(r.hero->fightStatusRemainingSeconds, 899);
  EXPECT_DOUBLE_EQ(r.hero->stunProtectionRemainingSeconds, 29);
  EXPECT_TRUE(r.hero->finalTrapActive);
  EXPECT_EQ(r.hero->finalTrapCharges, 7);
  EXPECT_DOUBLE_EQ(r.hero->finalTrapRemainingSeconds, 1);
  // Momentum ran out: every field is off together.
  EXPECT_EQ(r.hero->momentumStacks, 0);
  EXPECT_EQ(r.hero->momentumDamagePercent, 0);
  r.frames(1, 0.5);
  EXPECT_FALSE(r.hero->finalTrapActive);
  EXPECT_EQ(r.hero->finalTrapCharges, 0);
  // While monsters still target the hero its combat clock holds.
  port.applyCombatStatus(true, 6);
  r.frames(2, 0.5);
  EXPECT_DOUBLE_EQ(r.hero->combatStatusRemainingSeconds, 6);
  port.applyCombatStatus(false, 1);
  r.frames(1, 0.5);
  EXPECT_EQ(r.hero->combatStatusRemainingSeconds, 0);
  EXPECT_FALSE(r.hero->combatStatusShown);
}

TEST(CharacterStatusClock, ReportsWithoutTimeStoreTheOffState) {
  struct Case {
    bool active;
    int64_t stacks;
    double seconds;
  };
  for (const Case c : {Case{true, 2, 0}, Case{false, 0, 5}, Case{true, 3, -1}, Case{true, 1, std::nan("")}}) {
    HeroRig r;
    r.hero->applyFinalTrapStatus(c.active, 4, c.seconds);
    r.hero->applyMomentumStatus(c.stacks, 20, c.seconds);
    EXPECT_FALSE(r.hero->finalTrapActive);
    EXPECT_EQ(r.hero->finalTrapCharges, 0);
    EXPECT_EQ(r.hero->momentumStacks, 0);
    EXPECT_EQ(r.hero->momentumRemainingSeconds, 0);
  }
}

TEST(CharacterStatusClock, StunProtectionIsRaisedOnlyByALongerTime) {
  HeroRig r;
  r.hero->applyStunProtection(10);
  r.hero->raiseStunProtection(4);
  EXPECT_DOUBLE_EQ(r.hero->stunProtectionRemainingSeconds, 10);
  r.hero->raiseStunProtection(50);
  EXPECT_DOUBLE_EQ(r.hero->stunProtectionRemainingSeconds, 30);
}

// ---- timed gear ---------------------------------------------------------------------------

struct TimedRingCatalogue {
  TimedRingCatalogue() {
    ItemImport::reset();
    ItemImport::ingestJsonString(R"({"items":[
      {"id":9101,"name":"Ring of Haste","kind":"ring","wearDurationSeconds":600},
      {"id":9102,"name":"Iron Ring","kind":"ring"}
    ]})",
                                 false);
  }
  ~TimedRingCatalogue() { ItemImport::reset(); }
};

TEST(CharacterWear, ATimedRingWearsOutAfterItsTimeAliveOnlyInADetachedWorld) {
  TimedRingCatalogue cat;
  HeroRig r;
  detach(r);
  int64_t notified = 0;
  r.hero->ports.notifyEquipmentUI = [&] { ++notified; };
  r.hero->equipment.slots[4] = ItemFactory::create(9101, false);
  r.hero->equipment.slots[5] = ItemFactory::create(9102, false);
  r.frames(300, 1);
  ASSERT_TRUE(r.hero->equipment.at(4));
  EXPECT_DOUBLE_EQ(*r.hero->equipment.at(4)->wearRemainingSeconds, 300);
  EXPECT_FALSE(r.hero->equipment.at(5)->wearRemainingSeconds);  // no clock on a plain ring
  // Time spent dead does not count.
  r.hero->beginDeath(nullptr);
  r.frames(1000, 1);
  r.hero->respawnAt(10, 10);
  EXPECT_DOUBLE_EQ(*r.hero->equipment.at(4)->wearRemainingSeconds, 300);
  notified = 0;  // the death redrew the panels; from here only the ring counts
  const int64_t recomputes = r.hero->equipmentRecomputes();
  r.frames(299, 1);
  ASSERT_TRUE(r.hero->equipment.at(4));
  EXPECT_EQ(notified, 0);
  r.frames(1, 1);
  EXPECT_FALSE(r.hero->equipment.at(4));
  EXPECT_TRUE(r.hero->equipment.at(5));
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(r.hero->equipmentRecomputes(), recomputes + 1);
}

TEST(CharacterWear, WithASimulationTheHeroShowsTheWorldsClocksAndCountsNone) {
  TimedRingCatalogue cat;
  HeroRig r;
  int64_t notified = 0;
  r.hero->ports.notifyEquipmentUI = [&] { ++notified; };
  r.hero->equipment.slots[4] = ItemFactory::create(9101, false);
  const items::PetSpec& spec = items::PetCatalog::all().front();
  ItemPtr pet = ItemFactory::create(spec.petItemId, false);
  ASSERT_TRUE(pet);
  pet->wearRemainingSeconds = 100;
  r.hero->equipment.slots[items::kPetSlot] = pet;
  r.frames(700, 1);
  ASSERT_TRUE(r.hero->equipment.at(4)) << "only the world's equipment event takes a ring away";
  EXPECT_FALSE(r.hero->equipment.at(4)->wearRemainingSeconds) << "the hero counts nothing itself";
  EXPECT_DOUBLE_EQ(*pet->wearRemainingSeconds, 100);

  using items::WornClock;
  struct Case {
    const char* what;
    items::WornClocks clocks;
    std::optional<double> ring, petLeft;
    int64_t notifications;
  };
  const Case cases[] = {
      {"the world's clocks land on the pieces", {WornClock{4, 9101, 450.5}, std::nullopt, WornClock{7, spec.petItemId, 90}},
       450.5, 90, 1},
      {"a fraction of a second shows nothing new", {WornClock{4, 9101, 450.25}, std::nullopt, std::nullopt}, 450.25, 90,
       0},
      {"a clock for another ring is not this one's", {WornClock{4, 9102, 10}, std::nullopt, std::nullopt}, 450.25, 90,
       0},
      {"the pet's fed percent drops", {std::nullopt, std::nullopt, WornClock{7, spec.petItemId, 0}}, 450.25, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    notified = 0;
    r.hero->adoptWornClocks(c.clocks);
    EXPECT_EQ(r.hero->equipment.at(4)->wearRemainingSeconds, c.ring);
    EXPECT_EQ(pet->wearRemainingSeconds, c.petLeft);
    EXPECT_EQ(notified, c.notifications);
  }
}

TEST(CharacterWear, APetFedInFullFirstTellsThePanelsAtNinetyNinePercent) {
  ItemImport::reset();
  HeroRig r;
  detach(r);
  int64_t notified = 0;
  r.hero->ports.notifyEquipmentUI = [&] { ++notified; };
  const items::PetSpec& spec = items::PetCatalog::all().front();
  ItemPtr pet = ItemFactory::create(spec.petItemId, false);
  ASSERT_TRUE(pet);
  r.hero->equipment.slots[items::kPetSlot] = pet;
  r.hero->update(1);
  EXPECT_DOUBLE_EQ(*pet->wearRemainingSeconds, items::kPetFullSeconds - 1);
  EXPECT_EQ(notified, 0);  // ceil still gives 100 %
  r.hero->update(287);  // 28512 s left: 99 %
  EXPECT_EQ(notified, 1);
  const int64_t recomputes = r.hero->equipmentRecomputes();
  r.hero->update(items::kPetFullSeconds);
  EXPECT_EQ(*pet->wearRemainingSeconds, 0);
  EXPECT_EQ(r.hero->equipmentRecomputes(), recomputes + 1);  // it starved
  r.hero->update(1);
  EXPECT_EQ(r.hero->equipmentRecomputes(), recomputes + 1);
}

}  // namespace

// The class tree's passives on the hero's side of a hit, settled only in a
// detached world: thorns answer the attacker, heals grow as hit points drop,
// and stuns shorten by the tree's reduction.



namespace {

std::shared_ptr<Monster> passivesRat(HeroRig& r, int64_t hp) {
  auto m = creature_test::makeMonster(*r.f.creatures, r.f.world.get(), 11, 10, hp);
  m->simFloorId(r.floorId);
  r.f.creatures->addCreature(m);
  m->position = {11 * 16, 10 * 16};
  m->gridPosition = GridPosition::fromXY(11, 10);
  m->notifySpatialPositionChanged();
  return m;
}

TEST(CharacterPassives, ThornsAnswerTheAttackerOnlyInADetachedWorld) {
  for (bool detached : {true, false}) {
    SCOPED_TRACE(detached);
    HeroRig r;
    if (detached) r.f.world->clientRuntime = nullptr;
    r.hero->hunterClassId = "brawler";
    r.hero->skillPoints = SkillPointMap{{"briar_skin", 1}};  // 34 % thorns
    auto rat = passivesRat(r, 100);
    const int64_t taken = r.hero->receiveDamage(50, rat.get(), DamageElement::physical);
    EXPECT_EQ(taken, detached ? 50 : 0);
    EXPECT_EQ(rat->hitPoints, detached ? 100 - 17 : 100);
    // A hit with no attacker, or from the hero itself, reflects nothing.
    r.hero->receiveDamage(10, nullptr, DamageElement::physical);
    r.hero->receiveDamage(10, r.hero.get(), DamageElement::physical);
    EXPECT_EQ(rat->hitPoints, detached ? 100 - 17 : 100);
  }
}

TEST(CharacterPassives, AHealGrowsAsHitPointsDrop) {
  struct Case {
    int64_t hp;
    int64_t healed;
  };
  // Grit: up to 150 % more; at half health 150 x 0.5 / 0.99 = 75.8 %.
  for (const Case c : {Case{100, 10}, Case{50, 18}, Case{1, 25}}) {
    SCOPED_TRACE(c.hp);
    HeroRig r;
    r.hero->hunterClassId = "brawler";
    r.hero->skillPoints = SkillPointMap{{"grit", 1}};
    r.hero->hitPoints = c.hp;
    EXPECT_EQ(r.hero->applyIncomingHeal(10), c.healed);
  }
  // Without a class the heal is what it was.
  HeroRig r;
  r.hero->hitPoints = 50;
  EXPECT_EQ(r.hero->applyIncomingHeal(10), 10);
}

}  // namespace

// Selling from the hero's bag: with a simulation only the sale intent goes
// out (the row named three ways) and the answer follows what came back;
// without one the hero prices and sells by the vendors' rules itself.




namespace {

constexpr int64_t kSellPotion = 288, kSellSword = 1200, kSellPlainThing = 1300, kSellBlessedGem = 8505;

struct SellCatalogue {
  SellCatalogue() {
    ItemImport::reset();
    ItemImport::ingestJsonString(R"({"items":[
      {"id":288,"name":"Health Potion","kind":"healing","stackSize":100},
      {"id":1200,"name":"Long Sword","kind":"weapon","damage":9,"group":3},
      {"id":1300,"name":"Pebble","kind":"generic"},
      {"id":8505,"name":"Blessed Gem","kind":"generic","enhancesWeapon":true,"blessedEnhance":true,"stackSize":100}
    ]})",
                                 false);
    ShopBalanceData::loadFromDecoded(boost::json::parse(R"({"vendors":{"ulf":{
      "offers":[{"itemId":288,"price":40},{"itemId":1200,"price":200}],
      "buyGroups":[{"itemGroup":3,"price":300}]
    }}})"));
  }
  ~SellCatalogue() {
    ShopBalanceData::reset();
    ItemImport::reset();
  }
};

ItemPtr sellStack(int64_t classId, int64_t count) {
  ItemFactory::Options o;
  o.count = count;
  return ItemFactory::create(classId, false, o);
}

TEST(CharacterSell, WithASimulationOnlyTheIntentGoesOut) {
  SellCatalogue cat;
  HeroRig r;
  ItemPtr sword = ItemFactory::create(kSellSword, false);
  sword->instanceId = "itm_sword";
  r.hero->inventory.addItem(sword);
  r.hero->gold = 10;
  // The local simulation applied nothing: an unchanged row and balance.
  EXPECT_FALSE(r.hero->sellInventorySlot(0));
  EXPECT_TRUE(r.hero->sellAllInInventorySlot(3) == false);
  const auto sent = r.f.intentsOf<SellInventorySlotIntent>();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]->actorId, "local");
  EXPECT_EQ(sent[0]->inventoryIndex, 0);
  EXPECT_FALSE(sent[0]->sellAll);
  EXPECT_EQ(sent[0]->itemInstanceId, std::optional<std::string>("itm_sword"));
  EXPECT_EQ(sent[0]->itemClassId, std::optional<int64_t>(kSellSword));
  EXPECT_TRUE(sent[1]->sellAll);
  EXPECT_FALSE(sent[1]->itemInstanceId);
  EXPECT_FALSE(sent[1]->itemClassId);
  // Nothing was priced or removed here.
  EXPECT_EQ(r.hero->gold, 10);
  EXPECT_EQ(r.hero->inventory.items.size(), 1u);
  // What the simulation's events did decides the answer.
  r.f.world->clientRuntime = ClientRuntime::local([&](const SimIntentPtr&) {
    r.hero->inventory.removeItemAt(0);
    r.hero->gold += 100;
  });
  EXPECT_TRUE(r.hero->sellInventorySlot(0));
  // A remote world answers later: true at once.
  r.f.world->clientRuntime = ClientRuntime::local([](const SimIntentPtr&) {});
  r.hero->ports.remoteSessionConnected = [] { return true; };
  EXPECT_TRUE(r.hero->sellInventorySlot(0));
}

TEST(CharacterSell, DetachedPricesFollowTheVendorsRules) {
  struct Case {
    const char* what;
    std::function<ItemPtr()> make;
    bool sold;
    int64_t gold;
  };
  const std::vector<Case> cases = {
      // Group price 300, capped at half the vendor's 200.
      {"a plain sword", [] { return ItemFactory::create(kSellSword, false); }, true, 100},
      // Enhanced, it fetches its own worth: 600 gold of group 3 and 150 a group.
      {"an enhanced sword is not capped",
       [] {
         ItemPtr s = ItemFactory::create(kSellSword, false);
         s->enhanceLevel = 1;
         return s;
       },
       true, 1050},
      // A quarter of 40 is 10, within half of it.
      {"one potion", [] { return sellStack(kSellPotion, 3); }, true, 10},
      {"a blessed gem", [] { return sellStack(kSellBlessedGem, 12); }, true, 500},
      {"nothing pays for a pebble", [] { return ItemFactory::create(kSellPlainThing, false); }, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SellCatalogue cat;
    HeroRig r;
    r.f.world->clientRuntime = nullptr;
    int64_t notified = 0;
    r.hero->ports.notifyEquipmentUI = [&] { ++notified; };
    ASSERT_TRUE(r.hero->inventory.addItem(c.make()));
    EXPECT_EQ(r.hero->sellInventorySlot(0), c.sold);
    EXPECT_EQ(r.hero->gold, c.gold);
    EXPECT_EQ(notified, c.sold ? 1 : 0);
    if (!c.sold) {
      EXPECT_EQ(r.hero->inventory.items.size(), 1u);  // it stays in the bag
    }
  }
}

TEST(CharacterSell, DetachedSellAllSellsAStackAndStopsAtItsEnd) {
  SellCatalogue cat;
  HeroRig r;
  r.f.world->clientRuntime = nullptr;
  r.hero->inventory.addItem(sellStack(kSellPotion, 4));
  r.hero->inventory.addItem(ItemFactory::create(kSellSword, false));
  // The sword moves up into slot 0 once the potions are gone; it stays.
  EXPECT_TRUE(r.hero->sellAllInInventorySlot(0));
  EXPECT_EQ(r.hero->gold, 40);
  ASSERT_EQ(r.hero->inventory.items.size(), 1u);
  EXPECT_EQ(r.hero->inventory.items[0]->classId, kSellSword);
  // Gems sell one at a time even when all are asked for.
  r.hero->inventory.addItem(sellStack(kSellBlessedGem, 12));
  EXPECT_TRUE(r.hero->sellAllInInventorySlot(1));
  EXPECT_EQ(r.hero->inventory.items[1]->count(), 11);
  EXPECT_EQ(r.hero->gold, 540);
  // An empty or missing slot sells nothing.
  EXPECT_FALSE(r.hero->sellInventorySlot(7));
  EXPECT_FALSE(r.hero->sellAllInInventorySlot(-1));
}

}  // namespace
