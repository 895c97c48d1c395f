/*
 * Drives drag and drop through simulated pointer events and checks it two ways: by the texts on
 * screen and by an ordered log of callbacks. A board lays out two int cells and a string target in
 * a row, and each cell is both a drag source and a drop target. Pointer calls move the drag along,
 * a pump then brings the tree up to date for the text and box lookups, and the callbacks append to
 * the board's log. The tests cover an accepted drop, refused drops and a hover that ends when the
 * pointer leaves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/tester.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/text.h"

using namespace engine::ui;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

// Two int cells (a source that refuses itself, as a slot grid does) and a
// text target that must never see an int drag.
struct DndBoard {
  // Callbacks append here in the order they fire, so comparing the whole vector also proves that
  // nothing extra ran.
  std::vector<std::string> log;
  V cell(int index) {
    // The hover pointer is null unless an accepted drag is over the cell, so the label shows which
    // state the target is in. A cell turns down its own index: 0 over cell 0 fails from != index,
    // while 0 over cell 1 passes.
    auto target = dragTarget<int>(
        [this, index](BuildContext&, const int* hovering) -> V {
          std::string label = hovering ? "over " + std::to_string(index) + " by " + std::to_string(*hovering)
                                       : "cell " + std::to_string(index);
          auto face = sizedBox(80, 80, coloredBox(0xFF224466, center(text(label))));
          DraggableOptions<int> o;
          o.feedback = keyed("drag-feedback", sizedBox(64, 64, coloredBox(0xFFAA8800)));
          o.childWhenDragging = opacity(0.25, face);
          o.onDragStarted = [this, index] { log.push_back("start " + std::to_string(index)); };
          o.onDragEnd = [this](bool accepted) { log.push_back(accepted ? "end accepted" : "end refused"); };
          return draggable<int>(index, face, std::move(o));
        },
        {.onWillAccept = [index](const int& from) { return from != index; },
         .onAccept = [this, index](const int& from) {
           log.push_back("drop " + std::to_string(from) + " on " + std::to_string(index));
         }});
    return keyed("cell-" + std::to_string(index), target);
  }
  V words() {
    return keyed("words", dragTarget<std::string>(
                              [](BuildContext&, const std::string* h) -> V {
                                return sizedBox(80, 80, center(text(h ? "words hover" : "words")));
                              },
                              {.onAccept = [this](const std::string&) { log.push_back("words got a drop"); }}));
  }
  V view() {
    return make<Navigator>([this](BuildContext&) -> V {
      return align(Alignment::topLeft(), row({cell(0), sizedBox(20, 20), cell(1), sizedBox(20, 20), words()}));
    });
  }
};

}  // namespace

TEST(DragDrop, ValueTravelsToTheTargetWithFeedbackOnTheWay) {
  // Declared before the tester so that it is destroyed after it: the mounted callbacks hold a
  // pointer to this board.
  DndBoard b;
  Tester t({600, 200});
  t.mount(b.view());
  const Offset from = t.centerOf(find::byKey("cell-0"));
  const Offset to = t.centerOf(find::byKey("cell-1"));

  t.pointerDown(from);
  // This first short move starts the drag; the feedback appears before any target is reached.
  t.pointerMove({from.x + 10, from.y});
  t.pump();
  ASSERT_TRUE(t.exists(find::byKey("drag-feedback")));
  // Grabbed at the middle of the 80 px cell (40 px in) and moved 10 px: the
  // grabbed point stays under the finger.
  Rect fb = t.rectOf(find::byKey("drag-feedback"));
  EXPECT_DOUBLE_EQ(fb.left, from.x + 10 - 40);
  t.pointerMove(to);
  t.pump();
  EXPECT_TRUE(t.exists(find::text("over 1 by 0")));
  EXPECT_TRUE(t.exists(find::text("cell 0")));  // its own cell refuses it
  t.pointerUp(to);
  t.pump();

  EXPECT_FALSE(t.exists(find::byKey("drag-feedback")));
  EXPECT_TRUE(t.exists(find::text("cell 1")));
  // The target's accept callback runs before the source hears how the drag ended.
  EXPECT_EQ(b.log, (std::vector<std::string>{"start 0", "drop 0 on 1", "end accepted"}));
}

TEST(DragDrop, RefusedAndForeignTargetsTakeNothing) {
  struct Case {
    const char* name;
    const char* dropOn;
  };
  for (const Case& c : {Case{"own cell", "cell-0"}, Case{"a target of another type", "words"}}) {
    SCOPED_TRACE(c.name);
    // A new board for each case starts with an empty log.
    DndBoard b;
    Tester t({600, 200});
    t.mount(b.view());
    const Offset from = t.centerOf(find::byKey("cell-0"));
    const Offset to = t.centerOf(find::byKey(c.dropOn));
    t.pointerDown(from);
    t.pointerMove({from.x + 12, from.y + 3});
    t.pointerMove(to);
    t.pump();
    EXPECT_FALSE(t.exists(find::text("words hover")));
    t.pointerUp(to);
    t.pump();
    EXPECT_EQ(b.log, (std::vector<std::string>{"start 0", "end refused"}));
  }
}

TEST(DragDrop, LeavingATargetClearsItsHover) {
  DndBoard b;
  Tester t({600, 200});
  t.mount(b.view());
  const Offset from = t.centerOf(find::byKey("cell-1"));
  const Offset over = t.centerOf(find::byKey("cell-0"));
  t.pointerDown(from);
  t.pointerMove({from.x - 10, from.y});
  t.pointerMove(over);
  t.pump();
  EXPECT_TRUE(t.exists(find::text("over 0 by 1")));
  // The row is 80 px tall from the top of the view, so y = 180 lies below every target.
  t.pointerMove({over.x, 180});
  t.pump();
  EXPECT_TRUE(t.exists(find::text("cell 0")));
  t.pointerUp({over.x, 180});
  t.pump();
  EXPECT_EQ(b.log, (std::vector<std::string>{"start 1", "end refused"}));
}
