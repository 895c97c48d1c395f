/*
 * Paints what is on one lower floor through the holes of the viewed floor, and separately the
 * lights that shine up from all of them. A ghost pass takes a depth, 1 being the first floor
 * below, finds that depth's hole mask and clip in the map's render frame, and sets up clip and
 * tint only once something overlaps a hole. Creatures and fields come from a cache tied to the
 * frame and view, while effects hang on one host component per floor. Lights have their own path:
 * syncLowerLights builds the list that paintHolePiercingLights draws, so nothing shines until it
 * has run.
 */
#include "components/game/map/lower_floor_ghost_layer.h"

#include <algorithm>
#include <cmath>

#include "components/game/sfx/creature_effects.h"
#include "dungeon/land_tiles.h"
#include "dungeon/tile_ids.h"
#include "platform/engine2d/position_component.h"
#include "sim/lower_floors.h"

namespace vorthune {

using engine::e2d::Component;
using engine::e2d::PositionComponent;
using engine::gfx::Canvas;
using engine::gfx::Rect;

// The underwater test comes first and so wins over the other two flags. At depth 1 an underwater
// floor gets 0.11 + 0.72 = 0.83; at depth 2 the sum of 0.94 is capped at 0.9, so a little of the
// floor still shows.
LowerFloorVisualStyle lowerFloorVisualStyleFor(int64_t depth, bool lowerIsNegativeFloor, bool lowerIsUnderwater,
                                               bool currentIsPlain) {
  // A depth of zero or less is styled like depth 1.
  const double k = depth > 0 ? double(depth) : 1.0;
  const double base = std::clamp(0.11 * k, 0.0, 0.9);
  if (lowerIsUnderwater) return {0xFF0A1833, std::clamp(base + 0.72, 0.0, 0.9)};
  // At depth 1 this gives a veil of 0.11 for a floor that is not negative, and 0.79 for a negative
  // one when the current floor is not plain.
  if (!lowerIsNegativeFloor || !currentIsPlain)
    return {0xFF000000, std::clamp(base + (lowerIsNegativeFloor ? 0.68 : 0.0), 0.0, 0.9)};
  // Reached only for a negative floor seen from a plain one: 0.25 at depth 1, 0.39 at 2, 0.53 at
  // 3, then held at 0.55.
  return {0xFF0B2E5B, std::clamp(0.14 * k + 0.11, 0.0, 0.55)};
}

engine::gfx::Paint lowerFloorVisualPaint(const LowerFloorVisualStyle& style) {
  engine::gfx::Paint p;
  p.colorFilter = style.veilFilter();
  return p;
}

double lowerFloorLightScale(const LowerFloorVisualStyle& style) { return std::clamp(1.0 - style.veil, 0.1, 1.0); }

// One flag for the whole program, kept in a function so that run() and active() share it. run()
// puts the earlier value back, so nested passes work.
bool& LowerFloorGhostRender::flag() {
  static bool f = false;
  return f;
}
bool LowerFloorGhostRender::active() { return flag(); }

Rect LowerFloorGhostLayer::frameBounds(const MapRenderFrame& frame) {
  const auto& b = frame.bounds;
  Rect r = Rect::fromLTRB(double(b.minX) * 16, double(b.minY) * 16, double(b.maxX) * 16, double(b.maxY) * 16);
  // Shrinks the tint layer to what is on screen. A view that misses the bounds is ignored, which
  // leaves the full bounds instead of an empty rectangle.
  if (frame.view && frame.view->overlaps(r)) r = r.intersect(*frame.view);
  return r;
}

// Returns the cached candidates unless the frame's revision or bounds, the tile bounds of the
// widened view, or the list of lower floors changed. Camera movement that leaves those tile bounds
// alone costs no new query.
const LowerFloorGhostLayer::Candidates& LowerFloorGhostLayer::candidatesFor(const MapRenderFrame& frame,
                                                                          const std::vector<int64_t>& list,
                                                                          const std::optional<Rect>& view) {
  std::optional<Rect> query;
  // Two tiles of margin, so an actor standing just outside the view whose box reaches into it is
  // still found.
  if (view) query = view->inflate(32);
  const TileBounds key = _map.visibleTileBounds(query);
  if (_cacheRevision == frame.revision && _cacheBounds == frame.bounds && _cacheKey == key && _cacheList == list)
    return _candidates;
  Candidates c;
  auto listed = [&](std::optional<int64_t> f) { return f && std::find(list.begin(), list.end(), *f) != list.end(); };
  auto fill = [&](std::map<int64_t, std::vector<std::weak_ptr<GhostActor>>>& into) {
    // Stored as weak pointers, so the cache never keeps a removed actor alive. Actors with no
    // floor, or one not in the list, are dropped.
    for (auto& a : _scratch)
      if (auto f = a->ghostFloorId(); listed(f)) into[*f].push_back(a);
    _scratch.clear();
  };
  _scratch.clear();
  _world.creatures(query, _scratch);
  fill(c.creatures);
  _world.fields(_scratch);
  fill(c.fields);
  _cacheRevision = frame.revision;
  _cacheBounds = frame.bounds;
  _cacheKey = key;
  _cacheList = list;
  _candidates = std::move(c);
  return _candidates;
}

namespace ghost_layer_detail {
// The mask test takes its edges as bottom, left, right, top, not in the usual rectangle order.
bool boxOverlapsMask(const Rect& box, const TileMask& mask) {
  return LowerFloors::seeThroughTilesOverlapRect(mask, box.bottom, box.left, box.right, box.top);
}
}  // namespace ghost_layer_detail

// With inside set, no clip or tint is applied here, so the caller must already have both on the
// canvas. Returns 0 when there is no viewed floor, the depth is outside the list, or the depth has
// no holes.
int64_t LowerFloorGhostLayer::paintGhosts(Canvas& canvas, int64_t depth, bool inside, const std::optional<Rect>& view) {
  const FloorView& floors = _world.floorView();
  const auto viewFloor = floors.viewFloorId();
  const std::vector<int64_t>& list = floors.lowerFloorIds();
  if (!viewFloor || list.empty() || depth < 1 || depth > int64_t(list.size())) return 0;
  // Holding the shared pointer keeps the mask and clip used below alive for the whole pass.
  std::shared_ptr<const MapRenderFrame> frame = _map.currentFrame();
  if (!frame) frame = _map.prepareRenderFrame(view, _world.zoom());
  const Candidates& cands = candidatesFor(*frame, list, view);
  const int64_t floorId = list[size_t(depth - 1)];
  const TileMask& mask = frame->holesAt(depth);
  if (mask.empty()) return 0;
  const engine::gfx::Path* clip = frame->clipAt(depth);
  if (!clip && !inside) return 0;
  // The map keeps its own list of lower floors, which may be shorter than the world's; a depth
  // beyond it is drawn with the neutral style.
  const LowerFloorVisualStyle style =
      depth <= int64_t(_map.lowerFloorIds().size()) ? _map.lowerFloorStyleAt(depth) : LowerFloorVisualStyle::neutral();
  const bool veiled = style.veil > 0.001;
  bool opened = false;
  auto open = [&] {
    // A depth with nothing to draw costs no save, clip or layer.
    if (opened || inside) return;
    opened = true;
    canvas.save();
    canvas.clipPath(*clip, false);
    if (veiled) canvas.saveLayer(frameBounds(*frame), lowerFloorVisualPaint(style));
  };
  int64_t drawn = 0;
  const bool ghostFloor = floorId != *viewFloor;
  LowerFloorGhostRender::run([&] {
    if (!ghostFloor) return;
    if (auto it = cands.creatures.find(floorId); it != cands.creatures.end())
      for (const auto& w : it->second) {
        auto a = w.lock();
        // The cached entry may be out of date: the actor may be gone, or may have changed floor
        // since the query, so both are checked again.
        if (!a || a->shownOnViewedFloor() || a->ghostFloorId() != floorId) continue;
        if (!ghost_layer_detail::boxOverlapsMask(a->ghostBox(), mask)) continue;
        open();
        a->renderGhost(canvas);
        ++drawn;
      }
    // Players are asked on every pass, not cached with the creatures: one
    // that walks onto the floor below shows at once, while the view and the
    // holes stay as they were.
    _live.clear();
    _world.players(_live);
    for (const auto& a : _live) {
      if (!a->hasPose() || a->ghostFloorId() != floorId) continue;
      if (!ghost_layer_detail::boxOverlapsMask(a->ghostBox(), mask)) continue;
      open();
      a->renderGhost(canvas);
      ++drawn;
    }
    // Drops the strong references at once, so no player is kept alive between passes.
    _live.clear();
    // Effects are drawn from here because the layer's own renderTree does nothing. A child with
    // neither a ghost box nor a position is skipped.
    if (auto h = _hosts.find(floorId); h != _hosts.end())
      for (const auto& child : h->second->children()) {
        // A ground field knows the ground it covers (a vine trap's vines
        // reach past its zero-sized component).
        std::optional<Rect> box;
        if (const auto* g = dynamic_cast<const GhostActor*>(child.get()))
          box = g->ghostBox();
        else if (const auto* p = child->asPositioned())
          box = p->toRect();
        if (!box || !ghost_layer_detail::boxOverlapsMask(*box, mask)) continue;
        open();
        child->renderTree(canvas);
        ++drawn;
      }
    if (auto it = cands.fields.find(floorId); it != cands.fields.end())
      for (const auto& w : it->second) {
        auto a = w.lock();
        if (!a || !ghost_layer_detail::boxOverlapsMask(a->ghostBox(), mask)) continue;
        open();
        a->renderGhost(canvas);
        ++drawn;
      }
  });
  if (opened) {
    // Undoes the tint layer first, then the clip's save, matching the order in open().
    if (veiled) canvas.restore();
    canvas.restore();
  }
  return drawn;
}

std::shared_ptr<LowerFloorGhostLayer::FloorFxHost> LowerFloorGhostLayer::hostFor(int64_t floorId) {
  // A host that is no longer attached to this layer is not reused; a fresh one takes its place in
  // the map.
  if (auto it = _hosts.find(floorId); it != _hosts.end() && it->second->parent() == this) return it->second;
  auto host = std::make_shared<FloorFxHost>(floorId);
  _hosts[floorId] = host;
  add(host);
  return host;
}

void LowerFloorGhostLayer::addFloorFx(int64_t floorId, const Component::Ptr& component) {
  auto host = hostFor(floorId);
  if (component->parent() != host.get()) host->add(component);  // add moves it from its parent
}

std::vector<Component::Ptr> LowerFloorGhostLayer::fxChildren() const {
  std::vector<Component::Ptr> out;
  for (const auto& [id, h] : _hosts)
    for (const auto& c : h->children()) out.push_back(c);
  return out;
}

void LowerFloorGhostLayer::clearGhostFx() {
  for (auto& [id, h] : _hosts) {
    // Collected first, so the child list is not changed while it is being walked. A child that is
    // not an FxComponent is dropped too.
    std::vector<Component::Ptr> drop;
    // Scorching earth and vine traps stay when ghost effects are cleared.
    for (const auto& c : h->children())
      if (const auto* fx = dynamic_cast<const FxComponent*>(c.get()); !fx || !fx->isPersistentGroundField())
        drop.push_back(c);
    for (auto& c : drop) h->remove(c);
  }
}

// Rebuilds the whole list. The veil's effect is baked into each light's colour and radius, so a
// change of maps or styles shows only after another call.
void LowerFloorGhostLayer::syncLowerLights() {
  _lights.clear();
  const auto& maps = _map.lowerFloorMaps();
  for (size_t i = 0; i < maps.size(); ++i) {
    // A missing map still uses up its index, so the depths of the floors after it stay right.
    if (!maps[i]) continue;
    const int64_t depth = int64_t(i) + 1;
    const double scale = lowerFloorLightScale(_map.lowerFloorStyleAt(depth));
    const LayerMatrix* overlay = maps[i]->layer(layer_names::overlay);
    if (!overlay) continue;
    const LayerMatrix* roof = maps[i]->layer("roof");
    for (int64_t y = 0; y < overlay->height(); ++y)
      for (int64_t x = 0; x < overlay->width(); ++x) {
        const int64_t g = overlay->cell(x, y);
        if (g == 0) continue;
        uint32_t color = 0;
        double radius = 0;
        if (WorldTiles::isLightDecorGid(g)) {
          color = 0x48FFC448;
          radius = 2.5;
        } else if (const LandAnimatedTile* a = LandTileSets::animatedTileFor(g); a && a->emitsLight()) {
          color = a->lightColor;
          radius = a->lightRadius;
        } else {
          continue;
        }
        if (roof && roof->at(x, y) != 0) continue;  // a roof keeps the light in
        // Only alpha and radius are scaled. At a scale of 0.17 a torch's alpha of 0x48 (72)
        // becomes 12, and its radius of 2.5 becomes 0.425.
        const uint32_t alpha = uint32_t(std::lround(double(color >> 24) * scale));
        auto anchor = std::make_shared<PositionComponent>(engine::e2d::Vector2{double(x) * 16, double(y) * 16},
                                                          engine::e2d::Vector2{16, 16});
        auto light = std::make_shared<LightEffect>(anchor, radius * scale, (alpha << 24) | (color & 0xFFFFFF), true);
        _lights.push_back({light, depth, x, y});
      }
  }
}

// A light shows only if its own tile is a hole; one beside a hole is skipped even if its glow
// would reach in. The clip then cuts the glow to the holes.
int64_t LowerFloorGhostLayer::paintHolePiercingLights(Canvas& canvas, const Rect& rect) {
  const auto& frame = _map.currentFrame();
  if (!frame || _lights.empty()) return 0;
  int64_t drawn = 0;
  for (int64_t d = 1; d <= int64_t(_map.lowerFloorMaps().size()); ++d) {
    const engine::gfx::Path* clip = frame->clipAt(d);
    const TileMask& mask = frame->holesAt(d);
    if (!clip || mask.empty()) continue;
    bool saved = false;
    for (const auto& l : _lights) {
      if (l.depth != d || !l.light->affectsRect(rect) || !mask.count({l.tileX, l.tileY})) continue;
      if (!saved) {
        canvas.save();
        canvas.clipPath(*clip, false);
        saved = true;
      }
      l.light->render(canvas);
      ++drawn;
    }
    if (saved) canvas.restore();
  }
  return drawn;
}

}  // namespace vorthune
