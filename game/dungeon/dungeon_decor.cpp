// Tile palettes, floor decoration and the walkable-path repair.
#include <algorithm>
#include <deque>
#include <optional>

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

bool walkableReachable(const LayerMatrix& grid, int64_t ax, int64_t ay, int64_t bx, int64_t by, const CellOpen& open) {
  // A flood over the four neighbours, stopped as soon as it reaches the goal.
  auto isOpen = [&](int64_t cx, int64_t cy) { return open ? open(cx, cy) : grid.cell(cx, cy) == 0; };
  if (!grid.contains(ax, ay) || !isOpen(ax, ay)) return false;
  if (ax == bx && ay == by) return true;
  std::vector<uint8_t> seen(static_cast<size_t>(grid.width() * grid.height()), 0);
  std::vector<TileXY> queue{{ax, ay}};
  seen[static_cast<size_t>(ay * grid.width() + ax)] = 1;
  for (size_t head = 0; head < queue.size(); ++head) {
    const TileXY c = queue[head];
    const TileXY around[4] = {{c.x - 1, c.y}, {c.x + 1, c.y}, {c.x, c.y - 1}, {c.x, c.y + 1}};
    for (const TileXY& n : around) {
      if (!grid.contains(n.x, n.y)) continue;
      uint8_t& mark = seen[static_cast<size_t>(n.y * grid.width() + n.x)];
      if (mark || !isOpen(n.x, n.y)) continue;
      if (n.x == bx && n.y == by) return true;
      mark = 1;
      queue.push_back(n);
    }
  }
  return false;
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

// Repeatedly clears the blocker next to the walkable region of `from` that
// lies nearest to `to` (Manhattan), until `to` joins the region. Which blocker
// goes first is decided as if the region were flooded afresh every time, in
// flood order (left, right, up, down) with the first of equally near ones
// winning; but the region only ever grows, so it is kept and grown from each
// opened cell, the blockers around it wait in buckets by distance, and flood
// order is worked out (by a flood that stops at the first of them) only when
// two or more are equally near.
void DungeonGenerator::_ensureWalkablePath(const std::vector<int64_t>& blockers, TileXY from, TileXY to,
                                           bool withItems) {
  const int64_t n = _size;
  const int64_t w = _obstacles.width(), h = _obstacles.height();
  auto inside = [&](int64_t x, int64_t y) { return _obstacles.contains(x, y); };
  auto index = [w](int64_t x, int64_t y) { return static_cast<size_t>(y * w + x); };
  auto open = [&](int64_t x, int64_t y) { return _generatorCellOpen(x, y, withItems); };
  auto isBlocker = [&](int64_t gid) { return contains(blockers, gid); };
  auto isCandidate = [&](int64_t x, int64_t y) {
    const int64_t obstacle = _obstacles.cell(x, y);
    return (withItems && isBlocker(_items.cell(x, y))) || (obstacle != 0 && isBlocker(obstacle));
  };
  auto distance = [&](int64_t x, int64_t y) { return std::abs(x - to.x) + std::abs(y - to.y); };
  if (!inside(from.x, from.y) || !open(from.x, from.y)) return;  // no region: nothing to clear next to

  const size_t cells = static_cast<size_t>(w * h);
  std::vector<uint8_t> inRegion(cells, 0);
  std::vector<TileXY> queue;
  // Adds `start` and everything open it reaches outside the region to the
  // region, in flood order, calling `visit` on each cell taken; true, and
  // stopped there, once it takes `to` (the repair is then over).
  auto flood = [&](TileXY start, const auto& visit) {
    inRegion[index(start.x, start.y)] = 1;
    queue.assign(1, start);
    for (size_t head = 0; head < queue.size(); ++head) {
      const TileXY c = queue[head];
      if (c == to) return true;
      visit(c);
      const TileXY around[4] = {{c.x - 1, c.y}, {c.x + 1, c.y}, {c.x, c.y - 1}, {c.x, c.y + 1}};
      for (const TileXY& nb : around) {
        if (!inside(nb.x, nb.y)) continue;
        uint8_t& in = inRegion[index(nb.x, nb.y)];
        if (in || !open(nb.x, nb.y)) continue;
        in = 1;
        queue.push_back(nb);
      }
    }
    return false;
  };
  // Pass 0 floods until it meets `to`: most floors need no repair at all.
  if (flood(from, [](const TileXY&) {})) return;

  std::vector<uint8_t> listed(cells, 0);
  std::vector<std::vector<TileXY>> buckets;  // candidates by distance to `to`
  auto list = [&](int64_t x, int64_t y) {
    uint8_t& l = listed[index(x, y)];
    if (l || !isCandidate(x, y)) return;
    l = 1;
    const size_t d = static_cast<size_t>(distance(x, y));
    if (buckets.size() <= d) buckets.resize(d + 1);
    buckets[d].push_back({x, y});
  };
  auto listAround = [&](const TileXY& c) {
    const TileXY around[4] = {{c.x - 1, c.y}, {c.x + 1, c.y}, {c.x, c.y - 1}, {c.x, c.y + 1}};
    for (const TileXY& nb : around)
      if (inside(nb.x, nb.y)) list(nb.x, nb.y);
  };
  for (const TileXY& c : queue) listAround(c);
  bool reached = false;

  // The first candidate at distance `d` in flood order.
  std::vector<uint32_t> seen;
  uint32_t stamp = 0;
  auto firstInFloodOrder = [&](int64_t d) -> std::optional<TileXY> {
    if (seen.empty()) seen.assign(cells, 0);
    ++stamp;
    queue.assign(1, from);
    seen[index(from.x, from.y)] = stamp;
    for (size_t head = 0; head < queue.size(); ++head) {
      const TileXY c = queue[head];
      const TileXY around[4] = {{c.x - 1, c.y}, {c.x + 1, c.y}, {c.x, c.y - 1}, {c.x, c.y + 1}};
      for (const TileXY& nb : around) {
        if (!inside(nb.x, nb.y)) continue;
        if (distance(nb.x, nb.y) == d && isCandidate(nb.x, nb.y)) return nb;
      }
      for (const TileXY& nb : around) {
        if (!inside(nb.x, nb.y) || seen[index(nb.x, nb.y)] == stamp || !inRegion[index(nb.x, nb.y)]) continue;
        seen[index(nb.x, nb.y)] = stamp;
        queue.push_back(nb);
      }
    }
    return std::nullopt;
  };

  for (int64_t pass = 0; pass <= n * n; ++pass) {
    if (reached) return;
    if (pass == n * n) return;
    std::optional<TileXY> best;
    for (size_t d = 0; d < buckets.size() && !best; ++d) {
      std::vector<TileXY>& b = buckets[d];
      // Drop what is no candidate any more (only cleared cells change).
      std::erase_if(b, [&](const TileXY& c) {
        if (isCandidate(c.x, c.y)) return false;
        listed[index(c.x, c.y)] = 0;
        return true;
      });
      if (b.size() == 1) best = b.front();
      else if (b.size() > 1) best = firstInFloodOrder(static_cast<int64_t>(d));
    }
    if (!best) return;
    if (withItems && isBlocker(_items.cell(best->x, best->y))) {
      _items.cell(best->x, best->y) = 0;
    } else {
      _obstacles.cell(best->x, best->y) = 0;
      _ground.cell(best->x, best->y) = _palette.floorGid;
    }
    // The cell may have opened: it lies next to the region, so it joins it
    // with everything open it reaches.
    if (!inRegion[index(best->x, best->y)] && open(best->x, best->y)) reached = flood(*best, listAround);
  }
}

}  // namespace vorthune
