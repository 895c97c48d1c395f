#pragma once
// Where an NPC is met: its floor and spawn tile from the roster; for one the
// roster lacks, the city's board, (100, 95) of the city floor (a story
// activity of a giver not on the roster opens there).
#include <cstdint>
#include <string_view>

#include "core/tile_geometry.h"

namespace vorthune {

struct NpcStand {
  int64_t floorId = 0;
  TileXY tile;
};
NpcStand npcStandOrCityBoard(std::string_view npcId, int64_t cityFloorId);

}  // namespace vorthune
