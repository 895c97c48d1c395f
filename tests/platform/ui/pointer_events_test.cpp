// The raw pointer-up wrapper: it sees releases beside the child's own
// gestures and never takes them away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/pointer_events.h"

using namespace engine::ui;
using engine::testing::Tester;
namespace find = engine::testing::find;

TEST(PointerUp, EveryReleaseOfAPressOnTheChildAndTheChildStillTaps) {
  std::vector<std::string> events;
  Tester t({400, 400});
  auto button = keyed("button", onTap(sizedBox(60, 60, coloredBox(0xFFFFFFFF)), [&] { events.push_back("tap"); }));
  auto panel = keyed("panel", onPointerUp(sizedBox(200, 200, coloredBox(0xFF336699, center(button))),
                                          [&](const engine::PointerEvent&, Offset local) {
                                            events.push_back("up " + std::to_string(int(local.x)) + "," +
                                                             std::to_string(int(local.y)));
                                          }));
  t.mount(align(Alignment::topLeft(), panel));

  t.tap(find::byKey("button"));
  EXPECT_EQ(events, (std::vector<std::string>{"up 100,100", "tap"}));

  // A release on bare panel, and one after a drag that leaves the panel:
  // the release belongs to the press.
  events.clear();
  t.tapAt({10, 190});
  t.dragFrom({20, 20}, {300, 0});
  EXPECT_EQ(events, (std::vector<std::string>{"up 10,190", "up 320,20"}));

  // A press outside the panel released over it is not the panel's.
  events.clear();
  t.pointerDown({300, 300});
  t.pointerMove({100, 100});
  t.pointerUp({100, 100});
  t.pump();
  EXPECT_TRUE(events.empty());
}

TEST(PointerUp, TranslucentLetsWhatLiesBelowBeHit) {
  int below = 0, ups = 0;
  Tester t({400, 400});
  // The listener's child paints nothing that takes a hit, so only the
  // translucent listener itself is over the tap target below.
  t.mount(stack({onTap(expandBox(), [&] { ++below; }),
                 onPointerUp(expandBox(), [&](const engine::PointerEvent&, Offset) { ++ups; })}));
  t.tapAt({50, 50});
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(below, 1);
  t.mount(stack({onTap(expandBox(), [&] { ++below; }),
                 onPointerUp(expandBox(), [&](const engine::PointerEvent&, Offset) { ++ups; }, HitBehavior::opaque)}));
  t.tapAt({50, 50});
  EXPECT_EQ(ups, 2);
  EXPECT_EQ(below, 1);
}
