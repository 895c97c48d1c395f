#pragma once
// The game screen over the start floor of the bundle's solo world, opened
// from the entry page as the program opens it, for the tests that play in
// it; and the same at 1280x720 over a bound hero.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "assets/bundle_asset_source.h"
#include "audio/game_sfx.h"
#include "client/map/map_render_scene.h"
#include "client/shell/shell_test_support.h"
#include "components/catalogs/dungeon_floors.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/item_factory.h"
#include "components/game/player/character.h"
#include "components/game/world/my_game.h"
#include "components/game/world/my_world.h"
#include "components/game/world/offscreen_threats.h"
#include "components/game/world/solo_world.h"
#include "components/ui/ingame/main_game_view.h"
#include "imports/asset_source.h"
#include "ingame_test_support.h"
#include "platform/engine2d/game_view.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/testing/tester.h"
#include "platform/ui/keys.h"

namespace ingametest {

using namespace vorthune;

// The game screen over the start floor, from the entry page.
struct WorldScreen {
  engine::testing::Tester t;
  shelltest::FreshSettings settings;
  std::shared_ptr<AssetSource> previous;  // may be none: nothing was installed before
  bool bundled = false;
  bool ready = false;

  // `open`: the way into the game from the entry page (the game screen as
  // the solo entry opens it, by default).
  using Opener = std::function<void(engine::ui::BuildContext&)>;
  explicit WorldScreen(engine::ui::Size window = {1920, 1080}, Opener open = nullptr) : t(window) {
    auto root = map_scene::bundleRoot();
    if (!root) return;
    ingametest::resetInGameStates();
    map_scene::loadBundle(t.executor(), *root);
    bundled = true;
    previous = CatalogAssets::install(std::make_shared<BundleAssetSource>(engine::AssetBundle::root()));
    DungeonFloors::reset();
    t.mount(shelltest::hostPage([] { return engine::ui::keyed("entry-page", engine::ui::text("entry")); }));
    if (open) open(t.find(engine::testing::find::byKey("entry-page")));
    else openGameScreen(t.find(engine::testing::find::byKey("entry-page")), GameScreenOptions{});
    // Maps are parsed on the background worker: give it real time.
    for (int i = 0; i < 3000 && !equipmentStateManager().hudCharacter(); ++i) {
      t.pump(engine::milliseconds(16));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ready = equipmentStateManager().hudCharacter().has_value();
    for (int i = 0; i < 10; ++i) t.pump(engine::milliseconds(16));
  }
  ~WorldScreen() {
    if (!bundled) return;
    t.mount(engine::ui::sizedBox(1, 1));  // the world leaves before its assets
    t.executor().runUntilIdle();
    offscreenThreats().clear();
    DungeonFloors::reset();
    CatalogAssets::install(previous);
    ingametest::resetInGameStates();
  }
  // The world inside the game screen, as the screen made it.
  SoloWorld* solo() {
    auto& view = t.stateOf<engine::e2d::GameViewElement>(engine::testing::find::byType<engine::e2d::GameView>());
    auto* game = dynamic_cast<MyGame*>(view.game());
    auto* world = game ? dynamic_cast<MyWorld*>(&game->world()) : nullptr;
    return world ? dynamic_cast<SoloWorld*>(&world->services()) : nullptr;
  }
  void shot(const std::string& name) {
    auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(t.screenshot((dir / ("ingame_world_controls_" + name + ".png")).string()));
  }
  // Puts a new item of `classId` in the hero's bag and lets the panels see
  // it; the bag place of the last one of that class, -1 when none is there.
  int64_t carry(int64_t classId) {
    Character& hero = *solo()->hero();
    hero.inventory.addItem(ItemFactory::create(classId, false, {}));
    equipmentStateManager().notifyUI();
    t.pumpFor(engine::milliseconds(300));
    int64_t at = -1;
    for (size_t i = 0; i < hero.inventory.items.size(); ++i)
      if (hero.inventory.items[i] && hero.inventory.items[i]->classID() == classId) at = int64_t(i);
    return at;
  }
  void tapKey(char c) {
    t.sendKey(uint32_t(c), engine::KeyPhase::Down, std::string(1, c));
    t.pump(engine::milliseconds(16));
    t.sendKey(uint32_t(c), engine::KeyPhase::Up, std::string(1, c));
    t.pump(engine::milliseconds(16));
  }
};

// The interface sounds the game plays, in order.
struct CueRecorder : UiSoundSink {
  std::vector<std::string> cues;
  void play(std::string_view cue) override { cues.emplace_back(cue); }
};

}  // namespace ingametest
