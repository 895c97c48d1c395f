#pragma once
// A character's build: skill node id -> points spent, in the order the
// entries were first made. Every write stamps the map with a fresh revision,
// so the loadout cached on the map is never served after a change.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/ordered_map.h"

namespace vorthune {

class SkillLoadout;

class SkillPointMap {
  using Entries = InsertionOrderedMap<std::string, int64_t>;

 public:
  SkillPointMap() = default;
  SkillPointMap(std::initializer_list<std::pair<std::string, int64_t>> entries) {
    for (const auto& [id, n] : entries) set(id, n);
  }

  size_t size() const { return _entries.size(); }
  bool empty() const { return _entries.empty(); }
  bool contains(const std::string& id) const { return _entries.contains(id); }
  // The points on a node; 0 when absent.
  int64_t get(const std::string& id) const {
    const int64_t* n = _entries.find(id);
    return n ? *n : 0;
  }
  // Inserts or overwrites; an existing entry keeps its place.
  void set(const std::string& id, int64_t count) {
    _entries.set(id, count);
    touch();
  }
  // Adds to a node's points (saturating), inserting it when absent.
  void add(const std::string& id, int64_t delta);
  bool erase(const std::string& id) {
    const bool had = _entries.erase(id);
    if (had) touch();
    return had;
  }
  void clear() {
    _entries.clear();
    touch();
  }

  Entries::const_iterator begin() const { return _entries.begin(); }
  Entries::const_iterator end() const { return _entries.end(); }

  // Changes whenever the contents may have changed; unique across all maps.
  uint64_t revision() const { return _revision; }

  // Ascending id order, as events carry points.
  std::map<std::string, int64_t> sorted() const;

  // Same entries in the same order.
  friend bool operator==(const SkillPointMap& a, const SkillPointMap& b);

 private:
  friend struct SkillTrees;
  void touch();

  Entries _entries;
  uint64_t _revision = 0;
  // The loadout last built from this map: valid while the revision and the
  // class it was built for match.
  mutable std::shared_ptr<const SkillLoadout> _loadout;
  mutable uint64_t _loadoutRevision = 0;
  mutable std::string _loadoutClass;
};

}  // namespace vorthune
