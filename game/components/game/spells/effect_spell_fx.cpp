#include "components/game/spells/effect_spell_fx.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "components/game/creatures/creature_manager.h"
#include "components/game/effects/healing_effect.h"
#include "components/game/effects/spell_burst.h"
#include "components/game/effects/spell_projectiles.h"
#include "components/game/spells/spell_presentation.h"
#include "sim/tile_geometry.h"

namespace vorthune {

using engine::e2d::Vector2;
using engine::gfx::Color;

namespace {

std::shared_ptr<Creature> effectSpellFxHold(Creature* c) {
  if (!c) return nullptr;
  return std::static_pointer_cast<Creature>(c->weak_from_this().lock());
}

Color effectSpellFxTint(std::string_view element) { return Color(Spells::coneColorFor(std::string(element))); }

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
  const Color tint = effectSpellFxTint(element);
  std::shared_ptr<FxComponent> fx;
  switch (look) {
    case ProjectileLook::heavyMissile:
    case ProjectileLook::deathBolt:
      fx = std::make_shared<HeavyMissileProjectile>(
          from, tint, Color(0xFFFFFFFF), walls,
          [onArrive](Vector2 at) {
            if (onArrive) onArrive(at);
          },
          held, held ? std::nullopt : std::optional<Vector2>(to));
      break;
    case ProjectileLook::shuriken:
      fx = std::make_shared<MagicMissileProjectile>(
          tint, from, walls,
          [onArrive, landing] {
            if (onArrive) onArrive(landing());
          },
          280, held, held ? std::nullopt : std::optional<Vector2>(to));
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

void EffectSpellFx::playImpact(std::string_view element, bool steelLook, Vector2 at) {
  const Color tint = steelLook ? Color(0xFFB0BEC5) : effectSpellFxTint(element);
  place(std::make_shared<SpellBurstEffect>(tint, Color(0xFFFFFFFF), at, 0.35, 10));
}

void EffectSpellFx::illuminate(Vector2 at, uint32_t argb, double seconds, double lightRadius) {
  // Without a lighting layer the light shows as a soft burst of its colour.
  if (!(seconds > 0) || !std::isfinite(lightRadius)) return;
  place(std::make_shared<SpellBurstEffect>(Color(argb), Color(argb), at, std::min(seconds, 1.0),
                                           std::clamp(lightRadius / 4, 6.0, 48.0)));
}

void EffectSpellFx::healingEffect(Creature& on) {
  auto body = std::static_pointer_cast<engine::e2d::PositionComponent>(on.weak_from_this().lock());
  if (body) place(ExuraEffect::summon(body));
}

std::vector<DeathWaveRay> EffectSpellFx::rays(RadialWaveLook look, Vector2 origin) const {
  if (!_creatures) return {};
  const RadialWaveConfig& config = radialWaveConfigFor(look);
  std::vector<Creature*> candidates = DeathWavePropagation::candidatesOnFloor(_creatures->members(),
                                                                              _creatures->viewedFloor());
  std::shared_ptr<const MapLayer> walls = _obstacles ? _obstacles() : nullptr;
  const Creature* caster = waveCaster ? waveCaster() : nullptr;
  return DeathWavePropagation::buildRays(caster, origin, candidates, walls.get(), config.stopAtFirstHit,
                                         config.bandWidth);
}

std::vector<WaveHit> EffectSpellFx::buildWaveRays(RadialWaveLook look, Vector2 origin) {
  std::vector<WaveHit> out;
  std::vector<const Creature*> seen;
  for (const DeathWaveRay& ray : rays(look, origin))
    for (const DeathWaveHit& h : ray.hits) {
      auto c = h.creature.lock();
      // A creature is struck once per wave, even when several rays record it.
      if (!c || std::find(seen.begin(), seen.end(), c.get()) != seen.end()) continue;
      seen.push_back(c.get());
      out.push_back({c.get(), h.distance});
    }
  return out;
}

void EffectSpellFx::spawnRadialWave(RadialWaveLook look, Vector2 origin, const std::vector<WaveHit>& hits,
                                    std::function<void(const WaveHit&)> onHit) {
  if (!_creatures) {
    SpellFxPort::spawnRadialWave(look, origin, hits, std::move(onHit));
    return;
  }
  // The wave strikes exactly the hits the cast chose, as its front passes them.
  std::vector<DeathWaveRay> drawn = rays(look, origin);
  for (DeathWaveRay& ray : drawn)
    std::erase_if(ray.hits, [&](const DeathWaveHit& h) {
      return std::none_of(hits.begin(), hits.end(), [&](const WaveHit& w) { return w.creature == h.who; });
    });
  auto impact = [hits, onHit](DeathWaveRay&, DeathWaveHit& h) {
    for (const WaveHit& w : hits)
      if (w.creature == h.who) {
        // A creature gone since the cast is struck no more.
        if (onHit && !h.creature.expired()) onHit(w);
        return;
      }
  };
  if (!place(std::make_shared<DeathWaveEffect>(radialWaveConfigFor(look), impact, std::move(drawn), origin)))
    SpellFxPort::spawnRadialWave(look, origin, hits, std::move(onHit));
}

}  // namespace vorthune
