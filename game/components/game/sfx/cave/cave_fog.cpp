#include "components/game/sfx/cave/cave_fog.h"

#include <algorithm>
#include <cmath>

#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/sfx/light_math.h"

namespace vorthune {

namespace {
// Inlined into the density, which calls it twice a vertex.
__attribute__((always_inline)) inline double smoothstepAt(double a, double b, double x) {
  const double t = clampFinite((x - a) / (b - a), 0, 1);
  return t * t * (3 - 2 * t);
}
}  // namespace

double CaveFogField::smoothstep(double a, double b, double x) { return smoothstepAt(a, b, x); }

namespace {
// A lattice corner's hash in unsigned 32-bit arithmetic (the products wrap
// as the 64-bit ones cut to 32 bits did), 0..65535.
inline uint32_t latticeBits(uint32_t n) {
  n &= 0x7FFFFFFFu;
  n = ((n ^ (n >> 13)) * 1274126177u) & 0x7FFFFFFFu;
  return (n ^ (n >> 16)) & 0xFFFFu;
}
constexpr uint32_t kStepI = 374761393u, kStepJ = 668265263u, kStepSeed = 1442695041u;
constexpr double kPerBit = 1.0 / 65535;

// std::floor of a value within 1e15 of 0, inline: on the baseline target
// std::floor is a library call, ten of them a vertex. Below 2^53 the cut to
// an integer is exact, so this is floor's very value.
__attribute__((always_inline)) inline double floorWithin(double v) {
  const double t = double(int64_t(v));
  return t > v ? t - 1 : t;
}

// Inlined into the density, which takes five a vertex.
__attribute__((always_inline)) inline double noiseAt(int64_t seed, double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e15 || std::abs(y) > 1e15) return 0;
  const double fxi = floorWithin(x), fyi = floorWithin(y);
  const int64_t xi = int64_t(fxi), yi = int64_t(fyi);
  const double fx = x - fxi, fy = y - fyi;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  // The four corners share their terms: one step of i or j apart.
  const uint32_t n =
      uint32_t(uint64_t(xi)) * kStepI + uint32_t(uint64_t(yi)) * kStepJ + uint32_t(uint64_t(seed)) * kStepSeed;
  const double a = latticeBits(n) * kPerBit, b = latticeBits(n + kStepI) * kPerBit,
               c = latticeBits(n + kStepJ) * kPerBit, d = latticeBits(n + kStepI + kStepJ) * kPerBit;
  const double top = a + (b - a) * sx, bottom = c + (d - c) * sx;
  return top + (bottom - top) * sy;
}
}  // namespace

double CaveFogField::noise(int64_t seed, double x, double y) { return noiseAt(seed, x, y); }

double CaveFogField::density(double x, double y, double t) {
  const double d = finiteOr(t, 0) * 0.25;
  const double mask = smoothstepAt(0.2, 0.45, noiseAt(101, (x + 0.4 * d) / 34, (y - 0.3 * d) / 34));
  if (!(mask > 0)) return 0;
  const double ax = x / 9, ay = y / 9, c = d / 9;
  const double warp = (noiseAt(7, 0.7 * ax - 0.5 * c, 0.7 * ay + 0.8 * c) - 0.5) * 0.8;
  const double base = noiseAt(0, ax + c + warp, ay + 0.35 * c);
  const double mid = noiseAt(31, 2.1 * ax - 1.6 * c, 2.1 * ay + c);
  const double fine = noiseAt(57, 4.3 * ax + 2.2 * c, 4.3 * ay - 1.4 * c);
  return smoothstepAt(0.35, 0.5, 0.6 * base + 0.28 * mid + 0.12 * fine) * mask;
}

double CaveFogField::playerClear(double distance, double reach) {
  return smoothstep(reach, 3.5 * reach, distance) * 0.65 + 0.35;
}

bool CaveFogLayer::isActive() const {
  if (_ports.enabled && !_ports.enabled()) return false;
  if (!_lighting.active() || _lighting.watchdog.level <= 0) return false;
  if (_lighting.inCave()) return true;
  return _lighting.outdoors() && _ports.huntingGrounds && !_ports.huntingGrounds().empty();
}

double CaveFogLayer::playerLightReach() const {
  const auto light = _ports.playerLight ? _ports.playerLight() : nullptr;
  if (!light) return 0.01;
  const double r = light->radius;
  if (std::isnan(r)) return 0.01;  // a non-number radius reaches nothing
  return r > 0 ? std::min(r, 4096.0) / 4 : 0.01;
}

void CaveFogLayer::update(double dt) {
  if (isActive()) time += clampFinite(dt, 0, 1);
}

void CaveFogLayer::rebuild() {
  _fogCells = 0;
  const LightGrid* grid = _lighting.grid();
  if (!isActive() || !grid) return;
  const LightMesh& mesh = _lighting.mesh();
  const int W = grid->width(), H = grid->height();
  const size_t V = size_t(W + 1) * size_t(H + 1);
  if (mesh.cells <= 0 || mesh.positions.size() < 2 * V || mesh.vertexLight.size() < 3 * V) return;
  if (_fogColors.size() != V) _fogColors.assign(V, 0);
  _scatterA.assign(mesh.vertexLight.begin(), mesh.vertexLight.begin() + std::ptrdiff_t(3 * V));
  _scatterB.resize(3 * V);
  const int cols = W + 1, rows = H + 1;
  for (int pass = 0; pass < 3; ++pass) {
    for (int k = 0; k < rows; ++k)
      for (int l = 0; l < cols; ++l)
        for (int ch = 0; ch < 3; ++ch) {
          auto at = [&](int x) { return _scatterA[size_t(3 * (std::clamp(x, 0, cols - 1) + cols * k) + ch)]; };
          _scatterB[size_t(3 * (l + cols * k) + ch)] = (at(l - 1) + 2 * at(l) + at(l + 1)) / 4;
        }
    for (int k = 0; k < rows; ++k)
      for (int l = 0; l < cols; ++l)
        for (int ch = 0; ch < 3; ++ch) {
          auto at = [&](int y) { return _scatterB[size_t(3 * (l + cols * std::clamp(y, 0, rows - 1)) + ch)]; };
          _scatterA[size_t(3 * (l + cols * k) + ch)] = (at(k - 1) + 2 * at(k) + at(k + 1)) / 4;
        }
  }
  const engine::e2d::Vector2 pos = _ports.playerPosition ? _ports.playerPosition() : engine::e2d::Vector2{};
  const double px0 = pos.x + 8, py0 = pos.y + 8;
  const double reach = playerLightReach();
  const auto light = _ports.playerLight ? _ports.playerLight() : nullptr;
  const double glow = light ? clampFinite(light->intensity, 0, 4) : 0;
  const bool cave = _lighting.inCave();
  const std::vector<engine::e2d::Vector2> grounds =
      cave || !_ports.huntingGrounds ? std::vector<engine::e2d::Vector2>{} : _ports.huntingGrounds();
  const double sky = cave || !_ports.daylight ? 0 : clamp01(_ports.daylight()) * 0.8;
  for (size_t i = 0; i < V; ++i) {
    const double px = mesh.positions[2 * i], py = mesh.positions[2 * i + 1];
    const double dist = std::hypot(px - px0, py - py0) / 16;
    double h = CaveFogField::density(px / 16, py / 16, time) * 0.98 * CaveFogField::playerClear(dist, reach);
    if (!cave && h > 0) {
      double best = 0;
      for (const auto& g : grounds)
        best = std::max(best, 1 - CaveFogField::smoothstep(14, 24, std::hypot(px - (g.x + 0.5) * 16, py - (g.y + 0.5) * 16) / 16));
      h *= 0.4 * best;
    }
    const uint32_t opacity = byteOf(h * 255);
    const double r = _scatterA[3 * i], g = _scatterA[3 * i + 1], b = _scatterA[3 * i + 2];
    const double m = std::max({r, g, b});
    double R = 0, G = 0, B = 0;
    if (m > 0.002) {
      const double k = clamp01(4 * m), v = clamp01(2.4 * m);
      R = ((255 * r / m - 154) * 0.75 * k + 154) * v;
      G = ((255 * g / m - 163) * 0.75 * k + 163) * v;
      B = ((255 * b / m - 174) * 0.75 * k + 174) * v;
    }
    if (sky > 0) R += 154 * sky, G += 163 * sky, B += 174 * sky;
    if (dist < 4.5 * reach) {
      const double f = glow * 0.75 * std::pow(1 - dist / (4.5 * reach), 2);
      R += 154 * f, G += 163 * f, B += 174 * f;
    }
    _fogColors[i] = (opacity << 24) | (byteOf(R) << 16) | (byteOf(G) << 8) | byteOf(B);
  }
  _fogCells = W * H;
}

void CaveFogLayer::render(engine::gfx::Canvas& canvas) {
  rebuild();
  if (_fogCells <= 0) return;
  const LightMesh& mesh = _lighting.mesh();
  _vertices.positions = mesh.positions;
  _vertices.colors = _fogColors;
  _vertices.indices = mesh.indices;
  // Fog is soft: drawn at half resolution, laid over the scene doubled.
  if (engine::gfx::Canvas* fog = _half.begin(canvas, _lighting.view())) {
    fog->drawVertices(_vertices, engine::gfx::BlendMode::dst, engine::gfx::Paint{});
    _half.end(canvas);
  }
}

}  // namespace vorthune
