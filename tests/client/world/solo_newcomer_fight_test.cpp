// A newcomer's fights in the solo world as the game screen binds it: the
// starting bow's pace over game time and its arrow that lands before its hit, two potions in one fight, a walk to a
// map point broken off by a rat's bite, a pair of one-handed swords that
// strike with both hands, and a wand whose bolt flies before its hit.
#include "solo_run.h"

#include "client/player/hero_world_recorder.h"

#include "components/game/animation/arrow_projectile.h"
#include "components/game/animation/spell_projectiles.h"
#include "components/game/map/map_layer.h"
#include "components/game/items/item.h"
#include "components/ui/ingame/game_controls_mount.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/minimap/minimap_markers.h"
#include "components/ui/minimap/world_map_overlay.h"
#include "components/ui/shell_services.h"
#include "net/client/net_spell_fx.h"
#include "sim/monsters/monster_authority.h"
#include "sim/protocol/intent_combat.h"

namespace solo_newcomer_fight_test {
using namespace solo_world_test;

constexpr int kFramesPerSecond = 60;
constexpr int64_t kTrainingDoll = 1267;
constexpr int64_t kHealthPotion = 289;
constexpr int64_t kShortSword = 8700;
constexpr int64_t kApprenticeWand = 8739;

// The world with the game screen's controls, counting its frames and the
// hero's attacks as they leave for the simulation.
struct FightRun final : IntentWatch {
  struct Sent {
    int frame;
    AttackEntityIntent attack;
  };
  SoloRun r;
  std::unique_ptr<GameControlsMount> controls;
  std::vector<Sent> attacks;
  // What the hero relays to the other players (nobody hears it in solo).
  std::vector<NetSpellFx> relayed;
  HeroWorldRecorder spy;
  int frame = 0;
  FightRun() {
    if (!r.bundle) return;
    controls = std::make_unique<GameControlsMount>(r.solo(), noKeysHeld());
    // A spy in front of the world's own answers.
    spy.under = hero().ports.world;
    spy.on.relaySpellFx = [this](const NetSpellFx& fx) {
      relayed.push_back(fx);
      if (spy.under) spy.under->relaySpellFx(fx);
    };
    hero().ports.world = &spy;
    potionCooldown() = ItemCooldown{};
    r.alsoWatch = this;
  }
  ~FightRun() {
    r.alsoWatch = nullptr;
    if (r.bundle) hero().ports.world = spy.under;
    controls.reset();
    potionCooldown() = ItemCooldown{};
  }
  void intentTaken(const SimIntentPtr& i) override {
    if (auto a = intentAs<AttackEntityIntent>(i)) attacks.push_back({frame, *a});
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      r.frames(1);
      ++frame;
    }
  }
  bool until(const std::function<bool()>& done, int budget) {
    for (int i = 0; i < budget; ++i) {
      if (done()) return true;
      frames(1);
    }
    return done();
  }
  Character& hero() { return r.hero(); }
  // The first living monster of the start floor (of `creatureId` when given).
  Monster* monster(std::optional<int64_t> creatureId = std::nullopt) {
    if (!until([&] { return !r.liveMonsters().empty(); }, 120)) return nullptr;
    frames(2);
    for (Monster* m : r.liveMonsters())
      if (m->netEntityId && (!creatureId ? m->creatureId != kTrainingDoll : m->creatureId == *creatureId)) return m;
    return nullptr;
  }
  const HeadlessMonsterSnapshot* inWorld(const Monster& m) {
    return r.solo().bridge()->world().state().monster(*m.netEntityId);
  }
  void stand(const Monster& m, int64_t dx, int64_t dy) {
    r.solo().placeCharacterAt(m.gridPosition.x() + dx, m.gridPosition.y() + dy);
    frames(1);
  }
  void tapKey(char c) {
    r.key(c, true);
    frames(1);
    r.key(c, false);
  }
  // The shots of one kind in flight (bolts, arrows) on the world's layers.
  template <class Shot>
  std::vector<Shot*> inFlight() {
    std::vector<Shot*> out;
    CreatureManager& creatures = *r.solo().creatureManager();
    for (const engine::e2d::Component* layer :
         {static_cast<engine::e2d::Component*>(&creatures), creatures.combatFxLayer})
      if (layer)
        for (const auto& c : layer->children())
          if (auto* m = dynamic_cast<Shot*>(c.get()); m && !m->isRemoving()) out.push_back(m);
    return out;
  }
  void wear(int64_t slot, int64_t classId, ItemFactory::Options o = {}) {
    hero().equipment.slots[size_t(slot)] = ItemFactory::create(classId, false, o);
    hero().onEquipmentChange();
  }
};

// A new hunter's bow at the Training Doll: no attack speed of its own, so
// it shoots at the base pace of 20 a minute, one arrow every 3 s of game
// time, and the simulation takes every shot (the quiver pays for each).
// Each arrow flies first: its hit goes to the simulation when it lands, so
// the doll's numbers come with the arrow, and no second arrow follows.
TEST(SoloNewcomerFight, TheStartingBowShootsTwentyArrowsAMinute) {
  FightRun f;
  if (!f.r.bundle) GTEST_SKIP() << "no drawn bundle";
  Monster* doll = f.monster(kTrainingDoll);
  if (!doll) GTEST_SKIP() << "no Training Doll on the start floor";
  Character& hero = f.hero();
  ASSERT_EQ(hero.primaryWeapon(), CharacterCombat::PrimaryWeapon::ammo);
  EXPECT_EQ(hero.attacksPerMinute, 20);
  f.stand(*doll, -3, 0);
  hero.setTarget(doll);
  const ItemPtr quiver = hero.equipment.at(Equipment::kAmmoSlot);
  ASSERT_TRUE(quiver);
  auto arrows = [&] { return f.inFlight<ArrowProjectile>().size(); };
  ASSERT_TRUE(f.until([&] { return arrows() > 0; }, 4 * kFramesPerSecond)) << "the first arrow flies";
  EXPECT_TRUE(f.attacks.empty()) << "no hit before it lands";
  // The others draw it from the hero's own record: from its centre to the doll's.
  ASSERT_EQ(f.relayed.size(), 1u);
  EXPECT_EQ(f.relayed[0].kind, "arrow");
  EXPECT_EQ(f.relayed[0].floorId, f.r.solo().floorId());
  EXPECT_DOUBLE_EQ(f.relayed[0].fromX, hero.position.x + hero.size.x / 2);
  EXPECT_DOUBLE_EQ(f.relayed[0].toY, doll->position.y + doll->size.y / 2);
  EXPECT_EQ(f.relayed[0].radius, 0);
  const int flown = f.frame;
  f.r.shot("solo_arrow_in_flight");
  ASSERT_TRUE(f.until([&] { return !f.attacks.empty(); }, kFramesPerSecond)) << "the first arrow lands";
  EXPECT_GT(f.frame, flown) << "it flew a while";
  EXPECT_EQ(arrows(), 0u) << "the landed arrow is gone";
  f.frames(kFramesPerSecond / 4);
  EXPECT_EQ(arrows(), 0u) << "the world's answer to the hit flies no second arrow";
  const int64_t arrowsAtFirst = quiver->count() + 1;
  const int first = f.attacks.front().frame;
  f.frames(60 * kFramesPerSecond);
  int shots = 0;
  for (const auto& s : f.attacks) {
    EXPECT_EQ(s.attack.attackKind, "ranged");
    if (s.frame <= first + 60 * kFramesPerSecond) ++shots;
  }
  // 0, 3, ..., 57 s and perhaps the one at 60 s (a frame's 1/60 s comes on
  // each 3 s, as a swing waits for the frame past its time).
  EXPECT_GE(shots, 20);
  EXPECT_LE(shots, 21);
  for (size_t i = 1; i < f.attacks.size(); ++i)
    EXPECT_NEAR(f.attacks[i].frame - f.attacks[i - 1].frame, 3 * kFramesPerSecond, 2) << "shot " << i;
  f.frames(kFramesPerSecond / 2);  // the last shot's answer
  EXPECT_EQ(arrowsAtFirst - hero.equipment.at(Equipment::kAmmoSlot)->count(), int64_t(f.attacks.size()))
      << "every shot was the simulation's";
}

// In one fight with a rat, two potions 2.1 s apart both heal the hero.
TEST(SoloNewcomerFight, TwoPotionsInOneFightBothHeal) {
  FightRun f;
  if (!f.r.bundle) GTEST_SKIP() << "no drawn bundle";
  Monster* rat = f.monster();
  ASSERT_TRUE(rat) << "the start floor is populated";
  Character& hero = f.hero();
  ItemFactory::Options three;
  three.count = 3;
  hero.inventory.addItem(ItemFactory::create(kHealthPotion, false, three));
  f.stand(*rat, -1, 0);
  hero.setTarget(rat);
  const int64_t full = hero.hitPoints;
  ASSERT_TRUE(f.until([&] { return hero.hitPoints < full; }, 15 * kFramesPerSecond)) << "the rat bites back";
  for (int drink = 1; drink <= 2; ++drink) {
    SCOPED_TRACE("potion " + std::to_string(drink));
    hero.hitPoints = hero.maxHitPoints / 4;
    const int64_t low = hero.hitPoints;
    f.tapKey('r');
    ASSERT_TRUE(f.until([&] { return bagCount(hero, kHealthPotion) == 3 - drink; }, 30)) << "it drinks";
    EXPECT_GT(hero.hitPoints, low + 50) << "and heals in the fight";
    f.frames(int(2.1 * kFramesPerSecond));
  }
  EXPECT_FALSE(hero.dying());
}

// A walk to a point of the world map that leads past a stirred rat: it
// bites the walker, and the walk stops there (within the step under way),
// the map closes so the fight is seen, and the banner says why.
TEST(SoloNewcomerFight, AMapWalkStopsWhenARatBites) {
  FightRun f;
  if (!f.r.bundle) GTEST_SKIP() << "no drawn bundle";
  Monster* rat = f.monster();
  ASSERT_TRUE(rat) << "the start floor is populated";
  Character& hero = f.hero();
  // Stir the rat, then leave it be.
  f.stand(*rat, -1, 0);
  hero.setTarget(rat);
  int64_t hp = hero.hitPoints;
  std::optional<TileXY> bittenAt;
  auto bitten = [&] {
    const bool bite = hero.hitPoints < hp;
    hp = hero.hitPoints;
    if (bite) bittenAt = f.r.tile();
    return bite;
  };
  ASSERT_TRUE(f.until(bitten, 20 * kFramesPerSecond)) << "the rat bites";
  hero.setTarget(nullptr);
  // A rat (the one stirred or one of its pack) at the hero's side.
  auto bitBy = [&](const Creature* c) {
    const TileXY at = f.r.tile();
    return c && c->kind() == CreatureKind::monster && c->creatureId == rat->creatureId &&
           std::max(std::abs(c->gridPosition.x() - at.x), std::abs(c->gridPosition.y() - at.y)) <= 2;
  };
  // Across the field from the rat, then off past it to an open tile on its
  // far side, as a tap on the world map sends the hero.
  const MapLayer* ground = f.r.solo().obstaclesLayer();
  ASSERT_TRUE(ground);
  auto open = [&](int64_t x, int64_t y) { return ground->inBounds(x, y) && ground->isWalkable(x, y); };
  const TileXY r0{rat->gridPosition.x(), rat->gridPosition.y()};
  std::optional<TileXY> start, goal;
  for (int64_t side : {int64_t(1), int64_t(-1)}) {
    if (goal) break;
    start.reset();
    for (int64_t d = 5; d <= 7 && !start; ++d)
      if (open(r0.x - side * d, r0.y)) start = TileXY{r0.x - side * d, r0.y};
    for (int64_t d = 8; d <= 14 && start && !goal; ++d)
      if (open(r0.x + side * d, r0.y)) goal = TileXY{r0.x + side * d, r0.y};
  }
  ASSERT_TRUE(start && goal) << "open ground on both sides of the rat";
  f.r.solo().placeCharacterAt(start->x, start->y);
  // Slowed (a frost's slow), the walker is still beside the rat when its
  // next bite is due.
  hero.applySlow(60, 0.2);
  f.frames(1);
  ASSERT_TRUE(hudControlPorts().controls) << "the controls give the map its walk";
  worldMapOverlayState().open(f.r.solo().floorId());
  const TileXY from = f.r.tile();
  ASSERT_TRUE(minimapWalkTo(goal->x, goal->y)) << "a way past the rat to " << goal->x << "," << goal->y;
  ASSERT_TRUE(minimapDestination().value());
  ASSERT_TRUE(hero.followedWalkActive());
  bittenAt.reset();
  ASSERT_TRUE(f.until(bitten, 20 * kFramesPerSecond)) << "the rat bites the walker";
  f.frames(kFramesPerSecond);
  EXPECT_FALSE(hero.followedWalkActive());
  EXPECT_FALSE(hero.moving());
  const TileXY stopped = f.r.tile();
  EXPECT_LE(std::max(std::abs(stopped.x - bittenAt->x), std::abs(stopped.y - bittenAt->y)), 1)
      << "it stopped where it was bitten, " << std::abs(stopped.x - from.x) << " tiles on";
  EXPECT_FALSE(worldMapOverlayState().shownFloor) << "the map gave way to the fight";
  EXPECT_TRUE(bitBy(hero.target())) << "the stopped walker turns on a rat that bit it";
  EXPECT_FALSE(minimapDestination().value());
  const auto& lines = f.r.solo().chatLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(kWalkBrokenOffBanner)), lines.end());
  f.r.shot("solo_walk_bitten");
  // Left alone from here, so that the rat keeps biting.
  hero.setTarget(nullptr);
  // A map the player opens while bitten, with no walk, stays open.
  worldMapOverlayState().open(f.r.solo().floorId());
  hp = hero.hitPoints;
  ASSERT_TRUE(f.until(bitten, 20 * kFramesPerSecond)) << "the rat bites again";
  f.frames(1);
  EXPECT_TRUE(worldMapOverlayState().shownFloor) << "a map opened to look at stays";
  // A map walk of a step that ends among the pack: the next bite gives the
  // fight the map's place.
  hero.applySlow(0, 1);
  const TileXY at = f.r.tile();
  for (const TileXY step : {TileXY{at.x - 1, at.y}, TileXY{at.x + 1, at.y}, TileXY{at.x, at.y - 1}})
    if (open(step.x, step.y) && minimapWalkTo(step.x, step.y)) break;
  ASSERT_TRUE(f.until([&] { return !hero.moving() && !hero.followedWalkActive(); }, 2 * kFramesPerSecond));
  ASSERT_TRUE(worldMapOverlayState().shownFloor) << "the map stays over the arrival";
  hp = hero.hitPoints;
  ASSERT_TRUE(f.until(bitten, 20 * kFramesPerSecond)) << "the rat bites the arrived walker";
  f.frames(1);
  EXPECT_FALSE(worldMapOverlayState().shownFloor) << "the map gave way again";
  EXPECT_TRUE(bitBy(hero.target())) << "and the arrived walker answers the bite";
}

// A walk set going from the world map toward a pack, from out of its reach:
// it stops the step before a monster would take the hero as its target and
// says why; a tap there again means to go on, and walks into reach.
TEST(SoloNewcomerFight, AMapWalkTowardAPackStopsOutOfItsReach) {
  FightRun f;
  if (!f.r.bundle) GTEST_SKIP() << "no drawn bundle";
  Monster* rat = f.monster();
  ASSERT_TRUE(rat) << "the start floor is populated";
  Character& hero = f.hero();
  const int64_t reach = MonsterAuthority::kAcquireRadiusTiles;
  const MapLayer* ground = f.r.solo().obstaclesLayer();
  ASSERT_TRUE(ground);
  auto nearestMonster = [&](TileXY at) {
    int64_t best = 1 << 20;
    for (Monster* m : f.r.liveMonsters())
      if (m->creatureId != kTrainingDoll)
        best = std::min(best, std::max(std::abs(m->gridPosition.x() - at.x), std::abs(m->gridPosition.y() - at.y)));
    return best;
  };
  const TileXY r0{rat->gridPosition.x(), rat->gridPosition.y()};
  ASSERT_TRUE(hudControlPorts().controls) << "the controls give the map its walk";
  // An open tile well out of every pack's reach with a way to the rat.
  bool walking = false;
  for (int64_t d = reach + 6; d <= reach + 20 && !walking; d += 2)
    for (const TileXY dir : {TileXY{-1, 0}, TileXY{1, 0}, TileXY{0, 1}, TileXY{0, -1}}) {
      const TileXY s{r0.x + dir.x * d, r0.y + dir.y * d};
      if (!ground->inBounds(s.x, s.y) || !ground->isWalkable(s.x, s.y) || nearestMonster(s) <= reach + 2) continue;
      f.r.solo().placeCharacterAt(s.x, s.y);
      f.frames(1);
      if ((walking = minimapWalkTo(r0.x, r0.y))) break;
    }
  ASSERT_TRUE(walking) << "no open tile out of reach with a way to the rat at " << r0.x << "," << r0.y;
  const int64_t hp = hero.hitPoints;
  ASSERT_TRUE(f.until([&] { return !hero.moving() && !hero.followedWalkActive(); }, 30 * kFramesPerSecond));
  const TileXY stopped = f.r.tile();
  EXPECT_GT(nearestMonster(stopped), reach) << "stopped at " << stopped.x << "," << stopped.y;
  EXPECT_LE(nearestMonster(stopped), reach + 2) << "the walk went most of the way";
  EXPECT_EQ(hero.hitPoints, hp) << "nothing bit the hero";
  const auto& lines = f.r.solo().chatLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(kWalkStoppedBeforePackBanner)), lines.end());

  // Again to the same place: the player means it.
  ASSERT_TRUE(minimapWalkTo(r0.x, r0.y));
  f.frames(2 * kFramesPerSecond);
  EXPECT_LE(nearestMonster(f.r.tile()), reach) << "the second walk goes on into reach";
}

// Two one-handed swords: each swing is the left hand's hit at once and the
// right hand's 0.2 s later, and the simulation lands both; a hero that falls
// between the two sends only the first.
TEST(SoloNewcomerFight, ADualWieldingHunterHitsWithBothHands) {
  FightRun f;
  if (!f.r.bundle) GTEST_SKIP() << "no drawn bundle";
  Monster* doll = f.monster(kTrainingDoll);
  if (!doll) GTEST_SKIP() << "no Training Doll on the start floor";
  Character& hero = f.hero();
  f.wear(Character::kWeaponSlot, kShortSword);
  f.wear(Character::kSecondWeaponSlot, kShortSword);
  hero.equipment.slots[size_t(Equipment::kAmmoSlot)] = nullptr;
  hero.onEquipmentChange();
  f.frames(2);
  f.stand(*doll, -1, 0);
  const int64_t hpBefore = f.inWorld(*doll)->hp;
  std::vector<int64_t> hits;
  hero.setTarget(doll);
  int64_t seen = hpBefore;
  ASSERT_TRUE(f.until(
      [&] {
        const int64_t now = f.inWorld(*doll)->hp;
        if (now < seen) hits.push_back(f.frame);
        seen = now;
        return hits.size() >= 2;
      },
      5 * kFramesPerSecond))
      << "both hands land";
  ASSERT_GE(f.attacks.size(), 2u);
  EXPECT_EQ(f.attacks[0].attack.attackKind, "melee_left");
  EXPECT_EQ(f.attacks[1].attack.attackKind, "melee_right");
  EXPECT_TRUE(f.relayed.empty()) << "a blow is no shot the others draw";
  EXPECT_NEAR(f.attacks[1].frame - f.attacks[0].frame, 0.2 * kFramesPerSecond, 1);
  EXPECT_NEAR(hits[1] - hits[0], 0.2 * kFramesPerSecond, 2);
  // The next swing's left hand, then the hero falls: no right hand follows.
  const size_t sent = f.attacks.size();
  ASSERT_TRUE(f.until([&] { return f.attacks.size() > sent; }, 4 * kFramesPerSecond)) << "the next swing";
  ASSERT_EQ(f.attacks.back().attack.attackKind, "melee_left");
  hero.beginDeath(nullptr);
  f.frames(kFramesPerSecond / 2);
  EXPECT_EQ(f.attacks.size(), sent + 1) << "a fallen hero sends no second burst";
}

// A wand (fire): its bolt flies in the fire colour from the hero at the
// target, and the hit goes to the simulation when it lands.
TEST(SoloNewcomerFight, TheHerosWandShotFliesItsBoltBeforeItsHit) {
  FightRun f;
  if (!f.r.bundle) GTEST_SKIP() << "no drawn bundle";
  Monster* doll = f.monster(kTrainingDoll);
  if (!doll) GTEST_SKIP() << "no Training Doll on the start floor";
  Character& hero = f.hero();
  ItemFactory::Options fire;
  fire.attackElement = DamageElement::fire;
  f.wear(Character::kWeaponSlot, kApprenticeWand, fire);
  ASSERT_EQ(hero.primaryWeapon(), CharacterCombat::PrimaryWeapon::wand);
  hero.mana = hero.maxMana;
  f.frames(2);
  f.stand(*doll, -4, 0);
  auto bolts = [&] { return f.inFlight<MagicMissileProjectile>(); };
  hero.setTarget(doll);
  ASSERT_TRUE(f.until([&] { return !bolts().empty(); }, 4 * kFramesPerSecond))
      << "the bolt flies; mana " << hero.mana << "/" << hero.maxMana << " attacks " << f.attacks.size() << " target "
      << (hero.target() != nullptr) << " range " << hero.attackRange << " wand " << hero.usesWandAttack();
  EXPECT_TRUE(f.attacks.empty()) << "no hit before it lands";
  f.r.shot("solo_wand_bolt");
  ASSERT_TRUE(f.until([&] { return !f.attacks.empty(); }, kFramesPerSecond)) << "it lands";
  EXPECT_EQ(f.attacks[0].attack.attackKind, "wand");
  EXPECT_EQ(f.attacks[0].attack.element, "fire");
  // One record a shot for the others, of the bolt's element.
  ASSERT_EQ(f.relayed.size(), 1u);
  EXPECT_EQ(f.relayed[0].kind, "wand_fire");
}

}  // namespace solo_newcomer_fight_test
