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
#include "components/game/items/equipment_state_manager.h"
#include "components/ui/ingame/game_controls_mount.h"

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

// Space passes over what the camera does not show: a creature counts once a
// pixel of it is inside the world's view; no view counts every creature.
TEST(CharacterTargeting, SpaceTakesOnlyWhatTheCameraShows) {
  struct Case {
    const char* what;
    std::optional<double> viewLeftPastNear;  // the view's left edge, from the near rat's right edge
    int nearest;                             // 0 the near rat, 1 the far one, -1 none
  };
  const Case cases[] = {
      {"no view: every creature counts", std::nullopt, 0},
      {"the view starts where the near rat ends", 0, 1},
      {"one pixel of the near rat in view", -1, 0},
      {"the view past both rats", 100, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeroRig r(10, 10);
    auto nearRat = addRat(r, 160 + 32, 160), farRat = addRat(r, 160 + 48, 160);
    std::optional<engine::gfx::Rect> view;
    if (c.viewLeftPastNear)
      view = engine::gfx::Rect::fromLTWH(nearRat->position.x + nearRat->size.x + *c.viewLeftPastNear, 0, 400, 400);
    r.world.on.visibleWorldRect = [&] { return view; };
    r.hero->handleSpaceAction();
    const Creature* expected = c.nearest < 0 ? nullptr : c.nearest == 0 ? nearRat.get() : farRat.get();
    EXPECT_EQ(r.hero->target(), expected);
  }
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
  bool& panel = r.controls.panel;
  panel = true;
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

// A hit the shield shares shows one number in its blue, in place of the
// hit-point number of that hit alone: also when armour made that one 0, and
// never in place of an earlier hit's number.
TEST(CharacterDamage, TheShieldsNumberTakesThePlaceOfThisHitsOwnOnly) {
  struct Case {
    const char* name;
    int64_t armor;
    int64_t hitPointsAfter;
  };
  for (const Case& c : {Case{"hit points lost", 0, 80}, Case{"armour stopped the rest", 20, 100}}) {
    SCOPED_TRACE(c.name);
    Detached r;
    r.hero->receiveDamage(7, nullptr, DamageElement::physical);
    r.hero->hitPoints = 100;
    ASSERT_EQ(r.hero->damageNumbers.size(), 1u);
    r.hero->armor = c.armor;
    r.hero->mana = 30;
    r.hero->applyMagicShield();
    r.hero->receiveDamage(50, nullptr, DamageElement::physical);
    EXPECT_EQ(r.hero->hitPoints, c.hitPointsAfter);
    ASSERT_EQ(r.hero->damageNumbers.size(), 2u) << "the earlier hit's number and the shield's";
    EXPECT_EQ(r.hero->damageNumbers[0].amount(), 7);
    EXPECT_EQ(r.hero->damageNumbers[1].amount(), 30 + (100 - c.hitPointsAfter));
    EXPECT_EQ(r.hero->damageNumbers[1].color().value, 0xFF2A5098u);
  }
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
  r.hero->mana = 40;
  r.hero->holdVitalsGain(30, 10);
  EXPECT_EQ(r.hero->displayHitPoints(), 50);
  // The vital bars show the held numbers.
  EXPECT_EQ(liveHudCharacter(*r.hero).hitPoints, 50);
  EXPECT_EQ(liveHudCharacter(*r.hero).mana, 30);
  r.f.ex.advanceMs(1000);
  r.hero->holdVitalsGain(5, 0);  // adds up and restarts
  r.f.ex.advanceMs(1000);
  EXPECT_EQ(r.hero->displayHitPoints(), 45);
  r.f.ex.advanceMs(600);
  EXPECT_EQ(r.hero->displayHitPoints(), 80);
  EXPECT_EQ(liveHudCharacter(*r.hero).mana, 40);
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

// What the hero hands to the HUD each time it looks for newly available
// spells, from the moment this is made.
struct AnnouncedSpells {
  std::vector<std::pair<std::vector<int64_t>, bool>>& calls;
  explicit AnnouncedSpells(HeroRig& r) : calls(r.controls.announcedSpells) { calls.clear(); }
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
    const std::vector<HunterClass>& shown = r.controls.unlockedClasses;
    AnnouncedSpells seen(r);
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
  AnnouncedSpells seen(quiet);
  quiet.hero->tryUnlockHunterClass(false);
  EXPECT_EQ(quiet.hero->hunterClassId, "brawler");
  EXPECT_TRUE(quiet.controls.unlockedClasses.empty());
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
    RestorePlan plan;
    plan.experience = CharacterProgress::experienceForLevel(4);
    ElementProgression fire;
    fire.setLevel(CombatSkill::fire, 4);
    plan.combatSkills = fire.toJson();
    plan.tryUnlockHunterClass = flagged;
    CharacterSavePort(*r.hero).restore(plan);
    EXPECT_EQ(r.hero->hunterClassId, flagged ? std::optional<std::string>("fireMage") : std::nullopt);
    EXPECT_TRUE(r.controls.unlockedClasses.empty());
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
  AnnouncedSpells seen(r);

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
  AnnouncedSpells quiet(loaded);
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
