/*
 * Turns poses, warps, pulls and step starts of remote actors into movement of their drawn figures,
 * and sends the hero's own pose out on a timer. Incoming input is first refused for an empty id or
 * the hero's own, then finds or makes the figure and hands it the movement. Each figure points
 * back here through `site` and `owner`, so both are cleared when it is dropped. On the way out,
 * the frame tick and the step poses share one accumulator, and the last appearance and PvP flag
 * sent are remembered so that unchanged ones are not sent again on that rhythm.
 */
#include "components/game/creatures/net_presence_layer.h"

#include "components/game/creatures/mmo_client_presence.h"
#include "components/game/creatures/player_corpse.h"
#include "components/game/creatures/remote_player_sim.h"
#include "sim/protocol/event_presence.h"

namespace vorthune {

NetPresenceLayer::NetPresenceLayer(PlayerCorpseLayer* corpseLayer, WorldManager* worldManager,
                                   std::unique_ptr<PresenceWorld> world)
    : _corpseLayer(corpseLayer), _worldManager(worldManager), _world(std::move(world)) {}

// While the session has no actor id, nobody counts as local.
bool NetPresenceLayer::isLocal(const std::string& id) const {
  const auto own = _world->actorId();
  return own && *own == id;
}

// The name serves a new figure only; for a known actor it is ignored, so callers that want a
// rename set it themselves.
NetPlayerProxy& NetPresenceLayer::ensurePeer(const std::string& actorId, const std::string& name) {
  if (auto* p = _proxies.find(actorId)) return **p;
  auto proxy = std::make_shared<NetPlayerProxy>(name, actorId, _worldManager);
  proxy->site = _world.get();
  proxy->owner = this;
  _proxies.set(actorId, proxy);
  add(proxy);
  syncProxyCorpseLayer(*proxy);
  return *proxy;
}

void NetPresenceLayer::unfollowIfFollowed(NetPlayerProxy& p) {
  if (_world->isFollowed(p)) _world->clearFollow();
}

// The figure leaves the map before anything else runs, so a lookup made from `peerRemoved` no
// longer finds it. The local pointer keeps it alive until the follow is cleared and it is
// detached.
void NetPresenceLayer::removePeer(const std::string& actorId) {
  if (auto proxy = _proxies.take(actorId)) {
    unfollowIfFollowed(**proxy);
    // A card or a press may still hold it: it no longer reaches this world.
    (*proxy)->site = nullptr;
    (*proxy)->owner = nullptr;
    (*proxy)->removeFromParent();
  }
  _world->peerRemoved(actorId);
}

void NetPresenceLayer::clearAll() {
  for (const auto& id : _proxies.keys()) removePeer(id);
}

// `clearAll` leaves these marks standing. That refuses nothing by itself, since `isStale` also
// needs a figure with a pose.
void NetPresenceLayer::removeSimActor(const std::string& actorId) {
  _simManaged.erase(actorId);
  removePeer(actorId);
}

void NetPresenceLayer::onRemove() { clearAll(); }

// A pose cannot move an already posed figure to another floor: with the figure on floor 7, a late
// pose for floor 8 is dropped. An actor without a figure or a first pose may appear on any floor.
bool NetPresenceLayer::isStale(const NetPose& pose) const {
  if (!_simManaged.count(pose.peerId)) return false;
  const auto* p = _proxies.find(pose.peerId);
  return p && (*p)->hasPose() && pose.floorId != (*p)->floorId;
}

void NetPresenceLayer::applySimActorPose(const NetPose& pose, bool authoritySnap) {
  if (pose.peerId.empty() || isLocal(pose.peerId) || isStale(pose)) return;
  _simManaged.insert(pose.peerId);
  NetPlayerProxy& proxy = ensurePeer(pose.peerId, retainRemotePlayerName(pose.name, pose.nameOmitted, std::nullopt));
  const bool local = pose.floorId == (_world->currentFloorId());
  // Floor and visibility are set before the pose goes in, and the corpse layer is settled last
  // because it depends on the floor and hit points that result.
  proxy.floorId = pose.floorId;
  proxy.onLocalFloor = local;
  if (!local) unfollowIfFollowed(proxy);
  proxy.applyPose(pose, authoritySnap);
  syncProxyCorpseLayer(proxy);
}

// Unlike a pose, a warp is not held to the figure's present floor, so this is a way to change it.
void NetPresenceLayer::warpSimActor(const std::string& actorId, int64_t floorId, std::optional<int64_t> hp,
                                    std::optional<int64_t> maxHp, const std::string& name, int64_t tileX,
                                    int64_t tileY) {
  if (actorId.empty() || isLocal(actorId)) return;
  _simManaged.insert(actorId);
  const bool existed = _proxies.contains(actorId);
  NetPlayerProxy& proxy = ensurePeer(actorId, name);
  // An empty name leaves the old one in place.
  if (existed && !name.empty()) proxy.name = name;
  RemoteMovementPresentation::warpToAuthority(floorId, hp, _world->currentFloorId(), maxHp, &proxy, tileX, tileY);
  syncProxyCorpseLayer(proxy);
}

NetPlayerProxy* NetPresenceLayer::moverFor(const std::string& actorId, const std::optional<std::string>& name) {
  if (actorId.empty() || isLocal(actorId)) return nullptr;
  _simManaged.insert(actorId);
  const auto* existing = _proxies.find(actorId);
  // The figure's present name goes along here, so an event without a name has something to fall
  // back on.
  const std::string kept = retainRemotePlayerName(name.value_or(""), !name,
                                                  existing ? std::optional((*existing)->name) : std::nullopt);
  NetPlayerProxy& proxy = ensurePeer(actorId, kept);
  if (!kept.empty()) proxy.name = kept;
  return &proxy;
}

void NetPresenceLayer::applyActorPulled(const ActorPulledEvent& e, const std::optional<std::string>& name) {
  if (NetPlayerProxy* p = moverFor(e.actorId, name))
    RemoteMovementPresentation::applyActorPulled(e, _world->currentFloorId(), p);
}

void NetPresenceLayer::applyMoveStarted(const MoveStartedEvent& e, const std::optional<std::string>& name) {
  if (NetPlayerProxy* p = moverFor(e.actorId, name))
    RemoteMovementPresentation::applyMoveStarted(e, _world->currentFloorId(), p);
}

bool NetPresenceLayer::arenaCorpse(const NetPlayerProxy& p) const {
  return isArenaCorpse(p.hp, _world->isInActiveMatch(p.peerId), p.floorId);
}

// Call this after `onLocalFloor` is set, since an arena corpse overrides it with false. Such a
// corpse stays under this layer but hidden; any other figure goes to the corpse layer or comes
// back from it, by floor, hit points and match.
void NetPresenceLayer::syncProxyCorpseLayer(NetPlayerProxy& proxy) {
  Component* wanted = this;
  if (arenaCorpse(proxy)) {
    proxy.onLocalFloor = false;
    proxy.corpseSuppressed = true;
  } else {
    proxy.corpseSuppressed = false;
    const bool inMatch = _world->isInActiveMatch(proxy.peerId);
    if (_corpseLayer && PlayerCorpse::shouldParentOnCorpseUnderlay(proxy.floorId, proxy.hp, inMatch))
      wanted = _corpseLayer;
  }
  if (proxy.parent() == wanted) return;
  auto keep = proxy.shared_from_this();
  wanted->add(keep);
}

void NetPresenceLayer::refreshLocalFloorVisibility() {
  const int64_t floor = _world->currentFloorId();
  for (auto [id, proxy] : _proxies) {
    proxy->onLocalFloor = proxy->floorId == floor;
    if (!proxy->onLocalFloor) unfollowIfFollowed(*proxy);
    syncProxyCorpseLayer(*proxy);
  }
}

// Figures on a listed floor are left as they are, not shown again; `refreshLocalFloorVisibility`
// does that.
void NetPresenceLayer::hideRemotesOutsideFloors(const std::set<int64_t>& floorIds) {
  for (auto [id, proxy] : _proxies) {
    if (floorIds.count(proxy->floorId)) continue;
    proxy->onLocalFloor = false;
    unfollowIfFollowed(*proxy);
  }
}

void NetPresenceLayer::hideAllRemoteProxies() {
  for (auto [id, proxy] : _proxies) {
    if (!proxy->onLocalFloor) continue;
    proxy->onLocalFloor = false;
    unfollowIfFollowed(*proxy);
  }
}

std::vector<NetPlayerProxy*> NetPresenceLayer::proxies() const {
  std::vector<NetPlayerProxy*> out;
  for (auto [id, proxy] : _proxies) out.push_back(proxy.get());
  return out;
}

NetPlayerProxy* NetPresenceLayer::proxyForPeer(const std::string& actorId) const {
  const auto* p = _proxies.find(actorId);
  return p ? p->get() : nullptr;
}

// Where figures overlap, the first in map order wins. The test runs in the figure's own
// coordinates: a point at (100, 50) and a figure at (96, 40) give (4, 10).
NetPlayerProxy* NetPresenceLayer::proxyAtWorld(engine::e2d::Vector2 point) const {
  for (auto [id, proxy] : _proxies)
    if (proxy->onLocalFloor && proxy->hasPose() && proxy->containsLocalPoint(point - proxy->position))
      return proxy.get();
  return nullptr;
}

// ---- publishing -------------------------------------------------------------------------

NetPose NetPresenceLayer::buildLocalPose() const {
  NetPose pose = _world->localPose();
  const bool connected = _world->connected();
  const auto own = _world->actorId();
  pose.peerId = connected && own ? *own : "local";
  pose.floorId = _world->currentFloorId();
  return pose;
}

void NetPresenceLayer::update(double dt) {
  if (!_world->connected()) {
    // Forgetting the look makes the first rhythm pose after a reconnect a full one.
    _lastPublishedAppearance.reset();
    return;
  }
  // Time still adds up while the world is blocked, so a pose goes out on the first free frame once
  // 0.05 s have passed. With frames of 0.02 s the third one sends, at 0.06.
  _publishAccumulator += dt;
  if (_world->blocked()) return;
  if (_publishAccumulator < kPublishSeconds) return;
  publishRhythmPose();
}

void NetPresenceLayer::publishStepPose() {
  if (!_world->connected() || _world->blocked()) return;
  publishRhythmPose();
}

void NetPresenceLayer::publishRhythmPose() {
  // The throttle needs the time since the last rhythm pose, so it is asked before the accumulator
  // is zeroed.
  const bool due = _combatThrottle.due(_publishAccumulator);
  _publishAccumulator = 0;
  const NetPose pose = buildLocalPose();
  const bool full = !_lastPublishedAppearance || !(*_lastPublishedAppearance == pose.appearance);
  _world->publishPose(full ? pose.toJson() : pose.toMovementJson());
  if (full) _lastPublishedAppearance = pose.appearance;
  if (due) _world->requestCombatState();
  publishPvpIfChanged();
}

void NetPresenceLayer::publishPvpIfChanged() {
  const auto own = _world->actorId();
  if (!_world->connected() || !own) return;
  // The welcome count is part of the key: going from {true, 1} to {true, 2} sends the flag again
  // although it did not change.
  const std::pair<bool, int64_t> current{_world->pvpEnabled(), _world->welcomeCount()};
  if (_lastPvpPublication == current) return;
  _lastPvpPublication = current;
  _world->setPvpEnabled(current.first);
}

// This leaves the accumulator alone and asks for the combat state without the throttle. A
// movement-only pose does not touch the remembered look, so a changed one still goes out with the
// next rhythm pose.
void NetPresenceLayer::publishSimPoseNow(bool includeAppearance) {
  if (!_world->connected() || _world->blocked()) return;
  const NetPose pose = buildLocalPose();
  _world->publishPose(includeAppearance ? pose.toJson() : pose.toMovementJson());
  if (includeAppearance) _lastPublishedAppearance = pose.appearance;
  _world->requestCombatState();
}

}  // namespace vorthune
