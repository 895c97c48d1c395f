// Path metrics: lengths, positions at a distance and pieces of contours.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gfx/path.h"

namespace {

using namespace engine::gfx;

// Holds the path code to lengths and points that can be worked out by hand. computeMetrics gives
// an entry for each contour that has a length, and a piece cut from an entry is measured again to
// check the cut. The shape builders are checked through containment, bounds and length, and ovals
// point by point against an arc.
TEST(PathMetrics, LengthsOfLinesCurvesAndClosedShapes) {
  struct Case { const char* name; Path path; double length; bool closed; };
  Path line; line.moveTo(0, 0); line.lineTo(30, 40);
  Path rect; rect.addRect(Rect::fromLTWH(0, 0, 10, 20));
  Path circle; circle.addCircle({50, 50}, 10);
  Path quad; quad.moveTo(0, 0); quad.quadraticBezierTo(50, 0, 100, 0);  // straight
  const Case cases[] = {
      {"line", line, 50, false},
      {"rect", rect, 60, true},
      {"circle", circle, 2 * M_PI * 10, true},
      {"quad", quad, 100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto ms = computeMetrics(c.path);
    ASSERT_EQ(ms.size(), 1u);
    EXPECT_NEAR(ms[0].length(), c.length, c.length * 1e-3);
    EXPECT_EQ(ms[0].isClosed(), c.closed);
  }
  // The move to (0, 5) is followed at once by another move. The vertical line still gets index 1,
  // so an empty move takes no number.
  Path two; two.moveTo(0, 0); two.lineTo(10, 0); two.moveTo(0, 5); two.moveTo(0, 10); two.lineTo(0, 20);
  auto ms = computeMetrics(two);
  ASSERT_EQ(ms.size(), 2u);  // the bare move has no contour
  EXPECT_EQ(ms[1].contourIndex(), 1);
}

TEST(PathMetrics, PositionAtDistanceAndExtract) {
  Path p;
  p.moveTo(0, 0);
  p.lineTo(10, 0);
  p.lineTo(10, 10);
  auto m = computeMetrics(p).at(0);
  // The first line uses up 10 of the 15, leaving 5 down the second: (10, 5), heading along +y.
  auto t = m.getTangentForOffset(15);
  ASSERT_TRUE(t);
  EXPECT_NEAR(t->position.x, 10, 1e-9);
  EXPECT_NEAR(t->position.y, 5, 1e-9);
  EXPECT_NEAR(t->vector.y, 1, 1e-9);
  EXPECT_NEAR(m.getTangentForOffset(-3)->position.x, 0, 1e-9);  // clamped
  EXPECT_NEAR(m.getTangentForOffset(99)->position.y, 10, 1e-9);
  Path piece = m.extractPath(5, 15);
  auto pm = computeMetrics(piece);
  ASSERT_EQ(pm.size(), 1u);
  EXPECT_NEAR(pm[0].length(), 10, 1e-9);
  EXPECT_TRUE(m.extractPath(8, 8).isEmpty());
  Path circle;
  circle.addCircle({0, 0}, 10);
  auto cm = computeMetrics(circle).at(0);
  auto half = computeMetrics(cm.extractPath(0, cm.length() / 2)).at(0);
  EXPECT_NEAR(half.length(), M_PI * 10, 0.05);
}

TEST(PathShape, ContainsAndBounds) {
  Path p;
  p.addRRect(RRect::fromRectXY(Rect::fromLTWH(0, 0, 20, 20), 30, 30));  // radii too big: scaled to fit
  EXPECT_TRUE(p.contains({10, 10}));
  // Radii of 30 + 30 on a side of 20 shrink to 10, which makes a circle about (10, 10). This point
  // is about 13.4 from that centre, so it is outside.
  EXPECT_FALSE(p.contains({0.5, 0.5}));
  Rect b = p.getBounds();
  EXPECT_NEAR(b.right, 20, 1e-6);
  Path arc;
  arc.moveTo(0, 0);
  // The chord of 20 is the full diameter at radius 10, so the arc is a half circle whichever way
  // it turns.
  arc.arcToPoint({20, 0}, 10);
  EXPECT_NEAR(computeMetrics(arc).at(0).length(), M_PI * 10, 0.05);
}

// An oval is the whole-turn arc from angle 0, closed, to the last bit: the
// canvas's fills and strokes of ovals and their arcs must meet exactly.
TEST(PathShape, AnOvalIsTheClosedWholeTurnArc) {
  // The last rectangle has left > right and top > bottom, so both builders must also agree on
  // reversed edges.
  const Rect ovals[] = {Rect::fromLTRB(1.3, 2.7, 9.1, 4.4), Rect::fromLTRB(-5, -5, 5, 5),
                        Rect::fromLTRB(100.37, 50.81, 100.9, 51.2), Rect::fromLTRB(7, 3, 2, -1)};
  for (const Rect& r : ovals) {
    Path oval, arc;
    oval.addOval(r);
    arc.arcTo(r, 0, 2 * M_PI, true);
    arc.close();
    ASSERT_EQ(oval.verbs(), arc.verbs()) << r.left;
    ASSERT_EQ(oval.points().size(), arc.points().size()) << r.left;
    for (size_t i = 0; i < oval.points().size(); ++i) {
      EXPECT_EQ(oval.points()[i].x, arc.points()[i].x) << r.left << " point " << i;
      EXPECT_EQ(oval.points()[i].y, arc.points()[i].y) << r.left << " point " << i;
    }
  }
}

}  // namespace
