// The welcome page at 1280x720, headless, frame after frame as the window
// runs it: the frame pipeline, then a paint of what changed into a buffer
// that keeps its pixels. Frames come every 1/60 s of virtual time; the
// title scene moves about 30 times a second and the title's glow pulses.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "components/ui/game_ui_settings.h"
#include "components/ui/my_app_theme.h"
#include "components/ui/shell_services.h"
#include "components/ui/welcome_page.h"
#include "platform/store/preferences.h"
#include "platform/testing/tester.h"
#include "platform/ui/navigator.h"
#include "platform/ui/theme.h"
#include "web_update/external_url.h"

namespace {

namespace fs = std::filesystem;
using engine::testing::Tester;

struct WelcomeBench {
  fs::path folder = fs::temp_directory_path() / ("vorthune-bench-" + std::to_string(::getpid()));
  std::shared_ptr<engine::Preferences> prefs;
  Tester t;
  WelcomeBench() {
    fs::create_directories(folder);
    prefs = std::make_shared<engine::Preferences>(folder / "prefs.json");
    vorthune::resetGameUiSettings(std::weak_ptr<engine::Preferences>(prefs));
    // The page reaches the app's services, as under the app.
    t.mount(engine::ui::make<vorthune::ShellServicesScope>(
        std::make_shared<vorthune::ShellServices>(),
        engine::ui::theme(vorthune::MyAppTheme::data(), engine::ui::make<engine::ui::Navigator>([](engine::ui::BuildContext&) {
          return engine::ui::make<vorthune::WelcomePage>(vorthune::launchExternalUrl,
                                                         [] { return engine::Future<std::string>::value("1.8.18+156"); });
        }))));
    // The scene's layers decode and the first full frames go by.
    t.pumpFor(engine::milliseconds(2000));
  }
  ~WelcomeBench() { fs::remove_all(folder); }
};

constexpr engine::Duration kFrame{16667};

void BM_WelcomePageFrame(benchmark::State& state) {
  WelcomeBench b;
  int frames = 0, before = b.t.framesPainted();
  for (auto _ : state) {
    b.t.pump(kFrame);
    ++frames;
  }
  state.counters["painted_share"] = frames ? double(b.t.framesPainted() - before) / frames : 0;
}
BENCHMARK(BM_WelcomePageFrame)->Unit(benchmark::kMillisecond);

// The same frames with the whole view painted every time, for comparison.
void BM_WelcomePageFrameFullRepaint(benchmark::State& state) {
  WelcomeBench b;
  for (auto _ : state) {
    b.t.root().damageAll();
    b.t.pump(kFrame);
  }
}
BENCHMARK(BM_WelcomePageFrameFullRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
