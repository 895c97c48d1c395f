// The screen keeps its pixels and redraws what changed: repaint boundaries
// keep layout and damage to themselves, raster boundaries keep their pixels,
// painters with a repaint notifier redraw without a rebuild, and a hidden
// page's tickers stand still and its rasters go.
#include <gtest/gtest.h>

#include "platform/embed/damage_cover.h"
#include "platform/gfx/gfx_test_util.h"
#include "platform/testing/tester.h"
#include "platform/ui/animation.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "support/raster_boundary_probe.h"
#include "platform/ui/text.h"

using gfxtest::differingPixels;
using namespace engine::ui;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

// Runs a controller forever while its page is shown.
class Spinning : public StatefulView {
 public:
  explicit Spinning(AnimationController** out) : out(out) {}
  AnimationController** out;
  std::unique_ptr<ViewStateBase> createState() const override;
};
class SpinningState : public ViewState<Spinning> {
 public:
  void initState() override {
    _c = std::make_unique<AnimationController>(engine::milliseconds(1000));
    *view().out = _c.get();
    _c->repeat();
  }
  void dispose() override { _c->dispose(); }
  V build(BuildContext& c) override {
    _c->setMuted(!TickerMode::of(c));
    return sizedBox(10, 10);
  }

 private:
  std::unique_ptr<AnimationController> _c;
};
std::unique_ptr<ViewStateBase> Spinning::createState() const { return std::make_unique<SpinningState>(); }

// What the next paint redraws, after the builds and layouts it waits for.
UiRoot::Damage damageNow(Tester& t) {
  t.root().buildDirty();
  t.root().layout();
  return t.root().pendingDamage();
}

V colourCell(const std::string& key, Color c, double w, double h) { return keyed(key, sizedBox(w, h, coloredBox(c))); }

}  // namespace

TEST(Damage, AChangeInsideABoundaryRedrawsOnlyItsArea) {
  ValueNotifier<int> counter{0};
  ValueNotifier<double> width{40};
  Tester t({400, 300});
  t.mount(column({colourCell("static", Color(0xFF336699), 400, 100),
                  repaintBoundary(valueListenableBuilder<int>(&counter, [](BuildContext&, const int& n) -> V {
                    if (n == 2)
                      return row({colourCell("changing", Color(0xFF22AA00), 60, 60),
                                  colourCell("added", Color(0xFF0022AA), 60, 60)},
                                 {.size = MainAxisSize::min});
                    return colourCell("changing", n % 2 ? Color(0xFFAA2200) : Color(0xFF22AA00), 120, 60);
                  })),
                  valueListenableBuilder<double>(&width, [](BuildContext&, const double& w) {
                    return row({colourCell("growing", Color(0xFFEEEE00), w, 30), colourCell("beside", Color(0xFF00EEEE), 30, 30)});
                  })},
                 {.cross = CrossAxisAlignment::start}));
  t.pump();
  // Nothing changes: nothing is painted.
  int painted = t.framesPainted();
  t.pumpFor(engine::milliseconds(200));
  EXPECT_EQ(t.framesPainted(), painted);

  counter.setValue(1);
  auto damage = damageNow(t);
  EXPECT_FALSE(damage.full);
  ASSERT_FALSE(damage.rects.empty());
  Rect cell = t.rectOf(find::byKey("changing"));
  for (const Rect& r : damage.rects) {
    EXPECT_GE(r.left, cell.left - 1);
    EXPECT_LE(r.bottom, cell.bottom + 1);
  }
  t.pump();
  EXPECT_EQ(t.frameImage().pixel(10, 110).red(), 0xAA);
  EXPECT_EQ(gfxtest::differingPixels(t.frameImage(), t.renderImage()), 0);

  // Boxes made anew inside the boundary keep the redraw inside it too.
  counter.setValue(2);
  damage = damageNow(t);
  EXPECT_FALSE(damage.full);
  for (const Rect& r : damage.rects) EXPECT_LE(r.bottom, cell.bottom + 1);
  t.pump();
  EXPECT_EQ(t.frameImage().pixel(90, 110).blue(), 0xAA);
  EXPECT_EQ(gfxtest::differingPixels(t.frameImage(), t.renderImage()), 0);

  // A change of size outside any boundary lays out and redraws the whole view.
  width.setValue(80);
  EXPECT_TRUE(damageNow(t).full);
  t.pump();
  EXPECT_EQ(t.rectOf(find::byKey("beside")).left, 80);
  EXPECT_EQ(gfxtest::differingPixels(t.frameImage(), t.renderImage()), 0);
}

TEST(Damage, ARasterBoundaryKeepsItsPixelsWhileItsNeighbourRepaints) {
  ValueNotifier<int> tick{0};
  ValueNotifier<int> label{0};
  int expensivePaints = 0;
  auto counting = std::make_shared<FunctionPainter>([&](engine::gfx::Canvas& c, Size s) {
    ++expensivePaints;
    c.drawRect(Rect::fromLTWH(0, 0, s.width, s.height), engine::gfx::Paint::fill(Color(0xFF884400)));
  });
  auto moving = std::make_shared<FunctionPainter>([&](engine::gfx::Canvas& c, Size) {
    c.drawRect(Rect::fromLTWH(tick.value() * 10.0, 0, 10, 10), engine::gfx::Paint::fill(Color(0xFFFFFFFF)));
  });
  moving->repaint = &tick;
  Tester t({300, 200});
  t.mount(column({make<CustomPaint>(moving, Size{300, 20}),
                  rasterBoundary(valueListenableBuilder<int>(&label, [counting](BuildContext&, const int& n) {
                    return column({make<CustomPaint>(counting, Size{100, 40}), text("label " + std::to_string(n))});
                  }), 4)},
                 {.cross = CrossAxisAlignment::start}));
  t.pump();
  int once = expensivePaints;
  ASSERT_GE(once, 1);
  for (int i = 1; i <= 5; ++i) {
    tick.setValue(i);
    auto damage = damageNow(t);
    EXPECT_FALSE(damage.full);
    t.pump();
  }
  // The moving painter drew again each time without a rebuild; the raster did not.
  EXPECT_EQ(t.frameImage().pixel(55, 5).red(), 0xFF);
  EXPECT_EQ(expensivePaints, once);
  EXPECT_EQ(gfxtest::differingPixels(t.frameImage(), t.renderImage()), 0);
  expensivePaints = once;
  // A change inside the raster paints it again.
  label.setValue(1);
  t.pump();
  EXPECT_GT(expensivePaints, once);
  EXPECT_TRUE(t.exists(find::text("label 1")));
}

TEST(Damage, AHiddenPageStopsItsTickersAndTheScreenIdles) {
  AnimationController* below = nullptr;
  Tester t({300, 200});
  t.mount(make<Navigator>([&below](BuildContext&) { return make<Spinning>(&below); }));
  t.pumpFor(engine::milliseconds(100));
  ASSERT_NE(below, nullptr);
  EXPECT_TRUE(t.root().wantsFrames());
  pushPage(t.find(find::byType<Spinning>()), [](BuildContext&) { return coloredBox(Color(0xFF202020)); });
  t.pumpFor(engine::milliseconds(100));
  double stopped = below->value();
  int painted = t.framesPainted();
  t.pumpFor(engine::milliseconds(300));
  EXPECT_EQ(below->value(), stopped);
  EXPECT_EQ(t.framesPainted(), painted);
  EXPECT_FALSE(t.root().wantsFrames());
  Navigator::of(t.find(find::byType<Spinning>())).pop();
  t.pumpFor(engine::milliseconds(100));
  EXPECT_NE(below->value(), stopped);
}

// A page hidden under another lets its rasters go (a page kept under the
// game would hold them all game long) and paints them again, the same
// pixels, once it shows again; while shown it keeps them and paints nothing.
TEST(Damage, AHiddenPageLetsItsRastersGoAndPaintsThemAgainTheSame) {
  int paints = 0;
  auto veil = std::make_shared<FunctionPainter>([&](engine::gfx::Canvas& c, Size s) {
    ++paints;
    c.drawRect(Rect::fromLTWH(0, 0, s.width, s.height), engine::gfx::Paint::fill(Color(0xFF102030)));
    c.drawOval(Rect::fromLTWH(20.5, 10.25, 200, 120), engine::gfx::Paint::fill(Color(0x90C08040)));
  });
  Tester t({300, 200});
  t.mount(make<Navigator>([&veil](BuildContext&) {
    return keyed("veil", rasterBoundary(make<CustomPaint>(veil, Size{300, 200})));
  }));
  const auto kept = [&t] {
    auto* box = dynamic_cast<RenderRepaintBoundary*>(t.find(find::byKey("veil")).renderBox());
    return box ? int(RasterBoundaryProbe::keptRasters(*box)) : -1;
  };
  t.pump();
  ASSERT_EQ(kept(), 1);
  const std::vector<uint8_t> shown = t.frameImage().toRgba();
  const int once = paints;
  t.pumpFor(engine::milliseconds(50));
  EXPECT_EQ(paints, once) << "a shown page keeps its raster";

  pushPage(t.find(find::byKey("veil")), [](BuildContext&) { return coloredBox(Color(0xFF202020)); });
  t.pumpFor(engine::milliseconds(100));
  EXPECT_EQ(kept(), 0) << "the hidden page still holds its raster";
  EXPECT_EQ(paints, once);

  Navigator::of(t.find(find::byKey("veil"))).pop();
  t.pumpFor(engine::milliseconds(100));
  EXPECT_EQ(kept(), 1);
  EXPECT_EQ(paints, once + 1) << "painted again once it showed";
  EXPECT_TRUE(t.frameImage().toRgba() == shown) << "not the pixels it showed before";
  EXPECT_EQ(gfxtest::differingPixels(t.frameImage(), t.renderImage()), 0);
}

// The window shows only the areas it was asked to redraw; what a paint drew
// beyond them is asked for again, widened to whole pixels, and what they
// cover together is not.
TEST(Damage, WhatAPaintDrewOutsideTheShownAreasIsAskedForAgain) {
  using engine::DamageRect;
  struct Case {
    const char* name;
    std::vector<DamageRect> painted, shown;
    bool shownAll;
    std::vector<DamageRect> left;
  };
  const std::vector<Case> cases = {
      {"inside one shown area", {{10, 10, 20, 20}}, {{0, 0, 100, 100}}, false, {}},
      {"the whole view shown", {{10, 10, 20, 20}}, {}, true, {}},
      {"outside every shown area", {{300, 0, 400, 50}}, {{0, 0, 100, 100}}, false, {{300, 0, 400, 50}}},
      {"part pixels widen outwards", {{0.5, 1.25, 9.5, 9.75}}, {{20, 20, 30, 30}}, false, {{0, 1, 10, 10}}},
      {"across two shown areas is shown", {{0, 0, 20, 10}}, {{0, 0, 10, 10}, {10, 0, 20, 10}}, false, {}},
      // Two overlapping areas asked for come back as the bands of their union.
      {"overlapping areas against their region's bands", {{0, 0, 10, 10}, {5, 5, 15, 15}},
       {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}, false, {}},
      {"only the part outside is asked for", {{0, 0, 20, 10}}, {{0, 0, 10, 10}}, false, {{10, 0, 20, 10}}},
      {"a hole in the middle", {{0, 0, 30, 30}}, {{0, 0, 30, 10}, {0, 10, 10, 20}, {20, 10, 30, 20}, {0, 20, 30, 30}},
       false, {{10, 10, 20, 20}}},
      {"an empty area is nothing", {{5, 5, 5, 9}}, {}, false, {}},
      {"nothing shown at all", {{0, 0, 4, 4}, {8, 8, 9, 9}}, {}, false, {{0, 0, 4, 4}, {8, 8, 9, 9}}},
  };
  for (const Case& c : cases) {
    const auto left = engine::damageLeftUnshown(c.painted, c.shown, c.shownAll);
    ASSERT_EQ(left.size(), c.left.size()) << c.name;
    for (size_t i = 0; i < left.size(); ++i) {
      EXPECT_EQ(left[i].left, c.left[i].left) << c.name;
      EXPECT_EQ(left[i].top, c.left[i].top) << c.name;
      EXPECT_EQ(left[i].right, c.left[i].right) << c.name;
      EXPECT_EQ(left[i].bottom, c.left[i].bottom) << c.name;
    }
  }
}

namespace {

// A dot that moves by a notifier and damages where it was and where it is.
class MovingDot : public CustomPainter {
 public:
  explicit MovingDot(const ValueNotifier<int>* step) : _step(step) {}
  void paint(engine::gfx::Canvas& c, Size) override {
    _was = at();
    c.drawCircle(_was.center(), 6.5, engine::gfx::Paint::fill(Color(0xCCFFEE88)));
  }
  void damage(Size, std::vector<Rect>& out) const override {
    out.push_back(_was);
    out.push_back(at());
  }

 private:
  Rect at() const {
    const double x = 20 + _step->value() * 13.25, y = 30 + (_step->value() % 5) * 17.5;
    return Rect{x - 8, y - 8, x + 8, y + 8};
  }
  const ValueNotifier<int>* _step;
  Rect _was;
};

}  // namespace

// A layer that moves over a still screen puts back what the boxes before it
// left: they do not draw again, the box above it does, and every frame is
// the whole paint's; also after the screen below changes, below a layer of
// the screen's, and inside an opacity layer (where it paints the plain way).
TEST(Damage, ABackdropBoundaryPutsBackTheStillScreenBelowIt) {
  for (const bool inLayer : {false, true}) {
    SCOPED_TRACE(inLayer ? "inside an opacity layer" : "on the screen");
    ValueNotifier<int> step{0}, shade{0};
    int belowDraws = 0, aboveDraws = 0;
    auto below = std::make_shared<FunctionPainter>([&](engine::gfx::Canvas& c, Size s) {
      if (!c.muted()) ++belowDraws;
      c.drawRect(Rect::fromLTWH(0, 0, s.width, s.height), engine::gfx::Paint::fill(Color(0xFF203040 + shade.value() * 0x10)));
      c.drawOval(Rect::fromLTWH(30.5, 20.25, 140, 90), engine::gfx::Paint::fill(Color(0x8080C0FF)));
    });
    below->repaint = &shade;
    auto above = std::make_shared<FunctionPainter>([&](engine::gfx::Canvas& c, Size s) {
      if (!c.muted()) ++aboveDraws;
      c.drawRRect(engine::gfx::RRect::fromRectXY(Rect::fromLTWH(0.5, 0.5, s.width - 1, s.height - 1), 6, 6),
                  engine::gfx::Paint::fill(Color(0xB0402010)));
    });
    auto dot = std::make_shared<MovingDot>(&step);
    dot->repaint = &step;
    V layer = backdropBoundary(make<CustomPaint>(dot, Size{300, 200}));
    if (inLayer) layer = opacity(0.6, layer);
    Tester t({300, 200});
    // The screen below sits in a layer of its own, which a muted walk
    // must not composite.
    t.mount(stack({positionedFill(opacity(0.9, make<CustomPaint>(below, Size{}))), positionedFill(layer),
                   center(make<CustomPaint>(above, Size{90, 50}))},
                  {Alignment::topLeft(), StackFit::expand}));
    t.pump();
    const int belowOnce = belowDraws;
    for (int i = 1; i <= 12; ++i) {
      SCOPED_TRACE(i);
      step.setValue(i);
      if (i == 6) shade.setValue(1);  // the screen below changes once
      const int before = belowDraws, aboveBefore = aboveDraws;
      t.pump();
      ASSERT_TRUE(t.lastFramePainted());
      EXPECT_EQ(gfxtest::differingPixels(t.frameImage(), t.renderImage()), 0);
      // renderImage paints everything once more, not muted.
      belowDraws -= 1;
      aboveDraws -= 1;
      if (!inLayer && i != 6) {
        EXPECT_EQ(belowDraws, before) << "the still screen drew again";
      } else {
        EXPECT_GT(belowDraws, before);
      }
      EXPECT_GE(aboveDraws, aboveBefore);
    }
    EXPECT_GT(belowDraws, belowOnce);
  }
}

// A torn-down subtree (rows of cells, a boundary of its own inside) lets its
// survivors lay out again: the cell after it moves up, no pixel of it stays,
// and inside a boundary of fixed size the redraw stays there.
TEST(Damage, ATornDownSubtreeLaysOutItsSurvivorsAndLeavesNoPixel) {
  for (const bool bounded : {true, false}) {
    SCOPED_TRACE(bounded ? "inside a boundary" : "outside any boundary");
    ValueNotifier<bool> shown{true};
    Tester t({400, 300});
    auto body = valueListenableBuilder<bool>(&shown, [](BuildContext&, const bool& on) -> V {
      std::vector<V> kids;
      if (on) {
        std::vector<V> rows;
        for (int r = 0; r < 6; ++r) {
          std::vector<V> cells;
          for (int c = 0; c < 8; ++c) cells.push_back(colourCell("cell", Color(0xFF000000u | uint32_t(r * 40 << 8 | c * 30)), 20, 10));
          rows.push_back(row(std::move(cells), {.size = MainAxisSize::min}));
        }
        kids.push_back(column({repaintBoundary(column(std::move(rows), {.cross = CrossAxisAlignment::start}))},
                              {.cross = CrossAxisAlignment::start}));
      }
      kids.push_back(colourCell("after", Color(0xFFEEEE00), 50, 20));
      return column(std::move(kids), {.cross = CrossAxisAlignment::start});
    });
    t.mount(column({colourCell("top", Color(0xFF336699), 400, 100), bounded ? sizedBox(400, 150, repaintBoundary(body)) : body},
                   {.cross = CrossAxisAlignment::start}));
    t.pump();
    ASSERT_EQ(t.rectOf(find::byKey("after")).top, 160);

    shown.setValue(false);
    const auto damage = damageNow(t);
    EXPECT_EQ(damage.full, !bounded);
    for (const Rect& r : damage.rects) EXPECT_GE(r.top, 99);
    t.pump();
    EXPECT_EQ(t.rectOf(find::byKey("after")).top, 100);
    EXPECT_EQ(gfxtest::differingPixels(t.frameImage(), t.renderImage()), 0);

    // And back: the survivors take the new subtree in.
    shown.setValue(true);
    t.pump();
    EXPECT_EQ(t.rectOf(find::byKey("after")).top, 160);
    EXPECT_EQ(gfxtest::differingPixels(t.frameImage(), t.renderImage()), 0);
  }
}
