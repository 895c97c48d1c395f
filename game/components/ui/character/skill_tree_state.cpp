/*
 * Holds the trainer's reset offer, the selected node and the latest learning event, and turns the
 * player's reset and rebirth into intents for the world. Selecting, closing the offer and applying
 * an event change the fields first and notify last, so a listener reads a finished state;
 * applyEvent brings the simulation's answer back here.
 */
#include "components/ui/character/skill_tree_state.h"

#include <utility>
#include "components/game/scheduler/world_states.h"
#include "components/ui/shell_services.h"
#include "sim/protocol/intent_actor_id.h"
#include "sim/protocol/intent_combat.h"
#include "platform/runtime/executor.h"

namespace vorthune {

void SkillTreeState::openReset(const std::string& npcId, const std::string& npcName) {
  resetNpcId = npcId;
  resetNpcName = npcName;
  // Comes last, so that whoever answers the request finds the offer's id and name already in
  // place.
  request();
}

void SkillTreeState::closeReset() {
  if (!resetNpcId) return;
  resetNpcId.reset();
  resetNpcName.clear();
  notifyListeners();
}

void SkillTreeState::confirmReset() {
  if (!resetNpcId || !world) return;
  auto intent = std::make_shared<ResetSkillTreeIntent>();
  intent->actorId = std::string(kLocalActorId);
  intent->npcId = *resetNpcId;
  world->submit(intent);
}

void SkillTreeState::reincarnate() {
  if (!world) return;
  auto intent = std::make_shared<ReincarnateIntent>();
  intent->actorId = std::string(kLocalActorId);
  world->submit(intent);
}

void SkillTreeState::select(std::optional<std::string> nodeId) {
  if (nodeId == selectedNodeId) return;
  selectedNodeId = std::move(nodeId);
  notifyListeners();
}

void SkillTreeState::applyEvent(const std::string& notice, bool reset, const std::string& learnedNodeId) {
  if (!notice.empty()) gameBannerState().show(notice, engine::milliseconds(4000));
  if (!learnedNodeId.empty()) {
    lastLearnedNodeId = learnedNodeId;
    // Counts even when the same node is learned twice running: the id then stays the same, and
    // only the serial tells the two events apart.
    ++learnSerial;
  }
  if (reset) {
    resetNpcId.reset();
    resetNpcName.clear();
    selectedNodeId.reset();
    gameBannerState().show("Your skills are unlearned. Every point is yours to spend again.",
                           engine::milliseconds(5000));
  }
  notifyListeners();
}

void SkillTreeState::resetForTest() {
  resetNpcId.reset();
  resetNpcName.clear();
  selectedNodeId.reset();
  lastLearnedNodeId.reset();
  learnSerial = 0;
  takeOpenRequest();
  world = nullptr;
}

VORTHUNE_WORLD_STATE(SkillTreeState, skillTreeState)

}  // namespace vorthune
