#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/runtime/executor.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui_root.h"

using namespace engine::ui;

namespace {

// A panel like the bag: a grid of decorated cells with a label each, and one
// counter that changes every frame.
class Panel : public StatefulView {
 public:
  int cells = 100;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class PanelState : public ViewState<Panel> {
 public:
  ValueNotifier<int> ticks{0};
  V build(BuildContext&) override {
    std::vector<V> cells;
    for (int i = 0; i < view().cells; ++i) {
      BoxDecoration d;
      d.color = Color(0xFF2A211B);
      d.border = {Color(0xFF9A7A3A), 1};
      d.borderRadius = 6;
      cells.push_back(keyed("slot-" + std::to_string(i), decoratedBox(d, center(text(std::to_string(i))))));
    }
    auto counter = valueListenableBuilder<int>(&ticks, [](BuildContext&, const int& n) { return text("frame " + std::to_string(n)); });
    return padding(EdgeInsets::all(14), column({counter, expanded(grid(cells, {.columns = 10, .mainSpacing = 6, .crossSpacing = 6}))},
                                               {.cross = CrossAxisAlignment::stretch}));
  }
};
std::unique_ptr<ViewStateBase> Panel::createState() const { return std::make_unique<PanelState>(); }

PanelState* findPanel(UiRoot& root) {
  PanelState* s = nullptr;
  root.visitElements([&](Element& e) {
    if (auto* se = dynamic_cast<StatefulElement*>(&e))
      if (auto* p = dynamic_cast<PanelState*>(se->state())) s = p;
  });
  return s;
}

}  // namespace

// One frame in which a single label changes: build, layout and paint.
static void BM_FrameWithOneChange(benchmark::State& state) {
  engine::VirtualExecutor ex;
  UiRoot root;
  root.scheduler().onFrameRequested = nullptr;
  root.resize(1280, 720, 1);
  auto panel = make<Panel>();
  panel->cells = int(state.range(0));
  root.setView(panel);
  auto image = engine::gfx::Image::create(1280, 720);
  root.frame(0, engine::Duration(0));
  PanelState* p = findPanel(root);
  int64_t t = 0;
  for (auto _ : state) {
    p->ticks.setValue(p->ticks.value() + 1);
    t += 16000;
    root.frame(0.016, engine::Duration(t));
    engine::gfx::Canvas canvas(image);
    PaintContext ctx{canvas};
    root.renderRoot()->paint(ctx, {0, 0});
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameWithOneChange)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

// The whole panel rebuilt and laid out again (a change of language).
static void BM_FullRebuild(benchmark::State& state) {
  engine::VirtualExecutor ex;
  UiRoot root;
  root.scheduler().onFrameRequested = nullptr;
  root.resize(1280, 720, 1);
  root.setView(make<Panel>());
  root.frame(0, engine::Duration(0));
  PanelState* p = findPanel(root);
  for (auto _ : state) {
    p->setState();
    root.buildDirty();
    root.layout();
  }
}
BENCHMARK(BM_FullRebuild)->Unit(benchmark::kMicrosecond);

// A modal's paint at 1280x720: a translucent scrim over the whole screen
// and a 920 by 600 panel with round corners, a border and a shadow on it.
// Arg 1 lays the scrim as the stack's first child, where it is painted only
// around the panel's inside; arg 0 puts it in a stack of its own, where it
// is blended into every pixel. Both paint the same pixels.
static void BM_ScrimUnderPanel(benchmark::State& state) {
  engine::VirtualExecutor ex;
  UiRoot root;
  root.scheduler().onFrameRequested = nullptr;
  root.resize(1280, 720, 1);
  BoxDecoration frame;
  frame.color = Color(0xFF17120E);
  frame.border = BorderSide{Color(0xFFD4A84B), 1.5};
  frame.borderRadius = 12;
  frame.shadows = {BoxShadow{Color(0x99000000), {0, 6}, 18, 0}};
  V scrim = positionedFill(coloredBox(Color(0xCC000000)));
  V under = state.range(0) ? scrim : positionedFill(stack({scrim}, {Alignment::topLeft(), StackFit::expand}));
  root.setView(stack({under, positionedFill(center(sizedBox(920, 600, decoratedBox(frame))))},
                     {Alignment::topLeft(), StackFit::expand}));
  root.frame(0, engine::Duration(0));
  auto image = engine::gfx::Image::create(1280, 720);
  for (auto _ : state) {
    engine::gfx::Canvas canvas(image);
    PaintContext ctx{canvas};
    root.renderRoot()->paint(ctx, {0, 0});
  }
}
BENCHMARK(BM_ScrimUnderPanel)->ArgName("cut")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
