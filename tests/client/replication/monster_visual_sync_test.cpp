// The shared decisions by which monster visuals follow the authority.
#include <gtest/gtest.h>

#include "components/game/creatures/monster_visual_sync.h"
#include "support/enum_names.h"

namespace vorthune {
namespace {

using Pose = SnapshotPoseVisualKind;
using A = MonsterVisualReconcileAction;

TEST(MonsterVisualSync, PoseKindsFollowTheirRulesInOrder) {
  // Each row keeps the pose's floor at 1 and both y values at 0, so a prevFloor of 2 means a floor
  // change and distances lie along x. A moving pose is measured from its start to its end, a still
  // one from the drawn place to the pose.
  struct Case {
    const char* what;
    int64_t prevFloor;
    bool summon;
    std::optional<double> fx, fy;
    bool moving;
    double shownX, poseX;
    bool forceLong;
    Pose want;
  };
  // The first matching rule wins, so a floor change snaps even with a long slide asked for. Moving
  // from 24 to 40 is 16 px, a grid step; from 8 to 40 is exactly 32, too long for one. Still, a
  // gap must be over 8 and under 32 px to be walked.
  const Case cases[] = {
      {"another floor", 2, false, 0.0, 0.0, true, 0, 8, false, Pose::snap},
      {"another floor, far and still", 2, true, std::nullopt, std::nullopt, false, 0, 500, true, Pose::snap},
      {"moving, start = end", 1, false, 40.0, 0.0, true, 0, 40, false, Pose::vitalsOnly},
      {"owned summon still, start = end", 1, true, 40.0, 0.0, false, 0, 40, false, Pose::snap},
      {"owned summon still, no start", 1, true, std::nullopt, std::nullopt, false, 0, 9, false, Pose::snap},
      {"moving one tile", 1, false, 24.0, 0.0, true, 0, 40, false, Pose::gridStep},
      {"moving exactly 32 px", 1, false, 8.0, 0.0, true, 0, 40, false, Pose::snap},
      {"moving exactly 32 px, long slide asked", 1, false, 8.0, 0.0, true, 0, 40, true, Pose::longSlide},
      {"moving, start missing y", 1, false, 24.0, std::nullopt, true, 0, 40, false, Pose::vitalsOnly},
      {"still, 8 px from drawn", 1, false, std::nullopt, std::nullopt, false, 0, 8, false, Pose::vitalsOnly},
      {"still, 9 px from drawn", 1, false, std::nullopt, std::nullopt, false, 0, 9, false, Pose::gridStep},
      {"still, 32 px from drawn", 1, false, std::nullopt, std::nullopt, false, 0, 32, false, Pose::vitalsOnly},
      {"still with a start, not a summon", 1, false, 0.0, 0.0, false, 0, 20, false, Pose::vitalsOnly},
  };
  for (const Case& c : cases)
    EXPECT_EQ(toString(snapshotPoseVisualKind(c.prevFloor, c.summon, c.fx, c.fy, c.moving, 1, c.shownX, 0, c.poseX, 0,
                                              c.forceLong)),
              toString(c.want))
        << c.what;
}

TEST(MonsterVisualSync, ReconcileTableKeepsDyingVisualsAndReplacesFinishedOnes) {
  // exists, dead, finished, alive, visible
  EXPECT_EQ(monsterVisualReconcileAction(false, false, false, true, true), A::create);
  EXPECT_EQ(monsterVisualReconcileAction(false, false, false, false, true), A::skip);
  EXPECT_EQ(monsterVisualReconcileAction(false, false, false, true, false), A::skip);
  // Replacing needs a finished death and a living, visible pose; failing either, the finished
  // visual is just removed.
  EXPECT_EQ(monsterVisualReconcileAction(true, true, true, true, true), A::replace);
  EXPECT_EQ(monsterVisualReconcileAction(true, true, true, true, false), A::removeAndSkip);
  EXPECT_EQ(monsterVisualReconcileAction(true, true, true, false, true), A::removeAndSkip);
  // A death still playing is kept even if the pose is alive, and a standing visual is kept for a
  // dead, hidden pose, so that a death is not cut off by the table.
  EXPECT_EQ(monsterVisualReconcileAction(true, true, false, true, true), A::reuse);
  EXPECT_EQ(monsterVisualReconcileAction(true, false, false, false, false), A::reuse);
  EXPECT_EQ(toString(A::removeAndSkip), "MonsterVisualReconcileAction.removeAndSkip");
}

TEST(MonsterVisualSync, RetentionDeathAndNumbers) {
  // No scope at all means the batch covers every floor and nothing is retained; an empty set
  // covers none, so the pose is retained. The two must not be mixed up.
  EXPECT_FALSE(shouldRetainOffScopeMonsterPose(3, std::nullopt));
  EXPECT_TRUE(shouldRetainOffScopeMonsterPose(3, std::set<int64_t>{}));
  EXPECT_FALSE(shouldRetainOffScopeMonsterPose(3, std::set<int64_t>{3}));
  EXPECT_TRUE(shouldRetainOffScopeMonsterPose(5, std::set<int64_t>{3}));

  EXPECT_EQ(lethalMonsterDeathAction(false, false), LethalMonsterDeathAction::beginDeath);
  EXPECT_EQ(lethalMonsterDeathAction(true, false), LethalMonsterDeathAction::retryFinishDeath);
  EXPECT_EQ(lethalMonsterDeathAction(true, true), LethalMonsterDeathAction::ignore);

  // The maximum is raised to at least 1 first and the hit points are then held between 0 and it:
  // (5, 0) gives 1 of 1, (-5, -3) gives 0 of 1.
  EXPECT_EQ(authoritativeMonsterVitals(5, 0), (std::pair<int64_t, int64_t>{1, 1}));
  EXPECT_EQ(authoritativeMonsterVitals(-5, -3), (std::pair<int64_t, int64_t>{0, 1}));
  EXPECT_EQ(authoritativeMonsterVitals(-5, 40), (std::pair<int64_t, int64_t>{0, 40}));
  EXPECT_EQ(authoritativeMonsterVitals(90, 40), (std::pair<int64_t, int64_t>{40, 40}));
  // The new value is cut to the maximum before the shown one is taken off: 90 of 40 counts as 40,
  // less 20 shown, makes 20.
  EXPECT_EQ(monsterHealPresentationAmount(30, 40, 20), 10);
  EXPECT_EQ(monsterHealPresentationAmount(90, 40, 20), 20);
  // A heal below what is shown presents nothing, never a negative number.
  EXPECT_EQ(monsterHealPresentationAmount(15, 40, 20), 0);
}

}  // namespace
}  // namespace vorthune
