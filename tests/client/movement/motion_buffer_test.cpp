#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "components/game/authoritative_motion_buffer.h"

using namespace vorthune;

namespace {

// A step east from tile (x, y) to (x + 1, y) at `speed` px/s.
AuthoritativeMotionSample east(int64_t seq, int64_t x, int64_t y = 5, double speed = 32) {
  AuthoritativeMotionSample s;
  s.sequence = seq;
  s.floorId = 3;
  s.fromX = static_cast<double>(x * 16);
  s.fromY = static_cast<double>(y * 16);
  s.toX = s.fromX + 16;
  s.toY = s.fromY;
  s.speed = speed;
  return s;
}

AuthoritativeMotionSample rest(int64_t seq, double x, double y) {
  AuthoritativeMotionSample s;
  s.sequence = seq;
  s.floorId = 3;
  s.fromX = s.toX = x;
  s.fromY = s.toY = y;
  s.speed = 32;
  return s;
}

void advanceFor(AuthoritativeMotionBuffer& b, double seconds, double dt = 1.0 / 60) {
  for (double t = 0; t < seconds; t += dt) b.advance(dt);
}

}  // namespace

TEST(AuthoritativeMotionBuffer, SequenceClassification) {
  AuthoritativeMotionBuffer b;
  EXPECT_EQ(b.push(east(7, 0), 0, 80), MotionSampleResult::started);
  b.advance(0.1);
  const AuthoritativeMotionPose before = b.pose();
  EXPECT_EQ(b.push(east(7, 1), 0, 0), MotionSampleResult::duplicate);
  EXPECT_EQ(b.push(east(6, 1), 0, 0), MotionSampleResult::stale);
  EXPECT_EQ(b.pose(), before);
  // 7 then 9: a hole; the new step starts at once even mid-walk.
  EXPECT_EQ(b.push(east(9, 20), before.x, before.y), MotionSampleResult::gap);
  EXPECT_EQ(b.pose().targetX, 21 * 16.0);
  EXPECT_EQ(b.queued(), 0u);
  // Samples without a sequence are never classified by it.
  AuthoritativeMotionBuffer r(MotionSmoothing::remotePlayers());
  EXPECT_EQ(r.push(east(0, 0), 0, 80), MotionSampleResult::started);
  EXPECT_EQ(r.push(east(0, 1), 0, 80), MotionSampleResult::queued);
  EXPECT_EQ(r.push(east(0, 40), 0, 80), MotionSampleResult::corrected);
}

TEST(AuthoritativeMotionBuffer, TheFifthQueuedSampleTrims) {
  AuthoritativeMotionBuffer b;
  ASSERT_EQ(b.push(east(1, 0), 0, 80), MotionSampleResult::started);
  for (int64_t i = 1; i <= 4; ++i) EXPECT_EQ(b.push(east(1 + i, i), 0, 80), MotionSampleResult::queued) << i;
  EXPECT_EQ(b.queued(), 4u);
  EXPECT_EQ(b.push(east(6, 5), 0, 80), MotionSampleResult::trimmed);
  // The current step was dropped: the second step plays now, four wait behind it.
  EXPECT_EQ(b.pose().targetX, 2 * 16.0);
  EXPECT_EQ(b.queued(), 4u);
  // A sample already at the tail is accepted without queueing.
  EXPECT_EQ(b.push(east(7, 5), 0, 80), MotionSampleResult::accepted);
}

TEST(AuthoritativeMotionBuffer, PlaybackSpeedsUpWithTheQueue) {
  struct Case {
    const MotionSmoothing* settings;
    int waiting;
    double rate;
  } cases[] = {{&MotionSmoothing::creatures(), 1, 1.0},
               {&MotionSmoothing::creatures(), 2, 1.25},
               {&MotionSmoothing::creatures(), 4, 1.6},
               {&MotionSmoothing::remotePlayers(), 4, 1.75}};
  for (const auto& c : cases) {
    AuthoritativeMotionBuffer b(*c.settings);
    b.push(east(1, 0, 5, 1), 0, 80);  // 16 s steps: nothing finishes while the rate eases
    for (int i = 1; i <= c.waiting; ++i) b.push(east(1 + i, i, 5, 1), 0, 80);
    advanceFor(b, 2.0);
    EXPECT_DOUBLE_EQ(b.playbackRate(), c.rate) << c.waiting;
  }
}

TEST(AuthoritativeMotionBuffer, FarStartsJumpNearOnesGlide) {
  AuthoritativeMotionBuffer b;
  b.push(east(1, 10), 160 + 64, 80);  // drawn 4 tiles off the step's start
  EXPECT_EQ(b.correctionX(), 0);
  EXPECT_DOUBLE_EQ(b.pose().x, 160);

  AuthoritativeMotionBuffer g;
  g.push(east(1, 10), 160 + 32, 80);  // 2 tiles off
  EXPECT_DOUBLE_EQ(g.correctionX(), 32);
  EXPECT_DOUBLE_EQ(g.pose().x, 192);
  advanceFor(g, 0.3);
  EXPECT_LT(std::fabs(g.correctionX()), 32);  // fading out
  advanceFor(g, 1.0);
  EXPECT_EQ(g.correctionX(), 0);
}

TEST(AuthoritativeMotionBuffer, BadTimeStepsChangeNothing) {
  AuthoritativeMotionBuffer b;
  b.push(east(1, 0), 0, 80);
  b.advance(0.1);
  const AuthoritativeMotionPose before = b.pose();
  for (double dt : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
    EXPECT_EQ(b.advance(dt), before) << dt;
  EXPECT_EQ(b.pose(), before);
  b.clear();
  EXPECT_EQ(b.pose(), AuthoritativeMotionPose{});
  // A NaN drawn position never becomes a correction.
  b.push(east(1, 0), std::nan(""), 80);
  EXPECT_EQ(b.correctionX(), 0);
}

TEST(AuthoritativeMotionBuffer, ARestSampleEndsTheWalk) {
  AuthoritativeMotionBuffer b;
  b.push(east(1, 0), 0, 80);
  b.push(east(2, 1), 0, 80);
  b.advance(0.2);
  const double drawnX = b.pose().x;
  EXPECT_EQ(b.push(rest(3, 16, 80), drawnX, 80), MotionSampleResult::corrected);
  EXPECT_FALSE(b.walking());
  EXPECT_EQ(b.pose().targetX, std::nullopt);
  EXPECT_FALSE(b.pose().moving);
  EXPECT_DOUBLE_EQ(b.pose().x, drawnX);  // glides from where it is drawn
  advanceFor(b, 1.0);
  EXPECT_DOUBLE_EQ(b.pose().x, 16);
}

TEST(AuthoritativeMotionBuffer, StepsPlayInOrderAndArrive) {
  AuthoritativeMotionBuffer b;
  b.push(east(1, 0), 0, 80);
  b.push(east(2, 1), 0, 80);
  advanceFor(b, 0.6);  // 0.5 s per step at 32 px/s, a little faster with one waiting... then at rest
  advanceFor(b, 1.0);
  EXPECT_DOUBLE_EQ(b.pose().x, 32);
  EXPECT_FALSE(b.pose().moving);
  EXPECT_EQ(b.pose().targetX, 32.0);
  EXPECT_DOUBLE_EQ(AuthoritativeMotionBuffer::stepDuration(east(1, 0, 5, 0)), 16.0);
  AuthoritativeMotionSample diag = east(1, 0);
  diag.toY += 16;
  EXPECT_NEAR(AuthoritativeMotionBuffer::stepDuration(diag) / AuthoritativeMotionBuffer::stepDuration(east(1, 0)),
              std::sqrt(2.0) / 0.75, 1e-12);
}

TEST(AuthoritativeMotionBuffer, AWalkResumesPartWayAfterACoast) {
  AuthoritativeMotionBuffer b(MotionSmoothing::remotePlayers());
  // Two steps with a pause between them teach the buffer a gap estimate.
  b.push(east(0, 0), 0, 80);
  advanceFor(b, 0.6);
  b.advance(0.1);
  EXPECT_EQ(b.push(east(0, 1), b.pose().x, 80), MotionSampleResult::started);
  EXPECT_LE(b.pose().x, 16 + 0.001);  // nothing coasted yet: the resume starts at the tile
  // With no sample waiting the step stretches toward the expected pause, then coasts.
  advanceFor(b, 1.0);
  ASSERT_FALSE(b.walking());
  ASSERT_TRUE(b.pose().coasting);
  EXPECT_FALSE(b.pose().moving);  // resting at the farthest coast point while the window is open
  const double coasted = b.pose().x - 32;
  EXPECT_GT(coasted, 0);
  EXPECT_LE(coasted, 4.0 + 1e-9);
  EXPECT_EQ(b.push(east(0, 2), b.pose().x, 80), MotionSampleResult::started);
  EXPECT_GT(b.pose().x, 32);  // part-way into the new step, not back at its start
}
