// A new player's whole road through the real application root: the welcome
// page, a new character and its land, the boot into solo play, walking by
// keys and clicks, the bag, a fight with its loot, the city, the cellars and
// the first dungeon's second floor, the leave, and a second start over the
// same preferences file and keyring. Each "process" is a new UI root with its
// own stores; a window closed in play saves first.
// frames are 50 ms on the virtual clock. Pictures of every milestone go to
// build/screenshots/road_*.png.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "assets/bundle_asset_source.h"
#include "client/ingame/ingame_test_support.h"
#include "client/map/map_render_scene.h"
#include "components/catalogs/catalog_bootstrap.h"
#include "components/catalogs/creature_import.h"
#include "components/catalogs/dungeon_floors.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/creature_sheet_loader.h"
#include "components/game/creatures/monster.h"
#include "components/game/effects/blood_stain.h"
#include "components/game/effects/classic_effect.h"
#include "components/game/effects/kill_burst.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/stash_state_manager.h"
#include "components/game/map/path_finder.h"
#include "components/game/map/world_manager.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/game/world/dungeon_instance.h"
#include "components/game/world/my_game.h"
#include "components/game/world/my_world.h"
#include "components/game/world/offscreen_threats.h"
#include "components/game/world/solo_play_page.h"
#include "components/ui/entry/character_select_page.h"
#include "components/ui/entry/world_entry_services.h"
#include "components/ui/entry/world_game_view.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/ingame/game_boot_state.h"
#include "components/ui/ingame/main_game_view.h"
#include "components/ui/ingame/status_chips.h"
#include "components/game/progress_display.h"
#include "components/ui/my_app.h"
#include "imports/asset_source.h"
#include "platform/embed/plugins/secure_storage.h"
#include "platform/engine2d/game_view.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/runtime/window_close.h"
#include "platform/store/preferences.h"
#include "platform/testing/tester.h"
#include "platform/ui/keys.h"
#include "save/local_stores.h"
#include "save/save_repository.h"
#include "save/save_session.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/protocol/intents.h"

using namespace vorthune;
namespace fs = std::filesystem;
namespace find = engine::testing::find;
namespace keys = engine::ui::keys;

namespace solo_play_road_test {

int roadFolders = 0;

// What outlives a process: the folder of the preferences files, and the keyring.
struct RoadDisk {
  RoadDisk() {
    folder = fs::path(VORTHUNE_BUILD_DIR) / "test-scratch" /
             ("solo-play-road-" + std::to_string(::getpid()) + "-" + std::to_string(++roadFolders));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  ~RoadDisk() { fs::remove_all(folder); }
  std::string prefsText() const {
    std::ifstream in(folder / "prefs.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path folder;
  engine::MemorySecureStorage keyring;
};

// One run of the program: the application root in the test host over its
// own stores, entering the world the way the character list does.
struct RoadProcess {
  explicit RoadProcess(RoadDisk& d) : disk(d) {
    // The world's diagnostics go to the standard error: the road reads them.
    previousCerr = std::cerr.rdbuf(log.rdbuf());
    auto root = map_scene::bundleRoot();
    if (!root) return;
    bundle = true;
    ingametest::resetInGameStates();
    map_scene::loadBundle(t.executor(), *root);
    // Creature looks are cut from the bundle's images, as the program does.
    if (!CreatureImport::imageLoader()) {
      CreatureImport::setImageLoader(std::make_shared<CreatureSheetLoader>());
      ownLoader = true;
      // A catalogue an earlier test loaded without looks is read again.
      CreatureImport::reset();
    }
    previousAssets = CatalogAssets::install(std::make_shared<BundleAssetSource>(engine::AssetBundle::root()));
    DungeonFloors::reset();
    settingsPrefs = std::make_shared<engine::Preferences>(disk.folder / "settings.json");
    resetGameUiSettings(std::weak_ptr<engine::Preferences>(settingsPrefs));
    prefs = std::make_unique<engine::Preferences>(disk.folder / "prefs.json");
    hotbars = std::make_unique<HotbarLocalStore>(*prefs);
    repo = std::make_unique<SaveRepository>(*prefs, disk.keyring, *hotbars);
    session = std::make_unique<SaveSession>(*repo, *hotbars, marker);
    services.saves = repo.get();
    services.hotbars = hotbars.get();
    services.saveSession = session.get();
    services.serverPlay = &marker;
    services.boot = &boot;
    services.ensureCatalogs = [] {
      engine::Completer<void> done;
      auto loaded = CatalogBootstrap::ensureLoaded();
      loaded.then([loaded, done] {
        if (loaded.failed()) done.completeError(loaded.error());
        else done.complete();
      });
      return done.future();
    };
    auto* s = session.get();
    services.openGameView = [s](engine::ui::BuildContext& c, std::shared_ptr<CharacterSave> save) {
      return openWorldGameView(c, std::move(save), s);
    };
    installGameScreenPorts(shell->game);
    auto* services_ = &services;
    shell->entryPages.characterSelectSolo = [services_] {
      return engine::ui::V(engine::ui::make<CharacterSelectPage>(CharacterSelectMode::solo, services_));
    };
    t.mount(engine::ui::make<MyApp>(shell));
    settle(4);
  }
  ~RoadProcess() {
    std::cerr.rdbuf(previousCerr);
    std::cerr << log.str();
    if (!bundle) return;
    t.mount(engine::ui::sizedBox(1, 1));  // the world leaves before its stores and assets
    t.executor().runUntilIdle();
    session->clear();
    t.executor().runUntilIdle();
    offscreenThreats().clear();
    DungeonFloors::reset();
    CatalogAssets::install(previousAssets);
    if (ownLoader) {
      CreatureImport::setImageLoader(nullptr);
      CreatureImport::reset();
    }
    ingametest::resetInGameStates();
  }

  // ---- frames and waits (50 ms frames on the virtual clock)
  void frame() { t.pump(engine::milliseconds(50)); }
  void settle(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  bool until(const std::function<bool()>& done, int frames = 400) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      frame();
    }
    return done();
  }
  template <class T>
  T await(engine::Future<T> f) {
    until([&f] { return f.isReady(); });
    return f.get();
  }
  bool shown(const std::string& key) const { return t.exists(find::byKey(key)); }
  void tapKey(const std::string& key) {
    t.tap(find::byKey(key));
    settle(2);
  }
  // Pixels where what the frames drew (changed areas only, as the window
  // sees them) differs from a full paint: beside the world's window (the top
  // bar and the docked panes) or over the whole screen, the world with them.
  // The frames are kept as a picture.
  int framesDifferFromFullPaint(const std::string& name, bool besideTheWorldOnly) {
    const auto full = t.renderImage();
    const auto& frames = t.frameImage();
    if (full.width() != frames.width() || full.height() != frames.height()) return -1;
    const auto world = t.rectOf(find::byType<engine::e2d::GameView>());
    auto inWorld = [&](int x, int y) { return x >= world.left && x < world.right && y >= world.top && y < world.bottom; };
    int differing = 0, left = full.width(), top = full.height(), right = -1, bottom = -1;
    for (int y = 0; y < full.height(); ++y)
      for (int x = 0; x < full.width(); ++x)
        if (!(besideTheWorldOnly && inWorld(x, y)) && full.premultipliedPixel(x, y) != frames.premultipliedPixel(x, y)) {
          ++differing;
          left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
        }
    if (differing) std::cerr << name << ": frames differ in " << left << "," << top << " to " << right << "," << bottom << "\n";
    auto dir = fs::path(VORTHUNE_BUILD_DIR) / "screenshots";
    fs::create_directories(dir);
    frames.writePng((dir / ("road_" + shotPrefix + name + "_frames.png")).string());
    return differing;
  }
  void shot(const std::string& name) {
    auto dir = fs::path(VORTHUNE_BUILD_DIR) / "screenshots";
    fs::create_directories(dir);
    EXPECT_TRUE(t.screenshot((dir / ("road_" + shotPrefix + name + ".png")).string()));
  }

  // ---- the world inside the game screen
  bool inWorld() const {
    if (!t.exists(find::byType<engine::e2d::GameView>())) return false;
    auto* w = const_cast<RoadProcess*>(this)->soloOrNull();
    return w && w->bootstrapped();
  }
  SoloWorld* soloOrNull() {
    if (!t.exists(find::byType<engine::e2d::GameView>())) return nullptr;
    auto& view = t.stateOf<engine::e2d::GameViewElement>(find::byType<engine::e2d::GameView>());
    auto* game = dynamic_cast<MyGame*>(view.game());
    if (!game) return nullptr;
    auto* world = dynamic_cast<MyWorld*>(&game->world());
    return world ? dynamic_cast<SoloWorld*>(&world->services()) : nullptr;
  }
  MyWorld& myWorld() {
    auto& view = t.stateOf<engine::e2d::GameViewElement>(find::byType<engine::e2d::GameView>());
    return dynamic_cast<MyWorld&>(view.game()->world());
  }
  MyGame& game() {
    auto& view = t.stateOf<engine::e2d::GameViewElement>(find::byType<engine::e2d::GameView>());
    return dynamic_cast<MyGame&>(*view.game());
  }
  SoloWorld& solo() { return *soloOrNull(); }
  Character& hero() { return *solo().hero(); }
  TileXY tile() { return {hero().gridPosition.x(), hero().gridPosition.y()}; }
  bool onTile() {
    return hero().position.x == double(tile().x) * 16 && hero().position.y == double(tile().y) * 16;
  }

  // A held key: down, frames, up, then the walk settles.
  void hold(uint32_t keyval, int frames) {
    t.sendKey(keyval, engine::KeyPhase::Down);
    settle(frames);
    t.sendKey(keyval, engine::KeyPhase::Up);
    until([&] { return onTile() && !hero().moving(); }, 40);
  }
  void press(uint32_t keyval) {
    t.sendKey(keyval, engine::KeyPhase::Down);
    frame();
    t.sendKey(keyval, engine::KeyPhase::Up);
    frame();
  }
  // A click on a tile of the floor on view.
  void clickTile(TileXY at) {
    const auto stage = t.rectOf(find::byKey(SoloPlayPage::kGameViewKey));
    const Vector2 s = game().camera().worldToScreen({double(at.x) * 16 + 8, double(at.y) * 16 + 8});
    t.tapAt({stage.left + s.x, stage.top + s.y});
    frame();
  }
  // Walks to `goal` the way a player does: the whole way planned on the
  // floor's obstacles, then clicks on a tile a few steps ahead, one after
  // another, until the hero stands within `near` of the goal.
  bool walkTo(TileXY goal, int near = 0, int frames = 1600, const std::function<bool()>& stopWhen = nullptr) {
    const int64_t floor = solo().floorId();
    for (int spent = 0; spent < frames;) {
      if (solo().floorId() != floor) return true;  // a stair on the way took us
      if (stopWhen && onTile() && stopWhen()) return true;
      const TileXY at = tile();
      if (std::max(std::abs(at.x - goal.x), std::abs(at.y - goal.y)) <= near) return true;
      TileXY step = goal;
      if (std::max(std::abs(at.x - goal.x), std::abs(at.y - goal.y)) > 3) {
        // Far off: plan to the goal (or beside it, when the goal itself is
        // no open floor, as a stair may be) and click a few steps ahead.
        PathFinder planner(solo().worldManager()->getObstaclesLayer());
        PathFinder::Options o;
        o.maxExpansions = 400000;
        o.pathLimit = 100000;
        o.opensDoors = true;
        PathFindResult found;
        for (int r = 0; r <= 3 && found.path.empty(); ++r)
          for (int dy = -r; dy <= r && found.path.empty(); ++dy)
            for (int dx = -r; dx <= r && found.path.empty(); ++dx)
              found = planner.findPathResult(at.x, at.y, goal.x + dx, goal.y + dy, nullptr, 10, 14, o);
        if (found.path.empty()) {
          std::cout << "no way from " << at.x << "," << at.y << " to " << goal.x << "," << goal.y << " on floor "
                    << floor << " (status " << int(found.status) << ")\n";
          return false;
        }
        // A few steps ahead: the click stays on the world, clear of the HUD.
        const auto& ahead = found.path[std::min<size_t>(found.path.size() - 1, 3)];
        step = {ahead.x(), ahead.y()};
      }
      clickTile(step);
      for (int i = 0; i < 60 && spent < frames; ++i, ++spent) {
        frame();
        if (solo().floorId() != floor) return true;
        if (stopWhen && onTile() && stopWhen()) return true;
        if (tile() == step || (!hero().moving() && i > 4)) break;
      }
    }
    return false;
  }

  std::string floorName() {
    const DungeonFloor* f = DungeonFloors::byId(solo().floorId());
    return f ? f->name : std::string();
  }
  // The instance the hero is in, as the client built it: its class, seed
  // and floors (ids and names); none outside one.
  std::string instanceOpening() {
    auto cur = DungeonInstanceService::current();
    if (!cur) return {};
    std::ostringstream out;
    out << cur->classDef.id << " seed " << cur->seed << " floors";
    for (int64_t f : cur->floorIds) {
      const DungeonFloor* floor = DungeonFloors::byId(f);
      out << " " << f << ":" << (floor ? floor->name : std::string("?"));
    }
    return out.str();
  }
  // Its generated floors, tile for tile.
  std::vector<GeneratedFloorData> instanceFloors() {
    auto cur = DungeonInstanceService::current();
    return cur ? cur->floors : std::vector<GeneratedFloorData>{};
  }
  // The seconds the dungeon's countdown shows; -1 without one.
  int64_t closesIn() {
    if (!t.exists(find::textContaining("Dungeon closes in"))) return -1;
    const std::string text = t.textOf(find::textContaining("Dungeon closes in"));
    return std::stoll(text.substr(text.find_last_of(' ') + 1));
  }
  std::optional<DungeonStair> stairWhere(const std::function<bool(const DungeonStair&)>& pick,
                                        bool orTeleport = false) {
    const DungeonFloor* f = DungeonFloors::byId(solo().floorId());
    if (!f) return std::nullopt;
    for (const auto& st : f->stairs)
      if ((orTeleport || !st.isTeleport()) && pick(st)) return st;
    return std::nullopt;
  }

  // The world's living monsters on the viewed floor, and how many of them
  // the client has no creature for (an undrawn monster that still bites).
  std::pair<size_t, size_t> worldMonstersAndUnshown() {
    size_t total = 0, unshown = 0;
    for (const auto* m : solo().bridge()->world().state().monstersOnFloor(solo().floorId())) {
      if (!m->alive) continue;
      ++total;
      if (!solo().creatureManager()->findMonster(m->entityId)) ++unshown;
    }
    return {total, unshown};
  }
  size_t livingMonstersOnViewedFloor() {
    size_t n = 0;
    for (Monster* m : livingMonsters()) n += m->simFloor() == solo().floorId();
    return n;
  }
  std::vector<Monster*> livingMonsters() {
    std::vector<Monster*> out;
    for (const auto& c : solo().creatureManager()->members())
      if (c->kind() == CreatureKind::monster && !c->dead()) out.push_back(static_cast<Monster*>(c.get()));
    return out;
  }
  // Chebyshev tiles from the hero to a creature.
  int64_t tilesTo(const Creature& c) {
    return std::max(std::abs(c.gridPosition.x() - tile().x), std::abs(c.gridPosition.y() - tile().y));
  }
  Monster* nearestMonster() {
    Monster* best = nullptr;
    for (Monster* m : livingMonsters())
      if (m->simFloor() == solo().floorId() && (!best || tilesTo(*m) < tilesTo(*best))) best = m;
    return best;
  }
  // The arrows as the hero's gear (what the simulation's equipment events
  // left there, and what the gear pane shows) and the HUD chip count them.
  struct ArrowCounts {
    int64_t hero = -1, chip = -1;
  };
  ArrowCounts arrows() {
    ArrowCounts n;
    n.hero = hero().equipment.ammo() ? hero().equipment.ammo()->count() : 0;
    if (auto r = readHudStatus()) n.chip = ammoHudRow(*r).ammoCount;
    return n;
  }
  template <class T>
  int countInWorld() {
    int n = 0;
    std::function<void(const engine::e2d::Component&)> visit = [&](const engine::e2d::Component& c) {
      if (dynamic_cast<const T*>(&c)) ++n;
      for (const auto& child : c.children()) visit(*child);
    };
    visit(myWorld());
    return n;
  }
  int64_t bagCount(int64_t classId) {
    int64_t n = 0;
    for (const auto& i : hero().inventory.items)
      if (i && i->classId == classId) n += i->count();
    return n;
  }
  int64_t bagItems() {
    int64_t n = 0;
    for (const auto& i : hero().inventory.items)
      if (i) n += i->count();
    return n;
  }

  // Lines of the log that contain `part`.
  int logLines(const std::string& part) const {
    std::istringstream in(log.str());
    int n = 0;
    for (std::string line; std::getline(in, line);)
      if (line.find(part) != std::string::npos) ++n;
    return n;
  }

  RoadDisk& disk;
  std::string shotPrefix;
  std::stringstream log;
  std::streambuf* previousCerr = nullptr;
  bool bundle = false;
  bool ownLoader = false;
  engine::testing::Tester t{{1280, 720}};
  std::shared_ptr<AssetSource> previousAssets;
  std::shared_ptr<engine::Preferences> settingsPrefs;
  std::unique_ptr<engine::Preferences> prefs;
  std::unique_ptr<HotbarLocalStore> hotbars;
  std::unique_ptr<SaveRepository> repo;
  ServerPlaySession marker;
  std::unique_ptr<SaveSession> session;
  WorldEntryBoot boot;
  WorldEntryServices services;
  // The shell's record the app owns, as the program's start fills it.
  std::shared_ptr<ShellServices> shell = std::make_shared<ShellServices>();
};

constexpr uint32_t kKeyD = 'd';
constexpr uint32_t kKeyI = 'i';
constexpr uint32_t kKeyQ = 'q';

}  // namespace solo_play_road_test

using solo_play_road_test::RoadDisk;
using solo_play_road_test::RoadProcess;

namespace solo_play_road_test {

// The road from the welcome page to a second start. With `farRoad` it also
// fights at the meadow, crosses the city and goes down to the first
// dungeon's second floor before it leaves.
void playRoad(bool farRoad) {
  // The same dungeon floors every run (a debug build's seam): the road's
  // walks and fights are planned over them.
  ::setenv("VORTHUNE_SIM_SEED", "7", 1);
  struct UnsetSeed {
    ~UnsetSeed() { ::unsetenv("VORTHUNE_SIM_SEED"); }
  } unsetSeed;
  RoadDisk disk;
  TileXY quitTile{};
  int64_t quitFloor = 0, quitHp = 0, quitExperience = 0, quitGold = 0, quitBag = 0, quitCountdown = -1;
  size_t quitFloorMonsters = 0;
  std::string quitInstance, quitFloorName;
  std::vector<GeneratedFloorData> quitInstanceFloors;
  {
    RoadProcess a(disk);
    if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
    a.shotPrefix = farRoad ? "far_" : "";
    ingametest::RecordedSounds sounds;

    // ---- entry: the welcome page, a new character, its land
    ASSERT_TRUE(a.shown("welcome-solo-button"));
    a.shot("welcome");
    a.tapKey("welcome-solo-button");
    ASSERT_TRUE(a.until([&] { return a.shown("character-select-page") && !a.shown("character-select-loading"); }));
    EXPECT_TRUE(a.t.exists(find::text("Create character")));
    a.tapKey("character-select-create");
    ASSERT_TRUE(a.until([&] { return a.shown("create-character-dialog"); }));
    a.t.enterText(find::byKey("create-name-field"), "aragorn");
    EXPECT_EQ(a.t.textOf(find::byKey("create-weapon-name")), "Bow");
    a.shot("create_dialog");
    a.tapKey("create-submit");
    ASSERT_TRUE(a.until([&] { return a.shown("residency-picker"); }));
    a.tapKey("residency-card-mainland");
    EXPECT_EQ(a.t.textOf(find::byKey("residency-confirm")), "Live in Vyre Watch");
    a.shot("residency");
    a.t.tap(find::byKey("residency-confirm"));
    // The save is stored, sealed, before play.
    ASSERT_TRUE(a.until([&] { return a.boot.active() || a.shown("world-entry-boot") || a.inWorld(); }));
    auto stored = a.await(a.repo->listSaves());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "Aragorn");
    EXPECT_EQ(disk.prefsText().find("Aragorn"), std::string::npos);
    // The boot overlay runs its stages and ends.
    ASSERT_TRUE(a.until([&] { return a.t.exists(find::byKey("game-boot-overlay")) || a.inWorld(); }, 200));
    if (a.t.exists(find::byKey("game-boot-overlay"))) a.shot("boot");
    ASSERT_TRUE(a.until([&] { return a.inWorld() && !gameBootState().active(); }, 2000)) << "the world did not open";
    a.settle(4);
    EXPECT_FALSE(a.t.exists(find::byKey("game-boot-overlay")));
    a.shot("start");
    // The window shows only what the frames drew: the top bar and the panes
    // that came with the end of the boot must be among it.
    EXPECT_EQ(a.framesDifferFromFullPaint("start", true), 0) << "the frames left part of the HUD unpainted";
    EXPECT_EQ(a.framesDifferFromFullPaint("start_screen", false), 0) << "the frames left part of the screen unpainted";

    auto& hero = a.hero();
    EXPECT_EQ(hero.displayName, "Aragorn");
    EXPECT_EQ(a.solo().floorId(), 101);
    EXPECT_EQ(a.tile(), (TileXY{101, 107}));
    EXPECT_EQ(hero.level, 1);
    EXPECT_EQ(a.solo().actionBar[0], std::optional<int64_t>(9001));
    ASSERT_TRUE(hero.equipment.at(Character::kWeaponSlot));
    EXPECT_EQ(hero.equipment.at(Character::kWeaponSlot)->classId, Character::kStarterBowClass);
    ASSERT_TRUE(hero.equipment.at(Equipment::kAmmoSlot));
    EXPECT_EQ(Equipment::kAmmoSlot, 6);
    EXPECT_EQ(hero.equipment.at(Equipment::kAmmoSlot)->count(), 200);

    // ---- walking: a held D walks east tile by tile through the simulation
    std::vector<MoveStartIntent> moves;
    a.solo().onIntent = [&](const SimIntentPtr& i) {
      if (i->kind() == MoveStartIntent::kKind) moves.push_back(static_cast<const MoveStartIntent&>(*i));
    };
    const TileXY start = a.tile();
    a.hold(solo_play_road_test::kKeyD, 12);
    const TileXY east = a.tile();
    EXPECT_GT(east.x, start.x);
    EXPECT_EQ(east.y, start.y);
    EXPECT_TRUE(a.onTile()) << "a released key stops on a tile";
    EXPECT_EQ(int64_t(moves.size()), east.x - start.x) << "one move start a step";
    for (const auto& m : moves) EXPECT_EQ(m.floorId, 101);
    auto actor = a.solo().bridge()->world().localActor();
    ASSERT_TRUE(actor);
    EXPECT_NEAR(actor->worldX, double(east.x) * 16, 1.0) << "the simulation took every step";
    // A click six tiles away walks the planned route there.
    const TileXY six{east.x + 6, east.y};
    a.clickTile(six);
    EXPECT_TRUE(a.until([&] { return a.tile() == six && a.onTile(); }, 120))
        << "at " << a.tile().x << "," << a.tile().y;
    a.shot("walked");
    EXPECT_EQ(a.framesDifferFromFullPaint("walked_screen", false), 0) << "the frames left part of the screen unpainted";

    // ---- the bag: I opens it over the world, I closes it, keys walk again
    sounds.cues->clear();
    a.press(solo_play_road_test::kKeyI);
    a.settle(2);
    EXPECT_NE(std::find(sounds.cues->begin(), sounds.cues->end(), "ui/open_bag"), sounds.cues->end());
    a.shot("bag");
    EXPECT_EQ(a.framesDifferFromFullPaint("bag_screen", false), 0) << "the frames left part of the screen unpainted";
    a.press(solo_play_road_test::kKeyI);
    a.settle(2);
    const TileXY beforeKeys = a.tile();
    a.hold(solo_play_road_test::kKeyD, 6);
    EXPECT_GT(a.tile().x, beforeKeys.x) << "keys walk again once the bag is closed";

    if (farRoad) {
      // ---- fight and loot at the meadow
      // A new hunter stops at the meadow's edge, where the first monster
      // comes within the bow's reach, instead of walking into the middle of
      // the pack: at level 1 the pack (rats and a grey wolf) is too strong.
      auto inReach = [&] {
        Monster* m = a.nearestMonster();
        return m && a.tilesTo(*m) <= 5;
      };
      ASSERT_TRUE(a.walkTo({120, 90}, 2, 1600, inReach)) << "at " << a.tile().x << "," << a.tile().y;
      ASSERT_TRUE(a.until([&] { return !a.livingMonsters().empty(); }, 200)) << "monsters at the meadow";
      std::cout << "fight from " << a.tile().x << "," << a.tile().y << ", nearest "
                << (a.nearestMonster() ? a.nearestMonster()->displayName : std::string("none")) << " at "
                << (a.nearestMonster() ? a.tilesTo(*a.nearestMonster()) : -1) << " tiles\n";
      const int stainsBefore = a.countInWorld<BloodStain>();
      const int burstsBefore = a.countInWorld<KillBurst>();
      const int64_t expBefore = a.hero().experience;
      const int64_t goldBefore = a.hero().gold;
      const int64_t bagBefore = a.bagItems();
      const int64_t arrowsBefore = a.hero().equipment.at(Equipment::kAmmoSlot)->count();
      // Space targets the nearest monster; the bow shoots it until it dies.
      // Where each monster on screen stood when Space went down (Chebyshev
      // tiles, the distance the target rule ranks by).
      std::map<Creature*, double> spaceDistance;
      double nearestOnScreen = 1e9;
      for (Monster* m : a.livingMonsters())
        if (a.hero().isSpaceTargetable(*m) && a.hero().isOnCamera(*m)) {
          spaceDistance[m] = combatDistanceSqm(a.hero().position, m->position);
          nearestOnScreen = std::min(nearestOnScreen, spaceDistance[m]);
        }
      a.press(engine::ui::keys::space.keyval);
      Creature* target = a.hero().target();
      ASSERT_TRUE(target) << "Space chose no target";
      // A rat or the wolf, whichever stands nearest; the two frames of the
      // press let the pack shuffle a little.
      ASSERT_TRUE(spaceDistance.count(target)) << "the target was on screen";
      EXPECT_LE(spaceDistance[target], nearestOnScreen + 0.5) << "Space picks the nearest";
      a.shot("fight");
      TileXY fallen{target->gridPosition.x(), target->gridPosition.y()};
      ASSERT_TRUE(a.until([&] {
        for (Monster* m : a.livingMonsters())
          if (m == target) {
            fallen = {m->gridPosition.x(), m->gridPosition.y()};
            return false;
          }
        return true;
      }, 1200)) << "the target did not die; arrows " << a.hero().equipment.at(Equipment::kAmmoSlot)->count() << ", hero HP " << a.hero().hitPoints;
      a.settle(2);
      a.shot("kill");
      EXPECT_LT(a.hero().equipment.at(Equipment::kAmmoSlot)->count(), arrowsBefore) << "arrows flew";
      // One count of arrows: the chip shows what the simulation holds.
      a.settle(22);  // the chip reads once a second
      {
        const auto n = a.arrows();
        EXPECT_EQ(n.chip, n.hero);
        // The chip and the docked gear pane's arrows cell both show it.
        EXPECT_EQ(a.t.count(find::text(std::to_string(n.hero))), 2u) << "the gear pane shows the arrows left";
      }
      // The top bar's level and the experience bar follow the hero.
      EXPECT_EQ(playerProgress().level(), a.hero().level);
      EXPECT_EQ(playerProgress().experience(), a.hero().experience);
      EXPECT_EQ(a.countInWorld<BloodStain>(), stainsBefore + 1);
      EXPECT_EQ(a.countInWorld<KillBurst>(), burstsBefore + 1);
      EXPECT_GT(a.hero().experience, expBefore);
      EXPECT_EQ(a.logLines("[play] kill"), 1) << "one kill event";
      // Its pile: walk beside it and pull the loot with Q.
      a.settle(4);
      a.walkTo(fallen, 1, 200);
      a.press(solo_play_road_test::kKeyQ);
      a.until([&] { return a.hero().gold > goldBefore || a.bagItems() > bagBefore; }, 200);
      a.shot("loot");
      EXPECT_TRUE(a.hero().gold > goldBefore || a.bagItems() > bagBefore) << "the pile was taken";
      a.settle(2);
      actor = a.solo().bridge()->world().localActor();
      ASSERT_TRUE(actor);
      EXPECT_EQ(actor->gold, a.hero().gold);

      // ---- the city: the stair at (80, 116) leads to Vyre Watch
      ASSERT_TRUE(a.walkTo({80, 116}, 0, 3000)) << "at " << a.tile().x << "," << a.tile().y;
      ASSERT_TRUE(a.until([&] { return a.solo().floorId() == 100; }, 200));
      a.shot("travel_veil");
      ASSERT_TRUE(a.until([&] { return !a.myWorld().floorChangeInFlight(); }, 400));
      a.settle(4);
      EXPECT_LE(std::abs(a.tile().x - 100), 1);
      EXPECT_LE(std::abs(a.tile().y - 127), 1);
      a.shot("city");

      // ---- the city's stash, by a tap on its tile: the hero walks up and it opens
      ASSERT_TRUE(a.walkTo({130, 100}, 0, 3000)) << "at " << a.tile().x << "," << a.tile().y;
      a.clickTile({130, 98});
      ASSERT_TRUE(a.until([&] { return a.shown("stash-panel"); }, 200)) << "the stash did not open";
      a.settle(4);
      EXPECT_TRUE(a.t.exists(find::text("Account Stash")));
      a.shot("stash");
      a.tapKey("inventory-close");
      ASSERT_TRUE(a.until([&] { return !a.shown("stash-panel"); }, 40));

      // ---- the cellars and the Rat Warrens
      ASSERT_TRUE(a.walkTo({130, 101}, 0, 3000)) << "at " << a.tile().x << "," << a.tile().y;
      ASSERT_TRUE(a.until([&] { return a.solo().floorId() != 100 && !a.myWorld().floorChangeInFlight(); }, 400));
      const int64_t cellars = a.solo().floorId();
      a.settle(4);
      a.shot("cellars");
      // The cellar's chest, by a tap beside it: its transfer view opens.
      ASSERT_TRUE(a.walkTo({107, 97}, 0, 3000)) << "at " << a.tile().x << "," << a.tile().y;
      a.clickTile({108, 97});
      ASSERT_TRUE(a.until([&] { return a.shown("transfer-panel"); }, 200)) << "the chest did not open";
      a.settle(4);
      a.shot("cellar_chest");
      a.tapKey("inventory-close");
      ASSERT_TRUE(a.until([&] { return !a.shown("transfer-panel"); }, 40));
      ASSERT_TRUE(a.walkTo({158, 136}, 0, 3000)) << "at " << a.tile().x << "," << a.tile().y;
      ASSERT_TRUE(a.until([&] { return a.solo().floorId() != cellars && !a.myWorld().floorChangeInFlight(); }, 600));
      a.settle(4);
      a.shot("warren_mouth");
      const int64_t mouth = a.solo().floorId();
      EXPECT_LT(mouth, 0) << "an instance floor";
      EXPECT_EQ(a.floorName(), "Warren Mouth");
      {
        // The instance's monsters are placed by the world: each is drawn.
        const auto [total, unshown] = a.worldMonstersAndUnshown();
        EXPECT_GT(total, 0u) << "the first floor has monsters";
        EXPECT_EQ(unshown, 0u) << "monsters the client does not draw";
      }
      EXPECT_TRUE(a.t.exists(find::textContaining("Dungeon closes in")));
      EXPECT_EQ(a.logLines("[play] instance rat_warrens"), 1) << "the opening is logged with its seed";

      // Its stair down leads to the second floor, and back up.
      auto down = a.stairWhere([&](const DungeonStair& st) { return st.toFloor < 0 && st.toFloor != mouth; });
      ASSERT_TRUE(down) << "no stair down on the first floor";
      ASSERT_TRUE(a.walkTo({down->x, down->y}, 0, 3000)) << "at " << a.tile().x << "," << a.tile().y;
      ASSERT_TRUE(a.until([&] { return a.solo().floorId() != mouth && !a.myWorld().floorChangeInFlight(); }, 600));
      a.settle(4);
      EXPECT_EQ(a.floorName(), "Gnawed Tunnels");
      {
        const auto [total, unshown] = a.worldMonstersAndUnshown();
        EXPECT_GT(total, 0u) << "the second floor has monsters";
        EXPECT_EQ(unshown, 0u) << "monsters the client does not draw";
      }
      a.shot("gnawed_tunnels");
      quitInstance = a.instanceOpening();
      EXPECT_FALSE(quitInstance.empty()) << "the opening names its seed and floors";
      quitInstanceFloors = a.instanceFloors();
      quitCountdown = a.closesIn();
      quitFloorMonsters = a.worldMonstersAndUnshown().first;
      EXPECT_GT(quitCountdown, 0);
      EXPECT_LE(quitCountdown, 900);
    }  // farRoad

    quitTile = a.tile();
    quitFloor = a.solo().floorId();
    quitFloorName = a.floorName();

    // ---- leave: Escape, the settings sheet, exit
    a.press(keys::escape.keyval);
    a.settle(4);
    ASSERT_TRUE(a.shown("settings-exit-button"));
    // The way out sits at the foot of the sheet: the wheel scrolls there.
    {
      const double top = a.t.rectOf(find::byKey("settings-exit-button")).top;
      a.t.scrollAt({400, 500}, 48);
      a.settle(2);
      EXPECT_LT(a.t.rectOf(find::byKey("settings-exit-button")).top, top) << "the wheel scrolls the sheet";
    }
    for (int i = 0; i < 20 && a.t.rectOf(find::byKey("settings-exit-button")).bottom > 700; ++i) {
      a.t.dragFrom({400, 650}, {0, -450});
      a.settle(3);
    }
    a.shot("settings");
    quitHp = a.hero().hitPoints;
    quitExperience = a.hero().experience;
    quitGold = a.hero().gold;
    quitBag = a.bagItems();
    // One persist on the way out: every write seals the record afresh
    // (a new nonce), so each one shows as a new record text.
    const std::string recordKey = SaveRepository::_saveKey(a.await(a.repo->listSaves()).at(0).id);
    std::string lastRecord = a.prefs->getString(recordKey).value_or("");
    int writes = 0;
    a.t.tap(find::byKey("settings-exit-button"));
    ASSERT_TRUE(a.until([&] {
      const std::string now = a.prefs->getString(recordKey).value_or("");
      if (now != lastRecord) ++writes, lastRecord = now;
      return a.shown("character-select-page") && !a.t.exists(find::byType<engine::e2d::GameView>());
    }, 400));
    a.settle(2);
    if (a.prefs->getString(recordKey).value_or("") != lastRecord) ++writes;
    EXPECT_EQ(writes, 1) << "one persist on the way out";
    a.settle(4);
    a.shot("list_after_leave");
    auto listed = a.await(a.repo->listSaves());
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed[0].name, "Aragorn");
    EXPECT_EQ(listed[0].world.gridX, quitTile.x);
    EXPECT_EQ(listed[0].world.gridY, quitTile.y);
    EXPECT_EQ(a.logLines("placeholder"), 0);
    EXPECT_EQ(a.logLines("missing"), 0);
  }

  // ---- a fresh start over the same preferences file and keyring
  {
    RoadProcess b(disk);
    b.shotPrefix = farRoad ? "far_" : "";
    b.tapKey("welcome-solo-button");
    ASSERT_TRUE(b.until([&] { return b.shown("character-select-page") && !b.shown("character-select-loading"); }));
    auto saves = b.await(b.repo->listSaves());
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_TRUE(b.t.exists(find::text("Aragorn")));
    b.shot("list_after_restart");
    b.tapKey("character-card-enter-" + saves[0].id);
    ASSERT_TRUE(b.until([&] { return b.inWorld() && !gameBootState().active(); }, 2000));
    b.settle(4);
    b.shot("restored");
    // Back inside the instance it left: the same class, seed and floors,
    // rebuilt tile for tile, with its countdown still running.
    EXPECT_EQ(b.floorName(), quitFloorName);
    EXPECT_EQ(b.instanceOpening(), quitInstance);
    EXPECT_TRUE(b.instanceFloors() == quitInstanceFloors) << "the restored floors are the ones that were left";
    if (farRoad) {
      auto sim = b.solo().bridge()->world().activeInstance();
      ASSERT_TRUE(sim) << "the simulation holds the reopened instance";
      EXPECT_EQ(sim->floorIds, DungeonInstanceService::current()->floorIds);
      const int64_t left = b.closesIn();
      EXPECT_GT(left, 0);
      EXPECT_LE(left, quitCountdown) << "the countdown goes on from where it was";
      // The floor's monsters come back once: drawn, and not twice over.
      const auto [total, unshown] = b.worldMonstersAndUnshown();
      EXPECT_EQ(unshown, 0u);
      EXPECT_EQ(b.livingMonstersOnViewedFloor(), total);
      EXPECT_GT(total, 0u);
      EXPECT_LE(total, quitFloorMonsters) << "no monster of the floor is doubled by the restart";
    }
    EXPECT_EQ(b.hero().displayName, "Aragorn");
    EXPECT_EQ(b.solo().floorId(), quitFloor);
    EXPECT_EQ(b.tile(), quitTile);
    EXPECT_EQ(b.hero().hitPoints, quitHp);
    EXPECT_EQ(b.hero().experience, quitExperience);
    EXPECT_EQ(b.hero().gold, quitGold);
    EXPECT_EQ(b.bagItems(), quitBag);
    // The HUD reads the restored hero: its arrows chip and its level.
    b.settle(22);
    const auto n = b.arrows();
    EXPECT_GT(n.hero, 0);
    EXPECT_EQ(n.chip, n.hero);
    EXPECT_TRUE(b.shown("ammo-chip")) << "the arrows chip after a restart";
    EXPECT_EQ(playerProgress().level(), b.hero().level);
  }
  EXPECT_EQ(disk.prefsText().find("Aragorn"), std::string::npos) << "the character is sealed";
}

}  // namespace solo_play_road_test

TEST(SoloPlayRoad, ANewCharacterWalksOpensItsBagLeavesAndIsFoundWhereItStoodAfterARestart) {
  solo_play_road_test::playRoad(false);
}

// The far road: a new hunter fights at the meadow's edge (the middle of the
// pack, rats and a grey wolf, is too strong at level 1), takes the pile,
// crosses the city to the cellars, opens the Rat Warrens and goes one floor
// down before it leaves; the second start reopens the same instance there.
TEST(SoloPlayRoad, TheFarRoadFightsCrossesTheCityAndComesBackOnTheDungeonsSecondFloor) {
  solo_play_road_test::playRoad(true);
}

namespace solo_play_road_test {

// A new "Aragorn" the short way: the welcome page, the create dialog, the
// land, and the world once its boot has ended.
void enterAsNewHunter(RoadProcess& a) {
  a.tapKey("welcome-solo-button");
  ASSERT_TRUE(a.until([&] { return a.shown("character-select-page") && !a.shown("character-select-loading"); }));
  a.tapKey("character-select-create");
  ASSERT_TRUE(a.until([&] { return a.shown("create-character-dialog"); }));
  a.t.enterText(find::byKey("create-name-field"), "aragorn");
  a.tapKey("create-submit");
  ASSERT_TRUE(a.until([&] { return a.shown("residency-picker"); }));
  a.tapKey("residency-card-mainland");
  a.t.tap(find::byKey("residency-confirm"));
  ASSERT_TRUE(a.until([&] { return a.inWorld() && !gameBootState().active(); }, 2400)) << "the world did not open";
  a.settle(4);
}

}  // namespace solo_play_road_test

// The window's close button in play: the close waits for a save of the
// hero where it stands, and that save is on disk before the process ends
// (read back here by stores of its own, as the next start would).
TEST(SoloPlayRoad, AWindowClosedDuringPlaySavesTheHeroWhereItStandsFirst) {
  RoadDisk disk;
  TileXY closedAt{};
  {
    RoadProcess a(disk);
    if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
    a.shotPrefix = "close_";
    solo_play_road_test::enterAsNewHunter(a);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    const TileXY start = a.tile();
    a.hold(solo_play_road_test::kKeyD, 12);
    closedAt = a.tile();
    ASSERT_NE(closedAt, start);
    auto listed = a.await(a.repo->listSaves());
    ASSERT_EQ(listed.size(), 1u);
    ASSERT_NE(listed[0].world.gridX, closedAt.x) << "nothing saved the walk before the close";

    auto closing = engine::WindowCloseHooks::run();
    ASSERT_TRUE(a.until([&] { return closing.isReady(); }, 60)) << "the close waited past its bound";
    EXPECT_FALSE(closing.hasError());
    a.shot("closed");

    engine::Preferences onDisk(disk.folder / "prefs.json");
    HotbarLocalStore hotbars(onDisk);
    SaveRepository repo(onDisk, disk.keyring, hotbars);
    auto saved = a.await(repo.listSaves());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].world.gridX, closedAt.x);
    EXPECT_EQ(saved[0].world.gridY, closedAt.y);
  }
  RoadProcess b(disk);
  b.shotPrefix = "close_";
  auto saves = b.await(b.repo->listSaves());
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].world.gridX, closedAt.x);
  EXPECT_EQ(saves[0].world.gridY, closedAt.y);
}

// The one door: on the road every intent the world's simulation takes is
// the very intent its client runtime was handed, in the same order, whether
// the hero walks, shoots, casts, changes its gear, asks the stash or travels.
TEST(SoloPlayRoad, EveryIntentTheWorldTakesPassedTheClientRuntime) {
  ::setenv("VORTHUNE_SIM_SEED", "7", 1);
  struct UnsetSeed {
    ~UnsetSeed() { ::unsetenv("VORTHUNE_SIM_SEED"); }
  } unsetSeed;
  RoadDisk disk;
  RoadProcess a(disk);
  if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
  a.shotPrefix = "door_";
  solo_play_road_test::enterAsNewHunter(a);
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  ASSERT_TRUE(a.solo().runtime());
  std::vector<SimIntentPtr> seen, taken;
  a.solo().onIntent = [&](const SimIntentPtr& i) { seen.push_back(i); };
  a.solo().bridge()->onIntentTaken = [&](const SimIntentPtr& i) { taken.push_back(i); };
  auto tookA = [&](SimIntentKind kind) {
    return std::any_of(taken.begin(), taken.end(), [kind](const SimIntentPtr& i) { return i->kind() == kind; });
  };

  // Keys walk, and the first bar slot casts its heal (a hero at full health
  // casts none, so it is hurt first).
  a.hold(solo_play_road_test::kKeyD, 6);
  a.hero().hitPoints = a.hero().maxHitPoints / 2;
  a.press('1');
  a.settle(2);
  // The bag: the bow comes off into the bag and goes back on.
  auto& gear = equipmentStateManager();
  ASSERT_TRUE(gear.unequipEquipmentItem(Character::kWeaponSlot));
  a.settle(2);
  for (size_t i = 0; i < a.hero().inventory.items.size(); ++i) {
    const auto& item = a.hero().inventory.items[i];
    if (item && item->classId == Character::kStarterBowClass) {
      gear.equipInventoryItem(int64_t(i));
      break;
    }
  }
  a.settle(2);
  // The stash, asked where the hero stands (the world refuses: no stash there).
  stashStateManager().openAt(a.solo().floorId(), a.tile().x, a.tile().y);
  a.settle(2);
  stashStateManager().close();
  // A fight at the meadow's edge: Space targets, the bow shoots.
  auto inReach = [&] {
    Monster* m = a.nearestMonster();
    return m && a.tilesTo(*m) <= 5;
  };
  ASSERT_TRUE(a.walkTo({120, 90}, 2, 1600, inReach)) << "at " << a.tile().x << "," << a.tile().y;
  ASSERT_TRUE(a.until([&] { return !a.livingMonsters().empty(); }, 200)) << "monsters at the meadow";
  a.press(engine::ui::keys::space.keyval);
  a.until([&] { return tookA(SimIntentKind::attackEntity); }, 200);
  // Travel to the city.
  a.await(a.myWorld().travel().changeFloor(100, 100, 127));
  a.until([&] { return !a.myWorld().floorChangeInFlight(); }, 400);
  a.settle(4);

  for (SimIntentKind kind : {SimIntentKind::moveStart, SimIntentKind::castSpell, SimIntentKind::unequipItem,
                             SimIntentKind::equipItem, SimIntentKind::openStash, SimIntentKind::attackEntity,
                             SimIntentKind::travel})
    EXPECT_TRUE(tookA(kind)) << "the road sent no " << simIntentWireType(kind);
  ASSERT_EQ(taken.size(), seen.size()) << "intents reached the world around the runtime";
  for (size_t i = 0; i < taken.size(); ++i)
    EXPECT_EQ(taken[i].get(), seen[i].get()) << "intent " << i << " (" << simIntentWireType(taken[i]->kind()) << ")";
  a.solo().bridge()->onIntentTaken = nullptr;
  a.solo().onIntent = nullptr;
}
