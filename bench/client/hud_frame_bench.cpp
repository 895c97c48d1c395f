// The solo game screen's HUD at 1920x1080 with both docked panes and the
// ten action slots in the right pane, four of them sweeping, headless:
// steady frames with nothing to tell it, frames of play in which the world's
// window under the HUD is redrawn, whole-screen repaints, frames in which
// the vitals change and the top bar is rebuilt, and 60 Hz frames with the
// 10 Hz cooldown rebuild. Allocations per frame and painted
// frames are counted, so a frame that drew nothing shows.
#include <benchmark/benchmark.h>

#include "bar_bench_slots.h"
#include "../../tests/client/ingame/hud_controls_recorder.h"

#include <filesystem>

#include "components/game/progress_display.h"
#include "components/game/world/solo_play_page.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/game_boot_state.h"
#include "components/game/items/equipment_state_manager.h"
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
  std::shared_ptr<engine::Preferences> prefs;
  bench_bar::BarBenchSlots slots;
  HudControlsRecorder controls;
  Tester t{engine::ui::Size{1920, 1080}};
  HudBench() {
    slots.cooling = {9001, 9002, 9003, 9004};
    controls.grid = [this](int columns, double slot, double gap) {
      return actionBarGrid(slots.controls(), columns, slot, gap);
    };
    controls.bar = [this](double left, double right) {
      ActionBarOptions o;
      o.leftInset = left;
      o.rightInset = right;
      return actionBar(slots.controls(), o);
    };
    hudControlPorts().controls = &controls;
    fs::create_directories(folder);
    prefs = std::make_shared<engine::Preferences>(folder / "prefs.json");
    resetGameUiSettings(std::weak_ptr<engine::Preferences>(prefs));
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
    equipmentStateManager().setHudCharacter(c);
    gameBootState().end();
    t.pumpFor(engine::milliseconds(500));
  }
  ~HudBench() {
    equipmentStateManager().setHudCharacter(std::nullopt);
    hudControlPorts() = HudControlPorts{};
    fs::remove_all(folder);
  }
  // One 60 Hz frame. `Damage::none` is a steady frame: nothing notified and
  // nothing is redrawn. `Damage::stage` redraws the world's window under the
  // HUD, as the game view does on every frame of play. `Damage::whole`
  // redraws the whole screen, as an expose does.
  enum class Damage { none, stage, whole };
  void frame(Damage d) {
    if (d == Damage::whole) t.root().damageAll();
    if (d == Damage::stage) stageBox().markNeedsPaint();
    t.pump(kHudBenchFrame);
    if (t.lastFramePainted()) ++painted;
  }
  engine::ui::RenderBox& stageBox() {
    if (!_stage) _stage = t.find(engine::testing::find::byKey(kSoloGameViewKey)).renderBox();
    return *_stage;
  }
  engine::ui::RenderBox* _stage = nullptr;
  int64_t painted = 0;
  static constexpr engine::Duration kHudBenchFrame{16667};
};

void hudFrames(benchmark::State& state, HudBench::Damage damage) {
  HudBench b;
  // Past the first frames, which still settle what the mount started.
  for (int i = 0; i < 30; ++i) b.frame(damage);
  b.painted = 0;
  int64_t frames = 0, allocations = 0;
  for (auto _ : state) {
    int64_t before = benchAllocationCount();
    b.frame(damage);
    allocations += benchAllocationCount() - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] = frames ? double(allocations) / double(frames) : 0;
  state.counters["painted_share"] = frames ? double(b.painted) / double(frames) : 0;
}

// Steady frames: nothing told the HUD of a change, so nothing is laid out or
// drawn (painted_share 0) and nothing is allocated.
void BM_HudFrame(benchmark::State& state) { hudFrames(state, HudBench::Damage::none); }
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMillisecond);

// Frames of play: the world's window is redrawn under the HUD every frame,
// and the HUD parts over it are drawn again from their kept pictures.
void BM_HudFrameOverWorld(benchmark::State& state) { hudFrames(state, HudBench::Damage::stage); }
BENCHMARK(BM_HudFrameOverWorld)->Unit(benchmark::kMillisecond);

// The whole screen redrawn (an expose), every part from its kept picture.
void BM_HudFrameFullRepaint(benchmark::State& state) { hudFrames(state, HudBench::Damage::whole); }
BENCHMARK(BM_HudFrameFullRepaint)->Unit(benchmark::kMillisecond);

// Every frame here carries a change of the vitals: the top bar is rebuilt,
// laid out and painted.
void BM_HudFrameVitalsRebuild(benchmark::State& state) {
  HudBench b;
  int64_t hp = 150, frames = 0;
  for (auto _ : state) {
    auto c = *equipmentStateManager().hudCharacter();
    c.hitPoints = (hp = hp == 150 ? 149 : 150);
    equipmentStateManager().setHudCharacter(c);
    b.frame(HudBench::Damage::none);
    ++frames;
  }
  state.counters["painted_share"] = frames ? double(b.painted) / double(frames) : 0;
}
BENCHMARK(BM_HudFrameVitalsRebuild)->Unit(benchmark::kMillisecond);

// 60 Hz frames with the four sweeps moving: the bar is told every 0.1 s, as
// the cooldown ticker's throttle does, and the slots rebuild and paint.
void BM_HudFrameCooldownSweeps(benchmark::State& state) {
  HudBench b;
  double lastNotify = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    b.slots.now += 1.0 / 60;
    if (b.slots.now - lastNotify >= 0.1) {
      lastNotify = b.slots.now;
      b.slots.bar.notify();
    }
    b.frame(HudBench::Damage::none);
    ++frames;
  }
  state.counters["painted_share"] = frames ? double(b.painted) / double(frames) : 0;
}
BENCHMARK(BM_HudFrameCooldownSweeps)->Unit(benchmark::kMillisecond);

// The 10 Hz cooldown step alone: every iteration is a rebuild of the bar
// with four sweeps running and the paint that follows it.
void BM_HudFrameCooldownRebuild(benchmark::State& state) {
  HudBench b;
  for (auto _ : state) {
    b.slots.now += 0.1;
    b.slots.bar.notify();
    b.frame(HudBench::Damage::none);
  }
}
BENCHMARK(BM_HudFrameCooldownRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
