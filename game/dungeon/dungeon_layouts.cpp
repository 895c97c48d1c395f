// The five floor layouts and the carving of chambers and corridors.
#include <algorithm>
#include <cmath>
#include <limits>

#include "dungeon/dungeon_depth.h"
#include "dungeon/dungeon_generator.h"

namespace vorthune {

namespace {

// Orders chambers from top left to bottom right by x + y. The sort is stable, so ties such as (10,
// 30) and (25, 15) keep the order they were drawn in, and simulation and client agree on the first
// and last chamber.
void sortByDiagonal(std::vector<Chamber>& chambers) {
  std::stable_sort(chambers.begin(), chambers.end(),
                   [](const Chamber& a, const Chamber& b) { return a.x + a.y < b.x + b.y; });
}

// Callers must check that v differs from the target; an equal value would step away to v - 1.
int64_t stepToward(int64_t v, int64_t target) { return v < target ? v + 1 : v - 1; }

}  // namespace

// Starts the floor as solid wall in the obstacle layer, from which the carving steps cut open
// space. _size and _palette are set here too, and interior and carveInterior depend on them.
void DungeonGenerator::_beginFloor(int64_t s, const TilePalette& p) {
  _size = s;
  _palette = p;
  _ground = LayerMatrix(s, s);
  _obstacles = LayerMatrix(s, s);
  std::fill(_obstacles.cells().begin(), _obstacles.cells().end(), p.wallGid);
  _items = LayerMatrix(s, s);
  _overlay = LayerMatrix(s, s);
}

// Chambers, corridors and masks are all opened through this check, so shapes may overlap the
// eight-cell border and are simply trimmed there.
void DungeonGenerator::carveInterior(int64_t x, int64_t y) {
  if (!interior(x, y)) return;
  _ground.cell(x, y) = _palette.floorGid;
  _obstacles.cell(x, y) = 0;
}

// Places rooms by trial: draw a size and a position, keep the room if it clears the others.
// Reaching the target is not required; after 2000 attempts minCount rooms, 3 to 6, are enough, and
// with fewer the whole set is discarded for a grid.
std::vector<Chamber> DungeonGenerator::_buildRoomChambers(int64_t s, int64_t target, const TilePalette& p,
                                                          int64_t gap) {
  const int64_t minCount = std::clamp<int64_t>(target, 3, 6);
  int64_t lo = p.roomMinSize, hi = p.roomMaxSize;
  // Smaller size ranges for crowded maps, both taken from the original limits and not below 4.
  // Sizes 5 to 10 become 4 to 8 at attempt 800 and 4 to 7 at attempt 1400, if minCount has not
  // been reached.
  const int64_t lo2 = std::max<int64_t>(lo - 2, 4), hi2 = std::max(lo2, hi - 2);
  const int64_t lo3 = std::max<int64_t>(lo - 3, 4), hi3 = std::max(lo3, hi - 3);
  std::vector<Room> rooms;
  int64_t attempts = 0;
  while (static_cast<int64_t>(rooms.size()) < target && attempts < 2000) {
    ++attempts;
    if (attempts == 800 && static_cast<int64_t>(rooms.size()) < minCount) {
      lo = lo2;
      hi = hi2;
    }
    if (attempts == 1400 && static_cast<int64_t>(rooms.size()) < minCount) {
      lo = lo3;
      hi = hi3;
    }
    const int64_t k = std::max<int64_t>(hi - lo + 1, 1);
    const int64_t width = lo + _random.intBelow(k);
    const int64_t height = lo + _random.intBelow(k);
    // The two size draws are spent even when the room does not fit, while the position draws are
    // skipped.
    if (width > s - 16 || height > s - 16) continue;
    // Keeps the room inside the border. With s = 40 and width 10 the offset is 0 to 14, so x is at
    // most 22 and the last column 31, which is s - 9.
    const int64_t x = 8 + _random.intBelow(s - width - 15);
    const int64_t y = 8 + _random.intBelow(s - height - 15);
    const bool clash = std::any_of(rooms.begin(), rooms.end(), [&](const Room& r) {
      // Rooms need at least gap wall cells between them on one axis. With gap 2 and a neighbour
      // starting at column 20, a room to its left must end by column 17.
      return r.x - gap < x + width && x < r.x + r.width + gap && r.y - gap < y + height && y < r.y + r.height + gap;
    });
    if (!clash) rooms.push_back({x, y, width, height});
  }
  if (static_cast<int64_t>(rooms.size()) < minCount) rooms = _gridPackRooms(s, std::max(minCount, target), p, gap);
  std::vector<Chamber> chambers;
  chambers.reserve(rooms.size());
  for (const Room& r : rooms) chambers.push_back(Chamber::ofRoom(r));
  return chambers;
}

// Fallback that gives each room its own grid cell, so the count is reached without trial and
// error. Sizes and offsets within the cells are still random.
std::vector<Room> DungeonGenerator::_gridPackRooms(int64_t s, int64_t count, const TilePalette& p, int64_t gap) {
  const int64_t span = s - 16;
  double best = std::numeric_limits<double>::infinity();
  int64_t cols = 1, rows = count;
  for (int64_t c = 1; c <= count; ++c) {
    const int64_t r = (count + c - 1) / c;
    // The ratio reduces to r / c, so this looks for the squarest cells. For 6 rooms, 3 columns by
    // 2 rows scores 0.33 against 0.5 for 2 by 3 and wins; on a tie the smaller column count stays.
    const double e = std::abs((static_cast<double>(span) / static_cast<double>(c)) /
                                  (static_cast<double>(span) / static_cast<double>(r)) -
                              1);
    if (e < best) {
      best = e;
      cols = c;
      rows = r;
    }
  }
  const int64_t cellW = span / cols, cellH = span / rows;
  const int64_t minSide = std::max<int64_t>(4, std::min(p.roomMinSize, std::min(cellW, cellH) - gap));
  std::vector<Room> rooms;
  for (int64_t j = 0; j < rows && static_cast<int64_t>(rooms.size()) < count; ++j)
    for (int64_t k = 0; k < cols && static_cast<int64_t>(rooms.size()) < count; ++k) {
      const int64_t width = std::max(minSide, cellW - gap - _random.intBelow(3));
      const int64_t height = std::max(minSide, cellH - gap - _random.intBelow(3));
      // Space left after the random size becomes a random shift. A cell 8 wide with gap 2 and a
      // room of 5 has slack 1, so the offset is 0 or 1; without slack nothing is drawn.
      const int64_t slackX = std::max<int64_t>(0, cellW - gap - width);
      const int64_t offX = slackX >= 1 ? _random.intBelow(slackX + 1) : 0;
      const int64_t slackY = std::max<int64_t>(0, cellH - gap - height);
      const int64_t offY = slackY >= 1 ? _random.intBelow(slackY + 1) : 0;
      const int64_t x = k * cellW + (cellW - width - slackX) / 2 + offX + 8;
      const int64_t y = j * cellH + (cellH - height - slackY) / 2 + offY + 8;
      rooms.push_back({x, y, width, height});
    }
  return rooms;
}

// Grows clearings with a random walk from each seed and records them in a mask instead of carving
// at once. All seeds are drawn before the first walk, and that order is part of the floor's
// result.
std::vector<Chamber> DungeonGenerator::_buildForestChambers(int64_t s, int64_t target) {
  BoolGrid mask(s);
  std::vector<TileXY> seeds;
  for (int64_t i = 1; i <= target; ++i) {
    const int64_t sx = 8 + _random.intBelow(s - 16);
    const int64_t sy = 8 + _random.intBelow(s - 16);
    seeds.push_back({sx, sy});
  }
  auto inInterior = [s](int64_t x, int64_t y) { return x >= 8 && y >= 8 && x < s - 8 && y < s - 8; };
  for (const TileXY& seed : seeds) {
    int64_t x = seed.x, y = seed.y;
    // With a radius bonus of 0 a walk takes 35 to 79 steps.
    const int64_t steps = 8 * _radiusBonus + 35 + _random.intBelow(6 * _radiusBonus + 45);
    for (int64_t i = 0; i < steps; ++i) {
      mask.set(x, y);
      const TileXY around[4] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const TileXY& n : around)
        if (inInterior(n.x, n.y) && _random.real() < 0.35) mask.set(n.x, n.y);
      switch (_random.intBelow(4)) {
        case 0: x = std::clamp<int64_t>(x + 1, 8, s - 9); break;
        case 1: x = std::clamp<int64_t>(x - 1, 8, s - 9); break;
        case 2: y = std::clamp<int64_t>(y + 1, 8, s - 9); break;
        default: y = std::clamp<int64_t>(y - 1, 8, s - 9); break;
      }
    }
  }
  // Besides holding the clearings, a set mask switches _carveCorridor to winding paths.
  _forestMask = std::move(mask);
  std::vector<Chamber> chambers;
  for (const TileXY& seed : seeds) chambers.push_back({seed.x, seed.y, 0, {seed.x - 2, seed.y - 2, 5, 5}});
  sortByDiagonal(chambers);
  return chambers;
}

// Builds a maze on nodes two cells apart, then places rooms at its dead ends and junctions. The
// maze stays in the mask until _carveLabyrinthMaze opens it.
std::vector<Chamber> DungeonGenerator::_buildLabyrinthChambers(int64_t s, int64_t target) {
  BoolGrid mask(s), visited(s);
  std::vector<TileXY> nodes;
  for (int64_t y = 9; y < s - 8; y += 2)
    for (int64_t x = 9; x < s - 8; x += 2) nodes.push_back({x, y});

  // Depth-first backtracker on an explicit stack: directions are shuffled on
  // entry to a node and a neighbour is finished before the next is tried, the
  // same visiting order as the recursive form without its depth.
  struct Frame {
    int64_t x, y;
    std::vector<TileXY> dirs;
    size_t next = 0;
  };
  std::vector<Frame> stack;
  auto enter = [&](int64_t x, int64_t y) {
    visited.set(x, y);
    mask.set(x, y);
    std::vector<TileXY> dirs{{0, -2}, {2, 0}, {0, 2}, {-2, 0}};
    shuffleDraws(dirs, _random);
    stack.push_back({x, y, std::move(dirs)});
  };
  auto carve = [&](int64_t x0, int64_t y0) {
    enter(x0, y0);
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next == f.dirs.size()) {
        stack.pop_back();
        continue;
      }
      const TileXY d = f.dirs[f.next++];
      const int64_t nx = f.x + d.x, ny = f.y + d.y;
      if (!(8 < nx && nx < s - 8 && 8 < ny && ny < s - 8)) continue;
      if (visited.at(nx, ny)) continue;
      // Opens the wall cell halfway to the neighbour; the node itself is opened by enter.
      mask.set(f.x + d.x / 2, f.y + d.y / 2);
      enter(nx, ny);  // may reallocate: `f` is not used after this
    }
  };
  if (!nodes.empty()) {
    const TileXY first = nodes[static_cast<size_t>(_random.intBelow(static_cast<int64_t>(nodes.size())))];
    carve(first.x, first.y);
    for (const TileXY& n : nodes)
      if (!visited.at(n.x, n.y)) carve(n.x, n.y);
  }

  std::vector<TileXY> candidates;
  for (const TileXY& n : nodes) {
    if (!mask.at(n.x, n.y)) continue;
    int64_t open = 0;
    const TileXY around[4] = {{n.x, n.y - 1}, {n.x + 1, n.y}, {n.x, n.y + 1}, {n.x - 1, n.y}};
    for (const TileXY& a : around)
      if (mask.inside(a.x, a.y) && mask.at(a.x, a.y)) ++open;
    // One open side is a dead end and three or more a junction; plain passages with two are passed
    // over. A maze of a single node has none open, which leads to the central fallback room below.
    if (open == 1 || open >= 3) candidates.push_back(n);
  }
  shuffleDraws(candidates, _random);
  // At least 3 rooms are wanted, and no more than there are candidates: a target of 12 with 9
  // candidates gives 9.
  const int64_t limit =
      std::clamp<int64_t>(target, 3, std::max<int64_t>(3, static_cast<int64_t>(candidates.size())));
  std::vector<Chamber> chambers;
  for (const TileXY& c : candidates) {
    if (static_cast<int64_t>(chambers.size()) >= limit) break;
    // With a half bonus of 0 the radius is 2 or 3, giving rooms 5 or 7 cells wide. They are not
    // tested against each other, so they may merge.
    const int64_t r = std::clamp<int64_t>(_halfRadiusBonus + 2 + _random.intBelow(2), 2, 8);
    chambers.push_back({c.x, c.y, 0, {c.x - r, c.y - r, 2 * r + 1, 2 * r + 1}});
  }
  if (chambers.empty()) {
    const int64_t c = s / 2;
    chambers.push_back({c, c, 0, {c - 2, c - 2, 5, 5}});
  }
  sortByDiagonal(chambers);
  _labyrinthMask = std::move(mask);
  return chambers;
}

// Places discs by trial, for at most 500 attempts, and falls back to one disc in the middle of the
// map.
std::vector<Chamber> DungeonGenerator::_buildCircularChambers(int64_t s, int64_t target) {
  std::vector<Chamber> chambers;
  int64_t attempts = 0;
  while (static_cast<int64_t>(chambers.size()) < target && attempts < 500) {
    ++attempts;
    const int64_t minR = std::clamp<int64_t>(_radiusBonus + 4, 4, 12);
    // The range has at least two values, so the radius does vary: bonus 0 gives 4 to 8, bonus 10
    // gives 12 to 14.
    const int64_t maxR = std::clamp<int64_t>(_radiusBonus + 8, minR + 1, 14);
    const int64_t r = minR + _random.intBelow(maxR - minR + 1);
    // Ends the search on the first radius too large for the interior, which also keeps the ranges
    // of the two draws below at 1 or more.
    if (s - 16 < 2 * r + 1) break;
    const int64_t cx = r + 8 + _random.intBelow(s - 2 * r - 16);
    const int64_t cy = r + 8 + _random.intBelow(s - 2 * r - 16);
    const bool clash = std::any_of(chambers.begin(), chambers.end(), [&](const Chamber& o) {
      const double dx = static_cast<double>(o.x - cx), dy = static_cast<double>(o.y - cy);
      // Two discs of radius 5 need centres at least 13 apart.
      return std::sqrt(dx * dx + dy * dy) < static_cast<double>(r + o.radius + 3);
    });
    if (!clash) chambers.push_back(Chamber::at(cx, cy, r));
  }
  if (chambers.empty()) chambers.push_back(Chamber::at(s / 2, s / 2, 5));
  sortByDiagonal(chambers);
  return chambers;
}

void DungeonGenerator::_carveChamber(const Chamber& c) {
  forEachChamberCell(c, 0, [this](int64_t x, int64_t y) { carveInterior(x, y); });
}

// Carves an L between the two centres, or a winding path while the forest mask is set, where
// verticalFirst has no effect. After a vertical start the second vertical call finds y already
// equal and does nothing.
void DungeonGenerator::_carveCorridor(const Chamber& from, const Chamber& to, bool verticalFirst) {
  if (_forestMask) {
    _carveWindingPath(from.x, from.y, to.x, to.y);
    return;
  }
  int64_t x = from.x, y = from.y;
  auto vertical = [&] {
    while (y != to.y) {
      _carveCell(x, y);
      y = stepToward(y, to.y);
    }
  };
  if (verticalFirst) vertical();
  while (x != to.x) {
    _carveCell(x, y);
    x = stepToward(x, to.x);
  }
  vertical();
  // Both loops stop before carving their end cell, so the target is opened here, also when the two
  // centres coincide.
  _carveCell(to.x, to.y);
}

// Opens a square of side 2 * h + 1. Labyrinth passages skip the random widening, which would eat
// into the thin walls between them.
void DungeonGenerator::_carveCell(int64_t x, int64_t y) {
  const int64_t h = _corridorHalfWidth;
  for (int64_t dy = -h; dy <= h; ++dy)
    for (int64_t dx = -h; dx <= h; ++dx) carveInterior(x + dx, y + dy);
  if (h != 0 || _palette.layoutStyle == "labyrinth") return;
  // One-cell corridors widen at random, one coin per interior neighbour.
  const TileXY around[4] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
  for (const TileXY& n : around)
    if (interior(n.x, n.y) && _random.coin()) carveInterior(n.x, n.y);
}

// Walks toward the target with a 15 percent chance of a stray step each time. The limit of 500
// steps bounds the walk, and since the target is opened regardless, a path that runs out can leave
// a gap; _ensureStairReachability covers the stair route later.
void DungeonGenerator::_carveWindingPath(int64_t x, int64_t y, int64_t tx, int64_t ty) {
  const int64_t s = _size;
  for (int64_t step = 0; step < 500 && (x != tx || y != ty); ++step) {
    _carveCell(x, y);
    if (x != tx && y != ty) {
      if (_random.coin())
        x = stepToward(x, tx);
      else
        y = stepToward(y, ty);
    } else if (x != tx) {
      x = stepToward(x, tx);
    } else {
      y = stepToward(y, ty);
    }
    if (_random.real() < 0.15) {
      switch (_random.intBelow(4)) {
        case 0: x = std::clamp<int64_t>(x + 1, 8, s - 9); break;
        case 1: x = std::clamp<int64_t>(x - 1, 8, s - 9); break;
        case 2: y = std::clamp<int64_t>(y + 1, 8, s - 9); break;
        default: y = std::clamp<int64_t>(y - 1, 8, s - 9); break;
      }
    }
  }
  _carveCell(tx, ty);
}

// Leaves the mask in place, unlike the labyrinth version, because the corridors carved next still
// depend on it.
void DungeonGenerator::_carveForestPaths() {
  if (!_forestMask) return;
  for (int64_t y = 0; y < _size; ++y)
    for (int64_t x = 0; x < _size; ++x)
      if (_forestMask->at(x, y)) carveInterior(x, y);
}

void DungeonGenerator::_carveLabyrinthMaze() {
  if (!_labyrinthMask) return;
  for (int64_t y = 0; y < _size; ++y)
    for (int64_t x = 0; x < _size; ++x)
      if (_labyrinthMask->at(x, y)) carveInterior(x, y);
  _labyrinthMask.reset();
}

}  // namespace vorthune
