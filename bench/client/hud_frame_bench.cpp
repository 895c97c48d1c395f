// The solo game screen's HUD at 1920x1080 with both docked panes, headless:
// frames with nothing to tell it (the common case), and frames in which the
// local character's vitals change ten times a second, so the top bar is
// rebuilt and painted again. Allocations per frame are counted.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "components/game/progress_display.h"
#include "components/game/world/solo_play_page.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/ingame/game_boot_state.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/main_game_view.h"
#include "components/ui/my_app_theme.h"
#include "components/ui/shell_services.h"
#include "platform/store/preferences.h"
#include "platform/testing/tester.h"
#include "platform/ui/navigator.h"
#include "platform/ui/theme.h"

int64_t benchAllocationCount();

namespace {

namespace fs = std::filesystem;
using engine::testing::Tester;
using namespace vorthune;

struct HudBench {
  fs::path folder = fs::temp_directory_path() / ("vorthune-hud-bench-" + std::to_string(::getpid()));
  std::unique_ptr<engine::Preferences> prefs;
  Tester t{engine::ui::Size{1920, 1080}};
  HudBench() {
    fs::create_directories(folder);
    prefs = std::make_unique<engine::Preferences>(folder / "prefs.json");
    auto* p = prefs.get();
    resetGameUiSettings([p] { return engine::Future<engine::Preferences*>::value(p); });
    setSimSession(std::make_shared<SimSession>());
    t.mount(engine::ui::theme(MyAppTheme::data(), engine::ui::make<engine::ui::Navigator>([](engine::ui::BuildContext&) {
      GameScreenOptions o;
      o.makeSession = [] { return std::unique_ptr<SoloGameSession>(); };
      return gameScreenPage(o);
    })));
    LocalCharacterView c;
    c.hitPoints = 150;
    c.maxHitPoints = 200;
    c.shield = 30;
    c.mana = 80;
    c.maxMana = 120;
    playerProgress().set(12, 0);
    hudCharacterState().bind(c);
    gameBootState().end();
    t.pumpFor(engine::milliseconds(500));
  }
  ~HudBench() {
    hudCharacterState().unbind();
    fs::remove_all(folder);
  }
};

constexpr engine::Duration kHudBenchFrame{16667};

void BM_HudFrame(benchmark::State& state) {
  HudBench b;
  int64_t frames = 0, allocations = 0;
  for (auto _ : state) {
    int64_t before = benchAllocationCount();
    b.t.pump(kHudBenchFrame);
    allocations += benchAllocationCount() - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] = frames ? double(allocations) / double(frames) : 0;
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMillisecond);

// Every frame here carries a change of the vitals, as a 10 Hz ticker's
// frame does: the top bar is rebuilt, laid out and painted.
void BM_HudFrameVitalsRebuild(benchmark::State& state) {
  HudBench b;
  int64_t hp = 150;
  for (auto _ : state) {
    auto c = *hudCharacterState().character;
    c.hitPoints = (hp = hp == 150 ? 149 : 150);
    hudCharacterState().update(c);
    b.t.pump(kHudBenchFrame);
  }
}
BENCHMARK(BM_HudFrameVitalsRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
