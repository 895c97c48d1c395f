#pragma once
// A world's door that keeps each intent handed to it, or throws when told to
// (a world that is not there yet).
#include <stdexcept>
#include <vector>

#include "components/ui/hero_intent_door.h"

namespace vorthune {

struct HeroIntentRecorder : HeroIntentDoor {
  std::vector<SimIntentPtr> sent;
  bool fails = false;
  void submit(const SimIntentPtr& intent) override {
    if (fails) throw std::runtime_error("no world manager yet");
    sent.push_back(intent);
  }
  // How many of the kept intents are `T`s.
  template <class T>
  int count() const {
    int n = 0;
    for (const SimIntentPtr& i : sent) n += intentAs<T>(i) ? 1 : 0;
    return n;
  }
};

}  // namespace vorthune
