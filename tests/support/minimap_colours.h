#pragma once
// A minimap snapshot's colour of a tile, for tests: from its colours while it
// has them, from its picture once made (the snapshot lets its colours go
// then; every colour is opaque, so the picture holds them exactly).
#include <cstdint>

#include "components/game/map/minimap_cache.h"

namespace vorthune {

inline uint32_t minimapColorAt(const MinimapSnapshot& s, int64_t x, int64_t y) {
  if (s.cells.empty() && s.image) return s.image->pixel(int(x), int(y)).value;
  return s.cells[size_t(y * s.width + x)];
}

}  // namespace vorthune
