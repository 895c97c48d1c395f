/*
 * Checks the rules that decide whether a step may start, how long it takes and where a mover ends
 * up. Validation looks at direction, destination, claimed origin and reported pose; timing turns a
 * speed in pixels per second into seconds per 16 pixel tile. Walk speed is put together from gear,
 * haste, timers and slows, with FakeCatalog supplying the balance data. Leaps choose a landing
 * tile beside their target. Many cases use extreme integers or non-finite doubles, since these
 * rules must still give a defined answer for them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "sim/movement_authority.h"
#include "sim/walk_speed.h"

using namespace vorthune;

namespace {

// Stands in for a real pose type, which works because clampPose accepts any type with these
// fields. The name shows which pose the remaining fields came from.
struct Pose {
  int64_t floorId = 1;
  double x = 0, y = 0;
  int64_t hp = 10;
  std::string name = "in";
};

// Ids left out of the maps have no item row, no spell bonus and tier 0, so a test lists just the
// data it needs.
class FakeCatalog : public WalkSpeedCatalog {
 public:
  std::map<int64_t, ItemSpeedRow> rows;
  std::map<int64_t, int64_t> tiers;
  std::map<int64_t, double> spells;
  std::optional<ItemSpeedRow> itemRow(int64_t id) const override {
    auto it = rows.find(id);
    return it == rows.end() ? std::nullopt : std::optional(it->second);
  }
  int64_t forgedTier(int64_t id) const override { return tiers.count(id) ? tiers.at(id) : 0; }
  std::optional<double> spellSpeedBonus(int64_t id) const override {
    return spells.count(id) ? std::optional(spells.at(id)) : std::nullopt;
  }
};

}  // namespace

TEST(MoveValidation, DirectionsAndDestination) {
  auto walkable = [](int64_t, int64_t x, int64_t y) { return !(x == 1 && y == 0) && !(x == 0 && y == 1); };
  for (auto [dx, dy] : {std::pair{0, 0}, {2, 0}, {1, -2}}) {
    MoveStartValidation v = MoveStartValidationRules::validateMoveStart(1, 0, 0, dx, dy, walkable);
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.reason, "invalid_direction");
    // A refused direction leaves the destination at the origin: {1, -2} does not give 1.
    EXPECT_EQ(v.toX, 0);
  }
  MoveStartValidation diag = MoveStartValidationRules::validateMoveStart(1, 1, 1, -1, 1, walkable);
  EXPECT_TRUE(diag.ok);
  EXPECT_EQ(diag.reason, "");
  EXPECT_EQ((std::vector<int64_t>{diag.fromX, diag.fromY, diag.toX, diag.toY}), (std::vector<int64_t>{1, 1, 0, 2}));
  // Between two blocked orthogonal tiles: only the destination counts.
  EXPECT_TRUE(MoveStartValidationRules::validateMoveStart(1, 0, 0, 1, 1, walkable).ok);
  EXPECT_EQ(MoveStartValidationRules::validateMoveStart(1, 0, 0, 1, 0, walkable).reason, "blocked");
  // An origin at the edge of the integers fails the adjacency guard.
  EXPECT_EQ(MoveStartValidationRules::validateMoveStart(1, INT64_MAX, 0, 1, 0, walkable).reason, "not_adjacent");
  EXPECT_FALSE(MoveStartValidationRules::validateGridStep(3, 3, 3, 3));
  EXPECT_TRUE(MoveStartValidationRules::validateGridStep(3, 3, 4, 2));
}

TEST(MoveValidation, OriginPolicyAndStepChain) {
  using P = MoveStartOriginPolicy;
  // A claimed origin one tile off, diagonals included, is accepted; two tiles off is a desync. A
  // different floor is refused even on the same tile.
  EXPECT_EQ(MovementAuthority::classifyIntentOrigin(1, 10, 10, 12, 10, 1), P::rejectDesync);
  EXPECT_EQ(MovementAuthority::classifyIntentOrigin(1, 10, 10, 11, 9, 1), P::accept);
  EXPECT_EQ(MovementAuthority::classifyIntentOrigin(1, 10, 10, 10, 10, 2), P::rejectWrongFloor);
  EXPECT_EQ(MovementAuthority::classifyIntentOrigin(1, 10, 10, INT64_MIN, 10, 1), P::rejectDesync);

  // The claimed origin (11, 10) is one tile ahead of (10, 10), so a catch-up step comes before the
  // requested one. With equal origins the chain is a single step.
  EXPECT_EQ(MoveStepChain::steps(10, 10, 1, 0, 11, 10),
            (std::vector<MoveGridStep>{{10, 10, 11, 10}, {11, 10, 12, 10}}));
  EXPECT_EQ(MoveStepChain::steps(10, 10, 0, -1, 10, 10), (std::vector<MoveGridStep>{{10, 10, 10, 9}}));
}

TEST(MoveValidation, PoseClamp) {
  Pose last{1, 160, 160, 10, "last"};
  // Pixel 160 starts tile 10. 160 + 47 = 207 is still in tile 12, two tiles away, and passes; 208
  // begins tile 13 and is held.
  Pose near{1, 160 + 2 * 16 + 15, 160, 10, "near"};
  Pose far{1, 160 + 3 * 16, 170, 7, "far"};
  EXPECT_EQ(MovementAuthority::clampPose(near, &last).x, near.x);
  Pose clamped = MovementAuthority::clampPose(far, &last);
  EXPECT_EQ(clamped.x, 160);
  // Both axes go back together, although y moved by just 10 pixels. Fields other than the position
  // keep their new values.
  EXPECT_EQ(clamped.y, 160);
  EXPECT_EQ(clamped.name, "far");
  EXPECT_EQ(clamped.hp, 7);
  // The cast is needed because a bare nullptr gives the template no pose type to deduce.
  EXPECT_EQ(MovementAuthority::clampPose(far, static_cast<const Pose*>(nullptr)).x, far.x);

  Pose dead = last;
  dead.hp = 0;
  EXPECT_EQ(MovementAuthority::clampPose(far, &dead).x, far.x);  // a respawn is never clamped
  Pose otherFloor = far;
  otherFloor.floorId = 2;
  EXPECT_EQ(MovementAuthority::clampPose(otherFloor, &last).x, far.x);
  // Garbage positions are held at the last accepted pose.
  Pose nan = near;
  // NaN compares false with any limit, so a bare "distance > limit" test would let it through.
  nan.x = std::nan("");
  EXPECT_EQ(MovementAuthority::clampPose(nan, &last).x, 160);
  Pose huge = near;
  huge.y = 1e300;
  EXPECT_EQ(MovementAuthority::clampPose(huge, std::optional<Pose>(last)).y, 160);
}

TEST(MoveValidation, ClientStepRules) {
  // A closed door can be tried by a single orthogonal step, and both flags must be true.
  EXPECT_TRUE(GridStepStart::canAttemptClosedDoorStep(true, 0, -1, true));
  EXPECT_FALSE(GridStepStart::canAttemptClosedDoorStep(true, 1, 1, true));
  EXPECT_FALSE(GridStepStart::canAttemptClosedDoorStep(true, 1, 0, false));
  EXPECT_FALSE(GridStepStart::canAttemptClosedDoorStep(false, 1, 0, true));
  EXPECT_FALSE(GridStepStart::canAttemptClosedDoorStep(true, 2, 0, true));
  EXPECT_TRUE(grid_step_start::canStartQueuedGridStep(false, true, false));
  EXPECT_TRUE(grid_step_start::canStartQueuedGridStep(true, false, true));
  EXPECT_FALSE(grid_step_start::canStartQueuedGridStep(true, false, false));
  // The leftover is held between 0 and 1/30, so a long frame can't carry more than that into the
  // next step.
  EXPECT_DOUBLE_EQ(WalkKinematics::visualChainLeftover(0.1), 1.0 / 30);
  EXPECT_DOUBLE_EQ(WalkKinematics::visualChainLeftover(0.01), 0.01);
  EXPECT_EQ(WalkKinematics::visualChainLeftover(-0.5), 0);
  EXPECT_EQ(WalkKinematics::visualChainLeftover(std::nan("")), 0);
}

TEST(StepTiming, SharedRules) {
  // 16 / 64 = 0.25. A diagonal covers sqrt(2) times the distance at three quarters of the speed,
  // 64 * 0.75 = 48. Speeds below 1 count as 1, which avoids dividing by zero.
  EXPECT_DOUBLE_EQ(gridStepSeconds(64, false), 0.25);
  EXPECT_DOUBLE_EQ(gridStepSeconds(64, true), std::sqrt(2.0) * 16 / 48);
  EXPECT_DOUBLE_EQ(gridStepSeconds(0, false), 16);
  EXPECT_DOUBLE_EQ(gridStepSeconds(-3, 1, 1), std::sqrt(2.0) * 16 / 0.75);
  // Positive speeds are held between 8 and 500, but a negative one becomes 0 and is not raised to
  // 8.
  EXPECT_EQ(startedStepSpeed(3), 8);
  EXPECT_EQ(startedStepSpeed(900), 500);
  EXPECT_EQ(startedStepSpeed(-1), 0);
  EXPECT_EQ(tileOfPixel(int64_t{-5}), 0);
  // Division truncates toward zero: -17.9 / 16 is about -1.1 and gives -1, where rounding down
  // would give -2.
  EXPECT_EQ(tileOfPixel(-17.9), -1);
  EXPECT_EQ(tileOfPixel(31.9), 1);
  EXPECT_EQ(tileOfPixel(-0.5), 0);
  // Non-finite pixels are tile 0; far ones clamp instead of overflowing.
  EXPECT_EQ(tileOfPixel(std::nan("")), 0);
  EXPECT_EQ(tileOfPixel(HUGE_VAL), 0);
  EXPECT_EQ(tileOfPixel(-HUGE_VAL), 0);
  EXPECT_EQ(tileOfPixel(1e300), int64_t{9'000'000'000'000'000'000});
  EXPECT_EQ(tileOfPixel(-1e300), -int64_t{9'000'000'000'000'000'000});
  EXPECT_EQ(tileOfPixel(16 * 9.0e18), int64_t{9'000'000'000'000'000'000});
  EXPECT_EQ(chebyshevDistance(0, 0, 3, -5), 5);
  // The true distance does not fit in int64, so it saturates.
  EXPECT_EQ(chebyshevDistance(INT64_MIN, 0, INT64_MAX, 0), INT64_MAX);
  // Landing snap: north, west, east, south, then the diagonals.
  std::vector<TileXY> asked;
  TileXY got = snapLanding({5, 5}, [&](int64_t x, int64_t y) {
    asked.push_back({x, y});
    return x == 6 && y == 6;
  }, {0, 0});
  EXPECT_EQ(got, (TileXY{6, 6}));
  EXPECT_EQ(asked, (std::vector<TileXY>{{5, 5}, {5, 4}, {4, 5}, {6, 5}, {5, 6}, {4, 4}, {6, 4}, {4, 6}, {6, 6}}));
  // The fallback is returned even though the walkable test refuses all tiles.
  EXPECT_EQ(snapLanding({5, 5}, [](int64_t, int64_t) { return false; }, {1, 2}), (TileXY{1, 2}));
}

TEST(WalkSpeed, NaturalAndStepSpeed) {
  FakeCatalog cat;
  WalkSpeedActor a;
  EXPECT_DOUBLE_EQ(WalkSpeedAuthority::naturalPxPerSec(a, cat), 59.2);
  // Level 300 uses another formula than 299. The results are about 3.683 and 3.677, so speed does
  // not drop at the change.
  EXPECT_DOUBLE_EQ(walkSpeedMultiplierForLevel(300), 1 + 299 * 0.008974358974358977);
  EXPECT_DOUBLE_EQ(walkSpeedMultiplierForLevel(299), 1.85 + 298.0 / 299 * 1.833333333333334);

  cat.rows[500] = {"boots", 5, 0};
  cat.tiers[500] = 3;
  cat.rows[600] = {"ring", 10, 0};
  cat.rows[700] = {"amulet", 4, 30};
  a.equipment[10] = EquippedItem{500, 4};
  a.equipment[4] = EquippedItem{600, 0};
  a.equipment[0] = EquippedItem{999, 0};  // no balance row: nothing
  // The boots give 5, and tier 3 with enhancement 4 adds 8. The ring adds nothing, since its 10
  // with the boots' 5 would already pass 13.
  EXPECT_DOUBLE_EQ(WalkSpeedAuthority::equippedSpeedBonus(a, cat), 13);
  a.equipment[0] = EquippedItem{700, 0};
  EXPECT_DOUBLE_EQ(WalkSpeedAuthority::equippedSpeedBonus(a, cat), 17);
  cat.tiers[500] = 12;  // tier and enhancement are clamped
  a.equipment[10] = EquippedItem{500, 50};
  EXPECT_DOUBLE_EQ(WalkSpeedAuthority::equippedSpeedBonus(a, cat), 5 + 14 + 10 + 4);

  WalkSpeedActor fast;
  fast.equipment[10] = EquippedItem{800, 0};
  cat.rows[800] = {"boots", 500, 0};
  fast.skillSpeedPercent = 50;
  // 200 with the 50 percent skill bonus gives 300. Cutting after the bonus would give 200.
  EXPECT_DOUBLE_EQ(WalkSpeedAuthority::naturalPxPerSec(fast, cat), 300);  // base cut to 200 first
  fast.nightDashSeconds = 1;
  cat.spells[9005] = 100;
  fast.activeHasteSpellId = 9005;
  EXPECT_DOUBLE_EQ(WalkSpeedAuthority::naturalPxPerSec(fast, cat), 500);
  fast.activeHasteSpellId = 9001;
  cat.spells[9001] = 100;
  // A spell bonus in the catalog is not enough to count as haste: 9001 lists 100 and still gives
  // 0.
  EXPECT_DOUBLE_EQ(WalkSpeedAuthority::hasteBonusPercent(fast, cat), 0);

  WalkSpeedActor slow;
  slow.slowSeconds = 2;
  slow.slowFactor = 0.5;
  slow.iceShardSlowSeconds = 1;
  slow.iceShardSlowFactor = 0.5;
  // The two slows multiply, 0.5 * 0.5 = 1/4, and the stance divides by another 10.
  EXPECT_DOUBLE_EQ(WalkSpeedAuthority::stepPxPerSec(slow, cat), 59.2 / 4);
  slow.perseveranceStance = true;
  EXPECT_DOUBLE_EQ(WalkSpeedAuthority::stepPxPerSec(slow, cat), 59.2 / 40);
  WalkSpeedActor grove;
  grove.groveBonusPercent = 50;
  EXPECT_DOUBLE_EQ(WalkSpeedAuthority::naturalPxPerSec(grove, cat), 59.2);  // timer not running
  grove.groveSpeedSeconds = 3;
  EXPECT_DOUBLE_EQ(WalkSpeedAuthority::naturalPxPerSec(grove, cat), 59.2 * 1.5);
}

TEST(Leaps, LandingChoiceAndArcs) {
  auto freeExcept = [](std::vector<TileXY> blocked) {
    // The list is captured by value because the returned lambda outlives the parameter.
    return [blocked](int64_t x, int64_t y) {
      for (TileXY b : blocked)
        if (b.x == x && b.y == y) return false;
      return true;
    };
  };
  EXPECT_EQ(leap_landing::leapLandingTile(freeExcept({}), 0, 0, 2, 0), (TileXY{1, 0}));
  // (1, -1) is just as near as (1, 1), so the neighbour order settles it.
  EXPECT_EQ(leap_landing::leapLandingTile(freeExcept({{1, 0}}), 0, 0, 2, 0), (TileXY{1, 1}));
  EXPECT_EQ(leap_landing::leapLandingTile([](int64_t, int64_t) { return false; }, 0, 0, 2, 0), std::nullopt);
  // From the target's own tile every key ties: neighbour order decides.
  EXPECT_EQ(leap_landing::leapLandingTile(freeExcept({}), 2, 0, 2, 0), (TileXY{2, -1}));

  // The paid tile is kept when it is free and next to the target. If it is blocked, too far away
  // or missing, the ordinary landing choice takes over and gives (1, 0).
  EXPECT_EQ(leap_landing::resolvePaidLeapLanding(freeExcept({}), 0, 0, 3, 1, 2, 0), (TileXY{3, 1}));
  EXPECT_EQ(leap_landing::resolvePaidLeapLanding(freeExcept({{3, 1}}), 0, 0, 3, 1, 2, 0), (TileXY{1, 0}));
  EXPECT_EQ(leap_landing::resolvePaidLeapLanding(freeExcept({}), 0, 0, 5, 5, 2, 0), (TileXY{1, 0}));
  EXPECT_EQ(leap_landing::resolvePaidLeapLanding(freeExcept({}), 0, 0, std::nullopt, std::nullopt, 2, 0),
            (TileXY{1, 0}));

  // Progress is held between 0 and 1, so input before the start or past the end stays on the arc's
  // end points.
  EXPECT_EQ(LeapArcMotion::progress(0.9), 1);
  EXPECT_DOUBLE_EQ(LeapArcMotion::hopProgress(0.14), 0.5);
  EXPECT_EQ(LeapArcMotion::progress(-1), 0);
}
