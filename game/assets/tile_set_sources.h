#pragma once
// The fixed tile sources the tile set registers next to the world tiles and
// the item-derived sources: stairs, underwater decor, biome tiles, editor
// autotiles, and the outdoor and land sheets. Each registers its entries one
// after the other; their id ranges are disjoint, so they may interleave.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/future.h"

namespace vorthune {

class TileSet;

struct TileSourceStep {
  enum class Kind { image, blob, strip, sheet, waterFrames };
  Kind kind;
  int64_t id;
  std::string path;  // for water frames, the frame-1 path
  int64_t columns = 0, rows = 0, sourceRowOffset = 0;
};

struct TileSetSources {
  // The stair images for the configured stair ids, then the portal.
  static std::vector<TileSourceStep> stairSteps();
  static std::vector<TileSourceStep> underwaterSteps();
  static std::vector<TileSourceStep> biomeSteps();
  static std::vector<TileSourceStep> editorAutotileSteps();
  // The outdoor and land table in its exact order, land tables expanded.
  static std::vector<TileSourceStep> outdoorSteps();
  // "tileset/outdoors/water/WaterTile_f" + frame + ".png".
  static std::string waterFramePath(int frame);

  static engine::Future<void> registerStairSprites(std::shared_ptr<TileSet> set);
  static engine::Future<void> registerUnderwaterDecor(std::shared_ptr<TileSet> set);
  static engine::Future<void> registerBiomeTiles(std::shared_ptr<TileSet> set);
  static engine::Future<void> registerEditorAutotiles(std::shared_ptr<TileSet> set);
  static engine::Future<void> registerOutdoorAndLandSheets(std::shared_ptr<TileSet> set);
  // Runs the steps in order, awaiting each image before the next.
  static engine::Future<void> registerSteps(std::shared_ptr<TileSet> set, std::vector<TileSourceStep> steps);
};

}  // namespace vorthune
