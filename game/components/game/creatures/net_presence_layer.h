#pragma once
// The other players of a world: one NetPlayerProxy per remote actor id, the
// only place proxies are made and removed, told their floor and moved
// between the living and the corpse layer. It also publishes the local
// player's pose to the world session several times a second, with the
// combat-state request and the PvP flag riding on that rhythm.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "components/game/creatures/net_player_proxy.h"
#include "components/game/creatures/combat_state_throttle.h"
#include "core/ordered_map.h"
#include "net/client/net_records.h"
#include "platform/engine2d/component.h"

namespace vorthune {

class PlayerCorpseLayer;

// What the layer publishes through and reads of the world session; the
// world fills it from the session, tests from a recorder.
struct PresencePublisher {
  std::function<bool()> connected;
  std::function<std::optional<std::string>()> actorId;
  std::function<int64_t()> welcomeCount;
  // The world manager's sim-input gate: floor change, frozen link, connecting.
  std::function<bool()> blocked;
  std::function<bool()> pvpEnabled;
  // The local player's pose as it stands now (peer id filled by the layer).
  std::function<NetPose()> localPose;
  std::function<void(const boost::json::object&)> publishPose;
  std::function<void()> requestCombatState;
  std::function<void(bool)> setPvpEnabled;
};

class NetPresenceLayer : public engine::e2d::Component {
 public:
  static constexpr double kPublishSeconds = 0.05;

  // `proxyWorld` is what every proxy it makes asks of the world (none: an
  // empty world).
  NetPresenceLayer(PlayerCorpseLayer* corpseLayer, std::function<int64_t()> currentFloorId,
                   std::function<void(const std::string&)> onPeerRemoved, WorldManager* worldManager,
                   std::unique_ptr<ProxyWorld> proxyWorld);

  PresencePublisher publisher;
  // Set where a y-sorted stage draws the proxies in their rows: the layer
  // then draws none itself (a fallen player's, under the corpse layer, still
  // draws there).
  bool stageDrawsProxies = false;
  void renderTree(engine::gfx::Canvas& canvas) override {
    if (!stageDrawsProxies) Component::renderTree(canvas);
  }
  std::function<bool(const std::string&)> isInActiveMatch;
  // The character follows this proxy: unfollowed when it leaves the floor or goes.
  std::function<bool(const NetPlayerProxy&)> isFollowed;
  std::function<void()> clearFollow;

  void update(double dt) override;
  void onRemove() override;

  void applySimActorPose(const NetPose& pose, bool authoritySnap = false);
  void warpSimActor(const std::string& actorId, int64_t floorId, std::optional<int64_t> hp,
                    std::optional<int64_t> maxHp, const std::string& name, int64_t tileX, int64_t tileY);
  void applyActorPulled(const ActorPulledEvent& e, const std::optional<std::string>& name);
  void applyMoveStarted(const MoveStartedEvent& e, const std::optional<std::string>& name);
  void removeSimActor(const std::string& actorId);
  void publishSimPoseNow(bool includeAppearance = false);
  // The hero started or ended a step: its pose goes out now, and the 20 a
  // second rhythm counts from here (so steps never add to the rate).
  void publishStepPose();

  void refreshLocalFloorVisibility();
  void hideRemotesOutsideFloors(const std::set<int64_t>& floorIds);
  void hideAllRemoteProxies();
  void syncProxyCorpseLayer(NetPlayerProxy& proxy);

  std::vector<NetPlayerProxy*> proxies() const;
  // Each proxy in the order its actor first appeared, without a list.
  template <class F>
  void forEachProxy(F&& fn) const {
    for (auto [id, proxy] : _proxies) fn(proxy);
  }
  NetPlayerProxy* proxyForPeer(const std::string& actorId) const;
  NetPlayerProxy* proxyAtWorld(engine::e2d::Vector2 point) const;
  const std::set<std::string>& simManagedPeers() const { return _simManaged; }

 private:
  NetPlayerProxy& ensurePeer(const std::string& actorId, const std::string& name);
  void removePeer(const std::string& actorId);
  // The proxy a pull or step start moves, made or renamed first.
  NetPlayerProxy* moverFor(const std::string& actorId, const std::optional<std::string>& name);
  void clearAll();
  bool isLocal(const std::string& id) const;
  bool isStale(const NetPose& pose) const;
  void unfollowIfFollowed(NetPlayerProxy& p);
  bool arenaCorpse(const NetPlayerProxy& p) const;
  NetPose buildLocalPose() const;
  void publishPvpIfChanged();
  void publishRhythmPose();
  bool ask(const std::function<bool()>& f) const { return f && f(); }

  PlayerCorpseLayer* _corpseLayer;
  std::function<int64_t()> _currentFloorId;
  std::function<void(const std::string&)> _onPeerRemoved;
  WorldManager* _worldManager;
  std::unique_ptr<ProxyWorld> _proxyWorld;
  InsertionOrderedMap<std::string, std::shared_ptr<NetPlayerProxy>> _proxies;
  std::set<std::string> _simManaged;
  double _publishAccumulator = 0;
  std::optional<std::pair<bool, int64_t>> _lastPvpPublication;
  CombatStateRequestThrottle _combatThrottle;
  std::optional<CharacterPieceAppearance> _lastPublishedAppearance;
};

}  // namespace vorthune
