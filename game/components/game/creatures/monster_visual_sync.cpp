/*
 * Decides how a monster's visual answers a new authoritative state, as functions of their
 * arguments alone that keep nothing between calls. The caller carries out the answer. One picks
 * the kind of movement for a pose, others settle whether a visual is made, kept or replaced and
 * how a death goes on, and the rest bound the hit points shown.
 */
#include "components/game/creatures/monster_visual_sync.h"

#include <algorithm>
#include <cmath>

namespace vorthune {

namespace {
constexpr double kTile = 16;
}

SnapshotPoseVisualKind snapshotPoseVisualKind(int64_t previousFloorId, bool ownedSummon, std::optional<double> fromX,
                                              std::optional<double> fromY, bool moving, int64_t poseFloorId,
                                              double shownX, double shownY, double poseX, double poseY,
                                              bool forceLongSlide) {
  if (previousFloorId != poseFloorId) return SnapshotPoseVisualKind::snap;
  // A resting summon that reports no step, or one that ends where it began, is placed directly.
  if (ownedSummon && !moving) {
    if (!fromX || !fromY) return SnapshotPoseVisualKind::snap;
    if (*fromX == poseX && *fromY == poseY) return SnapshotPoseVisualKind::snap;
  }
  if (moving && fromX && fromY) {
    const double dx = std::abs(poseX - *fromX), dy = std::abs(poseY - *fromY);
    if (dx == 0 && dy == 0) return SnapshotPoseVisualKind::vitalsOnly;
    // The longer axis counts, so a diagonal of 16 by 16 pixels is one tile and still a grid step;
    // 32 pixels on one axis reach the limit of two.
    const double t = std::max(dx, dy) / kTile;
    if (t >= 2) return forceLongSlide ? SnapshotPoseVisualKind::longSlide : SnapshotPoseVisualKind::snap;
    return SnapshotPoseVisualKind::gridStep;
  }
  if (!moving && !fromX && !fromY) {
    const double t = std::max(std::abs(poseX - shownX), std::abs(poseY - shownY)) / kTile;
    // A resting pose without a step walks the visual over a small gap: 10 pixels are 0.625 tiles
    // and give a step, 8 pixels are exactly 0.5 and do not.
    if (t > 0.5 && t < 2) return SnapshotPoseVisualKind::gridStep;
  }
  return SnapshotPoseVisualKind::vitalsOnly;
}

MonsterVisualReconcileAction monsterVisualReconcileAction(bool visualExists, bool visualDead,
                                                          bool visualDeathFinished, bool poseAlive, bool poseVisible) {
  const bool shows = poseAlive && poseVisible;
  if (!visualExists) return shows ? MonsterVisualReconcileAction::create : MonsterVisualReconcileAction::skip;
  // A death still playing keeps its visual; a finished one never takes a pose.
  if (visualDead && visualDeathFinished)
    return shows ? MonsterVisualReconcileAction::replace : MonsterVisualReconcileAction::removeAndSkip;
  return MonsterVisualReconcileAction::reuse;
}

bool shouldRetainOffScopeMonsterPose(int64_t floorId, const std::optional<std::set<int64_t>>& scopeFloorIds) {
  return scopeFloorIds && scopeFloorIds->count(floorId) == 0;
}

LethalMonsterDeathAction lethalMonsterDeathAction(bool dead, bool deathFinished) {
  if (deathFinished) return LethalMonsterDeathAction::ignore;
  return dead ? LethalMonsterDeathAction::retryFinishDeath : LethalMonsterDeathAction::beginDeath;
}

std::pair<int64_t, int64_t> authoritativeMonsterVitals(int64_t hp, int64_t maxHp) {
  const int64_t m = maxHp > 0 ? maxHp : 1;
  return {std::clamp<int64_t>(hp, 0, m), m};
}

int64_t monsterHealPresentationAmount(int64_t hp, int64_t maxHp, int64_t shownHp) {
  // Uses the bounded value: hp 120 of 100 with 90 shown gives 10, not 30.
  return std::max<int64_t>(0, authoritativeMonsterVitals(hp, maxHp).first - shownHp);
}

}  // namespace vorthune
