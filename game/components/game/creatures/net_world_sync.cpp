/*
 * Routes what the world session delivers (event batches, snapshots, single poses, connection
 * changes) to the drawn figures, the combat counterparts, the tile occupancy and the client
 * runtime. Players mostly pass through the presence sync, which calls back into `PresenceSite`;
 * that site updates figure and counterpart together. Events are dispatched here first while
 * connected, and what the bridge still needs is then reconciled by the runtime. `load` must run
 * before any of this and `remove` undoes it; the presence layer is wired separately and may be
 * null, in which case counterparts are still kept.
 */
#include "components/game/creatures/net_world_sync.h"

#include <cmath>
#include <iostream>

#include "components/game/actor_movement_reconcile.h"
#include "components/game/creatures/actor_damaged_apply.h"
#include "components/game/creatures/creature.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/net_monster_proxy.h"
#include "components/game/creatures/net_presence_layer.h"
#include "components/game/creatures/remote_player_sim.h"
#include "core/codec/wire_error.h"
#include "net/client/sim_session.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intent_items.h"

namespace vorthune {

namespace {
// Poses from the wire carry doubles; one that is not finite is refused
// before it can reach a position.
bool netPoseFinite(const NetPose& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.vx) && std::isfinite(p.vy) &&
         std::isfinite(p.lightRadius);
}

}  // namespace

// The presence sync's poses and leavers reach the presence layer (once
// wired), the combat counterparts and the world's tiles.
class NetWorldSync::PresenceSite : public PresenceSyncHub {
 public:
  explicit PresenceSite(NetWorldSync& hub) : _hub(hub) {}
  // The fallback matches the id the presence layer gives the hero's pose while it has no session
  // id.
  std::string localActorId() const override { return _hub.sessionActorId().value_or("local"); }
  int64_t currentFloorId() const override { return _hub._world->currentFloorId(); }
  // Before the layer is wired, a pose still makes or moves the counterpart.
  void poseCommitted(const NetPose& pose, bool authoritySnap) override {
    if (_hub._layer) _hub._layer->applySimActorPose(pose, authoritySnap);
    _hub.syncRemotePose(pose);
  }
  void remotePoseMoved(const NetPose& pose) override { _hub.syncRemotePose(pose); }
  // The figure starts its step even when no counterpart can be made: `ensureRemoteSim` needs a
  // connection and a stored view of the actor.
  void moveStarted(const MoveStartedEvent& e) override {
    if (_hub._layer) _hub._layer->applyMoveStarted(e, knownName(e.actorId));
    _hub.ensureRemoteSim(e.actorId);
  }
  void actorPulled(const ActorPulledEvent& e) override {
    if (_hub._layer) _hub._layer->applyActorPulled(e, knownName(e.actorId));
  }
  void travelled(const TravelEvent& e) override { _hub.onTravel(e); }
  // An actor lives in three places, its figure, its counterpart and its occupied tiles, and all
  // three must go together or the leftover would still be drawn, targeted or block a tile.
  void actorRemoved(const std::string& id) override {
    if (_hub._layer) _hub._layer->removeSimActor(id);
    _hub.removeRemotePeer(id);
    _hub._world->removeActorOccupancy(id);
  }

 private:
  // The stored name only: the layer keeps a proxy's own name otherwise.
  std::optional<std::string> knownName(const std::string& actorId) const {
    auto it = _hub._presence->namesByActor.find(actorId);
    return it == _hub._presence->namesByActor.end() ? std::nullopt : std::optional(it->second);
  }
  NetWorldSync& _hub;
};

NetWorldSync::NetWorldSync(NetWorldSyncPorts ports, std::unique_ptr<NetSyncWorld> world)
    : _ports(std::move(ports)), _world(std::move(world)) {}

NetWorldSync::~NetWorldSync() {
  *_alive = false;
  remove();
}

bool NetWorldSync::connected() const { return _ports.session && _ports.session->isConnected(); }
// This also holds while the world is still connecting, so it must not stand in for `connected`.
// True implies a session exists, which `markGameplayReady` relies on.
bool NetWorldSync::sessionActive() const { return _ports.session && _ports.session->wanted; }
std::optional<std::string> NetWorldSync::sessionActorId() const {
  return _ports.session ? _ports.session->actorId : std::nullopt;
}

void NetWorldSync::load() {
  // A second `load` is allowed only after `remove`, which clears the flag.
  if (_loaded) throw std::logic_error("NetWorldSync loaded twice");
  _loaded = true;
  // The site comes first because the presence sync is built on a reference to it.
  _presenceSite = std::make_unique<PresenceSite>(*this);
  _presence = std::make_unique<MmoClientPresenceSync>(*_presenceSite);

  // The runtime asks the session on every submission: the authority while
  // no world is wanted or connected and no server character plays; gated
  // while a world connects; remote once it is connected.
  ClientRuntime::WorldSession remote;
  SimSession* session = _ports.session;
  remote.worldMode = [session] { return session && session->wanted; };
  remote.connected = [session] { return session && session->isConnected(); };
  remote.serverCharacter = [this] { return _world->serverCharacterHeld(); };
  // Without a session no sender is set; `worldMode` and `connected` then both answer false.
  if (session) remote.send = session->remoteSender();
  _runtime = ClientRuntime::following([this](const SimIntentPtr& i) { _world->submitLocal(i); },
                                      [this](const std::vector<SimEventPtr>& events) { _world->applyEvents(events); },
                                      std::move(remote));

  if (!session) return;
  session->listen(*this);
  // Starting from the present state keeps a link that is already up from looking like a new one in
  // `onSessionChanged`. Its resync comes from `wireNetPresence` instead.
  wasConnected = session->isConnected();
  std::weak_ptr<bool> alive = _alive;
  _listener = session->changes().addListener([this, alive] {
    if (!alive.expired()) onSessionChanged();
  });
}

// Does nothing unless loaded, so an explicit call followed by the destructor is fine. The session
// is let go first, so no callback arrives during the clearing, and `_layer` is nulled last because
// clearing the players still removes their figures through it.
void NetWorldSync::remove() {
  if (!_loaded) return;
  _loaded = false;
  if (SimSession* s = _ports.session) {
    s->unlisten(*this);
    if (_listener) s->changes().removeListener(*_listener);
    _listener.reset();
  }
  _world->clearAllActorOccupancy();
  clearMmoPlayers();
  // Counterparts made straight from `worldPose` may be unknown to the presence sync, so the ones
  // left after clearing the players are dropped here.
  clearRemoteSims();
  clearClientMonsterVisuals();
  _layer = nullptr;
}

void NetWorldSync::worldEvents(const std::vector<SimEventPtr>& events) { onEventBatch(events); }

void NetWorldSync::worldSnapshot(const SimWorldSnapshot& snapshot) { onSimSnapshot(snapshot); }

// This pose skips the presence sync and goes directly to figure and counterpart, without an
// authority snap. A malformed one is logged and dropped, one with a non-finite number is dropped
// silently, and neither ends the session's delivery.
void NetWorldSync::worldPose(const boost::json::object& json) {
  try {
    NetPose pose = NetPose::fromJson(json);
    if (!netPoseFinite(pose)) return;
    if (_layer) _layer->applySimActorPose(pose);
    syncRemotePose(pose);
  } catch (const codec::WireError& e) {
    std::cerr << "sim_pose refused: " << e.what() << "\n";
  }
}

void NetWorldSync::worldSpellFx(const NetSpellFx& fx) { onSpellFx(fx); }

// Sends the client's loot filter once the world is ready for this actor; with no filter held,
// nothing is sent.
void NetWorldSync::worldReady(const std::string& actorId) {
  const std::optional<LootFilterConfig> filter = _world->lootFilter();
  if (!filter || !_ports.session) return;
  SetLootFilterIntent intent;
  intent.actorId = actorId;
  intent.filter = *filter;
  _ports.session->sendIntent(makeIntent(std::move(intent)));
}

void NetWorldSync::worldDisconnected() { onDisconnected(); }

// The layer is stored before the calls below because both the resync and the first pose go through
// it. Passing null only unwires it.
void NetWorldSync::wireNetPresence(NetPresenceLayer* layer) {
  _layer = layer;
  if (!layer) return;
  _presence->wirePresenceLayer();
  resyncMmoPlayersIfConnected();
  publishLocalPresence();
}

void NetWorldSync::markGameplayReady() {
  // A solo world leaves the flag alone: it would let a later world's welcome
  // say ready before that world has loaded.
  if (sessionActive()) _ports.session->markGameplayReady();
}

// Sends one full pose per connection. Wired while offline, it returns with the flag still false;
// the first snapshot handled after connecting then sends it, and later snapshots find the flag
// set. `clearMmoPlayers` rearms it.
void NetWorldSync::publishLocalPresence() {
  if (!connected() || localTravelPublished || !_layer) return;
  localTravelPublished = true;
  _layer->publishSimPoseNow(true);
}

// ---- routing of batches, snapshots and the connection ---------------------------------

void NetWorldSync::onEventBatch(const std::vector<SimEventPtr>& events) {
  if (events.empty()) return;
  _world->playSounds(events);
  onMmoSimEvents(events);
  _world->reconcileLifecycleOccupancy(events);
  if (!_runtime) return;
  // The kinds that `dispatchOnline` owns have had their bridge row applied by now; the runtime
  // gets the remainder, so no row is applied twice.
  const std::vector<SimEventPtr> rest = replication_delta::mmoEventsForBridgeReconcile(events);
  if (!rest.empty()) _runtime->reconcile(rest);
}

void NetWorldSync::onMmoSimEvents(const std::vector<SimEventPtr>& events) {
  if (connected()) {
    // With no actor id yet this is empty, and every non-empty actor counts as remote.
    const std::string local = sessionActorId().value_or("");
    // Dispatch walks the reordered list, while the presence sync below gets the batch in its own
    // order, connected or not.
    for (const SimEventPtr& e : entityDamageBeforeEntityKilled(events))
      if (e) dispatchOnline(*e, local);
  }
  _presence->applySimEvents(events);
}

// Leaving the switch by `break` reaches the ownership check at the end, which may apply the bridge
// row; `return` skips it. A case that applies its own row must therefore return, as the hero's
// revive does.
void NetWorldSync::dispatchOnline(const SimEvent& ev, const std::string& localActorId) {
  // Another player's: a non-empty actor that is not this client's.
  auto remote = [&](const std::string& actorId) { return !actorId.empty() && actorId != localActorId; };
  switch (ev.kind()) {
    case EntitySnapshotEvent::kKind: onEntitySnapshot(static_cast<const EntitySnapshotEvent&>(ev)); break;
    case EntityDespawnedEvent::kKind: onEntityDespawned(static_cast<const EntityDespawnedEvent&>(ev).entityId); break;
    case InstanceClosedEvent::kKind: onInstanceClosed(static_cast<const InstanceClosedEvent&>(ev).floorIds); break;
    case EntityDamagedEvent::kKind: onEntityDamaged(static_cast<const EntityDamagedEvent&>(ev)); break;
    case ActorDamagedEvent::kKind: {
      const auto& e = static_cast<const ActorDamagedEvent&>(ev);
      if (e.actorId.empty()) break;
      // Both the hero's and other players' ground ticks are shown here, the flag telling which;
      // the counterpart is touched for others only.
      presentGroundTickOnPlayer(e, !remote(e.actorId));
      if (remote(e.actorId)) onRemotePlayerEvent(ev);
      break;
    }
    case ActorHealedEvent::kKind:
      if (remote(static_cast<const ActorHealedEvent&>(ev).actorId)) onRemotePlayerEvent(ev);
      break;
    case ActorRevivedEvent::kKind: {
      const auto& e = static_cast<const ActorRevivedEvent&>(ev);
      if (remote(e.actorId)) {
        onRemotePlayerEvent(ev);
        break;
      }
      // The hero stands up through its row; the burst shows where it stands.
      _world->applyBridgeRow(ev);
      if (!e.actorId.empty() && _ports.creatures) {
        Creature* hero = _ports.creatures->character();
        // A hero still dead after the row is passed as null, so the burst is not tied to a fallen
        // figure.
        presentReviveBurst(e, hero && !hero->dead() ? hero : nullptr);
      }
      return;
    }
    case SpellCastEvent::kKind: {
      const auto& e = static_cast<const SpellCastEvent&>(ev);
      if (remote(e.actorId)) onRemoteSpellCast(e);
      break;
    }
    case ActorShieldEvent::kKind:
      // Also the bridge's (the hero's own shield), through the batch's rest.
      if (remote(static_cast<const ActorShieldEvent&>(ev).actorId)) onRemotePlayerEvent(ev);
      break;
    default: break;
  }
  // The rest of the kinds the hub owns (kills, refused moves, captured
  // summons, monster heals and ranged casts, a boss's fall) are the bridge's
  // rows alone; every other kind reaches the bridge with the batch's rest.
  if (replication_delta::onlineDispatchOwns(ev.kind())) _world->applyBridgeRow(ev);
}

void NetWorldSync::onSimSnapshot(const SimWorldSnapshot& snapshot) {
  std::optional<std::string_view> reason;
  if (snapshot.snapshotReason) reason = *snapshot.snapshotReason;
  if (!replication_delta::snapshotReasonAppliesToGameplay(reason)) return;
  // The world is the server's only while connected, and never from a
  // baseline older than the batches applied.
  const bool current = connected() && _ports.session->canProjectSnapshotOccupancy(snapshot.baselineSeq);
  // Players are synced even from a snapshot that is not current, but then without taking tiles.
  syncPlayersFromSnapshot(snapshot, current);
  if (current) applyLocalActorFromSnapshot(snapshot);
  publishLocalPresence();
  // The instance, floor dynamics and monsters below would overwrite newer state, so an outdated
  // snapshot stops here.
  if (!current) return;
  applySnapshotInstance(snapshot);
  applyFloorDynamicsFromSnapshot(snapshot);
  applySnapshotWorldProjection(snapshot);
}

void NetWorldSync::syncPlayersFromSnapshot(const SimWorldSnapshot& snapshot, bool projectOccupancy) {
  std::optional<std::string_view> reason;
  if (snapshot.snapshotReason) reason = *snapshot.snapshotReason;
  // A null list says the snapshot carried no online players, which differs from an empty list
  // saying that nobody is online.
  _presence->applySnapshotPlayers(snapshot.players,
                                  actor_movement_reconcile::snapshotReasonSnapsRemotePlayerProxy(reason),
                                  snapshot.hasOnlinePlayers ? &snapshot.onlinePlayers : nullptr);
  if (projectOccupancy) _world->indexSnapshotPlayerOccupancy(snapshot.players, snapshot.scopeFloorIds);
  else _world->syncDynamicCollision();
}

// Runs both when the link comes up and when the layer is wired, since either may happen last.
// Monsters are cleared first, then rebuilt from the stored snapshot if it is not older than the
// applied batches.
void NetWorldSync::resyncMmoPlayersIfConnected() {
  if (!connected() || !_presence) return;
  clearClientMonsterVisuals();
  _ports.session->requestSnapshotRefresh();
  const std::optional<SimWorldSnapshot>& last = _ports.session->lastSnapshot;
  if (!last || !_ports.session->canProjectSnapshotOccupancy(last->baselineSeq)) return;
  // The refresh asked for replaces these; meanwhile the last word stands.
  const SimWorldSnapshot kept = *last;
  // The copy is read instead of the session's own snapshot, which these calls could see replaced.
  // Tiles are not projected from it.
  syncPlayersFromSnapshot(kept, false);
  try {
    applyMmoEntityMaps(kept.entities, true);
  } catch (const codec::WireError& e) {
    // The players were synced before this, so bad monster data costs only the monsters until the
    // refresh arrives.
    std::cerr << "resync refused the last snapshot's monsters: " << e.what() << "\n";
  }
}

// Runs on any session change, so the connect work hangs on the edge: going from false to true
// resyncs once, further changes while connected do nothing, and a drop arms it again.
void NetWorldSync::onSessionChanged() {
  if (_ports.session && _ports.session->frozen) _world->cancelLocalMovement();
  if (connected() && !wasConnected) {
    wasConnected = true;
    if (_world->arenaPvpForced()) _ports.session->setPvpEnabled(false);
    resyncMmoPlayersIfConnected();
    return;
  }
  if (!connected()) wasConnected = false;
}

void NetWorldSync::onDisconnected() {
  wasConnected = false;
  releaseArenaPvpIfOffline();
  // The world's own cleanup runs before the figures, counterparts and monsters are taken away.
  _world->onDisconnectCleanup();
  clearMmoPlayers();
  clearClientMonsterVisuals();
  _world->clearAllActorOccupancy();
}

void NetWorldSync::releaseArenaPvpIfOffline() {
  if (connected()) return;
  const bool forced = _world->arenaPvpForced();
  const bool countdown = _world->arenaCountdownRunning();
  if (forced || countdown) _world->leaveArenaPvp();
}

void NetWorldSync::clearMmoPlayers() {
  if (!_presence) return;
  for (const auto& id : _presence->knownActorIds.values()) {
    _presence->forget(id);
    _presenceSite->actorRemoved(id);
  }
  _presence->clear();
  // The next connection has to publish the hero's full pose again.
  localTravelPublished = false;
}

// ---- combat counterparts --------------------------------------------------------------

void NetWorldSync::syncRemotePose(const NetPose& pose) {
  if (pose.peerId.empty() || !netPoseFinite(pose)) return;
  // Offline, only ids that begin with this prefix pass: `rfind` from position 0 accepts "vp-3" but
  // not "xvp-3".
  if (!connected() && pose.peerId.rfind("vp-", 0) != 0) return;
  // The hero never gets a counterpart of itself.
  if (const auto own = sessionActorId(); own && *own == pose.peerId) return;
  auto it = _remoteSims.find(pose.peerId);
  if (it != _remoteSims.end()) {
    it->second->applyPose(pose);
    return;
  }
  // The map and the creature manager both hold the new counterpart, so removal has to reach both.
  auto sim = std::make_shared<RemotePlayerSim>(_ports.creatures, pose.peerId, pose, _ports.world);
  _remoteSims.emplace(pose.peerId, sim);
  if (_ports.creatures) _ports.creatures->addCreature(sim);
}

// Builds a pose from the stored view, for events that carry none. An unknown actor is left without
// a counterpart.
void NetWorldSync::ensureRemoteSim(const std::string& actorId) {
  if (!connected() || !_presence) return;
  const MmoRemotePlayerView* v = _presence->view(actorId);
  if (!v) return;
  NetPose pose;
  pose.peerId = actorId;
  pose.name = v->name;
  pose.floorId = v->floorId;
  pose.x = v->x;
  pose.y = v->y;
  const RemotePlayerSim* known = remoteSim(actorId);
  // Each vital falls back on its own: a view with hp 80 and no maximum, over a counterpart at 75
  // of 120, gives 80 of 120. With no counterpart either, 100 fills the gap.
  pose.hp = v->hp ? *v->hp : known ? known->hitPoints : 100;
  pose.maxHp = v->maxHp ? *v->maxHp : known ? known->maxHitPoints : 100;
  // One missing vital marks both as omitted, so filled-in numbers are not passed off as the
  // server's. The weapon and reputation flags likewise say that these parts are absent, not empty.
  pose.vitalsOmitted = !(v->hp && v->maxHp);
  pose.weaponLoadoutOmitted = true;
  pose.reputationOmitted = true;
  syncRemotePose(pose);
}

void NetWorldSync::removeRemotePeer(const std::string& actorId) {
  auto it = _remoteSims.find(actorId);
  if (it == _remoteSims.end()) return;
  // Taken out of the map before the calls below, so a lookup during removal finds nothing, while
  // this pointer keeps the object alive until the end.
  std::shared_ptr<RemotePlayerSim> sim = std::move(it->second);
  _remoteSims.erase(it);
  sim->clearTaunt();
  if (_ports.creatures) _ports.creatures->removeCreature(*sim);
}

// The pointer is borrowed from the map; do not keep it past a removal.
RemotePlayerSim* NetWorldSync::remoteSim(const std::string& actorId) const {
  auto it = _remoteSims.find(actorId);
  return it == _remoteSims.end() ? nullptr : it->second.get();
}

void NetWorldSync::clearRemoteSims() {
  auto all = std::move(_remoteSims);
  // A moved-from map has no promised content, so it is emptied explicitly before the removals run.
  _remoteSims.clear();
  for (auto& [id, sim] : all) {
    sim->clearTaunt();
    if (_ports.creatures) _ports.creatures->removeCreature(*sim);
  }
}

void NetWorldSync::onTravel(const TravelEvent& e) {
  // The counterpart takes vitals only as a pair, but the figure's are filled one by one below. An
  // event with hp 40 and no maximum, over a counterpart at 90 of 150, leaves the counterpart alone
  // and warps the figure with 40 of 150.
  if (e.hp && e.maxHp)
    if (RemotePlayerSim* sim = remoteSim(e.actorId)) sim->applyAuthorityVitals(*e.hp, *e.maxHp);
  if (!_layer) return;
  const RemotePlayerSim* sim = remoteSim(e.actorId);
  std::optional<int64_t> hp = e.hp, maxHp = e.maxHp;
  if (!hp && sim) hp = sim->hitPoints;
  if (!maxHp && sim) maxHp = sim->maxHitPoints;
  _layer->warpSimActor(e.actorId, e.floorId, hp, maxHp, _presence->knownName(e.actorId), e.toX, e.toY);
}

}  // namespace vorthune
