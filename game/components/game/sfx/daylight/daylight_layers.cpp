/*
 * Draws moving sunlight on a floor in two components that share a scene and the wind but keep
 * separate clocks. Each update holds the frame time, turns the view into a tile window and redoes
 * the placement only when that window differs. One layer sways its shafts, spawns pollen and
 * leaves and draws them; the other collects grass tiles and dapples and draws them as light and
 * shade. The first takes its held time in update, the second in render when the scene has a light
 * step. setFloor drops the placement, so the next active update builds it again.
 */
#include "components/game/sfx/daylight/daylight_layers.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "components/game/sfx/light_math.h"
#include "core/rng.h"
#include "platform/gfx/paint.h"

namespace vorthune {

using engine::gfx::BlendMode;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

namespace {
constexpr uint32_t kPollen = 0xFFFFEBB0;
constexpr uint32_t kLeafColours[] = {0xFF4E8A2E, 0xFF6EA83A, 0xFF8A7A2A, 0xFF5C6B22, 0xFF9A6A30};

// Rounds to a 16-pixel tile: 40 gives 2 downwards and 3 upwards. The clamp to a billion keeps the
// cast to int64_t defined and leaves room for the margin.
int64_t tileOf(double v, bool up) {
  const double t = up ? std::ceil(finiteOr(v, 0) / 16) : std::floor(finiteOr(v, 0) / 16);
  return int64_t(clampFinite(t, -1e9, 1e9));
}

Paint blend(BlendMode mode) {
  Paint p;
  p.blendMode = mode;
  return p;
}
}  // namespace

DaylightTileWindow DaylightTileWindow::of(const Rect& view, int64_t m) {
  return {tileOf(view.left, false) - m, tileOf(view.top, false) - m, tileOf(view.right, true) + m,
          tileOf(view.bottom, true) + m};
}

// Time is kept while the step stands: three frames of 0.02 s held under one step and a fourth
// under the next come out together as 0.08 s. With no step the first test fails and each call
// releases.
std::optional<double> DaylightClock::release(std::optional<double> now, bool viewMoved) {
  if (!viewMoved && now && _step == now) return std::nullopt;
  _step = now;
  return std::exchange(_held, 0.0);
}

// ---- shafts, pollen and leaves

DaylightLayer::DaylightLayer(std::shared_ptr<AmbientScene> scene, uint32_t seed)
    : Component(kPriority), _scene(std::move(scene)), _rng(seed) {}

void DaylightLayer::setFloor(bool surface, const DaylightTone& tone) {
  _surface = surface;
  _tone = tone;
  reset();
}

void DaylightLayer::reset() {
  _particles.clear();
  _shafts.clear();
  _window.reset();
  _leafDebt = 0;
}

bool DaylightLayer::isActive() const {
  return _scene->daylightShown() && _surface && Daylight::strengthAt(hour()) > 0.01;
}

// Takes the brightest shaft rather than the sum, so overlapping shafts do not add up. A shaft
// without a sway entry counts as still.
double DaylightLayer::shaftLightAt(double x, double y, double slope) const {
  double best = 0;
  for (size_t i = 0; i < _shafts.size(); ++i)
    best = std::max(best, _shafts[i].lightAt(x, y, slope, i < _sway.size() ? _sway[i] : 0));
  return best;
}

void DaylightLayer::update(double dt) {
  if (!isActive()) {
    if (_particles.count() > 0 || !_shafts.empty()) reset();
    return;
  }
  const Rect view = _scene->view();
  const DaylightTileWindow w = DaylightTileWindow::of(view, 3);
  // The hold comes before the release so that this frame's time is part of what is let through;
  // the clamp limits what one stalled frame can add.
  _clock.hold(clampFinite(dt, 0, 1));
  // A changed window forces the release even within a step, because the placement below lies
  // behind the early return.
  const std::optional<double> stepped = _clock.release(_scene->lightStep(), !_window || *_window != w);
  if (!stepped) return;
  dt = *stepped;
  time += dt;
  if (!_window || *_window != w) {
    _window = w;
    ++_placements;
    _shafts = DaylightPlacement::placeShafts(_scene->items(), w.x1, w.y1, w.x0, w.y0, _scene->overlay());
    // _sway only grows, so it may be longer than _shafts; render relies on it being at least as
    // long.
    if (_sway.size() < _shafts.size()) _sway.resize(_shafts.size());
  }
  const double gust = Wind::gust(time);
  for (size_t i = 0; i < _shafts.size(); ++i) {
    const SunShaft& s = _shafts[i];
    _sway[i] = Wind::wave(s.x, s.y, 0.7 * s.phase + time) * (0.65 * gust + 0.35) * 1.5;
  }
  const int level = std::clamp(_scene->quality(), 0, 3);
  const double strength = Daylight::strengthAt(hour());
  // Tiles in view over 1000: 640 by 400 pixels is 1000 tiles, a factor of 1. The clamp keeps small
  // views from emptying and large ones from flooding.
  const double area = clampFinite(view.width() * view.height() / 256 / 1000, 0.4, 2.5);
  const double slope = Daylight::sunSlopeAt(hour());
  const double pollenRate = (level >= 2 ? 16 : level == 1 ? 8 : 0) * strength * area * _tone.moteStrength;
  // The fraction left over is carried on, so a slow rate still spawns: at 8 a second a 0.05 s step
  // adds 0.4, and the third step, at 1.2, spawns one grain and keeps 0.2.
  _pollenDebt += pollenRate * dt;
  while (_pollenDebt >= 1) {
    _pollenDebt -= 1;
    double x, y;
    if (_shafts.empty() || random() >= 0.65) {
      x = view.left + random() * view.width();
      y = view.top + random() * view.height();
    } else {
      const SunShaft& s = _shafts[std::min(_shafts.size() - 1, size_t(random() * double(_shafts.size())))];
      const double t = random(), u = random();
      y = s.y + t * s.shaftLength;
      // Follows the slant down to t and spreads across a width that grows by 40 percent towards
      // the foot. Halfway down with u at 1, the offset is half the length times the slope, plus
      // 0.6 of the width.
      x = s.x + t * slope * s.shaftLength + s.shaftWidth * (1 + 0.4 * t) / 2 * (2 * u - 1);
    }
    const double u = (5 * random() + 2) * (gust + 0.5);
    const double life = 5 + 4 * random();
    _particles.spawn(kPollen, MoodParticle::spore, life, x, y, 0.5, 0.8 * u, 0.6 * u + 0.8 + 1.2 * random());
  }
  if (level >= 2 && !_shafts.empty()) {
    _leafDebt += 0.12 * dt * double(_shafts.size()) * (1.2 * gust + 0.15) * _tone.moteStrength;
    while (_leafDebt >= 1) {
      _leafDebt -= 1;
      const SunShaft& s = _shafts[std::min(_shafts.size() - 1, size_t(random() * double(_shafts.size())))];
      const double a = (10 * random() + 6) * (gust + 0.5);
      const uint32_t colour = kLeafColours[std::min<size_t>(4, size_t(random() * 5))];
      // Life and x are drawn in statements of their own, as C++ leaves the order of evaluating
      // arguments open; this keeps the sequence for a seed fixed.
      const double life = 2.5 + 2 * random();
      const double x = s.x + (random() - 0.5) * 16;
      _particles.spawn(colour, MoodParticle::petal, life, x, s.y - 6, 0.6, 0.8 * a, 0.6 * a + 5 + 6 * random());
    }
  }
  _particles.update(dt, view);
}

void DaylightLayer::render(engine::gfx::Canvas& canvas) {
  if (!isActive()) return;
  const double h = hour();
  const double elevation = Daylight::elevationAt(h), slope = Daylight::sunSlopeAt(h);
  const double strength = Daylight::strengthAt(h);
  const uint32_t colour = _tone.shaftArgb(elevation);
  const double gust = Wind::gust(time);
  if (!_shafts.empty()) {
    // The shade's captures in one pointer, so that its std::function keeps
    // them in its own room: three went on the heap every frame.
    const struct {
      const DaylightLayer* layer;
      double base, gust;
    } shade{this, strength * 0.26 * (0.45 * elevation + 0.55) * _tone.shaftStrength, gust};
    _mesh.render(
        canvas, _shafts,
        [s = &shade](size_t i) {
          const double p = s->layer->_shafts[i].phase;
          return s->base * (0.3 * p + 0.7) * (0.15 * std::sin(0.8 * s->layer->time + 9 * p) + 0.85) *
                 (0.1 * s->gust + 0.9);
        },
        colour, slope, false, [&](size_t i) { return _sway[i]; });
  }
  const Rect view = _scene->view().inflate(2);
  _motes.clear();
  _leaves.clear();
  for (size_t i = 0; i < _particles.count(); ++i) {
    const double x = _particles.x[i], y = _particles.y[i];
    if (x < view.left || x > view.right || y < view.top || y > view.bottom) continue;
    const double b = _particles.brightness(i);
    if (!(b > 0.01)) continue;
    const double px = std::floor(x), py = std::floor(y);
    if (_particles.kindOf(i) == MoodParticle::spore) {
      const double f = shaftLightAt(x, y, slope);
      // A grain outside the shafts keeps 0.14 of its brightness, one in full light 0.86, which at
      // full brightness and strength is an alpha of 219.
      const double v = (0.72 * f + 0.14) * b * strength;
      _motes.add((kPollen & 0xFFFFFF) | (byteOf(clamp01(v) * 255) << 24), px, py, 1, 1);
      if (f > 0.35) {
        const uint32_t glint = (colour & 0xFFFFFF) | (byteOf(clamp01(0.35 * v) * 255) << 24);
        _motes.add(glint, px - 1, py, 3, 1);
        _motes.add(glint, px, py - 1, 1, 3);
      }
    } else {
      const double width = std::sin(7 * _particles.age[i] + _particles.phase[i]) > 0 ? 2 : 1;
      _leaves.add((_particles.argb[i] & 0xFFFFFF) | (byteOf(clamp01(0.9 * b) * 255) << 24), px, py, width, 1);
    }
  }
  _motes.flush(canvas, blend(BlendMode::plus));
  _leaves.flush(canvas, Paint{});
}

// ---- grass waves and dapples

void DaylightGroundLayer::setFloor(bool surface, const DaylightTone& tone) {
  _surface = surface;
  _tone = tone;
  _window.reset();
  _grassCount = 0;
  _dapples.clear();
}

bool DaylightGroundLayer::isActive() const {
  return _scene->daylightShown() && _surface && Daylight::strengthAt(hour()) > 0.01;
}

void DaylightGroundLayer::update(double dt) {
  if (!isActive()) return;
  const DaylightTileWindow w = DaylightTileWindow::of(_scene->view(), 2);
  // The waves' clock moves when they are drawn: this layer updates before
  // the lighting whose steps it follows, and a step taken a frame late would
  // change the picture between two steps.
  _clock.hold(clampFinite(dt, 0, 1));
  const std::optional<double> step = _scene->lightStep();
  // With no step the release cannot come back empty, so the dereference holds. With a step the
  // time waits in the clock for render.
  if (!step) time += *_clock.release(std::nullopt);
  if (_window && *_window == w) return;
  _window = w;
  collectGrass(w);
  _dapples = DaylightPlacement::placeDapples(w.x1, w.y1, w.x0, w.y0, _scene->overlay());
}

void DaylightGroundLayer::collectGrass(const DaylightTileWindow& w) {
  _grassCount = 0;
  _cornerX = w.x0;
  _cornerY = w.y0;
  // Each row has one more corner than tiles: columns 2 to 5 are four tiles and five corners, 5 - 2
  // + 2.
  _stride = w.x1 - w.x0 + 2;
  const size_t corners = size_t(std::max<int64_t>(0, _stride)) * size_t(std::max<int64_t>(0, w.y1 - w.y0 + 2));
  if (_corners.size() < corners) _corners.resize(corners);
  const LayerMatrix* ground = _scene->ground();
  if (!ground) return;
  const LayerMatrix* overlay = _scene->overlay();
  const size_t cells = 2 * size_t(std::max<int64_t>(0, w.x1 - w.x0 + 1)) * size_t(std::max<int64_t>(0, w.y1 - w.y0 + 1));
  if (_grass.size() < cells) _grass.resize(cells);
  const int64_t yEnd = std::min(w.y1, ground->height() - 1), xEnd = std::min(w.x1, ground->width() - 1);
  for (int64_t y = std::max<int64_t>(w.y0, 0); y <= yEnd; ++y)
    for (int64_t x = std::max<int64_t>(w.x0, 0); x <= xEnd; ++x) {
      if (!DaylightPlacement::isGrassGid(ground->cell(x, y))) continue;
      if (overlay && overlay->contains(x, y) && DaylightPlacement::isCanopyGid(overlay->cell(x, y))) continue;
      _grass[2 * _grassCount] = int32_t(x);
      _grass[2 * _grassCount + 1] = int32_t(y);
      ++_grassCount;
    }
}

// Only the positive half of the wave gives light, and the cube narrows it to a crest: 0.5 falls to
// 0.125. The second, slower wave runs another way and breaks the crest into patches. The result
// must not be negative, as renderGrass marks unset corners with -1.
double DaylightGroundLayer::grassBandAt(double x, double y, double gust) const {
  const double t = time;
  const double s1 = Wind::wave(x, y, t);
  if (s1 <= 0) return 0;
  const double s2 = Wind::wave(0.78 * x + 40, -1.04 * y, 0.45 * t + 11);
  const double k = 0.5 * s2 + 0.5;
  return s1 * s1 * s1 * k * k * (0.75 * gust + 0.25);
}

void DaylightGroundLayer::render(engine::gfx::Canvas& canvas) {
  _quadsDrawn = 0;
  if (!isActive()) return;
  if (const std::optional<double> step = _scene->lightStep())
    if (const std::optional<double> stepped = _clock.release(step)) time += *stepped;
  const double strength = Daylight::strengthAt(hour()), gust = Wind::gust(time);
  if (_scene->quality() > 0) renderGrass(canvas, strength, gust);
  renderDapples(canvas, strength, gust);
}

void DaylightGroundLayer::renderGrass(engine::gfx::Canvas& canvas, double strength, double gust) {
  // Tiles were collected row by row from the top, so past the limit the last rows go without a
  // wave.
  const size_t n = std::min(_grassCount, kMaxGrassQuads);
  if (n == 0) return;
  if (_grassMesh.indices.size() < 6 * n) {
    _grassMesh.positions.resize(8 * n);
    _grassMesh.colors.resize(4 * n);
    fillQuadIndices(_grassMesh.indices, n);
  }
  // The band changes with time, so each frame starts again from -1, which means not yet worked
  // out.
  std::fill(_corners.begin(), _corners.end(), -1.f);
  // Neighbouring tiles share corners: each is worked out once a frame, and tiles that meet get the
  // same brightness along their edge.
  const auto corner = [&](int64_t c, int64_t r) {
    const int64_t k = (r - _cornerY) * _stride + (c - _cornerX);
    if (k < 0 || size_t(k) >= _corners.size()) return 0.0;
    float& v = _corners[size_t(k)];
    if (v < 0) v = float(grassBandAt(16.0 * double(c), 16.0 * double(r), gust));
    return double(v);
  };
  size_t q = 0;
  const double scale = strength * 0.11 * _tone.grassStrength * 255;
  for (size_t i = 0; i < n; ++i) {
    const int64_t c = _grass[2 * i], r = _grass[2 * i + 1];
    const double v[] = {corner(c, r), corner(c + 1, r), corner(c, r + 1), corner(c + 1, r + 1)};
    // Dark quads are skipped and lit ones packed to the front, with q never passing i, which lets
    // the copy below take a prefix.
    if (v[0] + v[1] + v[2] + v[3] <= 0.01) continue;
    const float x = float(16 * c), y = float(16 * r);
    const float pos[] = {x, y, x + 16, y, x, y + 16, x + 16, y + 16};
    std::copy(std::begin(pos), std::end(pos), _grassMesh.positions.begin() + ptrdiff_t(8 * q));
    for (int k = 0; k < 4; ++k) _grassMesh.colors[4 * q + size_t(k)] = 0xF4FFC0u | (byteOf(v[k] * scale) << 24);
    ++q;
  }
  _quadsDrawn = q;
  if (q == 0) return;
  // Only the quads with light: the same storage, its index list cut short.
  _grassDraw.positions.assign(_grassMesh.positions.begin(), _grassMesh.positions.begin() + ptrdiff_t(8 * q));
  _grassDraw.colors.assign(_grassMesh.colors.begin(), _grassMesh.colors.begin() + ptrdiff_t(4 * q));
  _grassDraw.indices.assign(_grassMesh.indices.begin(), _grassMesh.indices.begin() + ptrdiff_t(6 * q));
  canvas.drawVertices(_grassDraw, BlendMode::dst, blend(BlendMode::plus));
}

const engine::gfx::Image* DaylightGroundLayer::dapplePattern() {
  // Built on the first call and kept until the program ends, so the returned pointer stays valid;
  // a failed build is remembered as well.
  static const std::optional<engine::gfx::Image> pattern = []() -> std::optional<engine::gfx::Image> {
    std::vector<uint8_t> rgba(64 * 16 * 4, 0);
    for (int v = 0; v < 4; ++v) {
      Rng rng(uint64_t(101 * v + 17));
      const int64_t blobs = 4 + rng.nextInt(3);
      struct Blob {
        double cx, cy, r;
      };
      std::vector<Blob> list;
      for (int64_t b = 0; b < blobs; ++b) {
        const double d1 = rng.nextDouble(), d2 = rng.nextDouble(), d3 = rng.nextDouble();
        list.push_back({2 + 12 * d1, 2 + 12 * d2, 1.8 + 2.4 * d3});
      }
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          double value = 0;
          for (const Blob& b : list) {
            // Stretching dy by 1.35 flattens the blobs: a radius of 2.7 reaches 2.7 pixels
            // sideways but 2 up and down.
            const double dx = x + 0.5 - b.cx, dy = 1.35 * (y + 0.5 - b.cy);
            const double d = std::sqrt(dx * dx + dy * dy);
            // A full core with a half-strength rim 0.9 wide. The test on value stops the rim of
            // one blob from dimming the core of another.
            if (d < b.r)
              value = 1;
            else if (d < b.r + 0.9 && value < 0.5)
              value = 0.5;
          }
          // Only alpha is written, so the colour stays black. Cell 1 at x 0, y 1 lands on byte (64
          // + 16) * 4 + 3 = 323.
          if (value > 0) rgba[size_t(((y * 64) + 16 * v + x) * 4 + 3)] = uint8_t(nearest(value * 255));
        }
    }
    engine::gfx::Image image = engine::gfx::Image::fromRgba(rgba, 64, 16);
    if (image.width() != 64) return std::nullopt;
    return image;
  }();
  return pattern ? &*pattern : nullptr;
}

void DaylightGroundLayer::renderDapples(engine::gfx::Canvas& canvas, double strength, double gust) {
  if (_dapples.empty()) return;
  const engine::gfx::Image* pattern = dapplePattern();
  if (!pattern) return;
  const Rect view = _scene->view();
  const double slope = Daylight::sunSlopeAt(hour()), t = time;
  _transforms.clear();
  _sources.clear();
  _colours.clear();
  for (const Dapple& d : _dapples) {
    const double px = 16.0 * double(d.tileX), py = 16.0 * double(d.tileY);
    if (px + 16 < view.left - 16 || px > view.right + 16 || py + 16 < view.top || py > view.bottom) continue;
    const double w = Wind::wave(px, py, 0.25 * 0.7 * d.variant + t) * (0.65 * gust + 0.35);
    // Shade thrown from further up moves more with the sun: depth 2 at slope 0.5 with w at 0
    // shifts by 8 pixels. Rounding keeps the cells on whole pixels.
    const double ox = nearest(d.depth * slope * 16 * 0.5 + 2 * w), oy = nearest(0.8 * w);
    _transforms.push_back({1, 0, px + ox, py + oy});
    _sources.push_back(Rect::fromLTWH(16.0 * d.variant, 0, 16, 16));
    const double a = clamp01(strength * 0.24 * (0.2 * gust + 0.8) * _tone.dappleStrength * d.strength);
    // The modulate step scales the pattern's alpha by this opacity, and the multiply paint then
    // darkens the floor by the result.
    _colours.push_back(Color(0xFF000000).withOpacity(a));
  }
  if (_transforms.empty()) return;
  Paint shade = blend(BlendMode::multiply);
  shade.antiAlias = false;
  const Rect cull = view.inflate(32);
  canvas.drawAtlas(*pattern, _transforms, _sources, _colours, BlendMode::modulate, &cull, shade);
}

}  // namespace vorthune
