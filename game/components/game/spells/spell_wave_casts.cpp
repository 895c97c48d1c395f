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
#include "sim/combat/spell_damage_authority.h"

namespace vorthune::Spells {
namespace {

// The client's own value sizes the predicted follow-ups only; the
// simulation rolls the damage the hits deal.
int64_t waveDamageValue(int64_t spellId, int64_t level) {
  // An id without a case here gets the death wave's value, so a new wave needs its own case as
  // well as its cast function.
  switch (spellId) {
    case 9030: return infernoRippleDamage(level);
    case 9029: return flashWaveDamage(level);
    case 9028: return iceWaveDamage(level);
    default: return deathWaveDamage(level);
  }
}

// The farthest distance of the rays, sent to other screens as the size of the wave. Rays that
// stopped without a creature count too, and an empty list gives 0.
double waveReach(const std::vector<WaveHit>& hits) {
  double reach = 0;
  for (const WaveHit& h : hits) reach = std::max(reach, h.distance);
  return reach;
}

// The frame shared by the four waves: it pays and locks, fixes the damage at the caster's present
// level, builds the rays, broadcasts the effect and then spawns the wave. The rays come before the
// broadcast because its record carries their reach. It returns true whether or not any ray meets a
// creature, as the cast is already paid for.
bool castWave(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 origin, RadialWaveLook look,
              const char* kind, const std::function<void(const WaveHit&, int64_t damage)>& onHit) {
  CastTarget t;
  t.aim = origin;
  _payAndLock(character, spell, t);
  const int64_t damage = waveDamageValue(spell.id, character.level());
  SpellFxPort& fx = character.spellFx();
  const auto hits = fx.buildWaveRays(look, origin);
  _broadcastSpellFx(character, _spellFxRecord(character, kind, origin, origin, waveReach(hits)));
  // Both `onHit` and `damage` are captured by value, so the callback stays valid after this
  // function has returned.
  fx.spawnRadialWave(look, origin, hits, [onHit, damage](const WaveHit& h) {
    // A ray may carry no creature, and an earlier ray or strike may have felled the one it
    // carries, so `onHit` can rely on a creature that still stands.
    if (!h.creature || h.creature->dead() || h.creature->hitPoints <= 0) return;
    onHit(h, damage);
  });
  return true;
}

}  // namespace

// Kept within 1 to 9999, so a base value of 0 still predicts a hit of 1.
int64_t infernoRippleDamage(int64_t level) {
  return std::clamp<int64_t>(SpellDamageAuthority::baseDamageForSpell(9030, level), 1, 9999);
}
int64_t flashWaveDamage(int64_t level) {
  return std::clamp<int64_t>(SpellDamageAuthority::baseDamageForSpell(9029, level), 1, 9999);
}
int64_t iceWaveDamage(int64_t level) {
  return std::clamp<int64_t>(SpellDamageAuthority::baseDamageForSpell(9028, level), 1, 9999);
}
// Has no bounds of its own, unlike its three siblings; waveHitDamage passes a value below 1
// through as it is.
int64_t deathWaveDamage(int64_t level) { return SpellDamageAuthority::baseDamageForSpell(9026, level); }

// Scales the damage by the falloff at the distance in tiles (16 px each, so 48 px is 3 tiles) and
// rounds it. The result stays between 1 and the full damage: a far hit never drops to 0 and a near
// one never exceeds the wave's value. Values below 1 leave first, because a clamp whose lower
// bound is above its upper one is undefined.
int64_t waveHitDamage(int64_t damage, double distancePixels) {
  if (damage < 1) return damage;
  return std::clamp<int64_t>(int64_t(std::llround(double(damage) * gfbFalloff(7, distancePixels / 16))), 1, damage);
}

// A sixth of the value, rounded, but at least 1: 100 gives 17, and 2 would round to 0 and gives 1.
// Below 1 there is no damage.
int64_t infernoAfterhitDamage(int64_t value) {
  if (value < 1) return 0;
  return std::clamp<int64_t>(int64_t(std::llround(double(value) / 6)), 1, value);
}

// Half of the hit, with halves rounded up: 5 gives 3 and 1 gives 1.
int64_t infernoScorchDamage(int64_t hitDamage) {
  if (hitDamage < 1) return 0;
  return std::clamp<int64_t>(int64_t(std::llround(double(hitDamage) / 2)), 1, hitDamage);
}

namespace {

// `strike` on the caster and the creature, later, while both are still
// there and the creature stands (at 0 hit points it gets nothing more).
std::function<void()> whileStanding(SpellCaster& character, Creature& creature,
                                    std::function<void(SpellCaster&, Creature&)> strike) {
  // Holds only weak references, so a waiting strike keeps neither side alive. Both are looked up
  // anew on every call, and the locked pointer `v` keeps the creature in being until `strike`
  // returns.
  return [caster = CasterRef(character), ref = creature.weak_from_this(), strike = std::move(strike)] {
    SpellCaster* alive = caster.get();
    auto v = std::dynamic_pointer_cast<Creature>(ref.lock());
    if (alive && v && !v->dead() && v->hitPoints > 0) strike(*alive, *v);
  };
}

}  // namespace

// `dealDamage` and `drawn` are separate so that several rays on one creature can each burn it
// while only one of them draws the flames.
void _spawnInfernoScorch(SpellCaster& character, Creature& creature, int64_t damage, double interval, bool dealDamage,
                         bool drawn) {
  if (!dealDamage && !drawn) return;
  character.spellFx().followUpStrikes(
      creature, interval, 3,
      whileStanding(character, creature, [damage, dealDamage, drawn](SpellCaster& c, Creature& v) {
        // The position is read before the hit, so the burst appears where the creature stood when
        // it was struck.
        const engine::e2d::Vector2 at = creatureCenter(v);
        if (dealDamage) _hit(c.body(), v, damage, "fire", 9030);
        if (!drawn) return;
        c.spellFx().burst(at, 0xFFFF5500, 0xFFFFDD55, 0.35, 16, 10);
        c.spellFx().illuminate(at, 0x78FF5A14, 0.3, 1.6);
      }));
}

void _spawnFlashFollowUps(SpellCaster& character, Creature& creature, int64_t damage, double interval, bool dealDamage,
                          bool drawn) {
  if (!dealDamage && !drawn) return;
  character.spellFx().followUpStrikes(
      creature, interval, 3,
      whileStanding(character, creature, [damage, dealDamage, drawn](SpellCaster& c, Creature& v) {
        // The bolt is aimed at where the creature stands now. The landing goes through
        // whileStanding a second time, since either side may be gone by then, and reads the
        // position afresh for its burst.
        const engine::e2d::Vector2 centre = creatureCenter(v);
        // A bolt from 128 px above strikes as it lands.
        auto land = whileStanding(c, v, [damage, dealDamage, drawn](SpellCaster& c2, Creature& v2) {
          const engine::e2d::Vector2 at = creatureCenter(v2);
          if (dealDamage) _hit(c2.body(), v2, damage, "lightning", 9029);
          if (!drawn) return;
          c2.spellFx().burst(at, 0xFFB8860B, 0xFFFFF0A0, 0.4, 14, 14);
          c2.spellFx().illuminate(at, 0x8CFFDC3C, 0.35, 2.2);
        });
        c.spellFx().chainBolt({centre.x, centre.y - 128}, {centre}, 0.08, 0.2, [land](int64_t) { land(); });
      }));
}

// Claiming the creature comes first and ends the recursion: the fireball's impact calls back here
// for each creature it reaches, and one already claimed in this chain returns at once. Two
// neighbours therefore burst once each instead of setting each other off without end. The
// callback's shared pointer keeps the chain alive until the last impact.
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

// Two sets of claims are shared by all rays of the cast: `chain` lets a creature burst once,
// `drawn` lets its scorch be drawn once. The hit and the scorch damage are still dealt for each
// ray that reaches it.
bool _castInfernoAt(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 origin) {
  auto chain = std::make_shared<InfernoChain>();
  auto drawn = std::make_shared<CreatureClaims>();
  return castWave(character, spell, origin, RadialWaveLook::inferno, "inferno_wave",
                  [caster = CasterRef(character), chain, drawn, id = spell.id](const WaveHit& h, int64_t damage) {
                    SpellCaster* alive = caster.get();
                    if (!alive) return;
                    SpellCaster& character = *alive;
                    const int64_t hitDamage = waveHitDamage(damage, h.distance);
                    _hit(character.body(), *h.creature, hitDamage, "fire", id);
                    _detonateInfernoTarget(character, *h.creature, creatureCenter(*h.creature), chain);
                    // The scorch takes half of the hit after falloff, so a distant creature also
                    // burns less. The wave's duration serves as the interval, with 1 second in
                    // place of a zero.
                    _spawnInfernoScorch(character, *h.creature, infernoScorchDamage(hitDamage),
                                        infernoWave().buffDurationSeconds > 0 ? infernoWave().buffDurationSeconds : 1,
                                        true, drawn->claim(*h.creature));
                  });
}

bool _castFlashWaveAt(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 origin) {
  const double seconds = spell.buffDurationSeconds;
  auto drawn = std::make_shared<CreatureClaims>();
  return castWave(character, spell, origin, RadialWaveLook::flash, "flash_wave",
                  [caster = CasterRef(character), seconds, drawn, id = spell.id](const WaveHit& h, int64_t damage) {
                    SpellCaster* alive = caster.get();
                    if (!alive) return;
                    SpellCaster& character = *alive;
                    SpellHit hit;
                    hit.statusKind = "confusion";
                    hit.statusSeconds = seconds;
                    _hit(character.body(), *h.creature, waveHitDamage(damage, h.distance), "lightning", id, hit);
                    // Half of the wave's full damage, not of the weakened hit: at 80 the
                    // follow-ups carry 40 at any distance. The upper bound is raised to at least 1
                    // to keep the clamp valid when damage is 0.
                    const int64_t followUp =
                        std::clamp<int64_t>(std::llround(double(damage) / 2), 1, std::max<int64_t>(damage, 1));
                    _spawnFlashFollowUps(character, *h.creature, followUp, seconds > 0 ? seconds : 2, true,
                                         drawn->claim(*h.creature));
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
                    // A simulated remote player still takes the hit with its freeze status, but no
                    // crowd control is applied to it here.
                    if (h.creature->kind() != CreatureKind::remotePlayerSim)
                      _applyCrowdControl(*h.creature, true, seconds);
                  });
}

bool _castDeathWaveAt(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 origin) {
  // The rays that stop at one creature strike it together: one burst of shards.
  auto drawn = std::make_shared<CreatureClaims>();
  return castWave(character, spell, origin, RadialWaveLook::death, "death_wave",
                  [caster = CasterRef(character), drawn, id = spell.id](const WaveHit& h, int64_t damage) {
                    SpellCaster* alive = caster.get();
                    if (!alive) return;
                    SpellCaster& character = *alive;
                    _hit(character.body(), *h.creature, waveHitDamage(damage, h.distance), "death", id);
                    // Only the drawing is claimed; the hit above is dealt for every ray.
                    if (drawn->claim(*h.creature)) character.spellFx().deathWaveImpact(*h.creature, h.distance);
                  });
}

}  // namespace vorthune::Spells
