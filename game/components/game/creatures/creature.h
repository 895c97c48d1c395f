#pragma once
// The client actor with vitals: hit points, defences, timed crowd-control
// statuses, floating numbers and hit splashes, a target and a death. The
// simulation decides hits, deaths and statuses; a creature applies what its
// events report and presents it.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "components/game/creatures/combat_hud_name_label.h"
#include "components/game/animation/floating_damage.h"
#include "components/game/creatures/movable.h"
#include "components/game/creatures/snapped_raster.h"
#include "components/game/sfx/glow_port.h"
#include "components/game/map/water_effects.h"
#include "components/game/map/y_sorted_stage.h"
#include "components/game/creatures/pvp_policy.h"
#include "imports/item_services.h"

namespace vorthune {

class FxComponent;
class BridgeMonster;

class CreatureManager;
class Creature;

// What a creature is, for the rules that tell actors apart without casts.
enum class CreatureKind { other, character, monster, netMonsterProxy, remotePlayerSim, npcProxy };

class CreatureDeathListener {
 public:
  virtual ~CreatureDeathListener() = default;
  virtual void died(Creature& creature) = 0;
};

// The six non-physical elements in order; `physical` reads the physical
// defence percent.
inline constexpr std::array<DamageElement, 7> kDamageElements = {
    DamageElement::physical,  DamageElement::blood, DamageElement::fire, DamageElement::ice,
    DamageElement::lightning, DamageElement::earth, DamageElement::death};

// "DamageElement." and the name.

// HP fraction for the bars: 0 below a maximum of 1.
double combatHpHudRatio(int64_t hp, int64_t maxHp);
// Green at full health, through yellow and red, toward black near death.
engine::gfx::Color interpolateHpColor(double ratio);
inline engine::gfx::Color combatHpHudColor(int64_t hp, int64_t maxHp) {
  return interpolateHpColor(combatHpHudRatio(hp, maxHp));
}

class Creature : public Movable, public ReflectableBody, public StageActor, public PvpSubject {
 public:
  struct Options {
    int64_t armor = 0;
    int64_t baseDamage = 10;
    int64_t moveQueueMaxLen = Movable::kDefaultMoveQueueMaxLen;
    std::optional<double> physicalDefensePercent;
  };
  Creature(std::string displayName, int64_t maxHitPoints, CreatureManager* manager, int64_t creatureId,
           WorldManager* worldManager, double walkSpeed, int64_t tileX, int64_t tileY, const Options& options);
  ~Creature() override;

  virtual CreatureKind kind() const { return CreatureKind::other; }
  bool isPlayer() const { return kind() == CreatureKind::character || kind() == CreatureKind::remotePlayerSim; }

  // ---- statuses
  void applySlow(double seconds, double factor = 0.85);
  void applySnare(double seconds);
  void applyResolvedStun(double seconds, bool confusion = false);
  void applyStun(double seconds);
  void applyConfusionStun(double seconds);
  void applyFreeze(double seconds);
  void applyBleeding(Creature* source, double seconds, int64_t hitDamage = 0);
  // Shows (or refreshes) the mark of a status on a mounted creature, for its
  // effect floor; without a duration it lasts while the status holds.
  void presentStatusMark(StatusMarkStyle style, std::optional<double> duration = std::nullopt);
  // Whether the status a mark style shows holds now.
  bool statusMarkHolds(StatusMarkStyle style) const;
  void clearStun();
  void clearCrowdControl();
  void clearBleeding();
  // Breath of the forest on this creature: seconds left, the pulse clock,
  // the heal of each pulse and the actor id its pulses are relayed with.
  struct BreathOfForest {
    double secondsLeft = 0, accumulator = 0;
    int64_t healPerPulse = 0;
    std::optional<std::string> relayActorId;
  };
  BreathOfForest breathOfForest;
  void stopBreathOfForest();
  bool isFrozen() const { return _frozen && _stunSeconds > 0; }
  bool isStunned() const { return _stunSeconds > 0; }
  bool isConfused() const { return _confused; }
  virtual void refreshStunTint();
  virtual void refreshSpeedFromStatus();
  void presentIceShatterOnDamageHit();
  // Adds an effect made for this creature on its effect floor (mounted only).
  void addOwnFx(const std::function<std::shared_ptr<FxComponent>(std::shared_ptr<Creature>)>& make);
  double slowSeconds() const { return _slowSeconds; }
  double snareSeconds() const { return _snareSeconds; }
  // Taunted by a challenge: shown with a mark for the seconds (display only).
  double tauntSeconds() const { return _tauntSeconds; }
  void applyTaunt(double seconds);
  void clearTaunt() { _tauntSeconds = 0; }
  double stunSeconds() const { return _stunSeconds; }
  double bleedingSeconds() const { return _bleedingSeconds; }
  int64_t bleedingTicks() const { return _bleedingTicks; }

  // ---- vitals and combat
  virtual int64_t receiveDamage(int64_t amount, Creature* attacker, DamageElement element, int64_t armorPenetration = 0);
  void releasePlayerEngagement();
  virtual void callTargetLoop(double dt);
  virtual bool targetInRange() const;
  virtual void detachTargetOnDeath();
  void clearCombatAffinities();
  int64_t proficiencyFor(DamageElement e) const { return _proficiency[size_t(e)]; }
  void setProficiency(DamageElement e, int64_t v) { _proficiency[size_t(e)] = v; }
  double resistancePercentFor(DamageElement e) const {
    return e == DamageElement::physical ? physicalDefensePercent : _resistance[size_t(e)];
  }
  void setResistancePercent(DamageElement e, double v) {
    if (e == DamageElement::physical)
      physicalDefensePercent = v;
    else
      _resistance[size_t(e)] = v;
  }
  // The creature's own attack (the character's and the monsters' come from
  // the simulation; the base does nothing).
  virtual void dealDamage() {}

  // ---- death
  virtual void beginDeath(Creature* killer);
  virtual void finishDeath();
  void spawnBloodStain();
  void spawnKillBurst(std::optional<int64_t> floorId);
  void onDeathCallback();
  bool dead() const { return _dead; }
  bool deathFinished() const { return _deathFinished; }
  void addDeathListener(CreatureDeathListener* l) { _deathListeners.insert(l); }
  void removeDeathListener(CreatureDeathListener* l) { _deathListeners.erase(l); }

  // ---- overridable answers
  virtual std::optional<int64_t> fxFloorId() const { return std::nullopt; }
  virtual std::optional<std::string> talkNpcId() const { return std::nullopt; }
  virtual bool isUntargetable() const { return false; }
  virtual double classDamageReductionPercent() const { return 0; }
  virtual double damageTakenPercent() const { return 0; }
  virtual std::optional<engine::gfx::Color> damageColorOverride() const { return std::nullopt; }
  virtual std::optional<std::string> nameplateGuildTag() const { return std::nullopt; }
  virtual int64_t nameplateRebirthCount() const { return 0; }
  virtual std::string nameplateText() const;
  // What the simulation bridge reaches a monster or monster proxy
  // through; none for other creatures.
  virtual BridgeMonster* bridgeMonster() { return nullptr; }
  // The actor id of a remote player's combat proxy; none for others.
  virtual std::optional<std::string> remoteActorId() const { return std::nullopt; }
  // ---- PvpSubject
  bool isRemotePlayerProxy() const override { return kind() == CreatureKind::remotePlayerSim; }
  // The simulation floor of proxies and monsters; none for others.
  virtual std::optional<int64_t> simulationFloorId() const { return std::nullopt; }
  virtual void onTapDown();

  // ---- each frame
  void update(double dt) override;
  void tickStatusEffects(double dt);
  void updateDamageAnimations(double dt) { tickDamageAnimations(damageNumbers, dt); }
  void updateHitSplashes(double dt);

  // ---- drawing
  void render(engine::gfx::Canvas& canvas) override;
  void renderHitSplashes(engine::gfx::Canvas& canvas) const;
  // The bar and the name wait in `batch` when there is one (a crowd's pass).
  void renderHealthBar(engine::gfx::Canvas& canvas, SnappedBatch* batch = nullptr) const;
  // The name over the head at `box`, what nameplateBox gave this frame (a
  // stack placing the plate asked for it already), `lift` pixels higher.
  void renderCreatureName(engine::gfx::Canvas& canvas, const engine::gfx::Rect& box, double lift, SnappedBatch* batch);
  // Where that name is drawn, relative to the creature's position.
  engine::gfx::Rect nameplateBox();
  // That box with the guild tag and rebirth row over it: what the plate
  // keeps clear of other plates.
  engine::gfx::Rect nameplateStackBox(const engine::gfx::Rect& nameBox);

  // ---- ReflectableBody
  bool showsBody() const { return !_dead && paint.color.opacity() > 0.05; }
  engine::gfx::Offset bodyPosition() const override { return {position.x, position.y}; }
  engine::gfx::Size bodySize() const override { return {size.x, size.y}; }
  double bodyWidth() const override { return visualWidth(); }
  double bodyHeight() const override { return visualHeight(); }
  void renderBody(engine::gfx::Canvas& canvas) const override { Movable::renderBody(canvas); }

  // ---- StageActor
  engine::gfx::Rect stageBox() const override;
  int64_t stageRow() const override { return claimedVisualOccupancyTile().y(); }
  bool stageShown(std::optional<int64_t> viewedFloor) const override;
  void renderStage(engine::gfx::Canvas& canvas) override;

  // ---- target (held weakly: a removed creature is no target)
  Creature* target() const;
  void setTarget(Creature* t);

  // ---- values
  CreatureManager* manager;
  // Numbers the creature within its manager (a count, not an address), so
  // what its effects roll from it is the same on every run.
  const uint64_t fxSerial;
  std::optional<int64_t> netEntityId;
  int64_t maxHitPoints;
  int64_t hitPoints;
  int64_t shield = 0;
  int64_t attacksPerMinute = 20;
  double elapsed = 0;
  int64_t baseDamage;
  int64_t totalDamage;
  int64_t armor;
  int64_t flatElementalResistance = 0;
  double physicalDefensePercent;
  double stunReductionPercent = 0;
  int64_t attackRange = 1;
  std::string displayName;
  DamageAnimations damageNumbers;
  std::vector<HitSplashAnimation> hitSplashes;
  double naturalSpeed;
  double slowFactor = 0.85;
  CombatHudNameLabel nameLabel;
  CombatHudNameLabel badgeLabel;

 protected:
  bool _dead = false;
  bool _deathFinished = false;

 private:
  void tickBleeding(double dt);
  bool canTakeStatus() const { return !_dead && hitPoints >= 1; }

  std::array<int64_t, 7> _proficiency{};
  std::array<double, 7> _resistance{};
  std::set<CreatureDeathListener*> _deathListeners;
  double _slowSeconds = 0;
  double _bleedingSeconds = 0, _bleedingAccumulator = 0;
  int64_t _bleedingTicks = 0;
  std::weak_ptr<engine::e2d::Component> _bleedingSource;
  std::weak_ptr<engine::e2d::Component> _target;
  double _stunSeconds = 0;
  bool _confused = false, _frozen = false;
  double _snareSeconds = 0;
  double _tauntSeconds = 0;
  // The ground shadow, kept while its width and opacity stay.
  SnappedRaster _shadow;
  double _shadowWidth = -1, _shadowOpacity = -1;
  // The health bar, kept while hit points, maximum and shield stay.
  mutable SnappedRaster _healthBar;
  mutable int64_t _barHitPoints = -1, _barMaxHitPoints = -1, _barShield = -1;
};

// The floor a creature stands on in the simulation, none for creatures of
// the client only.
inline std::optional<int64_t> creatureSimulationFloorId(const Creature& c) { return c.simulationFloorId(); }
inline bool creatureIsOnPresentationFloor(const Creature& c, int64_t floorId) {
  const auto f = c.simulationFloorId();
  return !f || *f == floorId;
}

}  // namespace vorthune
