// The action bar at 60 Hz: ten slots with icons and counts, four sweeps
// running, the bar notified through the 0.1 s HUD throttle. A second case
// keeps every cooldown still, so a frame shows what it allocates when
// nothing runs; a third ticks ten held slots.
#include <benchmark/benchmark.h>

#include <cmath>
#include <set>
#include <vector>

#include "components/ui/controls/controls_views.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"

int64_t benchAllocationCount();

namespace {

namespace ui = engine::ui;
using namespace vorthune;

struct BarBenchWorld {
  std::set<int64_t> cooling;
  double now = 0;
  std::vector<ActionBarItem> bag = {{5100, "Ammunition", 40}, {5101, "Weapon", 1}};
  ActionBarState bar;
  std::vector<engine::gfx::Image> icons;
  BarBenchWorld() : bar(ports()) {
    for (int64_t i = 0; i < 8; ++i) bar.slots[size_t(i)] = 9001 + i;
    bar.slots[8] = 5100;
    bar.slots[9] = 5101;
    for (int i = 0; i < 10; ++i) {
      auto img = engine::gfx::Image::create(32, 32);
      engine::gfx::Canvas c(img);
      c.drawRect(engine::gfx::Rect::fromLTWH(4, 4, 24, 24), engine::gfx::Paint::fill(0xFF000000u | (0x3A7BD5u * (i + 1))));
      icons.push_back(img);
    }
  }
  ActionBarPorts ports() {
    ActionBarPorts p;
    p.characterBound = [] { return true; };
    p.bag = [this] { return bag; };
    p.spellKnown = [](int64_t) { return true; };
    p.cast = [](int64_t) { return true; };
    p.isOnCooldown = [this](int64_t id) { return cooling.count(id) > 0; };
    return p;
  }
  ControlsPort controls() {
    ControlsPort c;
    c.bar = &bar;
    c.facts.spellKnown = [](int64_t) { return true; };
    c.facts.cooldownRemaining = [this](int64_t id) { return cooling.count(id) ? 10 - std::fmod(now, 10) : 0.0; };
    c.facts.cooldownTotal = [](int64_t) { return 10.0; };
    c.facts.manaCost = [](int64_t) { return 5.0; };
    c.facts.mana = [] { return 100.0; };
    c.facts.itemKind = [](int64_t) { return std::string("weapon"); };
    c.iconImage = [this](int64_t id) -> std::optional<engine::gfx::Image> {
      return icons[size_t(ActionBarState::isSpellId(id) ? (id - 9001) % 8 : (id == 5100 ? 8 : 9))];
    };
    c.iconSourcePixels = [](int64_t) { return int64_t(32); };
    return c;
  }
};

void runBar(benchmark::State& state, bool sweeping) {
  engine::testing::Tester t({1280, 720});
  BarBenchWorld w;
  if (sweeping) w.cooling = {9001, 9002, 9003, 9004};
  t.mount(ui::align(ui::Alignment::bottomCenter(), ui::sizedBox(1280, 200, actionBar(w.controls()))));
  for (int i = 0; i < 20; ++i) t.pump(engine::milliseconds(16));
  double lastNotify = 0;
  int64_t frames = 0, painted = 0;
  const int64_t before = benchAllocationCount();
  for (auto _ : state) {
    w.now += 1.0 / 60;
    // The cooldown tickers notify through the 0.1 s HUD throttle.
    if (sweeping && w.now - lastNotify >= 0.1) {
      lastNotify = w.now;
      w.bar.notify();
    }
    t.pump(engine::Duration(16667));
    if (t.lastFramePainted()) ++painted;
    ++frames;
  }
  state.counters["allocs_per_frame"] = double(benchAllocationCount() - before) / double(frames ? frames : 1);
  // About one frame in six paints while sweeping (the 10 Hz rebuilds); none idle.
  state.counters["painted_share"] = double(painted) / double(frames ? frames : 1);
}

void BM_ActionBar(benchmark::State& state) { runBar(state, true); }
void BM_ActionBarIdle(benchmark::State& state) { runBar(state, false); }

// Ten held spell slots ticking their 50 ms repeat.
void BM_ActionBarHeldSlots(benchmark::State& state) {
  engine::VirtualExecutor ex;
  BarBenchWorld w;
  w.bar.slots[8] = 9009;
  w.bar.slots[9] = 9010;
  for (int64_t i = 0; i < 10; ++i) w.bar.autoCast().begin(i);
  for (auto _ : state) ex.advanceMs(50);
  state.SetItemsProcessed(state.iterations() * 10);
  w.bar.autoCast().endAll();
  ex.runReady();
}

}  // namespace

BENCHMARK(BM_ActionBar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActionBarIdle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActionBarHeldSlots)->Unit(benchmark::kMicrosecond);
