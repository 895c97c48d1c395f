// A sideways strip of flexible columns: it fills a wide view, keeps its
// columns from shrinking below a floor in a narrow one (and then scrolls),
// and leaves the plain wheel to a list around it that scrolls.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "platform/ui/scroll.h"

namespace scroll_strip_test {

using namespace engine::ui;
using engine::testing::Tester;
namespace find = engine::testing::find;

// Four flexible cells 30 high, each keyed.
V flexibleRow() {
  std::vector<V> cells;
  for (int i = 0; i < 4; ++i) cells.push_back(expanded(keyed("cell" + std::to_string(i), sizedBox(NAN, 30))));
  return keyed("content", row(cells));
}

TEST(ScrollStrip, TheContentFillsTheViewButNeverShrinksBelowItsFloor) {
  struct Case {
    double view, floor, contentWidth, maxExtent;
  };
  const Case cases[] = {
      {400, 200, 400, 0},   // room enough: the flexible cells share the whole view
      {400, 400, 400, 0},   // exactly the floor
      {150, 200, 200, 50},  // narrower: the content keeps its floor and scrolls
      {300, -20, 300, 0},   // a negative floor counts as none
      {300, NAN, 0, 0},     // unset: flexible cells get no width of their own
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "view " << k.view << ", floor " << k.floor);
    ScrollController c;
    Tester t({k.view, 100});
    t.mount(column({keyed("strip", scrollView(flexibleRow(), &c,
                                              {.axis = Axis::horizontal, .minContentExtent = k.floor}))},
                   {.cross = CrossAxisAlignment::stretch}));
    // The column leaves the height open: the strip is as high as its row.
    EXPECT_DOUBLE_EQ(t.rectOf(find::byKey("strip")).height(), 30);
    EXPECT_DOUBLE_EQ(t.rectOf(find::byKey("strip")).width(), k.view);
    EXPECT_DOUBLE_EQ(t.rectOf(find::byKey("content")).width(), k.contentWidth);
    EXPECT_DOUBLE_EQ(c.maxExtent(), k.maxExtent);
    EXPECT_DOUBLE_EQ(t.rectOf(find::byKey("cell3")).width(), k.contentWidth / 4);
  }
}

// Changing the floor on a mounted strip lays it out again; dropping it goes
// back to the plain content width.
TEST(ScrollStrip, AChangedFloorReachesTheMountedStrip) {
  ScrollController c;
  Tester t({150, 100});
  const auto mountWith = [&](double floor) {
    t.mount(column({scrollView(flexibleRow(), &c, {.axis = Axis::horizontal, .minContentExtent = floor})},
                   {.cross = CrossAxisAlignment::stretch}));
    t.pump();
  };
  mountWith(200);
  EXPECT_DOUBLE_EQ(c.maxExtent(), 50);
  mountWith(600);
  EXPECT_DOUBLE_EQ(c.maxExtent(), 450);
  EXPECT_DOUBLE_EQ(t.rectOf(find::byKey("content")).width(), 600);
  mountWith(NAN);
  EXPECT_DOUBLE_EQ(c.maxExtent(), 0);
}

// Inside a list that scrolls, a plain wheel over the strip scrolls the list
// and a sideways wheel the strip; inside a list that fits, the strip takes
// the plain wheel too, as it would alone.
TEST(ScrollStrip, APlainWheelOverTheStripBelongsToAListThatScrolls) {
  struct Case {
    double listRows;  // rows of 100 below the strip
    double dy, dx, listOffset, stripOffset;
  };
  const Case cases[] = {
      {5, 40, 0, 40, 0},  // the list scrolls: a plain wheel moves it
      {5, 0, 25, 0, 25},  // a sideways wheel moves the strip
      {0, 40, 0, 0, 40},  // the list fits: the strip takes the plain wheel
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "rows " << k.listRows << ", dy " << k.dy << ", dx " << k.dx);
    ScrollController list, strip;
    Tester t({150, 200});
    std::vector<V> lines{
        keyed("strip", scrollView(flexibleRow(), &strip, {.axis = Axis::horizontal, .minContentExtent = 400}))};
    for (int i = 0; i < int(k.listRows); ++i) lines.push_back(sizedBox(NAN, 100));
    t.mount(scrollView(column(lines, {.cross = CrossAxisAlignment::stretch}), &list));
    t.scrollAt(t.centerOf(find::byKey("strip")), k.dy, k.dx);
    EXPECT_DOUBLE_EQ(list.offset(), k.listOffset);
    EXPECT_DOUBLE_EQ(strip.offset(), k.stripOffset);
  }
}

}  // namespace scroll_strip_test
