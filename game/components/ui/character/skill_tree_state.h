#pragma once
// The skill tree's client state: the trainer's reset offer and the open request.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "components/ui/overlay_state.h"

namespace vorthune {
class SimIntent;

// The local character's skill tree on the client: the trainer's reset offer
// and the one-shot request to open the character window on Skills. Points
// change only through the simulation's answers.
class SkillTreeState : public OpenRequestState {
 public:
  std::optional<std::string> resetNpcId;
  std::string resetNpcName;  // empty when the NPC catalogue does not know the id
  // A trainer's offer: a second one replaces the first; asks the window open.
  void openReset(const std::string& npcId, const std::string& npcName);
  // Ends an open offer; nothing (and no notification) without one.
  void closeReset();
  // Sends the reset for the offer's trainer; the offer stays until the answer.
  void confirmReset();
  void reincarnate();
  // A skill tree event of the local actor, after its points are stored: a
  // completed reset ends the offer and says so.
  void applyEvent(const std::string& notice, bool reset);
  // Hands one intent to the world; unset before the world loads (nothing is sent).
  std::function<void(const std::shared_ptr<const SimIntent>&)> submit;
  void resetForTest();
};
SkillTreeState& skillTreeState();

}  // namespace vorthune
