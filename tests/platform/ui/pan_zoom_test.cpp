#include <gtest/gtest.h>

#include <cmath>

#include "platform/testing/tester.h"
#include "platform/ui/gestures.h"
#include "platform/ui/layout.h"
#include "platform/ui/pan_zoom.h"

using namespace engine::ui;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

// A 400 x 300 view at the window's top-left over a child that records its
// taps in its own (content) coordinates.
struct Viewer {
  Tester t{{800, 600}};
  std::shared_ptr<PanZoomController> zoom = std::make_shared<PanZoomController>(1, 10);
  std::vector<Offset> taps;
  int notified = 0;
  Viewer() {
    zoom->addListener([this] { ++notified; });
    GestureCallbacks cb;
    cb.onTapUp = [this](const TapDetails& d) { taps.push_back(d.localPosition); };
    t.mount(align(
        Alignment::topLeft(),
        sizedBox(400, 300, keyed("viewer", panZoom(zoom, gestureDetector(expandBox(), cb, HitBehavior::opaque))))));
  }
};

TEST(PanZoom, TheWheelZoomsAboutThePointerWithinItsLimits) {
  Viewer v;
  EXPECT_EQ(v.zoom->scale(), 1);
  v.t.scrollAt({100, 100}, -48);  // one notch up
  EXPECT_DOUBLE_EQ(v.zoom->scale(), 1.25);
  // The point under the pointer stays put.
  const Offset c = v.zoom->toContent({100, 100});
  EXPECT_NEAR(c.x, 100, 1e-9);
  EXPECT_NEAR(c.y, 100, 1e-9);
  for (int i = 0; i < 30; ++i) v.t.scrollAt({100, 100}, -48);
  EXPECT_DOUBLE_EQ(v.zoom->scale(), 10);
  for (int i = 0; i < 40; ++i) v.t.scrollAt({300, 200}, 48);
  EXPECT_DOUBLE_EQ(v.zoom->scale(), 1);
  EXPECT_EQ(v.zoom->translation(), (Offset{0, 0})) << "at scale 1 the content covers the view exactly";
  const int before = v.notified;
  v.t.scrollAt({300, 200}, 48);  // already at the floor: nothing changes, nobody is told
  EXPECT_EQ(v.notified, before);
}

TEST(PanZoom, ADragPansButNeverPastTheEdgesAndTapsMapThroughTheZoom) {
  Viewer v;
  v.t.dragFrom({200, 150}, {-100, -50});
  EXPECT_EQ(v.zoom->translation(), (Offset{0, 0})) << "nothing to pan at scale 1";
  v.zoom->zoomAbout({0, 0}, 2);  // content 800 x 600 over the 400 x 300 view
  v.t.pump();
  v.t.dragFrom({200, 150}, {-100, -50});
  EXPECT_NEAR(v.zoom->translation().x, -100, 1e-9);
  EXPECT_NEAR(v.zoom->translation().y, -50, 1e-9);
  v.t.dragFrom({200, 150}, {-1000, -1000});
  EXPECT_NEAR(v.zoom->translation().x, -400, 1e-9);
  EXPECT_NEAR(v.zoom->translation().y, -300, 1e-9);
  // A tap lands on the content under it: (100 + 400) / 2, (100 + 300) / 2.
  v.taps.clear();
  v.t.tapAt({100, 100});
  ASSERT_EQ(v.taps.size(), 1u);
  EXPECT_NEAR(v.taps[0].x, 250, 1e-9);
  EXPECT_NEAR(v.taps[0].y, 200, 1e-9);
  v.zoom->reset();
  EXPECT_EQ(v.zoom->scale(), 1);
  EXPECT_EQ(v.zoom->translation(), (Offset{0, 0}));
}

TEST(PanZoom, TwoPointersPinchAboutTheirMidpoint) {
  Viewer v;
  v.t.pointerDown({150, 150}, 1);
  v.t.pointerDown({250, 150}, 2);
  // The second finger moves 100 px away: the spread doubles from 100 to 200
  // (about the moving midpoint), in small steps as a hand would.
  for (int i = 1; i <= 10; ++i) v.t.pointerMove({250.0 + 10 * i, 150}, 2);
  for (int i = 1; i <= 10; ++i) v.t.pointerMove({150.0 - 10 * i, 150}, 1);
  v.t.pointerUp({50, 150}, 1);
  v.t.pointerUp({350, 150}, 2);
  EXPECT_NEAR(v.zoom->scale(), 3, 1e-9);
  EXPECT_TRUE(v.taps.empty()) << "a pinch is no tap";
  // Bad input is ignored, never a crash or a broken matrix.
  v.zoom->zoomAbout({NAN, 0}, 2);
  v.zoom->zoomAbout({0, 0}, -1);
  v.zoom->panBy({INFINITY, 0});
  EXPECT_NEAR(v.zoom->scale(), 3, 1e-9);
  EXPECT_TRUE(std::isfinite(v.zoom->translation().x));
}

}  // namespace
