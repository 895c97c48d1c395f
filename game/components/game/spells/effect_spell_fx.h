#pragma once
// The effects a cast draws, made from the animation effects and placed
// through the creature manager on the floor on view: missiles that fly and
// stop at walls, bursts at impacts, the healing sparks and the radial waves
// whose hits fire as the front passes. Without a manager (a world not yet
// built) every projectile lands at once, as with the null effects.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "components/game/animation/death_wave.h"
#include "components/game/sfx/fields/spell_field.h"
#include "components/game/spells/spell_fx_port.h"

namespace vorthune {

class CreatureManager;
class MapLayer;

class EffectSpellFx final : public SpellFxPort {
 public:
  using ObstaclesLayer = std::function<std::shared_ptr<const MapLayer>()>;
  EffectSpellFx(CreatureManager* creatures, ObstaclesLayer obstacles);

  // The blasts of heavy missiles and area balls ("heavy_missile_blast_fire",
  // "area_ball_blast_death"); false when no glow started.
  bool startGlow(std::string_view effect, engine::e2d::Vector2 from, engine::e2d::Vector2 to, double radius,
                 double collapseAt) override;
  void launchProjectile(ProjectileLook look, std::string_view element, engine::e2d::Vector2 from,
                        engine::e2d::Vector2 to, Creature* target, Arrival onArrive) override;
  void playImpact(std::string_view element, bool steelLook, engine::e2d::Vector2 at) override;
  void illuminate(engine::e2d::Vector2 at, uint32_t argb, double seconds, double lightRadius) override;
  void healingEffect(Creature& on) override;
  std::vector<WaveHit> buildWaveRays(RadialWaveLook look, engine::e2d::Vector2 origin) override;
  std::vector<WaveHit> buildMonsterWaveRays(RadialWaveLook look, engine::e2d::Vector2 origin,
                                            const Creature* caster) override;
  void spawnRadialWave(RadialWaveLook look, engine::e2d::Vector2 origin, const std::vector<WaveHit>& hits,
                       std::function<void(const WaveHit&)> onHit) override;
  void spawnMonsterRadialWave(RadialWaveLook look, engine::e2d::Vector2 origin, const Creature* caster,
                              const std::vector<WaveHit>& hits, std::function<void(const WaveHit&)> onHit) override;
  std::vector<engine::e2d::Vector2> lightningChainAt(engine::e2d::Vector2 to) override;
  void freezeMonstersAround(engine::e2d::Vector2 at, double radiusTiles, double seconds) override;
  // Potions, runes, gems, haste, light, perseverance, teleport, flourishes,
  // the deny-death moments and stances on their wearer.
  void followEffect(engine::e2d::Component& wearer, std::string_view kind, bool barkSkin, double strength,
                    std::function<bool()> active) override;
  // Relayed channels, one drain and one revive per wearer; the ward keeps
  // its own one-per-wearer rule. Seconds are held to the longest channel.
  void followChannel(engine::e2d::Component& wearer, std::string_view kind, double seconds,
                     engine::e2d::Component* partner) override;

  void healingOn(engine::e2d::Component& wearer) override;
  void bloodAuraOn(engine::e2d::Component& caster, int64_t radiusTiles, double seconds) override;
  void localBloodAura(engine::e2d::Component& caster, int64_t radiusTiles, double seconds,
                      std::function<double()> timeLeft) override;
  void rockImpact(engine::e2d::Vector2 at, int chips, double seconds, double spread) override;
  void breathCone(std::string_view element, engine::e2d::Vector2 origin, int64_t rangeTiles, double dirX, double dirY,
                  double halfAngle) override;
  void deathWaveImpact(Creature& creature, double distance) override;
  void frostAura(Creature& creature, double seconds) override;
  void followUpStrikes(Creature& creature, double interval, int count, std::function<void()> strike) override;
  engine::e2d::Component* anchorAt(engine::e2d::Vector2 point, double seconds) override;
  bool renewAnchor(engine::e2d::Component& anchor, engine::e2d::Vector2 point, double seconds) override;

  void burst(engine::e2d::Vector2 at, uint32_t color, uint32_t coreColor, double seconds, double radiusPixels,
             int sparks, bool implode = false) override;
  void chainBolt(engine::e2d::Vector2 origin, const std::vector<engine::e2d::Vector2>& points, double hopSeconds,
                 double holdSeconds, std::function<void(int64_t)> onHop) override;
  void launchMagicMissile(uint32_t color, double speed, engine::e2d::Vector2 from, engine::e2d::Vector2 to,
                          Creature* target, Arrival onArrive) override;
  void groundField(GroundFieldLook look, engine::e2d::Vector2 at, double radiusPixels, double seconds) override;
  bool skillBurst(GroundFieldLook look, engine::e2d::Vector2 at, double radiusPixels) override;
  bool leapLanding(engine::e2d::Vector2 at) override;
  void arrowRain(engine::e2d::Vector2 from, engine::e2d::Vector2 at, const std::vector<engine::e2d::Vector2>& victims,
                 double radiusPixels) override;
  void iceArrow(engine::e2d::Vector2 from, engine::e2d::Vector2 to, Creature* target, Arrival onArrive) override;
  void wildGrowth(engine::e2d::Vector2 at, int64_t sizeTiles, double seconds, bool writesMarkers) override;
  void magicWall(engine::e2d::Vector2 at, double seconds, bool writesMarkers) override;
  void vineTrap(engine::e2d::Vector2 at, int64_t sizeTiles, int64_t damage, bool appliesLocalCombat,
                Creature* caster) override;
  void arrow(engine::e2d::Vector2 from, engine::e2d::Vector2 to, Creature* target, Arrival onHit) override;

  // Effects the manager took (a dropped one is not counted).
  int64_t effectsPlaced() const { return _placed; }

 private:
  bool place(const std::shared_ptr<FxComponent>& fx);
  // The floor a field lies on: the presenting floor, else the viewed one.
  int64_t fieldFloor() const;
  SpellFieldPorts fieldPorts() const;
  void spawnWave(RadialWaveLook look, engine::e2d::Vector2 origin, const std::vector<WaveHit>& hits,
                 std::function<void(const WaveHit&)> onHit, const Creature* caster, bool monsterWave);
  // The rays from `origin` sparing `caster`: a player's wave (the hero's
  // when no caster is given) over the creatures on the viewed floor, a
  // monster's over those on every floor.
  std::vector<DeathWaveRay> rays(RadialWaveLook look, engine::e2d::Vector2 origin, const Creature* caster = nullptr,
                                 bool monsterWave = false) const;

  CreatureManager* _creatures;
  ObstaclesLayer _obstacles;
  int64_t _placed = 0;
};

const RadialWaveConfig& radialWaveConfigFor(RadialWaveLook look);

}  // namespace vorthune
