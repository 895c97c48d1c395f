// The forge panels at 1280x720, headless, over the shop benchmarks' bag of
// 105 rows: the high forge with twelve bag rows in its crucible, painted the
// first time and switched between its Craft and Crucible tabs (the fire ring
// and its blur drawn), and the occultist's panel painted the first time on
// its infuse view and switched from infuse to temper and back; and the
// forge's frames while its flame breathes and while its card switches. A
// paint is the frame the window draws (Tester::pump).
#include <benchmark/benchmark.h>

#include "shop_bench_world.h"
#include "components/ui/forge/high_forge_stand_in.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/forge/occultist_panel.h"

namespace {

using namespace vorthune;
using bench::ShopBench;
namespace ui = engine::ui;

// The shop world (each bag row under an id of the form the bag gives a
// settled item) and the high forge open, with twelve rows laid in its
// crucible as the panel opens.
struct HighForgeBench : ShopBench {
  HighForgeBench() {
    highForgeDraft().reset();
    OccultistForgeNews::clear();
    for (size_t i = 0; i < holder.bag.items.size(); ++i) {
      const std::string digits = std::to_string(i + 1);
      holder.bag.items[i]->instanceId = "itm_" + std::string(32 - digits.size(), '0') + digits;
    }
    highForgeOverlayStateManager().open();
  }
  ~HighForgeBench() {
    t.mount(ui::emptyBox());
    t.pump();
    highForgeOverlayStateManager().close();
    highForgeDraft().reset();
  }
  void offerTwelve() {
    for (int64_t i = 0; i < int64_t(HighForgeOffering::kCapacity); ++i)
      highForgeDraft().offering.offerStack(holder.bag, i);
  }
  // Opened on the Crucible tab, whose twelve offered stacks make the heavier
  // paint. A closed panel has lost its offering, so each opening lays the
  // twelve in again once the panel is open, before its first build: the
  // first paint is that of the full crucible.
  ui::V panel() {
    const ui::V forge = highForgePanelView([](SimIntentPtr) {}, [] {}, {}, HighForgeDraft::Tab::crucible);
    return ui::builder([this, forge, offered = std::make_shared<bool>(false)](ui::BuildContext&) {
      if (!*offered) offerTwelve();
      *offered = true;
      return forge;
    });
  }
};

void BM_HighForgeFirstPaint(benchmark::State& state) {
  HighForgeBench b;
  b.firstPaints(state, [&b] { return b.panel(); });
  state.counters["offered"] = double(highForgeDraft().offering.resolve(b.holder.bag).size());
}
BENCHMARK(BM_HighForgeFirstPaint)->Unit(benchmark::kMillisecond);

// Crucible to Craft and back, each drawn.
void BM_HighForgeTabSwitch(benchmark::State& state) {
  HighForgeBench b;
  b.mount(b.panel());
  bool craft = false;
  for (auto _ : state) {
    craft = !craft;
    highForgeDraft().tab = craft ? HighForgeDraft::Tab::craft : HighForgeDraft::Tab::crucible;
    highForgeOverlayStateManager().notifyListeners();
    b.t.pump();
  }
}
BENCHMARK(BM_HighForgeTabSwitch)->Unit(benchmark::kMillisecond);

// A frame of the open forge 16 ms on while its flame runs: the basin's
// breath and the kindle button's glow repainted, nothing rebuilt.
void BM_HighForgeFlameFrame(benchmark::State& state) {
  HighForgeBench b;
  b.mount(b.panel());
  b.t.pumpFor(engine::milliseconds(500));
  const int painted = b.t.framesPainted();
  for (auto _ : state) b.t.pump(engine::milliseconds(16));
  state.counters["painted_share"] = double(b.t.framesPainted() - painted) / double(state.iterations());
}
BENCHMARK(BM_HighForgeFlameFrame)->Unit(benchmark::kMillisecond);

// The frames of the card switch: every seventeenth frame the crucible is
// emptied or filled again (its card changes, its twelve slots fade), and
// each frame 16 ms on is drawn; the time is that of a mean frame.
void BM_HighForgeCardSwitchFrame(benchmark::State& state) {
  HighForgeBench b;
  b.mount(b.panel());
  b.t.pumpFor(engine::milliseconds(500));
  int64_t frame = 0;
  bool empty = false;
  for (auto _ : state) {
    if (frame++ % 17 == 0) {
      empty = !empty;
      highForgeDraft().offering.empty();
      if (!empty) b.offerTwelve();
      highForgeOverlayStateManager().notifyListeners();
    }
    b.t.pump(engine::milliseconds(16));
  }
}
BENCHMARK(BM_HighForgeCardSwitchFrame)->Unit(benchmark::kMillisecond);

// The occultist's panel as the game's overlay shows it: rebuilt when its
// state tells of a new view.
struct OccultistBench : ShopBench {
  OccultistBench() {
    OccultistForgeNews::clear();
    occultistOverlayStateManager().open("Occultist", false);
    manager->open(GamePanel::occultist);
  }
  ~OccultistBench() {
    t.mount(ui::emptyBox());
    t.pump();
    occultistOverlayStateManager().close();
  }
  ui::V panel() {
    TopOverlayStateManager* m = manager.get();
    return ui::listenableBuilder(&occultistOverlayStateManager(),
                                 [m](ui::BuildContext&) { return occultistOverlayPanel(*m); });
  }
};

void BM_OccultistFirstPaint(benchmark::State& state) {
  OccultistBench b;
  b.firstPaints(state, [&b] { return b.panel(); });
}
BENCHMARK(BM_OccultistFirstPaint)->Unit(benchmark::kMillisecond);

// Infuse to temper (the gear below +9 listed) and back, each drawn.
void BM_OccultistTabSwitch(benchmark::State& state) {
  OccultistBench b;
  b.mount(b.panel());
  bool temper = false;
  for (auto _ : state) {
    temper = !temper;
    occultistOverlayStateManager().temper = temper;
    occultistOverlayStateManager().notifyListeners();
    b.t.pump();
  }
  occultistOverlayStateManager().temper = false;
}
BENCHMARK(BM_OccultistTabSwitch)->Unit(benchmark::kMillisecond);

}  // namespace
