// The hub's share of the world server's monsters, NPCs and summons: one
// proxy per entity id made, fed, pruned and swept from the server's poses,
// and the local actor and world projection of a snapshot.
#include <boost/json.hpp>
#include <cmath>

#include "components/game/actor_movement_reconcile.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/monster.h"
#include "components/game/creatures/net_monster_proxy.h"
#include "components/game/creatures/net_presence_layer.h"
#include "components/game/creatures/net_world_sync.h"
#include "components/game/animation/spell_burst.h"
#include "core/codec/wire_values.h"
#include "net/client/sim_session.h"
#include "sim/protocol/event_presence.h"

namespace vorthune {

namespace {
// The pointer points into the object and is null only when the key is absent. A JSON null still
// gives a non-null pointer, so callers that care test is_null() as well.
const boost::json::value* field(const boost::json::object& o, std::string_view key) {
  auto it = o.find(key);
  return it == o.end() ? nullptr : &it->value();
}

// Absent and null both give nullopt, which keeps "no start point" apart from a start at coordinate
// 0.
std::optional<double> optionalReal(const boost::json::object& o, std::string_view key) {
  const boost::json::value* v = field(o, key);
  if (!v || v->is_null()) return std::nullopt;
  return codec::readReal(v, 0, key);
}

// Wire doubles: one that is not finite never reaches a position.
bool poseFinite(const NetEntityPose& p) {
  // The start point is optional, so a missing fromX or fromY passes and only a present one has to
  // be finite.
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.speed) && (!p.fromX || std::isfinite(*p.fromX)) &&
         (!p.fromY || std::isfinite(*p.fromY));
}
}  // namespace

// Absent keys fall back to fixed values, for example maxHp to 1 and floorId to 0, so a sparse row
// still gives a whole pose. The start point and the three owner, summon and talk ids stay
// optional. Finiteness is not checked here but in applyMonsterPoses.
NetEntityPose NetWorldSync::poseFromEntityMap(const boost::json::object& m) {
  NetEntityPose p;
  p.id = codec::readInt(field(m, "entityId"), 0, "entityId");
  p.spriteId = codec::readInt(field(m, "spriteId"), 280, "spriteId");
  p.name = codec::readString(field(m, "name"), "Monster", "name");
  p.floorId = codec::readInt(field(m, "floorId"), 0, "floorId");
  p.x = codec::readReal(field(m, "worldX"), 0, "worldX");
  p.y = codec::readReal(field(m, "worldY"), 0, "worldY");
  p.hp = codec::readInt(field(m, "hp"), 0, "hp");
  p.maxHp = codec::readInt(field(m, "maxHp"), 1, "maxHp");
  p.fromX = optionalReal(m, "fromX");
  p.fromY = optionalReal(m, "fromY");
  p.speed = codec::readReal(field(m, "speed"), 0, "speed");
  p.motionSequence = codec::readInt(field(m, "motionSequence"), 0, "motionSequence");
  p.simulationTick = codec::readInt(field(m, "simulationTick"), 0, "simulationTick");
  p.facingX = codec::readInt(field(m, "dirX"), 0, "dirX");
  p.facingY = codec::readInt(field(m, "dirY"), 0, "dirY");
  p.moving = codec::readTrueFlag(field(m, "moving"));
  p.alive = codec::readFalseFlag(field(m, "alive"));
  p.ownerActorId = codec::readOptionalString(field(m, "ownerActorId"), "ownerActorId");
  p.summonId = codec::readOptionalString(field(m, "summonId"), "summonId");
  p.talkNpcId = codec::readOptionalString(field(m, "talkNpcId"), "talkNpcId");
  return p;
}

// Fills the same fields as poseFromEntityMap, from a typed event instead of JSON. Both feed
// applyMonsterPoses, so a field added to the pose has to be set in both or it depends on the route
// the entity came by.
NetEntityPose NetWorldSync::poseFromEntitySnapshot(const EntitySnapshotEvent& e) {
  NetEntityPose p;
  p.id = e.entityId;
  p.spriteId = e.spriteId;
  p.name = e.name;
  p.floorId = e.floorId;
  p.x = e.worldX;
  p.y = e.worldY;
  p.hp = e.hp;
  p.maxHp = e.maxHp;
  p.fromX = e.fromX;
  p.fromY = e.fromY;
  p.speed = e.speed;
  p.motionSequence = e.motionSequence;
  p.simulationTick = e.simulationTick;
  p.facingX = e.dirX;
  p.facingY = e.dirY;
  p.moving = e.moving;
  p.alive = e.alive;
  p.ownerActorId = e.disposition.ownerActorId;
  p.summonId = e.disposition.summonId;
  p.talkNpcId = e.disposition.talkNpcId;
  return p;
}

// The map keeps ownership. The raw pointer must not be used after removeMonsterProxy has run for
// the same id.
NetMonsterProxy* NetWorldSync::monsterProxy(int64_t entityId) const {
  auto it = _monsterProxies.find(entityId);
  return it == _monsterProxies.end() ? nullptr : it->second.get();
}

// Any one of the three is enough. The sweep uses this to decide whether plain local monsters may
// stay.
bool NetWorldSync::onlinePlay() const { return connected() || sessionActive() || (_world->serverCharacterHeld()); }

// The shared pointer is moved out before the erase, so the proxy is still alive while the manager
// removes it. An unknown id does nothing. The cached pose stays, which lets a later resync build
// the proxy again; callers that want the entity gone erase the pose too. Since this changes
// _monsterProxies, loops over that map collect ids first.
void NetWorldSync::removeMonsterProxy(int64_t entityId) {
  auto it = _monsterProxies.find(entityId);
  if (it == _monsterProxies.end()) return;
  std::shared_ptr<NetMonsterProxy> proxy = std::move(it->second);
  _monsterProxies.erase(it);
  if (_ports.creatures) _ports.creatures->removeCreature(*proxy);
}

// Each pose is cached, then matched against its proxy, which is made, replaced, fed or removed.
// With prune set, the batch also counts as complete for its scope, or for all floors when there is
// no scope, and what it leaves out is dropped.
void NetWorldSync::applyMonsterPoses(const std::vector<NetEntityPose>& poses, bool prune,
                                     const std::optional<std::set<int64_t>>& scopeFloorIds) {
  const int64_t local = _world->currentFloorId();
  const std::vector<int64_t> ghosts = _ports.creatures ? _ports.creatures->ghostFloors() : std::vector<int64_t>{};
  // The scope widened by the open instance's floors. It is handed only to the pose sweep near the
  // end; the proxy prune tests scopeFloorIds itself.
  std::optional<std::set<int64_t>> retain = scopeFloorIds;
  if (const std::vector<int64_t> instanceFloors = _world->instanceFloorIds(); !instanceFloors.empty()) {
    if (!retain) retain.emplace();
    retain->insert(instanceFloors.begin(), instanceFloors.end());
  }
  std::set<int64_t> seen;
  for (const NetEntityPose& pose : poses) {
    // A dropped pose is not entered in seen, so under a prune its entity counts as left out of the
    // batch.
    if (!poseFinite(pose)) continue;
    seen.insert(pose.id);
    // Cached before visibility is looked at: entities on floors out of view get no proxy now, but
    // resyncMmoMonstersForFloor can build one from here when the hero changes floor.
    _monsterPoses[pose.id] = pose;
    NetMonsterProxy* proxy = monsterProxy(pose.id);
    const bool onThisFloor = pose.floorId == local;
    const bool onGhost = !onThisFloor && std::find(ghosts.begin(), ghosts.end(), pose.floorId) != ghosts.end();
    const bool visible = onThisFloor || onGhost;
    // The choice rests on whether a proxy exists, whether it is dead and done dying, whether the
    // server says alive, and whether its floor is in view.
    const MonsterVisualReconcileAction action =
        monsterVisualReconcileAction(proxy != nullptr, proxy && proxy->dead(), proxy && proxy->deathFinished(),
                                     pose.alive, visible);
    if (action == MonsterVisualReconcileAction::skip) continue;
    if (action == MonsterVisualReconcileAction::removeAndSkip) {
      removeMonsterProxy(pose.id);
      continue;
    }
    // The old proxy has to leave the manager before its map entry is overwritten below. The local
    // pointer is stale from here until it is set to the new proxy.
    if (action == MonsterVisualReconcileAction::replace) removeMonsterProxy(pose.id);
    if (action == MonsterVisualReconcileAction::create || action == MonsterVisualReconcileAction::replace) {
      auto made = std::make_shared<NetMonsterProxy>(pose.id, _ports.creatures, pose, _ports.world);
      made->setShowOnThisFloor(onThisFloor);
      _monsterProxies[pose.id] = made;
      if (_ports.creatures) _ports.creatures->addCreature(made);
      // Only on the hero's own floor: a summon first seen on a ghost floor appears without the
      // effect.
      if (pose.summonId && onThisFloor) presentSummonArrival(*made);
      proxy = made.get();
    }
    // A living monster on a ghost floor still takes its pose, with the show flag off. One out of
    // view is hidden and keeps its old position, so a proxy's floor can differ from that of its
    // cached pose.
    if (pose.alive) {
      proxy->setShowOnThisFloor(onThisFloor);
      if (!visible) continue;
    }
    // A monster killed out of sight still dies.
    proxy->applyPose(pose);
  }
  // Without prune the batch is a partial update, and entities it does not name are left alone.
  if (!prune) return;
  _pruneScratch.clear();
  for (const auto& [id, proxy] : _monsterProxies)
    if (!seen.count(id)) _pruneScratch.push_back(id);
  for (int64_t id : _pruneScratch) {
    NetMonsterProxy* proxy = monsterProxy(id);
    if (!proxy) continue;
    // Being in scope by either the proxy's floor or the last pose's floor is enough. With scope
    // {3, 4}, an unseen proxy on floor 3 whose last pose was on floor 9 is removed; one with both
    // on floor 9 is kept.
    if (scopeFloorIds) {
      auto last = _monsterPoses.find(id);
      const bool proxyIn = scopeFloorIds->count(proxy->floorId) != 0;
      const bool poseIn = last != _monsterPoses.end() && scopeFloorIds->count(last->second.floorId) != 0;
      // The batch did not cover that entity.
      if (!proxyIn && !poseIn) continue;
    }
    _monsterPoses.erase(id);
    removeMonsterProxy(id);
  }
  // Poses may exist without a proxy, so they need a pass of their own. An entity seen in this
  // batch keeps its pose whatever its floor.
  for (auto it = _monsterPoses.begin(); it != _monsterPoses.end();) {
    if (!seen.count(it->first) && !shouldRetainOffScopeMonsterPose(it->second.floorId, retain))
      it = _monsterPoses.erase(it);
    else
      ++it;
  }
  sweepUntrackedMonsterVisuals();
}

void NetWorldSync::applyMmoEntityMaps(const std::vector<boost::json::object>& maps, bool prune,
                                      const std::optional<std::set<int64_t>>& scopeFloorIds) {
  std::vector<NetEntityPose> poses;
  poses.reserve(maps.size());
  for (const auto& m : maps) poses.push_back(poseFromEntityMap(m));
  applyMonsterPoses(poses, prune, scopeFloorIds);
}

// Removes creatures the proxy map does not account for. Doomed ones are gathered first and removed
// after the loop, so the member list is not changed while it is walked.
void NetWorldSync::sweepUntrackedMonsterVisuals() {
  if (!_ports.creatures) return;
  const bool online = onlinePlay();
  std::vector<Creature*> doomed;
  for (const auto& c : _ports.creatures->members()) {
    if (c->kind() == CreatureKind::netMonsterProxy) {
      // Compared by address, not by id alone: an older proxy whose id now belongs to a new one is
      // untracked as well.
      const bool tracked = c->netEntityId && monsterProxy(*c->netEntityId) == c.get();
      // The typeid test matches Monster exactly, so classes derived from it are spared. Offline
      // this branch is not taken and local monsters stay.
      if (!tracked) doomed.push_back(c.get());
    } else if (online && c->kind() == CreatureKind::monster && typeid(*c) == typeid(Monster)) {
      // A local monster playing its death is left to finish it.
      if (!(c->dead() && !c->deathFinished())) doomed.push_back(c.get());
    }
  }
  for (Creature* c : doomed) _ports.creatures->removeCreature(*c);
}

void NetWorldSync::presentSummonArrival(NetMonsterProxy& proxy) {
  // The effect sits at mid-width and 80% of the height: a 32 by 32 proxy at (100, 200) gives (116,
  // 225.6).
  if (!_ports.creatures) return;
  const engine::e2d::Vector2 at(proxy.position.x + proxy.size.x / 2, proxy.position.y + proxy.size.y * 0.8);
  // Lit, a rune gate closes under the newcomer; otherwise the classic burst.
  if (GlowSpawners* g = _ports.creatures->glowSpawners();
      g && g->runeField(8, RuneFieldStyle::summonGate, 1.7, 14.4, at, 1))
    return;
  _ports.creatures->addFx(std::make_shared<SpellBurstEffect>(engine::gfx::Color(0xFFB074FF),
                                                             engine::gfx::Color(0xFF6CE8FF), at, 0.5, 22.4, false, 12),
                          proxy.floorId);
}

// Hides without removing: proxies and poses stay, and the next living pose on the hero's floor
// sets the show flag again.
void NetWorldSync::hideAllRemoteProxiesBeforeFloorTravel() {
  for (auto& [id, proxy] : _monsterProxies) proxy->setShowOnThisFloor(false);
  if (_layer) _layer->hideAllRemoteProxies();
}

// Replays what is already known against the new current floor, without asking the server. The last
// snapshot serves only when no pose is cached.
void NetWorldSync::resyncMmoMonstersForFloor() {
  if (_monsterPoses.empty()) {
    if (_ports.session && _ports.session->lastSnapshot)
      applyMmoEntityMaps(_ports.session->lastSnapshot->entities, true);
  } else {
    // A copy is needed because applyMonsterPoses writes to _monsterPoses while it reads its input.
    // As every cached pose is in the batch, the prune only takes proxies that have no cached pose.
    std::vector<NetEntityPose> poses;
    poses.reserve(_monsterPoses.size());
    for (const auto& [id, pose] : _monsterPoses) poses.push_back(pose);
    applyMonsterPoses(poses, true);
  }
}

void NetWorldSync::clearClientMonsterVisuals() {
  // Only the server's proxies: the monsters of this program's simulation
  // (solo play, a co-op host) outlive a dropped world session.
  auto proxies = std::move(_monsterProxies);
  // A moved-from map has no guaranteed content, so it is cleared explicitly. Both maps are empty
  // before the manager is called, so a lookup during removal finds nothing.
  _monsterProxies.clear();
  _monsterPoses.clear();
  if (_ports.creatures)
    for (auto& [id, proxy] : proxies) _ports.creatures->removeCreature(*proxy);
}

// ---- what the bridge's rows hand over while connected ----------------------------------

void NetWorldSync::onEntitySnapshot(const EntitySnapshotEvent& e) { applyMonsterPoses({poseFromEntitySnapshot(e)}, false); }

void NetWorldSync::onEntityDespawned(int64_t entityId) {
  // The pose goes too, or the next floor resync would bring the entity back.
  _monsterPoses.erase(entityId);
  removeMonsterProxy(entityId);
}

void NetWorldSync::onInstanceClosed(const std::vector<int64_t>& floorIds) {
  const std::set<int64_t> closed(floorIds.begin(), floorIds.end());
  // No floors named means all of them: with an empty batch and prune set, nothing is seen, so
  // every proxy goes and the sweep runs.
  if (closed.empty()) {
    _monsterPoses.clear();
    applyMonsterPoses({}, true);
    return;
  }
  // Poses go by their own floor and proxies by theirs, since the two can differ for one entity.
  std::erase_if(_monsterPoses, [&](const auto& kv) { return closed.count(kv.second.floorId) != 0; });
  _pruneScratch.clear();
  for (const auto& [id, proxy] : _monsterProxies)
    if (closed.count(proxy->floorId)) _pruneScratch.push_back(id);
  for (int64_t id : _pruneScratch) removeMonsterProxy(id);
}

// ---- a snapshot's local actor and world ------------------------------------------------

void NetWorldSync::applyLocalActorFromSnapshot(const SimWorldSnapshot& snapshot) {
  if (!snapshot.actor) return;
  const boost::json::object& a = *snapshot.actor;
  if (_ports.session) {
    // True once per welcome: with 1 stored and a count of 2, this snapshot is the first and the
    // following ones are not.
    const bool first = _hydratedWelcome != _ports.session->welcomeCount;
    _hydratedWelcome = _ports.session->welcomeCount;
    _world->hydrateLocalActor(a, first);
  }
  Creature* hero = _ports.creatures ? _ports.creatures->character() : nullptr;
  const int64_t maxHp = codec::readInt(field(a, "maxHp"), 0, "maxHp");
  const boost::json::value* hpValue = field(a, "hp");
  // A missing maxHp reads as 0 and skips the block, so an actor row without health leaves the
  // hero's untouched. It also keeps the clamp's upper bound above its lower one.
  if (hero && maxHp > 0 && hpValue && !hpValue->is_null()) {
    const int64_t hp = codec::readInt(hpValue, 0, "hp");
    // A dead hero comes back only through reviveLocal, not by raising hitPoints. Flooring the
    // division by 16 puts world x 200 on tile 12 and -1 on tile -1.
    if (hero->dead() && hp >= 1) {
      const int64_t floor = codec::readInt(field(a, "floorId"), _world->currentFloorId(), "floorId");
      const double wx = codec::readReal(field(a, "worldX"), 0, "worldX");
      const double wy = codec::readReal(field(a, "worldY"), 0, "worldY");
      if (std::isfinite(wx) && std::isfinite(wy))
        _world->reviveLocal(floor, hp, maxHp, int64_t(std::floor(wx / 16)), int64_t(std::floor(wy / 16)));
    } else {
      hero->maxHitPoints = maxHp;
      hero->hitPoints = std::clamp<int64_t>(hp, 0, maxHp);
    }
  }
  maybeReconcileLocalActorPose(snapshot, a);
}

void NetWorldSync::maybeReconcileLocalActorPose(const SimWorldSnapshot& snapshot, const boost::json::object& a) {
  const boost::json::value *f = field(a, "floorId"), *x = field(a, "worldX"), *y = field(a, "worldY");
  // All three are required: a default of 0 would read as a real place and could pull the hero
  // there.
  if (!f || !x || !y || f->is_null() || x->is_null() || y->is_null()) return;
  Creature* hero = _ports.creatures ? _ports.creatures->character() : nullptr;
  if (!hero) return;
  const int64_t floor = codec::readInt(f, 0, "floorId");
  const double wx = codec::readReal(x, 0, "worldX"), wy = codec::readReal(y, 0, "worldY");
  if (!std::isfinite(wx) || !std::isfinite(wy)) return;
  const TileXY tile = actor_movement_reconcile::authoritativeTileFromWorld(wx, wy);
  const int64_t local = _world->currentFloorId();
  std::optional<std::string_view> reason;
  if (snapshot.snapshotReason) reason = *snapshot.snapshotReason;
  if (!actor_movement_reconcile::shouldSnapLocalActorToAuthoritativeTile(
          floor, tile.x, tile.y, local, hero->gridPosition.x(), hero->gridPosition.y(), reason))
    return;
  if (floor == local) {
    // Movement is cancelled before the position is set, so a step under way does not carry on from
    // the old tile. The spatial notice comes last, when grid and world position agree.
    hero->cancelMovement();
    const GridPosition g = GridPosition::fromXY(tile.x, tile.y);
    hero->setGridPositionAndWorldPosition(g, g.absPos());
    hero->notifySpatialPositionChanged();
  } else {
    _world->requestFloorChange(floor, tile.x, tile.y);
  }
}

void NetWorldSync::applySnapshotWorldProjection(const SimWorldSnapshot& snapshot) {
  std::optional<std::string_view> reason;
  if (snapshot.snapshotReason) reason = *snapshot.snapshotReason;
  if (reason && *reason == "floor_interest_changed" && snapshot.actor) {
    const boost::json::value* f = field(*snapshot.actor, "floorId");
    const int64_t local = _world->currentFloorId();
    // The snapshot belongs to a floor the hero has left.
    if (f && !f->is_null() && codec::readInt(f, 0, "floorId") != local) return;
  }
  // An empty list means no scope was given, which is not the same as a scope that covers no floor.
  std::optional<std::set<int64_t>> scope;
  if (!snapshot.scopeFloorIds.empty()) scope.emplace(snapshot.scopeFloorIds.begin(), snapshot.scopeFloorIds.end());
  // Players the snapshot's floors leave out are out of view, not gone: hide
  // them (their poses go out again) until a pose brings them back.
  if (scope) {
    if (_presence) _presence->hideActorsOutsideFloors(*scope);
    if (_layer) _layer->hideRemotesOutsideFloors(*scope);
  }
  // A full replace names all the ground loot; otherwise only a scope says
  // which floors the rows cover, and without one loot is only added.
  if (replication_delta::snapshotReasonIsFullReplace(reason))
    _world->syncGroundLoot(snapshot.groundLoot, true, std::nullopt);
  else _world->syncGroundLoot(snapshot.groundLoot, scope.has_value(), scope);
  if (!replication_delta::snapshotReasonReplacesMonsters(reason)) return;
  // A full replace ignores the scope and prunes on all floors. Otherwise the prune is limited to
  // the scope, and without one monsters are only added or updated.
  if (replication_delta::snapshotReasonIsFullReplace(reason))
    applyMmoEntityMaps(snapshot.entities, true);
  else
    applyMmoEntityMaps(snapshot.entities, scope.has_value(), scope);
}

}  // namespace vorthune
