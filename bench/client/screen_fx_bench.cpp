// The screen post-process over a real floor-101 frame (the start area at
// 1280 x 720, zoom 3, device ratio 1, drawn once from the bundle so that its
// pixels vary like the game's): each iteration is the post-process's update
// and its frame, the world standing in as one blit of that picture. The
// `plain` row is that blit alone; the other rows add what the post-process
// costs on top. Goals on one core: quality 3 grade and bloom <= 4 ms,
// quality 1 colour layer <= 2.5 ms, a freeze reusing its picture <= 1 ms,
// flashes and vignettes <= 0.5 ms, and grading off with nothing queued no
// more than the plain blit (no pass, draw or allocation added). The last
// row is the flashes and vignettes again as separate draws (the canvas's
// one walk of the rows turned off), to hold the two side by side in a run.
#include <benchmark/benchmark.h>

#include "../common/once_run.h"

#include "frame_timing.h"

#include "../../tests/client/map/map_render_scene.h"
#include "../../tests/client/screen/screen_scene_recorder.h"
#include "components/game/sfx/screen/screen_fx.h"
#include "platform/gfx/shade_planes.h"

int64_t benchAllocationCount();

namespace screen_fx_bench_detail {

using engine::gfx::Rect;
using namespace vorthune;
namespace fs = std::filesystem;

constexpr double kZoom = 3;

// The start area's frame, drawn once; none without a drawn bundle. Kept
// for the process, with the scene and loop that drew it.
struct FloorFrame {
  engine::VirtualExecutor ex;
  std::unique_ptr<map_scene::Scene> scene;
  engine::gfx::Image image;
};

const engine::gfx::Image* floorFrame() {
  static FloorFrame* held = [] {
    auto* f = new FloorFrame();
    const auto root = map_scene::bundleRoot();
    if (!root) return f;
    auto tiles = map_scene::loadBundle(f->ex, *root);
    auto map = map_scene::loadMap(*root, "assets/maps/start_area.json");
    if (!tiles || !map) return f;
    f->scene = std::make_unique<map_scene::Scene>(tiles, *map, 101);
    const Rect view = Rect::fromLTWH(101 * 16 - 640 / kZoom, 107 * 16 - 360 / kZoom, 1280 / kZoom, 720 / kZoom);
    f->scene->placeActors(12, f->scene->map.visibleTileBounds(view));
    f->image = engine::gfx::Image::create(1280, 720);
    for (int i = 0; i < 30; ++i) {
      f->scene->render(f->image, view, kZoom);
      f->ex.runUntilIdle();
    }
    return f;
  }();
  return held->image ? &held->image : nullptr;
}

using Inputs = ScreenSceneRecorder;

class FrameFx : public ScreenFx {
 public:
  FrameFx(Inputs& in, const engine::gfx::Image& frame) : ScreenFx(borrowedScene(in)), _frame(frame) {}

 protected:
  void renderWorld(engine::gfx::Canvas& canvas) override {
    if (ScreenFx::pass != ScreenPass::hud) canvas.drawImage(_frame, {0, 0}, engine::gfx::Paint{});
  }

 private:
  const engine::gfx::Image& _frame;
};

enum class Case { plain, idle, gradeBloom, colourLayer, freezeReuse, flashesVignettes, flashesVignettesDrawn };

void run(benchmark::State& state, Case c) {
  const engine::gfx::Image* frame = floorFrame();
  if (!frame) {
    state.SkipWithError("the build's bundle has no art");
    return;
  }
  Inputs in;
  in.zoom = kZoom;
  FrameFx fx(in, *frame);
  fx.setGrade(ScreenGrade::surface(), true);
  switch (c) {
    case Case::idle: in.grade = false; break;
    case Case::colourLayer: in.quality = 1; break;
    case Case::freezeReuse: in.quality = 1; break;
    case Case::flashesVignettes:
    case Case::flashesVignettesDrawn:
      in.quality = 0;
      in.lowHealth = 0.8;
      break;
    default: break;
  }
  struct OneWalk {
    bool before = engine::gfx::detail::tintRowsEnabled();
    explicit OneWalk(bool on) { engine::gfx::detail::tintRowsEnabled() = on; }
    ~OneWalk() { engine::gfx::detail::tintRowsEnabled() = before; }
  } oneWalk(c != Case::flashesVignettesDrawn);
  engine::gfx::Image target = engine::gfx::Image::create(1280, 720);
  std::vector<double> ms;
  int64_t allocations = 0, frames = 0;
  for (auto _ : state) {
    if (c == Case::freezeReuse && fx.freezeLeft() <= 0) fx.freeze(1e9);
    if ((c == Case::flashesVignettes || c == Case::flashesVignettesDrawn) && fx.flashes().size() < 2) {
      fx.flash(0xFFFF2A1A, 0.18, 1e9);
      fx.flash(0xFFDDE6FF, 0.42, 1e9);
    }
    const int64_t a0 = benchAllocationCount();
    const double t0 = bench_frame_timing::threadMs();
    engine::gfx::Canvas canvas(target);
    if (c == Case::plain) {
      canvas.drawImage(*frame, {0, 0}, engine::gfx::Paint{});
    } else {
      fx.update(1.0 / 60);
      fx.postProcess({1280, 720}, canvas);
    }
    ms.push_back(bench_frame_timing::threadMs() - t0);
    allocations += benchAllocationCount() - a0;
    ++frames;
  }
  if (const char* dir = std::getenv("VORTHUNE_BENCH_SHOTS"))
    target.writePng(std::string(dir) + "/screen_fx_" + std::to_string(int(c)) + ".png");
  if (!ms.empty()) {
    state.counters["p50_ms"] = bench_frame_timing::percentile(ms, 50);
    state.counters["p95_ms"] = bench_frame_timing::percentile(ms, 95);
    state.counters["allocs_per_frame"] = double(allocations) / double(frames);
  }
}

}  // namespace screen_fx_bench_detail

using screen_fx_bench_detail::Case;
static void BM_ScreenPostProcess(benchmark::State& state) {
  screen_fx_bench_detail::run(state, Case(state.range(0)));
}
BENCHMARK(BM_ScreenPostProcess)
    // 0 plain, 1 idle, 2 grade+bloom q3, 3 colour q1, 4 freeze reuse, 5 flashes+vignettes, 6 the same drawn
    ->ArgName("case")
    ->DenseRange(0, 6)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench_once::minTime(1.0));
