// Any text given as a tile map: the loader either gives a map whose layers
// each hold width x height cells, or fails with TileMapError. Numbers of any
// size or form (the parser reads 0e400 as NaN and 1e400 as infinity) convert
// without undefined behaviour, and the door pass is idempotent on the result.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sim/tile_map_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const vorthune::CachedFloorMap map =
        vorthune::parseTiledMapJson(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& [name, layer] : map.layers()) {
      if (layer.cells().size() != static_cast<size_t>(layer.width()) * static_cast<size_t>(layer.height())) {
        std::abort();
      }
    }
    vorthune::LayerMap again = map.layers();
    vorthune::normalizeDoorLayers(again);
    if (again != map.layers()) std::abort();
  } catch (const vorthune::TileMapError&) {
  }
  return 0;
}
