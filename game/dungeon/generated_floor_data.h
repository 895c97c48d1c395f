#pragma once
// One generated floor as the generator hands it over: its layers, zones,
// start and stairs. Apart from the generator so that what keeps floors
// (the world model) reads them without the generator's own types.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/cached_floor_map.h"

namespace vorthune {

struct GeneratedFloorData {
  int64_t width = 0;
  int64_t height = 0;
  LayerMatrix ground, obstacles, items, overlay;
  std::vector<int64_t> zoneMap;  // y * width + x; -1 outside every zone
  int64_t startX = 0, startY = 0;
  int64_t stairDownX = 0, stairDownY = 0;
  std::optional<int64_t> stairUpX, stairUpY;  // absent on the first floor
  int64_t chamberCount = 0;

  // The four layers under their map names (no "water" layer).
  LayerMap layers() const;
  friend bool operator==(const GeneratedFloorData&, const GeneratedFloorData&) = default;
};

}  // namespace vorthune
