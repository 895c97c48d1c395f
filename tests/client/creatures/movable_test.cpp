// Grid motion of client actors: step timing, chaining, queueing, doors,
// authoritative samples and the size rules of the sprite.
#include <gtest/gtest.h>

#include <cmath>

#include "creature_fixture.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"

using namespace vorthune;
using namespace vorthune::creature_test;

namespace {

// Seconds until the actor's step ends, stepping the update by `dt`.
double secondsToArrive(Movable& a, double dt, GridPosition target) {
  double t = 0;
  // The grid position changes when a step ends, so it marks the arrival. The cap on the rounds
  // turns an actor that never arrives into a failed check instead of an endless loop.
  for (int i = 0; i < 100000 && !(a.gridPosition == target); ++i) {
    a.update(dt);
    t += dt;
  }
  return t;
}

TEST(GridStepMotion, StraightAndDiagonalStepsTakeTheirTime) {
  struct Case {
    int64_t dx, dy;
    // A straight step is 16 px at 32 px a second, so 0.5 s. A diagonal is about 22.6 px at 24 px a
    // second, three quarters of the walk speed, so about 0.94 s.
    double seconds;
  } cases[] = {{1, 0, 0.5}, {0, -1, 0.5}, {1, 1, std::sqrt(2.0) * 16 / 24}};
  for (const auto& c : cases) {
    CreatureFloor f;
    Movable a(40, 1, f.world.get(), 5, 5, 32);
    a.moveTo(5 + c.dx, 5 + c.dy);
    const double t = secondsToArrive(a, 0.001, GridPosition::fromXY(5 + c.dx, 5 + c.dy));
    // The time is counted in whole updates of 0.001 s and can run over by nearly one of them,
    // which the tolerance allows for.
    EXPECT_NEAR(t, c.seconds, 0.0015) << c.dx << "," << c.dy;
    EXPECT_EQ(a.position, GridPosition::fromXY(5 + c.dx, 5 + c.dy).absPos());
  }
  // Speed 0 never arrives and leaves nothing over.
  const auto r = GridStepMotion::advance(16, 0, 1, 0, 0, 0);
  EXPECT_FALSE(r.arrived);
  // Zero stays zero, so a standing actor is not pushed up to the minimum. The other two speeds are
  // held to the range 8 to 500.
  EXPECT_EQ(GridStepMotion::clampVisualWalkSpeed(0), 0);
  EXPECT_EQ(GridStepMotion::clampVisualWalkSpeed(3), 8);
  EXPECT_EQ(GridStepMotion::clampVisualWalkSpeed(900), 500);
}

TEST(Movable, ChainedStepGetsAtMostAThirtiethAndAThirdNeverCompletes) {
  CreatureFloor f;
  Movable a(40, 1, f.world.get(), 5, 5, 32);
  a.moveTo(6, 5);
  // moveBy counts from the end of the queue, not from where the actor stands: the three calls
  // queue (6,5), (7,5) and (8,5).
  a.moveBy(1, 0);
  a.moveBy(1, 0);
  a.update(0.3);  // 0.3 s into the first half-second step
  EXPECT_EQ(a.gridPosition, GridPosition::fromXY(5, 5));
  a.update(0.4);  // arrives with 0.2 s to spare: the next gets 1/30 s only
  EXPECT_EQ(a.gridPosition, GridPosition::fromXY(6, 5));
  // At 32 px a second, 1/30 s moves the actor 32/30 px, about 1.07 px, past tile 6. The rest of
  // the spare 0.2 s is dropped.
  EXPECT_NEAR(a.position.x, 6 * 16 + 32.0 / 30, 1e-9);
  EXPECT_TRUE(a.moving());
  // However long a frame, the chained step never gets more than 1/30 s:
  // the step in progress ends, the next only starts.
  a.update(2.0);
  EXPECT_EQ(a.gridPosition, GridPosition::fromXY(7, 5));
  // Two seconds would be enough for four steps, yet one ends. The tile being walked to stays first
  // in the queue until it is reached.
  EXPECT_EQ(a.moveQueue.first(), GridPosition::fromXY(8, 5));
}

TEST(Movable, QueueingRules) {
  CreatureFloor f;
  Movable a(30, 1, f.world.get(), 0, 0, 32);
  for (int64_t i = 1; i <= 31; ++i) a.moveTo(i, 0);
  EXPECT_EQ(a.moveQueue.length(), 30u);  // the 31st is ignored
  Movable b(40, 1, f.world.get(), 3, 3, 32);
  b.moveTo(3, 3);  // its own tile
  b.moveTo(4, 3);
  b.moveTo(4, 3);  // already queued
  EXPECT_EQ(b.moveQueue.length(), 1u);
  // An empty path is refused and reported as false.
  EXPECT_FALSE(b.setPath({}));
}

TEST(Movable, SetPathWhileWalkingKeepsTheTargetAndJoinsBehindIt) {
  CreatureFloor f;
  Movable a(40, 1, f.world.get(), 2, 2, 32);
  a.setPath({GridPosition::fromXY(3, 2), GridPosition::fromXY(4, 2)});
  a.update(0.1);
  ASSERT_TRUE(a.moving());
  // In mid-step a path starts from the tile being entered, not from the one being left, so the
  // actor never turns back between two tiles.
  EXPECT_EQ(a.pathOrigin(), GridPosition::fromXY(3, 2));
  EXPECT_TRUE(a.setPath({GridPosition::fromXY(3, 2), GridPosition::fromXY(3, 3)}));
  ASSERT_EQ(a.moveQueue.length(), 2u);  // (3,2) kept once, then (3,3)
  // The new path replaces what was queued behind the current target, so (4,2) is gone. Its first
  // tile is that same target and is not queued twice.
  EXPECT_EQ(a.moveQueue.first(), GridPosition::fromXY(3, 2));
  EXPECT_EQ(a.moveQueue.last(), GridPosition::fromXY(3, 3));
}

TEST(Movable, RefusedStepsDropOneTileAndNonAdjacentCancels) {
  CreatureFloor f(10, 10, [](LayerMap& l) { l["obstacles"].set(6, 5, -2); });
  Movable a(40, 1, f.world.get(), 5, 5, 32);
  a.moveTo(6, 5);  // blocked
  a.moveTo(5, 6);
  a.update(0.016);
  // One refused step costs one tile. (5,6) still touches (5,5), where the actor stands, so the
  // rest of the queue remains usable.
  EXPECT_EQ(a.moveQueue.length(), 1u);
  EXPECT_EQ(a.moveQueue.first(), GridPosition::fromXY(5, 6));
  Movable b(40, 1, f.world.get(), 1, 1, 32);
  b.moveTo(3, 1);  // two tiles away
  b.update(0.016);
  EXPECT_TRUE(b.moveQueue.isEmpty());
  EXPECT_FALSE(b.moving());
}

TEST(Movable, ClosedDoorsOpenOnlyToStraightStepsOfDoorPassers) {
  // A closed door at (5,4): straight from (5,5), diagonal from (4,5).
  auto floor = [] {
    return std::make_unique<CreatureFloor>(10, 10, [](LayerMap& l) { l["obstacles"].set(5, 4, 6101); });
  };
  struct Case {
    int64_t fromX, fromY;
    // The rows separate the two conditions: the second fails on the diagonal alone, the third on
    // doorPassing alone.
    bool passes, starts;
  } cases[] = {{5, 5, true, true}, {4, 5, true, false}, {5, 5, false, false}};
  for (const auto& c : cases) {
    auto f = floor();
    Movable a(40, 1, f->world.get(), c.fromX, c.fromY, 32);
    a.doorPassing = c.passes;
    a.moveTo(5, 4);
    a.update(0.016);
    EXPECT_EQ(a.moving(), c.starts) << c.fromX << "," << c.fromY << " passes " << c.passes;
  }
}

TEST(Movable, AuthoritativeSamplesDriveTheActorInsteadOfItsQueue) {
  CreatureFloor f;
  Movable a(40, 1, f.world.get(), 2, 2, 32);
  AuthoritativeMotionSample s;
  s.sequence = 1;
  // Samples are in pixels: 32 is tile 2 and 48 is tile 3. At speed 32 the way takes half a second,
  // well within the 2 s of updates below.
  s.fromX = 32;
  s.fromY = 32;
  s.toX = 48;
  s.toY = 32;
  s.speed = 32;
  EXPECT_EQ(a.applyAuthoritativeMotionSample(s), MotionSampleResult::started);
  EXPECT_TRUE(a.hasMotionBuffer());
  a.moveTo(2, 3);  // ignored while the buffer drives
  for (int i = 0; i < 120; ++i) a.update(1.0 / 60);
  // Had moveTo(2, 3) been queued, the actor could have ended in row 3.
  EXPECT_EQ(a.gridPosition, GridPosition::fromXY(3, 2));
  // Cancelling drops the motion buffer as well as any queued steps.
  a.cancelMovement();
  EXPECT_FALSE(a.hasMotionBuffer());
}

TEST(Movable, CancelWhileIdleLeavesTheSpriteWhereItIs) {
  CreatureFloor f;
  Movable a(40, 1, f.world.get(), 2, 2, 32);
  // Tile (2, 2) lies at (32, 32), so this position is slightly off it. A cancel that snapped an
  // idle actor to its tile would show as a jump.
  a.position = {35, 33};
  a.cancelMovement();
  EXPECT_EQ(a.position, engine::e2d::Vector2(35, 33));
}

TEST(Movable, SizeRulesOfLargeSprites) {
  struct Case {
    // An overhang is what exceeds the 16 px tile, held to 64 in height: 120 would give 104 and
    // counts as 64. The lift equals the height overhang in the rows wider than a tile, and is 0
    // for the narrow 16 x 40.
    double w, h, overhangX, overhangY, lift;
  } cases[] = {{32, 48, 16, 32, 32}, {16, 40, 0, 24, 0}, {40, 120, 24, 64, 64}, {16, 16, 0, 0, 0}};
  for (const auto& c : cases) {
    CreatureData d;
    d.row.animationMetadata = AnimationMetadata{};
    d.row.animationMetadata->width = c.w;
    d.row.animationMetadata->height = c.h;
    Movable a(40, 1, nullptr, 0, 0, 32);
    a.creatureData = &d;
    EXPECT_EQ(a.visualWidthOverhang(), c.overhangX) << c.w << "x" << c.h;
    EXPECT_EQ(a.visualOverhang(), c.overhangY) << c.w << "x" << c.h;
    EXPECT_EQ(a.damageHudLift(), c.lift) << c.w << "x" << c.h;
  }
}

TEST(Movable, ALargeSpriteDrawsUpAndLeftOfItsCell) {
  CreatureData d;
  d.row.animationMetadata = AnimationMetadata{};
  d.row.animationMetadata->width = 32;
  d.row.animationMetadata->height = 48;
  Movable a(40, 1, nullptr, 0, 0, 32);
  a.creatureData = &d;
  engine::gfx::Image img = engine::gfx::Image::create(64, 64);
  engine::gfx::Canvas canvas(img);
  // The sprite keeps the bottom right corner of its cell, (48, 56). An overhang of 16 to the left
  // and 32 upwards puts its top left at (16, 8).
  canvas.translate(32, 40);  // the tile cell's top-left
  a.renderBody(canvas);      // no sheet: the placeholder fills the body box
  // The box spans x 16..48 and y 8..56: inside drawn, outside clear.
  EXPECT_NE(img.pixel(17, 10).alpha(), 0);
  EXPECT_NE(img.pixel(46, 54).alpha(), 0);
  EXPECT_EQ(img.pixel(14, 30).alpha(), 0);
  EXPECT_EQ(img.pixel(30, 6).alpha(), 0);
  EXPECT_EQ(img.pixel(50, 30).alpha(), 0);
}

TEST(Movable, WaitingForTheActorToStopCompletesOnceItStands) {
  CreatureFloor f;
  auto a = std::make_shared<Movable>(40, 1, f.world.get(), 2, 2, 32);
  a->moveTo(3, 2);
  auto done = a->waitForCharacterToStopMoving();
  // The wait runs on the executor's clock and the walk on update, so the test moves each on by
  // hand. Here time passes without an update, and the actor still has its step to do.
  f.ex.advance(engine::milliseconds(200));
  f.ex.runReady();
  EXPECT_FALSE(done.isReady());
  for (int i = 0; i < 60; ++i) a->update(1.0 / 60);
  f.ex.advance(engine::milliseconds(100));
  f.ex.runReady();
  EXPECT_TRUE(done.isReady());
}

}  // namespace
