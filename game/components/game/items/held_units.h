#pragma once
// Units of one item class over every row of a client bag: what the quest
// rules ask of the hero's bag (collect objectives, the story graph).
#include <cstdint>

#include "components/game/items/client_bag.h"

namespace vorthune {

inline int64_t heldUnits(const Inventory& bag, int64_t classId) {
  int64_t n = 0;
  for (const auto& i : bag.items)
    if (i && i->classId == classId) n += i->count();
  return n;
}

}  // namespace vorthune
