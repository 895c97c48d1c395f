/*
 * Shows a one-tile wall that rises, loops and sinks, and can mark its tile on the shared map layer
 * while it stands. Mounting loads the frames and tests the tile once; the result decides whether
 * the wall writes a marker, only shows, or leaves. After that update() ages the wall until its
 * duration ends, and rendering derives height and opacity from that age. onRemove() stops the glow
 * and takes back a marker this wall wrote.
 */
#include "components/game/sfx/fields/magic_wall_field.h"

#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature_manager.h"
#include "components/game/map/map_layer.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

using engine::e2d::Vector2;
using engine::gfx::Rect;


MagicWallField::MagicWallField(SpellFieldPorts ports, Vector2 point, int64_t floorId, double duration,
                               bool writesMarkers)
    : FxComponent({double(spell_field::tileOf(point.x)) * 16, double(spell_field::tileOf(point.y)) * 16}, {16, 16}),
      _ports(std::move(ports)),
      _floorId(floorId),
      _tx(spell_field::tileOf(point.x)),
      _ty(spell_field::tileOf(point.y)),
      _duration(spell_field::saneSeconds(duration, 0)),
      _writesMarkers(writesMarkers) {
  setPriority(-2);
}

void MagicWallField::onMount() {
  // The tile test must run once only, since a second pass could meet this wall's own marker.
  // load() may remove the wall, so the check after it keeps a rejected wall from starting a glow.
  if (!_loaded) {
    _loaded = true;
    load();
    if (isRemoving()) return;
  }
  if (!_glow && spell_field::onViewedFloor(_ports.creatures, _floorId))
    if (GlowSpawners* g = GlowGate::forSpellFx(_ports.creatures ? _ports.creatures->glows : nullptr))
      _glow = g->runeField(5, RuneFieldStyle::arcaneWall, _duration, 8, {double(_tx) * 16 + 8, double(_ty) * 16 + 13.6}, 1);
}

void MagicWallField::load() {
  _frames = spell_field::strip(kSheet, 16, 16, 6);
  const std::shared_ptr<MapLayer> layer = _ports.obstacles.lock();
  const std::optional<int64_t> v = layer ? layer->tryValueAt(_tx, _ty) : std::nullopt;
  // Without a layer (no map yet) the wall only shows.
  if (!layer) return;
  // Only a tile of value 0 can take the marker. A tile of -1 keeps the wall as a mere picture; any
  // other value, or none from an existing layer, removes it.
  if (v && *v == 0) {
    if (_writesMarkers && spell_field::onViewedFloor(_ports.creatures, _floorId)) {
      layer->writeAt(_tx, _ty, -5);
      _markerWritten = true;
      _writtenLayer = layer;
    }
    return;
  }
  if (v && *v == -1) return;
  // Another wall, a thicket, an obstacle or a door holds the tile.
  if (parent()) removeFromParent();
}

void MagicWallField::update(double dt) {
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  _age += dt;
  if (_glow) _glow->setShown(spell_field::onViewedFloor(_ports.creatures, _floorId));
  if (_age >= _duration && !isRemoving() && parent()) removeFromParent();
}

double MagicWallField::heightProgress() const {
  const double r = _duration - _age;
  // Rising takes 0.28 s and sinking the last 0.42 s: at age 0.14 progress is 0.5, and with 0.21 s
  // left it is 0.5 again.
  double p = _age < 0.28 ? _age / 0.28 : r >= 0.42 ? 1 : r / 0.42;
  return std::clamp(p, 0.0, 1.0);
}

double MagicWallField::fade() const {
  const double r = _duration - _age;
  return r >= 0.5 ? 1 : std::clamp(r / 0.5, 0.0, 1.0);
}

void MagicWallField::render(engine::gfx::Canvas& canvas) {
  const double progress = heightProgress();
  if (!(progress > 0) || _frames.empty()) return;
  if (!spell_field::onViewedFloor(_ports.creatures, _floorId)) return;
  const size_t index = size_t(int64_t(std::floor(_age / 0.14)) % int64_t(_frames.size()));
  // Progress 0.5 shifts the sprite down 8 pixels, and the clip hides what passes the tile's lower
  // edge, so the wall seems to grow from the ground.
  const double offset = std::round((1 - progress) * 16);
  engine::gfx::Paint paint = engine::e2d::pixelArtPaint();
  paint.color = engine::gfx::Color(0xFFFFFFFF).withOpacity(fade());
  canvas.save();
  canvas.clipRect(Rect::fromLTWH(0, 0, 16, 16));
  _frames[index].render(canvas, {0, offset}, Vector2(16, 16), &paint);
  canvas.restore();
}

void MagicWallField::onRemove() {
  if (_glow) {
    _glow->stop();
    _glow = nullptr;
  }
  if (!_markerWritten) return;
  _markerWritten = false;
  // The weak pointer lets the map go first, and the tile is cleared only while it still holds -5,
  // so a value written since then survives.
  if (auto layer = _writtenLayer.lock())
    if (layer->tryValueAt(_tx, _ty) == std::optional<int64_t>(-5)) layer->writeAt(_tx, _ty, 0);
}

}  // namespace vorthune
