#pragma once
// Tile-map JSON (the editor's format, the subset we read) to CachedFloorMap,
// with the two clean-up passes every loaded map goes through.
#include <boost/json/fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/cached_floor_map.h"

namespace vorthune {

// The layers a load made because the document lacked them (a map without
// "water" gets one from its ground), for a caller that reports them.
using BuiltLayers = std::vector<std::string>;

// Pure: touches no shared state, so the client runs it on the map worker.
// Throws TileMapError on malformed JSON, wrong kinds or a wrong data length.
CachedFloorMap parseTiledMapJson(std::string_view text, BuiltLayers* built = nullptr);
CachedFloorMap assembleCachedFloorMap(const boost::json::value& decoded, BuiltLayers* built = nullptr);

// Moves water gids off "ground" into "water" and re-grasses or re-grounds
// the cells they leave.
void splitWaterOffGround(LayerMap& layers);
// Puts every door into one canonical place: closed in "obstacles", open in
// "overlay". Idempotent.
void normalizeDoorLayers(LayerMap& layers);

inline LayerMatrix cloneLayerMatrix(const LayerMatrix& rows) { return rows; }

// The grass blob autotile used around former ponds.
int grassNeighborMask(const LayerMatrix& groundRows, int64_t x, int64_t y);
void retileGrassBlob3x3(LayerMatrix& groundRows, int64_t x, int64_t y);

}  // namespace vorthune
