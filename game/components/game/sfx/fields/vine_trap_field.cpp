/*
 * Grows vines round a point, lights them and stings creatures standing on them until the field's
 * lifetime is up. The first mount picks the tiles and builds the vine, glow-spot and light-spot
 * lists in one shared order, so one index reaches the same vine in all three. Later mounts reuse
 * those lists and build fresh lights and glow, which onRemove withdraws. Update ages the field,
 * passes visibility and fade to the lights and only then stings, while render draws the vines
 * itself when no glow is running.
 */
#include "components/game/sfx/fields/vine_trap_field.h"

#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/map/lower_floor_ghost_layer.h"
#include "components/game/map/map_layer.h"
#include "core/rng.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/paint.h"
#include "platform/gfx/path.h"

namespace vorthune {

using engine::e2d::Vector2;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

namespace {
constexpr double kVineTwoPi = 6.283185307179586;
// Only the low 16 bits of y enter the key, so y = 5 and y = 65541 in one column collide. A field
// spans at most 25 rows, so its own vines never clash with each other.
int64_t vineKey(int64_t x, int64_t y) { return x * 65536 + (y & 0xffff); }

bool stingable(const Creature& c) {
  const CreatureKind k = c.kind();
  return k == CreatureKind::remotePlayerSim || k == CreatureKind::netMonsterProxy || k == CreatureKind::monster;
}
}  // namespace

VineTrapField::VineTrapField(SpellFieldPorts ports, Vector2 position, bool appliesLocalCombat, int64_t floorId,
                             int64_t size, int64_t damage, Creature* caster)
    : _ports(std::move(ports)),
      _position(position),
      _appliesLocalCombat(appliesLocalCombat),
      _floorId(floorId),
      _size(std::clamp<int64_t>(size, 0, 12)),
      _damage(std::max<int64_t>(damage, 0)),
      _casterRaw(caster) {
  // The caster is held weakly. One that has gone, or was never owned by a shared pointer, leaves
  // this empty, and sting then does nothing.
  if (caster) _caster = std::static_pointer_cast<Creature>(caster->weak_from_this().lock());
  _cx = spell_field::tileOf(position.x);
  _cy = spell_field::tileOf(position.y);
}

VineTrapField::~VineTrapField() { _lights.unregisterAll(); }

void VineTrapField::load() {
  const std::shared_ptr<MapLayer> layer = _ports.obstacles.lock();
  // Seeding from the centre tile makes fields of one size on the same tile over the same obstacles
  // grow alike. Numbers are drawn only for tiles that take a vine, so one blocked tile shifts the
  // values of those after it.
  Rng random(uint64_t((_cx * 73856093) ^ (_cy * 19349663)));
  _spots = std::make_shared<std::vector<NatureSpot>>();
  _lightSpots = std::make_shared<std::vector<FieldPatchLight::Spot>>();
  for (int64_t dy = -_size; dy <= _size; ++dy)
    for (int64_t dx = -_size; dx <= _size; ++dx) {
      const int64_t x = _cx + dx, y = _cy + dy;
      if (layer) {
        const auto v = layer->tryValueAt(x, y);
        // Only 0 and -1 take a vine; a tile with another value, such as the growth marker -2, or
        // with none is passed over.
        if (!v || (*v != 0 && *v != -1)) continue;
      }
      Vine vine;
      vine.x = x;
      vine.y = y;
      vine.phase = random.nextDouble() * kVineTwoPi;
      vine.delay = random.nextDouble() * 0.35;
      // Taken before the push, the size is the position this vine is about to get. The lists must
      // grow together, because sting uses that position for the glow spots too.
      _index[vineKey(x, y)] = _vines.size();
      _vines.push_back(vine);
      _spots->push_back({double(x) * 16 + 8, double(y) * 16 + 11.52, vine.phase, vine.delay, 0});
      _lightSpots->push_back({double(x) * 16 + 8, double(y) * 16 + 8, vine.phase, vine.delay});
    }
}

void VineTrapField::onMount() {
  if (!_loaded) {
    _loaded = true;
    load();
  }
  LightSources* compositor = _ports.creatures ? _ports.creatures->lightSources() : nullptr;
  // Without a compositor neither lights nor glow are made, and render draws the vines with plain
  // strokes.
  if (!compositor) return;
  auto anchor = std::make_shared<engine::e2d::PositionComponent>(Vector2(double(_cx) * 16, double(_cy) * 16),
                                                                 Vector2(16, 16));
  // The radius of 0.7 only has to be above zero here: with spots set, the patch draws fixed 11.2
  // px discs instead.
  auto patch = std::make_shared<FieldPatchLight>(anchor, 0.7, 0x2A46AF37, true);
  patch->shown = _onViewedFloor;
  patch->spots = _lightSpots;
  patch->age = _age;
  _lights.patch = patch;
  if (EnhancedLightingLayer* layer = spell_field::glowLayer()) {
    // The spots outlive a glow, so pulses left over from an earlier mount are cleared before a new
    // glow reads them.
    for (NatureSpot& s : *_spots) s.pulse = 0;
    _glow = std::make_shared<NatureFieldGlowFx>(_size, _spots, double(_cx) * 16 + 8, double(_cy) * 16 + 8, kLifetime);
    _glow->setShown(_onViewedFloor);
    layer->addGlowFx(_glow);
  }
  auto shaped = std::make_shared<ShapedLight>();
  const Vector2 centre(double(_cx) * 16 + 8, double(_cy) * 16 + 8);
  shaped->center = centre;
  shaped->coreRadius = 0;
  shaped->coreArgb = 0xFFFFFFFF;
  shaped->coreIntensity = 1;
  shaped->replaces = patch;
  // Read through the patch, which the field updates: a layer that is no
  // longer current keeps the shape past the field's life.
  std::weak_ptr<const FieldPatchLight> weakPatch = patch;
  shaped->fade = [weakPatch] {
    auto p = weakPatch.lock();
    return p && p->shown ? 1.0 : 0.0;
  };
  shaped->rings.push_back({double(_size) + 0.3, 0xFF58B048, 12, 1.1, 0.35, 2, -0.1});
  _lights.shaped = shaped;
  _lights.registerAll(compositor);
}

void VineTrapField::onRemove() {
  // This has to come before the pointers are dropped, since it hands those same pointers to the
  // compositor and the layer.
  _lights.unregisterAll();
  _lights.patch = nullptr;
  _lights.shaped = nullptr;
  if (_glow) {
    _glow->stop();
    _glow = nullptr;
  }
}

// The result points into _vines, which stops growing after load, so sting can turn it back into an
// index. Comparing both coordinates rejects a distant row that shares the key.
const VineTrapField::Vine* VineTrapField::vineUnder(const Creature& c) const {
  const int64_t tx = spell_field::tileOf(c.position.x), ty = spell_field::tileOf(c.position.y);
  auto it = _index.find(vineKey(tx, ty));
  if (it == _index.end()) return nullptr;
  const Vine& v = _vines[it->second];
  return v.x == tx && v.y == ty ? &v : nullptr;
}

// A stingable creature without a simulation floor counts as standing on the field's floor.
bool VineTrapField::onFieldFloor(const Creature& c) const {
  if (stingable(c)) {
    const auto f = c.simulationFloorId();
    return !f || *f == _floorId;
  }
  return true;
}

void VineTrapField::update(double dt) {
  // A bad step counts as 0, so the age can neither run backwards nor turn into NaN.
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  _age += dt;
  // Losing 3 per second, a full flash is gone after a third of a second.
  for (Vine& v : _vines) v.flash = std::clamp(v.flash - 3 * dt, 0.0, 1.0);
  if (_age >= kLifetime) {
    if (!isRemoving() && parent()) removeFromParent();
    return;
  }
  // Visibility is passed on before the early return below, so leaving the floor hides light and
  // glow. The age has already advanced, so a field off view still ends on time.
  _onViewedFloor = spell_field::onViewedFloor(_ports.creatures, _floorId);
  if (_glow) _glow->setShown(_onViewedFloor);
  _presented = _onViewedFloor || (_ports.creatures && _ports.creatures->shouldPresentFxOnFloor(_floorId));
  auto* patch = static_cast<FieldPatchLight*>(_lights.patch.get());
  if (patch) {
    patch->shown = _onViewedFloor;
    patch->age = _age;
  }
  if (!_onViewedFloor) return;
  if (patch) {
    const double u = std::clamp(_age / kLifetime, 0.0, 1.0);
    // Full strength lasts nine seconds, then falls in a straight line: at 9.5 s u is 0.95 and the
    // strength 0.5.
    patch->strength = u <= 0.9 ? 1 : 1 - (u - 0.9) / 0.1;
  }
  sting();
}

void VineTrapField::sting() {
  if (!_appliesLocalCombat || !_ports.creatures) return;
  auto caster = _caster.lock();
  if (!caster || !caster->isMounted() || caster->dead()) return;
  // A copy: a sting may add or remove creatures.
  _scratch.clear();
  for (const auto& m : _ports.creatures->members()) _scratch.push_back(m.get());
  for (Creature* c : _scratch) {
    if (c == caster.get() || c->dead() || c->hitPoints <= 0 || !stingable(*c)) continue;
    if (!_ports.creatures->contains(*c) || !onFieldFloor(*c)) continue;
    const Vine* vine = vineUnder(*c);
    if (!vine) continue;
    auto due = _nextHit.find(c);
    if (due != _nextHit.end() && _age < due->second) continue;
    // The wait belongs to the creature, not to the vine: one stung at age 2.3 is next due at 3.3,
    // even if it steps onto another vine meanwhile.
    _nextHit[c] = _age + 1.0;
    const size_t i = size_t(vine - _vines.data());
    _vines[i].flash = 1;
    if (_spots && i < _spots->size()) (*_spots)[i].pulse = 1;
    // Only while this client owns combat: the hit lands here as an earth
    // hit of the caster (a spell id would leave it to a simulation).
    DealDamageOptions o;
    o.element = DamageElement::earth;
    _ports.creatures->dealDamage(*c, _damage, caster.get(), o);
  }
}

engine::gfx::Rect VineTrapField::ghostBox() const {
  // A size of 2 gives 40 px, so the 80 px box spans five tiles of 16.
  const double half = (double(_size) + 0.5) * 16;
  return engine::gfx::Rect::fromLTRB(_position.x - half, _position.y - half, _position.x + half, _position.y + half);
}

void VineTrapField::renderTree(Canvas& canvas) {
  if (_ports.creatures) {
    const auto viewed = _ports.creatures->viewedFloor();
    // An undetermined floor lets the drawing through. A different floor does so only during the
    // ghost pass, which is how renderGhost gets past this test.
    if (viewed && *viewed != _floorId && !LowerFloorGhostRender::active()) return;
  }
  FxComponent::renderTree(canvas);
}

void VineTrapField::render(Canvas& canvas) {
  // The glow draws the field while it runs.
  if (!_presented || (_glow && !_glow->done())) return;
  Paint stem = Paint::stroke(Color(0xFF000000), 1.2);
  stem.strokeCap = engine::gfx::StrokeCap::round;
  stem.antiAlias = true;
  Paint barbs = Paint::stroke(Color(0xFF000000), 2.2);
  barbs.strokeCap = engine::gfx::StrokeCap::round;
  engine::gfx::Offset pts[13];
  engine::gfx::Offset barb[5];
  for (const Vine& v : _vines) {
    const double e = std::clamp(_age - v.delay, 0.0, 100.0);
    if (!(e > 0)) continue;
    const double ox = double(v.x) * 16, oy = double(v.y) * 16, p = v.phase, f = v.flash;
    const double m = std::clamp(0.35 + 0.25 * std::sin(2 * _age + p), 0.2, 0.6);
    canvas.drawOval(Rect::fromLTWH(ox + 8 - 6.8, oy + 11.52 - 3.6, 13.6, 7.2),
                    Paint::fill(Color::fromARGB(int(std::lround(255 * m)), 28, 70, 32)));
    // In a 1.4 s cycle the vine shoots up until 0.63 s, stands until 0.98 s, then sinks to 0.45
    // before starting again from 0. At e = 0.315, u is 0.225, w is 0.5 and g is 0.875.
    const double u = std::fmod(e, 1.4) / 1.4;
    double g;
    if (u < 0.45) {
      const double w = 1 - u / 0.45;
      g = 1 - w * w * w;
    } else if (u < 0.7) {
      g = 1;
    } else {
      const double w = (u - 0.7) / 0.3;
      g = 1 - 0.55 * w * w * w;
    }
    // The stem is a spiral of 2.2 turns that widens from 0 to 4.48 px while climbing 12 * g px, so
    // g changes its height but not its width.
    for (int i = 0; i < 13; ++i) {
      const double q = double(i) / 12;
      pts[i] = {ox + 8 + 4.48 * q * std::cos(2.2 * kVineTwoPi * q + p), oy + 11.52 - 12 * g * q};
    }
    engine::gfx::Path path;
    path.moveTo(pts[0].x, pts[0].y);
    for (int i = 1; i < 13; ++i) path.lineTo(pts[i].x, pts[i].y);
    stem.color = Color::fromARGB(std::clamp(int(std::lround(200 + 55 * f)), 0, 255),
                                 int((70 + std::lround(80 * f)) & 255), 130, 55);
    canvas.drawPath(path, stem);
    for (int i = 0; i < 5; ++i) {
      // These fractions, 1/6 to 5/6, match stem points 2, 4, 6, 8 and 10, so the barbs move with
      // the stem as it grows.
      const double l = double(2 * i + 2) / 12, a = 2.2 * kVineTwoPi * l + p;
      barb[i] = {ox + 8 + 4.48 * l * std::cos(a) - 3 * std::sin(a), oy + 11.52 - 12 * g * l - 2.4 * std::cos(a) - 1.5};
    }
    barbs.color = Color::fromARGB(std::clamp(int(std::lround(180 + 70 * f)), 0, 255), 190, 210, 90);
    canvas.drawPoints(barb, barbs);
    if (f > 0)
      canvas.drawCircle({ox + 8, oy + 11.52 - 0.4 * 12 * g}, 3 + 4 * f,
                        Paint::fill(Color::fromARGB(int(std::lround(120 * f)), 220, 255, 120)));
  }
}

}  // namespace vorthune
