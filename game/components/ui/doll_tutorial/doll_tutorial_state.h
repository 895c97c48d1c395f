#pragma once
// The training-doll step's state.
#include "components/game/world/doll_tutorial_step.h"
#include "components/ui/hero_intent_door.h"
#include "components/ui/overlay_state.h"
#include "platform/ui/layer_link.h"

namespace vorthune {

// The training-doll step of a new character: the character panel opens
// once with its offense card spotlit; closing it ends the step.
class DollTutorialState : public OpenRequestState, public DollTutorialStep {
 public:
  // Pairs the proficiency bar (target) with the spotlight's arrow.
  engine::ui::LayerLink link;
  bool active() const { return _active; }
  // `character` names the character object; only its identity is used.
  void sync(const void* character, DollTutorialPhase phase) override;
  // Ends a running step: the done request goes out and the step stays
  // finished for this character object. Nothing while no step runs.
  void finish();
  const void* shownFor() const { return _shownFor; }
  const void* finishedFor() const override { return _finishedFor; }
  // Where the done request goes; none sends nothing, and its failures are dropped.
  HeroIntentDoor* world = nullptr;
  void resetForTest();

 private:
  bool _active = false;
  const void* _shownFor = nullptr;
  const void* _finishedFor = nullptr;
};
DollTutorialState& dollTutorialState();

}  // namespace vorthune
