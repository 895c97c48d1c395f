// Selecting text with the mouse in a lazily built list: a drag selects
// through the rows it crosses without scrolling the list, the selection
// survives its rows being scrolled away (and is still copied whole), a
// press clears it, and Ctrl+A takes every row the area has seen. A
// scrollbar sized by its child stays as short as a short list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/tester.h"
#include "platform/ui/keys.h"
#include "platform/ui/layout.h"
#include "platform/ui/scroll.h"
#include "platform/ui/selection.h"

namespace selection_test {

using namespace engine::ui;
using engine::testing::Tester;
namespace find = engine::testing::find;

std::string line(int i) { return "line number " + std::to_string(i); }

struct ListHost {
  ScrollController scroll;  // outlives the tree that listens to it
  Tester t{Size{400, 300}};
  std::vector<std::string> copied;
  ListHost() {
    auto list = make<LazyList>(
        40, 20, [](BuildContext&, int i) { return align(Alignment::centerLeft(), selectableText(line(i), {}, i)); },
        &scroll);
    list->dragScrolls = false;
    auto area = make<SelectionArea>(sizedBox(300, 100, list));
    area->onCopy = [this](const std::string& s) { copied.push_back(s); };
    t.mount(make<Navigator>([area](BuildContext&) -> V { return align(Alignment::topLeft(), area); }));
    t.pump();
  }
  void copy() {
    t.sendKey(keys::controlLeft.keyval, engine::KeyPhase::Down);
    t.pressKey('c', "c");
    t.sendKey(keys::controlLeft.keyval, engine::KeyPhase::Up);
  }
  Rect rowOf(int i) const { return t.rectOf(find::text(line(i))); }
};

TEST(SelectionArea, ADragSelectsTheRowsItCrossesAndTheSelectionOutlivesTheirScrollingAway) {
  ListHost h;
  const Rect first = h.rowOf(0), third = h.rowOf(2);
  h.t.dragFrom({first.left + 0.5, first.top + 10}, {third.right + 20 - first.left, third.top + 10 - first.top - 10});
  EXPECT_EQ(h.scroll.offset(), 0) << "the drag selected, it did not scroll";
  h.copy();
  ASSERT_EQ(h.copied.size(), 1u);
  EXPECT_EQ(h.copied.back(), line(0) + "\n" + line(1) + "\n" + line(2));

  // Scrolled to the end, the selected rows are no longer built; the
  // selection still copies them.
  h.t.scrollAt({50, 50}, 2000);
  h.t.pump();
  ASSERT_GT(h.scroll.offset(), 0);
  EXPECT_FALSE(h.t.exists(find::text(line(0))));
  h.copy();
  EXPECT_EQ(h.copied.back(), h.copied.front());

  // A press clears it: nothing more is copied.
  h.t.tapAt({50, 50});
  h.copy();
  EXPECT_EQ(h.copied.size(), 2u);

  // Select all takes the rows this area has shown: those in view now.
  h.t.sendKey(keys::controlLeft.keyval, engine::KeyPhase::Down);
  h.t.pressKey('a', "a");
  h.t.sendKey(keys::controlLeft.keyval, engine::KeyPhase::Up);
  h.copy();
  ASSERT_EQ(h.copied.size(), 3u);
  EXPECT_EQ(h.copied.back().substr(h.copied.back().rfind('\n') + 1), line(39));
}

// Part of one row, from inside it to its middle: a proper prefix of it.
TEST(SelectionArea, ADragWithinOneRowSelectsPartOfIt) {
  ListHost h;
  const Rect r = h.rowOf(3);
  h.t.dragFrom({r.left + 0.5, r.top + 10}, {r.width() / 2, 0});
  h.copy();
  ASSERT_EQ(h.copied.size(), 1u);
  const std::string part = h.copied.back();
  EXPECT_FALSE(part.empty());
  EXPECT_LT(part.size(), line(3).size());
  EXPECT_EQ(line(3).rfind(part, 0), 0u) << part;
}

TEST(Scrollbar, SizedByItsChildItIsAsShortAsAShortListAndStopsAtItsCap) {
  for (int rows : {2, 20}) {
    SCOPED_TRACE(rows);
    ScrollController c;
    Tester t{Size{400, 600}};
    std::vector<V> children;
    for (int i = 0; i < rows; ++i) children.push_back(sizedBox(NAN, 20));
    ScrollOptions o;
    o.shrinkWrap = true;
    auto bar = make<Scrollbar>(&c, scrollView(column(children, {MainAxisAlignment::start, CrossAxisAlignment::stretch,
                                                                  MainAxisSize::min}),
                                               &c, o));
    bar->sizedByChild = true;
    t.mount(align(Alignment::topLeft(), sizedBox(300, NAN, keyed("capped", constrainedBox(Constraints{0, kInfinity, 0, 150}, bar)))));
    t.pump();
    t.pump();
    EXPECT_EQ(t.rectOf(find::byKey("capped")).height(), rows == 2 ? 40 : 150);
    EXPECT_EQ(t.exists(find::byKey("scrollbar-thumb")), rows == 20);
  }
}

}  // namespace selection_test
