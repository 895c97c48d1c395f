// The game screen over the real solo world of the bundle: the boot overlay
// through the load's stages until the world is ready, then the HUD around
// the start floor. Writes build/screenshots/ingame_world_boot_map.png and
// ingame_world_start_floor.png.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "assets/bundle_asset_source.h"
#include "client/map/map_render_scene.h"
#include "client/shell/shell_test_support.h"
#include "components/game/world/offscreen_threats.h"
#include "components/game/world/solo_play_page.h"
#include "components/ui/ingame/game_boot_state.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/main_game_view.h"
#include "imports/asset_source.h"
#include "components/catalogs/creature_import.h"
#include "components/catalogs/dungeon_floors.h"
#include "components/game/creatures/creature_sheet_loader.h"
#include "ingame_test_support.h"
#include "assets/tile_set.h"
#include "platform/runtime/asset_bundle.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

TEST(GameScreenWorld, StartFloorUnderTheHud) {
  auto root = map_scene::bundleRoot();
  if (!root) GTEST_SKIP() << "no drawn bundle beside the test binary";
  Tester t({1920, 1080});
  shelltest::FreshSettings settings;
  ingametest::resetInGameStates();
  map_scene::loadBundle(t.executor(), *root);
  auto previous = CatalogAssets::install(std::make_shared<BundleAssetSource>(engine::AssetBundle::root()));
  DungeonFloors::reset();
  // The creatures with their sheets, as the program loads them: the start
  // floor's doll and monsters drawn, not placeholder boxes.
  CreatureImport::setImageLoader(std::make_shared<CreatureSheetLoader>());
  CreatureImport::reset();
  t.mount(shelltest::hostPage([] { return engine::ui::keyed("entry-page", engine::ui::text("entry")); }));
  GameScreenOptions o;
  o.characterName = "Mira";
  // The bundle is read at once here: the world's tiles wait for the test,
  // so that the overlay is seen in the middle of the load.
  engine::Completer<void> tilesGate;
  o.makeSession = [gate = tilesGate.future()] {
    SoloWorldOptions w;
    w.sources.loadTileSet = [gate, tiles = w.sources.loadTileSet]() -> engine::Future<std::shared_ptr<TileSet>> {
      co_await gate;
      co_return co_await tiles();
    };
    return std::make_unique<SoloGameSession>(gameUiSettings(), std::move(w));
  };
  // The details the boot overlay was given while the world loaded.
  std::vector<std::string> details;
  engine::ui::Subscription watch(&gameBootState(), [&] {
    const std::string& d = gameBootState().detail();
    if (!d.empty() && (details.empty() || details.back() != d)) details.push_back(d);
  });
  openGameScreen(t.find(find::byKey("entry-page")), o);
  t.pump();
  EXPECT_TRUE(gameBootState().active());
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  for (int i = 0; i < 20; ++i) t.pump(engine::milliseconds(16));
  // The overlay itself shows the stage the load is in.
  EXPECT_TRUE(t.exists(find::byKey("game-boot-overlay")));
  EXPECT_TRUE(t.exists(find::textContaining("Building " + DungeonFloors::byId(101)->name)));
  EXPECT_TRUE(t.screenshot((dir / "ingame_world_boot_map.png").string()));
  tilesGate.complete();
  // Maps are parsed on the background worker: give it real time.
  for (int i = 0; i < 3000 && !equipmentStateManager().hudCharacter(); ++i) {
    t.pump(engine::milliseconds(16));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(equipmentStateManager().hudCharacter()) << "the world did not bind its hero";
  watch.cancel();
  std::vector<std::string> want;
  for (GameBootStage s : defaultGameBootPlan())
    want.push_back(s == GameBootStage::map ? "Building " + DungeonFloors::byId(101)->name + "\u2026"
                                            : gameBootStageLabel(s));
  EXPECT_EQ(std::vector<std::string>(details.begin() + 1, details.end()), want) << "after \"Preparing\u2026\"";
  EXPECT_EQ(details.front(), "Preparing\u2026");
  for (int i = 0; i < 10; ++i) t.pump(engine::milliseconds(16));
  EXPECT_FALSE(gameBootState().active());
  EXPECT_TRUE(t.exists(find::byKey("game-top-bar")));
  EXPECT_TRUE(t.exists(find::byKey("docked-right-pane")));
  EXPECT_TRUE(t.screenshot((dir / "ingame_world_start_floor.png").string()));
  t.mount(engine::ui::sizedBox(1, 1));  // the world leaves before its assets
  t.executor().runUntilIdle();
  offscreenThreats().clear();
  DungeonFloors::reset();
  CreatureImport::setImageLoader(nullptr);
  CreatureImport::reset();
  CatalogAssets::install(previous);
  ingametest::resetInGameStates();
}

}  // namespace
