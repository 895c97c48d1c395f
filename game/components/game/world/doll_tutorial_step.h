#pragma once
// The training-doll step as the world drives it, and the phase it is in.
namespace vorthune {

enum class DollTutorialPhase { none, findDoll, showProficiency };

// The doll step's panel state: whether the step is done for a character
// object, and the phase shown for it on each frame. The panel's room
// implements it over its state (ui/doll_tutorial).
class DollTutorialStep {
 public:
  virtual ~DollTutorialStep() = default;
  // The character object the step last finished for; only its identity is used.
  virtual const void* finishedFor() const = 0;
  virtual void sync(const void* character, DollTutorialPhase phase) = 0;
};
DollTutorialStep& dollTutorialStep();

}  // namespace vorthune
