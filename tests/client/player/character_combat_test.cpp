// The hero's combat half: Space targeting, the leash, reach and the chase,
// what a swing costs with and without a simulation, incoming damage under
// shield and deny death, shortened stuns, regeneration, the vitals hold,
// progression and the gear-derived damage.
#include <gtest/gtest.h>

#include <set>

#include "client/player/hero_rig.h"
#include "components/game/creatures/creature_effects.h"
#include "components/game/creatures/player_corpse.h"
#include "components/game/items/item_factory.h"
#include "components/game/items/weapon.h"
#include "components/game/progress_display.h"
#include "dungeon/tile_ids.h"
#include "imports/item_balance.h"
#include "components/catalogs/item_import.h"
#include "sim/progression/character_progress.h"
#include "sim/protocol/intent_combat.h"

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

TEST(CharacterTargeting, AfterATapSpacePicksAnotherAndALoneTargetToggles) {
  HeroRig r(10, 10);
  auto a = addRat(r, 160 + 32, 160), b = addRat(r, 160 + 48, 160);
  r.hero->setTarget(a.get());  // chosen by a tap
  r.hero->handleSpaceAction();
  EXPECT_EQ(r.hero->target(), b.get());
  r.f.creatures->removeCreature(*a);
  r.hero->handleSpaceAction();
  EXPECT_EQ(r.hero->target(), nullptr) << "only the current target is left: Space clears it";
  r.hero->handleSpaceAction();
  EXPECT_EQ(r.hero->target(), b.get());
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
    if (detached) r.f.world->intentSubmitter = nullptr;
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
  Detached() : HeroRig(10, 10) { f.world->intentSubmitter = nullptr; }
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
  r.hero->onDeath = [&] { ++deaths; };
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

// ---- money ---------------------------------------------------------------------------------

TEST(CharacterMoney, CoinsCountInBaseUnits) {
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
    HeroRig r;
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
    HeroRig r;
    r.hero->gold = 1000;
    ItemFactory::Options sixty;
    sixty.count = 60;
    r.hero->inventory.addItem(ItemFactory::create(990030, false, sixty));
    EXPECT_FALSE(r.hero->buyShopCart({{990030, 5}}, shop.offers)) << "60 + 50 passes the carry limit";
    EXPECT_EQ(r.hero->gold, 1000);
    EXPECT_FALSE(r.hero->buyShopCart({{990031, int64_t(1) << 60}}, shop.offers)) << "a wrapped price buys nothing";
  }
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
