#include "components/game/ambient/ambient_critters_layer.h"

#include <cmath>
#include <string>

#include "assets/image_assets.h"

namespace vorthune {

using engine::gfx::Canvas;
using engine::gfx::Rect;

void AmbientCrittersSkyLayer::render(Canvas& canvas) {
  if (!_owner.isActive() || !_owner._ports.view) return;
  _owner.swarm().renderSky(canvas, _owner._ports.view());
}

AmbientCrittersLayer::AmbientCrittersLayer(AmbientCrittersPorts ports)
    : Component(kPriority), _ports(std::move(ports)), _swarm(Rng(_ports.seed), _ports.sfx) {
  _swarm.blocked = [this](int64_t x, int64_t y) { return at(_ports.obstacles ? _ports.obstacles() : nullptr, x, y) != 0; };
  _swarm.wet = [this](int64_t x, int64_t y) { return at(_ports.water ? _ports.water() : nullptr, x, y) != 0; };
  _swarm.voice.emplace([this](std::string_view key, double x, double y, double volume) { soundHook(key, x, y, volume); });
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
      _swarm.images[k.index].reset();
    }
  }
}

bool AmbientCrittersLayer::isActive() const { return _activeFloor && _ports.enabled && _ports.enabled(); }

double AmbientCrittersLayer::darkness() const {
  if (_underground) return 1;
  if (_openSky) return _ports.nightFactor ? std::clamp(_ports.nightFactor(), 0.0, 1.0) : 0.0;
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
  _lastWindow.reset();
}

void AmbientCrittersLayer::setNodes(std::vector<AmbientSpawnNode> nodes) {
  _nodes = std::move(nodes);
  _lastWindow.reset();
}

void AmbientCrittersLayer::syncCensus(const Rect& view) {
  const TileWindow w = TileWindow::around(view, kCensusMargin);
  if (_lastWindow && *_lastWindow == w) return;
  _lastWindow = w;
  ++_censusCount;
  const auto rows = [](const std::function<const LayerMatrix*()>& f) { return f ? f() : nullptr; };
  _swarm.census = CritterCensus::take(_floorId.value_or(0), rows(_ports.ground), rows(_ports.items),
                                      rows(_ports.water), w, _nodes, _openSky, _underground, rows(_ports.overlay));
}

void AmbientCrittersLayer::update(double dt) {
  if (isActive() && _ports.view) {
    const Rect view = _ports.view();
    syncCensus(view);
    const int quality = _ports.quality ? _ports.quality() : 3;
    const engine::gfx::Offset player = _ports.player ? _ports.player() : engine::gfx::Offset{};
    _swarm.update(quality, player, view, dt, darkness());
    return;
  }
  if (!_swarm.critters.empty() || _swarm.particles.count() > 0) _swarm.release();
}

void AmbientCrittersLayer::render(Canvas& canvas) {
  if (!isActive() || !_ports.view) return;
  _swarm.renderGround(canvas, _ports.view());
}

void AmbientCrittersLayer::onRemove() { _swarm.release(); }

void AmbientCrittersLayer::soundHook(std::string_view key, double x, double y, double volume) {
  if (!_floorId || !_ports.play) return;
  SfxCue cue;
  cue.key = std::string(key);
  cue.at = SfxPos{*_floorId, x / 16 - 0.5, y / 16 - 0.5};
  cue.volume = volume;
  cue.exact = true;
  _ports.play(cue);
}

}  // namespace vorthune
