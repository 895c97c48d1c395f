#pragma once
// The world model's monsters by entity id, in insertion order, with the two
// indexes that keep per-step questions off a scan of every monster: the
// monsters of each floor and the monsters that target each player.
//
// Records are changed in place through find(); a change of floor or target
// (or spawn node key) goes through setTarget() or reindex() so the indexes
// follow. Queries check each indexed record again, so a stale index entry
// never answers for a monster that moved on.
//
// A third index files each floor's monsters by area (squares of
// 1 << kAreaShift tiles), so that the hits that spill onto a few tiles around
// a target ask only the monsters there. It must hear every position
// write: the world model's occupancy sync (which every move of a monster
// goes through) calls notePosition().
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/large_pages.h"
#include "core/ordered_map.h"
#include "sim/world/headless_monster.h"

namespace vorthune {

class MonsterTable {
 public:
  // The step walks every record each tick: a large table sits on large pages.
  using Map = InsertionOrderedMap<int64_t, HeadlessMonsterSnapshot, std::hash<int64_t>, LargePageAllocator>;

  size_t size() const { return _records.size(); }
  bool empty() const { return _records.empty(); }
  bool contains(int64_t id) const { return find(id) != nullptr; }
  // The last record found is remembered: one hit asks for its target
  // several times in a row (damage, credit, the snapshot after).
  HeadlessMonsterSnapshot* find(int64_t id) { return lookup(id); }
  const HeadlessMonsterSnapshot* find(int64_t id) const { return lookup(id); }
  std::vector<int64_t> keys() const { return _records.keys(); }
  // Changes whenever a record may have moved in memory or left the table
  // (set, erase, take, clear, a change of floor): a caller may keep record
  // pointers while it holds.
  uint64_t layoutStamp() const { return _layout; }

  // Inserts or replaces the record (a replaced record keeps its place). The
  // record's entity id is its key: walks read the id from the record's
  // first line instead of the table's slot, a line of its own.
  HeadlessMonsterSnapshot& set(int64_t id, HeadlessMonsterSnapshot record);
  bool erase(int64_t id);

  void setTarget(int64_t id, std::optional<std::string> actorId);
  // After a record's floor or target was written directly.
  void reindex(int64_t id);
  // After a record's position (or floor) was written directly: refiles it
  // by area, and by floor when the floor changed. The floor order of a
  // monster that only moved on its floor stays as it was.
  void notePosition(int64_t id);
  // After a record moved on its floor from (fromX, fromY), in pixels: a move
  // that stays in its area leaves every list as it was, and most moves do
  // (the table's look-ups miss the cache of a large crowd), so only a move
  // into another area is refiled.
  void noteMove(const HeadlessMonsterSnapshot& m, double fromX, double fromY);

  // Living monsters on a floor, in table order.
  template <class F>
  void forEachOnFloor(int64_t floorId, F&& f) const {
    auto it = _byFloor.find(floorId);
    if (it == _byFloor.end()) return;
    it->second.forEach([&](int64_t id) {
      const HeadlessMonsterSnapshot* m = _records.find(id);
      if (m && m->floorId == floorId && m->alive) f(*m);
    });
  }
  std::vector<const HeadlessMonsterSnapshot*> onFloor(int64_t floorId) const;
  // The records of a floor, dead or alive, in table order, as pointers that
  // stay valid until the table's next insert, erase or change of floor (a
  // record whose floor was written directly keeps its old place, as in
  // forEachOnFloor; callers check floorId). Rebuilt only after such a
  // change, so the hot per-hit scans walk an array instead of hashing ids.
  const std::vector<HeadlessMonsterSnapshot*>& floorRecords(int64_t floorId);
  // The records of a floor, dead or alive, whose tile lies in the box
  // (inclusive), in the order floorRecords() gives them, written to out.
  // A wide box walks the floor's records instead.
  void recordsInTiles(int64_t floorId, int64_t minX, int64_t minY, int64_t maxX, int64_t maxY,
                      std::vector<HeadlessMonsterSnapshot*>& out);
  static constexpr int64_t kAreaShift = 2;  // areas of 4 x 4 tiles
  // Every monster on a floor, dead or alive.
  template <class F>
  void forEachOnFloorAll(int64_t floorId, F&& f) const {
    auto it = _byFloor.find(floorId);
    if (it == _byFloor.end()) return;
    it->second.forEach([&](int64_t id) {
      const HeadlessMonsterSnapshot* m = _records.find(id);
      if (m && m->floorId == floorId) f(*m);
    });
  }
  template <class F>
  void forEachWithNodeKey(const std::string& key, F&& f) const {
    auto it = _byNodeKey.find(key);
    if (it == _byNodeKey.end()) return;
    it->second.forEach([&](int64_t id) {
      const HeadlessMonsterSnapshot* m = _records.find(id);
      if (m && m->spawnNodeKey == key) f(*m);
    });
  }
  // Monsters whose target is this player (alive or not), in table order.
  template <class F>
  void forEachTargeting(const std::string& actorId, F&& f) const {
    auto it = _byTarget.find(actorId);
    if (it == _byTarget.end()) return;
    it->second.forEach([&](int64_t id) {
      const HeadlessMonsterSnapshot* m = _records.find(id);
      if (m && m->targetActorId && *m->targetActorId == actorId) f(*m);
    });
  }
  bool anyTargeting(const std::string& actorId) const { return _byTarget.count(actorId) != 0; }
  // Whether a monster whose target is this player passes `pred`, asked in
  // table order up to the first that does: a crowd's combat status needs to
  // know only that one does on most steps, not which.
  template <class P>
  bool anyTargetingWhere(const std::string& actorId, P&& pred) const {
    auto it = _byTarget.find(actorId);
    if (it == _byTarget.end()) return false;
    return it->second.any([&](int64_t id) {
      const HeadlessMonsterSnapshot* m = _records.find(id);
      return m && m->targetActorId && *m->targetActorId == actorId && pred(*m);
    });
  }
  // A living monster that carries a spawn node's key.
  bool liveWithNodeKey(const std::string& key) const;

  // Every record in table order, as a range-for over the table hands them
  // on, with `warm(id, record)` asked first of the record kWarmAhead places
  // on (a hint for the cache: it should only prefetch). A walk that reads
  // a few lines of each of 10,000 records otherwise waits on memory for
  // every one of them. An idle record's work is a few nanoseconds and a
  // walk warms two to four lines of it: eight records ahead left most of a
  // miss to memory open at 10,000 monsters. Once `f` inserts or erases (the
  // layout stamp moves), the walk goes on as a range-for would, unwarmed.
  static constexpr int kWarmAhead = 16;
  template <class Warm, class F>
  void forEachWarmed(Warm&& warm, F&& f) {
    const uint64_t layout = _layout;
    auto ahead = _records.begin();
    const auto end = _records.end();
    for (int k = 0; k < kWarmAhead && ahead != end; ++k, ++ahead) warm(ahead.key(), ahead.value());
    for (auto it = _records.begin(); it != end; ++it) {
      if (ahead != end && _layout == layout) {
        warm(ahead.key(), ahead.value());
        ++ahead;
      }
      f(it.key(), it.value());
    }
  }

  Map::iterator begin() { return _records.begin(); }
  Map::iterator end() { return _records.end(); }
  Map::const_iterator begin() const { return _records.begin(); }
  Map::const_iterator end() const { return _records.end(); }

 private:
  struct AreaKey {
    int64_t floorId = 0, x = 0, y = 0;
    bool operator==(const AreaKey&) const = default;
  };
  struct AreaKeyHash {
    size_t operator()(const AreaKey& k) const {
      uint64_t h = uint64_t(k.floorId) * 0x9E3779B97F4A7C15ull;
      h ^= uint64_t(k.x) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
      h ^= uint64_t(k.y) + 0x85EBCA77C2B2AE63ull + (h << 6) + (h >> 2);
      return size_t(h);
    }
  };
  struct Indexed {
    int64_t floorId = 0;
    std::optional<std::string> target;
    std::optional<std::string> nodeKey;
    AreaKey area;
    // When the record joined its floor's list: that list's order.
    uint64_t floorSeq = 0;
  };
  // An area's record and its place in the floor's order.
  struct AreaEntry {
    int64_t id = 0;
    uint64_t floorSeq = 0;
  };
  static AreaKey areaOf(const HeadlessMonsterSnapshot& m);
  void unindex(int64_t id);
  void index(int64_t id, const HeadlessMonsterSnapshot& m);
  void fileInArea(const AreaEntry& e, const AreaKey& k);
  void dropFromArea(int64_t id, const AreaKey& k);

  struct FloorRecords {
    uint64_t layout = ~uint64_t(0);
    std::vector<HeadlessMonsterSnapshot*> records;
  };
  // A copied or moved table starts with no cached pointers: they would
  // point into the records of the table they came from.
  struct FloorRecordCache {
    std::unordered_map<int64_t, FloorRecords> floors;
    FloorRecordCache() = default;
    FloorRecordCache(const FloorRecordCache&) {}
    FloorRecordCache(FloorRecordCache&&) noexcept {}
    FloorRecordCache& operator=(const FloorRecordCache&) {
      floors.clear();
      return *this;
    }
    FloorRecordCache& operator=(FloorRecordCache&&) noexcept {
      floors.clear();
      return *this;
    }
  };

  // The last find's answer. Every change that may move or drop a record
  // (set, erase, take, clear) forgets it, and a copied or moved table starts
  // without one (it would point into the table it came from).
  struct LastLookup {
    int64_t id = 0;
    HeadlessMonsterSnapshot* record = nullptr;
    LastLookup() = default;
    LastLookup(const LastLookup&) {}
    LastLookup& operator=(const LastLookup&) {
      record = nullptr;
      return *this;
    }
  };

  HeadlessMonsterSnapshot* lookup(int64_t id) const {
    if (_last.record && _last.id == id) return _last.record;
    // The table owns its records; a const table hands them out as const.
    auto* m = const_cast<HeadlessMonsterSnapshot*>(_records.find(id));
    if (m) {
      _last.id = id;
      _last.record = m;
    }
    return m;
  }

  Map _records;
  mutable LastLookup _last;
  // Bumped whenever record addresses or floor memberships may change.
  uint64_t _layout = 0;
  FloorRecordCache _floorRecords;
  // By id in a flat table: every move of a monster asks it (notePosition).
  InsertionOrderedMap<int64_t, Indexed> _indexed;
  uint64_t _floorSeq = 0;
  std::unordered_map<AreaKey, std::vector<AreaEntry>, AreaKeyHash> _byArea;
  std::vector<std::pair<uint64_t, HeadlessMonsterSnapshot*>> _areaScratch;
  std::unordered_map<int64_t, InsertionOrderedSet<int64_t>> _byFloor;
  std::unordered_map<std::string, InsertionOrderedSet<int64_t>> _byTarget;
  std::unordered_map<std::string, InsertionOrderedSet<int64_t>> _byNodeKey;
};

}  // namespace vorthune
