// Tile palettes, floor decoration and the walkable-path repair.
#include <algorithm>
#include <deque>

#include "dungeon/dungeon_generator.h"
#include "dungeon/tile_ids.h"

namespace vorthune {

namespace {

bool contains(const std::vector<int64_t>& list, int64_t gid) {
  return std::find(list.begin(), list.end(), gid) != list.end();
}

template <class List>
int64_t pick(const List& list, DungeonRandom& random) {
  return list[static_cast<size_t>(random.intBelow(static_cast<int64_t>(list.size())))];
}

}  // namespace

TilePalette TilePalette::forClass(const DungeonClassDef& c) {
  TilePalette p;
  if (c.tileTheme && *c.tileTheme == "north_sea") {
    p.floorGid = NorthSeaTiles::kFloor;
    p.wallGid = NorthSeaTiles::kWall;
    p.roomMinSize = 10;
    p.roomMaxSize = 16;
    p.wideCorridors = true;
    p.northSeaDecor = true;
    p.omitStairMarkers = true;
    p.layoutStyle = "caverns";
    return p;
  }
  p.theme = c.tileTheme ? BiomeTiles::theme(*c.tileTheme) : nullptr;
  p.layoutStyle = c.layoutStyle.value_or("rooms");
  if (!p.theme) {
    p.accentFloorGid = DungeonTiles::kDefaultAccentFloor;
    return p;
  }
  p.floorGid = p.theme->floorGid;
  p.accentFloorGid = p.theme->accentFloorGid;
  p.wallGid = p.theme->wallGid;
  const std::string& s = p.layoutStyle;
  if (s == "circular") {
    p.roomMinSize = 1;
    p.roomMaxSize = 1;
  } else if (s == "labyrinth") {
    p.roomMinSize = 4;
    p.roomMaxSize = 6;
  } else if (s == "caverns") {
    p.roomMinSize = 10;
    p.roomMaxSize = 16;
  } else if (s == "forest") {
    p.roomMinSize = 6;
    p.roomMaxSize = 12;
  }
  p.wideCorridors = s == "caverns" || s == "forest";
  p.biomeDecor = true;
  return p;
}

std::vector<int64_t> forestTreeTiles(const BiomeTileTheme& theme) {
  if (!theme.blockingDecorGids.empty()) return theme.blockingDecorGids;
  return {theme.wallGid};
}

bool hasBaseGroundAdditions(const BiomeTileTheme& theme) {
  return !theme.groundAdditionGids.empty() || !theme.overlayAdditionGids.empty();
}

std::vector<TileXY> walkableTilesFrom(const LayerMatrix& grid, int64_t x, int64_t y, const CellOpen& open) {
  std::vector<TileXY> reached;
  auto isOpen = [&](int64_t cx, int64_t cy) { return open ? open(cx, cy) : grid.cell(cx, cy) == 0; };
  if (!grid.contains(x, y) || !isOpen(x, y)) return reached;
  std::vector<uint8_t> seen(static_cast<size_t>(grid.width() * grid.height()), 0);
  auto mark = [&](int64_t cx, int64_t cy) { seen[static_cast<size_t>(cy * grid.width() + cx)] = 1; };
  auto wasSeen = [&](int64_t cx, int64_t cy) { return seen[static_cast<size_t>(cy * grid.width() + cx)] != 0; };
  reached.push_back({x, y});
  mark(x, y);
  // `reached` doubles as the queue: cells are taken in the order reached.
  for (size_t head = 0; head < reached.size(); ++head) {
    const TileXY c = reached[head];
    const TileXY around[4] = {{c.x - 1, c.y}, {c.x + 1, c.y}, {c.x, c.y - 1}, {c.x, c.y + 1}};
    for (const TileXY& n : around) {
      if (!grid.contains(n.x, n.y) || wasSeen(n.x, n.y) || !isOpen(n.x, n.y)) continue;
      mark(n.x, n.y);
      reached.push_back(n);
    }
  }
  return reached;
}

bool walkableReachable(const LayerMatrix& grid, int64_t ax, int64_t ay, int64_t bx, int64_t by, const CellOpen& open) {
  const std::vector<TileXY> reached = walkableTilesFrom(grid, ax, ay, open);
  return std::find(reached.begin(), reached.end(), TileXY{bx, by}) != reached.end();
}

void DungeonGenerator::_scatterNorthSeaDecor(const BoolGrid& reserved) {
  const int64_t n = _size;
  for (int64_t y = 8; y <= n - 9; ++y)
    for (int64_t x = 8; x <= n - 9; ++x) {
      if (_obstacles.cell(x, y) != 0 || _ground.cell(x, y) != NorthSeaTiles::kFloor || _items.cell(x, y) != 0 ||
          reserved.at(x, y))
        continue;
      if (_random.real() >= 0.14) continue;
      if (_random.coin()) {
        _items.cell(x, y) = pick(NorthSeaTiles::kWalkableDecor, _random);
        continue;
      }
      // Corals never touch, by edge or by corner.
      bool touching = false;
      for (int64_t dy = -1; dy <= 1 && !touching; ++dy)
        for (int64_t dx = -1; dx <= 1; ++dx)
          if ((dx || dy) && NorthSeaTiles::isBlockingCoral(_items.at(x + dx, y + dy))) {
            touching = true;
            break;
          }
      if (!touching) _items.cell(x, y) = pick(NorthSeaTiles::blockingCoral, _random);
    }
}

void DungeonGenerator::_scatterBiomeDecor(const BiomeTileTheme& theme, const BoolGrid& reserved, bool allowBlocking) {
  const bool blocking = allowBlocking && !theme.blockingDecorGids.empty();
  const bool decor = !theme.decorGids.empty();
  if (!blocking && !decor) return;
  const int64_t n = _size;
  for (int64_t y = 8; y <= n - 9; ++y)
    for (int64_t x = 8; x <= n - 9; ++x) {
      if (_obstacles.cell(x, y) != 0 || _ground.cell(x, y) != theme.floorGid || _items.cell(x, y) != 0 ||
          reserved.at(x, y))
        continue;
      if (_random.real() >= 0.12) continue;
      const std::vector<int64_t>* list = decor ? &theme.decorGids : &theme.blockingDecorGids;
      // With both lists: decor three times in four.
      if (decor && blocking && _random.coin() && !_random.coin()) list = &theme.blockingDecorGids;
      _items.cell(x, y) = pick(*list, _random);
    }
}

void DungeonGenerator::_scatterBiomeAdditions(const BiomeTileTheme& theme, const BoolGrid& reserved) {
  const std::vector<int64_t>& g = theme.groundAdditionGids;
  const std::vector<int64_t>& o = theme.overlayAdditionGids;
  if (g.empty() && o.empty()) return;
  const int64_t n = _size;
  for (int64_t y = 8; y <= n - 9; ++y)
    for (int64_t x = 8; x <= n - 9; ++x) {
      if (_obstacles.cell(x, y) != 0 || _ground.cell(x, y) != theme.floorGid || _items.cell(x, y) != 0 ||
          _overlay.cell(x, y) != 0 || reserved.at(x, y))
        continue;
      if (_random.real() >= 0.10) continue;
      const bool toItems = g.empty() ? false : (o.empty() ? true : _random.coin());
      if (toItems)
        _items.cell(x, y) = pick(g, _random);
      else
        _overlay.cell(x, y) = pick(o, _random);
    }
}

void DungeonGenerator::_scatterForestTrees(const BiomeTileTheme& theme, const BoolGrid& reserved) {
  const std::vector<int64_t> trees = forestTreeTiles(theme);
  const int64_t n = _size;
  auto isTree = [&](int64_t x, int64_t y) { return _items.contains(x, y) && contains(trees, _items.cell(x, y)); };
  auto canTake = [&](int64_t x, int64_t y) {
    return _obstacles.cell(x, y) == 0 && _items.cell(x, y) == 0 && _ground.cell(x, y) == theme.floorGid &&
           !reserved.at(x, y);
  };
  auto plant = [&](int64_t x, int64_t y) {
    _obstacles.cell(x, y) = 0;
    _items.cell(x, y) = pick(trees, _random);
  };
  auto inner = [n](int64_t v) { return v >= 8 && v <= n - 9; };
  for (int64_t y = 8; y <= n - 9; ++y)
    for (int64_t x = 8; x <= n - 9; ++x) {
      if (!canTake(x, y)) continue;
      if (_random.real() >= 0.045) continue;
      bool crowded = false;
      for (int64_t dy = -2; dy <= 2 && !crowded; ++dy)
        for (int64_t dx = -2; dx <= 2; ++dx)
          if ((dx || dy) && isTree(x + dx, y + dy)) {
            crowded = true;
            break;
          }
      if (crowded) continue;
      plant(x, y);
      const int64_t extra = _random.intBelow(4);
      int64_t cx = x, cy = y;
      for (int64_t i = 0; i < extra; ++i) {
        TileXY options[4];
        int64_t count = 0;
        for (const TileXY& c : {TileXY{cx - 1, cy}, TileXY{cx + 1, cy}, TileXY{cx, cy - 1}, TileXY{cx, cy + 1}})
          if (inner(c.x) && inner(c.y)) options[count++] = c;
        if (count == 0) break;
        const TileXY c = options[_random.intBelow(count)];
        if (!canTake(c.x, c.y)) continue;
        const int64_t treesAround =
            isTree(c.x - 1, c.y) + isTree(c.x + 1, c.y) + isTree(c.x, c.y - 1) + isTree(c.x, c.y + 1);
        if (treesAround >= 3) continue;
        plant(c.x, c.y);
        cx = c.x;
        cy = c.y;
      }
    }
}

bool DungeonGenerator::_generatorCellOpen(int64_t x, int64_t y, bool withItems) const {
  return _obstacles.cell(x, y) == 0 && !(withItems && isProceduralBlockingDecorGid(_items.cell(x, y)));
}

void DungeonGenerator::_ensureWalkablePath(const std::vector<int64_t>& blockers, TileXY from, TileXY to,
                                           bool withItems) {
  const int64_t n = _size;
  const CellOpen open = [&](int64_t x, int64_t y) { return _generatorCellOpen(x, y, withItems); };
  auto isBlocker = [&](int64_t gid) { return contains(blockers, gid); };
  // One flood fill per pass answers both "reached yet?" and "from where?".
  for (int64_t pass = 0; pass <= n * n; ++pass) {
    const std::vector<TileXY> region = walkableTilesFrom(_obstacles, from.x, from.y, open);
    if (std::find(region.begin(), region.end(), to) != region.end()) return;
    if (pass == n * n) return;
    std::optional<TileXY> best;
    int64_t bestDistance = int64_t{1} << 30;
    for (const TileXY& c : region) {
      const TileXY around[4] = {{c.x - 1, c.y}, {c.x + 1, c.y}, {c.x, c.y - 1}, {c.x, c.y + 1}};
      for (const TileXY& nb : around) {
        if (!_obstacles.contains(nb.x, nb.y)) continue;
        const int64_t obstacle = _obstacles.cell(nb.x, nb.y);
        const bool candidate =
            (withItems && isBlocker(_items.cell(nb.x, nb.y))) || (obstacle != 0 && isBlocker(obstacle));
        if (!candidate) continue;
        const int64_t d = std::abs(nb.x - to.x) + std::abs(nb.y - to.y);
        if (d < bestDistance) {
          bestDistance = d;
          best = nb;
        }
      }
    }
    if (!best) return;
    if (withItems && isBlocker(_items.cell(best->x, best->y))) {
      _items.cell(best->x, best->y) = 0;
    } else {
      _obstacles.cell(best->x, best->y) = 0;
      _ground.cell(best->x, best->y) = _palette.floorGid;
    }
  }
}

}  // namespace vorthune
