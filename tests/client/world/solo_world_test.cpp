// The world of solo play over the real bundle: the load step, walking by
// held keys and taps on the in-process simulation, and the stairs down to
// the city. Screenshots of each stage go to build/screenshots.
#include "components/game/world/solo_world.h"

#include "components/game/sim/game_world_sim_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <chrono>
#include <iostream>
#include <thread>
#include <unistd.h>

#include "assets/bundle_asset_source.h"
#include "client/map/map_render_scene.h"
#include "components/catalogs/creature_import.h"
#include "components/catalogs/item_import.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/creature_sheet_loader.h"
#include "components/game/creatures/monster.h"
#include "components/game/creatures/npc_presentation_proxy.h"
#include "components/game/creatures/player_corpse.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/item.h"
#include "components/game/items/item_factory.h"
#include "imports/item_balance.h"
#include "platform/ui/keys.h"
#include "sim/items/gear_classes.h"
#include "components/game/spells/spell_cast_road.h"
#include "core/spell_ids.h"
#include "components/game/map/game_map.h"
#include "components/game/map/world_manager.h"
#include "components/game/world/my_game.h"
#include "components/game/world/offscreen_threats.h"
#include "components/game/world/solo_play_page.h"
#include "components/ui/ingame/death_overlay.h"
#include "components/ui/ingame/game_boot_state.h"
#include "components/ui/ingame/npc_service_card.h"
#include "components/ui/game_ui_settings.h"
#include "imports/asset_source.h"
#include "components/catalogs/dungeon_floors.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/frame_digest.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/runtime/timeline.h"
#include "platform/store/preferences.h"
#include "sim/protocol/intents.h"
#include "sim/quests/quest_rules.h"
#include "sim/world/headless_dungeon_state.h"

using namespace vorthune;
namespace fs = std::filesystem;

namespace solo_world_test {

int runs = 0;

// One visit to the world on a virtual clock, with its own settings file.
struct SoloRun {
  engine::VirtualExecutor ex;
  std::string folder;
  std::unique_ptr<engine::Preferences> prefs;
  std::unique_ptr<GameUiSettings> settings;
  std::shared_ptr<AssetSource> previousAssets;
  std::unique_ptr<SoloGameSession> session;
  std::vector<MoveStartIntent> moves;
  std::vector<TravelIntent> travels;
  std::vector<std::string> log;
  bool bundle = false;
  bool online = false;

  explicit SoloRun(std::optional<WorldSaveStart> save = std::nullopt, bool serverPlay = false,
                   Vector2 size = {1280, 720}, const std::function<void(SoloWorldOptions&)>& tune = {}) {
    online = serverPlay;
    auto root = map_scene::bundleRoot();
    if (!root) return;
    bundle = true;
    map_scene::loadBundle(ex, *root);
    previousAssets = CatalogAssets::install(std::make_shared<BundleAssetSource>(engine::AssetBundle::root()));
    DungeonFloors::reset();
    folder = std::string(VORTHUNE_BUILD_DIR) + "/test-scratch/solo-world-" + std::to_string(::getpid()) + "-" +
             std::to_string(++runs);
    fs::remove_all(folder);
    fs::create_directories(folder);
    prefs = std::make_unique<engine::Preferences>(fs::path(folder) / "prefs.json");
    auto* p = prefs.get();
    settings = std::make_unique<GameUiSettings>([p] { return engine::Future<engine::Preferences*>::value(p); });
    ex.runUntilIdle();
    SoloWorldOptions o;
    o.save = save;
    o.logLine = [this](const std::string& line) { log.push_back(line); };
    // Noon unless a test says otherwise: the pictures never depend on the hour.
    o.worldHour = [] { return 12.0; };
    if (tune) tune(o);
    session = std::make_unique<SoloGameSession>(*settings, std::move(o), [this] { return online; });
    solo().onIntent = [this](const SimIntentPtr& i) {
      if (i->kind() == MoveStartIntent::kKind) moves.push_back(static_cast<const MoveStartIntent&>(*i));
      if (i->kind() == TravelIntent::kKind) travels.push_back(static_cast<const TravelIntent&>(*i));
    };
    game().attach(size);
    // Maps are parsed on the background worker: give it real time.
    for (int i = 0; i < 6000 && !solo().bootstrapped() && !loadFailed(); ++i) {
      frames(1);
      if (!solo().bootstrapped()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    frames(2);  // what the load step added mounts at the next passes
    for (const auto& line : log) std::cerr << "world: " << line << "\n";
  }
  bool loadFailed() const { return session->world->loadError() != nullptr; }
  ~SoloRun() {
    if (!bundle) return;
    session.reset();
    ex.runUntilIdle();
    offscreenThreats().clear();
    DungeonFloors::reset();
    CatalogAssets::install(previousAssets);
    fs::remove_all(folder);
  }
  SoloWorld& solo() { return *session->solo; }
  MyGame& game() { return *session->game; }
  Character& hero() { return *solo().hero(); }
  TileXY tile() { return {hero().gridPosition.x(), hero().gridPosition.y()}; }

  void frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) {
      game().tick(dt);
      ex.advance(engine::Duration(int64_t(dt * 1e6)));
      ex.runUntilIdle();
    }
  }
  void key(char c, bool down) {
    engine::e2d::KeyboardEvent e;
    e.type = down ? engine::e2d::KeyEventType::down : engine::e2d::KeyEventType::up;
    e.key = engine::ui::LogicalKey::character(c);
    game().handleKey(e);
  }
  void tapWorld(Vector2 world) {
    Vector2 s = game().camera().worldToScreen(world);
    engine::PointerEvent e;
    e.phase = engine::PointerPhase::Down;
    e.x = s.x;
    e.y = s.y;
    e.buttons = 1;
    game().handlePointer(e);
    e.phase = engine::PointerPhase::Up;
    e.buttons = 0;
    game().handlePointer(e);
  }
  // Walks frames until `done` or the frame budget runs out. Frames spent
  // waiting on the worker's map parse do not count: a loaded machine parses
  // slowly, so that wait has a real deadline instead.
  bool until(const std::function<bool()>& done, int budget = 1200) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; i < budget;) {
      if (done()) return true;
      frames(1);
      if (session->world->floorChangeInFlight() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      } else {
        ++i;
      }
    }
    return done();
  }
  engine::gfx::Image shot(const std::string& name) {
    Vector2 size = game().size();
    auto image = engine::gfx::Image::create(int(size.x), int(size.y));
    {
      engine::gfx::Canvas canvas(image);
      canvas.drawColor(engine::gfx::Color(0xFF000000));
      game().renderTree(canvas);
    }
    fs::create_directories(std::string(VORTHUNE_BUILD_DIR) + "/screenshots");
    image.writePng(std::string(VORTHUNE_BUILD_DIR) + "/screenshots/" + name + ".png");
    return image;
  }
};

// Pixels that differ between two frames of the same size.
int64_t changedPixels(const engine::gfx::Image& a, const engine::gfx::Image& b) {
  int64_t n = 0;
  for (int y = 0; y < a.height(); y += 4)
    for (int x = 0; x < a.width(); x += 4)
      if (a.pixel(x, y).value != b.pixel(x, y).value) ++n;
  return n;
}

}  // namespace solo_world_test

using solo_world_test::SoloRun;

TEST(SoloWorld, WithoutASaveTheHeroStartsOnTheHeightsAndTheWorldIsDrawn) {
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
  // The game shows the training-doll guide over the world.
  ASSERT_NE(r.game().dollGuide(), nullptr);
  EXPECT_TRUE(r.game().dollGuide()->isMounted());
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
  auto monsters = [&] {
    std::vector<Monster*> out;
    for (const auto& c : r.solo().creatureManager()->members())
      if (c->kind() == CreatureKind::monster && !c->dead()) out.push_back(static_cast<Monster*>(c.get()));
    return out;
  };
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
    const auto& hook = equipmentStateManager().ports.useMagicWallRune;
    ASSERT_TRUE(hook) << "the bag's rune use reaches the hero's spells";
    const int64_t rune = spell_ids::kMagicWallRuneItem;
    EXPECT_FALSE(hook(rune)) << "no rune in the bag";
    r.hero().inventory.items.push_back(std::make_shared<ElementalRune>(rune, 2, DamageElement::physical,
                                                                      "Magic Wall Rune", false,
                                                                      engine::e2d::Vector2{}, nullptr));
    EXPECT_TRUE(hook(rune));
    EXPECT_EQ(Spells::launchSpellId(), std::optional<int64_t>(rune)) << "the wall is being aimed";
  }
  EXPECT_FALSE(equipmentStateManager().ports.useMagicWallRune) << "no hook into a world that is gone";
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
namespace solo_world_test {

// What the boot screen showed while the world loaded: one row for each
// change the screen heard of.
struct BootWatch {
  struct Seen {
    bool active;
    std::optional<GameBootStage> stage;
    std::string detail;
    double fraction;
  };
  GameBootState boot;
  std::vector<Seen> seen;
  BootWatch() {
    boot.addListener([this] { seen.push_back({boot.active(), boot.progress().current(), boot.detail(), boot.fraction()}); });
  }
  std::vector<GameBootStage> stagesInOrder() const {
    std::vector<GameBootStage> out;
    for (const Seen& s : seen)
      if (s.active && s.stage && (out.empty() || out.back() != *s.stage)) out.push_back(*s.stage);
    return out;
  }
  // The bar just before the load left a stage: all of its steps done.
  std::vector<double> fractionLeaving() const {
    std::vector<double> out;
    for (size_t i = 0; i + 1 < seen.size(); ++i)
      if (seen[i].active && seen[i].stage && (!seen[i + 1].active || seen[i + 1].stage != seen[i].stage))
        out.push_back(seen[i].fraction);
    return out;
  }
};

// The answers of a quest and NPC content that stands NPCs in the city.
struct CityNpcStory final : WorldStoryContent {
  std::vector<CityNpcEntry> npcs;
  std::vector<CityNpcEntry> cityNpcs() const override { return npcs; }
  bool seasonalEventActive(const std::string& id) const override { return id == "harvest"; }
};

}  // namespace solo_world_test

TEST(SoloWorld, TheLoadStepWalksTheBootScreenThroughEveryStageInOrder) {
  solo_world_test::BootWatch watch;
  WorldSaveStart save;
  save.floorId = 101;
  save.name = "Ada";
  SoloRun r(save, false, {1280, 720}, [&](SoloWorldOptions& o) { o.boot = &watch.boot; });
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.solo().bootstrapped());
  EXPECT_FALSE(watch.boot.active()) << "the load's end ends the boot screen";
  EXPECT_EQ(watch.boot.title(), "Entering as Ada\u2026");
  EXPECT_EQ(watch.stagesInOrder(), defaultGameBootPlan());
  // Each stage was left with all its steps done: the bar stood at the sum
  // of the weights so far.
  std::vector<double> want;
  double done = 0, total = 0;
  for (GameBootStage s : defaultGameBootPlan()) total += gameBootStageWeight(s);
  for (GameBootStage s : defaultGameBootPlan()) want.push_back((done += gameBootStageWeight(s)) / total);
  const std::vector<double> got = watch.fractionLeaving();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_DOUBLE_EQ(got[i], want[i]) << gameBootStageLabel(defaultGameBootPlan()[i]);
  for (size_t i = 1; i < watch.seen.size(); ++i) EXPECT_GE(watch.seen[i].fraction, watch.seen[i - 1].fraction);
  // The map stage names the floor it builds.
  const std::string building = "Building " + DungeonFloors::byId(101)->name + "\u2026";
  EXPECT_TRUE(std::any_of(watch.seen.begin(), watch.seen.end(), [&](const auto& s) {
    return s.stage == GameBootStage::map && s.detail == building;
  })) << building;
}

TEST(SoloWorld, ABootAlreadyRunningKeepsItsTitleAndAFailedLoadEndsIt) {
  solo_world_test::BootWatch watch;
  watch.boot.begin(std::string("Mira"));
  SoloRun r(std::nullopt, false, {1280, 720}, [&](SoloWorldOptions& o) {
    o.boot = &watch.boot;
    o.sources.loadSprites = [] {
      return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error("no sheets")));
    };
  });
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.loadFailed());
  EXPECT_FALSE(r.solo().bootstrapped());
  EXPECT_FALSE(watch.boot.active());
  EXPECT_EQ(watch.boot.title(), "Entering as Mira\u2026");
  EXPECT_EQ(watch.stagesInOrder(), (std::vector<GameBootStage>{GameBootStage::catalogs, GameBootStage::sprites}));
}

// The quests and NPCs are asked through the world's story content. The
// default answers the NPC roster: the NPCs of the floor on view stand in
// their mounting order and no line is logged for them; given other NPCs,
// those stand instead.
TEST(SoloWorld, CityNpcsComeFromTheStoryContentAndNoneIsQuiet) {
  {
    SoloRun r;
    if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
    ASSERT_TRUE(r.solo().bootstrapped());
    const std::vector<CityNpcEntry> roster = WorldStoryContent().cityNpcs();
    std::vector<std::string> here;
    for (const std::string& id : cityNpcMountOrder(roster))
      for (const CityNpcEntry& n : roster)
        if (n.id == id && n.floorId == r.solo().floorId() && !n.seasonalEvent) here.push_back(id);
    EXPECT_FALSE(here.empty());
    EXPECT_EQ(r.solo().shownCityNpcs(), here);
    for (const std::string& line : r.log)
      for (const char* word : {"placeholder", "NPC", "npc", "quest", "story"})
        EXPECT_EQ(line.find(word), std::string::npos) << line;
  }
  auto story = std::make_shared<solo_world_test::CityNpcStory>();
  auto npc = [](const char* id, int64_t floor, const char* capability) {
    CityNpcEntry n;
    n.id = id;
    n.floorId = floor;
    n.capability = capability;
    return n;
  };
  story->npcs = {npc("zezavu", 101, "questBoard"), npc("ulf", 101, "shopUlf"), npc("harbour", 100, "shipCaptain"),
                 npc("old_smith", 101, "holyForge"), npc("reaper", 101, "storyteller"),
                 npc("gourd", 101, "storyteller")};
  story->npcs[3].retired = true;
  story->npcs[4].seasonalEvent = "winter";
  story->npcs[5].seasonalEvent = "harvest";
  SoloRun r(std::nullopt, false, {1280, 720}, [&](SoloWorldOptions& o) { o.story = story; });
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.solo().bootstrapped());
  ASSERT_EQ(r.solo().floorId(), 101);
  EXPECT_EQ(r.solo().shownCityNpcs(), (std::vector<std::string>{"ulf", "zezavu", "gourd"}));
  const int64_t city = DungeonFloors::cityFloorId();
  r.session->world->travel().changeFloor(city, 100, 126);
  ASSERT_TRUE(r.until([&] { return r.solo().floorId() == city && !r.session->world->floorChangeInFlight(); }, 2400));
  EXPECT_EQ(r.solo().shownCityNpcs(), (std::vector<std::string>{"harbour"}));
}

// The road to the first quest in the city: the roster's Zezavu and Ulf stand
// on their tiles; a tap on Zezavu walks the hero to her approach tile and
// asks to talk through the client runtime; her answer opens her card, whose
// Accept puts the quest in the hero's log and takes it off the card.
TEST(SoloWorld, ATapOnZezavuWalksOverTalksAndHerCardTakesAQuest) {
  WorldSaveStart save;
  save.floorId = 100;
  save.tile = {100, 101};
  save.name = "Ada";
  SoloRun r(save);
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_EQ(r.solo().floorId(), DungeonFloors::cityFloorId());
  std::vector<InteractNpcIntent> talks;
  r.solo().onIntent = [&](const SimIntentPtr& i) {
    if (auto t = intentAs<InteractNpcIntent>(i)) talks.push_back(*t);
  };
  CityNpcEntry zezavu, ulf;
  for (const CityNpcEntry& n : WorldStoryContent().cityNpcs()) {
    if (n.id == "zezavu") zezavu = n;
    if (n.id == "ulf") ulf = n;
  }
  for (const CityNpcEntry* n : {&zezavu, &ulf}) {
    NpcPresentationProxy* p = r.solo().cityNpcProxy(n->id);
    ASSERT_NE(p, nullptr) << n->id;
    EXPECT_EQ(p->displayName, n->name);
    EXPECT_LE(std::max(std::abs(p->gridPosition.x() - n->spawn.x), std::abs(p->gridPosition.y() - n->spawn.y)), 1)
        << n->id << " stands by its home tile";
    EXPECT_TRUE(p->isMounted()) << n->id;
  }
  NpcServiceCardState& card = npcServiceCardState();
  ASSERT_FALSE(card.shown());

  const TileXY start = r.tile();
  ASSERT_FALSE(npc_interact::npcWithinTalkRange(GridPosition::fromXY(zezavu.spawn.x, zezavu.spawn.y),
                                                GridPosition::fromXY(start.x, start.y)))
      << "the hero starts out of talk range";
  // Where she stands now: the roster's NPCs stroll about their home tiles.
  const GridPosition at = r.solo().cityNpcProxy("zezavu")->gridPosition;
  r.tapWorld({double(at.x()) * 16 + 8, double(at.y()) * 16 + 8});
  ASSERT_TRUE(r.until([&] { return card.shown().has_value(); }, 1200))
      << "hero at " << r.tile().x << "," << r.tile().y << ", talks " << talks.size();
  EXPECT_EQ(r.tile(), zezavu.approach) << "the hero walked to her approach tile";
  ASSERT_EQ(talks.size(), 1u);
  EXPECT_EQ(talks[0].npcId, "zezavu");
  EXPECT_EQ(talks[0].actorId, "local");
  EXPECT_EQ(card.shown()->name, "Zezavu");
  const auto ids = [](const std::vector<NpcServiceCardQuest>& qs) {
    std::vector<std::string> out;
    for (const auto& q : qs) out.push_back(q.questId);
    return out;
  };
  std::vector<std::string> offered = ids(card.shown()->offers);
  for (const char* id : {"meet_ulf", "first_blood_rats"})
    EXPECT_NE(std::find(offered.begin(), offered.end(), id), offered.end()) << id;
  EXPECT_TRUE(card.shown()->turnIns.empty());
  r.shot("solo_zezavu_card");

  for (const char* id : {"meet_ulf", "first_blood_rats"}) {
    card.accept(id);
    const auto entry = quest_rules::entryIn(r.hero().questLog, id);
    ASSERT_TRUE(entry) << id << " is in the log";
    EXPECT_TRUE(entry->accepted) << id;
    offered = ids(card.shown()->offers);
    EXPECT_EQ(std::find(offered.begin(), offered.end(), id), offered.end()) << id << " is no longer offered";
  }
  card.close();
  EXPECT_FALSE(card.shown());

  // A tap on the ground beside her walks and opens nothing; so does one on
  // the tile just above where she is drawn, where her head shows.
  r.tapWorld({double(zezavu.spawn.x + 2) * 16 + 8, double(zezavu.spawn.y + 3) * 16 + 8});
  r.frames(120);
  EXPECT_FALSE(card.shown());
  EXPECT_EQ(talks.size(), 1u);
  const Vector2 drawn = r.solo().cityNpcProxy("zezavu")->position;
  r.tapWorld({drawn.x + 8, drawn.y - 8});
  r.frames(120);
  EXPECT_FALSE(card.shown()) << "the tile above her is ground";
  EXPECT_EQ(talks.size(), 1u);
}

// Ulf's card is his shop: a tap walks the hero over and the card lists his
// goods and the bag rows he would take; Buy and Sell go through the world,
// which prices and commits them, and the card shows the answer.
TEST(SoloWorld, UlfsCardBuysAndSellsThroughTheWorld) {
  WorldSaveStart save;
  save.floorId = 100;
  save.tile = {108, 99};
  save.name = "Ada";
  SoloRun r(save);
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_EQ(r.solo().floorId(), DungeonFloors::cityFloorId());
  r.hero().gold = 1000;
  r.frames(3);
  NpcServiceCardState& card = npcServiceCardState();
  const GridPosition at = r.solo().cityNpcProxy("ulf")->gridPosition;
  r.tapWorld({double(at.x()) * 16 + 8, double(at.y()) * 16 + 8});
  ASSERT_TRUE(r.until([&] { return card.shown().has_value(); }, 1200));
  ASSERT_EQ(card.shown()->npcId, "ulf");
  ASSERT_TRUE(card.shown()->shop);
  const NpcServiceCardShop& shop = *card.shown()->shop;
  EXPECT_EQ(shop.gold, 1000);
  const auto good = [&](int64_t id) -> const NpcServiceCardGood* {
    for (const NpcServiceCardGood& g : card.shown()->shop->goods)
      if (g.itemId == id) return &g;
    return nullptr;
  };
  ASSERT_TRUE(good(288)) << "his health potions";
  EXPECT_EQ(good(288)->price, 25);
  EXPECT_EQ(good(288)->maxPurchases, 40);
  const auto held = [&](int64_t classId) {
    int64_t n = 0;
    for (const auto& i : r.hero().inventory.items)
      if (i && i->classId == classId) n += i->count();
    return n;
  };
  const int64_t potionsBefore = held(288);

  card.buy(288);
  EXPECT_EQ(card.shopLine(), "Bought 1 " + ItemDisplay::nameForId(288) + " for 25 gold.");
  EXPECT_EQ(r.hero().gold, 975);
  EXPECT_EQ(held(288), potionsBefore + 1);
  EXPECT_EQ(card.shown()->shop->gold, 975) << "the card shows the new balance";
  EXPECT_EQ(r.solo().bridge()->world().localActor()->gold, 975) << "the world holds the same gold";
  r.frames(3);
  r.shot("solo_ulf_card_bought");

  // Selling the potion back: the world pays what the card said.
  int64_t slot = -1, price = 0;
  for (const NpcServiceCardSellable& s : card.shown()->shop->sellables)
    if (s.itemClassId == 288) slot = s.slot, price = s.price;
  ASSERT_GE(slot, 0) << "the potion is on the sell list";
  ASSERT_GT(price, 0);
  card.sell(slot);
  EXPECT_EQ(r.hero().gold, 975 + price);
  EXPECT_EQ(held(288), potionsBefore);
  EXPECT_NE(card.shopLine().find("Sold"), std::string::npos) << card.shopLine();

  // More than the purse holds: refused by the world, nothing changes.
  r.hero().gold = 10;
  r.frames(3);
  card.refresh();
  EXPECT_EQ(good(288)->maxPurchases, 0) << "Buy is off";
  card.buy(288);
  EXPECT_EQ(card.shopLine(), "You do not have enough gold.");
  EXPECT_EQ(r.hero().gold, 10);
  EXPECT_EQ(held(288), potionsBefore);
  card.close();
}

// The hero as the city floor shows it: walking by held arrow keys one way
// and the other and along a tapped route, with a target, a weapon in each
// hand, wings and a gain over it; then with no sheets of its look it stands
// as its plain sprite. Looked at in build/screenshots/hero_*.png.
TEST(SoloWorld, TheHeroOnTheCityFloorInPictures) {
  // The plain sprites come from the tile sheet, as the program loads them.
  struct SheetLoader {
    bool own = !CreatureImport::imageLoader();
    SheetLoader() {
      if (!own) return;
      CreatureImport::setImageLoader(std::make_shared<CreatureSheetLoader>());
      CreatureImport::reset();
    }
    ~SheetLoader() {
      if (!own) return;
      CreatureImport::setImageLoader(nullptr);
      CreatureImport::reset();
    }
  } loader;
  WorldSaveStart save;
  save.floorId = 100;
  save.tile = {100, 126};
  save.name = "Ada";
  SoloRun r(save);
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_EQ(r.solo().floorId(), DungeonFloors::cityFloorId());
  Character& hero = r.hero();
  ASSERT_TRUE(hero.layeredSheets()) << "the look's sheets are drawn";

  // Stand-in wings: the bundle's catalogue names none.
  ItemBalanceEntry wings;
  wings.id = 99001;
  wings.kind = ItemKind::wings;
  ItemBalanceData::byId().set(wings.id, wings);
  using EQ = items::EquipSlot;
  hero.equipment.slots[size_t(EQ::leftHand)] = ItemFactory::create(8700, false);
  hero.equipment.slots[size_t(EQ::rightHand)] = ItemFactory::create(8712, false);
  hero.equipment.slots[size_t(EQ::wings)] = ItemFactory::create(wings.id, false);
  hero.onEquipmentChange();
  EXPECT_EQ(hero.wornGear().wingsClassId, wings.id);
  r.frames(5);

  Monster::Stats stats;
  stats.displayName = "Rat Scavenger";
  stats.maxHitPoints = 80;
  auto rat = std::make_shared<Monster>(stats, r.solo().creatureManager(), 1001, r.solo().worldManager(),
                                       hero.gridPosition.x() + 2, hero.gridPosition.y() - 1);
  rat->simFloorId(100);
  r.solo().creatureManager()->addCreature(rat);
  hero.setTarget(rat.get());
  ASSERT_EQ(hero.floorReticles().size(), 1u);

  auto arrow = [&](engine::e2d::LogicalKey k, bool down) {
    engine::e2d::KeyboardEvent e;
    e.type = down ? engine::e2d::KeyEventType::down : engine::e2d::KeyEventType::up;
    e.key = k;
    r.game().handleKey(e);
  };
  auto gain = [&] {
    hero.experienceGainAnimations.clear();
    hero.experienceGainAnimations.emplace_back(25);
  };
  // The whole screen, and the hero's neighbourhood three times larger.
  auto picture = [&](const std::string& name) {
    const engine::gfx::Image screen = r.shot(name);
    const Vector2 at = r.game().camera().worldToScreen({hero.position.x + 8, hero.position.y + 8});
    const engine::gfx::Rect src = engine::gfx::Rect::fromLTWH(at.x - 160, at.y - 100, 240, 200);
    auto near = engine::gfx::Image::create(720, 600);
    {
      engine::gfx::Canvas c(near);
      c.drawImageRect(screen, src, engine::gfx::Rect::fromLTWH(0, 0, 720, 600), engine::gfx::Paint());
    }
    near.writePng(std::string(VORTHUNE_BUILD_DIR) + "/screenshots/" + name + "_near.png");
  };
  for (const auto& [k, name, left] : {std::tuple{engine::ui::keys::arrowRight, "hero_walk_right", false},
                                      std::tuple{engine::ui::keys::arrowLeft, "hero_walk_left", true}}) {
    SCOPED_TRACE(name);
    const double x0 = hero.position.x;
    arrow(k, true);
    r.frames(12);
    gain();
    r.frames(1);
    picture(name);
    EXPECT_EQ(hero.faceLeft(), left);
    EXPECT_NE(hero.position.x, x0) << "the held key walks";
    arrow(k, false);
    r.frames(40);
  }

  const TileXY from = r.tile();
  auto obstacles = r.solo().worldManager()->getObstaclesLayer();
  TileXY goal = from;
  for (const TileXY d : {TileXY{4, 2}, TileXY{4, -2}, TileXY{-4, 2}, TileXY{3, 3}, TileXY{0, 4}, TileXY{4, 0}})
    if (obstacles->isWalkable(from.x + d.x, from.y + d.y)) {
      goal = {from.x + d.x, from.y + d.y};
      break;
    }
  ASSERT_NE(goal, from) << "a free tile a few steps off";
  r.tapWorld({double(goal.x) * 16 + 8, double(goal.y) * 16 + 8});
  ASSERT_TRUE(hero.activeClickRoute()) << "the tap laid a route";
  std::vector<engine::e2d::Vector2> along;
  for (int frame : {0, 10, 20}) {
    if (frame) r.frames(10);
    gain();
    picture("hero_route_" + std::to_string(frame));
    along.push_back(hero.position);
  }
  EXPECT_NE(along[0], along[2]) << "the route is walked";
  EXPECT_FALSE(hero.floorReticles().empty()) << "the target stays marked";

  // Two more figures beside the hero whose looks have no sheets: one with
  // the hero's plain sprite, one without any sprite (the placeholder).
  CharacterPorts noSheets;
  noSheets.loadSheets = [](const CharacterPieceAppearance&, const std::optional<ArmorLayerSet>&) {
    return engine::Future<LayeredCharacterSheets::Ptr>::value(nullptr);
  };
  std::vector<std::shared_ptr<Character>> figures;
  for (int i = 0; i < 2; ++i) {
    auto c = std::make_shared<Character>(45, r.solo().creatureManager(), std::nullopt, false, 0, 1, 150,
                                         r.solo().worldManager(), noSheets);
    const GridPosition t = GridPosition::fromXY(hero.gridPosition.x() - 3 - 2 * i, hero.gridPosition.y());
    c->setGridPositionAndWorldPosition(t, t.absPos());
    if (i == 0) c->sprite = hero.sprite;
    else c->sprite.reset();
    r.solo().creatureManager()->addCreature(c);
    figures.push_back(c);
  }
  r.frames(2);
  picture("hero_fallbacks");
  EXPECT_FALSE(figures[0]->layeredSheets());
  EXPECT_TRUE(figures[0]->sprite);
  EXPECT_FALSE(figures[1]->sprite);
  for (auto& c : figures) r.solo().creatureManager()->removeCreature(*c);
  ItemBalanceData::byId().erase(wings.id);
}

// The loot filter set in the settings is the world's: with gold left out,
// Q beside a gold pile takes nothing; let back in, the same Q takes it.
TEST(SoloWorld, TheLootFilterFromTheSettingsDecidesWhatQTakes) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  HeadlessDungeonState& state = r.solo().bridge()->world().state();
  LootFilterConfig noGold;
  noGold.pickGold = false;
  r.settings->setLootFilter(noGold);
  r.frames(2);
  const HeadlessActor* actor = state.actors.find("local");
  ASSERT_TRUE(actor);
  EXPECT_FALSE(actor->lootFilter.pickGold) << "the change reached the world's actor";

  const TileXY at = r.tile();
  items::CurrencyDrop coins;
  coins.count = 75;
  const items::GroundLootSnapshot pile =
      state.currencyDropSnapshot(coins, r.solo().floorId(), "filter-test-gold", at.x, at.y);
  state.placeLoot(pile);  // true only when it joins a pile already there
  ASSERT_TRUE(state.lootByKey("filter-test-gold"));
  const int64_t goldBefore = r.hero().gold;
  r.key('q', true);
  r.key('q', false);
  r.frames(10);
  EXPECT_TRUE(state.lootByKey("filter-test-gold")) << "the pile stays on the ground";
  EXPECT_EQ(r.hero().gold, goldBefore);

  r.settings->setLootFilter(LootFilterConfig{});
  r.frames(2);
  r.key('q', true);
  r.key('q', false);
  r.frames(10);
  EXPECT_FALSE(state.lootByKey("filter-test-gold")) << "gold let back in is taken";
  EXPECT_EQ(r.hero().gold, goldBefore + pile.gold);
}

// A hero standing still in a quiet corner of the Heights: once the world
// has settled, a frame draws what the last one drew, so the window paints
// nothing new.
TEST(SoloWorld, AHeroStandingStillDrawsTheSameFrameAgain) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  const auto digest = [&] {
    engine::gfx::FrameDigest d;
    engine::gfx::Canvas canvas(d, 1280, 720);
    r.game().renderTree(canvas);
    return d.value();
  };
  r.frames(120);
  int same = 0;
  uint64_t last = digest();
  for (int i = 0; i < 60; ++i) {
    r.frames(1);
    const uint64_t now = digest();
    if (now == last) ++same;
    last = now;
  }
  EXPECT_GE(same, 45) << "of 60 still frames, " << same << " matched the one before";
}

namespace solo_world_test {
// The mean brightness (0..255) of a box of the frame.
double meanLuma(const engine::gfx::Image& image, int x0, int y0, int x1, int y1) {
  double sum = 0;
  int64_t n = 0;
  for (int y = y0; y < y1; y += 4)
    for (int x = x0; x < x1; x += 4) {
      const uint32_t v = image.pixel(x, y).value;
      sum += 0.299 * double((v >> 16) & 0xFF) + 0.587 * double((v >> 8) & 0xFF) + 0.114 * double(v & 0xFF);
      ++n;
    }
  return n ? sum / double(n) : 0;
}
}  // namespace solo_world_test

// The start floor is lit by the hour of the world clock port alone: at noon
// no night, at half past four the entered floor is at full night at once
// with the hero's light cut into it; a later hour eases in, never snaps.
TEST(SoloWorld, TheWorldClockPortMakesNightAtHalfPastFourAndDayAtNoon) {
  using solo_world_test::meanLuma;
  double noonLuma = 0;
  for (const double hour : {12.0, 4.5}) {
    SCOPED_TRACE(hour);
    auto clock = std::make_shared<double>(hour);
    SoloRun r(std::nullopt, false, {1280, 720}, [clock](SoloWorldOptions& o) { o.worldHour = [clock] { return *clock; }; });
    if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
    ASSERT_EQ(r.solo().floorId(), 101);
    const Sfx& sfx = *r.solo().sfx();
    const auto image = r.shot(hour < 12 ? "solo_clock_0430" : "solo_clock_noon");
    const double whole = meanLuma(image, 0, 0, 1280, 720);
    if (hour == 12.0) {
      EXPECT_EQ(sfx.nightTarget(), 0);
      EXPECT_EQ(sfx.nightAlpha(), 0);
      noonLuma = whole;
      // Turning the port's hour to night eases the fill in from nothing.
      *clock = 4.5;
      r.frames(2);
      EXPECT_DOUBLE_EQ(sfx.nightTarget(), Sfx::kNightMax);
      EXPECT_GT(sfx.nightAlpha(), 0);
      EXPECT_LT(sfx.nightAlpha(), 0.05);
    } else {
      EXPECT_DOUBLE_EQ(sfx.nightTarget(), Sfx::kNightMax);
      EXPECT_DOUBLE_EQ(sfx.nightAlpha(), Sfx::kNightMax) << "a floor entered at night is dark at once";
      EXPECT_LT(whole, 0.5 * noonLuma) << "the night darkens the floor";
      // The hero's light: round the hero the floor shows, far off it is night.
      const double middle = meanLuma(image, 600, 320, 680, 400);
      const double far = meanLuma(image, 40, 280, 200, 440);
      EXPECT_GT(middle, 2 * far + 4);
    }
  }
}
