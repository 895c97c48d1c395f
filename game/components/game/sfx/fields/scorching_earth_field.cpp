/*
 * Runs two ground effects: a lasting field, tracked per caster in a shared registry, and a short
 * pillar that bursts partway through. Accepted casts enter through the static spawn functions,
 * which check the spell and tile before handing a component to the creature manager. Mounting then
 * builds frames, glow and, for the field, lights; update() drives age, fade and visibility, and
 * removal releases the lights and glow. Damage ticks take a separate path and choose between glow
 * effects and plain sprites, consulting the registry to find a drain field near the victim.
 */
#include "components/game/sfx/fields/scorching_earth_field.h"

#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature_manager.h"
#include "components/game/animation/death_wave.h"
#include "components/game/animation/spell_burst.h"
#include "components/game/lighting/biome_light_mood.h"
#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/map/lower_floor_ghost_layer.h"
#include "components/game/sfx/enhanced/glow/blast_glow.h"
#include "components/game/sfx/enhanced/glow/mana_sparkles_glow.h"
#include "platform/gfx/canvas.h"
#include "sim/spells/final_trap.h"

namespace vorthune {

using engine::e2d::Vector2;
using engine::gfx::Color;
using engine::gfx::Paint;

// Ids other than 9056 and 9061 get the fire look. The entries are function statics, so the pointer
// a field keeps to its look stays valid for the field's whole life.
const ScorchingEarthLook& ScorchingEarthLook::forSpell(int64_t spellId) {
  static const ScorchingEarthLook fire{"spells/spell_scorched_earth_animation.png", 112, 0x69D7281C,
                                       DamageElement::fire, FieldStyle::fire, 0xFF8C1A14, 0xFFE84838};
  static const ScorchingEarthLook drain{"spells/spell_mana_drain_effect.png", 112, 0x697828B4,
                                        DamageElement::death, FieldStyle::portal, 0xFF690040, 0xFFFFB0D0};
  static const ScorchingEarthLook frost{"spells/spell_frozen_ground_animation.png", 224, 0x7332A5FF,
                                        DamageElement::ice, FieldStyle::frost, 0xFF1976D2, 0xFFB8F1FF};
  return spellId == 9056 ? drain : spellId == 9061 ? frost : fire;
}

// The pointers do not own their fields, so a field must take itself out before it dies. Entries
// keep insertion order, which settles ties in manaDrainFieldAt().
std::vector<std::pair<std::string, ScorchingEarthField*>>& ScorchingEarthField::active() {
  static std::vector<std::pair<std::string, ScorchingEarthField*>> byCaster;
  return byCaster;
}

ScorchingEarthField* ScorchingEarthField::activeFor(const std::string& casterId) {
  for (const auto& [id, field] : active())
    if (id == casterId) return field;
  return nullptr;
}

// A new cast passes replace = true and takes over the caster's entry. Mounting passes false, so an
// older field that mounts late cannot push out a newer one.
void ScorchingEarthField::enter(const std::string& casterId, ScorchingEarthField* field, bool replace) {
  for (auto& entry : active())
    if (entry.first == casterId) {
      if (replace) entry.second = field;
      return;
    }
  active().emplace_back(casterId, field);
}

ScorchingEarthField::ScorchingEarthField(std::string casterId, CasterCentre casterCentre, int64_t floorId,
                                         CreatureManager* creatures, int64_t radius, double duration, int64_t spellId,
                                         int64_t tileX, int64_t tileY)
    : _casterId(std::move(casterId)),
      _casterCentre(std::move(casterCentre)),
      _floorId(floorId),
      _creatures(creatures),
      _radius(std::clamp<int64_t>(radius, 0, kMaxRadius)),
      _duration(spell_field::saneSeconds(duration, 0)),
      _spellId(spellId),
      _look(&ScorchingEarthLook::forSpell(spellId)),
      _centre((double(tileX) + 0.5) * 16, (double(tileY) + 0.5) * 16) {
  // The square has the target tile in its middle: radius 2 gives 5 tiles, so a side of 80 pixels
  // and a top left corner 40 pixels left of and above the centre.
  const double side = double(2 * _radius + 1) * 16;
  position = {_centre.x - side / 2, _centre.y - side / 2};
  size = {side, side};
  setPriority(-4);
}

// Repeats part of onRemove() because a field can be destroyed without having been mounted, for
// instance after being entered by a cast. A leftover registry entry would then be a dangling
// pointer.
ScorchingEarthField::~ScorchingEarthField() {
  _lights.unregisterAll();
  auto& list = active();
  std::erase_if(list, [this](const auto& e) { return e.second == this; });
}

void ScorchingEarthField::spawnFromAcceptedCast(bool accepted, const std::string& casterId, CasterCentre casterCentre,
                                                int64_t floorId, CreatureManager* creatures, int64_t radius,
                                                double duration, int64_t spellId, std::optional<int64_t> tileX,
                                                std::optional<int64_t> tileY) {
  if (!shouldSpawnScorchingEarthFromAcceptedCast(accepted, spellId, tileX, tileY) || !creatures) return;
  // The old field is looked up before enter() overwrites its entry; afterwards it could no longer
  // be found by caster. The parent and removal checks avoid asking for removal twice.
  if (ScorchingEarthField* old = activeFor(casterId))
    if (old->parent() && !old->isRemoving()) old->removeFromParent();
  auto field = std::make_shared<ScorchingEarthField>(casterId, std::move(casterCentre), floorId, creatures, radius,
                                                     duration, spellId, *tileX, *tileY);
  // Registered before it is added, so activeFor() finds the field at once and the later enter() in
  // onMount() changes nothing.
  enter(casterId, field.get(), true);
  creatures->addFx(field, floorId);
}

bool ScorchingEarthField::onViewedFloorNow() const { return spell_field::onViewedFloor(_creatures, _floorId); }

void ScorchingEarthField::onMount() {
  if (!_loaded) {
    _loaded = true;
    _frames = spell_field::strip(_look->sheet, _look->frameSize, _look->frameSize, 6);
  }
  // Needed when a field is mounted again: onRemove() dropped its entry, and this puts it back
  // unless the caster has another field by then.
  enter(_casterId, this, false);
  auto anchor = std::make_shared<engine::e2d::PositionComponent>(Vector2(_centre.x - 8, _centre.y - 8), Vector2(16, 16));
  _lights.patch = std::make_shared<LightEffect>(anchor, double(_radius) + 0.8, _look->patchArgb, true);
  // The patch colour carries a partial alpha, while the shaped light wants an opaque one:
  // 0x69D7281C becomes 0xFFD7281C.
  const uint32_t c = _look->patchArgb | 0xFF000000u;
  auto shaped = std::make_shared<ShapedLight>();
  const Vector2 centre = _centre;
  shaped->center = centre;
  shaped->coreRadius = 1.2;
  shaped->coreArgb = hueShiftArgb(c, 18);
  shaped->coreIntensity = 0.9;
  shaped->replaces = _lights.patch;
  // The glow and the lights may be drawn once more after the field is
  // gone (replaced by a newer cast, or at its end).
  std::function<double()> fade = spell_field::fadeWhileAlive(*this, &ScorchingEarthField::_fade);
  shaped->fade = fade;
  shaped->rings.push_back({0.45 * double(_radius), hueShiftArgb(c, 10), 8, 1.3, 0.55, 6, 0.5});
  shaped->rings.push_back({double(_radius) + 0.3, hueShiftArgb(c, -8), 14, 1.4, 0.5, 10, -0.25});
  _lights.shaped = shaped;
  if (EnhancedLightingLayer* layer = spell_field::lightingLayer()) {
    _glow = std::make_shared<FieldGlowFx>([centre] { return centre; }, fade, GlowPalette::forElement(_look->element),
                                          _look->glowStyle, double(_radius) + 0.5);
    _glow->visible = onViewedFloorNow();
    layer->addGlowFx(_glow);
  }
  // The flag is true both initially and after onRemove(). Left so, setLightEnabled(true) would see
  // no change and return without registering the new lights.
  _lightsOn = false;
  setLightEnabled(onViewedFloorNow());
}

void ScorchingEarthField::setLightEnabled(bool on) {
  // update() calls this on every presented frame, so only a real change reaches the light
  // registry. Without a patch, before mounting or after removal, there is nothing to switch.
  if (!_lights.patch || _lightsOn == on) return;
  _lightsOn = on;
  if (on)
    _lights.registerAll(_creatures ? _creatures->lightSources() : nullptr);
  else
    _lights.unregisterAll();
}

void ScorchingEarthField::update(double dt) {
  // A negative or non-finite step counts as zero; a single NaN would otherwise stick in the age,
  // and the field would not reach its end.
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  _age += dt;
  if (_age >= _duration) {
    if (!isRemoving() && parent()) removeFromParent();
    return;
  }
  const bool viewed = onViewedFloorNow();
  // There are three cases. On the viewed floor the field is drawn and lit, on another presented
  // floor it is drawn unlit, and elsewhere it is hidden. Age has already advanced above, so a
  // hidden field still ends on time.
  if (!viewed && !(_creatures && _creatures->shouldPresentFxOnFloor(_floorId))) {
    _opacity = 0;
    setLightEnabled(false);
    if (_glow) _glow->visible = false;
    return;
  }
  const double t = _duration > 0 ? std::clamp(_age / _duration, 0.0, 1.0) : 1;
  // Full strength holds for 88 percent of the duration, then falls evenly to zero. A 10 s field
  // begins to fade at 8.8 s and is at about half strength at 9.4 s.
  _fade = t <= 0.88 ? 1 : 1 - (t - 0.88) / 0.12;
  _opacity = _fade;
  setLightEnabled(viewed);
  if (_glow) _glow->visible = viewed;
  if (viewed && _lights.patch) {
    // The alpha is scaled from the look's own colour, not from the light's current one, or the
    // fade would compound with every frame. Fire's alpha of 105 at fade 0.8 gives 84.
    const Color base(_look->patchArgb);
    _lights.patch->baseColor = base.withAlpha(int(std::lround(base.alpha() * _fade))).value;
  }
}

void ScorchingEarthField::render(engine::gfx::Canvas& canvas) {
  if (_frames.empty() || !(_opacity > 0)) return;
  // Off the viewed floor, drawing is allowed only during the lower floor ghost pass, which comes
  // in through renderGhost().
  if (!onViewedFloorNow() && !LowerFloorGhostRender::active()) return;
  // Each frame lasts 0.12 s, so six frames loop every 0.72 s; age 0.8 gives step 6, which wraps to
  // frame 0.
  const size_t index = size_t(int64_t(std::floor(_age / 0.12)) % int64_t(_frames.size()));
  Paint paint = engine::e2d::pixelArtPaint();
  paint.color = Color(0xFFFFFFFF).withOpacity(_opacity);
  _frames[index].render(canvas, {0, 0}, size, &paint);
}

void ScorchingEarthField::onRemove() {
  // Unregistering has to come before the light pointers are cleared, while the set still knows
  // what it registered. onMount() builds new lights if the field is mounted again.
  _lights.unregisterAll();
  _lights.patch = nullptr;
  _lights.shaped = nullptr;
  _lightsOn = true;
  if (_glow) {
    _glow->stop();
    _glow = nullptr;
  }
  // A re-homed field comes back at the end of the order; a replaced one
  // leaves its caster's newer entry alone.
  std::erase_if(active(), [this](const auto& e) { return e.second == this; });
}

// Picks the nearest mounted drain field whose circular reach holds the point, or null. The reach
// goes 0.6 tile past the radius, so radius 2 covers 41.6 pixels. On equal distances the earlier
// entry wins.
ScorchingEarthField* ScorchingEarthField::manaDrainFieldAt(Vector2 point) {
  ScorchingEarthField* best = nullptr;
  double bestDistance = 0;
  for (const auto& [id, field] : active()) {
    if (field->_spellId != 9056 || !field->isMounted()) continue;
    const double d = std::hypot(field->_centre.x - point.x, field->_centre.y - point.y);
    if (d > (double(field->_radius) + 0.6) * 16) continue;
    if (!best || d < bestDistance) {
      best = field;
      bestDistance = d;
    }
  }
  return best;
}

// Returns false when there is no glow layer, which tells spawnTickBurst() to use sprites instead.
// With a layer it returns true even if no drain field covers the point; the sparkles then have
// neither key nor target.
bool ScorchingEarthField::spawnManaSparklesIfEnhanced(Vector2 point) {
  EnhancedLightingLayer* layer = spell_field::glowLayer();
  if (!layer) return false;
  ScorchingEarthField* field = manaDrainFieldAt(point);
  std::optional<Vector2> fallback;
  std::optional<std::string> key;
  CasterCentre casterCentre;
  if (field) {
    fallback = field->_centre;
    key = field->_casterId;
    casterCentre = field->_casterCentre;
  }
  // Captures copies rather than the field, which may be gone while the sparkles still fly. The
  // caster's present centre comes first, and the field's centre serves when the caster yields
  // none.
  auto target = [casterCentre, fallback]() -> std::optional<Vector2> {
    if (casterCentre)
      if (auto c = casterCentre()) return c;
    return fallback;
  };
  layer->addGlowFx(ManaSparklesFx::create(key, target, point.x, point.y));
  return true;
}

void ScorchingEarthField::maybeSpawnTickBurst(int64_t damage, std::optional<int64_t> floorId, CreatureManager* creatures,
                                              std::optional<int64_t> spellId, std::optional<Vector2> point) {
  if (!creatures || !point || !spellId || !shouldSpawnScorchingEarthTickBurst(damage, spellId)) return;
  if (!std::isfinite(point->x) || !std::isfinite(point->y)) return;
  // A tick without a floor is spawned directly. One with a floor must first be presentable at that
  // point, and is then spawned in that floor's context.
  if (!floorId) {
    spawnTickBurst(creatures, *spellId, damage, *point, std::nullopt);
    return;
  }
  if (!creatures->shouldPresentGhostTransientFxAt(*floorId, point->x, point->y)) return;
  creatures->runFxOnFloor(*floorId, [&] { spawnTickBurst(creatures, *spellId, damage, *point, floorId); });
}

void ScorchingEarthField::spawnTickBurst(CreatureManager* creatures, int64_t spellId, int64_t damage, Vector2 point,
                                         std::optional<int64_t> floorId) {
  const ScorchingEarthLook& look = ScorchingEarthLook::forSpell(spellId);
  // Sparkles need both the drain spell and a floor where the death wave may show. A drain tick
  // failing the second test takes the puff path like the other spells, in its own element's
  // colours.
  const bool drainHere = spellId == 9056 && damage >= 1 && creatures->shouldPresentGhostDeathWave(floorId);
  bool started = false;
  if (drainHere) {
    started = spawnManaSparklesIfEnhanced(point);
  } else if (EnhancedLightingLayer* layer = spell_field::glowLayer()) {
    layer->addGlowFx(std::make_shared<BlastGlowFx>(point.x, point.y, look.element, 7, BlastGlowShape::puff));
    started = true;
  }
  // A glow stands in for the sprites below, so showing both would double the burst.
  if (started) return;
  creatures->addFx(std::make_shared<SpellBurstEffect>(Color(look.tickColor), Color(look.tickCore), point, 0.22, 7, false, 6),
                   floorId);
  if (drainHere) {
    // The seed depends only on the rounded point and the damage, so equal hits look up equal
    // seeds. Point (100, 36) with damage 7 gives 100 ^ 36 = 64, then 64 ^ 7 = 71.
    const int64_t seed = int64_t(std::llround(point.x)) ^ int64_t(std::llround(point.y)) ^ damage;
    creatures->addFx(std::make_shared<DeathWaveImpactEffect>(seed, point), floorId);
  }
}

// ---- fire pillar

namespace {

// The flame column of a pillar's burst: six frames once, standing on the
// target tile's lower edge, gone when they have played.
class FlameColumn final : public FxComponent {
 public:
  // The foot is the middle of the lower edge: width 40 makes a height of 60, with the top left
  // corner 20 pixels left of the foot and 60 above it.
  FlameColumn(std::vector<engine::e2d::Sprite> frames, Vector2 foot, double width)
      : FxComponent({foot.x - width / 2, foot.y - 1.5 * width}, {width, 1.5 * width}), _frames(std::move(frames)) {
    setPriority(45);
  }
  void update(double dt) override {
    _age += std::isfinite(dt) && dt > 0 ? dt : 0;
    // Six frames of 0.07 s last 0.42 s. If no frames were loaded the limit is zero, so the column
    // leaves on its first update while it has a parent.
    if (_age >= 0.07 * double(_frames.size()) && !isRemoving() && parent()) removeFromParent();
  }
  void render(engine::gfx::Canvas& canvas) override {
    if (_frames.empty()) return;
    // Capped at the last frame, because the age can pass the end before the column is actually
    // taken out of the tree.
    const size_t i = std::min(_frames.size() - 1, size_t(_age / 0.07));
    _frames[i].render(canvas, {0, 0}, size, nullptr);
  }

 private:
  std::vector<engine::e2d::Sprite> _frames;
  double _age = 0;
};

}  // namespace

// The radius is held to 0 through 12, which bounds the square at 25 tiles or 400 pixels a side.
// Sheet, glow, column and light are all sized from this clamped value.
FirePillarEffect::FirePillarEffect(Vector2 centre, int64_t floorId, int64_t radius, CreatureManager* creatures)
    : _centre(centre), _floorId(floorId), _radius(std::clamp<int64_t>(radius, 0, 12)), _creatures(creatures) {
  const double side = double(2 * _radius + 1) * 16;
  position = {centre.x - side / 2, centre.y - side / 2};
  size = {side, side};
  setPriority(-3);
}

FirePillarEffect::~FirePillarEffect() { _lights.unregisterAll(); }

void FirePillarEffect::spawnFromAcceptedCast(bool accepted, int64_t floorId, CreatureManager* creatures, int64_t radius,
                                             int64_t spellId, std::optional<int64_t> tileX,
                                             std::optional<int64_t> tileY) {
  if (!FirePillar::shouldSpawnFromAcceptedCast(accepted, spellId, tileX, tileY) || !creatures) return;
  // A pillar on a floor that is not presented is skipped outright, whereas a ground field is still
  // created there and waits hidden, as it lasts longer and the floor may come into view.
  if (!creatures->shouldPresentFxOnFloor(floorId)) return;
  creatures->addFx(std::make_shared<FirePillarEffect>(Vector2((double(*tileX) + 0.5) * 16, (double(*tileY) + 0.5) * 16),
                                                      floorId, radius, creatures),
                   floorId);
}

Vector2 FirePillarEffect::columnSize() const {
  const double w = double(2 * _radius + 1) * 16 * 0.9;
  return {w, 1.5 * w};
}

void FirePillarEffect::onMount() {
  if (_frames.empty()) _frames = spell_field::strip(kRiseSheet, 112, 112, 6);
  if (!_glow)
    if (EnhancedLightingLayer* layer = spell_field::lightingLayer()) {
      const Vector2 c = _centre;
      _glow =
          std::make_shared<FieldGlowFx>([c] { return c; }, spell_field::fadeWhileAlive(*this, &FirePillarEffect::_fade),
                                        GlowPalette::fire(), FieldStyle::fire, double(_radius) + 0.5, 1.3);
      layer->addGlowFx(_glow);
    }
  if (_glow) _glow->visible = spell_field::onViewedFloor(_creatures, _floorId);
}

void FirePillarEffect::update(double dt) {
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  _age += dt;
  // Opacity climbs from 0.35 to 1 over 0.3 s, then drops to zero over the next 0.35 s. Age 0.15
  // gives 0.675 and age 0.475 gives 0.5; from 0.65 s until removal at 0.72 s the rising sheet is
  // invisible.
  const double a = _age < 0.3 ? 0.35 + 0.65 * _age / 0.3 : 1 - (_age - 0.3) / 0.35;
  _fade = std::clamp(a, 0.0, 1.0);
  if (_glow) _glow->visible = spell_field::onViewedFloor(_creatures, _floorId);
  // The flag makes the burst happen once. It is tested before the removal below, so one long step
  // past 0.72 s still bursts while the pillar has its parent.
  if (!_burst && _age >= 0.3) {
    _burst = true;
    spawnBurst();
  }
  if (_age >= 0.72 && !isRemoving() && parent()) removeFromParent();
}

void FirePillarEffect::spawnBurst() {
  engine::e2d::Component* home = parent();
  if (!home) return;
  const bool onView = spell_field::onViewedFloor(_creatures, _floorId);
  const double side = double(2 * _radius + 1) * 16;
  if (onView)
    if (EnhancedLightingLayer* layer = spell_field::glowLayer())
      layer->addGlowFx(std::make_shared<BlastGlowFx>(_centre.x, _centre.y, DamageElement::fire, side * 0.5,
                                                     BlastGlowShape::column));
  // The column is added beside the pillar, not under it, so its priority of 45 sorts against the
  // pillar's -3 and its life does not hang on the pillar's. This comes before the floor check, so
  // only glow and light depend on the viewed floor.
  if (home->isMounted())
    home->add(std::make_shared<FlameColumn>(spell_field::strip(kBurstSheet, 64, 96, 6), Vector2(_centre.x, _centre.y + 8),
                                            columnSize().x));
  if (!onView) return;
  auto anchor = std::make_shared<engine::e2d::PositionComponent>(Vector2(_centre.x - 8, _centre.y - 8), Vector2(16, 16));
  _lights.patch = std::make_shared<LightEffect>(anchor, 1.5 + double(_radius), 0x96FF8228, true);
  auto shaped = std::make_shared<ShapedLight>();
  shaped->center = _centre;
  shaped->coreRadius = 1 + double(_radius);
  shaped->coreArgb = hueShiftArgb(0xFFFF8228, 14);
  shaped->coreIntensity = 1.1;
  shaped->replaces = _lights.patch;
  shaped->rings.push_back({0.8 * double(_radius) + 0.2, 0xFFFF8228, 10, 1.2, 0.5, 16, 0.8});
  _lights.shaped = shaped;
  _lights.registerAll(_creatures ? _creatures->lightSources() : nullptr);
}

void FirePillarEffect::render(engine::gfx::Canvas& canvas) {
  if (_frames.empty() || !(_fade > 0)) return;
  // At 0.05 s a frame the six frames take 0.3 s, so the sheet completes one pass just as the burst
  // starts, then loops under the fade.
  const size_t index = size_t(int64_t(std::floor(_age / 0.05)) % int64_t(_frames.size()));
  Paint paint = engine::e2d::pixelArtPaint();
  paint.color = Color(0xFFFFFFFF).withOpacity(_fade);
  _frames[index].render(canvas, {0, 0}, size, &paint);
}

// The frames are kept for a later mount, while the glow is stopped and cleared so that onMount()
// can create a new one.
void FirePillarEffect::onRemove() {
  _lights.unregisterAll();
  if (_glow) {
    _glow->stop();
    _glow = nullptr;
  }
}

// Both tile coordinates are required because spawnFromAcceptedCast() dereferences them right after
// this test. The pillar's id is not accepted here; it has its own check.
bool shouldSpawnScorchingEarthFromAcceptedCast(bool accepted, int64_t spellId, std::optional<int64_t> toTileX,
                                               std::optional<int64_t> toTileY) {
  return accepted && (spellId == 9055 || spellId == 9056 || spellId == 9061) && toTileX && toTileY;
}

// A tick of zero damage shows nothing. The spell id is tested for presence before it is read, so a
// missing id simply yields false.
bool shouldSpawnScorchingEarthTickBurst(int64_t damageDealt, std::optional<int64_t> spellId) {
  return damageDealt > 0 && spellId && (*spellId == 9055 || *spellId == 9056 || *spellId == 9061);
}

}  // namespace vorthune
