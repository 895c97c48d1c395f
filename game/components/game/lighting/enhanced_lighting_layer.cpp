#include "components/game/lighting/enhanced_lighting_layer.h"

#include <algorithm>
#include <cstdio>
#include <cassert>
#include <cmath>

#include "components/game/sfx/glow_port.h"
#include "components/game/sfx/light_math.h"
#include "components/game/sfx/screen/screen_fx.h"
#include "components/game/sfx/sfx.h"
#include "components/game/sfx/transient_light.h"
#include "platform/engine2d/game.h"
#include "platform/gfx/solid_fills.h"

namespace vorthune {

static_assert(EnhancedLightingLayer::kPriority == kScreenSplitPriority, "the lighting layer is where the scene splits");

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

}  // namespace

void EnhancedLightingWorld::log(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

class EnhancedLightingLayer::EnvironmentSite final : public EnvironmentLights {
 public:
  explicit EnvironmentSite(EnhancedLightingLayer& layer) : _layer(layer) {}
  void paintEnvironmentLights(Canvas& canvas, const Rect& view) override {
    _layer.paintEnvironmentLights(canvas, view);
  }
  // -1 while the layer is off: nothing drawn, and that stays still.
  std::optional<int64_t> environmentLightVersion() const override {
    return _layer._wasActive && _layer.enabled() ? _layer._mesh.version : -1;
  }

 private:
  EnhancedLightingLayer& _layer;
};

EnhancedLightingLayer::EnhancedLightingLayer(Sfx& sfx, std::shared_ptr<EnhancedLightingWorld> world,
                                             std::shared_ptr<const BiomeLightMoods> moods)
    : Component(kPriority),
      _sfx(sfx),
      _world(std::move(world)),
      _moods(moods ? std::move(moods)
                   : BiomeLightMoods::shared([w = _world.get()](const std::string& line) { w->log(line); })),
      _state(_moods->forFloor({})) {
  _environment = std::make_unique<EnvironmentSite>(*this);
  _rainMood = _moods->byId("rain");
  _snowMood = _moods->byId("snowstorm");
  _seaMood = _moods->byId("underwater");
}

EnhancedLightingLayer::~EnhancedLightingLayer() {
  if (currentLayer() == this) currentLayer() = nullptr;
}

EnhancedLightingLayer* EnhancedLightingLayer::forSpellFx() {
  return UnclippedFxGate::value() ? nullptr : currentLayer();
}

void EnhancedLightingLayer::addGlowFx(const std::shared_ptr<GlowFx>& effect) {
  if (!effect || UnclippedFxGate::value()) return;
  // Drawing must not change the list it walks.
  assert(!_collectingGlowFx);
  if (_collectingGlowFx) {
    effect->markDropped();
    return;
  }
  if (std::find(_glowFx.begin(), _glowFx.end(), effect) != _glowFx.end()) return;
  if (std::find(_addedDuringWalk.begin(), _addedDuringWalk.end(), effect) != _addedDuringWalk.end()) return;
  if (_glowFx.size() + _addedDuringWalk.size() >= kMaxGlowFx) {
    effect->markDropped();
    return;
  }
  if (_updatingGlowFx)
    _addedDuringWalk.push_back(effect);
  else
    _glowFx.push_back(effect);
}

GlowFxContext EnhancedLightingLayer::glowContext() {
  return GlowFxContext{&_glowParticles, &_glowRandom, std::clamp(watchdog.level, 0, 3)};
}

void EnhancedLightingLayer::dropGlowFx() {
  for (const auto& e : _glowFx) e->markDropped();
  for (const auto& e : _addedDuringWalk) e->markDropped();
  _glowFx.clear();
  _addedDuringWalk.clear();
  _glowParticles.clear();
}

void EnhancedLightingLayer::updateGlowFx(double dt) {
  _lightClock += dt;
  if (!_glowFx.empty()) {
    const GlowFxContext context = glowContext();
    _updatingGlowFx = true;
    // From the last to the first; removal keeps the order of the others.
    for (size_t i = _glowFx.size(); i-- > 0;) {
      GlowFx& effect = *_glowFx[i];
      if (!effect.done()) effect.update(context, dt);
      if (effect.done()) _glowFx.erase(_glowFx.begin() + std::ptrdiff_t(i));
    }
    _updatingGlowFx = false;
    for (auto& e : _addedDuringWalk) _glowFx.push_back(std::move(e));
    _addedDuringWalk.clear();
  }
  if (_glowParticles.count() > 0) _glowParticles.update(dt, _view.left, _view.top, _view.right, _view.bottom);
}

EnhancedLightingLayer* EnhancedLightingLayer::current() { return currentLayer(); }

void EnhancedLightingLayer::registerShapedLight(const std::shared_ptr<const ShapedLight>& light) {
  if (!light || std::find(_shapedLights.begin(), _shapedLights.end(), light) != _shapedLights.end()) return;
  _shapedLights.push_back(light);
  _shapedSparkClocks.push_back(0);
}

void EnhancedLightingLayer::removeShapedLight(const std::shared_ptr<const ShapedLight>& light) {
  auto it = std::find(_shapedLights.begin(), _shapedLights.end(), light);
  if (it == _shapedLights.end()) return;
  _shapedSparkClocks.erase(_shapedSparkClocks.begin() + (it - _shapedLights.begin()));
  _shapedLights.erase(it);
}

bool EnhancedLightingLayer::replacedByShape(const LightEffect* light) const {
  if (!light) return false;
  return std::any_of(_shapedLights.begin(), _shapedLights.end(),
                     [light](const auto& s) { return s->replaces.get() == light; });
}

void EnhancedLightingLayer::shedShapedSparks(double dt) {
  const double t = _state.time;
  for (size_t i = 0; i < _shapedLights.size(); ++i) {
    const ShapedLight& s = *_shapedLights[i];
    const double fade = s.fadeNow();
    if (!(fade > 0)) continue;
    double& clock = _shapedSparkClocks[i];
    for (const LightRing& ring : s.rings) {
      if (!(ring.sparkRate > 0)) continue;
      clock += ring.sparkRate * fade * finiteOr(dt, 0);
      if (clock >= 1 && !s.center) clock = 0;
      const engine::e2d::Vector2 c = clock >= 1 ? *s.center : engine::e2d::Vector2();
      while (clock >= 1) {
        clock -= 1;
        const double angle = 2 * M_PI * random() + ring.spin * t;
        const uint32_t colour = hueShiftArgb(ring.argb, (random() - 0.5) * 30);
        _particles.sourceVyre(colour, c.x + std::cos(angle) * ring.radius * 16, c.y + std::sin(angle) * ring.radius * 16);
      }
    }
  }
}

bool EnhancedLightingLayer::enhancedActive() { return currentLayer() && currentLayer()->active(); }

bool EnhancedLightingLayer::enabled() const { return _world->enabled(); }

void EnhancedLightingLayer::onMount() {
  currentLayer() = this;
  _sfx.environmentLights = _environment.get();
}

void EnhancedLightingLayer::onRemove() {
  if (currentLayer() == this) currentLayer() = nullptr;
  // Another layer may have installed its own painter since.
  if (_sfx.environmentLights == _environment.get()) _sfx.environmentLights = nullptr;
  _sfx.shadowLift = 0;
  dropGlowFx();
}

void EnhancedLightingLayer::setFloorMood(const MoodFloorQuery& floor, bool softLights) {
  _inCave = floor.underground && !floor.underwater && !floor.nightReign;
  _outdoors = !floor.underground && !floor.underwater && !floor.nightReign;
  _envStrength = _inCave ? 0.08 : 1.0;
  MoodRef mood = _moods->forFloor(floor);
  if (softLights) mood = BiomeLightMoods::withSoftLights(mood);
  _state.setMood(mood);
  _particles.clear();
  _orbs.clear();
  _wispClock = 0;
  watchdog.reset();
  _steadyKey.reset();
  _weather.snapNext();
  // The new floor's first frame is a step: its weather and motes show at once.
  _lastMotionStep = -1;
  releaseEnvironment();
}

void EnhancedLightingLayer::releaseEnvironment() {
  _tileLights.clear();
  ++_envGeneration;
  _tileWindow.reset();
  _sfx.shadowLift = 0;
}

std::optional<double> EnhancedLightingLayer::nextMotionStep() const {
  if (!_wasActive || !enabled()) return std::nullopt;
  return _state.untilNextMotionStep();
}

void EnhancedLightingLayer::update(double dt) {
  dt = clampFinite(dt, 0, 1);
  if (!enabled()) {
    if (_particles.count() > 0 || !_state.stains.empty() || !_state.flashes.empty()) {
      _particles.clear();
      _state.clearMarks();
    }
    dropGlowFx();
    if (_wasActive) releaseEnvironment();
    _wasActive = false;
    return;
  }
  if (!_wasActive) watchdog.reset();
  _wasActive = true;
  // The engine measures no frame's own work, so the watchdog judges by the
  // frame interval; a time the game view let pass on purpose is no late frame.
  const engine::e2d::Game* game = findGame();
  if (watchdog.tick(dt, std::nullopt, game ? game->restedBeforeTick : 0)) _world->notify(kDialledDown);
  _view = _world->view();
  const int level = std::clamp(watchdog.level, 0, 3);
  _sfx.shadowLift = _state.mood()->ambientStrength * _envStrength * (level == 0 ? 0.7 : 1);
  scanTileLights(_view, level);
  flickerTileLights();
  if (level > 0) shedShapedSparks(dt);
  // Under a still view, motes, fireflies, sparks and the weather's drops
  // and flakes move on the mood clock's motion steps: each step repaints
  // where they are, and the frames between draw nothing new (rain falls
  // across the whole view, so each of its moves repaints all of it).
  // Anything seen from a moving view (the whole view repaints then) moves
  // every frame.
  _particleClock += dt;
  const bool viewMoved = !(_view == _particleView);
  _particleView = _view;
  const bool steps = viewMoved || _state.motionStepAfter(dt) != _lastMotionStep;
  if (steps) _world->drift(_particleClock);
  buildLightGrid(_view);
  if (_state.update(dt)) {
    const double radius = std::max(_view.width(), _view.height()) / 16;
    _state.addFlash({_view.center().x, _view.center().y, radius, _state.mood()->pulseArgb, 0.25, 0});
    if (level > 0) {
      for (int i = 0; i < 3; ++i) {
        const double x = _view.left + random() * _view.width(), y = _view.top + random() * _view.height();
        _particles.burst(10, _state.mood()->particleArgb, x, y, 80);
      }
    }
  }
  // The view's area in thousands of tiles, kept within 0.4..2.5 so a zoomed
  // out view does not flood the pool.
  const double area = clampFinite(_view.width() * _view.height() / 256 / 1000, 0.4, 2.5);
  if (!steps) {
    updateGlowFx(dt);
    return;
  }
  _lastMotionStep = _state.motionStep();
  const double step = _particleClock;
  _particleClock = 0;
  _stepTime = _state.time;
  // The orbs drift on the same steps as the motes: a still view repaints
  // them only when those move.
  updateLightOrbs(_view, step, level);
  emitAmbient(_view, level, step, area);
  updateRain(_view, level, step, area);
  if (level >= 2 && _state.mood()->sourceSparks) {
    _sparkClock += step;
    while (_sparkClock >= 0.45) {
      _sparkClock -= 0.45;
      shedSourceSparks(_view);
    }
  }
  _particles.update(step, _view);
  updateGlowFx(dt);
}

double EnhancedLightingLayer::ambientRate(const BiomeLightMood& mood, int level) {
  const double density = finiteOr(mood.particleDensity, 0);
  double base = level >= 2 ? density : level == 1 ? density / 2 : 0;
  if (mood.essential) base = std::max(base, 0.6 * density);
  return base;
}

bool EnhancedLightingLayer::inSeaFloor(double x, double y) const {
  for (const Rect& r : _sfx.underwaterRegions())
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

void EnhancedLightingLayer::emitAmbient(const Rect& view, int level, double dt, double area) {
  const BiomeLightMood& mood = *_state.mood();
  // Fireflies of the open sky come out with the night; every other mood's
  // particles (the soft copy of the sky's too) drift at any hour.
  const BiomeLightMoods& set = *_moods;
  const bool openSky = _state.mood() == set.byId("surface");
  const double night = openSky ? clamp01(_world->nightFactor()) : 1;
  const double rate = ambientRate(mood, level) * night * area;
  if (_sfx.underwaterRegions().empty()) {
    _particles.emitAmbient(mood, dt, rate, view);
  } else {
    _particles.emitAmbient(mood, dt, rate, view, [this](double x, double y) { return inSeaFloor(x, y); },
                           _seaMood.get());
  }
}

void EnhancedLightingLayer::updateRain(const Rect& view, int level, double dt, double area) {
  _weather.update(_world->rainShownHere(), dt);
  if (!(_weather.weather() > 0)) return;
  const bool snow = _world->snowHere();
  const MoodRef& mood = snow ? _snowMood : _rainMood;
  if (!mood) return;
  const double drift = finiteOr(mood->particleDrift, 0);
  // Drops start above the view and upwind of it so they fall into it.
  const Rect spawn = Rect::fromLTWH(view.left - drift / 2, view.top - 140, view.width() + drift / 2, view.height() + 140);
  _particles.emitAmbient(*mood, dt, ambientRate(*mood, level) * _weather.weather() * area, spawn);
}

void EnhancedLightingLayer::shedSourceSparks(const Rect& view) {
  const auto& lights = _sfx.lights();
  const size_t n = lights.size();
  if (n == 0) return;
  const size_t start = std::min(n - 1, size_t(random() * double(n)));
  int shed = 0;
  for (size_t i = 0; i < n && shed < 4; ++i) {
    const auto& light = lights[(start + i) % n];
    if (!light || !light->applyHue) continue;
    if (!light->affectsRect(view) || Color(light->baseColor).opacity() < 0.15) continue;
    const auto c = light->centre();
    _particles.sourceVyre(_state.mood()->sparkArgb, c.x, c.y);
    ++shed;
  }
}

void EnhancedLightingLayer::onSpellLight(uint32_t colour, double radius, double x, double y) {
  if (!enabled() || UnclippedFxGate::value()) return;
  radius = finiteOr(radius, 0);
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  const uint32_t argb = colour | 0xFF000000u;
  const int level = std::clamp(watchdog.level, 0, 3);
  _particles.burst(level == 0 ? 6 : 16, argb, x, y, 12 * radius + 50);
  if (level >= 2) _state.addStain({x, y, std::max(0.6, 0.5 * radius), argb, 1 + 0.25 * radius, 0});
}

namespace {
Paint blendPaint(BlendMode mode) {
  Paint p;
  p.blendMode = mode;
  return p;
}
}  // namespace

void EnhancedLightingLayer::render(Canvas& canvas) {
  if (!_wasActive || !enabled()) return;
  const engine::gfx::Image* atlas = GlowAtlas::ensure();
  if (!atlas) return;
  const int level = std::clamp(watchdog.level, 0, 3);
  const bool soft = _state.mood()->soft;
  // The light and the glows are the scene's base; what drifts over them
  // (the motes, the bubbles) and the washes over all are its top, and the
  // falling weather a part of its own when asked for apart.
  const ScenePart part = ScreenFx::partDrawn();
  if (part == ScenePart::whole || part == ScenePart::base) renderBase(canvas, *atlas, level, soft);
  if (part != ScenePart::base) renderTop(canvas, *atlas, level, soft, part);
}

void EnhancedLightingLayer::renderBase(Canvas& canvas, const engine::gfx::Image& atlas, int level, bool soft) {
  // The ambient wash, the mesh tint and the halos add soft light: together
  // at half resolution, added back doubled; soft moods blend them by screen
  // at a quarter strength.
  if (Canvas* lit = _light.begin(canvas, _view, soft ? BlendMode::screen : BlendMode::plus, soft ? 0.25 : 1)) {
    _batch.clear();
    collectHalos(_view);
    collectStains(_view, level);
    collectFlashes();
    const uint32_t ambient = _state.mood()->ambientStrength > 0 ? _state.mood()->ambientArgb & 0xFFFFFF : 0;
    // Still lights under a still view: the layer is the last frame's.
    std::vector<double>& key = _litSteady.nextKey();
    key.insert(key.end(), {_view.left, _view.top, _view.right, _view.bottom, double(ambient), _envStrength,
                           double(_mesh.version), double(_mesh.cells), double(level)});
    _batch.appendKey(key);
    const auto content = [&](Canvas& c) {
      if (ambient != 0) {
        Paint p = Paint::fill(Color(_state.mood()->ambientArgb).withOpacity(clamp01(_envStrength * 0.1)));
        p.blendMode = BlendMode::plus;
        c.drawRect(_view, p);
      }
      drawMesh(c, _mesh.tintColors, BlendMode::plus);
      flushWithBloom(c, atlas, level, false);
      return true;
    };
    // A frame's digest keeps the layer's pixels and names those that moved:
    // its calls alone would name a swelling halo's whole disc and its
    // bloom's reach, though the swell moves the light on part of it.
    const bool described = lit->isDigesting() && _light.grid() && _litSteady.describe(*lit, *_light.grid(), content);
    if (!described) _litSteady.draw(*lit, _light.halved(), content);
    _light.end(canvas);
  }
  renderGlowFx(canvas, atlas, level);
  _batch.clear();
  collectAuras(_view);
  if (!_batch.isEmpty()) flush(canvas, atlas, blendPaint(soft ? BlendMode::screen : BlendMode::plus));
}

void EnhancedLightingLayer::renderTop(Canvas& canvas, const engine::gfx::Image& atlas, int level, bool soft,
                                      ScenePart part) {
  const bool falling = part == ScenePart::weather;
  if (!falling) {
    _batch.clear();
    collectParticles(false);
    flush(canvas, atlas, blendPaint(BlendMode::plus));
    _batch.clear();
    collectParticles(true);
    collectDarkOrbs();
    _glowParticles.collectDark(_batch);
    flush(canvas, atlas, blendPaint(BlendMode::multiply));
    renderBubbles(canvas);
  }
  const bool pulseShown = _state.mood()->pulse != MoodPulse::none && (level == 3 || _state.mood()->essential);
  // A pulse that is one wash over the view goes down in the weather's pass
  // of washes, first: one walk of the view's pixels for both.
  const std::optional<engine::gfx::SolidFill> pulse = pulseShown ? pulseWash() : std::nullopt;
  const bool fused = pulse && _weather.weather() > 0;
  if (pulseShown && !fused && !falling) renderMoodPulse(canvas);
  if (_weather.weather() > 0) {
    const WeatherLayers layers = falling                                            ? WeatherLayers::falling
                                 : part == ScenePart::top && ScreenFx::weatherApart ? WeatherLayers::washes
                                                                                    : WeatherLayers::all;
    const bool snow = _world->snowHere();
    // The veils drift on the drops' steps: on the mood's clock they moved
    // every frame, and a still view in rain repainted all of it each time.
    _weather.render(canvas, _view, snow, _world->nightFactor(), _stepTime, soft, _particles, _rects,
                    pulseShown && _state.mood()->pulse == MoodPulse::frost,
                    fused ? std::span(&*pulse, 1) : std::span<const engine::gfx::SolidFill>(), layers);
  }
}

void EnhancedLightingLayer::flush(Canvas& canvas, const engine::gfx::Image& atlas, const Paint& paint) {
  const Rect cull = _view.inflate(128);
  _batch.flush(canvas, atlas, paint, cull);
}

void EnhancedLightingLayer::flushWithBloom(Canvas& canvas, const engine::gfx::Image& atlas, int level, bool halve) {
  if (_batch.isEmpty()) return;
  const Paint plus = blendPaint(BlendMode::plus);
  if (level == 3) {
    // The bloom's bounds on a coarse grid: a layer's bounds are a part of
    // every call inside it, so bounds that followed a swelling halo pixel
    // by pixel would make the whole bloom new on each step.
    constexpr double kGrid = 64;
    const Rect b = _batch.bounds().inflate(21);
    const Rect snapped{std::floor(b.left / kGrid) * kGrid, std::floor(b.top / kGrid) * kGrid,
                       std::ceil(b.right / kGrid) * kGrid, std::ceil(b.bottom / kGrid) * kGrid};
    const Rect r = snapped.intersect(_view.inflate(21));
    const engine::gfx::Matrix m = canvas.getTransform();
    // The glows are soft added light, as the halos are: at the game's scale
    // (two pixels a unit and more, where a sprite's detail spans several
    // pixels) the sprites and their bloom drawn at half resolution and
    // added back doubled cost a quarter of their pixels and look the same.
    // The layer reaches as far as the bloom spreads past its sprites.
    Canvas* half = nullptr;
    if (halve && !r.isEmpty() && std::abs(m.a * m.d) >= 4)
      half = _bloom.begin(canvas, r.inflate(4 * kBloomSigma), BlendMode::plus);
    if (half) {
      drawBloomed(*half, atlas, r, _glowBloom);
      _bloom.end(canvas);
      return;
    }
    // Inside the light layer (already halved), or near one to one.
    if (!r.isEmpty()) {
      drawBloomed(canvas, atlas, r, halve ? _glowBloom : _litBloom);
      return;
    }
  }
  flush(canvas, atlas, plus);
}

void EnhancedLightingLayer::drawBloomed(Canvas& canvas, const engine::gfx::Image& atlas, const Rect& r,
                                        engine::gfx::BloomedLayer& layer) {
  const Paint plus = blendPaint(BlendMode::plus);
  // Each sprite drawn once: the layer adds them and its own bloom.
  if (engine::gfx::Canvas* once = layer.begin(canvas, r, kBloomSigma)) {
    flush(*once, atlas, plus);
    layer.end(canvas);
    return;
  }
  Paint bloom = plus;
  bloom.imageFilter = engine::gfx::ImageFilter::blur(kBloomSigma, kBloomSigma);
  canvas.saveLayer(r, bloom);
  flush(canvas, atlas, plus);
  canvas.restore();
  flush(canvas, atlas, plus);
}

void EnhancedLightingLayer::collectHalos(const Rect& view) {
  const BiomeLightMood& mood = *_state.mood();
  // On the particles' steps: a halo twinkles when the motes move, and swells
  // with the mood's pulse.
  const double t = _stepTime, swell = _state.haloSwellAt(_state.pulseClockAt(t));
  for (const auto& light : _sfx.lights()) {
    if (!light || !(light->safeRadius() > 0) || !light->affectsRect(view)) continue;
    if (!_shapedLights.empty() && replacedByShape(light.get())) continue;
    const auto c = light->centre();
    Color colour(mood.haloArgb);
    if (light->applyHue) colour = Color::lerp(Color(light->baseColor), Color(mood.haloArgb), 0.35);
    double twinkle = 1;
    if (mood.pulse == MoodPulse::twinkle) {
      const double s = std::sin(5 * t + 97 * (0.013 * c.x + 0.029 * c.y));
      twinkle = 0.75 + 0.25 * s * s * s;
    }
    const double d = clamp01(Color(light->baseColor).opacity());
    const double r = std::min(light->safeRadius(), 5.0);
    const double alpha = (light->applyHue ? 0.16 : 0.1) * twinkle * (0.4 + 0.6 * d);
    // In steps of a sixteenth of the halo's size: each step moves the light
    // over most of the disc by a level, so whole pixels repainted the disc on
    // nearly every motion step.
    const double size = r * 16 * finiteOr(mood.haloScale, 1);
    const double step = std::max(1.0, std::floor(size / 16));
    _batch.push(c.x, c.y, step * nearest(size * swell / step), colour.withOpacity(alpha));
  }
}

void EnhancedLightingLayer::collectStains(const Rect& view, int level) {
  if (level < 2) return;
  const double t = _state.time;
  for (const LightStain& s : _state.stains) {
    const double size = s.radius * 16;
    if (s.x + size < view.left || s.x - size > view.right || s.y + size < view.top || s.y - size > view.bottom) continue;
    const double k = s.life > 0 ? s.age / s.life : 1;
    const double fade = k < 1 ? (1 - k) * (1 - k) : 0;
    _batch.push(s.x, s.y, size, Color(s.argb).withOpacity(0.32 * fade * (0.85 + 0.15 * std::sin(7 * t + s.x))));
  }
}

void EnhancedLightingLayer::collectFlashes() {
  for (const LightFlash& f : _state.flashes) {
    const double k = clamp01(1 - f.age / 0.25);
    _batch.push(f.x, f.y, f.radius * 16, Color(f.argb).withOpacity(0.7 * k));
    _batch.push(f.x, f.y, f.radius * 16 * 0.35, Color(0xFFFFFFFF).withOpacity(0.5 * k));
  }
}

void EnhancedLightingLayer::collectAuras(const Rect& view) {
  const double p = 0.85 + 0.15 * std::sin(2.2 * _state.time);
  for (const auto& light : _sfx.lights()) {
    if (!light || !(light->auraLevel > 0) || !light->affectsRect(view)) continue;
    const auto c = light->centre();
    const double a = clamp01(light->auraLevel), r = light->safeRadius() * 16;
    _batch.push(c.x, c.y, r * 0.45 / 0.78, Color(0xFFC8B4FF).withOpacity(0.34 * a * p), GlowAtlas::kRing);
    _batch.push(c.x, c.y, r * 0.8 / 0.78, Color(0xFFC8B4FF).withOpacity(0.17 * a * p), GlowAtlas::kRing);
  }
}

void EnhancedLightingLayer::collectParticles(bool dark) {
  const EnhancedParticleField& f = _particles;
  for (size_t i = 0; i < f.count(); ++i) {
    const MoodParticle k = f.kindOf(i);
    if (k == MoodParticle::bubble || k == MoodParticle::rain || k == MoodParticle::flake) continue;
    if ((k == MoodParticle::voidMote) != dark) continue;
    const double b = f.brightness(i);
    if (!(b > 0.01)) continue;
    _batch.push(f.x[i], f.y[i], 1.6 * f.size[i], Color(f.argb[i]).withOpacity((dark ? 0.7 : 0.38) * b));
  }
}

void EnhancedLightingLayer::spawnLightOrbs(const Rect& view) {
  const std::optional<WanderingLight>& w = _state.mood()->wanderingLight;
  if (!w) return;
  const int64_t n = std::clamp<int64_t>(w->count, 0, 16);
  _orbs.reserve(size_t(n));
  for (int64_t i = 0; i < n; ++i) {
    LightOrb o;
    o.x = view.left + random() * view.width();
    o.y = view.top + random() * view.height();
    o.phase = 2 * M_PI * random();
    o.argb = hueShiftArgb(w->argb, (random() - 0.5) * 50);
    o.radius = 0.6 * w->radius;
    _orbs.push_back(o);
  }
}

void EnhancedLightingLayer::updateLightOrbs(const Rect& view, double dt, int level) {
  const std::optional<WanderingLight>& w = _state.mood()->wanderingLight;
  if (!w) return;
  if (_orbs.empty()) spawnLightOrbs(view);
  const double t = _state.time, r = finiteOr(w->radius, 0), speed = finiteOr(w->speed, 0);
  const double m = 16 * r;
  for (LightOrb& o : _orbs) {
    const double heading = o.phase + 1.2 * std::sin(0.23 * t + o.phase);
    o.x += std::cos(heading) * speed * dt;
    o.y += std::sin(heading) * speed * dt * 0.7;
    // Off the view by more than 16 radii: back in 8 radii beyond the far side.
    if (o.x < view.left - m) o.x = view.right + 8 * r;
    if (o.x > view.right + m) o.x = view.left - 8 * r;
    if (o.y < view.top - m) o.y = view.bottom + 8 * r;
    if (o.y > view.bottom + m) o.y = view.top - 8 * r;
    o.radius = 0.6 * r * (0.8 + 0.2 * std::sin(o.phase + 0.9 * t));
  }
  if (w->noTrail || level == 0) return;
  _wispClock += dt;
  const MoodParticle own = _state.mood()->particle;
  const MoodParticle trail = own == MoodParticle::voidMote ? MoodParticle::firefly
                             : own == MoodParticle::bubble ? MoodParticle::plankton
                                                           : own;
  while (_wispClock >= 0.07) {
    _wispClock -= 0.07;
    for (const LightOrb& o : _orbs)
      _particles.wisp(o.argb, inSeaFloor(o.x, o.y) ? MoodParticle::plankton : trail, o.x, o.y, 4 + 8 * random());
  }
}

void EnhancedLightingLayer::collectDarkOrbs() {
  const std::optional<WanderingLight>& w = _state.mood()->wanderingLight;
  if (!w || !w->noTrail) return;
  for (const LightOrb& o : _orbs) _batch.push(o.x, o.y, o.radius * 16, Color(o.argb).withOpacity(0.7));
}

void EnhancedLightingLayer::renderBubbles(Canvas& canvas) {
  struct Pixel {
    int dx, dy, shade;  // 0 rim, 1 inside, 2 glint
  };
  static constexpr Pixel small[] = {{0, 0, 0}};
  static constexpr Pixel medium[] = {{0, -1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  static constexpr Pixel large[] = {{-1, -2, 0}, {0, -2, 0}, {-2, -1, 0}, {-1, -1, 2}, {0, -1, 1}, {1, -1, 0},
                                    {-2, 0, 0},  {-1, 0, 1}, {0, 0, 1},   {1, 0, 0},   {-1, 1, 0}, {0, 1, 0}};
  const EnhancedParticleField& f = _particles;
  _rects.clear();
  for (size_t i = 0; i < f.count(); ++i) {
    if (f.kindOf(i) != MoodParticle::bubble) continue;
    const double b = f.brightness(i);
    if (!(b > 0.01)) continue;
    const double px = std::floor(f.x[i]), py = std::floor(f.y[i]);
    std::span<const Pixel> pattern = f.size[i] < 1.3 ? std::span<const Pixel>(small)
                                     : f.size[i] < 1.8 ? std::span<const Pixel>(medium)
                                                       : std::span<const Pixel>(large);
    for (const Pixel& p : pattern) {
      const uint32_t rgb = p.shade == 2 ? 0xFFFFFFu : f.argb[i] & 0xFFFFFFu;
      const double alpha = p.shade == 0 ? 0.75 * b : p.shade == 1 ? 0.18 * b : 0.9 * b;
      _rects.add(rgb | (byteOf(clamp01(alpha) * 255) << 24), px + p.dx, py + p.dy, 1, 1);
    }
  }
  _rects.flush(canvas, Paint{});
}

std::optional<engine::gfx::SolidFill> EnhancedLightingLayer::pulseWash() const {
  const double x = _state.pulseLevelAt(_state.pulseClockAt(_state.time));
  if (!(x > 0.002)) return std::nullopt;
  const Color colour(_state.mood()->pulseArgb);
  switch (_state.mood()->pulse) {
    case MoodPulse::breathe:
    case MoodPulse::lightning:
    case MoodPulse::heat:
    case MoodPulse::twinkle: return engine::gfx::SolidFill{colour.withOpacity(clamp01(0.18 * x)), BlendMode::plus};
    case MoodPulse::dread: return engine::gfx::SolidFill{colour.withOpacity(clamp01(0.5 * x)), BlendMode::multiply};
    case MoodPulse::caustic:
    case MoodPulse::scorch:
    case MoodPulse::frost:
    case MoodPulse::none: return std::nullopt;
  }
  return std::nullopt;
}

void EnhancedLightingLayer::renderMoodPulse(Canvas& canvas) {
  const double at = _state.pulseClockAt(_state.time), x = _state.pulseLevelAt(at);
  if (!(x > 0.002)) return;
  const BiomeLightMood& mood = *_state.mood();
  const uint32_t colour = mood.pulseArgb;
  const double night = clamp01(_world->nightFactor());
  if (const std::optional<engine::gfx::SolidFill> wash = pulseWash()) {
    engine::gfx::drawSolidFills(canvas, _view, std::span(&*wash, 1));
    return;
  }
  switch (mood.pulse) {
    case MoodPulse::caustic:
      renderCaustics(canvas, colour, x);
      break;
    case MoodPulse::scorch:
      WeatherPasses::renderClimate(canvas, _view, {colour, 0xFFD8A860, x, 0, 0.3, 16}, night, at, mood.soft);
      break;
    case MoodPulse::frost:
      WeatherPasses::renderClimate(canvas, _view, {colour, 0xFFF4FAFF, x, 0.5, 0.2, 34}, night, at, mood.soft);
      WeatherPasses::renderFlakes(canvas, _particles, _rects);
      break;
    case MoodPulse::breathe:
    case MoodPulse::lightning:
    case MoodPulse::heat:
    case MoodPulse::twinkle:
    case MoodPulse::dread:  // washes, laid above
    case MoodPulse::none:
      break;
  }
}

void EnhancedLightingLayer::renderCaustics(Canvas& canvas, uint32_t colour, double x) {
  const double t = _state.time, w = _view.width(), h = _view.height();
  for (int i = 0; i < 7; ++i) {
    const double b = 1.3 * i;
    const double y0 = _view.top + h / 7 * (i + 0.5) + 12 * std::sin(0.7 * t + b);
    _caustic.reset();
    _caustic.moveTo(_view.left, y0);
    for (int j = 1; j <= 8; ++j) _caustic.lineTo(_view.left + w * j / 8, y0 + 10 * std::sin(1.1 * t + b + 0.9 * j));
    Paint p = Paint::stroke(Color(colour).withOpacity(clamp01(0.06 * x * (0.6 + 0.4 * std::sin(b + 1.9 * t)))), 9.6);
    p.strokeCap = engine::gfx::StrokeCap::round;
    p.blendMode = BlendMode::plus;
    canvas.drawPath(_caustic, p);
  }
}

void EnhancedLightingLayer::rankGlowCrowds() {
  // Newest first (the list keeps the order they came in); a few crowds at
  // most (one for the shatters, one for each aura's look), so a fixed table
  // and no allocation a frame. A crowd beyond the table is drawn whole.
  std::array<std::pair<const GlowCrowd*, size_t>, 16> ranks{};
  for (size_t i = _glowFx.size(); i-- > 0;) {
    GlowFx& effect = *_glowFx[i];
    const GlowCrowd* crowd = effect.crowd();
    GlowDetail detail = GlowDetail::whole;
    if (crowd)
      for (auto& [c, n] : ranks) {
        if (c && c != crowd) continue;
        c = crowd;
        const size_t rank = n++;
        detail = rank < crowd->whole                  ? GlowDetail::whole
                 : rank < crowd->whole + crowd->light ? GlowDetail::light
                                                      : GlowDetail::trace;
        break;
      }
    effect.setDetail(detail);
  }
}

void EnhancedLightingLayer::renderGlowFx(Canvas& canvas, const engine::gfx::Image& atlas, int level) {
  if (!_glowFx.empty()) {
    rankGlowCrowds();
    _collectingGlowFx = true;
    _batch.clear();
    for (const auto& e : _glowFx) e->collectDark(_batch, _lightClock);
    flush(canvas, atlas, blendPaint(BlendMode::multiply));
    _batch.clear();
    for (const auto& e : _glowFx) e->collectAdditive(_batch, _lightClock);
    _collectingGlowFx = false;
    flushWithBloom(canvas, atlas, level, true);
  }
  if (_glowParticles.count() > 0) {
    _batch.clear();
    _glowParticles.collectAdditive(_batch);
    flush(canvas, atlas, blendPaint(BlendMode::plus));
  }
}

// A sparkling transient light bursts here while the enhanced lighting runs.
TransientLight::SpellLightSink& TransientLight::spellLightSink() {
  static SpellLightSink sink = [](uint32_t colour, double radius, double x, double y) {
    if (EnhancedLightingLayer* layer = EnhancedLightingLayer::forSpellFx()) layer->onSpellLight(colour, radius, x, y);
  };
  return sink;
}

}  // namespace vorthune
