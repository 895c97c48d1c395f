#pragma once
// The seeded procedural floor generator. The simulation and the client build
// the floors of an instance independently from one seed, so every draw is
// made in a fixed order through one DungeonRandom; floors are never sent.
//
// Caller contract: one DungeonGenerator per instance on a freshly seeded
// random, generateFloor(count, i, class, levelForDepth(class, i)) for
// i = 0 .. count-1 in order, nothing else drawing in between.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dungeon/biome_tiles.h"
#include "dungeon/dungeon_classes.h"
#include "dungeon/dungeon_random.h"
#include "dungeon/generated_floor_data.h"
#include "core/cached_floor_map.h"
#include "core/tile_geometry.h"

namespace vorthune {

// The look a class paints with; generateFloor works on a copy with the
// depth-scaled room sizes.
struct TilePalette {
  int64_t floorGid = 130;
  std::optional<int64_t> accentFloorGid;
  int64_t wallGid = 35;
  int64_t roomMinSize = 5;
  int64_t roomMaxSize = 10;
  bool wideCorridors = false;
  bool northSeaDecor = false;
  bool biomeDecor = false;
  bool omitStairMarkers = false;
  const BiomeTileTheme* theme = nullptr;
  std::string layoutStyle = "rooms";

  static TilePalette forClass(const DungeonClassDef& c);
};

// A theme's trees: its blocking decor, else its wall gid.
std::vector<int64_t> forestTreeTiles(const BiomeTileTheme& theme);
bool hasBaseGroundAdditions(const BiomeTileTheme& theme);

struct Room {
  int64_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Room&, const Room&) = default;
};

struct Chamber {
  int64_t x = 0, y = 0;
  int64_t radius = 0;  // > 0: a disc
  Room room;
  // The default room is the 3x3 square around the centre.
  static Chamber at(int64_t x, int64_t y, int64_t radius = 0) { return {x, y, radius, {x - 1, y - 1, 3, 3}}; }
  static Chamber ofRoom(const Room& r) { return {r.x + r.width / 2, r.y + r.height / 2, 0, r}; }
  friend bool operator==(const Chamber&, const Chamber&) = default;
};

// Every cell of a chamber: a disc of radius r + grow (dx^2 + dy^2 <= R^2 + R)
// or the room rectangle.
template <class Fn>
void forEachChamberCell(const Chamber& c, int64_t grow, Fn&& fn) {
  if (c.radius > 0) {
    const int64_t r = c.radius + grow;
    for (int64_t dy = -r; dy <= r; ++dy)
      for (int64_t dx = -r; dx <= r; ++dx)
        if (dx * dx + dy * dy <= r * r + r) fn(c.x + dx, c.y + dy);
    return;
  }
  for (int64_t y = c.room.y; y < c.room.y + c.room.height; ++y)
    for (int64_t x = c.room.x; x < c.room.x + c.room.width; ++x) fn(x, y);
}

// An s x s grid of flags, [y][x].
struct BoolGrid {
  int64_t size = 0;
  std::vector<uint8_t> cells;
  explicit BoolGrid(int64_t s = 0) : size(s), cells(static_cast<size_t>(s * s), 0) {}
  bool at(int64_t x, int64_t y) const { return cells[static_cast<size_t>(y * size + x)] != 0; }
  void set(int64_t x, int64_t y, bool v = true) { cells[static_cast<size_t>(y * size + x)] = v ? 1 : 0; }
  bool inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < size && y < size; }
};

// Breadth-first flood fill over four neighbours (left, right, up, down): the
// reached cells in the order reached; empty when the start is outside or
// closed. Without `open`, a cell is open when the grid holds 0 there.
using CellOpen = std::function<bool(int64_t x, int64_t y)>;
bool walkableReachable(const LayerMatrix& grid, int64_t ax, int64_t ay, int64_t bx, int64_t by,
                       const CellOpen& open = {});

class DungeonGenerator {
 public:
  // Floors wider than this are refused: every repair is bounded by the area.
  static constexpr int64_t kMaxMapSide = 256;
  // Room targets above this are refused (layouts and the graph grow with it).
  static constexpr int64_t kMaxRoomTarget = 1000;

  explicit DungeonGenerator(DungeonRandom& random) : _random(random) {}

  // Throws DungeonGenerationError for a floor that cannot exist (side below
  // 19, no chamber for the start) and std::invalid_argument where the depth
  // scaling's clamps fail.
  GeneratedFloorData generateFloor(int64_t count, int64_t depthIndex, const DungeonClassDef& c,
                                   const DungeonClassLevel& level);

  // The steps, public for the tests that pin their draws. They work on the
  // floor being built: _size, _style and the layers below.
  std::vector<Chamber> _buildRoomChambers(int64_t s, int64_t target, const TilePalette& p, int64_t gap = 2);
  std::vector<Room> _gridPackRooms(int64_t s, int64_t count, const TilePalette& p, int64_t gap);
  std::vector<Chamber> _buildForestChambers(int64_t s, int64_t target);
  std::vector<Chamber> _buildLabyrinthChambers(int64_t s, int64_t target);
  std::vector<Chamber> _buildCircularChambers(int64_t s, int64_t target);

  void _beginFloor(int64_t s, const TilePalette& p);  // fresh layers for the steps
  void _carveChamber(const Chamber& c);
  void _carveCorridor(const Chamber& from, const Chamber& to, bool verticalFirst = false);
  void _carveCell(int64_t x, int64_t y);
  void _carveWindingPath(int64_t x, int64_t y, int64_t tx, int64_t ty);
  void _carveForestPaths();
  void _carveLabyrinthMaze();
  static bool _usesRoomGraph(const std::string& style) {
    return style != "circular" && style != "labyrinth" && style != "forest";
  }

  void _scatterNorthSeaDecor(const BoolGrid& reserved);
  void _scatterBiomeDecor(const BiomeTileTheme& theme, const BoolGrid& reserved, bool allowBlocking);
  void _scatterBiomeAdditions(const BiomeTileTheme& theme, const BoolGrid& reserved);
  void _scatterForestTrees(const BiomeTileTheme& theme, const BoolGrid& reserved);
  void _ensureWalkablePath(const std::vector<int64_t>& blockers, TileXY from, TileXY to, bool withItems);
  bool _generatorCellOpen(int64_t x, int64_t y, bool withItems) const;

  TileXY _downStairAnchor(const std::optional<TileXY>& up, const std::vector<Chamber>& chambers,
                          const Chamber& anchor) const;
  TileXY _resolveDistinctStairCell(int64_t ax, int64_t ay, const std::optional<TileXY>& up,
                                   const std::vector<Chamber>& chambers, int64_t s) const;
  static std::optional<TileXY> _shiftStairAwayFrom(int64_t cx, int64_t cy, int64_t ux, int64_t uy, int64_t s);
  BoolGrid _stairPadReserved(const std::vector<TileXY>& cells) const;
  void _secureStairLanding(const std::optional<TileXY>& cell, const std::vector<TileXY>& stairs);
  void _paintChamberZone(std::vector<int64_t>& zoneMap, int64_t s, const Chamber& c, int64_t zone) const;
  void _ensureStairReachability(TileXY from, TileXY to);
  void _sealOuterBoundary();
  void _repairGroundIntegrity();
  void _removeIsolatedWallPillars();

  // The floor's start and stairs (an up stair below the first floor).
  struct FloorStairs {
    TileXY start;
    std::optional<TileXY> up;
    TileXY down;
  };
  // The stages of generateFloor, in its order (each keeps its draws).
  int64_t _checkedFloorSide(int64_t count, int64_t depthIndex, const DungeonClassDef& c);
  TilePalette _floorPalette(const TilePalette& base, int64_t count, int64_t depthIndex, int64_t s);
  std::vector<Chamber> _layOutChambers(int64_t s, int64_t target, const TilePalette& p);
  // The chamber count (the room graph reorders the chambers).
  int64_t _carveChambersAndCorridors(std::vector<Chamber>& chambers, const std::string& style);
  FloorStairs _placeStairs(const std::vector<Chamber>& chambers, int64_t count, int64_t depthIndex, int64_t s,
                           const TilePalette& p);
  void _paintZones(std::vector<int64_t>& zoneMap, int64_t s, const std::vector<Chamber>& chambers, int64_t n,
                   const DungeonClassLevel& level) const;
  void _decorateFloor(const TilePalette& p, const BoolGrid& reserved, const FloorStairs& st, int64_t s);
  void _secureStairs(const TilePalette& p, const FloorStairs& st, const std::vector<TileXY>& stairCells);
  GeneratedFloorData _takeFloor(int64_t s, std::vector<int64_t> zoneMap, const FloorStairs& st, int64_t chamberCount);

  int64_t _corridorHalfWidth = 0;
  int64_t _radiusBonus = 0;
  int64_t _halfRadiusBonus = 0;
  std::optional<BoolGrid> _labyrinthMask;
  std::optional<BoolGrid> _forestMask;

  // The floor being built.
  int64_t _size = 0;
  TilePalette _palette;
  LayerMatrix _ground, _obstacles, _items, _overlay;

 private:
  bool interior(int64_t x, int64_t y) const { return x >= 8 && y >= 8 && x < _size - 8 && y < _size - 8; }
  void carveInterior(int64_t x, int64_t y);
  DungeonRandom& _random;
};

}  // namespace vorthune
