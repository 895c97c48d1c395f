// Strokes as effects draw them: 140 small crystals outlined (the diamonds
// of 20 frost auras) and 60 spark lines, at zoom 3 over a 1280x720 frame;
// with the strokes filled as their covered area (1) and by the general
// stroker (0).
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/gfx/canvas.h"
#include "platform/gfx/detail/fast_stroke_switch.h"
#include "platform/gfx/path.h"

namespace {

using namespace engine::gfx;

void BM_StrokedCrystals(benchmark::State& state) {
  auto image = Image::create(1280, 720);
  Canvas canvas(image);
  engine::gfx::detail::fastStrokesEnabled() = state.range(0) != 0;
  Path d;
  Paint crystal = Paint::stroke(Color(0xA078BEFF), 0.6), spark = Paint::stroke(Color(0x7EB4F0FF), 1.0);
  for (auto _ : state) {
    canvas.save();
    canvas.scale(3);
    for (int i = 0; i < 140; ++i) {
      const double x = 12 + (i % 20) * 20.3 + 0.37 * (i % 3), y = 14 + (i / 20) * 27.1 + 0.21 * (i % 5);
      const double s = 1.1 + 0.01 * (i % 140);
      d.reset();
      d.moveTo(x, y - 1.6 * s);
      d.lineTo(x + s, y);
      d.lineTo(x, y + 1.6 * s);
      d.lineTo(x - s, y);
      d.close();
      canvas.drawPath(d, crystal);
    }
    for (int i = 0; i < 60; ++i) {
      const double a = i * 0.41, x = 30 + (i % 12) * 33.7, y = 40 + (i / 12) * 41.3;
      canvas.drawLine({x, y}, {x + 9 * std::cos(a), y + 6 * std::sin(a)}, spark);
    }
    canvas.restore();
  }
  engine::gfx::detail::fastStrokesEnabled() = true;
}
BENCHMARK(BM_StrokedCrystals)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
