// The action bar at 60 Hz: ten slots with icons and counts, four sweeps
// running, the bar notified through the 0.1 s HUD throttle. A second case
// keeps every cooldown still, so a frame shows what it allocates when
// nothing runs; a third ticks ten held slots.
#include <benchmark/benchmark.h>

#include "bar_bench_slots.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"

int64_t benchAllocationCount();

namespace {

namespace ui = engine::ui;
using namespace vorthune;

using BarBenchWorld = bench_bar::BarBenchSlots;

void runBar(benchmark::State& state, bool sweeping) {
  BarBenchWorld w;
  // After the slots: the mounted bar goes before the notifiers it listens to.
  engine::testing::Tester t({1280, 720});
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
