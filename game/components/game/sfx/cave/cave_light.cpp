/*
 * Turns a floor's cracks into beams and pool lights, and keeps a set of drifting motes that take
 * their brightness from the light around them. A floor change rebuilds beams and lights from a
 * hash of the floor and its tiles. After that each update first brings the pool lights in line
 * with whether the layer is active, then moves, respawns and relights the motes, and render draws
 * what the update left behind. The mote arrays run in parallel: index i is one mote in all of
 * them, and entries from the mote count upwards are spare storage.
 */
#include "components/game/sfx/cave/cave_light.h"

#include <algorithm>
#include <cmath>

#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/sfx/light_math.h"
#include "components/game/sfx/rect_batch.h"

namespace vorthune {

using engine::gfx::Rect;

namespace {
// A 16-bit hash of a 32-bit value (wrapping arithmetic).
uint32_t hash16(uint32_t n) {
  // Masking to 31 bits before and after the multiply keeps the value non-negative as a signed
  // number too. The result runs from 0 to 65535 inclusive, so dividing by 65535 can give exactly
  // 1.
  n &= 0x7FFFFFFFu;
  n = ((n ^ (n >> 13)) * 1274126177u) & 0x7FFFFFFFu;
  return (n ^ (n >> 16)) & 0xFFFFu;
}

// Ground must be present and above 0. A missing obstacle matrix, or a tile outside it, blocks
// nothing.
bool openTile(const LayerMatrix& ground, const LayerMatrix* obstacles, int64_t x, int64_t y) {
  if (!ground.contains(x, y) || ground.cell(x, y) <= 0) return false;
  return !(obstacles && obstacles->contains(x, y) && obstacles->cell(x, y) > 0);
}
}  // namespace

// Chunks are scanned row by row and each gives its first fitting tile, so the order and the result
// depend on nothing but the arguments. Edge chunks may reach past the map; openTile rejects those
// tiles.
std::vector<CaveCrack> CaveLightPlacement::cracks(const LayerMatrix* ground, const LayerMatrix* obstacles,
                                                  int64_t floorId) {
  std::vector<CaveCrack> out;
  if (!ground || ground->empty()) return out;
  const int64_t rows = ground->height(), cols = ground->width();
  const uint32_t floor = uint32_t(floorId);
  for (int64_t cy = 0; 16 * cy < rows; ++cy) {
    for (int64_t cx = 0; 16 * cx < cols; ++cx) {
      const uint32_t g = uint32_t(cy) * 668265263u + uint32_t(cx) * 374761393u;
      // About 45 % of the chunks go on to look for a tile; the rest stay dark whatever their
      // ground looks like.
      if (double(hash16(floor * 1442695041u + g)) / 65535 >= 0.45) continue;
      // Six tries a chunk, each with its own hash through i. A chunk where all six fail gets no
      // crack.
      for (uint32_t i = 0; i < 6; ++i) {
        const auto local = [&](uint32_t salt) {
          // The hash can reach 65535, which gives 1 * 16 = 16, one tile into the next chunk; the
          // clamp below brings it back to 15.
          const double v = std::floor(double(hash16((floor + i + salt) * 1442695041u + g)) / 65535 * 16);
          return int64_t(std::clamp(v, 0.0, 15.0));
        };
        const int64_t x = 16 * cx + local(17), y = 16 * cy + local(41);
        if (openTile(*ground, obstacles, x, y) && openTile(*ground, obstacles, x, y + 1) &&
            openTile(*ground, obstacles, x, y + 2)) {
          out.push_back({x, y});
          break;
        }
      }
    }
  }
  return out;
}

CaveLightLayer::CaveLightLayer(const EnhancedLightingLayer& lighting, LightSources& sfx,
                               std::shared_ptr<AmbientScene> scene, uint32_t seed)
    : Component(kPriority), _lighting(lighting), _sfx(sfx), _scene(std::move(scene)), _rng(seed) {}

CaveLightLayer::~CaveLightLayer() = default;

uint32_t CaveLightLayer::poolArgb(double daylight) {
  const double s = clamp01(daylight);
  return (byteOf((s * 0.6 + 0.4) * 0.2 * 255) << 24) | kBeamRgb;
}

// Levels outside 0..3 take the nearest end: -1 gives 0 motes, 7 gives 140.
int CaveLightLayer::moteTarget(int level) {
  static constexpr int targets[] = {0, 50, 90, 140};
  return targets[std::clamp(level, 0, 3)];
}

double CaveLightLayer::daylight() const { return clamp01(Daylight::strengthAt(_scene->hour())); }

bool CaveLightLayer::isActive() const { return _scene->caveLightShown() && _caveLit && _lighting.active(); }

// The flag stands for the whole list: either every pool light is registered or none is. Lights
// must therefore be added or dropped while the flag is false, as setFloor and removePoolLights do;
// a light added while it is true would never be registered.
void CaveLightLayer::showPoolLights(bool shown) {
  if (shown == _poolsShown) return;
  _poolsShown = shown;
  for (const auto& light : _poolLights) {
    if (shown)
      _sfx.registerLightSource(light);
    else
      _sfx.removeLightSource(light);
  }
}

void CaveLightLayer::removePoolLights() {
  // Deregister before clearing, since the list is what showPoolLights walks to take the lights
  // out.
  showPoolLights(false);
  _poolLights.clear();
  _anchors.clear();
}

void CaveLightLayer::onRemove() { removePoolLights(); }

// The old lights go first, even when the new floor is unlit. Zeroing the mote count makes the next
// active update seed a fresh set from the new floor's beams.
void CaveLightLayer::setFloor(bool caveLit, int64_t floorId, const MoodRef& mood) {
  removePoolLights();
  _floorId = floorId;
  _caveLit = caveLit;
  _fiery = mood && mood->particle == MoodParticle::vyre;
  _moteCount = 0;
  _shafts.clear();
  if (!caveLit) return;
  const auto cracks = CaveLightPlacement::cracks(_scene->ground(), _scene->obstacles(), floorId);
  for (const CaveCrack& c : cracks) {
    const uint64_t mixed = (uint64_t(c.x) * 73856093u) ^ (uint64_t(c.y) * 19349663u) ^ uint64_t(floorId);
    const int64_t h = int64_t(mixed);
    // Takes the absolute value in unsigned arithmetic, because negating the lowest int64 would
    // overflow. f then falls in 0..0.999 and sets both the beam's width and its phase.
    const uint64_t magnitude = h < 0 ? uint64_t(0) - uint64_t(h) : uint64_t(h);
    const double f = double(magnitude % 1000) / 1000;
    // The beam starts 2.5 tiles above the crack tile and is 64 px long. For a crack at tile (10,
    // 20) it starts at x 168, y 280 and ends at y 344, half a tile below the crack tile's lower
    // edge.
    _shafts.push_back({(double(c.x) + 0.5) * 16, (double(c.y) - 2.5) * 16, f * 8 + 14, 64, f});
  }
  const uint32_t pool = poolArgb(daylight());
  for (const CaveCrack& c : cracks) {
    // The light's centre falls on the middle of the crack tile's lower edge.
    auto anchor = std::make_shared<engine::e2d::PositionComponent>(
        engine::e2d::Vector2(16 * double(c.x), 16 * double(c.y) + 8));
    auto light = std::make_shared<LightEffect>(anchor, 2, pool, true);
    _anchors.push_back(anchor);
    _poolLights.push_back(light);
  }
  showPoolLights(isActive());
}

// An index beyond the live motes is ignored. Velocity is zeroed, but the next update still adds
// the sideways sway.
void CaveLightLayer::placeMote(size_t i, double x, double y, double age, double life) {
  if (i >= _moteCount) return;
  _moteX[i] = float(x), _moteY[i] = float(y), _moteAge[i] = float(age), _moteLife[i] = float(life);
  _moteVx[i] = _moteVy[i] = 0;
  lightMote(i);
}

// Sets position, speed, age and life but not the light, so the caller must run lightMote
// afterwards. About 35 % start around a beam, up to 0.7 of its width to either side. A beam
// outside the area can be picked too; the bounds check in update then respawns the mote on the
// next step.
void CaveLightLayer::spawnMote(size_t i, const Rect& area) {
  if (!_shafts.empty() && random() < 0.35) {
    const SunShaft& s = _shafts[std::min(_shafts.size() - 1, size_t(random() * double(_shafts.size())))];
    _moteX[i] = float(s.x + (random() - 0.5) * s.shaftWidth * 1.4);
    _moteY[i] = float(s.y + random() * s.shaftLength);
  } else {
    _moteX[i] = float(area.left + random() * area.width());
    _moteY[i] = float(area.top + random() * area.height());
  }
  if (_fiery) {
    _moteVx[i] = float((random() - 0.5) * 3);
    _moteVy[i] = float(-(random() * 4 + 2));  // rising like sparks
  } else {
    _moteVx[i] = float((random() - 0.5) * 2.4);
    _moteVy[i] = float(random() * 0.9 + 0.3);  // sinking slowly
  }
  _moteAge[i] = 0;
  _moteLife[i] = float(random() * 8 + 6);
}

void CaveLightLayer::update(double dt) {
  // Pool lights shine only with the beams: left in the compositor with the
  // layer or its option off, they would cut holes in the dark for nothing.
  showPoolLights(isActive());
  if (!isActive()) {
    // Dropping the motes here means a layer that comes back seeds them anew with mixed ages,
    // instead of resuming old positions in a view that may have moved.
    _moteCount = 0;
    return;
  }
  // A long stall counts as one second at most, so motes don't leap across the view.
  dt = clampFinite(dt, 0, 1);
  time += dt;
  const uint32_t pool = poolArgb(daylight());
  for (const auto& light : _poolLights)
    if (light->baseColor != pool) light->baseColor = pool;
  const size_t target = size_t(moteTarget(_lighting.watchdog.level));
  // The 32 px margin lets motes appear and vanish outside the view.
  const Rect area = _lighting.view().inflate(32);
  // The arrays grow but are not shrunk, so a falling target costs no reallocation when it rises
  // again.
  if (_moteX.size() < target) {
    for (auto* v : {&_moteX, &_moteY, &_moteVx, &_moteVy, &_moteAge, &_moteLife, &_moteLight}) v->resize(target);
    _moteArgb.resize(target);
  }
  while (_moteCount < target) {
    spawnMote(_moteCount, area);
    _moteAge[_moteCount] = float(random() * _moteLife[_moteCount]);  // not all born at once
    ++_moteCount;
  }
  // The surplus goes from the end: falling from level 3 to level 1 keeps the first 50 of 140.
  if (target < _moteCount) _moteCount = target;
  for (size_t i = 0; i < _moteCount; ++i) {
    _moteAge[i] += float(dt);
    // The sway peaks at 1.2 px a second; the 1.3 * i term shifts each mote's phase so that they
    // don't swing in step.
    _moteX[i] += float((_moteVx[i] + std::sin(0.7 * time + 1.3 * double(i)) * 1.2) * dt);
    _moteY[i] += float(_moteVy[i] * dt);
    const double x = _moteX[i], y = _moteY[i];
    if (_moteAge[i] >= _moteLife[i] || x < area.left || x >= area.right || y < area.top || y >= area.bottom)
      spawnMote(i, area);
    lightMote(i);
  }
}

void CaveLightLayer::lightMote(size_t i) {
  // Dark until proven lit: every early return below leaves 0, which render skips.
  _moteLight[i] = 0;
  const LightGrid* grid = _lighting.grid();
  const LightMesh& mesh = _lighting.mesh();
  if (!grid) return;
  const double x = _moteX[i], y = _moteY[i];
  const double vx = nearest(x / 16) - grid->originX, vy = nearest(y / 16) - grid->originY;
  // Written as a negated test so that a NaN position is turned away as well, before the casts to
  // size_t. Equality with width and height is allowed because corners outnumber tiles by one each
  // way.
  if (!(vx >= 0 && vy >= 0 && vx <= grid->width() && vy <= grid->height())) return;
  // Corners are stored row by row, width + 1 to a row. On a grid 20 wide, corner (3, 2) is 3 + 21
  // * 2 = 45, and its light is at floats 135 to 137.
  const size_t v = size_t(vx) + size_t(grid->width() + 1) * size_t(vy);
  if (3 * v + 2 >= mesh.vertexLight.size()) return;
  const double r = mesh.vertexLight[3 * v], g = mesh.vertexLight[3 * v + 1], b = mesh.vertexLight[3 * v + 2];
  const double m = std::max({r, g, b});
  double beam = 0;
  // Overlapping beams don't add up; the strongest one counts. The 0.12 slope must match the one
  // render passes to the mesh, or motes would glow beside the drawn beam.
  for (const SunShaft& s : _shafts) {
    if (y < s.y || y > s.y + s.shaftLength) continue;
    beam = std::max(beam, s.lightAt(x, y, 0.12, 0));
  }
  beam *= (daylight() * 0.6 + 0.4) * 0.5;
  const double l = std::max(m, beam);
  if (!(l > 0.03)) return;
  const double f = _moteLife[i] > 0 ? clamp01(_moteAge[i] / _moteLife[i]) : 1;
  // Fades in over the first quarter of the life and out over the last: at f = 0.125 the factor is
  // 0.5. A life of 0 gives f = 1 and so a dark mote.
  const double envelope = std::min({4 * f, 4 * (1 - f), 1.0});
  _moteLight[i] = float(clamp01((l - 0.03) * 3) * 0.85 * envelope);
  if (m >= beam) {
    uint32_t rgb = 0;
    // Keeps the light's hue but lifts it towards white: the strongest channel becomes 255 and an
    // absent one 150.
    for (double c : {r, g, b}) rgb = (rgb << 8) | byteOf((m > 0.002 ? c / m : 1) * 105 + 150);
    _moteArgb[i] = rgb;
  } else {
    _moteArgb[i] = kBeamRgb;
  }
}

void CaveLightLayer::render(engine::gfx::Canvas& canvas) {
  if (!isActive()) return;
  const double base = (daylight() * 0.6 + 0.4) * 0.3;
  const Rect view = _lighting.view();
  _visible.clear();
  for (const SunShaft& s : _shafts) {
    // Two widths of margin cover the lean: at the bottom a beam reaches 0.7 of its width plus 0.12
    // * 64 = 7.7 px from its top centre, which is less than two widths for beams 14 px wide or
    // more.
    if (s.x + 2 * s.shaftWidth < view.left || s.x - 2 * s.shaftWidth > view.right) continue;
    if (s.y + s.shaftLength < view.top || s.y > view.bottom) continue;
    _visible.push_back(s);
  }
  // The callback's index counts within _visible, not _shafts. Each beam breathes between 0.7 and 1
  // of its strength, offset by its phase so that neighbours don't pulse together.
  _mesh.render(
      canvas, _visible,
      [&](size_t i) {
        const double p = _visible[i].phase;
        return base * (0.25 * p + 0.75) * (std::sin(0.5 * time + 11 * p) * 0.15 + 0.85);
      },
      0xFFD8E6FF, 0.12, true);
  size_t n = 0;
  // This test must stay the same as the one in the fill loop, since n sizes the buffers that the
  // loop fills.
  for (size_t i = 0; i < _moteCount; ++i) n += _moteLight[i] > 0.01f;
  if (n == 0) return;
  _quads.positions.resize(8 * n);
  _quads.colors.resize(4 * n);
  fillQuadIndices(_quads.indices, n);
  size_t k = 0;
  for (size_t i = 0; i < _moteCount && k < n; ++i) {
    if (!(_moteLight[i] > 0.01f)) continue;
    // Snapped to whole pixels, so a mote is one crisp 1 x 1 square.
    const float x = std::floor(_moteX[i]), y = std::floor(_moteY[i]);
    const float corners[] = {x, y, x + 1, y, x, y + 1, x + 1, y + 1};
    std::copy(std::begin(corners), std::end(corners), _quads.positions.begin() + ptrdiff_t(8 * k));
    const uint32_t c = (byteOf(double(_moteLight[i]) * 255) << 24) | (_moteArgb[i] & 0xFFFFFFu);
    std::fill_n(_quads.colors.begin() + ptrdiff_t(4 * k), 4, c);
    ++k;
  }
  engine::gfx::Paint p;
  p.blendMode = engine::gfx::BlendMode::plus;
  canvas.drawVertices(_quads, engine::gfx::BlendMode::dst, p);
}

}  // namespace vorthune
