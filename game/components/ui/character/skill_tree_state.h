#pragma once
// The skill tree's client state: the trainer's reset offer and the open request.
#include <cstdint>
#include <optional>
#include <string>
#include "components/ui/hero_intent_door.h"
#include "components/ui/overlay_state.h"

namespace vorthune {
// The local character's skill tree on the client: the trainer's reset offer
// and the one-shot request to open the character window on Skills. Points
// change only through the simulation's answers.
class SkillTreeState : public OpenRequestState {
 public:
  std::optional<std::string> resetNpcId;
  std::string resetNpcName;  // empty when the NPC catalogue does not know the id
  // The node whose card the Skills tab shows; it outlives the window.
  std::optional<std::string> selectedNodeId;
  // The node the latest learning event named, and how many such events came.
  std::optional<std::string> lastLearnedNodeId;
  int64_t learnSerial = 0;
  // Notifies only when the selection changes.
  void select(std::optional<std::string> nodeId);
  // A trainer's offer: a second one replaces the first; asks the window open.
  void openReset(const std::string& npcId, const std::string& npcName);
  // Ends an open offer; nothing (and no notification) without one.
  void closeReset();
  // Sends the reset for the offer's trainer; the offer stays until the answer.
  void confirmReset();
  void reincarnate();
  // A skill tree event of the local actor, after its points are stored: a
  // learned node counts for the tab's flash; a completed reset ends the
  // offer and the selection and says so.
  void applyEvent(const std::string& notice, bool reset, const std::string& learnedNodeId = {});
  // Where the reset and rebirth go; none before the world loads (nothing is sent).
  HeroIntentDoor* world = nullptr;
  void resetForTest();
};
SkillTreeState& skillTreeState();

}  // namespace vorthune
