// The celebration overlays' frame at 1280x720, headless: a rebirth card over
// 78 confetti pieces with six counting effect chips on their 100 ms timers, and
// the confetti show alone (advance and paint of every piece). Allocations
// per frame are counted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "components/ui/celebration_cards.h"
#include "components/ui/celebration_confetti.h"
#include "components/ui/ingame/status_chips.h"
#include "core/rng.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"

int64_t benchAllocationCount();

namespace {

using engine::testing::Tester;
using namespace vorthune;
namespace ui = engine::ui;

constexpr engine::Duration kOverlaysBenchFrame{16667};

// The six effects count down with the frames, as a fight's do: their
// labels change once a second, and every 100 ms tick reads them again.
double overlaysBenchElapsed = 0;

HudStatusReadout overlaysBenchReading() {
  const double t = std::fmod(overlaysBenchElapsed, 5.0);
  HudStatusReadout r;
  r.stunProtectionSeconds = 20 - t;
  r.stunSeconds = 8 - t;
  r.slowSeconds = 9 - t;
  r.snareSeconds = 7 - t;
  r.shadowStepBoostSeconds = 6 - t;
  r.nightDashSeconds = 5.5 - t;
  return r;
}

// One measured frame, out of line so that a profiler can collect these
// alone (callgrind --toggle-collect=*overlaysMeasuredFrame*).
[[gnu::noinline]] void overlaysMeasuredFrame(Tester& t) {
  overlaysBenchElapsed += std::chrono::duration<double>(kOverlaysBenchFrame).count();
  t.pump(kOverlaysBenchFrame);
}

void BM_HudOverlays(benchmark::State& state) {
  auto saved = hudStatusReader();
  hudStatusReader() = [] { return overlaysBenchReading(); };
  Tester t{ui::Size{1280, 720}};
  t.mount(ui::stack({ui::positionedFill(ui::coloredBox(engine::gfx::Color(0xFF203020))),
                     ui::positioned({NAN, 12, 12, NAN, NAN, NAN}, crowdControlHud(false)),
                     ui::positionedFill(rebirthRewardOverlay())},
                    {ui::Alignment::topLeft(), ui::StackFit::expand}));
  rebirthRewardState().grant("rebirth", 300);
  t.pumpFor(engine::milliseconds(800));
  int64_t frames = 0, allocations = 0;
  for (auto _ : state) {
    const int64_t before = benchAllocationCount();
    overlaysMeasuredFrame(t);
    allocations += benchAllocationCount() - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] = frames ? double(allocations) / double(frames) : 0;
  rebirthRewardState().reset();
  t.mount(ui::sizedBox(1, 1));
  t.pump();
  hudStatusReader() = saved;
}
BENCHMARK(BM_HudOverlays)->Unit(benchmark::kMillisecond);

// The particle work itself: one frame's advance and paint of the 78 pieces.
void BM_HudOverlaysConfettiShow(benchmark::State& state) {
  auto rng = std::make_shared<Rng>(42);
  CelebrationConfettiShow show([rng] { return rng->nextDouble(); });
  show.layout({1280, 720});
  auto surface = engine::gfx::Image::create(1280, 720);
  engine::gfx::Canvas canvas(surface);
  double elapsed = 0;
  show.onTick(elapsed);
  int64_t frames = 0, allocations = 0;
  for (auto _ : state) {
    const int64_t before = benchAllocationCount();
    elapsed += 1.0 / 60;
    show.onTick(elapsed);
    show.paint(canvas);
    allocations += benchAllocationCount() - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] = frames ? double(allocations) / double(frames) : 0;
}
BENCHMARK(BM_HudOverlaysConfettiShow)->Unit(benchmark::kMicrosecond);

}  // namespace
