/*
 * Drives small view trees with simulated pointer and key input and checks which callbacks run, and
 * in what order. Callbacks append names to an event list that is compared whole, so a missing,
 * extra or misplaced event fails the test. Time passes through pump, which puts a test on either
 * side of the tap and press limits. The key test follows a press from a global handler to the
 * focused node and on to its ancestor, until one takes it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/tester.h"
#include "platform/ui/focus.h"
#include "platform/ui/gestures.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"

using namespace engine::ui;
using engine::milliseconds;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

// The callbacks capture this, so the log must outlive the tree they are wired into and must not be
// moved once they are handed out.
struct GestureLog {
  std::vector<std::string> events;
  GestureCallbacks callbacks(const std::string& who) {
    GestureCallbacks cb;
    cb.onTap = [this, who] { events.push_back(who + " tap"); };
    cb.onDoubleTap = [this, who] { events.push_back(who + " double"); };
    cb.onLongPress = [this, who] { events.push_back(who + " long"); };
    return cb;
  }
};

V pad(const std::string& key, GestureCallbacks cb) {
  return keyed(key, gestureDetector(sizedBox(100, 100, coloredBox(0xFF336699)), std::move(cb)));
}

}  // namespace

TEST(Gestures, TapDoubleTapAndLongPressAreToldApart) {
  GestureLog log;
  Tester t({400, 400});
  t.mount(center(pad("pad", log.callbacks("pad"))));

  t.tap(find::byKey("pad"));
  EXPECT_TRUE(log.events.empty());  // a tap waits to see whether a second comes
  t.pump(milliseconds(300));
  EXPECT_EQ(log.events, (std::vector<std::string>{"pad tap"}));

  log.events.clear();
  t.doubleTap(find::byKey("pad"));
  // Waits past the double-tap window, so a late single tap would show up in the log beside the
  // double.
  t.pump(milliseconds(400));
  EXPECT_EQ(log.events, (std::vector<std::string>{"pad double"}));

  log.events.clear();
  t.longPress(find::byKey("pad"));
  t.pump(milliseconds(400));
  EXPECT_EQ(log.events, (std::vector<std::string>{"pad long"}));

  // Held for less than 500 ms it is still a tap.
  log.events.clear();
  t.longPress(find::byKey("pad"), milliseconds(450));
  t.pump(milliseconds(400));
  EXPECT_EQ(log.events, (std::vector<std::string>{"pad tap"}));

  // Two taps further apart than 300 ms are two taps.
  log.events.clear();
  t.tap(find::byKey("pad"));
  // 350 ms runs out the 300 ms wait, so the first tap is reported before the second press and the
  // two can't merge.
  t.pump(milliseconds(350));
  t.tap(find::byKey("pad"));
  t.pump(milliseconds(350));
  EXPECT_EQ(log.events, (std::vector<std::string>{"pad tap", "pad tap"}));
}

TEST(Gestures, MovingPastTheSlopCancelsATapAndStartsADrag) {
  std::vector<std::string> events;
  Tester t({400, 400});
  GestureCallbacks inner;
  inner.onTap = [&] { events.push_back("inner tap"); };
  inner.onTapCancel = [&] { events.push_back("inner cancel"); };
  inner.onTapDown = [&](const TapDetails&) { events.push_back("inner down"); };
  GestureCallbacks outer;
  outer.dragAxis = DragAxis::vertical;
  double dragged = 0;
  // Sums the steps to hold them against the pointer's full travel: the 60 has to include the
  // distance covered before the slop was passed.
  outer.onDragUpdate = [&](const DragUpdateDetails& d) { dragged += d.delta.y; };
  outer.onDragEnd = [&](const DragEndDetails&) { events.push_back("outer end"); };
  t.mount(center(gestureDetector(sizedBox(300, 300, center(pad("inner", inner))), outer, HitBehavior::opaque)));

  t.drag(find::byKey("inner"), {0, 60});
  EXPECT_EQ(events, (std::vector<std::string>{"inner down", "inner cancel", "outer end"}));
  EXPECT_NEAR(dragged, 60, 1e-9);

  // A small wobble under the slop is still the inner tap.
  events.clear();
  t.drag(find::byKey("inner"), {3, 0}, 2);
  EXPECT_EQ(events, (std::vector<std::string>{"inner down", "inner tap"}));
}

TEST(Gestures, TheInnermostTapWinsAndAnOpaqueBoxBlocksWhatLiesBelow) {
  std::vector<std::string> events;
  Tester t({400, 400});
  auto inner = onTap(sizedBox(50, 50, coloredBox(0xFFFFFFFF)), [&] { events.push_back("inner"); });
  auto outer = onTap(sizedBox(200, 200, center(keyed("inner", inner))), [&] { events.push_back("outer"); });
  auto below = onTap(expandBox(), [&] { events.push_back("below"); });
  // The outer box covers 100 to 300 both ways and the inner one 175 to 225, so the three taps
  // below hit the inner box, the outer one at 105, 105 and, at 5, 5, neither of them.
  t.mount(stack({below, center(keyed("outer", outer))}));
  t.tap(find::byKey("inner"));
  t.tapAt(t.rectOf(find::byKey("outer")).topLeft() + Offset{5, 5});
  t.tapAt({5, 5});
  EXPECT_EQ(events, (std::vector<std::string>{"inner", "outer", "below"}));
}

TEST(Gestures, HoverEntersAndExitsMouseRegions) {
  std::vector<std::string> events;
  Tester t({400, 400});
  MouseCallbacks m;
  m.onEnter = [&](Offset) { events.push_back("enter"); };
  m.onExit = [&](Offset) { events.push_back("exit"); };
  t.mount(align(Alignment::topLeft(), mouseRegion(sizedBox(100, 100), m)));
  t.hover({50, 50});
  t.hover({60, 60});
  t.hover({200, 200});
  EXPECT_EQ(events, (std::vector<std::string>{"enter", "exit"}));
}

TEST(Keys, GlobalHandlersComeFirstThenTheFocusChain) {
  // The Focus views are given pointers to these nodes; declared before the Tester, they are
  // destroyed after it.
  FocusNode outerNode("outer"), fieldNode("field");
  Tester t({400, 400});
  std::vector<std::string> seen;
  bool consumeEscape = true;
  int handler = t.root().focus().addGlobalHandler([&](const engine::KeyEvent& e) {
    seen.push_back("global");
    // True means the key is taken and goes no further; Enter and w pass on to the focus chain.
    return consumeEscape && e.keyval == keys::escape.keyval;
  });
  auto field = make<Focus>(sizedBox(10, 10), &fieldNode);
  field->onKeyEvent = [&](FocusNode&, const engine::KeyEvent& e) {
    seen.push_back("field");
    return e.keyval == keys::enter.keyval ? KeyEventResult::handled : KeyEventResult::ignored;
  };
  auto outer = make<Focus>(column({field}), &outerNode);
  outer->onKeyEvent = [&](FocusNode&, const engine::KeyEvent&) {
    seen.push_back("outer");
    return KeyEventResult::handled;
  };
  t.mount(outer);
  fieldNode.requestFocus();
  EXPECT_TRUE(fieldNode.hasPrimaryFocus());
  // outerNode never asked for the focus: it counts as focused because the field that has it lies
  // inside.
  EXPECT_TRUE(outerNode.hasFocus());

  EXPECT_TRUE(t.sendKey(keys::escape.keyval));
  EXPECT_EQ(seen, (std::vector<std::string>{"global"}));  // consumed before the focus chain
  seen.clear();
  EXPECT_TRUE(t.sendKey(keys::enter.keyval));
  EXPECT_EQ(seen, (std::vector<std::string>{"global", "field"}));
  seen.clear();
  // The global handler returns false for w and the field ignores it, so it climbs to the outer
  // node, which takes it.
  EXPECT_TRUE(t.sendKey('w', engine::KeyPhase::Down, "w"));
  EXPECT_EQ(seen, (std::vector<std::string>{"global", "field", "outer"}));
  // The key is tracked as pressed although a handler consumed it, until the matching release
  // arrives.
  EXPECT_TRUE(t.root().focus().isPressed(LogicalKey::character('w')));
  t.sendKey('w', engine::KeyPhase::Up, "w");
  EXPECT_FALSE(t.root().focus().isPressed(LogicalKey::character('w')));

  t.root().focus().removeGlobalHandler(handler);
  seen.clear();
  t.sendKey(keys::escape.keyval);
  EXPECT_EQ(seen, (std::vector<std::string>{"field", "outer"}));
  // The focused node leaving the tree takes the focus with it.
  t.mount(sizedBox(1, 1));
  EXPECT_EQ(t.root().focus().primaryFocus(), nullptr);
}
