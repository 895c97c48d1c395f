// The lighting layer's light grid: walls, tile lights, the steady and ambient
// seeds and the mesh the darkness pass draws.
#include "components/game/lighting/enhanced_lighting_layer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "components/game/lighting/biome_ground_ambient.h"
#include "components/game/sfx/light_math.h"
#include "components/game/sfx/sfx.h"
#include "platform/gfx/vertices.h"
#include "core/cached_floor_map.h"

namespace vorthune {

using engine::gfx::BlendMode;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

void EnhancedLightingLayer::readWalls() {
  // With no obstacle rows at all, every cell of the grid becomes a wall.
  const LayerMatrix* rows = _world->obstacles();
  LightGrid& g = *_grid;
  for (int j = 0; j < g.height(); ++j) {
    for (int i = 0; i < g.width(); ++i) {
      const int64_t x = int64_t(g.originX) + i, y = int64_t(g.originY) + j;
      // Outside the rows counts as a wall; 0 and the marker gids -1..-3 pass.
      const int64_t v = rows && rows->contains(x, y) ? rows->cell(x, y) : 1;
      g.walls[size_t(g.index(i, j))] = (v == 0 || v == -1 || v == -2 || v == -3) ? 0.f : 1.f;
    }
  }
}

int EnhancedLightingLayer::tileGlowCap(int level) {
  static constexpr int caps[] = {24, 48, 96, 96};
  // Levels 2 and 3 share one cap, so moving between them leaves the tile window equal.
  return caps[std::clamp(level, 0, 3)];
}

// Collects the glowing tiles near the view into _tileLights, and does so again only when the tile
// window or the cap changes. A new mood must reset _tileWindow, as releaseEnvironment does, since
// the window does not name the mood.
void EnhancedLightingLayer::scanTileLights(const Rect& view, int level) {
  const auto tile = [](double v, bool up) {
    const double t = up ? std::ceil(finiteOr(v, 0) / 16) : std::floor(finiteOr(v, 0) / 16);
    // Clamped before the cast, because converting a double beyond the integer's range is
    // undefined.
    return int64_t(clampFinite(t, -1e9, 1e9));
  };
  // Four tiles round the view; the far edges follow the near ones so that
  // panning by less than a tile keeps the window (and the steady light).
  const int64_t x0 = tile(view.left, false) - 4, y0 = tile(view.top, false) - 4;
  // A view 320 pixels wide with its left at 100 spans tiles 2 to 30; at 110 it still does, as both
  // lefts lie in tile 6.
  const TileWindow w{x0, y0, x0 + tile(view.width(), true) + 8, y0 + tile(view.height(), true) + 8,
                     tileGlowCap(level)};
  if (_tileWindow && *_tileWindow == w) return;
  _tileWindow = w;
  // The generation is part of the steady light's key, so a new scan forces that light to be seeded
  // again.
  ++_envGeneration;
  _tileLights.clear();
  const TileGlowLookup& lookup = _state.mood()->glowLookup();
  const std::vector<const LayerMatrix*> layers = _world->tileLayers();
  // One light per 2 x 2 bucket: the first glowing tile found (lower layer,
  // upper row, left column) stands for its neighbours.
  _bucketSeen.clear();
  for (const LayerMatrix* layer : layers) {
    if (!layer) continue;
    const int64_t yEnd = std::min(w.y1, layer->height() - 1), xEnd = std::min(w.x1, layer->width() - 1);
    for (int64_t y = std::max<int64_t>(w.y0, 0); y <= yEnd; ++y) {
      for (int64_t x = std::max<int64_t>(w.x0, 0); x <= xEnd; ++x) {
        const auto glow = lookup.at(layer->cell(x, y), x, y);
        if (!glow) continue;
        // Coordinates are at least 0 here, so division rounds evenly. Tiles (5, 8) and (4, 9) both
        // give 4 * 65536 + 2. The key stays unique while x / 2 is below 65536.
        const int64_t bucket = (y / 2) * 65536 + (x / 2);
        if (!_bucketSeen.insert(bucket).second) continue;
        // Phase and hue come from the position alone: neighbours differ, yet a rescan gives a tile
        // the same look. Tile (1, 0) has phase 0.37, and the fraction 0.701 of 2.701 turns its hue
        // by 10.05.
        const double phase = 0.37 * double(x) + 0.91 * double(y);
        const double turn = (7.3 * phase - std::floor(7.3 * phase) - 0.5) * 50;
        _tileLights.push_back({x, y, *glow, phase, glow->radius, hueShiftArgb(glow->argb, turn)});
      }
    }
  }
  if (_tileLights.size() > size_t(w.cap)) {
    const double cx = view.center().x / 16, cy = view.center().y / 16;
    const auto d2 = [&](const TileLight& t) {
      const double dx = double(t.x) - cx, dy = double(t.y) - cy;
      return dx * dx + dy * dy;
    };
    // Only the split matters, so a partial selection replaces a full sort: the nearest lights come
    // first in no set order. Distance is taken from the view's centre at the time of the scan;
    // panning inside the same window does not choose again.
    std::nth_element(_tileLights.begin(), _tileLights.begin() + w.cap, _tileLights.end(),
                     [&](const TileLight& a, const TileLight& b) { return d2(a) < d2(b); });
    _tileLights.resize(size_t(w.cap));
  }
}

// Sets the radius for the current time and so must run before buildLightGrid reads it.
void EnhancedLightingLayer::flickerTileLights() {
  const double t = _state.time;
  for (TileLight& l : _tileLights) {
    const double f = l.glow.flicker;
    if (!(f > 0) && !std::isnan(f)) continue;
    const double ff = finiteOr(f, 0);
    // Starts from the glow's own radius each time, so the swing does not add up over frames. The
    // two waves sum to at most 1: at flicker 1 a radius of 4 stays within 3.52 to 4.48.
    l.radius = l.glow.radius * (1 + 0.12 * ff * (0.6 * std::sin(9 * t + l.phase) + 0.4 * std::sin(3 * l.phase + 23 * t)));
  }
}

// Puts the light that does not change with time into the grid, from a stored copy when nothing it
// depends on has changed. It replaces the last frame's colours, so moving lights must be added
// after it.
void EnhancedLightingLayer::seedSteadyLight() {
  LightGrid& g = *_grid;
  const SteadyKey key{{g.originX, g.originY, g.width(), g.height()}, _state.mood().get(), _envStrength, _envGeneration};
  // The walls are compared cell by cell because an obstacle can change while window, mood and
  // strength stay the same.
  if (_steadyKey && *_steadyKey == key && _steadyWalls == g.walls) {
    std::copy(_steadyRed.begin(), _steadyRed.end(), g.red.begin());
    std::copy(_steadyGreen.begin(), _steadyGreen.end(), g.green.begin());
    std::copy(_steadyBlue.begin(), _steadyBlue.end(), g.blue.begin());
    return;
  }
  ++_steadyBuilds;
  g.clear();
  seedGroundAmbient();
  for (const TileLight& t : _tileLights) {
    // The exact opposite of the test in buildLightGrid, so each tile light is added once: steady
    // ones here, flickering or NaN ones there. Change both together.
    if (t.glow.flicker > 0 || std::isnan(t.glow.flicker)) continue;
    g.addLight(double(t.x - g.originX), double(t.y - g.originY), 0.7, t.glow.radius,
               double((t.argb >> 16) & 0xFF) / 255, double((t.argb >> 8) & 0xFF) / 255, double(t.argb & 0xFF) / 255);
  }
  // Copied before any moving light is added; otherwise that light would be stored and come back on
  // later frames.
  _steadyRed = g.red;
  _steadyGreen = g.green;
  _steadyBlue = g.blue;
  _steadyWalls = g.walls;
  _steadyKey = key;
}

void EnhancedLightingLayer::seedGroundAmbient() {
  LightGrid& g = *_grid;
  const std::array<int64_t, 4> key{g.originX, g.originY, g.width(), g.height()};
  // Strength is left out of this key: the stored ambient is unscaled and multiplied below, so a
  // change of strength alone needs no refill.
  if (!_ambientKey || *_ambientKey != key || _ambientMood != _state.mood()) {
    _ambientKey = key;
    _ambientMood = _state.mood();
    fillGroundAmbient();
  }
  if (!_hasGroundAmbient) return;
  const float k = float(_envStrength);
  for (size_t i = 0; i < g.red.size(); ++i) {
    g.red[i] += _ambientRed[i] * k;
    g.green[i] += _ambientGreen[i] * k;
    g.blue[i] += _ambientBlue[i] * k;
  }
}

// Rebuilds the unscaled ambient for the grid's window: first from the tiles' biomes, then from the
// mood's glow areas, whose writes replace the tiles' on cells they share.
void EnhancedLightingLayer::fillGroundAmbient() {
  LightGrid& g = *_grid;
  const size_t cells = g.red.size();
  _ambientRed.assign(cells, 0.f);
  _ambientGreen.assign(cells, 0.f);
  _ambientBlue.assign(cells, 0.f);
  _hasGroundAmbient = false;
  const std::vector<const LayerMatrix*> layers = _world->tileLayers();
  const MoodRef& mood = _ambientMood;
  const auto& table = BiomeGroundAmbient::table(_moods);
  // A later layer's tile overwrites an earlier one's on the same cell.
  const auto fill = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1, auto&& ambientOf) {
    for (const LayerMatrix* layer : layers) {
      if (!layer) continue;
      const int64_t ys = std::max<int64_t>(y0, 0), ye = std::min(y1, layer->height() - 1);
      const int64_t xs = std::max<int64_t>(x0, 0), xe = std::min(x1, layer->width() - 1);
      for (int64_t y = ys; y <= ye; ++y)
        for (int64_t x = xs; x <= xe; ++x) {
          // Null leaves the cell with whatever an earlier layer or pass wrote there.
          GroundAmbient* a = ambientOf(layer->cell(x, y));
          if (!a) continue;
          // The index holds only because each rectangle given to fill lies inside the grid; a cell
          // outside would write to the wrong place.
          BiomeGroundAmbient::writeShimmer(*a, x, y, _ambientRed.data(), _ambientGreen.data(), _ambientBlue.data(),
                                           size_t(g.index(int(x - g.originX), int(y - g.originY))));
          _hasGroundAmbient = true;
        }
    }
  };
  // The last column and row are inclusive, hence the minus one, matching the loops in fill.
  const int64_t wx1 = g.originX + g.width() - 1, wy1 = g.originY + g.height() - 1;
  // Tiles of the floor's own biome add nothing.
  fill(g.originX, g.originY, wx1, wy1, [&](int64_t gid) -> GroundAmbient* {
    GroundAmbient* a = gid >= 0 && gid < int64_t(table.size()) ? table[size_t(gid)].get() : nullptr;
    return a && (!mood || a->key != mood->id) ? a : nullptr;
  });
  if (!mood) return;
  for (size_t i = 0; i < mood->glowAreas.size(); ++i) {
    const GlowArea& area = mood->glowAreas[i];
    if (!area.hasAmbient()) continue;
    // Cuts the area down to the grid, which keeps fill's index valid; an area wholly outside ends
    // with its start past its end and is skipped.
    const int64_t x0 = std::max(area.minX, int64_t(g.originX)), y0 = std::max(area.minY, int64_t(g.originY));
    const int64_t x1 = std::min(area.maxX, wx1), y1 = std::min(area.maxY, wy1);
    if (x0 > x1 || y0 > y1) continue;
    // Keeps the ambient in a local reference, as fill works with the raw pointer taken from it.
    const BiomeGroundAmbient::Ref ambient = BiomeGroundAmbient::forArea(mood, i);
    fill(x0, y0, x1, y1, [&](int64_t gid) { return area.onTerrain(gid) ? ambient.get() : nullptr; });
  }
}

// Rebuilds the frame's light from the bottom up: walls, stored steady light, flickering tiles,
// orbs, shaped lights, hued sources, then the mesh. scanTileLights and flickerTileLights must have
// run for this frame.
void EnhancedLightingLayer::buildLightGrid(const Rect& view) {
  const LightWindow w = lightWindowFor(view);
  if (!_grid || _grid->width() != w.width || _grid->height() != w.height) {
    _grid = std::make_unique<LightGrid>(w.height, w.width);
    // A fresh mesh, its version still moving on (the steady layers key on it).
    const int64_t version = _mesh.version;
    _mesh = LightMesh{};
    _mesh.version = version + 1;
  }
  _grid->originX = w.originX;
  _grid->originY = w.originY;
  // Walls come before the steady light, which compares them with its stored copy and would
  // otherwise judge by the previous frame's.
  readWalls();
  seedSteadyLight();
  LightGrid& g = *_grid;
  for (const TileLight& t : _tileLights) {
    if (!(t.glow.flicker > 0) && !std::isnan(t.glow.flicker)) continue;
    const double flicker = finiteOr(t.glow.flicker, 0);
    // The light sits at the tile's centre, so tile 3 gives pixel 56. At flicker 1 its strength
    // moves between 0.595 and 0.805; a NaN flicker counts as 0 and stays at 0.7.
    g.addWorldLight(t.argb, (1 + 0.15 * flicker * std::sin(5 * t.phase + 11 * _state.time)) * 0.7, t.radius,
                    double(t.x) * 16 + 8, double(t.y) * 16 + 8);
  }
  // The mood's orbs light the grid, unless they are its dark blots.
  if (const std::optional<WanderingLight>& w = _state.mood()->wanderingLight; w && !w->noTrail)
    for (const LightOrb& o : _orbs) g.addWorldLight(o.argb, _envStrength * 0.6, o.radius, o.x, o.y);
  addShapedLights(g);
  // Hued light sources; plain holes stay the compositor's alone.
  for (const auto& light : _sfx.lights()) {
    if (!light || !light->applyHue || !(light->safeRadius() > 0) || !light->affectsRect(view)) continue;
    // A source that a shaped light stands in for is left out, or the spot would be lit twice.
    if (!_shapedLights.empty() && replacedByShape(light.get())) continue;
    const auto c = light->centre();
    // The colour's opacity becomes the strength while the colour itself is made opaque: 0.3 gives
    // 0.75, and from 0.48 upwards it stays at 1.2.
    g.addWorldLight(light->baseColor | 0xFF000000u, std::clamp(Color(light->baseColor).opacity() * 2.5, 0.0, 1.2),
                    light->safeRadius(), c.x, c.y);
  }
  // Built last, because light added to the grid afterwards would be absent from this frame's mesh.
  _mesh.build(g);
}

double ShapedLight::fadeNow() const {
  const double f = fade ? fade() : 1;
  // No fade function means full strength; a NaN or infinite result counts as 0, which leaves the
  // light out.
  return std::isfinite(f) ? f : 0;
}

void EnhancedLightingLayer::addShapedLights(LightGrid& g) {
  const double t = _state.time;
  for (const auto& light : _shapedLights) {
    const ShapedLight& s = *light;
    const double fade = s.fadeNow();
    // Tests the centre before it is read below; a light without one adds nothing this frame.
    if (!(fade > 0) || !s.center) continue;
    const engine::e2d::Vector2 c = *s.center;
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) continue;
    if (s.coreRadius > 0) g.addWorldLight(s.coreArgb | 0xFF000000u, s.coreIntensity * fade, s.coreRadius, c.x, c.y);
    for (const LightRing& ring : s.rings) {
      // A zero or negative count skips the loop, so the division by n is not reached with 0; the
      // upper bound limits the work per ring.
      const int64_t n = std::clamp<int64_t>(ring.count, 0, 64);
      for (int64_t l = 0; l < n; ++l) {
        // Spaces the lights evenly and turns the ring by spin radians per second: with a count of
        // 4 they stand a quarter turn apart.
        const double angle = 2 * M_PI * double(l) / double(n) + ring.spin * t;
        // The ring's radius is in tiles and is multiplied by 16 to match the centre's pixels.
        g.addWorldLight(ring.argb | 0xFF000000u, ring.intensity * fade, ring.lightRadius,
                        c.x + std::cos(angle) * ring.radius * 16, c.y + std::sin(angle) * ring.radius * 16);
      }
    }
  }
}

void EnhancedLightingLayer::drawMesh(Canvas& canvas, const std::vector<uint32_t>& colors, BlendMode mode) {
  // Before the first grid, or with an empty mesh, nothing is drawn.
  if (!_grid || _mesh.cells <= 0) return;
  _vertices.positions = _mesh.positions;
  _vertices.colors = colors;
  _vertices.indices = _mesh.indices;
  Paint p;
  // The mode decides what the same mesh does to the canvas: plus adds the tint colours, dstOut
  // cuts the hole colours away.
  p.blendMode = mode;
  canvas.drawVertices(_vertices, BlendMode::dst, p);
}

void EnhancedLightingLayer::paintEnvironmentLights(Canvas& canvas, const Rect&) {
  // The mesh is the one left by the last active update, so a layer that has not yet run, or is
  // switched off, must not paint it.
  if (!_wasActive || !enabled()) return;
  drawMesh(canvas, _mesh.holeColors, BlendMode::dstOut);
}

}  // namespace vorthune
