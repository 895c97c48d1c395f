// The four radial waves and the inferno chain: the wave runs out along rays
// from the caster, each creature reached takes a hit falling off with its
// distance, and every creature an inferno touches bursts into a fireball.
#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature.h"
#include "components/game/spells/remote_spell_fx.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_caster.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spell_fx_port.h"
#include "components/game/spells/spells.h"
#include "imports/spell_balance.h"
#include "net/client/net_spell_fx.h"
#include "sim/combat/combat_math.h"

namespace vorthune::Spells {
namespace {

// The client's own value sizes the predicted follow-ups only; the
// simulation rolls the damage the hits deal.
int64_t waveDamageValue(int64_t level) {
  const double m = SpellBalanceData::global().ordinaryWeaponDamageMultiplier;
  return std::clamp<int64_t>(combat_math::spellDamageFor(0, level, m), 1, 9999);
}

double waveReach(const std::vector<WaveHit>& hits) {
  double reach = 0;
  for (const WaveHit& h : hits) reach = std::max(reach, h.distance);
  return reach;
}

bool castWave(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 origin, RadialWaveLook look,
              const char* kind, const std::function<void(const WaveHit&, int64_t damage)>& onHit) {
  CastTarget t;
  t.aim = origin;
  _payAndLock(character, spell, t);
  const int64_t damage = waveDamageValue(character.level());
  SpellFxPort& fx = character.spellFx();
  const auto hits = fx.buildWaveRays(look, origin);
  _broadcastSpellFx(character, _spellFxRecord(character, kind, origin, origin, waveReach(hits)));
  fx.spawnRadialWave(look, origin, hits, [onHit, damage](const WaveHit& h) {
    if (!h.creature || h.creature->dead() || h.creature->hitPoints <= 0) return;
    onHit(h, damage);
  });
  return true;
}

}  // namespace

int64_t waveHitDamage(int64_t damage, double distancePixels) {
  if (damage < 1) return damage;
  return std::clamp<int64_t>(int64_t(std::llround(double(damage) * gfbFalloff(7, distancePixels / 16))), 1, damage);
}

int64_t infernoAfterhitDamage(int64_t value) {
  if (value < 1) return 0;
  return std::clamp<int64_t>(int64_t(std::llround(double(value) / 6)), 1, value);
}

int64_t infernoScorchDamage(int64_t hitDamage) {
  if (hitDamage < 1) return 0;
  return std::clamp<int64_t>(int64_t(std::llround(double(hitDamage) / 2)), 1, hitDamage);
}

void _detonateInfernoTarget(SpellCaster& character, Creature& creature, engine::e2d::Vector2 at,
                            const std::shared_ptr<InfernoChain>& chain) {
  if (!chain->claim(creature)) return;
  const SpellDef& ball = greatFireball();
  const double radius = double(ball.areaRadius) * 16;
  _broadcastSpellFx(character, _spellFxRecord(character, "gfb", at, at, radius));
  const int64_t damage = infernoAfterhitDamage(genericRuneDamage(character.level()));
  _applyAreaBallImpact(character, at, damage, "fire", &creature, ball, radius, [caster = CasterRef(character), chain](Creature& v) {
        SpellCaster* alive = caster.get();
        if (!alive) return;
        SpellCaster& character = *alive;
    _detonateInfernoTarget(character, v, creatureCenter(v), chain);
  });
}

bool _castInfernoAt(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 origin) {
  auto chain = std::make_shared<InfernoChain>();
  return castWave(character, spell, origin, RadialWaveLook::inferno, "inferno_wave",
                  [caster = CasterRef(character), chain, id = spell.id](const WaveHit& h, int64_t damage) {
        SpellCaster* alive = caster.get();
        if (!alive) return;
        SpellCaster& character = *alive;
                    _hit(character.body(), *h.creature, waveHitDamage(damage, h.distance), "fire", id);
                    _detonateInfernoTarget(character, *h.creature, creatureCenter(*h.creature), chain);
                  });
}

bool _castFlashWaveAt(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 origin) {
  const double seconds = spell.buffDurationSeconds;
  return castWave(character, spell, origin, RadialWaveLook::flash, "flash_wave",
                  [caster = CasterRef(character), seconds, id = spell.id](const WaveHit& h, int64_t damage) {
        SpellCaster* alive = caster.get();
        if (!alive) return;
        SpellCaster& character = *alive;
                    SpellHit hit;
                    hit.statusKind = "confusion";
                    hit.statusSeconds = seconds;
                    _hit(character.body(), *h.creature, waveHitDamage(damage, h.distance), "lightning", id, hit);
                  });
}

bool _castIceWaveAt(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 origin) {
  const double seconds = spell.buffDurationSeconds;
  return castWave(character, spell, origin, RadialWaveLook::ice, "ice_wave",
                  [caster = CasterRef(character), seconds, id = spell.id](const WaveHit& h, int64_t damage) {
        SpellCaster* alive = caster.get();
        if (!alive) return;
        SpellCaster& character = *alive;
                    SpellHit hit;
                    hit.statusKind = "freeze";
                    hit.statusSeconds = seconds;
                    _hit(character.body(), *h.creature, waveHitDamage(damage, h.distance), "ice", id, hit);
                    if (h.creature->kind() != CreatureKind::remotePlayerSim)
                      _applyCrowdControl(*h.creature, true, seconds);
                  });
}

bool _castDeathWaveAt(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 origin) {
  return castWave(character, spell, origin, RadialWaveLook::death, "death_wave",
                  [caster = CasterRef(character), id = spell.id](const WaveHit& h, int64_t damage) {
        SpellCaster* alive = caster.get();
        if (!alive) return;
        SpellCaster& character = *alive;
                    _hit(character.body(), *h.creature, waveHitDamage(damage, h.distance), "death", id);
                  });
}

}  // namespace vorthune::Spells
