#pragma once
// The effects a cast draws on this screen: projectiles, impacts, bursts,
// lights and the healing effect. The effect layer implements it; until it
// is wired the stand-in draws nothing, reports every glow as not started and
// lands each projectile at once, so the rules behind a cast still run.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine2d/vector2.h"

namespace engine::e2d {
class Component;
}

namespace vorthune {

class Creature;

// An area ball flies slower and larger than a heavy missile, in its own
// colours; a death bolt is a plain dark magic missile.
enum class ProjectileLook { heavyMissile, areaBall, deathBolt, shuriken, rock };

// One creature a wave's ray reaches, at its distance from the origin.
struct WaveHit {
  Creature* creature = nullptr;
  double distance = 0;
};
enum class RadialWaveLook { inferno, flash, ice, death };
// The fields and rings a cast leaves on the ground.
enum class GroundFieldLook { magicWall, wildGrowth, vineTrap, frost, bloodAura, challenge, pull, push, groundSlam };

class SpellFxPort {
 public:
  using Arrival = std::function<void(engine::e2d::Vector2 at)>;
  virtual ~SpellFxPort() = default;
  // The glow form of an effect; false when it did not start (the classic
  // form is drawn then). A blast collapses at `collapseAt` of its life.
  virtual bool startGlow(std::string_view /*effect*/, engine::e2d::Vector2 /*from*/, engine::e2d::Vector2 /*to*/,
                         double /*radius*/, double /*collapseAt*/) {
    return false;
  }
  // `target` (may be null) is followed while it lives; `onArrive` runs once.
  virtual void launchProjectile(ProjectileLook look, std::string_view element, engine::e2d::Vector2 from,
                                engine::e2d::Vector2 to, Creature* target, Arrival onArrive) = 0;
  virtual void playImpact(std::string_view element, bool steelLook, engine::e2d::Vector2 at) = 0;
  virtual void illuminate(engine::e2d::Vector2 at, uint32_t argb, double seconds, double lightRadius) = 0;
  virtual void healingEffect(Creature& on) = 0;
  // The rays of a wave from `origin` (the effect layer's propagation: 24
  // rays, stopped by walls, the death wave's at its first creature) and the
  // wave itself, which calls `onHit` as its front passes each hit.
  virtual std::vector<WaveHit> buildWaveRays(RadialWaveLook, engine::e2d::Vector2 /*origin*/) { return {}; }
  // The same for a monster's wave: `caster` (none when off screen) is the
  // one creature it spares, and it reaches creatures on every floor.
  virtual std::vector<WaveHit> buildMonsterWaveRays(RadialWaveLook, engine::e2d::Vector2 /*origin*/,
                                                    const Creature* /*caster*/) {
    return {};
  }
  // The centres of the chain a chain lightning aimed at `to` forms among
  // the living creatures here (the local hero is never a link); empty when
  // no creature stands within 16 px of `to`.
  virtual std::vector<engine::e2d::Vector2> lightningChainAt(engine::e2d::Vector2 /*to*/) { return {}; }
  // A remote hailstorm's cold: the monsters in the square of `radiusTiles`
  // around `at` are shown frozen, with their frost, for `seconds`.
  virtual void freezeMonstersAround(engine::e2d::Vector2 /*at*/, double /*radiusTiles*/, double /*seconds*/) {}
  virtual void spawnRadialWave(RadialWaveLook, engine::e2d::Vector2 /*origin*/, const std::vector<WaveHit>& hits,
                               std::function<void(const WaveHit&)> onHit) {
    for (const WaveHit& h : hits) onHit(h);
  }
  // A monster's wave, drawn over the rays `buildMonsterWaveRays` gives.
  virtual void spawnMonsterRadialWave(RadialWaveLook look, engine::e2d::Vector2 origin, const Creature* /*caster*/,
                                      const std::vector<WaveHit>& hits, std::function<void(const WaveHit&)> onHit) {
    SpellFxPort::spawnRadialWave(look, origin, hits, std::move(onHit));
  }
  // A spark burst between two colours (an implode draws inward).
  virtual void burst(engine::e2d::Vector2 /*at*/, uint32_t /*color*/, uint32_t /*coreColor*/, double /*seconds*/,
                     double /*radiusPixels*/, int /*sparks*/, bool /*implode*/ = false) {}
  // Bolts from `origin` through `points`; `onHop(i)` runs as bolt i lands
  // (at once for each hop without a picture).
  virtual void chainBolt(engine::e2d::Vector2 /*origin*/, const std::vector<engine::e2d::Vector2>& points,
                         double /*hopSeconds*/, double /*holdSeconds*/, std::function<void(int64_t)> onHop) {
    if (onHop)
      for (size_t i = 0; i < points.size(); ++i) onHop(int64_t(i));
  }
  // A plain magic missile of one colour; `onArrive` runs once.
  virtual void launchMagicMissile(uint32_t /*color*/, double /*speed*/, engine::e2d::Vector2 /*from*/,
                                  engine::e2d::Vector2 to, Creature* /*target*/, Arrival onArrive) {
    if (onArrive) onArrive(to);
  }
  // The glowing burst of a challenge, pull, push or ground slam; false when
  // none shows it (the caller draws the classic burst and ground ring).
  virtual bool skillBurst(GroundFieldLook /*look*/, engine::e2d::Vector2 /*at*/, double /*radiusPixels*/) {
    return false;
  }
  // The glowing landing of a leap at a point; false when none shows it.
  virtual bool leapLanding(engine::e2d::Vector2 /*at*/) { return false; }
  // A field or ring on the ground for `seconds`.
  virtual void groundField(GroundFieldLook /*look*/, engine::e2d::Vector2 /*at*/, double /*radiusPixels*/,
                           double /*seconds*/) {}
  // The lasting spell fields. `writesMarkers`: the simulation accepted the
  // cast (or this client owns combat), so the field may block its tiles on
  // the client's obstacle layer; a relayed field only shows. A vine field
  // stings only with `appliesLocalCombat`, as `caster`.
  virtual void wildGrowth(engine::e2d::Vector2 at, int64_t sizeTiles, double seconds, bool /*writesMarkers*/) {
    groundField(GroundFieldLook::wildGrowth, at, (double(sizeTiles) + 0.5) * 16, seconds);
  }
  virtual void magicWall(engine::e2d::Vector2 at, double seconds, bool /*writesMarkers*/) {
    groundField(GroundFieldLook::magicWall, at, 8, seconds);
  }
  virtual void vineTrap(engine::e2d::Vector2 at, int64_t sizeTiles, int64_t /*damage*/, bool /*appliesLocalCombat*/,
                        Creature* /*caster*/) {
    groundField(GroundFieldLook::vineTrap, at, double(sizeTiles) * 16, 10);
  }
  // An arrow shot at `target` (followed while it lives) or to `to`; `onHit`
  // runs once when it reaches a target still there (never when a wall
  // stops it), at once when nothing is drawn.
  virtual void arrow(engine::e2d::Vector2 /*from*/, engine::e2d::Vector2 to, Creature* /*target*/, Arrival onHit) {
    if (onHit) onHit(to);
  }
  // The archer's arrows falling over each victim centre.
  virtual void arrowRain(engine::e2d::Vector2 /*from*/, engine::e2d::Vector2 /*at*/,
                         const std::vector<engine::e2d::Vector2>& /*victims*/, double /*radiusPixels*/) {}
  // The frost arrow at `target` (followed while it lives) or to `to`;
  // `onArrive` runs once, at once when nothing is drawn.
  virtual void iceArrow(engine::e2d::Vector2 /*from*/, engine::e2d::Vector2 to, Creature* /*target*/,
                        Arrival onArrive) {
    if (onArrive) onArrive(to);
  }
  // A follow effect on its wearer (a stance's visuals, an aura, a potion,
  // a rune flash...); `active` holds while a lasting one should stay.
  virtual void followEffect(engine::e2d::Component& /*wearer*/, std::string_view /*kind*/, bool /*barkSkin*/,
                            double /*strength*/, std::function<bool()> /*active*/) {}
  // A channel or ward another player relayed ("life_drain", "consume_soul",
  // "revive_channel", "deny_death_channel") on its wearer, for `seconds`
  // (0 only ends the wearer's running one); `partner` is the channel's
  // other end (the drained or revived creature), none when not on screen.
  virtual void followChannel(engine::e2d::Component& /*wearer*/, std::string_view /*kind*/, double /*seconds*/,
                             engine::e2d::Component* /*partner*/) {}
  // The healing sparkles on any wearer (a creature or another player's
  // drawn proxy).
  virtual void healingOn(engine::e2d::Component& /*wearer*/) {}
  // The blood aura's rings following their caster for `seconds`.
  virtual void bloodAuraOn(engine::e2d::Component& /*caster*/, int64_t /*radiusTiles*/, double /*seconds*/) {}
  // The local caster's own aura, which also ends once `timeLeft` reaches 0.
  virtual void localBloodAura(engine::e2d::Component& caster, int64_t radiusTiles, double seconds,
                              std::function<double()> /*timeLeft*/) {
    bloodAuraOn(caster, radiusTiles, seconds);
  }
  // Stone striking the ground: dust and `chips` chips spread by `spread`.
  virtual void rockImpact(engine::e2d::Vector2 /*at*/, int /*chips*/, double /*seconds*/, double /*spread*/) {}
  // A monster's breath opening from `origin` along (dirX, dirY).
  virtual void breathCone(std::string_view /*element*/, engine::e2d::Vector2 /*origin*/, int64_t /*rangeTiles*/,
                          double /*dirX*/, double /*dirY*/, double /*halfAngle*/) {}
  // Frost clinging to a frozen creature for `seconds`.
  virtual void frostAura(Creature& /*creature*/, double /*seconds*/) {}
  // The death wave's shards on a creature it struck at `distance` pixels.
  virtual void deathWaveImpact(Creature& /*creature*/, double /*distance*/) {}
  // Follow-up strikes on a creature a wave struck: `strike` runs `count`
  // times, one `interval` apart, while the creature still stands.
  virtual void followUpStrikes(Creature& /*creature*/, double /*interval*/, int /*count*/,
                               std::function<void()> /*strike*/) {}
  // An invisible point a follow effect can stay at, gone after `seconds`;
  // none when nothing can be placed.
  virtual engine::e2d::Component* anchorAt(engine::e2d::Vector2 /*point*/, double /*seconds*/) { return nullptr; }
  // Moves an anchor this port made to `point` and keeps it at least
  // `seconds` more; false when it is gone or going.
  virtual bool renewAnchor(engine::e2d::Component& /*anchor*/, engine::e2d::Vector2 /*point*/, double /*seconds*/) {
    return false;
  }
};

// Tests derive from it to record the one effect they look at.
class NullSpellFx : public SpellFxPort {
 public:
  void launchProjectile(ProjectileLook, std::string_view, engine::e2d::Vector2, engine::e2d::Vector2 to, Creature*,
                        Arrival onArrive) override {
    if (onArrive) onArrive(to);
  }
  void playImpact(std::string_view, bool, engine::e2d::Vector2) override {}
  void illuminate(engine::e2d::Vector2, uint32_t, double, double) override {}
  void healingEffect(Creature&) override {}
  static NullSpellFx& instance() {
    static NullSpellFx fx;
    return fx;
  }
};

}  // namespace vorthune
