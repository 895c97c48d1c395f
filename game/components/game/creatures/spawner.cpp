/*
 * Cycles creature slots between a waiting queue and a live list. Slots enter through addCreatures
 * and wait until spawnAllNow or a timed update finds them placeable and hands them to the creature
 * manager. A death, or the end of the node's season, sends a slot back through requeue, where a
 * monster gets a fresh body. The spawner listens for deaths on the creatures in both lists, so
 * each step that swaps or drops a creature must keep that registration in step.
 */
#include "components/game/creatures/spawner.h"

#include <algorithm>

#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/monster.h"
#include "components/game/creatures/wild_monster_spawner.h"
#include "components/game/map/path_finder.h"
#include "components/game/map/world_manager.h"
#include "sim/monsters/spawn_nodes.h"

namespace vorthune {

Spawner::Spawner(CreatureManager& creatures, int64_t floorId, std::optional<MapSpawnNode> node,
                 engine::e2d::Vector2 home, WorldManager* world, const WildSpawnWorld* seasons)
    : _creatures(creatures), _floorId(floorId), _node(std::move(node)), _home(home), _world(world), _seasons(seasons) {}

// Reads *_node once a season table is set, so callers test _node first.
bool Spawner::inSeason() const {
  if (!_seasons) return true;
  return spawn_node_rules::spawnNodeInSeason(
      *_node, [s = _seasons](const std::optional<std::string>& event) { return s->inSeason(event); });
}

// Creatures are shared and can outlive the group, so a registration left behind would point at a
// destroyed listener.
Spawner::~Spawner() {
  for (auto& e : _queue) e.creature->removeDeathListener(this);
  for (auto& e : _live) e.creature->removeDeathListener(this);
}

void Spawner::addCreatures(const std::vector<std::shared_ptr<Creature>>& creatures, double coolDown) {
  for (const auto& c : creatures) {
    // The current position is stored as the place to come back to, wherever the creature wanders
    // before it dies.
    _queue.push_back({c, coolDown, 0, c->position});
    c->addDeathListener(this);
  }
}

bool Spawner::liveMonsterOwnsSpawnKey(const CreatureManager& creatures, const std::string& key) {
  for (const auto& c : creatures.members()) {
    if (c->kind() != CreatureKind::monster) continue;
    const auto& m = static_cast<const Monster&>(*c);
    // A dead body still listed among the members does not hold its key, so it cannot block its own
    // replacement.
    if (m.spawnNodeKey == key && !m.dead() && m.hitPoints > 0) return true;
  }
  return false;
}

bool Spawner::tileWalkableForSpawn(const WorldManager* world, const CreatureManager& creatures,
                                   engine::e2d::Vector2 p, int64_t floorId) {
  // Positions are in pixels and tiles are 16 wide: x = 40 gives column 2.
  const int64_t x = int64_t(p.x / 16), y = int64_t(p.y / 16);
  std::shared_ptr<MapLayer> layer;
  const auto viewed = creatures.viewedFloor();
  if (viewed && *viewed == floorId) {
    layer = world ? world->getObstaclesLayer() : nullptr;
  } else {
    layer = FloorNav::obstacles(floorId);
    if (!layer && world) layer = world->getObstaclesLayer();
  }
  return layer && layer->inBounds(x, y) && layer->isWalkable(x, y);
}

// A trusted position skips only the tile test; season and key ownership still apply.
bool Spawner::_mayPlaceCreature(const Creature& c, bool trustSavedPosition) const {
  if (c.kind() != CreatureKind::monster) return true;
  if (_node && !inSeason()) return false;
  const auto& m = static_cast<const Monster&>(c);
  if (m.spawnNodeKey && liveMonsterOwnsSpawnKey(_creatures, *m.spawnNodeKey)) return false;
  if (trustSavedPosition) return true;
  return tileWalkableForSpawn(_world, _creatures, c.position, m.simFloor());
}

void Spawner::place(SpawnEntity entity) {
  _creatures.addCreature(entity.creature);
  // Zeroed here so that the next death starts a full cooldown.
  entity.elapsed = 0;
  _live.push_back(std::move(entity));
}

void Spawner::spawnAllNow(bool trustSavedPosition) {
  // Moved out first, because refused entries are pushed onto _queue during the loop.
  std::vector<SpawnEntity> queued = std::move(_queue);
  _queue.clear();
  for (auto& e : queued) {
    if (_mayPlaceCreature(*e.creature, trustSavedPosition))
      place(std::move(e));
    else
      _queue.push_back(std::move(e));
  }
}

void Spawner::update(double dt) {
  std::vector<SpawnEntity> queued = std::move(_queue);
  _queue.clear();
  const auto viewed = _creatures.viewedFloor();
  for (auto& e : queued) {
    e.elapsed += dt;
    // Time keeps counting while the floor does not allow respawns, so an overdue slot is placed on
    // the first update that does.
    if (e.elapsed < e.coolDown || !viewed ||
        !spawn_node_rules::spawnNodeTimedRespawnAllowed(_creatures.floorChangeInFlight(), _floorId, *viewed)) {
      _queue.push_back(std::move(e));
      continue;
    }
    if (!_mayPlaceCreature(*e.creature, false)) {
      // Tried again one second later.
      e.elapsed = e.coolDown - 1;
      _queue.push_back(std::move(e));
      continue;
    }
    place(std::move(e));
  }
}

// Expects an entity already taken out of _live. Its cooldown and home position carry over to the
// new body.
void Spawner::requeue(SpawnEntity entity) {
  std::shared_ptr<Creature> fresh;
  if (entity.creature->kind() == CreatureKind::monster) {
    auto& old = static_cast<Monster&>(*entity.creature);
    auto m = old.newInstance(entity.position);
    m->simFloorId(old.simFloor());
    // Without the key the waiting slot would no longer count as the node's owner, and a second
    // monster could be placed for it.
    m->spawnNodeKey = old.spawnNodeKey;
    fresh = m;
  } else {
    fresh = entity.creature;  // only monsters come back as fresh bodies
  }
  entity.creature->removeDeathListener(this);
  entity.creature = fresh;
  fresh->addDeathListener(this);
  _queue.push_back(std::move(entity));
}

void Spawner::died(Creature& creature) {
  auto it = std::find_if(_live.begin(), _live.end(), [&](const SpawnEntity& e) { return e.creature.get() == &creature; });
  if (it == _live.end()) return;
  SpawnEntity e = std::move(*it);
  _live.erase(it);
  requeue(std::move(e));
}

void Spawner::recallOutOfSeason() {
  if (!_node || inSeason()) return;
  std::vector<SpawnEntity> live = std::move(_live);
  _live.clear();
  for (auto& e : live) {
    // Unregistered before the removal, so nothing the removal reports can reach died.
    e.creature->removeDeathListener(this);
    _creatures.removeCreature(*e.creature);
    requeue(std::move(e));
  }
}

// Queued slots count too: a node that is cooling down is still taken.
bool Spawner::ownsSpawnKey(const std::string& key) const {
  auto holds = [&](const SpawnEntity& e) {
    return e.creature->kind() == CreatureKind::monster && static_cast<const Monster&>(*e.creature).spawnNodeKey == key;
  };
  return std::any_of(_queue.begin(), _queue.end(), holds) || std::any_of(_live.begin(), _live.end(), holds);
}

}  // namespace vorthune
