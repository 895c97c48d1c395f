#pragma once
// The client's registry of open dungeon instances: builds an instance's
// floors from its seed, registers them wherever the client world looks for
// floors, and follows what the simulation reports (capacity, cooldowns, boss
// fight, exit portal, closing).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dungeon/dungeon_classes.h"
#include "dungeon/dungeon_generator.h"
#include "components/catalogs/dungeon_floors.h"
#include "core/cached_floor_map.h"
#include "sim/lands.h"

namespace vorthune {

struct DungeonInstance {
  std::string instanceId;
  DungeonClassDef classDef;
  int64_t seed = 0;
  std::vector<int64_t> floorIds;  // by depth index
  std::vector<GeneratedFloorData> floors;
  int64_t levelCount = 0;
  std::optional<int64_t> bossCreatureId;
  int64_t playersInside = 0;
  int64_t maxCapacity = 0;
  int64_t cityFloorId = 0;
  // Where the instance was entered: the exit leads back here.
  int64_t cityX = 0, cityY = 0;
  std::optional<DungeonStair> exitStair;  // held back until the exit is revealed
  bool exitRevealed = false;
  bool bossFightStarted = false;
  std::optional<DungeonStair> sealedBossStair;

  int64_t deepestFloorId() const { return floorIds.back(); }
  int64_t startX() const { return floors.front().startX; }
  int64_t startY() const { return floors.front().startY; }
  TileXY deepestBossEntry() const { return {floors.back().stairDownX, floors.back().stairDownY}; }
  static std::string _mapPath(const std::string& instanceId, int64_t depthIndex);
  static std::string _zonePath(const std::string& instanceId, int64_t depthIndex);
};

// Everything the service touches outside this subsystem; tests fake it.
class DungeonInstanceRegistries {
 public:
  virtual ~DungeonInstanceRegistries() = default;
  // Floor catalogue.
  virtual const DungeonFloor* floorById(int64_t id) = 0;
  virtual void registerFloor(DungeonFloor floor) = 0;  // replaces floors of that id
  virtual void unregisterFloor(int64_t id) = 0;
  virtual void clearCityEntryPortal() = 0;
  // Client map cache, minimap, path finders and spawner zones.
  virtual void putMap(const std::string& path, const CachedFloorMap& map) = 0;
  virtual void removeMap(const std::string& path) = 0;
  virtual void patchCachedItemsTile(const std::string& path, int64_t x, int64_t y, int64_t gid) = 0;
  virtual void registerMinimapFloor(int64_t floorId, const CachedFloorMap& map, const std::string& name) = 0;
  virtual void removeMinimapFloor(int64_t floorId) = 0;
  virtual void evictFloorNav(int64_t floorId) = 0;
  virtual void putCachedZones(const std::string& path, int64_t height, int64_t width,
                              const std::vector<int64_t>& zones) = 0;
  virtual void removeCachedZones(const std::string& path) = 0;
  // Floor count of a run, lands and clocks.
  virtual int64_t floorsToBuild(const std::string& classId, int64_t requestedLevels) = 0;
  virtual const Land* landOf(int64_t floorId) = 0;
  virtual int64_t nowMillis() = 0;  // the local clock of cooldown reports
  virtual int64_t nowMicrosSinceEpoch() = 0;  // the default seed
};

// The catalogue's floors, a process-wide "proc://" map and zone cache, the
// request clamp for floor counts and the system clocks. The client map,
// minimap and path finders install their own registries over this.
class DefaultDungeonInstanceRegistries : public DungeonInstanceRegistries {
 public:
  const DungeonFloor* floorById(int64_t id) override { return DungeonFloors::byId(id); }
  void registerFloor(DungeonFloor floor) override { DungeonFloors::registerFloor(std::move(floor)); }
  void unregisterFloor(int64_t id) override { DungeonFloors::unregisterFloor(id); }
  void clearCityEntryPortal() override { DungeonFloors::clearCityEntryPortal(); }
  void putMap(const std::string& path, const CachedFloorMap& map) override;
  void removeMap(const std::string& path) override;
  void patchCachedItemsTile(const std::string& path, int64_t x, int64_t y, int64_t gid) override;
  void registerMinimapFloor(int64_t, const CachedFloorMap&, const std::string&) override {}
  void removeMinimapFloor(int64_t) override {}
  void evictFloorNav(int64_t) override {}
  void putCachedZones(const std::string& path, int64_t height, int64_t width,
                      const std::vector<int64_t>& zones) override;
  void removeCachedZones(const std::string& path) override;
  int64_t floorsToBuild(const std::string& classId, int64_t requestedLevels) override;
  const Land* landOf(int64_t floorId) override { return Lands::landOf(floorId); }
  int64_t nowMillis() override;
  int64_t nowMicrosSinceEpoch() override;

  // The process-wide generated-floor caches behind these registries.
  static std::shared_ptr<const CachedFloorMap> cachedMap(const std::string& path);
};

// The first block of `count` ids (-1000 - 16 n - i) sharing none with `inUse`;
// count outside 1..16 throws std::invalid_argument ("levelCount: must be 1..16").
std::vector<int64_t> nextExclusiveInstanceFloorIds(int64_t count, const std::vector<int64_t>& inUse);

class DungeonInstanceService {
 public:
  using InstancePtr = std::shared_ptr<const DungeonInstance>;

  static void setRegistries(std::shared_ptr<DungeonInstanceRegistries> registries);
  // Forgets every instance, record and listener (tests, sign-out).
  static void reset();

  // Throws std::invalid_argument "Unknown dungeon class: <id>", a wrong-sized
  // floor id list, or a floor generation error; nothing changes then.
  static InstancePtr open(const std::string& classId, int64_t cityFloorId, int64_t cityX, int64_t cityY,
                          int64_t requestedLevels, std::optional<std::vector<int64_t>> floorIds = std::nullopt,
                          std::optional<std::string> instanceId = std::nullopt,
                          std::optional<int64_t> seed = std::nullopt);
  static void closeInstance(const std::string& instanceId);

  static void updateCapacity(const std::string& classId, int64_t maxCapacity, int64_t playersInside,
                             double cooldownRemainingSeconds = 0);
  static double cooldownRemainingFor(const std::string& classId);
  static std::string capacityLabelFor(const std::string& classId);

  static InstancePtr current();
  static std::vector<InstancePtr> instances();  // insertion order
  static InstancePtr instanceOwningFloor(int64_t floorId);
  static bool ownsFloor(int64_t floorId) { return instanceOwningFloor(floorId) != nullptr; }
  static InstancePtr byInstanceId(const std::optional<std::string>& instanceId);
  static InstancePtr matching(const std::string& classId, const std::optional<std::string>& instanceId, int64_t seed);
  static const Land* landForFloor(int64_t floorId);

  static bool beginBossFight();
  static bool restoreBossStair();
  static bool revealExitPortal();
  static bool tryRevealExitOnBossKill(int64_t creatureId);
  static bool shouldCompleteRun(int64_t cityFloorId, int64_t arrivedFloorId, int64_t leftFloorId);
  static std::vector<int64_t> nextExclusiveFloorIds(int64_t count);
};

}  // namespace vorthune
