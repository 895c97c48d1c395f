#pragma once
// The authoritative world model of one running simulation: player actors,
// monsters, floors, open instances, occupancy and the pending event lists.
// Rule sets change it and answer with events; one thread reaches it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "imports/dungeon_floors.h"
#include "sim/protocol/event.h"
#include "sim/door_authority.h"
#include "sim/protocol/event_records.h"
#include "sim/world/floor_collision_store.h"
#include "sim/world/floor_occupancy_grid.h"
#include "sim/world/floor_walk_test.h"
#include "sim/world/headless_actor.h"
#include "sim/world/instance_mini_shard.h"
#include "sim/protocol/intent_movement.h"
#include "sim/protocol/loot_filter_config.h"
#include "sim/map_signs.h"
#include "sim/respawn_destinations.h"
#include "sim/tile_keyed_map.h"
#include "sim/travel_authority.h"
#include "sim/protocol/world_outcomes.h"
#include "sim/travel_actor.h"
#include "sim/walk_speed.h"

namespace vorthune {

// What the world model keeps of a monster for placement and interest; the
// monster rules own the rest of the record.
struct HeadlessMonsterSnapshot {
  int64_t entityId = 0;
  int64_t floorId = 0;
  double worldX = 0;
  double worldY = 0;
  int64_t hp = 1;
  int64_t maxHp = 1;
  int64_t spriteId = 280;
  std::string name = "Monster";
  int64_t motionSequence = 0;
  double stepRemaining = 0;
  std::optional<double> stepFromX;
  std::optional<double> stepFromY;
  double stepSpeed = 0;
  MonsterDisposition disposition;
  bool alive() const { return hp > 0; }
};

// Read-only copy of an actor handed out through the ports.
struct ActorSnapshot {
  std::string actorId;
  int64_t floorId = 0;
  double worldX = 0;
  double worldY = 0;
  std::optional<int64_t> hp;
  std::optional<int64_t> maxHp;
  double physicalResistancePercent = 0;
  int64_t armor = 0;
  friend bool operator==(const ActorSnapshot&, const ActorSnapshot&) = default;
};

// One open dungeon instance inside the world model.
struct HeadlessInstanceShard {
  InstanceMiniShard shard;
  std::map<int64_t, std::vector<HeadlessStairLink>> stairsByFloor;
  std::optional<HeadlessStairLink> pendingExitLink;
  // The travel rules' view of the generated floors; set once they exist.
  std::optional<TravelGeneratedInstance> generated;
  bool entered = false;

  const std::string& id() const { return shard.instanceId; }
  const HeadlessInstanceState& state() const { return shard.state; }
};

enum class ActorOccupancySync { spawn, teleport, respawn, pull, reconcile };

using SimEvents = std::vector<SimEventPtr>;

class HeadlessDungeonState {
 public:
  static constexpr int64_t kFirstEntityId = 1000;
  static constexpr double kInterestRadiusSquared = 589824;  // 48 tiles of 16 units
  static constexpr const char* kVirtualPlayerPrefix = "vp-";

  struct Options {
    std::shared_ptr<FloorCollisionStore> collision;  // none: a new store
    std::optional<std::vector<HeadlessFloorEntry>> staticFloorRegistry;
    // Tells story dungeons apart for city-pad reach (none: no story dungeons).
    const StoryDungeonCatalog* storyCatalog = nullptr;
    // Level curve (none: the character progression's) and speed catalogue
    // (none: base speed only).
    const LevelCurve* levelCurve = nullptr;
    const WalkSpeedCatalog* walkSpeedCatalog = nullptr;
  };

  HeadlessDungeonState() : HeadlessDungeonState(Options{}) {}
  explicit HeadlessDungeonState(Options options);

  // --- World model ---------------------------------------------------------
  FloorCollisionStore& collision() { return *_collision; }
  const FloorCollisionStore& collision() const { return *_collision; }
  const InsertionOrderedMap<int64_t, HeadlessFloorEntry>* staticFloorsById() const {
    return _staticFloorsById ? &*_staticFloorsById : nullptr;
  }

  HeadlessActor* actorState(const std::string& actorId) { return actors.find(actorId); }
  const HeadlessActor* actorState(const std::string& actorId) const { return actors.find(actorId); }
  std::optional<ActorSnapshot> actor(const std::string& actorId) const;

  int64_t reserveEntityId() { return nextEntityId++; }
  void reserveEntityIdsThrough(int64_t entityId);
  int64_t peekNextEntityId() const { return nextEntityId; }

  SimEvents takePendingDoorEvents() { return take(pendingDoorEvents); }
  SimEvents takePendingDespawnEvents() { return take(pendingDespawnEvents); }
  SimEvents takePendingDeathEvents() { return take(pendingDeathEvents); }
  SimEvents takePendingCombatStatusEvents() { return take(pendingCombatStatusEvents); }
  SimEvents takePendingOverhealShieldEvents() { return take(pendingOverhealShieldEvents); }
  SimEvents takePendingStunProtectionEvents() { return take(pendingStunProtectionEvents); }
  SimEvents takePendingEotEndEvents() { return take(pendingEotEndEvents); }
  SimEvents takePendingUniqueProcEvents() { return take(pendingUniqueProcEvents); }

  // --- Floors and shards ---------------------------------------------------
  const HeadlessFloorEntry* staticFloorEntry(int64_t floorId) const;
  std::vector<const HeadlessFloorEntry*> staticFloors() const;
  std::vector<HeadlessStairLink> stairsOnFloor(int64_t floorId) const;
  std::vector<int64_t> neighboringFloorIdsFor(int64_t floorId) const;
  std::vector<int64_t> seeThroughLowerFloorIdsFor(int64_t floorId) const;
  // Registers a floor map once (later calls for a known floor do nothing).
  // False when the map cannot be registered (it has no obstacles layer).
  bool ensureFloorMap(int64_t floorId, const CachedFloorMap& map, const std::vector<LevelGate>& levelGates = {});
  bool isStaticWalkable(int64_t floorId, int64_t x, int64_t y) const;

  // Activates a shard under its id; a shard with the same id is replaced and
  // the new one goes last.
  HeadlessInstanceShard& activateShard(HeadlessInstanceShard shard);
  HeadlessInstanceShard* shardById(const std::string& id) { return instanceShards.find(id); }
  HeadlessInstanceShard* shardForFloor(int64_t floorId);
  HeadlessInstanceShard* focusShard();
  const HeadlessInstanceState* activeInstance() const;
  HeadlessInstanceShard* shardForCityPad(const HeadlessActor& actor);
  HeadlessInstanceShard* shardForActor(const std::string& actorId);
  HeadlessInstanceShard* shardForStaticEntry(const HeadlessActor& actor);
  HeadlessInstanceShard* shardForClass(const std::string& classId);
  HeadlessInstanceShard* shardForTravel(const HeadlessActor& actor);
  std::vector<int64_t> instanceFloorIds() const;
  std::vector<int64_t> instanceFloorIdsFor(const std::string& actorId);
  int64_t playerCountOn(const HeadlessInstanceShard& shard) const;
  bool isFull(const HeadlessInstanceShard& shard) const { return playerCountOn(shard) >= shard.state().maxCapacity; }

  // --- Actors on floors ----------------------------------------------------
  void addActor(HeadlessActor actor);
  void removeActor(const std::string& actorId);
  void registerVirtualPlayer(const std::string& botId, const std::string& opponentId, const std::string& ownerId);
  void unregisterVirtualPlayer(const std::string& actorId);
  std::string allocateVirtualPlayerId();
  // In-process bridge only: writes a pose without movement checks.
  void upsertActorPose(const std::string& actorId, int64_t floorId, double worldX, double worldY);

  void syncActorOccupancy(const std::string& actorId) { reconcileActorOccupancy(actorId, ActorOccupancySync::reconcile); }
  void reconcileActorOccupancy(const std::string& actorId, ActorOccupancySync mode);
  bool trySyncActorOccupancy(const std::string& actorId);
  void clearActorOccupancy(const std::string& actorId) { occupancy.release(actorId); }

  SimEvents relocateActorTo(const std::string& actorId, int64_t floorId, int64_t tileX, int64_t tileY);
  using Arrival = std::function<SimEvents()>;
  SimEvents relocateActor(HeadlessActor& actor, int64_t floorId, int64_t tileX, int64_t tileY,
                          const Arrival& arrival = nullptr);

  std::vector<ActorSnapshot> actorsOnFloor(int64_t floorId) const;
  std::vector<int64_t> deriveFloorInterestScopeFor(const std::string& actorId);
  SimEvents interestSnapshotsFor(const std::string& actorId);
  static SimEventPtr entitySnapshotEvent(const HeadlessMonsterSnapshot& monster);

  SimEvents tickIdlePassThrough();

  // --- Movement starts and walkability -------------------------------------
  SimEvents applyMoveStart(const MoveStartIntent& intent);
  using WalkExceptions = vorthune::WalkExceptions;
  bool canWalkTile(int64_t floorId, int64_t x, int64_t y, const WalkExceptions& except) const {
    return walkIndexes(floorId).canWalk(x, y, except);
  }
  // The floor's walk indexes, for the many tests of one search; valid while
  // the world model is not changed.
  FloorWalkIndexes walkIndexes(int64_t floorId) const {
    return {floorId,
            _collision.get(),
            _collision->walkCells(floorId),
            &walkBlockOverlays.tiles(),
            walkBlockOverlays.presence(floorId),
            &occupancy.tiles(),
            occupancy.presence(floorId)};
  }
  FloorWalkTest walkTest(int64_t floorId, WalkExceptions except) const {
    return FloorWalkTest(walkIndexes(floorId), std::move(except));
  }
  bool canWalkTile(int64_t floorId, int64_t x, int64_t y) const { return canWalkTile(floorId, x, y, WalkExceptions{}); }
  bool canCornerCutTile(int64_t floorId, int64_t x, int64_t y, bool allowStairs = true) const;
  bool inBoundsTile(int64_t floorId, int64_t x, int64_t y) const;
  const ObstacleLayer* floorObstacles(int64_t floorId) const { return _collision->obstacleLayer(floorId); }
  bool isNonPvpTile(int64_t floorId, int64_t x, int64_t y) const;
  bool stairEntersNonPvp(int64_t floorId, int64_t x, int64_t y) const;
  bool canEnterTileWithFightStatus(const HeadlessActor& actor, int64_t fromFloor, int64_t fromX, int64_t fromY,
                                   int64_t toFloor, int64_t toX, int64_t toY) const;
  // A gate's flag or a gated door's level the actor lacks, as a reason code.
  std::optional<std::string> doorPassRejection(const HeadlessActor& actor, int64_t floorId, int64_t x, int64_t y) const;
  int64_t levelOf(const HeadlessActor& actor) const;
  double stepSpeedOf(const HeadlessActor& actor) const;
  // The travel and door rules' view of an actor.
  static TravelActor travelView(const HeadlessActor& actor);
  // Door cells of the floors, as the door rules change them.
  DoorAuthorityMap& doorMap();
  // Tile key "floor:x:y" of the per-tile overlays.
  static std::string tileKey(int64_t floorId, int64_t x, int64_t y);
  TileKeyedMap<double> walkBlockOverlays;

  // --- Doors and signs ----------------------------------------------------
  SimEvents applyToggleDoor(const ToggleDoorIntent& intent);
  bool isDoorTileOccupied(int64_t floorId, int64_t x, int64_t y) const;
  bool isDoorHeldByPlayer(int64_t floorId, int64_t x, int64_t y, const std::string& exceptActorId) const;
  int64_t doorGidAt(int64_t floorId, int64_t x, int64_t y) const { return _collision->doorGidAt(floorId, x, y); }
  bool isStairTile(int64_t floorId, int64_t x, int64_t y) const { return _collision->isStairTile(floorId, x, y); }
  void setSigns(int64_t floorId, std::vector<MapSign> signs) { signsByFloor.set(floorId, std::move(signs)); }
  std::optional<SignReadNotice> applyReadSign(const ReadSignIntent& intent) const;
  // Reads a sign the actor walked up to, once per approach.
  WorldOutcomes signOutcomesAfterPlayerStep(const std::string& actorId, int64_t floorId, int64_t x, int64_t y);
  InsertionOrderedMap<int64_t, std::vector<MapSign>> signsByFloor;

  // --- Travel between floors ----------------------------------------------
  SimEvents applyTravel(const TravelIntent& intent);
  std::optional<int64_t> requiredLevelForInstancePortalTravel(const HeadlessActor& actor, const TravelIntent& intent);
  bool isCompletedInstanceExit(const HeadlessActor& actor, const TravelResolution& resolution);
  std::vector<std::string> instanceCompletionActorIds(const HeadlessInstanceShard& shard) const;
  RespawnDestination homeOf(const HeadlessActor& actor) const { return RespawnDestinationAuthority::home(actor.storyFlags); }
  // Recounts one shard's players; the capacity event when the count changed.
  SimEventPtr refreshInstanceCapacity(HeadlessInstanceShard& shard);
  // The spell rules' all-spell cooldown on a walked stair (none: raise the
  // cooldowns the actor already has).
  std::function<void(HeadlessActor&, double seconds)> applyAllSpellCooldown;

  // --- Warps -------------------------------------------------------------
  // A living actor warps to its land's respawn point (the dead respawn
  // through the revival rules instead: no events here).
  SimEvents applyTeleportToRespawn(const TeleportToRespawnIntent& intent);
  SimEvents warpActorHome(HeadlessActor& actor);
  void setActorAtRespawnDestination(HeadlessActor& actor, const RespawnDestination& to);
  const Land* landForFloor(int64_t floorId);

  // --- Instance opening and generated floors ------------------------------
  SimEvents applyOpenInstance(const OpenInstanceIntent& intent);
  struct Activation {
    int64_t cityFloorId = 0, cityX = 0, cityY = 0;
    std::string classId;
    int64_t levelCount = 1;
    int64_t seed = 0;
    bool bossKilled = false;
    std::optional<std::string> openedByActorId;
    int64_t playersInside = 0;
    std::optional<double> timeoutRemainingSeconds;
  };
  // Throws InstanceArgumentError for an unknown class; the generator's
  // errors reach the caller too.
  HeadlessInstanceShard& activateGeneratedInstance(const Activation& activation);
  void revealPendingInstanceExit(HeadlessInstanceShard& shard);
  // Rebuilds a saved instance without events; throws like activation.
  void restoreInstanceMetadata(const Activation& activation);

  // --- Instance closing, cooldowns and timers ------------------------------
  SimEvents closeIfInstanceEmpty();
  // Only someone inside, the opener or an admin may close an instance.
  SimEvents applyCloseInstance(const std::string& actorId, const std::optional<std::string>& instanceId);
  SimEvents closeShard(const std::string& shardId);
  void evictInstanceFloorRuntime(const std::vector<int64_t>& floorIds);
  SimEvents tickInstanceLifecycle(double seconds);
  SimEvents tickDungeonTimers(double seconds);
  double completionCooldownRemaining(const std::string& classId) const;
  bool isCompletionCooldownActive(const std::string& classId) const { return completionCooldownRemaining(classId) > 0; }
  SimEvents syncDungeonTimerVisibility();
  std::optional<double> dungeonTimerRemainingForActor(const std::string& actorId);
  // Where the activity rules send the players of a closing instance.
  const StoryNpcDirectory* storyNpcs = nullptr;
  // The ground-loot rules move the loot of closing floors to the city.
  std::function<SimEvents(HeadlessDungeonState&, const RespawnDestination& to, const std::vector<int64_t>& floorIds)>
      relocateInstanceLoot;

  // --- Instance bookkeeping hooks ------------------------------------------
  // Recounts the focused shard's players; the capacity event when it changed.
  SimEventPtr recountFocusedCapacity();
  // Sign events of arriving on a tile (the sign rules own them).
  std::function<SimEvents(HeadlessDungeonState&, const HeadlessActor&)> signEventsAfterStep;

  // --- Fields --------------------------------------------------------------
  InsertionOrderedMap<std::string, HeadlessActor> actors;
  InsertionOrderedMap<int64_t, HeadlessMonsterSnapshot> monsters;
  InsertionOrderedSet<std::string> virtualPlayerIds;
  InsertionOrderedMap<std::string, std::string> virtualPlayerOpponents;
  InsertionOrderedMap<std::string, std::string> virtualPlayerOwners;
  int64_t nextVirtualPlayerNumber = 1;
  InsertionOrderedMap<std::string, LootFilterConfig> parkedLootFilters;
  InsertionOrderedMap<std::string, HeadlessInstanceShard> instanceShards;
  std::optional<std::string> focusedShardId;
  InsertionOrderedMap<std::string, double> completionCooldowns;
  InsertionOrderedMap<std::string, int64_t> dungeonTimerShown;
  InsertionOrderedMap<std::string, std::string> lastSignByActor;
  FloorOccupancyGrid occupancy;
  IdlePassThroughTracker idlePassThrough;
  double simClockSeconds = 0;
  int64_t worldTick = 0;
  double worldSeconds = 0;
  int64_t xpBonusPercent = 0;
  int64_t dropBonusPercent = 0;
  bool liveMonstersRegistered = false;

  SimEvents pendingDoorEvents;
  SimEvents pendingDeathEvents;
  SimEvents pendingDespawnEvents;
  SimEvents pendingCombatStatusEvents;
  SimEvents pendingStunProtectionEvents;
  SimEvents pendingEotEndEvents;
  SimEvents pendingUniqueProcEvents;
  SimEvents pendingOverhealShieldEvents;

 private:
  static SimEvents take(SimEvents& list) {
    SimEvents out;
    out.swap(list);
    return out;
  }
  void markShardEnteredFor(const HeadlessActor& actor);
  std::vector<int64_t> persistentStack() const;

  std::optional<SimEvents> rejectMoveStep(HeadlessActor& actor, SimEvents& side, int64_t fromX, int64_t fromY,
                                         int64_t toX, int64_t toY);
  SimEventPtr moveRejected(const HeadlessActor& actor, std::string reason) const;

  std::shared_ptr<FloorCollisionStore> _collision;
  std::shared_ptr<DoorAuthorityMap> _doorMap;
  const LevelCurve* _levelCurve = nullptr;
  const WalkSpeedCatalog* _walkSpeedCatalog = nullptr;
  std::optional<InsertionOrderedMap<int64_t, HeadlessFloorEntry>> _staticFloorsById;
  const StoryDungeonCatalog* _story = nullptr;
  int64_t nextEntityId = kFirstEntityId;
};

}  // namespace vorthune
