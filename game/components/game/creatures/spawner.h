#pragma once
// A spawn group: creatures of one home (a spawn node, a zone spawn, a boss)
// that come back at their home a while after they die. Each creature slot
// is either waiting in the respawn queue, counting its cooldown, or live.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/game/creatures/creature.h"
#include "sim/map_spawn_nodes.h"
#include "sim/monsters/spawn_nodes.h"

namespace vorthune {

class CreatureManager;
class WildSpawnWorld;
class WorldManager;

struct SpawnEntity {
  std::shared_ptr<Creature> creature;
  double coolDown = 0;
  double elapsed = 0;
  engine::e2d::Vector2 position;
};

class Spawner : public CreatureDeathListener {
 public:
  // `seasons` (none: every event is active) outlives the spawner: its owner keeps it.
  Spawner(CreatureManager& creatures, int64_t floorId, std::optional<MapSpawnNode> node, engine::e2d::Vector2 home,
          WorldManager* world, const WildSpawnWorld* seasons = nullptr);
  ~Spawner() override;
  Spawner(const Spawner&) = delete;
  Spawner& operator=(const Spawner&) = delete;

  void addCreatures(const std::vector<std::shared_ptr<Creature>>& creatures, double coolDown);
  void spawnAllNow(bool trustSavedPosition = false);
  void update(double dt);
  void died(Creature& creature) override;
  void recallOutOfSeason();
  bool ownsSpawnKey(const std::string& key) const;

  static bool liveMonsterOwnsSpawnKey(const CreatureManager& creatures, const std::string& key);
  static bool tileWalkableForSpawn(const WorldManager* world, const CreatureManager& creatures,
                                   engine::e2d::Vector2 position, int64_t floorId);

  int64_t floorId() const { return _floorId; }
  const std::optional<MapSpawnNode>& node() const { return _node; }
  std::vector<SpawnEntity>& respawnQueue() { return _queue; }
  const std::vector<SpawnEntity>& respawnQueue() const { return _queue; }
  const std::vector<SpawnEntity>& live() const { return _live; }

 private:
  bool _mayPlaceCreature(const Creature& c, bool trustSavedPosition) const;
  // The node's event runs, or it names none.
  bool inSeason() const;
  void requeue(SpawnEntity entity);
  void place(SpawnEntity entity);

  CreatureManager& _creatures;
  int64_t _floorId;
  std::optional<MapSpawnNode> _node;
  engine::e2d::Vector2 _home;
  WorldManager* _world;
  const WildSpawnWorld* _seasons;
  std::vector<SpawnEntity> _queue;
  std::vector<SpawnEntity> _live;
};

}  // namespace vorthune
