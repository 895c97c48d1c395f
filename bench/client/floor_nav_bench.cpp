// What a floor warmed ahead costs when a spawn or a plan first asks for its
// walls: the baked obstacles of the catalogue's largest floor laid out from
// the runs they are kept as, into the layer its path finder plans on.
// Reports the bytes kept against the bytes laid out.
#include <benchmark/benchmark.h>

#include <memory>

#include "../../tests/client/map/map_render_scene.h"
#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/game_map.h"
#include "components/game/map/map_layer.h"
#include "imports/tile_collision.h"

namespace floor_nav_bench_detail {

using namespace vorthune;

CachedFloorMapPtr largestCatalogueMap(const std::filesystem::path& root) {
  CachedFloorMapPtr largest;
  for (const DungeonFloor& f : map_scene::catalogueFloors(root)) {
    if (GameMap::isProceduralKey(f.map)) continue;
    CachedFloorMapPtr m = map_scene::loadMap(root, f.map);
    if (m && m->layer(layer_names::obstacles) &&
        (!largest || m->width() * m->height() > largest->width() * largest->height()))
      largest = m;
  }
  return largest;
}

void BM_WarmedFloorWallsLaidOut(benchmark::State& state) {
  const auto root = map_scene::bundleRoot();
  const CachedFloorMapPtr map = root ? largestCatalogueMap(*root) : nullptr;
  if (!map) {
    state.SkipWithError("no drawn bundle");
    return;
  }
  auto table = std::make_shared<const TileCollision>();
  LayerMap baked = bakedFloorLayers(*map, *table);
  const PackedLayer packed = PackedLayer::of(*findLayer(baked, layer_names::obstacles));
  for (auto _ : state) {
    auto layer = std::make_shared<MapLayer>(std::make_shared<LayerMatrix>(packed.unpacked()), table);
    benchmark::DoNotOptimize(layer.get());
  }
  const double cells = double(map->width() * map->height());
  state.counters["cells"] = cells;
  state.counters["kept_bytes"] = double((packed.rowRuns.size() + packed.runStart.size()) * sizeof(uint32_t) +
                                        (packed.runGid.size() + packed.cells.size()) * sizeof(int64_t));
  state.counters["laid_out_bytes"] = cells * double(sizeof(int64_t));
}
BENCHMARK(BM_WarmedFloorWallsLaidOut)->Unit(benchmark::kMicrosecond);

}  // namespace floor_nav_bench_detail
