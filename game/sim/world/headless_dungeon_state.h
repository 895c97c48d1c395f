#pragma once
// The authoritative world model of one running simulation: player actors,
// monsters, floors, open instances, occupancy and the pending event lists.
// Rule sets change it and answer with events; one thread reaches it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <iterator>
#include <optional>
#include <boost/json/fwd.hpp>
#include <set>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "core/rng.h"
#include "imports/creature_balance.h"
#include "imports/dungeon_floors.h"
#include "dungeon/generated_floor_data.h"
#include "sim/protocol/event.h"
#include "sim/door_authority.h"
#include "sim/protocol/event_records.h"
#include "sim/world/floor_authority_map.h"
#include "sim/world/floor_collision_store.h"
#include "sim/world/headless_game_data.h"
#include "sim/friend_teleport.h"
#include "sim/teleport_stone_authority.h"
#include "sim/world_rates.h"
#include "sim/world/floor_occupancy_grid.h"
#include "sim/world/floor_walk_test.h"
#include "sim/world/actor_snapshot.h"
#include "sim/world/headless_actor.h"
#include "sim/world/headless_instance_shard.h"
#include "sim/world/world_state_fwd.h"
#include "sim/world/instance_mini_shard.h"
#include "sim/world/tile_overlay_map.h"
#include "sim/world/world_actor_changes.h"
#include "sim/world/world_combat_part.h"
#include "sim/world/world_loot_part.h"
#include "sim/world/world_monster_part.h"
#include "sim/world/world_spell_overlay_part.h"
#include "sim/world/world_teleport_part.h"
#include "sim/world/headless_rule_ports.h"
#include "sim/world/headless_world_options.h"
#include "sim/npcs/npc_snapshot.h"
#include "sim/protocol/intent_items.h"
#include "sim/protocol/intent_combat.h"
#include "sim/combat/actor_hit_apply.h"
#include "sim/progression/combat_skills.h"
#include "sim/protocol/intent_movement.h"
#include "sim/map_signs.h"
#include "sim/respawn_destinations.h"
#include "sim/travel_authority.h"
#include "sim/protocol/world_outcomes.h"
#include "sim/travel_actor.h"
#include "sim/world/world_hunt_part.h"
#include "sim/weather.h"
#include "sim/quests/arena_match.h"
#include "sim/quests/night_reign_rules.h"

namespace vorthune {

// Taken and handed out by reference only: their rule families' headers stay with the files that use them.
class WalkSpeedCatalog;
class WorldNeighbours;
class WorldPortOverrides;
struct LiveMonsterSeed;
struct PlannedMonster;
struct QuestAuthorityPorts;
struct RespondFriendTeleportIntent;
struct SavedMonsterWorld;
struct ShopAuthorityPorts;
struct TeleportToFriendIntent;
struct TeleportToPartyMemberIntent;
namespace items {
struct KeptPile;
}  // namespace items

enum class ActorOccupancySync { spawn, teleport, respawn, pull, reconcile };

class CombatAuthorityPortsBase;

// The families' records and fields live in their parts (world_*_part.h);
// the rules' doors are declared here.
class HeadlessDungeonState : public WorldMonsterPart,
                             public WorldLootPart,
                             public WorldCombatPart,
                             public WorldHuntPart,
                             public WorldSpellOverlayPart,
                             public WorldTeleportPart {
 public:
  static constexpr int64_t kFirstEntityId = 1000;
  static constexpr double kInterestRadiusSquared = 589824;  // 48 tiles of 16 units
  static constexpr const char* kVirtualPlayerPrefix = "vp-";

  using Options = HeadlessWorldOptions;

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
  int64_t experienceBonusPercent() const {
    return WorldRateRules::combinedPercent(xpBonusPercent, _worldRates.xpRate());
  }
  const InsertionOrderedMap<int64_t, DungeonFloor>* staticFloorsById() const {
    return _staticFloorsById ? &*_staticFloorsById : nullptr;
  }

  HeadlessActor* actorState(const std::string& actorId) { return actors.find(actorId); }
  const HeadlessActor* actorState(const std::string& actorId) const { return actors.find(actorId); }
  // The actor a monster targets, or null: through the monster's slot hint,
  // since every targeting monster asks each step.
  HeadlessActor* targetActorOf(const HeadlessMonsterSnapshot& m) {
    return m.targetActorId ? actors.find(*m.targetActorId, m.targetActorSlot) : nullptr;
  }
  const HeadlessActor* targetActorOf(const HeadlessMonsterSnapshot& m) const {
    return m.targetActorId ? actors.find(*m.targetActorId, m.targetActorSlot) : nullptr;
  }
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
  const DungeonFloor* staticFloorEntry(int64_t floorId) const;
  std::vector<const DungeonFloor*> staticFloors() const;
  std::vector<DungeonStair> stairsOnFloor(int64_t floorId) const;
  // A world without a floor registry (solo play) learns the stairs that
  // open an instance from the host as each floor is handed to it: the free
  // use of an entrance stair is checked against them.
  void setHandedEntranceStairs(int64_t floorId, std::vector<DungeonStair> stairs);
  std::vector<DungeonStair> entranceStairsOnFloor(int64_t floorId) const;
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

  void syncActorOccupancy(const std::string& actorId) {
    reconcileActorOccupancy(actorId, ActorOccupancySync::reconcile);
  }
  void reconcileActorOccupancy(const std::string& actorId, ActorOccupancySync mode);
  bool trySyncActorOccupancy(const std::string& actorId);
  void clearActorOccupancy(const std::string& actorId) { occupancy.release(actorId); }

  SimEvents relocateActorTo(const std::string& actorId, int64_t floorId, int64_t tileX, int64_t tileY);
  using Arrival = std::function<SimEvents()>;
  SimEvents relocateActor(HeadlessActor& actor, int64_t floorId, int64_t tileX, int64_t tileY,
                          const Arrival& arrival = nullptr);

  std::vector<int64_t> deriveFloorInterestScopeFor(const std::string& actorId);
  SimEvents interestSnapshotsFor(const std::string& actorId);
  static SimEventPtr entitySnapshotEvent(const HeadlessMonsterSnapshot& monster);
  // The actor's hit points and mana as a heal report, from the actor itself
  // when `selfSourced` (a proc or a resource change), else from no one.
  static SimEventPtr vitalsEvent(const HeadlessActor& actor, bool selfSourced);
  // The cast event that tells a client one of the actor's buffs has ended.
  static SimEventPtr buffEndedEvent(const HeadlessActor& actor, int64_t spellId, const char* kind,
                                    int64_t floorId = 0, double cooldownRemaining = 0);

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
            _authority->walkCells(floorId),
            &walkBlockOverlays,
            &occupancy.tiles(),
            occupancy.cells(floorId),
            walkBlockOverlays.presence(floorId)};
  }
  FloorSanctuaryTest sanctuaryTest(int64_t floorId) const;
  FloorProjectileTest projectileBlockTest(int64_t floorId) const;
  // The epochs of the terrain a line crosses (the floors' cells, walk
  // blocks and magic walls; see terrain_epoch.h): an answer of a line test
  // remembered with them, and its floor, holds while they are the same (the
  // ward rings never change).
  LineTerrainStamp lineTerrainStamp() const {
    return LineTerrainStamp{_authority->terrainEpoch(), walkBlockOverlays.epoch(), magicWallOverlays.epoch()};
  }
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
  // The walk speed without slows (level, gear, haste, dashes): what clients
  // are told in the combat state.
  double naturalWalkSpeedOf(const HeadlessActor& actor) const;
  // The travel and door rules' view of an actor.
  static TravelActor travelView(const HeadlessActor& actor);
  // Key of the per-tile overlays; its text is "floor:x:y".
  static FloorTile tileKey(int64_t floorId, int64_t x, int64_t y) { return {floorId, x, y}; }
  static std::string tileKeyText(int64_t floorId, int64_t x, int64_t y) { return FloorTile{floorId, x, y}.text(); }
  // The spell overlays (walk blocks, magic walls, roots) are the
  // WorldSpellOverlayPart's.
  // A magic wall, else the floor's obstacle layer (a floor without one blocks nothing).
  bool blocksProjectileTile(int64_t floorId, int64_t x, int64_t y) const;
  // A tile between the two (the destination left out, doors passed over)
  // that monster feet cannot take towards the destination but shots cross:
  // water and pits between a monster and its target.
  bool lineCrossesFootGap(int64_t floorId, int64_t fromX, int64_t fromY, int64_t toX, int64_t toY) const;

  // --- Doors and signs ----------------------------------------------------
  SimEvents applyToggleDoor(const ToggleDoorIntent& intent);
  bool isDoorTileOccupied(int64_t floorId, int64_t x, int64_t y) const;
  bool isDoorHeldByPlayer(int64_t floorId, int64_t x, int64_t y, const std::string& exceptActorId) const;
  int64_t doorGidAt(int64_t floorId, int64_t x, int64_t y) const { return _authority->doorGidAt(floorId, x, y); }
  bool isDoorTile(int64_t floorId, int64_t x, int64_t y) const { return _authority->isDoorTile(floorId, x, y); }
  std::vector<FloorDoorState> doorsOnFloor(int64_t floorId) const { return _authority->doorsOnFloor(floorId); }
  bool isStairTile(int64_t floorId, int64_t x, int64_t y) const { return _authority->isStairTile(floorId, x, y); }
  int64_t stashGidAt(int64_t floorId, int64_t x, int64_t y) const { return _authority->stashGidAt(floorId, x, y); }
  void setSigns(int64_t floorId, std::vector<MapSign> signs) { signsByFloor.set(floorId, std::move(signs)); }
  std::optional<SignReadNotice> applyReadSign(const ReadSignIntent& intent) const;
  // Reads a sign the actor walked up to, once per approach.
  WorldOutcomes signOutcomesAfterPlayerStep(const std::string& actorId, int64_t floorId, int64_t x, int64_t y);
  // The events of the signs a step reached: a sign with a lore id is the
  // story's to read.
  SimEvents signEventsAfterStep(const HeadlessActor& a);
  PerFloor<MapSign> signsByFloor;

  // --- Travel between floors ----------------------------------------------
  SimEvents applyTravel(const TravelIntent& intent);
  std::optional<int64_t> requiredLevelForInstancePortalTravel(const HeadlessActor& actor, const TravelIntent& intent);
  bool isCompletedInstanceExit(const HeadlessActor& actor, const TravelResolution& resolution);
  std::vector<std::string> instanceCompletionActorIds(const HeadlessInstanceShard& shard) const;
  RespawnDestination homeOf(const HeadlessActor& actor) const {
    return RespawnDestinationAuthority::home(actor.storyFlags);
  }
  // Recounts one shard's players; the capacity event when the count changed.
  SimEventPtr refreshInstanceCapacity(HeadlessInstanceShard& shard);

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
  // The timer each actor in a timed instance sees, in whole seconds: an event
  // when the shown second changes or the timer goes away. It looks at the
  // given actors (in `actors` order), forgetting actors that left only when
  // `everyone` is set.
  SimEvents syncDungeonTimerVisibility(const std::vector<HeadlessActor*>& some, bool everyone);
  std::optional<double> dungeonTimerRemainingFor(const HeadlessActor& actor);
  // Where the activity rules send the players of a closing instance.
  const StoryNpcDirectory* storyNpcs = nullptr;

  // --- Neighbouring rule families -------------------------------------------
  WorldNeighbours& neighbours() const { return *_neighbours; }

  // --- Respawn, warps and player teleports ---------------------------------
  SimEvents applyRespawn(const RespawnIntent& intent);
  SimEvents applyTeleportToPartyMember(const TeleportToPartyMemberIntent& intent);
  SimEvents applyTeleportToFriend(const TeleportToFriendIntent& intent);
  SimEvents applyRespondFriendTeleport(const RespondFriendTeleportIntent& intent);
  SimEvents applySailShip(const SailShipIntent& intent);
  bool actorMayVisitGuildIsle(const HeadlessActor& actor) const { return actor.admin; }
  FriendTeleportPlan planFriendTeleport(const HeadlessActor& actor, const std::string& friendId,
                                        const std::string& friendName);
  FriendTeleportPlan planTeleportToPlayer(const HeadlessActor& actor, const HeadlessActor& target,
                                          const std::string& name);
  SimEvents teleportNextTo(HeadlessActor& actor, const FriendTeleportPlan& plan);
  // The world's UTC clock in milliseconds (the `utcClock` option, else the system's).
  int64_t utcNowMs() const;

  // --- Teleport stones, hunter identity, flags and admin -------------------
  SimEventPtr teleportStoneStateEvent(const std::string& actorId) const;
  static std::vector<std::string> sortedDiscoveredStoneIds(const HeadlessActor& actor);
  SimEvents applyRequestTeleportStoneState(const RequestTeleportStoneStateIntent& intent);
  SimEvents applyActivateTeleportStone(const ActivateTeleportStoneIntent& intent);
  SimEvents applyWarpTeleportStone(const WarpTeleportStoneIntent& intent);
  // `experienceToCome`: experience already granted by an event not yet
  // applied (a quest reward), so the class comes with the level it brings.
  SimEvents maybeUnlockHunterIdentity(const std::string& actorId, int64_t experienceToCome = 0);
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
  // Admin operations: the admin command rules check the caller's right first.
  std::pair<SimEvents, int64_t> adminSetLevel(const std::string& actorId, int64_t level);
  std::pair<SimEvents, int64_t> adminGrantLevels(const std::string& actorId, int64_t levels);
  // The one way to hide or show an actor: it keeps `invisibleActorIds`.
  void adminSetInvisible(const std::string& actorId, bool invisible);
  // The actors whose `invisible` is set, kept by addActor, removeActor and
  // adminSetInvisible so that delivery never walks every actor to find them.
  const std::set<std::string>& invisibleActorIds() const { return _invisibleActorIds; }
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

  // --- Offer altars and hidden pockets ---------------------------------------
  SimEvents applyOfferAltair(const OfferAltairIntent& intent);
  // A boss called at a summon altar next to the actor with its items.
  SimEvents applySummonAltair(const SummonAltairIntent& intent);
  // The quest and shop rules' view of a player; the world answers (a host's
  // overrides adjust the answers, see `portOverrides`).
  QuestAuthorityPorts questAuthorityPorts();
  ShopAuthorityPorts shopAuthorityPorts() const;
  // A host's answers in place of the world's (solo play); none on a server.
  WorldPortOverrides* portOverrides = nullptr;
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

  // --- Actors whose published inputs changed -------------------------------
  // The step republishes walk speeds and dungeon timers only for actors whose
  // level, gear, statuses, floor or instance may have changed since its last
  // drain. Whatever changes those outside the step's own intents and ticks
  // (a trade, a restore) marks the actor here. Joining and leaving mark
  // everyone, as does opening or closing an instance.
  void markActorChanged(const std::string& actorId);
  void markAllActorsChanged() { _changes.everyone = true; }
  bool allActorsChanged() const { return _changes.everyone || _changes.tableStale; }
  // The marked actors in `actors` order (every actor when all are marked).
  // Valid until an actor joins or leaves.
  const std::vector<HeadlessActor*>& changedActors();
  void clearChangedActors();

  // --- Fields --------------------------------------------------------------
  // Only addActor and removeActor add or remove entries: the dense actor
  // table below points into this map.
  InsertionOrderedMap<std::string, HeadlessActor> actors;
  InsertionOrderedSet<std::string> virtualPlayerIds;
  InsertionOrderedMap<std::string, std::string> virtualPlayerOpponents;
  InsertionOrderedMap<std::string, std::string> virtualPlayerOwners;
  int64_t nextVirtualPlayerNumber = 1;
  InsertionOrderedMap<std::string, HeadlessInstanceShard> instanceShards;
  std::optional<std::string> focusedShardId;
  InsertionOrderedMap<std::string, double> completionCooldowns;
  InsertionOrderedMap<std::string, int64_t> dungeonTimerShown;
  InsertionOrderedMap<std::string, std::string> lastSignByActor;
  FloorOccupancyGrid occupancy;
  // The registered NPCs in registration order (the NPC rules keep them).
  InsertionOrderedMap<std::string, HeadlessNpcSnapshot> npcs;
  IdlePassThroughTracker idlePassThrough;
  double simClockSeconds = 0;
  int64_t worldTick = 0;
  double worldSeconds = 0;
  int64_t xpBonusPercent = 0;
  int64_t dropBonusPercent = 0;
  // Loot rolls, boss loot, monster heal and ranged intervals, arena, event.
  Rng random;
  // The default combat source: NPC and monster ticks, gambles, death drops.
  Rng combatRandom;
  // Rain per land (seeded from the world's seed when one is given).
  WeatherState weather;
  NightReignWorldState nightReign;  // the Zorer Iziru (in memory; see NightReignAuthority)
  InsertionOrderedMap<std::string, ArenaMatchPtr> arenaMatches;  // live matches by each player's id

  // Per-floor tables: this world's own copies of the shared ones.
  PerFloor<items::OfferAltair> offerAltairsByFloor;
  PerFloor<items::SummonAltair> summonAltairsByFloor;
  PerFloor<HiddenPocket> hiddenPocketsByFloor;
  InsertionOrderedMap<std::string, HiddenPocketVisit> hiddenPocketVisits;
  double hiddenPocketTickAccumulator = 0;

  // --- Hits on players and monsters ----------------------------------------
  using HitOptions = ActorHitOptions;
  // None for an unknown victim, no damage, or damage the defender reduced
  // to nothing; the unchanged result when the hit is ignored or absorbed.
  std::optional<ActorHitApply> applyActorHit(const std::string& actorId, int64_t damage, const HitOptions& options);
  std::optional<ActorHitApply> applyActorHit(const std::string& actorId, int64_t damage) {
    return applyActorHit(actorId, damage, HitOptions{});
  }
  const HeadlessActor* sharedFateGuardianFor(const std::string& actorId) const;
  int64_t applyMonsterDamage(int64_t entityId, int64_t damage, bool sharedFate = true);
  int64_t applyCreditedMonsterDamage(int64_t entityId, int64_t damage, const std::string& attackerActorId);
  void recordMonsterHit(int64_t entityId, const std::string& attackerActorId, int64_t damage);
  MonsterHitCredit::DamageByActor takeMonsterHitDamage(int64_t entityId) {
    return monsterHitCredit.takeDamageByActor(entityId);
  }
  // Neither a bot nor the same player: a pair the open-world rules judge.
  bool isOpenWorldPlayerPair(const std::string& a, const std::string& b) const;
  // Last Stand: less damage while its buff runs, and the heal and buff when
  // a surviving hit leaves the player low.
  int64_t applyLastStandReduction(const HeadlessActor& actor, int64_t damage) const;
  void maybeTriggerLastStand(HeadlessActor& actor);

  // --- Healing, shields, crowd control and grants ---------------------------
  int64_t healActor(const std::string& actorId, int64_t amount, const HealOptions& options);
  int64_t healActor(const std::string& actorId, int64_t amount) { return healActor(actorId, amount, HealOptions{}); }
  int64_t grantOverhealShield(const std::string& actorId, int64_t amount, double durationSeconds = 10.0);
  int64_t scaleActorHealingReceivedBonuses(const HeadlessActor& actor, int64_t amount) const;
  int64_t scaleActorHealingReceived(const HeadlessActor& actor, int64_t amount) const;
  int64_t healMonster(int64_t entityId, int64_t amount);
  bool applyIncomingStunToActor(const std::string& actorId, double seconds, bool confusion = false, bool pvp = false);
  double applyIncomingFreezeToActor(const std::string& actorId, double seconds);
  void stopConsumeSoul(const std::string& actorId);
  void notePassiveCooldown(HeadlessActor& actor, const std::string& passiveKey, bool persistsAcrossLogout,
                           double seconds);
  SimEvents grantExperience(const std::string& actorId, int64_t baseExperience, int64_t amount);
  void grantCombatSkillXp(const std::string& actorId, CombatSkill skill);
  void grantCombatSkillXpTo(HeadlessActor& record, CombatSkill skill);
  static CombatSkill combatSkillForHit(std::string_view elementName, std::string_view attackKind,
                                       std::string_view weaponFamilyName);
  int64_t expMultiplier(const std::string& actorId) const;
  int64_t expMultiplier(const HeadlessActor& actor) const;
  // World rates as the rate rules combine them (percent above the base).
  int64_t experienceRatePercent() const { return experienceBonusPercent(); }
  int64_t proficiencyRatePercent() const {
    return WorldRateRules::combinedPercent(xpBonusPercent, _worldRates.proficiencyRate());
  }
  // The difficulty's regeneration multiplier times the world's rate.
  double regenRate() const;

  CombatSheetSnapshot combatSheet(const std::string& actorId) const;
  void setCombatSheet(const std::string& actorId, CombatSheetSnapshot sheet) {
    combatSheets.set(actorId, std::move(sheet));
    ++combatSheetRevision;
  }
  CombatSheetSnapshot defaultCombatSheet(const std::string& actorId) const;
  // In-process tests and the headless harness only: a connection's sheet is
  // rebuilt from server state, never taken from the client.
  void applyTestCombatSheet(const CombatSheetIntent& intent);
  void queueUniqueProcEvents(const SimEvents& events) {
    pendingUniqueProcEvents.insert(pendingUniqueProcEvents.end(), events.begin(), events.end());
  }

  // --- Per-tick effects -----------------------------------------------------
  // Counts spell cooldowns and the offensive lockout down, runs the toggled
  // effects' upkeep and, given the combat ports, ends with the spell rules'
  // effects over time (DotAuthority::tickAll).
  SimEvents tickSpellBuffs(double dt, CombatAuthorityPortsBase* ports = nullptr);
  SimEvents tickDeathRevival(double dt);
  SimEvents tickCombatStatus(double dt);

  // --- Monsters -------------------------------------------------------------
  // The spawn of a creature from its catalogue row (defaults without one).
  static MonsterSpawn spawnFromBalance(const CreatureBalanceEntry* row, int64_t creatureId);
  // Throws std::logic_error "Monster entity id <id> is already registered".
  int64_t spawnMonster(const MonsterSpawn& spawn);
  void unregisterMonster(int64_t entityId);
  HeadlessMonsterSnapshot* monster(int64_t entityId) { return monsters.find(entityId); }
  const HeadlessMonsterSnapshot* monster(int64_t entityId) const { return monsters.find(entityId); }
  std::vector<const HeadlessMonsterSnapshot*> monstersOnFloor(int64_t floorId) const {
    return monsters.onFloor(floorId);
  }
  void setMonsterTarget(int64_t entityId, std::optional<std::string> actorId) {
    monsters.setTarget(entityId, std::move(actorId));
  }
  void reconcileMonsterOccupancy(int64_t entityId);
  void clearMonsterOccupancy(int64_t entityId);
  // Moves a record of the table (the caller's step holds it: finding it
  // again by id missed the cache of a large crowd) onto a tile it may claim;
  // false, and the record where it was, when the claim fails.
  bool tryMoveMonsterToTile(HeadlessMonsterSnapshot& m, int64_t tileX, int64_t tileY);
  bool canMonsterWalkTile(int64_t floorId, int64_t x, int64_t y, std::optional<int64_t> exceptMonsterId,
                          bool crossesWards = false) const;
  bool canMonsterCornerCutTile(int64_t floorId, int64_t x, int64_t y, bool crossesWards = false) const;
  bool canMonsterPathTile(int64_t floorId, int64_t x, int64_t y, int64_t goalX, int64_t goalY,
                          bool crossesWards = false) const;
  SimEvents pushMonstersOffDoorTile(int64_t floorId, int64_t doorX, int64_t doorY, int64_t refX, int64_t refY);
  SimEvents tickDeadMonsterCleanup(double dt);
  std::vector<PendingMonsterRangedImpact> drainReadyMonsterRangedImpacts(double dt);
  void clearPendingMonsterRangedImpactsFor(const std::string& actorId);
  bool monsterTargetsActor(const std::string& actorId) const;
  bool actorEngagedWithMonsters(const HeadlessActor& actor) const;
  bool actorInCombat(const HeadlessActor& actor) const;

  // --- Spawn nodes ----------------------------------------------------------
  // Replaces a floor's nodes; the next spawn-node tick populates it afresh.
  void setSpawnNodes(int64_t floorId, std::vector<MapSpawnNode> nodes);
  SimEvents tickSpawnNodes(double dt);
  bool spawnNodeHasLiveMonster(const std::string& key) const { return monsters.liveWithNodeKey(key); }
  bool hasPendingSpawnNodeRespawn(const std::string& key) const;
  SpawnStatus spawnStatusOf(int64_t floorId, int64_t creatureId) const;
  const MapSpawnNode* spawnNodeForKey(const std::string& key) const;
  void queueSpawnNodeRespawn(const HeadlessMonsterSnapshot& monster);
  SimEvents spawnInstanceMonsters(const HeadlessInstanceShard& shard, const std::vector<PlannedInstanceFloor>& floors,
                                  int64_t seed);
  // Throws std::logic_error "Planned spawn sprite <id> not allowed on floor <floor>".
  SimEventPtr spawnPlannedMonster(int64_t floorId, const PlannedMonster& plan);

  // --- Monster world restore -------------------------------------------------
  // Adds the saved world once; a second call changes nothing (a WARN).
  void restoreMonsterWorld(const SavedMonsterWorld& world, std::optional<int64_t> nowEpochMs = std::nullopt);
  void registerLiveMonsters(const std::vector<LiveMonsterSeed>& seeds);

  // --- Ground loot ----------------------------------------------------------
  // True when the pile merged into a coin pile already on its tile.
  bool placeLoot(items::GroundLootSnapshot pile);
  TileXY lootTile(int64_t floorId, int64_t tileX, int64_t tileY) const;
  // Moves every pile left on the given instance floors to free tiles around
  // `to`, so what a closing instance held is not lost with its floors.
  SimEvents relocateClosedInstanceLoot(const RespawnDestination& to, const std::vector<int64_t>& floorIds);
  bool tileFreeForLoot(int64_t floorId, int64_t tileX, int64_t tileY) const;
  std::vector<std::string> lootOwnersFor(const InsertionOrderedMap<std::string, int64_t>& damageByActor,
                                         const std::string& killerId) const;
  SimEvents tickGroundLootExpiry(double dt);
  SimEvents applyDropItem(const DropItemIntent& intent);
  SimEvents applyDropEquippedItem(const DropEquippedItemIntent& intent);
  SimEvents spawnGroundLootFromStack(int64_t floorId, int64_t tileX, int64_t tileY,
                                     const HeadlessInventoryEntry& entry);
  SimEvents spawnGroundCurrencyPile(const items::CurrencyDrop& drop, int64_t floorId, int64_t tileX, int64_t tileY,
                                    const CurrencyPileOptions& options);
  const items::GroundLootSnapshot* lootByKey(const std::string& key) const { return groundLoot.find(key); }
  std::vector<const items::GroundLootSnapshot*> lootOnFloor(int64_t floorId) const {
    return groundLoot.onFloor(floorId);
  }
  LootFilterConfig lootFilterFor(const std::string& actorId) const;
  std::string nextLootKey();
  // The piles of a floor as a server keeps them, and the kept piles put back
  // after a restart (each under its key, or a fresh one when that is taken;
  // later keys never repeat a restored one).
  boost::json::array keptGroundOf(int64_t floorId) const;
  void restoreKeptGround(std::vector<items::KeptPile> piles);

  // --- Monster death loot ---------------------------------------------------
  SimEvents applyMonsterDeathLoot(const EntityKilledEvent& kill,
                                  const InsertionOrderedMap<std::string, int64_t>& damageByActor,
                                  const std::set<std::string>& creditedActorIds);
  MonsterDrops rollMonsterDrops(const HeadlessMonsterSnapshot& monster, const CreatureBalanceEntry* entry,
                                const HeadlessActor* killer);
  int64_t dropRatePercent() const;
  int64_t dropRateMultiplierFor(const HeadlessActor* actor) const;
  items::GroundLootSnapshot itemDropSnapshot(const items::LootDrop& drop, int64_t floorId, const std::string& key,
                                             int64_t tileX, int64_t tileY, const std::vector<std::string>& owners = {},
                                             std::optional<double> ownedUntilSimSeconds = std::nullopt) const;
  items::GroundLootSnapshot currencyDropSnapshot(const items::CurrencyDrop& drop, int64_t floorId,
                                                 const std::string& key, int64_t tileX, int64_t tileY) const;
  items::GroundLootSnapshot reservedSnapshot(const std::string& accountKey, int64_t floorId, int64_t classId,
                                             const std::string& key, int64_t tileX, int64_t tileY) const;
  SimEvents spawnReservedLoot(const std::string& accountKey, int64_t floorId, int64_t classId, int64_t tileX,
                              int64_t tileY);
  SimEventPtr revealExitIfBossKilled(int64_t creatureId, int64_t floorId);
  std::string nextBossChestKey();
  // One player's share of a boss chest: the kill's drops rolled for it, its
  // reserved recipe drops and, for the summoner, the trophy and the token;
  // piles on the boss's floor at the chest tile, without loot keys.
  std::vector<items::GroundLootSnapshot> rollBossLootFor(const HeadlessActor& actor,
                                                         const HeadlessMonsterSnapshot& boss, SimEvents& events,
                                                         const items::BossSummonRecord* summon, int64_t tileX,
                                                         int64_t tileY);

  // --- Bag capacity, grants and the sheet form -----------------------------
  bool canAcceptItem(const std::string& actorId, const items::GroundLootSnapshot& pile,
                     const std::vector<items::GroundLootSnapshot>& pending = {}) const;
  static bool isStackableItem(int64_t classId);
  bool canFitRewardQuantities(const std::string& actorId, const InsertionOrderedMap<int64_t, int64_t>& reward) const;
  bool canFitRewardItem(const std::string& actorId, int64_t classId) const;
  bool canFitCart(const std::string& actorId, const InsertionOrderedMap<int64_t, int64_t>& cart,
                  const std::string& vendorId) const;
  // The count granted (0 when nothing was: unknown actor, bad input, potion cap).
  int64_t grantItemToActor(const std::string& actorId, int64_t classId, int64_t count);
  int64_t gold(const std::string& actorId) const;
  int64_t vyreCoins(const std::string& actorId) const;
  static void replaceActorInventory(HeadlessActor& actor, const std::vector<HeadlessInventoryEntry>& bag);

  // --- Targeting and hostility ---------------------------------------------
  bool isActorProtected(const HeadlessActor* actor) const;
  bool actorCanInitiateHostileAction(const std::string& actorId) const;
  bool actorVsActorHostileAllowed(const std::string& attackerId, bool attackerPvpEnabled, const std::string& victimId,
                                  bool ignorePeacefulProtection = false) const;
  bool actorVsActorHostileAllowed(const std::string& attackerId, bool attackerPvpEnabled, const std::string& victimId,
                                  KnownProtection known, bool ignorePeacefulProtection = false) const;
  bool actorVsOwnedSummonAllowed(const std::string& attackerId, const std::optional<std::string>& ownerId) const;
  bool hostileMonsterTargetAllowed(const std::string& actorId, const HeadlessMonsterSnapshot* monster) const;
  bool monsterVsActorHostileAllowed(const HeadlessActor& actor) const;
  void rememberActorTarget(const std::string& actorId, const std::string& targetActorId);
  // The same with both records (actorState of the ids, or null) and their
  // protection already read.
  void rememberActorTarget(HeadlessActor* record, const HeadlessActor* targetRecord, const std::string& actorId,
                           const std::string& targetActorId, KnownProtection known);
  void rememberMonsterTarget(const std::string& actorId, int64_t entityId);
  // The same for a caller that holds the actor's record (`record` is
  // actorState(actorId), or null).
  void rememberMonsterTarget(HeadlessActor* record, const std::string& actorId, int64_t entityId);
  void setSelectedMonsterTarget(const std::string& actorId, std::optional<int64_t> entityId,
                                const std::optional<std::string>& targetActorId);
  void tickTargets(double dt);
  std::optional<std::string> currentActorTarget(const std::string& actorId);
  std::optional<int64_t> currentMonsterTarget(const std::string& actorId);
  // Whether the actor's offline hunt has gone on long enough for it to
  // count as asleep (at once under `huntsAsleepAtOnce`).
  bool asleepInAutoHunt(const std::string& actorId) const;
  // Whether open-world standing shields the victim from this attacker: a
  // peaceful player is (outside an arena match), but a sparring bot never
  // spares its owner.
  bool peacefullyProtectedFrom(const std::string& attackerId, const std::string& victimId) const;
  HeadlessRulePorts rules;
  // Safe ground of quest masters and sanctuary doors (the spawn rules keep bots off it).
  bool inSanctuary(int64_t floorId, int64_t x, int64_t y) const;
  bool inQuestMasterSanctuary(int64_t floorId, int64_t x, int64_t y) const;

 private:
  // What is left of a hit after the actor's guarding summon took its share.
  int64_t redirectToGuardSummon(HeadlessActor& actor, int64_t damage);
  int64_t redirectToSharedFateGuardian(HeadlessActor& actor, int64_t damage, int64_t sourceEntityId);
  int64_t shareDamageWithGuardian(const std::string& guardianId, int64_t damage, int64_t sourceEntityId);
  const HeadlessActor* sharedFateGuardianForSummon(const HeadlessMonsterSnapshot& monster) const;
  void setOverhealShield(HeadlessActor& actor, int64_t amount, bool force = false);
  SimEvents closeDoorsOnPlayerDeath(const HeadlessActor& actor);
  bool tryUniqueRebirth(HeadlessActor& actor);
  double passiveDamageToManaPercent(const HeadlessActor& actor) const;
  SimEvents tickActorRegen(HeadlessActor& actor, double dt);
  SimEvents tickDenyDeathMana(HeadlessActor& actor, double dt);
  void tickOverhealShield(HeadlessActor& actor, double dt);
  void tickEot(HeadlessActor& actor, double dt);
  SimEvents tickPerseverance(HeadlessActor& actor, double dt);
  void tickBreathOfForest(HeadlessActor& actor, double dt);
  void tickRingRegen(HeadlessActor& actor, double dt, double rate);
  std::vector<int64_t> _targeterScratch;
  // The floors the last activation generated, until the opening plans them.
  std::vector<GeneratedFloorData> _lastGeneratedFloors;
  std::vector<int64_t> _lastMonstersPerZone;
  SimEvents bootstrapFloorSpawnNodes(int64_t floorId);
  SimEventPtr trySpawnSpawnNode(int64_t floorId, int64_t index, const MapSpawnNode& node);
  SimEvents despawnOutOfSeasonSpawnNodes(double dt);
  bool spriteFitsFloor(int64_t floorId, int64_t spriteId) const;
  void trackLootOwnership(const items::GroundLootSnapshot& pile);
  bool potionGrantFits(const HeadlessActor& actor, const items::GroundLootSnapshot& pile,
                       const std::vector<items::GroundLootSnapshot>& pending) const;
  int64_t slotsUsed(const HeadlessActor& actor, const std::vector<items::GroundLootSnapshot>& pending) const;
  SimEvents putOnGroundAtActor(const HeadlessActor& actor, const HeadlessInventoryEntry& entry, int64_t count);
  std::optional<size_t> dropStackIndex(const HeadlessActor& actor, const DropItemIntent& intent) const;
  const HeadlessMonsterSnapshot* findRestoredMatch(const LiveMonsterSeed& seed, const std::set<int64_t>& claimed,
                                                   const std::set<int64_t>& seedIds) const;
  void replaceRestoredMonster(const HeadlessMonsterSnapshot& restored, const LiveMonsterSeed& seed,
                              const CreatureBalanceEntry* row);
  static void resetActorRegen(HeadlessActor& actor);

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

  void rebuildActorTable();

  // The actors by dense index and the marks of those changed.
  WorldActorChanges _changes;
  std::set<std::string> _invisibleActorIds;

  std::shared_ptr<FloorCollisionStore> _collision;
  std::shared_ptr<FloorAuthorityMap> _authority;
  WorldNeighbours* _neighbours = nullptr;
  FriendTeleportRequests::Clock _utcClock;
  WorldRates _worldRates;
  const LevelCurve* _levelCurve = nullptr;
  const WalkSpeedCatalog* _walkSpeedCatalog = nullptr;
  std::optional<InsertionOrderedMap<int64_t, DungeonFloor>> _staticFloorsById;
  std::map<int64_t, std::vector<DungeonStair>> _handedEntranceStairs;
  const StoryDungeonCatalog* _story;  // never null
  int64_t nextEntityId = kFirstEntityId;
};

}  // namespace vorthune
