// The solo world fixture shared by the solo world tests: one visit to the
// world over the real bundle on a virtual clock.

#pragma once

#include "components/game/world/solo_world.h"

#include "components/game/sim/game_world_sim_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <filesystem>
#include <memory>
#include <string>
#include <chrono>
#include <iostream>
#include <thread>
#include <unistd.h>

#include "assets/bundle_asset_source.h"
#include "game_steps.h"
#include "client/map/map_render_scene.h"
#include "components/catalogs/creature_import.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/creature_sheet_loader.h"
#include "components/game/creatures/monster.h"
#include "components/game/creatures/npc_presentation_proxy.h"
#include "components/game/creatures/player_corpse.h"
#include "components/game/appearance/held_weapon_painter.h"
#include "components/game/items/weapon.h"
#include "components/ui/item_icons.h"
#include "components/catalogs/item_import.h"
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
#include "client/ingame/no_keys_held.h"
#include "components/ui/game_boot_state.h"
#include "components/ui/npc_card/npc_service_card.h"
#include "components/ui/game_ui_settings.h"
#include "imports/asset_source.h"
#include "net/client/sim_session.h"
#include "components/catalogs/dungeon_floors.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/frame_digest.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/runtime/timeline.h"
#include "platform/store/preferences.h"
#include "sim/protocol/intents.h"
#include "sim/quests/quest_rules.h"
#include "sim/protocol/event_items.h"
#include "components/game/items/ground_loot_projection.h"
#include "sim/world/headless_dungeon_state.h"

using namespace vorthune;
namespace fs = std::filesystem;

namespace solo_world_test {

inline int runs = 0;

// A session that says it is connected to a world server and sends nothing.
struct HeldOpenSession : SimSession {
  bool isConnected() const override { return true; }
};

// One visit to the world on a virtual clock, with its own settings file; it
// watches the world, keeping its lines and every intent it took.
struct SoloRun : SoloWorldWatch {
  engine::VirtualExecutor ex;
  std::string folder;
  std::unique_ptr<engine::Preferences> prefs;
  std::unique_ptr<GameUiSettings> settings;
  std::shared_ptr<AssetSource> previousAssets;
  std::unique_ptr<SoloGameSession> session;
  std::vector<MoveStartIntent> moves;
  std::vector<TravelIntent> travels;
  std::vector<SimIntentPtr> intents;
  // A test's own watch of the intents too, as each is taken.
  IntentWatch* alsoWatch = nullptr;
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
    o.watch = this;
    // Noon unless a test says otherwise: the pictures never depend on the hour.
    o.worldHour = [] { return 12.0; };
    if (tune) tune(o);
    session = std::make_unique<SoloGameSession>(*settings, std::move(o), [this] { return online; });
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
  void logLine(const std::string& line) override { log.push_back(line); }
  void intentTaken(const SimIntentPtr& i) override {
    intents.push_back(i);
    if (alsoWatch) alsoWatch->intentTaken(i);
    if (i->kind() == MoveStartIntent::kKind) moves.push_back(static_cast<const MoveStartIntent&>(*i));
    if (i->kind() == TravelIntent::kKind) travels.push_back(static_cast<const TravelIntent&>(*i));
  }
  // The intents of one kind taken since `from` (an index into `intents`).
  template <class I>
  std::vector<I> sent(size_t from = 0) const {
    std::vector<I> out;
    for (size_t k = from; k < intents.size(); ++k)
      if (auto i = intentAs<I>(intents[k])) out.push_back(*i);
    return out;
  }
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
  std::vector<Monster*> liveMonsters() {
    std::vector<Monster*> out;
    for (const auto& c : solo().creatureManager()->members())
      if (c->kind() == CreatureKind::monster && !c->dead()) out.push_back(static_cast<Monster*>(c.get()));
    return out;
  }
  MyGame& game() { return *session->game; }
  Character& hero() { return *solo().hero(); }
  TileXY tile() { return {hero().gridPosition.x(), hero().gridPosition.y()}; }

  void frames(int n, double dt = 1.0 / 60) { solo_game_steps::frames(game(), ex, n, dt); }
  void key(char c, bool down) { solo_game_steps::key(game(), c, down); }
  void tapWorld(Vector2 world) { solo_game_steps::tapWorld(game(), world); }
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

// The hero stands on that floor and no floor change is under way.
inline bool settledOn(SoloRun& r, int64_t floor) {
  return r.until([&] { return r.solo().floorId() == floor && !r.session->world->floorChangeInFlight(); }, 2400);
}

using vorthune::noKeysHeld;

// Units of an item class in the hero's bag.
inline int64_t bagCount(Character& hero, int64_t classId) {
  int64_t n = 0;
  for (const ItemPtr& item : hero.inventory.items)
    if (item && item->classID() == classId) n += item->count();
  return n;
}

// Pixels that differ between two frames of the same size.
inline int64_t changedPixels(const engine::gfx::Image& a, const engine::gfx::Image& b) {
  int64_t n = 0;
  for (int y = 0; y < a.height(); y += 4)
    for (int x = 0; x < a.width(); x += 4)
      if (a.pixel(x, y).value != b.pixel(x, y).value) ++n;
  return n;
}

}  // namespace solo_world_test
