#pragma once
// The first event of a kind in a result: one helper for every simulation
// fixture, so test sources that share a unity batch see one function.
#include <memory>
#include <vector>

#include "sim/protocol/event.h"

namespace vorthune::test_events {

template <class T>
std::shared_ptr<const T> first(const std::vector<SimEventPtr>& events) {
  for (const SimEventPtr& e : events)
    if (auto t = eventAs<T>(e)) return t;
  return nullptr;
}

}  // namespace vorthune::test_events
