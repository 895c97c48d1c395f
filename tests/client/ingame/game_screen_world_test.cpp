// The game screen over the real solo world of the bundle: the boot overlay
// until the world is ready, then the HUD around the start floor. Writes
// build/screenshots/ingame_world_start_floor.png.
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
  openGameScreen(t.find(find::byKey("entry-page")), o);
  t.pump();
  EXPECT_TRUE(gameBootState().active());
  // Maps are parsed on the background worker: give it real time.
  for (int i = 0; i < 3000 && !equipmentStateManager().hudCharacter(); ++i) {
    t.pump(engine::milliseconds(16));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(equipmentStateManager().hudCharacter()) << "the world did not bind its hero";
  for (int i = 0; i < 10; ++i) t.pump(engine::milliseconds(16));
  EXPECT_FALSE(gameBootState().active());
  EXPECT_TRUE(t.exists(find::byKey("game-top-bar")));
  EXPECT_TRUE(t.exists(find::byKey("docked-right-pane")));
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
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
