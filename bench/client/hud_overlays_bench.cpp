// The celebration overlays' frame at 1280x720, headless: a rebirth card over
// 78 confetti pieces with six timed effect chips on their 100 ms timers, and
// the confetti show alone (advance and paint of every piece). Allocations
// per frame are counted.
#include <benchmark/benchmark.h>

#include <memory>

#include "components/ui/ingame/celebration_cards.h"
#include "components/ui/ingame/celebration_confetti.h"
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

HudStatusReadout overlaysBenchReading() {
  HudStatusReadout r;
  r.stunProtectionSeconds = 20;
  r.stunSeconds = 8;
  r.slowSeconds = 9;
  r.snareSeconds = 7;
  r.shadowStepBoostSeconds = 6;
  r.nightDashSeconds = 5;
  return r;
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
    t.pump(kOverlaysBenchFrame);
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
