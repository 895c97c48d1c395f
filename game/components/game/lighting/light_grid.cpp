/*
 * Spreads coloured point lights over a window of 16-pixel tiles and turns the sums into a triangle
 * mesh. A world light becomes a fractional cell position, is split over four neighbouring cells,
 * and each share floods outward on its own before being added to the colour channels. The mesh
 * build then reads those channels, so a frame's lights must all be added after the clear and
 * before the build. Floods share the grid's scratch arrays, so one grid cannot take lights from
 * two threads at once.
 */
#include "components/game/lighting/light_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "components/game/sfx/light_math.h"

namespace vorthune {

LightWindow lightWindowFor(const engine::gfx::Rect& view) {
  LightWindow w;
  const double left = finiteOr(view.left, 0), top = finiteOr(view.top, 0);
  const double vw = std::clamp(finiteOr(view.width(), 0), 0.0, 1e6);
  const double vh = std::clamp(finiteOr(view.height(), 0), 0.0, 1e6);
  w.originX = int(std::clamp(std::floor(left / 16), -1e8, 1e8)) - 8;
  w.originY = int(std::clamp(std::floor(top / 16), -1e8, 1e8)) - 8;
  // The 17 is 8 margin tiles on each side plus one for a view that starts inside a tile: 800
  // pixels wide gives 50 + 17 = 67.
  w.width = int(std::ceil(vw / 16)) + 17;
  w.height = int(std::ceil(vh / 16)) + 17;
  // Keep (W + 1)(H + 1) below 65,536: shrink both sides alike round the centre.
  while ((int64_t(w.width) + 1) * (int64_t(w.height) + 1) > LightGrid::kMaxMeshVertices) {
    const int nw = std::max(1, int(w.width * 0.97)), nh = std::max(1, int(w.height * 0.97));
    w.originX += (w.width - nw) / 2;
    w.originY += (w.height - nh) / 2;
    w.width = nw;
    w.height = nh;
  }
  return w;
}

// Height comes first, and both are ints, so swapped arguments still compile. Negative sizes become
// an empty grid.
LightGrid::LightGrid(int height, int width) : _width(std::max(0, width)), _height(std::max(0, height)) {
  const size_t n = size_t(_width) * size_t(_height);
  red.assign(n, 0);
  green.assign(n, 0);
  blue.assign(n, 0);
  walls.assign(n, 0);
  _level.assign(n, 0);
  _queueCell.assign(n * 8, 0);
  _queueDistance.assign(n * 8, 0);
  _queuePass.assign(n * 8, 0);
  _queueLevel.assign(n * 8, 0);
  _touched.reserve(n);
}

void LightGrid::clear() {
  std::fill(red.begin(), red.end(), 0.f);
  std::fill(green.begin(), green.end(), 0.f);
  std::fill(blue.begin(), blue.end(), 0.f);
}

// Splits the light bilinearly over four cells, so a moving light glides instead of jumping. At cx
// 2.25, cy 3.5 the shares are 0.375, 0.125, 0.375 and 0.125, which add up to the whole intensity.
void LightGrid::addLight(double cx, double cy, double intensity, double radius, double r, double g, double b) {
  if (!(radius > 0) || !(intensity > 0) || !std::isfinite(cx) || !std::isfinite(cy)) return;
  if (!std::isfinite(radius) || !std::isfinite(intensity)) return;
  // Far outside the grid lights nothing, and the cast below stays defined.
  if (std::abs(cx) > 1e7 || std::abs(cy) > 1e7) return;
  r = finiteOr(r, 0);
  g = finiteOr(g, 0);
  b = finiteOr(b, 0);
  const double fx0 = std::floor(cx), fy0 = std::floor(cy);
  const int x0 = int(fx0), y0 = int(fy0);
  const double fx = cx - fx0, fy = cy - fy0;
  flood(x0, y0, radius, r, g, b, (1 - fx) * (1 - fy) * intensity);
  flood(x0 + 1, y0, radius, r, g, b, fx * (1 - fy) * intensity);
  flood(x0, y0 + 1, radius, r, g, b, (1 - fx) * fy * intensity);
  flood(x0 + 1, y0 + 1, radius, r, g, b, fx * fy * intensity);
}

void LightGrid::addWorldLight(uint32_t argb, double intensity, double radius, double worldX, double worldY) {
  // The half tile makes a tile's centre a whole cell number: with origin 0, world x 40 gives 2.5 -
  // 0.5 = cell 2.
  addLight(worldX / 16 - originX - 0.5, worldY / 16 - originY - 0.5, intensity, radius,
           double((argb >> 16) & 0xFF) / 255, double((argb >> 8) & 0xFF) / 255, double(argb & 0xFF) / 255);
}

// Keeps the brightest path to each cell, not the sum of paths. Relies on _level being all zero on
// entry. A start cell outside the grid lights nothing, even if its radius reaches in.
void LightGrid::flood(int x, int y, double radius, double r, double g, double b, double start) {
  if (!(start >= kMinLight) || !inside(x, y)) return;
  const int origin = index(x, y);
  _level[size_t(origin)] = float(start);
  _touched.clear();
  _touched.push_back(origin);
  const size_t capacity = _queueCell.size();
  size_t tail = 0;
  _queueCell[tail] = origin;
  _queueDistance[tail] = 0;
  _queuePass[tail] = 1;
  _queueLevel[tail] = float(start);
  ++tail;
  for (size_t head = 0; head < tail; ++head) {
    const int cell = _queueCell[head];
    // A brighter path reached this cell after the entry was queued, and that later entry spreads
    // it instead.
    if (_queueLevel[head] < _level[size_t(cell)]) continue;
    // The wall is charged on leaving a cell, so a full wall is lit itself but passes nothing on.
    const double pass = double(_queuePass[head]) * (1 - double(walls[size_t(cell)]));
    if (!(pass > 0)) continue;
    const int cx = cell % _width, cy = cell / _width;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        const int nx = cx + dx, ny = cy + dy;
        if (!inside(nx, ny)) continue;
        const double d = double(_queueDistance[head]) + ((dx != 0 && dy != 0) ? 1.41421356 : 1.0);
        if (d >= radius) continue;
        const double u = 1 - d / radius;
        // Smoothstep fall-off: at distance 2 of radius 4, u is 0.5 and half the start light
        // remains.
        const double light = u * u * (3 - 2 * u) * start * pass;
        if (light < kMinLight) continue;
        const int n = index(nx, ny);
        if (!(light > double(_level[size_t(n)]))) continue;
        // Zero means not reached yet; stored levels are at least kMinLight, so a cell is listed
        // once.
        if (_level[size_t(n)] == 0) _touched.push_back(n);
        _level[size_t(n)] = float(light);
        // With the queue full, the cell keeps its light but spreads it no further.
        if (tail < capacity) {
          _queueCell[tail] = n;
          _queueDistance[tail] = float(d);
          _queuePass[tail] = float(pass);
          _queueLevel[tail] = float(light);
          ++tail;
        }
      }
    }
  }
  for (int cell : _touched) {
    const float level = _level[size_t(cell)];
    red[size_t(cell)] += float(r) * level;
    green[size_t(cell)] += float(g) * level;
    blue[size_t(cell)] += float(b) * level;
    // Restores the all-zero state the next flood needs, touching only the cells this one lit.
    _level[size_t(cell)] = 0;
  }
}

bool LightMesh::builtFrom(const LightGrid& grid) const {
  if (_builtW != grid.width() || _builtH != grid.height() || _builtX != grid.originX || _builtY != grid.originY)
    return false;
  // Bit for bit: the same inputs give the same corners.
  const size_t n = size_t(grid.cellCount());
  // The copy holds all red, then all green, then all blue; the size check above must pass first
  // for the lengths to agree.
  const float* kept = _builtLight.data();
  for (const std::vector<float>* channel : {&grid.red, &grid.green, &grid.blue}) {
    if (std::memcmp(kept, channel->data(), n * sizeof(float)) != 0) return false;
    kept += n;
  }
  return true;
}

void LightMesh::build(const LightGrid& grid) {
  const int W = grid.width(), H = grid.height();
  const int64_t vertices = (int64_t(W) + 1) * (int64_t(H) + 1);
  if (W <= 0 || H <= 0 || vertices > LightGrid::kMaxMeshVertices) {
    if (cells != 0) ++version;
    // Zero cells also makes the next valid build refill the cleared indices.
    cells = 0;
    indices.clear();
    _builtW = -1;  // no mesh stands for any grid
    return;
  }
  const size_t V = size_t(vertices);
  if (builtFrom(grid)) return;
  bool changed = false;
  // Writes through this helper decide whether the version moves; vertexLight is written directly
  // and does not count.
  const auto set = [&changed](auto& slot, auto value) {
    if (slot == value) return;
    slot = value;
    changed = true;
  };
  if (cells != W * H || positions.size() != 2 * V) {
    changed = true;
    positions.assign(2 * V, 0);
    holeColors.assign(V, 0);
    tintColors.assign(V, 0);
    vertexLight.assign(3 * V, 0);
    indices.resize(size_t(6) * size_t(W) * size_t(H));
    size_t i = 0;
    for (int j = 0; j < H; ++j) {
      for (int k = 0; k < W; ++k) {
        const int c = k + (W + 1) * j;
        // Two triangles per cell: in a grid 3 wide, cell 0 uses corners 0, 1, 4 and 1, 5, 4. The
        // vertex cap keeps every index within 16 bits.
        for (int v : {c, c + 1, c + W + 1, c + 1, c + W + 2, c + W + 1}) indices[i++] = uint16_t(v);
      }
    }
    cells = W * H;
  }
  for (int k = 0; k <= H; ++k) {
    for (int l = 0; l <= W; ++l) {
      const size_t v = size_t(l + (W + 1) * k);
      set(positions[2 * v], float((grid.originX + l) * 16));
      set(positions[2 * v + 1], float((grid.originY + k) * 16));
      double R = 0, G = 0, B = 0;
      int n = 0;
      for (int dy = -1; dy <= 0; ++dy) {
        for (int dx = -1; dx <= 0; ++dx) {
          const int x = l + dx, y = k + dy;
          if (!grid.inside(x, y)) continue;
          const size_t c = size_t(grid.index(x, y));
          R += grid.red[c];
          G += grid.green[c];
          B += grid.blue[c];
          ++n;
        }
      }
      // Dividing by the cells found, one at a grid corner and two along an edge, keeps the border
      // from darkening.
      if (n > 0) {
        R /= n;
        G /= n;
        B /= n;
      }
      const double c = std::max({R, G, B});
      // Saturating curve: summed light may pass 1, but e stays within 0..1. A peak of 1 gives
      // about 0.73, and a hole alpha near 176.
      const double e = c > 0 ? 1 - std::exp(-1.3 * c) : 0;
      set(holeColors[v], (byteOf(e * 0.95 * 255) << 24) | 0x00FFFFFFu);
      // Scales down only when the peak exceeds 1, keeping the hue: 2, 1, 0 becomes 1, 0.5, 0.
      const double s = c > 0 ? 1 / std::max(c, 1.0) : 0;
      set(tintColors[v], (byteOf(e * 0.38 * 255) << 24) | (byteOf(R * s * 255) << 16) | (byteOf(G * s * 255) << 8) |
                             byteOf(B * s * 255));
      vertexLight[3 * v] = float(c > 0 ? R * e / c : 0);
      vertexLight[3 * v + 1] = float(c > 0 ? G * e / c : 0);
      vertexLight[3 * v + 2] = float(c > 0 ? B * e / c : 0);
    }
  }
  if (changed) ++version;
  _builtW = W;
  _builtH = H;
  _builtX = grid.originX;
  _builtY = grid.originY;
  _builtLight.clear();
  for (const std::vector<float>* channel : {&grid.red, &grid.green, &grid.blue})
    _builtLight.insert(_builtLight.end(), channel->begin(), channel->end());
}

}  // namespace vorthune
