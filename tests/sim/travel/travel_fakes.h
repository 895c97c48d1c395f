/*
 * Lets travel and door tests draw a floor as text and run the real rules on it. `TextFloor` turns
 * the characters into an obstacle layer plus a map of doors; `FakeDoorMap` owns such a floor and
 * keeps both halves in step when a door is toggled. `FakeDoorWorld` supplies the monster push, and
 * the small helpers unpack outcomes and place actors.
 */
#pragma once
// Small fakes of the world model for the travel rules: a floor drawn as text,
// a door map over it, and variant helpers for rule outcomes.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/door_authority.h"
#include "sim/protocol/events.h"
#include "sim/obstacle_layer.h"
#include "sim/protocol/world_outcomes.h"

namespace vorthune::test {

// '#' blocks, '.' walks, 'D' closed door (6101), 'O' open door (6102),
// 'd'/'o' the second pair (6112/6113).
struct TextFloor {
  ObstacleLayer layer;
  std::map<std::pair<int64_t, int64_t>, int64_t> doors;

  // The width comes from the first row, so the rows should be equally long. No rows give a 0 by 0
  // floor.
  explicit TextFloor(const std::vector<std::string>& rows) {
    LayerMatrix m(rows.empty() ? 0 : static_cast<int64_t>(rows[0].size()), static_cast<int64_t>(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
      for (size_t x = 0; x < rows[y].size(); ++x) {
        const char c = rows[y][x];
        const auto X = static_cast<int64_t>(x), Y = static_cast<int64_t>(y);
        int64_t gid = c == 'D' ? 6101 : c == 'O' ? 6102 : c == 'd' ? 6112 : c == 'o' ? 6113 : 0;
        if (gid) doors[{X, Y}] = gid;
        // A closed door blocks through its own gid, while an open door is stored as 0 here and is
        // found only through `doors`.
        m.set(X, Y, c == '#' ? 100 : (isClosedDoorGid(gid) ? gid : 0));
      }
    layer = ObstacleLayer(std::move(m));
  }
};

class FakeDoorMap : public DoorAuthorityMap {
 public:
  // The floor is taken by value, so toggling a door leaves the caller's `TextFloor` as it was.
  FakeDoorMap(int64_t floorId, TextFloor floor) : _floorId(floorId), _floor(std::move(floor)) {}

  int64_t doorGidAt(int64_t floorId, int64_t x, int64_t y) const override {
    if (floorId != _floorId) return 0;
    auto it = _floor.doors.find({x, y});
    return it == _floor.doors.end() ? 0 : it->second;
  }
  std::optional<int64_t> toggleDoor(int64_t floorId, int64_t x, int64_t y) override {
    if (floorId != _floorId) return std::nullopt;
    auto it = _floor.doors.find({x, y});
    if (it == _floor.doors.end()) return std::nullopt;
    static const std::map<int64_t, int64_t> flip{{6101, 6102}, {6102, 6101}, {6112, 6113}, {6113, 6112}};
    // `at` throws for a gid outside the two pairs; the `TextFloor` constructor stores no others.
    it->second = flip.at(it->second);
    // The layer must follow the door, or path checks would still see its former state. A wrong
    // floor or a tile without a door returns earlier and does not count as a toggle.
    _floor.layer.setWalkable(x, y, isOpenDoorGid(it->second));
    ++toggles;
    return it->second;
  }
  const ObstacleLayer* obstacleLayer(int64_t floorId) const override {
    return floorId == _floorId ? &_floor.layer : nullptr;
  }
  int toggles = 0;

 private:
  int64_t _floorId;
  TextFloor _floor;
};

// Every push moves "the monster" to the approach tile away from the reference
// and reports it as a pulled-actor event.
class FakeDoorWorld : public DoorWorld {
 public:
  std::set<std::pair<int64_t, int64_t>> monstersOn;
  std::vector<SimEventPtr> pushMonstersOffDoorTile(int64_t floorId, int64_t doorX, int64_t doorY, int64_t refX,
                                                   int64_t refY) override {
    if (!monstersOn.count({doorX, doorY})) return {};
    // The monster leaves the set, so a second push on the same tile reports nothing. The set is
    // keyed by tile alone, whatever the floor.
    monstersOn.erase({doorX, doorY});
    ActorPulledEvent e;
    e.actorId = "monster:7";
    e.floorId = floorId;
    e.fromX = doorX;
    e.fromY = doorY;
    // The reference tile is mirrored through the door: door (5,5) with reference (4,5) sends the
    // monster to (6,5).
    e.toX = doorX + (doorX - refX);
    e.toY = doorY + (doorY - refY);
    return {makeEvent(std::move(e))};
  }
};

// Returns null when the outcome holds another type. The pointer refers into `o`, so the outcome
// must outlive it.
template <class T>
const T* outcomeAs(const WorldOutcome& o) {
  return std::get_if<T>(&o);
}
template <class E>
std::shared_ptr<const E> eventOf(const WorldOutcome& o) {
  const auto* p = std::get_if<SimEventPtr>(&o);
  return p ? eventAs<E>(*p) : nullptr;
}

inline TravelActor actorAt(std::string id, int64_t floorId, int64_t tileX, int64_t tileY, int64_t hp = 10) {
  TravelActor a;
  a.id = std::move(id);
  a.floorId = floorId;
  // Adding 8 puts the actor in the middle of its 16-unit tile, so tile 17 becomes 280.
  a.worldX = static_cast<double>(tileX * 16 + 8);
  a.worldY = static_cast<double>(tileY * 16 + 8);
  a.hp = hp;
  return a;
}

}  // namespace vorthune::test
