#pragma once
// The road's processes: the disk that outlives them (preferences folder and
// keyring) and one application root with its stores and tester.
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
#include "client/shell/shell_test_support.h"
#include "client/map/map_render_scene.h"
#include "components/catalogs/catalog_bootstrap.h"
#include "components/catalogs/creature_import.h"
#include "components/catalogs/dungeon_floors.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/creature_sheet_loader.h"
#include "components/game/creatures/monster.h"
#include "components/game/animation/blood_stain.h"
#include "components/game/animation/classic_effect.h"
#include "components/game/sfx/enhanced/glow/kill_burst.h"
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
#include "components/ui/character_select/character_select_page.h"
#include "components/ui/character_select/world_entry_services.h"
#include "components/ui/game_composition.h"
#include "components/ui/ingame/world_game_view.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/game_boot_state.h"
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

inline int roadFolders = 0;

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

// Keeps the intents one world takes while it lives, the world's lines going
// on to the standard error as they would unwatched; the watch the world had
// comes back with its end.
struct RoadIntents final : SoloWorldWatch {
  explicit RoadIntents(SoloWorld& w) : world(w), before(w.watch()) { world.watchWith(this); }
  ~RoadIntents() { world.watchWith(before); }
  RoadIntents(const RoadIntents&) = delete;
  RoadIntents& operator=(const RoadIntents&) = delete;
  void logLine(const std::string& line) override { std::cerr << line << '\n'; }
  void intentTaken(const SimIntentPtr& i) override { taken.push_back(i); }
  SoloWorld& world;
  SoloWorldWatch* before;
  std::vector<SimIntentPtr> taken;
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
    composeSaveSession(*session);  // as the device's entry wires it
    services.saves = repo.get();
    services.hotbars = hotbars.get();
    services.saveSession = session.get();
    services.serverPlay = &marker;
    services.boot = &boot;
    services.game = &entryGame;
    shell->game = std::make_shared<GameScreenShell>();
    auto* services_ = &services;
    shelltest::testPages(*shell).solo = [services_] {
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
    const auto stage = t.rectOf(find::byKey(kSoloGameViewKey));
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
  // The program's catalogues and world screen over this save session, played
  // signed out.
  struct RoadGame final : WorldEntryGame {
    explicit RoadGame(WorldEntryServices& entry) : program(entry), entry(entry) {}
    engine::Future<void> ensureCatalogs() override { return program.ensureCatalogs(); }
    engine::Future<std::any> openGameView(engine::ui::BuildContext& c, std::shared_ptr<CharacterSave> save) override {
      return openWorldGameView(c, std::move(save), entry.saveSession);
    }
    EntryWorldGame program;
    WorldEntryServices& entry;
  } entryGame{services};
  // The shell's record the app owns, as the program's start fills it.
  std::shared_ptr<ShellServices> shell = shelltest::pageShell();
};

// A new "Aragorn" the short way: the welcome page, the create dialog, the
// land, and the world once its boot has ended.
inline void enterAsNewHunter(RoadProcess& a) {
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


constexpr uint32_t kKeyD = 'd';
constexpr uint32_t kKeyI = 'i';
constexpr uint32_t kKeyQ = 'q';

}  // namespace solo_play_road_test

using solo_play_road_test::RoadDisk;
using solo_play_road_test::RoadProcess;
