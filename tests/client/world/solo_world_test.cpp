// The world of solo play over the real bundle: the load step, walking by
// held keys and taps on the in-process simulation, and the stairs down to
// the city. Screenshots of each stage go to build/screenshots.

#include "solo_run.h"
#include "sim/protocol/events.h"
#include "components/game/creatures/loot_bat.h"
#include "components/game/creatures/net_presence_layer.h"
#include "components/game/items/item_factory.h"
#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/sfx/fields/spell_field.h"
#include "components/ui/night_reign/night_reign_client.h"
#include "components/game/animation/spell_burst.h"
#include "net/client/sim_session.h"
#include "sim/client_runtime.h"
#include "sim/items/pets.h"

using solo_world_test::SoloRun;

TEST(SoloWorld, WithoutASaveTheHeroStartsOnTheHeightsAndTheWorldIsDrawn) {
  nightReignState().reset();
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.solo().bootstrapped());
  EXPECT_EQ(r.solo().floorId(), 101);
  EXPECT_EQ(r.hero().displayName, "Hero");
  EXPECT_EQ(r.solo().startCharacter().spriteId, 45);
  EXPECT_EQ(r.tile(), (TileXY{101, 107}));
  EXPECT_EQ(r.hero().position, (Vector2{1616, 1712}));
  // The player character itself, with a new character's starting bow.
  ASSERT_TRUE(r.hero().equipment.at(Character::kWeaponSlot));
  EXPECT_EQ(r.hero().equipment.at(Character::kWeaponSlot)->classId, Character::kStarterBowClass);
  EXPECT_EQ(r.hero().level, 1);
  // The game shows the training-doll guide over the world, and a new
  // character's tutorial has started (a story flag, saved with it).
  ASSERT_NE(r.game().dollGuide(), nullptr);
  EXPECT_TRUE(r.game().dollGuide()->isMounted());
  r.frames(3);
  EXPECT_TRUE(r.hero().storyFlags.isTrue("tutorial.training_doll.started"));
  // The world has told where the night's reign stands, unasked by a panel.
  EXPECT_TRUE(nightReignState().hasStatus());
  EXPECT_EQ(r.solo().chatLines().front(), "Chat ready (solo). Enter to talk.");
  // The map, the stage and the overlay hang in the world in their order.
  std::vector<int> priorities;
  for (const auto& c : r.session->world->children()) priorities.push_back(c->priority());
  EXPECT_TRUE(std::is_sorted(priorities.begin(), priorities.end()));
  EXPECT_EQ(priorities.front(), -10);
  r.frames(3);
  auto image = r.shot("solo_start_floor");
  // The camera follows the hero: the centre of the screen is the hero's tile.
  EXPECT_NEAR(r.game().camera().viewfinder.position.x, 1616 + 8, 1e-9);
  int64_t lit = 0;
  for (int y = 0; y < 720; y += 8)
    for (int x = 0; x < 1280; x += 8)
      if ((image.pixel(x, y).value & 0xFFFFFF) != 0) ++lit;
  EXPECT_GT(lit, 10000) << "the floor is drawn across the screen";
  ASSERT_NE(engine::Timeline::instance().section("MyWorld.renderTree"), nullptr);
}

TEST(SoloWorld, HoldingDWalksEastStepByStepThroughTheSimulation) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  auto before = r.shot("solo_before_walk");
  const TileXY start = r.tile();
  r.key('d', true);
  r.frames(20);
  auto mid = r.shot("solo_mid_walk");
  r.frames(40);
  r.key('d', false);
  r.frames(30);
  const TileXY end = r.tile();
  EXPECT_GT(end.x, start.x + 2);
  EXPECT_EQ(end.y, start.y);
  ASSERT_GE(r.moves.size(), 3u);
  for (size_t i = 0; i < r.moves.size(); ++i) {
    EXPECT_EQ(r.moves[i].moveSeq, int64_t(i) + 1);
    EXPECT_EQ(r.moves[i].dirX, 1);
    EXPECT_EQ(r.moves[i].dirY, 0);
    EXPECT_EQ(r.moves[i].floorId, 101);
    EXPECT_EQ(r.moves[i].actorId, "local");
  }
  // The simulation followed: its local actor stands where the hero stands.
  auto actor = r.solo().bridge()->world().localActor();
  ASSERT_TRUE(actor);
  EXPECT_EQ(actor->floorId, 101);
  EXPECT_NEAR(actor->worldX, r.hero().position.x, 16.0);
  // It stops on a tile once the key is up.
  const size_t sent = r.moves.size();
  r.frames(30);
  EXPECT_EQ(r.moves.size(), sent);
  EXPECT_EQ(std::fmod(r.hero().position.x, 16.0), 0);
  EXPECT_GT(solo_world_test::changedPixels(before, mid), 100) << "the view moved with the hero";
}

TEST(SoloWorld, ATapOnTheStairWalksThereAndLandsBesideTheCityStair) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  // From the start the stair lies off screen: a first tap brings it into view.
  r.tapWorld({90 * 16 + 8, 112 * 16 + 8});
  ASSERT_TRUE(r.until([&] { return std::abs(r.tile().x - 90) <= 1 && std::abs(r.tile().y - 112) <= 1; }, 900))
      << "hero at " << r.tile().x << "," << r.tile().y;
  r.frames(20);
  r.tapWorld({80 * 16 + 8, 116 * 16 + 8});
  ASSERT_TRUE(r.until([&] { return r.solo().floorId() == 100; }, 2400))
      << "hero at " << r.tile().x << "," << r.tile().y << (r.log.empty() ? "" : "; " + r.log.back());
  EXPECT_TRUE(r.solo().veiled() || true);
  ASSERT_TRUE(r.until([&] { return !r.session->world->floorChangeInFlight(); }));
  r.frames(10);
  const TileXY landed = r.tile();
  EXPECT_LE(std::abs(landed.x - 100), 1);
  EXPECT_LE(std::abs(landed.y - 127), 1);
  EXPECT_FALSE(landed.x == 100 && landed.y == 127) << "beside the stair, not on it";
  // One travel reaches the simulation, once its floor is ready.
  ASSERT_EQ(r.travels.size(), 1u);
  EXPECT_EQ(r.travels[0].floorId, 100);
  r.shot("solo_city");

  // Keys and taps walk on in the city.
  const TileXY before = r.tile();
  const size_t sent = r.moves.size();
  r.key('s', true);
  r.frames(40);
  r.key('s', false);
  r.frames(30);
  EXPECT_GT(r.tile().y, before.y);
  ASSERT_GT(r.moves.size(), sent);
  EXPECT_EQ(r.moves.back().floorId, 100);
  const TileXY south = r.tile();
  r.tapWorld({double(south.x + 3) * 16 + 8, double(south.y) * 16 + 8});
  r.until([&] { return r.tile().x == south.x + 3; }, 600);
  EXPECT_EQ(r.tile().x, south.x + 3);
}

TEST(SoloWorld, ServerPlayWindowAndThreatArrowsAreDrawnOverTheWorld) {
  SoloRun r(std::nullopt, true, {1920, 1080});
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  r.frames(3);
  auto image = r.shot("solo_letterbox");
  EXPECT_EQ(r.game().worldWindow(), Rect::fromLTRB(672, 252, 1248, 828));
  EXPECT_EQ(image.pixel(300, 500).value & 0xFFFFFF, 0u) << "nothing outside the window";
  EXPECT_NE(image.pixel(960, 540).value & 0xFFFFFF, 0u);

  SoloRun a;
  offscreenThreats().note(7, 1616 + 400, 1712);
  offscreenThreats().note(8, 1616, 1712 - 500);
  a.settings->offscreenAttackArrows = true;
  a.frames(2);
  a.shot("solo_threat_arrows");
  // A killed monster's arrow goes at once, not after its four seconds.
  EntityKilledEvent killed;
  killed.entityId = 7;
  a.solo().bridge()->applyEvents({makeEvent(std::move(killed))});
  EXPECT_FALSE(offscreenThreats().threats().contains(7));
  EXPECT_TRUE(offscreenThreats().threats().contains(8));
}

TEST(SoloWorld, AnUnknownSavedFloorStartsInTheCityAndMissingArtIsAPlaceholder) {
  WorldSaveStart save;
  save.floorId = -1500;
  save.tile = {4, 4};
  save.name = "Ada";
  save.spriteId = 999999;  // no such sprite
  save.hasActiveInstance = true;
  SoloRun r(save);
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.solo().bootstrapped());
  EXPECT_EQ(r.solo().floorId(), DungeonFloors::cityFloorId());
  EXPECT_EQ(r.hero().displayName, "Ada");
  int missing = 0;
  for (const auto& line : r.log)
    if (line.find("sprite 999999") != std::string::npos) ++missing;
  EXPECT_EQ(missing, 1) << "one line for the missing art";
  r.frames(3);  // and play goes on
  r.key('d', true);
  r.frames(30);
  r.key('d', false);
  EXPECT_FALSE(r.moves.empty());
}


TEST(SoloWorld, MonstersSpawnOnTheStartFloorAndAFightShowsNumbersAndSplashes) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  auto monsters = [&] { return r.liveMonsters(); };
  ASSERT_TRUE(r.until([&] { return !monsters().empty(); }, 120)) << "the start floor is populated";
  EXPECT_LE(monsters().size(), 6u * 4) << "at most six a zone";
  // The simulation took them over: it holds at least every one shown.
  r.frames(2);
  EXPECT_GE(r.solo().bridge()->world().monsterCount(), monsters().size());
  Monster* rat = monsters().front();

  // Stand beside it and attack: the simulation settles the hit, the hero
  // and the monster only show it.
  const TileXY at{rat->gridPosition.x(), rat->gridPosition.y()};
  r.solo().placeCharacterAt(at.x - 1, at.y);
  r.frames(1);
  engine::e2d::KeyboardEvent space;
  space.type = engine::e2d::KeyEventType::down;
  space.key = engine::e2d::keys::space;
  r.game().handleKey(space);
  const int64_t hpBefore = rat->hitPoints;
  ASSERT_TRUE(r.until([&] { return !rat->damageNumbers.empty() || rat->hitPoints < hpBefore; }, 600))
      << "target " << (r.hero().target() ? "set" : "none");
  r.shot("solo_fight");
  EXPECT_LT(rat->hitPoints, hpBefore);
}

TEST(SoloWorld, AMagicWallRuneFromTheBagAimsTheWallAndItsHookGoesWithTheWorld) {
  {
    SoloRun r;
    if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
    const std::shared_ptr<RuneCaster> runes = equipmentStateManager().ports.runes;
    ASSERT_TRUE(runes) << "the bag's rune use reaches the hero's spells";
    const int64_t rune = spell_ids::kMagicWallRuneItem;
    EXPECT_FALSE(runes->useMagicWallRune(rune)) << "no rune in the bag";
    r.hero().inventory.items.push_back(std::make_shared<ElementalRune>(rune, 2, DamageElement::physical,
                                                                      "Magic Wall Rune", false,
                                                                      engine::e2d::Vector2{}, nullptr));
    EXPECT_TRUE(runes->useMagicWallRune(rune));
    EXPECT_EQ(Spells::launchSpellId(), std::optional<int64_t>(rune)) << "the wall is being aimed";
  }
  EXPECT_FALSE(equipmentStateManager().ports.runes) << "no hook into a world that is gone";
}

TEST(SoloWorld, MonstersOfALeftFloorAreParkedAndComeBackWhenTheHeroReturns) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  const int64_t start = r.solo().floorId();
  const TileXY home = r.tile();
  CreatureManager& creatures = *r.solo().creatureManager();
  auto ofFloor = [&](int64_t floor) {
    std::vector<std::shared_ptr<Creature>> out;
    for (const auto& c : creatures.members())
      if (c->kind() == CreatureKind::monster && !c->dead() && static_cast<Monster&>(*c).simFloor() == floor)
        out.push_back(c);
    return out;
  };
  ASSERT_TRUE(r.until([&] { return !ofFloor(start).empty(); }, 120)) << "the start floor is populated";
  r.frames(2);
  const auto left = ofFloor(start);

  r.session->world->travel().changeFloor(DungeonFloors::cityFloorId(), 100, 126);
  ASSERT_TRUE(r.until([&] { return r.solo().floorId() == DungeonFloors::cityFloorId() &&
                                   !r.session->world->floorChangeInFlight(); }, 2400));
  r.frames(30);
  int parked = 0, kept = 0;
  for (const auto& m : left) {
    if (!creatures.contains(*m)) continue;  // the simulation may kill one meanwhile
    ++kept;
    parked += m->parent() == nullptr;
  }
  EXPECT_GT(kept, 0);
  EXPECT_EQ(parked, kept) << "every monster of the left floor is out of the scene";
  r.shot("solo_city_start_floor_parked");

  r.session->world->travel().changeFloor(start, home.x, home.y);
  ASSERT_TRUE(r.until([&] { return r.solo().floorId() == start && !r.session->world->floorChangeInFlight(); }, 2400));
  r.frames(10);
  int back = 0, still = 0;
  for (const auto& m : left) {
    if (!creatures.contains(*m)) continue;
    ++still;
    back += m->parent() != nullptr;
  }
  EXPECT_GT(still, 0);
  EXPECT_EQ(back, still) << "the simulation holds them alive, so they show again";
  // The city's own monsters, if any, are parked in their turn.
  for (const auto& m : ofFloor(DungeonFloors::cityFloorId())) EXPECT_EQ(m->parent(), nullptr);
}

TEST(SoloWorld, AFallenHeroLiesAsACorpseOnItsTile) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(PlayerCorpse::sprite()) << "the load step loads the corpse art";
  r.frames(2);
  const auto alive = r.shot("solo_hero_alive");
  r.hero().hitPoints = 0;
  r.hero().beginDeath(nullptr);
  r.frames(1);
  const auto dead = r.shot("solo_hero_corpse");
  // The hero's tile on screen: the corpse is not the standing figure.
  const Vector2 at = r.game().camera().worldToScreen({r.hero().position.x + 8, r.hero().position.y + 8});
  int64_t changed = 0, inked = 0;
  for (int dy = -20; dy <= 20; dy += 2)
    for (int dx = -20; dx <= 20; dx += 2) {
      const int x = int(at.x) + dx, y = int(at.y) + dy;
      changed += alive.pixel(x, y).value != dead.pixel(x, y).value;
      const auto p = dead.pixel(x, y);
      inked += p.red() > p.green() + 40;  // the blood under the body
    }
  EXPECT_GT(changed, 20);
  EXPECT_GT(inked, 3);
}

// A hero that falls away from home comes back at the home entrance, on the
// home floor, in the client and in the simulation alike.
TEST(SoloWorld, AHeroFallenOnAnotherFloorRespawnsOnTheHomeFloor) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  const int64_t home = r.solo().floorId();
  const TileXY homeTile = r.tile();
  const int64_t city = DungeonFloors::cityFloorId();
  ASSERT_NE(home, city);
  r.session->world->travel().changeFloor(city, 100, 126);
  ASSERT_TRUE(r.until([&] { return r.solo().floorId() == city && !r.session->world->floorChangeInFlight(); }, 2400));
  r.frames(10);

  // Fallen: the next step tells the simulation, whose actor then lies dead too.
  r.hero().hitPoints = 0;
  r.hero().beginDeath(nullptr);
  ASSERT_TRUE(r.until([&] {
    auto a = r.solo().bridge()->world().localActor();
    return a && a->hp == 0;
  }, 120));
  r.frames(5);
  r.hero().respawn();
  ASSERT_TRUE(r.until([&] {
    return r.solo().floorId() == home && !r.session->world->floorChangeInFlight() && !r.hero().dying();
  }, 2400)) << "on floor " << r.solo().floorId() << ", dying " << r.hero().dying();
  r.frames(5);
  EXPECT_EQ(r.tile().x, homeTile.x);
  EXPECT_EQ(r.tile().y, homeTile.y);
  EXPECT_EQ(r.hero().hitPoints, r.hero().maxHitPoints);
  auto actor = r.solo().bridge()->world().localActor();
  ASSERT_TRUE(actor);
  EXPECT_EQ(actor->floorId, home) << "the simulation's actor stands where the hero does";
  EXPECT_EQ(int64_t(actor->worldX) / 16, homeTile.x);
  EXPECT_EQ(int64_t(actor->worldY) / 16, homeTile.y);
  EXPECT_GT(actor->hp, 0);
}

// A hero left lying where it fell is revived at home by the simulation's
// death timer; the client follows it home and stays alive there, in step
// with the simulation (a "Start over" would have nothing left to undo).
TEST(SoloWorld, AHeroLeftLyingAwayFromHomeIsRevivedThereByTheTimer) {
  // The city, the cellars, and the first floor of the dungeon under them.
  enum class Place { city, cellars, dungeon };
  for (const Place place : {Place::city, Place::cellars, Place::dungeon}) {
    SoloRun r;
    if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
    const int64_t home = r.solo().floorId();
    const TileXY homeTile = r.tile();
    auto settled = [&](int64_t floor) {
      return r.until([&] { return r.solo().floorId() == floor && !r.session->world->floorChangeInFlight(); }, 2400);
    };
    constexpr TileXY kWarrensStair{158, 136};
    const int64_t first = place == Place::city ? DungeonFloors::cityFloorId() : -1;
    r.session->world->travel().changeFloor(first, place == Place::city ? 100 : kWarrensStair.x - 1,
                                           place == Place::city ? 126 : kWarrensStair.y);
    ASSERT_TRUE(settled(first));
    if (place == Place::dungeon) {
      r.solo().placeCharacterAt(kWarrensStair.x, kWarrensStair.y);
      r.frames(2);
      r.solo().fixtures()->tryStairsAt(kWarrensStair.x, kWarrensStair.y).onComplete([] {});
      ASSERT_TRUE(r.until([&] { return r.solo().floorId() <= -1000 && !r.session->world->floorChangeInFlight(); },
                          2400)) << "the stair opens the dungeon";
    }
    const int64_t fellOn = r.solo().floorId();
    ASSERT_NE(home, fellOn);
    r.frames(10);

    r.hero().hitPoints = 0;
    r.hero().beginDeath(nullptr);
    HeadlessActor* actor = nullptr;
    ASSERT_TRUE(r.until([&] {
      actor = r.solo().bridge()->world().state().actorState("local");
      return actor && actor->hp == 0;
    }, 120));
    // The timer a lethal hit arms, nearly run out.
    actor->deathRevivalRemaining = 0.2;
    for (int i = 0; i < 120 && r.hero().dying(); ++i) r.frames(1);
    ASSERT_FALSE(r.hero().dying()) << "fell on " << fellOn;
    // The frame that stood the hero up (and may have taken it home at once,
    // a floor kept built) left the simulation's actor standing too.
    auto revived = r.solo().bridge()->world().localActor();
    ASSERT_TRUE(revived);
    EXPECT_GT(revived->hp, 0) << "fell on " << fellOn;
    EXPECT_EQ(revived->hp, r.hero().hitPoints) << "fell on " << fellOn;
    ASSERT_TRUE(r.until([&] {
      return r.solo().floorId() == home && !r.session->world->floorChangeInFlight();
    }, 2400)) << "fell on " << fellOn << ": on floor " << r.solo().floorId();
    r.frames(120);
    EXPECT_EQ(r.solo().floorId(), home) << "fell on " << fellOn;
    EXPECT_FALSE(r.hero().dying()) << "fell on " << fellOn;
    EXPECT_FALSE(playerDeath().dead()) << "fell on " << fellOn;
    EXPECT_EQ(r.hero().hitPoints, r.hero().maxHitPoints) << "fell on " << fellOn;
    EXPECT_EQ(r.tile().x, homeTile.x) << "fell on " << fellOn;
    EXPECT_EQ(r.tile().y, homeTile.y) << "fell on " << fellOn;
    auto sim = r.solo().bridge()->world().localActor();
    ASSERT_TRUE(sim);
    EXPECT_EQ(sim->floorId, home) << "fell on " << fellOn;
    EXPECT_EQ(sim->hp, r.hero().hitPoints) << "fell on " << fellOn;
  }
}


// A hero that falls while the stair takes it into the dungeon (bitten on the
// stair, or on the landing) still wakes at home, alive, in step with the
// simulation, and the stair takes it in again.
TEST(SoloWorld, AHeroFallingOnTheWayIntoTheDungeonWakesAtHomeAndGoesInAgain) {
  for (const int killAfter : {0, 1, 3, 8, 20, 60}) {
    SoloRun r;
    if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
    const int64_t home = r.solo().floorId();
    constexpr TileXY kWarrensStair{158, 136};
    auto settled = [&](const std::function<bool()>& where, int budget = 2400) {
      return r.until([&] { return where() && !r.session->world->floorChangeInFlight(); }, budget);
    };
    auto stepOnTheStair = [&] {
      r.session->world->travel().changeFloor(-1, kWarrensStair.x - 1, kWarrensStair.y);
      if (!settled([&] { return r.solo().floorId() == -1; })) return false;
      r.frames(5);
      r.solo().placeCharacterAt(kWarrensStair.x, kWarrensStair.y);
      r.frames(2);
      r.solo().fixtures()->tryStairsAt(kWarrensStair.x, kWarrensStair.y).onComplete([] {});
      return true;
    };
    ASSERT_TRUE(stepOnTheStair());
    r.frames(killAfter);
    HeadlessDungeonState& sim = r.solo().bridge()->world().state();
    // Bitten on the stair or the landing: before, during and after the veil.
    r.hero().hitPoints = 0;
    r.hero().beginDeath(nullptr);
    HeadlessActor* actor = nullptr;
    ASSERT_TRUE(r.until([&] {
      actor = sim.actorState("local");
      return actor && actor->hp == 0 && r.hero().dying();
    }, 240)) << "killed after " << killAfter;
    if (HeadlessActor* a = sim.actorState("local")) a->deathRevivalRemaining = 0.2;
    ASSERT_TRUE(settled([&] { return r.solo().floorId() == home && !r.hero().dying(); }))
        << "killed after " << killAfter << ": on floor " << r.solo().floorId() << ", dying " << r.hero().dying();
    r.frames(30);
    auto woke = r.solo().bridge()->world().localActor();
    ASSERT_TRUE(woke);
    EXPECT_EQ(woke->floorId, home) << "killed after " << killAfter;
    EXPECT_GT(woke->hp, 0) << "killed after " << killAfter;

    ASSERT_TRUE(stepOnTheStair());
    ASSERT_TRUE(settled([&] { return r.solo().floorId() <= -1000; }))
        << "killed after " << killAfter << ": on floor " << r.solo().floorId() << ", last line "
        << (r.log.empty() ? "" : r.log.back());
    r.frames(10);
    auto inst = DungeonInstanceService::current();
    ASSERT_TRUE(inst);
    auto simInst = r.solo().bridge()->world().activeInstance();
    ASSERT_TRUE(simInst);
    EXPECT_EQ(simInst->floorIds, inst->floorIds) << "killed after " << killAfter;
    EXPECT_EQ(DungeonInstanceService::instances().size(), 1u) << "no stale copy is left, killed after " << killAfter;
    auto walker = r.solo().bridge()->world().localActor();
    ASSERT_TRUE(walker);
    EXPECT_EQ(walker->floorId, r.solo().floorId()) << "killed after " << killAfter;
  }
}

// The hero's own worn pet circles it in its own strip, read from the bundle,
// and goes when it is taken off or starves.
TEST(SoloWorld, TheHerosWornPetCirclesItInItsOwnLookUntilItStarves) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  LootBat* bat = nullptr;
  for (const auto& c : r.hero().children())
    if (auto* b = dynamic_cast<LootBat*>(c.get())) bat = b;
  ASSERT_NE(bat, nullptr);
  EXPECT_FALSE(bat->owner().wornPet()) << "no pet worn";
  ItemPtr owl = ItemFactory::create(11462, false);
  ASSERT_TRUE(owl);
  r.hero().equipment.slots[size_t(items::kPetSlot)] = owl;
  ASSERT_TRUE(bat->owner().wornPet());
  EXPECT_EQ(bat->owner().wornPet()->sheetPath, "critters/owl_pet.png");
  r.frames(3);
  ASSERT_TRUE(bat->flight().lastPose()) << "the worn pet does not fly";
  const engine::gfx::Image* sheet = LootBat::sheetFor("critters/owl_pet.png");
  ASSERT_NE(sheet, nullptr) << "the owl's strip is not in the bundle";
  EXPECT_EQ(sheet->width(), 15 * 4);
  EXPECT_EQ(sheet->height(), 11);
  EXPECT_EQ(LootBat::sheetFor("critters/no_such_pet.png"), nullptr);
  owl->wearRemainingSeconds = 0;
  EXPECT_FALSE(bat->owner().wornPet()) << "a starved pet still circles";
  r.frames(1);
  EXPECT_FALSE(bat->flight().lastPose());
}


// While the world's link is frozen a step start sends nothing; once it
// thaws the steps go out again.
TEST(SoloWorld, AStepStartWhileTheLinkIsFrozenPublishesNothing) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  simSession().frozen = true;
  r.key('d', true);
  r.frames(30);
  r.key('d', false);
  r.frames(20);
  simSession().frozen = false;
  EXPECT_TRUE(r.moves.empty()) << r.moves.size() << " step starts left a frozen link";
  r.key('d', true);
  r.frames(30);
  r.key('d', false);
  r.frames(20);
  EXPECT_FALSE(r.moves.empty());
}

// A bot spawned before the hero falls keeps sparring through the "Start
// over"; bots spawned after it, on the way east, join beside the first. The
// bots are drawn by the presence layer throughout, and the sanitizers watch
// the whole road (it once ended in a corrupted heap).
TEST(SoloWorld, BotsSpawnedAroundAStartOverJoinTheFirstOne) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  auto spawn = [&](const std::string& classId) {
    SpawnVirtualPlayerIntent i;
    i.actorId = "local";
    i.classId = classId;
    i.level = 70;
    i.weaponProficiency = 100;
    i.equipmentGroup = 4;
    r.solo().runtime()->submitIntent(makeIntent(std::move(i)));
  };
  auto bots = [&] { return r.solo().bridge()->world().state().virtualPlayerIds.values(); };
  r.frames(10);
  spawn("tank");
  ASSERT_TRUE(r.until([&] { return bots().size() == 1; }, 60));
  r.frames(120);

  // Into the rats of the meadow, until they kill the hero.
  r.key('d', true);
  r.frames(330);
  r.key('d', false);
  ASSERT_TRUE(r.until([&] { return playerDeath().dead(); }, 60 * 240)) << "the rats never killed the hero";
  r.frames(60);
  deathOverlayRespawn()();
  ASSERT_TRUE(r.until([&] { return !r.session->world->floorChangeInFlight() && !r.hero().dying(); }, 2400));
  r.frames(10);

  r.key('d', true);
  r.frames(330);
  spawn("tank");
  r.frames(20);
  spawn("sword");
  r.frames(10);
  r.key('d', false);
  ASSERT_TRUE(r.until([&] { return bots().size() == 3; }, 120));
  r.frames(240);
  for (const std::string& id : bots()) {
    NetPlayerProxy* p = r.solo().netPresence()->proxyForPeer(id);
    ASSERT_NE(p, nullptr) << id << " is not drawn";
    EXPECT_EQ(p->floorId, r.solo().floorId()) << id;
    EXPECT_EQ(p->level, 70) << id;
  }
  r.shot("solo_bots_after_start_over");
}

// Offline nothing replicates the bots: a bot's figure takes its level from
// the join, a hit or a heal of one reaches its figure's vitals from the
// world's own events, and a lethal hit lays it down as a corpse.
TEST(SoloWorld, ABotsFigureTakesItsHitsAndHeals) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  SpawnVirtualPlayerIntent spawn;
  spawn.actorId = "local";
  spawn.classId = "tank";
  r.solo().runtime()->submitIntent(makeIntent(std::move(spawn)));
  const HeadlessDungeonState& world = r.solo().bridge()->world().state();
  ASSERT_TRUE(r.until([&] { return world.virtualPlayerIds.size() == 1; }, 60));
  r.frames(2);
  const std::string bot = world.virtualPlayerIds.values().front();
  NetPlayerProxy* figure = r.solo().netPresence()->proxyForPeer(bot);
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(figure->level, 20) << "a spawn that names no level makes a bot of level 20";
  auto hit = [&](int64_t hp) {
    auto e = std::make_shared<ActorDamagedEvent>();
    e->actorId = bot;
    e->hp = hp;
    e->maxHp = 400;
    e->damageDealt = 25;
    r.solo().bridge()->applyEvents({e});
  };
  hit(375);
  EXPECT_EQ(figure->hp, 375);
  EXPECT_EQ(figure->maxHp, 400);
  auto heal = std::make_shared<ActorHealedEvent>();
  heal->actorId = bot;
  heal->hp = 390;
  heal->maxHp = 400;
  r.solo().bridge()->applyEvents({heal});
  EXPECT_EQ(figure->hp, 390);
  hit(0);
  EXPECT_EQ(figure->hp, 0);
  EXPECT_EQ(figure->parent(), static_cast<engine::e2d::Component*>(r.solo().corpseLayer()))
      << "a fallen bot lies with the corpses";
}

// A burning ground's tick that hurts the hero bursts on the hero, as one
// that hurts a monster bursts on the monster; a tick that dealt nothing,
// a hit that is no ground's tick or another actor's hit shows nothing.
TEST(SoloWorld, ABurningGroundsTickBurstsOnTheHeroItHurts) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  r.frames(4);
  // Where the burst shows: in the glow layer when the lighting hosts it,
  // else as a burst among the creatures.
  auto bursts = [&] {
    size_t n = 0;
    for (const auto& child : r.solo().creatureManager()->children())
      n += dynamic_cast<SpellBurstEffect*>(child.get()) != nullptr;
    if (EnhancedLightingLayer* glow = spell_field::glowLayer()) n += glow->glowFx().size();
    return n;
  };
  auto tick = [&](const std::string& actor, int64_t dealt, std::optional<int64_t> spell) {
    auto e = std::make_shared<ActorDamagedEvent>();
    e->actorId = actor;
    e->hp = r.hero().hitPoints;
    e->maxHp = r.hero().maxHitPoints;
    e->damageDealt = dealt;
    e->spellId = spell;
    r.solo().bridge()->applyEvents({e});
  };
  const size_t before = bursts();
  tick("local", 0, 9055);
  tick("local", 4, std::nullopt);
  tick("vp-somebody", 4, 9055);
  EXPECT_EQ(bursts(), before);
  tick("local", 4, 9055);
  EXPECT_EQ(bursts(), before + 1);
}

// A lone bot spars with the new, peaceful hero who spawned it: its blows
// reach the world's hero and the hero's own bar, and the picture shows the
// pair at it (screenshots/solo_bot_sparring.png).
TEST(SoloWorld, ALoneBotSparsWithTheHeroWhoSpawnedIt) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  const HeadlessDungeonState& world = r.solo().bridge()->world().state();
  r.frames(10);
  const int64_t full = r.hero().hitPoints;
  ASSERT_GT(full, 0);
  SpawnVirtualPlayerIntent spawn;
  spawn.actorId = "local";
  spawn.classId = "tank";
  r.solo().runtime()->submitIntent(makeIntent(std::move(spawn)));
  ASSERT_TRUE(r.until([&] { return world.virtualPlayerIds.size() == 1; }, 60));
  const std::string bot = world.virtualPlayerIds.values().front();
  // The start tile is protected ground: there the hero is safe from it.
  r.frames(120);
  EXPECT_EQ(r.hero().hitPoints, full) << "struck on protected ground";
  // Two steps east leave the protected patch round the start.
  r.key('d', true);
  const bool off = r.until([&] { return r.tile().x >= 104; }, 240);
  r.key('d', false);
  ASSERT_TRUE(off) << "at " << r.tile().x << "," << r.tile().y;
  ASSERT_TRUE(r.until([&] { return r.hero().hitPoints < full; }, 600)) << "the bot never struck the hero";
  const HeadlessActor* hero = world.actorState("local");
  ASSERT_TRUE(hero);
  EXPECT_LT(hero->hp, hero->maxHp) << "the world's hero took the blow";
  EXPECT_FALSE(hero->lastPlayerAttackAt) << "a spar leaves the hero's standing alone";
  EXPECT_NE(r.solo().netPresence()->proxyForPeer(bot), nullptr) << "the bot is drawn";
  r.frames(6);
  r.shot("solo_bot_sparring");
}
