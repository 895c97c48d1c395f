#pragma once
// What one solo world tells whoever watches it from outside: its diagnostic
// lines and every intent its runtime hands the simulation. The game acts on
// neither; a world with no watch writes its lines to stderr.
#include <string>

#include "components/game/sim/intent_watch.h"

namespace vorthune {

class SoloWorldWatch : public IntentWatch {
 public:
  // One line, tagged with its frame under the fixed frame step.
  virtual void logLine(const std::string& line) = 0;

 protected:
  ~SoloWorldWatch() = default;
};

}  // namespace vorthune
