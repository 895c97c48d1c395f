#include "components/game/world/offscreen_threats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace vorthune;

TEST(OffscreenThreats, TrackerForgetsAThreatFourSecondsAfterItsLastNote) {
  OffscreenThreatTracker t;
  t.note(7, 10, 20);
  t.update(3.0);
  t.note(7, 30, 40);  // refreshed at the new position
  t.note(8, 0, 0);
  t.update(3.0);
  ASSERT_EQ(t.threats().size(), 2u);
  EXPECT_DOUBLE_EQ(t.threats().at(7).x, 30);
  t.update(1.0);  // expiry equal to the clock is gone
  EXPECT_TRUE(t.empty());

  // A non-number frame time leaves the clock running.
  t.update(std::nan(""));
  t.note(9, 0, 0);
  t.update(1.0);
  EXPECT_FALSE(t.empty());
}

TEST(OffscreenThreats, ZoomFactorReachesForTheFarthestThreat) {
  EXPECT_DOUBLE_EQ(computeThreatZoomFactor({{400, 0}}, 200, 300), 300.0 / 416);
  EXPECT_DOUBLE_EQ(computeThreatZoomFactor({{400, 0}, {0, 300}}, 200, 300), 200.0 / 316);
  EXPECT_DOUBLE_EQ(computeThreatZoomFactor({{5000, 0}}, 200, 300), 0.5);  // never below half
  EXPECT_DOUBLE_EQ(computeThreatZoomFactor({{100, 50}}, 200, 300), 1);   // already inside
  EXPECT_DOUBLE_EQ(computeThreatZoomFactor({{400, 0}}, 200, 0), 1);
  EXPECT_DOUBLE_EQ(computeThreatZoomFactor({}, 200, 300), 1);
  // Server play: a half width at the cap asks for nothing; below it, the
  // reach is capped.
  EXPECT_DOUBLE_EQ(computeThreatZoomFactor({{400, 0}}, 96, 96 - 1e-7, 96, 96), 1);
  EXPECT_DOUBLE_EQ(computeThreatZoomFactor({{400, 0}}, 96, 64, 96, 96), 64.0 / 96);
}

TEST(OffscreenThreats, EdgeArrowsSitInsideTheWindowEdge) {
  EXPECT_FALSE(edgeArrowFor(100, 50, 200, 300, 20));  // inside the window
  EXPECT_FALSE(edgeArrowFor(1000, 0, 0, 300, 20));
  auto up = edgeArrowFor(0, -900, 200, 300, 20);
  ASSERT_TRUE(up);
  EXPECT_DOUBLE_EQ(up->angle, -std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(up->x, 0);
  EXPECT_DOUBLE_EQ(up->y, -180);
  auto corner = edgeArrowFor(600, 600, 200, 300, 20);
  ASSERT_TRUE(corner);
  EXPECT_DOUBLE_EQ(corner->y, 180);  // the nearer edge wins
  EXPECT_DOUBLE_EQ(corner->x, 180);
}

TEST(OffscreenThreats, AnimatorHoldsThenEasesBackExactlyToOne) {
  ThreatZoomAnimator a;
  EXPECT_TRUE(a.isIdle());
  EXPECT_DOUBLE_EQ(a.update(0, 0.6), 1);  // a frame time of 0 moves nothing
  a.update(std::nan(""), 0.6);             // neither does a non-number
  EXPECT_DOUBLE_EQ(a.current(), 1);
  for (int i = 0; i < 120; ++i) a.update(1.0 / 60, 0.6);
  EXPECT_NEAR(a.current(), 0.6, 0.001);
  EXPECT_FALSE(a.isIdle());
  // Threats are gone: the target stays out for 1.5 s.
  double held = 0;
  while (held < 1.45) {
    a.update(1.0 / 60, 1);
    held += 1.0 / 60;
  }
  EXPECT_NEAR(a.target(), 0.6, 1e-12);
  for (int i = 0; i < 600; ++i) {
    double before = a.current();
    a.update(1.0 / 60, 1);
    EXPECT_LE(a.current(), 1.0);
    EXPECT_GE(a.current(), before);  // no overshoot on the way back
  }
  EXPECT_EQ(a.current(), 1.0);
  EXPECT_EQ(a.velocity(), 0.0);
  EXPECT_TRUE(a.isIdle());
  // While threats last the view only zooms further out.
  a.update(0.1, 0.8);
  a.update(0.1, 0.9);
  EXPECT_DOUBLE_EQ(a.target(), 0.8);
  a.reset();
  EXPECT_TRUE(a.isIdle());
}
