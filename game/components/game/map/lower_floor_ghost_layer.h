#pragma once
// What lives on the floors below, shown through the see-through tiles of the
// floor on view: monsters, remote players, ground fields and effects, and the
// lights that shine up through the holes, cut to the revealed tiles and
// tinted like the lower floor's terrain.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "components/game/map/floor_view.h"
#include "components/game/map/game_map.h"
#include "components/game/map/ghost_actor.h"
#include "components/game/map/map_layer.h"
#include "components/game/sfx/light_effect.h"
#include "platform/engine2d/component.h"
#include "platform/gfx/paint.h"

namespace vorthune {

LowerFloorVisualStyle lowerFloorVisualStyleFor(int64_t depth, bool lowerIsNegativeFloor, bool lowerIsUnderwater,
                                               bool currentIsPlain);
engine::gfx::Paint lowerFloorVisualPaint(const LowerFloorVisualStyle& style);
double lowerFloorLightScale(const LowerFloorVisualStyle& style);

// What the ghost layer draws from: the floors below the one on view and what
// lives on them. The solo world answers in every way the game runs
// (`SoloWorld::GhostSite`, solo_world_floors.cpp); who the other players are
// is the presence layer's to say.
class LowerFloorWorld {
 public:
  virtual ~LowerFloorWorld() = default;
  // The floor on view and the floors below it (the world's one answer).
  virtual const FloorView& floorView() const = 0;
  // Monsters and monster proxies near the rectangle, in index order, and the
  // ground fields left with the creature manager: cached while the view, the
  // holes and the floors below stay.
  virtual void creatures(const std::optional<engine::gfx::Rect>& near,
                         std::vector<std::shared_ptr<GhostActor>>& out) const = 0;
  virtual void fields(std::vector<std::shared_ptr<GhostActor>>& out) const = 0;
  // Remote players, asked on every pass.
  virtual void players(std::vector<std::shared_ptr<GhostActor>>& out) const = 0;
  // The camera's zoom, for a frame the map has not prepared yet.
  virtual double zoom() const = 0;
};

class LowerFloorGhostLayer : public engine::e2d::Component {
 public:
  LowerFloorGhostLayer(GameMap& map, const LowerFloorWorld& world) : Component(-5), _map(map), _world(world) {}

  void renderTree(engine::gfx::Canvas&) override {}  // draws only when asked
  // Returns the number of things drawn.
  int64_t paintGhosts(engine::gfx::Canvas& canvas, int64_t depth, bool insideLowerFloorVisualPass,
                      const std::optional<engine::gfx::Rect>& view);
  int64_t paintHolePiercingLights(engine::gfx::Canvas& canvas, const engine::gfx::Rect& rect);
  void syncLowerLights();
  void addFloorFx(int64_t floorId, const engine::e2d::Component::Ptr& component);
  std::vector<engine::e2d::Component::Ptr> fxChildren() const;
  void clearGhostFx();
  void onRemove() override { _lights.clear(); }

  struct LowerFloorLight {
    std::shared_ptr<LightEffect> light;
    int64_t depth, tileX, tileY;
  };
  const std::vector<LowerFloorLight>& lights() const { return _lights; }

 private:
  class FloorFxHost : public engine::e2d::Component {
   public:
    explicit FloorFxHost(int64_t floorId) : floorId(floorId) {}
    int64_t floorId;
  };
  struct Candidates {
    std::map<int64_t, std::vector<std::weak_ptr<GhostActor>>> creatures, fields;
  };
  const Candidates& candidatesFor(const MapRenderFrame& frame, const std::vector<int64_t>& list,
                                  const std::optional<engine::gfx::Rect>& view);
  std::shared_ptr<FloorFxHost> hostFor(int64_t floorId);
  static engine::gfx::Rect frameBounds(const MapRenderFrame& frame);

  GameMap& _map;
  const LowerFloorWorld& _world;
  std::map<int64_t, std::shared_ptr<FloorFxHost>> _hosts;
  std::vector<LowerFloorLight> _lights;
  // The candidate cache, replaced as a whole.
  std::optional<int64_t> _cacheRevision;
  TileBounds _cacheBounds, _cacheKey;
  std::vector<int64_t> _cacheList;
  Candidates _candidates;
  std::vector<std::shared_ptr<GhostActor>> _scratch;
  // The players of one pass (kept for its capacity).
  std::vector<std::shared_ptr<GhostActor>> _live;
};

}  // namespace vorthune
