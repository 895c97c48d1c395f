#pragma once
// A world's per-floor tables (signs, spawn nodes, altars, pockets), by floor id.
#include <cstdint>
#include <vector>

#include "core/ordered_map.h"

namespace vorthune {

template <class T>
using PerFloor = InsertionOrderedMap<int64_t, std::vector<T>>;

}  // namespace vorthune
