/*
 * Sets up real bundle floors so that tests can draw them off screen. The loaders find the bundle,
 * install its process-wide sprites and collision table, and parse map and catalogue JSON into
 * cached floors. A Scene then fills a runtime from one such floor, binds it to the map and stacks
 * the stage and the overlay on it. Actors can be added before each render, which draws map, stage
 * and overlay in that order.
 */
#include "map_render_scene.h"

#include <boost/json.hpp>
#include <fstream>
#include <sstream>

#include "assets/image_assets.h"
#include "assets/sprites.h"
#include "assets/tile_animation.h"
#include "components/catalogs/dungeon_floors.h"
#include "components/catalogs/item_import.h"
#include "platform/gfx/canvas.h"
#include "platform/runtime/asset_bundle.h"
#include "sim/tile_map_loader.h"

namespace map_scene {

using engine::gfx::Canvas;
using engine::gfx::Rect;

// None makes the test suite skip its cases instead of failing them.
std::optional<fs::path> bundleRoot() {
  fs::path root = engine::AssetBundle::root().folder();
  if (fs::exists(root / "assets/images" / SpriteUtil::kDungeonSheet) && fs::exists(root / "assets/maps/city_square.json"))
    return root;
  return std::nullopt;
}

std::shared_ptr<TileSet> loadBundle(engine::VirtualExecutor& ex, const fs::path& root) {
  ImageAssets::useBundle(root);
  engine::AssetBundle::setRoot(root);
  SpriteUtil::reset();
  auto sheet = SpriteUtil::load();
  // The sheet's load finishes through the executor, so it has to run before readiness is checked.
  ex.runUntilIdle();
  TileCollision::install(std::make_shared<const TileCollision>(
      TileCollision::fromJson(boost::json::parse(readText(root, DungeonFloors::tileCollisionPath)))));
  if (!sheet.isReady() || sheet.hasError()) return nullptr;
  auto set = TileSet::initAsync(ItemImport::art());
  auto animations = WorldTileAnimations::loadAll();
  ex.runUntilIdle();
  if (!set.isReady() || set.hasError()) return nullptr;
  return set.get();
}

std::string readText(const fs::path& root, const std::string& path) {
  // A file that can't be opened gives an empty string here; the error shows only when the caller
  // parses it.
  std::ifstream in(root / path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

CachedFloorMapPtr loadMap(const fs::path& root, const std::string& path) {
  return std::make_shared<const CachedFloorMap>(parseTiledMapJson(readText(root, path)));
}

std::vector<DungeonFloor> catalogueFloors(const fs::path& root) {
  std::vector<DungeonFloor> out;
  auto doc = boost::json::parse(readText(root, DungeonFloors::path));
  for (const auto& f : doc.at("floors").as_array()) out.push_back(DungeonFloor::fromJson(f.as_object()));
  return out;
}

CachedFloorMapPtr edited(const CachedFloorMap& map, const std::function<void(LayerMap&)>& edit) {
  LayerMap layers = map.layers();
  edit(layers);
  // Width and height come from the source map, so an edit is for cells, not for size.
  return std::make_shared<const CachedFloorMap>(map.width(), map.height(), std::move(layers));
}

Actor::Actor(std::optional<engine::e2d::Sprite> sprite, double x, double y, uint32_t fallback)
    : x(x), y(y), _sprite(std::move(sprite)), _fallback(fallback) {}

Rect Actor::stageBox() const { return Rect::fromLTWH(x, y, 16, 16); }

// Draws around the origin; the caller moves the canvas to the body first, as renderStage does.
void Actor::renderBody(Canvas& canvas) const {
  if (_sprite && _sprite->valid()) {
    canvas.drawImageRect(_sprite->image(), _sprite->src(), Rect::fromLTWH(0, 0, 16, 16), MapTileDraw::mapTilePaint());
    return;
  }
  // A figure taller than its tile, so that it overlaps the row above.
  engine::gfx::Paint p;
  p.color = engine::gfx::Color(_fallback);
  // Spans y -8 to 16: on row 90 (y 1440) it starts at 1432, covering the lower half of row 89.
  canvas.drawRect(Rect::fromLTWH(3, -8, 10, 24), p);
  p.color = engine::gfx::Color(0xFFF0D0B0);
  canvas.drawRect(Rect::fromLTWH(5, -6, 6, 6), p);
}

void Actor::renderStage(Canvas& canvas) {
  canvas.save();
  canvas.translate(x, y);
  renderBody(canvas);
  canvas.restore();
}

Scene::Scene(std::shared_ptr<TileSet> tiles, const CachedFloorMap& floor, int64_t floorId)
    : map(std::move(tiles)), runtime({floorId, "scene"}) {
  runtime.materializeFromCached(floor, map.obstacleTileChangedHandler(), map.tileSet());
  map.bindRuntime(runtime);
  obstacles = std::make_shared<MapObstaclesLayer>(map);
  overlay = std::make_unique<MapOverlayLayer>(map);
  stage = std::make_unique<YSortedStage>(map, obstacles, overlay.get(), stageActors);
  // The map keeps the address of a member, so a Scene must stay where it was built.
  map.scene = &mapScene;
}

void Scene::placeActors(size_t count, const TileBounds& w) {
  auto obstaclesLayer = runtime.obstaclesLayer();
  const LayerMatrix* water = map.rowsOf(layer_names::water);
  auto wet = [&](int64_t x, int64_t y) { return water && water->at(x, y) > 0; };
  std::vector<std::pair<int64_t, int64_t>> shore, dry;
  for (int64_t y = w.minY; y < w.maxY; ++y)
    for (int64_t x = w.minX; x < w.maxX; ++x) {
      if (!obstaclesLayer->isWalkable(x, y) || wet(x, y)) continue;
      (wet(x, y + 1) ? shore : dry).push_back({x, y});
    }
  // Spread evenly: every k-th tile of each list.
  std::vector<std::pair<int64_t, int64_t>> picked;
  auto take = [&](const std::vector<std::pair<int64_t, int64_t>>& from, size_t n) {
    if (from.empty() || n == 0) return;
    // With 100 tiles and n = 8 the step is 12, giving indices 0, 12 up to 84; a list shorter than
    // n is taken whole.
    const size_t step = std::max<size_t>(1, from.size() / n);
    for (size_t i = 0; i < from.size() && picked.size() < count && n > 0; i += step, --n) picked.push_back(from[i]);
  };
  take(shore, count / 2);
  // Dry tiles make up what the shore lacked: of 17, at least 9 are asked for here.
  take(dry, count - picked.size());
  for (auto [x, y] : picked) addActor(x, y, actors.size());
}

void Scene::addActor(int64_t x, int64_t y, size_t look) {
  const uint32_t colours[] = {0xFFE04040, 0xFF4070E0, 0xFFE0C040, 0xFFA050D0};
  // Every third one is the hero's sprite, the others tall figures.
  auto sprite = look % 3 == 0 ? SpriteUtil::getSprite(45) : std::nullopt;
  actors.push_back(std::make_unique<Actor>(sprite, double(x) * 16, double(y) * 16, colours[look % 4]));
  mapScene.bodies.clear();
  // The actors are heap-owned, so these pointers survive growth of the vector.
  for (auto& a : actors) mapScene.bodies.push_back(a.get());
  map.waterEffects = true;
}

// Both lists run in step, nearest floor first.
void Scene::setLowerFloors(std::vector<CachedFloorMapPtr> maps, std::vector<int64_t> ids) {
  map.setLowerFloorMaps(std::move(maps));
  map.setLowerFloorIds(std::move(ids));
}

void Scene::render(engine::gfx::Image& target, const Rect& view, double zoom) {
  map.prepareForRender(view, zoom);
  Canvas canvas(target);
  canvas.drawColor(engine::gfx::Color(0xFF000000));
  canvas.save();
  canvas.scale(zoom);
  // A world point lands at (point - view corner) * zoom: with left 816 and zoom 3, x 980 becomes
  // 492.
  canvas.translate(-view.left, -view.top);
  map.renderMap(canvas, view, zoom);
  stage->renderStage(canvas, view, zoom);
  overlay->renderOverlay(canvas, view, zoom);
  canvas.restore();
}

}  // namespace map_scene
