#pragma once
// What the generator, the instance service and the rewards read of a dungeon
// class: its depth levels, its reward lists and the per-depth figures. The
// class records themselves come from the catalogue import.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "imports/dungeon_class_import.h"

namespace vorthune {

// A class or a parameter from which no floor can be built.
class DungeonGenerationError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

bool usesUnderwaterFog(const DungeonClassDef& c);

struct DungeonClassDepth {
  // Past the level list: "<name> <roman d+1>" with the last level's
  // creatures. A class without levels throws DungeonGenerationError.
  static DungeonClassLevel levelForDepth(const DungeonClassDef& c, int64_t depthIndex);
  static int64_t monstersPerZoneAtDepth(const DungeonClassDef& c, int64_t depthIndex, int64_t levelCount);
};

}  // namespace vorthune
