// generateFloor: the ordered pipeline, stairs, zones and the final repairs.
#include "dungeon/dungeon_generator.h"

#include <algorithm>

#include "dungeon/dungeon_depth.h"
#include "dungeon/room_graph.h"
#include "dungeon/tile_ids.h"
#include "imports/stairs.h"

namespace vorthune {

namespace {

constexpr int64_t kStairUpMarker = stair_ids::kUpWest;
constexpr int64_t kStairDownMarker = stair_ids::kDownWest;

// Counts a diagonal step as one, so a result of 1 or less means the two cells coincide or touch,
// corners included.
int64_t chebyshev(TileXY a, TileXY b) { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)); }

// Keeps a stair one cell inside the walkable interior (8 to s - 9), so its eight neighbours are
// interior too. Needs s >= 19, which _checkedFloorSide enforces: at 19 the range is the single
// value 9, and below that std::clamp would get a low bound above its high one.
TileXY clampToStairRange(int64_t x, int64_t y, int64_t s) {
  return {std::clamp<int64_t>(x, 9, s - 10), std::clamp<int64_t>(y, 9, s - 10)};
}

// Ring r around (cx, cy), row by row, left to right; stops when `visit` says so.
template <class Visit>
bool forEachRingCell(int64_t cx, int64_t cy, int64_t r, Visit&& visit) {
  for (int64_t dy = -r; dy <= r; ++dy) {
    const bool edgeRow = dy == -r || dy == r;
    // Top and bottom rows are walked in full. The rows between jump by 2 * r and so touch just the
    // left and right cell; ring 1 gives 8 cells.
    for (int64_t dx = -r; dx <= r; dx += edgeRow ? 1 : 2 * r)
      if (visit(cx + dx, cy + dy)) return true;
  }
  return false;
}

// Collects the gids that decoration may have put on a route, for the last path repair in
// _secureStairs. Ground additions count as blockers here as well. The list is empty on a floor
// with neither sea decor nor a theme.
std::vector<int64_t> proceduralBlockers(const TilePalette& p) {
  std::vector<int64_t> b;
  if (p.northSeaDecor) b.assign(NorthSeaTiles::blockingCoral.begin(), NorthSeaTiles::blockingCoral.end());
  if (p.theme) {
    b.insert(b.end(), p.theme->blockingDecorGids.begin(), p.theme->blockingDecorGids.end());
    b.insert(b.end(), p.theme->groundAdditionGids.begin(), p.theme->groundAdditionGids.end());
  }
  return b;
}

}  // namespace

LayerMap GeneratedFloorData::layers() const {
  LayerMap m;
  m.emplace(std::string(layer_names::ground), ground);
  m.emplace(std::string(layer_names::obstacles), obstacles);
  m.emplace(std::string(layer_names::items), items);
  m.emplace(std::string(layer_names::overlay), overlay);
  return m;
}

// With two or more chambers the goal is the centre of the given one. A lone chamber has to hold
// both stairs, so a corner one cell inside its room is used instead. A lone disc made by
// Chamber::at has a 3x3 room, whose four inset corners all fall on the centre;
// _resolveDistinctStairCell then has to separate the stairs.
TileXY DungeonGenerator::_downStairAnchor(const std::optional<TileXY>& up, const std::vector<Chamber>& chambers,
                                          const Chamber& anchor) const {
  if (chambers.size() >= 2) return {anchor.x, anchor.y};
  const Room& r = anchor.room;
  const TileXY corners[4] = {{r.x + 1, r.y + 1},
                             {r.x + r.width - 2, r.y + 1},
                             {r.x + 1, r.y + r.height - 2},
                             {r.x + r.width - 2, r.y + r.height - 2}};
  if (!up) return corners[3];
  // The comparison below is strict, so among equally distant corners the earliest in the array
  // wins and the choice is repeatable.
  TileXY best = corners[0];
  for (const TileXY& c : corners)
    if (chebyshev(c, *up) > chebyshev(best, *up)) best = c;
  return best;
}

// Searches rings 1 to 8 around the wanted cell and takes the first that is neither the up stair
// nor touching it. Candidates are clamped before the test, so near the border several ring cells
// can collapse into one. Returns nullopt when all of them lie too close.
std::optional<TileXY> DungeonGenerator::_shiftStairAwayFrom(int64_t cx, int64_t cy, int64_t ux, int64_t uy,
                                                            int64_t s) {
  const TileXY up{ux, uy};
  std::optional<TileXY> found;
  for (int64_t r = 1; r <= 8 && !found; ++r)
    forEachRingCell(cx, cy, r, [&](int64_t x, int64_t y) {
      const TileXY c = clampToStairRange(x, y, s);
      if (c == up || chebyshev(c, up) <= 1) return false;
      found = c;
      return true;
    });
  return found;
}

// Tries cells in falling order of preference: the clamped anchor, a near shift, a wider ring
// search, a cell touching the up stair, and last the clamped anchor again. No step draws a random
// number, so the search cannot disturb the shared draw order.
TileXY DungeonGenerator::_resolveDistinctStairCell(int64_t ax, int64_t ay, const std::optional<TileXY>& up,
                                                   const std::vector<Chamber>& chambers, int64_t s) const {
  const TileXY c = clampToStairRange(ax, ay, s);
  if (!up) return c;
  if (c != *up && chebyshev(c, *up) > 1) return c;
  if (auto shifted = _shiftStairAwayFrom(c.x, c.y, up->x, up->y, s)) return *shifted;
  std::optional<TileXY> found, beside;
  // These rings are centred on the unclamped anchor and grow up to the map side. The first
  // touching cell met on the way is remembered in case nothing farther turns up.
  for (int64_t r = 2; r <= s && !found; ++r)
    forEachRingCell(ax, ay, r, [&](int64_t x, int64_t y) {
      const TileXY cand = clampToStairRange(x, y, s);
      if (cand == *up) return false;
      if (chebyshev(cand, *up) <= 1) {
        if (!beside) beside = cand;
        return false;
      }
      found = cand;
      return true;
    });
  if (found) return *found;
  // A stair range of three cells or less a side lies wholly around the up
  // stair: a neighbour still keeps the two stairs (and their markers) apart.
  if (beside) return *beside;
  // Reached when clamping left no cell other than the up stair, as on a side of 19, where (9, 9)
  // is the whole range.
  const TileXY a = _downStairAnchor(up, chambers, chambers.front());
  return clampToStairRange(a.x, a.y, s);
}

// Marks the pads around the start and the stairs. The mask is built before decoration and handed
// to each scatter step. Pad cells outside the grid are dropped, since BoolGrid::set does no bounds
// check of its own.
BoolGrid DungeonGenerator::_stairPadReserved(const std::vector<TileXY>& cells) const {
  BoolGrid reserved(_size);
  for (const TileXY& c : cells)
    for (const TileXY& p : stairPadCells(c.x, c.y))
      if (reserved.inside(p.x, p.y)) reserved.set(p.x, p.y);
  return reserved;
}

// Resets the pad around a stair to bare floor after decoration, clearing obstacles, items and
// overlay. An empty cell, the up stair of a first floor, is a no-op.
void DungeonGenerator::_secureStairLanding(const std::optional<TileXY>& cell, const std::vector<TileXY>& stairs) {
  if (!cell) return;
  for (const TileXY& p : stairPadCells(cell->x, cell->y)) {
    // Pad cells in the eight-cell border are skipped, so a landing cannot open the outer wall.
    if (!interior(p.x, p.y)) continue;
    _ground.cell(p.x, p.y) = _palette.floorGid;
    _obstacles.cell(p.x, p.y) = 0;
    const int64_t item = _items.cell(p.x, p.y);
    // On a small floor another stair may lie on this pad: its marker stays too.
    const bool onStair = p == *cell || std::find(stairs.begin(), stairs.end(), p) != stairs.end();
    // Both conditions are needed: a stair gid away from a known stair cell is erased, and so is
    // any other item lying on a stair cell.
    const bool keepMarker = onStair && (isStairUpGid(item) || isStairDownGid(item));
    if (!keepMarker) _items.cell(p.x, p.y) = 0;
    _overlay.cell(p.x, p.y) = 0;
  }
}

// Writes the zone on open cells only. The grow of 1 widens discs by a ring; forEachChamberCell
// ignores it for rectangular rooms. Where chambers overlap, the one painted later wins.
void DungeonGenerator::_paintChamberZone(std::vector<int64_t>& zoneMap, int64_t s, const Chamber& c,
                                         int64_t zone) const {
  auto paint = [&](int64_t x, int64_t y) {
    if (x < 0 || y < 0 || x >= s || y >= s || _obstacles.cell(x, y) != 0) return;
    zoneMap[static_cast<size_t>(y * s + x)] = zone;
  };
  forEachChamberCell(c, 1, paint);
}

// Treats each non-zero obstacle as closed and carves a corridor only if the two cells are not
// joined. The forest mask has been dropped by this stage, so forest floors get a straight,
// horizontal-first corridor too. With a half width of 0, _carveCell may draw coins here, so both
// sides must reach this point with identical layers.
void DungeonGenerator::_ensureStairReachability(TileXY from, TileXY to) {
  if (walkableReachable(_obstacles, from.x, from.y, to.x, to.y)) return;
  _carveCorridor(Chamber::at(from.x, from.y), Chamber::at(to.x, to.y), false);
}

// Turns the outer eight cells on each side back into solid wall and empties their items and
// overlay, whatever earlier steps left there. It has to follow all carving and decoration.
void DungeonGenerator::_sealOuterBoundary() {
  const int64_t s = _size;
  auto seal = [&](int64_t x, int64_t y) {
    _ground.cell(x, y) = _palette.wallGid;
    _obstacles.cell(x, y) = _palette.wallGid;
    _items.cell(x, y) = 0;
    _overlay.cell(x, y) = 0;
  };
  for (int64_t i = 0; i < 8; ++i)
    for (int64_t x = 0; x < s; ++x) {
      seal(x, i);
      seal(x, s - 1 - i);
    }
  // The first loop already covered the full top and bottom rows, corners included, so the side
  // columns need only rows 8 to s - 9.
  for (int64_t i = 0; i < 8; ++i)
    for (int64_t y = 8; y <= s - 9; ++y) {
      seal(i, y);
      seal(s - 1 - i, y);
    }
}

// Carving writes ground only where it opens a cell, so inner walls get theirs here. Cells that
// already have a positive gid, such as accent floor or the sealed border, stay as they are.
void DungeonGenerator::_repairGroundIntegrity() {
  for (int64_t y = 0; y < _size; ++y)
    for (int64_t x = 0; x < _size; ++x) {
      if (_ground.cell(x, y) > 0) continue;
      if (_obstacles.cell(x, y) != 0)
        _ground.cell(x, y) = _palette.wallGid;
      else if (interior(x, y))
        _ground.cell(x, y) = _palette.floorGid;
    }
}

// Opens obstacles whose four direct neighbours are all open, such as a maze post left standing
// when rooms cut away the walls around it. Diagonal contact does not count, and the obstacle's gid
// is not looked at, so single decor pieces go as well.
void DungeonGenerator::_removeIsolatedWallPillars() {
  const int64_t s = _size;
  // Cells are only ever opened, so the loop must end; the last pass is the one that finds nothing.
  // Reading x - 1 and y + 1 stays inside the grid because the scan starts at 8 and stops at s - 9.
  for (bool changed = true; changed;) {
    changed = false;
    for (int64_t y = 8; y <= s - 9; ++y)
      for (int64_t x = 8; x <= s - 9; ++x) {
        if (_obstacles.cell(x, y) == 0) continue;
        if (_obstacles.cell(x - 1, y) || _obstacles.cell(x + 1, y) || _obstacles.cell(x, y - 1) ||
            _obstacles.cell(x, y + 1))
          continue;
        _ground.cell(x, y) = _palette.floorGid;
        _obstacles.cell(x, y) = 0;
        changed = true;
      }
  }
}

// Rejects impossible sizes before the floor's first random draw and before any layer is allocated.
// The class's own numbers are bounded first, so the scaling works on limited input, and the scaled
// side is then checked again: 19 is the smallest that leaves a stair cell, with 9 cells on either
// side of it.
int64_t DungeonGenerator::_checkedFloorSide(int64_t count, int64_t depthIndex, const DungeonClassDef& c) {
  if (c.mapSize > kMaxMapSide)
    throw DungeonGenerationError("dungeon map size " + std::to_string(c.mapSize) + " is above " +
                                 std::to_string(kMaxMapSide));
  if (c.roomCountMax > kMaxRoomTarget || c.roomCountMin < -kMaxRoomTarget)
    throw DungeonGenerationError("dungeon room counts out of range");
  const int64_t s = DungeonDepth::scaledMapSize(c.mapSize, count, depthIndex);
  if (s < 19) throw DungeonGenerationError("dungeon map size " + std::to_string(s) + " is below 19");
  if (s > kMaxMapSide) throw DungeonGenerationError("dungeon map size " + std::to_string(s) + " is too large");
  return s;
}

TilePalette DungeonGenerator::_floorPalette(const TilePalette& base, int64_t count, int64_t depthIndex, int64_t s) {
  // The call takes the maximum before the minimum but returns the pair as minimum, maximum;
  // swapping either order would compile without complaint.
  const auto [roomMin, roomMax] =
      DungeonDepth::scaledRoomSizes(count, depthIndex, s, base.roomMaxSize, base.roomMinSize);
  // A class can ask for wide corridors outright; otherwise they start once the depth scale reaches
  // 0.22.
  const bool wide = base.wideCorridors || DungeonDepth::scaleT(depthIndex, count) >= 0.22;
  TilePalette p = base;
  p.roomMinSize = roomMin;
  p.roomMaxSize = roomMax;
  p.wideCorridors = wide;
  // These members are inputs to the layout and carving steps, so this must run before
  // _layOutChambers. The radius bonus feeds the circular and forest layouts, its half the
  // labyrinth rooms.
  _corridorHalfWidth = DungeonDepth::corridorHalfWidth(count, depthIndex, wide);
  _radiusBonus = DungeonDepth::scaledCircularRadiusBonus(count, depthIndex);
  _halfRadiusBonus = rounded(static_cast<double>(_radiusBonus) / 2);
  // An exception on an earlier floor may have left a mask set. A stale forest mask would make
  // _carveCorridor wind on a floor of another style.
  _labyrinthMask.reset();
  _forestMask.reset();
  return p;
}

// Picks the builder by style name; an unknown name gets the room layout with a gap of 2, while
// caverns keep 3 cells between rooms.
std::vector<Chamber> DungeonGenerator::_layOutChambers(int64_t s, int64_t target, const TilePalette& p) {
  const std::string& style = p.layoutStyle;
  std::vector<Chamber> chambers;
  if (style == "circular")
    chambers = _buildCircularChambers(s, target);
  else if (style == "labyrinth")
    chambers = _buildLabyrinthChambers(s, target);
  else if (style == "forest")
    chambers = _buildForestChambers(s, target);
  else
    chambers = _buildRoomChambers(s, target, p, style == "caverns" ? 3 : 2);
  // Only the forest layout can come back empty, when the target is 0 or less; the others fall back
  // to a grid or a central chamber. The forest builder has stored its mask by then, hence the
  // reset before throwing.
  if (chambers.empty()) {
    _forestMask.reset();
    throw DungeonGenerationError("dungeon room target " + std::to_string(target) + " leaves no chamber");
  }
  return chambers;
}

// Opens the mask cells, then the chambers, then the corridors joining them. On graph styles it
// also reorders the chambers, and that order later decides the start, the down stair and the
// zones.
int64_t DungeonGenerator::_carveChambersAndCorridors(std::vector<Chamber>& chambers, const std::string& style) {
  _carveLabyrinthMaze();
  _carveForestPaths();
  for (const Chamber& ch : chambers) _carveChamber(ch);
  const auto n = static_cast<int64_t>(chambers.size());
  if (_usesRoomGraph(style)) {
    std::vector<TileXY> centres;
    for (const Chamber& ch : chambers) centres.push_back({ch.x, ch.y});
    const RoomGraph graph = RoomGraph::build(centres, _random);
    for (const auto& [i, j] : graph.edges) {
      // Drawn once per edge before its corridor, which may draw coins itself in _carveCell.
      // Collecting the coins up front would change the floor.
      const bool verticalFirst = _random.coin();
      _carveCorridor(chambers[static_cast<size_t>(i)], chambers[static_cast<size_t>(j)], verticalFirst);
    }
    // Edge indices refer to the chambers as built, so reordering has to wait until all corridors
    // are carved.
    std::vector<Chamber> ordered;
    for (int64_t k : graph.order) ordered.push_back(chambers[static_cast<size_t>(k)]);
    chambers = std::move(ordered);
  } else {
    // Here the chambers are sorted by diagonal, so linking neighbours in the list chains the floor
    // from top left to bottom right.
    for (int64_t j = 1; j < n; ++j)
      _carveCorridor(chambers[static_cast<size_t>(j - 1)], chambers[static_cast<size_t>(j)], false);
    // Four or more chambers may get one extra link, which can form a loop. Both indices are drawn
    // even if they turn out equal, in which case nothing is carved; with fewer than four chambers
    // no coin is drawn.
    if (n >= 4 && _random.coin()) {
      const int64_t a = _random.intBelow(n);
      const int64_t b = _random.intBelow(n);
      if (a != b) _carveCorridor(chambers[static_cast<size_t>(a)], chambers[static_cast<size_t>(b)], false);
    }
  }
  // Kept until now because its presence is what makes _carveCorridor wind.
  _forestMask.reset();
  return n;
}

// The start sits in the first chamber and doubles as the up stair on all floors but the first. A
// down cell is chosen on the last floor too, since path repair needs a target, but it gets no
// marker: with count 3, depth index 2 has none.
DungeonGenerator::FloorStairs DungeonGenerator::_placeStairs(const std::vector<Chamber>& chambers, int64_t count,
                                                             int64_t depthIndex, int64_t s, const TilePalette& p) {
  const Chamber& first = chambers.front();
  const Chamber& anchorChamber = chambers.back();
  FloorStairs st;
  st.start = fitStairPadCenter(first.x, first.y, s);
  if (depthIndex > 0) {
    st.up = st.start;
    _ground.cell(st.start.x, st.start.y) = p.floorGid;
    _obstacles.cell(st.start.x, st.start.y) = 0;
    if (!p.omitStairMarkers) _items.cell(st.start.x, st.start.y) = kStairUpMarker;
  }
  const TileXY anchor = _downStairAnchor(st.up, chambers, anchorChamber);
  st.down = _resolveDistinctStairCell(anchor.x, anchor.y, st.up, chambers, s);
  _ground.cell(st.down.x, st.down.y) = p.floorGid;
  _obstacles.cell(st.down.x, st.down.y) = 0;
  if (depthIndex < count - 1 && !p.omitStairMarkers) _items.cell(st.down.x, st.down.y) = kStairDownMarker;
  return st;
}

void DungeonGenerator::_paintZones(std::vector<int64_t>& zoneMap, int64_t s, const std::vector<Chamber>& chambers,
                                   int64_t n, const DungeonClassLevel& level) const {
  const int64_t zc = level.zoneCount();
  for (int64_t j = 0; j < n; ++j) {
    int64_t zone = 0;
    if (zc > 1) {
      // Spreads zones evenly over the chamber order. With 4 chambers and 3 zones, frac * 2 is 0,
      // 0.67, 1.33 and 2, giving zones 0, 1, 1, 2. The lower clamp keeps a single chamber from
      // dividing by zero.
      const double frac = static_cast<double>(j) / static_cast<double>(std::clamp<int64_t>(n - 1, 1, 999));
      zone = std::clamp<int64_t>(rounded(frac * static_cast<double>(zc - 1)), 0, zc - 1);
    }
    _paintChamberZone(zoneMap, s, chambers[static_cast<size_t>(j)], zone);
  }
}

// Scatters decor outside the reserved pads and reopens the route from start to down stair. The
// order of the steps is part of the seed contract, because the accent pass already draws from the
// shared random.
void DungeonGenerator::_decorateFloor(const TilePalette& p, const BoolGrid& reserved, const FloorStairs& st,
                                      int64_t s) {
  const std::string& style = p.layoutStyle;
  // Accent floor.
  if (p.accentFloorGid) {
    // The random test stands last on purpose: short-circuiting means a number is drawn only for
    // open, unreserved plain floor. Moving it forward would shift all later draws.
    for (int64_t y = 8; y <= s - 9; ++y)
      for (int64_t x = 8; x <= s - 9; ++x)
        if (_obstacles.cell(x, y) == 0 && !reserved.at(x, y) && _ground.cell(x, y) == p.floorGid &&
            _random.real() < 0.08)
          _ground.cell(x, y) = *p.accentFloorGid;
  }
  // Decoration and the walkable-path repairs.
  if (p.northSeaDecor) {
    _scatterNorthSeaDecor(reserved);
    _ensureWalkablePath({NorthSeaTiles::blockingCoral.begin(), NorthSeaTiles::blockingCoral.end()}, st.start, st.down,
                        true);
  }
  if (p.biomeDecor && p.theme) _scatterBiomeDecor(*p.theme, reserved, style != "forest");
  if (p.theme && hasBaseGroundAdditions(*p.theme)) _scatterBiomeAdditions(*p.theme, reserved);
  if (style == "forest" && p.theme) _scatterForestTrees(*p.theme, reserved);
  if (p.theme && (style == "forest" || st.up)) _ensureWalkablePath(forestTreeTiles(*p.theme), st.start, st.down, true);
}

// Landings are cleared first so that both ends of the route are open, then walls are breached if
// needed, and decor on the route goes last.
void DungeonGenerator::_secureStairs(const TilePalette& p, const FloorStairs& st,
                                     const std::vector<TileXY>& stairCells) {
  const std::string& style = p.layoutStyle;
  _secureStairLanding(st.up, stairCells);
  _secureStairLanding(st.down, stairCells);
  _secureStairLanding(st.start, stairCells);
  // Forest floors too: their winding paths do not always join the clearings,
  // and without a theme no path repair runs before this one.
  if (style == "rooms" || style == "caverns" || style == "labyrinth" || style == "forest")
    _ensureStairReachability(st.start, st.down);
  // Blocking decor can still sit on the only route (on a first floor the
  // repair above does not run, and the corridor may cross decorated rooms);
  // clearing it draws nothing, so both sides still agree.
  if (const std::vector<int64_t> blockers = proceduralBlockers(p); !blockers.empty())
    _ensureWalkablePath(blockers, st.start, st.down, true);
}

// Moves the layers into the result and leaves empty ones behind, so _beginFloor must run before
// another step touches them. On a first floor the up stair fields keep their defaults.
GeneratedFloorData DungeonGenerator::_takeFloor(int64_t s, std::vector<int64_t> zoneMap, const FloorStairs& st,
                                                int64_t chamberCount) {
  GeneratedFloorData out;
  out.width = s;
  out.height = s;
  out.ground = std::move(_ground);
  out.obstacles = std::move(_obstacles);
  out.items = std::move(_items);
  out.overlay = std::move(_overlay);
  out.zoneMap = std::move(zoneMap);
  out.startX = st.start.x;
  out.startY = st.start.y;
  out.stairDownX = st.down.x;
  out.stairDownY = st.down.y;
  if (st.up) {
    out.stairUpX = st.up->x;
    out.stairUpY = st.up->y;
  }
  out.chamberCount = chamberCount;
  _ground = _obstacles = _items = _overlay = LayerMatrix();
  return out;
}

// Runs the stages in a fixed order on one shared random, so adding, dropping or moving a draw
// changes the rest of this floor and all later floors of the instance. The layers live in members
// between _beginFloor and _takeFloor, which means one generator cannot build two floors at once.
GeneratedFloorData DungeonGenerator::generateFloor(int64_t count, int64_t depthIndex, const DungeonClassDef& c,
                                                   const DungeonClassLevel& level) {
  // 1-2: palette and size.
  const TilePalette base = TilePalette::forClass(c);
  const int64_t s = _checkedFloorSide(count, depthIndex, c);
  // 3-6: the working palette and the per-floor numbers.
  const TilePalette p = _floorPalette(base, count, depthIndex, s);
  // 7-8: the room target (one draw) and fresh layers.
  const int64_t target = DungeonDepth::scaledRoomTarget(count, depthIndex, _random, c.roomCountMax, c.roomCountMin);
  _beginFloor(s, p);
  // -1 means no zone; corridor cells outside the chambers keep it.
  std::vector<int64_t> zoneMap(static_cast<size_t>(s * s), -1);
  // 9: layout; 10-13: masks, chambers, corridors.
  std::vector<Chamber> chambers = _layOutChambers(s, target, p);
  const int64_t n = _carveChambersAndCorridors(chambers, p.layoutStyle);
  // 14-18: start, up stair and down stair; 19: zones rise along the chamber order.
  const FloorStairs st = _placeStairs(chambers, count, depthIndex, s, p);
  _paintZones(zoneMap, s, chambers, n, level);
  std::vector<TileXY> stairCells{st.start};
  if (st.up) stairCells.push_back(*st.up);
  stairCells.push_back(st.down);
  const BoolGrid reserved = _stairPadReserved(stairCells);
  // 20-26: accent floor, decoration and path repairs; 27-28: landings and reachability.
  _decorateFloor(p, reserved, st, s);
  _secureStairs(p, st, stairCells);
  // 29-30: band, ground, pillars and the result.
  _sealOuterBoundary();
  // Sealing comes first so that the border counts as wall, and pillars come last because their
  // test reads the finished obstacles.
  _repairGroundIntegrity();
  if (p.layoutStyle == "labyrinth") _removeIsolatedWallPillars();
  return _takeFloor(s, std::move(zoneMap), st, n);
}

}  // namespace vorthune
