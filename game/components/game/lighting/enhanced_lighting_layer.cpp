#include "components/game/lighting/enhanced_lighting_layer.h"

#include <algorithm>
#include <cmath>

#include "components/game/effects/glow_port.h"
#include "components/game/sfx/light_math.h"
#include "components/game/sfx/sfx.h"
#include "platform/gfx/vertices.h"
#include "sim/cached_floor_map.h"

namespace vorthune {

using engine::gfx::BlendMode;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

namespace {
EnhancedLightingLayer*& currentLayer() {
  static EnhancedLightingLayer* layer = nullptr;
  return layer;
}

// A fixed flicker phase per tile, so every client and reload flickers alike.
double tilePhase(int64_t x, int64_t y) {
  uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return double(h % 6283u) / 1000.0;
}
}  // namespace

EnhancedLightingLayer::EnhancedLightingLayer(Sfx& sfx, EnhancedLightingPorts ports)
    : Component(kPriority), _sfx(sfx), _ports(std::move(ports)) {
  _moods = _ports.moods ? _ports.moods : BiomeLightMoods::shared(_ports.log);
  _mood = _moods->forFloor({});
}

EnhancedLightingLayer::~EnhancedLightingLayer() {
  if (currentLayer() == this) currentLayer() = nullptr;
}

EnhancedLightingLayer* EnhancedLightingLayer::forSpellFx() {
  return UnclippedFxGate::value() ? nullptr : currentLayer();
}

void EnhancedLightingLayer::addGlowFx(const std::shared_ptr<GlowFx>& effect) {
  if (!effect || UnclippedFxGate::value()) return;
  if (std::find(_glowFx.begin(), _glowFx.end(), effect) != _glowFx.end()) return;
  if (_glowFx.size() >= kMaxGlowFx) {
    auto finished = std::find_if(_glowFx.begin(), _glowFx.end(), [](const auto& e) { return e->done(); });
    _glowFx.erase(finished != _glowFx.end() ? finished : _glowFx.begin());
  }
  _glowFx.push_back(effect);
}

void EnhancedLightingLayer::updateGlowFx(double dt) {
  if (_glowFx.empty()) return;
  const GlowFxContext context{watchdog.level};
  // From the last to the first by index: effects added while this runs land
  // at the end and are first updated on the next frame.
  for (size_t i = _glowFx.size(); i-- > 0;) {
    if (i >= _glowFx.size()) continue;
    const std::shared_ptr<GlowFx> effect = _glowFx[i];
    if (!effect->done()) effect->update(context, dt);
    if (effect->done()) {
      auto it = std::find(_glowFx.begin(), _glowFx.end(), effect);
      if (it != _glowFx.end()) _glowFx.erase(it);
    }
  }
}
bool EnhancedLightingLayer::enhancedActive() { return currentLayer() && currentLayer()->active(); }

bool EnhancedLightingLayer::enabled() const { return !_ports.enabled || _ports.enabled(); }

void EnhancedLightingLayer::onMount() {
  currentLayer() = this;
  _sfx.environmentLightPainter = [this](Canvas& c, const Rect& v) { paintEnvironmentLights(c, v); };
  _sfx.environmentLightOwner = this;
}

void EnhancedLightingLayer::onRemove() {
  if (currentLayer() == this) currentLayer() = nullptr;
  // Another layer may have installed its own painter since.
  if (_sfx.environmentLightOwner == this) {
    _sfx.environmentLightPainter = nullptr;
    _sfx.environmentLightOwner = nullptr;
  }
  _sfx.shadowLift = 0;
  _glowFx.clear();
}

void EnhancedLightingLayer::setFloorMood(const MoodFloorQuery& floor, bool softLights) {
  _inCave = floor.underground && !floor.underwater && !floor.nightReign;
  _outdoors = !floor.underground && !floor.underwater && !floor.nightReign;
  _envStrength = _inCave ? 0.08 : 1.0;
  _mood = _moods->forFloor(floor);
  if (softLights) _mood = BiomeLightMoods::withSoftLights(_mood);
  watchdog.reset();
  _steadyKey.reset();
  _weather.snapNext();
  releaseEnvironment();
}

void EnhancedLightingLayer::releaseEnvironment() {
  _tileLights.clear();
  ++_envGeneration;
  _tileWindow.reset();
  _sfx.shadowLift = 0;
}

void EnhancedLightingLayer::update(double dt) {
  dt = clampFinite(dt, 0, 1);
  if (!enabled()) {
    _glowFx.clear();
    if (_wasActive) releaseEnvironment();
    _wasActive = false;
    return;
  }
  if (!_wasActive) watchdog.reset();
  _wasActive = true;
  _time += dt;
  const std::optional<double> work = _ports.frameWorkMs ? _ports.frameWorkMs() : std::nullopt;
  if (watchdog.tick(dt, work) && _ports.notify) _ports.notify(kDialledDown);
  _view = _ports.view ? _ports.view() : Rect{};
  _sfx.shadowLift = _mood->ambientStrength * _envStrength * (watchdog.level == 0 ? 0.7 : 1);
  buildLightGrid(_view);
  _weather.update(_ports.rainShownHere && _ports.rainShownHere(), dt);
  updateGlowFx(dt);
}

void EnhancedLightingLayer::readWalls() {
  const LayerMatrix* rows = _ports.obstacles ? _ports.obstacles() : nullptr;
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

void EnhancedLightingLayer::scanTileLights() {
  const LightWindow w{_grid->originX, _grid->originY, _grid->width(), _grid->height()};
  if (_tileWindow && *_tileWindow == w) return;
  _tileWindow = w;
  ++_envGeneration;
  _tileLights.clear();
  if (!_ports.tileLayers) return;
  const TileGlowLookup& lookup = _mood->glowLookup();
  const std::vector<const LayerMatrix*> layers = _ports.tileLayers();
  for (int j = 0; j < w.height; ++j) {
    for (int i = 0; i < w.width; ++i) {
      const int64_t x = int64_t(w.originX) + i, y = int64_t(w.originY) + j;
      // The topmost glowing tile of the cell gives its light.
      for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        const LayerMatrix* layer = *it;
        if (!layer || !layer->contains(x, y)) continue;
        if (auto glow = lookup.at(layer->cell(x, y), x, y)) {
          _tileLights.push_back({x, y, *glow, tilePhase(x, y)});
          break;
        }
      }
    }
  }
}

void EnhancedLightingLayer::seedSteadyLight() {
  LightGrid& g = *_grid;
  const SteadyKey key{{g.originX, g.originY, g.width(), g.height()}, _mood.get(), _envStrength, _envGeneration};
  if (_steadyKey && *_steadyKey == key && _steadyWalls == g.walls) {
    std::copy(_steadyRed.begin(), _steadyRed.end(), g.red.begin());
    std::copy(_steadyGreen.begin(), _steadyGreen.end(), g.green.begin());
    std::copy(_steadyBlue.begin(), _steadyBlue.end(), g.blue.begin());
    return;
  }
  ++_steadyBuilds;
  g.clear();
  for (const TileLight& t : _tileLights) {
    if (t.glow.flicker > 0 || std::isnan(t.glow.flicker)) continue;
    g.addLight(double(t.x - g.originX), double(t.y - g.originY), 0.7, t.glow.radius,
               double((t.glow.argb >> 16) & 0xFF) / 255, double((t.glow.argb >> 8) & 0xFF) / 255,
               double(t.glow.argb & 0xFF) / 255);
  }
  _steadyRed = g.red;
  _steadyGreen = g.green;
  _steadyBlue = g.blue;
  _steadyWalls = g.walls;
  _steadyKey = key;
}

void EnhancedLightingLayer::buildLightGrid(const Rect& view) {
  const LightWindow w = lightWindowFor(view);
  if (!_grid || _grid->width() != w.width || _grid->height() != w.height) {
    _grid = std::make_unique<LightGrid>(w.height, w.width);
    _mesh = LightMesh{};
  }
  _grid->originX = w.originX;
  _grid->originY = w.originY;
  readWalls();
  scanTileLights();
  seedSteadyLight();
  LightGrid& g = *_grid;
  for (const TileLight& t : _tileLights) {
    if (!(t.glow.flicker > 0) && !std::isnan(t.glow.flicker)) continue;
    const double flicker = finiteOr(t.glow.flicker, 0);
    g.addWorldLight(t.glow.argb, (1 + 0.15 * flicker * std::sin(5 * t.phase + 11 * _time)) * 0.7, t.glow.radius,
                    double(t.x) * 16 + 8, double(t.y) * 16 + 8);
  }
  // Hued light sources; plain holes stay the compositor's alone.
  for (const auto& light : _sfx.lights()) {
    if (!light || !light->applyHue || !(light->safeRadius() > 0) || !light->affectsRect(view)) continue;
    const auto c = light->centre();
    g.addWorldLight(light->baseColor | 0xFF000000u, std::clamp(Color(light->baseColor).opacity() * 2.5, 0.0, 1.2),
                    light->safeRadius(), c.x, c.y);
  }
  _mesh.build(g);
}

void EnhancedLightingLayer::drawMesh(Canvas& canvas, const std::vector<uint32_t>& colors, BlendMode mode) {
  if (!_grid || _mesh.cells <= 0) return;
  _vertices.positions = _mesh.positions;
  _vertices.colors = colors;
  _vertices.indices = _mesh.indices;
  Paint p;
  p.blendMode = mode;
  canvas.drawVertices(_vertices, BlendMode::dst, p);
}

void EnhancedLightingLayer::paintEnvironmentLights(Canvas& canvas, const Rect&) {
  if (!_wasActive || !enabled()) return;
  drawMesh(canvas, _mesh.holeColors, BlendMode::dstOut);
}

void EnhancedLightingLayer::render(Canvas& canvas) {
  if (!_wasActive || !enabled()) return;
  if (_mood->ambientStrength > 0 && (_mood->ambientArgb & 0xFFFFFF) != 0) {
    Paint p = Paint::fill(Color(_mood->ambientArgb).withOpacity(clamp01(_envStrength * 0.1)));
    p.blendMode = BlendMode::plus;
    canvas.drawRect(_view, p);
  }
  drawMesh(canvas, _mesh.tintColors, BlendMode::plus);
  renderGlowFx(canvas);
  if (_weather.weather() > 0) {
    _weather.render(canvas, _view, _ports.snowHere && _ports.snowHere(), _ports.nightFactor ? _ports.nightFactor() : 0,
                    _time, _mood->soft);
  }
}

void EnhancedLightingLayer::renderGlowFx(Canvas& canvas) {
  if (_glowFx.empty()) return;
  const std::vector<std::shared_ptr<GlowFx>> hosted = _glowFx;
  _batch.clear();
  for (const auto& e : hosted) e->collectDark(_batch, _time);
  _batch.flush(canvas, Paint{});
  for (const auto& e : hosted) e->collectAdditive(_batch, _time);
  Paint plus;
  plus.blendMode = BlendMode::plus;
  _batch.flush(canvas, plus);
}

// ---- weather

namespace {
void weatherFill(Canvas& canvas, const Rect& view, uint32_t argb, double opacity, BlendMode mode) {
  Paint p = Paint::fill(Color(argb).withOpacity(clamp01(opacity)));
  p.blendMode = mode;
  canvas.drawRect(view, p);
}
}  // namespace

void WeatherPasses::update(bool raining, double dt) {
  const double target = raining ? 1 : 0;
  const double step = _snap ? 1 : clampFinite(dt, 0, 1) / kFadeSeconds;
  _snap = false;
  if (_weather < target) _weather = std::min(target, _weather + step);
  if (_weather > target) _weather = std::max(target, _weather - step);
}

void WeatherPasses::render(Canvas& canvas, const Rect& view, bool snow, double nightFactor, double time,
                           bool softMood) const {
  const double a = _weather;
  if (!(a > 0)) return;
  const double n = clamp01(nightFactor);
  if (snow) {
    weatherFill(canvas, view, 0xFF8C9AB4, 0.45 * a, BlendMode::multiply);
    renderClimate(canvas, view, {0xFFB8D4F4, 0xFFFFFFFF, 0.3 * a, 0.6, 0.22, 90}, n, time, softMood);
    return;
  }
  const double b = (1 - 0.5 * n) * a;
  weatherFill(canvas, view, 0xFF5C6E9A, 0.6 * b, BlendMode::multiply);
  weatherFill(canvas, view, 0xFF0E1A40, 0.22 * b, BlendMode::srcOver);
  renderClimate(canvas, view, {0xFF3C5288, 0xFF8EA4D0, 0.5 * a, 0.6, 0.2, 60}, n, time, softMood);
}

void WeatherPasses::renderClimate(Canvas& canvas, const Rect& view, const ClimateWash& wash, double nightFactor,
                                  double time, bool softMood) {
  const double strength = finiteOr(wash.strength, 0);
  const double day = 1 - clamp01(nightFactor) * (1 - clamp01(wash.nightFloor));
  if (day <= 0.01 || !(strength > 0)) return;
  const double t = finiteOr(time, 0);
  weatherFill(canvas, view, wash.tint, 0.6 * strength * day, BlendMode::softLight);
  if (!softMood) weatherFill(canvas, view, wash.tint, 0.08 * strength * day, BlendMode::plus);
  const double width = view.width(), height = view.height();
  const double span = width + 448;
  if (!(span > 0)) return;
  for (int i = 0; i < 5; ++i) {
    double mx = std::fmod(211.0 * i + (3.0 * i + finiteOr(wash.veilSpeed, 16)) * t, span);
    if (mx < 0) mx += span;
    const double fy = 0.37 * i + 0.11 - std::floor(0.37 * i + 0.11);
    const double cx = view.left - 224 + mx;
    const double cy = view.top + fy * height + 16 * std::sin(1.7 * i + 0.3 * t);
    const double opacity = clamp01(wash.veilAlpha * strength * day * (0.6 + 0.4 * std::sin(2.3 * i + 0.4 * t)));
    if (opacity <= 0) continue;
    // A disc of radius 112 squashed to a quarter of its height about its centre.
    Paint p;
    p.shader = engine::gfx::Shader::radialGradient(
        {0, 0}, 112, {Color(wash.veilArgb).withOpacity(opacity), Color(wash.veilArgb).withOpacity(0)});
    canvas.save();
    canvas.translate(cx, cy);
    canvas.scale(1, 0.25);
    canvas.drawCircle({0, 0}, 112, p);
    canvas.restore();
  }
}

}  // namespace vorthune
