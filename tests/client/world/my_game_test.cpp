/*
 * Runs MyGame with a probe world, a real camera and a virtual executor, and checks how frame
 * times, screen size, settings and play mode turn into updates, zoom and the world window.
 * MyGameHost builds the game once its settings are loaded, and its attach must come before
 * anything that needs a laid-out game. The server play marker and the offscreen threats are shared
 * by the whole process, so the tests that change them clear them at the end.
 */
#include "components/game/world/my_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "components/game/world/solo_play_page.h"
#include "components/ui/game_ui_settings.h"
#include "net/client/sim_session.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/runtime/executor.h"
#include "platform/store/preferences.h"

using namespace vorthune;
using engine::e2d::Rect;
using engine::e2d::Vector2;

namespace {

// Records the frame times its update sees and paints its whole area red.
class MyGameProbeWorld : public engine::e2d::World {
 public:
  std::vector<double> dts;
  void update(double dt) override { dts.push_back(dt); }
  void render(engine::gfx::Canvas& canvas) override {
    canvas.drawRect(Rect::fromLTWH(-10000, -10000, 20000, 20000), engine::gfx::Paint::fill(engine::gfx::Color(0xFFFF0000)));
  }
};

// Each host has its own settings file: a late write of one test never
// reaches the next.
int hostCount = 0;

struct MyGameHost {
  engine::VirtualExecutor ex;
  std::string folder;
  std::unique_ptr<engine::Preferences> prefs;
  std::unique_ptr<GameUiSettings> settings;
  std::shared_ptr<MyGameProbeWorld> world = std::make_shared<MyGameProbeWorld>();
  std::shared_ptr<GameCamera> camera = std::make_shared<GameCamera>();
  // The game asks for this through a lambda that holds the host's address, so a host must stay
  // where it was built.
  bool online = false;
  std::shared_ptr<MyGame> game;

  explicit MyGameHost(bool serverPlay, int64_t zoomPercent = 100) : online(serverPlay) {
    folder = std::string(VORTHUNE_BUILD_DIR) + "/test-scratch/my-game-" + std::to_string(::getpid()) + "-" +
             std::to_string(++hostCount);
    // A process id can come round again, so a folder left by an earlier run is cleared before use.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    prefs = std::make_unique<engine::Preferences>(std::filesystem::path(folder) / "prefs.json");
    auto* p = prefs.get();
    settings = std::make_unique<GameUiSettings>([p] { return engine::Future<engine::Preferences*>::value(p); });
    // Settings load through a future. They must be ready before the zoom is set below, so that the
    // value goes into loaded settings.
    ex.runUntilIdle();
    EXPECT_TRUE(settings->settingsReady().isReady());
    settings->viewZoomPercent = zoomPercent;
    game = std::make_shared<MyGame>(world, camera, *settings, [this] { return online; });
  }
  ~MyGameHost() {
    // The order matters: detach the game, let pending work finish, then delete the folder.
    // Deleting it first could leave a late settings write with no folder to go to.
    game->detach();
    ex.runUntilIdle();
    std::filesystem::remove_all(folder);
  }
  void attach(Vector2 size) {
    game->attach(size);
    settle();
  }
  // Runs the queued work first and then the component tree's pending lifecycle events, so that
  // what was added during loading is in place when a test looks at it.
  void settle() {
    ex.runUntilIdle();
    game->processLifecycleEvents();
  }
};

}  // namespace

TEST(MyGame, LongFramesRunAsAQuarterSecond) {
  MyGameHost h(false);
  h.attach({1280, 720});
  for (double dt : {1.3, 0.25, 0.1}) h.game->tick(dt);
  h.game->tick(std::nan(""));  // a non-number passes the clamp unchanged
  ASSERT_EQ(h.world->dts.size(), 4u);
  EXPECT_DOUBLE_EQ(h.world->dts[0], 0.25);
  EXPECT_DOUBLE_EQ(h.world->dts[1], 0.25);
  EXPECT_DOUBLE_EQ(h.world->dts[2], 0.1);
  EXPECT_TRUE(std::isnan(h.world->dts[3]));
}

TEST(MyGame, ServerPlayLetterboxesAndClipsTheWorld) {
  MyGameHost h(true);
  h.attach({1920, 1080});
  EXPECT_DOUBLE_EQ(h.camera->zoom(), 3);
  // The window is 192 world units at zoom 3, or 576 pixels a side, centred on the screen: (1920 -
  // 576) / 2 = 672 from the left and (1080 - 576) / 2 = 252 from the top.
  EXPECT_EQ(h.game->worldWindow(), Rect::fromLTRB(672, 252, 1248, 828));
  ASSERT_TRUE(h.camera->worldWindowSize);
  Rect visible = h.camera->visibleWorldRect();
  EXPECT_DOUBLE_EQ(visible.width(), 192);
  EXPECT_DOUBLE_EQ(visible.height(), 192);
  ASSERT_NE(h.game->fpsText(), nullptr);
  EXPECT_EQ(h.game->fpsText()->position, (Vector2{672, 828 - 24}));

  auto image = engine::gfx::Image::create(1920, 1080);
  {
    // The inner scope ends the canvas before the image is saved and its pixels are read.
    engine::gfx::Canvas canvas(image);
    h.game->renderTree(canvas);
  }
  std::filesystem::create_directories(std::string(VORTHUNE_BUILD_DIR) + "/screenshots");
  image.writePng(std::string(VORTHUNE_BUILD_DIR) + "/screenshots/world_letterbox.png");
  // Drawn inside the window, nothing outside it.
  EXPECT_EQ(image.pixel(700, 300).value, 0xFFFF0000u);
  // The last pixel inside the window: its right edge 1248 and bottom edge 828 are exclusive. The
  // probe paints far beyond the window, so an alpha of 0 outside shows that clipping took place.
  EXPECT_EQ(image.pixel(1247, 827).value, 0xFFFF0000u);
  EXPECT_EQ(image.pixel(671, 300).value >> 24, 0u);
  EXPECT_EQ(image.pixel(1248, 300).value >> 24, 0u);
  EXPECT_EQ(image.pixel(700, 251).value >> 24, 0u);
  EXPECT_EQ(image.pixel(700, 828).value >> 24, 0u);

  // 25 %: server play keeps p = 1.8.
  h.settings->setViewZoomPercent(25);
  h.game->applyViewZoom();
  EXPECT_DOUBLE_EQ(h.camera->zoom(), 1.8);
  // The zoom at 100 % divided by the present zoom, about 1.67.
  EXPECT_DOUBLE_EQ(h.game->visionScale(), 3 / 1.8);
}

// The world screen of every way in makes its session without an answer of
// its own: played online, its game must letterbox as the screen's layout
// does, following the process's server play marker.
TEST(MyGame, ASessionWithoutItsOwnAnswerFollowsTheServerPlayMarker) {
  MyGameHost h(false);
  // The false pass has to come last, since it also clears the process-wide marker for the tests
  // that follow.
  for (bool online : {true, false}) {
    if (online) serverPlaySession() = "chr-1";
    else serverPlaySession().reset();
    SoloGameSession session(*h.settings);
    EXPECT_EQ(session.game->serverPlay(), online);
  }
}

TEST(MyGame, SoloPlayFillsTheScreenAndKeepsTheWorldZoomScale) {
  MyGameHost h(false);
  h.game->setWorldZoomScale(2.0);  // before loading: only stored
  h.attach({1280, 720});
  // The base zoom of 3 times the stored scale of 2. Taking the scale away returns to 3 at once,
  // without a new layout.
  EXPECT_DOUBLE_EQ(h.camera->zoom(), 6);
  EXPECT_EQ(h.game->worldWindow(), Rect::fromLTWH(0, 0, 1280, 720));
  EXPECT_FALSE(h.camera->worldWindowSize);
  h.game->setWorldZoomScale(std::nullopt);
  EXPECT_DOUBLE_EQ(h.camera->zoom(), 3);
  // Three times the width and height gives twice the zoom here, so zoom does not grow in step with
  // the screen.
  h.game->resize({3840, 2160});
  EXPECT_DOUBLE_EQ(h.camera->zoom(), 6);
}

TEST(MyGame, ThreatZoomEasesOutAndSnapsBackWhenTurnedOff) {
  MyGameHost h(false);
  h.attach({1280, 720});
  h.settings->setThreatZoomOut(true);
  Vector2 centre = h.camera->viewfinder.position;
  // Half width at zoom 3: 1280 / 3 / 2 = 213.3 world units.
  offscreenThreats().note(1, centre.x + 400, centre.y);
  // The reach is the distance plus a margin of 16, so 400 becomes 416 and the factor is 213.3 /
  // 416, about 0.51.
  EXPECT_DOUBLE_EQ(h.game->wantedThreatFactor(), (1280.0 / 3 / 2) / 416);
  // Half a second of frames. The factor eases towards its target, so the test asks only that the
  // view has begun to zoom out.
  for (int i = 0; i < 30; ++i) h.game->tick(1.0 / 60);
  EXPECT_LT(h.camera->zoom(), 3);
  EXPECT_DOUBLE_EQ(threatZoomFactor().value(), h.game->threatZoom().current());

  // A single frame is enough to restore the full zoom, with no easing back.
  h.settings->threatZoomOut = false;
  h.game->tick(1.0 / 60);
  EXPECT_DOUBLE_EQ(h.camera->zoom(), 3);
  EXPECT_TRUE(h.game->threatZoom().isIdle());
  offscreenThreats().clear();
}
