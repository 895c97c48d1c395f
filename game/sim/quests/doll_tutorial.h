#pragma once
// The training-doll tutorial of a new character: started for a character
// with no combat experience, noticed at the first hit on a training doll,
// ended when the player dismisses the proficiency explanation. Its whole
// state is three story flags, so it survives saves and runs alike on every
// host.
#include <string>
#include <vector>

#include "sim/protocol/event.h"
#include "sim/protocol/intent.h"

namespace vorthune {

class HeadlessActor;
class HeadlessDungeonState;
struct DollTutorialDoneIntent;
using SimEvents = std::vector<SimEventPtr>;

struct DollTutorial {
  static constexpr const char* kStarted = "tutorial.training_doll.started";
  static constexpr const char* kHit = "tutorial.training_doll.hit";
  static constexpr const char* kDone = "tutorial.training_doll.done";
  static constexpr int64_t kDollSpriteId = 1267;

  static SimEvents syncStart(HeadlessDungeonState& world, const std::string& actorId);
  static SimEvents observeEvents(HeadlessDungeonState& world, const SimEvents& events);
  static SimEvents applyDone(const DollTutorialDoneIntent& intent, HeadlessDungeonState& world);
};

}  // namespace vorthune
