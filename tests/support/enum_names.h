/*
 * Turns enum values into text through overloads picked by the argument's type. Four of them use a
 * switch and the spell overload a table indexed by the enum's number, so the two kinds need
 * different care when an enum changes.
 */
#pragma once
// The names tests print and compare for the game's plain enums, written as
// "Type.value".
#include <string>

#include "components/game/creatures/monster_visual_sync.h"
#include "components/game/sfx/skill_burst_plan.h"
#include "components/game/spells/spells.h"

namespace vorthune {

inline std::string toString(SnapshotPoseVisualKind k) {
  switch (k) {
    case SnapshotPoseVisualKind::vitalsOnly: return "SnapshotPoseVisualKind.vitalsOnly";
    case SnapshotPoseVisualKind::snap: return "SnapshotPoseVisualKind.snap";
    case SnapshotPoseVisualKind::gridStep: return "SnapshotPoseVisualKind.gridStep";
    case SnapshotPoseVisualKind::longSlide: return "SnapshotPoseVisualKind.longSlide";
  }
  // Reached only by a value without a case, which then prints as a real enumerator; a missing case
  // therefore shows up as a misleading name, not as an error. The other switches end the same way.
  return "SnapshotPoseVisualKind.vitalsOnly";
}

inline std::string toString(MonsterVisualReconcileAction a) {
  switch (a) {
    case MonsterVisualReconcileAction::create: return "MonsterVisualReconcileAction.create";
    case MonsterVisualReconcileAction::reuse: return "MonsterVisualReconcileAction.reuse";
    case MonsterVisualReconcileAction::skip: return "MonsterVisualReconcileAction.skip";
    case MonsterVisualReconcileAction::removeAndSkip: return "MonsterVisualReconcileAction.removeAndSkip";
    case MonsterVisualReconcileAction::replace: return "MonsterVisualReconcileAction.replace";
  }
  return "MonsterVisualReconcileAction.skip";
}

inline std::string toString(LethalMonsterDeathAction a) {
  switch (a) {
    case LethalMonsterDeathAction::beginDeath: return "LethalMonsterDeathAction.beginDeath";
    case LethalMonsterDeathAction::retryFinishDeath: return "LethalMonsterDeathAction.retryFinishDeath";
    case LethalMonsterDeathAction::ignore: return "LethalMonsterDeathAction.ignore";
  }
  return "LethalMonsterDeathAction.ignore";
}

// Returns a C string, unlike its neighbours, so comparing two results with == compares pointers;
// turn one into std::string to compare the text.
inline const char* toString(SkillBurstKind kind) {
  switch (kind) {
    case SkillBurstKind::challenge: return "SkillBurstKind.challenge";
    case SkillBurstKind::pull: return "SkillBurstKind.pull";
    case SkillBurstKind::push: return "SkillBurstKind.push";
    case SkillBurstKind::slam: return "SkillBurstKind.slam";
    case SkillBurstKind::slamWindup: return "SkillBurstKind.slamWindup";
  }
  return "SkillBurstKind.challenge";
}

inline std::string toString(SpellKind k) {
  // The order must follow the numeric values of SpellKind, starting at 0: value 4 gives
  // SpellKind.channel. The index is not checked, so a new enumerator needs its entry here at the
  // matching place.
  static constexpr const char* names[] = {"heal",    "attackSingle", "attackArea", "attackChain",
                                          "channel", "buff",         "eot"};
  return std::string("SpellKind.") + names[static_cast<int>(k)];
}

}  // namespace vorthune
