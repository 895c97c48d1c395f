#pragma once
// The world's record of one registered NPC: where it stands now, the tile it
// roams around and the countdowns of its roaming.
#include <cstdint>
#include <optional>
#include <string>

#include "sim/npcs/npc_catalog.h"

namespace vorthune {

struct HeadlessNpcSnapshot {
  std::string npcId;
  int64_t floorId = 0;
  int64_t tileX = 0, tileY = 0;
  int64_t homeTileX = 0, homeTileY = 0;
  int64_t spriteId = 0;
  std::string name;
  NpcCapability capability = NpcCapability::storyteller;
  double speed = 32.0;
  int64_t roamRadius = 1;
  double roamCooldown = 0;  // the wait countdown
  double moveHold = 0;      // the step countdown
  int64_t motionSequence = 0;
  std::optional<int64_t> fromTileX, fromTileY;
  // Whether the NPC holds a cell of the occupancy grid (present, on a floor the world has).
  bool claimsCell = false;
};

}  // namespace vorthune
