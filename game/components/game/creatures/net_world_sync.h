#pragma once
// The client's replication hub, one per loaded world: it builds the client
// runtime that routes every intent to this program's simulation or to the
// world server, owns the presence sync and connects it to the presence
// layer, listens to the world session while loaded (event batches,
// snapshots, poses, relayed spells, the ready message, the disconnect), and
// keeps the combat counterparts of the other players, indexed by actor id.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "components/game/creatures/mmo_client_presence.h"
#include "components/game/map/map_layer.h"
#include "components/game/creatures/remote_cast_vfx_policy.h"
#include "components/game/spells/remote_spell_fx.h"
#include "net/client/net_records.h"
#include "net/client/sim_session.h"
#include "net/client/sim_world_snapshot.h"
#include "platform/ui/notifier.h"
#include "sim/client_runtime.h"
#include "sim/protocol/loot_filter_config.h"

namespace engine::e2d {
class Component;
}

namespace vorthune {

class CreatureManager;
class WorldManager;
class NetPresenceLayer;
class ClientFloorRuntime;
class RemotePlayerSim;
class NetMonsterProxy;
class NetPlayerProxy;
class Creature;
class SpellFxPort;
struct EntitySnapshotEvent;

// What the hub asks of the world it replicates into. The solo world
// answers for itself in every way the game runs (`SoloWorld::ReplicaSite`,
// solo_world_replication.cpp); what differs online is the session's state,
// which the hub reads itself. A test answers with its recorder.
class NetSyncWorld {
 public:
  virtual ~NetSyncWorld() = default;

  // A server or co-op character's play session is held.
  virtual bool serverCharacterHeld() const = 0;
  // This program's simulation: run an intent, apply a batch of events.
  virtual void submitLocal(const SimIntentPtr& intent) = 0;
  virtual void applyEvents(const std::vector<SimEventPtr>& events) = 0;
  // The bridge's part of one event the hub dispatches itself online (the
  // hero's own answer, freed tiles, the world's hooks).
  virtual void applyBridgeRow(const SimEvent& ev) = 0;
  // A world server's batch, whole, to the sound cues.
  virtual void playSounds(const std::vector<SimEventPtr>& events) = 0;
  virtual int64_t currentFloorId() const = 0;
  // The settings' arena PvP: still forced on, and leaving it (the arena
  // countdown with it).
  virtual bool arenaPvpForced() const = 0;
  virtual bool arenaCountdownRunning() const = 0;
  virtual void leaveArenaPvp() = 0;
  // The session's heartbeat says the link froze: the hero stops.
  virtual void cancelLocalMovement() = 0;
  // The bridge forgets an actor's tiles, or every remote actor's.
  virtual void removeActorOccupancy(const std::string& actorId) = 0;
  virtual void clearAllActorOccupancy() = 0;
  // A batch's deaths and revivals, and a snapshot's players on the floors
  // it covers, move the other players' tiles.
  virtual void reconcileLifecycleOccupancy(const std::vector<SimEventPtr>& events) = 0;
  virtual void indexSnapshotPlayerOccupancy(const std::vector<boost::json::object>& players,
                                            const std::vector<int64_t>& floorIds) = 0;
  // Players applied without indexing their tiles: the tiles already known
  // are pushed to the route planner again.
  virtual void syncDynamicCollision() = 0;
  // The rest of a disconnect's clean-up the world owns (combat display, walk speed).
  virtual void onDisconnectCleanup() = 0;
  // The floors of the current and of every open dungeon instance.
  virtual std::vector<int64_t> instanceFloorIds() const = 0;
  // Starts a change of the hero's floor to that tile (not waited for).
  virtual void requestFloorChange(int64_t floorId, int64_t tileX, int64_t tileY) = 0;
  // The hero takes the rest of a snapshot's actor (experience, class,
  // stones; with the first of a connection its purse, bag and gear).
  virtual void hydrateLocalActor(const boost::json::object& actor, bool firstOfConnection) = 0;
  // Stands the dead hero up on the server's word, on its floor and tile.
  virtual void reviveLocal(int64_t floorId, int64_t hp, int64_t maxHp, int64_t tileX, int64_t tileY) = 0;
  // Whether the window is hidden (then no other player's spell is drawn),
  // and the sound of a shot at a tile.
  virtual bool appHidden() const = 0;
  virtual void shotSound(std::string_view kind, int64_t floorId, double tileX, double tileY) = 0;
  // A player's extraction stance went on or off (the drain sparkles' state).
  virtual void noteRemoteExtraction(const std::string& actorId, bool on) = 0;
  // The player's ground loot filter (none: never set); a world learns it
  // with the ready message of each welcome.
  virtual std::optional<LootFilterConfig> lootFilter() const = 0;
  // A refreshed interest window: while a world session is active the ground
  // loot parked for floors outside it (the projection's and the world's own)
  // goes.
  virtual void pruneFloorLoot(const std::set<int64_t>& window, bool sessionActive) = 0;
  // The map path of a registered client floor (none: not one).
  virtual std::optional<std::string> floorMapPath(int64_t floorId) const = 0;
  // The loaded runtime of a client floor (none: not in the pool), and the
  // map's hook for obstacle cells a door changes: a snapshot's door states
  // go into that runtime.
  virtual ClientFloorRuntime* floorRuntime(int64_t floorId) = 0;
  virtual void obstacleTileChanged(int64_t x, int64_t y, int64_t oldGid, int64_t newGid) = 0;
  // Whether the client stands in a dungeon instance.
  virtual bool hasCurrentInstance() const = 0;
  // A snapshot's ground loot for the projection: the rows, whether loot the
  // rows do not name goes, and the floors concerned (none: all).
  virtual void syncGroundLoot(const std::vector<boost::json::object>& rows, bool removeMissing,
                              const std::optional<std::set<int64_t>>& floors) = 0;
};

// The objects the hub works on beside its world.
struct NetWorldSyncPorts {
  SimSession* session = nullptr;
  CreatureManager* creatures = nullptr;
  WorldManager* world = nullptr;
  // Where other players' spells are drawn (none: nowhere).
  SpellFxPort* spellFx = nullptr;
};

class NetWorldSync : private SimSessionListener {
 public:
  NetWorldSync(NetWorldSyncPorts ports, std::unique_ptr<NetSyncWorld> world);
  const NetWorldSyncPorts& ports() const { return _ports; }
  ~NetWorldSync();
  NetWorldSync(const NetWorldSync&) = delete;
  NetWorldSync& operator=(const NetWorldSync&) = delete;

  // Builds the runtime and the presence sync and starts listening; once.
  void load();
  // Stops listening and clears what load built.
  void remove();
  void wireNetPresence(NetPresenceLayer* layer);
  // The world is loaded and drawn: the session may say "sim_ready" (now or
  // once it is connected).
  void markGameplayReady();

  const std::shared_ptr<ClientRuntime>& clientRuntime() const { return _runtime; }
  MmoClientPresenceSync& presence() { return *_presence; }
  NetPresenceLayer* netPresence() const { return _layer; }

  // ---- combat counterparts
  void syncRemotePose(const NetPose& pose);
  void ensureRemoteSim(const std::string& actorId);
  void removeRemotePeer(const std::string& actorId);
  RemotePlayerSim* remoteSim(const std::string& actorId) const;
  size_t remoteSimCount() const { return _remoteSims.size(); }

  // Another player's hit, heal or shield from the server (the local
  // player's are the bridge's).
  void onRemotePlayerEvent(const SimEvent& e);
  void applyRemoteActorDamaged(const ActorDamagedEvent& e);
  void applyRemoteActorHealed(const ActorHealedEvent& e);
  void applyRemoteActorRevived(const ActorRevivedEvent& e);
  // The revive's burst, and its healing glow on the body that stood up (none:
  // the burst alone, at the revival tile).
  void presentReviveBurst(const ActorRevivedEvent& e, Creature* body);
  void noteRemoteDrainHit(const std::optional<std::string>& sourceActorId, std::optional<int64_t> spellId,
                          std::optional<engine::e2d::Vector2> hit);

  // ---- the world server's monsters, NPCs and summons
  // `prune`: the list is all the server has on the floors concerned
  // (`scopeFloorIds` when given), so proxies it does not name go.
  void applyMonsterPoses(const std::vector<NetEntityPose>& poses, bool prune,
                         const std::optional<std::set<int64_t>>& scopeFloorIds = std::nullopt);
  // Throws codec::WireError for a value of the wrong kind; nothing is applied then.
  void applyMmoEntityMaps(const std::vector<boost::json::object>& maps, bool prune,
                          const std::optional<std::set<int64_t>>& scopeFloorIds = std::nullopt);
  static NetEntityPose poseFromEntityMap(const boost::json::object& map);
  static NetEntityPose poseFromEntitySnapshot(const EntitySnapshotEvent& e);
  // Before the hero leaves its floor: no monster or player proxy shows (nor
  // is followed) until a pose or the new floor says so.
  void hideAllRemoteProxiesBeforeFloorTravel();
  // After the hero changed floor while connected.
  void resyncMmoMonstersForFloor();
  void sweepUntrackedMonsterVisuals();
  void clearClientMonsterVisuals();
  // The bridge's rows hand these over while connected.
  void onEntitySnapshot(const EntitySnapshotEvent& e);
  void onEntityDespawned(int64_t entityId);
  void onInstanceClosed(const std::vector<int64_t>& floorIds);
  NetMonsterProxy* monsterProxy(int64_t entityId) const;
  const std::map<int64_t, std::shared_ptr<NetMonsterProxy>>& monsterProxies() const { return _monsterProxies; }
  const std::map<int64_t, NetEntityPose>& monsterPoses() const { return _monsterPoses; }

  // ---- floor interest
  // The shown floor and the neighbours kept: what the world keeps of other
  // floors (parked loot online, monster proxies always) goes.
  void refreshFloorInterestWindow(int64_t floorId, const std::vector<int64_t>& neighbourFloorIds);
  // A floor's runtime is loaded while connected: its interest is asked with
  // the revision of the doors it has.
  void beginFloorInterestReconciliation(int64_t floorId, const std::string& mapPath, int64_t runtimeRevision);
  // The floor change is presented: remote presence, the kept monster poses
  // and, when the change asked none yet, the floor's interest.
  void onLocalFloorChanged();
  const std::set<int64_t>& interestFloorIds() const { return _interestFloorIds; }
  std::optional<int64_t> reconcileFloorId() const { return _reconcileFloorId; }

  // ---- other players' spells
  // A relayed effect from the session; drawn when its floor is on view.
  void onSpellFx(const NetSpellFx& fx);
  // Draws one effect, already inside its floor; the player's own plays nothing.
  void playSpellFx(const NetSpellFx& fx);
  // Another player's accepted cast that player does not relay (a server
  // bot, an older client), drawn from the server's event.
  void onRemoteSpellCast(const SpellCastEvent& e);
  // A hit on one of the server's monsters: the shot of the player who made it.
  void onEntityDamaged(const EntityDamagedEvent& e);
  // A burning, draining or frozen ground's tick bursts on the player it hit
  // (this client's hero or another player's counterpart), as in solo play.
  void presentGroundTickOnPlayer(const ActorDamagedEvent& e, bool localPlayer);
  // The shot of another player's ranged hit on a monster at `hitPoint`.
  void playAuthorityShot(const EntityDamagedEvent& e, int64_t floorId, engine::e2d::Vector2 hitPoint);
  // The drawn proxy of a player on this floor with a pose, or none.
  NetPlayerProxy* proxyForActor(const std::string& actorId) const;
  std::optional<engine::e2d::Vector2> virtualCasterCenter(const std::string& actorId) const;
  // The living creature whose centre is nearest, closer than 16 px.
  Creature* creatureNear(engine::e2d::Vector2 point) const;
  // A fallen player other than the caster within three tiles of the point.
  NetPlayerProxy* deadProxyNear(engine::e2d::Vector2 point, const std::string& casterId) const;
  RemoteCastVfxPolicy& castVfxPolicy() { return _castVfxPolicy; }

  // ---- session inputs (what the hub hears of the session goes here)
  // Sounds, the online dispatch, the tiles of deaths and revivals, then the
  // bridge with the batch less the kinds the dispatch presents itself.
  void onEventBatch(const std::vector<SimEventPtr>& events);
  // While connected: the world server's events, hits before the kills in
  // the same batch, each to the other players', the monsters' or the
  // hero's handlers; then the presence sync takes the batch in wire order.
  void onMmoSimEvents(const std::vector<SimEventPtr>& events);
  void onSimSnapshot(const SimWorldSnapshot& snapshot);
  void onDisconnected();
  void onSessionChanged();
  // After a (re)connection or the presence wiring: asks the world for a
  // fresh snapshot and meanwhile shows the players and monsters of the last
  // one again, from scratch.
  void resyncMmoPlayersIfConnected();

  bool localTravelPublished = false;
  bool wasConnected = false;

 private:
  void requestFloorInterestForLocalMap();
  void dispatchOnline(const SimEvent& e, const std::string& localActorId);
  void syncPlayersFromSnapshot(const SimWorldSnapshot& snapshot, bool projectOccupancy);
  void pruneStaleFloorProjections();
  std::set<int64_t> _interestFloorIds;
  std::optional<int64_t> _reconcileFloorId;
  // The floor this change already asked the interest of: one request per change.
  std::optional<int64_t> _interestAskedFor;
  // The welcome whose first snapshot filled the hero's purse, bag and gear.
  std::optional<int64_t> _hydratedWelcome;
  bool connected() const;
  bool sessionActive() const;
  std::optional<std::string> sessionActorId() const;
  void releaseArenaPvpIfOffline();
  void clearMmoPlayers();
  void clearRemoteSims();
  void onTravel(const TravelEvent& e);
  void publishLocalPresence();
  bool onlinePlay() const;
  void presentSummonArrival(NetMonsterProxy& proxy);
  void removeMonsterProxy(int64_t entityId);
  void applyLocalActorFromSnapshot(const SimWorldSnapshot& snapshot);
  void maybeReconcileLocalActorPose(const SimWorldSnapshot& snapshot, const boost::json::object& actor);
  void applySnapshotWorldProjection(const SimWorldSnapshot& snapshot);
  void applySnapshotInstance(const SimWorldSnapshot& snapshot);
  void applyFloorDynamicsFromSnapshot(const SimWorldSnapshot& snapshot);
  Creature* remoteHitAttacker(const ActorDamagedEvent& e) const;
  SpellFxPort& fxPort() const;
  void playFollowFx(const NetSpellFx& fx, engine::e2d::Vector2 start, engine::e2d::Vector2 end);
  engine::e2d::Component* followAnchor(const NetSpellFx& fx, bool atEnd, engine::e2d::Vector2 point, double seconds);
  engine::e2d::Component* fxTarget(const NetSpellFx& fx) const;
  NetPlayerProxy* remoteFollow(const NetSpellFx& fx) const;
  std::optional<engine::e2d::Vector2> viewTileCenter(const std::string& actorId) const;

  // What the presence sync tells this hub (net_world_sync.cpp).
  class PresenceSite;

  // What the session tells while the hub is loaded.
  void worldEvents(const std::vector<SimEventPtr>& events) override;
  void worldSnapshot(const SimWorldSnapshot& snapshot) override;
  void worldPose(const boost::json::object& pose) override;
  void worldSpellFx(const NetSpellFx& fx) override;
  // A new world (or the same after a drop) starts without the player's loot
  // filter: it goes with the ready message of each welcome.
  void worldReady(const std::string& actorId) override;
  void worldDisconnected() override;

  NetWorldSyncPorts _ports;
  std::unique_ptr<NetSyncWorld> _world;
  std::shared_ptr<ClientRuntime> _runtime;
  std::unique_ptr<PresenceSite> _presenceSite;
  std::unique_ptr<MmoClientPresenceSync> _presence;
  NetPresenceLayer* _layer = nullptr;
  std::map<std::string, std::shared_ptr<RemotePlayerSim>> _remoteSims;
  std::map<int64_t, std::shared_ptr<NetMonsterProxy>> _monsterProxies;
  std::map<int64_t, NetEntityPose> _monsterPoses;
  // Scratch of one pose application, kept for its capacity.
  std::vector<int64_t> _pruneScratch;
  bool _loaded = false;
  RemoteSpellFxGate _fxGate;
  RemoteCastVfxPolicy _castVfxPolicy;
  // The spot a caster not drawn here wears each relayed effect at, one per
  // caster, kind and end: a stream of relays moves it instead of leaving
  // a new one behind each time.
  std::map<std::tuple<std::string, std::string, bool>, std::weak_ptr<engine::e2d::Component>> _followAnchors;
  std::optional<engine::ui::ListenerId> _listener;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace vorthune
