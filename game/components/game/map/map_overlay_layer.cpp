/*
 * Draws the overlay tiles in two passes, above and behind the actors, and keeps the torch and lava
 * lights registered with the light sources. Static tiles come from the chunk cache when there is
 * one, and animated tiles and doors are drawn live on top. rebuildLights creates the torch lights
 * from the overlay; after that, each update advances the animations, sets the torch radii from
 * their frames and moves the pooled lava lights with the view.
 */
#include "components/game/map/map_overlay_layer.h"

#include <cmath>

#include "assets/tile_animation.h"
#include "components/game/map/game_map.h"
#include "components/game/map/map_tile_painter.h"
#include "dungeon/land_tiles.h"
#include "core/game_ids.h"
#include "dungeon/tile_ids.h"
#include "sim/lower_floors.h"

namespace vorthune {

using engine::e2d::PositionComponent;
using engine::e2d::Vector2;
using engine::gfx::Canvas;
using engine::gfx::Rect;

namespace map_overlay_detail {

// Never returns null: without a loaded table, callers get a shared empty one.
std::shared_ptr<const TileCollision> table() {
  auto t = TileCollision::instance();
  if (!t) {
    static const auto empty = std::make_shared<const TileCollision>();
    return empty;
  }
  return t;
}
}  // namespace map_overlay_detail

std::optional<std::pair<Rect, double>> MapOverlayLayer::view() const {
  return _map.scene ? _map.scene->cameraView() : std::nullopt;
}

// Falls through to the plain tile when the animation is missing or its current sprite is not
// valid.
bool MapOverlayLayer::drawOverlayGid(Canvas& canvas, int64_t gid, int64_t x, int64_t y, double zoom) {
  // Torches and animated land tiles show their animation's current frame.
  if (WorldTiles::isLightDecorGid(gid) || LandTileSets::animatedTileFor(gid))
    if (TileAnimation* a = WorldTileAnimations::animationFor(gid))
      if (const auto* s = a->currentSprite(); s && s->valid()) {
        MapTilePainter::drawSprite(canvas, *s, x, y, zoom);
        return true;
      }
  return MapTilePainter::draw(canvas, *_map.tileSet(), gid, x, y, zoom);
}

void MapOverlayLayer::renderOverlay(Canvas& canvas, const std::optional<Rect>& v, double zoom) {
  const LayerMatrix* overlay = _map.rowsOf("overlay");
  if (!overlay || !_map.tileSet()) return;
  const TileBounds b = _map.visibleTileBounds(v);
  StaticMapChunkCache* cache = _map.overlayChunkCache();
  if (cache) cache->renderVisible(canvas, b, zoom);
  const auto t = map_overlay_detail::table();
  const int64_t y1 = std::min(b.maxY, overlay->height()), x1 = std::min(b.maxX, overlay->width());
  for (int64_t y = std::max<int64_t>(0, b.minY); y < y1; ++y)
    for (int64_t x = std::max<int64_t>(0, b.minX); x < x1; ++x) {
      const int64_t gid = overlay->cell(x, y);
      // The same test, on the same table, picks the tiles for renderBehindActorsRow, so a tile is
      // drawn in one pass or the other and not in both.
      if (gid == 0 || WorldYSort::overlayDrawsBehindActors(gid, *t)) continue;
      // With the cache only animated tiles and doors are live; a decor tile
      // whose animation failed to load is drawn by neither.
      if (cache && !isDoorGid(gid) && !WorldTileAnimations::animationFor(gid)) continue;
      drawOverlayGid(canvas, gid, x, y, zoom);
    }
}

void MapOverlayLayer::renderBehindActorsRow(Canvas& canvas, int64_t minX, int64_t maxX, int64_t row, double zoom) {
  const LayerMatrix* overlay = _map.rowsOf("overlay");
  if (!overlay || row < 0 || row >= overlay->height() || !_map.tileSet()) return;
  const auto t = map_overlay_detail::table();
  const int64_t x1 = std::min(maxX, overlay->width());
  for (int64_t x = std::max<int64_t>(0, minX); x < x1; ++x) {
    const int64_t gid = overlay->cell(x, row);
    if (gid != 0 && WorldYSort::overlayDrawsBehindActors(gid, *t)) drawOverlayGid(canvas, gid, x, row, zoom);
  }
}

void MapOverlayLayer::render(Canvas& canvas) {
  const auto v = view();
  renderOverlay(canvas, v ? std::optional<Rect>(v->first) : std::nullopt, v ? v->second : 1.0);
}

// Unregisters through the current _sfx. Only torch anchors are children of this layer; the lava
// lights stay in the pool for reuse.
void MapOverlayLayer::clearLights() {
  for (auto& t : _torches) {
    if (_sfx) _sfx->removeLightSource(t.light);
    if (t.anchor->parent() == this) remove(*t.anchor);
  }
  _torches.clear();
  for (auto& l : _lavaInUse)
    if (_sfx) _sfx->removeLightSource(l.light);
  _lavaInUse.clear();
}

void MapOverlayLayer::rebuildLights() {
  clearLights();
  // Forgetting the window matters when there is no view yet: the forced sync below then does
  // nothing, and the next update with a view must not take the old window for a match.
  _lavaWindow.reset();
  if (!_sfx) return;
  const LayerMatrix* overlay = _map.rowsOf("overlay");
  for (const TileXY& c : WorldTiles::overlayLightCells(overlay)) {
    const int64_t gid = overlay->cell(c.x, c.y);
    uint32_t color = kTorchColor;
    double radius = kTorchRadius;
    if (!WorldTiles::isLightDecorGid(gid))
      if (const LandAnimatedTile* a = LandTileSets::animatedTileFor(gid)) {
        color = a->lightColor;
        radius = a->lightRadius;
      }
    auto anchor = std::make_shared<PositionComponent>(Vector2{double(c.x) * 16, double(c.y) * 16}, Vector2{16, 16});
    add(anchor);
    auto light = std::make_shared<LightEffect>(anchor, radius, color, true);
    _torches.push_back({anchor, gid, light, radius});
    _sfx->registerLightSource(light);
  }
  syncLavaLights(true);
  pulseTorchLights();
}

void MapOverlayLayer::pulseTorchLights() {
  for (auto& t : _torches) {
    // Tiles 6103 and 6104 flicker with the animation of 6100.
    const int64_t key = (t.gid == 6103 || t.gid == 6104) ? 6100 : t.gid;
    TileAnimation* a = WorldTileAnimations::animationFor(key);
    if (!a) continue;  // keeps its last radius
    const double g = _gutter ? _gutter->lanternGutter(int64_t(std::round(t.anchor->x() / 16)),
                                                      int64_t(std::round(t.anchor->y() / 16)))
                             : 1.0;
    // Worked out from the stored base radius each time, so the flicker does not build up. With
    // base 2.5, five frames and no gutter, frame 0 gives 2.3, frame 2 gives 2.5 and frame 4 gives
    // 2.7.
    t.light->radius = torchRadius(t.radius, size_t(std::max(0, a->current().currentIndex())), a->frameCount(), g);
  }
}

// Lights the lava cells around the view, and does the work again only when the tile window changes
// or force is set.
void MapOverlayLayer::syncLavaLights(bool force) {
  if (!_sfx) return;
  const auto v = view();
  if (!v) return;
  const Rect& r = v->first;
  // Rounded outward with two tiles to spare, so glow from lava just off screen still shows. A view
  // from x = 40 to 360 gives columns 0 to 25.
  const Window w{int64_t(std::floor(r.left / 16)) - 2, int64_t(std::floor(r.top / 16)) - 2,
                 int64_t(std::ceil(r.right / 16)) + 2, int64_t(std::ceil(r.bottom / 16)) + 2};
  if (!force && _lavaWindow == w) return;
  _lavaWindow = w;
  // All lights are unregistered before any is moved, since the same pooled lights are placed again
  // below and would otherwise be registered twice.
  for (auto& l : _lavaInUse) _sfx->removeLightSource(l.light);
  _lavaInUse.clear();
  // The far corner goes first here: x1, y1, then x0, y0.
  const auto cells = OutdoorTiles::lavaLightCells(_map.rowsOf("ground"), w.x1, w.y1, w.x0, w.y0);
  for (size_t n = 0; n < cells.size(); ++n) {
    // The pool grows to the largest number of cells seen and does not shrink until the layer is
    // removed.
    if (n >= _lavaPool.size()) {
      auto anchor = std::make_shared<PositionComponent>(Vector2{}, Vector2{16, 16});  // never in the tree
      _lavaPool.push_back({anchor, std::make_shared<LightEffect>(anchor, kLavaRadius, kLavaColor, true)});
    }
    LavaLight& l = _lavaPool[n];
    l.anchor->position = {double(cells[n].x) * 16, double(cells[n].y) * 16};
    _sfx->registerLightSource(l.light);
    _lavaInUse.push_back(l);
  }
}

void MapOverlayLayer::update(double dt) {
  // Ticked first, so the torches below take their radius from the new frame.
  WorldTileAnimations::tick(dt);
  pulseTorchLights();
  syncLavaLights(false);
}

void MapOverlayLayer::onRemove() {
  // Lights are unregistered before the pool lets go of them.
  clearLights();
  _lavaPool.clear();
}

}  // namespace vorthune
