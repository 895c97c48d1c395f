#pragma once
// The client world's registry of actors: it hands out net entity ids on the
// simulation authority, answers which creatures are near a point through its
// spatial index, knows which floor the player looks at, turns taps into the
// character's target, routes hits (as intents to the simulation, or applied
// on the spot) and places effects and floating numbers per floor.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "components/game/creatures/actor_spatial_index.h"
#include "components/game/creatures/creature.h"
#include "components/game/sfx/creature_effects.h"
#include "components/game/animation/floating_damage.h"
#include "components/game/map/floor_view.h"
#include "components/game/map/path_finder.h"
#include "components/game/bridge_ports.h"
#include "platform/engine2d/component.h"

namespace vorthune {

class Monster;
class LightSources;

// What the creature manager needs of the local player character beyond a
// creature: its gear-derived attack, its stalk and channel states, its
// ground. The player character implements it.
class CharacterCombat {
 public:
  virtual ~CharacterCombat() = default;
  virtual bool isOnNonPvpGround() const { return false; }
  virtual bool isChannellingConsumeSoul() const { return false; }
  virtual void stopConsumeSoul() {}
  virtual void stopLifeDrain() {}
  virtual bool isLifeDrainTarget(const Creature&) const { return false; }
  virtual void breakStalkOnAttack() {}
  virtual void breakNightDashOnAttack() {}
  virtual bool inNightDash() const { return false; }
  // The primary weapon: none, a wand (an element and a mana cost per shot),
  // one that uses ammunition, or another.
  enum class PrimaryWeapon { none, wand, ammo, other };
  virtual PrimaryWeapon primaryWeapon() const { return PrimaryWeapon::none; }
  virtual std::optional<std::string> heldWeaponFamily() const { return std::nullopt; }
  virtual int64_t scaleOutgoingDamage(int64_t amount) const { return amount; }
  virtual void onDealtDamage(int64_t /*dealt*/, DamageElement) {}
  // A monster this character killed in a world without a simulation.
  virtual void onKillReward(const Creature& /*victim*/) {}
  virtual void notifyEquipmentUI() {}
  virtual void playTargetSound() {}
  // A spell waiting for a target; true when one was released on it.
  virtual bool tryLaunchOnTarget(Creature&) { return false; }
  virtual bool spellArmed() const { return false; }
  virtual void clearLaunchMode() {}
  virtual bool opensDoors() const { return false; }
  virtual PathFinder::AvoidTest pathAvoidExtra() const { return nullptr; }
};

// What the creature manager asks of the world it stands in: the floors on
// view, below it and in flight, whether this program runs the simulation and
// as which actor, what a dying monster, a tapped NPC voice and a monster
// snapshot mean there, and where the floors below keep their effects. Every
// way the game runs answers it through the solo world (a method left out
// does not compile); the ways differ only in its session's answers.
class CreatureWorld {
 public:
  virtual ~CreatureWorld() = default;
  // The floor on view and the floors below it (the world's one answer).
  virtual const FloorView& floorView() const = 0;
  // Whether a point of a floor below shows through the viewed floor.
  virtual bool revealsGhostAt(int64_t floor, double x, double y) const = 0;
  virtual bool isSimAuthority() const = 0;
  // The hero's own actor in the world it is connected to (none offline).
  virtual std::optional<std::string> sessionActorId() const = 0;
  // A monster died while this program is the authority (after its death ran).
  virtual void monsterDied(Monster&) = 0;
  // Whether the application runs in the background (effects are dropped then).
  virtual bool appHidden() const = 0;
  // Tapping a creature that talks for an NPC.
  virtual void talkToNpcVoice(Creature& voice, const std::string& npcId) = 0;
  // A monster for a snapshot of the viewed floor (none: it is not drawn).
  virtual std::shared_ptr<Creature> monsterFromSnapshot(const SimEvent&) = 0;
  // The floors below keep their own effects: one handed to a floor, and all
  // they hold now.
  virtual void addGhostFx(int64_t floor, const std::shared_ptr<FxComponent>&) = 0;
  virtual std::vector<std::shared_ptr<FxComponent>> ghostFx() const = 0;
};

struct DealDamageOptions {
  int64_t armorPenetration = 0;
  std::optional<std::string> attackKind;
  bool breaksStalk = true;
  DamageElement element = DamageElement::physical;
  bool preScaled = false;
  double slowFactor = 0.85;
  std::optional<int64_t> spellId;
  std::optional<std::string> statusKind;
  double statusSeconds = 0;
  std::optional<std::string> weaponHand;
};

enum class FloorFxHome { viewed, ghost, hidden };

class CreatureManager : public engine::e2d::Component, public BridgeCreatures, public FxHost {
 public:
  using CreaturePtr = std::shared_ptr<Creature>;

  // `world` is never null.
  explicit CreatureManager(std::shared_ptr<CreatureWorld> world, std::shared_ptr<PathFinder> pathFinder = nullptr,
                           LightSources* sfx = nullptr);
  ~CreatureManager() override;

  // ---- registry
  void addCreature(const CreaturePtr& creature);
  void removeCreature(Creature& creature);
  // Once only: a second call throws.
  void setCharacter(Creature* character, CharacterCombat* combat);
  Creature* character() const { return _character; }
  CharacterCombat* characterCombat() const { return _characterCombat; }
  bool contains(const Creature& c) const { return _memberIndex.count(&c) != 0; }
  const std::vector<CreaturePtr>& members() const { return _members; }
  const ActorSpatialIndex<Creature*>& spatialIndex() const { return _index; }

  // ---- net entity ids
  int64_t allocNetId();
  int64_t highestNetIdInUse() const override;
  void setNetIdSource(std::function<int64_t()> allocator) override { _sharedAllocator = std::move(allocator); }

  // ---- queries
  // Nearest first; `out` is cleared and refilled (kept for its capacity).
  void getCreaturesNear(engine::e2d::Vector2 p, int64_t distanceTiles, std::vector<Creature*>& out,
                        const Creature* except = nullptr) const;
  std::vector<Creature*> getCreaturesNear(engine::e2d::Vector2 p, int64_t distanceTiles,
                                          const Creature* except = nullptr) const;
  std::vector<Creature*> getCreaturesInDistance(const Creature& character, int64_t distanceTiles) const {
    return getCreaturesNear(character.position, distanceTiles, &character);
  }
  bool characterNextTo(double x, double y) const override;
  bool isStairTile(int64_t col, int64_t row) const;

  // ---- floors
  std::optional<int64_t> viewedFloor() const { return _world->floorView().viewFloorId(); }
  const std::vector<int64_t>& ghostFloors() const { return _world->floorView().lowerFloorIds(); }
  bool shouldPresentFxOnFloor(int64_t floor) const;
  // The lights transient effects add theirs to (none: lights are not drawn).
  LightSources* lightSources() const { return _sfx; }
  bool _isGhostPresentationFloor(int64_t floor) const;
  bool shouldPresentGhostTransientFxAt(int64_t floor, double x, double y) const;
  bool shouldPresentGhostDeathWave(std::optional<int64_t> floor) const;
  bool _mayApplyViewedMapOccupancy(const Creature& c) const;
  bool floorChangeInFlight() const override { return _world->floorView().floorChangeInFlight(); }

  // ---- the character's walks
  bool findPathAndMoveTo(GridPosition target, Creature& character, const PathFinder::AvoidTest& avoid = nullptr,
                         int64_t diagonalCost = 1, std::optional<int64_t> maxExpansions = std::nullopt,
                         std::optional<int64_t> pathLimit = std::nullopt);
  bool findPathAndMoveNearby(GridPosition target, Creature& character, const PathFinder::AvoidTest& avoid = nullptr,
                             int64_t cardinalCost = 1, int64_t diagonalCost = 1, int64_t nearbyRadius = 1);
  // A far walk to a tile nobody can stand on (a wall, a stair's frame, a
  // tree): the open tile nearest it that has a way there within the budget.
  bool findPathAndMoveNearGoal(GridPosition target, Creature& character, const PathFinder::AvoidTest& avoid,
                               int64_t diagonalCost, int64_t radius, int64_t maxExpansions, int64_t pathLimit);
  bool tryMoveToAdjacentTile(GridPosition target, Creature& character, const PathFinder::AvoidTest& avoid);
  bool _isDynamicallyOccupied(int64_t col, int64_t row) const;
  // The avoid test of a walk to a tile near a target: the caller's, other
  // creatures, stairs and the walker's own extra test.
  PathFinder::AvoidTest _nearbyAvoid(const PathFinder::AvoidTest& avoid) const;
  void reconcileAuthoritativeDynamicTiles(int64_t floorId, const std::set<std::pair<int64_t, int64_t>>& tiles) override;
  NavigationBinding navigation;
  // The path finder of the floor the character walks on.
  std::shared_ptr<PathFinder> planner() const { return navigation.pathFinder ? navigation.pathFinder : _pathFinder; }

  // ---- targeting
  // The foe (a monster or a monster proxy, alive, shown on the viewed floor)
  // whose box holds the world point; of overlapping boxes the one drawn
  // last, lowest on screen. None over bare ground, NPCs and players.
  Creature* foeAt(engine::e2d::Vector2 world) const;
  void setCharactersTarget(Creature& target);
  void submitCombatTarget(Creature* target);
  bool isLocalOwnedSummon(const Creature& c) const;
  std::string localActorId() const { return _world->sessionActorId().value_or("local"); }

  // ---- damage routing
  void dealDamage(Creature& target, int64_t amount, Creature* attacker, const DealDamageOptions& options = {});
  bool hitBlockedBySafeZone(const Creature* attacker, const Creature& target) const;
  void _applySlowFromHit(Creature& target, const std::optional<std::string>& statusKind, double slowFactor,
                         double statusSeconds);
  // The attack kind a hit carries to the simulation.
  std::string attackKindFor(const Creature* attacker, const DealDamageOptions& options) const;

  // ---- effects per floor
  void addFx(const std::shared_ptr<FxComponent>& fx, std::optional<int64_t> floorId = std::nullopt);
  void runFxOnFloor(int64_t floorId, const std::function<void()>& action);
  std::optional<int64_t> currentFxFloor() const { return _currentFxFloor; }
  void dropFxOffViewedFloor();
  void rehomePersistentGroundFx();

  // ---- floating damage
  void presentEntityDamageOnMonster(bool crit, int64_t amount, const std::string& element, int64_t entityId,
                                    Creature* monster, std::optional<engine::e2d::Vector2> fallbackOrigin = std::nullopt);
  void presentDetachedDamage(int64_t amount, bool crit, DamageElement element, engine::e2d::Vector2 origin,
                             int64_t stackIndex);
  void presentMonsterHeal(int64_t amount, Creature& creature);
  void detachFloatingDamage(Creature& creature);
  std::optional<engine::e2d::Vector2> lastMonsterHudOrigin(int64_t entityId) const;
  const std::vector<DetachedDamageHud>& detachedDamageHuds() const { return _detachedHuds; }

  void update(double dt) override;

  // ---- BridgeCreatures
  BridgeMonster* findMonster(int64_t entityId) override;
  std::optional<std::pair<double, double>> hitPoint(int64_t entityId) override;
  // The monster creature of a simulation entity id, through the same index.
  std::shared_ptr<Creature> monsterCreature(int64_t entityId);
  // The combat counterpart of another player, by its actor id (a scan: asked
  // once or twice per event, never per frame).
  std::shared_ptr<Creature> remotePlayer(const std::string& actorId) const;
  void forEachMonster(const std::function<void(BridgeMonster&)>& visit) override;
  void forEachMonsterOnFloor(int64_t floorId, const std::function<void(BridgeMonster&)>& visit) override;
  // The registered monsters of a simulation floor, in the order they joined
  // it (empty for a floor without any).
  const std::vector<Monster*>& monstersOnFloor(int64_t floorId) const;
  // A registered monster moved to another simulation floor.
  void monsterFloorChanged(Monster& monster, int64_t fromFloor);
  void removeMonster(int64_t entityId) override;
  void spawnMonsterFromSnapshot(const SimEvent& entitySnapshot) override;

  // The world the manager stands in.
  CreatureWorld& world() const { return *_world; }
  // The shared PvP policy's answers.
  bool pvpAllowsTarget(const Creature& c) const { return PvpPolicy::canTarget(c); }
  bool pvpAllowsHarm(const Creature& c) const { return PvpPolicy::canHarm(c); }

  // effect targets
  // The glow engine's spawners for the effects hung under the manager (none:
  // they paint their canvas versions).
  GlowSpawners* glows = nullptr;
  GlowSpawners* glowSpawners() const override { return glows; }
  engine::e2d::Component* combatFxLayer = nullptr;
  // The layer that draws the floors below (their effects reach it through
  // the world's `addGhostFx`); none before it is mounted.
  engine::e2d::Component* ghostLayer = nullptr;

  // The next creature's number for its seeded looks (see Creature::fxSerial).
  uint64_t takeFxSerial() { return ++_fxSerials; }

 private:
  uint64_t _fxSerials = 0;
  void submit(std::shared_ptr<const SimIntent> intent, const Creature& via) const;
  bool hasSubmitter(const Creature& via) const;
  std::optional<int64_t> planningFloor() const { return navigation.floorId ? navigation.floorId : viewedFloor(); }
  void unindexEntity(Creature& c);

  std::shared_ptr<CreatureWorld> _world;
  std::shared_ptr<PathFinder> _pathFinder;
  LightSources* _sfx;
  Creature* _character = nullptr;
  CharacterCombat* _characterCombat = nullptr;
  std::vector<CreaturePtr> _members;
  std::unordered_map<const Creature*, size_t> _memberIndex;
  std::unordered_map<int64_t, Monster*> _monsterByEntity;
  std::unordered_map<int64_t, Creature*> _proxyByEntity;
  std::unordered_map<int64_t, std::vector<Monster*>> _monstersByFloor;
  // The visit lists of forEachMonster, one per nesting depth, kept for their
  // capacity (a visit may remove monsters, so it walks a snapshot).
  std::vector<std::vector<Monster*>> _visitScratch;
  size_t _visitDepth = 0;
  void fileMonsterFloor(Monster& m, int64_t floorId);
  void unfileMonsterFloor(Monster& m, int64_t floorId);
  ActorSpatialIndex<Creature*> _index;
  // Files each member again as it moves (only creatures are members).
  struct IndexWatch final : MovableIndex {
    explicit IndexWatch(ActorSpatialIndex<Creature*>& i) : index(i) {}
    void moved(Movable& actor) override { index.update(static_cast<Creature*>(&actor)); }
    ActorSpatialIndex<Creature*>& index;
  } _indexWatch{_index};
  int64_t _netIdCounter = 1;
  std::function<int64_t()> _sharedAllocator;
  std::optional<int64_t> _dynamicFloor;
  std::set<std::pair<int64_t, int64_t>> _dynamicTiles;
  std::optional<int64_t> _currentFxFloor;
  std::vector<DetachedDamageHud> _detachedHuds;
  std::unordered_map<int64_t, engine::e2d::Vector2> _lastHudOrigins;
  mutable std::vector<Creature*> _nearScratch;
};

}  // namespace vorthune
