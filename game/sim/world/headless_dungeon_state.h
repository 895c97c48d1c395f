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
#include "core/rng.h"
#include "imports/dungeon_floors.h"
#include "sim/protocol/event.h"
#include "sim/door_authority.h"
#include "sim/protocol/event_records.h"
#include "sim/items/ground_loot.h"
#include "sim/world/floor_authority_map.h"
#include "sim/world/floor_collision_store.h"
#include "sim/world/headless_game_data.h"
#include "sim/world/world_neighbours.h"
#include "sim/friend_teleport.h"
#include "sim/teleport_stone_authority.h"
#include "sim/world_rates.h"
#include "sim/world/floor_occupancy_grid.h"
#include "sim/world/headless_actor.h"
#include "sim/world/instance_mini_shard.h"
#include "sim/protocol/intent_movement.h"
#include "sim/protocol/intent_social.h"
#include "sim/protocol/loot_filter_config.h"
#include "sim/map_signs.h"
#include "sim/respawn_destinations.h"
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
    // None: a new store of this world's own. A world given the shared store
    // (HeadlessGameData) without a map uses the shared map with it.
    std::shared_ptr<FloorCollisionStore> collision;
    // None: the companion map of `collision`. A map without a linked store
    // is linked to `collision`, unless it is the shared one.
    std::shared_ptr<FloorAuthorityMap> authority;
    std::optional<std::vector<HeadlessFloorEntry>> staticFloorRegistry;
    // Tells story dungeons apart for city-pad reach (none: no story dungeons).
    const StoryDungeonCatalog* storyCatalog = nullptr;
    // Level curve (none: the character progression's) and speed catalogue
    // (none: base speed only).
    const LevelCurve* levelCurve = nullptr;
    const WalkSpeedCatalog* walkSpeedCatalog = nullptr;
    // Seeds for the two random sources; none (production): drawn from the
    // process's OS-seeded generator.
    std::optional<uint64_t> randomSeed;
    std::optional<uint64_t> combatRandomSeed;
    // The rule families built elsewhere (none: their neutral answers).
    WorldNeighbours* neighbours = nullptr;
    // UTC milliseconds of the friend teleport requests (none: the system clock).
    FriendTeleportRequests::Clock utcClock;
  };

  HeadlessDungeonState() : HeadlessDungeonState(Options{}) {}
  explicit HeadlessDungeonState(Options options);

  // --- World model ---------------------------------------------------------
  FloorCollisionStore& collision() { return *_collision; }
  const FloorCollisionStore& collision() const { return *_collision; }
  FloorAuthorityMap& authority() { return *_authority; }
  const FloorAuthorityMap& authority() const { return *_authority; }
  const WorldRates& worldRates() const { return _worldRates; }
  // Stores and returns the sanitised copy: the model never holds raw rates.
  const WorldRates& setWorldRates(const WorldRates& rates);
  // The experience bonus combined with the world's experience rate.
  int64_t experienceBonusPercent() const { return WorldRateRules::combinedPercent(xpBonusPercent, _worldRates.xpRate()); }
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
  bool ensureFloorMap(int64_t floorId, const CachedFloorMap& map, const std::vector<LevelGate>& levelGates = {},
                      const TileCollision* table = nullptr);
  bool authorityHasFloor(int64_t floorId) const { return _authority->hasFloor(floorId); }
  // One door delta per registered floor of the scope, in its order (unknown
  // floors left out). Each JSON map is built once per floor revision and
  // shared, so an idle floor costs a lookup per snapshot.
  std::vector<std::shared_ptr<const boost::json::object>> floorDynamicsWireFor(
      const std::vector<int64_t>& floorIds) const;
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
  struct WalkExceptions {
    bool allowStairs = true;
    std::optional<std::string> actorId;
    std::optional<int64_t> monsterId;
    std::optional<std::string> npcId;
  };
  bool canWalkTile(int64_t floorId, int64_t x, int64_t y, const WalkExceptions& except) const;
  bool canWalkTile(int64_t floorId, int64_t x, int64_t y) const { return canWalkTile(floorId, x, y, WalkExceptions{}); }
  bool canCornerCutTile(int64_t floorId, int64_t x, int64_t y, bool allowStairs = true) const;
  bool inBoundsTile(int64_t floorId, int64_t x, int64_t y) const;
  const ObstacleLayer* floorObstacles(int64_t floorId) const { return _authority->obstacleLayerFor(floorId); }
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
  // Key of the per-tile overlays; its text is "floor:x:y".
  static FloorTile tileKey(int64_t floorId, int64_t x, int64_t y) { return {floorId, x, y}; }
  static std::string tileKeyText(int64_t floorId, int64_t x, int64_t y) { return FloorTile{floorId, x, y}.text(); }
  template <class V>
  using TileMap = InsertionOrderedMap<FloorTile, V, FloorTileHash>;
  TileMap<double> walkBlockOverlays;

  // --- Doors and signs ----------------------------------------------------
  SimEvents applyToggleDoor(const ToggleDoorIntent& intent);
  bool isDoorTileOccupied(int64_t floorId, int64_t x, int64_t y) const;
  bool isDoorHeldByPlayer(int64_t floorId, int64_t x, int64_t y, const std::string& exceptActorId) const;
  int64_t doorGidAt(int64_t floorId, int64_t x, int64_t y) const { return _authority->doorGidAt(floorId, x, y); }
  std::vector<FloorDoorState> doorsOnFloor(int64_t floorId) const { return _authority->doorsOnFloor(floorId); }
  bool isStairTile(int64_t floorId, int64_t x, int64_t y) const { return _authority->isStairTile(floorId, x, y); }
  int64_t stashGidAt(int64_t floorId, int64_t x, int64_t y) const { return _authority->stashGidAt(floorId, x, y); }
  void setSigns(int64_t floorId, std::vector<MapSign> signs) { signsByFloor.set(floorId, std::move(signs)); }
  std::optional<SignReadNotice> applyReadSign(const ReadSignIntent& intent) const;
  // Reads a sign the actor walked up to, once per approach.
  WorldOutcomes signOutcomesAfterPlayerStep(const std::string& actorId, int64_t floorId, int64_t x, int64_t y);
  PerFloor<MapSign> signsByFloor;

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

  // --- Engagement ----------------------------------------------------------
  // Combat status, targeting, or a living monster of its floor targeting it.
  bool actorEngagedWithMonsters(const HeadlessActor& actor) const;
  // Fight status, engagement, or a monster shot in flight at it.
  bool actorInCombat(const HeadlessActor& actor) const;
  // The monster rules' side of engagement (none: no monster targets anyone).
  std::function<bool(const HeadlessDungeonState&, const std::string& actorId)> monsterTargetsActor;
  std::function<bool(const HeadlessDungeonState&, const std::string& actorId)> monsterShotInFlightAt;
  std::function<void(HeadlessDungeonState&, const std::string& actorId)> clearPendingMonsterRangedImpactsFor;
  WorldNeighbours& neighbours() const { return *_neighbours; }
  // The monster and ground-loot rules' own removal and placement (none: a
  // plain erase, a plain store stamped with the loot clock).
  std::function<void(HeadlessDungeonState&, int64_t entityId)> unregisterMonsterHook;
  std::function<void(HeadlessDungeonState&, items::GroundLootSnapshot pile)> placeLootHook;

  // --- Respawn, warps and player teleports ---------------------------------
  SimEvents applyRespawn(const RespawnIntent& intent);
  SimEvents applyTeleportToPartyMember(const TeleportToPartyMemberIntent& intent);
  SimEvents applyTeleportToFriend(const TeleportToFriendIntent& intent);
  SimEvents applyRespondFriendTeleport(const RespondFriendTeleportIntent& intent);
  SimEvents applySailShip(const SailShipIntent& intent);
  bool actorMayVisitGuildIsle(const HeadlessActor& actor) const { return actor.admin; }
  struct FriendTeleportPlan {
    std::optional<std::string> targetActorId;
    std::string friendName;
    std::optional<TeleportStoneLanding> landing;
    std::optional<std::string> reason;
  };
  FriendTeleportPlan planFriendTeleport(const HeadlessActor& actor, const std::string& friendId,
                                        const std::string& friendName);
  FriendTeleportPlan planTeleportToPlayer(const HeadlessActor& actor, const HeadlessActor& target,
                                          const std::string& name);
  SimEvents teleportNextTo(HeadlessActor& actor, const FriendTeleportPlan& plan);
  // Ports the host installs: party members (the actor included) and a
  // friend's presence on the server.
  std::function<std::vector<std::string>(const std::string& actorId)> partyMembersOf;
  std::function<FriendPresence(const std::string& actorId, const std::string& friendId)> friendPresenceFor;
  FriendTeleportRequests friendTeleportRequests;

  // --- Teleport stones, hunter identity, flags and admin -------------------
  SimEventPtr teleportStoneStateEvent(const std::string& actorId) const;
  static std::vector<std::string> sortedDiscoveredStoneIds(const HeadlessActor& actor);
  SimEvents applyRequestTeleportStoneState(const RequestTeleportStoneStateIntent& intent);
  SimEvents applyActivateTeleportStone(const ActivateTeleportStoneIntent& intent);
  SimEvents applyWarpTeleportStone(const WarpTeleportStoneIntent& intent);
  SimEvents maybeUnlockHunterIdentity(const std::string& actorId);
  SimEvents syncHunterIdentity(const std::string& actorId);
  SimEvents syncPassageFlags(const std::string& actorId);
  bool storyFlag(const std::string& actorId, const std::string& flag) const;
  void setStoryFlag(const std::string& actorId, const std::string& flag, StoryFlagValue value);
  const QuestProgressEntry* questProgress(const std::string& actorId, const std::string& questId) const;
  void setQuestProgress(const std::string& actorId, const std::string& questId, QuestProgressEntry entry);
  void clearQuestProgress(const std::string& actorId, const std::string& questId);
  int64_t level(const std::string& actorId) const;
  int64_t rebirths(const std::string& actorId) const;
  std::optional<ElementProgression> progression(const std::string& actorId) const;
  bool setActorHp(const std::string& actorId, int64_t hp);
  bool autoAcceptsPartyInvites(const std::string& actorId) const;
  // Earth shards and unique items combined; never below -100.
  double totalHealingReceivedPercentForActor(const HeadlessActor& actor) const;
  InsertionOrderedSet<std::string> autoAcceptPartyInviteIds;
  // Admin operations: the admin command rules check the caller's right first.
  std::pair<SimEvents, int64_t> adminSetLevel(const std::string& actorId, int64_t level);
  std::pair<SimEvents, int64_t> adminGrantLevels(const std::string& actorId, int64_t levels);
  void adminSetInvisible(const std::string& actorId, bool invisible);
  SimEvents adminTeleportActor(const std::string& actorId, int64_t floorId, int64_t x, int64_t y);

  // --- Instance entry and login placement ---------------------------------
  struct SummonsResult {
    std::optional<std::string> reason;  // none: carried in
    SimEvents events;
  };
  SummonsResult teleportIntoActivityInstance(const std::string& actorId, const std::string& hostActorId,
                                             const std::string& instanceId);
  std::optional<std::string> instanceEntryClassAt(int64_t floorId, int64_t x, int64_t y);
  std::optional<int64_t> lockedTeleportLevelAt(const HeadlessActor& actor, int64_t floorId, int64_t x, int64_t y);
  void applyLoginSpawnIfInstanceGone(const std::string& actorId);
  bool stepOffLockedTeleport(HeadlessActor& actor);
  std::vector<int64_t> rosterForFloor(int64_t floorId) const;

  // --- Offer altars and hidden pockets ---------------------------------------
  SimEvents applyOfferAltair(const OfferAltairIntent& intent);
  const items::OfferAltair* offerAltairAt(int64_t floorId, int64_t x, int64_t y) const;
  const items::SummonAltair* summonAltairAt(int64_t floorId, int64_t x, int64_t y) const;
  bool offerDestinationOpen(const HeadlessActor& actor, int64_t floorId);
  const HiddenPocket* hiddenPocketAt(int64_t floorId, int64_t x, int64_t y) const;
  const HiddenPocket* hiddenPocketById(int64_t floorId, const std::string& pocketId) const;
  SimEvents tickHiddenPockets(double stepSeconds);
  // The rules' notices as the events that carry them.
  static SimEvents toEvents(WorldOutcomes outcomes);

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
  // Loot rolls, boss loot, monster heal and ranged intervals, arena, event.
  Rng random;
  // The default combat source: NPC and monster ticks, gambles, death drops.
  Rng combatRandom;
  items::GroundLootStore groundLoot;

  // Per-floor tables: this world's own copies of the shared ones.
  PerFloor<MapSpawnNode> spawnNodesByFloor;
  PerFloor<items::OfferAltair> offerAltairsByFloor;
  PerFloor<items::SummonAltair> summonAltairsByFloor;
  PerFloor<HiddenPocket> hiddenPocketsByFloor;
  InsertionOrderedMap<std::string, HiddenPocketVisit> hiddenPocketVisits;
  double hiddenPocketTickAccumulator = 0;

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
  SimEvents noteGateWalked(HeadlessActor& actor, int64_t x, int64_t y);
  static constexpr double kPaceEpsilon = 1e-6;

  std::shared_ptr<FloorCollisionStore> _collision;
  std::shared_ptr<FloorAuthorityMap> _authority;
  WorldNeighbours* _neighbours = nullptr;
  WorldRates _worldRates;
  const LevelCurve* _levelCurve = nullptr;
  const WalkSpeedCatalog* _walkSpeedCatalog = nullptr;
  std::optional<InsertionOrderedMap<int64_t, HeadlessFloorEntry>> _staticFloorsById;
  const StoryDungeonCatalog* _story = nullptr;
  int64_t nextEntityId = kFirstEntityId;
};

}  // namespace vorthune
