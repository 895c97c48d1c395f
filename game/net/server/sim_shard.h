#pragma once
// One running world of a server: the world model with its world step, the
// account services around it and the clients connected to it. A client gets
// in through `connectAuthenticated` (version, token, queue, lease, sheet) and
// `handleHello` (welcome, snapshot, catch-up); every frame it sends after
// that comes through the handlers below; it leaves through
// `unregisterClient`, which checkpoints its sheet, releases its lease and
// removes its actor. Everything runs on the one thread; the asynchronous
// steps interleave only where they wait.
#include <algorithm>
#include <boost/json/object.hpp>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "net/server/shard_services.h"
#include "net/server/sim_client_connection.h"
#include "platform/runtime/future.h"
#include "save/character_sheet_store.h"
#include "save/social_snapshot.h"
#include "sim/friend_teleport.h"
#include "sim/protocol/inventory_entry.h"
#include "sim/admin/admin_vyre_grant.h"
#include "sim/server/account_auth.h"
#include "sim/server/floor_interest_delivery.h"
#include "sim/server/login_queue.h"
#include "sim/server/replication_delta.h"
#include "sim/social/party_authority.h"
#include "sim/world_rates.h"

namespace vorthune {

class HeadlessActor;
class PlayerSimulationFault;
class HeadlessDungeonState;
class HeadlessWorldSimHarness;
class WorldNeighbours;
class BuiltWorldStepRules;
struct ChatEvent;
class SqliteSocialStore;
class GroundLootLedger;
namespace shard_social {
struct SocialOutcome;
}
struct PartyUpdatedEvent;
class KeptPartyLedger;

class SimShard;

enum class CheckpointOutcome { success, skipped, persistenceFailed, casConflict };

// The live connections of the server a shard runs in, over all its worlds:
// a friend is found online in whichever world it plays. The server tells
// each shard it holds (`SimShard::joinServer`).
class AccountConnections {
 public:
  // The account's live connection; none when it has none.
  virtual SimConnectionPtr connectionForAccount(const std::string& accountId) const = 0;

 protected:
  ~AccountConnections() = default;
};

// The hooks below are where the ways a shard runs differ: only the world
// server asks an account service (`sessionOpen`, `vyreGrant`), and it and
// the co-op host each build the world and its account services over stores
// of their own (`dungeonFactory`, `servicesForWorld`). The clock is for
// tests.
struct SimShardConfig {
  AccountAuth* auth = nullptr;
  CharacterLeaseStore* leases = nullptr;
  int64_t capacity = 70;  // below 1: 70
  // Places held back from players, counted as taken (an operator filling a
  // world to see its login queue); a restart keeps them.
  int64_t heldPlaces = 0;
  bool validateSessions = false;  // revalidate tokens over `auth` every minute
  // The account service's word on a token its signature admits, at the
  // hello and at each revalidation: false for a session it ended (a logout).
  // Throws when it cannot answer: a hello is then refused, a player already
  // in stays. None: the signature alone (a co-op host's own sessions).
  std::function<engine::Future<bool>(const std::string& token)> sessionOpen;
  std::string shardId = "world-1";
  CharacterSheetStore* sheets = nullptr;
  ShardAccountServices* services = nullptr;
  // Builds the account services over the shard's own world (a restart
  // builds new ones over the new world); when set it takes the place of
  // `services`.
  std::function<std::unique_ptr<ShardAccountServices>(HeadlessDungeonState& world)> servicesForWorld;
  WorldRates worldRates;
  bool crystalReturnsToStash = true;
  // Builds the world over the shard's rule families (none: an empty world).
  std::function<std::unique_ptr<HeadlessDungeonState>(WorldNeighbours* neighbours)> dungeonFactory;
  std::shared_ptr<LoginQueue> loginQueue;
  std::shared_ptr<ShardAllowlist> allowlist;
  std::function<int64_t()> now;  // milliseconds; none: UTC wall clock
  // The account service call behind "/grantvyre" (none: unavailable).
  AdminVyreGrant::GrantOperation vyreGrant;
  // The account friendships of the server (none: the shard keeps its own in memory).
  SqliteSocialStore* social = nullptr;
  // Where the ground of the world's floors is kept beside `sheets` (none:
  // piles live in memory only). With it, the world starts with the kept
  // piles, and a drop or pickup commits the ground with the sheets of the
  // characters it touched, in one transaction of `sheets`.
  GroundLootLedger* ground = nullptr;
  // Where the world's parties are kept beside `sheets` (none: a restart
  // forgets them). A party change is committed with the sheets and the
  // ground of the commit it comes before, in one transaction of `sheets`
  // (parties an older server kept in `social` move over at the first).
  KeptPartyLedger* parties = nullptr;
  // The accounts whose characters join with the admin right: the operator's
  // own list, read from the server's side. Nothing a client sends adds one.
  std::set<std::string> adminAccountIds;
  // A test behaviour: arena matches wait for their players (BuiltWorldStepRules::holdArena).
  bool holdArena = false;
  // A test behaviour: a hunt handed to the world sleeps at once, not after
  // its three minutes.
  bool huntsAsleepAtOnce = false;
};

class SimShard final : public std::enable_shared_from_this<SimShard>, public ShardPresence {
 public:
  using Reject = std::function<void()>;
  static constexpr int64_t kLeaseTtlMs = 90000;
  static constexpr int64_t kCheckpointEveryTicks = 200;
  static constexpr int64_t kIdleWarningMs = 840000, kIdleKickMs = 900000;
  static constexpr int64_t kLostAfterMs = 5000, kExpireAfterMs = 30000, kSessionCheckMs = 60000;
  static constexpr size_t kRecentEventsCapacity = 512;
  static constexpr size_t kMaxPoseBytes = 4096, kMaxEffectBytes = 4096;
  static constexpr int64_t kMaxEffectsPerSecond = 20;
  static constexpr int64_t kMaxPosesPerSecond = 20;
  // A player's chat lines (commands included) in any window of 10 s; more
  // are refused with "too_fast", so that one player cannot flood the others.
  static constexpr int64_t kMaxChatLines = 10, kChatWindowMs = 10000;
  static constexpr size_t kMaxPendingSnapshotKinds = 8;

  static std::shared_ptr<SimShard> create(SimShardConfig config);
  ~SimShard();
  SimShard(const SimShard&) = delete;
  SimShard& operator=(const SimShard&) = delete;

  // A fresh shard over the same stores and queue: a new epoch, a new world,
  // no connections, tick 0; the same crystal rule and the same server.
  std::shared_ptr<SimShard> restarted() const;
  // The player whose program runs this world (the co-op host): it may
  // spawn bots, as an admin may on a world server. A restart keeps it.
  void setHostActor(const std::string& actorId);
  // The server whose connections a friend's presence is asked of; before
  // it (a shard on its own), friends are all offline.
  void joinServer(const AccountConnections& server) { _server = &server; }

  // --- joining
  engine::Future<SimConnectionPtr> connectAuthenticated(boost::json::object hello, Reject reject, SimSend send);
  bool handleHello(const SimConnectionPtr& conn, const boost::json::object& hello);

  // --- frames of a joined client
  void handleIntent(const SimConnectionPtr& conn, const boost::json::object& message);
  void handleReady(const SimConnectionPtr& conn);
  void handleAck(const SimConnectionPtr& conn, const boost::json::object& message);
  void handlePose(const SimConnectionPtr& conn, const boost::json::object& message);
  void handleSpellFx(const SimConnectionPtr& conn, const boost::json::object& message);
  void handleSnapshotRequest(const SimConnectionPtr& conn, const boost::json::object& message);
  engine::Future<void> handleCheckpoint(SimConnectionPtr conn);
  engine::Future<void> handleLogout(SimConnectionPtr conn, bool pageClosing);
  engine::Future<void> handleSocialRequest(SimConnectionPtr conn, boost::json::object message);
  // An account's social snapshot with who of its friends is online now, as
  // sent to `conn`, which keeps that account's friends for its presence.
  boost::json::object socialJsonFor(const SimConnectionPtr& conn, SocialSnapshot snapshot) const;
  // Where a friend of the actor is: not friends unless on the list its
  // connection was last sent, offline without a connection, in another
  // world when connected elsewhere, else online with the friend's actor.
  FriendPresence friendPresenceFor(const std::string& actorId, const std::string& friendAccountId) const;
  // A joined player's own snapshot, then its friends' with it online.
  void startSocialSnapshot(const SimConnectionPtr& conn);
  // Each connected friend of `conn`'s account gets its snapshot again, so
  // its online set follows this player coming or going.
  void pushFriendPresence(const SimConnectionPtr& conn);
  // The server's friend store, or the shard's own in-memory one.
  SqliteSocialStore* socialStore();
  // The store's outcome of a friend request, back on this shard's thread.
  void answerSocialRequest(const SimConnectionPtr& conn, const std::string& clientRequestId,
                           const std::string& requestId, const shard_social::SocialOutcome& outcome);
  // A fault while serving this connection: logged, the client told, the
  // session ended without a checkpoint.
  engine::Future<void> handlePlayerFaultFor(const SimConnectionPtr& conn, std::string error, std::string operation) {
    return handlePlayerFault(conn, std::move(error), std::move(operation), "");
  }
  void handleTransportClosed(const SimConnectionPtr& conn);

  // --- leaving
  engine::Future<CheckpointOutcome> unregisterClient(int64_t clientId, bool checkpoint = true);
  // Every leave still under way (its checkpoint and lease release) has ended.
  engine::Future<void> waitForAllCleanups();
  engine::Future<void> disconnectForShardRestart(SimConnectionPtr conn);

  // --- the step
  void tickStep(double dt);

  // --- inspection
  const std::string& shardId() const { return _config.shardId; }
  const std::string& simEpoch() const { return _simEpoch; }
  int64_t tick() const { return _tick; }
  int64_t connectedPlayerCount() const;
  // The live connections and the held places: what a world list reports.
  int64_t occupiedPlaces() const { return connectedPlayerCount() + std::max<int64_t>(0, _config.heldPlaces); }
  std::vector<SimConnectionPtr> connections() const;
  SimConnectionPtr connectionFor(int64_t clientId) const;
  HeadlessDungeonState& world() { return *_world; }
  HeadlessWorldSimHarness& harness() { return *_harness; }
  const SimShardConfig& config() const { return _config; }
  ReplicationBatchLog& replicationLogFor(const std::string& actorId) { return _logs[actorId]; }
  size_t recentEventCount() const { return _recent.size(); }
  int64_t nowMs() const;
  engine::Future<CheckpointOutcome> checkpoint(const SimConnectionPtr& conn) { return _checkpoint(conn); }
  // What the services the shard built ask of its players.
  std::optional<ShardCaller> liveCaller(const std::string& actorId) const override;
  engine::Future<bool> checkpointActor(const std::string& actorId) override;
  engine::Future<void> waitForPendingCheckpoint(const std::string& characterId);
  // Commits the ground of every floor changed since the last commit and the
  // parties if they changed, with the sheets of the characters whose bags
  // changed with the ground (and `also`'s), one commit at a time; `skipped`
  // with neither a ground nor a party ledger.
  engine::Future<CheckpointOutcome> keepGround(SimConnectionPtr also = nullptr);
  // From here on the kept parties stay as they are: a stop or a restart
  // takes every player out of the world without their leaving a party.
  void holdKeptParties() { _partiesHeld = true; }
  // Another server serves this world now: nothing more of it is written (no
  // checkpoint, no commit of the ground or the parties).
  void abandon() {
    _abandoned = true;
    _partiesHeld = true;
  }

  // --- delivery (the admin and social rules use these too)
  void deliverEvents(const SimEvents& events, std::optional<int64_t> skipClientId = std::nullopt);
  void deliverToClient(int64_t clientId, const SimEvents& events);
  void deliverToActor(const std::string& actorId, const SimEvents& events);
  void deliverIntentEvents(const SimEvents& events, int64_t originClientId);
  void deliverActorTargetedEvents(const SimEvents& events, const std::string& exceptActorId);
  // 16 hexadecimal digits from the secure source.
  static std::string friendRequestId();
  // A say or yell to each connection whose actor may hear it now.
  void deliverChatInRange(const ChatEvent& chat, const SimEventPtr& e, int64_t originClientId);
  // A party update to its members and to the members it last had.
  void deliverPartyUpdate(const PartyUpdatedEvent& update, const SimEventPtr& e,
                          std::optional<int64_t> originClientId = std::nullopt);
  void sendSnapshotTo(const SimConnectionPtr& conn, const std::string& reason,
                      const std::optional<std::vector<int64_t>>& scope = std::nullopt, bool replayExhausted = false);
  boost::json::object snapshotPayload(const std::string& actorId, const std::string& reason,
                                      const std::optional<std::vector<int64_t>>& scope, bool replayExhausted);

 private:
  explicit SimShard(SimShardConfig config);
  // The parts of a snapshot: who else is online, the actor's own sheet, and
  // the loot, monsters and players it may see.
  boost::json::array _snapshotRoster(const std::string& actorId) const;
  boost::json::object _snapshotActor(const HeadlessActor& actor, const std::string& actorId) const;
  boost::json::array _snapshotGroundLoot(const std::optional<std::set<int64_t>>& lootScope) const;
  boost::json::array _snapshotEntities(const HeadlessActor* actor, const std::optional<std::set<int64_t>>& scope,
                                       const std::set<int64_t>& near) const;
  boost::json::array _snapshotPlayers(const HeadlessActor* actor, const std::string& actorId) const;
  bool isRegistered(const SimConnectionPtr& conn) const;
  void safeSend(const SimConnectionPtr& conn, const std::string& text);
  void safeSend(const SimConnectionPtr& conn, const boost::json::object& message);
  void sendError(const SimConnectionPtr& conn, const std::string& message, bool fatal = false);
  static void sendErrorTo(const SimSend& send, boost::json::object frame);
  void appendRecent(const SimEvents& events, std::optional<std::string> actorId);
  // One numbered batch of the bodies in turn, or gathered into the one the
  // receiver gets when the gathering ends.
  void sendBatch(const SimConnectionPtr& conn, std::span<const SimBodyPart> bodies, size_t count);
  void sendNumbered(const SimConnectionPtr& conn, std::span<const SimBodyPart> bodies, size_t count);
  void sendNow(const SimConnectionPtr& conn, const std::string& text);
  void sendPiecesNow(const SimConnectionPtr& conn, std::span<const engine::MessagePiece> pieces);
  ReplicationBatchLog& logOf(const SimConnectionPtr& conn);
  // One pass over the receivers for a shard-wide list; `skips` holds, per
  // event, the client it is not for (0: none).
  void deliverWide(const SimEvents& events, const std::vector<int64_t>& skips);
  // Where each killed entity fell, noted from its kill, for its despawn
  // (the world lets go of it first); forgotten at the despawn.
  void noteFallen(const SimEvents& events, bool despawns);
  // While a tick runs, and after an intent until the executor's turn ends or
  // the next tick, deliveries are gathered: consecutive shard-wide lists
  // make one pass, and each receiver gets what was chosen for it as one
  // batch. Anything else sent to a client sends what was gathered first.
  struct Gathering {
    SimShard& shard;
    bool untilTurnEnds;
    Gathering(SimShard& s, bool untilTurnEnds) : shard(s), untilTurnEnds(untilTurnEnds) { ++shard._gathering; }
    ~Gathering() { shard.endGathering(untilTurnEnds); }
    Gathering(const Gathering&) = delete;
    Gathering& operator=(const Gathering&) = delete;
  };
  bool holding() const { return _gathering > 0 || _flushPosted; }
  bool gatheredAny() const { return !_heldWide.empty() || !_heldOwnFor.empty() || !_gatheredFor.empty(); }
  void endGathering(bool untilTurnEnds);
  void cutHeldWide();
  void flushGathered();
  // The connections in order, shared by every delivery until one joins or
  // leaves: a send that ends a connection cannot disturb a walk over them.
  std::shared_ptr<const std::vector<SimConnectionPtr>> connectionList();
  void addConnection(const SimConnectionPtr& conn);
  void dropConnection(int64_t clientId);

  // joining
  bool canResumeClient(const SimConnectionPtr& existing) const;
  bool hasCapacity(const SimConnectionPtr& existing) const;
  std::optional<boost::json::object> loginQueueReply(const std::string& accountId, const SimConnectionPtr& existing);
  SimConnectionPtr registerClient(const std::string& accountId, const std::string& characterId, int64_t vyreCoins,
                                  const std::string& name, Reject reject, SimSend send,
                                  const std::optional<std::string>& sid, const boost::json::object& sheet,
                                  const std::string& token);
  SimConnectionPtr resumeClient(const SimConnectionPtr& old, const std::string& accountId,
                                const std::string& characterId, const std::string& name, Reject reject, SimSend send,
                                const std::optional<std::string>& sid, const std::string& token);
  void renewLeaseFor(const SimConnectionPtr& conn);
  void releaseLease(const std::string& characterId, const std::optional<CharacterLease>& lease, const char* what);
  engine::Future<void> waitForCharacterCleanup(const std::string& characterId);
  // The character's lease for a join (none without a lease service); false,
  // with the refusal sent, when another shard holds it or the service fails.
  bool acquireJoinLease(const std::string& accountId, const std::string& characterId,
                        const std::optional<std::string>& sid, const std::string& shardId, bool takeover,
                        const SimSend& send, std::optional<CharacterLease>& lease);
  // Saves a sheet the join's migrations changed, one revision on; on success
  // the sheet is the saved one.
  engine::Future<void> saveMigratedSheet(std::string accountId, std::string characterId, boost::json::object& sheet);
  // The join's sheet migrations, saved when they changed anything, then the
  // crystals past the bag size returned to the account stash; false when
  // the codec cannot read the sheet (logged).
  engine::Future<bool> migrateJoiningSheetOf(std::string accountId, std::string characterId, std::string name,
                                             boost::json::object& sheet);
  // Commits the bag's crystals past its size to the account stash and takes
  // them from the sheet; a failure is logged and changes nothing.
  engine::Future<void> settleCrystalOverflow(std::string accountId, std::string characterId, std::string name,
                                             boost::json::object& sheet);
  void sendCatchupBySeq(const SimConnectionPtr& conn, int64_t seq);
  void sendCatchupByTick(const SimConnectionPtr& conn, int64_t tick);

  // intents
  void handleIntentGuarded(const SimConnectionPtr& conn, const boost::json::object& message);
  void routeToWorldStep(const SimConnectionPtr& conn, const SimIntentPtr& intent);
  void runPlayerOperation(const SimConnectionPtr& conn, engine::Future<SimEvents> operation, bool trade,
                          std::string operationName);
  engine::Future<void> awaitPlayerOperation(SimConnectionPtr conn, engine::Future<SimEvents> operation, bool trade,
                                            std::string operationName);
  // A fault of one player's work in the world step: that player's session
  // ends; without a live connection it is logged.
  void reportPlayerFault(const PlayerSimulationFault& fault);
  engine::Future<void> handlePlayerFault(SimConnectionPtr conn, std::string error, std::string operation,
                                         std::string trace);
  void handleAdminVyreGrant(const SimConnectionPtr& conn, const SimIntentPtr& intent);
  void broadcastAdminVisibility(const std::string& actorId, int64_t originClientId);
  bool huntingOffline(const SimClientConnection& conn) const;

  // tick sweeps
  void expireSilentClients();
  void markLostConnections();
  void startSessionRevalidation();
  engine::Future<void> endSessionIfClosed(SimConnectionPtr conn);
  void endSession(const SimConnectionPtr& conn);
  // The hello's token against the service's sessions; false when refused
  // (the refusal sent).
  engine::Future<bool> sessionStillOpen(std::string token, SimSend send);
  void serveCoalescedCombatStateRequests();
  void serveCoalescedSnapshotRequests();
  void rebaselineMovedClients();
  void reportHeavyClientTraffic();
  void endFinishedOfflineHunts();
  void kickIdleClients();
  void endConnection(const SimConnectionPtr& conn, const std::string& message, const char* phase);
  void answerSnapshotRequest(const SimConnectionPtr& conn, const boost::json::object& message);
  void handleFloorInterest(const SimConnectionPtr& conn, const boost::json::object& message);
  std::optional<std::vector<int64_t>> refreshScopeFor(const SimConnectionPtr& conn,
                                                      const std::optional<std::vector<int64_t>>& scope,
                                                      const std::string& reason);

  // leaving and checkpoints
  // Ends the transport and removes the client without a checkpoint.
  engine::Future<void> closeAndUnregister(SimConnectionPtr conn, const char* closePhase, const char* unregisterPhase);
  engine::Future<CheckpointOutcome> unregisterNow(SimConnectionPtr conn, bool checkpoint);
  void respawnDeadActorIfNeeded(const std::string& actorId);
  bool hasLiveOwner(const std::string& actorId, const SimClientConnection* except = nullptr) const;
  engine::Future<CheckpointOutcome> _checkpoint(SimConnectionPtr conn);
  engine::Future<CheckpointOutcome> checkpointAfter(engine::Future<CheckpointOutcome> previous, SimConnectionPtr conn);
  engine::Future<CheckpointOutcome> checkpointNow(SimConnectionPtr conn);
  SimConnectionPtr liveCheckpointConn(const std::string& characterId, const SimConnectionPtr& fallback) const;
  void logCleanupFailure(const SimClientConnection& conn, const char* phase, const std::string& error);
  // The stored sheet with the actor merged in, at the next revision.
  static boost::json::object checkpointSheet(boost::json::object stored, const HeadlessActor& actor);

  // the parties kept beside the sheets
  void restoreKeptParties();
  // A player back in the world: the kept party it belongs to forms again.
  void rejoinKeptParties(const std::string& actorId);
  // After a party update: the world's parties as kept (members away since a
  // restart stay in them; who left is out), for the next commit.
  void keepParties(const PartyUpdatedEvent& update, const std::vector<std::string>& before);
  // The actor out of its party; the party it was in, if any.
  std::optional<Party> detachFromParty(const SimConnectionPtr& conn, SimEvents& leaving);

  // the ground kept beside the sheets
  void restoreKeptGround();
  // After the world changed: the floors whose piles changed, and the
  // characters whose bag, equipment or gold changed with them.
  void noteGroundChanges();
  bool groundPendingFor(const std::string& characterId);
  // After a step or an intent: a bag that traded with the ground starts a commit.
  void commitGroundWhenTouched();
  engine::Future<void> groundCommitLoop();
  engine::Future<CheckpointOutcome> groundCommitOnce();

  // The account's live connection on the server; none without one.
  SimConnectionPtr connectionOfAccount(const std::string& accountId) const {
    return _server ? _server->connectionForAccount(accountId) : nullptr;
  }

  SimShardConfig _config;
  const AccountConnections* _server = nullptr;
  std::shared_ptr<SqliteSocialStore> _ownSocial;  // made at the first friend action without `social`
  std::string _simEpoch;
  std::unique_ptr<BuiltWorldStepRules> _rules;  // before the world, which points into it
  std::unique_ptr<HeadlessDungeonState> _world;
  std::unique_ptr<HeadlessWorldSimHarness> _harness;
  std::unique_ptr<ShardAccountServices> _ownServices;  // before the world goes
  int64_t _nextClientId = 1;
  int64_t _tick = 0;
  InsertionOrderedMap<int64_t, SimConnectionPtr> _connections;
  std::shared_ptr<const std::vector<SimConnectionPtr>> _connectionList;
  // Receivers' interest scopes, derived once a tick, not once a batch.
  FloorInterestScopes _interestScopes;
  static constexpr size_t kFallenRemembered = 1 << 16;
  FloorInterestDeliveryPlan::FallenOn _fallenOn;
  // The text of a batch frame, reused while no send is under way.
  std::string _frame;
  std::vector<engine::MessagePiece> _framePieces;
  bool _frameInUse = false;
  std::vector<LoggedText> _loggedTexts;                     // a batch's texts on their way into its log
  std::vector<std::pair<HeadlessActor*, bool>> _reachable;  // markLostConnections' actors, reached or not
  // What a gathering holds: the shard-wide events not cut per receiver yet
  // (each with the client it skips, 0 for none), the connections with
  // deliveries of their own among them, and the connections whose batches
  // wait.
  int _gathering = 0;
  bool _flushPosted = false;
  SimEvents _heldWide;
  std::vector<int64_t> _heldSkips;
  std::vector<SimConnectionPtr> _heldOwnFor;
  std::vector<SimConnectionPtr> _gatheredFor;
  // The members each party had in the last update sent, by party id.
  std::map<std::string, std::vector<std::string>> _partyRosters;
  std::unordered_map<std::string, std::string> _partyOfActor;  // from the rosters
  struct RecentEntry {
    int64_t tick = 0;
    SimEvents events;
    std::optional<std::string> actorId;
  };
  std::deque<RecentEntry> _recent;
  std::map<std::string, ReplicationBatchLog> _logs;
  std::map<std::string, engine::Future<void>> _cleanups;
  std::map<std::string, engine::Future<CheckpointOutcome>> _pendingCheckpoints;
  bool _revalidating = false;
  struct ItemsSeen {
    std::vector<HeadlessInventoryEntry> inventory;
    EquipmentMap equipment;
    int64_t gold = 0;
  };
  std::map<std::string, ItemsSeen> _itemsSeen;  // by actor id, as of the last ground change
  std::set<int64_t> _groundFloors;                      // changed since the last ground commit
  std::map<std::string, SimConnectionPtr> _groundCharacters;  // by character id: bags that changed with them
  std::set<std::string> _groundInFlight;                // the characters of the commit under way
  std::vector<engine::Completer<CheckpointOutcome>> _groundWaiters;
  bool _groundCommitting = false;
  bool _groundKept = false;  // the kept ground was read: commits may write it
  std::vector<Party> _keptParties;  // as the next commit writes them
  bool _partiesKept = false;        // the kept parties were read: updates may write them
  bool _partiesHeld = false;        // stopping: no update changes them any more
  bool _partiesPending = false;     // changed since the last commit
  bool _partiesInFlight = false;    // in the commit under way
  bool _partiesInSocial = false;    // read from an older server's social file: gone from it once kept
  bool _abandoned = false;          // another server serves the world now
};

}  // namespace vorthune
