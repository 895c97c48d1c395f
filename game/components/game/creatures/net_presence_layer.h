#pragma once
// The other players of a world: one NetPlayerProxy per remote actor id, the
// only place proxies are made and removed, told their floor and moved
// between the living and the corpse layer. It also publishes the local
// player's pose to the world session several times a second, with the
// combat-state request and the PvP flag riding on that rhythm.
#include <cstdint>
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

// What the layer asks of the world beyond what its proxies ask: the world
// session it publishes the hero's pose through, the floor on view, the hub
// told of a peer that left, the arena match and the hero's follow. The solo
// world answers in every way the game runs (`SoloWorld::PresenceSite`,
// solo_world_replication.cpp); a test answers with its recorder.
class PresenceWorld : public ProxyWorld {
 public:
  virtual bool connected() const = 0;
  virtual std::optional<std::string> actorId() const = 0;
  virtual int64_t welcomeCount() const = 0;
  // The world manager's sim-input gate: floor change, frozen link, connecting.
  virtual bool blocked() const = 0;
  // The local player's pose as it stands now (peer id filled by the layer).
  virtual NetPose localPose() const = 0;
  virtual void publishPose(const boost::json::object& pose) = 0;
  virtual void requestCombatState() = 0;
  virtual void setPvpEnabled(bool on) = 0;
  virtual int64_t currentFloorId() const = 0;
  // The hub drops what it keeps of this actor (told even without a proxy).
  virtual void peerRemoved(const std::string& actorId) = 0;
  virtual bool isInActiveMatch(const std::string& actorId) const = 0;
  // The character follows this proxy: unfollowed when it leaves the floor or goes.
  virtual bool isFollowed(const NetPlayerProxy& proxy) const = 0;
  virtual void clearFollow() = 0;
};

class NetPresenceLayer : public engine::e2d::Component {
 public:
  static constexpr double kPublishSeconds = 0.05;

  // `world` is what the layer and every proxy it makes ask of the world.
  NetPresenceLayer(PlayerCorpseLayer* corpseLayer, WorldManager* worldManager, std::unique_ptr<PresenceWorld> world);

  // Set where a y-sorted stage draws the proxies in their rows: the layer
  // then draws none itself (a fallen player's, under the corpse layer, still
  // draws there).
  bool stageDrawsProxies = false;
  void renderTree(engine::gfx::Canvas& canvas) override {
    if (!stageDrawsProxies) Component::renderTree(canvas);
  }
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

  PlayerCorpseLayer* _corpseLayer;
  WorldManager* _worldManager;
  std::unique_ptr<PresenceWorld> _world;
  InsertionOrderedMap<std::string, std::shared_ptr<NetPlayerProxy>> _proxies;
  std::set<std::string> _simManaged;
  double _publishAccumulator = 0;
  std::optional<std::pair<bool, int64_t>> _lastPvpPublication;
  CombatStateRequestThrottle _combatThrottle;
  std::optional<CharacterPieceAppearance> _lastPublishedAppearance;
};

}  // namespace vorthune
