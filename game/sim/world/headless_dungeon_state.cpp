/*
 * Builds the world model from its options and answers which floors, stairs and open instances
 * belong together. Most lookups walk instanceShards and ask which shard owns a floor; stair
 * lookups fall back to the static registry after that. The shardFor functions build on each other,
 * from the floor an actor stands on out to the focused shard. Pointers they return lead into
 * instanceShards and must not be kept once a shard is replaced or removed. Player counts are taken
 * from the actors and stored in the shard only by refreshInstanceCapacity.
 */
#include "sim/world/headless_dungeon_state.h"
#include "sim/monsters/ward_glyphs.h"

#include <boost/json/value.hpp>
#include <algorithm>
#include <stdexcept>

#include "sim/protocol/event_instance.h"
#include "sim/lower_floors.h"
#include "sim/walk_speed.h"
#include "sim/world/world_neighbours.h"

namespace vorthune {

namespace {
// A linear search, used to drop duplicates while keeping the order in which floors were first met.
template <class T>
bool containsValue(const std::vector<T>& v, const T& x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}
}  // namespace

// Each random source takes its own optional seed, so a run repeats fully only when both are given.
// The collision store is set up before the body runs, because the authority map below is tied to
// it.
HeadlessDungeonState::HeadlessDungeonState(Options options)
    : WorldTeleportPart(options.utcClock),
      random(options.randomSeed ? *options.randomSeed : Rng::unseeded().nextU64()),
      combatRandom(options.combatRandomSeed ? *options.combatRandomSeed : Rng::unseeded().nextU64()),
      _collision(options.collision ? std::move(options.collision) : std::make_shared<FloorCollisionStore>()),
      _utcClock(options.utcClock),
      _levelCurve(options.levelCurve),
      _walkSpeedCatalog(options.walkSpeedCatalog),
      _story(options.storyCatalog ? options.storyCatalog : &StoryDungeonCatalog::shipped()) {
  _neighbours = options.neighbours ? options.neighbours : &WorldNeighbours::neutral();
  // Mixing in a constant gives the weather a seed other than the one `random` starts from, while
  // the same world seed still brings the same weather. Without a seed the weather keeps its
  // default state.
  if (options.randomSeed) weather = WeatherState(*options.randomSeed ^ 0x5745415448455221ULL);
  HeadlessGameData& shared = HeadlessGameData::shared();
  if (options.authority) {
    _authority = std::move(options.authority);
    // The process-wide shared map is never bound to one world's collision store, and a map that
    // already has a store keeps it.
    if (_authority != shared.authority && !_authority->collisionStore()) _authority->bindCollisionStore(_collision);
  } else {
    _authority = HeadlessGameData::companionAuthorityMap(_collision);
  }
  if (options.staticFloorRegistry) {
    // Created even for an empty registry, so staticFloorsById() can tell "no registry" (null) from
    // "a registry without floors".
    _staticFloorsById.emplace();
    // A later entry with the same id replaces the earlier one.
    for (auto& entry : *options.staticFloorRegistry) _staticFloorsById->set(entry.id, std::move(entry));
  }
  // Own lists per floor: removing a sign here never touches another world.
  auto copyTables = [](auto& into, const auto& from) {
    for (const auto& [floorId, list] : from) into.set(floorId, list);
  };
  copyTables(spawnNodesByFloor, shared.spawnNodesByFloor);
  copyTables(signsByFloor, shared.signsByFloor);
  copyTables(offerAltairsByFloor, shared.offerAltairsByFloor);
  copyTables(summonAltairsByFloor, shared.summonAltairsByFloor);
  copyTables(hiddenPocketsByFloor, shared.hiddenPocketsByFloor);
}

int64_t HeadlessDungeonState::utcNowMs() const {
  return _utcClock ? _utcClock() : FriendTeleportRequests::systemUtcMs();
}

double HeadlessDungeonState::regenRate() const {
  return game_difficulty::regenMultiplier(_worldRates.difficulty()) * _worldRates.regenRate();
}

// The reference returned is to the stored member, so it shows the new values after a later call.
const WorldRates& HeadlessDungeonState::setWorldRates(const WorldRates& rates) {
  _worldRates = rates.sanitizedCopy();
  return _worldRates;
}

// A copy of the moment: later changes to the actor do not reach it. An unknown id gives no value.
std::optional<ActorSnapshot> HeadlessDungeonState::actor(const std::string& actorId) const {
  const HeadlessActor* a = actors.find(actorId);
  if (!a) return std::nullopt;
  return ActorSnapshot{a->id, a->floorId, a->worldX, a->worldY, a->hp, a->maxHp, a->physicalResistancePercent,
                       a->armor};
}

// Only ever raises the counter. From 1000, reserving through 1500 makes 1501 the next id, and a
// later call with 1200 leaves it there.
void HeadlessDungeonState::reserveEntityIdsThrough(int64_t entityId) {
  // The counter never wraps: an id at the top of the range pins it there.
  if (entityId == INT64_MAX) {
    // Adding one to this id, as the line below does, would overflow a signed integer.
    nextEntityId = INT64_MAX;
    return;
  }
  if (nextEntityId < entityId + 1) nextEntityId = entityId + 1;
}

// --- Floors -------------------------------------------------------------

const DungeonFloor* HeadlessDungeonState::staticFloorEntry(int64_t floorId) const {
  return _staticFloorsById ? _staticFloorsById->find(floorId) : nullptr;
}

// The pointers lead into the registry held by this world, so they are good only while its entries
// stay in place.
std::vector<const DungeonFloor*> HeadlessDungeonState::staticFloors() const {
  std::vector<const DungeonFloor*> out;
  if (!_staticFloorsById) return out;
  for (const auto& [id, entry] : *_staticFloorsById) out.push_back(&entry);
  return out;
}

// The owning shard's list wins, even when it is empty. If that shard has no entry for the floor,
// the search stops and the static registry is asked.
std::vector<DungeonStair> HeadlessDungeonState::stairsOnFloor(int64_t floorId) const {
  for (const auto& [id, shard] : instanceShards) {
    if (!shard.shard.ownsFloor(floorId)) continue;
    auto it = shard.stairsByFloor.find(floorId);
    if (it != shard.stairsByFloor.end()) return it->second;
    break;
  }
  if (const DungeonFloor* entry = staticFloorEntry(floorId)) return entry->stairs;
  return {};
}

// Stairs that open no instance are dropped, and the list replaces whatever was handed in before
// for this floor, even when nothing is left.
void HeadlessDungeonState::setHandedEntranceStairs(int64_t floorId, std::vector<DungeonStair> stairs) {
  std::erase_if(stairs, [](const DungeonStair& s) { return !s.opensInstance; });
  _handedEntranceStairs[floorId] = std::move(stairs);
}

// The handed list is used only when the world's own stairs include no entrance; the two are never
// merged.
std::vector<DungeonStair> HeadlessDungeonState::entranceStairsOnFloor(int64_t floorId) const {
  std::vector<DungeonStair> out = stairsOnFloor(floorId);
  std::erase_if(out, [](const DungeonStair& s) { return !s.opensInstance; });
  if (!out.empty()) return out;
  auto it = _handedEntranceStairs.find(floorId);
  return it == _handedEntranceStairs.end() ? out : it->second;
}

// Each target floor appears once, in stair order, and the floor itself is left out: stairs from
// floor 3 to 7, 3 and 7 give just 7.
std::vector<int64_t> HeadlessDungeonState::neighboringFloorIdsFor(int64_t floorId) const {
  std::vector<int64_t> out;
  for (const DungeonStair& link : stairsOnFloor(floorId)) {
    if (link.toFloor != floorId && !containsValue(out, link.toFloor)) out.push_back(link.toFloor);
  }
  return out;
}

std::vector<int64_t> HeadlessDungeonState::persistentStack() const {
  std::vector<int64_t> ids;
  if (_staticFloorsById) ids = _staticFloorsById->keys();
  return LowerFloors::persistentStackIdsFromRegistry(ids);
}

// For a floor that no shard owns, the instance list passed on is empty and the persistent stack
// alone is left to decide.
std::vector<int64_t> HeadlessDungeonState::seeThroughLowerFloorIdsFor(int64_t floorId) const {
  std::vector<int64_t> instanceFloors;
  for (const auto& [id, shard] : instanceShards) {
    if (shard.shard.ownsFloor(floorId)) {
      instanceFloors = shard.shard.floorIds;
      break;
    }
  }
  return LowerFloors::seeThroughLowerFloorIds(floorId, instanceFloors, persistentStack());
}

bool HeadlessDungeonState::ensureFloorMap(int64_t floorId, const CachedFloorMap& map,
                                          const std::vector<LevelGate>& levelGates, const TileCollision* table) {
  // A floor already known counts as success, and the map, gates and table passed in are ignored,
  // so this cannot be used to update a floor.
  if (_authority->hasFloor(floorId)) return true;
  try {
    _authority->registerFloorWith(*_collision, floorId, map, levelGates, table);
  } catch (const std::invalid_argument&) {
    // A map without obstacles cannot be walked; the caller refuses the floor.
    return false;
  }
  return true;
}

std::vector<std::shared_ptr<const boost::json::object>> HeadlessDungeonState::floorDynamicsWireFor(
    const std::vector<int64_t>& floorIds) const {
  // The result can be shorter than `floorIds`, so entries must not be paired with the ids by
  // position.
  std::vector<std::shared_ptr<const boost::json::object>> out;
  out.reserve(floorIds.size());
  for (int64_t id : floorIds) {
    if (auto wire = _authority->dynamicWire(id)) out.push_back(std::move(wire));
  }
  return out;
}

// A floor without an obstacle layer counts as walkable everywhere, so true does not prove that the
// floor exists.
bool HeadlessDungeonState::isStaticWalkable(int64_t floorId, int64_t x, int64_t y) const {
  const ObstacleLayer* layer = _authority->obstacleLayerFor(floorId);
  if (!layer) return true;
  return layer->isWalkable(x, y);
}

// --- Shards -------------------------------------------------------------

HeadlessInstanceShard& HeadlessDungeonState::activateShard(HeadlessInstanceShard shard) {
  // Copied before the shard is moved into the map below, since the key is still needed then.
  const std::string id = shard.id();
  markAllActorsChanged();  // a timer may show for those already on its floors
  // Erasing first puts the replacement last in order, which shardForClass, shardForActor and
  // shardForCityPad rely on when the latest match wins. Any pointer to the old shard is invalid
  // from here.
  instanceShards.erase(id);
  return instanceShards.set(id, std::move(shard));
}

HeadlessInstanceShard* HeadlessDungeonState::shardForFloor(int64_t floorId) {
  for (auto [id, shard] : instanceShards) {
    if (shard.shard.ownsFloor(floorId)) return &shard;
  }
  return nullptr;
}

// A focused id settles the answer: if its shard is gone the result is null, even when one other
// instance is open. The sole open shard is used only when no focus is set.
HeadlessInstanceShard* HeadlessDungeonState::focusShard() {
  if (focusedShardId) return instanceShards.find(*focusedShardId);
  if (instanceShards.size() == 1) return &(*instanceShards.begin()).second;
  return nullptr;
}

// Unlike focusShard, a focused id without a shard falls through to the sole open instance.
const HeadlessInstanceState* HeadlessDungeonState::activeInstance() const {
  if (focusedShardId) {
    if (const HeadlessInstanceShard* s = instanceShards.find(*focusedShardId)) return &s->state();
  }
  if (instanceShards.size() == 1) return &(*instanceShards.begin()).second.state();
  return nullptr;
}

// The reach depends on the instance's class and is measured as the larger of the two axis
// distances. With a reach of 2 and a pad at (10, 10), an actor at (12, 11) matches and one at (13,
// 10) does not. Where pads overlap, the shard latest in order wins.
HeadlessInstanceShard* HeadlessDungeonState::shardForCityPad(const HeadlessActor& actor) {
  HeadlessInstanceShard* found = nullptr;
  for (auto [id, shard] : instanceShards) {
    const HeadlessInstanceState& s = shard.state();
    if (s.cityFloorId != actor.floorId) continue;
    const int64_t reach = InstanceEntranceAuthority::cityEntryOriginChebyshev(s.classId, *_story);
    if (chebyshevDistance(actor.tileX(), actor.tileY(), s.cityX, s.cityY) <= reach) found = &shard;
  }
  return found;
}

// The floor the actor stands on comes first, then the latest shard it opened, then a city pad
// within reach. An id with no actor record can still match as the opener.
HeadlessInstanceShard* HeadlessDungeonState::shardForActor(const std::string& actorId) {
  const HeadlessActor* a = actors.find(actorId);
  if (a) {
    if (HeadlessInstanceShard* s = shardForFloor(a->floorId)) return s;
  }
  HeadlessInstanceShard* opened = nullptr;
  for (auto [id, shard] : instanceShards) {
    if (shard.shard.openedByActorId == actorId) opened = &shard;
  }
  if (opened) return opened;
  return a ? shardForCityPad(*a) : nullptr;
}

// The first instance stair on the actor's tile decides. The result is null when no shard of that
// class is open, even if another stair on the tile leads elsewhere.
HeadlessInstanceShard* HeadlessDungeonState::shardForStaticEntry(const HeadlessActor& actor) {
  for (const DungeonStair& link : stairsOnFloor(actor.floorId)) {
    if (link.x == actor.tileX() && link.y == actor.tileY() && link.opensInstance) {
      return shardForClass(*link.opensInstance);
    }
  }
  return nullptr;
}

// Several shards of one class can be open at once; the focused one is preferred, otherwise the
// latest in order.
HeadlessInstanceShard* HeadlessDungeonState::shardForClass(const std::string& classId) {
  HeadlessInstanceShard* last = nullptr;
  for (auto [id, shard] : instanceShards) {
    if (shard.state().classId != classId) continue;
    if (focusedShardId && id == *focusedShardId) return &shard;
    last = &shard;
  }
  return last;
}

// Goes from the surest sign of which instance is meant to the weakest. Asking focusShard any
// earlier could send an actor who stands at one instance's entrance to another.
HeadlessInstanceShard* HeadlessDungeonState::shardForTravel(const HeadlessActor& actor) {
  if (HeadlessInstanceShard* s = shardForFloor(actor.floorId)) return s;
  if (HeadlessInstanceShard* s = shardForCityPad(actor)) return s;
  if (HeadlessInstanceShard* s = shardForStaticEntry(actor)) return s;
  return focusShard();
}

std::vector<int64_t> HeadlessDungeonState::instanceFloorIds() const {
  std::vector<int64_t> out;
  for (const auto& [id, shard] : instanceShards) {
    for (int64_t f : shard.shard.floorIds) {
      if (!containsValue(out, f)) out.push_back(f);
    }
  }
  return out;
}

std::vector<int64_t> HeadlessDungeonState::instanceFloorIdsFor(const std::string& actorId) {
  const HeadlessInstanceShard* s = shardForActor(actorId);
  return s ? s->shard.floorIds : std::vector<int64_t>{};
}

// Counted afresh from all actors on every call, with virtual players left out, so bots never fill
// an instance. isFull relies on this count and not on the stored playersInside.
int64_t HeadlessDungeonState::playerCountOn(const HeadlessInstanceShard& shard) const {
  int64_t count = 0;
  for (const auto& [id, a] : actors) {
    if (!virtualPlayerIds.contains(id) && shard.shard.ownsFloor(a.floorId)) ++count;
  }
  return count;
}

SimEventPtr HeadlessDungeonState::recountFocusedCapacity() {
  HeadlessInstanceShard* s = focusShard();
  return s ? refreshInstanceCapacity(*s) : nullptr;
}

SimEventPtr HeadlessDungeonState::refreshInstanceCapacity(HeadlessInstanceShard& s) {
  const int64_t count = playerCountOn(s);
  // The stored number is the last one announced. An unchanged count gives no event, so callers
  // must expect null; going from 2 to 3 stores 3 and reports it.
  if (count == s.shard.state.playersInside) return nullptr;
  s.shard.state.playersInside = count;
  InstanceCapacityChangedEvent e;
  e.classId = s.state().classId;
  e.playersInside = count;
  e.maxCapacity = s.state().maxCapacity;
  // The cooldown field is filled only when the class has an entry in completionCooldowns.
  if (const double* cd = completionCooldowns.find(e.classId)) e.cooldownRemainingSeconds = *cd;
  return makeEvent(std::move(e));
}

// Only ever sets the flag, and does nothing for an actor on a floor no shard owns.
void HeadlessDungeonState::markShardEnteredFor(const HeadlessActor& actor) {
  if (HeadlessInstanceShard* s = shardForFloor(actor.floorId)) s->entered = true;
}

}  // namespace vorthune
