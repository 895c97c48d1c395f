#pragma once
// One watcher of the intents a world takes from its client, each before it
// runs. The game acts on the intents themselves; tests, drivers and benches
// watch them (what was sent, in which order, whether one went around the
// runtime).
#include "sim/protocol/intent.h"

namespace vorthune {

class IntentWatch {
 public:
  virtual void intentTaken(const SimIntentPtr& intent) = 0;

 protected:
  ~IntentWatch() = default;
};

}  // namespace vorthune
