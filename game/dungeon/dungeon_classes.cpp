/*
 * Derives a dungeon class's fog choice, level record and monster count from its definition, using
 * DungeonDepth for roman numerals and scaling.
 */
#include "dungeon/dungeon_classes.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>

#include "dungeon/dungeon_depth.h"
#include "imports/catalog_json.h"

namespace vorthune {

namespace bj = boost::json;

bool usesUnderwaterFog(const DungeonClassDef& c) {
  return c.tileTheme && (*c.tileTheme == "north_sea" || *c.tileTheme == "hadal_trench");
}

DungeonClassLevel DungeonClassDepth::levelForDepth(const DungeonClassDef& c, int64_t d) {
  // levels.back() below needs at least one level, so an empty list has to stop here.
  if (c.levels.empty()) throw DungeonGenerationError("dungeon class \"" + c.id + "\" has no levels");
  if (d >= 0 && d < static_cast<int64_t>(c.levels.size()))
    return DungeonClassLevel::fromJson(c.levels[static_cast<size_t>(d)]);
  DungeonClassLevel l;
  l.name = c.name + " " + DungeonDepth::romanNumeral(d + 1);
  l.creatureIds = DungeonClassLevel::fromJson(c.levels.back()).creatureIds;
  return l;
}

int64_t DungeonClassDepth::monstersPerZoneAtDepth(const DungeonClassDef& c, int64_t d, int64_t levelCount) {
  const int64_t s = DungeonDepth::scaledMonstersPerZone(c.monstersPerZone, levelCount, d);
  if (s < 1) return s;
  // Halves the scaled count, rounding up: 5 gives 3 and 1 stays 1. Zero has already returned
  // unchanged.
  return std::max<int64_t>(1, (s + 1) / 2);
}

}  // namespace vorthune
