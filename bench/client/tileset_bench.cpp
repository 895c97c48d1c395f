// Building the whole tile set: every table source, the world tiles and the
// item-derived sources over the bundle's images. Uses the real bundle when it
// carries the art, else a generated bundle of the same geometry.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "assets/image_assets.h"
#include "assets/sprites.h"
#include "assets/tile_set.h"
#include "components/catalogs/item_import.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/runtime/executor.h"

// The generated bundle shared with the tests.
#include "../../tests/client/tileset/tileset_fixture.cpp"

namespace {

namespace fs = std::filesystem;

fs::path bundleRoot() {
  fs::path real = engine::AssetBundle::root().folder();
  if (fs::exists(real / "assets/images" / vorthune::SpriteUtil::kDungeonSheet)) return real;
  return tileset_fixture::freshBundle("bench");
}

void loadCatalogue(const fs::path& root) {
  fs::path items = root / "assets/import/items.json";
  if (fs::exists(items)) {
    vorthune::ItemImport::reset();
    vorthune::ItemImport::ingestJsonString(engine::AssetBundle(root).readString("assets/import/items.json"), false);
  } else {
    tileset_fixture::loadItems();
  }
}

void BM_BuildFullTileSet(benchmark::State& state) {
  engine::VirtualExecutor ex;
  fs::path root = bundleRoot();
  size_t sprites = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tileset_fixture::resetAll(root);  // cold: every image decodes again
    loadCatalogue(root);
    state.ResumeTiming();
    auto sheet = vorthune::SpriteUtil::load();
    ex.runUntilIdle();
    auto f = vorthune::TileSet::initAsync(vorthune::ItemImport::art());
    ex.runUntilIdle();
    if (!f.isReady() || f.hasError()) {
      state.SkipWithError("tile set failed to load");
      break;
    }
    sprites = f.get()->tileSprites.size();
    benchmark::DoNotOptimize(sprites);
  }
  state.counters["tile_sprites"] = double(sprites);
}
BENCHMARK(BM_BuildFullTileSet)->Unit(benchmark::kMillisecond);

// The same with the decoded images already cached (a second world load).
void BM_RebuildTileSetWarm(benchmark::State& state) {
  engine::VirtualExecutor ex;
  fs::path root = bundleRoot();
  tileset_fixture::resetAll(root);
  loadCatalogue(root);
  vorthune::SpriteUtil::load();
  ex.runUntilIdle();
  for (auto _ : state) {
    auto f = vorthune::TileSet::initAsync(vorthune::ItemImport::art());
    ex.runUntilIdle();
    if (!f.isReady() || f.hasError()) {
      state.SkipWithError("tile set failed to load");
      break;
    }
    benchmark::DoNotOptimize(f.get()->tileSprites.size());
  }
}
BENCHMARK(BM_RebuildTileSetWarm)->Unit(benchmark::kMillisecond);

}  // namespace
