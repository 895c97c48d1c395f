#pragma once
// The still picture of a floor: its layers drawn through the tile set, one
// pixel per tile pixel, as the map shows them at clock 0 (water and animated
// tiles at their first frame, no actors, no lighting). For previews of a
// floor and for comparing a floor with other renderers of the same map.
#include <string_view>
#include <vector>

#include "assets/tile_set.h"
#include "platform/gfx/image.h"
#include "core/cached_floor_map.h"

namespace vorthune {

// Every cell of each named layer, in the given order, with the tile set's
// sprite of its gid at (x * 16, y * 16); a gid without a sprite, an empty
// cell and a missing layer leave the picture as it is (transparent).
engine::gfx::Image renderFloorLayers(const TileSet& tiles, const CachedFloorMap& floor,
                                     const std::vector<std::string_view>& layers);

}  // namespace vorthune
