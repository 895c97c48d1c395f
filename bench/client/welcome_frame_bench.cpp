// The welcome page at 1280x720, headless, frame after frame as the window
// runs it: the frame pipeline, then a paint of what changed into a buffer
// that keeps its pixels. Frames come every 1/60 s of virtual time; the
// title scene moves about 30 times a second and the title's glow pulses.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "components/ui/game_ui_settings.h"
#include "components/ui/my_app_theme.h"
#include "components/ui/shell_services.h"
#include "components/ui/title_scene.h"
#include "components/ui/welcome_page.h"
#include "frame_timing.h"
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
  explicit WelcomeBench(bool settle = true) {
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
    if (settle) t.pumpFor(engine::milliseconds(2000));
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

// A warm start of the welcome page, as on the second start of the program:
// its files in the system's cache, nothing of the run kept. Each iteration
// forgets the title scene's layers (loaded once per run), builds the page
// under the shell's services as the app does, and pumps frames until one is
// painted with the layers loaded: reading and decoding the five layers, the
// first layout and the first full paint, in wall time. Goal: a median of
// 300 ms. Not in it: what the process does before the page (the window, the
// game library's load, the fonts it registers once per run).
void BM_WelcomeWarmStart(benchmark::State& state) {
  std::vector<double> ms;
  int64_t frames = 0;
  for (auto _ : state) {
    vorthune::TitleSceneAssets::resetForTests();
    const double t0 = bench_frame_timing::wallMs();
    auto b = std::make_unique<WelcomeBench>(false);
    auto scene = vorthune::TitleSceneAssets::load();  // the page's own load, kept for the run
    // At most ten seconds of frames: a bundle without the layers still ends.
    for (int i = 0; i < 600; ++i) {
      b->t.pump(kFrame);
      ++frames;
      if (scene.isReady() && b->t.lastFramePainted()) break;
    }
    ms.push_back(bench_frame_timing::wallMs() - t0);
    const bool loaded = scene.isReady() && !scene.hasError();
    state.PauseTiming();
    b.reset();  // leaving the page is not part of a start
    state.ResumeTiming();
    if (!loaded) {
      state.SkipWithError("the title scene's layers did not load");
      return;
    }
  }
  if (ms.empty()) return;
  state.counters["p50_ms"] = bench_frame_timing::percentile(ms, 50);
  state.counters["frames_to_page"] = double(frames) / double(ms.size());
}
// Nine starts for the median; the test build's once-run starts once.
#ifdef NDEBUG
constexpr int kWarmStarts = 9;
#else
constexpr int kWarmStarts = 1;
#endif
BENCHMARK(BM_WelcomeWarmStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kWarmStarts);

}  // namespace
