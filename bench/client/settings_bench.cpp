// What one settings change costs the UI thread, and how long it takes until
// the change is on disk. The store starts from a file holding every setting,
// in a fresh folder under the system temporary folder (a real disk here, so
// fsync costs what it costs a player). Wall time: a UI thread blocked in fsync
// loses the frame as surely as one that computes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "components/ui/game_ui_settings.h"

using namespace vorthune;
namespace fs = std::filesystem;

namespace {

struct SettingsFixture {
  SettingsFixture() {
    dir = fs::temp_directory_path() / ("settings-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    prefs = std::make_unique<engine::Preferences>(dir / "preferences.json");
    settings = std::make_unique<GameUiSettings>([this] { return engine::Future<engine::Preferences*>::value(prefs.get()); });
    ex.runUntilIdle();
    // Every key on disk, as after a first change in a real run.
    wait(settings->persist());
  }
  ~SettingsFixture() {
    settings.reset();
    prefs.reset();
    fs::remove_all(dir);
  }
  void wait(engine::Future<void> f) {
    ex.runUntilIdle();
    while (!f.isReady()) ex.waitForPosted(std::chrono::milliseconds(1000));
  }
  fs::path dir;
  engine::VirtualExecutor ex;
  std::unique_ptr<engine::Preferences> prefs;
  std::unique_ptr<GameUiSettings> settings;
};

// One toggle and everything the UI thread runs for it before the next frame
// (runReady: what is queued now, without waiting for the writer thread).
void BM_SettingsChangeUiThread(benchmark::State& state) {
  SettingsFixture f;
  for (auto _ : state) {
    f.settings->setShowFps(!f.settings->showFps);
    f.ex.runReady();
  }
  f.wait(f.settings->persist());  // outside the timed loop
}
BENCHMARK(BM_SettingsChangeUiThread)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The first change after a fresh install: every setting is written.
void BM_SettingsFirstChangeUiThread(benchmark::State& state) {
  SettingsFixture f;
  for (auto _ : state) {
    state.PauseTiming();
    f.settings.reset();
    f.prefs.reset();
    fs::remove(f.dir / "preferences.json");
    f.prefs = std::make_unique<engine::Preferences>(f.dir / "preferences.json");
    f.settings = std::make_unique<GameUiSettings>([&f] { return engine::Future<engine::Preferences*>::value(f.prefs.get()); });
    f.ex.runUntilIdle();
    f.wait(f.settings->settingsReady());
    state.ResumeTiming();
    f.settings->setShowFps(!f.settings->showFps);
    f.ex.runReady();
  }
  f.wait(f.settings->persist());
}
BENCHMARK(BM_SettingsFirstChangeUiThread)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One toggle until it is on disk.
void BM_SettingsChangeOnDisk(benchmark::State& state) {
  SettingsFixture f;
  for (auto _ : state) f.wait(f.settings->setSidePanes(!f.settings->sidePanes));
}
BENCHMARK(BM_SettingsChangeOnDisk)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
