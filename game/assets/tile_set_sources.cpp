/*
 * Builds the fixed tile sources as plain lists of steps and then plays such a list into a TileSet.
 * The step builders only read tables and join paths, touching no image, so their order can be
 * inspected without loading anything. Each register function pairs one builder with registerSteps,
 * the coroutine that awaits one step before it begins the next. Ids come either from the tables of
 * other modules or from the literal numbers in outdoorSteps, where a multi-cell step owns a run of
 * ids from its base.
 */
#include "assets/tile_set_sources.h"

#include <set>

#include "assets/tile_set.h"
#include "dungeon/biome_tiles.h"
#include "dungeon/editor_autotile_categories.h"
#include "dungeon/land_tiles.h"
#include "dungeon/tile_ids.h"
#include "imports/floor_catalog_load.h"
#include "imports/stairs.h"

namespace vorthune {

using engine::Future;
using Kind = TileSourceStep::Kind;

namespace {
TileSourceStep image(int64_t id, std::string path) { return {Kind::image, id, std::move(path)}; }
// The id is the base of a whole 11 x 5 sheet: 55 cells, less the eight in blobSkipSet, leaves 47
// sprites.
TileSourceStep blob(int64_t id, std::string path) { return {Kind::blob, id, std::move(path)}; }
// One row of 13 cells from the base id, as registerWallStrip cuts it.
TileSourceStep strip(int64_t id, std::string path) { return {Kind::strip, id, std::move(path)}; }
// The grid size travels with the step because these sheets differ in shape; the offset defaults to
// 0 and is passed on as the source row offset.
TileSourceStep sheet(int64_t id, std::string path, int64_t cols, int64_t rows, int64_t offset = 0) {
  return {Kind::sheet, id, std::move(path), cols, rows, offset};
}
// This string is built during static initialisation, so waterFramePath and outdoorSteps must not
// be called from a static initialiser in another source file.
const std::string kOut = "tileset/outdoors/";
}  // namespace

// The pair with configured ids comes first, then up and down images for each facing in kAll except
// west, and the portal last.
std::vector<TileSourceStep> TileSetSources::stairSteps() {
  std::vector<TileSourceStep> s{image(FloorCatalogLoad::stairDownId(), "world/stairs_down.png"),
                                image(FloorCatalogLoad::stairUpId(), "world/stairs_up.png")};
  for (auto v : StairFacing::kAll) {
    StairFacing f(v);
    if (v == StairFacing::west) continue;  // the classic pair above
    s.push_back(image(f.upGid(), std::string(f.upPicture())));
    s.push_back(image(f.downGid(), std::string(f.downPicture())));
  }
  s.push_back(image(WorldTiles::kCityPortal, "world/portal.png"));
  return s;
}

// Steps follow the iteration order of the asset path table, one single image per id.
std::vector<TileSourceStep> TileSetSources::underwaterSteps() {
  std::vector<TileSourceStep> s;
  for (const auto& [id, path] : NorthSeaTiles::assetPaths()) s.push_back(image(id, path));
  return s;
}

std::vector<TileSourceStep> TileSetSources::biomeSteps() {
  std::vector<TileSourceStep> s;
  for (const auto& [id, path] : BiomeTiles::allAssetPaths()) s.push_back(image(id, path));
  return s;
}

// Gives three steps per category: a single fill image, a blob sheet for the tile and a blob sheet
// for the wall. The picture is chosen by the category's id but the base gid by its index, so
// changing an index moves the gids while the files stay the same.
std::vector<TileSourceStep> TileSetSources::editorAutotileSteps() {
  std::vector<TileSourceStep> s;
  for (const auto& c : EditorAutotileCategories::_buildAll()) {
    s.push_back(image(c.fillGid(), EditorAutotileCategories::fillAssetFor(c.id)));
    s.push_back(blob(EditorAutotileCategories::tileBaseForIndex(c.index), EditorAutotileCategories::tileAssetFor(c.id)));
    s.push_back(blob(EditorAutotileCategories::wallBaseForIndex(c.index), EditorAutotileCategories::wallAssetFor(c.id)));
  }
  return s;
}

// The frame number is not checked; registerSteps asks for 1 to 3, and frame 2 gives
// "WaterTile_f2.png" in the water folder.
std::string TileSetSources::waterFramePath(int frame) {
  return kOut + "water/WaterTile_f" + std::to_string(frame) + ".png";
}

// Keep room behind each base when adding entries. Blob bases here leave at least 60 ids, enough
// for 55 cells. Counting one id per cell, the 37 x 26 sheet at 4200 has 962 cells and ends at
// 5161, below the next base 5200; the 4 x 5 sheet at 4110 ends at 4129, directly before 4130. The
// water frames reuse base 5800 on purpose: they go into maps of their own, so one tile id finds
// its picture in every frame.
std::vector<TileSourceStep> TileSetSources::outdoorSteps() {
  std::vector<TileSourceStep> s{
      image(3900, kOut + "dirt/DirtTile.png"),
      image(3901, kOut + "mud/MudFill.png"),
      image(3902, kOut + "volcano_ash/VolcanoAshFill.png"),
      blob(3910, kOut + "grass/GrassTile.png"),
      blob(5980, kOut + "mud/MudTile.png"),
      blob(6160, kOut + "volcano_ash/VolcanoAshTile.png"),
      blob(5800, kOut + "water/WaterTile.png"),
      {Kind::waterFrames, 5800, waterFramePath(1)},
      blob(6960, kOut + "water/RedWaterTile.png"),
      blob(3970, kOut + "grass/GrassWall.png"),
      blob(4030, kOut + "walls/RockWall.png"),
      blob(6040, kOut + "mud/MudWall.png"),
      blob(6220, kOut + "volcano_ash/VolcanoAshWall.png"),
      blob(6280, kOut + "fairy_land/FairyLandTile.png"),
      image(3903, kOut + "fairy_land/FairyLandFill.png"),
      blob(6340, kOut + "fairy_land/FairyLandWall.png"),
      blob(6400, kOut + "warped_forest/WarpedForestTile.png"),
      image(3904, kOut + "warped_forest/WarpedForestFill.png"),
      blob(6460, kOut + "warped_forest/WarpedForestWall.png"),
      blob(6540, kOut + "occultist/OccultistTile.png"),
      image(3905, kOut + "occultist/OccultistFill.png"),
      blob(6600, kOut + "occultist/OccultistWall.png"),
      image(3906, kOut + "deep_sea/DeepSeaFill.png"),
      blob(6680, kOut + "deep_sea/DeepSeaTile.png"),
      blob(6740, kOut + "deep_sea/DeepSeaWall.png"),
      image(3907, kOut + "lava/LavaFill.png"),
      blob(6800, kOut + "lava/LavaTile.png"),
      blob(6860, kOut + "lava/LavaWall.png"),
      image(6920, kOut + "bridge/wooden_bridge.png"),
      image(7120, kOut + "egyptian_ruins/SandstonePlaza.png"),
      image(7121, kOut + "egyptian_ruins/DesertPalm.png"),
  };
  // The land tables supply their own gids, so a new row there must also stay clear of the literal
  // ids in this function.
  for (const auto& t : LandTileSets::tiles()) s.push_back(image(t.gid, t.assetPath));
  for (const auto& b : LandTileSets::blobSheets()) s.push_back(blob(b.baseGid, b.assetPath));
  for (const auto& w : LandTileSets::buildingWalls()) s.push_back(strip(w.baseGid, w.assetPath));
  const std::string counter = kOut + "wooden_counter/wooden_counter_";
  std::vector<TileSourceStep> tail{
      image(6921, kOut + "bridge/jungle_hanging_bridge.png"),
      image(6922, kOut + "bridge/jungle_hanging_bridge_horizontal.png"),
      image(6950, counter + "vertical.png"),
      image(6951, counter + "horizontal.png"),
      image(6952, counter + "edge_left.png"),
      image(6953, counter + "edge_right.png"),
      image(6954, counter + "edge_top.png"),
      image(6955, counter + "edge_bottom.png"),
      image(6956, counter + "corner_nw.png"),
      image(6957, counter + "corner_ne.png"),
      image(6958, counter + "corner_sw.png"),
      image(6959, counter + "corner_se.png"),
      sheet(6930, "tileset/epic_holy_forge_64.png", 4, 4),
      strip(5860, "tileset/DungeonWall.png"),
      strip(5920, "tileset/CastleWall.png"),
      strip(7100, "tileset/EgyptianWall.png"),
      sheet(4090, kOut + "decor/RockCliff.png", 3, 6),
      sheet(4110, kOut + "decor/fence.png", 4, 5),
      sheet(4130, kOut + "decor/FlowerAndGrass.png", 9, 6),
      sheet(4200, kOut + "decor/stone and bush.png", 37, 26),
      sheet(5200, kOut + "decor/Giant_Tree.png", 26, 23, 1),
      sheet(20000, kOut + "decor/Ship.png", 27, 23),
  };
  // The tail goes in after the land tables. Table sources replace, so if two steps ever shared an
  // id, the later one would win.
  s.insert(s.end(), tail.begin(), tail.end());
  return s;
}

// Both parameters are taken by value because the coroutine outlives the call: the frame then owns
// the list that the loop refers to and keeps the tile set alive across each wait. An exception
// from an awaited step ends the run, leaving the earlier steps registered and the later ones
// undone.
Future<void> TileSetSources::registerSteps(std::shared_ptr<TileSet> set, std::vector<TileSourceStep> steps) {
  for (const auto& s : steps) {
    switch (s.kind) {
      case Kind::image:
        co_await set->registerImageAsset(s.id, s.path);
        break;
      case Kind::blob:
        co_await set->registerBlobSheet(s.path, s.id);
        break;
      case Kind::strip:
        co_await set->registerWallStrip(s.path, s.id);
        break;
      case Kind::sheet:
        // The null skip set means that no cell of the grid is left out.
        co_await set->registerSheet(s.path, s.id, s.columns, s.rows, nullptr, s.sourceRowOffset);
        break;
      case Kind::waterFrames:
        // Clearing first drops the frames of an earlier run. The vector gets its full size before
        // the loop because each registration holds a pointer to one of its maps, which a later
        // resize could invalidate. Frame 1 lands in slot 0, frame 3 in slot 2.
        set->waterFrames.clear();
        set->waterFrames.resize(3);
        for (int f = 1; f <= 3; ++f) co_await set->registerBlobSheet(waterFramePath(f), s.id, &set->waterFrames[f - 1]);
        break;
    }
  }
}

Future<void> TileSetSources::registerStairSprites(std::shared_ptr<TileSet> set) {
  return registerSteps(std::move(set), stairSteps());
}
Future<void> TileSetSources::registerUnderwaterDecor(std::shared_ptr<TileSet> set) {
  return registerSteps(std::move(set), underwaterSteps());
}
Future<void> TileSetSources::registerBiomeTiles(std::shared_ptr<TileSet> set) {
  return registerSteps(std::move(set), biomeSteps());
}
Future<void> TileSetSources::registerEditorAutotiles(std::shared_ptr<TileSet> set) {
  // A broken category table is an error of this source, not a crash of the load.
  std::vector<TileSourceStep> steps;
  // This function is not a coroutine, so an exception from the builder would otherwise leave the
  // call itself instead of reaching whoever awaits the future.
  try {
    steps = editorAutotileSteps();
  } catch (...) {
    return Future<void>::error(std::current_exception());
  }
  return registerSteps(std::move(set), std::move(steps));
}
Future<void> TileSetSources::registerOutdoorAndLandSheets(std::shared_ptr<TileSet> set) {
  return registerSteps(std::move(set), outdoorSteps());
}

}  // namespace vorthune
