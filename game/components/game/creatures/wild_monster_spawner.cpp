/*
 * Keeps parsed zone files by path and turns zones and spawn nodes into placed monsters.
 * spawnProgressive chooses tiles per zone and only queues them, for update to place a few per call
 * or drainQueueNow all at once, while spawnFromNodes places its nodes directly. Both read _zones,
 * so loadZones comes first, and both end in _spawnAt, which wraps each monster in a Spawner of its
 * own. update then drives those groups. Node cooldowns come in through carryover and go out again
 * through pendingNodeCooldowns.
 */
#include "components/game/creatures/wild_monster_spawner.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/monster.h"
#include "components/game/map/path_finder.h"
#include "components/game/map/world_manager.h"
#include "components/catalogs/dungeon_floors.h"
#include "sim/monsters/spawn_nodes.h"

namespace vorthune {

using engine::e2d::Vector2;
using Tile = std::pair<int64_t, int64_t>;

// ---- zone files -------------------------------------------------------------------------

namespace {
// A function-local static is built on first use, so the cache works even when called during static
// initialisation.
std::unordered_map<std::string, CachedZones>& zoneEntries() {
  static std::unordered_map<std::string, CachedZones> m;
  return m;
}
ZoneCache::TextLoader& zoneLoader() {
  static ZoneCache::TextLoader l;
  return l;
}
}  // namespace

void ZoneCache::setTextLoader(TextLoader loader) { zoneLoader() = std::move(loader); }

CachedZones ZoneCache::parse(const std::string& text) { return parseSpawnZones(text); }

// The returned reference survives later insertions, as unordered_map never moves its elements, but
// reset ends it and put on the same path changes what it shows. A failed load stores nothing, so
// the next call tries again.
const CachedZones& ZoneCache::load(const std::string& path) {
  auto& m = zoneEntries();
  if (auto it = m.find(path); it != m.end()) return it->second;
  // Procedural zones have no text to load: put must have stored them before.
  if (path.rfind("proc://", 0) == 0) throw std::logic_error("Procedural zones missing from cache: " + path);
  const std::optional<std::string> text = zoneLoader() ? zoneLoader()(path) : std::nullopt;
  if (!text) throw std::runtime_error("zone file missing: " + path);
  return m.emplace(path, parse(*text)).first->second;
}

const CachedZones* ZoneCache::find(const std::string& path) {
  auto& m = zoneEntries();
  auto it = m.find(path);
  return it == m.end() ? nullptr : &it->second;
}

// Height comes before width here. An entry made this way has no spawn nodes, and it replaces any
// earlier one for the path.
void ZoneCache::put(const std::string& path, int64_t height, int64_t width, const std::vector<int64_t>& zones) {
  CachedZones z;
  z.width = width;
  z.height = height;
  z.zones.reserve(zones.size());
  for (int64_t v : zones) z.zones.push_back(SpawnZones::zoneOf(v));
  zoneEntries()[path] = std::move(z);
}

void ZoneCache::reset() { zoneEntries().clear(); }

// ---- spawner ----------------------------------------------------------------------------

WildMonsterSpawner::WildMonsterSpawner(WorldManager* world, CreatureManager& creatures,
                                       const WildSpawnWorld& spawnWorld, Rng* random)
    : _world(world), _creatures(creatures), _spawnWorld(spawnWorld), _random(random ? random : &Rng::unseeded()) {}

WildMonsterSpawner::~WildMonsterSpawner() = default;

void WildMonsterSpawner::preloadZones(const std::vector<std::string>& paths) {
  for (const auto& p : paths) {
    // Caught per path, so one broken file does not keep the rest from loading.
    try {
      ZoneCache::load(p);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "zones %s: %s\n", p.c_str(), e.what());
    }
  }
}

// None means no path or a failed load; a file that loads without nodes gives an empty list
// instead.
std::optional<std::vector<MapSpawnNode>> WildMonsterSpawner::spawnNodesForZones(const std::string& path) {
  if (path.empty()) return std::nullopt;
  try {
    return ZoneCache::load(path).spawnNodes;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Looks only in the cache and never loads, so a path not loaded yet gives none.
std::optional<double> WildMonsterSpawner::cooldownForNodeKey(const std::string& key, const std::string& path) {
  const CachedZones* z = ZoneCache::find(path);
  if (!z) return std::nullopt;
  const auto colon = key.find(':');
  // The key needs exactly one colon with one to nine digits after it; the length limit keeps stoll
  // from overflowing. "3:2" reads the cooldown of spawnNodes[2].
  if (colon == std::string::npos || key.find(':', colon + 1) != std::string::npos) return std::nullopt;
  const std::string idx = key.substr(colon + 1);
  if (idx.empty() || idx.size() > 9 || !std::all_of(idx.begin(), idx.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const int64_t i = std::stoll(idx);
  if (i < 0 || i >= int64_t(z->spawnNodes.size())) return std::nullopt;
  return double(z->spawnNodes[size_t(i)].cooldownSeconds);
}

// A copy, so a later put or reset of the cache leaves this spawner's zones as they are.
void WildMonsterSpawner::loadZones(const std::string& path) { _zones = ZoneCache::load(path); }

// The viewed floor is read from the world's own layer, another floor from FloorNav, with the
// world's layer as fallback. May return null, which callers check.
std::shared_ptr<MapLayer> WildMonsterSpawner::layerFor(int64_t floorId) const {
  const auto viewed = _creatures.viewedFloor();
  if (!viewed || *viewed != floorId)
    if (auto l = FloorNav::obstacles(floorId)) return l;
  return _world ? _world->getObstaclesLayer() : nullptr;
}

template <class T>
void WildMonsterSpawner::shuffle(std::vector<T>& v) {
  // Fisher-Yates from the back: each step settles one slot with a random entry from those not yet
  // settled.
  for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[size_t(_random->nextInt(int64_t(i)))]);
}

void WildMonsterSpawner::_spawnAt(const CreatureData& creature, int64_t col, int64_t row, int64_t floorId,
                                  std::optional<double> respawnCooldown, std::optional<std::string> key,
                                  double cooldownRemaining, std::optional<MapSpawnNode> node,
                                  std::optional<int64_t> hitPoints) {
  // The simulation places an instance's monsters, its boss among them: on a
  // generated floor the wild spawner places only what the roster holds.
  if (!spawn_node_rules::spawnSpriteAllowedOnFloor(std::nullopt, _spawnWorld.floorRoster(floorId), floorId,
                                                   creature.row.id))
    return;
  const auto layer = layerFor(floorId);
  const bool inBounds = layer && layer->inBounds(col, row);
  const bool free = inBounds && layer->isWalkable(col, row);
  // A keyed node may have one owner at most, so both living monsters and the slots of every group,
  // waiting ones included, are checked. Every refusal is silent.
  if (key) {
    if (!spawn_node_rules::spawnNodeMayPlaceOnFloor(floorId, inBounds, free) || !free) return;
    if (Spawner::liveMonsterOwnsSpawnKey(_creatures, *key)) return;
    for (const auto& s : _spawners)
      if (s->ownsSpawnKey(*key)) return;
  } else if (!free) {
    return;
  }
  auto monster = Monster::fromData(creature, &_creatures, _world, col, row);
  monster->simFloorId(floorId);
  monster->spawnNodeKey = key;
  // At least 1, since a monster placed with 0 hit points would not count as alive. With a maximum
  // of 120, a saved 500 becomes 120.
  if (hitPoints) monster->hitPoints = std::clamp<int64_t>(*hitPoints, 1, std::max<int64_t>(1, monster->maxHitPoints));
  const double cooldown =
      respawnCooldown ? *respawnCooldown : spawn_node_rules::wildRespawnCooldownSeconds(_random->nextDouble());
  auto group = std::make_unique<Spawner>(_creatures, floorId, node, monster->position, _world, &_spawnWorld);
  group->addCreatures({monster}, cooldown);
  // The remaining time is turned into time already waited: a cooldown of 80 with 30 remaining
  // starts at 50 elapsed. With nothing remaining the monster is placed now; if its season refuses
  // it, the group is still kept and update tries again once the cooldown has run.
  if (cooldownRemaining > 0)
    group->respawnQueue().back().elapsed = std::max(0.0, cooldown - cooldownRemaining);
  else
    group->spawnAllNow();
  _spawners.push_back(std::move(group));
}

// Replaces whatever was still queued. Zone number z is filled with the creature at roster[z], so
// tiles whose zone lies outside the roster get nothing.
void WildMonsterSpawner::spawnProgressive(Vector2 centre, int64_t m, const std::set<Tile>& reserved, int64_t floorId,
                                          bool topUp, double t) {
  _queue.clear();
  const std::vector<int64_t> roster = _spawnWorld.floorRoster(floorId);
  if (roster.empty()) return;
  std::set<Tile> blocked = reserved;
  const int64_t k = int64_t(roster.size());
  auto zoneAt = [&](int64_t x, int64_t y) { return _zones.zoneAt(x, y); };
  std::vector<int64_t> present(size_t(k), 0);
  // A top-up counts the living monsters by the zone they stand in now and queues only the
  // difference: with m = 5 and 3 present, 2 are added. Node monsters block their tile but do not
  // use up the zone's share.
  if (topUp) {
    for (const auto& c : _creatures.members()) {
      if (c->kind() != CreatureKind::monster) continue;
      const auto& mon = static_cast<const Monster&>(*c);
      if (mon.simFloor() != floorId || mon.dead() || mon.hitPoints <= 0) continue;
      const int64_t tx = int64_t(mon.position.x / 16), ty = int64_t(mon.position.y / 16);
      blocked.insert({tx, ty});
      const int64_t z = zoneAt(tx, ty);
      if (!mon.spawnNodeKey && z >= 0 && z < k) ++present[size_t(z)];
    }
  }
  const auto layer = layerFor(floorId);
  if (!layer) return;
  const int64_t cx = int64_t(centre.x / 16), cy = int64_t(centre.y / 16);
  std::vector<std::vector<Tile>> candidates(static_cast<size_t>(k));
  for (int64_t y = 0; y < layer->height(); ++y)
    for (int64_t x = 0; x < layer->width(); ++x) {
      if (!layer->isWalkable(x, y) || blocked.count({x, y})) continue;
      // The larger of the two axis distances makes this a square around the centre, kept free of
      // new monsters.
      if (std::max(std::abs(x - cx), std::abs(y - cy)) <= spawn_node_rules::kWildSpawnClearance) continue;
      const int64_t z = zoneAt(x, y);
      if (z >= 0 && z < k) candidates[size_t(z)].push_back({x, y});
    }
  for (int64_t z = 0; z < k; ++z) {
    const CreatureData* creature = _spawnWorld.creature(roster[size_t(z)]);
    const auto& tiles = candidates[size_t(z)];
    if (!creature || tiles.empty()) continue;
    // Can be negative when a zone already holds more than m.
    const int64_t count = std::min<int64_t>(m - present[size_t(z)], int64_t(tiles.size()));
    if (count <= 0) continue;
    const auto picks = t > 0.05 ? _pickSwarmSpawns(tiles, count, t) : _pickScatteredSpawns(tiles, count);
    for (const auto& [x, y] : picks) _queue.push_back({creature, floorId, x, y});
  }
}

// Shuffles a copy and keeps the first n, so no tile is picked twice; a negative n gives none.
std::vector<Tile> WildMonsterSpawner::_pickScatteredSpawns(const std::vector<Tile>& tiles, int64_t n) {
  std::vector<Tile> copy = tiles;
  shuffle(copy);
  if (int64_t(copy.size()) > n) copy.resize(size_t(std::max<int64_t>(0, n)));
  return copy;
}

std::vector<Tile> WildMonsterSpawner::_pickSwarmSpawns(const std::vector<Tile>& tiles, int64_t n, double t) {
  std::vector<Tile> picked;
  if (tiles.empty() || n <= 0) return picked;
  if (n <= 1) return {tiles[size_t(_random->nextInt(int64_t(tiles.size())))]};
  auto manhattan = [](const Tile& a, const Tile& b) { return std::abs(a.first - b.first) + std::abs(a.second - b.second); };
  // c is the number of clusters, q the share of each rounded up, r the reach of a cluster and s
  // how far the others may start from the first. A higher t means fewer, fuller and tighter
  // clusters: for n = 10, t = 0.5 gives c = 6, q = 2, r = 4, s = 18, and t = 1 gives c = 3, q = 4,
  // r = 2, s = 8.
  const int64_t c = std::clamp<int64_t>(int64_t(std::round((1 - 0.72 * t) * double(n))), 1, n);
  const int64_t q = (n + c - 1) / c;
  const int64_t r = std::max<int64_t>(1, int64_t(std::round(6 - 4 * t)));
  const int64_t s = std::max<int64_t>(r + 1, int64_t(std::round(28 - 20 * t)));
  std::vector<Tile> seeds{tiles[size_t(_random->nextInt(int64_t(tiles.size())))]};
  for (int64_t i = 1; i < c; ++i) {
    std::vector<Tile> pool;
    for (const auto& tl : tiles)
      if (std::find(seeds.begin(), seeds.end(), tl) == seeds.end() && manhattan(tl, seeds[0]) <= s) pool.push_back(tl);
    // With no unused tile near the first seed, any tile will do, even one that is already a seed;
    // the taken set below still keeps the picks distinct.
    if (pool.empty()) pool = tiles;
    shuffle(pool);
    seeds.push_back(pool.front());
  }
  std::set<Tile> taken;
  for (const auto& seed : seeds) {
    if (int64_t(picked.size()) >= n) break;
    std::vector<Tile> around;
    for (const auto& tl : tiles)
      if (manhattan(tl, seed) <= r) around.push_back(tl);
    shuffle(around);
    int64_t got = 0;
    for (const auto& tl : around) {
      // The rounded-up shares can add up to more than n (6 clusters of 2 for n = 10), so the total
      // is checked as well.
      if (got >= q || int64_t(picked.size()) >= n) break;
      if (taken.insert(tl).second) {
        picked.push_back(tl);
        ++got;
      }
    }
  }
  // Clusters in tight spots or overlapping ones can fall short; the rest comes from anywhere in
  // the zone until n is reached or the tiles run out.
  if (int64_t(picked.size()) < n) {
    std::vector<Tile> all = tiles;
    shuffle(all);
    for (const auto& tl : all) {
      if (int64_t(picked.size()) >= n) break;
      if (taken.insert(tl).second) picked.push_back(tl);
    }
  }
  return picked;
}

// Empties the whole queue in one call, where update takes at most four records.
void WildMonsterSpawner::drainQueueNow() {
  std::vector<SpawnRecord> q = std::move(_queue);
  _queue.clear();
  for (const auto& r : q)
    if (r.creature) _spawnAt(*r.creature, r.col, r.row, r.floorId);
}

void WildMonsterSpawner::spawnFromNodes(int64_t floorId) {
  if (!authority() || !spawn_node_rules::spawnNodesAllowedOnFloor(floorId) || _zones.spawnNodes.empty()) return;
  const int64_t now = _spawnWorld.nowEpochMs();
  for (size_t i = 0; i < _zones.spawnNodes.size(); ++i) {
    const MapSpawnNode node = _zones.spawnNodes[i];
    const CreatureData* creature = _spawnWorld.creature(node.creatureId);
    if (!creature || !creature->isMonster) continue;
    // The key is built from the node's place in the list, so skipped nodes still count, and
    // reordering a zone file's nodes would hand saved cooldowns to the wrong ones.
    const std::string key = spawn_node_rules::spawnNodeKey(floorId, int64_t(i));
    const double cooldown = double(node.cooldownSeconds);
    double remaining = 0;
    if (auto deadline = carryover.take(key))
      remaining = std::clamp(double(*deadline - now) / 1000.0, 0.0, std::max(0.0, cooldown));
    // A node still cooling down has no monster to wound.
    const std::optional<int64_t> hp = carryover.takeHitPoints(key);
    _spawnAt(*creature, node.x, node.y, floorId, cooldown, key, remaining, node, remaining > 0 ? std::nullopt : hp);
  }
}

bool WildMonsterSpawner::restoreNodeMonster(const std::shared_ptr<Monster>& monster,
                                            const std::vector<MapSpawnNode>* nodes, const std::string& zonesPath) {
  if (!monster || !monster->spawnNodeKey) return false;
  const std::string& key = *monster->spawnNodeKey;
  const double cooldown = cooldownForNodeKey(key, zonesPath).value_or(80);
  std::optional<MapSpawnNode> node;
  const std::optional<int64_t> index = spawn_node_rules::spawnNodeIndexFromKey(key);
  // A key whose index is not in the list leaves the group without a node, and so without a season
  // test.
  if (nodes && index && *index >= 0 && *index < int64_t(nodes->size())) node = (*nodes)[size_t(*index)];
  // The node's own wounds came back with the monster itself.
  carryover.takeHitPoints(key);
  auto group =
      std::make_unique<Spawner>(_creatures, monster->simFloor(), node, monster->position, _world, &_spawnWorld);
  group->addCreatures({monster}, cooldown);
  // The saved position is trusted, so the tile is not tested, but a closed season or a living
  // owner of the key still refuses the monster.
  group->spawnAllNow(true);
  // Dropping the group here also takes its death listener off the monster, through the destructor.
  if (group->live().empty()) return false;
  _spawners.push_back(std::move(group));
  return true;
}

// Only the groups go: their living monsters stay with the creature manager but no longer come
// back. Waiting slots vanish with their cooldowns, so pendingNodeCooldowns has to be read before
// this if they are to be kept.
void WildMonsterSpawner::removeSpawnersOnFloors(const std::set<int64_t>& floors) {
  if (floors.empty()) return;
  std::erase_if(_spawners, [&](const std::unique_ptr<Spawner>& s) { return floors.count(s->floorId()) != 0; });
}

void WildMonsterSpawner::update(double dt) {
  if (!authority()) return;
  // At most four placements per call spread a large fill over several updates: 30 records take 8
  // calls.
  const size_t n = std::min<size_t>(4, _queue.size());
  std::vector<SpawnRecord> batch(_queue.begin(), _queue.begin() + std::ptrdiff_t(n));
  _queue.erase(_queue.begin(), _queue.begin() + std::ptrdiff_t(n));
  for (const auto& r : batch)
    if (r.creature) _spawnAt(*r.creature, r.col, r.row, r.floorId);
  for (auto& s : _spawners) s->update(dt);
  _recallTimer -= dt;
  // The timer starts at 0, so the first update checks the seasons at once and later ones about
  // every 60 seconds; a monster can outstay its event by that long.
  if (_recallTimer <= 0) {
    _recallTimer = 60;
    for (auto& s : _spawners) s->recallOutOfSeason();
  }
}

std::vector<SavedSpawnCooldown> WildMonsterSpawner::pendingNodeCooldowns(int64_t now) const {
  std::vector<SavedSpawnCooldown> waiting;
  for (const auto& s : _spawners)
    for (const auto& e : s->respawnQueue()) {
      if (e.creature->kind() != CreatureKind::monster) continue;
      const auto& m = static_cast<const Monster&>(*e.creature);
      // A slot whose key already has a living monster elsewhere is not waiting for anything worth
      // saving.
      if (!m.spawnNodeKey || Spawner::liveMonsterOwnsSpawnKey(_creatures, *m.spawnNodeKey)) continue;
      const double remaining = e.coolDown - e.elapsed;
      // Slots past their cooldown but held back by season or floor are left out, as they have no
      // time left to record.
      if (remaining > 0) waiting.push_back({*m.spawnNodeKey, remaining});
    }
  // Adds the cooldowns still held in carryover, so those of nodes not spawned in this run are not
  // lost.
  return mergeSpawnCooldowns(waiting, carryover.unclaimed(now));
}

}  // namespace vorthune
