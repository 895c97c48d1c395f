#pragma once
// The names the loaded catalogues give one another: a stair's floor, a
// quest's giver, talk targets, creatures, items and map pins.
// A row that names something the bundle lacks stops the world's start with
// the row and the missing name, never a silent skip.
#include <optional>
#include <string>
#include <vector>

#include "imports/dungeon_floors.h"

namespace vorthune {

class WorldContentCheck {
 public:
  // The first row that names something missing, described; none when every
  // name stands for a row of the floors given and the loaded catalogues.
  static std::optional<std::string> firstProblem(const std::vector<DungeonFloor>& floors);
  // Throws std::runtime_error with the first problem.
  static void require(const std::vector<DungeonFloor>& floors);
};

}  // namespace vorthune
