#pragma once
// Draws actors and map obstacles so that they overlap from the top of the
// screen to the bottom: the visible rows are walked top to bottom and, in
// each row, the obstacles behind actors, the overlay tiles behind actors,
// the reticles and actors of that row, then the obstacles in front.
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "components/game/map/floor_view.h"
#include "components/game/map/map_layer.h"
#include "platform/engine2d/component.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/paint.h"

namespace vorthune {

class GameMap;
class MapOverlayLayer;

// What the stage needs of an actor: the creature manager's creatures and the
// remote player proxies answer it.
class StageActor {
 public:
  virtual ~StageActor() = default;
  // Position (top-left) and component size, world pixels.
  virtual engine::gfx::Rect stageBox() const = 0;
  // A creature: the row of the tile it is stepping to, else of its tile; a
  // remote player: floor(shown y / 16).
  virtual int64_t stageRow() const = 0;
  // Mounted under its layer and, with a viewed floor, on that floor.
  virtual bool stageShown(std::optional<int64_t> viewedFloor) const = 0;
  virtual void renderStage(engine::gfx::Canvas& canvas) = 0;
};

// What the stage draws besides the map, as the running world answers it
// (the solo world's stage site, which every way of playing builds alike).
// Asked every frame: an answer fills the stage's own vectors, whose capacity
// it keeps.
class StageActors {
 public:
  // A floor reticle of the character, drawn with the row it stands in.
  struct Reticle {
    int64_t row;
    engine::gfx::Rect rect;
    engine::gfx::Paint paint;
  };
  virtual ~StageActors() = default;
  // The floor on view (none shows every actor), the world's one answer.
  virtual const FloorView& floorView() const = 0;
  // Creature candidates near the rectangle in index order (all without one).
  virtual void creatures(const std::optional<engine::gfx::Rect>& near, std::vector<StageActor*>& out) const = 0;
  // Remote player proxies in presence order.
  virtual void proxies(std::vector<StageActor*>& out) const = 0;
  // Children that are not actors (effects, fields, markers), drawn first.
  virtual void paintEffects(engine::gfx::Canvas& canvas, std::optional<int64_t> viewedFloor) const = 0;
  // The character's floor reticles.
  virtual void reticles(std::vector<Reticle>& out) const = 0;
};

// Walks the visible obstacle rows around a row painter.
class MapObstaclesLayer : public engine::e2d::Component {
 public:
  using RowPainter = std::function<void(int64_t row)>;
  explicit MapObstaclesLayer(GameMap& map) : Component(10), _map(map) {}

  // Rows and columns of the view plus one tile of margin, clamped to the map.
  TileBounds rowBounds(const std::optional<engine::gfx::Rect>& view) const;
  void renderRows(engine::gfx::Canvas& canvas, const std::optional<engine::gfx::Rect>& view, double zoom,
                  const RowPainter& painter);
  void render(engine::gfx::Canvas&) override {}  // drawn only through the stage

 private:
  void paintDoors(engine::gfx::Canvas& canvas, const MapLayer& obstacles, const TileCollision* table,
                  const TileBounds& b, int64_t row, bool behind, double zoom);
  GameMap& _map;
};

class YSortedStage : public engine::e2d::Component {
 public:
  static constexpr double kActorMargin = 64;
  // The row of a remote player's shown position.
  static int64_t proxyRow(double y) { return int64_t(std::floor(y / 16)); }

  YSortedStage(GameMap& map, std::shared_ptr<MapObstaclesLayer> obstacles, MapOverlayLayer* overlay,
               const StageActors& actors)
      : Component(0), _map(map), _obstacles(std::move(obstacles)), _overlay(overlay), _actors(actors) {}
  const StageActors& actors() const { return _actors; }

  void renderTree(engine::gfx::Canvas& canvas) override;
  void renderStage(engine::gfx::Canvas& canvas, const std::optional<engine::gfx::Rect>& view, double zoom);
  void forEachVisibleActor(const std::optional<engine::gfx::Rect>& view,
                           const std::function<void(StageActor&)>& creature,
                           const std::function<void(StageActor&)>& proxy);

 private:
  void paintRowActors(engine::gfx::Canvas& canvas, int64_t row);

  GameMap& _map;
  std::shared_ptr<MapObstaclesLayer> _obstacles;
  MapOverlayLayer* _overlay;
  const StageActors& _actors;
  // Per-frame scratch, kept for its capacity only.
  std::vector<StageActor*> _candidates;
  std::vector<std::vector<StageActor*>> _rowCreatures, _rowProxies;
  std::vector<StageActors::Reticle> _reticles;
  int64_t _rowBase = 0;
};

}  // namespace vorthune
