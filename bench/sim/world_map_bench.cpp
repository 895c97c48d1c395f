// Tile-map loading: a 200x160 map of five layers, in MB of JSON per second.
#include <benchmark/benchmark.h>

#include <string>

#include "core/rng.h"
#include "sim/tile_map_loader.h"

using namespace vorthune;

namespace {

// Builds the JSON by hand from a fixed seed, so every run parses the same text: five layers of
// 32,000 cells, 160,000 numbers in all.
std::string makeMap() {
  constexpr int kW = 200, kH = 160;
  Rng rng(3);
  const char* names[5] = {"ground", "obstacles", "items", "overlay", "decor"};
  std::string s = "{\"width\":200,\"height\":160,\"tilewidth\":16,\"tileheight\":16,\"layers\":[";
  for (int l = 0; l < 5; ++l) {
    s += std::string(l ? "," : "") + "{\"class\":\"" + names[l] + "\",\"name\":\"" + names[l] +
         "\",\"type\":\"tilelayer\",\"data\":[";
    for (int k = 0; k < kW * kH; ++k) {
      int64_t gid = 0;
      const int64_t roll = static_cast<int64_t>(rng.nextInt(100));
      // One roll from 0 to 99 decides each cell: on the ground layer 3 gives 5803, a pond, and 60
      // gives 3910 + 5 = 3915. The sparser layers write 0 for most rolls.
      if (l == 0) gid = roll < 8 ? 5800 + roll : 3910 + roll % 55;  // grass with ponds
      else if (l == 1) gid = roll < 20 ? 4110 + roll : (roll == 99 ? 6101 : 0);
      else if (l == 2) gid = roll < 5 ? 4130 + roll : 0;
      else if (l == 3) gid = roll < 3 ? 6100 : 0;
      else gid = roll < 10 ? 14200 + roll : 0;
      if (k) s += ",";
      s += std::to_string(gid);
    }
    s += "]}";
  }
  return s + "]}";
}

void BM_ParseTiledMapJson(benchmark::State& state) {
  // Static because the library may call this function several times; the text is built once,
  // outside the timed loop.
  static const std::string text = makeMap();
  for (auto _ : state) {
    CachedFloorMap m = parseTiledMapJson(text);
    benchmark::DoNotOptimize(m.layers().size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseTiledMapJson)->Unit(benchmark::kMillisecond);

}  // namespace
