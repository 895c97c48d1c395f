/*
 * Connects the ambient scene to the critter swarm and draws the swarm in two passes, ground and
 * sky. An update refreshes the census when the tile window has changed and then advances the swarm
 * with it. Both passes draw nothing while the layer is inactive. A floor change must come before
 * its spawn nodes, because setFloor clears them.
 */
#include "components/game/ambient/ambient_critters_layer.h"

#include <cmath>
#include <string>

#include "assets/image_assets.h"

namespace vorthune {

using engine::gfx::Canvas;
using engine::gfx::Rect;

void AmbientCrittersSkyLayer::render(Canvas& canvas) {
  if (!_owner.isActive()) return;
  _owner.swarm().renderSky(canvas, _owner._scene->view());
}

AmbientCrittersLayer::AmbientCrittersLayer(std::shared_ptr<AmbientScene> scene, LightSources* sfx, uint64_t seed)
    : Component(kPriority), _scene(std::move(scene)), _swarm(Rng(seed), sfx) {
  // The callbacks capture this, so the layer must stay at one address while the swarm can call
  // them. A missing obstacle or water layer reads as 0, meaning neither blocked nor wet.
  _swarm.blocked = [this](int64_t x, int64_t y) { return at(_scene->obstacles(), x, y) != 0; };
  _swarm.wet = [this](int64_t x, int64_t y) { return at(_scene->water(), x, y) != 0; };
  _swarm.voice.emplace(*_scene, _floorId);
}

engine::Future<void> AmbientCrittersLayer::onLoad() {
  loadSheets();
  return engine::Future<void>::value();
}

void AmbientCrittersLayer::loadSheets() {
  for (const CritterKind& k : critterKinds()) {
    if (!k.sprite) continue;
    try {
      _swarm.images[k.index] = ImageAssets::loadImage(std::string(*k.sprite));
    } catch (const std::exception&) {
      // A failed sheet clears only its own slot, and the loop goes on to the next kind.
      _swarm.images[k.index].reset();
    }
  }
}

bool AmbientCrittersLayer::isActive() const { return _activeFloor && _scene->wildlifeShown(); }

double AmbientCrittersLayer::darkness() const {
  // Underground wins over open sky, so the night factor has no effect there. A floor that is
  // neither counts as fully lit.
  if (_underground) return 1;
  if (_openSky) return std::clamp(_scene->nightFactor(), 0.0, 1.0);
  return 0;
}

const std::shared_ptr<AmbientCrittersSkyLayer>& AmbientCrittersLayer::sky() {
  if (!_sky) _sky = std::make_shared<AmbientCrittersSkyLayer>(*this);
  return _sky;
}

void AmbientCrittersLayer::setFloor(bool active, int64_t floorId, bool openSky, bool underground) {
  _activeFloor = active;
  _floorId = floorId;
  _openSky = openSky;
  _underground = underground;
  _nodes.clear();
  _swarm.release();
  _swarm.census = CritterCensus::empty();
  // Forgetting the window forces a new census on the next active update, even if the camera has
  // not moved.
  _lastWindow.reset();
}

void AmbientCrittersLayer::setNodes(std::vector<AmbientSpawnNode> nodes) {
  _nodes = std::move(nodes);
  _lastWindow.reset();
}

void AmbientCrittersLayer::syncCensus(const Rect& view) {
  const TileWindow w = TileWindow::around(view, kCensusMargin);
  // Changed tile layers alone do not trigger a census; only a new window, floor or node list does.
  if (_lastWindow && *_lastWindow == w) return;
  _lastWindow = w;
  ++_censusCount;
  _swarm.census = CritterCensus::take(_floorId.value_or(0), _scene->ground(), _scene->items(), _scene->water(), w,
                                      _nodes, _openSky, _underground, _scene->overlay());
}

void AmbientCrittersLayer::update(double dt) {
  if (isActive()) {
    const Rect view = _scene->view();
    syncCensus(view);
    _swarm.update(_scene->quality(), _scene->player(), view, dt, darkness());
    return;
  }
  // Releases once after the layer goes inactive; later updates find the swarm empty and skip it.
  if (!_swarm.critters.empty() || _swarm.particles.count() > 0) _swarm.release();
}

void AmbientCrittersLayer::render(Canvas& canvas) {
  if (!isActive()) return;
  _swarm.renderGround(canvas, _scene->view());
}

void AmbientCrittersLayer::onRemove() { _swarm.release(); }

}  // namespace vorthune
