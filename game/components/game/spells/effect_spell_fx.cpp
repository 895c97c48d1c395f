#include "components/game/spells/effect_spell_fx.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "components/game/creatures/creature_manager.h"
#include "components/game/animation/arrow_projectile.h"
#include "components/game/animation/blood_aura.h"
#include "components/game/animation/chain_lightning.h"
#include "components/game/animation/frost_effects.h"
#include "components/game/animation/rock_impact.h"
#include "components/game/animation/healing_effect.h"
#include "components/game/animation/spell_burst.h"
#include "components/game/animation/spell_projectiles.h"
#include "components/game/sfx/archer/archer_skill_fx.h"
#include "components/game/sfx/fields/magic_wall_field.h"
#include "components/game/sfx/fields/vine_trap_field.h"
#include "components/game/sfx/fields/wild_growth_field.h"
#include "components/game/sfx/transient_light.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spells.h"
#include "components/game/spells/remote_spell_fx.h"
#include "components/game/spells/spell_presentation.h"
#include "core/tile_geometry.h"

namespace vorthune {

using engine::e2d::Vector2;
using engine::gfx::Color;

namespace {

std::shared_ptr<Creature> effectSpellFxHold(Creature* c) {
  if (!c) return nullptr;
  return std::static_pointer_cast<Creature>(c->weak_from_this().lock());
}

// The stand-in look of a field or ring on the ground: plain shapes in the
// colour of its spell, fading out over its last half second.
class GroundFieldStandIn final : public FxComponent {
 public:
  GroundFieldStandIn(GroundFieldLook look, Vector2 at, double radius, double seconds)
      : FxComponent({at.x - radius, at.y - radius}, {2 * radius, 2 * radius}),
        _look(look),
        _radius(radius),
        _seconds(seconds) {}
  bool isGroundMark() const override { return _look != GroundFieldLook::magicWall; }
  void update(double dt) override {
    _age += dt;
    if (_age >= _seconds && !isRemoving() && parent()) removeFromParent();
  }
  void render(engine::gfx::Canvas& canvas) override {
    using engine::gfx::Paint;
    using engine::gfx::Rect;
    const double fade = std::clamp((_seconds - _age) / 0.5, 0.0, 1.0);
    const double r = _radius;
    const engine::gfx::Offset c{r, r};
    switch (_look) {
      case GroundFieldLook::magicWall:
        canvas.drawRect(Rect::fromLTWH(r - 8, r - 8, 16, 16), Paint::fill(Color(0xFF7E57C2).withOpacity(0.85 * fade)));
        canvas.drawRect(Rect::fromLTWH(r - 8, r - 8, 16, 16), Paint::stroke(Color(0xFFE1BEE7).withOpacity(fade), 1));
        break;
      case GroundFieldLook::wildGrowth:
        canvas.drawRect(Rect::fromLTWH(0, 0, 2 * r, 2 * r), Paint::fill(Color(0xFF5D4037).withOpacity(0.45 * fade)));
        for (double y = 4; y < 2 * r; y += 8)
          for (double x = 4; x < 2 * r; x += 8)
            canvas.drawCircle({x, y}, 2.5, Paint::fill(Color(0xFF8BC34A).withOpacity(fade)));
        break;
      case GroundFieldLook::vineTrap:
        canvas.drawCircle(c, r, Paint::fill(Color(0xFF5CB85A).withOpacity(0.3 * fade)));
        canvas.drawCircle(c, r, Paint::stroke(Color(0xFF2E7D32).withOpacity(fade), 1.2));
        break;
      case GroundFieldLook::frost:
        canvas.drawRect(Rect::fromLTWH(0, 0, 2 * r, 2 * r), Paint::fill(Color(0xFF9AD8FF).withOpacity(0.3 * fade)));
        break;
      default: {
        // The rings grow out to their radius over the first 0.3 s.
        const double grow = std::clamp(_age / 0.3, 0.15, 1.0);
        canvas.drawCircle(c, r * grow, Paint::stroke(Color(ringColor()).withOpacity(fade), 1.5));
        break;
      }
    }
  }

 private:
  uint32_t ringColor() const {
    switch (_look) {
      case GroundFieldLook::bloodAura: return 0xFFE02050;
      case GroundFieldLook::challenge: return 0xFFC45C26;
      case GroundFieldLook::pull: return 0xFF26A69A;
      case GroundFieldLook::push: return 0xFFD4A017;
      default: return 0xFF786048;
    }
  }
  GroundFieldLook _look;
  double _radius, _seconds, _age = 0;
};

// The strikes that follow a wave's hit on one creature (the inferno's
// scorches, the flash bolts from above): one each interval while the
// creature still stands, then gone; a fallen creature gets no more.
class FollowUpStrikes final : public FxComponent {
 public:
  FollowUpStrikes(std::weak_ptr<Creature> creature, double interval, int count, std::function<void()> strike)
      : _creature(std::move(creature)), _interval(interval), _count(count), _strike(std::move(strike)) {}
  void update(double dt) override {
    if (isRemoving() || !parent()) return;
    _elapsed += dt;
    while (_done < _count && _elapsed >= double(_done + 1) * _interval) {
      if (!standing()) break;
      ++_done;
      _strike();
    }
    if (_done >= _count || !standing()) removeFromParent();
  }

 private:
  bool standing() const {
    auto c = _creature.lock();
    return c && !c->dead() && c->hitPoints > 0 && c->manager;
  }
  std::weak_ptr<Creature> _creature;
  double _interval;
  int _count;
  std::function<void()> _strike;
  double _elapsed = 0;
  int _done = 0;
};

}  // namespace

const RadialWaveConfig& radialWaveConfigFor(RadialWaveLook look) {
  switch (look) {
    case RadialWaveLook::inferno: return RadialWaveConfig::inferno();
    case RadialWaveLook::flash: return RadialWaveConfig::flash();
    case RadialWaveLook::ice: return RadialWaveConfig::ice();
    case RadialWaveLook::death: break;
  }
  return RadialWaveConfig::death();
}

EffectSpellFx::EffectSpellFx(CreatureManager* creatures, ObstaclesLayer obstacles)
    : _creatures(creatures), _obstacles(std::move(obstacles)) {}

bool EffectSpellFx::place(const std::shared_ptr<FxComponent>& fx) {
  if (!_creatures || !fx) return false;
  _creatures->addFx(fx);
  // The manager drops effects while the app is hidden or off the floor on view.
  if (!fx->parent()) return false;
  ++_placed;
  return true;
}

void EffectSpellFx::launchProjectile(ProjectileLook look, std::string_view element, Vector2 from, Vector2 to,
                                     Creature* target, Arrival onArrive) {
  if (!_creatures) {
    if (onArrive) onArrive(to);
    return;
  }
  std::shared_ptr<Creature> held = effectSpellFxHold(target);
  std::shared_ptr<const MapLayer> walls = _obstacles ? _obstacles() : nullptr;
  // The landing point: the followed target's centre while it lives, else the aim.
  std::weak_ptr<Creature> followed = held;
  auto landing = [followed, to]() -> Vector2 {
    auto t = followed.lock();
    return t && projectile_flight::targetLive(t.get()) ? projectile_flight::centreOf(*t) : to;
  };
  std::shared_ptr<FxComponent> fx;
  switch (look) {
    case ProjectileLook::heavyMissile:
    case ProjectileLook::areaBall:
    case ProjectileLook::shuriken: {
      // A missile hands its flight time to the impact it lands in (the blast
      // collapses sooner after a long flight); none outlives the landing.
      const bool ball = look == ProjectileLook::areaBall, steel = look == ProjectileLook::shuriken;
      const Spells::MissileLook& colours = ball    ? Spells::areaBallLookFor(element)
                                           : steel ? Spells::shurikenLook()
                                                   : Spells::heavyMissileLookFor(element);
      auto flying = std::make_shared<const HeavyMissileProjectile*>(nullptr);
      auto missile = std::make_shared<HeavyMissileProjectile>(
          from, Color(colours.body), Color(colours.core), walls,
          [onArrive, flying](Vector2 at) {
            if (*flying) Spells::_handProjectileFlight((*flying)->flightTime());
            if (onArrive) onArrive(at);
            Spells::_handProjectileFlight(0);
          },
          held, held ? std::nullopt : std::optional<Vector2>(to), ball ? 18 : 14, ball ? 260 : 280);
      // The shuriken's trail takes its own hues; a ball's is wider.
      if (ball) missile->setTrail(6.5);
      if (steel) missile->setTrail(4.5, {colours.core, colours.body, colours.spark});
      *flying = missile.get();
      fx = missile;
      break;
    }
    case ProjectileLook::deathBolt:
      fx = std::make_shared<MagicMissileProjectile>(
          Color(0xFF9B2B4A), from, walls,
          [onArrive, landing] {
            if (onArrive) onArrive(landing());
          },
          340, held, held ? std::nullopt : std::optional<Vector2>(to));
      break;
    case ProjectileLook::rock:
      fx = std::make_shared<RockProjectile>(
          from, walls,
          [onArrive, landing] {
            if (onArrive) onArrive(landing());
          },
          held, held ? std::nullopt : std::optional<Vector2>(to));
      break;
  }
  // A missile never shown still lands, so the cast's own rules run.
  if (!place(fx) && onArrive) onArrive(to);
}

bool EffectSpellFx::startGlow(std::string_view effect, Vector2, Vector2 to, double radius, double collapseAt) {
  GlowSpawners* glows = GlowGate::forSpellFx(_creatures ? _creatures->glows : nullptr);
  if (!glows) return false;
  // A death bolt's own burst.
  if (effect == "death_bolt_blast")
    return glows->blast(to, DamageElement::death, fxSane(radius, 0, 512, 14), BlastShape::burst, std::nullopt);
  for (std::string_view prefix : {std::string_view("heavy_missile_blast_"), std::string_view("area_ball_blast_")}) {
    if (!effect.starts_with(prefix)) continue;
    const DamageElement element = damage_element::fromName(effect.substr(prefix.size()));
    return glows->blast(to, element, fxSane(radius, 0, 512, 13), std::nullopt, collapseAt);
  }
  return false;
}

void EffectSpellFx::playImpact(std::string_view element, bool steelLook, Vector2 at) {
  const Spells::MissileLook& look = steelLook ? Spells::shurikenLook() : Spells::heavyMissileLookFor(element);
  place(std::make_shared<SpellBurstEffect>(Color(look.burst), Color(look.spark), at, 0.35, 10));
}

void EffectSpellFx::illuminate(Vector2 at, uint32_t argb, double seconds, double lightRadius) {
  if (!_creatures || !(seconds > 0) || !std::isfinite(seconds) || !std::isfinite(lightRadius)) return;
  if (!std::isfinite(at.x) || !std::isfinite(at.y) || !(lightRadius > 0)) return;
  // An impact named without a colour of its own lights white.
  place(std::make_shared<TransientLight>(argb ? argb : 0xFFFFFFFF, _creatures->lightSources(), at,
                                         std::min(seconds, 10.0), std::min(lightRadius, 16.0)));
}

void EffectSpellFx::healingEffect(Creature& on) { healingOn(on); }

void EffectSpellFx::healingOn(engine::e2d::Component& wearer) {
  auto body = std::dynamic_pointer_cast<engine::e2d::PositionComponent>(wearer.weak_from_this().lock());
  if (body) place(ExuraEffect::summon(body));
}

void EffectSpellFx::bloodAuraOn(engine::e2d::Component& caster, int64_t radiusTiles, double seconds) {
  auto body = std::dynamic_pointer_cast<engine::e2d::PositionComponent>(caster.weak_from_this().lock());
  if (body && seconds > 0 && std::isfinite(seconds))
    place(std::make_shared<BloodAuraEffect>(body, std::clamp<int64_t>(radiusTiles, 1, BloodAuraEffect::kMaxRadiusTiles),
                                            std::min(seconds, 3600.0)));
}

void EffectSpellFx::localBloodAura(engine::e2d::Component& caster, int64_t radiusTiles, double seconds,
                                   std::function<double()> timeLeft) {
  auto body = std::dynamic_pointer_cast<engine::e2d::PositionComponent>(caster.weak_from_this().lock());
  if (body && seconds > 0 && std::isfinite(seconds))
    place(std::make_shared<BloodAuraEffect>(body, std::clamp<int64_t>(radiusTiles, 1, BloodAuraEffect::kMaxRadiusTiles),
                                            std::min(seconds, 3600.0), std::move(timeLeft)));
}

void EffectSpellFx::rockImpact(Vector2 at, int chips, double seconds, double spread) {
  if (!std::isfinite(at.x) || !std::isfinite(at.y) || !(seconds > 0) || !std::isfinite(spread)) return;
  place(std::make_shared<RockImpactEffect>(at, std::clamp(chips, 1, 64), std::min(seconds, 2.0),
                                           std::clamp(spread, 1.0, 16.0)));
}

void EffectSpellFx::breathCone(std::string_view element, Vector2 origin, int64_t rangeTiles, double dirX, double dirY,
                               double halfAngle) {
  for (double v : {origin.x, origin.y, dirX, dirY, halfAngle})
    if (!std::isfinite(v)) return;
  const DamageElement e = damage_element::fromName(element);
  place(std::make_shared<DragonBreathConeEffect>(DragonBreathConeEffect::coneColor(e), e, origin,
                                                 std::clamp<int64_t>(rangeTiles, 1, 16), dirX, dirY,
                                                 std::clamp(halfAngle, 0.05, 1.5)));
}

void EffectSpellFx::deathWaveImpact(Creature& creature, double distance) {
  if (!std::isfinite(distance)) return;
  place(std::make_shared<DeathWaveImpactEffect>(DeathWaveImpactEffect::seedFor(creature, distance),
                                                projectile_flight::centreOf(creature)));
}

void EffectSpellFx::frostAura(Creature& creature, double seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) return;
  if (auto held = effectSpellFxHold(&creature)) place(std::make_shared<FrostAuraEffect>(held, seconds));
}

void EffectSpellFx::followUpStrikes(Creature& creature, double interval, int count, std::function<void()> strike) {
  if (!strike || count < 1 || !(interval > 0) || !std::isfinite(interval)) return;
  std::weak_ptr<Creature> held = effectSpellFxHold(&creature);
  place(std::make_shared<FollowUpStrikes>(held, std::min(interval, 30.0), std::min(count, 16), std::move(strike)));
}

engine::e2d::Component* EffectSpellFx::anchorAt(Vector2 point, double seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) return nullptr;
  auto anchor = std::make_shared<FxAnchor>(point, std::min(seconds, 3600.0));
  return place(anchor) ? anchor.get() : nullptr;
}

bool EffectSpellFx::renewAnchor(engine::e2d::Component& anchor, Vector2 point, double seconds) {
  auto* a = dynamic_cast<FxAnchor*>(&anchor);
  if (!a || !a->parent() || a->isRemoving() || !(seconds > 0) || !std::isfinite(seconds)) return false;
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return false;
  a->renew(point, seconds);
  return true;
}

void EffectSpellFx::burst(Vector2 at, uint32_t color, uint32_t coreColor, double seconds, double radiusPixels,
                          int sparks, bool implode) {
  if (!(seconds > 0) || !std::isfinite(radiusPixels)) return;
  place(std::make_shared<SpellBurstEffect>(Color(color), Color(coreColor), at, seconds, radiusPixels, implode, sparks));
}

void EffectSpellFx::chainBolt(Vector2 origin, const std::vector<Vector2>& points, double hopSeconds,
                              double holdSeconds, std::function<void(int64_t)> onHop) {
  if (points.empty()) return;
  auto bolt = std::make_shared<ChainLightningEffect>(origin, onHop, points, Color(0xFF5EF0FF), Color(0xFFFFFFFF),
                                                     holdSeconds, hopSeconds);
  // Hops never drawn still land, so the cast's rules run.
  if (!place(bolt)) SpellFxPort::chainBolt(origin, points, hopSeconds, holdSeconds, std::move(onHop));
}

void EffectSpellFx::launchMagicMissile(uint32_t color, double speed, Vector2 from, Vector2 to, Creature* target,
                                       Arrival onArrive) {
  if (!_creatures) {
    if (onArrive) onArrive(to);
    return;
  }
  std::shared_ptr<Creature> held = effectSpellFxHold(target);
  std::weak_ptr<Creature> followed = held;
  auto landing = [followed, to]() -> Vector2 {
    auto t = followed.lock();
    return t && projectile_flight::targetLive(t.get()) ? projectile_flight::centreOf(*t) : to;
  };
  auto fx = std::make_shared<MagicMissileProjectile>(
      Color(color), from, _obstacles ? _obstacles() : nullptr,
      [onArrive, landing] {
        if (onArrive) onArrive(landing());
      },
      speed, held, held ? std::nullopt : std::optional<Vector2>(to));
  // The storms and seeds land on their ground whatever befalls the target.
  fx->flyOnWhenLost(to);
  if (!place(fx) && onArrive) onArrive(to);
}

void EffectSpellFx::groundField(GroundFieldLook look, Vector2 at, double radiusPixels, double seconds) {
  if (!(seconds > 0) || !std::isfinite(radiusPixels) || !std::isfinite(seconds)) return;
  if (!std::isfinite(at.x) || !std::isfinite(at.y)) return;
  // A relayed field shows only: it blocks no tile and stings nobody. Its
  // size and life are held to the spell's own.
  switch (look) {
    case GroundFieldLook::wildGrowth: {
      const double most = Spells::wildGrowth().buffDurationSeconds;
      wildGrowth(at, std::clamp<int64_t>(std::llround((radiusPixels - 8) / 16), 0, 12), std::min(seconds, most), false);
      return;
    }
    case GroundFieldLook::magicWall:
      magicWall(at, std::min(seconds, Spells::magicWall().buffDurationSeconds), false);
      return;
    case GroundFieldLook::vineTrap:
      vineTrap(at, std::clamp<int64_t>(std::llround(radiusPixels / 16), 1, 12), 0, false, nullptr);
      return;
    case GroundFieldLook::frost: {
      // A hailstorm's landing: its hail over the disc and a cold light.
      const int64_t tiles = std::clamp<int64_t>(std::llround((radiusPixels - 8) / 16), 0, 12);
      place(std::make_shared<HailstormBurstEffect>(tiles, at));
      illuminate(at, 0x6E8CD2FF, 1.4, double(tiles) + 0.4);
      return;
    }
    default:
      break;
  }
  place(std::make_shared<GroundFieldStandIn>(look, at, std::clamp(radiusPixels, 8.0, 512.0), seconds));
}

bool EffectSpellFx::skillBurst(GroundFieldLook look, Vector2 at, double radiusPixels) {
  GlowSpawners* glows = GlowGate::forSpellFx(_creatures ? _creatures->glows : nullptr);
  if (!glows) return false;
  switch (look) {
    case GroundFieldLook::challenge: return glows->skillBurst(at, SkillBurstKind::challenge, radiusPixels);
    case GroundFieldLook::pull: return glows->skillBurst(at, SkillBurstKind::pull, radiusPixels);
    case GroundFieldLook::push: return glows->skillBurst(at, SkillBurstKind::push, radiusPixels);
    case GroundFieldLook::groundSlam: return glows->skillBurst(at, SkillBurstKind::slam, radiusPixels);
    default: return false;
  }
}

bool EffectSpellFx::leapLanding(Vector2 at) {
  GlowSpawners* glows = GlowGate::forSpellFx(_creatures ? _creatures->glows : nullptr);
  return glows && glows->leap(at, at, true);
}

int64_t EffectSpellFx::fieldFloor() const {
  if (!_creatures) return 0;
  if (auto f = _creatures->currentFxFloor()) return *f;
  return _creatures->viewedFloor().value_or(0);
}

SpellFieldPorts EffectSpellFx::fieldPorts() const {
  SpellFieldPorts p;
  p.creatures = _creatures;
  // The world manager hands its obstacle layer out for the fields' markers.
  if (_obstacles) p.obstacles = std::const_pointer_cast<MapLayer>(_obstacles());
  return p;
}

void EffectSpellFx::wildGrowth(Vector2 at, int64_t sizeTiles, double seconds, bool writesMarkers) {
  if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(seconds)) return;
  place(std::make_shared<WildGrowthField>(fieldPorts(), at, fieldFloor(), sizeTiles, seconds, writesMarkers));
}

void EffectSpellFx::magicWall(Vector2 at, double seconds, bool writesMarkers) {
  if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(seconds)) return;
  place(std::make_shared<MagicWallField>(fieldPorts(), at, fieldFloor(), seconds, writesMarkers));
}

void EffectSpellFx::vineTrap(Vector2 at, int64_t sizeTiles, int64_t damage, bool appliesLocalCombat, Creature* caster) {
  if (!std::isfinite(at.x) || !std::isfinite(at.y)) return;
  place(std::make_shared<VineTrapField>(fieldPorts(), at, appliesLocalCombat && caster, fieldFloor(), sizeTiles, damage,
                                        caster));
}

void EffectSpellFx::arrow(Vector2 from, Vector2 to, Creature* target, Arrival onHit) {
  if (!_creatures) {
    if (onHit) onHit(to);
    return;
  }
  ArrowProjectile::Options o;
  o.target = effectSpellFxHold(target);
  if (!o.target) o.to = to;
  if (onHit) o.onHit = [onHit](Creature& c, int64_t) { onHit(projectile_flight::centreOf(c)); };
  auto fx = std::make_shared<ArrowProjectile>(from, _obstacles ? _obstacles() : nullptr, std::move(o));
  // An arrow never shown still lands, so the shot's rules run.
  if (!place(fx) && onHit) onHit(to);
}

void EffectSpellFx::arrowRain(Vector2 from, Vector2 at, const std::vector<Vector2>& victims, double radiusPixels) {
  if (!_creatures) return;
  // A relayed record without a usable radius takes the rain's own.
  if (!std::isfinite(radiusPixels) || !(radiusPixels > 0))
    radiusPixels = double(Spells::rainOfArrowsRadiusTiles(Spells::rainOfArrows())) * 16;
  ArcherSkillFx::playArrowRain(at, from, *_creatures, victims, radiusPixels);
}

void EffectSpellFx::iceArrow(Vector2 from, Vector2 to, Creature* target, Arrival onArrive) {
  if (!_creatures) {
    if (onArrive) onArrive(to);
    return;
  }
  ArcherSkillFx::IceArrowOptions o;
  if (target) o.target = std::dynamic_pointer_cast<Creature>(target->weak_from_this().lock());
  if (!o.target) o.to = to;
  o.onArrive = onArrive;
  auto arrow = ArcherSkillFx::launchIceArrow(from, *_creatures, _obstacles ? _obstacles() : nullptr, std::move(o));
  // An arrow the manager did not take still lands, so the cast's rules run.
  if (arrow->parent()) {
    ++_placed;
  } else if (onArrive) {
    onArrive(to);
  }
}

std::vector<DeathWaveRay> EffectSpellFx::rays(RadialWaveLook look, Vector2 origin, const Creature* caster,
                                              bool monsterWave) const {
  if (!_creatures) return {};
  const RadialWaveConfig& config = radialWaveConfigFor(look);
  std::vector<Creature*> candidates =
      monsterWave ? DeathWavePropagation::candidatesOnFloor(_creatures->members(), std::nullopt)
                  : DeathWavePropagation::candidatesOnFloor(_creatures->members(), _creatures->viewedFloor());
  std::shared_ptr<const MapLayer> walls = _obstacles ? _obstacles() : nullptr;
  // A wave without its caster is the hero's, whose own tile it never strikes.
  if (!caster && !monsterWave) caster = _creatures->character();
  return DeathWavePropagation::buildRays(caster, origin, candidates, walls.get(), config.stopAtFirstHit,
                                         config.bandWidth);
}

namespace {

// One hit per ray that records a creature: a creature that several rays
// cross is struck by each of them.
std::vector<WaveHit> effectSpellFxHits(const std::vector<DeathWaveRay>& rays) {
  std::vector<WaveHit> out;
  for (const DeathWaveRay& ray : rays)
    for (const DeathWaveHit& h : ray.hits)
      if (auto c = h.creature.lock()) out.push_back({c.get(), h.distance});
  return out;
}

}  // namespace

std::vector<WaveHit> EffectSpellFx::buildWaveRays(RadialWaveLook look, Vector2 origin) {
  return effectSpellFxHits(rays(look, origin));
}

std::vector<WaveHit> EffectSpellFx::buildMonsterWaveRays(RadialWaveLook look, Vector2 origin, const Creature* caster) {
  return effectSpellFxHits(rays(look, origin, caster, true));
}

void EffectSpellFx::spawnRadialWave(RadialWaveLook look, Vector2 origin, const std::vector<WaveHit>& hits,
                                    std::function<void(const WaveHit&)> onHit) {
  spawnWave(look, origin, hits, std::move(onHit), nullptr, false);
}

void EffectSpellFx::spawnMonsterRadialWave(RadialWaveLook look, Vector2 origin, const Creature* caster,
                                           const std::vector<WaveHit>& hits,
                                           std::function<void(const WaveHit&)> onHit) {
  spawnWave(look, origin, hits, std::move(onHit), caster, true);
}

void EffectSpellFx::spawnWave(RadialWaveLook look, Vector2 origin, const std::vector<WaveHit>& hits,
                              std::function<void(const WaveHit&)> onHit, const Creature* caster, bool monsterWave) {
  if (!_creatures) {
    SpellFxPort::spawnRadialWave(look, origin, hits, std::move(onHit));
    return;
  }
  // The wave strikes exactly the hits the cast chose, as its front passes them.
  const RadialWaveConfig& config = radialWaveConfigFor(look);
  std::vector<DeathWaveRay> drawn = rays(look, origin, caster, monsterWave);
  // The wave lights its ground while its front runs out, and a little after.
  const double reach = DeathWavePropagation::longestReach(drawn);
  if (config.frontSpeed > 0)
    illuminate(origin, config.palette.light.value, reach / config.frontSpeed + 0.6, std::min(reach / 16 + 0.5, 7.0));
  for (DeathWaveRay& ray : drawn)
    std::erase_if(ray.hits, [&](const DeathWaveHit& h) {
      return std::none_of(hits.begin(), hits.end(), [&](const WaveHit& w) { return w.creature == h.who; });
    });
  auto impact = [hits, onHit](DeathWaveRay&, DeathWaveHit& h) {
    // The cast's hit of this creature nearest this ray's distance.
    const WaveHit* best = nullptr;
    for (const WaveHit& w : hits)
      if (w.creature == h.who && (!best || std::abs(w.distance - h.distance) < std::abs(best->distance - h.distance)))
        best = &w;
    // A creature gone since the cast is struck no more.
    if (best && onHit && !h.creature.expired()) onHit(*best);
  };
  if (!place(std::make_shared<DeathWaveEffect>(config, impact, std::move(drawn), origin)))
    SpellFxPort::spawnRadialWave(look, origin, hits, std::move(onHit));
}

std::vector<Vector2> EffectSpellFx::lightningChainAt(Vector2 to) {
  std::vector<Vector2> out;
  if (!_creatures) return out;
  const Creature* hero = _creatures->character();
  // The first link: the living creature whose centre is nearest `to`, closer than 16 px.
  Creature* first = nullptr;
  double bestSq = 256;
  for (const auto& c : _creatures->members()) {
    if (c.get() == hero || c->dead() || c->hitPoints < 1) continue;
    const Vector2 centre = projectile_flight::centreOf(*c);
    const double sq = (centre.x - to.x) * (centre.x - to.x) + (centre.y - to.y) * (centre.y - to.y);
    if (sq < bestSq) {
      bestSq = sq;
      first = c.get();
    }
  }
  if (!first || !hero) return out;
  const SpellDef& chain = Spells::chainLightning();
  for (Creature* c : Spells::_buildLightningChain(*hero, *first, chain.areaRadius, chain.chainJumps))
    out.push_back(projectile_flight::centreOf(*c));
  return out;
}

void EffectSpellFx::freezeMonstersAround(Vector2 at, double radiusTiles, double seconds) {
  if (!_creatures || !(seconds > 0) || !std::isfinite(seconds) || !std::isfinite(radiusTiles)) return;
  const std::optional<int64_t> floor =
      _creatures->currentFxFloor() ? _creatures->currentFxFloor() : _creatures->viewedFloor();
  for (const auto& c : _creatures->members()) {
    const CreatureKind k = c->kind();
    if (k != CreatureKind::monster && k != CreatureKind::netMonsterProxy) continue;
    if (c->dead() || c->hitPoints <= 0) continue;
    const std::optional<int64_t> simFloor = c->simulationFloorId();
    if (floor && simFloor && *simFloor != *floor) continue;
    if (!Spells::_inChebyshevRadius(*c, at, radiusTiles)) continue;
    Spells::_applyCrowdControl(*c, true, std::min(seconds, 30.0));
    frostAura(*c, seconds);
  }
}

}  // namespace vorthune
