/*
 * Turns the gids and coordinates of a floor into cell lists, fog patches and a map of fog depth.
 * cellsWhere scans a clipped rectangle, and placeFog thins its hits to one patch per block.
 * FogField::build must run before placeSeaFog and deepCells have anything to read, since both work
 * from its depth and sea arrays. All variation comes from _hash on cell or block coordinates, so
 * the same floor and rectangle give the same result on each call and nothing has to be remembered
 * between calls.
 */
#include "components/game/ambient/haunt_analysis.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "components/game/world/floor_atmosphere.h"
#include "dungeon/tile_ids.h"

namespace vorthune {

namespace {

constexpr uint32_t haKLow30 = (1u << 30) - 1;
constexpr uint32_t haKLow28 = (1u << 28) - 1;

// Going through uint64_t makes negative coordinates wrap in a defined way: -1 becomes 0x0FFFFFFF.
uint32_t haLow28(int64_t v) { return uint32_t(uint64_t(v)) & haKLow28; }
uint32_t haHashStep(uint32_t h) { return (h * 65599u + 32586u) & haKLow30; }

inline bool haIn(int64_t g, int64_t lo, int64_t hi) { return g >= lo && g <= hi; }

}  // namespace

bool HallowmereHaunt::hauntsLand(std::optional<std::string_view> landId) {
  // The empty optional is tested before it is dereferenced. The vorthune:: prefix reaches the free
  // function; the bare name would find this member and recurse.
  return landId && vorthune::hauntsLand(*landId);
}

bool HallowmereHaunt::isBogGid(int64_t g) { return HallowmereTiles::isBogWater(g); }

bool HallowmereHaunt::isFogGid(int64_t g) {
  return haIn(g, 13185, 13239) || haIn(g, 13240, 13294) || haIn(g, 14000, 14054) || g == 13007;
}

bool HallowmereHaunt::isGraveGid(int64_t g) {
  switch (g) {
    case 13043: case 13044: case 13045: case 13046: case 13052: case 13056: case 13057: return true;
    default: return haIn(g, 14000, 14054);
  }
}

// Mixes a, b and salt in turn, folding the high bits down between steps. The result lies in
// 0..2^30-1, so callers can shift it and take remainders without meeting a negative value.
int64_t HallowmereHaunt::_hash(int64_t a, int64_t b, int64_t salt) {
  uint32_t h = haHashStep(haLow28(a) ^ 0x2C1Bu);
  h = haHashStep((h ^ (h >> 13)) ^ haLow28(b));
  h = haHashStep((h ^ (h >> 13)) ^ haLow28(salt));
  return int64_t(h ^ (h >> 13));
}

std::vector<TileXY> HallowmereHaunt::cellsWhere(const LayerMatrix* layer, GidTest test, int64_t minX, int64_t minY,
                                                int64_t maxX, int64_t maxY, size_t limit) {
  std::vector<TileXY> out;
  if (!layer || layer->empty() || limit == 0) return out;
  // Clipping keeps the reads inside the layer. A rectangle wholly outside leaves y0 > y1 or x0 >
  // x1, and the loops don't run.
  const int64_t y0 = std::max<int64_t>(minY, 0), y1 = std::min(layer->height() - 1, maxY);
  const int64_t x0 = std::max<int64_t>(minX, 0), x1 = std::min(layer->width() - 1, maxX);
  for (int64_t y = y0; y <= y1; ++y)
    for (int64_t x = x0; x <= x1; ++x)
      if (test(layer->cell(x, y))) {
        out.push_back({x, y});
        if (out.size() >= limit) return out;
      }
  return out;
}

std::vector<FogPatch> HallowmereHaunt::placeFog(const LayerMatrix* ground, const LayerMatrix* water, size_t limit,
                                                int64_t minX, int64_t minY, int64_t maxX, int64_t maxY) {
  std::vector<FogPatch> patches;
  if (limit == 0) return patches;
  std::unordered_set<int64_t> visited;
  const auto scan = [&](const LayerMatrix* layer) {
    for (const TileXY& c : cellsWhere(layer, &isFogGid, minX, minY, maxX, maxY)) {
      const int64_t bx = c.x >> 1, by = c.y >> 1;
      // The set is shared by both scans, so a water cell can't add a second patch to a block that
      // ground has already settled, even one left bare.
      if (!visited.insert(by * 65536 + bx).second) continue;
      const int64_t h = _hash(bx, by, 3);
      if (double(h % 1000) / 1000 >= 0.65) continue;
      FogPatch p;
      // Blocks are 32 px wide, so (2 * bx + 1) * 16 is the block's centre, and the hash moves it
      // by -4..4 px. Block 3 gives 112, hence 108..116.
      p.x = double((2 * bx + 1) * 16 + ((h >> 10) % 9) - 4);
      p.y = double((2 * by + 1) * 16 + ((h >> 14) % 9) - 4);
      p.radius = (double((h >> 18) % 100) / 100 + 1.6) * 16;
      p.phase = double((h >> 4) % 1000) / 1000;
      p.strength = 1;
      patches.push_back(p);
      if (patches.size() >= limit) return;
    }
  };
  scan(ground);
  // scan tests the limit only after a push, so running it on a full list would add one patch too
  // many.
  if (patches.size() < limit) scan(water);
  return patches;
}

double HallowmereHaunt::eyeGlint(int64_t x, int64_t y, double t) {
  const double period = double(_hash(x, y, 5) % 1000) / 1000 * 5 + 4;
  double p = std::fmod(t + double(_hash(x, y, 6) % 1000) / 1000 * period, period);
  // fmod keeps the sign of its first argument, so a negative time has to be lifted back into
  // 0..period.
  if (p < 0) p += period;
  return p < 0.25 ? std::sin(M_PI * p / 0.25) : 0;
}

const FogField& FogField::empty() {
  static const FogField e;
  return e;
}

FogField FogField::build(const LayerMatrix* ground, const LayerMatrix* water, int64_t minX, int64_t minY,
                         int64_t maxX, int64_t maxY) {
  if ((!ground && !water) || maxX - minX + 13 <= 0 || maxY - minY + 13 <= 0) return empty();
  FogField f;
  f.originX = minX - kMargin;
  f.originY = minY - kMargin;
  // 13 is the inclusive +1 plus a margin of 6 on both sides: cells 10..19 give a width of 22 with
  // originX 4.
  f.width = maxX - minX + 13;
  f.height = maxY - minY + 13;
  const size_t n = size_t(f.width * f.height);
  f.depth.assign(n, 0);
  f.sea.assign(n, 0);
  const int64_t rows = std::max(ground ? ground->height() : 0, water ? water->height() : 0);
  const auto read = [](const LayerMatrix* m, int64_t x, int64_t y) -> int64_t {
    return m && m->contains(x, y) ? m->cell(x, y) : -1;
  };
  for (int64_t j = 0; j < f.height; ++j)
    for (int64_t i = 0; i < f.width; ++i) {
      const int64_t x = f.originX + i, y = f.originY + j;
      const int64_t w = read(water, x, y), g = read(ground, x, y);
      const bool openSea = y < 0 || y >= rows || (w < 0 && g < 0) || haIn(w, 5800, 5854);
      const bool fog = openSea || HallowmereHaunt::isFogGid(w) || (g >= 0 && HallowmereHaunt::isFogGid(g));
      const size_t k = size_t(i + j * f.width);
      f.depth[k] = fog ? kMaxDepth : 0;
      f.sea[k] = openSea ? 1 : 0;
    }
  const int64_t W = f.width, H = f.height;
  auto& d = f.depth;
  for (int64_t y = 0; y < H; ++y)
    for (int64_t x = 0; x < W; ++x) {
      // First of two passes. It takes distances from the left and upper neighbours, the second
      // from the right and lower ones; together they give the distance in king's moves to the
      // nearest clear cell, capped at 6.
      uint8_t& v = d[size_t(x + y * W)];
      if (v == 0) continue;
      if (x > 0) v = std::min<uint8_t>(v, d[size_t(x - 1 + y * W)] + 1);
      if (y > 0) {
        v = std::min<uint8_t>(v, d[size_t(x + (y - 1) * W)] + 1);
        if (x > 0) v = std::min<uint8_t>(v, d[size_t(x - 1 + (y - 1) * W)] + 1);
        if (x < W - 1) v = std::min<uint8_t>(v, d[size_t(x + 1 + (y - 1) * W)] + 1);
      }
    }
  for (int64_t y = H - 1; y >= 0; --y)
    for (int64_t x = W - 1; x >= 0; --x) {
      uint8_t& v = d[size_t(x + y * W)];
      if (v == 0) continue;
      if (x < W - 1) v = std::min<uint8_t>(v, d[size_t(x + 1 + y * W)] + 1);
      if (y < H - 1) {
        v = std::min<uint8_t>(v, d[size_t(x + (y + 1) * W)] + 1);
        if (x < W - 1) v = std::min<uint8_t>(v, d[size_t(x + 1 + (y + 1) * W)] + 1);
        if (x > 0) v = std::min<uint8_t>(v, d[size_t(x - 1 + (y + 1) * W)] + 1);
      }
    }
  return f;
}

namespace {
// Rounds toward minus infinity, as the 2x2 blocks of negative cells need.
int64_t haFloorDiv2(int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }
}  // namespace

std::vector<FogPatch> FogField::placeSeaFog(size_t limit, int64_t minX, int64_t minY, int64_t maxX,
                                            int64_t maxY) const {
  std::vector<FogPatch> out;
  if (limit == 0) return out;
  for (int64_t by = haFloorDiv2(minY); by <= haFloorDiv2(maxY); ++by)
    for (int64_t bx = haFloorDiv2(minX); bx <= haFloorDiv2(maxX); ++bx) {
      uint8_t d = 0;
      for (int64_t ty = 2 * by; ty <= 2 * by + 1; ++ty)
        for (int64_t tx = 2 * bx; tx <= 2 * bx + 1; ++tx)
          if (seaAt(tx, ty)) d = std::max(d, depth[index(tx, ty)]);
      if (d == 0) continue;
      const int64_t h = HallowmereHaunt::_hash(bx, by, 21);
      FogPatch p;
      p.x = double((2 * bx + 1) * 16 + ((h >> 10) % 9) - 4);
      p.y = double((2 * by + 1) * 16 + ((h >> 14) % 9) - 4);
      p.radius = (d / 6.0 * 1.1 + 1.7 + double((h >> 18) % 100) / 200) * 16;
      p.phase = double((h >> 4) % 1000) / 1000;
      p.strength = d / 6.0 * 1.15 + 0.45;
      out.push_back(p);
      if (out.size() >= limit) return out;
    }
  return out;
}

std::vector<TileXY> FogField::deepCells(int64_t minX, int64_t minY, int64_t maxX, int64_t maxY) const {
  std::vector<TileXY> out;
  for (int64_t y = minY; y <= maxY; ++y)
    for (int64_t x = minX; x <= maxX; ++x)
      if (contains(x, y) && depth[index(x, y)] > 2) out.push_back({x, y});
  return out;
}

}  // namespace vorthune
