/*
 * Runs a solo character through several program lifetimes inside one test, so that what one run
 * saves can be read back by the next. The disk object holds the state that survives, while a
 * process object borrows it and builds its own stores, session and world on top. The stores are
 * ready after construction, but the world exists only between play() and leave(), and the helpers
 * that draw frames, press keys or read the hero need it. Without a bundle the constructor stops
 * early and leaves every pointer null, so a test has to check the bundle flag first.
 */
#pragma once
// A solo character across restarts: each "process" is a new preferences
// object, repository, save session and world over the same preferences file
// and the same in-memory keyring, on the real bundle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "assets/bundle_asset_source.h"
#include "game_steps.h"
#include "client/map/map_render_scene.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/monster.h"
#include "components/game/items/item_factory.h"
#include "components/game/player/character_save_port.h"
#include "components/game/items/ground_loot_projection.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/game/items/container_transfer_state.h"
#include "components/game/world/dungeon_instance.h"
#include "components/game/world/instance_entry.h"
#include "components/ui/action_bar/action_bar_state.h"
#include "components/ui/controls/controls_wiring.h"
#include "components/ui/ingame/game_controls_mount.h"
#include "platform/runtime/frame_pacing.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/progression/character_progress.h"
#include "sim/protocol/intent_combat.h"
#include "sim/protocol/intent_items.h"
#include "sim/world/headless_dungeon_state.h"
#include "components/game/world/my_game.h"
#include "components/game/world/offscreen_threats.h"
#include "components/game/world/solo_play_page.h"
#include "components/ui/game_composition.h"
#include "components/ui/game_ui_settings.h"
#include "imports/asset_source.h"
#include "components/catalogs/dungeon_floors.h"
#include "platform/embed/plugins/secure_storage.h"
#include "platform/gfx/canvas.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/store/preferences.h"
#include "save/local_stores.h"
#include "save/save_repository.h"
#include "save/save_session.h"
#include "sim/client_runtime.h"
#include "components/ui/quest/quest_board_panel.h"
#include "components/ui/shell_services.h"
#include "sim/story_activities.h"

namespace vorthune::solo_save_road_test {

namespace fs = std::filesystem;

// Together with the process id this keeps scratch folders apart, both within one test binary and
// between binaries running at once: the second disk of process 4120 gets "solo-save-road-4120-2".
inline int folders = 0;

// What outlives a process: the preferences file's folder and the keyring.
struct Disk {
  Disk() {
    folder = fs::path(VORTHUNE_BUILD_DIR) / "test-scratch" /
             ("solo-save-road-" + std::to_string(::getpid()) + "-" + std::to_string(++folders));
    // A process id can come round again, so a folder left by an earlier run is emptied before use.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  ~Disk() { fs::remove_all(folder); }
  fs::path prefsFile() const { return folder / "prefs.json"; }
  // Opens the file anew on each call, so it shows what has reached the disk, not what a
  // preferences object holds in memory. A missing file reads as an empty string.
  std::string prefsText() const {
    std::ifstream in(prefsFile());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path folder;
  engine::MemorySecureStorage keyring;
};

// One run of the program, from the stores to the world.
struct Process : SoloWorldWatch {
  explicit Process(Disk& d) : disk(d) {
    auto root = map_scene::bundleRoot();
    if (!root) return;
    bundle = true;
    map_scene::loadBundle(ex, *root);
    // The asset source is global; install() hands back the one it replaces, which the destructor
    // puts back.
    previousAssets = CatalogAssets::install(std::make_shared<BundleAssetSource>(engine::AssetBundle::root()));
    DungeonFloors::reset();
    prefs = std::make_unique<engine::Preferences>(disk.prefsFile());
    hotbars = std::make_unique<HotbarLocalStore>(*prefs);
    repo = std::make_unique<SaveRepository>(*prefs, disk.keyring, *hotbars);
    session = std::make_unique<SaveSession>(*repo, *hotbars, marker);
    composeSaveSession(*session);  // as the device's entry wires it
    auto* p = prefs.get();
    // The lambda keeps a raw pointer to the preferences, so the settings must not outlive them;
    // the member order below sees to that.
    settings = std::make_unique<GameUiSettings>([p] { return engine::Future<engine::Preferences*>::value(p); });
    ex.runUntilIdle();
  }
  ~Process() {
    if (!bundle) return;
    // The world goes first because it was given raw pointers to the session and to this object as
    // its watch. Pending tasks are then drained before the global catalogs are put back.
    game.reset();
    session->clear();
    ex.runUntilIdle();
    offscreenThreats().clear();
    DungeonFloors::reset();
    CatalogAssets::install(previousAssets);
  }

  template <class T>
  T await(engine::Future<T> f) {
    // Runs queued tasks until the future is ready, sleeping a millisecond between passes so that
    // work on other threads gets real time. No game frames pass here, so a task that waits on the
    // game's clock needs played() instead.
    for (int i = 0; i < 2000 && !f.isReady(); ++i) {
      ex.runUntilIdle();
      if (!f.isReady()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return f.get();
  }

  // A task of play (a floor change behind its veil) runs on the game's
  // clock: frames pass until it is done.
  template <class T>
  T played(engine::Future<T> f) {
    // At the default step, 600 frames are ten seconds of game time. Needs a world, so play() comes
    // first.
    for (int i = 0; i < 600 && !f.isReady(); ++i) frames(1);
    return f.get();
  }

  // The entry's start of solo play, then the world made from the save.
  void play(std::shared_ptr<CharacterSave> save) {
    // The session must hold the character before the world is built, since the options below pass
    // no save of their own, only the session.
    await(session->start(save));
    SoloWorldOptions o;
    o.worldHour = [] { return 12.0; };
    o.saveSession = session.get();
    o.watch = this;
    game = std::make_unique<SoloGameSession>(*settings, std::move(o));
    game->game->attach({1280, 720});
    // Loading needs real time as well as frames, hence the sleep. The loop also ends on a load
    // error or after 6000 passes, so returning from here does not prove that the world is up.
    for (int i = 0; i < 6000 && !solo().bootstrapped() && !game->world->loadError(); ++i) {
      frames(1);
      if (!solo().bootstrapped()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    frames(2);
    for (const auto& line : log) std::cerr << "world: " << line << "\n";
  }
  // The guarded leave's save, then the screen closes.
  void leave() {
    // Saving is awaited while the world still exists. The destructor makes no such call, so a test
    // that wants progress kept calls this before dropping the process.
    await(session->persist());
    game.reset();
    ex.runUntilIdle();
  }

  SoloWorld& solo() { return *game->solo; }
  Character& hero() { return *solo().hero(); }
  TileXY tile() { return {hero().gridPosition.x(), hero().gridPosition.y()}; }
  void frames(int n, double dt = 1.0 / 60) { solo_game_steps::frames(*game->game, ex, n, dt); }
  void key(char c, bool down) { solo_game_steps::key(*game->game, c, down); }
  void walk(char direction, int frameCount) {
    key(direction, true);
    frames(frameCount);
    key(direction, false);
    // With the key released, 40 more frames let the hero come to rest before a test reads his
    // tile; walk('d', 30) therefore runs 70 frames in all.
    frames(40);
  }
  void walkEast(int frameCount) { walk('d', frameCount); }
  void shot(const std::string& name) {
    auto image = engine::gfx::Image::create(1280, 720);
    {
      // The inner scope ends the canvas before the image is written out.
      engine::gfx::Canvas canvas(image);
      canvas.drawColor(engine::gfx::Color(0xFF000000));
      game->game->renderTree(canvas);
    }
    fs::create_directories(std::string(VORTHUNE_BUILD_DIR) + "/screenshots");
    image.writePng(std::string(VORTHUNE_BUILD_DIR) + "/screenshots/" + name + ".png");
  }
  // Adds up units, not slots: stacks of 3 and 2 of one class give 5. Empty slots are skipped.
  int64_t bagCount(int64_t classId) {
    int64_t n = 0;
    for (const auto& i : hero().inventory.items)
      if (i && i->classId == classId) n += i->count();
    return n;
  }

  // Held by reference, so the disk has to be declared before the processes that use it and outlive
  // them all.
  Disk& disk;
  bool bundle = false;
  engine::VirtualExecutor ex;
  std::shared_ptr<AssetSource> previousAssets;
  // Members are destroyed in reverse order, so from here down each one may point to those above
  // it: the repository uses the preferences and hotbars, and the session uses the repository.
  std::unique_ptr<engine::Preferences> prefs;
  std::unique_ptr<HotbarLocalStore> hotbars;
  std::unique_ptr<SaveRepository> repo;
  ServerPlaySession marker;
  std::unique_ptr<SaveSession> session;
  std::unique_ptr<GameUiSettings> settings;
  std::unique_ptr<SoloGameSession> game;
  std::vector<std::string> log;
  void logLine(const std::string& line) override { log.push_back(line); }
  void intentTaken(const SimIntentPtr&) override {}
};

constexpr int64_t kPotionClass = 288;

// Makes "Aragorn" the way the create flow does and returns it.
inline std::shared_ptr<CharacterSave> createAragorn(Process& p) {
  // Only the repository is used, so no session or world is started; pass the result to play() for
  // that.
  return std::make_shared<CharacterSave>(p.await(p.repo->createSave("aragorn", {})));
}

}  // namespace vorthune::solo_save_road_test
