#pragma once
// How a client's monster visuals follow the authority's monster state: how
// a new pose is shown, what becomes of an existing visual when a pose
// arrives, which off-scope poses are kept, how a lethal result is shown and
// which HP numbers are drawn. Pure: the online replication and the solo
// bridge take the same answers from the same inputs.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace vorthune {

enum class SnapshotPoseVisualKind { vitalsOnly, snap, gridStep, longSlide };
enum class MonsterVisualReconcileAction { create, reuse, skip, removeAndSkip, replace };
enum class LethalMonsterDeathAction { beginDeath, retryFinishDeath, ignore };

// `shown` is where the visual is drawn now, `pose` the new authoritative
// place, `from` the start of the step the pose reports (when it does).
SnapshotPoseVisualKind snapshotPoseVisualKind(int64_t previousFloorId, bool ownedSummon, std::optional<double> fromX,
                                              std::optional<double> fromY, bool moving, int64_t poseFloorId,
                                              double shownX, double shownY, double poseX, double poseY,
                                              bool forceLongSlide = false);

// A pose is visible on the local floor or a lower floor seen through holes.
MonsterVisualReconcileAction monsterVisualReconcileAction(bool visualExists, bool visualDead,
                                                          bool visualDeathFinished, bool poseAlive, bool poseVisible);

// Without a scope nothing is retained; with one, poses on floors outside it.
bool shouldRetainOffScopeMonsterPose(int64_t floorId, const std::optional<std::set<int64_t>>& scopeFloorIds);

LethalMonsterDeathAction lethalMonsterDeathAction(bool dead, bool deathFinished);

// (hp, maxHp) to show: a maximum of at least 1, hp within 0..max.
std::pair<int64_t, int64_t> authoritativeMonsterVitals(int64_t hp, int64_t maxHp);

// The healed amount to show, never negative.
int64_t monsterHealPresentationAmount(int64_t hp, int64_t maxHp, int64_t shownHp);

}  // namespace vorthune
