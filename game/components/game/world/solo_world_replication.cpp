// The world's replication: the hub that routes intents and keeps the other
// players, and the layer that draws them and publishes the hero's pose.
#include <cmath>

#include "audio/game_sfx.h"
#include "components/game/lighting/drain_presentation.h"
#include "components/catalogs/dungeon_floors.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/items/ground_loot_projection.h"
#include "components/game/creatures/net_presence_layer.h"
#include "components/game/creatures/net_world_sync.h"
#include "components/game/creatures/player_corpse.h"
#include "components/game/creatures/remote_player_sim.h"
#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/game_map.h"
#include "components/game/map/world_manager.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/game/world/dungeon_instance.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/world/solo_world.h"
#include "components/game/world/solo_world_panels.h"
#include "components/ui/game_ui_settings.h"
#include "net/client/sim_session.h"
#include "sim/client_runtime.h"
#include "sim/protocol/event_instance.h"
#include "sim/protocol/intent_combat.h"
#include "utils/app_visibility.h"

namespace vorthune {

bool SoloWorld::isSimAuthority() const {
  return !_netSync || !_netSync->clientRuntime() || _netSync->clientRuntime()->runsAuthority();
}

bool SoloWorld::remotePlayerAt(Vector2 world) {
  NetPlayerProxy* proxy = _presence ? _presence->proxyAtWorld(world) : nullptr;
  if (!proxy) return false;
  if (!proxy->onTapDown()) return false;
  _pressedProxy = proxy->sharedProxy();
  return true;
}

void SoloWorld::remotePlayerTapUp() {
  auto pressed = std::static_pointer_cast<NetPlayerProxy>(_pressedProxy.lock());
  _pressedProxy.reset();
  if (pressed) pressed->onTapUp();
}

void SoloWorld::remotePlayerTapCancel() {
  auto pressed = std::static_pointer_cast<NetPlayerProxy>(_pressedProxy.lock());
  _pressedProxy.reset();
  // A press left running would open the player's card on its own.
  if (pressed) pressed->onTapCancel();
}

bool SoloWorld::remotePlayerLongPress(Vector2 world) {
  NetPlayerProxy* proxy = _presence ? _presence->proxyAtWorld(world) : nullptr;
  return proxy && proxy->onLongTapDown();
}

void SoloWorld::refreshRemotePlayersFloor() {
  if (_netSync) _netSync->presence().refreshLocalFloorVisibility();
  if (_presence) _presence->refreshLocalFloorVisibility();
  // The server's monsters of the new floor come once the floor is presented
  // (the hub's onLocalFloorChanged).
}

namespace {
NetPose soloHeroPose(const Character& hero) {
  NetPose p;
  p.name = hero.displayName;
  p.x = hero.position.x;
  p.y = hero.position.y;
  p.hp = hero.hitPoints;
  p.maxHp = hero.maxHitPoints;
  const GridPosition d = hero.currentDirection();
  p.facingX = d.x();
  p.facingY = d.y();
  p.moving = hero.moving() || hero.moveQueue.isNotEmpty();
  if (p.moving && (d.x() != 0 || d.y() != 0)) {
    const double len = std::hypot(double(d.x()), double(d.y()));
    p.vx = double(d.x()) / len * hero.walkSpeed;
    p.vy = double(d.y()) / len * hero.walkSpeed;
  }
  p.spriteId = hero.appearance.spriteId();
  p.appearance = hero.appearance;
  p.greatLight = hero.greatLightRemainingSeconds > 0;
  p.nightDash = hero.nightDashRemainingSeconds > 0;
  p.stalk = hero.stalkActive;
  p.level = hero.level;
  return p;
}
}  // namespace

// What the online world's sync asks of this world: its session, bridge,
// creatures, floors, loot and spells. A world being torn down has no tiles
// left to free and no hero to move.
class SoloWorld::ReplicaSite final : public NetSyncWorld {
 public:
  explicit ReplicaSite(SoloWorld& w) : _w(w) {}

  bool serverCharacterHeld() const override { return playingOnline(); }
  void submitLocal(const SimIntentPtr& i) override {
    if (!_w._bridge) return;
    if (_w._options.watch) _w._options.watch->intentTaken(i);
    // Each swing of the hero's, for a driver of the real window (one a hand
    // of a dual-wield swing).
    if (i && i->kind() == AttackEntityIntent::kKind) {
      const auto& a = static_cast<const AttackEntityIntent&>(*i);
      _w.logLine("[play] attack entity " + std::to_string(a.entityId) + " kind " + a.attackKind);
    }
    _w._bridge->submitAndApply(i);
  }
  void applyEvents(const std::vector<SimEventPtr>& events) override {
    if (_w._bridge) _w._bridge->applyEvents(events);
  }
  void applyBridgeRow(const SimEvent& e) override {
    if (_w._bridge) _w._bridge->applyRowOf(e);
  }
  void playSounds(const std::vector<SimEventPtr>& events) override { GameSfx::onSimEvents(events); }
  int64_t currentFloorId() const override { return _w.floorId(); }
  bool arenaPvpForced() const override { return gameUiSettings().arenaPvpForced; }
  bool arenaCountdownRunning() const override { return solo_panels::arenaCountdownRunning(); }
  void leaveArenaPvp() override {
    solo_panels::arenaCountdownEnded();
    gameUiSettings().leaveArenaPvp();
  }
  void cancelLocalMovement() override {
    if (_w._hero) _w._hero->cancelMovement();
  }
  // A player who left or a lost world takes its actors' tiles with it.
  void removeActorOccupancy(const std::string& actorId) override {
    if (live()) _w._bridge->removeActorOccupancy(actorId);
  }
  void clearAllActorOccupancy() override {
    if (live()) _w._bridge->clearAllActorOccupancy();
  }
  void reconcileLifecycleOccupancy(const std::vector<SimEventPtr>& events) override {
    if (live()) _w._bridge->reconcileMmoActorLifecycleOccupancy(events);
  }
  void indexSnapshotPlayerOccupancy(const std::vector<boost::json::object>& players,
                                    const std::vector<int64_t>& floorIds) override {
    if (live()) _w._bridge->indexSnapshotPlayerOccupancy(players, floorIds);
  }
  void syncDynamicCollision() override {
    if (live()) _w._bridge->syncDynamicCollisionToPresentation();
  }
  void onDisconnectCleanup() override {
    // The lost world's combat sheet no longer speaks for the hero.
    solo_panels::combatDisplayCleared();
    if (_w._hero) _w._hero->clearAuthoritativeWalkSpeed();
    // The party and the requests of the lost world go with it.
    solo_panels::partySocialReset();
  }
  std::vector<int64_t> instanceFloorIds() const override {
    std::vector<int64_t> floors;
    for (const auto& instance : DungeonInstanceService::instances())
      if (instance) floors.insert(floors.end(), instance->floorIds.begin(), instance->floorIds.end());
    if (auto current = DungeonInstanceService::current())
      floors.insert(floors.end(), current->floorIds.begin(), current->floorIds.end());
    return floors;
  }
  void requestFloorChange(int64_t f, int64_t x, int64_t y) override {
    if (*_w._alive && _w._world) _w._world->travel().changeFloor(f, x, y, _w.simOrderedTravel()).onComplete([] {});
  }
  void hydrateLocalActor(const boost::json::object& actor, bool first) override {
    if (_w._bridge) _w._bridge->hydrateLocalActor(actor, first);
  }
  void reviveLocal(int64_t f, int64_t hp, int64_t maxHp, int64_t x, int64_t y) override {
    if (!*_w._alive || !_w._hero || !_w._hero->dead()) return;
    auto standUp = [w = &_w, alive = _w._alive, hp, maxHp, x, y] {
      // A revival by an event in the meantime is not repeated.
      if (*alive && w->_hero && w->_hero->dead())
        w->_hero->reviveFromAuthority(hp, w->_hero->maxMana, maxHp, w->_hero->maxMana, x, y);
    };
    if (f != _w.floorId() && _w._world)
      _w._world->travel().changeFloor(f, x, y, _w.simOrderedTravel()).onComplete(standUp);
    else
      standUp();
  }
  // A hidden window draws no other player's spells.
  bool appHidden() const override { return appVisibility().hidden(); }
  void shotSound(std::string_view kind, int64_t floor, double x, double y) override {
    GameSfx::remoteShot(kind, floor, x, y);
  }
  // Another player's extraction stance makes its drains sparkle here too.
  void noteRemoteExtraction(const std::string& actorId, bool on) override {
    DrainPresentation::noteRemoteExtraction(actorId, on);
  }
  std::optional<LootFilterConfig> lootFilter() const override { return _w._lootFilter; }
  void pruneFloorLoot(const std::set<int64_t>& window, bool active) override {
    if (_w._bridge) _w._bridge->groundLootProjection().pruneFloors(window, active);
    if (active) _w._loot.keepOnly(window);
  }
  std::optional<std::string> floorMapPath(int64_t floorId) const override { return DungeonFloors::mapPathOf(floorId); }
  // A snapshot's door states go into the pool's copy of their floor (a
  // generated instance floor is found by its id among the pooled ones).
  ClientFloorRuntime* floorRuntime(int64_t id) override {
    if (!_w._pool) return nullptr;
    for (const FloorRuntimeKey& key : _w._pool->touchOrder())
      if (key.floorId == id) return _w._pool->runtimeFor(key).get();
    return nullptr;
  }
  void obstacleTileChanged(int64_t x, int64_t y, int64_t oldGid, int64_t newGid) override {
    if (_w._map) _w._map->obstacleTileChangedHandler()(x, y, oldGid, newGid);
  }
  bool hasCurrentInstance() const override { return DungeonInstanceService::current() != nullptr; }
  void syncGroundLoot(const std::vector<boost::json::object>& rows, bool removeMissing,
                      const std::optional<std::set<int64_t>>& floors) override {
    if (!_w._bridge) return;
    boost::json::array a(rows.begin(), rows.end());
    _w._bridge->groundLootProjection().syncFromSnapshot(a, removeMissing, floors);
  }

 private:
  bool live() const { return *_w._alive && _w._bridge; }

  SoloWorld& _w;
};

// What the other players' layer and figures ask of this world: the session
// the hero's pose goes out through, their counterparts in the hub, the
// hero's target, follow and armed spell, the glow layer and the scene, the
// same in every way the game runs.
class SoloWorld::PresenceSite final : public PresenceWorld {
 public:
  explicit PresenceSite(SoloWorld& w) : _w(w) {}

  RemotePlayerSim* counterpart(const std::string& actorId, bool ensure) override {
    if (!_w._netSync) return nullptr;
    if (ensure) _w._netSync->ensureRemoteSim(actorId);
    return _w._netSync->remoteSim(actorId);
  }
  bool pvpEnabled() const override { return gameUiSettings().pvpEnabled; }
  void target(RemotePlayerSim& sim) override {
    if (_w._creatures) _w._creatures->setCharactersTarget(sim);
  }
  void follow(NetPlayerProxy& proxy) override {
    if (_w._hero) _w._hero->startFollowPeer(std::static_pointer_cast<const FollowablePeer>(proxy.sharedProxy()));
  }
  GlowSpawners* glowSpawners() const override { return _w._creatures ? _w._creatures->glowSpawners() : nullptr; }
  bool enhanceGlowShown() const override { return gameUiSettings().showEnhanceGlow; }
  std::optional<int64_t> armedLaunchSpell() const override { return Spells::launchSpellId(); }
  bool reviveOnProxy(NetPlayerProxy& proxy) override {
    return _w._spells && Spells::tryReviveOnNetProxy(*_w._spells, proxy);
  }
  void clearLaunchMode() override {
    if (_w._spells) Spells::clearLaunchMode(*_w._spells);
  }
  bool groundCast(Vector2 point) override {
    return _w._spells && _w._hero && _w._spells->tryGroundCast(*_w._hero, point);
  }
  void addFx(const std::shared_ptr<FxComponent>& fx, int64_t floor) override {
    if (_w._creatures) _w._creatures->addFx(fx, floor);
  }

  bool connected() const override { return simSession().isConnected(); }
  std::optional<std::string> actorId() const override { return simSession().actorId; }
  int64_t welcomeCount() const override { return simSession().welcomeCount; }
  bool blocked() const override { return _w._world && _w._world->floorChangeInFlight(); }
  NetPose localPose() const override { return _w._hero ? soloHeroPose(*_w._hero) : NetPose{}; }
  void publishPose(const boost::json::object& pose) override { simSession().publishPose(pose); }
  void requestCombatState() override { simSession().requestCombatState(); }
  void setPvpEnabled(bool on) override { simSession().setPvpEnabled(on); }
  int64_t currentFloorId() const override { return _w.floorId(); }
  void peerRemoved(const std::string& actorId) override {
    if (_w._netSync) _w._netSync->removeRemotePeer(actorId);
  }
  bool isInActiveMatch(const std::string& actorId) const override {
    return _w._netSync && _w._netSync->presence().arenaMatchActorIds.count(actorId) != 0;
  }
  bool isFollowed(const NetPlayerProxy& proxy) const override {
    return _w._hero && _w._hero->followPeer().get() == static_cast<const FollowablePeer*>(&proxy);
  }
  void clearFollow() override {
    if (_w._hero) _w._hero->clearFollowPeer();
  }

 private:
  SoloWorld& _w;
};

void SoloWorld::buildReplication(MyWorld& world) {
  _netSync = std::make_unique<NetWorldSync>(
      NetWorldSyncPorts{&simSession(), _creatures.get(), _worldManager.get(), _spellFx.get()},
      std::make_unique<ReplicaSite>(*this));
  _netSync->load();
  _runtime = _netSync->clientRuntime();
  buildPresence(world);
}

// The other players as this world draws them, and the hero's pose it
// publishes to them.
void SoloWorld::buildPresence(MyWorld& world) {
  _presence =
      std::make_shared<NetPresenceLayer>(_corpses.get(), _worldManager.get(), std::make_unique<PresenceSite>(*this));
  // The stage draws the players in their rows, behind what stands in front.
  _presence->stageDrawsProxies = true;
  world.add(_presence);
  _netSync->wireNetPresence(_presence.get());
}

}  // namespace vorthune
