/*
 * Builds dungeon instances from a class and a seed, publishes their floors through a replaceable
 * set of registries, and takes them out again on close. One static state holds the open instances,
 * the current one and the capacity records by class. Opening generates all floors first, then
 * registers them, then makes the instance current. The boss functions act on the current instance:
 * the fight removes the deepest floor's up stair, and the kill puts it back and adds the exit to
 * the city.
 */
#include "components/game/world/dungeon_instance.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

#include "dungeon/dungeon_depth.h"
#include "sim/tile_map_loader.h"
#include "platform/runtime/frame_pacing.h"

namespace vorthune {

namespace {

// The cooldown is in seconds as it stood at cooldownUpdatedAt, which is in milliseconds of the
// registries' clock. Nothing counts it down; cooldownRemainingFor subtracts the elapsed time when
// asked.
struct CapacityRecord {
  double cooldown = 0;
  int64_t cooldownUpdatedAt = 0;
  int64_t maxCapacity = 0;
  int64_t playersInside = 0;
};

struct ServiceState {
  std::shared_ptr<DungeonInstanceRegistries> registries = std::make_shared<DefaultDungeonInstanceRegistries>();
  std::vector<std::shared_ptr<DungeonInstance>> byId;  // insertion order
  // The instance that the boss and exit functions work on. When it closes, the last one left in
  // byId takes its place.
  std::shared_ptr<DungeonInstance> current;
  std::map<std::string, CapacityRecord, std::less<>> capacityByClass;
};

ServiceState& state() {
  static ServiceState s;
  return s;
}

// Looked up afresh on each call, so registries set later take effect at once. A reference kept
// across setRegistries could dangle.
DungeonInstanceRegistries& reg() { return *state().registries; }

std::shared_ptr<DungeonInstance> findById(const std::string& id) {
  for (const auto& i : state().byId)
    if (i->instanceId == id) return i;
  return nullptr;
}

bool holds(const std::vector<int64_t>& ids, int64_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// This theme links its floors by teleports instead of stairs, and restoreBossStair draws no stair
// tile for it.
bool isNorthSea(const DungeonClassDef& c) { return c.tileTheme && *c.tileTheme == "north_sea"; }

DungeonStair stair(int64_t x, int64_t y, std::string dir, std::string kind, int64_t toFloor, int64_t toX,
                   int64_t toY) {
  DungeonStair s;
  s.x = x;
  s.y = y;
  s.dir = std::move(dir);
  s.kind = std::move(kind);
  s.toFloor = toFloor;
  s.toX = toX;
  s.toY = toY;
  return s;
}

struct Generated {
  std::vector<GeneratedFloorData> floors;
  std::vector<DungeonClassLevel> levels;
};

// The same draw order as the simulation: one generator, floors 0 .. n-1.
Generated generateAll(const DungeonClassDef& c, int64_t seed, int64_t levelCount) {
  Generated g;
  RngDungeonRandom random(static_cast<uint64_t>(seed));
  // One random stream runs through all floors, so each floor depends on the draws made for those
  // above it. Building a floor alone, skipping one or changing the order would give other maps for
  // the same seed.
  DungeonGenerator generator(random);
  for (int64_t i = 0; i < levelCount; ++i) {
    g.levels.push_back(DungeonClassDepth::levelForDepth(c, i));
    g.floors.push_back(generator.generateFloor(levelCount, i, c, g.levels.back()));
  }
  return g;
}

// Links floor i to its neighbours, so all floors, all floor ids and exitStair must be set in the
// instance before the first call.
void registerFloor(const DungeonInstance& inst, int64_t i, const DungeonClassLevel& level) {
  const GeneratedFloorData& g = inst.floors[static_cast<size_t>(i)];
  const int64_t floorId = inst.floorIds[static_cast<size_t>(i)];
  const std::string mapPath = DungeonInstance::_mapPath(inst.instanceId, i);
  const std::string zonePath = DungeonInstance::_zonePath(inst.instanceId, i);
  LayerMap layers = g.layers();
  // Works on the local layers before they move into the map, so the cached map and the minimap
  // both get the normalized doors.
  normalizeDoorLayers(layers);
  const CachedFloorMap map(g.width, g.height, std::move(layers));
  reg().putMap(mapPath, map);
  reg().registerMinimapFloor(floorId, map, level.name);
  reg().putCachedZones(zonePath, g.height, g.width, g.zoneMap);

  const std::string kind = isNorthSea(inst.classDef) ? "teleport" : "stair";
  DungeonFloor floor;
  floor.id = floorId;
  floor.name = level.name;
  floor.map = mapPath;
  floor.zones = zonePath;
  floor.creatures = level.creatureIds;
  floor.startX = g.startX;
  floor.startY = g.startY;
  floor.underwaterLighting = false;
  // Floor 0 gets no up stair. With three floors, floor 1 leads up to floor 0 and down to floor 2,
  // and each stair lands on the matching stair of the other floor.
  if (i > 0 && g.stairUpX && g.stairUpY) {
    const GeneratedFloorData& prev = inst.floors[static_cast<size_t>(i - 1)];
    floor.stairs.push_back(stair(*g.stairUpX, *g.stairUpY, "up", kind, inst.floorIds[static_cast<size_t>(i - 1)],
                                 prev.stairDownX, prev.stairDownY));
  }
  if (i < inst.levelCount - 1) {
    const GeneratedFloorData& next = inst.floors[static_cast<size_t>(i + 1)];
    // A next floor without an up stair receives the player at its start tile.
    floor.stairs.push_back(stair(g.stairDownX, g.stairDownY, "down", kind, inst.floorIds[static_cast<size_t>(i + 1)],
                                 next.stairUpX.value_or(next.startX), next.stairUpY.value_or(next.startY)));
  } else if (!inst.bossCreatureId && inst.exitStair) {
    // Without a boss the way out stands open from the start. With one, revealExitPortal adds it
    // later.
    floor.stairs.push_back(*inst.exitStair);
  }
  reg().registerFloor(std::move(floor));
}

}  // namespace

std::string DungeonInstance::_mapPath(const std::string& id, int64_t i) {
  return "proc://" + id + "/floor/" + std::to_string(i) + ".json";
}
std::string DungeonInstance::_zonePath(const std::string& id, int64_t i) {
  return "proc://" + id + "/zones/" + std::to_string(i) + ".json";
}

// --- default registries -----------------------------------------------------

namespace {
// Static, so all DefaultDungeonInstanceRegistries objects share the same maps and zones, and
// entries outlive the object that put them in.
struct ProcCaches {
  std::map<std::string, std::shared_ptr<const CachedFloorMap>, std::less<>> maps;
  std::map<std::string, std::vector<int64_t>, std::less<>> zones;
};
ProcCaches& procCaches() {
  static ProcCaches c;
  return c;
}
}  // namespace

void DefaultDungeonInstanceRegistries::putMap(const std::string& path, const CachedFloorMap& map) {
  procCaches().maps[path] = std::make_shared<const CachedFloorMap>(map);
}
void DefaultDungeonInstanceRegistries::removeMap(const std::string& path) { procCaches().maps.erase(path); }
// Copies the layers, changes one tile and swaps in a new map. A caller still holding the old
// pointer keeps an unchanged map. An unknown path, a map without an items layer or a tile outside
// it leaves the cache alone.
void DefaultDungeonInstanceRegistries::patchCachedItemsTile(const std::string& path, int64_t x, int64_t y,
                                                            int64_t gid) {
  auto it = procCaches().maps.find(path);
  if (it == procCaches().maps.end() || !it->second->layer(layer_names::items)) return;
  LayerMap layers = it->second->layers();
  LayerMatrix* items = findLayer(layers, layer_names::items);
  if (!items->contains(x, y)) return;
  items->set(x, y, gid);
  it->second = std::make_shared<const CachedFloorMap>(it->second->width(), it->second->height(), std::move(layers));
}
void DefaultDungeonInstanceRegistries::putCachedZones(const std::string& path, int64_t, int64_t,
                                                      const std::vector<int64_t>& zones) {
  procCaches().zones[path] = zones;
}
void DefaultDungeonInstanceRegistries::removeCachedZones(const std::string& path) { procCaches().zones.erase(path); }
int64_t DefaultDungeonInstanceRegistries::floorsToBuild(const std::string&, int64_t requestedLevels) {
  return DungeonDepth::clampRequestedLevels(requestedLevels);
}
int64_t DefaultDungeonInstanceRegistries::nowMillis() {
  return engine::FramePacing::monotonicMillis();
}
int64_t DefaultDungeonInstanceRegistries::nowMicrosSinceEpoch() {
  return engine::FramePacing::epochMicros();
}
std::shared_ptr<const CachedFloorMap> DefaultDungeonInstanceRegistries::cachedMap(const std::string& path) {
  auto it = procCaches().maps.find(path);
  return it == procCaches().maps.end() ? nullptr : it->second;
}
// --- free functions ---------------------------------------------------------

std::vector<int64_t> nextExclusiveInstanceFloorIds(int64_t count, const std::vector<int64_t>& inUse) {
  // Blocks start 16 ids apart, so up to 16 floors fit without running into the next block: block 0
  // ends at -1015 at the latest and block 1 starts at -1016.
  if (count < 1 || count > 16) throw std::invalid_argument("levelCount: must be 1..16");
  // Each used id spoils at most one block, so this ends within inUse.size()+1 blocks.
  for (int64_t n = 0;; ++n) {
    std::vector<int64_t> block;
    // For three floors the first try is -1000, -1001, -1002. If any of them is in use, the whole
    // block is dropped and -1016, -1017, -1018 come next.
    for (int64_t i = 0; i < count; ++i) block.push_back(-1000 - 16 * n - i);
    if (std::none_of(block.begin(), block.end(), [&](int64_t id) { return holds(inUse, id); })) return block;
  }
}

// --- the service ------------------------------------------------------------

void DungeonInstanceService::setRegistries(std::shared_ptr<DungeonInstanceRegistries> registries) {
  // A null pointer brings back the default registries, so reg() always has an object to return.
  state().registries = registries ? std::move(registries) : std::make_shared<DefaultDungeonInstanceRegistries>();
}

// Forgets instances and capacity records but keeps the registries in use, which must be saved
// first because a fresh ServiceState brings default ones. Unlike closeInstance, it unregisters no
// floors.
void DungeonInstanceService::reset() {
  auto registries = state().registries;
  state() = ServiceState{};
  state().registries = std::move(registries);
}

DungeonInstanceService::InstancePtr DungeonInstanceService::open(const std::string& classId, int64_t cityFloorId,
                                                                 int64_t cityX, int64_t cityY, int64_t requestedLevels,
                                                                 std::optional<std::vector<int64_t>> floorIds,
                                                                 std::optional<std::string> instanceId,
                                                                 std::optional<int64_t> seed) {
  const DungeonClassDef* found = DungeonClasses::byId(classId);
  if (!found) throw std::invalid_argument("Unknown dungeon class: " + classId);
  const DungeonClassDef c = *found;
  // The seed decides the floors, so passing the same seed, class and level count rebuilds the same
  // dungeon. Without one the clock supplies it.
  const int64_t usedSeed = seed ? *seed : reg().nowMicrosSinceEpoch();
  const std::string id = instanceId ? *instanceId : "inst_" + classId + "_" + std::to_string(usedSeed);
  const int64_t levelCount = reg().floorsToBuild(classId, requestedLevels);
  // An empty id list counts as none given, and ids are then allotted here.
  const bool idsGiven = floorIds && !floorIds->empty();
  // Everything that can fail is checked, and every floor built, before the
  // registries change: a failed open leaves the old instances in place.
  if (idsGiven && static_cast<int64_t>(floorIds->size()) != levelCount)
    throw std::invalid_argument("instance " + id + " has " + std::to_string(floorIds->size()) +
                                " floor ids for " + std::to_string(levelCount) + " floors");
  // nextExclusiveInstanceFloorIds has the same limit, but it runs after the old instance is
  // closed. Testing here keeps that throw ahead of any change. Ids from the caller are not bound
  // by the limit of 16.
  if (!idsGiven && (levelCount < 1 || levelCount > 16)) throw std::invalid_argument("levelCount: must be 1..16");
  Generated built = generateAll(c, usedSeed, levelCount);

  ServiceState& st = state();
  // Opening an id again replaces the old instance. It must close before new floor ids are chosen,
  // so that its ids are free again and its removal cannot hit the new floors, which share its
  // paths.
  if (findById(id) || (st.current && st.current->instanceId == id)) closeInstance(id);
  // A current instance with another id stays open in byId; only the city entry portal is cleared.
  if (st.current && st.current->instanceId != id) reg().clearCityEntryPortal();
  auto inst = std::make_shared<DungeonInstance>();
  inst->instanceId = id;
  inst->classDef = c;
  inst->seed = usedSeed;
  inst->floorIds = idsGiven ? *floorIds : nextExclusiveFloorIds(levelCount);
  inst->floors = std::move(built.floors);
  inst->levelCount = levelCount;
  inst->bossCreatureId = c.bossCreatureId;
  inst->maxCapacity = c.maxCapacity;
  inst->cityFloorId = cityFloorId;
  inst->cityX = cityX;
  inst->cityY = cityY;
  if (levelCount > 0) {
    const GeneratedFloorData& deepest = inst->floors.back();
    // The deepest floor has no floor below, so the spot of its down stair serves as the exit to
    // the city.
    inst->exitStair = stair(deepest.stairDownX, deepest.stairDownY, "up", "teleport", cityFloorId, cityX, cityY);
  }
  inst->exitRevealed = !c.bossCreatureId;
  for (int64_t i = 0; i < levelCount; ++i) registerFloor(*inst, i, built.levels[static_cast<size_t>(i)]);
  // Must follow the registration loop, which reads exitStair for the deepest floor. From here on,
  // a set exitStair means an exit still to be added for a boss dungeon.
  if (!c.bossCreatureId) inst->exitStair.reset();  // already on the deepest floor
  st.current = inst;
  st.byId.push_back(inst);
  // Comes after st.current is set, so the new instance's playersInside is updated along with the
  // class record.
  updateCapacity(classId, c.maxCapacity, 0);
  return inst;
}

// The local pointer keeps the instance alive after it leaves byId, since its floor ids and class
// are still needed for the clean-up. An unknown id does nothing.
void DungeonInstanceService::closeInstance(const std::string& id) {
  ServiceState& st = state();
  std::shared_ptr<DungeonInstance> inst;
  auto it = std::find_if(st.byId.begin(), st.byId.end(), [&](const auto& i) { return i->instanceId == id; });
  if (it != st.byId.end()) {
    inst = *it;
    st.byId.erase(it);
  } else if (st.current && st.current->instanceId == id) {
    inst = st.current;
  } else {
    return;
  }
  // The remaining cooldown is worked out before the record is overwritten, so closing does not
  // restart it: 120 seconds recorded 30 seconds ago are stored as 90 with a new time stamp.
  updateCapacity(inst->classDef.id, inst->maxCapacity, 0, cooldownRemainingFor(inst->classDef.id));
  for (size_t i = 0; i < inst->floorIds.size(); ++i) {
    // Floors are registered by id but maps and zones by index, so floorIds must keep the order it
    // had when the floors were registered.
    const int64_t f = inst->floorIds[i];
    reg().unregisterFloor(f);
    reg().removeMinimapFloor(f);
    reg().evictFloorNav(f);
    reg().removeMap(DungeonInstance::_mapPath(id, static_cast<int64_t>(i)));
    reg().removeCachedZones(DungeonInstance::_zonePath(id, static_cast<int64_t>(i)));
  }
  if (st.current && st.current->instanceId == id) st.current = st.byId.empty() ? nullptr : st.byId.back();
}

void DungeonInstanceService::updateCapacity(const std::string& classId, int64_t maxCapacity, int64_t playersInside,
                                            double cooldownRemainingSeconds) {
  ServiceState& st = state();
  // A negative capacity counts as 0 here, because std::clamp needs its lower bound not to exceed
  // the upper. Seven players in a dungeon for five are stored as 5.
  const int64_t inside = std::clamp<int64_t>(playersInside, 0, std::max<int64_t>(0, maxCapacity));
  // Infinity becomes 31536000 seconds, and NaN and minus infinity become 0. The stored value is
  // thus always finite, which the whole-minute cast in capacityLabelFor relies on.
  const double cooldown = std::isfinite(cooldownRemainingSeconds) ? std::max(0.0, cooldownRemainingSeconds)
                                                                  : (cooldownRemainingSeconds > 0 ? 31536000.0 : 0.0);
  st.capacityByClass[classId] = {cooldown, reg().nowMillis(), maxCapacity, inside};
  if (st.current && st.current->classDef.id == classId) st.current->playersInside = inside;
}

double DungeonInstanceService::cooldownRemainingFor(const std::string& classId) {
  const auto& m = state().capacityByClass;
  auto it = m.find(classId);
  if (it == m.end() || !(it->second.cooldown > 0)) return 0;
  const int64_t elapsedMs = reg().nowMillis() - it->second.cooldownUpdatedAt;
  // A record of 90 seconds read 30500 ms later gives 59.5. The result never falls below 0, and a
  // class without a record has no cooldown.
  return std::max(0.0, it->second.cooldown - static_cast<double>(elapsedMs) / 1000);
}

std::string DungeonInstanceService::capacityLabelFor(const std::string& classId) {
  const auto& m = state().capacityByClass;
  auto it = m.find(classId);
  // A stored cooldown takes the place of the player count. Minutes round up, so 61 seconds show as
  // "2m".
  if (it != m.end() && it->second.cooldown > 0)
    return std::to_string(static_cast<int64_t>(std::ceil(it->second.cooldown / 60))) + "m";
  const int64_t inside = it != m.end() ? it->second.playersInside : 0;
  int64_t max = 0;
  if (it != m.end())
    max = it->second.maxCapacity;
  else if (const DungeonClassDef* c = DungeonClasses::byId(classId))
    max = c->maxCapacity;
  return std::to_string(inside) + "/" + std::to_string(max);
}

DungeonInstanceService::InstancePtr DungeonInstanceService::current() { return state().current; }

std::vector<DungeonInstanceService::InstancePtr> DungeonInstanceService::instances() {
  // A copy of the list, so a caller may open or close instances while walking it.
  return {state().byId.begin(), state().byId.end()};
}

DungeonInstanceService::InstancePtr DungeonInstanceService::instanceOwningFloor(int64_t floorId) {
  const ServiceState& st = state();
  // The current instance is asked first and wins if another one lists the same floor id.
  if (st.current && holds(st.current->floorIds, floorId)) return st.current;
  for (const auto& i : st.byId)
    if (holds(i->floorIds, floorId)) return i;
  return nullptr;
}

DungeonInstanceService::InstancePtr DungeonInstanceService::byInstanceId(const std::optional<std::string>& id) {
  if (!id || id->empty()) return nullptr;
  if (auto i = findById(*id)) return i;
  if (state().current && state().current->instanceId == *id) return state().current;
  return nullptr;
}

DungeonInstanceService::InstancePtr DungeonInstanceService::matching(const std::string& classId,
                                                                     const std::optional<std::string>& instanceId,
                                                                     int64_t seed) {
  // Goes from the exact key to the loosest: the given id, then the id open() makes by default,
  // such as "inst_crypt_42" for class "crypt" and seed 42, then any instance of that class and
  // seed. A given id that matches nothing does not end the search.
  if (auto i = byInstanceId(instanceId)) return i;
  if (auto i = byInstanceId("inst_" + classId + "_" + std::to_string(seed))) return i;
  for (const auto& i : state().byId)
    if (i->classDef.id == classId && i->seed == seed) return i;
  const auto& cur = state().current;
  if (cur && cur->classDef.id == classId && cur->seed == seed) return cur;
  return nullptr;
}

const Land* DungeonInstanceService::landForFloor(int64_t floorId) {
  if (const Land* land = reg().landOf(floorId)) return land;
  // A floor without a land of its own takes the land of the city floor its instance was opened
  // from.
  if (auto i = instanceOwningFloor(floorId)) return reg().landOf(i->cityFloorId);
  return nullptr;
}

// Closes the way back up for the fight. It returns false and changes nothing when the fight has
// begun, the exit is already revealed, or the deepest floor has no up stair other than a teleport.
bool DungeonInstanceService::beginBossFight() {
  const auto cur = state().current;
  if (!cur || cur->bossFightStarted || cur->exitRevealed || !cur->bossCreatureId || cur->floorIds.empty()) return false;
  const DungeonFloor* deepest = reg().floorById(cur->deepestFloorId());
  if (!deepest) return false;
  auto sealable = [](const DungeonStair& s) { return s.dir == "up" && s.kind != "teleport"; };
  auto it = std::find_if(deepest->stairs.begin(), deepest->stairs.end(), sealable);
  if (it == deepest->stairs.end()) return false;
  // Copied before registerFloor replaces the floor, because the iterator points into the
  // registered one.
  const DungeonStair sealed = *it;
  DungeonFloor updated = *deepest;
  std::erase_if(updated.stairs,
                [&](const DungeonStair& s) { return sealable(s) && s.x == sealed.x && s.y == sealed.y; });
  cur->bossFightStarted = true;
  cur->sealedBossStair = sealed;
  reg().registerFloor(std::move(updated));
  // The stair exists twice, as an entry in the floor's stairs and as a tile in the items layer, so
  // both are cleared. restoreBossStair undoes both.
  reg().patchCachedItemsTile(DungeonInstance::_mapPath(cur->instanceId, cur->levelCount - 1), sealed.x, sealed.y, 0);
  return true;
}

// Puts the sealed stair back, and returns false when none is sealed. The saved stair is dropped at
// the end, so a second call has no effect.
bool DungeonInstanceService::restoreBossStair() {
  const auto cur = state().current;
  if (!cur || !cur->sealedBossStair) return false;
  const DungeonStair sealed = *cur->sealedBossStair;
  if (const DungeonFloor* deepest = reg().floorById(cur->deepestFloorId())) {
    // Skips the insertion if an up stair already stands on that tile, which keeps it from being
    // listed twice.
    const bool present = std::any_of(deepest->stairs.begin(), deepest->stairs.end(), [&](const DungeonStair& s) {
      return s.dir == "up" && s.x == sealed.x && s.y == sealed.y;
    });
    if (!present) {
      DungeonFloor updated = *deepest;
      updated.stairs.push_back(sealed);
      reg().registerFloor(std::move(updated));
    }
  }
  reg().patchCachedItemsTile(DungeonInstance::_mapPath(cur->instanceId, cur->levelCount - 1), sealed.x, sealed.y,
                             isNorthSea(cur->classDef) ? 0 : stair_ids::kUpWest);
  cur->sealedBossStair.reset();
  return true;
}

// Works once per instance. A dungeon without a boss counts as revealed from open(), so the call
// returns false there.
bool DungeonInstanceService::revealExitPortal() {
  const auto cur = state().current;
  if (!cur || cur->exitRevealed) return false;
  cur->exitRevealed = true;
  restoreBossStair();
  if (cur->exitStair && !cur->floorIds.empty()) {
    // Read only after restoreBossStair, which registers a new version of this floor. A copy taken
    // earlier would drop the restored stair when registered again.
    if (const DungeonFloor* deepest = reg().floorById(cur->deepestFloorId())) {
      const DungeonStair& exit = *cur->exitStair;
      const bool present = std::any_of(deepest->stairs.begin(), deepest->stairs.end(), [&](const DungeonStair& s) {
        return s.kind == "teleport" && s.x == exit.x && s.y == exit.y && s.toFloor == exit.toFloor;
      });
      if (!present) {
        DungeonFloor updated = *deepest;
        updated.stairs.push_back(exit);
        reg().registerFloor(std::move(updated));
      }
    }
  }
  return true;
}

bool DungeonInstanceService::tryRevealExitOnBossKill(int64_t creatureId) {
  const auto cur = state().current;
  // An instance without a boss holds an empty optional, which equals no creature id.
  if (!cur || cur->exitRevealed || cur->bossCreatureId != creatureId) return false;
  return revealExitPortal();
}

// A run is complete when a player goes from one of the instance's floors to the city floor after
// the exit was revealed. Leaving earlier does not count.
bool DungeonInstanceService::shouldCompleteRun(int64_t cityFloorId, int64_t arrivedFloorId, int64_t leftFloorId) {
  InstancePtr inst = instanceOwningFloor(leftFloorId);
  if (!inst) inst = state().current;
  if (!inst || !inst->exitRevealed || arrivedFloorId != cityFloorId) return false;
  return holds(inst->floorIds, leftFloorId);
}

std::vector<int64_t> DungeonInstanceService::nextExclusiveFloorIds(int64_t count) {
  std::vector<int64_t> inUse;
  for (const auto& i : state().byId) inUse.insert(inUse.end(), i->floorIds.begin(), i->floorIds.end());
  // The current instance is usually in byId too; ids listed twice do no harm, as the list is only
  // searched.
  if (state().current) inUse.insert(inUse.end(), state().current->floorIds.begin(), state().current->floorIds.end());
  return nextExclusiveInstanceFloorIds(count, inUse);
}

}  // namespace vorthune
