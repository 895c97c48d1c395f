#pragma once
// A watch of a solo world that hears nothing: nobody reads its lines, and
// its intents only run (the benches, the screens that only show a world).
#include "components/game/world/solo_world_watch.h"

namespace vorthune {

struct QuietWorldWatch final : SoloWorldWatch {
  void logLine(const std::string&) override {}
  void intentTaken(const SimIntentPtr&) override {}
};

inline QuietWorldWatch& quietWorldWatch() {
  static QuietWorldWatch watch;
  return watch;
}

}  // namespace vorthune
