#pragma once
// The full-screen map of one floor: its picture with stairs, hunting
// grounds, quest pins, the last death, the walk-to ring and the hero, the
// floors of its land to switch between and a legend. A tap on the hero's own
// floor walks there.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/element.h"
#include "sim/world_map_atlas.h"

namespace vorthune {

// "X 12  Y 40  Z 100".
std::string worldMapPositionText(int64_t x, int64_t y, int64_t z);

// What a map walk toward a hunting ground tells (the nearest within reach of
// the walk's end): its level, as a warning when the hero is below it. None
// away from every ground.
std::optional<std::string> huntingGroundWalkNote(const std::vector<HuntingGround>& grounds, int64_t x, int64_t y,
                                                 int64_t playerLevel);

// Sends the hero to a map tile; "There is no way" when it cannot, and an
// earlier destination stays. True when the walk was planned.
bool minimapWalkTo(int64_t x, int64_t y);

// Empty while the world map state shows no floor.
engine::ui::V worldMapOverlay();

}  // namespace vorthune
