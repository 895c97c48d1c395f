// Casts this screen did not draw itself: an accepted cast of another actor
// and a monster's ranged cast reported by the simulation. Each is drawn as
// the record its caster would have relayed, so every road looks the same.
#include <algorithm>
#include <cmath>

#include "components/game/spells/remote_follow_fx.h"
#include "components/game/spells/remote_spell_fx.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spell_fx_port.h"
#include "components/game/spells/spell_presentation.h"
#include "components/game/spells/spells.h"
#include "core/spell_ids.h"
#include "net/client/net_spell_fx.h"
#include "sim/protocol/event_combat.h"

namespace vorthune::Spells {
namespace {

using engine::e2d::Vector2;

// Turns reported casts into visuals along three routes. authoritativeCastRecord maps a spell id to
// a record, which playAuthoritativeSpellCastVfx hands to playRelayedSpellFx unless the spell
// blocks tiles or is a chain. playAuthoritativeWornCastVfx takes only follow kinds that this
// mapping leaves out, so a kind belongs to one route or the other. Monster casts are sorted by
// monsterRangedFxKindFor and either reuse a relayed record or call the port directly.
double playbackRadiusTiles(int64_t spellId, double fallback) {
  const SpellDef* d = def(spellId);
  return d ? double(d->areaRadius) : fallback;
}

// The unit of the radius depends on the kind: pixels for most, plain tiles for the pull, push,
// challenge and blood aura kinds.
NetSpellFx playbackRecord(std::string kind, Vector2 from, Vector2 to, double radius = 0) {
  return spellFxRecordOnFloor(std::move(kind), 0, from, to, radius);
}

std::string playbackElement(int64_t spellId, const char* fallback) {
  const std::string e = elementForSpell(spellId);
  return e.empty() ? std::string(fallback) : e;
}

// Both the local and the remote players count; any other creature the wave reaches shows no mark.
bool monsterWaveVictim(const Creature& c) {
  const bool player = c.kind() == CreatureKind::character || c.kind() == CreatureKind::remotePlayerSim;
  return player && !c.dead() && c.hitPoints > 0;
}

// A monster's wave: its rays from the monster over every creature here,
// sparing it. The simulation has dealt the wave's hits, so the players its
// front reaches only show its mark, once each: the death wave's shards,
// the ice wave's frost for the spell's freeze.
void playMonsterWave(SpellFxPort& port, int64_t spellId, Vector2 from, const Creature* caster) {
  const RadialWaveLook look = spellId == 9026   ? RadialWaveLook::death
                              : spellId == 9028 ? RadialWaveLook::ice
                              : spellId == 9029 ? RadialWaveLook::flash
                                                : RadialWaveLook::inferno;
  const SpellDef* spell = def(spellId);
  // Stays 0 for other looks or a missing definition, which switches the frost mark off below.
  const double frost = look == RadialWaveLook::ice && spell ? spell->buffDurationSeconds : 0;
  // Shared because the wave callback can run after this function returns, and each copy of it must
  // see the same claims. The port is captured by reference, so it has to outlive the wave.
  auto shown = std::make_shared<CreatureClaims>();
  port.spawnMonsterRadialWave(look, from, caster, port.buildMonsterWaveRays(look, from, caster),
                              [&port, look, frost, shown](const WaveHit& h) {
                                // The claim comes last, so a creature that fails the earlier tests
                                // is not used up as already shown.
                                if (!h.creature || !monsterWaveVictim(*h.creature) || !shown->claim(*h.creature))
                                  return;
                                if (look == RadialWaveLook::death) port.deathWaveImpact(*h.creature, h.distance);
                                if (frost > 0) port.frostAura(*h.creature, frost);
                              });
}

}  // namespace

// Empty for an id with no kind and for the follow kinds. The worn playback also calls this with
// blank points, purely to ask whether a record exists.
std::optional<NetSpellFx> authoritativeCastRecord(int64_t spellId, Vector2 casterCentre, Vector2 target) {
  const auto kind = authoritativeSpellVfxKind(spellId);
  if (!kind) return std::nullopt;
  const std::string& k = *kind;
  const Vector2 from = casterCentre, to = target;
  if (k == "area_ball") return playbackRecord(areaBallNetKind(playbackElement(spellId, "fire")), from, to);
  if (k == "heavy_missile") return playbackRecord(heavyMissileNetKind(heavyMissileElement(spellId)), from, to);
  if (k == "blood_missile") return playbackRecord(heavyMissileNetKind("blood"), from, to);
  if (k == "heavy_death_missile") return playbackRecord("hdm", from, to);
  if (k == "sudden_death") return playbackRecord("sd", from, to);
  if (k == "shuriken") return playbackRecord("shuriken_throw", from, to);
  // Waves start and end at the caster; the target is not used.
  if (isWaveNetKind(k)) return playbackRecord(k, from, from);
  // Tiles become pixels here: the fallback of 3 gives 48.
  if (k == "force_of_nature") return playbackRecord(k, from, to, playbackRadiusTiles(spellId, 3) * 16);
  if (k == "hailstorm") return playbackRecord(k, from, to, playbackRadiusTiles(spellId, 4) * 16);
  if (k == "lightning" || k == "rock_throw" || k == "achilles_heel") return playbackRecord(k, from, to);
  if (k == "chain_lightning") return playbackRecord("chain", from, to);
  // The effect appears in place at the target, so both ends of the record are the target point.
  if (k == "wild_growth") return playbackRecord(k, to, to, playbackRadiusTiles(spellId, 1) * 16);
  if (k == "magic_wall") return playbackRecord(k, to, to);
  if (k == "rain_of_arrows") return playbackRecord(k, from, to, playbackRadiusTiles(spellId, 7) * 16);
  if (k == "ground_slam") return playbackRecord(k, to, to, playbackRadiusTiles(spellId, 4) * 16);
  // This radius stays in tiles; multiplying by 16 as above would make it sixteen times too large.
  if (k == "enemy_pull" || k == "enemy_push") return playbackRecord(k, from, from, playbackRadiusTiles(spellId, 4));
  // The radius is looked up under a fixed id, here and for the blood aura, so it does not vary
  // with the spell id passed in.
  if (k == "challenge") return playbackRecord(k, from, from, playbackRadiusTiles(9039, 6));
  if (k == "blood_aura") return playbackRecord(k, from, from, playbackRadiusTiles(9045, 5));
  if (k == "leap") return playbackRecord(k, from, to);
  // The follow kinds need a wearer on screen; the presence layer plays them.
  return std::nullopt;
}

// True means the look was handled here; false means it was not, as for a refused cast or a kind
// that has its own record.
bool playAuthoritativeWornCastVfx(SpellFxPort& port, const SpellCastEvent& e, engine::e2d::Component& caster,
                                  engine::e2d::Component* target) {
  if (!e.accepted) return false;
  const auto kind = authoritativeSpellVfxKind(e.spellId);
  if (!kind || !RemoteFollowFx::handles(*kind) || authoritativeCastRecord(e.spellId, {}, {})) return false;
  // A duration that is not finite counts as 0, which below means that none was given.
  const double relayed = std::isfinite(e.buffSeconds) ? e.buffSeconds : 0;
  // A stance switched on lasts until it is switched off (sent as 3600 s);
  // a timed one its seconds; switched off, its look ends.
  const auto stanceFor = [&](Stance s) {
    // Switched off gives 0. Switched on, 12 stays 12, 5000 is cut to 3600, and 0 or less becomes
    // 3600.
    const double seconds = !e.buffActive ? 0 : relayed > 0 ? std::min(relayed, 3600.0) : 3600.0;
    RemoteFollowFx::play(caster, RemoteFollowFx::stanceKind(s), port, false, seconds);
  };
  if (RemoteFollowFx::stanceOf(*kind)) {
    stanceFor(*RemoteFollowFx::stanceOf(*kind));
    return true;
  }
  // Reached only when the kind itself names no stance, so the id decides.
  if (e.spellId == spell_ids::kPerseverance) {
    stanceFor(Stance::perseverance);
    return true;
  }
  if (*kind == "haste" || *kind == "strong_haste") {
    // The cast flourish plays only on switching on, but the stance call must run both ways, since
    // switching off is what ends the look.
    if (e.buffActive) RemoteFollowFx::play(caster, *kind, port);
    stanceFor(Stance::haste);
    return true;
  }
  double seconds = 0;
  if (RemoteFollowFx::carriesSeconds(*kind)) {
    const SpellDef* d = def(e.spellId);
    // The reported seconds win, then the definition's, then 10. Unlike the stances, there is no
    // cap here. Kinds that carry no seconds keep 0.
    seconds = relayed > 0 ? relayed : d && d->buffDurationSeconds > 0 ? d->buffDurationSeconds : 10;
  }
  RemoteFollowFx::play(caster, *kind, port, false, seconds, 1, target);
  return true;
}

void playAuthoritativeSpellCastVfx(SpellFxPort& port, int64_t spellId, Vector2 casterCentre, Vector2 target) {
  // The simulation accepted these: the thicket and the wall block their
  // tiles here too, which a relayed record never does.
  if (spellId == spell_ids::kWildGrowth || spellId == spell_ids::kMagicWall) {
    const SpellDef* d = def(spellId);
    // Snaps to the centre of the 16-pixel tile: x = 37 lies in tile 2 and gives 40. Floor keeps
    // this right below zero, where -5 gives -8.
    const Vector2 tile((std::floor(target.x / 16) + 0.5) * 16, (std::floor(target.y / 16) + 0.5) * 16);
    if (spellId == spell_ids::kMagicWall) {
      port.magicWall(tile, d ? d->buffDurationSeconds : 15, true);
      return;
    }
    const int64_t r = d ? d->areaRadius : 1;
    // The burst opens at the exact target point, while the thicket sits on the snapped tile.
    port.burst(target, 0xFF5D4037, 0xFF8BC34A, 0.5, double(r) * 16 + 19.2, 16);
    port.wildGrowth(tile, r, d ? d->buffDurationSeconds : 15, true);
    return;
  }
  const auto kind = authoritativeSpellVfxKind(spellId);
  // A reported chain forms again among the creatures here.
  if (kind && *kind == "chain_lightning") {
    // Must return before the record path, which would otherwise play the chain as a plain relayed
    // record.
    playRemoteChainLightning(port, casterCentre, target);
    return;
  }
  RelayedPlayback playback;
  playback.drawChainFireballs = kind && *kind == "inferno_wave";
  if (auto fx = authoritativeCastRecord(spellId, casterCentre, target)) playRelayedSpellFx(*fx, port, playback);
}

// One non-finite number among those listed drops the whole event before anything is drawn.
void applyMonsterRangedCastFx(const MonsterRangedCastEvent& e, SpellFxPort& port, const Creature* caster) {
  const double numbers[] = {e.fromWorldX, e.fromWorldY, e.toWorldX, e.toWorldY, e.radiusWorld, e.dirX, e.dirY};
  for (double v : numbers)
    if (!std::isfinite(v)) return;
  // A caster present here gives the starting point, so the effect leaves the creature where this
  // screen shows it; the reported position is only the fallback.
  const Vector2 from = caster ? creatureCenter(*caster) : Vector2(e.fromWorldX, e.fromWorldY);
  const Vector2 to(e.toWorldX, e.toWorldY);
  switch (monsterRangedFxKindFor(e)) {
    case MonsterRangedFxKind::arrow:
      playRelayedSpellFx(playbackRecord("arrow", from, to), port);
      return;
    case MonsterRangedFxKind::areaBall:
      // The reported radius is in pixels and capped at 256, so 400 becomes 256 and 48 stays as it
      // is.
      playRelayedSpellFx(playbackRecord(areaBallNetKind(playbackElement(e.spellId, "physical")), from, to,
                                        std::min(e.radiusWorld, RemoteSpellFxGate::kMaxAreaRadiusPixels)),
                         port);
      return;
    case MonsterRangedFxKind::heavyMissile:
      playRelayedSpellFx(playbackRecord(e.spellId == 9018 ? std::string("hdm")
                                                           : heavyMissileNetKind(playbackElement(e.spellId, "physical")),
                                        from, to),
                         port);
      return;
    case MonsterRangedFxKind::chainLightning:
      // One bolt to the reported point; unlike a reported player chain, it is not rebuilt among
      // the creatures here.
      port.chainBolt(from, {to}, 0.07, 0.1, {});
      return;
    case MonsterRangedFxKind::cone:
      port.breathCone(playbackElement(e.spellId, "physical"), from, e.coneRangeTiles, e.dirX, e.dirY,
                      e.coneHalfAngleRadians);
      return;
    case MonsterRangedFxKind::wave: playMonsterWave(port, e.spellId, from, caster); return;
  }
}

}  // namespace vorthune::Spells
