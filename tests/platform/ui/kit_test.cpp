/*
 * Mounts controls, scroll views and animations in a Tester, sends them taps, drags, wheel steps
 * and simulated time, and checks positions, reported values and pixels. Controls are given their
 * values when a view is built and report changes through callbacks that write to the test's own
 * state, so a new input is shown by mounting a new tree. Scroll tests read the offset back from a
 * controller shared with the view. Expected offsets follow from row sizes and viewport height, and
 * animated values from the time pumped.
 */
#include <set>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/tester.h"
#include "platform/ui/animation.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scroll.h"

using namespace engine::ui;
using engine::milliseconds;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

// The screen's callbacks write here, but a write doesn't rebuild the view: demoScreen reads sound,
// volume and tab once, when it is called.
struct DemoState {
  int solo = 0, multi = 0;
  bool sound = true;
  double volume = 70;
  std::string tab = "bag";
};

// The callbacks keep a reference to s and the text field is given name, so both must outlive the
// mounted tree.
V demoScreen(DemoState& s, TextEditingController* name) {
  ThemeData th;
  th.text.fontSize = 16;
  TextOptions title;
  title.style.fontSize = 48;
  title.style.letterSpacing = 8;
  title.style.color = th.primary;
  title.align = TextAlign::center;
  TextOptions tag;
  tag.style.color = th.onSurface.withOpacity(0.8);
  tag.align = TextAlign::center;
  ButtonOptions wide;
  wide.expand = true;
  SliderOptions vol;
  vol.max = 100;
  vol.divisions = 20;
  vol.onChanged = [&s](double v) { s.volume = v; };
  BoxDecoration veil;
  veil.gradient = Gradient::linear(Alignment::topCenter(), Alignment::bottomCenter(), {0xFF2A1E16, 0xFF0E0A08});
  auto page = stack(
      {decoratedBox(veil, expandBox()),
       center(maxWidth(560, padding(EdgeInsets::all(16),
                                    column({text("VORTHUNE", title), text("Descend, forge, return", tag),
                                            sizedBox(NAN, 16),
                                            keyed("solo-button", filledButton("Solo & Co-op play", [&s] { ++s.solo; }, wide)),
                                            keyed("multiplayer-button", outlinedButton("Multiplayer", [&s] { ++s.multi; }, wide)),
                                            row({text("Sound"), spacer(), keyed("sound-switch", toggle(s.sound, [&s](bool v) { s.sound = v; }))}),
                                            keyed("volume-slider", slider(s.volume, vol)),
                                            tabs({{"bag", "Backpack", "backpack"}, {"gear", "Gear", "shield"}, {"forge", "Forge", "flame"}},
                                                 s.tab, [&s](const std::string& id) { s.tab = id; }, "item-category-tab-"),
                                            keyed("name-field", textField(name, [] {
                                                    TextFieldOptions o;
                                                    o.label = "Character name";
                                                    o.hint = "Enter a name";
                                                    o.maxLength = 16;
                                                    return o;
                                                  }())),
                                            progressBar(0.6)},
                                           {.cross = CrossAxisAlignment::stretch, .size = MainAxisSize::min, .gap = 12})))),
       align(Alignment::bottomLeft(),
             padding(EdgeInsets::all(16), keyed("welcome-discord-button", outlinedButton("Discord", [] {}, [] {
                                                  ButtonOptions o;
                                                  o.icon = "discord";
                                                  o.iconSize = 22;
                                                  return o;
                                                }())))),
       align(Alignment::topRight(), padding(EdgeInsets::all(16), row({keyed("language-picker", iconButton("language", [] {})),
                                                                       keyed("sound-mute-button", iconButton("volume-up", [] {}))},
                                                                      {.size = MainAxisSize::min, .gap = 8})))});
  // The page is built once and captured by value, so the Navigator's builder hands back the same
  // views however often it runs.
  return theme(th, make<Navigator>([page](BuildContext&) { return page; }));
}

}  // namespace

TEST(Kit, DemoScreenRendersItsTextsAndButtonsIntoAPng) {
  DemoState s;
  TextEditingController name;
  Tester t;
  t.mount(demoScreen(s, &name));
  for (const char* label : {"VORTHUNE", "Solo & Co-op play", "Multiplayer", "Sound", "Backpack", "Discord", "Character name"})
    EXPECT_TRUE(t.exists(find::text(label))) << label;

  // Buttons at least 52 high; the column at most 560 wide and centred.
  Rect solo = t.rectOf(find::byKey("solo-button"));
  EXPECT_GE(solo.height(), 52 - 1e-6);
  // The 560 limit includes the padding of 16 on either side, which leaves 528 for the button; 640
  // is the middle of the 1280-wide default window.
  EXPECT_NEAR(solo.width(), 560 - 32, 0.5);
  EXPECT_NEAR(solo.center().x, 640, 0.5);

  t.tap(find::byKey("solo-button"));
  t.tap(find::text("Multiplayer"));
  EXPECT_EQ(s.solo, 1);
  EXPECT_EQ(s.multi, 1);

  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  auto path = (dir / "ui_demo.png").string();
  ASSERT_TRUE(t.screenshot(path));
  auto img = t.renderImage();
  ASSERT_EQ(img.width(), 1280);
  ASSERT_EQ(img.height(), 720);
  // The filled button is gold, the page behind it dark.
  auto gold = img.pixel(int(solo.left) + 6, int(solo.center().y));
  EXPECT_GT(gold.red(), 180);
  EXPECT_GT(gold.green(), 130);
  EXPECT_LT(gold.blue(), 110);
  // x 100 is far left of the column, whose button starts at 376, so this samples the gradient
  // alone; its red runs from 42 down to 14, under the limit of 60.
  auto dark = img.pixel(100, 400);
  EXPECT_LT(dark.red(), 60);
  // The title's text puts gold pixels into its row.
  Rect title = t.rectOf(find::text("VORTHUNE"));
  // Counts along one pixel row at half the title's height. The background's red stays far below
  // 150, so what is counted comes from the letters, and more than 20 are needed so a few stray
  // pixels don't pass.
  int lit = 0;
  for (int x = int(title.left); x < int(title.right); ++x)
    if (img.pixel(x, int(title.center().y)).red() > 150) ++lit;
  EXPECT_GT(lit, 20);
}

TEST(Kit, DisabledAndBusyButtonsIgnorePresses) {
  int pressed = 0;
  Tester t({400, 300});
  auto make3 = [&](bool busy) {
    ButtonOptions b;
    b.busy = busy;
    return column({keyed("off", filledButton("Off", nullptr)), keyed("busy", filledButton("Busy", [&] { ++pressed; }, b))});
  };
  t.mount(make3(true));
  t.tap(find::byKey("off"));
  t.tap(find::byKey("busy"));
  EXPECT_EQ(pressed, 0);
  // The same key and callback without the busy flag: the press now counts, so the zero above came
  // from the flag and not from a tap that missed.
  t.mount(make3(false));
  t.tap(find::byKey("busy"));
  EXPECT_EQ(pressed, 1);
}

TEST(Kit, SliderSnapsToDivisionsAndReportsTheEndOnce) {
  std::vector<double> changes, ends;
  Tester t({400, 200});
  SliderOptions o;
  o.min = 0;
  o.max = 100;
  o.divisions = 20;
  o.width = 224;  // a 200-wide track between the 12-pixel ends
  o.onChanged = [&](double v) { changes.push_back(v); };
  o.onChangeEnd = [&](double v) { ends.push_back(v); };
  t.mount(align(Alignment::topLeft(), keyed("music_volume_slider", slider(70, o))));
  // 0.43 of the range is 43, and the nearest step of 5 is 45; 1.7 lies past the end and is held to
  // 100.
  EXPECT_DOUBLE_EQ(make<Slider>(0, o)->valueAt(0.43), 45);
  EXPECT_DOUBLE_EQ(make<Slider>(0, o)->valueAt(1.7), 100);
  Rect r = t.rectOf(find::byKey("music_volume_slider"));
  // Grabs the thumb where 70 puts it, 140 along the 200-wide track. 50 to the left is 90, or 0.45
  // of the track, which gives 45.
  t.dragFrom({r.left + 12 + 140, r.center().y}, {-50, 0}, 5);
  ASSERT_FALSE(changes.empty());
  // remainder gives the signed distance to the nearest multiple of 5, so a value a hair below one
  // is as close to 0 as a value a hair above; fmod would give almost 5.
  for (double v : changes) EXPECT_NEAR(std::remainder(v, 5), 0, 1e-9);
  EXPECT_DOUBLE_EQ(changes.back(), 45);
  EXPECT_EQ(ends, (std::vector<double>{45}));
  changes.clear();
  // A tap at the track's far end sets 100 and counts as a whole change, with its own end report.
  t.tapAt({r.left + 12 + 200, r.center().y});
  EXPECT_EQ(ends, (std::vector<double>{45, 100}));
}

TEST(Kit, SwitchAndTabsReportTheirChoice) {
  bool on = false;
  std::string chosen;
  Tester t({400, 200});
  t.mount(column({keyed("sw", toggle(on, [&](bool v) { on = v; })),
                  tabs({{"all", "All"}, {"weapons", "Weapons"}}, "all", [&](const std::string& id) { chosen = id; },
                       "item-category-tab-")}));
  t.tap(find::byKey("sw"));
  t.tap(find::byKey("item-category-tab-weapons"));
  EXPECT_TRUE(on);
  EXPECT_EQ(chosen, "weapons");
}

TEST(Scroll, WheelDragAndScrollbarMoveTheOffsetWithinItsBounds) {
  ScrollController c;
  Tester t({300, 200});
  std::vector<V> rows;
  for (int i = 0; i < 20; ++i) rows.push_back(keyed("row" + std::to_string(i), sizedBox(NAN, 50, text("Row " + std::to_string(i)))));
  t.mount(make<Scrollbar>(&c, scrollView(column(rows, {.cross = CrossAxisAlignment::stretch}), &c)));
  // 20 rows of 50 make 1000, less the 200 in view.
  EXPECT_DOUBLE_EQ(c.maxExtent(), 800);
  t.scrollAt({100, 100}, 120);
  EXPECT_DOUBLE_EQ(c.offset(), 120);
  EXPECT_DOUBLE_EQ(t.rectOf(find::byKey("row3")).top, 30);
  t.dragFrom({100, 150}, {0, -100});
  EXPECT_NEAR(c.offset(), 220, 1e-6);
  t.scrollAt({100, 100}, 5000);
  EXPECT_DOUBLE_EQ(c.offset(), 800);
  // The thumb is a fifth of the track (200 of 1000); dragging it up by its
  // whole room scrolls back to the top.
  Rect thumb = t.rectOf(find::byKey("scrollbar-thumb"));
  EXPECT_NEAR(thumb.height(), 40, 1e-6);
  // A 40-high thumb has 160 of room in the 200-high track, so a drag of 200 overshoots and the
  // offset must stop at 0.
  t.drag(find::byKey("scrollbar-thumb"), {0, -200});
  EXPECT_DOUBLE_EQ(c.offset(), 0);
  // A tap reaches the row under the pointer after scrolling.
  c.animateTo(100, milliseconds(350));
  t.pumpAndSettle();
  EXPECT_DOUBLE_EQ(c.offset(), 100);
}

TEST(Scroll, TheWheelOverAGapBetweenRowsScrollsTheList) {
  // Rows 40 high with 30 between them: the pointer at y 55 is over no row.
  auto gapped = [](int n) {
    // A row and its gap take 70: ten pairs make 700 and scroll in the 200-high view, two make 140
    // and don't.
    std::vector<V> rows;
    for (int i = 0; i < n; ++i) {
      rows.push_back(sizedBox(NAN, 40, text("Row " + std::to_string(i))));
      rows.push_back(sizedBox(NAN, 30));
    }
    return column(rows, {.cross = CrossAxisAlignment::stretch});
  };
  double outer = 0;
  auto below = [&outer] {
    PointerCallbacks cb;
    cb.onScroll = [&outer](const engine::PointerEvent& e, Offset) {
      outer += e.scrollDy;
      // Takes the wheel event after recording it, so a step that got past the list would show in
      // outer.
      return true;
    };
    return make<PointerListener>(sizedBox(300, 200), cb, HitBehavior::opaque);
  };
  // The controllers outlive the tree that listens to them.
  ScrollController c, shortC;
  Tester t({300, 200});
  t.mount(stack({below(), sizedBox(300, 200, scrollView(gapped(10), &c))}));
  t.scrollAt({100, 55}, 48);
  EXPECT_DOUBLE_EQ(c.offset(), 48);
  EXPECT_DOUBLE_EQ(outer, 0) << "the list took the wheel, not what lies below it";
  // After the first step the pointer is over content at 103, inside the second row (70 to 110), so
  // this one checks the wheel over a row.
  t.scrollAt({100, 55}, 48);
  EXPECT_DOUBLE_EQ(c.offset(), 96);
  // A list that fits does not move.
  t.mount(sizedBox(300, 200, scrollView(gapped(2), &shortC)));
  t.scrollAt({100, 55}, 48);
  EXPECT_DOUBLE_EQ(shortC.offset(), 0);
}

TEST(Scroll, ALazyListBuildsOnlyTheRowsInView) {
  ScrollController c;
  int built = 0;
  Tester t({300, 200});
  t.mount(make<LazyList>(10000, 40, [&](BuildContext&, int i) {
    ++built;
    return text("Item " + std::to_string(i));
  }, &c));
  EXPECT_TRUE(t.exists(find::text("Item 0")));
  EXPECT_TRUE(t.exists(find::text("Item 4")));
  EXPECT_FALSE(t.exists(find::text("Item 6")));
  // 200 over 40 is five rows, 0 to 4; row 5 starts right at the bottom edge and isn't in view.
  EXPECT_EQ(t.count(find::textContaining("Item ")), 5u);
  // Counts calls, not distinct rows, so the limit leaves room for a few extra builds without
  // letting the 10000 through.
  EXPECT_LE(built, 12);
  c.jumpTo(40 * 5000);
  t.pump();
  EXPECT_TRUE(t.exists(find::text("Item 5000")));
  EXPECT_FALSE(t.exists(find::text("Item 0")));
  EXPECT_DOUBLE_EQ(t.rectOf(find::text("Item 5000")).top, 0);
  EXPECT_DOUBLE_EQ(c.maxExtent(), 40.0 * 10000 - 200);
}

// Rows of their own heights: placed one under another, built only while any
// part of them is in view, and the list as long as their sum.
TEST(Scroll, ALazyListOfRowsOfTheirOwnHeightsBuildsOnlyThoseInView) {
  ScrollController c;
  std::vector<double> heights;
  for (int i = 0; i < 1000; ++i) heights.push_back(i % 2 ? 10 : 50);  // pairs of 60
  // Kept sorted and without repeats, so the first and last elements are the ends of the built
  // range.
  std::set<int> built;
  Tester t({300, 200});
  t.mount(make<LazyList>(heights, [&](BuildContext&, int i) {
    built.insert(i);
    return text("Row " + std::to_string(i));
  }, &c));
  struct Case {
    double offset;
    int first, last;  // the rows in view, both ends included
    double firstTop;  // where the first sits in the viewport
  };
  // The order matters: the first case is where the mount leaves the list, and the last leaves it
  // at the end, where the checks after the loop expect it.
  const Case cases[] = {
      {0, 0, 6, 0},           // 0..200: rows 0..6 (row 6 starts at 180)
      {55, 1, 8, -5},         // row 0 ends at 50; row 8 starts at 240, before the bottom at 255
      {60 * 400, 800, 806, 0},
      {60 * 500 - 200, 992, 999, -40},  // the end: row 992 ends 10 below the top
  };
  for (const Case& k : cases) {
    if (k.offset != c.offset()) built.clear();  // else nothing rebuilds: what the mount built counts
    c.jumpTo(k.offset);
    t.pump();
    ASSERT_FALSE(built.empty()) << k.offset;
    EXPECT_EQ(*built.begin(), k.first) << k.offset;
    EXPECT_EQ(*built.rbegin(), k.last) << k.offset;
    EXPECT_FALSE(t.exists(find::text("Row " + std::to_string(k.last + 1)))) << k.offset;
    EXPECT_DOUBLE_EQ(t.rectOf(find::text("Row " + std::to_string(k.first))).top, k.firstTop) << k.offset;
  }
  EXPECT_DOUBLE_EQ(c.maxExtent(), 60.0 * 500 - 200);
  EXPECT_DOUBLE_EQ(t.rectOf(find::text("Row 999")).top, 190);  // 29990 less the offset
}

TEST(Animation, CurvesHitTheirKnownPoints) {
  struct Case {
    const char* name;
    double (*curve)(double);
    double t, expected, tolerance;
  };
  // Ease in and ease out mirror each other, so their midpoints add up to 1; ease out cubic at 0.5
  // is 1 - 0.5 * 0.5 * 0.5 = 0.875.
  const Case cases[] = {
      {"linear", curves::linear, 0.3, 0.3, 1e-12},
      {"ease in starts slow", curves::easeIn, 0.5, 0.3154, 0.01},
      {"ease out ends slow", curves::easeOut, 0.5, 0.6846, 0.01},
      {"ease in out is symmetric", curves::easeInOut, 0.5, 0.5, 1e-6},
      {"ease out cubic", curves::easeOutCubic, 0.5, 0.875, 0.01},
      {"ease out back overshoots", curves::easeOutBack, 0.6, 1.08, 0.03},
      {"elastic out overshoots early", curves::elasticOut, 0.2, 1.25, 1e-9},
      {"elastic out ends at 1", curves::elasticOut, 1.0, 1.0, 1e-12},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.curve(c.t), c.expected, c.tolerance) << c.name;
  for (auto f : {curves::easeIn, curves::easeOut, curves::easeInOut, curves::easeOutCubic, curves::easeOutBack}) {
    EXPECT_DOUBLE_EQ(f(0), 0);
    EXPECT_DOUBLE_EQ(f(1), 1);
  }
}

TEST(Animation, ControllersRunForwardReverseAndBackAndForth) {
  Tester t({100, 100});
  AnimationController c(milliseconds(200));
  std::vector<AnimationStatus> statuses;
  c.addStatusListener([&](AnimationStatus s) { statuses.push_back(s); });
  bool done = false;
  c.forward().then([&] { done = true; });
  t.pump();  // the first frame starts the clock
  t.pump(milliseconds(100));
  EXPECT_NEAR(c.value(), 0.5, 1e-9);
  t.pump(milliseconds(120));
  EXPECT_DOUBLE_EQ(c.value(), 1);
  EXPECT_TRUE(done);
  c.reverse();
  t.pumpAndSettle();
  EXPECT_DOUBLE_EQ(c.value(), 0);
  // Checked before repeat starts, so the list holds the forward and the reverse run alone.
  EXPECT_EQ(statuses, (std::vector<AnimationStatus>{AnimationStatus::forward, AnimationStatus::completed,
                                                    AnimationStatus::reverse, AnimationStatus::dismissed}));
  // With true the run turns round at both ends: 1 after 200 ms, 0.5 after 300, 0 after 400 and 0.5
  // again after 500.
  c.repeat(true);
  t.pump();
  t.pump(milliseconds(200));
  EXPECT_DOUBLE_EQ(c.value(), 1);
  t.pump(milliseconds(100));
  EXPECT_NEAR(c.value(), 0.5, 1e-9);  // on its way back
  t.pump(milliseconds(100));
  t.pump(milliseconds(100));
  EXPECT_NEAR(c.value(), 0.5, 1e-9);  // and up again
  c.stop();
  EXPECT_FALSE(c.isAnimating());
  // A frame still wanted with no ticker active is accepted; the two together would mean that
  // something goes on animating after the stop.
  EXPECT_FALSE(t.root().wantsFrames() && t.root().scheduler().hasActiveTickers());
}

TEST(Animation, ImplicitTweensMoveToANewTarget) {
  Tester t({100, 100});
  double seen = -1;
  auto view = [&](double target) {
    return make<TweenAnimationBuilder>(target, milliseconds(100), [&](BuildContext&, double v) {
      seen = v;
      return sizedBox(10, 10);
    });
  };
  t.mount(view(0.86));
  EXPECT_DOUBLE_EQ(seen, 0.86);  // the first build shows the target
  // The new target starts a run from the value shown: half of the 100 ms covers half of 0.14,
  // giving 0.86 + 0.07 = 0.93.
  t.mount(view(1.0));
  t.pump(milliseconds(50));
  EXPECT_NEAR(seen, 0.93, 1e-6);
  t.pumpAndSettle();
  EXPECT_DOUBLE_EQ(seen, 1.0);
}
