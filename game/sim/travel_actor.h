#pragma once
// What the travel and world-feature rules read and change of one player of
// the world model. The world model keeps these fields on its actors and hands
// the rules a pointer (nullptr for an unknown actor id).
#include <cstdint>
#include <string>

#include "sim/protocol/story_flags.h"
#include "core/tile_geometry.h"

namespace vorthune {

struct TravelActor {
  std::string id;
  int64_t floorId = 0;
  double worldX = 0;  // pixels
  double worldY = 0;
  int64_t hp = 1;
  int64_t gold = 0;
  int64_t experience = 0;
  bool bot = false;  // virtual players
  StoryFlags storyFlags;

  int64_t tileX() const { return tileOfPixel(worldX); }
  int64_t tileY() const { return tileOfPixel(worldY); }
  bool alive() const { return hp > 0; }
};

}  // namespace vorthune
