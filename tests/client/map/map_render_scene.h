#pragma once
// A floor of the real bundle drawn the way the world draws it: the map
// (floors below, sea, ground and water with their effects, item tiles), the
// y-sorted stage with actors between the obstacle rows, and the overlay.
// Shared by the render checks and the frame benchmark.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/tile_set.h"
#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/game_map.h"
#include "components/game/map/map_overlay_layer.h"
#include "components/game/map/water_effects.h"
#include "components/game/map/y_sorted_stage.h"
#include "map_scene_fake.h"
#include "stage_actors_fake.h"
#include "components/catalogs/dungeon_floors.h"
#include "platform/gfx/image.h"
#include "platform/runtime/executor.h"

namespace map_scene {

namespace fs = std::filesystem;
using namespace vorthune;

// The bundle the build made (the test binary's folder), or none without its art.
std::optional<fs::path> bundleRoot();
std::shared_ptr<TileSet> loadBundle(engine::VirtualExecutor& ex, const fs::path& root);
// Sprites, the tile set and the collision table (installed) of `root`.
std::string readText(const fs::path& root, const std::string& path);
CachedFloorMapPtr loadMap(const fs::path& root, const std::string& path);
std::vector<DungeonFloor> catalogueFloors(const fs::path& root);
// A copy of `map` with layer cells changed.
CachedFloorMapPtr edited(const CachedFloorMap& map, const std::function<void(LayerMap&)>& edit);

class Actor : public StageActor, public ReflectableBody {
 public:
  Actor(std::optional<engine::e2d::Sprite> sprite, double x, double y, uint32_t fallback);
  engine::gfx::Rect stageBox() const override;
  int64_t stageRow() const override { return int64_t(y / 16); }
  bool stageShown(std::optional<int64_t>) const override { return true; }
  void renderStage(engine::gfx::Canvas& canvas) override;
  engine::gfx::Offset bodyPosition() const override { return {x, y}; }
  engine::gfx::Size bodySize() const override { return {16, 16}; }
  double bodyWidth() const override { return 16; }
  double bodyHeight() const override { return 16; }
  void renderBody(engine::gfx::Canvas& canvas) const override;
  double x, y;

 private:
  std::optional<engine::e2d::Sprite> _sprite;
  uint32_t _fallback;
};

class Scene {
 public:
  Scene(std::shared_ptr<TileSet> tiles, const CachedFloorMap& floor, int64_t floorId);
  // Actors on walkable tiles of the window, those next to water first.
  void placeActors(size_t count, const TileBounds& window);
  void addActor(int64_t x, int64_t y, size_t look);
  void setLowerFloors(std::vector<CachedFloorMapPtr> maps, std::vector<int64_t> ids);
  // One frame at `zoom` with `view` (world pixels) filling `target`.
  void render(engine::gfx::Image& target, const engine::gfx::Rect& view, double zoom);

  // No map item lies as an object; the bodies are the actors.
  MapSceneFake mapScene;
  GameMap map;
  ClientFloorRuntime runtime;
  std::shared_ptr<MapObstaclesLayer> obstacles;
  std::unique_ptr<MapOverlayLayer> overlay;
  std::vector<std::unique_ptr<Actor>> actors;
  StageActorsFake<Actor> stageActors{actors};
  std::unique_ptr<YSortedStage> stage;
};

}  // namespace map_scene
