#pragma once
// Fills floors with monsters while this program is the simulation authority
// (solo play): progressive spawns by zone, scattered or in swarms, spawn
// nodes with their own cooldowns and seasons, and the instance boss. Each
// placed monster is owned by a spawn group that brings it back after death.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "components/game/creatures/spawner.h"
#include "core/rng.h"
#include "components/catalogs/creature_import.h"
#include "sim/map_spawn_nodes.h"
#include "sim/monsters/saved_monster.h"
#include "sim/monsters/spawn_zones.h"

namespace vorthune {

class CreatureManager;
class Monster;
class WorldManager;

using CachedZones = SpawnZones;

// Parsed zone files by path, for the whole run.
class ZoneCache {
 public:
  // The text of a zone file from the asset bundle, or none when missing.
  using TextLoader = std::function<std::optional<std::string>(const std::string& path)>;
  static void setTextLoader(TextLoader loader);
  // The cached entry; else loads and parses it. A "proc://" path that is not
  // cached, a missing file or a broken document throw a std::runtime_error.
  static const CachedZones& load(const std::string& path);
  static const CachedZones* find(const std::string& path);
  static void put(const std::string& path, int64_t height, int64_t width, const std::vector<int64_t>& zones);
  static void reset();
  static CachedZones parse(const std::string& text);
};

struct SpawnRecord {
  const CreatureData* creature = nullptr;
  int64_t floorId = 0;
  int64_t col = 0, row = 0;
};

// What the wild spawner reads of the running world: the epoch clock its node
// cooldowns count on, a floor's creature list, the creature catalogue and
// whether a seasonal node's event runs. Every way the game runs answers from
// the catalogues, the frame clock and the season table
// (`SoloWorld::SpawnSite`, solo_world_floors.cpp); a test answers with its own.
class WildSpawnWorld {
 public:
  virtual ~WildSpawnWorld() = default;
  virtual int64_t nowEpochMs() const = 0;
  virtual std::vector<int64_t> floorRoster(int64_t floorId) const = 0;
  // None for an id the catalogue does not know.
  virtual const CreatureData* creature(int64_t id) const = 0;
  // True when no event is named.
  virtual bool inSeason(const std::optional<std::string>& event) const = 0;
};

class WildMonsterSpawner {
 public:
  // `spawnWorld` outlives the spawner.
  WildMonsterSpawner(WorldManager* world, CreatureManager& creatures, const WildSpawnWorld& spawnWorld,
                     Rng* random = nullptr);
  ~WildMonsterSpawner();

  // ---- zones
  static void preloadZones(const std::vector<std::string>& paths);
  static std::optional<std::vector<MapSpawnNode>> spawnNodesForZones(const std::string& path);
  static std::optional<double> cooldownForNodeKey(const std::string& key, const std::string& zonesPath);
  void loadZones(const std::string& path);

  // ---- spawning
  void spawnProgressive(engine::e2d::Vector2 centre, int64_t monstersPerZone,
                        const std::set<std::pair<int64_t, int64_t>>& reserved, int64_t floorId, bool topUp,
                        double tightness);
  void drainQueueNow();
  void clearQueue() { _queue.clear(); }
  void spawnFromNodes(int64_t floorId);
  // A saved node monster back where it stood and as wounded: a spawn group
  // of its own at its position with the node's cooldown (80 s when the
  // floor's zones give none), holding the node of its key when `nodes` has
  // it. False when its node already has a living monster.
  bool restoreNodeMonster(const std::shared_ptr<Monster>& monster, const std::vector<MapSpawnNode>* nodes,
                          const std::string& zonesPath);
  void removeSpawnersOnFloors(const std::set<int64_t>& floors);
  void update(double dt);
  std::vector<SavedSpawnCooldown> pendingNodeCooldowns(int64_t nowEpochMs) const;

  SpawnNodeRespawnCarryover carryover;
  const std::vector<std::unique_ptr<Spawner>>& spawners() const { return _spawners; }
  const std::vector<SpawnRecord>& queue() const { return _queue; }
  const CachedZones& zones() const { return _zones; }

  // Cluster picks, exposed for their rules.
  std::vector<std::pair<int64_t, int64_t>> _pickScatteredSpawns(const std::vector<std::pair<int64_t, int64_t>>& tiles,
                                                                int64_t n);
  std::vector<std::pair<int64_t, int64_t>> _pickSwarmSpawns(const std::vector<std::pair<int64_t, int64_t>>& tiles,
                                                            int64_t n, double t);

 private:
  // Whether this program runs the simulation, as the creatures' world says.
  bool authority() const { return _creatures.world().isSimAuthority(); }
  std::shared_ptr<MapLayer> layerFor(int64_t floorId) const;
  void _spawnAt(const CreatureData& creature, int64_t col, int64_t row, int64_t floorId,
                std::optional<double> respawnCooldown = std::nullopt,
                std::optional<std::string> spawnNodeKey = std::nullopt, double cooldownRemaining = 0,
                std::optional<MapSpawnNode> node = std::nullopt, std::optional<int64_t> hitPoints = std::nullopt);
  template <class T>
  void shuffle(std::vector<T>& v);

  WorldManager* _world;
  CreatureManager& _creatures;
  const WildSpawnWorld& _spawnWorld;
  Rng* _random;
  std::vector<std::unique_ptr<Spawner>> _spawners;
  CachedZones _zones;
  std::vector<SpawnRecord> _queue;
  double _recallTimer = 0;
};

}  // namespace vorthune
