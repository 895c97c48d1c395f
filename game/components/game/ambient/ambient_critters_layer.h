#pragma once
// Hosts the critter swarm on the floor on view: keeps the habitat census in
// step with the camera's tile window, drives the swarm each frame, turns its
// calls into positional sound cues and draws the ground pass (its sky layer
// draws the flyers above the actors). Draws and sounds only; the simulation
// never hears of a critter.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "audio/sfx_director.h"
#include "components/game/sfx/ambient_scene.h"
#include "components/game/ambient/critter_swarm.h"
#include "platform/engine2d/component.h"

namespace vorthune {

class AmbientCrittersLayer;

class AmbientCrittersSkyLayer : public engine::e2d::Component {
 public:
  static constexpr int kPriority = 27;
  explicit AmbientCrittersSkyLayer(AmbientCrittersLayer& owner) : Component(kPriority), _owner(owner) {}
  void render(engine::gfx::Canvas& canvas) override;

 private:
  AmbientCrittersLayer& _owner;
};

class AmbientCrittersLayer : public engine::e2d::Component {
 public:
  static constexpr int kPriority = -4;
  static constexpr int64_t kCensusMargin = 3;

  // Shown while the scene's wildlife option is on; `seed` gives the swarm
  // its own draws.
  AmbientCrittersLayer(std::shared_ptr<AmbientScene> scene, LightSources* sfx, uint64_t seed);

  // Loads every kind's sheet; a sheet that fails leaves its kind unseen.
  engine::Future<void> onLoad() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  void onRemove() override;

  void setFloor(bool active, int64_t floorId, bool openSky, bool underground);
  void setNodes(std::vector<AmbientSpawnNode> nodes);
  bool isActive() const;
  double darkness() const;
  const std::shared_ptr<AmbientCrittersSkyLayer>& sky();

  // Loads sheets from the bundle (the engine's load step calls it).
  void loadSheets();

  CritterSwarm& swarm() { return _swarm; }
  std::optional<int64_t> floorId() const { return _floorId; }
  // How often the census was taken (a camera inside one tile takes none).
  int64_t censusCount() const { return _censusCount; }

 private:
  friend class AmbientCrittersSkyLayer;
  void syncCensus(const engine::gfx::Rect& view);
  static int64_t at(const LayerMatrix* m, int64_t x, int64_t y) { return m ? m->at(x, y) : 0; }

  std::shared_ptr<AmbientScene> _scene;
  CritterSwarm _swarm;
  std::shared_ptr<AmbientCrittersSkyLayer> _sky;
  bool _activeFloor = false, _openSky = false, _underground = false;
  std::optional<int64_t> _floorId;
  std::vector<AmbientSpawnNode> _nodes;
  std::optional<TileWindow> _lastWindow;
  int64_t _censusCount = 0;
};

}  // namespace vorthune
