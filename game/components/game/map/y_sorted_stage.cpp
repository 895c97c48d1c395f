/*
 * Paints one frame of the map's rows with the actors sorted in between. renderTree takes the
 * camera's view and zoom and hands them to renderStage, which paints the effects, files the
 * visible actors into one bucket per row and then starts the row walk. The obstacle layer owns
 * that walk and calls back once per row, between its back and front passes, so the stage can paint
 * the row's actors there. Both sides take their rows from the same rowBounds, which is what keeps
 * bucket indexes and walked rows in step.
 */
#include "components/game/map/y_sorted_stage.h"

#include <cmath>

#include "components/game/map/game_map.h"
#include "components/game/map/map_overlay_layer.h"
#include "components/game/map/map_tile_painter.h"
#include "components/game/map/static_map_chunk_cache.h"
#include "core/game_ids.h"
#include "dungeon/tile_ids.h"

namespace vorthune {

using engine::gfx::Canvas;
using engine::gfx::Rect;

TileBounds MapObstaclesLayer::rowBounds(const std::optional<Rect>& view) const {
  // Same margin and clamping as the map's own tile bounds.
  return _map.visibleTileBounds(view);
}

void MapObstaclesLayer::paintDoors(Canvas& canvas, const MapLayer& obstacles, const TileCollision* table,
                                   const TileBounds& b, int64_t row, bool behind, double zoom) {
  for (int64_t x = b.minX; x < b.maxX; ++x) {
    const auto gid = obstacles.tryValueAt(x, row);
    if (!gid || *gid <= 0 || !isDoorGid(*gid)) continue;  // the row cache has every other gid
    if (StaticObstacleRowCache::drawsBehind(*gid, table) != behind) continue;
    MapTilePainter::draw(canvas, *_map.tileSet(), *gid, x, row, zoom);
  }
}

void MapObstaclesLayer::renderRows(Canvas& canvas, const std::optional<Rect>& view, double zoom,
                                   const RowPainter& painter) {
  // A layer without rows ends the call before the painter runs, so no actor is drawn through it
  // either.
  auto obstacles = _map.getMapLayer("obstacles");
  if (obstacles->height() < 1) return;
  const TileBounds b = rowBounds(view);
  // The layer's own collision table wins over the shared one. The shared_ptr keeps it alive for
  // the whole walk, since paintDoors gets a bare pointer.
  std::shared_ptr<const TileCollision> table = obstacles->collision() ? obstacles->collision() : TileCollision::instance();
  StaticObstacleRowCache* rows = _map.obstacleRowCache();
  for (int64_t r = b.minY; r < b.maxY; ++r) {
    // Without a row cache only doors and the painter's work appear, still in the same order.
    if (rows) rows->renderRow(canvas, true, b.minX, b.maxX, r, zoom);
    paintDoors(canvas, *obstacles, table.get(), b, r, true, zoom);
    if (painter) painter(r);
    paintDoors(canvas, *obstacles, table.get(), b, r, false, zoom);
    if (rows) rows->renderRow(canvas, false, b.minX, b.maxX, r, zoom);
  }
}

// Hands each shown actor near the view to its callback, creatures before proxies; an empty
// callback skips its kind. Both passes share one scratch vector, so a callback must not start this
// walk again.
void YSortedStage::forEachVisibleActor(const std::optional<Rect>& view, const std::function<void(StageActor&)>& creature,
                                       const std::function<void(StageActor&)>& proxy) {
  const std::optional<int64_t> floor = _actors.floorView().viewFloorId();
  std::optional<Rect> grown;
  // Widens the view so that an actor just outside it still counts: with a view starting at x 100
  // the grown edge is 36, and a box ending at 37 passes while one ending at 36 does not. Without a
  // view, overlaps accepts everything.
  if (view) grown = Rect::fromLTRB(view->left - kActorMargin, view->top - kActorMargin, view->right + kActorMargin,
                                   view->bottom + kActorMargin);
  auto overlaps = [&](const Rect& box) {
    return !grown || (box.left < grown->right && box.right > grown->left && box.top < grown->bottom &&
                      box.bottom > grown->top);
  };
  _candidates.clear();
  _actors.creatures(grown, _candidates);
  for (StageActor* a : _candidates)
    if (a->stageShown(floor) && overlaps(a->stageBox()) && creature) creature(*a);
  _candidates.clear();
  _actors.proxies(_candidates);
  for (StageActor* a : _candidates)
    if (a->stageShown(floor) && overlaps(a->stageBox()) && proxy) proxy(*a);
  _candidates.clear();
}

void YSortedStage::paintRowActors(Canvas& canvas, int64_t row) {
  // Reticles come before the actors, so those standing in the same row cover them.
  for (const auto& r : _reticles)
    if (r.row == row) canvas.drawRect(r.rect, r.paint);
  const int64_t i = row - _rowBase;
  if (i < 0 || i >= int64_t(_rowCreatures.size())) return;
  for (StageActor* a : _rowCreatures[size_t(i)]) a->renderStage(canvas);
  for (StageActor* a : _rowProxies[size_t(i)]) a->renderStage(canvas);
}

void YSortedStage::renderStage(Canvas& canvas, const std::optional<Rect>& view, double zoom) {
  const std::optional<int64_t> floor = _actors.floorView().viewFloorId();
  _actors.paintEffects(canvas, floor);
  const TileBounds b = _obstacles->rowBounds(view);
  _rowBase = b.minY;
  // A negative height would turn into a huge size_t, so it is held at zero first.
  const size_t rowCount = size_t(std::max<int64_t>(0, b.maxY - b.minY));
  if (_rowCreatures.size() < rowCount) {
    _rowCreatures.resize(rowCount);
    _rowProxies.resize(rowCount);
  }
  // Clears every bucket, not just the first rowCount. The vectors never shrink and paintRowActors
  // checks against their full size, so leftovers of a taller frame would otherwise stay in reach.
  for (auto& v : _rowCreatures) v.clear();
  for (auto& v : _rowProxies) v.clear();
  // Turns a map row into a bucket index: with minY 12, row 15 goes to bucket 3, and row 11 gives
  // -1 and is dropped.
  auto file = [&](std::vector<std::vector<StageActor*>>& rows, StageActor& a) {
    // Actors outside the drawn rows are not drawn, even when they reach in.
    const int64_t i = a.stageRow() - b.minY;
    if (i >= 0 && i < int64_t(rowCount)) rows[size_t(i)].push_back(&a);
  };
  forEachVisibleActor(view, [&](StageActor& a) { file(_rowCreatures, a); },
                      [&](StageActor& a) { file(_rowProxies, a); });
  _reticles.clear();
  _actors.reticles(_reticles);
  // One pointer of captures keeps the painter in std::function's own room:
  // three went on the heap every frame.
  struct Rows {
    YSortedStage* stage;
    Canvas* canvas;
    int64_t minX, maxX;
    double zoom;
  } rows{this, &canvas, b.minX, b.maxX, zoom};
  // The lambda points at a local, which holds because renderRows calls it before returning and
  // does not keep it.
  _obstacles->renderRows(canvas, view, zoom, [r = &rows](int64_t row) {
    if (r->stage->_overlay) r->stage->_overlay->renderBehindActorsRow(*r->canvas, r->minX, r->maxX, row, r->zoom);
    r->stage->paintRowActors(*r->canvas, row);
  });
}

void YSortedStage::renderTree(Canvas& canvas) {
  const MapViewAndZoom c = _map.camera();
  renderStage(canvas, c.view, c.zoom);
}

}  // namespace vorthune
