#pragma once
// Solo play over the drawn bundle on a virtual clock, with its own settings
// file in a scratch folder: where the frame benchmarks of solo play start.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include "../../tests/client/map/map_render_scene.h"
#include "../../tests/client/world/quiet_world_watch.h"
#include "assets/bundle_asset_source.h"
#include "components/game/world/my_game.h"
#include "components/game/world/solo_play_page.h"
#include "components/ui/game_ui_settings.h"
#include "imports/asset_source.h"
#include "platform/gfx/canvas.h"
#include "platform/store/preferences.h"

namespace vorthune::bench_support {

struct BenchSoloSession {
  engine::VirtualExecutor ex;
  std::string folder;
  std::unique_ptr<engine::Preferences> prefs;
  std::unique_ptr<GameUiSettings> settings;
  std::unique_ptr<SoloGameSession> session;

  // Reads the bundle and opens the settings; false without a drawn bundle.
  bool loadBundle(const std::string& name) {
    auto root = map_scene::bundleRoot();
    if (!root) return false;
    map_scene::loadBundle(ex, *root);
    CatalogAssets::install(std::make_shared<BundleAssetSource>(engine::AssetBundle::root()));
    folder = (std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    prefs = std::make_unique<engine::Preferences>(std::filesystem::path(folder) / "prefs.json");
    auto* p = prefs.get();
    settings = std::make_unique<GameUiSettings>([p] { return engine::Future<engine::Preferences*>::value(p); });
    ex.runUntilIdle();
    return true;
  }
  // Starts the world on a floor and tile at 1280 x 720 and runs frames
  // until it is up; false when it did not come up.
  // `hour`: the world's hour of day (none: the clock's).
  template <class Frame>
  bool start(int64_t floorId, TileXY tile, Frame frame, std::optional<double> hour = std::nullopt) {
    WorldSaveStart save;
    save.floorId = floorId;
    save.tile = tile;
    SoloWorldOptions o;
    o.save = save;
    o.watch = &quietWorldWatch();
    if (hour) o.worldHour = [h = *hour] { return h; };
    session = std::make_unique<SoloGameSession>(*settings, std::move(o));
    session->game->attach({1280, 720});
    for (int i = 0; i < 300 && !session->solo->bootstrapped(); ++i) frame();
    return session->solo->bootstrapped();
  }
  // One frame of play: the update, the drawing into `target` over black,
  // then the virtual clock 1/60 s on and its due work run.
  void drawnFrame(engine::gfx::Image& target) {
    session->game->tick(1.0 / 60);
    {
      engine::gfx::Canvas canvas(target);
      canvas.drawColor(engine::gfx::Color(0xFF000000));
      session->game->renderTree(canvas);
    }
    ex.advance(engine::Duration(16667));
    ex.runUntilIdle();
  }
  ~BenchSoloSession() {
    session.reset();
    ex.runUntilIdle();
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
};

}  // namespace vorthune::bench_support
