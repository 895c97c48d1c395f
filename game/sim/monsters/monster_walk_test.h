#pragma once
// The world model's canMonsterWalkTile for one monster on one floor, with
// the floor's walk indexes and the walker's exceptions made once: a chase
// step asks it of every tile its direct step, its slot pick and its path
// look at. It holds pointers into the world model, so it lives only while
// the model is not changed (a step test, not a move).
#include <cstdint>
#include <optional>

#include "sim/world/floor_walk_test.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

class MonsterWalkTest {
 public:
  MonsterWalkTest(const HeadlessDungeonState& state, int64_t floorId, std::optional<int64_t> self, bool crossesWards)
      : _state(state),
        _indexes(state.walkIndexes(floorId)),
        _sanctuary(state.sanctuaryTest(floorId)),
        _floorId(floorId),
        _askWards(!crossesWards && state.wardsMayBlockOn(floorId)) {
    _except.allowStairs = false;
    _except.monsterId = self;
  }

  bool operator()(int64_t x, int64_t y) const {
    return admitsMonster(x, y) && _indexes.canWalk(x, y, _except);
  }
  // canMonsterCornerCutTile: the same test with the occupants left out.
  bool cornerCut(int64_t x, int64_t y) const {
    return admitsMonster(x, y) && _indexes.canCornerCut(x, y, _except.allowStairs);
  }
  // The step test of a tile whose corner-cut test answered `cornerCut`: the
  // occupants are all it adds.
  bool stepAfterCornerCut(bool cornerCut, int64_t x, int64_t y) const {
    return cornerCut && _indexes.occupantsAdmit(x, y, _except);
  }
  // Whether the corner-cut test reads only the floor's terrain (its cells
  // and walk blocks): no sanctuary or ward to ask on the floor.
  bool terrainOnly() const { return !_askWards && !_sanctuary.anyOnFloor(); }

 private:
  // No door, sanctuary or ward on the tile.
  bool admitsMonster(int64_t x, int64_t y) const {
    // A door, open or closed, as the authority map's isDoorTile reads it.
    if (const FloorWalkCells* cells = _indexes.cells; cells && cells->inBounds(x, y) &&
                                                      (cells->at(x, y) & FloorWalkCells::kDoor))
      return false;
    if (_sanctuary(x, y)) return false;
    return !(_askWards && _state.wardBlocksMonster(_floorId, x, y));
  }

  const HeadlessDungeonState& _state;
  FloorWalkIndexes _indexes;
  FloorSanctuaryTest _sanctuary;
  WalkExceptions _except;
  int64_t _floorId;
  bool _askWards;
};

// The world model's canMonsterPathTile for one monster's search toward
// `goal` on one floor, made once; the search asks it for a tile's eight
// neighbours at once. Like the step test it lives only while the model is
// not changed.
class MonsterPathTest {
 public:
  MonsterPathTest(const HeadlessDungeonState& state, int64_t floorId, TileXY goal, bool crossesWards)
      : _state(state),
        _indexes(state.walkIndexes(floorId)),
        _sanctuary(state.sanctuaryTest(floorId)),
        _floorId(floorId),
        _goal(goal),
        _crossesWards(crossesWards),
        _askWards(!crossesWards && state.wardsMayBlockOn(floorId)) {}

  bool operator()(int64_t x, int64_t y) const {
    return _state.canMonsterPathTile(_floorId, x, y, _goal.x, _goal.y, _crossesWards);
  }
  bool inBounds(int64_t x, int64_t y) const { return _indexes.inBounds(x, y); }
  // Bit k: the test of neighbour k (no past the floor's bounds). Doors are
  // a bit of the cells; sanctuary and wards are asked only on floors that
  // may hold them; the goal, which may be an open doorway, tile by tile.
  unsigned neighbours(int64_t x, int64_t y) const {
    unsigned open = _indexes.canCornerCutNeighbours(x, y, false, FloorWalkCells::kDoor);
    if (_askWards || _sanctuary.anyOnFloor()) [[unlikely]] {
      for (unsigned left = open; left; left &= left - 1) {
        const int k = __builtin_ctz(left);
        const int64_t nx = x + kNeighbourDx[k], ny = y + kNeighbourDy[k];
        if (_sanctuary(nx, ny) || (_askWards && _state.wardBlocksMonster(_floorId, nx, ny))) open &= ~(1u << k);
      }
    }
    if (const unsigned goal = neighbourBit({x, y}, _goal)) [[unlikely]]
      open = (open & ~goal) | ((*this)(_goal.x, _goal.y) ? goal : 0u);
    return open;
  }

 private:
  const HeadlessDungeonState& _state;
  FloorWalkIndexes _indexes;
  FloorSanctuaryTest _sanctuary;
  int64_t _floorId;
  TileXY _goal;
  bool _crossesWards;
  bool _askWards;
};

// A tile of a line that monster feet cannot take but shots cross (water, a
// pit): no door, no tile a wild monster may corner-cut, none that stops a
// shot. The floor's indexes are found once for the line; like the step test
// it lives only while the model is not changed.
class FootGapTest {
 public:
  FootGapTest(const HeadlessDungeonState& state, int64_t floorId)
      : _state(state),
        _indexes(state.walkIndexes(floorId)),
        _blocks(state.projectileBlockTest(floorId)),
        _sanctuary(state.sanctuaryTest(floorId)),
        _floorId(floorId),
        _askWards(state.wardsMayBlockOn(floorId)) {}

  bool operator()(int64_t x, int64_t y) const {
    // A door, open or closed, as the authority map's isDoorTile reads it.
    if (const FloorWalkCells* cells = _indexes.cells;
        cells && cells->inBounds(x, y) && (cells->at(x, y) & FloorWalkCells::kDoor))
      return false;
    // Not a door: the monster path test comes down to its corner-cut test.
    if (!_sanctuary(x, y) && !(_askWards && _state.wardBlocksMonster(_floorId, x, y)) &&
        _indexes.canCornerCut(x, y, false))
      return false;
    return !_blocks(x, y);
  }
  const FloorProjectileTest& projectiles() const { return _blocks; }

 private:
  const HeadlessDungeonState& _state;
  FloorWalkIndexes _indexes;
  FloorProjectileTest _blocks;
  FloorSanctuaryTest _sanctuary;
  int64_t _floorId;
  bool _askWards;
};

}  // namespace vorthune
